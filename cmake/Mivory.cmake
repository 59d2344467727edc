# Build helpers shared by every folder.

# mv_add_library(<name> [DEPS <targets...>])
# A static library of every .cpp/.h in the calling folder. A folder without sources
# yet becomes an interface library so that its dependants still link.
function(mv_add_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$|\\.qrc$")
  if(srcs)
    file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# mv_add_tests(DEPS <targets...>)
# One test program per test_*.cpp in the calling folder, run by ctest on the
# offscreen platform with every prompt answered by the test's own script.
function(mv_add_tests)
  cmake_parse_arguments(A "" "TIMEOUT" "DEPS;LABELS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(src IN LISTS tests)
    get_filename_component(base ${src} NAME_WE)
    set(exe "${folder}_${base}")
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${A_DEPS} mv_testsupport Qt6::Test)
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES
      TIMEOUT ${A_TIMEOUT}
      LABELS "${folder};${A_LABELS}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_DISABLE_STACK_DUMP=1;MIVORY_PROMPT_SCRIPTED=1;MIVORY_SOURCE_DIR=${PROJECT_SOURCE_DIR};MIVORY_BINARY_DIR=${PROJECT_BINARY_DIR}")
  endforeach()
endfunction()
