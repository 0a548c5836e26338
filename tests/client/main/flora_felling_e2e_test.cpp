// End-to-end: the real client joins a real sandbox server, is put just south
// of a grown tree of the hub's north grove facing it, and fells it with the
// interact key. The region's flora counts the felling, its snapshot carries
// the flora blob, and the client's own flora, read from the blob, no longer
// draws the tree: the world is captured before the press and again a while
// after it from the same spot, warriors left out, and the pixels that
// changed between the two lie in the felled tree's screen box far more than
// anywhere else. The pictures are kept in <build>/world_shots
// (flora_felling_before.png, flora_felling.png).
#include "client_run.h"
#include "support/capture_meshes.h"
#include "support/cpu_raster.h"
#include "support/png_read.h"

#include "shared/base/ids.h"
#include "shared/ecology/flora_plant_state.h"
#include "shared/ecology/living_flora.h"
#include "shared/world/island_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_WORLD_SHOTS_DIR
#define TW_WORLD_SHOTS_DIR "world_shots"
#endif

namespace tw::flora_felling {
namespace {

namespace fs = std::filesystem;

constexpr int kFellShotWidth = 480, kFellShotHeight = 270;
// The grove on the hub's north slope that the world scene's flora views look at.
constexpr float kGroveX = 4.0f, kGroveZ = -62.0f;
constexpr uint32_t kFloraStartTime = 100000;  // the region's flora time at tick 0
constexpr float kStandSouth_m = 2.2f;         // the warrior stands this far south of the trunk
constexpr float kFellAboveFloor_m = 0.4f;
constexpr float kFellFacing_rad = 0.0f;        // yaw 0 looks along -z, at the tree
constexpr float kFellViewUp_rad = 0.25f;       // the canopy over the warrior's head
// Frames between the press and the second capture: the felling's snapshot,
// the client's reading of the blob and its redrawn flora.
constexpr int kFellSettleFrames = 90;
constexpr const char* kFellRunMaxFrames = "6000";
constexpr int kFellRunTimeout_s = 420;
constexpr const char* kFellNoTimedCapture = "3599,3600";  // the script's capture steps take the captures
// The tree's screen box: its trunk foot and its crown, this wide either side.
constexpr float kCrownTop_m = 7.0f, kCrownHalf_m = 2.2f;
// A pixel the felling changed: a channel moved by more than this.
constexpr int kChangeDelta = 28;
// In the box at least this share of the pixels changed, and the box's share
// is at least this many times the share of the rest of the picture (swaying
// grass and the sky's drift change a little everywhere).
constexpr double kMinBoxShare = 0.12, kMinShareRatio = 3.0;

// The tree the warrior fells: the grown tree (species 0-4, seeded, with
// timber to give) nearest the grove's point, and the nearest such tree to
// the spot south of it, so the interaction takes this one.
struct TargetTree {
    Vec3 pos{};
    float scale = 1.0f;
    bool found = false;
};
TargetTree pick_tree() {
    LivingFloraSim f;
    f.init_island(ArenaId::GraveyardHub, IslandBiome::HomeFjord, kHubSeed, true,
                  generate_island_obstacles(kHubSeed, IslandBiome::HomeFjord),
                  generate_island_nodes(kHubSeed, IslandBiome::HomeFjord));
    auto grown = [&](const FloraPlantSlot& p) {
        return p.alive != 0 && p.species <= 4 &&
               evaluate_flora_plant_state(p, kFloraStartTime, f.fast_growth != 0, f.time_scale).timber_yield > 0;
    };
    TargetTree t;
    float best = 1e9f;
    for (const FloraPlantSlot& p : f.plants) {
        if (!grown(p)) continue;
        const float d = std::hypot(p.position.x - kGroveX, p.position.z - kGroveZ);
        const Vec3 stand{p.position.x, p.position.y, p.position.z + kStandSouth_m};
        bool nearest = true;
        for (const FloraPlantSlot& o : f.plants) {
            if (&o == &p || !grown(o)) continue;
            if (std::hypot(o.position.x - stand.x, o.position.z - stand.z) <= kStandSouth_m + 0.3f) nearest = false;
        }
        if (!nearest || d >= best) continue;
        best = d;
        t = TargetTree{p.position, p.scale, true};
    }
    return t;
}

std::string fell_script(const TargetTree& t) {
    char place[96], spot[64], view[64];
    std::snprintf(place, sizeof place, "%.2f,%.2f,%.2f", t.pos.x, t.pos.y + kFellAboveFloor_m, t.pos.z + kStandSouth_m);
    std::snprintf(spot, sizeof spot, "%.2f,%.2f", t.pos.x, t.pos.z + kStandSouth_m);
    std::snprintf(view, sizeof view, "%.3f,%.2f", kFellFacing_rad, kFellViewUp_rad);
    const int press = 12;
    return std::string("1:await:standing;2:clear_bots;3:await:ready;4:teleport:") + place + ";5:await:at:" + spot +
           ";6:aim:" + view + ";7:await:ready;8:await:camera;9:capture;" + std::to_string(press) + ":key:G;" +
           std::to_string(press + kFellSettleFrames) + ":aim:" + view + ";" + std::to_string(press + kFellSettleFrames + 2) +
           ":await:camera;" + std::to_string(press + kFellSettleFrames + 3) + ":capture;" +
           std::to_string(press + kFellSettleFrames + 6) + ":quit";
}

bool fell_pixel_changed(const test::PngImage& a, const test::PngImage& b, int x, int y) {
    const uint8_t* p = a.at(x, y);
    const uint8_t* q = b.at(x, y);
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(q[c])) > kChangeDelta) return true;
    return false;
}

