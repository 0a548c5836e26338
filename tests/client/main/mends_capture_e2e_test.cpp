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
// A second run stages, on the client's side, a second player's warrior in a
// raid sanctum sealed and open (its name tag friendly, then hostile) and the
// steward view in a guild fortress quiet and with raiders ashore (the bar
// shown, then gone).
// The pictures are kept in <build>/world_shots (mends_*.png).
#include "client_run.h"
#include "support/png_read.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

int colour_pixels(const test::PngImage& img, const MendBox& b, int r, int g, int bl, int tolerance) {
    return test::count_near_colour(img, b.x0, b.y0, b.x1, b.y1, r, g, bl, tolerance);
}

int frame_pixels(const test::PngImage& img, const MendBox& b) {
    return colour_pixels(img, b, kFrameR, kFrameG, kFrameB, kFrameTolerance);
}

// One window run of `script` on a sandbox with no bots in a window of
// `width` x `height`, its screenshots (`stem`_1.png, ...) kept in the world
// shots under the names in `kept` and read into `pics`; the run's home is
// `home` (removed by the caller once the checks pass).
void run_and_keep(const fs::path& home, const char* stem, int width, int height, const char* script,
                  const std::vector<const char*>& kept, std::vector<test::PngImage>& pics) {
    const fs::path shot = home / (std::string(stem) + ".png");
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 0, std::to_string(width) + "x" + std::to_string(height),
        {"--capture-at", kMendNoTimedCapture, "--exit-after-frames", kMendRunMaxFrames, "--target-fps", "60",
         "--screenshot", shot.string()},
        home, {{"TW_INPUT_SCRIPT", script}}, kMendRunTimeout_s);
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, script) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    pics.assign(kept.size(), test::PngImage{});
    for (size_t i = 0; i < kept.size(); ++i) {
        const fs::path p = home / (std::string(stem) + "_" + std::to_string(i + 1) + ".png");
        std::error_code ec;
        fs::copy_file(p, fs::path(TW_WORLD_SHOTS_DIR) / kept[i], fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << p << ": " << ec.message() << "\n" << r.out;
        std::string why;
        ASSERT_TRUE(test::read_stored_png(test::read_whole_file(p.string()), pics[i], why)) << why;
        ASSERT_EQ(pics[i].width, width);
        ASSERT_EQ(pics[i].height, height);
    }
}

TEST(MendsCapture, AtTheHelmTheHelmRowAndTheHelmCameraEngage) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_mends_capture_");
    std::vector<test::PngImage> pics;
    ASSERT_NO_FATAL_FAILURE(run_and_keep(home, "mends", kMendShotWidth, kMendShotHeight, kMendScript,
                                         {"mends_beside_helm.png", "mends_at_helm.png"}, pics));
    const test::PngImage& beside = pics[0];
    const test::PngImage& at = pics[1];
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

// The same sandbox with two moments the server cannot be put into, staged
// on the client's side: a second player's warrior four metres ahead while the
// client stands in a raid sanctum, sealed (the fortress flags' raid bit) and
// then open: its name tag is drawn a friend's green in the sealed one and a
// stranger's red in the open one. Then, the second warrior gone, in the guild
// fortress the O key opens the steward view, whose bar stands at the bottom;
// with raiders ashore (the island's intruders mark, no siege flag) a steward
// away from the war-room table is put out of it and the bar goes.
constexpr int kZoneShotWidth = 960, kZoneShotHeight = 540;
constexpr const char* kZoneScript =
    "1:await:standing;2:await:camera;3:stage_warrior:4;4:stage_zone:12,8,0;14:screenshot;16:stage_zone:12,0,0;"
    "26:screenshot;28:stage_warrior;29:stage_zone:13,0,0;34:key:O;46:screenshot;48:stage_zone:13,0,1;60:screenshot;"
    "62:quit";
