// A window client joined to a real server looks at the hub mausoleum's west
// wall from outside, at night: the wall is dark stone with dark joints. A
// wall whose joints were open showed the sconce-lit inner faces through
// every joint as bright orange seams.
#include "client_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;

// The west wall's face in a 1280x720 picture taken from 3 m west of it
// (below its roof, clear of the column brazier at its south-west corner).
constexpr int kWallX0 = 480, kWallY0 = 190, kWallX1 = 860, kWallY1 = 450;
// A seam lit by the sconces: bright and warm. The wall's own stone is a dark
// grey (about 45 of 255) under the night sky.
constexpr int kSeamRed = 120, kSeamWarmth = 60;
// Open joints lit some 1600 pixels of the rectangle; closed ones leave
// about 70 (warm edges where the roof's glow and the stones meet).
constexpr int kMostSeamPixels = 300;
// The stone must be there at all: its pixels stand off the sky's.
constexpr int kMinMausoleumStonePixels = 60000;
// A world drawn at 1280x720 on the software renderer takes a second or more
// a frame on a crowded machine, so the run's thirty-odd frames get room
// (the picture is taken once the warrior stands there and the camera rests).
constexpr int kMausoleumRunTimeout_s = 300;

int lit_seam_pixels(const test::PngImage& img) {
    return test::count_pixels(img, kWallX0, kWallY0, kWallX1, kWallY1, [](const uint8_t* p) {
        return p[0] >= kSeamRed && p[0] - p[2] >= kSeamWarmth;
    });
}

int dark_stone_pixels(const test::PngImage& img) {
    return test::count_pixels(img, kWallX0, kWallY0, kWallX1, kWallY1, [](const uint8_t* p) {
        return p[0] < 90 && p[1] < 90 && p[2] < 90;
    });
}

TEST(ClientMausoleumWindow, TheWestWallShowsNoLitSeams) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_client_mausoleum_");
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    const std::string shot = (home / "wall.png").string();
    // 3 m west of the wall's middle, facing east (yaw -pi/2), nearly level.
    const test::RunResult r = test::wait_client(test::start_client(
        {"--host", "127.0.0.1", "--port", std::to_string(srv.port), "--window", "1280x720", "--exit-after-frames",
         "3000", "--target-fps", "60", "--screenshot", shot},
        {{"TW_INPUT_SCRIPT", "10:click;20:await:standing;22:teleport:-77.5,34.3,-9.5;23:await:at:-77.5,-9.5;"
                             "24:aim:-1.5708,-0.05;25:await:camera;27:screenshot;31:quit"}},
        home), home, kMausoleumRunTimeout_s);
    test::PngImage wall;
    std::string why;
    const bool read = test::read_stored_png(test::read_whole_file((home / "wall_1.png").string()), wall, why);
    if (const char* keep = std::getenv("TW_KEEP_HUD_SHOTS"); keep != nullptr && *keep != 0)
        fs::copy_file(home / "wall_1.png", fs::path(keep) / "mausoleum_wall.png", fs::copy_options::overwrite_existing);
    fs::remove_all(home);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(read) << why << "\n" << r.out;
    ASSERT_EQ(wall.width, 1280);
    ASSERT_EQ(wall.height, 720);
    EXPECT_GT(dark_stone_pixels(wall), kMinMausoleumStonePixels) << "the wall stands in the picture";
    EXPECT_LE(lit_seam_pixels(wall), kMostSeamPixels) << "no sconce light through the joints";
}

}  // namespace
}  // namespace tw
