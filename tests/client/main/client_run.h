// Runs the real tarnwick_client for the end-to-end tests: under a virtual X
// server (xvfb-run) when there is no display, in its own process group, with
// HOME in a scratch folder; waits for it and keeps its output.
#pragma once

#include "support/server_child.h"
#include "support/window_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tw::test {

namespace fs = std::filesystem;

inline constexpr int kRunTimeout_s = 120;

struct RunResult {
    int exit_code = -1;
    bool timed_out = false;
    std::string out, err;
};

// Starts the client in its own process group with HOME in `home` and the
// extra environment given; waits for it (killing the group by its id on
// time-out).
inline RunResult run_client(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
                     const fs::path& home) {
    std::vector<std::string> argv;
    const bool have_display = std::getenv("DISPLAY") != nullptr && std::getenv("DISPLAY")[0] != '\0';
    if (::access("/usr/bin/xvfb-run", X_OK) == 0) {
        // Parallel tests start their servers from different numbers, so two
        // never race for one display.
        argv = {"/usr/bin/xvfb-run", "-a", "-n", std::to_string(100 + ::getpid() % 30000), "-s",
                "-screen 0 1920x1080x24"};
    } else if (!have_display) {
        ADD_FAILURE() << "neither xvfb-run nor a display: run scripts/install_deps.sh";
        return {};
    }
    argv.push_back(TW_CLIENT_BIN);
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path out = home / "stdout.txt", err = home / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("TW_VESK_URL");
        ::unsetenv("TW_API_URL");
        ::unsetenv("TW_UPDATE_BASE_URL");
        ::unsetenv("TW_AUTH_TICKET");
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        ::dup2(e, 2);
        std::vector<char*> cargv;
        for (std::string& s : argv) cargv.push_back(s.data());
        cargv.push_back(nullptr);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    RunResult r;
    int status = 0;
    r.timed_out = wait_or_kill_group(pid, kRunTimeout_s, status);
    if (!r.timed_out && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    r.out = slurp(out.string());
    r.err = slurp(err.string());
    return r;
}

}  // namespace tw::test
