#!/usr/bin/env bash
# The shared core's tests, goldens included, built once more with fused
# multiply-add instructions offered to the compiler (-mfma, as a builder's
# -march=native or a distribution's newer baseline would): the bits must not
# change. Runs only on a CPU that can execute such a build.
set -euo pipefail
# A third argument --build-only builds the programs and stops.
dir=${1:-build/test-fma}
jobs=${2:-2}
build_only=${3:-}
if ! grep -qw fma /proc/cpuinfo 2>/dev/null || ! grep -qw avx /proc/cpuinfo 2>/dev/null; then
  echo "[test] fma suite skipped: this CPU has no FMA instructions"
  exit 0
fi
programs=(tw_base_tests tw_character_tests tw_scene_tests tw_collision_tests tw_world_tests)
echo "[test] fma suite ($dir: ${programs[*]})"
# GCC's build (the programs and the other test builds are clang's), so the
# goldens hold under both compilers.
cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release -DTW_SANITIZE=OFF -DTW_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=-mfma" >/dev/null
cmake --build "$dir" -j "$jobs" --target "${programs[@]}"
if [ "$build_only" = "--build-only" ]; then
  exit 0
fi
for p in "${programs[@]}"; do
  "$dir/$p" --gtest_brief=1
done
