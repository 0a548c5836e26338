// End-to-end: the real tarnwick_client joins a real tarnwick_server, one the
// test starts on ports the OS picks (--host) and one it starts itself beside
// its own executable (--solo); the server counts about 60 inputs a second for
// the client's time in the game. With scripted movement the client's
// prediction and the server agree, directly and through a lossy, delayed
// link; an explicit host never gets a local server.
#include "client_run.h"
#include "../session/lossy_proxy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_SESSION_DRIVER_BIN
#define TW_SESSION_DRIVER_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

constexpr const char* kJoinFrames = "480";  // 8 s at the 60 frames a second cap

// key=value figures of the client's "[session]" line at exit.
std::map<std::string, double> session_figures(const std::string& out) {
    std::map<std::string, double> m;
    for (const auto& [k, v] : test::line_figures(out, "[session] ")) m[k] = std::atof(v.c_str());
    return m;
}

// True while a process with this pid runs (a zombie left for init counts as gone).
bool process_running(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno != ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

class ClientJoin : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
        home_ = fs::temp_directory_path() / ("tw_client_join_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home_);
        fs::create_directories(home_);
    }
    void TearDown() override {
        if (!home_.empty()) fs::remove_all(home_);
    }
    // The client sent about 60 inputs a second of its time in the game.
    static void expect_sixty_a_second(const std::map<std::string, double>& f, const std::string& out) {
        ASSERT_EQ(f.count("inputs_sent"), 1u) << out;
        EXPECT_EQ(f.at("welcomed"), 1.0) << out;
        const double seconds = f.at("welcomed_s");
        EXPECT_GT(seconds, 3.0) << out;
        // At most three ticks a frame: a frame later than that loses the rest
        // (and counts them), every other tick sends its input.
        const double lost = f.count("input_ticks_lost") != 0 ? f.at("input_ticks_lost") : 0.0;
        EXPECT_GE(f.at("inputs_sent") + lost, seconds * 60.0 * 0.9) << out;
        EXPECT_LE(f.at("inputs_sent"), seconds * 60.0 + 4.0) << out;
    }
    fs::path home_;
};

// 10 s of the walk script from the welcome, then standing still until the
// exit (at least 2 s more at 60 frames a second).
const std::vector<std::string> kWalkRun = {"--script", "walk", "--script-seconds", "10", "--exit-after-frames", "840",
                                           "--target-fps", "60", "--no-world"};