// The name tag's friend green and stranger red, and where the second
// warrior's tag stands at 960x540 above the crosshair: its name's line and
// its health bar (the sparring tutor's tag stands beside it, lower and to
// the left, outside both boxes).
constexpr int kTagTolerance = 36;
constexpr int kFriendR = 74, kFriendG = 222, kFriendB = 128;
constexpr int kStrangerR = 242, kStrangerG = 68, kStrangerB = 80;
constexpr MendBox kPartnerNameBox{428, 190, 532, 208}, kPartnerBarBox{440, 226, 520, 234};
// In the runs: 200-230 pixels of the tag's colour, none of the other.
constexpr int kMinTagPixels = 100, kMaxStrayTagPixels = 10;
// The steward bar's title red where "ISLAND STEWARD [STAGE 1]" stands at the
// bar's top left, and the feed's ejection red where its first line stands.
constexpr int kZoneTolerance = 40;
constexpr int kStewardTitleR = 242, kStewardTitleG = 66, kStewardTitleB = 77;
constexpr int kEjectR = 255, kEjectG = 87, kEjectB = 71;
constexpr MendBox kStewardTitleBox{5, 405, 200, 435}, kFeedTopBox{5, 10, 400, 50};
// In the runs: 108 title pixels with the bar, none without; 281 feed pixels
// after the ejection, none before.
constexpr int kMinTitlePixels = 50, kMinEjectPixels = 100, kMaxStrayZonePixels = 5;

TEST(MendsCapture, ARaidSanctumsPartyAndRaidersAshoreShowInTheWindow) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_zone_capture_");
    std::vector<test::PngImage> pics;
    ASSERT_NO_FATAL_FAILURE(run_and_keep(home, "zone", kZoneShotWidth, kZoneShotHeight, kZoneScript,
                                         {"mends_sealed_sanctum_tag.png", "mends_open_sanctum_tag.png",
                                          "mends_steward_bar.png", "mends_steward_raiders_ashore.png"},
                                         pics));
    int friend_px[2], stranger_px[2];
    for (int i = 0; i < 2; ++i) {
        friend_px[i] = colour_pixels(pics[i], kPartnerNameBox, kFriendR, kFriendG, kFriendB, kTagTolerance) +
                       colour_pixels(pics[i], kPartnerBarBox, kFriendR, kFriendG, kFriendB, kTagTolerance);
        stranger_px[i] =
            colour_pixels(pics[i], kPartnerNameBox, kStrangerR, kStrangerG, kStrangerB, kTagTolerance) +
            colour_pixels(pics[i], kPartnerBarBox, kStrangerR, kStrangerG, kStrangerB, kTagTolerance);
    }
    int title_px[2], eject_px[2];
    for (int i = 0; i < 2; ++i) {
        title_px[i] = colour_pixels(pics[2 + i], kStewardTitleBox, kStewardTitleR, kStewardTitleG, kStewardTitleB,
                                    kZoneTolerance);
        eject_px[i] = colour_pixels(pics[2 + i], kFeedTopBox, kEjectR, kEjectG, kEjectB, kZoneTolerance);
    }
    std::printf("[mends] partner tag sealed green=%d red=%d, open green=%d red=%d; steward title quiet=%d "
                "raiders=%d, ejection line quiet=%d raiders=%d\n",
                friend_px[0], stranger_px[0], friend_px[1], stranger_px[1], title_px[0], title_px[1], eject_px[0],
                eject_px[1]);
    EXPECT_GE(friend_px[0], kMinTagPixels) << "a sealed sanctum's party shows no friend's tag";
    EXPECT_LE(stranger_px[0], kMaxStrayTagPixels) << "a sealed sanctum's party tagged a stranger";
    EXPECT_GE(stranger_px[1], kMinTagPixels) << "an open sanctum shows no stranger's tag";
    EXPECT_LE(friend_px[1], kMaxStrayTagPixels) << "an open sanctum tags a stranger a friend";
    EXPECT_GE(title_px[0], kMinTitlePixels) << "no steward bar in the quiet fortress";
    EXPECT_LE(eject_px[0], kMaxStrayZonePixels) << "ejected from a quiet fortress";
    EXPECT_LE(title_px[1], kMaxStrayZonePixels) << "the steward bar stays with raiders ashore";
    EXPECT_GE(eject_px[1], kMinEjectPixels) << "no ejection line with raiders ashore";
    if (!HasFailure()) fs::remove_all(home);
}

}  // namespace
}  // namespace tw::mends_capture
