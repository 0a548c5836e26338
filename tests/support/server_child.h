// Child programs for the end-to-end tests: ports the OS picks, a program
// with its output in a file and stopped by its pid, the real tarnwick_server
// on such ports, and its /metrics counter of processed inputs.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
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

// A UDP port the OS picks whose next port is free for TCP too (the server's HTTP port).
inline uint16_t free_port_pair() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t len = sizeof(a);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        close(fd);
        const uint16_t p = ntohs(a.sin_port);
        if (p > 1024 && p < 65000 && port_free(SOCK_DGRAM, p) && port_free(SOCK_STREAM, static_cast<uint16_t>(p + 1))) {
            return p;
        }
    }
    return 0;
}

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
               child.wait_for(banner(port), 30000);
    }
    ~RunningServer() {
        if (child.pid > 0) {
            kill(child.pid, SIGTERM);
            child.wait_exit(5000);
        }
    }
};

}  // namespace tw::test
