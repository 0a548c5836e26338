// End-to-end: the real client joins a real server with bots (under a virtual
// X server when there is no display). Its first capture comes once the world
// is ready (the camera settled behind the warrior risen at its spawn, another
// warrior drawn); the walk script starts there, and the second capture shows
// the server's world at least a second later. Both show the hub: sky above,
// ground below, and the warriors' pixels, found against a drawing of the same
// frame without the warriors, which moved between the two. The pictures are
// kept in <build>/world_shots. The run ends once the second is written.
#include "client/render/render_pipeline.h"
#include "client_run.h"
#include "support/png_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_WORLD_SHOTS_DIR
#define TW_WORLD_SHOTS_DIR "world_shots"
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 480, kHeight = 270;
constexpr int kWarriorChannelDelta = 24;    // a pixel the warriors changed, in any channel
constexpr int kMinWarriorPixels = 60;
constexpr int kMinMovedPixels = 20;
constexpr double kMinWalk_m = 0.5;
// A frame sends at most three input ticks (kMaxInputTicksPerFrame), so a
// window starved to a frame a second or slower (the sanitizer build on a
// loaded machine) walks only centimetres between the captures: below this
// many frames of the walk the warrior need only have moved.
constexpr long kFramesToJudgeTheWalk = 10;
constexpr double kMinStep_m = 0.01;
constexpr double kMinGroundGreen = 4.0;  // the ground band's green over its blue
constexpr int kFramesToHearTheWalk = 15;  // five frames a second over the three seconds walked
constexpr long kCaptureSpacing_ticks = 60; // a second of the server's time
constexpr long kSettledFrames = 2;         // world frames in a row with the camera behind the risen warrior
constexpr double kAboveTheSea_m = 0.0;   // a warrior swimming in the sea floats at about -1.2 m

struct Mean {
    double r = 0, g = 0, b = 0;
};

// The mean colour of rows [y0, y1).
Mean band(const test::PngImage& img, int y0, int y1) {
    Mean m;
    double n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            m.r += p[0], m.g += p[1], m.b += p[2], n += 1;
        }
    m.r /= n, m.g /= n, m.b /= n;
    return m;
}

std::vector<uint8_t> warrior_mask(const test::PngImage& drawn, const test::PngImage& empty) {
    std::vector<uint8_t> mask(static_cast<size_t>(drawn.width * drawn.height), 0);
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            const uint8_t* a = drawn.at(x, y);
            const uint8_t* b = empty.at(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(a[c] - b[c]) > kWarriorChannelDelta) mask[static_cast<size_t>(y * drawn.width + x)] = 1;
        }
    return mask;
}

int count(const std::vector<uint8_t>& m) {
    int n = 0;
    for (uint8_t v : m) n += v;
    return n;
}

bool load(const fs::path& p, test::PngImage& img, std::string& why) {
    return test::read_stored_png(test::read_whole_file(p.string()), img, why);
}

// "local=x,y,z" of the capture line naming `file`.
bool local_position(const std::string& out, const std::string& file, double xyz[3]) {
    const size_t at = out.find("/" + file + " ");
    if (at == std::string::npos) return false;
    const size_t l = out.find("local=", at);
    return l != std::string::npos && std::sscanf(out.c_str() + l, "local=%lf,%lf,%lf", &xyz[0], &xyz[1], &xyz[2]) == 3;
}

// The whole number after "<key>=" on the capture line naming `file`, or -1.
long capture_figure(const std::string& out, const std::string& file, const std::string& key) {
    const size_t at = out.find("/" + file + " ");
    if (at == std::string::npos) return -1;
    const size_t end = out.find('\n', at);
    const size_t k = out.find(" " + key + "=", at);
    if (k == std::string::npos || k > end) return -1;
    return std::strtol(out.c_str() + k + key.size() + 2, nullptr, 10);
}

// The hub run walks for 20 s of frames; under the sanitizer on two loaded
// cores its frames take seconds each, so it may take five minutes.
constexpr int kHubRunTimeout_s = 300;

