// End-to-end: the real client on a real sandbox server at a ship's helm.
// The sea scene puts the warrior on an oar skiff's deck; the script carries
// it onto the helm (the first whole picture, the HUD with it, before the
// helm is taken) and takes the helm with the interact key (the second, at
// the helm, once the snapshot names the own combatant helmsman). The HUD's
// helm row and heading banner and the helm camera hold for the warrior the
// ship names by its entity id: at the helm the picture shows the helm's row
// and the ship's heading where the one beside it offers to take the helm.
// (In this scene the warrior is the sea region's first combatant, so its
// entity id and its player id are both 1: the run shows the helm's views
// engage, not which of the two ids they compare.)
// Beside the helm the warrior says a line: its bubble stands over its head on
// the deck, carried with the ship into the world.
// The pictures are kept in <build>/world_shots (mends_*.png).
#include "client_run.h"
#include "support/png_read.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_WORLD_SHOTS_DIR
#define TW_WORLD_SHOTS_DIR "world_shots"
#endif

namespace tw::mends_capture {
namespace {

namespace fs = std::filesystem;

constexpr int kMendShotWidth = 640, kMendShotHeight = 360;
// Onto the helm's deck point; a line said there (typed in pieces of at most
// 31 characters, as a text event holds), long enough (94 characters) to stay
// over the speaker's head for 7.2 s; the first whole picture there,
// a few frames after the line; the interact
// key until the snapshot names the own combatant helmsman; the camera at
// rest; the second whole picture.
constexpr const char* kMendScript =
    "1:await:standing;2:qa_wave6_scene:1;3:await:aboard;4:await:camera;5:to_helm;6:await:helm_reach;"
    "7:await:camera;8:key:Enter;9:text:Ahoy crew, hold fast by the ;10:text:helm, the galley rows in off ;"
    "11:text:the port bow and we sail for ;12:text:the Crag;13:key:Enter;18:screenshot;20:key:G;21:await:helm;"
    "22:await:camera;24:screenshot;26:quit";
constexpr const char* kMendRunMaxFrames = "4000";
constexpr const char* kMendNoTimedCapture = "3000";
constexpr int kMendRunTimeout_s = 540;

// The HUD's prompt frames are drawn in one teal; a pixel within this of it
// in every channel is frame.
constexpr int kFrameR = 82, kFrameG = 227, kFrameB = 155, kFrameTolerance = 40;
struct MendBox {
    int x0, y0, x1, y1;
};
// At 640x360: the strip over the view's middle where the ship's heading
// banner stands (clear of the feed on the left and the map on the right),
// and the band over the crosshair's foot where "[G] Take Ship Helm" stands.
constexpr MendBox kHeadingStrip{240, 8, 480, 52}, kTakeHelmBand{240, 205, 400, 250};
// The band over the warrior's head, between the feed's lines and the moon,
// where the bubble of the line it said stands (the warrior is aboard: its
// place is on the deck and goes out with the ship); its text is drawn in this
// grey-white. The bubble stands higher or lower with the camera's ease at
// the capture's frame, so the band takes the whole height above the head.
constexpr MendBox kOwnBubbleBand{190, 30, 430, 150};
constexpr int kBubbleTextR = 220, kBubbleTextG = 227, kBubbleTextB = 236, kBubbleTextTolerance = 24;
constexpr int kMinBubbleTextPixels = 16;  // 110-120 in the runs with the bubble, 0 without
// In the runs: 480 frame pixels in the strip at the helm, 28 (a feed line's
// green) beside it; 312 in the band beside the helm, none at it.
constexpr int kMinFramePixels = 200, kMaxStrayFramePixels = 100;

int frame_pixels(const test::PngImage& img, const MendBox& b) {
    return test::count_near_colour(img, b.x0, b.y0, b.x1, b.y1, kFrameR, kFrameG, kFrameB, kFrameTolerance);
}

TEST(MendsCapture, AtTheHelmTheHelmRowAndTheHelmCameraEngage) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_mends_capture_");
    const fs::path shot = home / "mends.png";
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 0, std::to_string(kMendShotWidth) + "x" + std::to_string(kMendShotHeight),
        {"--capture-at", kMendNoTimedCapture, "--exit-after-frames", kMendRunMaxFrames, "--target-fps", "60",
         "--screenshot", shot.string()},
        home, {{"TW_INPUT_SCRIPT", kMendScript}}, kMendRunTimeout_s);
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, kMendScript) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    const char* kept[] = {"mends_beside_helm.png", "mends_at_helm.png"};
    test::PngImage pics[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path p = home / ("mends_" + std::to_string(i + 1) + ".png");
        std::error_code ec;
        fs::copy_file(p, fs::path(TW_WORLD_SHOTS_DIR) / kept[i], fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << p << ": " << ec.message() << "\n" << r.out;
        std::string why;
        ASSERT_TRUE(test::read_stored_png(test::read_whole_file(p.string()), pics[i], why)) << why;
    }
    const test::PngImage& beside = pics[0];
    const test::PngImage& at = pics[1];
    ASSERT_EQ(at.width, kMendShotWidth);
    ASSERT_EQ(at.height, kMendShotHeight);
    const int heading_beside = frame_pixels(beside, kHeadingStrip), heading_at = frame_pixels(at, kHeadingStrip);
    const int take_beside = frame_pixels(beside, kTakeHelmBand), take_at = frame_pixels(at, kTakeHelmBand);
    const int bubble_text =
        test::count_near_colour(beside, kOwnBubbleBand.x0, kOwnBubbleBand.y0, kOwnBubbleBand.x1, kOwnBubbleBand.y1,
                                kBubbleTextR, kBubbleTextG, kBubbleTextB, kBubbleTextTolerance);
    std::printf("[mends] heading frame beside=%d at=%d; take-helm frame beside=%d at=%d; own bubble text=%d\n",
                heading_beside, heading_at, take_beside, take_at, bubble_text);
    EXPECT_GE(bubble_text, kMinBubbleTextPixels) << "no bubble over the own head aboard";
    // Beside the helm the offer to take it; at the helm the ship's heading
    // banner in its place, and the offer gone.
    EXPECT_GE(take_beside, kMinFramePixels);
    EXPECT_LE(heading_beside, kMaxStrayFramePixels);
    EXPECT_GE(heading_at, kMinFramePixels) << "no heading banner at the helm";
    EXPECT_LE(take_at, kMaxStrayFramePixels) << "still offered the helm while holding it";
    if (!HasFailure()) fs::remove_all(home);
}

}  // namespace
}  // namespace tw::mends_capture
