// The command view on the player's own island through the window program:
// one run of the real tarnwick_client under Xvfb over the real
// tarnwick_server. The client goes ashore from the hub's harbour landing,
// waiting on its own state (standing, then welcomed on the island), opens the
// command view, clicks the island's worker, right-clicks the ground and
// waits for the worker to get there; then it places a foundation where its
// own preview refuses it, clicks, and sends that site anyway; last it rolls
// the wheel up twice. The tests read the client's report lines and four world
// captures of the command view (the worker idle, then where the order took
// it, then the view before and after the wheel), each with and without
// warriors.
#include "client_run.h"
#include "support/png_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "client/rts/rts_placement.h"
#include "client/rts/rts_view.h"

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

// Frames count from the first welcome; an await step holds them until the
// client's state allows. The worker is clicked where the command view shows
// it; the pointer then rests on the landing's ground left of the warrior (who
// stands at the view's centre), for the order; the foundation's site is under the bottom edge of the view, on the
// island's rim (between the tactical map and the command card).
constexpr const char* kIsleScript =
    "10:await:standing;12:teleport:4.4,0.02,78.4;14:disembark;16:await:island;"
    "20:shift_down;22:key:M;24:shift_up;26:await:unit;30:mouse_unit:0,0;31:capture;32:click;"
    "34:mouse:283,165;36:wait;38:right_click;40:await:near;52:capture;54:wait;"
    "56:key:B;58:place:1;60:mouse:290,348;64:wait;65:capture;66:click;68:stake;70:wait;80:wait;100:wait;"
    "101:mouse:320,180;102:right_click;103:capture;104:wheel_up;105:wheel_up;106:wait;110:capture;112:quit";

// The captures: the worker idle before the order, then at the order point,
// a dozen frames after it arrived (the drawn worker trails the newest
// snapshot by the playout delay); the forge's ghost on the refused site of
// the island's rim; then, placing given up with a right click (the ghost
// would stand before the warriors), the view with the pointer at rest in
// its middle, before and after two wheel steps up.
// The run is given one capture time more than it takes, since it would end
// after its last one.
constexpr int kIsleCaptures = 5;
// A pixel the warriors changed (any channel), and the square around a unit's
// reported screen point in which its pixels are looked for.
constexpr int kIsleWarriorDelta = 24;
constexpr int kIsleUnitHalfBox_px = 14;
// The far worker is a few pixels tall and its held weapon a thin hilt and
// blade, so a handful of changed pixels marks it.
constexpr int kIsleMinUnitPixels = 3;

struct IsleRun {
    bool ran = false;
    test::RunResult result;
    test::PngImage drawn[kIsleCaptures], empty[kIsleCaptures];
    std::string capture_error;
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

// Pixels of the square around (cx, cy) that the warriors changed.
int isle_unit_pixels(const test::PngImage& drawn, const test::PngImage& empty, double cx, double cy,
                     int half_box = kIsleUnitHalfBox_px) {
    int n = 0;
    const int x0 = static_cast<int>(cx) - half_box, y0 = static_cast<int>(cy) - half_box;
    for (int y = std::max(y0, 0); y < std::min(y0 + 2 * half_box, drawn.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x0 + 2 * half_box, drawn.width); ++x) {
            bool changed = false;
            for (int c = 0; c < 3; ++c) changed = changed || std::abs(drawn.at(x, y)[c] - empty.at(x, y)[c]) > kIsleWarriorDelta;
            n += changed ? 1 : 0;
        }
    return n;
}

// Pixels of the whole picture that the warriors changed.
int isle_warrior_pixels(const test::PngImage& drawn, const test::PngImage& empty) {
    return isle_unit_pixels(drawn, empty, drawn.width / 2.0, drawn.height / 2.0, std::max(drawn.width, drawn.height));
}

// Reads the captures and keeps them as artefacts; a missing one is noted.
void keep_isle_captures(const fs::path& shots) {
    std::error_code ec;
    fs::create_directories(TW_WORLD_SHOTS_DIR, ec);
    for (int i = 0; i < kIsleCaptures; ++i)
        for (const bool empty : {false, true}) {
            const std::string name = "world_" + std::to_string(i) + (empty ? "_empty" : "") + ".png";
            test::PngImage& img = empty ? g_isle_run->empty[i] : g_isle_run->drawn[i];
            std::string why;
            if (!test::read_stored_png(test::read_whole_file((shots / name).string()), img, why))
                g_isle_run->capture_error += name + ": " + why + "\n";
            fs::copy_file(shots / name, fs::path(TW_WORLD_SHOTS_DIR) / ("rts_isle_" + name),
                          fs::copy_options::overwrite_existing, ec);
        }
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
                                              "0", "--window", "640x360", "--capture-at", "900,901,902,903,904,905",
                                              "--exit-after-frames", "20000", "--target-fps", "60"},
                                             {{"TW_INPUT_SCRIPT", kIsleScript}}, home);
        g_isle_run->result = test::wait_client(pid, home, 300);
        g_isle_run->ran = true;
        keep_isle_captures(home / ".tarnwick" / "screenshots");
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

