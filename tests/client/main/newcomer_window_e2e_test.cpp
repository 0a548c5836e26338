// A newcomer's first quest, as one would play it: a solo window client (it
// starts its own server on free loopback ports and stops it at its exit) on
// a 1280 x 720 screen, filled by its 1280 x 720 window. Set down beside
// Cartographer Morrow, the warrior talks to him with a tap of G (the press
// and the release between two frames) and his card opens; the window
// system's pointer is moved onto "Accept Quest" (as a mouse moves it, no
// motion event of ours) and clicked there, and the server's next quest sync
// holds the quest. Set down beside Dockmaster Briggs, a second tap opens his
// card, and Escape closes it. L opens the quest log over the guided quest.
// Each view is captured and its pixels checked: the card with the button
// under the pointer lit, the view after the accept, Briggs's card, the view
// after Escape, and the log's steps (those the catalogue gives a text drawn,
// the long last one wrapped inside the pane, the others an empty box).
#include "client_run.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

constexpr int kNcWidth = 1280, kNcHeight = 720;
const std::string kNcScreen = std::to_string(kNcWidth) + "x" + std::to_string(kNcHeight) + "x24";
// The card, 560 x 420 and centred; "Accept Quest" (180 x 38) under Morrow's
// offer, 305 px down its inner left edge.
constexpr int kNcCardX0 = kNcWidth / 2 - 560 / 2, kNcCardY0 = kNcHeight / 2 - 420 / 2;
constexpr int kNcCardX1 = kNcCardX0 + 560, kNcCardY1 = kNcCardY0 + 420;
constexpr int kNcAcceptX0 = kNcCardX0 + 8, kNcAcceptY0 = kNcCardY0 + 305;
constexpr int kNcAcceptX1 = kNcAcceptX0 + 180, kNcAcceptY1 = kNcAcceptY0 + 38;
// The accent pill's fill, and its fill under the pointer.
constexpr int kNcAccentR = 225, kNcAccentG = 45, kNcAccentB = 57;
constexpr int kNcLitR = 242, kNcLitG = 68, kNcLitB = 80;
constexpr int kNcColourTol = 12;
// Morrow's one offer to a new warrior (the guided quest is his already).
constexpr uint32_t kNcMorrowOffer = 6;
// Where the warrior is set down to talk: the two givers' talk spots, and
// how near the server's snapshot must show it there when G is tapped.
constexpr const char* kNcMorrowSpot = "-54.4,34.6,-23.2";
constexpr double kNcMorrowX = -54.4, kNcMorrowZ = -23.2;
constexpr const char* kNcBriggsSpot = "2.8,1.4,64.7";
constexpr double kNcBriggsX = 2.8, kNcBriggsZ = 64.7;
constexpr double kNcThereM = 1.0;
// The log, 660 x 440 and centred, over the guided quest (the first entry):
// its detail pane right of the 250 px list, and the step lines' rows from
// the log's top edge. The catalogue gives steps 0, 2 and 4 a text; 1, 3 and
// 5 have none and show their box alone (the talks to Morrow and Briggs
// have done steps 0 and 1, drawn in green). Step 4's text is wrapped:
// "Broodmother" on a line of its own.
constexpr int kNcLogX0 = kNcWidth / 2 - 660 / 2, kNcLogY0 = kNcHeight / 2 - 440 / 2;
constexpr int kNcDetailX0 = kNcLogX0 + 266, kNcDetailX1 = kNcLogX0 + 636;
constexpr int kNcBoxW = 24;  // "[ ] " or "[x] " ahead of the step's text
struct NcStepRow {
    int step, y0, y1;
    bool text;
};
constexpr NcStepRow kNcStepRows[] = {{0, 155, 175, true},  {1, 190, 205, false}, {2, 211, 228, true},
                                     {3, 232, 247, false}, {4, 253, 270, true},  {5, 290, 305, false}};
constexpr int kNcWrapY0 = 270, kNcWrapY1 = 283;  // "Broodmother"

// Pixels of a step's text in a rectangle: the open steps' near-white and
// the done steps' green both carry a strong green channel, which the pane's
// dark fill and the log's grey hints lack.
constexpr int kNcTextGreenMin = 150;
int nc_text(const test::PngImage& img, int x0, int y0, int x1, int y1) {
    return test::count_pixels(img, x0, y0, x1, y1, [](const uint8_t* p) { return p[1] > kNcTextGreenMin; });
}

