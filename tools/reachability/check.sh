#!/usr/bin/env bash
# Builds tarnwick_server and tarnwick_client for the reachability check (each
# function in its own section, nothing inlined, linked with unused-section
# removal) and lists the functions of client/, server/ and shared/ that
# neither program reaches, grouped by file. Fails on one that is not on
# allowed.txt beside this script, and on a listed one that is now reached.
#
#   bash tools/reachability/check.sh BUILD_DIR [--list | --build-only]
#
# --list prints every unreached function, the allowed ones marked;
# --build-only builds the two programs and stops (`make test` builds them
# beside its tests and checks at the end). JOBS sets
# the build's parallelism (default: the processors this process may use).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:?usage: check.sh BUILD_DIR [--list]}"
shift
jobs="${JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DTW_REACHABILITY=ON -DTW_SANITIZE=OFF \
      -DTW_TSAN=OFF -DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target tw_reachability
if [ "${1:-}" = "--build-only" ]; then
  exit 0
fi
python3 "$here/reachability.py" "$build" --source "$root" --allow "$here/allowed.txt" "$@"
