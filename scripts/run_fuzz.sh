#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz/fuzz_<name>.cpp) with clang under
# ASan+UBSan in build/fuzz and runs each for SECONDS (default 60) from its seed
# corpus in tests/fuzz/corpus/<name>/. New inputs go to build/fuzz/corpus/<name>/,
# never into the tree. A sanitizer report or a crash stops the script with
# the fuzzer's status and leaves the input as build/fuzz/crash-* .
#   scripts/run_fuzz.sh [SECONDS] [name ...]
set -euo pipefail
secs=${1:-60}
case "$secs" in ''|*[!0-9]*) echo "[fuzz] SECONDS must be a number" >&2; exit 1 ;; esac
shift || true
jobs=${JOBS:-3}
export CCACHE_BASEDIR=$PWD
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG=-O1 -DTW_FUZZ=ON -DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz --target tw_fuzz_all -j "$jobs"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for src in tests/fuzz/fuzz_*.cpp; do n=$(basename "$src" .cpp); names+=("${n#fuzz_}"); done
fi
for n in "${names[@]}"; do
  exe=build/fuzz/tw_fuzz_$n
  [ -x "$exe" ] || { echo "[fuzz] $exe is missing" >&2; exit 1; }
  out=build/fuzz/corpus/$n
  mkdir -p "$out"
  seeds=()
  [ -d "tests/fuzz/corpus/$n" ] && seeds+=("tests/fuzz/corpus/$n")
  echo "[fuzz] $n for ${secs}s"
  "$exe" -max_total_time="$secs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/ "$out" "${seeds[@]}"
done
echo "[fuzz] done: no crash and no sanitizer report"
