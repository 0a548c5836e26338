// A window client joined to a real server, one run and two pictures of its
// HUD: beside a hub door the interaction prompt's banner stands at the
// bottom centre in the door row's red; after the warrior drops below the
// world (the sandbox's teleport) it lies downed and the death panel, with
// its red bar, takes the prompt's place. The run shows the touch controls
// too: beside the door their use button wears its lit green ring (the prompt
// pass's flag of the same frame), while downed it is idle; the action bar's
// class actions each wear their own picture. A second run whistles a steed up,
// mounts it and holds the jump: the vitals' state line shows the steed's
// leap coiling, and the mounted line once the jump is let go.
#include "client_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_WORLD_SHOTS_DIR
#define TW_WORLD_SHOTS_DIR "world_shots"
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

// Pixels of the HUD's red (225, 45, 57) and of the death panel's fill (10, 10, 14) in a rectangle.
int hp_red(const test::PngImage& img, int x0, int y0, int x1, int y1) {
    return test::count_near_colour(img, x0, y0, x1, y1, 225, 45, 57, 12);
}
int hp_panel_fill(const test::PngImage& img, int x0, int y0, int x1, int y1) {
    return test::count_near_colour(img, x0, y0, x1, y1, 10, 10, 14, 4);
}

TEST(ClientHudPromptsWindow, ADoorPromptThenTheDeathPanel) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_prompts_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const std::string shot = (home / "hud.png").string();
    // Beside the first hub door, a picture; then far below the world, where the
    // warrior shatters and lies downed, another.
    const test::RunResult r = test::run_client(
        {"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--window", "1280x720", "--exit-after-frames",
         "3000", "--target-fps", "60", "--no-world", "--mobile-touch-preview", "--screenshot", shot},
        {{"TW_INPUT_SCRIPT", "10:click;20:await:standing;22:teleport:-10.0,0.9,53.9;80:screenshot;90:teleport:0,-200,0;"
                             "200:screenshot;400:wait;403:quit"}},
        home);
    test::PngImage door, dead;
    std::string why_door, why_dead;
    const bool read_door = test::read_stored_png(test::read_whole_file((home / "hud_1.png").string()), door, why_door);
    const bool read_dead = test::read_stored_png(test::read_whole_file((home / "hud_2.png").string()), dead, why_dead);
    if (const char* keep = std::getenv("TW_KEEP_HUD_SHOTS"); keep != nullptr && *keep != 0) {
        fs::copy_file(home / "hud_1.png", fs::path(keep) / "hud_1.png", fs::copy_options::overwrite_existing);
        fs::copy_file(home / "hud_2.png", fs::path(keep) / "hud_2.png", fs::copy_options::overwrite_existing);
    }
    fs::remove_all(home);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(read_door) << why_door << "\n" << r.out;
    ASSERT_TRUE(read_dead) << why_dead;
    const int cx = 640, H = 720;
    // The prompt banner: H - 142 to H - 114, centred, outlined in red.
    EXPECT_GT(hp_red(door, cx - 120, H - 144, cx + 120, H - 112), 40) << "the door prompt's banner";
    EXPECT_LT(hp_red(door, 0, 0, 1280, H - 150), 20) << "no red above it";
    EXPECT_LT(hp_panel_fill(door, cx - 190, H - 200, cx + 190, H - 150), 200) << "no death panel yet";
    // The death panel: its fill over the box, and the red bar from its left end.
    EXPECT_GT(hp_panel_fill(dead, cx - 190, H - 200, cx + 190, H - 130), 8000) << "the panel's box";
    EXPECT_GT(hp_red(dead, cx - 182, H - 158, cx - 172, H - 152), 40) << "the bar's start";
    EXPECT_GT(hp_red(dead, cx - 200, H - 210, cx + 200, H - 120), 400) << "outline, help line and bar";
    // The touch controls at 1280x720 with the preview's default phone insets
    // (scale 1.12): the use button's circle of radius 29 around (1024, 411),
    // the hook's around (1170, 433). Lit, the use ring is green (84, 235, 160);
    // the hook stays idle without a loose item, never in its amber (238, 186, 78).
    const auto touch_ring = [](const test::PngImage& img, int x, int y, int r, int g, int b) {
        return test::count_near_colour(img, x - 34, y - 34, x + 34, y + 34, r, g, b, 16);
    };
    EXPECT_GT(touch_ring(door, 1024, 411, 84, 235, 160), 150) << "the use button lit beside the door";
    EXPECT_LT(touch_ring(door, 1170, 433, 238, 186, 78), 20) << "the hook button idle";
    EXPECT_LT(touch_ring(dead, 1024, 411, 84, 235, 160), 20) << "downed: no prompt, the use button idle";
    // The action bar (slots 36 px apart from x = 423, y = 662 over the
    // preview's bottom inset) holds the new warrior's first class: each class
    // action shows its own picture, so neighbouring slots' icons differ.
    const auto icons_differ = [&](int a, int b) {
        int n = 0;
        for (int dy = 12; dy < 30; ++dy)  // below the key badge
            for (int dx = 3; dx < 29; ++dx) {
                const uint8_t* p = door.at(423 + 36 * a + dx, 662 + dy);
                const uint8_t* q = door.at(423 + 36 * b + dx, 662 + dy);
                int d = 0;
                for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(p[c]) - int(q[c])));
                n += d > 40 ? 1 : 0;
            }
        return n;
    };
    for (int k = 1; k < 7; ++k) EXPECT_GT(icons_differ(k, k + 1), 20) << "slots " << k + 1 << " and " << k + 2;
}

