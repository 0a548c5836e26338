// A window client joined to a real server: Z opens the crew order wheel,
// whose four boxes (green-bordered) stand around the screen's centre, with
// the reticle between them; F8 opens the support desk, and the support button
// (the interim HUD's, until the action bar exists) shows it open. The
// developer tuner's close box gives the pointer back to the game.
#include "client_run.h"
#include "client/hud/action_bar.h"
#include "client/hud/minimap.h"
#include "client/hud/vitals.h"
#include "client/mesh/characters/item_icon_atlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

// Pixels near the crew wheel's border green (84, 235, 160) in a rectangle.
int hw_border_green(const test::PngImage& img, int x0, int y0, int x1, int y1) {
    return test::count_pixels(img, x0, y0, x1, y1, [](const uint8_t* p) {
        return p[1] > 150 && p[1] > p[0] + 80 && p[1] > p[2] + 30;
    });
}

// The same run then opens the tome on its CHARACTER tab and drags the
// sandbox kit's Arming Sword from the first bag place onto the main hand
// (the middle of the first bag cell and of the hand slot in the default
// 1360 x 820 window, below the class strip); the report after the next
// snapshots names weapon 0 as the warrior's. Then the MANUAL tab is shown
// and captured, and the run ends back on CHARACTER.
// Steel-grey pixels of a blade: light and nearly colourless.
bool hw_blade_grey(const uint8_t* p) {
    const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    return lo > 110 && hi - lo < 40;
}

// Where a picture's blade-grey pixels lie: how many, and the covariance of
// their x and y (negative for a blade from lower left to upper right).
struct BladeSpread {
    int count = 0;
    double cov_xy = 0.0;
};
template <typename Pick>
BladeSpread hw_blade_spread(int x0, int y0, int x1, int y1, Pick&& pick) {
    BladeSpread s;
    double sx = 0, sy = 0, sxy = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (pick(x, y)) {
                ++s.count;
                sx += x;
                sy += y;
                sxy += double(x) * y;
            }
    if (s.count > 0) s.cov_xy = sxy / s.count - (sx / s.count) * (sy / s.count);
    return s;
}

// Then SETTINGS: "Speech Bubbles" (on by default) is switched off with a
// click on its box, and the run ends back on CHARACTER. A second client
// started in the same home joins, opens SETTINGS and finds the box empty
// beside the still-ticked "3rd-Person Camera [P]"; the settings file says
// "speech_bubbles=0" before and after that restart.
constexpr int kBubblesBoxX = 218, kThirdPersonBoxX = 35, kSettingsBoxY = 571, kBoxHalf = 13;
constexpr const char* kRestartSettingsScript =
    "10:click;72:key:I;100:await:standing;110:mouse:1170,36;112:mouse_down;114:mouse_up;120:screenshot;124:quit";

// Pixels of a check mark (white strokes) inside a checkbox centred at (x, y).
int hw_tick(const test::PngImage& img, int x, int y) {
    return test::count_pixels(img, x - kBoxHalf, y - kBoxHalf, x + kBoxHalf, y + kBoxHalf,
                              [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; });
}

