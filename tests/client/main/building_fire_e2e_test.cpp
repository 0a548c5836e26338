// End-to-end: the real client joins a local sandbox server (under a virtual
// X server when there is no display), takes the elemental great staff, asks
// the sandbox to take its bots away (the harbour workers among them, who
// would put a building fire out at once), is put ten metres south of the
// hub's tavern facing it, and is captured once before it strikes. Its side swings shoot fire bolts at the tavern's wall
// until the snapshot holds a building with two parts on fire; the second
// capture follows. Both pictures are of the same spot and view: what the
// bolts and the fire did (walls opened, flames) lies on the tavern's
// footprint box as the capture's own view-projection puts it on the
// screen. The pictures are kept in <build>/world_shots.
#include "client_run.h"
#include "support/capture_meshes.h"

#include "shared/scene/arena_floor.h"
#include "shared/world/arena_anchors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <string>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_WORLD_SHOTS_DIR
#define TW_WORLD_SHOTS_DIR "world_shots"
#endif

namespace tw::building_fire {
namespace {

namespace fs = std::filesystem;

constexpr int kShotWidth = 480, kShotHeight = 270;
constexpr int kStaffLoadout = 3;            // the loadout that carries the elemental great staff
constexpr float kTavernHalfDepth_m = 2.8f;  // the hub tavern's record: its footprint's half depth
constexpr float kTavernHalfWidth_m = 3.5f;
constexpr float kStandBack_m = 8.0f;        // from the tavern's south wall
constexpr float kAboveFloor_m = 0.3f;
constexpr float kFacingNorth_rad = 3.1415927f;  // facing +z, the tavern
constexpr float kAimUp_rad = 0.2f;              // over the scaffolding struts before its wall
// Flames and plume stand above the walls: the box reaches this far over the floor.
constexpr float kFireBoxHeight_m = 12.0f;
constexpr int kBoxPad_px = 4;
constexpr int kSameView_px = 3;
constexpr int kBurningParts = 2;            // the second capture waits for this many parts on fire
constexpr int kBlows = 16;                  // side swings offered; the rest cut the air once it burns
constexpr int kBlowFrames = 8;
// A flame pixel: bright, red over green over blue by a margin (reported:
// the flame tongues are a pixel or two wide at this size).
constexpr int kFlameMinRed = 170, kFlameRedOverGreen = 40, kFlameGreenOverBlue = 30;
constexpr int kChannelDelta = 24;            // a pixel that changed, in any channel
constexpr int kMinChangedOnTavern = 2000;    // walls burnt or broken open, flames
constexpr double kMinChangeOnTavern = 0.8;   // of the changed pixels, on the tavern's box
// A server and a window client under the sanitizer on two loaded cores:
// the blows wait on the ready phase and the fire on the snapshot.
constexpr int kRunTimeout_s = 420;

bool flame(const uint8_t* p) {
    return p[0] >= kFlameMinRed && p[0] >= p[1] + kFlameRedOverGreen && p[1] >= p[2] + kFlameGreenOverBlue;
}

// The script: the staff, the spot south of the tavern, a capture before the
// first blow, blows each once the last is over, the fire awaited, a capture.
std::string fire_script(float x, float y, float z) {
    char place[96];
    std::snprintf(place, sizeof place, "%.2f,%.2f,%.2f", x, y, z);
    char at[64];
    std::snprintf(at, sizeof at, "%.2f,%.2f", x, z);
    std::string s = "1:await:standing;2:loadout:" + std::to_string(kStaffLoadout) + ";3:await:loadout:" +
                    std::to_string(kStaffLoadout) + ";4:await:ready;5:clear_bots;6:teleport:" + place + ";7:await:at:" + at +
                    ";8:aim:" + std::to_string(kFacingNorth_rad) + "," + std::to_string(kAimUp_rad) + ";9:await:ready;40:capture;45:click;";
    for (int f = 50; f < 50 + kBlowFrames * kBlows; f += kBlowFrames)
        s += std::to_string(f) + ":await:ready;" + std::to_string(f + 1) + ":click;";
    const int end = 50 + kBlowFrames * kBlows;
    return s + std::to_string(end) + ":await:burning:" + std::to_string(kBurningParts) + ";" +
           std::to_string(end + 20) + ":capture;" + std::to_string(end + 30) + ":quit";
}

// The screen rectangle of the tavern's footprint box, floor to flame tops,
// through a capture's view-projection (empty when a corner is behind the eye).
test::PixelBox tavern_box(const test::CaptureMeshes& m) {
    const Vec3 c = kStarterTavernPos;
    const float xs[2] = {c.x - kTavernHalfWidth_m, c.x + kTavernHalfWidth_m};
    const float ys[2] = {c.y, c.y + kFireBoxHeight_m};
    const float zs[2] = {c.z - kTavernHalfDepth_m, c.z + kTavernHalfDepth_m};
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int v = 0; v < 8; ++v) {
        const float p[3] = {xs[v & 1], ys[(v >> 1) & 1], zs[(v >> 2) & 1]};
        const test::ScreenPoint s = test::project_to_screen(m.view_proj, p, m.width, m.height);
        if (!s.in_front) return test::PixelBox{};
        x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
    test::PixelBox box;
    box.x0 = std::max(0, static_cast<int>(x0) - kBoxPad_px), box.y0 = std::max(0, static_cast<int>(y0) - kBoxPad_px);
    box.x1 = std::min(m.width - 1, static_cast<int>(x1) + kBoxPad_px);
    box.y1 = std::min(m.height - 1, static_cast<int>(y1) + kBoxPad_px);
    return box;
}

TEST(ClientBuildingFire, FireBoltsSetTheTavernBurningOnTheLiveServerAndItShowsOnTheTavern) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_building_fire_");
    const float x = kStarterTavernPos.x, z = kStarterTavernPos.z - kTavernHalfDepth_m - kStandBack_m;
    const float y = arena_floor_height(ArenaId::GraveyardHub, x, z) + kAboveFloor_m;
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 0, std::to_string(kShotWidth) + "x" + std::to_string(kShotHeight),
        {"--capture-at", "3599,3600", "--capture-meshes", "--exit-after-frames", "100000", "--target-fps", "60"}, home,
        {{"TW_INPUT_SCRIPT", fire_script(x, y, z)}}, kRunTimeout_s);
    ASSERT_FALSE(r.timed_out) << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const fs::path shots = home / ".tarnwick" / "screenshots";
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    std::error_code ec;
    fs::copy_file(shots / "world_0.png", fs::path(TW_WORLD_SHOTS_DIR) / "building_fire_before.png",
                  fs::copy_options::overwrite_existing, ec);
    fs::copy_file(shots / "world_1.png", fs::path(TW_WORLD_SHOTS_DIR) / "building_fire.png",
                  fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message() << "\n" << r.out << r.err;
    // The warriors left out of both: the own warrior stands before the wall.
    test::PngImage before, after;
    std::string why;
    ASSERT_TRUE(test::read_stored_png(test::read_whole_file((shots / "world_0_empty.png").string()), before, why))
        << why << "\n" << r.out;
    ASSERT_TRUE(test::read_stored_png(test::read_whole_file((shots / "world_1_empty.png").string()), after, why)) << why;
    test::CaptureMeshes m0, m1;
    ASSERT_TRUE(test::read_capture_meshes((shots / "world_0_mesh.bin").string(), m0, why)) << why;
    ASSERT_TRUE(test::read_capture_meshes((shots / "world_1_mesh.bin").string(), m1, why)) << why;
    ASSERT_EQ(after.width, kShotWidth);
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.height, after.height);
    // The same view in both (the spot held, the aim unchanged): the tavern's
    // box lies where it lay.
    const test::PixelBox box = tavern_box(m1), box0 = tavern_box(m0);
    ASSERT_GT(box.area(), 0) << "the tavern is in view";
    for (const auto& [a, b] : {std::pair{box.x0, box0.x0}, std::pair{box.y0, box0.y0}, std::pair{box.x1, box0.x1},
                               std::pair{box.y1, box0.y1}})
        ASSERT_LE(std::abs(a - b), kSameView_px) << "the two captures are of the same view";
    // The client's own state said two of a building's parts burn; the report
    // line of that step is there.
    EXPECT_NE(r.out.find("after=await:burning:" + std::to_string(kBurningParts) + " "), std::string::npos) << r.out;
    // What the bolts and the fire did shows on the tavern: the pixels that
    // changed between the two pictures (warriors left out) lie on its box.
    int changed = 0, changed_on_box = 0, flames_on_box = 0;
    for (int py = 0; py < after.height; ++py)
        for (int px = 0; px < after.width; ++px) {
            const uint8_t* a = before.at(px, py);
            const uint8_t* b = after.at(px, py);
            const bool moved = std::abs(a[0] - b[0]) > kChannelDelta || std::abs(a[1] - b[1]) > kChannelDelta ||
                               std::abs(a[2] - b[2]) > kChannelDelta;
            const bool on_box = px >= box.x0 && px <= box.x1 && py >= box.y0 && py <= box.y1;
            changed += moved;
            changed_on_box += moved && on_box;
            flames_on_box += on_box && flame(b) && !flame(a);
        }
    std::printf("[building-fire] box=%d,%d-%d,%d changed=%d on_box=%d flame_pixels_added=%d\n", box.x0, box.y0, box.x1,
                box.y1, changed, changed_on_box, flames_on_box);
    EXPECT_GE(changed_on_box, kMinChangedOnTavern);
    ASSERT_GT(changed, 0);
    EXPECT_GE(double(changed_on_box) / changed, kMinChangeOnTavern) << "the picture changed away from the tavern";
    fs::remove_all(home);
}

}  // namespace
}  // namespace tw::building_fire
