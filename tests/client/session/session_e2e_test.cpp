// End to end: the real tarnwick_server and the headless session driver as
// child processes on reserved free ports, over loopback only, stopped by their
// pids. One run goes through a small UDP proxy that drops and delays packets.
#include <gtest/gtest.h>

#include "lossy_proxy.h"
#include "support/sanitizer_build.h"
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

#include <algorithm>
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
using test::LossyProxy;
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
    // Every tick's snapshot was taken in or counted as lost, and most were
    // taken in: the server holds ENet's packet throttle at full, so a driver
    // that acknowledges late on a busy machine loses no snapshots at the
    // sender (this suite also asks CTest for two processors of its own).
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

// A 15 s walk on loopback over each transport: the server steps every input
// once, one a tick, so the prediction is corrected for a tick without a new
// input (or with two) only where the driver itself fell behind; the rest
// is the server's authority (hits, stuns, deaths, jumps), which the client
// does not predict. Each correction is logged with its cause.
TEST(SessionEndToEnd, LoopbackWalkOverEnetAndWebSocketKeepsOneInputPerTick) {
    TW_NEED_PROGRAMS();
    RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    struct Transport {
        const char* name;
        std::vector<std::string> args;
        double snapshots_a_second;  // WebSocket clients get every second tick
        // A tick stepped without a new input and a tick with two can fall
        // between the same two snapshots only when a snapshot spans two ticks:
        // their step gaps cancel and the correction reads as the step's own.
        double cancelled_gaps;
    };
    const Transport transports[] = {
        {"ENet", {"--port", std::to_string(srv.port)}, 60.0, 0.0},
        {"WebSocket", {"--ws", "--port", std::to_string(srv.port + 1)}, 30.0, 1.0},
    };
    for (const Transport& t : transports) {
        std::vector<std::string> args = {"--host", "127.0.0.1", "--seconds", "15", "--script", "walk"};
        args.insert(args.end(), t.args.begin(), t.args.end());
        Child driver;
        ASSERT_TRUE(driver.start(TW_SESSION_DRIVER_BIN, args)) << t.name;
        ASSERT_TRUE(driver.wait_exit(90000)) << t.name;
        const std::string out = driver.out();
        EXPECT_EQ(driver.status, 0) << t.name << "\n" << out;
        const auto f = driver_figures(out);
        EXPECT_EQ(num(f, "welcomed"), 1.0) << t.name << "\n" << out;
        EXPECT_GE(num(f, "snapshots"), 0.7 * 15.0 * t.snapshots_a_second) << t.name << "\n" << out;
        EXPECT_LT(num(f, "error_m"), 0.05) << t.name << "\n" << out;
        ASSERT_GE(num(f, "corrections_steps"), 0.0) << t.name << "\n" << out;
        std::printf("[walk] %s: corrections=%.0f (of them %.0f from the server's steps) largest %.1f mm; slow frames "
                    "%.0f, ticks lost %.0f\n",
                    t.name, num(f, "corrections"), num(f, "corrections_steps"), num(f, "correction_max_mm"),
                    num(f, "slow_input_frames"), num(f, "input_ticks_lost"));
        // Under the sanitizer the server's own ticks stall too (its tick loop
        // many times slower, beside other tests): it then takes the inputs
        // that queued meanwhile several to a tick, which no figure of the
        // driver's shows. There the count is reported only.
        if (!test::kUnderAddressSanitizer) {
            EXPECT_LE(num(f, "corrections_steps"), num(f, "slow_input_frames") + num(f, "input_ticks_lost") + 2.0)
                << t.name << "\n" << out;
        }
        // The client predicts its warrior with the server's own walker step
        // against the same boxes: no correction of a millimetre or more is the
        // step's own, except where a late frame's repeated input and a folded
        // pair cancel in the step gap (above). Hits, stuns, deaths and jumps
        // are the server's authority and counted apart.
        ASSERT_GE(num(f, "corrections_step_differs"), 0.0) << t.name << "\n" << out;
        std::printf("[walk] %s: the step's own %.0f, largest %.1f mm; the server's authority %.0f\n", t.name,
                    num(f, "corrections_step_differs"), num(f, "correction_step_max_mm"),
                    num(f, "corrections_authority"));
        EXPECT_LE(num(f, "corrections_step_differs"),
                  num(f, "slow_input_frames") + num(f, "input_ticks_lost") + t.cancelled_gaps)
            << t.name << "\n" << out;
        // Every correction that was logged names its cause.
        for (size_t at = out.find("[predict] correction "); at != std::string::npos;
             at = out.find("[predict] correction ", at + 1)) {
            const std::string line = out.substr(at, out.find('\n', at) - at);
            const size_t cause = line.find("): ");
            ASSERT_NE(cause, std::string::npos) << line;
            EXPECT_GT(line.size(), cause + 10) << line;
        }
    }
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
    EXPECT_EQ(out.find("did not start"), std::string::npos) << "its own server: " << out;
    EXPECT_GE(num(f, "inputs_sent"), 160.0) << out;
    EXPECT_LE(num(f, "inputs_sent"), 186.0) << out;
}

// Another program's server already holds the solo port: the solo session
// plays there, starts no server of its own, and says that it joined one it
// did not start.
TEST(SessionEndToEnd, SoloOnAPortAnotherServerHoldsSaysItJoinedThatOne) {
    TW_NEED_PROGRAMS();
    RunningServer other;
    ASSERT_TRUE(other.start(TW_SERVER_BIN)) << other.child.out();
    Child driver;
    ASSERT_TRUE(driver.start(TW_SESSION_DRIVER_BIN, {"--solo", "--port", std::to_string(other.port), "--seconds", "2"}));
    ASSERT_TRUE(driver.wait_exit(90000));
    const std::string out = driver.out();
    const auto f = driver_figures(out);
    const pid_t own = static_cast<pid_t>(num(f, "local_server_pid"));
    if (own > 0) kill(own, SIGTERM);
    EXPECT_EQ(driver.status, 0) << out;
    EXPECT_EQ(num(f, "welcomed"), 1.0) << out;
    const std::string where = "127.0.0.1:" + std::to_string(other.port);
    EXPECT_NE(out.find("[feed] Joined a server this solo session did not start: another program already held " + where),
              std::string::npos)
        << out;
    EXPECT_LE(own, 0) << out;
}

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
    // No stall: snapshots keep coming (nine in ten of those the proxy let
    // through at 60 a second for the 10 s; a snapshot is lost whenever one of
    // its datagrams is, so the share lost grows with the snapshot's size) and
    // the playout rarely runs dry.
    const double passed_share =
        1.0 - static_cast<double>(proxy.lost_bursts()) / static_cast<double>(std::max<uint64_t>(proxy.snapshot_bursts(), 1));
    EXPECT_GT(num(f, "snapshots"), 0.9 * passed_share * 60.0 * 10.0) << out;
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