std::vector<std::string> join_args(uint16_t port, const std::vector<std::string>& more) {
    std::vector<std::string> a = {"--host", "127.0.0.1", "--port", std::to_string(port)};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

// The walk of the agreement test: 15 s from the welcome, then standing still
// until the exit (at least 2 s more at 60 frames a second).
const std::vector<std::string> kLoopbackWalk = {"--script", "walk", "--script-seconds", "15", "--exit-after-frames",
                                                "1140", "--target-fps", "60", "--no-world"};

// One run joins the server by host and port and walks: the server takes
// about 60 inputs a second, all the client sent; prediction and server agree.
TEST_F(ClientJoin, HostAndPortJoinTheServerItTakesSixtyInputsASecondAndTheScriptedWalkAgrees) {
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const uint16_t http = static_cast<uint16_t>(srv.port + 1);
    const double before = test::inputs_processed(http);
    ASSERT_GE(before, 0.0);
    const test::RunResult r = test::run_client(join_args(srv.port, kLoopbackWalk), {}, home_);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("[feed] Connected to 127.0.0.1:" + std::to_string(srv.port)), std::string::npos) << r.out;
    const auto f = session_figures(r.out);
    expect_sixty_a_second(f, r.out);
    // The server took what the client sent (a few may still be in flight at the exit).
    const double taken = test::inputs_processed(http) - before;
    EXPECT_GE(taken, f.at("inputs_sent") * 0.97) << r.out;
    EXPECT_LE(taken, f.at("inputs_sent")) << r.out;
    // The client left: the server saw it go.
    EXPECT_TRUE(srv.child.wait_for("disconnected", 10000)) << srv.child.out();
    ASSERT_EQ(f.count("have_server"), 1u) << r.out;
    EXPECT_EQ(f.at("have_server"), 1.0) << r.out;
    EXPECT_GT(f.at("welcomed_s"), 16.0) << r.out;  // the walk ran to its end
    // Standing still at the end, prediction and server meet; during the walk
    // corrections stay below the snap (a window starved of CPU for more than
    // three ticks may cost a rare snap, never a run of them).
    EXPECT_LT(f.at("error_m"), 0.05) << r.out;
    EXPECT_LE(f.at("hard_snaps"), 2.0) << r.out;
    EXPECT_LT(f.at("pred_err_p95_mm"), 1400.0) << r.out;
    // The server steps every input once, one a tick: a correction for a tick
    // stepped without a new input, or with two, comes only from a window
    // that fell behind (a frame longer than two ticks, or ticks lost to the
    // three-a-frame cap), never from a steady 60 frames a second.
    ASSERT_EQ(f.count("corrections_steps"), 1u) << r.out;
    std::printf("[walk] corrections=%.0f (of them %.0f from the server's steps) largest %.1f mm; slow frames %.0f, "
                "ticks lost %.0f\n",
                f.at("corrections"), f.at("corrections_steps"), f.at("correction_max_mm"), f.at("slow_input_frames"),
                f.at("input_ticks_lost"));
    EXPECT_LE(f.at("corrections_steps"), f.at("slow_input_frames") + f.at("input_ticks_lost") + 2.0) << r.out;
    // Nor does the server's step itself differ from the prediction (the same
    // walker step against the same boxes; over ENet every tick's snapshot
    // shows each repeated or folded input as such). The server's hits,
    // stuns, deaths and jumps are counted apart.
    ASSERT_EQ(f.count("corrections_step_differs"), 1u) << r.out;
    std::printf("[walk] the step's own %.0f, largest %.1f mm; the server's authority %.0f\n",
                f.at("corrections_step_differs"), f.at("correction_step_max_mm"), f.at("corrections_authority"));
    EXPECT_LE(f.at("corrections_step_differs"), f.at("slow_input_frames") + f.at("input_ticks_lost")) << r.out;
    // The telemetry's JSON names the transport (ENet).
    EXPECT_NE(r.out.find("[net] {\"transport\":1,"), std::string::npos) << r.out;
}

TEST_F(ClientJoin, LossAndDelayNeitherStallNorRubberBandInTheWindow) {
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    test::LossyProxy proxy(srv.port, 0.05, 80, 20);
    const test::RunResult r = test::run_client(join_args(proxy.port(), kWalkRun), {}, home_);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto f = session_figures(r.out);
    ASSERT_EQ(f.count("snapshots"), 1u) << r.out;
    EXPECT_EQ(f.at("welcomed"), 1.0) << r.out;
    // No stall: snapshots keep coming (nine in ten of those the proxy let
    // through at 60 a second) and the playout rarely runs dry.
    const double passed_share =
        1.0 - static_cast<double>(proxy.lost_bursts()) / static_cast<double>(std::max<uint64_t>(proxy.snapshot_bursts(), 1));
    EXPECT_GT(f.at("snapshots"), 0.9 * passed_share * 60.0 * f.at("welcomed_s")) << r.out;
    EXPECT_LT(f.at("extrapolation_starts"), 40.0) << r.out;
    // No rubber-banding beyond the snap, and the two meet at the end.
    EXPECT_LE(f.at("hard_snaps"), 2.0) << r.out;
    EXPECT_LT(f.at("pred_err_p95_mm"), 1400.0) << r.out;
    EXPECT_LT(f.at("error_m"), 0.1) << r.out;
    // The reported loss matches what the proxy lost, counted per snapshot (a
    // snapshot is lost when any of its datagrams is).
    const double per_datagram = 100.0 * static_cast<double>(proxy.dropped_down()) /
                                static_cast<double>(proxy.dropped_down() + proxy.passed_down());
    const double per_snapshot =
        100.0 * static_cast<double>(proxy.lost_bursts()) / static_cast<double>(proxy.snapshot_bursts());
    std::printf("[proxy] dropped %.2f %% of datagrams, %.2f %% of snapshots; the window reports %.2f %%\n",
                per_datagram, per_snapshot, f.at("loss_pct"));
    EXPECT_NEAR(per_datagram, 5.0, 1.5);
    EXPECT_NEAR(f.at("loss_pct"), per_snapshot, 2.5) << r.out;
    EXPECT_GT(f.at("delay_ms"), 60.0) << r.out;  // the playout delay grew under the jitter
}