// The speech-bubbles line of the settings file in `home`; empty when none.
std::string hw_bubbles_line(const fs::path& home) {
    const std::vector<unsigned char> bytes = test::read_whole_file((home / ".tarnwick" / "settings.cfg").string());
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find("speech_bubbles=");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

constexpr const char* kWheelThenTomeScript =
    "10:click;30:key:Z;70:screenshot;72:key:I;100:await:standing;130:mouse:497,407;132:mouse_down;"
    "134:mouse:505,413;136:mouse:46,420;138:mouse_up;175:wait;176:mouse:914,36;178:mouse_down;180:mouse_up;"
    "184:screenshot;186:mouse:401,36;188:mouse_down;190:mouse_up;192:mouse:1170,36;194:mouse_down;196:mouse_up;"
    "200:screenshot;202:mouse:218,571;204:mouse_down;206:mouse_up;210:screenshot;212:mouse:401,36;214:mouse_down;"
    "216:mouse_up;222:quit";

TEST(ClientHudWindow, TheCrewOrderWheelOpensOnZAroundTheReticle) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_wheel_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const std::string shot = (home / "wheel.png").string();
    const test::RunResult r = test::run_client(
        {"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--exit-after-frames", "3000", "--target-fps", "60",
         "--no-world", "--screenshot", shot},
        {{"TW_INPUT_SCRIPT", kWheelThenTomeScript}}, home);
    test::PngImage img, tome, manual;
    std::string why, tome_why, manual_why;
    const bool read = test::read_stored_png(test::read_whole_file((home / "wheel_1.png").string()), img, why);
    const bool manual_read =
        test::read_stored_png(test::read_whole_file((home / "wheel_2.png").string()), manual, manual_why);
    const bool tome_read = test::read_stored_png(test::read_whole_file(shot), tome, tome_why);
    std::error_code ec;
    fs::create_directories(TW_WORLD_SHOTS_DIR, ec);
    fs::copy_file(shot, fs::path(TW_WORLD_SHOTS_DIR) / "tome_character_after_drag.png",
                  fs::copy_options::overwrite_existing, ec);
    fs::copy_file(home / "wheel_2.png", fs::path(TW_WORLD_SHOTS_DIR) / "tome_manual.png",
                  fs::copy_options::overwrite_existing, ec);
    fs::copy_file(home / "wheel_3.png", fs::path(TW_WORLD_SHOTS_DIR) / "tome_settings.png",
                  fs::copy_options::overwrite_existing, ec);
    test::PngImage before, switched, restarted;
    std::string before_why, switched_why, restarted_why;
    const bool before_read =
        test::read_stored_png(test::read_whole_file((home / "wheel_3.png").string()), before, before_why);
    const bool switched_read =
        test::read_stored_png(test::read_whole_file((home / "wheel_4.png").string()), switched, switched_why);
    const std::string saved = hw_bubbles_line(home);
    // The restart: a second client in the same home.
    const std::string again = (home / "restart.png").string();
    const test::RunResult r2 = test::run_client(
        {"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--exit-after-frames", "3000", "--target-fps", "60",
         "--no-world", "--screenshot", again},
        {{"TW_INPUT_SCRIPT", kRestartSettingsScript}}, home);
    const bool restarted_read =
        test::read_stored_png(test::read_whole_file((home / "restart_1.png").string()), restarted, restarted_why);
    const std::string kept = hw_bubbles_line(home);
    fs::remove_all(home);
    // The setting: ticked, switched off and saved, and still off after the restart.
    ASSERT_TRUE(before_read) << before_why;
    ASSERT_TRUE(switched_read) << switched_why;
    EXPECT_GT(hw_tick(before, kBubblesBoxX, kSettingsBoxY), 20) << "ticked by default";
    EXPECT_LT(hw_tick(switched, kBubblesBoxX, kSettingsBoxY), 5) << "switched off";
    EXPECT_EQ(saved, "speech_bubbles=0");
    ASSERT_FALSE(r2.timed_out);
    EXPECT_EQ(r2.exit_code, 0) << r2.err;
    ASSERT_TRUE(restarted_read) << restarted_why;
    EXPECT_LT(hw_tick(restarted, kBubblesBoxX, kSettingsBoxY), 5) << "still off after the restart";
    EXPECT_GT(hw_tick(restarted, kThirdPersonBoxX, kSettingsBoxY), 20) << "the box beside it still ticked";
    EXPECT_EQ(kept, "speech_bubbles=0");
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(read) << why;
    // The drag: released over the hand while the Zweihander was worn; the
    // report after the wait sees the server's answer in its snapshot.
    const size_t up = r.out.find("after=mouse_up ");
    const size_t done = r.out.find("after=wait ");
    ASSERT_NE(up, std::string::npos) << r.out;
    ASSERT_NE(done, std::string::npos) << r.out;
    EXPECT_NE(r.out.substr(up, r.out.find('\n', up) - up).find(" tome=1 tab=1 "), std::string::npos) << r.out;
    const std::string after = r.out.substr(done, r.out.find('\n', done) - done);
    EXPECT_NE(after.find(" weapon=0 "), std::string::npos) << after;
    ASSERT_TRUE(tome_read) << tome_why;
    EXPECT_EQ(tome.width, 1360);
    // The main hand's tile (centred where the drag let go) shows the Arming
    // Sword's icon: its blade as the CPU bake draws it in tile 0, scaled to
    // the tile's inset picture of about 49 pixels.
    const IconAtlasBake bake = bake_item_icon_atlas_cpu(nullptr, nullptr);
    const BladeSpread baked = hw_blade_spread(0, 0, kIconCellPx, kIconCellPx, [&](int x, int y) {
        const uint8_t* p = &bake.pixels[static_cast<size_t>(y) * kIconAtlasStride + static_cast<size_t>(x) * 4];
        return p[3] >= 191 && hw_blade_grey(p);
    });
    const BladeSpread shown =
        hw_blade_spread(46 - 26, 420 - 26, 46 + 26, 420 + 26, [&](int x, int y) { return hw_blade_grey(tome.at(x, y)); });
    const double scale = (49.0 * 49.0) / (96.0 * 96.0);
    EXPECT_GT(shown.count, 0.5 * scale * baked.count) << shown.count << " of " << baked.count;
    EXPECT_LT(shown.count, 2.0 * scale * baked.count) << shown.count << " of " << baked.count;
    EXPECT_LT(baked.cov_xy, 0.0);
    EXPECT_LT(shown.cov_xy, 0.0) << "the blade runs from lower left to upper right";
    // The MANUAL tab: the kit strip's crimson frame across the top of the body
    // and the selected first pill, crimson-filled, under it.
    ASSERT_TRUE(manual_read) << manual_why;
    const auto crimson = [](const uint8_t* p) { return p[0] > 190 && p[1] < 80 && p[2] < 90; };
    EXPECT_GT(test::count_pixels(manual, 30, 72, 1330, 78, crimson), 1200) << "the strip's top edge";
    EXPECT_GT(test::count_pixels(manual, 24, 202, 336, 226, crimson), 4000) << "the selected first pill";
    EXPECT_LT(test::count_pixels(tome, 30, 72, 1330, 78, crimson), 200) << "no strip on the CHARACTER tab";
    const int cx = img.width / 2, cy = img.height / 2;
    // The four boxes: above, right, below and left of the centre.
    EXPECT_GT(hw_border_green(img, cx - 90, cy - 120, cx + 90, cy - 84), 60) << "[1] Follow Me";
    EXPECT_GT(hw_border_green(img, cx + 40, cy - 18, cx + 210, cy + 18), 60) << "[2] Hold Choke";
    EXPECT_GT(hw_border_green(img, cx - 90, cy + 84, cx + 90, cy + 120), 60) << "[3] Focus Target";
    EXPECT_GT(hw_border_green(img, cx - 230, cy - 18, cx - 40, cy + 18), 60) << "[4] Mend / Graft Me!";
    EXPECT_LT(hw_border_green(img, 0, 100, cx - 240, cy - 140), 20) << "nothing of it elsewhere (below the feed)";
    // The HUD's corner in the same frame: the minimap (its north letter in
    // red at the top of the frame) and under it the status line's light grey
    // text at the top right. (The feed's lines fade with time, so how many
    // frames a slow run takes decides whether they still show; its drawing
    // is tested headless.)
    const int R = static_cast<int>(minimap::MinimapSettings{}.minimap_radius);
    const int mx = img.width - R - 18, my = R + 16;
    const int north = test::count_pixels(img, mx - 8, my - R, mx + 8, my - R + 18, [](const uint8_t* p) {
        return p[0] > 150 && p[0] > p[1] + 90 && p[0] > p[2] + 90;
    });
    EXPECT_GT(north, 6) << "the minimap's N";
    // Under it the quest waypoint's line (gold rim), then the status line.
    const int line_top = 2 * R + 16 + 6;
    const int waypoint = test::count_pixels(img, img.width - 330, line_top, img.width - 16, line_top + 22,
                                            [](const uint8_t* p) { return p[0] > 180 && p[1] > 130 && p[2] < 110; });
    EXPECT_GT(waypoint, 40) << "the waypoint line";
    const int status_top = line_top + 22 + 6;
    const int status = test::count_pixels(img, img.width - 330, status_top, img.width - 16, status_top + 24,
                                          [](const uint8_t* p) {
                                              return p[0] > 120 && p[2] > p[0] && p[1] > 120 && p[2] - p[0] < 50;
                                          });
    EXPECT_GT(status, 40) << "the status line under the minimap";
    // The reticle's light arms beside the centre.
    int light = 0;
    for (int x = cx - 16; x <= cx + 16; ++x) {
        const uint8_t* p = img.at(x, cy);
        if (p[0] > 150 && p[1] > 150 && p[2] > 150) ++light;
    }
    EXPECT_GE(light, 8);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Pixels within 6 of a colour in a rectangle.
int hw_near(const test::PngImage& img, int x0, int y0, int x1, int y1, int r, int g, int b) {
    return test::count_near_colour(img, x0, y0, x1, y1, r, g, b, 6);
}

// Light grey to white text pixels in a rectangle.
int hw_bright_text(const test::PngImage& img, int x0, int y0, int x1, int y1) {
    return test::count_pixels(img, x0, y0, x1, y1, [](const uint8_t* p) { return p[0] > 170 && p[1] > 170 && p[2] > 170; });
}

// Pixels of the desk's red (its frame and its strong buttons) in a rectangle.
int hw_red(const test::PngImage& img, int x0, int y0, int x1, int y1) {
    return test::count_pixels(img, x0, y0, x1, y1, [](const uint8_t* p) {
        return p[0] > 150 && p[1] < 90 && p[2] < 100;
    });
}

// At 1280 x 720 the selected box's turntable picture (inside its rim) and,
// with the crimson skull on it, the box over the bridge of its nose between
// the eye sockets.
struct HwBox {
    int x0, y0, x1, y1;
};
constexpr HwBox kHwTurntable{905, 233, 994, 310}, kHwSkullBridge{929, 282, 940, 292};
// 1650 crimson pixels with the skull in the runs.
constexpr int kHwMinSkullCrimson = 800, kHwMaxStrayCrimson = 10;
// The selected box's band under its "Lock Item" button (right of it) once a
// custody item's "[Bind to Ossuary]" is pressed, scrolled to its foot: a
// "Cleanse 1-of-1 Mythic" pill there shows its frame and grey label (349
// lit pixels when a custody click kept an earlier selection's one-of-one
// mark, none without).
constexpr HwBox kHwBelowLockItem{1005, 395, 1225, 438};
constexpr int kHwLitChannel = 70, kHwMaxStrayLit = 20;

// Pixels of the skull's lit crimson (0.92, 0.26, 0.23) in a box: red over
// twice both green and blue.
int hw_crimson(const test::PngImage& img, const HwBox& b) {
    return test::count_pixels(img, b.x0, b.y0, b.x1, b.y1,
                              [](const uint8_t* p) { return p[0] > 120 && p[0] > 2 * p[1] && p[0] > 2 * p[2]; });
}

// The n-th (from 0) "[support-script] after=wait" line of a run's output.
std::string hw_support_wait_line(const std::string& out, int n) {
    size_t at = 0;
    for (int i = 0; i <= n; ++i) {
        at = out.find("[support-script] after=wait ", i == 0 ? 0 : at + 1);
        if (at == std::string::npos) return "";
    }
    return out.substr(at, out.find('\n', at) - at);
}

// The number after " key=" in a report line, or -1.
double hw_field(const std::string& line, const std::string& key) {
    const size_t at = line.find(" " + key + "=");
    return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + key.size() + 2);
}

