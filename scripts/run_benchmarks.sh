#!/usr/bin/env bash
# Runs every benchmark program of a release build folder.
set -euo pipefail
dir=${1:-build/release}
for b in "$dir"/bench/tw_bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 "${@:2}"
done
