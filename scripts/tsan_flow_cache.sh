#!/bin/sh
# Builds and runs the RTS flow-field cache's threaded test under
# ThreadSanitizer in its own folder (build/tsan-flow): the cache and grid
# sources and that one test file, nothing else of the tree.
set -eu
cd "$(dirname "$0")/.."
out=build/tsan-flow
mkdir -p "$out"
${CXX:-g++} -std=c++20 -O1 -g -fsanitize=thread -fno-omit-frame-pointer \
  -ffp-contract=off -fno-fast-math -fno-math-errno -fno-trapping-math -msse2 -mfpmath=sse \
  -I. -Itests \
  server/sim/alife/flow_field_grid.cpp server/sim/alife/flow_caches.cpp shared/base/float_math.cpp \
  tests/server/sim/alife/rts_flow_cache_threads_test.cpp \
  -lgtest -lgtest_main -pthread -o "$out/rts_flow_cache_tsan_test"
TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}" "$out/rts_flow_cache_tsan_test" --gtest_repeat=20 "$@"