TEST(WorldFrame, TheHubFromTheClientsCameraWithWarriorsThatMove) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_world_frame_");
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 8, std::to_string(kWidth) + "x" + std::to_string(kHeight),
        {"--script", "walk", "--script-seconds", "20", "--capture-at", "3,6", "--exit-after-frames", "1200",
         "--target-fps", "60"},
        home, {{"TW_STARTUP_STEPS", "1"}}, kHubRunTimeout_s);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Keep the pictures as artefacts.
    const fs::path shots = home / ".tarnwick" / "screenshots";
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    for (const char* f : {"world_0.png", "world_0_empty.png", "world_1.png", "world_1_empty.png"}) {
        std::error_code ec;
        fs::copy_file(shots / f, fs::path(TW_WORLD_SHOTS_DIR) / f, fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << f << ": " << ec.message() << "\n" << r.out << r.err;
    }
    test::PngImage drawn[2], empty[2];
    std::string why;
    bool open_view[2] = {false, false};
    std::string views;
    for (int i = 0; i < 2; ++i) {
        const std::string n = "world_" + std::to_string(i);
        ASSERT_TRUE(load(shots / (n + ".png"), drawn[i], why)) << why;
        ASSERT_TRUE(load(shots / (n + "_empty.png"), empty[i], why)) << why;
        ASSERT_EQ(drawn[i].width, kWidth);
        ASSERT_EQ(drawn[i].height, kHeight);
        // Sky above: a blue-grey band over a green ground band.
        const Mean sky = band(drawn[i], 0, kHeight / 10);
        const Mean ground = band(drawn[i], kHeight - kHeight / 10, kHeight);
        open_view[i] = sky.b >= sky.g && sky.b > sky.r && ground.g > ground.r && ground.g - ground.b > kMinGroundGreen;
        views += n + ": sky " + std::to_string(sky.r) + "," + std::to_string(sky.g) + "," + std::to_string(sky.b) +
                 " ground " + std::to_string(ground.r) + "," + std::to_string(ground.g) + "," +
                 std::to_string(ground.b) + "\n";
    }
    EXPECT_TRUE(open_view[0]) << views;
    EXPECT_TRUE(open_view[1]) << views;
    // The second picture is of the world a second of server time later,
    // however slowly the frames came; the first waited for a settled world.
    const long tick0 = capture_figure(r.out, "world_0.png", "tick"), tick1 = capture_figure(r.out, "world_1.png", "tick");
    ASSERT_GE(tick0, 0) << r.out;
    EXPECT_GE(tick1 - tick0, kCaptureSpacing_ticks) << r.out;
    EXPECT_GE(capture_figure(r.out, "world_0.png", "ready_frames"), kSettledFrames) << r.out;
    // A warrior in view, and it moved in the second between the two.
    const std::vector<uint8_t> m0 = warrior_mask(drawn[0], empty[0]), m1 = warrior_mask(drawn[1], empty[1]);
    EXPECT_GE(count(m0), kMinWarriorPixels);
    EXPECT_GE(count(m1), kMinWarriorPixels);
    int moved = 0;
    for (size_t i = 0; i < m0.size(); ++i) moved += m0[i] != m1[i];
    EXPECT_GE(moved, kMinMovedPixels);
    double p0[3], p1[3];
    ASSERT_TRUE(local_position(r.out, "world_0.png", p0)) << r.out;
    ASSERT_TRUE(local_position(r.out, "world_1.png", p1)) << r.out;
    const long walk_frames = capture_figure(r.out, "world_1.png", "frame") - capture_figure(r.out, "world_0.png", "frame");
    const double walked = std::hypot(p1[0] - p0[0], p1[2] - p0[2]);
    if (walk_frames >= kFramesToJudgeTheWalk) {
        EXPECT_GT(walked, kMinWalk_m) << r.out;
    } else {
        EXPECT_GT(walked, kMinStep_m) << r.out;
        std::printf("[note] %ld frames of the walk: too few to judge its length (%.3f m)\n", walk_frames, walked);
    }
    // The walk keeps to the hub's ground however slowly the frames come: the
    // script and the captures follow real time, as the server does.
    EXPECT_GT(p0[1], kAboveTheSea_m) << r.out;
    EXPECT_GT(p1[1], kAboveTheSea_m) << r.out;
    // The walk was heard: footsteps went to the sound queue. A footstep is a
    // zero crossing of the gait between two frames, so a window starved to a
    // frame a second or slower (a loaded machine, the sanitizer build) samples
    // the gait too seldom to hear them: the count is judged over enough
    // frames of the walk (it runs from the first capture to the second).
    const auto world = test::line_figures(r.out, "[world] ");
    ASSERT_EQ(world.count("footsteps"), 1u) << r.out;
    if (walk_frames >= kFramesToHearTheWalk) {
        EXPECT_GT(std::atoi(world.at("footsteps").c_str()), 4) << r.out;
    } else {
        std::printf("[note] %ld frames of the walk: too few to judge the footsteps\n", walk_frames);
    }
    // The hub's scene once; its buildings once, or twice when frames were
    // drawn before the first snapshot brought the live building records.
    const std::string rebuilds = world.at("rebuilds");
    EXPECT_TRUE(rebuilds == "2" || rebuilds == "3") << r.out;
    // The dynamic vertex buffer keeps its whole capacity for the frame's caps
    // while its store is only what the frames listed, doubled from its first
    // size: the hub fits the first.
    ASSERT_EQ(world.count("world_vertices"), 1u) << r.out;
    ASSERT_EQ(world.count("peak"), 1u) << r.out;
    ASSERT_EQ(world.count("dynamic_store"), 1u) << r.out;
    const std::string vertices = world.at("world_vertices");
    EXPECT_EQ(vertices.substr(vertices.find('/') + 1), std::to_string(kDynamicVertexDefault)) << r.out;
    long store = kDynamicVertexFirstStore;
    while (store < std::atol(world.at("peak").c_str())) store *= 2;
    EXPECT_EQ(std::atol(world.at("dynamic_store").c_str()), std::min<long>(store, kDynamicVertexDefault)) << r.out;
    EXPECT_LT(std::atol(world.at("peak").c_str()), kDynamicVertexFirstStore) << r.out;
    // Operators read the start-up time to the first world frame and the
    // memory: the first once, the exit figures at the end.
    const std::string first = "[client] first world frame ";
    const size_t first_at = r.out.find(first);
    ASSERT_NE(first_at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(first, first_at + 1), std::string::npos) << r.out;
    EXPECT_GT(std::atof(r.out.c_str() + first_at + first.size()), 0.0) << r.out;
    EXPECT_NE(r.out.find("[client] resident ", first_at), std::string::npos) << r.out;
    // Asked for, the start-up's steps in their order up to that frame, each
    // once; the frame's own phases just before its line.
    size_t step_at = 0;
    for (const char* step : {"command line", "window and GL context", "render images and bakes",
                             "render pipeline and bakes", "kit and skeleton uploads", "network and connection",
                             "first frame begins", "welcome", "world frame begins", "  static_caches ", "  passes "}) {
        const std::string line = std::string("[startup] ") + step;
        const size_t at = r.out.find(line, step_at);
        ASSERT_NE(at, std::string::npos) << step << "\n" << r.out;
        EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << step << "\n" << r.out;
        step_at = at;
    }
    EXPECT_LT(step_at, first_at) << r.out;
    // Then what that memory holds; no agent endpoint, QA HUD or inspector
    // reads the drawn static geometry here, so its vertex lists live only in
    // their buffers.
    const size_t memory_at = r.out.find("[memory] resident ", first_at);
    ASSERT_NE(memory_at, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[memory] graphics stores: buffers ", memory_at), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[memory] CPU copies: static world cache 0.0 MB", memory_at), std::string::npos) << r.out;
    fs::remove_all(home);
}

