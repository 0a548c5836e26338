// Runs a windowed program for a test: under a virtual X server when
// xvfb-run is present, in its own process group, output into a log file,
// killed (by its group) when it outlives the timeout.
#pragma once

#include "support/png_read.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tw::test {

struct WindowRun {
    int exit_code = -1;
    bool timed_out = false;
    std::string log;
};

// Waits for a child that leads its own process group; on time-out kills the
// group by its id. True when it timed out.
inline bool wait_or_kill_group(pid_t pid, int timeout_s, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    for (;;) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline WindowRun run_windowed(std::vector<std::string> args, const std::string& log_path, int timeout_s,
                              int display_salt = 0) {
    std::vector<std::string> argv;
    if (::access("/usr/bin/xvfb-run", X_OK) == 0)
        argv = {"/usr/bin/xvfb-run", "-a", "-n", std::to_string(200 + (::getpid() + display_salt) % 30000), "-s",
                "-screen 0 1280x720x24"};
    argv.insert(argv.end(), args.begin(), args.end());
    WindowRun r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        const int fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        std::vector<char*> cargv;
        for (std::string& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    int status = 0;
    r.timed_out = wait_or_kill_group(pid, timeout_s, status);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::vector<uint8_t> text = read_whole_file(log_path);
    r.log.assign(text.begin(), text.end());
    return r;
}

inline float luma(const uint8_t* c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

}  // namespace tw::test
