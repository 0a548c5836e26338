// End to end: the real tarnwick_server and the headless session driver as
// child processes on ports the OS picks, over loopback only, stopped by their
// pids. One run goes through a small UDP proxy that drops and delays packets.
#include <gtest/gtest.h>

#include "support/server_child.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The build names both programs; without a server in the tree these tests skip.
#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#define TW_SESSION_DRIVER_BIN ""
#endif

namespace tw {
namespace {

using test::banner;
using test::Child;
using test::free_port_pair;
using test::inputs_processed;
using test::now_ms;
using test::RunningServer;
using test::slurp;

#define TW_NEED_PROGRAMS()                                                           \
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build"

// key=value pairs of the driver's "[driver]" lines.
std::map<std::string, std::string> driver_figures(const std::string& out) { return test::line_figures(out, "[driver] "); }

double num(const std::map<std::string, std::string>& m, const std::string& k) {
    const auto it = m.find(k);
    return it == m.end() ? -1.0 : std::atof(it->second.c_str());
}

TEST(SessionEndToEnd, DriverJoinsPredictsAndSendsSixtyInputsASecond) {
    TW_NEED_PROGRAMS();
    RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const double before = inputs_processed(static_cast<uint16_t>(srv.port + 1));
    ASSERT_GE(before, 0.0);
    Child driver;
    ASSERT_TRUE(driver.start(TW_SESSION_DRIVER_BIN,
                             {"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--seconds", "10"}));
    ASSERT_TRUE(driver.wait_exit(60000));
    const std::string out = driver.out();
    EXPECT_EQ(driver.status, 0) << out;
    const auto f = driver_figures(out);
    EXPECT_EQ(num(f, "welcomed"), 1.0) << out;
    EXPECT_NE(out.find("[feed] Connected to 127.0.0.1:" + std::to_string(srv.port)), std::string::npos) << out;
    // About 60 inputs a second for 10 s (never more; a frame late by more than
    // three ticks on a loaded machine loses the rest), and the server took them.
    EXPECT_GE(num(f, "inputs_sent"), 540.0) << out;
    EXPECT_LE(num(f, "inputs_sent"), 606.0) << out;
    EXPECT_LE(num(f, "max_inputs_per_frame"), 3.0);
    const double taken = inputs_processed(static_cast<uint16_t>(srv.port + 1)) - before;
    EXPECT_GE(taken, num(f, "inputs_sent") * 0.97) << out;
    // Every tick's snapshot was taken in or counted as lost (a loaded machine
    // can overflow the socket while the driver waits for the CPU).
    EXPECT_GE(num(f, "snapshots") + num(f, "drops"), 540.0) << out;
    EXPECT_GE(num(f, "snapshots"), 400.0) << out;
    // The prediction and the server agree: after the final second standing
    // still they meet, and corrections during the walk stay below the snap.
    // (A driver starved of CPU for longer than three ticks loses input time
    // the server still steps with the last input it holds; under a heavily
    // loaded machine that may cost a rare snap, never a run of them.)
    EXPECT_EQ(num(f, "have_server"), 1.0) << out;
    EXPECT_LT(num(f, "error_m"), 0.05) << out;
    EXPECT_LE(num(f, "hard_snaps"), 2.0) << out;
    EXPECT_LT(num(f, "pred_err_p95_mm"), 1400.0) << out;
}

TEST(SessionEndToEnd, SoloStartsTheServerBesideTheDriver) {
    TW_NEED_PROGRAMS();
    const std::filesystem::path beside =
        std::filesystem::path(TW_SESSION_DRIVER_BIN).parent_path() / "tarnwick_server";
    ASSERT_TRUE(std::filesystem::exists(beside)) << beside;
    const uint16_t port = free_port_pair();
    ASSERT_NE(port, 0);
    Child driver;
    ASSERT_TRUE(driver.start(TW_SESSION_DRIVER_BIN, {"--solo", "--port", std::to_string(port), "--seconds", "3"}));
    ASSERT_TRUE(driver.wait_exit(90000));
    const std::string out = driver.out();
    const auto f = driver_figures(out);
    const pid_t server_pid = static_cast<pid_t>(num(f, "local_server_pid"));
    if (server_pid > 0) kill(server_pid, SIGTERM);
    EXPECT_EQ(driver.status, 0) << out;
    EXPECT_NE(out.find("[feed] Started local Arena Server on UDP " + std::to_string(port)), std::string::npos) << out;
    EXPECT_EQ(num(f, "welcomed"), 1.0) << out;
    EXPECT_GT(server_pid, 0) << out;
    EXPECT_GE(num(f, "inputs_sent"), 160.0) << out;
    EXPECT_LE(num(f, "inputs_sent"), 186.0) << out;
}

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

TEST(SessionEndToEnd, LossAndDelayNeitherStallNorRubberBand) {
    TW_NEED_PROGRAMS();
    RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    LossyProxy proxy(srv.port, 0.05, 80, 20);
    Child driver;
    ASSERT_TRUE(driver.start(TW_SESSION_DRIVER_BIN,
                             {"--host", "127.0.0.1", "--port", std::to_string(proxy.port()), "--seconds", "10"}));
    ASSERT_TRUE(driver.wait_exit(90000));
    const std::string out = driver.out();
    EXPECT_EQ(driver.status, 0) << out;
    const auto f = driver_figures(out);
    EXPECT_EQ(num(f, "welcomed"), 1.0) << out;
    // No stall: snapshots keep coming and the playout rarely runs dry.
    EXPECT_GT(num(f, "snapshots"), 450.0) << out;
    EXPECT_LT(num(f, "extrapolation_starts"), 30.0) << out;
    // No rubber-banding beyond the snap (see above for a starved driver), and
    // the two meet at the end.
    EXPECT_LE(num(f, "hard_snaps"), 2.0) << out;
    EXPECT_LT(num(f, "pred_err_p95_mm"), 1400.0) << out;
    EXPECT_LT(num(f, "error_m"), 0.1) << out;
    // The reported loss matches the injected loss within a few percent: 5 %
    // of the datagrams, which loses a snapshot whenever one of its fragments
    // is among them.
    const double per_datagram = 100.0 * static_cast<double>(proxy.dropped_down()) /
                                static_cast<double>(proxy.dropped_down() + proxy.passed_down());
    const double per_snapshot =
        100.0 * static_cast<double>(proxy.lost_bursts()) / static_cast<double>(proxy.snapshot_bursts());
    std::printf("[proxy] dropped %.2f %% of datagrams, %.2f %% of snapshots; the client reports %.2f %%\n",
                per_datagram, per_snapshot, num(f, "loss_pct"));
    EXPECT_NEAR(per_datagram, 5.0, 1.5);
    EXPECT_NEAR(num(f, "loss_pct"), per_snapshot, 2.5)
        << out << " injected per datagram " << per_datagram << ", per snapshot " << per_snapshot;
    // The playout delay grew toward its ceiling under the jitter.
    EXPECT_GT(num(f, "delay_ms"), 60.0) << out;
}

}  // namespace
}  // namespace tw
