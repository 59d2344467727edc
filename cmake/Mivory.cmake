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
    target_link_libraries(${exe} PRIVATE ${A_DEPS} mv_testsupport mv_childcheck mv_endcheck Qt6::Test)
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
    # Magick++ compiles with OpenMP, which defines _OPENMP, and the precompiled
    # header was made without it.
    if(finds EQUAL -1 AND NOT PkgConfig::MAGICKPP IN_LIST A_DEPS)
      mv_use_test_pch(${exe})
    endif()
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
# A sanitizer build runs every test several times slower: its limits are
# stretched by MV_TEST_TIME_SCALE, so that they still end only a hang.
set(MV_TEST_TIMEOUT 900)
set(MV_TEST_TIME_SCALE 1 CACHE STRING "Factor of every test's time limit (a sanitizer build's tests run slower)")
function(mv_test_timeout test limit)
  math(EXPR seconds "${limit} * ${MV_TEST_TIME_SCALE}")
  math(EXPR function_ms "(${seconds} - 30) * 1000")
  set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${function_ms}")
endfunction()

# The Qt headers most tests include (Qt Core, Qt Test, the widgets' base) are
# compiled once into a precompiled header that every test program reuses.
# GCC takes it only where the macros it tested are defined as when it was made:
# qtest.h tests QT_NETWORK_LIB, which differs between test folders, so it is left
# out; Qt Test's case folders (kept by tests that find data by them) are left
# undefined, and those tests compile without it. A test GCC refuses it for fails
# the warnings-as-errors build (-Winvalid-pch).
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds every test from its own includes.
function(mv_add_test_pch)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  # Only the header of this target is used; CMake makes it for a source that uses it.
  set(src ${CMAKE_CURRENT_BINARY_DIR}/mv_testpch.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "")
  add_library(mv_testpch OBJECT ${src})
  set_target_properties(mv_testpch PROPERTIES AUTOMOC OFF)
  target_link_libraries(mv_testpch PRIVATE Qt6::Widgets Qt6::Test)
  target_compile_options(mv_testpch PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  target_precompile_headers(mv_testpch PRIVATE
    <QtCore/QtCore> <QtWidgets/QApplication> <QtWidgets/QWidget> <QtWidgets/QSizePolicy>
    <QtTest/qabstractitemmodeltester.h> <QtTest/qbenchmark.h> <QtTest/qsignalspy.h>
    <QtTest/qtestcase.h> <QtTest/qtestdata.h> <QtTest/qtesteventloop.h> <QtTest/qtestevent.h>
    <QtTest/qtestkeyboard.h> <QtTest/qtestmouse.h> <QtTest/qtesttouch.h>
    <QtGui/qcolor.h> <QtGui/qpixmap.h> <QtGui/qimage.h> <QtGui/qregion.h> <QtGui/qvector2d.h>
    <QtGui/qvector3d.h> <QtGui/qvector4d.h> <QtGui/qicon.h>)
  mv_warnings(mv_testpch)
  mv_pch_cache(mv_testpch)
  # ccache hashes this small file in place of the header, which is hundreds of
  # megabytes and differs from build to build: it sums what went into the header.
  set(gch ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/mv_testpch.dir/cmake_pch.hxx.gch)
  add_custom_command(OUTPUT ${gch}.sum
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/pch-sum.py
            ${PROJECT_BINARY_DIR} ${gch} ${src}
    DEPENDS ${gch} ${PROJECT_SOURCE_DIR}/cmake/pch-sum.py
    COMMENT "Summing the tests' precompiled header for ccache"
    VERBATIM)
  add_custom_target(mv_testpch_sum DEPENDS ${gch}.sum)
endfunction()

function(mv_use_test_pch target)
  if(NOT TARGET mv_testpch)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM mv_testpch)
  add_dependencies(${target} mv_testpch_sum)
  mv_pch_cache(${target})
  # moc's unit of a test is all but empty: loading the header would cost more.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# ccache caches a unit compiled with a precompiled header only with these
# settings; they are given here, for these targets, so that nobody's own ccache
# configuration needs changing. The header's time stamps are those of this build.
# With a precompiled header ccache hashes every -D, and Qt Test's case folders
# (absolute, undefined again by -U in these units) would keep checkouts apart.
function(mv_pch_cache target)
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;CCACHE_PCH_EXTSUM=true;CCACHE_IGNOREOPTIONS=-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*;${CCACHE_PROGRAM}")
  endif()
endfunction()
