// End-to-end: the real tarnwick_client under a virtual X server joins a real
// tarnwick_server; window events queued through SDL's event queue (the
// TW_INPUT_SCRIPT hook) hold forward, attack with a click and open and close
// the windows with F1, I, M and Escape, sheathe with X and take up a hotbar
// weapon with 5. The server's own snapshots show the warrior walking while
// forward is held, the weapons sheathed and the hotbar weapon drawn.
#include "client_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

// The "[input-script] after=..." lines in order, each as key=value figures.
std::vector<std::map<std::string, std::string>> script_reports(const std::string& out) {
    std::vector<std::map<std::string, std::string>> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("[input-script] ", 0) != 0) continue;
        std::map<std::string, std::string> m;
        std::istringstream words(line.substr(15));
        std::string w;
        while (words >> w) {
            const size_t eq = w.find('=');
            if (eq != std::string::npos) m[w.substr(0, eq)] = w.substr(eq + 1);
        }
        lines.push_back(m);
    }
    return lines;
}

TEST(ClientInputE2E, KeysAndClicksReachTheServerAndTheWindows) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_input_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const std::string script =
        "30:click;40:key_down:W;160:key_up:W;180:click;200:key:F1;215:key:I;230:key:F1;245:key:F1;260:key:I;"
        "275:key:Escape;290:key:M;305:key:Escape;320:key:Escape;335:key:Escape;350:key:X;380:key:5;410:wait";
    const test::RunResult r =
        test::run_client({"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--exit-after-frames", "600",
                          "--target-fps", "60", "--no-world"},
                         {{"TW_INPUT_SCRIPT", script}}, home);
    fs::remove_all(home);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto reports = script_reports(r.out);
    ASSERT_EQ(reports.size(), 18u) << r.out;  // one per step and the closing line
    auto at = [&](size_t i, const char* key) { return reports[i].count(key) ? reports[i].at(key) : std::string("?"); };
    // The click captures the pointer; W then holds forward.
    EXPECT_EQ(at(0, "locked"), "1") << r.out;
    EXPECT_EQ(at(1, "after"), "key_down:W");
    EXPECT_EQ(at(1, "forward"), "1") << r.out;
    // The input message sent right after the press carried forward ...
    EXPECT_EQ(at(17, "forward_first_seq"), at(1, "next_seq")) << r.out;
    // ... and the server walked the warrior for the two seconds it was held.
    const double dx = std::atof(at(2, "pos_x").c_str()) - std::atof(at(1, "pos_x").c_str());
    const double dz = std::atof(at(2, "pos_z").c_str()) - std::atof(at(1, "pos_z").c_str());
    EXPECT_GT(std::hypot(dx, dz), 1.0) << r.out;
    EXPECT_EQ(at(2, "forward"), "0");
    // A click with the pointer captured is a slash, carried by an input message.
    EXPECT_EQ(at(3, "attack_request"), "1") << r.out;
    EXPECT_GE(std::atoi(at(17, "attacks_sent").c_str()), 1) << r.out;
    // The server started the swing: its snapshot shows the warrior out of
    // the ready phase (0) a third of a second later, and ready before the click.
    EXPECT_EQ(at(3, "phase"), "0") << r.out;
    EXPECT_NE(at(4, "phase"), "0") << r.out;
    // F1 opens the tome on the controls, I switches to the character page,
    // F1 goes back to the controls, F1 again closes it. M opens the map and
    // the Escape after it closes the map; the next Escape opens the tome and
    // the one after that closes it.
    struct Want {
        size_t step;
        const char* tome;
        const char* tab;
        const char* map;
    };
    for (const Want& w : {Want{4, "1", "0", "0"}, Want{5, "1", "1", "0"}, Want{6, "1", "0", "0"}, Want{7, "0", "0", "0"},
                          Want{8, "1", "1", "0"}, Want{9, "0", "1", "0"}, Want{10, "0", "1", "1"}, Want{11, "0", "1", "0"},
                          Want{12, "1", "0", "0"}, Want{13, "0", "0", "0"}}) {
        EXPECT_EQ(at(w.step, "tome"), w.tome) << "step " << w.step << " " << at(w.step, "after") << "\n" << r.out;
        if (std::string(w.tome) == "1") { EXPECT_EQ(at(w.step, "tab"), w.tab) << "step " << w.step; }
        EXPECT_EQ(at(w.step, "map"), w.map) << "step " << w.step;
    }
    // Closing a window hands the pointer back to the game.
    EXPECT_EQ(at(7, "locked"), "1") << r.out;
    EXPECT_EQ(at(4, "locked"), "0") << r.out;
    // X (ToggleSheathe) reaches the server as the sheathe byte: the server's
    // snapshot a half second later shows the drawn weapons sheathed.
    EXPECT_EQ(at(13, "sheathed"), "0") << r.out;
    EXPECT_EQ(at(14, "after"), "key:X");
    EXPECT_EQ(at(15, "sheathed"), "1") << r.out;
    // 5 uses hotbar entry 4 (the default hotbar's skirmish shortbow): the
    // server takes it up and draws it.
    EXPECT_EQ(at(15, "after"), "key:5");
    EXPECT_NE(at(15, "weapon"), "13") << r.out;
    EXPECT_EQ(at(16, "weapon"), "13") << r.out;
    EXPECT_EQ(at(16, "sheathed"), "0") << r.out;
}

// At 5 frames a second a tap of W lands between two frames, its press and
// its release together: an input message still carries forward, once.
TEST(ClientInputE2E, AKeyTappedBetweenFramesReachesTheServerAtALowFrameRate) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_tap_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const test::RunResult r =
        test::run_client({"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--exit-after-frames", "200",
                          "--target-fps", "5", "--no-world"},
                         {{"TW_INPUT_SCRIPT", "5:click;10:key:W;14:wait;16:quit"}}, home);
    fs::remove_all(home);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const size_t done = r.out.find("[input-script] done ");
    ASSERT_NE(done, std::string::npos) << r.out;
    const size_t f = r.out.find("forward_first_seq=", done);
    ASSERT_NE(f, std::string::npos) << r.out;
    EXPECT_GT(std::atoll(r.out.c_str() + f + std::strlen("forward_first_seq=")), 0) << "no message carried the tap\n"
                                                                                    << r.out;
}

}  // namespace
}  // namespace tw
