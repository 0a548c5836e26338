// Connection churn against the server's WebSocket port on this machine, and
// whether legitimate requests that take their time still get answered.
//
// Churn: silent sockets opened at a steady rate from several loopback
// addresses (127.0.0.2 and up), each address keeping at most --hold of them
// open (its oldest is closed before a new one opens), so that every address
// stays within the server's per-address cap. Probes: from 127.0.0.1, every
// --probe-every-ms a socket connects, waits --late-ms, then sends a health
// check or a WebSocket upgrade (alternately) and waits for the answer.
//
//   tw_ws_churn --port P [--rate 900] [--seconds 5] [--addresses 16] [--hold 8]
//               [--late-ms 200] [--probe-every-ms 100]
//
// Everything is bounded: loopback only, at most 5000 sockets a second for at
// most 60 s, at most 200 addresses. Prints one summary line; exits 0 when
// every probe was answered.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kMaxRate = 5000.0;
constexpr double kMaxSeconds = 60.0;
constexpr int kMaxAddresses = 200;
constexpr int kMaxHold = 64;
constexpr int64_t kAnswerWait_ms = 3000;
constexpr uint32_t kLoopbackBase = 0x7F000000u;  // 127.0.0.0, host byte order
constexpr uint32_t kProbeAddress = kLoopbackBase | 1;
constexpr uint32_t kFirstChurnAddress = kLoopbackBase | 2;

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Options {
    uint16_t port = 0;
    double rate = 900.0;
    double seconds = 5.0;
    int addresses = 16;
    int hold = 8;
    int64_t late_ms = 200;
    int64_t probe_every_ms = 100;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view k = argv[i];
        const double v = std::atof(argv[i + 1]);
        if (k == "--port") o.port = static_cast<uint16_t>(v);
        else if (k == "--rate") o.rate = v;
        else if (k == "--seconds") o.seconds = v;
        else if (k == "--addresses") o.addresses = static_cast<int>(v);
        else if (k == "--hold") o.hold = static_cast<int>(v);
        else if (k == "--late-ms") o.late_ms = static_cast<int64_t>(v);
        else if (k == "--probe-every-ms") o.probe_every_ms = static_cast<int64_t>(v);
        else return false;
    }
    return o.port != 0 && o.rate > 0 && o.rate <= kMaxRate && o.seconds > 0 && o.seconds <= kMaxSeconds &&
           o.addresses >= 1 && o.addresses <= kMaxAddresses && o.hold >= 1 && o.hold <= kMaxHold && o.late_ms >= 0 &&
           o.probe_every_ms > 0;
}

// A non-blocking socket from `source` to 127.0.0.1:port, connect started; -1 on failure.
int open_from(uint32_t source, uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(kProbeAddress);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        close(fd);
        return -1;
    }
    return fd;
}

struct Probe {
    int fd = -1;
    bool upgrade = false;
    int64_t connected_ms = 0;
    bool sent = false;
    bool done = false;
    bool ok = false;
    int64_t answer_ms = 0;  // after the request was sent
    std::string in;
    const char* failure = "";  // why it was not answered
};