TEST(ClientFloraFelling, AFelledTreeLeavesTheClientsPictureOnALiveServer) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const TargetTree tree = pick_tree();
    ASSERT_TRUE(tree.found) << "no grown tree in the hub's north grove";
    const fs::path home = test::fresh_client_home("tw_flora_felling_");
    const std::string script = fell_script(tree);
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 0, std::to_string(kFellShotWidth) + "x" + std::to_string(kFellShotHeight),
        {"--capture-at", kFellNoTimedCapture, "--capture-meshes", "--exit-after-frames", kFellRunMaxFrames,
         "--target-fps", "60"},
        home, {{"TW_INPUT_SCRIPT", script}}, kFellRunTimeout_s);
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, script) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const fs::path shots = home / ".tarnwick" / "screenshots";
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    std::error_code ec;
    fs::copy_file(shots / "world_0_empty.png", fs::path(TW_WORLD_SHOTS_DIR) / "flora_felling_before.png",
                  fs::copy_options::overwrite_existing, ec);
    fs::copy_file(shots / "world_1_empty.png", fs::path(TW_WORLD_SHOTS_DIR) / "flora_felling.png",
                  fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message() << "\n" << test::script_stuck_at(r.out, script) << "\n" << r.out;

    test::PngImage before, after;
    std::string why;
    ASSERT_TRUE(test::read_stored_png(test::read_whole_file((shots / "world_0_empty.png").string()), before, why)) << why;
    ASSERT_TRUE(test::read_stored_png(test::read_whole_file((shots / "world_1_empty.png").string()), after, why)) << why;
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.height, after.height);
    test::CaptureMeshes m;
    ASSERT_TRUE(test::read_capture_meshes((shots / "world_0_mesh.bin").string(), m, why)) << why;

    // The tree's screen box: its foot and crown, either side of the trunk.
    int x0 = before.width, y0 = before.height, x1 = -1, y1 = -1;
    for (const float up : {0.0f, kCrownTop_m * tree.scale}) {
        for (const float side : {-kCrownHalf_m * tree.scale, kCrownHalf_m * tree.scale}) {
            const float p[3] = {tree.pos.x + side, tree.pos.y + up, tree.pos.z};
            const test::ScreenPoint s = test::project_to_screen(m.view_proj, p, before.width, before.height);
            ASSERT_TRUE(s.in_front) << "the tree stands before the camera";
            x0 = std::min(x0, int(std::floor(s.x)));
            x1 = std::max(x1, int(std::ceil(s.x)));
            y0 = std::min(y0, int(std::floor(s.y)));
            y1 = std::max(y1, int(std::ceil(s.y)));
        }
    }
    x0 = std::clamp(x0, 0, before.width - 1);
    x1 = std::clamp(x1, 0, before.width - 1);
    y0 = std::clamp(y0, 0, before.height - 1);
    y1 = std::clamp(y1, 0, before.height - 1);
    ASSERT_GT(x1 - x0, 8);
    ASSERT_GT(y1 - y0, 8);
    long in_box = 0, in_changed = 0, out_box = 0, out_changed = 0;
    for (int y = 0; y < before.height; ++y) {
        for (int x = 0; x < before.width; ++x) {
            const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
            const bool c = fell_pixel_changed(before, after, x, y);
            (inside ? in_box : out_box) += 1;
            (inside ? in_changed : out_changed) += c ? 1 : 0;
        }
    }
    const double box_share = double(in_changed) / double(std::max(in_box, 1L));
    const double rest_share = double(out_changed) / double(std::max(out_box, 1L));
    std::printf("[flora-felling] tree (%.2f, %.2f, %.2f) box %d,%d-%d,%d changed %ld of %ld (%.3f), rest %ld of %ld (%.4f)\n",
                tree.pos.x, tree.pos.y, tree.pos.z, x0, y0, x1, y1, in_changed, in_box, box_share, out_changed, out_box,
                rest_share);
    EXPECT_GE(box_share, kMinBoxShare) << "the felled tree still stands in the client's picture";
    EXPECT_GE(box_share, kMinShareRatio * rest_share) << "the picture changed as much elsewhere";
    if (!::testing::Test::HasFailure()) fs::remove_all(home);  // a failed run's pictures stay to be looked at
}

}  // namespace
}  // namespace tw::flora_felling
