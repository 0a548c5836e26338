# Read by CTest (cmake/TwTestSuites.cmake writes the variables it reads): adds
# one test per GoogleTest suite of TW_SUITES_PROGRAM, listing the suites again
# only when the program is newer than the saved list.
if(NOT EXISTS "${TW_SUITES_PROGRAM}")
  # Not built: a test that cannot start, so the run fails and says which.
  add_test("${TW_SUITES_TARGET}/NOT_BUILT" "${TW_SUITES_PROGRAM}")
  return()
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
  set(tw_body "")
  foreach(tw_suite IN LISTS tw_suites)
    set(tw_name "${TW_SUITES_TARGET}/${tw_suite}")
    # COST: suites with more tests start first, so that no long suite is
    # left to run alone at the end of a parallel run.
    string(APPEND tw_body
      "add_test(\"${tw_name}\" \"${TW_SUITES_PROGRAM}\" \"--gtest_filter=${tw_suite}.*\")\n"
      "set_tests_properties(\"${tw_name}\" PROPERTIES WORKING_DIRECTORY \"${TW_SUITES_WORKDIR}\""
      " TIMEOUT 600 COST ${tw_count_${tw_suite}})\n")
  endforeach()
  file(WRITE "${TW_SUITES_LIST}" "${tw_body}")
endif()
include("${TW_SUITES_LIST}")
# Suites that name the processors they need, and long suites that name the
# seconds they take (cmake/TwTestSuites.cmake): those seconds are their COST.
file(READ "${TW_SUITES_LIST}" tw_listed)
foreach(tw_kind IN ITEMS PROCESSORS COST)
  foreach(tw_entry IN LISTS TW_SUITES_${tw_kind})
    if(tw_entry MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)=([0-9]+)$")
      set(tw_name "${TW_SUITES_TARGET}/${CMAKE_MATCH_1}")
      set(tw_value "${CMAKE_MATCH_2}")
      string(FIND "${tw_listed}" "add_test(\"${tw_name}\"" tw_at)
      if(tw_at GREATER -1)
        set_tests_properties("${tw_name}" PROPERTIES ${tw_kind} ${tw_value})
      endif()
    endif()
  endforeach()
endforeach()
# Suites that keep a window client and a server in real time take turns (one
# lock), while other tests run beside them.
foreach(tw_suite IN LISTS TW_SUITES_REALTIME)
  set(tw_name "${TW_SUITES_TARGET}/${tw_suite}")
  string(FIND "${tw_listed}" "add_test(\"${tw_name}\"" tw_at)
  if(tw_at GREATER -1)
    set_tests_properties("${tw_name}" PROPERTIES RESOURCE_LOCK realtime_window_client)
  endif()
endforeach()
