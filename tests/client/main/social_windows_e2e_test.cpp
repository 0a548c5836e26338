// End-to-end: two window clients on a real server. Mira whispers a line with
// an item link to Bob; Bob's client waits for the line, opens its chat
// input and writes a screenshot, where the link stands in the chat window
// in its item's colour, apart from the whisper's own colour.
#include "client_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "client/windows/chat_window.h"

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

// Pixels within `tol` of a colour in a rectangle.
int sw_near(const test::PngImage& img, int x0, int y0, int x1, int y1, int r, int g, int b, int tol) {
    return test::count_pixels(img, x0, y0, x1, y1, [=](const uint8_t* p) {
        return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
    });
}

// Waits until the client's output holds `what` (or it ran `limit_s`).
bool sw_wait_output(const fs::path& home, const std::string& what, int limit_s) {
    for (int i = 0; i < limit_s * 20; ++i) {
        if (test::slurp((home / "stdout.txt").string()).find(what) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(ClientSocialWindows, TwoPlayersChatWithAnItemLink) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path bob_home = test::fresh_client_home("tw_social_bob_");
    const fs::path mira_home = test::fresh_client_home("tw_social_mira_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const std::string shot = (bob_home / "bob.png").string();
    const std::vector<std::string> common = {"--host", "127.0.0.1", "--port", std::to_string(srv.port),
                                             "--target-fps", "60", "--no-world", "--exit-after-frames", "3000"};
    std::vector<std::string> bob_args = common;
    bob_args.insert(bob_args.end(), {"--name", "Bob", "--screenshot", shot});
    const pid_t bob = test::start_client(
        bob_args, {{"TW_INPUT_SCRIPT", "1:await:standing;2:wait;3:await:chat;10:key:Enter;15:key_down:Alt;40:screenshot;50:quit"}},
        bob_home);
    ASSERT_GT(bob, 0);
    const bool bob_in = sw_wait_output(bob_home, "after=await:standing", 60);
    std::vector<std::string> mira_args = common;
    mira_args.insert(mira_args.end(), {"--name", "Mira"});
    const test::RunResult mira = test::run_client(
        mira_args,
        {{"TW_INPUT_SCRIPT", "1:await:standing;10:key:Enter;20:text:/w Bob look [item:4242:7] here;30:key:Enter;"
                             "90:quit"}},
        mira_home);
    const test::RunResult r = test::wait_client(bob, bob_home);
    const fs::path numbered = bob_home / "bob_1.png";
    test::PngImage img;
    std::string why;
    const bool read = test::read_stored_png(test::read_whole_file(numbered.string()), img, why);
    fs::remove_all(bob_home);
    fs::remove_all(mira_home);
    ASSERT_TRUE(bob_in) << "Bob never stood in the hub";
    ASSERT_FALSE(mira.timed_out);
    ASSERT_EQ(mira.exit_code, 0) << mira.err;
    ASSERT_FALSE(r.timed_out) << "Bob never saw the line";
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(read) << why;

    // The chat window's lines, as the window lays them out for this display.
    const float W = static_cast<float>(img.width), H = static_cast<float>(img.height);
    const int x0 = static_cast<int>(chat::kLeft_px), x1 = static_cast<int>(chat::kLeft_px + chat::chat_width(W));
    const int y0 = static_cast<int>(H - chat::kTopFromBottom_px + 26), y1 = static_cast<int>(H - chat::kTopFromBottom_px + 184);
    // "[Catalog Relic #4242]" in the catalogue link colour (0.92, 0.74, 0.36).
    const int link = sw_near(img, x0, y0, x1, y1, 235, 189, 92, 40);
    // "[Whisper] [Mira]: look" and " here" in the whisper colour (0.92, 0.52, 0.94).
    const int whisper = sw_near(img, x0, y0, x1, y1, 235, 133, 240, 40);
    EXPECT_GT(link, 25) << "the link in its item's colour";
    EXPECT_GT(whisper, 25) << "the whisper's own words";
    EXPECT_LT(sw_near(img, x1 + 20, y0, x1 + 300, y0 + 100, 235, 189, 92, 40), 5) << "nothing of it beside the window";
}

}  // namespace
}  // namespace tw
