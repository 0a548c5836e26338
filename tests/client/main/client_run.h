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

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tw::test {

namespace fs = std::filesystem;

inline constexpr int kRunTimeout_s = 120;

// An empty scratch home folder for one run, named for the test and this
// process so that parallel tests never share one.
inline fs::path fresh_client_home(const std::string& tag) {
    const fs::path home = fs::temp_directory_path() / (tag + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    return home;
}

// Copies a run's pictures from its home (each `from` there) into `dir` as
// `to`, for a reader to look at after the run; a picture not written is
// left out.
inline void keep_shots(const fs::path& home, const fs::path& dir,
                       std::initializer_list<std::pair<const char*, const char*>> shots) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const auto& [from, to] : shots) fs::copy_file(home / from, dir / to, fs::copy_options::overwrite_existing, ec);
}

struct RunResult {
    int exit_code = -1;
    bool timed_out = false;
    std::string out, err;
};

// Starts the client in its own process group with HOME in `home`, without
// the start-up bakes, and the extra environment given; its output goes to files in `home`. Returns the
// group's process id, or -1. With a `display` (":N") the client opens its
// window there, on an X server the test runs itself, instead of under
// xvfb-run, whose screen is `screen` (Xvfb's "WxHxDepth").
inline constexpr const char* kXvfbScreen = "1920x1080x24";
inline pid_t start_client(const std::vector<std::string>& args,
                          const std::vector<std::pair<std::string, std::string>>& env, const fs::path& home,
                          const std::string& display = "", const std::string& screen = kXvfbScreen) {
    std::vector<std::string> argv;
    const bool have_display = std::getenv("DISPLAY") != nullptr && std::getenv("DISPLAY")[0] != '\0';
    if (!display.empty()) {
        // The test's own X server.
    } else if (::access("/usr/bin/xvfb-run", X_OK) == 0) {
        // Parallel tests start their servers from different numbers, so two
        // never race for one display.
        argv = {"/usr/bin/xvfb-run", "-a", "-n", std::to_string(100 + ::getpid() % 30000), "-s",
                "-screen 0 " + screen};
    } else if (!have_display) {
        ADD_FAILURE() << "neither xvfb-run nor a display: run scripts/install_deps.sh";
        return -1;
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
        // No run here looks at lighting detail: the start-up bakes and the
        // material layers stay out unless a test asks with TW_SKIP_START_BAKES=0.
        ::setenv("TW_SKIP_START_BAKES", "1", 1);
        if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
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
    if (pid > 0) ::setpgid(pid, pid);
    return pid;
}

// Waits for the client started by start_client (killing its group by its id
// after `timeout_s`) and collects its output.
inline RunResult wait_client(pid_t pid, const fs::path& home, int timeout_s = kRunTimeout_s) {
    RunResult r;
    if (pid <= 0) return r;
    int status = 0;
    r.timed_out = wait_or_kill_group(pid, timeout_s, status);
    if (!r.timed_out && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    r.out = slurp((home / "stdout.txt").string());
    r.err = slurp((home / "stderr.txt").string());
    return r;
}

// start_client, then wait_client.
inline RunResult run_client(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
                     const fs::path& home) {
    return wait_client(start_client(args, env, home), home);
}

// The value after " <key>=" on an input-script report line, or -1.
inline double report_field(const std::string& line, const std::string& key) {
    const size_t k = line.find(" " + key + "=");
    return k == std::string::npos ? -1.0 : std::strtod(line.c_str() + k + key.size() + 2, nullptr);
}

// The input script's report line after its step `step` (empty when none).
inline std::string report_step_line(const std::string& out, const std::string& step) {
    const std::string tag = "[input-script] after=" + step + " ";
    const size_t at = out.find(tag);
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

// Where a run's input script stood when the run ended: the first step with
// no report line after it (an await whose state never came, or a step the
// run ended before), or that every step ran. For a failure's message.
inline std::string script_stuck_at(const std::string& out, const std::string& script) {
    size_t reported = 0;
    for (size_t at = out.find("[input-script] after="); at != std::string::npos;
         at = out.find("[input-script] after=", at + 1))
        ++reported;
    size_t step = 0;
    for (size_t p = 0; p < script.size();) {
        const size_t end = std::min(script.find(';', p), script.size());
        if (end > p && step++ == reported)
            return "the input script never got past step " + std::to_string(reported + 1) + " \"" +
                   script.substr(p, end - p) + "\"";
        p = end + 1;
    }
    return "the input script ran all its " + std::to_string(step) + " steps";
}

// The client joins a local sandbox server with `bots` bots, started on a
// free port pair and stopped after the run: on the lowest tier, in a
// window of the size given, with the options given besides. A server that
// does not start fails the test (and the result says so).
inline RunResult run_client_on_sandbox(const char* server_bin, int bots, const std::string& window,
                                       const std::vector<std::string>& options, const fs::path& home,
                                       const std::vector<std::pair<std::string, std::string>>& env = {},
                                       int timeout_s = kRunTimeout_s) {
    RunResult r;
    Child server;
    const uint16_t port = free_port_pair();
    if (port == 0 || !server.start(server_bin, {"--port", std::to_string(port), "--local-sandbox", "--bots",
                                                std::to_string(bots)})) {
        ADD_FAILURE() << "the server did not start";
        return r;
    }
    if (!wait_started(server, banner(port), "the server")) {
        ::kill(server.pid, SIGTERM);
        server.wait_exit(5000);
        return r;
    }
    std::vector<std::string> args = {"--host", "127.0.0.1", "--port", std::to_string(port), "--gfx-tier", "0",
                                     "--window", window};
    args.insert(args.end(), options.begin(), options.end());
    r = wait_client(start_client(args, env, home), home, timeout_s);
    ::kill(server.pid, SIGTERM);
    server.wait_exit(5000);
    return r;
}

}  // namespace tw::test
