#!/usr/bin/env bash
# Load run (not part of CI): a release tarnwick_server on loopback with
# headless clients walking in the hub. Reports clients admitted, the server's
# tick time p50/p99/max against the 16.67 ms budget, overruns, server CPU,
# resident memory at start and end, and snapshots and bytes per second per
# client, with the machine's load average. The hub has room for 94 players
# (its two Barrow Thralls keep their slots) and for fewer while ring duelists
# summoned from its plates live, so a run of 96 clients reports two or more
# refused ("region full").
#
#   tools/load_run.sh [build dir] [clients] [seconds] [enet|ws]
#       one run (defaults: build/release, 96, 60, enet)
#   tools/load_run.sh --matrix [build dir] [seconds]
#       48, 96 and 128 clients, over ENet and over WebSocket (default 60 s each)
#   tools/load_run.sh --soak [build dir] [clients] [seconds] [wave seconds]
#       clients joining and leaving in waves (a third every wave, default 96
#       clients, 600 s, waves of 20 s), resident memory sampled every 30 s
#
# Environment: TW_LOAD_WORKERS, the server's --island-workers (default 4; the
# snapshot phase runs on that pool); TW_LOAD_NET_THREADS, its --net-threads
# (default 1); TW_LOAD_CPUS, a CPU list to pin the
# server to with taskset (default: none); TW_LOAD_NICE, a nice value for the
# server (e.g. -10, as root: on a machine busy with other work, to tell the
# server's own cost from its waits for a core; default: none);
# TW_LOAD_CLIENT_PROCS, client
# processes to share the clients (default one per 32 clients); TW_LOAD_CLIENT,
# the test client program (default: the build dir's, e.g. to drive an older
# server with this client); TW_LOAD_RX_CPUS, a CPU list (as root): the run
# takes a network namespace of its own whose loopback hands each received
# datagram to those CPUs (give the clients' CPUs). On loopback the kernel
# otherwise delivers every datagram into the receiving socket on the
# sender's time, so the server pays for its 96 clients' receiving, which on
# a network their own machines do; the server's own receiving is steered
# too, a small share (input datagrams are few and short).
set -euo pipefail

if [ -n "${TW_LOAD_RX_CPUS:-}" ] && [ -z "${TW_LOAD_IN_NETNS:-}" ]; then
  mask=$(python3 -c "import sys; m=0
for part in sys.argv[1].split(','):
    a, _, b = part.partition('-'); m |= sum(1 << c for c in range(int(a), int(b or a) + 1))
print(format(m, 'x'))" "$TW_LOAD_RX_CPUS")
  exec unshare -n -m --propagation private env TW_LOAD_IN_NETNS=1 bash -c '
    set -e
    ip link set lo up
    mount -t sysfs sysfs /sys
    echo "$0" > /sys/class/net/lo/queues/rx-0/rps_cpus
    exec bash "$@"' "$mask" "$0" "$@"
fi

mode=single
case "${1:-}" in
  --matrix) mode=matrix; shift ;;
  --soak) mode=soak; shift ;;
esac
dir=${1:-build/release}
client=${TW_LOAD_CLIENT:-$dir/tw_test_client}
for exe in "$dir/tarnwick_server" "$client"; do
  [ -x "$exe" ] || { echo "[load] $exe is missing: build first (make build)" >&2; exit 1; }
done
workers=${TW_LOAD_WORKERS:-4}
net_threads=${TW_LOAD_NET_THREADS:-1}
tck=$(getconf CLK_TCK)

free_port() {  # $1: SOCK_DGRAM or SOCK_STREAM
  python3 -c "import socket; s=socket.socket(socket.AF_INET, socket.$1); s.bind(('127.0.0.1',0)); print(s.getsockname()[1])"
}