// The desk: Tap to Talk, the description, Stop Talking (the row has moved
// down under the status line by then), then Play beside the clip; the desk's
// picture. F8 closes it and F8 opens it again: the new report starts without
// the old clip (its picture, and a wait line with the note's figures); F8
// closes it. After the desk: the item tooltip over a link to the
// iron rib cuirass (0xF016) with roll seed 417; then, with the tooltip shut,
// four pets in the bound ossuary (the sandbox kit carries none) and the
// tome's CHARACTER tab (I) on its bound view with the Pets tab chosen, which
// shows the ossuary's entries alone; with the tome shut, a trade window over
// a staged sync (no partner joins this run): the Crypt Maul offered, the
// partner's Zweihander, a reagent in the inspect preview, settling into the
// unbanked intake; in it the picker of the second offer tile over a staged
// reagent stack of five with its count byte's top bit set, the split slider
// dragged to 11, then the stack's row clicked. With the trade closed, a
// staged kit (a Zweihander dropped, the kite shield held, a bone club of 2
// hits snatched) on the tome's CONTROLS tab; the Secondary cell of "Jump /
// Clamber" clicked, then the Y button of a virtual controller; the Linen
// Mantle staged in the bound ossuary, searched for and selected on the
// CHARACTER tab; last the SETTINGS tab, the tome's fifth.
// The tome's CHARACTER tab on safe ground: a click on the first custom class
// of the strip shifts into it at once (fully dressed), the wait lets the
// snapshots after the shift arrive, the pointer moves off the strip (no
// tooltip over the band), then the picture.
constexpr const char* kClassShiftTomeScript =
    "10:click;30:key:I;40:await:standing;60:mouse:42,143;62:mouse_down;64:mouse_up;70:wait;100:wait;110:mouse:1200,790;"
    "130:screenshot;132:mouse:850,207;134:mouse_down;136:mouse_up;138:mouse:690,420;"
    "140:wheel_down;142:wheel_down;144:wheel_down;146:wheel_down;148:wheel_down;150:wheel_down;152:wheel_down;154:wheel_down;156:wheel_down;158:wheel_down;160:wheel_down;162:wheel_down;164:wheel_down;166:wheel_down;168:wheel_down;170:wheel_down;"
    "172:mouse:1200,790;176:screenshot;178:quit";
// The red of the "[ HALF-DRESSED! ... ]" button the tab draws under the
// class strip when the snapshot's class runtime flag says a shift was cut
// short.
bool hw_half_dressed_red(const uint8_t* p) {
    return std::abs(p[0] - 225) < 20 && std::abs(p[1] - 45) < 20 && std::abs(p[2] - 57) < 20;
}

// The class shift run: the tome's CHARACTER tab after the shift, then its
// Wardrobe tab scrolled to its end, where its two switches stand. One run
// for the two tests below.
struct ShiftRun {
    test::RunResult run;
    test::PngImage shifted, wardrobe;
    std::string why, wardrobe_why;
    bool read = false, wardrobe_read = false;
};
const ShiftRun& shift_run() {
    static const ShiftRun s = [] {
        ShiftRun out;
        const fs::path home = test::fresh_client_home("tw_client_shift_");
        test::RunningServer srv;
        if (!srv.start(TW_SERVER_BIN)) {
            out.why = out.wardrobe_why = "the server did not start: " + srv.child.out();
            return out;
        }
        const std::string shot = (home / "shift.png").string();
        out.run = test::run_client({"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--exit-after-frames",
                                    "3000", "--target-fps", "60", "--no-world", "--screenshot", shot},
                                   {{"TW_INPUT_SCRIPT", kClassShiftTomeScript}}, home);
        out.read = test::read_stored_png(test::read_whole_file((home / "shift_1.png").string()), out.shifted, out.why);
        out.wardrobe_read = test::read_stored_png(test::read_whole_file((home / "shift_2.png").string()), out.wardrobe,
                                                  out.wardrobe_why);
        std::error_code ec;
        fs::create_directories(TW_WORLD_SHOTS_DIR, ec);
        fs::copy_file(home / "shift_1.png", fs::path(TW_WORLD_SHOTS_DIR) / "tome_class_put_on.png",
                      fs::copy_options::overwrite_existing, ec);
        fs::copy_file(home / "shift_2.png", fs::path(TW_WORLD_SHOTS_DIR) / "tome_wardrobe_switches.png",
                      fs::copy_options::overwrite_existing, ec);
        fs::remove_all(home);
        return out;
    }();
    return s;
}

