// End-to-end: the real tarnwick_client under a virtual X server (xvfb-run)
// when there is no display, on Mesa's software renderer in CI.
#include "client/interim/main/interim_tome_and_chat.h"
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

// 120 frames, a screenshot of the last, exit 0; the lobby window wears the
// theme: its title bar, its panel and a button, over the clear colour.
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
    const Rgb panel = over(style.Colors[ImGuiCol_WindowBg], clear);
    const int x0 = static_cast<int>(kLobbyX_pt), y0 = static_cast<int>(kLobbyY_pt);
    expect_pixel(img, 1000, 600, clear, "clear colour");
    expect_pixel(img, x0 - 20, y0 - 20, clear, "clear colour");
    expect_pixel(img, x0 + 260, y0 + 12, over(style.Colors[ImGuiCol_TitleBgActive], clear), "active title bar");
    expect_pixel(img, x0 + 260, y0 + static_cast<int>(kLobbyHeight_pt) - 20, panel, "window background");
    expect_pixel(img, x0 + 260, y0 + 80, over(style.Colors[ImGuiCol_FrameBg], panel), "text field");
    expect_pixel(img, x0 + 13, y0 + 136, over(style.Colors[ImGuiCol_Button], panel), "button");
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