// The command view looks down on the island: after the order the worker's
// pixels stand out of the capture without warriors where the view reports
// it, a place where the capture before the order showed no warrior. (Before
// the order it stands in the courtyard, behind the courtyard's south wall as
// seen from the view.)
TEST_F(ClientRtsIslandWindow, TheCommandViewShowsTheWorkerAtTheOrderPoint) {
    ASSERT_EQ(g_isle_run->capture_error, "") << out();
    const std::string moved = isle_step_line(out(), "capture", 2);
    ASSERT_FALSE(moved.empty()) << out();
    const double x = isle_field(moved, "unit_px"), y = isle_field(moved, "unit_py");
    ASSERT_GE(x, 0.0) << "the worker is on screen: " << moved;
    const test::PngImage* d = g_isle_run->drawn;
    const test::PngImage* e = g_isle_run->empty;
    const int after = isle_unit_pixels(d[1], e[1], x, y), before = isle_unit_pixels(d[0], e[0], x, y);
    EXPECT_GE(after, kIsleMinUnitPixels) << "the worker drawn at the order point: " << moved;
    EXPECT_LT(before, kIsleMinUnitPixels / 3) << "no warrior there before the order";
    std::printf("[rts-isle] worker pixels at the order point: %d after the order, %d before\n", after, before);
}

// Pixels of the picture in the ghost's refused red (0.98, 0.20, 0.22 times
// its pulse, shade and the night's light): red at least three times green
// and blue, and not black.
constexpr int kIsleGhostRedMin = 28, kIsleGhostRedOverOthers = 3;
constexpr int kIsleMinGhostPixels = 600;
int isle_ghost_red_pixels(const test::PngImage& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const auto px = img.at(x, y);
            const int r = px[0], g = px[1], b = px[2];
            n += r >= kIsleGhostRedMin && r >= kIsleGhostRedOverOthers * g && r >= kIsleGhostRedOverOthers * b ? 1 : 0;
        }
    return n;
}

// Placing the forge on a site the client refuses: its ghost, the forge's
// own mesh in red, stands under the pointer on the island's rim, where the
// view before placing showed no such red.
TEST_F(ClientRtsIslandWindow, TheRefusedForgeGhostStandsRedUnderThePointer) {
    ASSERT_EQ(g_isle_run->capture_error, "") << out();
    const std::string placing = isle_step_line(out(), "capture", 3);
    ASSERT_FALSE(placing.empty()) << out();
    EXPECT_EQ(isle_field(placing, "placing"), 1.0) << placing;
    EXPECT_EQ(isle_field(placing, "valid"), 0.0) << placing;
    const int ghost = isle_ghost_red_pixels(g_isle_run->drawn[2]);
    const int before = isle_ghost_red_pixels(g_isle_run->drawn[1]);
    EXPECT_GE(ghost, kIsleMinGhostPixels) << placing;
    EXPECT_GT(ghost, before + kIsleMinGhostPixels) << "red pixels " << before << " before placing";
    std::printf("[rts-isle] refused ghost: %d red pixels, %d before placing\n", ghost, before);
}

// Pixels of a capture brighter than the night's ground: the island's lit
// walls and torches, which fill more of the picture from closer. (The
// warriors are a few pixels at this distance and the worker walks on its
// own between the captures, so their count is printed, not held to.)
constexpr int kIsleLitLumaMin = 40;
constexpr int kIsleMinLitPixels = 600;
int isle_lit_pixels(const test::PngImage& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const auto px = img.at(x, y);
            n += (299 * px[0] + 587 * px[1] + 114 * px[2]) / 1000 > kIsleLitLumaMin ? 1 : 0;
        }
    return n;
}

// The wheel brings the command view closer: two steps up take the rig's
// distance 3.5 m in each, and the island drawn fills more of the picture.
TEST_F(ClientRtsIslandWindow, TheWheelBringsTheCommandViewCloser) {
    ASSERT_EQ(g_isle_run->capture_error, "") << out();
    const std::string far = isle_step_line(out(), "capture", 4), near = isle_step_line(out(), "capture", 5);
    ASSERT_FALSE(far.empty()) << out();
    ASSERT_FALSE(near.empty()) << out();
    EXPECT_EQ(isle_field(far, "rts"), 1.0) << far;
    const double d0 = isle_field(far, "rig_d"), d1 = isle_field(near, "rig_d");
    EXPECT_NEAR(d1, d0 - 2.0 * kRtsDistancePerScroll_m, 0.01) << far << "\n" << near;
    const test::PngImage* d = g_isle_run->drawn;
    const test::PngImage* e = g_isle_run->empty;
    const int lit_far = isle_lit_pixels(e[3]), lit_near = isle_lit_pixels(e[4]);
    EXPECT_GE(lit_far, kIsleMinLitPixels) << far;
    EXPECT_GT(lit_near, lit_far + lit_far / 4) << "the island drawn larger from closer: " << near;
    const int before = isle_warrior_pixels(d[3], e[3]), after = isle_warrior_pixels(d[4], e[4]);
    std::printf("[rts-isle] rig %.2f m -> %.2f m; lit pixels %d -> %d; warrior pixels %d -> %d\n", d0, d1, lit_far,
                lit_near, before, after);
}

}  // namespace
}  // namespace tw
