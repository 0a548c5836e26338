// End-to-end: the real tarnwick_client under Xvfb over the real
// tarnwick_server on ports the OS picks, both stopped by their pids. A frame
// made 10 s long (--test-slow-frame-ms) keeps the session: the network
// thread keeps answering the server meanwhile (a counting proxy between them
// sees it) and the server takes the client's inputs after it. The server killed under the playing client is shown within 10 s,
// with its reason. A port where nothing listens is shown, with its reason,
// on screen and in the log.
#include "client_run.h"
#include "../session/lossy_proxy.h"
#include "support/png_read.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

constexpr int kSlowFrame_ms = 10000;
constexpr int kLossShownWithin_ms = 10000;
// Inputs the server takes after the slow frame: a second of play.
constexpr double kInputsAfterSlowFrame = 60.0;
// Datagrams the client sends during the slow frame at least: the server
// pings a silent client every half second and the network thread answers
// (a client whose frame services ENet sends none; the server's patience
// with that depends on its round-trip estimate, 7.7 s in the field).
constexpr uint64_t kAnswersDuringSlowFrame = 5;

// Waits until the file holds `text`; false at the deadline.
bool wait_for_text(const fs::path& file, const std::string& text, int timeout_ms) {
    const int64_t end = test::now_ms() + timeout_ms;
    while (test::now_ms() < end) {
        if (test::slurp(file.string()).find(text) != std::string::npos) return true;
        ::usleep(20000);
    }
    return false;
}

class ClientConnectionLoss : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = test::fresh_client_home("tw_conn_loss_" +
                                        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    void TearDown() override {
        if (client_ > 0) {
            ::kill(-client_, SIGKILL);
            test::wait_client(client_, home_, 10);
        }
        fs::remove_all(home_);
    }
    fs::path home_;
    pid_t client_ = -1;
};

TEST_F(ClientConnectionLoss, ASlowFrameKeepsTheSessionAndAKilledServerIsShownWithinTenSeconds) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const uint16_t http = static_cast<uint16_t>(srv.port + 1);
    test::LossyProxy proxy(srv.port, 0.0, 0, 0);
    const std::string where = "127.0.0.1:" + std::to_string(proxy.port());
    client_ = test::start_client({"--host", "127.0.0.1", "--port", std::to_string(proxy.port()), "--no-world",
                                  "--target-fps", "60", "--test-slow-frame-ms", std::to_string(kSlowFrame_ms)},
                                 {}, home_);
    ASSERT_GT(client_, 0);
    const fs::path out = home_ / "stdout.txt";
    ASSERT_TRUE(wait_for_text(out, "[test] slow frame: sleeping", 60000)) << test::slurp(out.string());
    const uint64_t up_before = proxy.passed_up();
    ASSERT_TRUE(wait_for_text(out, "[test] slow frame: done", kSlowFrame_ms + 20000)) << test::slurp(out.string());
    EXPECT_GE(proxy.passed_up() - up_before, kAnswersDuringSlowFrame);
    // It plays on: the server takes its inputs after the slow frame, and
    // neither side saw the session end.
    const double before = test::inputs_processed(http);
    ASSERT_GE(before, 0.0);
    const int64_t play_end = test::now_ms() + 15000;
    double after = before;
    while (after < before + kInputsAfterSlowFrame && test::now_ms() < play_end) {
        ::usleep(100000);
        after = test::inputs_processed(http);
    }
    EXPECT_GE(after, before + kInputsAfterSlowFrame);
    EXPECT_EQ(srv.child.out().find("disconnected"), std::string::npos) << srv.child.out();
    EXPECT_EQ(test::slurp(out.string()).find("Disconnected"), std::string::npos) << test::slurp(out.string());
    // The server is killed: the client shows the loss and why within 10 s.
    ASSERT_EQ(::kill(srv.child.pid, SIGKILL), 0);
    const int64_t killed = test::now_ms();
    srv.child.wait_exit(5000);
    // The feed tells the loss, the log line why.
    const bool shown =
        wait_for_text(out, "[session] the connection to " + where + " ended: connection timed out", kLossShownWithin_ms);
    EXPECT_NE(test::slurp(out.string()).find("[feed] Disconnected from server\n"), std::string::npos)
        << test::slurp(out.string());
    const int64_t shown_after = test::now_ms() - killed;
    EXPECT_TRUE(shown) << test::slurp(out.string());
    EXPECT_LE(shown_after, kLossShownWithin_ms);
    std::printf("[e2e] the loss was shown %.1f s after the kill\n", static_cast<double>(shown_after) / 1000.0);
}

// Reddish pixels of the feed's failure colour (1, 0.4, 0.35).
bool failure_red(const uint8_t* c) { return c[0] > 150 && c[0] > c[1] + 60 && c[0] > c[2] + 60; }

TEST_F(ClientConnectionLoss, APortWhereNothingListensIsShownWithItsReason) {
    const fs::path shot = home_ / "shot.png";
    const test::RunResult r =
        test::run_client({"--host", "127.0.0.1", "--port", "1", "--no-world", "--target-fps", "5",
                          "--exit-after-frames", "10", "--screenshot", shot.string()},
                         {}, home_);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("[feed] Could not connect to 127.0.0.1:1: connection refused (nothing is listening on that "
                         "port)"),
              std::string::npos)
        << r.out;
    // On screen: the feed's red line among its newest lines in the top-left
    // corner. The picture is taken 2 s in (ten frames at five a second, a
    // pace even a loaded machine keeps), while the first refusal's line is
    // whole: a line fades over the last 1.1 s of its four, and around the
    // next attempt (3.5 s after the first) the old line has faded before
    // the new refusal is shown.
    test::PngImage img;
    std::string why;
    ASSERT_TRUE(test::read_stored_png(test::read_whole_file(shot.string()), img, why)) << why;
    constexpr int kNewestFeedLines_px = 80;
    const int red = test::count_pixels(img, 0, 0, img.width / 2, kNewestFeedLines_px, failure_red);
    EXPECT_GE(red, 100) << "no failure line on screen";
}

}  // namespace
}  // namespace tw