// A warrior who shifted into a class in full shows no half-dressed button:
// the class being active is not a shift cut short.
TEST(ClientHudWindow, AClassPutOnAtOnceShowsNoHalfDressedButton) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const ShiftRun& s = shift_run();
    ASSERT_FALSE(s.run.timed_out);
    ASSERT_EQ(s.run.exit_code, 0) << s.run.err;
    ASSERT_TRUE(s.read) << s.why;
    const test::PngImage& img = s.shifted;
    EXPECT_EQ(img.width, 1360);
    // The full-width button's band under the class strip, in the left and the
    // right column (the middle one has red filter tabs of its own there).
    EXPECT_LT(test::count_pixels(img, 24, 192, 440, 226, hw_half_dressed_red), 100)
        << "no half-dressed button under the class strip (left)";
    EXPECT_LT(test::count_pixels(img, 960, 192, 1336, 226, hw_half_dressed_red), 100)
        << "no half-dressed button under the class strip (right)";
}

// The wardrobe offers the client's PvP readability switch: scrolled to its
// end, two switches stand one over the other, the helmet's and, last, the
// readability one. Without the switch the helmet's would be the last row,
// and where its label begins the row above would show no text.
TEST(ClientHudWindow, TheWardrobeOffersThePvpReadabilitySwitch) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const ShiftRun& s = shift_run();
    ASSERT_FALSE(s.run.timed_out);
    ASSERT_EQ(s.run.exit_code, 0) << s.run.err;
    ASSERT_TRUE(s.wardrobe_read) << s.wardrobe_why;
    const test::PngImage& img = s.wardrobe;
    ASSERT_EQ(img.width, 1360);
    const auto text = [](const uint8_t* p) { return p[0] + p[1] + p[2] > 400; };
    // The first letters of each switch's label, right of its box.
    const int upper = test::count_pixels(img, 504, 512, 540, 531, text);
    const int lower = test::count_pixels(img, 504, 555, 540, 575, text);
    std::printf("[figures] wardrobe switches: %d label pixels in the upper row, %d in the lower\n", upper, lower);
    EXPECT_GE(upper, 30) << "the helmet's switch over the readability switch";
    EXPECT_GE(lower, 30) << "the readability switch, last";
}

// The developer tuner (Shift+F3) opened over the HUD, the pointer resting on
// the support button at the action bar's right end: free for the tuner, the
// pointer shows the button's tooltip. Then the tuner's close box is clicked
// and the pointer goes back to the button: the close box gave the game its
// input back, the pointer is captured again and no tooltip shows (a close
// box that left the pointer free left the tooltip up, as the tuner did).
constexpr int kSupportButtonX = 880, kSupportButtonY = 778;  // the script's pointer; the close box at (953, 112)
constexpr const char* kTunerCloseScript =
    "10:click;20:await:standing;30:shift_down;31:key:F3;32:shift_up;40:mouse:880,778;50:screenshot;"
    "52:mouse:953,112;54:mouse_down;56:mouse_up;60:mouse:881,778;70:screenshot;72:quit";

// Bright tooltip text ("Support (B...") in the band over the support
// button, left of the body doll.
int hw_support_tip(const test::PngImage& img) {
    return test::count_pixels(img, kSupportButtonX - 30, kSupportButtonY - 34, kSupportButtonX + 25,
                              kSupportButtonY - 12, [](const uint8_t* p) { return p[0] + p[1] + p[2] > 500; });
}

TEST(ClientHudWindow, TheTunersCloseBoxGivesThePointerBackToTheGame) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_tuner_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const std::string shot = (home / "tuner.png").string();
    const test::RunResult r = test::run_client({"--host", "127.0.0.1", "--port", std::to_string(srv.port),
                                                "--exit-after-frames", "3000", "--target-fps", "60", "--no-world",
                                                "--screenshot", shot},
                                               {{"TW_INPUT_SCRIPT", kTunerCloseScript}}, home);
    test::PngImage open, closed;
    std::string open_why, closed_why;
    const bool open_read = test::read_stored_png(test::read_whole_file((home / "tuner_1.png").string()), open, open_why);
    const bool closed_read =
        test::read_stored_png(test::read_whole_file((home / "tuner_2.png").string()), closed, closed_why);
    test::keep_shots(home, TW_WORLD_SHOTS_DIR,
                     {{"tuner_1.png", "hud_tuner_open.png"}, {"tuner_2.png", "hud_tuner_closed_by_its_box.png"}});
    fs::remove_all(home);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(open_read) << open_why << "\n" << r.out;
    ASSERT_TRUE(closed_read) << closed_why;
    const int tip_open = hw_support_tip(open), tip_closed = hw_support_tip(closed);
    std::printf("[figures] tuner close box: %d tooltip pixels with the tuner open, %d after its close box\n", tip_open,
                tip_closed);
    EXPECT_GE(tip_open, 60) << "the free pointer shows the support button's tooltip";
    EXPECT_LE(tip_closed, 5) << "the captured pointer shows none";
}

