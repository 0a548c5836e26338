// Loopback-only HTTP GET (see interim_http.h).
#include "client/interim/platform/interim_http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace tw::interim_http {
namespace {

constexpr int kPollSliceMs = 20;

struct Target {
    std::string path = "/";
    uint16_t port = 80;
};

bool parse_loopback_url(const std::string& url, Target& t, std::string& error) {
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0) {
        error = "only plain http to a loopback host is available in this build";
        return false;
    }
    const size_t host_at = scheme.size();
    const size_t slash = url.find('/', host_at);
    const std::string authority = url.substr(host_at, slash == std::string::npos ? std::string::npos : slash - host_at);
    t.path = slash == std::string::npos ? "/" : url.substr(slash);
    std::string host = authority;
    const size_t colon = authority.rfind(':');
    if (colon != std::string::npos) {
        host = authority.substr(0, colon);
        const std::string port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) {
            error = "bad port";
            return false;
        }
        const long p = std::strtol(port.c_str(), nullptr, 10);
        if (p <= 0 || p > 65535) {
            error = "bad port";
            return false;
        }
        t.port = static_cast<uint16_t>(p);
    }
    if (host != "127.0.0.1" && host != "localhost") {
        error = "only a loopback host is reachable in this build";
        return false;
    }
    for (char c : t.path) {
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) {
            error = "bad path";
            return false;
        }
    }
    return true;
}

}  // namespace

Reply get(const std::string& url, int timeout_ms, const std::atomic<bool>* stop, size_t max_bytes) {
    max_bytes = std::min(max_bytes, kMaxReplyBytes);
    Reply r;
    Target t;
    if (!parse_loopback_url(url, t, r.error)) return r;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        r.error = "no socket";
        return r;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(t.port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = "GET " + t.path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    size_t sent = 0;
    std::string in;
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    for (;;) {
        if (stop != nullptr && stop->load(std::memory_order_acquire)) {
            r.error = "stopped";
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            r.error = "timed out";
            break;
        }
        pollfd p{fd, static_cast<short>(sent < request.size() ? POLLOUT : POLLIN), 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kPollSliceMs)));
        if (n <= 0) continue;
        if (!connected) {
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err != 0) {
                r.error = "connection refused";
                break;
            }
            connected = true;
        }
        if (sent < request.size()) {
            const ssize_t w = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (w < 0) {
                r.error = "send failed";
                break;
            }
            sent += static_cast<size_t>(w);
            continue;
        }
        char buf[4096];
        const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        if (got < 0) {
            r.error = "receive failed";
            break;
        }
        if (got == 0) {
            // Connection closed: the reply is complete.
            const size_t head_end = in.find("\r\n\r\n");
            if (in.compare(0, 5, "HTTP/") != 0 || head_end == std::string::npos || in.size() < 12) {
                r.error = "malformed reply";
                break;
            }
            r.status = std::atoi(in.c_str() + 9);
            r.body = in.substr(head_end + 4);
            r.ok = true;
            break;
        }
        if (in.size() + static_cast<size_t>(got) > max_bytes) {
            r.error = "reply too large";
            break;
        }
        in.append(buf, static_cast<size_t>(got));
    }
    ::close(fd);
    return r;
}

}  // namespace tw::interim_http
