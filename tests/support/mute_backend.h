// A backend that takes every connection on a loopback port and never sends
// a byte: each connection is held, then hung up `hold_ms` after it was
// accepted (never, for a negative hold). For tests of clients that must not
// wait on a silent or dropped backend.
#pragma once

#include "support/loopback_listener.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace tw::test {

class MuteBackend {
public:
    explicit MuteBackend(int hold_ms) : hold_ms_(hold_ms) {}
    bool start() {
        if (listener_.fd < 0 || listener_.port == 0) return false;
        thread_ = std::thread([this] { run(); });
        return true;
    }
    ~MuteBackend() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (const auto& c : held_) ::close(c.first);
    }
    MuteBackend(const MuteBackend&) = delete;
    MuteBackend& operator=(const MuteBackend&) = delete;
    int port() const { return listener_.port; }
    int accepted() const { return accepted_; }

private:
    using Clock = std::chrono::steady_clock;
    void run() {
        while (!stop_) {
            const Clock::time_point now = Clock::now();
            while (hold_ms_ >= 0 && !held_.empty() && now - held_.front().second >= std::chrono::milliseconds(hold_ms_)) {
                ::close(held_.front().first);
                held_.erase(held_.begin());
            }
            pollfd p{listener_.fd, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) continue;
            const int c = ::accept(listener_.fd, nullptr, nullptr);
            if (c < 0) continue;
            held_.emplace_back(c, Clock::now());
            ++accepted_;
        }
    }
    LoopbackListener listener_;
    int hold_ms_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::vector<std::pair<int, Clock::time_point>> held_;
    std::thread thread_;
};

}  // namespace tw::test
