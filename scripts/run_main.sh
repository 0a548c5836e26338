#!/usr/bin/env bash
# Runs the main program of a build folder. The server program joins the build
# with its own subsystems; until then this says what it will run.
set -euo pipefail
dir=${1:-build/release}
if [ -x "$dir/tarnwick_server" ]; then
  exec "$dir/tarnwick_server" "${@:2}"
fi
echo "[run] tarnwick_server is not built yet: this tree holds the shared core (wire protocol, world generation, collision, character simulation)."
echo "[run] once it exists, 'make run' starts it on UDP port 19720 (WebSocket on 19721)."
echo "[run] the shared core's benchmarks run with 'make bench'."
