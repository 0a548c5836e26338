// A window client joined to a real server at 1280 x 720, three pictures of
// the quest windows: beside Cartographer Morrow the interact key opens his
// card over his offer, each reward button pictured with its item's icon;
// one Escape closes the card; on his card again "Accept Quest" takes his
// offer; the quest log then shows the guided quest's
// steps, the long last objective wrapped inside its pane, and the rewards'
// pictures under the rewards line.
#include "client_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

constexpr int kQwWidth = 1280, kQwHeight = 720;
// The card, 560 x 420 and centred: its two reward buttons side by side
// (244 x 62, 10 apart) under the offer's texts, each picture 6 to 56 px
// inside its button; "Accept Quest" in the accent red under them.
constexpr int kQwCardX0 = kQwWidth / 2 - 560 / 2, kQwCardY0 = kQwHeight / 2 - 420 / 2;
constexpr int kQwRewardX0 = kQwCardX0 + 8, kQwRewardY0 = kQwCardY0 + 231, kQwRewardPitch = 244 + 10;
constexpr int kQwAcceptX0 = kQwCardX0 + 8, kQwAcceptY0 = kQwCardY0 + 305;
const std::string kQwAccept = std::to_string(kQwAcceptX0 + 90) + "," + std::to_string(kQwAcceptY0 + 19);
// Morrow's one offer to a new warrior (the guided quest is his already).
constexpr uint32_t kQwMorrowOffer = 6;
// The log, 660 x 440 and centred: its detail pane right of the 250 px list.
constexpr int kQwLogX0 = kQwWidth / 2 - 660 / 2, kQwLogY0 = kQwHeight / 2 - 440 / 2;
constexpr int kQwDetailX0 = kQwLogX0 + 266, kQwDetailX1 = kQwLogX0 + 636;

// Pixels of a rectangle that stand apart from `base` (the plain fill under
// them) by more than `tol` summed over the three channels.
int qw_apart(const test::PngImage& img, int x0, int y0, int x1, int y1, const uint8_t* base, int tol) {
    return test::count_pixels(img, x0, y0, x1, y1, [=](const uint8_t* p) {
        return std::abs(p[0] - base[0]) + std::abs(p[1] - base[1]) + std::abs(p[2] - base[2]) > tol;
    });
}

// Bright pixels (text) in a rectangle.
int qw_bright(const test::PngImage& img, int x0, int y0, int x1, int y1) {
    return test::count_pixels(img, x0, y0, x1, y1, [](const uint8_t* p) { return p[0] + p[1] + p[2] > 420; });
}

TEST(ClientQuestWindows, TheCardPicturesItsRewardsAndTheLogShowsTheSteps) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_quests_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const std::string shot = (home / "quest.png").string();
    // Beside Morrow the interact key talks to him (the guided quest's first
    // step) and his card opens over his offer: a picture; Escape, another;
    // his card again, "Accept Quest" pressed (a press and a release two
// frames apart) and the quest active in the server's next sync; then the
// quest log's key, a third.
    const test::RunResult r = test::run_client(
        {"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--window", "1280x720", "--exit-after-frames",
         "3000", "--target-fps", "60", "--no-world", "--screenshot", shot},
        {{"TW_INPUT_SCRIPT", "1:await:standing;2:teleport:-54.4,34.6,-23.2;20:key:G;21:await:quest_card;40:screenshot;"
                             "45:key:Escape;55:screenshot;60:key:G;61:await:quest_card;70:mouse:" + kQwAccept +
                                 ";72:mouse_down;74:mouse_up;75:await:quest:" + std::to_string(kQwMorrowOffer) +
                                 ";80:key:L;95:screenshot;100:quit"}},
        home);
    test::PngImage card, closed, log;
    std::string why_card, why_closed, why_log;
    const bool read_card = test::read_stored_png(test::read_whole_file((home / "quest_1.png").string()), card, why_card);
    const bool read_closed =
        test::read_stored_png(test::read_whole_file((home / "quest_2.png").string()), closed, why_closed);
    const bool read_log = test::read_stored_png(test::read_whole_file((home / "quest_3.png").string()), log, why_log);
    if (const char* keep = std::getenv("TW_KEEP_HUD_SHOTS"); keep != nullptr && *keep != 0) {
        for (const char* f : {"quest_1.png", "quest_2.png", "quest_3.png"})
            fs::copy_file(home / f, fs::path(keep) / f, fs::copy_options::overwrite_existing);
    }
    fs::remove_all(home);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("after=await:quest_card"), std::string::npos) << "Morrow's card never opened";
    EXPECT_NE(r.out.find("after=await:quest:" + std::to_string(kQwMorrowOffer)), std::string::npos)
        << "\"Accept Quest\" took no quest";
    ASSERT_TRUE(read_card && read_closed && read_log) << why_card << why_closed << why_log << "\n" << r.out;
    ASSERT_EQ(card.width, kQwWidth);
    ASSERT_EQ(card.height, kQwHeight);

    // 1. Each reward's picture stands out of its button's plain fill, which
    // the strip between the picture and the name keeps.
    for (int i = 0; i < 2; ++i) {
        const int x0 = kQwRewardX0 + i * kQwRewardPitch, y0 = kQwRewardY0;
        const uint8_t* fill = card.at(x0 + 60, y0 + 50);
        EXPECT_GT(qw_apart(card, x0 + 6, y0 + 6, x0 + 56, y0 + 56, fill, 60), 250) << "reward " << i << " has no picture";
    }
    // 2. The accent red of "Accept Quest" is on the card, and gone after Escape.
    const int red_open = test::count_near_colour(card, kQwAcceptX0, kQwAcceptY0, kQwAcceptX0 + 180, kQwAcceptY0 + 38,
                                                 225, 45, 57, 24);
    const int red_closed = test::count_near_colour(closed, kQwAcceptX0, kQwAcceptY0, kQwAcceptX0 + 180,
                                                   kQwAcceptY0 + 38, 225, 45, 57, 24);
    EXPECT_GT(red_open, 2000) << "the card's accept button";
    EXPECT_LT(red_closed, 50) << "Escape left the card up";
    // 3. The log's detail pane: the guided quest's six step lines, the
    // first and the fifth each wrapped onto a second line ("[G]",
    // "Broodmother" under "[ ] Enter the Silk-Bound Ossuary & Slay
    // Skitter-Maw,"), then the rewards line in gold two lines lower than
    // unwrapped steps would put it, and the two pictures under it.
    EXPECT_GT(qw_bright(log, kQwDetailX0 + 20, kQwLogY0 + 272, kQwDetailX0 + 90, kQwLogY0 + 284), 40)
        << "the last objective's end, wrapped";
    const int gold = test::count_near_colour(log, kQwDetailX0, kQwLogY0 + 314, kQwDetailX1, kQwLogY0 + 336, 250,
                                             209, 76, 30);
    EXPECT_GT(gold, 40) << "the rewards line under the wrapped steps";
    const uint8_t* pane = log.at(kQwDetailX1 - 40, kQwLogY0 + 360);
    EXPECT_GT(qw_apart(log, kQwDetailX0, kQwLogY0 + 336, kQwDetailX0 + 110, kQwLogY0 + 392, pane, 60), 300)
        << "the rewards' pictures";
}

}  // namespace
}  // namespace tw
