// End-to-end: two window clients on a real server. Mira whispers a line with
// an item link to Bob; Bob's client waits for the line, opens its chat
// input and writes a screenshot, where the link stands in the chat window
// in its item's colour, apart from the whisper's own colour. Bob then opens
// the map: its ISLAND view of the harbour is checked cell by cell against
// the land and water colours of the hub's own floor heights, and its WORLD
// view's sea chart at the home harbour and on the parchment. Between the
// two, the two trade: Bob invites Mira from the social tab, she accepts on
// the invite banner, each offers a starter item, both lock and confirm,
// and the next snapshots hold the items moved. Then Bob takes a quest at
// the quest giver's card and finds it in the tracker and the quest log.
// The two are one crew from the start (Bob creates it on the social tab,
// Mira joins with its code): last, Bob slays a bot in the duel ring, the
// server puts its gear to a party roll, and both see the roll window; at
// the corpse Mira votes Need and Bob Pass, and both see Mira win it.
#include "client_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "client/hud/island_map.h"
#include "client/hud/sea_chart.h"
#include "client/windows/chat_window.h"
#include "shared/character/equipment.h"
#include "shared/items/item_identity.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/sea_islands.h"

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_WORLD_SHOTS_DIR
#define TW_WORLD_SHOTS_DIR "world_shots"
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

// Bright pixels (text) in a rectangle.
int sw_bright(const test::PngImage& img, int x0, int y0, int x1, int y1) {
    return test::count_pixels(img, x0, y0, x1, y1, [](const uint8_t* p) { return p[0] > 180 && p[1] > 180 && p[2] > 180; });
}

