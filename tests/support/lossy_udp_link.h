#pragma once
// Loopback UDP for the mesh tests: a plain socket the test reads and writes
// itself, and a link that forwards datagrams between two endpoints while
// dropping, duplicating and reordering them, pumped by the test or, between
// real server processes, by a thread of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace tw::test {

// A plain UDP socket on 127.0.0.1 on a port the OS picks.
struct RawSocket {
    int fd = -1;
    uint16_t port = 0;
    RawSocket() {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t sl = sizeof(sa);
        ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &sl);
        port = ntohs(sa.sin_port);
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;
    ~RawSocket() { ::close(fd); }
    std::vector<std::vector<uint8_t>> read_all() {
        std::vector<std::vector<uint8_t>> out;
        static thread_local uint8_t buf[40000];
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
            if (n <= 0) break;
            out.emplace_back(buf, buf + n);
        }
        return out;
    }
};

inline void send_from(int fd, uint16_t to_port, const std::vector<uint8_t>& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(to_port);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

// The kind byte of a mesh packet ("HMTW", version, kind); 0 for anything else.
inline uint8_t mesh_datagram_kind(const std::vector<uint8_t>& d) {
    return d.size() >= 7 && d[0] == 'H' && d[1] == 'M' && d[2] == 'T' && d[3] == 'W' && d[6] < 32 ? d[6] : 0;
}

// Forwards datagrams between endpoints a and b: a sends to `to_b`, b to
// `to_a`; each batch is shuffled, some dropped and some sent twice.
struct LossyLink {
    RawSocket to_b;
    RawSocket to_a;
    uint16_t a_port = 0, b_port = 0;
    std::mt19937 rng{2026};
    std::atomic<double> drop{0.0}, dup{0.0};
    bool cut = false;  // everything dropped
    size_t forwarded = 0, dropped = 0;
    // Set from the test while a LinkPump drives the link.
    std::atomic<bool> cut_to_a{false};  // everything b sends is dropped
    std::atomic<int> cut_to_a_after{-1};  // a mesh kind: once a's datagram of it went on to b, cut_to_a
    std::array<std::atomic<uint32_t>, 32> kinds_to_b{};  // a's datagrams forwarded, by mesh kind
    void pump() {
        move(to_b, to_a, b_port, false);
        move(to_a, to_b, a_port, true);
    }
    void move(RawSocket& in, RawSocket& out, uint16_t port, bool towards_a) {
        auto batch = in.read_all();
        std::shuffle(batch.begin(), batch.end(), rng);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (const auto& d : batch) {
            if (cut || (towards_a && cut_to_a) || u(rng) < drop) {
                ++dropped;
                continue;
            }
            send_from(out.fd, port, d);
            ++forwarded;
            if (u(rng) < dup) send_from(out.fd, port, d);
            if (towards_a) continue;
            const uint8_t kind = mesh_datagram_kind(d);
            ++kinds_to_b[kind];
            if (kind != 0 && kind == cut_to_a_after) cut_to_a = true;
        }
    }
};

// Pumps a link on a thread of its own for as long as it lives.
class LinkPump {
public:
    explicit LinkPump(LossyLink& link) : link_(link), thread_([this] { run(); }) {}
    LinkPump(const LinkPump&) = delete;
    LinkPump& operator=(const LinkPump&) = delete;
    ~LinkPump() {
        stop_ = true;
        thread_.join();
    }

private:
    void run() {
        while (!stop_) {
            pollfd fds[2] = {{link_.to_b.fd, POLLIN, 0}, {link_.to_a.fd, POLLIN, 0}};
            ::poll(fds, 2, 5);
            link_.pump();
        }
    }
    LossyLink& link_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace tw::test
