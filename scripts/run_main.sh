#!/usr/bin/env bash
# Runs the main program of a build folder. Where a display exists (DISPLAY or
# WAYLAND_DISPLAY set) that is the game: tarnwick_client in solo mode, which
# starts its own server on 127.0.0.1 beside it. Where none exists (a server
# host, CI) it is tarnwick_server in local sandbox mode (every port bound to
# 127.0.0.1 only) with a few bots. TW_RUN=client or TW_RUN=server picks one
# outright. Extra arguments are passed on; for the server TW_PORT picks the
# UDP port (the WebSocket port is the next one).
set -euo pipefail
dir=${1:-build/release}
mode=${TW_RUN:-auto}
case "$mode" in
  auto) if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then mode=client; else mode=server; fi ;;
  client|server) ;;
  *) echo "[run] TW_RUN must be client, server or empty" >&2; exit 1 ;;
esac
if [ "$mode" = client ]; then
  if [ ! -x "$dir/tarnwick_client" ] || [ ! -x "$dir/tarnwick_server" ]; then
    echo "[run] $dir/tarnwick_client or tarnwick_server is missing: build first (make run does)." >&2
    exit 1
  fi
  echo "[run] tarnwick_client, solo play (its own server on 127.0.0.1 beside it)"
  echo "[run] no display wanted? TW_RUN=server make run starts the sandbox server alone"
  exec "$dir/tarnwick_client" --solo "${@:2}"
fi
if [ ! -x "$dir/tarnwick_server" ]; then
  echo "[run] $dir/tarnwick_server is missing: build first (make run does)." >&2
  exit 1
fi
port=${TW_PORT:-19720}
case "$port" in ''|*[!0-9]*) echo "[run] TW_PORT must be a number" >&2; exit 1 ;; esac
bots=${TW_BOTS:-4}
case "$bots" in ''|*[!0-9]*) echo "[run] TW_BOTS must be a number" >&2; exit 1 ;; esac
# The sandbox binds loopback only; the server refuses it when a secret or a
# backend is set, so say so here before claiming anything about the bind.
for var in TW_TICKET_SECRET TW_VESK_API_URL TW_INTERNAL_SECRET; do
  if [ -n "${!var:-}" ]; then
    echo "[run] $var is set: the local sandbox runs without secrets or a backend; unset it first" >&2
    exit 1
  fi
done
echo "[run] tarnwick_server, local sandbox (loopback only), $bots bot(s)"
echo "[run] connect over ENet UDP 127.0.0.1:$port or WebSocket ws://127.0.0.1:$((port + 1))/"
echo "[run] try: $dir/tw_test_client --port $port --clients 2 --seconds 5   (add --transport ws for WebSocket)"
echo "[run] stop: Ctrl+C here, or kill -TERM the server's pid"
exec "$dir/tarnwick_server" --port "$port" --local-sandbox --bots "$bots" "${@:2}"
