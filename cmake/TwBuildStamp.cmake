# Writes the build's version text and commit into a small source file, run on
# every build (the file is rewritten only when the text changes, so a build of
# the same commit compiles nothing again).
#   -DTW_STAMP_SOURCE_DIR=<checkout> -DTW_STAMP_OUT=<file.cpp>
# The version text is the latest release tag (a leading "v" dropped), a dash
# and the commit's first seven digits; the commit's seven digits alone when no
# release is tagged; "dev" outside a git checkout.
set(sha "")
set(tag "")
find_program(TW_STAMP_GIT git)
if(TW_STAMP_GIT)
  execute_process(COMMAND ${TW_STAMP_GIT} -C ${TW_STAMP_SOURCE_DIR} rev-parse HEAD
                  OUTPUT_VARIABLE sha ERROR_QUIET RESULT_VARIABLE sha_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT sha_rc EQUAL 0 OR NOT sha MATCHES "^[0-9a-f]+$")
    set(sha "")
  endif()
  if(sha)
    execute_process(COMMAND ${TW_STAMP_GIT} -C ${TW_STAMP_SOURCE_DIR} describe --tags --abbrev=0 HEAD
                    OUTPUT_VARIABLE tag ERROR_QUIET RESULT_VARIABLE tag_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT tag_rc EQUAL 0 OR NOT tag MATCHES "^v?[0-9]+(\\.[0-9]+)+$")
      set(tag "")
    endif()
    string(REGEX REPLACE "^v" "" tag "${tag}")
  endif()
endif()
if(sha)
  string(SUBSTRING "${sha}" 0 7 short)
  if(tag)
    set(version "${tag}-${short}")
  else()
    set(version "${short}")
  endif()
else()
  set(version "dev")
endif()
set(text "// Generated at build time by cmake/TwBuildStamp.cmake.
#include \"shared/base/build_stamp.h\"

namespace tw {

const char* build_version_text() { return \"${version}\"; }
const char* build_commit_sha() { return \"${sha}\"; }

}  // namespace tw
")
set(old "")
if(EXISTS ${TW_STAMP_OUT})
  file(READ ${TW_STAMP_OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${TW_STAMP_OUT} "${text}")
endif()
