# The fuzz targets: every tests/fuzz/fuzz_<name>.cpp defines
# LLVMFuzzerTestOneInput and has its seed corpus in tests/fuzz/corpus/<name>/.
#  - With TW_FUZZ (clang only) each becomes the libFuzzer program
#    tw_fuzz_<name>, linked against the whole server library (tw_main), or
#    for a client reader against the client area it names, and
#    built, like everything else in that build folder, under ASan and UBSan
#    with the fuzzer's coverage instrumentation; scripts/run_fuzz.sh builds
#    and runs them.
#  - Otherwise, in a sanitizer build with the tests, each becomes
#    tw_fuzz_replay_<name>, which feeds every seed file to the same entry
#    function once, as the CTest test FuzzCorpus.<name> of the sanitizer
#    suite. A replay finds what the sanitizers see, so an optimised build
#    leaves the replays out (they would be compiled for nothing).
# The library a fuzz target drives: the one its source names on a line
# "// fuzz-links: tw_<area>" (a client reader names its client area), else
# the server library. A target whose library this build lacks is left out.
function(tw_fuzz_library src out)
  file(STRINGS ${src} links REGEX "^// fuzz-links: tw_[a-z_]+$" LIMIT_COUNT 1)
  if(links)
    string(REGEX REPLACE "^// fuzz-links: " "" lib "${links}")
  else()
    set(lib tw_main)
  endif()
  if(NOT TARGET ${lib})
    set(lib "")
  endif()
  set(${out} "${lib}" PARENT_SCOPE)
endfunction()

file(GLOB tw_fuzz_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
if(NOT TARGET tw_main)
  return()
endif()

if(NOT TW_FUZZ)
  if(TW_BUILD_TESTS AND TW_SANITIZE)
    # The replay's main() is the same for every target: compiled once.
    add_library(tw_fuzz_corpus_replay OBJECT ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus_replay.cpp)
    target_link_libraries(tw_fuzz_corpus_replay PRIVATE tw_compile_options)
    foreach(src ${tw_fuzz_srcs})
      get_filename_component(stem ${src} NAME_WE)
      string(REGEX REPLACE "^fuzz_" "" name ${stem})
      set(t tw_fuzz_replay_${name})
      tw_fuzz_library(${src} lib)
      if(NOT lib)
        continue()
      endif()
      add_executable(${t} ${src} $<TARGET_OBJECTS:tw_fuzz_corpus_replay>)
      target_link_libraries(${t} PRIVATE ${lib})
      add_test(NAME FuzzCorpus.${name} COMMAND ${t} ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
      # A replay finds what the sanitizers see: `make test` runs it in its
      # sanitizer suite only.
      set_tests_properties(FuzzCorpus.${name} PROPERTIES LABELS sanitizer_only)
    endforeach()
  endif()
  return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TW_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

# Every library of the tree is instrumented, so the fuzzer sees coverage in
# the readers it drives; a sanitizer report stops the run.
set(TW_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
target_compile_options(tw_compile_options INTERFACE ${TW_FUZZ_FLAGS})
target_link_options(tw_compile_options INTERFACE -fsanitize=address,undefined)

set(TW_FUZZ_TARGETS "")
foreach(src ${tw_fuzz_srcs})
  get_filename_component(stem ${src} NAME_WE)
  set(t tw_${stem})
  tw_fuzz_library(${src} lib)
  if(NOT lib)
    continue()
  endif()
  add_executable(${t} ${src})
  target_link_libraries(${t} PRIVATE ${lib})
  target_link_options(${t} PRIVATE -fsanitize=fuzzer)
  list(APPEND TW_FUZZ_TARGETS ${t})
endforeach()
add_custom_target(tw_fuzz_all DEPENDS ${TW_FUZZ_TARGETS})
