# One static library per area of the shared core, built from every source in
# its folder, and one test program per area built from tests/<same path>.
# Areas are declared lowest first; TW_AREAS keeps that order.
# The interim forms of an area <top>/<area> sit apart in <top>/interim/<area>
# (tests in tests/<top>/interim/<area>) and build into that area's library
# (and test program), so that what is left to build shows at a glance.
set(TW_AREAS "" CACHE INTERNAL "")
include(${CMAKE_CURRENT_LIST_DIR}/TwTestSuites.cmake)

# Unity build: each area library and test program compiles its sources in
# batches of TW_UNITY_BATCH_SIZE, so that the large shared headers (the region
# record, GoogleTest, the standard library) are parsed once per batch, not once
# per file. It roughly halves the build's CPU time. Files of one area share a
# batch, so names private to a file (anonymous namespace, static) must be
# unique within its area; a clash fails the build, which keeps them unique.
option(TW_UNITY_BUILD "Compile area libraries and test programs in batches (unity build)" ON)
set(TW_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

# Under the sanitizers a test program's own sources compile at -O0: they are
# assertions and fixtures, not the simulation, and instrumented -O1 code
# generation of their long test bodies costs about twice the time of -O0 for
# the same checks. The libraries under test keep the build type's level.
option(TW_SANITIZE_TESTS_O0 "With TW_SANITIZE, compile the test programs' own sources at -O0" ON)
function(tw_test_optimisation target)
  if(TW_SANITIZE AND TW_SANITIZE_TESTS_O0)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

function(tw_unity target)
  if(TW_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TW_UNITY_BATCH_SIZE})
  endif()
endfunction()

function(tw_interim_dir out dir)
  get_filename_component(parent ${dir} DIRECTORY)
  get_filename_component(leaf ${dir} NAME)
  set(${out} ${parent}/interim/${leaf} PARENT_SCOPE)
endfunction()

function(tw_add_area name)
  cmake_parse_arguments(A "" "DIR" "DEPS;EXCLUDE" ${ARGN})
  tw_interim_dir(interim ${A_DIR})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${A_DIR}/*.cpp
                                           ${PROJECT_SOURCE_DIR}/${interim}/*.cpp)
  # An area that holds a sub-area's folder leaves that folder to it.
  foreach(x ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${x}/")
  endforeach()
  set(target tw_${name})
  if(srcs)
    add_library(${target} STATIC ${srcs})
    tw_unity(${target})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC tw_compile_options ${A_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE tw_compile_options ${A_DEPS})
  endif()
  string(REPLACE ";" "," excl "${A_EXCLUDE}")
  # The areas this one builds on (its area libraries), for the direction check.
  set(below "")
  foreach(d ${A_DEPS})
    if(d MATCHES "^tw_(.*)$")
      list(APPEND below ${CMAKE_MATCH_1})
    endif()
  endforeach()
  string(REPLACE ";" "+" below "${below}")
  set(TW_AREAS ${TW_AREAS} "${name}|${A_DIR}|${excl}|${below}" CACHE INTERNAL "")
endfunction()

# Areas that later work adds: declared here so the build needs no edit when
# their folder appears. Missing dependencies are dropped.
function(tw_add_area_if_present name)
  cmake_parse_arguments(A "" "DIR" "DEPS;EXCLUDE" ${ARGN})
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${A_DIR})
    return()
  endif()
  set(deps "")
  foreach(d ${A_DEPS})
    if(TARGET ${d})
      list(APPEND deps ${d})
    endif()
  endforeach()
  tw_add_area(${name} DIR ${A_DIR} DEPS ${deps} EXCLUDE ${A_EXCLUDE})
endfunction()

function(tw_add_area_tests)
  foreach(entry ${TW_AREAS})
    string(REPLACE "|" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 dir)
    list(GET parts 2 excl)
    tw_interim_dir(interim ${dir})
    file(GLOB_RECURSE tsrcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/${interim}/*.cpp)
    string(REPLACE "," ";" excl "${excl}")
    foreach(x ${excl})
      list(FILTER tsrcs EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/tests/${x}/")
    endforeach()
    if(NOT tsrcs)
      continue()
    endif()
    set(t tw_${name}_tests)
    add_executable(${t} ${tsrcs})
    tw_unity(${t})
    target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${t} PRIVATE tw_${name} GTest::gtest GTest::gtest_main)
    tw_test_optimisation(${t})
    target_compile_definitions(${t} PRIVATE TW_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
    tw_add_test_suites(${t})
  endforeach()
endfunction()

# Checks over the areas under the given tops as a whole (tests/<name>/
# layering_test.cpp, program tw_<name>_tests): no file of an area includes a
# header of an area it does not build on (nor, in shared/, server/ or
# client/), and every header under the tops compiles together with all the
# others in one translation unit.
function(tw_add_layering_checks name)
  cmake_parse_arguments(A "NO_HEADER_UNIT" "" "TOPS" ${ARGN})
  set(graph "")
  set(globs "")
  foreach(top ${A_TOPS})
    list(APPEND globs ${PROJECT_SOURCE_DIR}/${top}/*.h)
  endforeach()
  foreach(entry ${TW_AREAS})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 area)
    list(GET parts 1 dir)
    list(GET parts 3 below)
    foreach(top ${A_TOPS})
      if(dir MATCHES "^${top}/")
        string(APPEND graph "${area}:${dir}:${below},")
      endif()
    endforeach()
  endforeach()

  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${globs})
  list(SORT hdrs)
  list(LENGTH hdrs n)
  list(JOIN A_TOPS "/, " tops_text)
  set(body "// Generated by CMake: every header of ${tops_text}/ in one translation unit.\n")
  foreach(h ${hdrs})
    string(APPEND body "#include \"${h}\"\n")
  endforeach()
  string(APPEND body "\nint tw_all_headers_count() { return ${n}; }\n")
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/tw_all_${name}_headers.cpp CONTENT "${body}")

  set(t tw_${name}_tests)
  if(A_NO_HEADER_UNIT)
    # Headers that need a platform library's include folders (the client's
    # window and graphics layers) are checked for direction only.
    add_executable(${t} ${PROJECT_SOURCE_DIR}/tests/${name}/layering_test.cpp)
  else()
    add_executable(${t} ${PROJECT_SOURCE_DIR}/tests/${name}/layering_test.cpp
                        ${CMAKE_CURRENT_BINARY_DIR}/tw_all_${name}_headers.cpp)
  endif()
  target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${t} PRIVATE tw_compile_options GTest::gtest GTest::gtest_main)
  target_compile_definitions(${t} PRIVATE TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}" "TW_AREA_GRAPH=\"${graph}\"")
  tw_add_test_suites(${t})
endfunction()

# The test unity_names: no name private to a file (anonymous namespace,
# static) is defined by two files of one area library or one area test
# program, whichever batches they fall in (tools/unity_names.py).
function(tw_unity_names_test)
  set(args "")
  foreach(entry ${TW_AREAS})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 dir)
    list(GET parts 2 excl)
    string(REPLACE "," ":" excl "${excl}")
    list(APPEND args --area "${name}=${dir}:${excl}")
  endforeach()
  add_test(NAME unity_names
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/unity_names.py ${PROJECT_SOURCE_DIR} ${args})
endfunction()