// The steed-leap preload's bar fill (246, 198, 92) in a rectangle.
int leap_fill(const test::PngImage& img, int x0, int y0, int x1, int y1) {
    return test::count_near_colour(img, x0, y0, x1, y1, 246, 198, 92, 10);
}

TEST(ClientHudPromptsWindow, HoldingTheJumpOnASteedCoilsItsLeapOnTheStateLine) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_steed_leap_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const std::string shot = (home / "leap.png").string();
    // The whistle (N) calls the steed, which runs in beside the warrior: a
    // picture of the mount prompt; the interact key (G) mounts it; the jump
    // held, a picture; let go, another.
    const test::RunResult r = test::run_client(
        {"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--window", "1280x720", "--exit-after-frames",
         "3000", "--target-fps", "60", "--no-world", "--screenshot", shot},
        {{"TW_INPUT_SCRIPT", "10:click;20:await:standing;22:key:N;150:screenshot;160:key:G;220:key_down:Space;"
                             "270:screenshot;280:key_up:Space;330:screenshot;340:wait;343:quit"}},
        home);
    test::PngImage beside, held, released;
    std::string why_beside, why_held, why_released;
    const bool read_beside =
        test::read_stored_png(test::read_whole_file((home / "leap_1.png").string()), beside, why_beside);
    const bool read_held = test::read_stored_png(test::read_whole_file((home / "leap_2.png").string()), held, why_held);
    const bool read_released =
        test::read_stored_png(test::read_whole_file((home / "leap_3.png").string()), released, why_released);
    std::error_code ec;
    fs::create_directories(TW_WORLD_SHOTS_DIR, ec);
    fs::copy_file(home / "leap_1.png", fs::path(TW_WORLD_SHOTS_DIR) / "hud_own_steed_prompt.png",
                  fs::copy_options::overwrite_existing, ec);
    if (const char* keep = std::getenv("TW_KEEP_HUD_SHOTS"); keep != nullptr && *keep != 0) {
        for (const char* name : {"leap_1.png", "leap_2.png", "leap_3.png"})
            fs::copy_file(home / name, fs::path(keep) / name, fs::copy_options::overwrite_existing);
    }
    fs::remove_all(home);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(read_beside) << why_beside << "\n" << r.out;
    ASSERT_TRUE(read_held) << why_held;
    ASSERT_TRUE(read_released) << why_released;
    // Beside the steed the player whistled up (its record names the player as
    // its owner, with its hit points whole) the prompt offers to mount it: its
    // red banner at the bottom centre, as the door's in the run above.
    {
        const int cx = 640, H = 720;
        EXPECT_GT(hp_red(beside, cx - 120, H - 144, cx + 120, H - 112), 40) << "the own steed's mount prompt";
    }
    // At 1280x720 the column is 288 px wide over the 434-px action bar, from
    // x = 496; the health row C is 644 and the charge bar fills C - 14 to C - 8.
    const int xb = 496, xe = 784, C = 644;
    EXPECT_GT(leap_fill(held, xb, C - 15, xe, C - 7), 400) << "the coiled leap's bar";
    EXPECT_LT(leap_fill(released, xb - 20, C - 40, xe + 20, C), 20) << "let go: no bar";
}

}  // namespace
}  // namespace tw
