#pragma once
// Loopback UDP for the mesh tests: a plain socket the test reads and writes
// itself, and a link that forwards datagrams between two endpoints while
// dropping, duplicating and reordering them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <random>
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

// Forwards datagrams between endpoints a and b: a sends to `to_b`, b to
// `to_a`; each batch is shuffled, some dropped and some sent twice.
struct LossyLink {
    RawSocket to_b;
    RawSocket to_a;
    uint16_t a_port = 0, b_port = 0;
    std::mt19937 rng{2026};
    double drop = 0.0, dup = 0.0;
    bool cut = false;  // everything dropped
    size_t forwarded = 0, dropped = 0;
    void pump() {
        move(to_b, to_a, b_port);
        move(to_a, to_b, a_port);
    }
    void move(RawSocket& in, RawSocket& out, uint16_t port) {
        auto batch = in.read_all();
        std::shuffle(batch.begin(), batch.end(), rng);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (const auto& d : batch) {
            if (cut || u(rng) < drop) {
                ++dropped;
                continue;
            }
            send_from(out.fd, port, d);
            ++forwarded;
            if (u(rng) < dup) send_from(out.fd, port, d);
        }
    }
};

}  // namespace tw::test
