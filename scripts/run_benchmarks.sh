#!/usr/bin/env bash
# Runs every benchmark program of a release build folder.
set -euo pipefail
dir=${1:-build/release}
for b in "$dir"/bench/tw_bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  # The client's benchmarks open a window: a virtual X server without a display.
  if [[ "$(basename "$b")" == tw_bench_client_* && -z "${DISPLAY:-}" ]]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$b" --benchmark_min_time=0.2 "${@:2}"
  else
    "$b" --benchmark_min_time=0.2 "${@:2}"
  fi
done