TEST_F(ClientJoin, AnExplicitLoopbackHostNeverStartsALocalServer) {
    // Nothing listens on this port, and the server beside the client would be
    // found: only --solo may start it.
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    const test::RunResult r = test::run_client(
        {"--host", "127.0.0.1", "--port", std::to_string(port), "--exit-after-frames", "120", "--target-fps", "60", "--no-world"},
        {}, home_);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("[feed] Connecting to 127.0.0.1:" + std::to_string(port)), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Started local Arena Server"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(test::banner(port)), std::string::npos) << r.out;
    const auto f = session_figures(r.out);
    ASSERT_EQ(f.count("local_server_pid"), 1u) << r.out;
    EXPECT_EQ(f.at("local_server_pid"), -1.0) << r.out;
    EXPECT_EQ(f.at("welcomed"), 0.0) << r.out;
}

TEST_F(ClientJoin, SoloStartsTheServerBesideItJoinsAndTheServerLeavesAfterIt) {
    const fs::path beside = fs::path(TW_CLIENT_BIN).parent_path() / "tarnwick_server";
    ASSERT_TRUE(fs::exists(beside)) << beside;
    // --solo plays on the default port unless --port picks another: a free one here.
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    const test::RunResult r = test::run_client(
        {"--solo", "--port", std::to_string(port), "--exit-after-frames", kJoinFrames, "--target-fps", "60", "--no-world"}, {},
        home_);
    ASSERT_FALSE(r.timed_out);
    const auto f = session_figures(r.out);
    const pid_t server_pid = f.count("local_server_pid") ? static_cast<pid_t>(f.at("local_server_pid")) : -1;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const size_t started = r.out.find("[feed] Started local Arena Server on UDP " + std::to_string(port));
    EXPECT_NE(started, std::string::npos) << r.out;
    // Started at the beginning of start-up, ahead of the first connection
    // attempt, and only once.
    EXPECT_LT(started, r.out.find("[feed] Connecting to 127.0.0.1:" + std::to_string(port))) << r.out;
    EXPECT_EQ(r.out.find("Started local Arena Server", r.out.find('\n', started)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(test::banner(port)), std::string::npos) << r.out;
    ASSERT_GT(server_pid, 0) << r.out;
    expect_sixty_a_second(f, r.out);
    EXPECT_EQ(r.out.find("did not start"), std::string::npos) << "its own server: " << r.out;
    // The server the client started leaves by itself once its only player
    // has gone.
    const int64_t end = test::now_ms() + 10000;
    while (process_running(server_pid) && test::now_ms() < end) ::usleep(20000);
    const bool still_running = process_running(server_pid);
    if (still_running) ::kill(server_pid, SIGKILL);
    EXPECT_FALSE(still_running) << r.out;
}

// The host of a solo session quits while a second player is still on its
// server: that player plays on, and the server leaves once the last player
// has gone. The second player is the headless session driver.
TEST_F(ClientJoin, TheSoloServerOutlastsItsHostWhileAnotherPlayerIsOnIt) {
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    const pid_t client = test::start_client(
        {"--solo", "--port", std::to_string(port), "--exit-after-frames", kJoinFrames, "--target-fps", "60", "--no-world"},
        {}, home_);
    ASSERT_GT(client, 0);
    const fs::path out = home_ / "stdout.txt";
    const int64_t up_by = test::now_ms() + test::kStartUpCeiling_ms;
    while (test::slurp(out.string()).find(test::banner(port)) == std::string::npos && test::now_ms() < up_by)
        ::usleep(50000);
    ASSERT_NE(test::slurp(out.string()).find(test::banner(port)), std::string::npos) << test::slurp(out.string());
    // The second player stays well past the host's exit (8 s of frames) and
    // the three seconds after it.
    test::Child second;
    ASSERT_TRUE(second.start(TW_SESSION_DRIVER_BIN, {"--host", "127.0.0.1", "--port", std::to_string(port),
                                                     "--seconds", "18", "--name", "Second"}));
    const test::RunResult r = test::wait_client(client, home_);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const auto f = session_figures(r.out);
    const pid_t server_pid = f.count("local_server_pid") ? static_cast<pid_t>(f.at("local_server_pid")) : -1;
    ASSERT_GT(server_pid, 0) << r.out;
    EXPECT_EQ(r.out.find("stopping the local server"), std::string::npos) << r.out;
    // Three seconds after the host has gone the server still runs.
    ::usleep(3000000);
    EXPECT_TRUE(process_running(server_pid)) << r.out;
    ASSERT_TRUE(second.wait_exit(90000)) << second.out();
    const std::string second_out = second.out();
    EXPECT_EQ(second.status, 0) << second_out;
    EXPECT_NE(second_out.find("[driver] welcomed=1"), std::string::npos) << second_out;
    EXPECT_EQ(second_out.find("Disconnected from server"), std::string::npos) << second_out;
    EXPECT_EQ(second_out.find("Could not connect"), std::string::npos) << second_out;
    // The last player gone, the server leaves by itself.
    const int64_t end = test::now_ms() + 10000;
    while (process_running(server_pid) && test::now_ms() < end) ::usleep(20000);
    const bool still_running = process_running(server_pid);
    if (still_running) ::kill(server_pid, SIGKILL);
    EXPECT_FALSE(still_running) << second_out;
}

// An X server of the test's own on a free display number; stopped (killed)
// when the test says so or at the end.
struct OwnXServer {
    pid_t pid = -1;
    std::string display;
    bool start() {
        for (int n = 200 + ::getpid() % 20000, tries = 0; tries < 20; ++n, ++tries) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (fs::exists(lock) || fs::exists(socket)) continue;
            pid = ::fork();
            if (pid == 0) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::dup2(null, 2);
                const std::string d = ":" + std::to_string(n);
                ::execl("/usr/bin/Xvfb", "Xvfb", d.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                        static_cast<char*>(nullptr));
                ::_exit(127);
            }
            const int64_t end = test::now_ms() + 10000;
            while (!fs::exists(socket) && test::now_ms() < end && ::waitpid(pid, nullptr, WNOHANG) == 0)
                ::usleep(20000);
            if (fs::exists(socket)) {
                display = ":" + std::to_string(n);
                return true;
            }
            stop();  // another took this number first: try the next
        }
        return false;
    }
    void stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~OwnXServer() { stop(); }
};

