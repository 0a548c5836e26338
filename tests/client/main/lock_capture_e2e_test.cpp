// End-to-end: the real client on a real sandbox server locks a store place
// through the inventory's own input. The tome opens on its CHARACTER tab;
// a click on the bag's first place (the sandbox kit's Arming Sword in the
// backpack's first place) selects it, and the selected box's "Lock Item"
// toggles its trade lock. No trade is open: the server answers with a trade
// view that carries the lock masks alone, and the tile wears its "LOCK"
// badge; the same button, now "Unlock Item", takes it off again.
// The three pictures (before, locked, unlocked) are kept in
// <build>/world_shots (lock_*.png).
// Then inside a trade: Bob invites Mira from the social tab and she accepts
// on the invite banner (as in the social window test); with the trade open
// Bob locks the same place in the tome, the badge shows, and once the tome
// is shut the trade window is still up (lock_in_trade_*.png).
// Last, the rig: a befriended familiar sits on its perch (perch_*.png); and
// under the touch interface the inventory takes its touch sizes.
#include "client_run.h"
#include "support/png_read.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_WORLD_SHOTS_DIR
#define TW_WORLD_SHOTS_DIR "world_shots"
#endif

namespace tw::lock_capture {
namespace {

namespace fs = std::filesystem;

// The bag's first place in the default 1360 x 820 window, below the class
// strip (the drag of the HUD window test starts there), and the selected
// box's lock button under the selected item's description; the pointer
// leaves both before each picture, so no tooltip or hover rim covers them.
constexpr int kBagFirstX = 497, kBagFirstY = 407;
// The strip along the tile's top edge, right of its middle, where the badge
// stands (over the right end of the "CARRIED" plate).
constexpr int kBadgeX0 = kBagFirstX, kBadgeX1 = kBagFirstX + 44;
constexpr int kBadgeY0 = kBagFirstY - 38, kBadgeY1 = kBagFirstY - 16;
// Store 2 (the pack), place 0, as the equipment action names them.
constexpr const char* kLockScript =
    "1:await:standing;10:key:I;40:await:standing;48:mouse:497,407;50:mouse_down;52:mouse_up;"
    "54:mouse:1300,780;64:screenshot;"
    "66:mouse:1016,460;68:mouse_down;70:mouse_up;71:await:slot_locked:2,0;72:mouse:1300,780;86:screenshot;"
    "88:mouse:1016,460;90:mouse_down;92:mouse_up;93:await:slot_open:2,0;94:mouse:1300,780;108:screenshot;110:quit";
constexpr int kLockRunTimeout_s = 120;

// The badge's dark plate (0x34, 0x26, 0x0C at alpha 0xF0 over the tile) and
// its small gold letters (0xFC, 0xD4, 0x62), smoothed into the plate at
// their edges: warm pixels, red over green over blue, unlike the blade's
// steel grey, the rims and the "CARRIED" plate's light letters.
constexpr int kPlateR = 52, kPlateG = 38, kPlateB = 12, kPlateTolerance = 10;
constexpr int kGoldMinR = 120, kGoldRedOverBlue = 70, kGoldGreenOverBlue = 40;
// A badge is some 34 x 12 px: most of it plate, a few dozen letter pixels.
constexpr int kMinPlatePixels = 120, kMaxStrayPlatePixels = 30;
constexpr int kMinGoldPixels = 20, kMaxStrayGoldPixels = 5;

struct BadgeCount {
    int plate = 0, gold = 0;
};

BadgeCount badge_pixels(const test::PngImage& img) {
    return {test::count_near_colour(img, kBadgeX0, kBadgeY0, kBadgeX1, kBadgeY1, kPlateR, kPlateG, kPlateB,
                                    kPlateTolerance),
            test::count_pixels(img, kBadgeX0, kBadgeY0, kBadgeX1, kBadgeY1, [](const uint8_t* p) {
                return p[0] >= kGoldMinR && p[0] - p[2] >= kGoldRedOverBlue && p[1] - p[2] >= kGoldGreenOverBlue &&
                       p[0] >= p[1];
            })};
}

TEST(LockCapture, ALockToggledOutsideATradeShowsOnTheBagTileAndComesOffAgain) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_lock_capture_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const fs::path shot = home / "lock.png";
    const test::RunResult r = test::wait_client(
        test::start_client({"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--target-fps", "60",
                            "--no-world", "--exit-after-frames", "3000", "--screenshot", shot.string()},
                           {{"TW_INPUT_SCRIPT", kLockScript}}, home),
        home, kLockRunTimeout_s);
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, kLockScript) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    const char* kept[] = {"lock_before.png", "lock_locked.png", "lock_unlocked.png"};
    test::PngImage pics[3];
    for (int i = 0; i < 3; ++i) {
        const fs::path p = home / ("lock_" + std::to_string(i + 1) + ".png");
        std::error_code ec;
        fs::copy_file(p, fs::path(TW_WORLD_SHOTS_DIR) / kept[i], fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << p << ": " << ec.message() << "\n" << r.out;
        std::string why;
        ASSERT_TRUE(test::read_stored_png(test::read_whole_file(p.string()), pics[i], why)) << why;
    }
    // The client's own state: the view after the first toggle locks pack
    // place 0 and nothing else, with no trade open; the second clears it.
    const std::string locked_line = test::report_step_line(r.out, "await:slot_locked:2,0");
    const std::string open_line = test::report_step_line(r.out, "await:slot_open:2,0");
    EXPECT_EQ(test::report_field(locked_line, "pack_locks"), 1.0) << locked_line;
    EXPECT_EQ(test::report_field(locked_line, "vault_locks"), 0.0) << locked_line;
    EXPECT_EQ(test::report_field(locked_line, "trade"), 0.0) << "a lock outside a trade opened one: " << locked_line;
    EXPECT_EQ(test::report_field(open_line, "pack_locks"), 0.0) << open_line;

    const BadgeCount before = badge_pixels(pics[0]), locked = badge_pixels(pics[1]), unlocked = badge_pixels(pics[2]);
    std::printf("[lock] badge plate/gold before=%d/%d locked=%d/%d unlocked=%d/%d\n", before.plate, before.gold,
                locked.plate, locked.gold, unlocked.plate, unlocked.gold);
    struct Case {
        const char* name;
        BadgeCount seen;
        bool badge;
    };
    for (const Case& c : {Case{"before the toggle", before, false}, Case{"locked", locked, true},
                          Case{"unlocked again", unlocked, false}}) {
        if (c.badge) {
            EXPECT_GE(c.seen.plate, kMinPlatePixels) << c.name << ": no LOCK badge on the tile";
            EXPECT_GE(c.seen.gold, kMinGoldPixels) << c.name << ": no gold letters on the badge";
        } else {
            EXPECT_LE(c.seen.plate, kMaxStrayPlatePixels) << c.name << ": a badge on an unlocked tile";
            EXPECT_LE(c.seen.gold, kMaxStrayGoldPixels) << c.name;
        }
    }
    if (!HasFailure()) fs::remove_all(home);
}

// The trade as the social window test opens it: Bob beside the quest giver
// waits for Mira's whisper (she has joined, last), opens the social tab,
// scrolls the region's warriors to its end and presses her row's "Trade";
// Mira, a metre or two off, answers on the banner with a click of the window
// system's pointer. With the trade open Bob opens the tome (I), selects the
// bag's first place and presses "Lock Item"; the picture with the tome up;
// the tome shut again (I), the trade still open, the second picture; then
// Escape cancels the trade.
constexpr const char* kBobInTradeScript =
    "1:await:standing;2:teleport:-54.4,34.6,-23.2;10:await:chat;"
    "50:key:Tab;60:mouse:680,500;62:wheel_down;64:wheel_down;66:wheel_down;68:wheel_down;70:wheel_down;"
    "72:wheel_down;74:wheel_down;76:wheel_down;82:mouse:998,782;84:mouse_down;87:mouse_up;88:await:trade_open;"
    "90:key:I;100:mouse:497,407;102:mouse_down;104:mouse_up;106:mouse:1016,460;108:mouse_down;110:mouse_up;"
    "111:await:slot_locked:2,0;112:mouse:1300,780;124:screenshot;126:key:I;136:await:trade_open;137:screenshot;"
    "140:key:Escape;141:await:trade_closed;150:quit";
constexpr const char* kMiraInTradeScript =
    "1:await:standing;10:key:Enter;20:text:/w Bob here;30:key:Enter;32:teleport:-54.4,34.6,-21.4;"
    "40:await:trade_invite;50:pointer:544,244;60:system_click;64:await:trade_open;65:await:trade_closed;80:quit";
constexpr int kInTradeTimeout_s = 150;

// The trade window's "Confirm Trade" button, red while it waits for both
// locks, on the window's last row (the window centred, 660 wide, at its
// height with two empty offers): the window is up when its red is there.
constexpr int kConfirmX0 = 500, kConfirmX1 = 648, kConfirmY0 = 575, kConfirmY1 = 603, kMinConfirmPixels = 2000;

bool lc_trade_window_shown(const test::PngImage& img) {
    return test::count_pixels(img, kConfirmX0, kConfirmY0, kConfirmX1, kConfirmY1, [](const uint8_t* p) {
               return p[0] > 110 && p[0] * 10 > p[1] * 25 && p[0] * 10 > p[2] * 25;
           }) >= kMinConfirmPixels;
}

bool lc_wait_output(const fs::path& home, const std::string& what, int limit_s) {
    for (int i = 0; i < limit_s * 20; ++i) {
        if (test::slurp((home / "stdout.txt").string()).find(what) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(LockCapture, ALockToggledInATradeShowsAndTheTradeStaysOpen) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path bob_home = test::fresh_client_home("tw_lock_bob_");
    const fs::path mira_home = test::fresh_client_home("tw_lock_mira_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const std::vector<std::string> common = {"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--target-fps",
                                             "60", "--no-world", "--exit-after-frames", "6000"};
    std::vector<std::string> bob_args = common, mira_args = common;
    bob_args.insert(bob_args.end(), {"--name", "Bob", "--screenshot", (bob_home / "bob.png").string()});
    mira_args.insert(mira_args.end(), {"--name", "Mira", "--screenshot", (mira_home / "mira.png").string()});
    const pid_t bob = test::start_client(bob_args, {{"TW_INPUT_SCRIPT", kBobInTradeScript}}, bob_home);
    ASSERT_GT(bob, 0);
    const bool bob_in = lc_wait_output(bob_home, "after=await:standing", 90);
    const test::RunResult mira = test::wait_client(
        test::start_client(mira_args, {{"TW_INPUT_SCRIPT", kMiraInTradeScript}}, mira_home), mira_home,
        kInTradeTimeout_s);
    const test::RunResult r = test::wait_client(bob, bob_home, kInTradeTimeout_s);
    ASSERT_TRUE(bob_in) << "Bob never stood in the hub";
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, kBobInTradeScript) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_FALSE(mira.timed_out) << test::script_stuck_at(mira.out, kMiraInTradeScript);
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    const char* kept[] = {"lock_in_trade_tome.png", "lock_in_trade_window.png"};
    test::PngImage pics[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path p = bob_home / ("bob_" + std::to_string(i + 1) + ".png");
        std::error_code ec;
        fs::copy_file(p, fs::path(TW_WORLD_SHOTS_DIR) / kept[i], fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << p << ": " << ec.message();
        std::string why;
        ASSERT_TRUE(test::read_stored_png(test::read_whole_file(p.string()), pics[i], why)) << why;
    }
    // The view after the lock is the trade's own: the trade is still open.
    const std::string locked_line = test::report_step_line(r.out, "await:slot_locked:2,0");
    EXPECT_EQ(test::report_field(locked_line, "pack_locks"), 1.0) << locked_line;
    EXPECT_EQ(test::report_field(locked_line, "trade"), 1.0) << "the lock closed the trade: " << locked_line;
    const BadgeCount in_tome = badge_pixels(pics[0]);
    std::printf("[lock] in a trade: badge plate/gold %d/%d, trade window after the tome %d\n", in_tome.plate,
                in_tome.gold, lc_trade_window_shown(pics[1]) ? 1 : 0);
    EXPECT_GE(in_tome.plate, kMinPlatePixels) << "no LOCK badge in the tome during the trade";
    EXPECT_GE(in_tome.gold, kMinGoldPixels);
    EXPECT_TRUE(lc_trade_window_shown(pics[1])) << "the trade window is gone after the lock";
    EXPECT_FALSE(lc_trade_window_shown(pics[0])) << "the tome does not cover the trade window";
    if (!HasFailure()) {
        fs::remove_all(bob_home);
        fs::remove_all(mira_home);
    }
}

// The rig's perches hold the pets the warrior's record seats there. The
// hub's starter familiar spot: the interact key befriends the Crypt Mouse,
// which the server seats on the ribcage perch; the tome's rig shows it on
// that perch, where before it showed the empty socket. The two pictures
// (before, befriended) are kept in <build>/world_shots (perch_*.png).
constexpr const char* kPerchScript =
    "1:await:standing;2:teleport:-68.35,34.4,-12.75;10:await:standing;12:key:I;14:mouse:1300,780;30:screenshot;"
    "32:key:I;40:key:G;70:key:I;72:mouse:1300,780;90:screenshot;92:quit";
// The ribcage perch (the fourth socket, 58 px) in the 1360 x 820 window,
// above its caption: the mouse's pale fur against the dark tile.
constexpr int kRibcageX0 = 214, kRibcageX1 = 264, kRibcageY0 = 494, kRibcageY1 = 524;
constexpr int kPaleMin = 140;
constexpr int kMinFurPixels = 30, kMaxStrayFurPixels = 10;

int perch_fur_pixels(const test::PngImage& img) {
    return test::count_pixels(img, kRibcageX0, kRibcageY0, kRibcageX1, kRibcageY1, [](const uint8_t* p) {
        return p[0] > kPaleMin && p[1] > kPaleMin && p[2] > kPaleMin;
    });
}

TEST(LockCapture, ABefriendedFamiliarSitsOnItsRigPerch) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_perch_capture_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const fs::path shot = home / "perch.png";
    const test::RunResult r = test::wait_client(
        test::start_client({"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--target-fps", "60",
                            "--no-world", "--exit-after-frames", "3000", "--screenshot", shot.string()},
                           {{"TW_INPUT_SCRIPT", kPerchScript}}, home),
        home, kLockRunTimeout_s);
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, kPerchScript) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_NE(r.out.find("Befriended Crypt Mouse familiar!"), std::string::npos) << r.out;
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    const char* kept[] = {"perch_empty.png", "perch_mouse.png"};
    test::PngImage pics[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path p = home / ("perch_" + std::to_string(i + 1) + ".png");
        std::error_code ec;
        fs::copy_file(p, fs::path(TW_WORLD_SHOTS_DIR) / kept[i], fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << p << ": " << ec.message() << "\n" << r.out;
        std::string why;
        ASSERT_TRUE(test::read_stored_png(test::read_whole_file(p.string()), pics[i], why)) << why;
    }
    const int empty = perch_fur_pixels(pics[0]), seated = perch_fur_pixels(pics[1]);
    std::printf("[perch] ribcage pale pixels empty=%d seated=%d\n", empty, seated);
    EXPECT_LE(empty, kMaxStrayFurPixels) << "the empty ribcage perch shows a pet";
    EXPECT_GE(seated, kMinFurPixels) << "the befriended mouse is not on the ribcage perch";
    if (!HasFailure()) fs::remove_all(home);
}

// The touch interface reaches the tome: with --mobile-touch-preview the
// inventory's touch mode is on, so the bag's category tabs (42 high), the
// view switch (36) and the quick filters (34) stand taller than the mouse
// sizes (28, 24, 24), and the selected box grows its touch buttons. The
// selected "All" tab, the "BOUND OSSUARY" view and the "All" filter are red
// pills stacked in one column of the bag pane (the 1360 x 820
// window); the picture is kept as world_shots/touch_tome.png.
constexpr const char* kTouchScript = "1:await:standing;10:key:I;40:await:standing;54:mouse:1300,780;64:screenshot;66:quit";
constexpr int kPillColumnX = 468, kPillColumnY0 = 195, kPillColumnY1 = 340;
// Touch sizes give 42 + 36 + 34 = 112 red rows, the mouse sizes 76.
constexpr int kMinTouchPillRows = 100;

int red_pill_rows(const test::PngImage& img) {
    return test::count_pixels(img, kPillColumnX, kPillColumnY0, kPillColumnX + 1, kPillColumnY1,
                              [](const uint8_t* p) { return p[0] > 180 && p[1] < 90 && p[2] < 100; });
}

TEST(LockCapture, TheTouchInterfaceEnlargesTheInventoryButtons) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_touch_tome_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const fs::path shot = home / "touch.png";
    const test::RunResult r = test::wait_client(
        test::start_client({"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--target-fps", "60",
                            "--no-world", "--mobile-touch-preview", "--exit-after-frames", "3000", "--screenshot",
                            shot.string()},
                           {{"TW_INPUT_SCRIPT", kTouchScript}}, home),
        home, kLockRunTimeout_s);
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, kTouchScript) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const fs::path p = home / "touch_1.png";
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    std::error_code ec;
    fs::copy_file(p, fs::path(TW_WORLD_SHOTS_DIR) / "touch_tome.png", fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << p << ": " << ec.message() << "\n" << r.out;
    test::PngImage pic;
    std::string why;
    ASSERT_TRUE(test::read_stored_png(test::read_whole_file(p.string()), pic, why)) << why;
    const int rows = red_pill_rows(pic);
    std::printf("[touch] red pill rows in the bag column: %d\n", rows);
    EXPECT_GE(rows, kMinTouchPillRows) << "the tome's inventory kept the mouse sizes under the touch interface";
    if (!HasFailure()) fs::remove_all(home);
}

}  // namespace
}  // namespace tw::lock_capture
