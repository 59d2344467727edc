# Build helpers shared by every folder.

# Every target of ours compiles with the same warnings; the CI build (MV_WERROR,
# set by scripts/test.sh and whenever CI=true) makes them errors.
option(MV_WERROR "Treat compiler warnings as errors" OFF)
if(DEFINED ENV{CI} AND "$ENV{CI}" STREQUAL "true")
  set(MV_WERROR ON CACHE BOOL "Treat compiler warnings as errors" FORCE)
endif()
function(mv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(MV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# mv_add_library(<name> [PUBLIC <targets...>] [PRIVATE <targets...>])
# A static library of every .cpp/.h in the calling folder. PUBLIC names what the
# folder's headers include, PRIVATE what only its sources include; the include
# check (scripts/check-includes.py) holds every folder to these lists. A folder
# without sources yet becomes an interface library so that its dependants still link.
function(mv_add_library name)
  cmake_parse_arguments(A "" "" "PUBLIC;PRIVATE" ${ARGN})
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "mv_add_library(${name}): name each dependency PUBLIC or PRIVATE")
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(srcs)
    file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
    mv_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_PUBLIC} ${A_PRIVATE})
  endif()
endfunction()

# mv_program(<name> <sources...> LIBS <targets...>)
# One of the programs, built into bin/.
function(mv_program name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  add_executable(${name} ${A_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  mv_warnings(${name})
endfunction()

# mv_add_tests(DEPS <targets...> [WINDOWS] [WINDOW_TESTS <test_x...>] [OFFSCREEN_TESTS <test_y...>]
#              [LABELS <labels...>] [TIMEOUT <s>])
# One test program per test_*.cpp in the calling folder, with every prompt answered
# by the test's own script. Tests that show nothing run on the offscreen platform.
# Tests that show windows (every test of the folder with WINDOWS, or those named in
# WINDOW_TESTS, minus OFFSCREEN_TESTS) carry the label "windows" and run on Qt's
# xcb platform when an X display answers (scripts/with-display.sh gives a private
# one), offscreen otherwise.
function(mv_add_tests)
  cmake_parse_arguments(A "WINDOWS" "TIMEOUT" "DEPS;LABELS;WINDOW_TESTS;OFFSCREEN_TESTS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT ${MV_TEST_TIMEOUT})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(env "QTEST_DISABLE_STACK_DUMP=1;MIVORY_PROMPT_SCRIPTED=1;MIVORY_SOURCE_DIR=${PROJECT_SOURCE_DIR};MIVORY_BINARY_DIR=${PROJECT_BINARY_DIR}")
  foreach(src IN LISTS tests)
    get_filename_component(base ${src} NAME_WE)
    set(exe "${folder}_${base}")
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${A_DEPS} mv_testsupport mv_childcheck Qt6::Test)
    # Qt Test bakes the absolute build and source folders into every test object,
    # which keeps worktrees of one checkout from sharing them through ccache; only
    # a test that finds its data by those folders keeps them.
    file(READ ${src} text)
    string(FIND "${text}" "QFINDTESTDATA" finds)
    if(finds EQUAL -1)
      target_compile_options(${exe} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
    endif()
    # A test names another folder's fixture from the top: "tests/<folder>/<file>.h".
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR})
    mv_warnings(${exe})
    set(windows OFF)
    if((A_WINDOWS OR base IN_LIST A_WINDOW_TESTS) AND NOT base IN_LIST A_OFFSCREEN_TESTS)
      set(windows ON)
    endif()
    if(windows)
      add_test(NAME ${exe} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/on-display.sh $<TARGET_FILE:${exe}>)
      set_tests_properties(${exe} PROPERTIES
        LABELS "${folder};windows;${A_LABELS}"
        ENVIRONMENT "${env}")
    else()
      add_test(NAME ${exe} COMMAND ${exe})
      set_tests_properties(${exe} PROPERTIES
        LABELS "${folder};${A_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${env}")
    endif()
    mv_test_timeout(${exe} ${A_TIMEOUT})
  endforeach()
endfunction()

# The limit of a test that waits for slow outside tools (LibreOffice, epubcheck,
# large pictures) on a loaded machine: it ends a hang, never an honest slow run.
# A test's time is the sum of its functions' times, so the limit of the whole test
# bounds each function too, and Qt Test's own limit per function (300 s by itself)
# is set to it, less a little so that Qt names the function that hangs.
set(MV_TEST_TIMEOUT 900)
function(mv_test_timeout test seconds)
  math(EXPR function_ms "(${seconds} - 30) * 1000")
  set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${function_ms}")
endfunction()
