#pragma once
// The tarnwick_server process: start-up, the 60 Hz loop, admission, message
// dispatch, delivery and shut-down. main() only gathers the environment and
// the arguments and hands them here.
#include <atomic>

#include "server/main/server_config.h"

namespace tw {

// Non-zero while the process should keep running; the signal handler and the
// exit-when-empty rule store 0.
extern std::atomic<int> g_running;

void on_signal(int sig);

// Runs the whole server; returns the process exit status (0 normal, 1 start-up failure).
int run_server(const ServerConfig& config);

}  // namespace tw
