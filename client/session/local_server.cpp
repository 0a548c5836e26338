#include "client/session/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

extern char** environ;

namespace tw {

namespace fs = std::filesystem;

// Rows of a socket table, and open files of a process, looked at before the
// search gives up: far more than a game server holds.
constexpr size_t kMaxSocketRows = 65536;
// The first descriptor past the standard streams: where the started server's
// inheritance of our descriptors ends.
constexpr int kFirstInheritedFd = 3;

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
    // The server gets the environment, its arguments and the standard
    // streams (its log lines go where ours go), and no other descriptor of
    // ours: ENet's game socket has no close-on-exec, and neither it nor the
    // display connection may stay open in a server that outlives the client.
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) {
        r.message = "Could not start local server: " + std::string(std::strerror(ENOMEM));
        return r;
    }
    int rc = ::posix_spawn_file_actions_addclosefrom_np(&actions, kFirstInheritedFd);
    pid_t pid = -1;
    if (rc == 0) rc = ::posix_spawn(&pid, r.path.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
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

namespace {

// The inodes of the UDP sockets bound to `port` in one of the system's
// tables ("/proc/net/udp", "/proc/net/udp6"): each row after the header
// reads "sl local_address:port remote st tx:rx tr:when retrnsmt uid timeout
// inode ...", the port in hexadecimal.
void udp_port_inodes(const char* table, uint16_t port, std::vector<std::string>& inodes) {
    std::ifstream f(table);
    std::string line;
    std::getline(f, line);  // the header
    constexpr size_t kInodeField = 9;
    for (size_t rows = 0; rows < kMaxSocketRows && std::getline(f, line); ++rows) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; w.size() <= kInodeField && words >> x;) w.push_back(x);
        if (w.size() <= kInodeField) continue;
        const size_t colon = w[1].rfind(':');
        if (colon == std::string::npos) continue;
        const unsigned long p = std::strtoul(w[1].c_str() + colon + 1, nullptr, 16);
        if (p == port && w[kInodeField] != "0") inodes.push_back(w[kInodeField]);
    }
}

}  // namespace

bool process_holds_udp_port(pid_t pid, uint16_t port) {
    if (pid <= 0) return false;
    std::vector<std::string> inodes;
    udp_port_inodes("/proc/net/udp", port, inodes);
    udp_port_inodes("/proc/net/udp6", port, inodes);
    if (inodes.empty()) return false;
    std::error_code ec;
    fs::directory_iterator it(fs::path("/proc") / std::to_string(pid) / "fd", ec);
    size_t seen = 0;
    for (; !ec && it != fs::directory_iterator() && seen < kMaxSocketRows; it.increment(ec), ++seen) {
        std::error_code link_ec;
        const std::string target = fs::read_symlink(it->path(), link_ec).string();
        if (link_ec || target.rfind("socket:[", 0) != 0) continue;
        const std::string inode = target.substr(8, target.size() - 9);
        if (std::find(inodes.begin(), inodes.end(), inode) != inodes.end()) return true;
    }
    return false;
}

bool local_server_refused(const LocalServerState& s) { return s.exited && s.status != 0; }

}  // namespace tw