// Companion mode, with no server: the personal crypt is drawn from the
// pocket camera, its toys and companions under its two lights, where the
// lobby kept its plain background before. The pocket screen's windows take
// the corners of the default window, so the band between them is judged:
// against the same run without the world (the lobby's background), over a
// quarter of the band changes (the crypt's far corners stay nearly as dark
// as the lobby), and the braziers' warm light leaves its lower half redder
// than blue.
// The default window, and the rows between the pocket screen's top and
// bottom windows.
constexpr int kPocketW = 1360, kPocketH = 820, kPocketFreeTop = 140, kPocketFreeBottom = 620;
// The screenshot is of the run's last frame: the crypt stands lit from its
// first frames on (at this window a frame of it takes over a second on the
// software renderer).
constexpr const char* kPocketFrames = "6";

TEST(WorldFrame, ThePocketCryptIsDrawnInCompanionMode) {
    const fs::path home = test::fresh_client_home("tw_pocket_frame_");
    const auto run = [&](const char* name, bool world) {
        const fs::path shot = home / name;
        std::vector<std::string> args = {"--pocket-crypt", "--gfx-tier", "0", "--window",
                                         std::to_string(kPocketW) + "x" + std::to_string(kPocketH),
                                         "--exit-after-frames", kPocketFrames, "--screenshot", shot.string()};
        if (!world) args.push_back("--no-world");
        const test::RunResult r = test::run_client(args, {}, home);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        test::PngImage img;
        std::string why;
        EXPECT_TRUE(load(shot, img, why)) << why << "\n" << r.out << r.err;
        return img;
    };
    const test::PngImage crypt = run("pocket.png", true);
    const test::PngImage lobby = run("pocket_lobby.png", false);
    ASSERT_EQ(crypt.width, kPocketW);
    ASSERT_EQ(lobby.width, kPocketW);
    std::error_code ec;
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    fs::copy_file(home / "pocket.png", fs::path(TW_WORLD_SHOTS_DIR) / "pocket.png", fs::copy_options::overwrite_existing,
                  ec);
    const std::vector<uint8_t> changed = warrior_mask(crypt, lobby);
    const int band_changed = static_cast<int>(std::count(changed.begin() + kPocketFreeTop * kPocketW,
                                                         changed.begin() + kPocketFreeBottom * kPocketW, 1));
    EXPECT_GT(band_changed, (kPocketFreeBottom - kPocketFreeTop) * kPocketW / 4);
    const Mean low = band(crypt, (kPocketFreeTop + kPocketFreeBottom) / 2, kPocketFreeBottom);
    EXPECT_GT(low.r, low.b);
    fs::remove_all(home);
}

}  // namespace
}  // namespace tw