// Waits until the client's output holds `what` (or it ran `limit_s`).
bool sw_wait_output(const fs::path& home, const std::string& what, int limit_s) {
    for (int i = 0; i < limit_s * 20; ++i) {
        if (test::slurp((home / "stdout.txt").string()).find(what) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The map modal fills the client's default 1360 x 820 window (no insets):
// padding 18, the WORLD pill second of two, each (1360 - 36 - 60) / 2 wide.
constexpr int kWorldPillX = 18 + 632 + 8 + 316, kWorldPillY = 14 + 21;

// The canvas: the bounding box of its background colour.
bool sw_canvas(const test::PngImage& img, int r, int g, int b, ImVec2& origin, ImVec2& size) {
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            if (std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    origin = ImVec2(static_cast<float>(x0), static_cast<float>(y0));
    size = ImVec2(static_cast<float>(x1 - x0 + 1), static_cast<float>(y1 - y0 + 1));
    return x1 > x0 + 200 && y1 > y0 + 200;
}

// The ISLAND view in the hub is the harbour map: every 5th cell of the
// 64 x 64 grid is painted in the band of the hub's floor height there, or
// left as the canvas when it lies too deep (landmark and arrow marks may
// cover a few).
void check_island_map(const test::PngImage& img) {
    ImVec2 origin, size;
    ASSERT_TRUE(sw_canvas(img, 18, 34, 48, origin, size)) << "no map canvas";
    const minimap::IslandMapFrame f = minimap::island_map_frame(ArenaId::GraveyardHub, origin, size);
    const float cell = f.span_m / minimap::kIslandMapCells;
    int checked = 0, matched = 0, land = 0, water = 0;
    for (int row = 2; row < minimap::kIslandMapCells; row += 5)
        for (int col = 2; col < minimap::kIslandMapCells; col += 5) {
            const float x = -f.span_m * 0.5f + cell * (col + 0.5f), z = -f.span_m * 0.5f + cell * (row + 0.5f);
            ImU32 want = IM_COL32(18, 34, 48, 250);
            const bool drawn = minimap::height_band_colour(arena_floor_height(ArenaId::GraveyardHub, x, z), want);
            const uint8_t* p = img.at(static_cast<int>(f.centre.x + f.k * x), static_cast<int>(f.centre.y + f.k * z));
            const int r = want & 0xFF, g = want >> 8 & 0xFF, b = want >> 16 & 0xFF;
            ++checked;
            if (std::abs(p[0] - r) <= 6 && std::abs(p[1] - g) <= 6 && std::abs(p[2] - b) <= 6) ++matched;
            if (drawn && want == IM_COL32(28, 66, 86, 245)) ++water;
            else if (drawn) ++land;
        }
    EXPECT_GT(land, 20) << "the harbour map has land";
    EXPECT_GT(water, 5) << "and water";
    EXPECT_GE(matched, checked * 9 / 10) << matched << " of " << checked << " cells in their band's colour";
}

// The WORLD view: the sea chart's parchment, and each charted island's dot
// in its beacon colour where the chart puts the island.
void check_sea_chart(const test::PngImage& img) {
    ImVec2 origin, size;
    // (224, 206, 168) at alpha 246 over the modal's near-black.
    ASSERT_TRUE(sw_canvas(img, 217, 199, 163, origin, size)) << "no chart parchment";
    // The box found runs from the outline's inner edge: widen it back to the canvas.
    const seachart::ChartFrame f = seachart::chart_frame(ImVec2(origin.x - 1, origin.y - 1), ImVec2(size.x + 2, size.y + 2));
    for (const SeaIsland& is : charted_sea_islands(kDefaultOceanSeed)) {
        const int x = static_cast<int>(f.centre.x + f.k * is.pos.x), y = static_cast<int>(f.centre.y + f.k * is.pos.z);
        const int r = static_cast<int>(is.beacon_color[0] * 230.0f), g = static_cast<int>(is.beacon_color[1] * 230.0f),
                  b = static_cast<int>(is.beacon_color[2] * 230.0f);
        EXPECT_GT(sw_near(img, x - 4, y - 4, x + 5, y + 5, r, g, b, 14), 12) << is.name << " at (" << x << ", " << y << ")";
    }
}

// The trade. Bob and Mira stand a metre or two apart beside the quest
// giver (inside the 4 m trade range, on the hub's safe ground: the trade
// settles into the vaults). Bob opens the social tab, scrolls the region's
// warriors to its end (Mira joined last) and presses her row's "Trade";
// Mira's pointer is freed by the invite banner itself: another program
// moves the window system's pointer onto "Accept Trade" and clicks there,
// the press and the release before one frame. Each then presses the first
// "Offer" tile and picks from the picker that opens at the pointer, whose
// first rows are the starter backpack's (the intake is empty): Bob its
// first place (the Arming Sword, definition 0xF001), Mira her second (the
// Zweihander, 0xF002); both lock and, past the review countdown, confirm.
// The blades leave the backpacks and settle into the vaults; the report
// line's store sum counts all three stores. Mira's picker, open with the
// pointer on her row, is kept as social_trade_picker.png. "wait" marks a report line
// some frames after the end.
constexpr const char* kBobTradeSteps =
    "50:key:Tab;60:mouse:680,500;62:wheel_down;64:wheel_down;66:wheel_down;68:wheel_down;70:wheel_down;"
    "72:wheel_down;74:wheel_down;76:wheel_down;82:mouse:998,782;84:mouse_down;87:mouse_up;88:await:trade_open;"
    "101:mouse:391,343;103:mouse_down;105:mouse_up;107:mouse:467,414;112:mouse_down;114:mouse_up;"
    "115:await:trade_offers;116:screenshot;118:mouse:422,589;120:mouse_down;122:mouse_up;123:await:trade_locked;"
    "124:mouse:573,589;126:mouse_down;128:mouse_up;129:await:trade_closed;150:wait;";
constexpr const char* kMiraTradeSteps =
    "32:teleport:-54.4,34.6,-21.4;40:await:trade_invite;50:pointer:544,244;"
    "58:screenshot;60:system_click;64:await:trade_open;76:mouse:391,343;"
    "78:mouse_down;80:mouse_up;82:mouse:467,435;84:screenshot;87:mouse_down;89:mouse_up;90:await:trade_offers;90:screenshot;"
    "91:mouse:422,589;"
    "93:mouse_down;95:mouse_up;96:await:trade_locked;97:mouse:573,589;99:mouse_down;101:mouse_up;"
    "102:await:trade_closed;120:wait;";
constexpr int kBobGives = 0xF001, kMiraGives = 0xF002;
// The two blades as the starter vaults hold them (one of each), and what
// each side's window shows once both are offered: "Mass Delta" is the
// weight the exchange brings in less the weight it gives away, each offered
// stack weighed once. Bob's +figure stands in the warning red-orange
// (0.96, 0.54, 0.4), Mira's in the calm green (0.34, 0.94, 0.64).
const InventoryItem kBobBlade{kItemCategoryWeapon, 0, 0, 1, kBobGives, 0};
const InventoryItem kMiraBlade{kItemCategoryWeapon, 1, 0, 1, kMiraGives, 0};
constexpr float kMassTolerance_kg = 0.002f;  // the report prints three decimals
// The trade window is centred on the 1360 x 820 window, 660 wide; the figure
// stands at x 345 in it on the header line (y 236-251 in the runs, the
// window's top at 205 with the offers both sides show then).
constexpr int kMassX0 = 1360 / 2 - 330 + 345, kMassX1 = 1360 / 2 + 320, kMassY0 = 228, kMassY1 = 260;
constexpr int kMinMassPixels = 100, kMaxStrayMassPixels = 2;

// The figure's small letters are smoothed into the dark window at their
// edges, so they are told by hue: red well over green over blue for the
// warning red-orange, green well over red and blue for the calm green.
int sw_warm(const test::PngImage& img) {
    return test::count_pixels(img, kMassX0, kMassY0, kMassX1, kMassY1, [](const uint8_t* p) {
        return p[0] > 90 && p[0] * 10 > p[1] * 14 && p[1] > p[2];
    });
}
int sw_calm(const test::PngImage& img) {
    return test::count_pixels(img, kMassX0, kMassY0, kMassX1, kMassY1, [](const uint8_t* p) {
        return p[1] > 90 && p[1] * 10 > p[0] * 18 && p[1] * 10 > p[2] * 12;
    });
}

// The reported sum of item definitions in the vault, the intake and the
// backpack on the report line after `step`; -1 when there is none.
long long sw_store_defs(const std::string& out, const std::string& step) {
    const size_t at = out.find("after=" + step + " ");
    const size_t f = at == std::string::npos ? at : out.find("store_defs=", at);
    return f == std::string::npos ? -1 : std::atoll(out.c_str() + f + std::strlen("store_defs="));
}

// The card is centred on the 1360 x 820 window, 560 x 420.
constexpr int kCardX0 = 1360 / 2 - 560 / 2, kCardY0 = 820 / 2 - 420 / 2;
// Morrow's one offer to a new warrior (the guided quest is his already):
// the Sea-Chart Pier Survey. Its "Accept Quest" button stands under the
// offer's texts and rewards, 180 x 38 from the card's inner left edge.
constexpr uint32_t kMorrowOffer = 6;
constexpr int kAcceptX = kCardX0 + 8 + 90, kAcceptY = kCardY0 + 306 + 19;
// The quest giver: Bob stands beside Cartographer Morrow and talks to him
// (the interact key); the card opens over his offer. He presses "Accept
// Quest" (the pointer is the card's while it is up), waits for the quest in
// the server's sync and opens the quest log.
const std::string kQuestGiverSteps = "210:teleport:-54.4,34.6,-23.2;250:key:G;251:await:quest_card;270:screenshot;"
                                     "275:mouse:" + std::to_string(kAcceptX) + "," + std::to_string(kAcceptY) +
                                     ";280:mouse_down;283:mouse_up;284:await:quest:" + std::to_string(kMorrowOffer) +
                                     ";300:key:L;330:screenshot;";
// The crew: Bob opens the social tab and presses "Create Invite" in its
// crew row; the server answers with the crew's code, which the report
// line carries and the test hands to Mira's "--crew".
constexpr const char* kBobCrewSteps =
    "3:key:Tab;5:mouse:357,124;6:mouse_down;8:mouse_up;9:await:crew_code;9:key:Tab;";
// The party roll. Mira waits beside the duel ring's plate; Bob, with Mira
// in his crew, is put into the QA tools' duel (variant 2: Bob in a swing's
// wind-up facing a passive bot two metres off) and strikes until the bot is
// slain (three or four blows; the rest cut the air), each blow once the
// last is over. The roll windows stack
// from the lower middle: the first's bottom edge 250 px above the
// display's, 430 px wide, its four vote buttons on its last line. Each
// opens the corpse (G; the card frees the pointer) and votes.
constexpr int kRollX0 = 1360 / 2 - 430 / 2, kRollBottom = 820 - 250, kRollButtonY = kRollBottom - 23;
constexpr int kNeedX = kRollX0 + 8 + 43, kPassX = kRollX0 + 8 + 86 + 8 + 86 + 8 + 94 + 8 + 37;
// The first click may only capture the pointer; a blow's next await comes
// a few frames after its click, when the server has started the swing.
constexpr int kBobBlows = 12, kBlowFrames = 8;
const std::string kBobRollSteps = [] {
    std::string steps = "335:key:L;336:await:crew;337:qa_martial_scene:2;338:aim:-1.5707964,0;";
    for (int f = 345; f < 345 + kBlowFrames * kBobBlows; f += kBlowFrames)
        steps += std::to_string(f) + ":await:ready;" + std::to_string(f + 1) + ":click;";
    return steps + "491:await:loot_roll;495:key:G;496:await:loot_card;500:mouse:" + std::to_string(kPassX) + "," +
           std::to_string(kRollButtonY) + ";502:mouse_down;504:mouse_up;505:await:loot_voted;506:await:loot_resolved;"
           "520:wait;530:quit";
}();
const std::string kMiraRollSteps = "121:teleport:16.6,9.5,6.4;125:await:loot_roll;130:screenshot;135:key:G;"
                                   "136:await:loot_card;140:mouse:" + std::to_string(kNeedX) + "," +
                                   std::to_string(kRollButtonY) +
                                   ";142:mouse_down;144:mouse_up;145:await:loot_voted;146:await:loot_resolved;"
                                   "160:screenshot;170:quit";

constexpr int kSwMiraTimeout_s = 420, kSwBobAfterMira_s = 150;

// The crew code on Bob's report line after `step`; empty when there is none.
std::string sw_crew_code(const std::string& out, const std::string& step) {
    const size_t at = out.find("after=" + step + " ");
    const size_t f = at == std::string::npos ? at : out.find("crew=\"", at);
    if (f == std::string::npos) return {};
    const size_t from = f + std::strlen("crew=\""), to = out.find('"', from);
    return to == std::string::npos ? std::string() : out.substr(from, to - from);
}

// The pinned tracker's column right of the centred windows.
constexpr int kTrackerX0 = 1040, kTrackerX1 = 1360, kTrackerY0 = 230, kTrackerY1 = 600;
// The quest log, 660 x 440 and centred: its list pane on the left, a line
// a row from the pane's top for each quest, the first selected.
constexpr int kLogX0 = 1360 / 2 - 660 / 2, kLogY0 = 820 / 2 - 440 / 2;
constexpr int kListX0 = kLogX0 + 10, kListX1 = kLogX0 + 256, kListRow1 = kLogY0 + 64, kListRowH = 21;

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
    bob_args.back() = "9000";  // Bob's script runs on to the party roll (it quits when done)
    bob_args.insert(bob_args.end(), {"--name", "Bob", "--screenshot", shot});
    const pid_t bob = test::start_client(
        bob_args,
        {{"TW_INPUT_SCRIPT", std::string("1:await:standing;2:teleport:-54.4,34.6,-23.2;") + kBobCrewSteps +
                                 "10:await:chat;13:key:Enter;15:key_down:Alt;40:screenshot;45:key_up:Alt;46:key:Escape;" +
                                 kBobTradeSteps + "160:key:M;170:screenshot;175:mouse:" + std::to_string(kWorldPillX) +
                                 "," + std::to_string(kWorldPillY) + ";180:mouse_down;183:mouse_up;200:screenshot;205:key:M;" +
                                 kQuestGiverSteps + kBobRollSteps}},
        bob_home);
    ASSERT_GT(bob, 0);
    const bool bob_in = sw_wait_output(bob_home, "after=await:crew_code", 90);
    const std::string crew = sw_crew_code(test::slurp((bob_home / "stdout.txt").string()), "await:crew_code");
    std::vector<std::string> mira_args = common;
    mira_args.back() = "9000";
    mira_args.insert(mira_args.end(),
                     {"--name", "Mira", "--crew", crew, "--screenshot", (mira_home / "mira.png").string()});
    // Mira's script ends when the roll is decided, near the end of Bob's:
    // on a crowded machine under the sanitizer that is minutes away, and
    // Bob's vote may come a while after hers (the suite's own limit is ten).
    const test::RunResult mira = test::wait_client(
        test::start_client(mira_args,
                           {{"TW_INPUT_SCRIPT", std::string("1:await:standing;10:key:Enter;20:text:/w Bob look "
                                                            "[item:4242:7] here;30:key:Enter;") +
                                                    kMiraTradeSteps + kMiraRollSteps}},
                           mira_home),
        mira_home, kSwMiraTimeout_s);
    const test::RunResult r = test::wait_client(bob, bob_home, kSwBobAfterMira_s);
    test::PngImage img, island, world;
    std::string why, why_island, why_world;
    const bool read = test::read_stored_png(test::read_whole_file((bob_home / "bob_1.png").string()), img, why);
    const bool read_island =
        test::read_stored_png(test::read_whole_file((bob_home / "bob_3.png").string()), island, why_island);
    const bool read_world =
        test::read_stored_png(test::read_whole_file((bob_home / "bob_4.png").string()), world, why_world);
    test::PngImage card;
    std::string why_card;
    const bool read_card = test::read_stored_png(test::read_whole_file((bob_home / "bob_5.png").string()), card, why_card);
    test::PngImage taken;
    std::string why_taken;
    const bool read_taken =
        test::read_stored_png(test::read_whole_file((bob_home / "bob_6.png").string()), taken, why_taken);
    const std::string bob_out = test::slurp((bob_home / "stdout.txt").string());
    // The captures stay as the run's artefacts.
    std::error_code ec;
    fs::create_directories(TW_WORLD_SHOTS_DIR, ec);
    for (const auto& [from, to] : {std::pair{"bob_1.png", "social_chat.png"}, std::pair{"bob_2.png", "social_trade.png"},
                                   std::pair{"bob_3.png", "social_map_island.png"},
                                   std::pair{"bob_4.png", "social_map_world.png"},
                                   std::pair{"bob_5.png", "social_quest_card.png"},
                                   std::pair{"bob_6.png", "social_quest_log.png"}})
        fs::copy_file(bob_home / from, fs::path(TW_WORLD_SHOTS_DIR) / to, fs::copy_options::overwrite_existing, ec);
    for (const auto& [from, to] : {std::pair{"mira_1.png", "social_trade_invite.png"},
                                   std::pair{"mira_2.png", "social_trade_picker.png"},
                                   std::pair{"mira_3.png", "social_trade_mira.png"},
                                   std::pair{"mira_4.png", "social_loot_roll.png"},
                                   std::pair{"mira_5.png", "social_loot_roll_won.png"}})
        fs::copy_file(mira_home / from, fs::path(TW_WORLD_SHOTS_DIR) / to, fs::copy_options::overwrite_existing, ec);
    test::PngImage roll, won, bob_trade, mira_trade;
    std::string why_roll, why_won, why_bob_trade, why_mira_trade;
    const bool read_roll = test::read_stored_png(test::read_whole_file((mira_home / "mira_4.png").string()), roll, why_roll);
    const bool read_won = test::read_stored_png(test::read_whole_file((mira_home / "mira_5.png").string()), won, why_won);
    const bool read_bob_trade =
        test::read_stored_png(test::read_whole_file((bob_home / "bob_2.png").string()), bob_trade, why_bob_trade);
    const bool read_mira_trade =
        test::read_stored_png(test::read_whole_file((mira_home / "mira_3.png").string()), mira_trade, why_mira_trade);
    const std::string mira_out = test::slurp((mira_home / "stdout.txt").string());
    fs::remove_all(bob_home);
    fs::remove_all(mira_home);
    ASSERT_TRUE(bob_in) << "Bob never made his crew";
    ASSERT_EQ(crew.size(), 6u) << "the crew code on Bob's report line: '" << crew << "'";
    ASSERT_FALSE(mira.timed_out);
    ASSERT_EQ(mira.exit_code, 0) << mira.err;
    // The trade: both windows closed, and the next snapshots hold each
    // side's stores with the other's item in place of its own.
    EXPECT_NE(mira_out.find("after=await:trade_invite"), std::string::npos) << "Mira never saw Bob's invite";
    // The banner freed her pointer: moving it pointed at the banner and the
    // click answered it.
    const size_t pointed = mira_out.find("after=pointer:544,244 ");
    ASSERT_NE(pointed, std::string::npos) << mira_out;
    EXPECT_NE(mira_out.find("locked=0", pointed), std::string::npos);
    EXPECT_LT(mira_out.find("locked=0", pointed), mira_out.find('\n', pointed)) << "the invite left the pointer locked";
    EXPECT_NE(mira_out.find("after=await:trade_open"), std::string::npos) << "Mira's click never accepted the trade";
    EXPECT_NE(bob_out.find("after=await:trade_closed"), std::string::npos) << "Bob's trade window never closed";
    EXPECT_NE(mira_out.find("after=await:trade_closed"), std::string::npos) << "Mira's trade window never closed";
    EXPECT_EQ(sw_store_defs(bob_out, "wait") - sw_store_defs(bob_out, "await:trade_open"), kMiraGives - kBobGives)
        << "Bob's stores after the trade";
    EXPECT_EQ(sw_store_defs(mira_out, "wait") - sw_store_defs(mira_out, "await:trade_open"), kBobGives - kMiraGives)
        << "Mira's stores after the trade";
    // The mass delta each window shows once both blades are offered: the
    // figure of the server's view, and its colour on the window's header line.
    const std::string bob_offers = test::report_step_line(bob_out, "await:trade_offers");
    const std::string mira_offers = test::report_step_line(mira_out, "await:trade_offers");
    const float bob_gain = item_weight_kg(kMiraBlade) - item_weight_kg(kBobBlade);
    ASSERT_GT(bob_gain, 0.5f) << "the Zweihander outweighs the Arming Sword";
    EXPECT_NEAR(test::report_field(bob_offers, "trade_mass_kg"), bob_gain, kMassTolerance_kg) << bob_offers;
    EXPECT_NEAR(test::report_field(mira_offers, "trade_mass_kg"), -1.0 * bob_gain, kMassTolerance_kg) << mira_offers;
    ASSERT_TRUE(read_bob_trade) << why_bob_trade;
    ASSERT_TRUE(read_mira_trade) << why_mira_trade;
    const int bob_warm = sw_warm(bob_trade), bob_calm = sw_calm(bob_trade);
    const int mira_warm = sw_warm(mira_trade), mira_calm = sw_calm(mira_trade);
    std::printf("[social] mass delta Bob %.3f kg (%d warm, %d calm px), Mira %.3f kg (%d warm, %d calm px)\n",
                test::report_field(bob_offers, "trade_mass_kg"), bob_warm, bob_calm,
                test::report_field(mira_offers, "trade_mass_kg"), mira_warm, mira_calm);
    EXPECT_GE(bob_warm, kMinMassPixels) << "Bob's gain is not shown in the warning colour";
    EXPECT_LE(bob_calm, kMaxStrayMassPixels) << "Bob's gain is shown in the calm colour";
    EXPECT_GE(mira_calm, kMinMassPixels) << "Mira's loss is not shown in the calm colour";
    EXPECT_LE(mira_warm, kMaxStrayMassPixels) << "Mira's loss is shown in the warning colour";
    EXPECT_NE(bob_out.find("after=await:quest_card"), std::string::npos) << "Morrow's card never opened";
    EXPECT_NE(bob_out.find("after=await:quest:" + std::to_string(kMorrowOffer)), std::string::npos)
        << "the accepted quest never came back active";
    // The party roll: both saw its window, voted at the corpse (the next
    // sync held each vote) and saw it decided.
    for (const char* step : {"await:loot_roll", "await:loot_card", "await:loot_voted", "await:loot_resolved"}) {
        EXPECT_NE(bob_out.find(std::string("after=") + step), std::string::npos) << "Bob: " << step;
        EXPECT_NE(mira_out.find(std::string("after=") + step), std::string::npos) << "Mira: " << step;
    }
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

    ASSERT_TRUE(read_island) << why_island;
    check_island_map(island);
    ASSERT_TRUE(read_world) << why_world;
    check_sea_chart(world);

    ASSERT_TRUE(read_card) << why_card;
    // The card's "Accept Quest" and its offer's pill in the accent red
    // (0.882, 0.176, 0.224), inside the card and nowhere left of it.
    EXPECT_GT(sw_near(card, kCardX0, kCardY0, kCardX0 + 560, kCardY0 + 420, 225, 45, 57, 12), 3000) << "no quest card";
    EXPECT_LT(sw_near(card, kCardX0 - 300, kCardY0, kCardX0 - 40, kCardY0 + 300, 225, 45, 57, 12), 50);
    // Where the script pressed: the button's red around the point.
    EXPECT_GT(sw_near(card, kAcceptX - 86, kAcceptY - 17, kAcceptX - 50, kAcceptY + 17, 225, 45, 57, 12), 600)
        << "\"Accept Quest\" is not where the script pressed";

    // The quest taken: the tracker pins a second card under the guided
    // quest's, and the log lists it under the guided quest, nothing below.
    ASSERT_TRUE(read_taken) << why_taken;
    const int tracked_before = sw_bright(card, kTrackerX0, kTrackerY0, kTrackerX1, kTrackerY1);
    const int tracked_after = sw_bright(taken, kTrackerX0, kTrackerY0, kTrackerX1, kTrackerY1);
    EXPECT_GT(tracked_before, 40) << "the guided quest's tracker card";
    EXPECT_GT(tracked_after, tracked_before * 3 / 2) << "no tracker card for the quest taken";
    EXPECT_GT(sw_bright(taken, kListX0, kListRow1 + kListRowH, kListX1, kListRow1 + 2 * kListRowH), 40)
        << "the quest taken is not in the log";
    EXPECT_LT(sw_bright(taken, kListX0, kListRow1 + 2 * kListRowH, kListX1, kListRow1 + 12 * kListRowH), 5)
        << "the log lists more than the two quests";

    // Mira's roll window before she voted: the item's upgrade line in its
    // green (or the owned line's amber) inside the window, the vote
    // buttons' labels on its last line and nothing green there; nothing of
    // it above the window. After the vote: the window's last line is the
    // result, Mira's win in the green of a Need.
    ASSERT_TRUE(read_roll) << why_roll;
    const int x0r = kRollX0, x1r = kRollX0 + 430, band0 = kRollBottom - 30, band1 = kRollBottom - 6;
    const int upgrade = sw_near(roll, x0r, kRollBottom - 110, x1r, band0, 84, 235, 161, 30) +
                        sw_near(roll, x0r, kRollBottom - 110, x1r, band0, 230, 173, 77, 30);
    EXPECT_GT(upgrade, 40) << "no roll window at the lower middle";
    EXPECT_GT(sw_bright(roll, x0r, band0, x1r, band1), 40) << "no vote buttons";
    EXPECT_LT(sw_near(roll, x0r, band0, x1r, band1, 84, 235, 161, 30), 5);
    EXPECT_LT(sw_near(roll, x0r, kRollBottom - 330, x1r, kRollBottom - 130, 84, 235, 161, 30), 5);
    ASSERT_TRUE(read_won) << why_won;
    EXPECT_GT(sw_near(won, x0r, band0, x1r, band1, 84, 235, 161, 30), 40) << "no winner's line";
}

}  // namespace
}  // namespace tw
