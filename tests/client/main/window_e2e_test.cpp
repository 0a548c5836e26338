// End-to-end: the real tarnwick_client under a virtual X server (xvfb-run)
// when there is no display, on Mesa's software renderer in CI.
#include "client/tome/tome_host.h"
#include "client/hud/theme.h"
#include "support/loopback_listener.h"
#include "support/png_read.h"
#include "client_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::run_client;
using test::RunResult;

class ClientWindow : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() / ("tw_client_e2e_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home_);
        fs::create_directories(home_);
    }
    void TearDown() override { fs::remove_all(home_); }
    fs::path home_;
};

struct Rgb {
    float r, g, b;
};

// A theme colour drawn over a background, as the blend leaves it.
Rgb over(const ImVec4& c, const Rgb& under) {
    return {c.x * c.w + under.r * (1 - c.w), c.y * c.w + under.g * (1 - c.w), c.z * c.w + under.b * (1 - c.w)};
}

void expect_pixel(const test::PngImage& img, int x, int y, const Rgb& want, const char* what) {
    const uint8_t* p = img.at(x, y);
    const float tol = 2.5f;
    EXPECT_NEAR(p[0], want.r * 255.0f, tol) << what << " at " << x << "," << y;
    EXPECT_NEAR(p[1], want.g * 255.0f, tol) << what << " at " << x << "," << y;
    EXPECT_NEAR(p[2], want.b * 255.0f, tol) << what << " at " << x << "," << y;
}

// 120 frames, a screenshot of the last, exit 0; the command tome covers the
// window in the theme: its panel, the selected CONTROLS tab and an idle tab
// in the pill colours, and the crimson solo-arena button under the strip.
TEST_F(ClientWindow, RunsFramesWritesAScreenshotInTheThemeAndExitsCleanly) {
    const fs::path shot = home_ / "shot.png";
    const RunResult r = run_client({"--exit-after-frames", "120", "--screenshot", shot.string()}, {}, home_);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("[app] screenshot 1360x820 written"), std::string::npos) << r.out;
    test::PngImage img;
    std::string why;
    ASSERT_TRUE(test::read_stored_png(test::read_whole_file(shot.string()), img, why)) << why;
    ASSERT_EQ(img.width, 1360);
    ASSERT_EQ(img.height, 820);

    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    ui::apply_tarnwick_imgui_theme(style);
    const Rgb clear{0.020f, 0.020f, 0.031f};
    ImVec4 bg = style.Colors[ImGuiCol_WindowBg];
    bg.w = 1.0f;  // the tome's background is opaque
    const Rgb panel = over(bg, clear);
    const Rgb crimson{0.882f, 0.176f, 0.224f};
    expect_pixel(img, 6, 810, panel, "tome panel to the window's corner");
    expect_pixel(img, 1352, 400, panel, "tome panel beside the body");
    expect_pixel(img, 1000, 250, over(style.Colors[ImGuiCol_ChildBg], panel), "tome body beside the connection block");
    // Tabs of (1360 - 2 x 18 - 32) / 5 = 258.4 pixels from x 18, 44 high from y 14.
    expect_pixel(img, 150, 52, crimson, "selected CONTROLS tab");
    expect_pixel(img, 1200, 52, over(ImVec4(0.086f, 0.086f, 0.114f, 0.98f), panel), "idle SETTINGS tab");
    // The solo-arena button: a full-width crimson bar under the strip.
    const int solo = test::count_pixels(img, 18, 66, 1342, 160, [&](const uint8_t* p) {
        return std::abs(p[0] - crimson.r * 255.0f) <= 3 && std::abs(p[1] - crimson.g * 255.0f) <= 3 &&
               std::abs(p[2] - crimson.b * 255.0f) <= 3;
    });
    EXPECT_GT(solo, 1200 * 30) << "crimson pixels under the strip";
    // The CONTROLS pane's mode title ("2H STANDARD CLEAVE") and the binding
    // table's group rows ("Locomotion", "Combat") in the tome's salmon
    // (255, 122, 130): bright red text with more blue than green, where the
    // crimson accents have far less green.
    const int salmon = test::count_pixels(img, 18, 160, 1342, 810, [](const uint8_t* p) {
        return p[0] > 200 && p[1] > 95 && p[2] > p[1] + 3 && p[0] - p[1] > 80;
    });
    EXPECT_GT(salmon, 150) << "salmon mode title and group rows";
    std::error_code ec;
    fs::create_directories(TW_WORLD_SHOTS_DIR, ec);
    fs::copy_file(shot, fs::path(TW_WORLD_SHOTS_DIR) / "tome_controls_first_frame.png",
                  fs::copy_options::overwrite_existing, ec);
    // The preferences were not written: no connection started, no setting changed.
    EXPECT_FALSE(fs::exists(home_ / ".tarnwick_player.cfg"));
}

