#!/usr/bin/env bash
# Load run (not part of CI): a release tarnwick_server on loopback with 96
# headless ENet clients walking for 60 s. Reports the server's tick time
# p50/p99 against the 16.67 ms budget, overruns, CPU and resident memory.
#   tools/load_run.sh [build dir, default build/release] [clients, default 96] [seconds, default 60]
set -euo pipefail
dir=${1:-build/release}
clients=${2:-96}
secs=${3:-60}
for exe in tarnwick_server tw_test_client; do
  [ -x "$dir/$exe" ] || { echo "[load] $dir/$exe is missing: build first (make build)" >&2; exit 1; }
done
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
log=$(mktemp /tmp/tw-load-server.XXXXXX)
"$dir/tarnwick_server" --port "$port" --local-sandbox --bots 0 >"$log" 2>&1 &
pid=$!
trap 'kill -TERM $pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q "listening on" "$log" && break; sleep 0.1; done
grep -q "listening on" "$log" || { cat "$log"; exit 1; }

tck=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$pid/status"; }
rss_start=$(rss_kb); cpu0=$(cpu_ticks); t0=$(date +%s.%N)
"$dir/tw_test_client" --port "$port" --clients "$clients" --seconds "$secs" | tail -1 || true  # a refused client is reported, not fatal
rss_end=$(rss_kb); cpu1=$(cpu_ticks); t1=$(date +%s.%N)
kill -TERM "$pid"; wait "$pid" || true
trap - EXIT
grep -E "shutting down|tick time|snapshot time" "$log"
awk -v c0="$cpu0" -v c1="$cpu1" -v t0="$t0" -v t1="$t1" -v tck="$tck" -v r0="$rss_start" -v r1="$rss_end" 'BEGIN {
  printf "[load] server CPU %.1f%% of one core over %.1f s; RSS %.1f MiB at start, %.1f MiB at end\n",
         100 * (c1 - c0) / tck / (t1 - t0), t1 - t0, r0 / 1024, r1 / 1024 }'
rm -f "$log"
