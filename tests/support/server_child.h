// Child programs for the end-to-end tests: reserved free ports, a program
// with its output in a file and stopped by its pid, the real tarnwick_server
// on such ports, and its /metrics counter of processed inputs.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tw::test {

inline int64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

inline bool port_free(int type, uint16_t port) {
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    close(fd);
    return ok;
}

// Ports for the programs the tests start. A port the OS hands out as
// ephemeral can be handed to any other process's outgoing socket between the
// check and the server's bind (a curl, a client's ENet socket), and two test
// programs running side by side can pick the same one. So the tests take
// their ports from below the ephemeral range, in blocks of four (game port,
// WebSocket/HTTP port above it, and room for a pod's halo port at +3), and
// each block is reserved across processes by a lock file held until the test
// program exits.
constexpr uint16_t kPortBlock = 4;
constexpr const char* kPortLockDir = "/tmp/tw_test_ports";

// The kernel's ephemeral range [first, last] (Linux's defaults if unreadable).
inline void ephemeral_port_range(int& first, int& last) {
    first = 32768;
    last = 60999;
    std::ifstream f("/proc/sys/net/ipv4/ip_local_port_range");
    int a = 0, b = 0;
    if (f >> a >> b && a > 0 && b >= a && b < 65536) {
        first = a;
        last = b;
    }
}

// The block's lock, taken without waiting; the descriptor stays open (and is
// closed on exec, so a child program never holds it) until this process exits.
inline bool reserve_port_block(uint16_t base) {
    ::mkdir(kPortLockDir, 0777);
    const std::string path = std::string(kPortLockDir) + "/" + std::to_string(base);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    return true;
}

// The first port of a reserved block of four, all free now (UDP and TCP), or
// 0 when none is found.
inline uint16_t reserved_port_block() {
    int eph_first = 0, eph_last = 0;
    ephemeral_port_range(eph_first, eph_last);
    // Below the ephemeral range when it leaves room, else above it.
    int lo = eph_first - 16384, hi = eph_first - 1;
    if (lo < 10000) {
        lo = eph_last + 1;
        hi = 65530;
    }
    lo = (lo + kPortBlock - 1) / kPortBlock * kPortBlock;
    const int blocks = (hi - lo + 1) / kPortBlock;
    if (blocks <= 0) return 0;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    uint64_t x = (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(ts.tv_nsec) ^ static_cast<uint64_t>(ts.tv_sec);
    for (int attempt = 0; attempt < 400; ++attempt) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        const uint16_t base = static_cast<uint16_t>(lo + static_cast<int>((x >> 33) % static_cast<uint64_t>(blocks)) * kPortBlock);
        if (!reserve_port_block(base)) continue;  // another test program's block (or ours already)
        bool all_free = true;
        for (uint16_t i = 0; i < kPortBlock && all_free; ++i) {
            const uint16_t p = static_cast<uint16_t>(base + i);
            all_free = port_free(SOCK_DGRAM, p) && port_free(SOCK_STREAM, p);
        }
        if (all_free) return base;  // a busy block stays reserved, so it is not tried again
    }
    return 0;
}

// A UDP game port whose next port is free for TCP too (the server's WebSocket
// and HTTP port), reserved for this test program.
inline uint16_t free_port_pair() { return reserved_port_block(); }

inline std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A child program with its output in files, stopped by its pid.
struct Child {
    pid_t pid = -1;
    std::string out_path;
    int status = -1;
    bool start(const std::string& program, const std::vector<std::string>& args) {
        static int counter = 0;
        out_path = ::testing::TempDir() + "tw_e2e_child_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(out, 2);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        return true;
    }
    std::string out() const { return slurp(out_path); }
    bool wait_for(const std::string& text, int timeout_ms) const {
        const int64_t end = now_ms() + timeout_ms;
        while (now_ms() < end) {
            if (out().find(text) != std::string::npos) return true;
            usleep(20000);
        }
        return false;
    }
    bool wait_exit(int timeout_ms) {
        const int64_t end = now_ms() + timeout_ms;
        while (now_ms() < end) {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                pid = -1;
                return true;
            }
            usleep(10000);
        }
        return false;
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (!out_path.empty()) std::remove(out_path.c_str());
    }
};

// key=value pairs of the output lines that start with `tag`.
inline std::map<std::string, std::string> line_figures(const std::string& out, const std::string& tag) {
    std::map<std::string, std::string> m;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(tag, 0) != 0) continue;
        std::istringstream words(line.substr(tag.size()));
        for (std::string w; words >> w;) {
            const size_t eq = w.find('=');
            if (eq != std::string::npos) m[w.substr(0, eq)] = w.substr(eq + 1);
        }
    }
    return m;
}

// How long a start-up may take before the test gives up on it. A program
// that is up is seen within a frame of its banner; the ceiling only decides
// how long a machine may be starved (a load average of 20 on two cores has
// held a sanitizer build's server 30 s before its banner) before the run
// counts as failed.
inline constexpr int kStartUpCeiling_ms = 120000;

// Waits for `text` in the child's output up to kStartUpCeiling_ms; on a miss
// the test fails with what was awaited, how long, and what the child said.
inline bool wait_started(const Child& child, const std::string& text, const char* what) {
    if (child.wait_for(text, kStartUpCeiling_ms)) return true;
    ADD_FAILURE() << what << " did not start: awaited \"" << text << "\" for " << kStartUpCeiling_ms / 1000
                  << " s; its output:\n"
                  << child.out();
    return false;
}

inline std::string banner(uint16_t port) {
    return "[server] TarnWick Arena listening on ENet UDP " + std::to_string(port) + " + WebSocket TCP " +
           std::to_string(port + 1);
}

inline double inputs_processed(uint16_t http_port) {
    const std::string cmd = "curl -s --max-time 5 http://127.0.0.1:" + std::to_string(http_port) + "/metrics";
    FILE* f = popen(cmd.c_str(), "r");
    if (f == nullptr) return -1.0;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
    pclose(f);
    const std::string key = "\ntarnwick_server_inputs_processed_total ";
    const size_t at = text.find(key);
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + key.size());
}

// The real server on a free port pair (UDP game port, TCP port above it), run
// with --local-sandbox until the test ends.
struct RunningServer {
    Child child;
    uint16_t port = 0;
    bool start(const std::string& program) {
        port = free_port_pair();
        return port != 0 && child.start(program, {"--port", std::to_string(port), "--local-sandbox"}) &&
               wait_started(child, banner(port), "the server");
    }
    ~RunningServer() {
        if (child.pid > 0) {
            kill(child.pid, SIGTERM);
            child.wait_exit(5000);
        }
    }
};

}  // namespace tw::test