// The figures of the input script's report line after `step`.
std::string nc_report(const std::string& out, const std::string& step) { return test::report_step_line(out, step); }

// True while a process with this pid runs (a zombie left for init counts as gone).
bool nc_running(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno != ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

TEST(ClientNewcomerWindow, TalksWithATapAcceptsAtThePointerClosesWithEscapeAndReadsTheLog) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_newcomer_");
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    const std::string shot = (home / "newcomer.png").string();
    const std::string accept_at = std::to_string((kNcAcceptX0 + kNcAcceptX1) / 2) + "," +
                                  std::to_string((kNcAcceptY0 + kNcAcceptY1) / 2);
    const std::string quest = std::to_string(kNcMorrowOffer);
    // Captures: 1 Morrow's card, the pointer on "Accept Quest"; 2 after the
    // accept; 3 Briggs's card; 4 after Escape; 5 the quest log.
    // Each tap comes 45 frames after its set-down, for the server's
    // snapshot to show the warrior there (checked below). The run takes
    // about 300 frames; one stuck at an await ends at 1800.
    const std::string script = std::string("1:await:standing;2:teleport:") + kNcMorrowSpot +
                               ";47:key:G;48:await:quest_card;57:pointer:" + accept_at +
                               ";63:screenshot;65:system_click;66:await:quest:" + quest +
                               ";75:screenshot;77:teleport:" + kNcBriggsSpot +
                               ";122:key:G;123:await:quest_card;132:screenshot;134:key:Escape;142:screenshot;144:key:L;"
                               "157:screenshot;162:quit";
    const pid_t pid = test::start_client({"--solo", "--port", std::to_string(port), "--window",
                                          std::to_string(kNcWidth) + "x" + std::to_string(kNcHeight),
                                          "--exit-after-frames", "1800", "--target-fps", "60", "--no-world",
                                          "--screenshot", shot},
                                         {{"TW_INPUT_SCRIPT", script}}, home, "", kNcScreen);
    ASSERT_GT(pid, 0);
    const test::RunResult r = test::wait_client(pid, home, 90);
    // The server the client started, stopped with it; stopped here by its
    // id when the client left it behind (a failure then).
    const auto session = test::line_figures(r.out, "[session] ");
    const pid_t server_pid =
        session.count("local_server_pid") ? static_cast<pid_t>(std::atol(session.at("local_server_pid").c_str())) : -1;
    bool server_left = false;
    if (server_pid > 0) {
        const int64_t end = test::now_ms() + 10000;
        while (nc_running(server_pid) && test::now_ms() < end) ::usleep(20000);
        server_left = nc_running(server_pid);
        if (server_left) ::kill(server_pid, SIGKILL);
    }
    constexpr int kShots = 5;
    test::PngImage img[kShots];
    std::string why;
    bool read_all = true;
    const fs::path kept = fs::path(TW_WORLD_SHOTS_DIR) / "newcomer";
    fs::create_directories(kept);
    for (int i = 0; i < kShots; ++i) {
        const std::string name = "newcomer_" + std::to_string(i + 1) + ".png";
        std::string w;
        if (!test::read_stored_png(test::read_whole_file((home / name).string()), img[i], w)) {
            read_all = false;
            why += name + ": " + w + "; ";
        } else {
            fs::copy_file(home / name, kept / name, fs::copy_options::overwrite_existing);
        }
    }
    fs::remove_all(home);
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, script) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("[feed] Started local Arena Server on UDP " + std::to_string(port)), std::string::npos)
        << r.out;
    ASSERT_GT(server_pid, 0) << r.out;
    EXPECT_FALSE(server_left) << "the solo server outlived its client";
    EXPECT_NE(r.out.find("after=await:quest:" + quest), std::string::npos)
        << "\"Accept Quest\" clicked at the pointer took no quest: " << test::script_stuck_at(r.out, script);
    ASSERT_TRUE(read_all) << why << "\n" << test::script_stuck_at(r.out, script) << "\n" << r.out;
    for (const test::PngImage& i : img) {
        ASSERT_EQ(i.width, kNcWidth);
        ASSERT_EQ(i.height, kNcHeight);
    }

    // The taps of G were made where the warrior had been set down (the
    // report lines after them, two taps of "key:G": the first and the second).
    const size_t first_tap = r.out.find("[input-script] after=key:G ");
    const size_t second_tap = first_tap == std::string::npos ? first_tap : r.out.find("[input-script] after=key:G ", first_tap + 1);
    ASSERT_NE(second_tap, std::string::npos) << r.out;
    const std::string tap1 = r.out.substr(first_tap, r.out.find('\n', first_tap) - first_tap);
    const std::string tap2 = r.out.substr(second_tap, r.out.find('\n', second_tap) - second_tap);
    EXPECT_LT(std::hypot(test::report_field(tap1, "pos_x") - kNcMorrowX, test::report_field(tap1, "pos_z") - kNcMorrowZ),
              kNcThereM)
        << tap1;
    EXPECT_LT(std::hypot(test::report_field(tap2, "pos_x") - kNcBriggsX, test::report_field(tap2, "pos_z") - kNcBriggsZ),
              kNcThereM)
        << tap2;

    // 1. Morrow's card, opened by the tap: "Accept Quest" lit under the
    // window system's pointer (the interface follows it), not in its
    // plain accent fill.
    const int lit = test::count_near_colour(img[0], kNcAcceptX0, kNcAcceptY0, kNcAcceptX1, kNcAcceptY1, kNcLitR,
                                            kNcLitG, kNcLitB, kNcColourTol);
    const int plain = test::count_near_colour(img[0], kNcAcceptX0, kNcAcceptY0, kNcAcceptX1, kNcAcceptY1, kNcAccentR,
                                              kNcAccentG, kNcAccentB, kNcColourTol);
    EXPECT_GT(lit, 2000) << "the pointer is not over \"Accept Quest\"";
    EXPECT_LT(plain, 200) << "the interface did not follow the pointer";
    // 2. After the click the card is gone and the pointer captured again for the game.
    const auto accent_on_card = [](const test::PngImage& i) {
        return test::count_near_colour(i, kNcCardX0, kNcCardY0, kNcCardX1, kNcCardY1, kNcAccentR, kNcAccentG,
                                       kNcAccentB, kNcColourTol) +
               test::count_near_colour(i, kNcCardX0, kNcCardY0, kNcCardX1, kNcCardY1, kNcLitR, kNcLitG, kNcLitB,
                                       kNcColourTol);
    };
    EXPECT_LT(accent_on_card(img[1]), 50) << "the card stayed up after \"Accept Quest\"";
    EXPECT_EQ(test::report_field(nc_report(r.out, "await:quest:" + quest), "locked"), 1.0) << r.out;
    // 3. Briggs's card, opened by a second tap: its pill and its accept
    // button in the accent red; 4. gone after Escape, the pointer captured.
    EXPECT_GT(accent_on_card(img[2]), 2500) << "Briggs's card did not open";
    EXPECT_LT(accent_on_card(img[3]), 50) << "Escape left Briggs's card up";
    EXPECT_EQ(test::report_field(nc_report(r.out, "key:Escape"), "locked"), 1.0) << r.out;
    // 5. The log's steps: those with a text drawn past their box, the
    // wrapped end of step 4 on its own line and nothing past the pane's
    // edge, and the steps without one only their box.
    const test::PngImage& log = img[4];
    for (const NcStepRow& s : kNcStepRows) {
        const int y0 = kNcLogY0 + s.y0, y1 = kNcLogY0 + s.y1;
        const int text = nc_text(log, kNcDetailX0 + kNcBoxW, y0, kNcDetailX1, y1);
        const int box = nc_text(log, kNcDetailX0, y0, kNcDetailX0 + kNcBoxW, y1);
        EXPECT_GT(box, 10) << "step " << s.step << " has no box";
        if (s.text) {
            EXPECT_GT(text, 60) << "step " << s.step << "'s text is not drawn";
        } else {
            EXPECT_LT(text, 5) << "step " << s.step << " has no text in the catalogue, yet something is drawn";
        }
    }
    const int wrapped = nc_text(log, kNcDetailX0 + kNcBoxW, kNcLogY0 + kNcWrapY0, kNcDetailX0 + 120,
                                  kNcLogY0 + kNcWrapY1);
    const int past = nc_text(log, kNcDetailX1, kNcLogY0 + kNcStepRows[4].y0, kNcLogX0 + 660, kNcLogY0 + kNcWrapY1);
    EXPECT_GT(wrapped, 60) << "\"Broodmother\" is not wrapped onto its own line";
    EXPECT_LT(past, 5) << "step 4's text runs past its pane";
}

}  // namespace
}  // namespace tw
