# Read by CTest (cmake/TwTestSuites.cmake writes the variables it reads): adds
# the tests of TW_SUITES_PROGRAM, listing its suites again only when the
# program is newer than the saved list.
#
# A suite named in one of the program's TW_SUITE_* properties (real programs
# in real time, the processors or seconds it needs, the one build it runs in)
# is a CTest test of its own, <program>/<Suite>. The other suites, plain unit
# tests, run in batches: one process for up to TW_SUITES_BATCH neighbouring
# suites, <program>/<FirstSuite>+<n> (`--gtest_filter=A.*:B.*:...`). Every
# test still runs and fails on its own assertions; what a batch saves is the
# process start, 0.3 s of CPU for the larger programs under the sanitizers
# (loading and relocating, the sanitizers' start-up, LeakSanitizer's exit
# scan), which over some 1,400 suites came to a third of the sanitizer
# build's unit-test time. A failing batch names the failing tests in its
# output; one suite runs alone as `<program> --gtest_filter=Suite.*`.
# CTest reads this without a project's policies, so list membership is
# list(FIND), not if(IN_LIST).
# A program whose tests all run in one build carries that build's label on
# every test it adds (the other build leaves it out and need not build it).
set(tw_program_label "")
if(TW_SUITES_PROGRAM_BUILD MATCHES "^(sanitizer|optimised)$")
  set(tw_program_label "${TW_SUITES_PROGRAM_BUILD}_only")
endif()
if(NOT EXISTS "${TW_SUITES_PROGRAM}")
  # Not built: a test that cannot start, so the run fails and says which.
  add_test("${TW_SUITES_TARGET}/NOT_BUILT" "${TW_SUITES_PROGRAM}")
  if(tw_program_label)
    set_tests_properties("${TW_SUITES_TARGET}/NOT_BUILT" PROPERTIES LABELS ${tw_program_label})
  endif()
  return()
endif()

if(NOT DEFINED TW_SUITES_BATCH)
  set(TW_SUITES_BATCH 24)
endif()