// A loopback listener that accepts and never answers, counting connections.
struct HangingServer {
    test::LoopbackListener listener{SOCK_NONBLOCK};
    const uint16_t port = listener.port;
    std::atomic<int> accepted{0};
    std::atomic<bool> stop{false};
    std::vector<int> conns;
    std::thread th;
    HangingServer() {
        th = std::thread([this] {
            while (!stop) {
                const int c = ::accept(listener.fd, nullptr, nullptr);
                if (c >= 0) {
                    conns.push_back(c);
                    ++accepted;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
        });
    }
    ~HangingServer() {
        stop = true;
        th.join();
        for (int c : conns) ::close(c);
    }
};

// The window closes while the asset sync and the update check hang inside
// their requests: both threads are told to stop and joined within a bound,
// far below their request time-outs.
// On a 1280 x 720 display without a window manager (nothing moves a window
// back on screen) the first window, asked for at 1360 x 820, opens inside
// the display: its picture is the display's size, not larger.
TEST_F(ClientWindow, TheFirstWindowFitsASmallDisplay) {
    const fs::path shot = home_ / "small.png";
    const test::WindowRun r = test::run_windowed(
        {"/usr/bin/env", "HOME=" + home_.string(), "TW_SKIP_START_BAKES=1", TW_CLIENT_BIN, "--no-world",
         "--exit-after-frames", "20", "--screenshot", shot.string()},
        (home_ / "small.log").string(), test::kRunTimeout_s);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.log;
    test::PngImage img;
    std::string why;
    ASSERT_TRUE(test::read_stored_png(test::read_whole_file(shot.string()), img, why)) << why << r.log;
    EXPECT_LE(img.width, 1280) << r.log;
    EXPECT_LE(img.height, 720) << r.log;
    EXPECT_GE(img.width, 1200) << "no smaller than the display needs";
    EXPECT_GE(img.height, 640);
}

TEST_F(ClientWindow, ClosingDuringBackgroundRequestsJoinsEveryThreadWithinABound) {
    HangingServer server;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port);
    // 60 frames a second: the update check starts at 1.5 s of client clock,
    // the asset sync at 2.5 s; the window closes at about 3 s.
    const RunResult r = run_client({"--target-fps", "60", "--exit-after-frames", "185"},
                                   {{"TW_VESK_URL", base}, {"TW_UPDATE_BASE_URL", base}}, home_);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(server.accepted.load(), 2) << "both workers were inside a request when the window closed";
    const std::string mark = "[app] worker threads joined in ";
    const size_t at = r.out.find(mark);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_LT(std::stoi(r.out.substr(at + mark.size())), 500) << r.out;
}

// A ticket given on the command line is refused and never printed.
TEST_F(ClientWindow, TheTicketIsNeverTakenFromTheCommandLineNorLogged) {
    const RunResult r = run_client({"--auth-ticket", "tw1.secretvalue", "--exit-after-frames", "2"},
                                   {{"TW_AUTH_TICKET", "tw1.envsecret"}}, home_);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("--auth-ticket is not accepted"), std::string::npos);
    for (const std::string& text : {r.out, r.err}) {
        EXPECT_EQ(text.find("secretvalue"), std::string::npos);
        EXPECT_EQ(text.find("envsecret"), std::string::npos);
    }
}

}  // namespace
}  // namespace tw