constexpr const char* kSupportThenWindowsScript =
    "10:click;30:key:F8;40:mouse:440,273;42:mouse_down;44:mouse_up;46:mouse:640,420;48:mouse_down;50:mouse_up;"
    "52:text:The crypt door clips my sword;100:mouse:440,294;102:mouse_down;104:mouse_up;106:wait;"
    "110:mouse:646,288;112:mouse_down;114:mouse_up;116:wait;130:screenshot;"
    "132:key:F8;136:key:F8;141:wait;142:screenshot;144:key:F8;"
    "146:item_link:61462,417;156:screenshot;158:item_link:0,0;"
    "160:stage_ossuary:61521,61523,61524,61526,61487;162:key:I;178:mouse:733,210;180:mouse_down;182:mouse_up;"
    "192:screenshot;194:mouse:443,209;196:mouse_down;198:mouse_up;200:mouse:590,311;202:mouse_down;204:mouse_up;"
    "206:text:Crimson;208:stage_mythic:4;210:mouse:474,427;212:mouse_down;214:mouse_up;216:mouse:1200,700;"
    "230:screenshot;232:mouse:748,311;234:mouse_down;236:mouse_up;238:mouse:762,243;240:mouse_down;242:mouse_up;"
    "244:mouse:474,445;246:mouse_down;248:mouse_up;250:mouse:1060,380;252:wheel_down;254:wheel_down;256:wheel_down;"
    "258:wheel_down;260:mouse:1058,416;262:mouse_down;264:mouse_up;266:mouse:1200,700;276:screenshot;"
    "294:key:I;296:stage_trade:61443,61442,61490;308:screenshot;"
    "310:stage_reagent:1,2,133;312:mouse:427,292;314:mouse_down;316:mouse_up;318:mouse:480,333;320:mouse_down;"
    "322:mouse_up;326:screenshot;328:mouse:577,366;330:mouse_down;332:mouse_up;336:await:standing;"
    "338:stage_trade:0,0,0;339:stage_reagent;340:stage_kit:1,2,2;342:key:I;344:mouse:138,36;346:mouse_down;"
    "348:mouse_up;356:screenshot;358:mouse:659,445;360:mouse_down;362:mouse_up;368:screenshot;370:pad_down:y;"
    "374:pad_up:y;380:screenshot;382:stage_kit;383:stage_ossuary:61465;384:mouse:377,36;386:mouse_down;388:mouse_up;"
    "390:mouse:530,243;392:mouse_down;394:mouse_up;396:mouse:443,209;398:mouse_down;400:mouse_up;402:mouse:590,311;"
    "404:mouse_down;406:mouse_up;408:text:Linen;410:mouse:802,427;412:mouse_down;414:mouse_up;416:mouse:1200,700;"
    "430:screenshot;434:mouse:1100,36;436:mouse_down;438:mouse_up;452:wait";

