#pragma once
// The local server launcher for solo play: finds the tarnwick_server program
// and starts it as a child process on the loopback game port with no bots,
// exiting when its last client leaves. Only the program beside the client's
// own executable, or an explicit override path, is ever run, and only when it
// is a regular executable file that neither group nor others may write.
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace tw {

inline constexpr const char* kServerProgramName = "tarnwick_server";
inline constexpr const char* kPublicGameHost = "play.tarnwick.net";

struct LaunchResult {
    bool started = false;
    pid_t pid = -1;
    std::string path;     // the program chosen, empty when none
    std::string message;  // the feed line that reports the outcome
};

// The folder of the running executable: the operating system's answer made
// weakly canonical, else the launch path (argv[0]) made weakly canonical.
// Empty when neither is known.
std::string own_executable_dir(const std::string& launch_path);

// The program to run: the override when not empty, else the server program
// in exe_dir. Empty with a reason when the candidate is missing or unsafe.
std::string choose_server_program(const std::string& exe_dir, const std::string& override_path, std::string& reason);

// Spawns the chosen program with "--port" port "--bots" "0"
// "--exit-when-empty" "--local-sandbox" and the client's environment. Never
// throws; the message says what happened (a missing program, a refused file or
// a failed spawn are reported, never passed over in silence).
LaunchResult spawn_local_server_process(uint16_t port, const std::string& launch_path,
                                       const std::string& override_path);

// How a started server stands: running, or ended (reaped here, once) with
// its exit status or the signal that ended it.
struct LocalServerState {
    bool running = false;
    bool exited = false;   // ended by exit(); status holds its code
    int status = 0;
    int signal = 0;        // ended by this signal (0: not by a signal)
};
LocalServerState poll_local_server(pid_t pid);

// True when no socket holds the UDP port on the loopback address: nothing
// can answer there, so a connection attempt to it cannot succeed. A bind
// that fails for any reason other than the port being taken answers false.
bool loopback_udp_port_free(uint16_t port);

// True when the process with this pid has a UDP socket bound to this port
// (on any address), as the system's socket tables show: whether a server we
// started is the one that holds its port. False when the tables cannot be
// read.
bool process_holds_udp_port(pid_t pid, uint16_t port);

// A server that ended with a failure status refused to run (its options, its
// port): starting it again would only fail again.
bool local_server_refused(const LocalServerState& s);

}  // namespace tw
