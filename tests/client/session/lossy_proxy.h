// A UDP proxy for the end-to-end tests: forwards between one client and the
// server on loopback, dropping a share of the datagrams each way and delaying
// the rest, and counts what it did.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <random>
#include <thread>
#include <vector>

#include "support/server_child.h"

namespace tw::test {

// Forwards UDP between one client and the server, dropping a share of the
// packets each way and delaying the rest by a random time, in order.
class LossyProxy {
public:
    LossyProxy(uint16_t server_port, double loss, int delay_ms, int spread_ms)
        : server_port_(server_port), loss_(loss), delay_ms_(delay_ms), spread_ms_(spread_ms) {
        front_ = socket(AF_INET, SOCK_DGRAM, 0);
        back_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(front_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        bind(back_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t len = sizeof(a);
        getsockname(front_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~LossyProxy() {
        stop_ = true;
        thread_.join();
        close(front_);
        close(back_);
    }
    uint16_t port() const { return port_; }
    uint64_t dropped_down() const { return dropped_[1]; }
    uint64_t passed_down() const { return passed_[1]; }
    uint64_t passed_up() const { return passed_[0]; }  // client to server
    // The server sends each tick's snapshot as one burst of datagrams (its
    // fragments); a snapshot is lost when any datagram of its burst is.
    uint64_t snapshot_bursts() const { return bursts_; }
    uint64_t lost_bursts() const { return lost_bursts_; }

private:
    struct Held {
        int64_t due_ms;
        std::vector<uint8_t> bytes;
    };
    void run() {
        std::mt19937 rng(4646);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::deque<Held> queue[2];  // 0 client to server, 1 server to client
        int64_t last_due[2] = {0, 0};
        sockaddr_in client{};
        bool have_client = false;
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(server_port_);
        uint8_t buf[2048];
        int64_t last_down_ms = 0;
        bool burst_big = false, burst_dropped = false;
        constexpr int64_t kBurstGapMs = 5;
        constexpr ssize_t kSnapshotDatagram = 400;  // acks and pings are smaller
        while (!stop_) {
            pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
            poll(fds, 2, 1);
            for (int dir = 0; dir < 2; ++dir) {
                if ((fds[dir].revents & POLLIN) == 0) continue;
                sockaddr_in from{};
                socklen_t fl = sizeof(from);
                const ssize_t n = recvfrom(dir == 0 ? front_ : back_, buf, sizeof(buf), 0,
                                           reinterpret_cast<sockaddr*>(&from), &fl);
                if (n <= 0) continue;
                if (dir == 0) {
                    client = from;
                    have_client = true;
                } else {
                    const int64_t now = now_ms();
                    if (now - last_down_ms > kBurstGapMs) {
                        if (burst_big) {
                            ++bursts_;
                            if (burst_dropped) ++lost_bursts_;
                        }
                        burst_big = burst_dropped = false;
                    }
                    last_down_ms = now;
                    burst_big = burst_big || n >= kSnapshotDatagram;
                }
                if (u(rng) < loss_) {
                    ++dropped_[dir];
                    if (dir == 1) burst_dropped = true;
                    continue;
                }
                ++passed_[dir];
                const int64_t d = delay_ms_ + static_cast<int64_t>((u(rng) * 2.0 - 1.0) * spread_ms_);
                const int64_t due = std::max(now_ms() + d, last_due[dir]);  // a delay line keeps the order
                last_due[dir] = due;
                queue[dir].push_back(Held{due, std::vector<uint8_t>(buf, buf + n)});
            }
            const int64_t now = now_ms();
            for (int dir = 0; dir < 2; ++dir) {
                while (!queue[dir].empty() && queue[dir].front().due_ms <= now) {
                    const Held& h = queue[dir].front();
                    if (dir == 0) {
                        sendto(back_, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<sockaddr*>(&server),
                               sizeof(server));
                    } else if (have_client) {
                        sendto(front_, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<sockaddr*>(&client),
                               sizeof(client));
                    }
                    queue[dir].pop_front();
                }
            }
        }
    }
    uint16_t server_port_;
    double loss_;
    int delay_ms_, spread_ms_;
    int front_ = -1, back_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> dropped_[2]{}, passed_[2]{};
    std::atomic<uint64_t> bursts_{0}, lost_bursts_{0};
    std::thread thread_;
};

}  // namespace tw::test