// The X server goes away under a playing solo client: the client ends by
// itself with one clear line and a failure status, its threads joined and
// its session lines printed, and its last notice lets the local server it
// started leave, its only player gone.
TEST_F(ClientJoin, ALostDisplayEndsTheSessionCleanlyAndTheLocalServerLeaves) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    OwnXServer x;
    ASSERT_TRUE(x.start());
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    const pid_t client = test::start_client(
        {"--solo", "--port", std::to_string(port), "--target-fps", "30", "--no-world", "--gfx-tier", "0", "--window",
         "640x360"},
        {}, home_, x.display);
    ASSERT_GT(client, 0);
    const fs::path out = home_ / "stdout.txt";
    const int64_t joined_by = test::now_ms() + 90000;
    while (test::slurp(out.string()).find("identified as") == std::string::npos && test::now_ms() < joined_by)
        ::usleep(50000);
    ASSERT_NE(test::slurp(out.string()).find("identified as"), std::string::npos) << test::slurp(out.string());
    ::usleep(300000);  // a few frames into the game
    x.stop();
    const test::RunResult r = test::wait_client(client, home_, 30);
    ASSERT_FALSE(r.timed_out) << r.out << r.err;
    EXPECT_EQ(r.exit_code, app::kDisplayLostStatus) << r.err;
    const std::string fatal = "[client] FATAL: the display is gone";
    EXPECT_NE(r.err.find(fatal), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(fatal), r.err.rfind(fatal)) << "one line: " << r.err;
    EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("[app] worker threads joined in"), std::string::npos) << r.out;
    const auto f = session_figures(r.out);
    EXPECT_EQ(f.count("welcomed") ? f.at("welcomed") : -1.0, 1.0) << r.out;
    const pid_t server_pid = f.count("local_server_pid") ? static_cast<pid_t>(f.at("local_server_pid")) : -1;
    ASSERT_GT(server_pid, 0) << r.out;
    // Gone soon after the client's last notice (only a zombie awaiting init may be left).
    const int64_t end = test::now_ms() + 10000;
    while (process_running(server_pid) && test::now_ms() < end) ::usleep(20000);
    const bool still_running = process_running(server_pid);
    if (still_running) ::kill(server_pid, SIGKILL);
    EXPECT_FALSE(still_running) << r.out;
}

}  // namespace
}  // namespace tw