std::string request_text(bool upgrade) {
    if (!upgrade) return "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    return "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

// Sends when due, then reads until the status line's headers are in.
void step_probe(Probe& p, int64_t now, int64_t late_ms) {
    if (p.done) return;
    if (!p.sent) {
        if (now - p.connected_ms < late_ms) return;
        const std::string req = request_text(p.upgrade);
        const ssize_t n = send(p.fd, req.data(), req.size(), MSG_NOSIGNAL);
        p.sent = true;
        p.connected_ms = now;  // from here: the answer's wait
        if (n != static_cast<ssize_t>(req.size())) {
            p.done = true;
            p.failure = "closed before it spoke";
        }
        return;
    }
    char buf[1024];
    for (;;) {
        const ssize_t n = recv(p.fd, buf, sizeof buf, 0);
        if (n > 0) {
            p.in.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        p.done = true;
        p.failure = n == 0 ? "closed without an answer" : "reset without an answer";
        break;
    }
    if (p.in.find("\r\n\r\n") != std::string::npos) {
        const char* want = p.upgrade ? "HTTP/1.1 101" : "HTTP/1.1 200";
        p.ok = p.in.rfind(want, 0) == 0;
        if (!p.ok) p.failure = "answered with another status";
        p.done = true;
        p.answer_ms = now - p.connected_ms;
    } else if (now - p.connected_ms > kAnswerWait_ms) {
        p.done = true;
        p.failure = "no answer in time";
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: tw_ws_churn --port P [--rate <=5000] [--seconds <=60] [--addresses <=200] [--hold <=64] "
                     "[--late-ms 200] [--probe-every-ms 100]\n");
        return 2;
    }
    std::vector<std::deque<int>> held(static_cast<size_t>(o.addresses));
    std::vector<Probe> probes;
    uint64_t opened = 0, open_failures = 0;
    size_t next_address = 0;
    const int64_t start = now_ms();
    const int64_t churn_end = start + static_cast<int64_t>(o.seconds * 1000.0);
    int64_t next_probe = start + o.probe_every_ms;
    for (;;) {
        const int64_t now = now_ms();
        const bool churning = now < churn_end;
        if (churning) {
            const auto due = static_cast<uint64_t>(static_cast<double>(now - start) * o.rate / 1000.0);
            while (opened + open_failures < due) {
                std::deque<int>& mine = held[next_address];
                if (static_cast<int>(mine.size()) >= o.hold) {
                    close(mine.front());
                    mine.pop_front();
                }
                const int fd = open_from(kFirstChurnAddress + static_cast<uint32_t>(next_address), o.port);
                if (fd >= 0) {
                    mine.push_back(fd);
                    ++opened;
                } else {
                    ++open_failures;
                }
                next_address = (next_address + 1) % held.size();
            }
            if (now >= next_probe) {
                Probe p;
                p.upgrade = probes.size() % 2 == 1;
                p.fd = open_from(kProbeAddress, o.port);
                p.connected_ms = now;
                p.done = p.fd < 0;
                if (p.done) p.failure = "could not connect";
                probes.push_back(std::move(p));
                next_probe += o.probe_every_ms;
            }
        }
        bool pending = false;
        for (Probe& p : probes) {
            step_probe(p, now, o.late_ms);
            pending = pending || !p.done;
            if (p.done && p.fd >= 0) {  // an answered probe leaves at once: it must not count against the cap
                close(p.fd);
                p.fd = -1;
            }
        }
        if (!churning && !pending) break;
        usleep(200);
    }
    const double churn_s = static_cast<double>(std::min(now_ms(), churn_end) - start) / 1000.0;
    for (auto& fds : held) {
        for (int fd : fds) close(fd);
    }
    int ok[2] = {0, 0}, total[2] = {0, 0};
    int64_t slowest = 0;
    for (Probe& p : probes) {
        total[p.upgrade] += 1;
        ok[p.upgrade] += p.ok ? 1 : 0;
        if (p.ok) slowest = std::max(slowest, p.answer_ms);
    }
    for (Probe& p : probes) {
        if (!p.ok) {
            std::printf("[ws-churn] %s not answered: %s%s%.40s\n", p.upgrade ? "upgrade" : "health check", p.failure,
                        p.in.empty() ? "" : ": ", p.in.c_str());
        }
    }
    std::printf("[ws-churn] %llu sockets in %.2f s (%.0f/s) from %d addresses holding at most %d each, %llu failed "
                "to open; requests sent %lld ms after connect: health checks %d/%d answered, upgrades %d/%d "
                "answered, slowest answer %lld ms\n",
                static_cast<unsigned long long>(opened), churn_s, static_cast<double>(opened) / churn_s, o.addresses,
                o.hold, static_cast<unsigned long long>(open_failures), static_cast<long long>(o.late_ms), ok[0],
                total[0], ok[1], total[1], static_cast<long long>(slowest));
    return ok[0] == total[0] && ok[1] == total[1] ? 0 : 1;
}
