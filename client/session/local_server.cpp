#include "client/session/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

extern char** environ;

namespace tw {

namespace fs = std::filesystem;

std::string own_executable_dir(const std::string& launch_path) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe.clear();
    if (!exe.empty()) {
        const fs::path canon = fs::weakly_canonical(exe, ec);
        if (!ec && !canon.empty()) exe = canon;
    }
    if (exe.empty() && !launch_path.empty()) {
        exe = fs::weakly_canonical(fs::path(launch_path), ec);
        if (ec || exe.empty()) exe = fs::path(launch_path);
    }
    if (exe.empty() || !exe.has_parent_path()) return {};
    return exe.parent_path().string();
}

std::string choose_server_program(const std::string& exe_dir, const std::string& override_path, std::string& reason) {
    fs::path p;
    if (!override_path.empty()) {
        p = fs::path(override_path);
    } else if (!exe_dir.empty()) {
        p = fs::path(exe_dir) / kServerProgramName;
    } else {
        reason = "own executable path unknown";
        return {};
    }
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
        reason = "not found";
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        return {};
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        reason = "writable by group or others";
        return {};
    }
    if (::access(p.c_str(), X_OK) != 0) {
        reason = "not executable";
        return {};
    }
    return p.string();
}

LaunchResult spawn_local_server_process(uint16_t port, const std::string& launch_path,
                                       const std::string& override_path) {
    LaunchResult r;
    std::string reason;
    r.path = choose_server_program(own_executable_dir(launch_path), override_path, reason);
    if (r.path.empty()) {
        r.message = std::string("Local tarnwick_server binary not bundled - connect to ") + kPublicGameHost + "!";
        if (reason != "not found") r.message += " (" + reason + ")";
        return r;
    }
    std::string port_text = std::to_string(port);
    std::vector<std::string> args = {r.path, "--port", port_text, "--bots", "0", "--exit-when-empty",
                                     "--local-sandbox"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, r.path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        r.message = "Could not start local server: " + std::string(std::strerror(rc));
        return r;
    }
    r.started = true;
    r.pid = pid;
    r.message = "Started local Arena Server on UDP " + port_text;
    return r;
}

LocalServerState poll_local_server(pid_t pid) {
    LocalServerState st;
    if (pid <= 0) return st;
    int status = 0;
    const pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == 0) {
        st.running = true;  // our child, still running
    } else if (w == pid) {  // it ended: reaped now
        st.exited = WIFEXITED(status);
        st.status = st.exited ? WEXITSTATUS(status) : 0;
        st.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return st;
}

bool local_server_alive(pid_t pid) { return poll_local_server(pid).running; }

bool loopback_udp_port_free(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return free;
}

bool local_server_refused(const LocalServerState& s) { return s.exited && s.status != 0; }

}  // namespace tw