// One run after the join: the own warrior's read-outs at the bottom centre
// (health and stamina full over the action bar, the first slot selected, the
// last one empty), then F8 opens the support desk and the support button at
// the bar's right end shows it open. In the desk a voice note is recorded
// through the real capture path (SDL's file-backed audio driver feeds a
// 220 Hz tone as the microphone), a description is typed, and the recorded
// clip's Play starts its preview. Then the item tooltip, the tome's bound
// view with staged ossuary items, the crimson skull on its turntable, a
// custody item bound after that mythic selection, the trade window, its
// picker's reagent split, the snatched club's kit, the rebinding armed and
// completed by a controller, the Linen Mantle and the SETTINGS tab, each in
// its own picture.
TEST(ClientSupportWindow, F8OpensTheDeskOverTheVitalsAndActionBar) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_support_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const std::string shot = (home / "support.png").string();
    const fs::path tone = home / "microphone.raw";
    {
        // Six seconds of 32-bit float samples at 8 kHz, as the capture device reads them.
        std::vector<float> samples(8000 * 6);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.3f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 220.0 * static_cast<double>(i) / 8000.0));
        std::ofstream(tone, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
    }
    const test::RunResult r = test::run_client(
        {"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--window", "1280x720", "--exit-after-frames",
         "462", "--target-fps", "60", "--no-world", "--screenshot", shot},
        {{"TW_INPUT_SCRIPT", kSupportThenWindowsScript}, {"SDL_AUDIODRIVER", "disk"},
         {"SDL_DISKAUDIOFILEIN", tone.string()}, {"SDL_DISKAUDIOFILE", (home / "speaker.raw").string()},
         {"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1"}},
        home);
    // The run's n-th picture (support_n.png).
    const auto picture = [&home](int n, test::PngImage& out, std::string& why) {
        return test::read_stored_png(
            test::read_whole_file((home / ("support_" + std::to_string(n) + ".png")).string()), out, why);
    };
    test::PngImage img, reopened, tooltip, bag, skull, custody, trade, settings, picker, club, armed, rebound, mantle;
    std::string why, reopened_why, tooltip_why, bag_why, skull_why, custody_why, trade_why, settings_why, picker_why,
        club_why, armed_why, rebound_why, mantle_why;
    const bool read = picture(1, img, why), reopened_read = picture(2, reopened, reopened_why),
               tooltip_read = picture(3, tooltip, tooltip_why), bag_read = picture(4, bag, bag_why),
               skull_read = picture(5, skull, skull_why), custody_read = picture(6, custody, custody_why),
               trade_read = picture(7, trade, trade_why), picker_read = picture(8, picker, picker_why),
               club_read = picture(9, club, club_why), armed_read = picture(10, armed, armed_why),
               rebound_read = picture(11, rebound, rebound_why), mantle_read = picture(12, mantle, mantle_why);
    const bool settings_read = test::read_stored_png(test::read_whole_file(shot), settings, settings_why);
    std::error_code ec;
    fs::create_directories(TW_WORLD_SHOTS_DIR, ec);
    for (const auto& [from, to] : {std::pair{"support_2.png", "support_desk_reopened_1280.png"},
                                   std::pair{"support_3.png", "hud_item_tooltip_1280.png"},
                                   std::pair{"support_4.png", "tome_bound_ossuary_1280.png"},
                                   std::pair{"support_5.png", "tome_crimson_skull_1280.png"},
                                   std::pair{"support_6.png", "tome_custody_bind_1280.png"},
                                   std::pair{"support_7.png", "trade_window_1280.png"},
                                   std::pair{"support_8.png", "trade_reagent_split_1280.png"},
                                   std::pair{"support_9.png", "tome_snatched_club_1280.png"},
                                   std::pair{"support_10.png", "tome_rebind_armed_1280.png"},
                                   std::pair{"support_11.png", "tome_rebind_pad_1280.png"},
                                   std::pair{"support_12.png", "tome_linen_shoulders_1280.png"},
                                   std::pair{"support.png", "tome_settings_1280.png"}})
        fs::copy_file(home / from, fs::path(TW_WORLD_SHOTS_DIR) / to, fs::copy_options::overwrite_existing, ec);
    const std::vector<unsigned char> key_bytes = test::read_whole_file((home / ".tarnwick" / "keybindings.json").string());
    const std::string keys(key_bytes.begin(), key_bytes.end());
    fs::remove_all(home);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("after=wait"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("support=1"), std::string::npos) << r.out;

    // Stop Talking made the note: samples of the tone, kept as its WAV.
    const std::string stopped = hw_support_wait_line(r.out, 0), played = hw_support_wait_line(r.out, 1);
    EXPECT_EQ(hw_field(stopped, "recording"), 0) << stopped;
    EXPECT_GT(hw_field(stopped, "voice_s"), 0.3) << stopped;
    EXPECT_GT(hw_field(stopped, "voice_wav"), 44 + 2 * 2400) << stopped;
    EXPECT_EQ(hw_field(stopped, "desc"), 29) << stopped;
    EXPECT_EQ(hw_field(stopped, "preview"), 0) << stopped;
    EXPECT_EQ(hw_field(played, "preview"), 1) << "Play starts the clip's preview: " << played;
    ASSERT_TRUE(read) << why;
    ASSERT_EQ(img.width, 1280);
    // The clip's line, "Voice clip (n.ns)" in its green, right of Re-record Voice.
    EXPECT_GT(test::count_near_colour(img, 522, 278, 622, 300, 133, 230, 173, 40), 40) << "the clip's line";
    EXPECT_LT(test::count_near_colour(img, 940, 100, 1280, 600, 133, 230, 173, 40), 10) << "nothing of it outside";
    // The desk: 580 x 504 in the middle of the window, framed and buttoned in its red.
    EXPECT_GT(hw_red(img, 340, 100, 940, 620), 1500) << "the desk window";
    // (The chat window's tabs, in the same red, sit at the left below y 480.)
    EXPECT_LT(hw_red(img, 0, 100, 320, 480), 20) << "nothing of it beside";
    // Opened again, the desk holds no clip: the note's figures are zero, and
    // the clip's green line is gone from the desk.
    const std::string reopened_line = hw_support_wait_line(r.out, 2);
    EXPECT_EQ(hw_field(reopened_line, "recording"), 0) << reopened_line;
    EXPECT_EQ(hw_field(reopened_line, "voice_wav"), 0) << "the old clip is not in the new report: " << reopened_line;
    EXPECT_EQ(hw_field(reopened_line, "voice_s"), 0) << reopened_line;
    ASSERT_TRUE(reopened_read) << reopened_why;
    EXPECT_GT(hw_red(reopened, 340, 100, 940, 620), 1500) << "the desk is open again";
    EXPECT_LT(test::count_near_colour(reopened, 340, 100, 940, 620, 133, 230, 173, 40), 10) << "no clip line";

    const hud::ActionBarGeometry g = hud::action_bar_geometry(1280, 720, 0);
    const hud::VitalsSpan v = hud::vitals_span(1280, g.x0);
    const int xb = static_cast<int>(v.left), xe = static_cast<int>(v.right), C = static_cast<int>(g.base) - 62,
              B = static_cast<int>(g.base) - 47;
    const int bar_px = (xe - xb - 4) * 6;
    // Health (201, 64, 56) over the whole column, six rows of it; stamina
    // (214, 174, 78) below. Both are a little transparent over their frames.
    auto close = [&](int x0, int y0, int x1, int y1, int r, int gr, int b) {
        return test::count_pixels(img, x0, y0, x1, y1, [&](const uint8_t* p) {
            return std::abs(p[0] - r) <= 14 && std::abs(p[1] - gr) <= 14 && std::abs(p[2] - b) <= 14;
        });
    };
    EXPECT_GT(close(xb + 2, C + 2, xe - 2, C + 8, 201, 64, 56), bar_px * 9 / 10) << "health bar, full";
    EXPECT_GT(close(xb + 2, B + 1, xe - 2, B + 5, 214, 174, 78), bar_px * 6 / 10) << "stamina bar, full";
    EXPECT_LT(close(0, 620, 1280, C - 10, 201, 64, 56), 20) << "nothing of it above";
    // Slot 1 selected: dark red fill inside, the red of marker and outline on it.
    const int x0 = static_cast<int>(g.x0), y0 = static_cast<int>(g.base) - 36;
    EXPECT_GT(hw_near(img, x0 + 3, y0 + 12, x0 + 29, y0 + 29, 26, 12, 16), 300) << "selected fill";
    EXPECT_GT(hw_red(img, x0, y0, x0 + 32, y0 + 32), 60) << "selected marker and outline";
    // Slot 9 is empty: no red on it.
    const int x9 = x0 + 8 * 36;
    EXPECT_LT(hw_red(img, x9 + 2, y0 + 2, x9 + 30, y0 + 30), 5) << "empty slot 9";
    EXPECT_LT(hw_near(img, x9 + 3, y0 + 12, x9 + 29, y0 + 29, 26, 12, 16), 10);
    // The support button ends the bar (nine slots, a gap, hearth and bag), lit as open.
    const int bx = x0 + 9 * 36 + 6 + 2 * 36;
    EXPECT_GT(hw_near(img, bx + 2, y0 + 2, bx + 30, y0 + 30, 28, 12, 16), 300) << "the open button's fill";
    EXPECT_LT(hw_near(img, 0, y0, x0 - 10, 720, 28, 12, 16), 20) << "nothing of it left of the bar";

    // The item tooltip, 350 wide at (24, 720 - 385): the cuirass's icon in
    // its 48-pixel square at the top left, inside the iron tier's blue rim;
    // the "Inspect 3D" and "X" buttons' light text on the name's line, inside
    // the window's right edge and nothing of them beyond it.
    ASSERT_TRUE(tooltip_read) << tooltip_why;
    const auto blue_rim = [](const uint8_t* p) { return p[2] > 150 && p[2] > p[0] + 60; };
    const auto lit = [](const uint8_t* p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 40; };
    EXPECT_GT(test::count_pixels(tooltip, 30, 341, 82, 393, blue_rim), 60) << "the icon's rim";
    EXPECT_GT(test::count_pixels(tooltip, 38, 349, 74, 385, lit), 150) << "the icon";
    EXPECT_GT(hw_bright_text(tooltip, 250, 342, 370, 358), 30) << "the two buttons";
    EXPECT_LT(hw_bright_text(tooltip, 376, 336, 460, 362), 3) << "nothing beyond the window";
    // The bound view on the Pets tab: the four ossuary pets fill the grid's
    // first four cells (their pictures and rarity rims light against the
    // dark), the fifth is an empty cell's dark square and rim.
    ASSERT_TRUE(bag_read) << bag_why;
    const auto light = [](const uint8_t* p) { return std::max({p[0], p[1], p[2]}) > 90; };
    for (int c = 0; c < 5; ++c) {
        const int x = 437 + 82 * c;
        const int n = test::count_pixels(bag, x, 374, x + 75, 449, light);
        if (c < 4) EXPECT_GT(n, 150) << "ossuary pet " << c;
        else EXPECT_LT(n, 20) << "an empty cell";
    }
    // The crimson skull picked out of the bound view (the All tab, searched
    // for "Crimson", its one cell clicked, staged as a one-of-one mythic
    // just before): the selected box's turntable
    // shows the sculpted skull at its reduced level. Its coarser eye sockets
    // run together over the bridge of the nose, where the full level keeps
    // a crimson bridge between two round sockets (54 crimson pixels in the
    // box over the bridge with the full level, none with the reduced one).
    // The Zweihander picked before it showed no crimson there at all.
    ASSERT_TRUE(skull_read) << skull_why;
    const int skull_crimson = hw_crimson(skull, kHwTurntable), zweihander_crimson = hw_crimson(bag, kHwTurntable);
    const int bridge_crimson = hw_crimson(skull, kHwSkullBridge);
    std::printf("[support] turntable crimson: skull=%d zweihander=%d, over the bridge=%d\n", skull_crimson,
                zweihander_crimson, bridge_crimson);
    EXPECT_GT(skull_crimson, kHwMinSkullCrimson) << "no crimson skull on the turntable";
    EXPECT_LT(zweihander_crimson, kHwMaxStrayCrimson) << "crimson on the turntable before the skull was picked";
    EXPECT_LT(bridge_crimson, kHwMaxStrayCrimson) << "the turntable shows the skull's full level, not its reduced one";
    // The custody view (the search cleared, UNBOUND CUSTODY pressed) after
    // the bound mythic skull: a click on the unbound backpack's first cell
    // selects the unbanked Arming Sword, whose "[Bind to Ossuary]" is
    // pressed; the box then offers no mythic cleanse for it.
    ASSERT_TRUE(custody_read) << custody_why;
    const int below_lock = test::count_pixels(
        custody, kHwBelowLockItem.x0, kHwBelowLockItem.y0, kHwBelowLockItem.x1, kHwBelowLockItem.y1,
        [](const uint8_t* p) { return std::max({p[0], p[1], p[2]}) > kHwLitChannel; });
    std::printf("[support] lit pixels under Lock Item after a custody bind: %d\n", below_lock);
    EXPECT_LT(below_lock, kHwMaxStrayLit) << "a mythic cleanse offered for a custody item";
    // The trade window, 660 wide and centred: the first own offer tile with
    // the Crypt Maul's icon and the UNBANKED banner's gold ink at its top,
    // none on the empty tiles beside it, and PREVIEW ONLY on the preview.
    ASSERT_TRUE(trade_read) << trade_why;
    const int tx = 1280 / 2 - 660 / 2;
    EXPECT_GT(test::count_near_colour(trade, tx + 8, 259, tx + 76, 276, 252, 212, 98, 40), 8) << "UNBANKED on the offer";
    EXPECT_LT(test::count_near_colour(trade, tx + 84, 259, tx + 228, 276, 252, 212, 98, 40), 3) << "not on empty tiles";
    EXPECT_GT(test::count_near_colour(trade, tx + 8, 434, tx + 76, 449, 148, 206, 255, 40), 8) << "PREVIEW ONLY";
    EXPECT_GT(test::count_pixels(trade, tx + 14, 280, tx + 70, 322, lit), 40) << "the offer's icon";
    // The trade picker over a staged reagent stack of five whose count byte
    // has its top bit set (133), the split slider dragged to 11: the picker
    // is open with its slider's grab off the left end and the stack's row
    // listed; the row clicked offers the whole stack (count 0), not a split
    // of 11 out of a stack of 5.
    ASSERT_TRUE(picker_read) << picker_why;
    const int picker_title = test::count_near_colour(picker, 436, 300, 660, 314, 250, 209, 87, 40);
    const int grab = hw_red(picker, 468, 322, 492, 344), grab_at_zero = hw_red(picker, 437, 322, 452, 344);
    const int reagent_row = hw_bright_text(picker, 444, 360, 712, 374);
    std::printf("[support] picker: title=%d grab=%d at zero=%d row=%d\n", picker_title, grab, grab_at_zero, reagent_row);
    EXPECT_GT(picker_title, 40) << "the picker's title";
    EXPECT_GT(grab, 80) << "the split slider's grab, dragged";
    EXPECT_LT(grab_at_zero, 5) << "the grab left its zero end";
    EXPECT_GT(reagent_row, 150) << "the reagent stack's row";
    const size_t offered = r.out.find("[input-script] after=await:standing ");
    ASSERT_NE(offered, std::string::npos) << r.out;
    const std::string offer_line = r.out.substr(offered, r.out.find('\n', offered) - offered);
    EXPECT_NE(offer_line.find(" trade_sent=3,1,1,0 "), std::string::npos)
        << "an offer of the whole flagged stack from the intake's second place: " << offer_line;
    // The tome's CONTROLS tab over the staged warrior: disarmed of a
    // Zweihander with a kite shield on the off-hand, a bone club of 2 hits
    // snatched. The one-handed club leaves the shield shown: its outline in
    // the diagram's lower right, the name and its tip beside.
    ASSERT_TRUE(club_read) << club_why;
    const int shield = hw_bright_text(club, 158, 145, 192, 182);
    std::printf("[support] kit: shield outline=%d\n", shield);
    EXPECT_GT(shield, 60) << "the held kite shield beside the snatched club";
    // The Secondary cell of "Jump / Clamber" clicked: the capture banner
    // shows over the table; the virtual controller's Y then completes the
    // capture: the banner is gone, the conflict line names PadY on Jump, and
    // the key map file keeps it.
    ASSERT_TRUE(armed_read) << armed_why;
    ASSERT_TRUE(rebound_read) << rebound_why;
    const int banner_armed = test::count_near_colour(armed, 18, 226, 1262, 264, 245, 199, 82, 40);
    const int banner_after = test::count_near_colour(rebound, 18, 226, 1262, 264, 245, 199, 82, 40);
    const int conflict = test::count_near_colour(rebound, 18, 228, 440, 244, 255, 122, 102, 40);
    std::printf("[support] rebinding: banner armed=%d after=%d conflict=%d\n", banner_armed, banner_after, conflict);
    EXPECT_GT(banner_armed, 1000) << "the capture banner once the cell is clicked";
    EXPECT_LT(banner_after, 20) << "the pad button ended the capture";
    EXPECT_GT(conflict, 80) << "the conflict line naming the new binding";
    EXPECT_NE(keys.find("\"Jump\": {\"primary\": \"Key:Space\", \"secondary\": \"Gamepad:North\"}"), std::string::npos)
        << keys;
    // The Linen Mantle (staged in the bound ossuary, searched for "Linen")
    // on the selected box's turntable: its two linen sleeves as two upright
    // columns with the dark between them. Each sleeve hangs round its arm,
    // so their lower ends stand no farther apart than their upper ends (a
    // hem ring 1 cm off the arm's axis spread them: 23.9 pixels apart below
    // against 22.8 above; hung round, 20.8 against 22.2).
    ASSERT_TRUE(mantle_read) << mantle_why;
    const auto sleeve = [](const uint8_t* p) { return std::max({p[0], p[1], p[2]}) > 60; };
    const int left_sleeve = test::count_pixels(mantle, 905, 250, 942, 306, sleeve),
              right_sleeve = test::count_pixels(mantle, 955, 250, 986, 306, sleeve),
              between = test::count_pixels(mantle, 944, 262, 954, 300, sleeve);
    // The dark between the sleeves on a row, outward from x 948.
    const auto gap = [&](int y) {
        int l = 948, r = 948;
        while (l > 900 && !sleeve(mantle.at(l, y))) --l;
        while (r < 994 && !sleeve(mantle.at(r, y))) ++r;
        return r - l;
    };
    double upper = 0.0, lower = 0.0;
    for (int y = 254; y < 267; ++y) upper += gap(y) / 13.0;
    for (int y = 293; y < 306; ++y) lower += gap(y) / 13.0;
    std::printf("[support] mantle: sleeves %d and %d, between %d; apart %.1f above, %.1f below\n", left_sleeve,
                right_sleeve, between, upper, lower);
    EXPECT_GT(left_sleeve, 600) << "the mantle's left sleeve";
    EXPECT_GT(right_sleeve, 600) << "the mantle's right sleeve";
    EXPECT_LT(between, 40) << "the two sleeves apart";
    EXPECT_LT(lower, upper) << "the sleeves' lower ends spread apart: a hem ring off the arm's axis";
    // SETTINGS: the software renderer's start runs the governor, and its box
    // says so over the tier line.
    ASSERT_TRUE(settings_read) << settings_why;
    EXPECT_GT(hw_tick(settings, 35, 422), 20) << "Auto-FPS Governor ticked";
}

