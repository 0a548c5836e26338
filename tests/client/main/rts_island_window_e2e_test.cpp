// The command view on the player's own island through the window program:
// one run of the real tarnwick_client under Xvfb over the real
// tarnwick_server. The client goes ashore from the hub's harbour landing,
// waiting on its own state (standing, then welcomed on the island), opens the
// command view, clicks the island's worker, right-clicks the ground and
// waits for the worker to get there; then it places a foundation where its
// own preview refuses it, clicks, and sends that site anyway. The tests read
// the client's report lines.
#include "client_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/rts/rts_placement.h"

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

// Frames count from the first welcome; an await step holds them until the
// client's state allows. The worker is clicked where the command view shows
// it; the pointer then rests on the ground at the view's centre, beside the
// warrior, for the order; the foundation's site is under the bottom edge of the view, on the
// island's rim (between the tactical map and the command card).
constexpr const char* kIsleScript =
    "10:await:standing;12:teleport:4.4,0.02,78.4;14:disembark;16:await:island;"
    "20:shift_down;22:key:M;24:shift_up;26:await:unit;30:mouse_unit:0,0;32:click;"
    "34:mouse:320,180;36:wait;38:right_click;40:await:near;44:wait;"
    "46:key:B;48:place:1;50:mouse:290,348;54:wait;56:click;58:stake;60:wait;70:wait;90:wait;92:quit";

struct IsleRun {
    bool ran = false;
    test::RunResult result;
};

IsleRun* g_isle_run = nullptr;

// The report line after the n-th (from 1) step `step`; empty when none.
std::string isle_step_line(const std::string& out, const std::string& step, int nth = 1) {
    const std::string key = "[input-script] after=" + step + " ";
    size_t at = 0;
    for (int i = 0; i < nth; ++i) {
        at = out.find(key, i == 0 ? 0 : at + 1);
        if (at == std::string::npos) return {};
    }
    return out.substr(at, out.find('\n', at) - at);
}

double isle_field(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? std::nan("") : std::strtod(line.c_str() + at + name.size() + 2, nullptr);
}

// The quoted feed line, and the system line (the last field, read to the line's last quote).
std::string isle_feed(const std::string& line) {
    const size_t a = line.find(" feed=\""), b = line.find("\" system=\"");
    return a == std::string::npos || b == std::string::npos || b < a + 7 ? std::string() : line.substr(a + 7, b - a - 7);
}

std::string isle_system(const std::string& line) {
    const size_t a = line.find("\" system=\"");
    return a == std::string::npos || line.size() < a + 11 ? std::string() : line.substr(a + 10, line.size() - a - 11);
}

class ClientRtsIslandWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_isle_run = new IsleRun;
        if (std::string(TW_SERVER_BIN).empty()) return;
        const fs::path home = test::fresh_client_home("tw_client_rts_isle_");
        test::RunningServer srv;
        if (!srv.start(TW_SERVER_BIN)) return;
        const pid_t pid = test::start_client({"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--gfx-tier",
                                              "0", "--window", "640x360",
                                              "--exit-after-frames", "20000", "--target-fps", "60"},
                                             {{"TW_INPUT_SCRIPT", kIsleScript}}, home);
        g_isle_run->result = test::wait_client(pid, home, 300);
        g_isle_run->ran = true;
        fs::remove_all(home);
    }
    static void TearDownTestSuite() {
        delete g_isle_run;
        g_isle_run = nullptr;
    }
    void SetUp() override {
        if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
        ASSERT_TRUE(g_isle_run->ran) << "the server did not start";
        ASSERT_FALSE(g_isle_run->result.timed_out) << g_isle_run->result.out;
        ASSERT_EQ(g_isle_run->result.exit_code, 0) << g_isle_run->result.err;
    }
    const std::string& out() const { return g_isle_run->result.out; }
};

TEST_F(ClientRtsIslandWindow, AClickSelectsTheWorkerAndARightClickMovesIt) {
    const std::string ashore = isle_step_line(out(), "await:island");
    ASSERT_FALSE(ashore.empty()) << out();
    EXPECT_EQ(isle_field(ashore, "arena"), 14.0) << ashore;  // the personal island
    const std::string clicked = isle_step_line(out(), "click", 1);
    ASSERT_FALSE(clicked.empty()) << out();
    EXPECT_EQ(isle_field(clicked, "rts"), 1.0) << clicked;
    EXPECT_EQ(isle_field(clicked, "selected"), 1.0) << "the click on the worker selected it: " << clicked;
    const std::string ordered = isle_step_line(out(), "right_click");
    const std::string arrived = isle_step_line(out(), "await:near");
    ASSERT_FALSE(ordered.empty()) << out();
    ASSERT_FALSE(arrived.empty()) << "the worker never reached the order point: " << out();
    ASSERT_EQ(isle_field(ordered, "ground"), 1.0) << ordered;
    const double gx = isle_field(ordered, "ground_x"), gz = isle_field(ordered, "ground_z");
    const double x0 = isle_field(clicked, "unit_x"), z0 = isle_field(clicked, "unit_z");
    // Where it stands at the end of the run, long after it arrived: at the order point, not past it.
    const std::string later = isle_step_line(out(), "wait", 6);
    ASSERT_FALSE(later.empty()) << out();
    const double x1 = isle_field(later, "unit_x"), z1 = isle_field(later, "unit_z");
    const double was = std::hypot(x0 - gx, z0 - gz), now = std::hypot(x1 - gx, z1 - gz);
    EXPECT_GT(was, 4.0) << "the order point lies beside the worker: " << ordered;
    EXPECT_LE(now, 2.5) << arrived << "\n" << later;
    EXPECT_GT(std::hypot(x1 - x0, z1 - z0), 3.0) << "the worker walked " << clicked << "\n" << arrived;
    std::printf("[rts-isle] the worker went from %.2f m to %.2f m of the order point\n", was, now);
}

TEST_F(ClientRtsIslandWindow, AFoundationTheServerRefusesReadsAsTheClientShowedIt) {
    const std::string clicked = isle_step_line(out(), "click", 2);
    ASSERT_FALSE(clicked.empty()) << out();
    EXPECT_EQ(isle_field(clicked, "placing"), 1.0) << clicked;
    EXPECT_EQ(isle_field(clicked, "valid"), 0.0) << "the site under the pointer is refused by the client: " << clicked;
    const double reason = isle_field(clicked, "reason");
    ASSERT_GT(reason, 0.0) << clicked;
    const std::string label =
        rts::placement_reject_reason_label(static_cast<rts::PlacementRejectReason>(static_cast<int>(reason)));
    // The click put the client's reason on screen and sent nothing: no server line yet.
    EXPECT_EQ(isle_feed(clicked), label) << clicked;
    EXPECT_EQ(isle_system(clicked), "") << clicked;
    // The same site sent anyway: the server's refusal, shown as a system line, reads the same.
    const std::string last = isle_step_line(out(), "wait", 6);
    ASSERT_FALSE(last.empty()) << out();
    EXPECT_EQ(isle_system(last), label) << last;
    EXPECT_EQ(isle_field(last, "reason"), reason) << "the client still shows its reason: " << last;
    std::printf("[rts-isle] both sides: \"%s\"\n", label.c_str());
}

}  // namespace
}  // namespace tw
