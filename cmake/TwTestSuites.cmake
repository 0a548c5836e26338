# CTest runs a GoogleTest program once per test suite (`--gtest_filter=Suite.*`),
# not once per test. Every test still runs and fails on its own assertions or on
# a sanitizer report (which ends the process and so fails its suite); what this
# saves is the process start, which under ASan and UBSan costs 0.2-0.5 s of CPU
# for the larger programs (loading and relocating, the sanitizers' start-up and
# LeakSanitizer's exit scan), once for each of the suite's tests.
# The suites are listed at test time (the program's --gtest_list_tests, again
# whenever the program is newer than the list) and named <program>/<Suite>, so
# `ctest -R tw_sim_tests` runs one program and `ctest -R Suite` one suite; a
# single test runs as `<program> --gtest_filter=Suite.Test`.
# A suite that keeps real programs running at their own pace (a server and a
# client at 60 Hz) can name the processors it needs, so that a run with few
# cores does not start other tests beside it:
#   set_property(TARGET <program> APPEND PROPERTY TW_SUITE_PROCESSORS "<Suite>=2")
# A suite's COST is its number of tests, so that large suites start first; a
# suite of a few long tests (real programs in real time) names the seconds it
# takes instead, so that a fresh run (no timings of an earlier run yet) starts
# it early rather than leaving it to run alone at the end:
#   set_property(TARGET <program> APPEND PROPERTY TW_SUITE_SECONDS "<Suite>=60")
# Suites that each run a window client beside a server in real time can be
# told to take turns (two of them starve each other on two cores), while
# other tests still run beside them:
#   set_property(TARGET <program> APPEND PROPERTY TW_SUITE_REALTIME "<Suite>")
# `make test` builds the tree twice, with the sanitizers and optimised, and
# runs every unit test in both. A suite that drives real programs in real time
# or on the software renderer runs in one of the two only; it is labelled with
# the build it runs in, and each suite of `make test` leaves out the other's
# label. Every program such a suite drives keeps at least one window or
# end-to-end run in the sanitizer build.
#   set_property(TARGET <program> APPEND PROPERTY TW_SUITE_BUILD "<Suite>=optimised")
#   set_property(TARGET <program> APPEND PROPERTY TW_SUITE_BUILD "<Suite>=sanitizer")
# A whole program whose tests run in one build only says so once (its every
# test, batches included, carries that build's label; the sanitizer build
# then does not build it):
#   set_property(TARGET <program> PROPERTY TW_PROGRAM_BUILD optimised)
# TW_CTEST_PER_SUITE=OFF registers one CTest test per GoogleTest test instead.
option(TW_CTEST_PER_SUITE "Run each GoogleTest suite as one CTest test (one process per suite)" ON)
set(TW_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TwTestSuitesList.cmake)

function(tw_add_test_suites target)
  if(NOT TW_CTEST_PER_SUITE)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
    return()
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(TW_SUITES_PROGRAM \"$<TARGET_FILE:${target}>\")
set(TW_SUITES_TARGET \"${target}\")
set(TW_SUITES_LIST \"${CMAKE_CURRENT_BINARY_DIR}/${target}_suite_list.cmake\")
set(TW_SUITES_WORKDIR \"${CMAKE_CURRENT_BINARY_DIR}\")
set(TW_SUITES_PROCESSORS \"$<TARGET_PROPERTY:${target},TW_SUITE_PROCESSORS>\")
set(TW_SUITES_COST \"$<TARGET_PROPERTY:${target},TW_SUITE_SECONDS>\")
set(TW_SUITES_REALTIME \"$<TARGET_PROPERTY:${target},TW_SUITE_REALTIME>\")
set(TW_SUITES_BUILD \"$<TARGET_PROPERTY:${target},TW_SUITE_BUILD>\")
set(TW_SUITES_PROGRAM_BUILD \"$<TARGET_PROPERTY:${target},TW_PROGRAM_BUILD>\")
include(\"${TW_TEST_SUITES_SCRIPT}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