if(NOT EXISTS "${TW_SUITES_LIST}" OR "${TW_SUITES_PROGRAM}" IS_NEWER_THAN "${TW_SUITES_LIST}")
  execute_process(COMMAND "${TW_SUITES_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${TW_SUITES_WORKDIR}"
                  TIMEOUT 120
                  RESULT_VARIABLE tw_rc
                  OUTPUT_VARIABLE tw_out
                  ERROR_VARIABLE tw_err)
  if(NOT tw_rc EQUAL 0)
    # The listing itself failed (a crash or a sanitizer report at start-up):
    # the same command as a test shows its output and fails the run.
    add_test("${TW_SUITES_TARGET}/LIST_TESTS" "${TW_SUITES_PROGRAM}" --gtest_list_tests)
    set_tests_properties("${TW_SUITES_TARGET}/LIST_TESTS" PROPERTIES WORKING_DIRECTORY "${TW_SUITES_WORKDIR}")
    return()
  endif()
  # "Suite.  # TypeParam = ..." opens a suite, "  Test  # GetParam() = ..."
  # is one of its tests; anything else the program prints is skipped.
  string(REPLACE ";" "," tw_out "${tw_out}")
  string(REPLACE "\n" ";" tw_lines "${tw_out}")
  set(tw_suites "")
  set(tw_suite "")
  foreach(tw_line IN LISTS tw_lines)
    if(tw_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
      set(tw_suite "${CMAKE_MATCH_1}")
      list(APPEND tw_suites "${tw_suite}")
      set(tw_count_${tw_suite} 0)
    elseif(tw_suite AND tw_line MATCHES "^  [A-Za-z_]")
      math(EXPR tw_count_${tw_suite} "${tw_count_${tw_suite}} + 1")
    endif()
  endforeach()
  # The saved list: each suite and its number of tests, in the program's order.
  set(tw_body "set(tw_listed_suites \"\")\n")
  foreach(tw_suite IN LISTS tw_suites)
    string(APPEND tw_body "list(APPEND tw_listed_suites \"${tw_suite}=${tw_count_${tw_suite}}\")\n")
  endforeach()
  file(WRITE "${TW_SUITES_LIST}" "${tw_body}")
endif()
include("${TW_SUITES_LIST}")

# The suites that stand alone: every suite a TW_SUITE_* property names.
set(tw_alone "")
foreach(tw_entry IN LISTS TW_SUITES_PROCESSORS TW_SUITES_COST TW_SUITES_REALTIME TW_SUITES_BUILD)
  if(tw_entry MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)(=.*)?$")
    list(APPEND tw_alone "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(tw_known "")
set(tw_batch "")
# Adds the open batch as one test. It sets no COST: CTest takes a test's
# COST over its own record of the test's times (Testing/Temporary/
# CTestCostData.txt, which make test seeds from tests/ctest_costs in a fresh
# folder), and a count of tests would rank a batch of quick unit tests over a
# two-minute window run.
macro(tw_close_batch)
  list(LENGTH tw_batch tw_n)
  if(tw_n GREATER 0)
    list(GET tw_batch 0 tw_first)
    if(tw_n EQUAL 1)
      set(tw_name "${TW_SUITES_TARGET}/${tw_first}")
    else()
      math(EXPR tw_more "${tw_n} - 1")
      set(tw_name "${TW_SUITES_TARGET}/${tw_first}+${tw_more}")
    endif()
    list(TRANSFORM tw_batch APPEND ".*" OUTPUT_VARIABLE tw_filter)
    list(JOIN tw_filter ":" tw_filter)
    add_test("${tw_name}" "${TW_SUITES_PROGRAM}" "--gtest_filter=${tw_filter}")
    set_tests_properties("${tw_name}" PROPERTIES WORKING_DIRECTORY "${TW_SUITES_WORKDIR}" TIMEOUT 600)
    if(tw_program_label)
      set_tests_properties("${tw_name}" PROPERTIES LABELS ${tw_program_label})
    endif()
  endif()
  set(tw_batch "")
endmacro()
foreach(tw_entry IN LISTS tw_listed_suites)
  string(REGEX MATCH "^(.*)=([0-9]+)$" tw_m "${tw_entry}")
  set(tw_suite "${CMAKE_MATCH_1}")
  set(tw_count "${CMAKE_MATCH_2}")
  list(APPEND tw_known "${tw_suite}")
  list(FIND tw_alone "${tw_suite}" tw_at)
  if(tw_at GREATER -1)
    set(tw_name "${TW_SUITES_TARGET}/${tw_suite}")
    add_test("${tw_name}" "${TW_SUITES_PROGRAM}" "--gtest_filter=${tw_suite}.*")
    set_tests_properties("${tw_name}" PROPERTIES WORKING_DIRECTORY "${TW_SUITES_WORKDIR}" TIMEOUT 600)
    if(tw_program_label)
      set_tests_properties("${tw_name}" PROPERTIES LABELS ${tw_program_label})
    endif()
  else()
    list(APPEND tw_batch "${tw_suite}")
    list(LENGTH tw_batch tw_n)
    if(tw_n GREATER_EQUAL TW_SUITES_BATCH)
      tw_close_batch()
    endif()
  endif()
endforeach()
tw_close_batch()

# Suites that name the processors they need, and long suites that name the
# seconds they take (cmake/TwTestSuites.cmake): those seconds are their COST.
foreach(tw_kind IN ITEMS PROCESSORS COST)
  foreach(tw_entry IN LISTS TW_SUITES_${tw_kind})
    if(tw_entry MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)=([0-9]+)$")
      set(tw_suite "${CMAKE_MATCH_1}")
      set(tw_value "${CMAKE_MATCH_2}")
      list(FIND tw_known "${tw_suite}" tw_at)
      if(tw_at GREATER -1)
        set_tests_properties("${TW_SUITES_TARGET}/${tw_suite}" PROPERTIES ${tw_kind} ${tw_value})
      endif()
    endif()
  endforeach()
endforeach()
# Suites that keep a window client and a server in real time take turns (one
# lock), while other tests run beside them.
foreach(tw_suite IN LISTS TW_SUITES_REALTIME)
  list(FIND tw_known "${tw_suite}" tw_at)
  if(tw_at GREATER -1)
    set_tests_properties("${TW_SUITES_TARGET}/${tw_suite}" PROPERTIES RESOURCE_LOCK realtime_window_client)
  endif()
endforeach()
# Suites that run in one of `make test`'s two builds only carry its label
# (sanitizer_only or optimised_only); the other build's run leaves them out.
# A name that matches no suite of the program fails the run, so a renamed
# suite cannot drop out of both builds unseen.
foreach(tw_entry IN LISTS TW_SUITES_BUILD)
  if(NOT tw_entry MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)=(sanitizer|optimised)$")
    add_test("${TW_SUITES_TARGET}/BAD_SUITE_BUILD" "${CMAKE_COMMAND}" -E echo "not Suite=sanitizer|optimised: ${tw_entry}")
    set_tests_properties("${TW_SUITES_TARGET}/BAD_SUITE_BUILD" PROPERTIES WILL_FAIL ON)
    continue()
  endif()
  set(tw_suite "${CMAKE_MATCH_1}")
  set(tw_label "${CMAKE_MATCH_2}_only")
  list(FIND tw_known "${tw_suite}" tw_at)
  if(tw_at GREATER -1)
    set_tests_properties("${TW_SUITES_TARGET}/${tw_suite}" PROPERTIES LABELS ${tw_label})
  else()
    add_test("${TW_SUITES_TARGET}/${tw_suite}/NO_SUCH_SUITE" "${CMAKE_COMMAND}" -E echo
             "no suite ${tw_suite} in ${TW_SUITES_TARGET} to label ${tw_label}")
    set_tests_properties("${TW_SUITES_TARGET}/${tw_suite}/NO_SUCH_SUITE" PROPERTIES WILL_FAIL ON)
  endif()
endforeach()