server_pid=""
server_log=""
start_server() {
  local port=$1 ws_port=$2
  server_log=$(mktemp /tmp/tw-load-server.XXXXXX)
  local pin=()
  [ -n "${TW_LOAD_CPUS:-}" ] && pin=(taskset -c "$TW_LOAD_CPUS")
  [ -n "${TW_LOAD_NICE:-}" ] && pin=(nice -n "$TW_LOAD_NICE" "${pin[@]}")
  "${pin[@]}" "$dir/tarnwick_server" --port "$port" --ws-port "$ws_port" --local-sandbox --bots 0 \
    --island-workers "$workers" --net-threads "$net_threads" >"$server_log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do grep -q "listening on" "$server_log" && return 0; sleep 0.1; done
  cat "$server_log"; return 1
}
stop_server() {
  [ -n "$server_pid" ] || return 0
  kill -TERM "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}
trap 'stop_server' EXIT

cpu_ticks() { awk '{print $14 + $15}' "/proc/$server_pid/stat"; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$server_pid/status"; }

# Runs the clients in several processes and sums their summary lines.
run_clients() {  # transport clients seconds waves
  local transport=$1 clients=$2 secs=$3 waves=$4 port=$5 ws_port=$6
  local procs=${TW_LOAD_CLIENT_PROCS:-$(( (clients + 31) / 32 ))}
  local outs=() pids=() left=$clients
  for p in $(seq "$procs"); do
    local n=$(( left / (procs - p + 1) )); left=$(( left - n ))
    local out; out=$(mktemp /tmp/tw-load-client.XXXXXX); outs+=("$out")
    "$client" --transport "$transport" --port "$port" --ws-port "$ws_port" --clients "$n" \
      --seconds "$secs" --waves "$waves" --quiet 1 >"$out" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || true; done  # a refused client is reported, not fatal
  grep -h "wave" "${outs[@]}" | tail -3 || true
  # "[test-client] W/N welcomed, R snapshots/s per client (min M), B bytes each, K KB/s per client, ..."
  cat "${outs[@]}" | awk -v clients="$clients" '
    /welcomed,/ { split($2, a, "/"); w += a[1]; r = $4; m = $9; sub(/\)/, "", m); b = $10;
                  rs += r * a[1]; bs += b * r * a[1]; if (mn == "" || m + 0 < mn) mn = m + 0 }
    END { printf "[load] admitted %d of %d; per client %.1f snapshots/s (slowest %.1f), %.0f bytes each, %.0f KB/s\n",
                 w, clients, w ? rs / w : 0, mn, rs ? bs / rs : 0, w ? bs / w / 1024 : 0 }'
  rm -f "${outs[@]}"
}

one_run() {  # transport clients seconds waves
  local transport=$1 clients=$2 secs=$3 waves=${4:-0}
  local port ws_port
  port=$(free_port SOCK_DGRAM); ws_port=$(free_port SOCK_STREAM)
  start_server "$port" "$ws_port"
  echo "[load] $transport, $clients clients, $secs s, island workers $workers, network threads $net_threads${TW_LOAD_CPUS:+, server on CPUs $TW_LOAD_CPUS}${TW_LOAD_RX_CPUS:+, loopback receive on CPUs $TW_LOAD_RX_CPUS}${TW_LOAD_NICE:+, server at nice $TW_LOAD_NICE}; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  local rss0 cpu0 t0 rss1 cpu1 t1 sampler=""
  rss0=$(rss_kb); cpu0=$(cpu_ticks); t0=$(date +%s.%N)
  if [ "$waves" != 0 ]; then
    ( while kill -0 "$server_pid" 2>/dev/null; do
        sleep 30
        echo "[load] at $(( $(date +%s) - ${t0%.*} )) s: RSS $(awk '/^VmRSS/ {printf "%.1f", $2/1024}' "/proc/$server_pid/status" 2>/dev/null) MiB, load average $(cut -d' ' -f1 /proc/loadavg)"
      done ) &
    sampler=$!
  fi
  run_clients "$transport" "$clients" "$secs" "$waves" "$port" "$ws_port"
  rss1=$(rss_kb); cpu1=$(cpu_ticks); t1=$(date +%s.%N)
  [ -n "$sampler" ] && { kill "$sampler" 2>/dev/null || true; wait "$sampler" 2>/dev/null || true; }
  stop_server
  grep -E "tick time|snapshot time|snapshot build|network thread|WebSocket thread" "$server_log" | sed 's/^\[server\]/[load] server:/'
  { grep -c "rejected" "$server_log" || true; } | awk '{ if ($1 > 0) printf "[load] %d admission(s) refused (region full)\n", $1 }'
  awk -v c0="$cpu0" -v c1="$cpu1" -v t0="$t0" -v t1="$t1" -v tck="$tck" -v r0="$rss0" -v r1="$rss1" 'BEGIN {
    printf "[load] server CPU %.1f%% of one core over %.1f s; RSS %.1f MiB at start, %.1f MiB at end\n",
           100 * (c1 - c0) / tck / (t1 - t0), t1 - t0, r0 / 1024, r1 / 1024 }'
  echo "[load] load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
  rm -f "$server_log"
}

case $mode in
  single) one_run "${4:-enet}" "${2:-96}" "${3:-60}" ;;
  matrix)
    for transport in enet ws; do
      for n in 48 96 128; do one_run "$transport" "$n" "${2:-60}"; echo; done
    done ;;
  soak) one_run enet "${2:-96}" "${3:-600}" "${4:-20}" ;;
esac