// With no backend named (no --vesk-url, no environment), the desk calls the
// local backend the market falls back to: a stand-in listening on
// 127.0.0.1:8787 takes the guest session and the report, and the desk shows
// its confirmation page with the ticket the stand-in filed. (Another run
// holding that port skips the test.)
constexpr const char* kLocalBackendPort = "8787";
constexpr const char* kLocalDeskScript =
    "10:click;30:key:F8;40:await:support_open;70:mouse:640,420;72:mouse_down;74:mouse_up;"
    "76:text:The lift stalls at the crypt;80:mouse:640,566;82:mouse_down;84:mouse_up;86:await:support_sent;"
    "88:mouse:4,4;96:screenshot;100:quit";

TEST(ClientSupportWindow, AReportReachesTheLocalBackendWhenNoneIsNamed) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_local_desk_");
    const fs::path records = test::fresh_client_home("tw_client_local_desk_records_");
    test::Child backend;
    ::setenv("TW_INTERNAL_SECRET", "local-desk-secret", 1);
    ::setenv("TW_STAND_IN_RECORD_DIR", records.c_str(), 1);
    const bool backend_started = backend.start(TW_STAND_IN_BIN, {"--port", kLocalBackendPort});
    for (const char* v : {"TW_INTERNAL_SECRET", "TW_STAND_IN_RECORD_DIR"}) ::unsetenv(v);
    ASSERT_TRUE(backend_started);
    const std::string listening = std::string("listening on 127.0.0.1:") + kLocalBackendPort;
    for (int i = 0; i < 500 && backend.out().find(listening) == std::string::npos; ++i) {
        if (backend.out().find("cannot listen") != std::string::npos)
            GTEST_SKIP() << "127.0.0.1:" << kLocalBackendPort << " is taken by another program";
        usleep(20000);
    }
    ASSERT_NE(backend.out().find(listening), std::string::npos) << backend.out();
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const std::string shot = (home / "desk.png").string();
    const test::RunResult r = test::run_client(
        {"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--window", "1280x720", "--exit-after-frames",
         "1200", "--target-fps", "60", "--no-world", "--screenshot", shot},
        {{"TW_INPUT_SCRIPT", kLocalDeskScript}}, home);
    ::kill(backend.pid, SIGTERM);
    backend.wait_exit(5000);
    const std::vector<unsigned char> log_bytes = test::read_whole_file((records / "support_requests.log").string());
    const std::string log(log_bytes.begin(), log_bytes.end());
    test::PngImage sent;
    std::string sent_why;
    const bool sent_read = test::read_stored_png(test::read_whole_file((home / "desk_1.png").string()), sent, sent_why);
    std::error_code ec;
    fs::create_directories(TW_WORLD_SHOTS_DIR, ec);
    fs::copy_file(home / "desk_1.png", fs::path(TW_WORLD_SHOTS_DIR) / "support_desk_local_backend_1280.png",
                  fs::copy_options::overwrite_existing, ec);
    fs::remove_all(home);
    fs::remove_all(records);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The stand-in's receipts: the guest session, then the report filed.
    EXPECT_NE(log.find(" POST /api/support/guest-session "), std::string::npos) << log;
    EXPECT_NE(log.find(" POST /api/support/requests "), std::string::npos) << log;
    const size_t at = r.out.find("[support-script] after=await:support_sent ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_EQ(hw_field(line, "error"), 0) << line;
    EXPECT_EQ(line.find("case=\"\""), std::string::npos) << "a ticket was filed: " << line;
    // The confirmation page: "Issue submitted" in its green at the top of
    // the desk.
    ASSERT_TRUE(sent_read) << sent_why;
    const int submitted = test::count_pixels(sent, 360, 200, 500, 226, [](const uint8_t* p) {
        return p[1] > 120 && p[1] > p[0] + 50 && p[1] > p[2] + 10;
    });
    std::printf("[support] local backend: submitted green=%d\n", submitted);
    EXPECT_GT(submitted, 100) << "the desk's confirmation page";
}

}  // namespace
}  // namespace tw
