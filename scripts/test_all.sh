#!/usr/bin/env bash
# `make test`: every unit test under ASan+UBSan (build/test, clang) and
# optimised (build/test-release, clang at -O3, as `make run` builds the
# programs; the client's mesh and frame builders' suites optimised only,
# CMakeLists.txt), each suite of real programs in the one build that
# runs it (CMakeLists.txt, TW_SUITE_BUILD), the shared core's goldens once
# more with FMA offered to the compiler (build/test-fma), and the
# reachability check (build/reach). The first suite that fails stops the
# run and fails `make test`.
#
# The builds take most of the run's processor time. A build that no running
# suite needs yet compiles beside another build or beside unit tests at idle
# priority (SCHED_IDLE, nice 19): it gets only the processor time they leave
# over, and they never wait for it. The client's window runs keep the
# machine to themselves: beside a build they starve (a whoosh's rise heard a
# frame early at six frames a second). The order:
#   1. the optimised build, with the sanitizer build beside it at idle;
#   2. the rest of the sanitizer build, at full width;
#   3. the optimised tests (most of the window runs), alone;
#   4. the sanitizer tests (mostly unit tests), with the FMA and reachability
#      builds beside them at idle;
#   5. the FMA goldens and the reachability check.
#
#   bash scripts/test_all.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc 2>/dev/null || echo 2)}
# A build beside a running one or beside tests takes half the processors'
# worth of jobs: it only fills idle time, and twice the compilers at once
# would hold twice the memory.
side_jobs=$(( (jobs + 1) / 2 ))

san_dir=build/test
rel_dir=build/test-release
fma_dir=build/test-fma
reach_dir=build/reach
# Both test builds are clang's, as the shipped programs are (`make run`):
# clang compiles the optimised tree in about 70 % of GCC's time on two cores
# (387 s against 539 s) and the sanitizer build in about 60 %. The FMA
# goldens build with GCC, so the shared core's bits hold under both compilers.
san_opts=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O1 -DTW_SANITIZE=ON
          -DTW_BUILD_BENCH=OFF)
rel_opts=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DTW_SANITIZE=OFF -DTW_BUILD_BENCH=OFF)

idle() {
  if command -v chrt >/dev/null 2>&1; then
    chrt --idle 0 nice -n 19 "$@"
  else
    nice -n 19 "$@"
  fi
}

# say TEXT: one progress line, with the seconds since the run began, so that
# a slow run shows which of its phases grew.
say() {
  echo "[test] $* (at ${SECONDS} s)"
}

# Builds started beside the tests: their process ids and logs.
declare -A side_pid=() side_log=()
stop_side() {
  for name in "${!side_pid[@]}"; do
    kill -- "-${side_pid[$name]}" 2>/dev/null || kill "${side_pid[$name]}" 2>/dev/null || true
  done
}
trap stop_side EXIT

# side NAME COMMAND...: runs COMMAND at idle priority in its own process
# group, its output in build/NAME.log.
side() {
  local name=$1
  shift
  mkdir -p build
  side_log[$name]=build/$name.log
  set -m
  idle "$@" >"${side_log[$name]}" 2>&1 &
  side_pid[$name]=$!
  set +m
}

# finish NAME COMMAND...: a side build the run now needs: when it is still
# going, it is stopped and COMMAND (the same build with every processor)
# goes on from what it has compiled; when it failed, its log is shown.
finish() {
  local name=$1
  shift
  if kill -0 "${side_pid[$name]}" 2>/dev/null; then
    kill -- "-${side_pid[$name]}" 2>/dev/null || true
    wait "${side_pid[$name]}" 2>/dev/null || true
    unset "side_pid[$name]"
    say "$name: the rest with $jobs jobs"
    "$@"
  else
    await "$name"
  fi
}

# await NAME: waits for a side build; its log is shown when it failed.
await() {
  local name=$1
  if ! wait "${side_pid[$name]}"; then
    say "$name failed:"
    cat "${side_log[$name]}"
    unset "side_pid[$name]"
    exit 1
  fi
  unset "side_pid[$name]"
  say "$name done"
}

# A CTest test that fails is run once more before the suite fails: the
# window and end-to-end runs keep real programs going in real time, and on a
# crowded machine one can starve past what its checks allow. A fault fails
# both times; each failure's output stays in the log.
# A folder that has never run its suite starts from the times kept in
# tests/ctest_costs (a run's own CTestCostData.txt), so that CTest starts the
# longest entries first instead of in the order it lists them: blind, a
# one-minute end-to-end run can start last and hold one processor alone.
run_suite() {
  local name=$1 dir=$2
  shift 2
  local costs="$dir/Testing/Temporary/CTestCostData.txt" seed="tests/ctest_costs/$name.txt"
  if [ ! -f "$costs" ] && [ -f "$seed" ]; then
    mkdir -p "$(dirname "$costs")"
    cp "$seed" "$costs"
  fi
  say "$name suite ($dir)"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600 --repeat until-pass:2 "$@")
}

# 1. Both configured; the sanitizer build (what its tests run: target
#    tw_test_programs) beside the optimised build (everything, so that every
#    program compiles in CI).
# A test build folder configured with another compiler starts afresh.
for d in "$san_dir" "$rel_dir"; do
  if [ -f "$d/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$d/CMakeCache.txt"; then
    rm -rf "$d"
  fi
done
cmake -S . -B "$san_dir" -G Ninja "${san_opts[@]}" >/dev/null
cmake -S . -B "$rel_dir" -G Ninja "${rel_opts[@]}" >/dev/null
side sanitizer-build cmake --build "$san_dir" -j "$side_jobs" --target tw_test_programs
say "release build ($rel_dir)"
cmake --build "$rel_dir" -j "$jobs"

# 2. The rest of the sanitizer build.
finish sanitizer-build cmake --build "$san_dir" -j "$jobs" --target tw_test_programs

# 3. The optimised suite: every unit test, and the runs labelled for it.
run_suite release "$rel_dir" -LE sanitizer_only

# 4. The sanitizer suite: every unit test, and the runs labelled for it.
side fma-build bash scripts/fma_goldens.sh "$fma_dir" "$side_jobs" --build-only
side reach-build env JOBS="$side_jobs" bash tools/reachability/check.sh "$reach_dir" --build-only
run_suite sanitizer "$san_dir" -LE optimised_only

# 5. The FMA goldens and the reachability check.
finish fma-build bash scripts/fma_goldens.sh "$fma_dir" "$jobs" --build-only
bash scripts/fma_goldens.sh "$fma_dir" "$jobs"
finish reach-build env JOBS="$jobs" bash tools/reachability/check.sh "$reach_dir" --build-only
JOBS=$jobs bash tools/reachability/check.sh "$reach_dir"
say "passed"
