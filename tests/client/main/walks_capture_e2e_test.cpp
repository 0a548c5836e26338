// End-to-end: the real client on a real sandbox server walks under the hub.
// A teleport puts the player in the spiral tunnel a few steps before the trip
// stone (the first capture); it walks on until the snapshot's trap list
// shows the boulder trap sprung and is set back there once the boulder's run
// is over (the trap's capture); a teleport into the cavern under the
// graveyard gives the last.
// Each step waits on the client's own state (the warrior drawn at its new
// place, the cave mesh built, the trap sprung), never on a frame count, so
// a starved window only makes the run slower. The pictures are kept in
// <build>/world_shots.
#include "client_run.h"
#include "support/capture_meshes.h"

#include "client/world/world_frame.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_WORLD_SHOTS_DIR
#define TW_WORLD_SHOTS_DIR "world_shots"
#endif

namespace tw::walks_capture {
namespace {

namespace fs = std::filesystem;

constexpr int kWalkShotWidth = 480, kWalkShotHeight = 270;
// Where the walk onto the trip stone starts: an arc length along the
// tunnel, 2.4 m short of the stone's 58 m.
constexpr float kWalkFrom_s = 55.6f;
// The cavern under the graveyard: the centre of the refuge's torch ring.
constexpr float kCavernX = -59.0f, kCavernZ = 31.5f;
constexpr float kTeleportRaise_m = 0.1f;
// The views, in the order the script takes them, and what their rock must
// show. In the tunnel it closes round the camera: its triangles cover the
// view and nearly all of it is drawn. In the cavern the refuge, its floor
// and the cliffs (the static scene's) stand in front of most of it, which
// the coverage does not know, but the rock closes the vault over them: the
// frame without it shows the sky through that many pixels at least.
struct View {
    const char* name;
    int capture;
    double min_covered, min_inside_drawn;
    int min_changed;
};
constexpr View kViews[] = {{"walk_tunnel", 0, 0.9, 0.9, 0},
                           {"walk_trap", 1, 0.9, 0.9, 0},
                           {"walk_cavern", 2, 0.4, 0.0, 2000}};
constexpr int kWalkChannelDelta = 12;          // a pixel the rock changed, in any channel
constexpr double kMinDrawnNearRock = 0.9;  // of the changed pixels, by the rock's triangles
// The run: its captures come from its script, never from the clock. On two
// loaded cores its frames take seconds each; under the sanitizer more.
constexpr int kWalkRunTimeout_s = 540;

struct Place {
    float x = 0, y = 0, z = 0, yaw = 0;
};

Place tunnel_place(float s, float side_m) {
    const procgen::SplineFrame3D f = procgen::forest_spiral_tunnel_spline().sample_at_s(s);
    Place p;
    p.x = f.pos.x - f.right.x * side_m;
    p.y = f.pos.y;
    p.z = f.pos.z - f.right.z * side_m;
    p.yaw = std::atan2(-f.flat_forward.x, -f.flat_forward.z);
    return p;
}

std::string xz(const Place& p) {
    char b[64];
    std::snprintf(b, sizeof b, "%.2f,%.2f", p.x, p.z);
    return b;
}

std::string xyz(const Place& p) {
    char b[96];
    std::snprintf(b, sizeof b, "%.2f,%.2f,%.2f", p.x, p.y + kTeleportRaise_m, p.z);
    return b;
}

TEST(WalksCapture, TheTunnelTheTrapAndTheCavernUnderTheGraveyard) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_walks_capture_");
    const Place walk = tunnel_place(kWalkFrom_s, 0.0f);
    Place cavern;
    cavern.x = kCavernX, cavern.z = kCavernZ;
    cavern.y = sample_sub_graveyard_cavern_vertex_y(kCavernX, kCavernZ);
    char aim[64];
    std::snprintf(aim, sizeof aim, "aim:%.4f,0.0", walk.yaw);
    // Each capture waits for the camera to come to rest after the move (its
    // distance eases out for a few frames). The walk ends in the frame that sees the trap sprung, but
    // a starved window (one frame every few seconds) has by then carried the
    // warrior on round the spiral, up to ten metres into the bend: the trap
    // is taken from where the walk began, the warrior set back there facing
    // along the tunnel. The boulder rolls down the whole tunnel into the
    // cavern and crushes whoever it meets, the walker first; whoever is set
    // back into its way is crushed again and seen from the grave. So the
    // script waits for the run to be over and for the warrior to stand again
    // before it moves on. Few frames in all.
    const std::string script = "1:await:standing;2:teleport:" + xyz(walk) + ";3:await:at:" + xz(walk) + ";4:" + aim +
                               ";5:await:cave;6:await:camera;7:capture;8:key_down:W;9:await:trap_sprung;9:key_up:W;"
                               "10:await:trap_rest;10:await:standing;10:teleport:" +
                               xyz(walk) + ";11:await:at:" + xz(walk) + ";12:" + aim + ";13:await:camera;14:capture;"
                               "16:teleport:" + xyz(cavern) + ";17:await:at:" + xz(cavern) +
                               ";18:await:camera;19:capture;21:quit";
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 0, std::to_string(kWalkShotWidth) + "x" + std::to_string(kWalkShotHeight),
        {"--capture-at", "3598,3599,3600", "--capture-meshes", "--exit-after-frames", "100000", "--target-fps",
         "60"},
        home, {{"TW_INPUT_SCRIPT", script}}, kWalkRunTimeout_s);
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, script) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const fs::path shots = home / ".tarnwick" / "screenshots";
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    for (const View& v : kViews) {
        const std::string base = "world_" + std::to_string(v.capture);
        std::error_code ec;
        fs::copy_file(shots / (base + ".png"), fs::path(TW_WORLD_SHOTS_DIR) / (std::string(v.name) + ".png"),
                      fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << v.name << ": " << ec.message() << "\n" << r.out << r.err;
        // The rock's pixels: the frame without the warriors against the same
        // frame without the cave rock as well.
        test::PngImage with_rock, without_rock;
        std::string why;
        ASSERT_TRUE(test::read_stored_png(test::read_whole_file((shots / (base + "_empty.png")).string()), with_rock, why))
            << why << "\n" << test::script_stuck_at(r.out, script);
        ASSERT_TRUE(
            test::read_stored_png(test::read_whole_file((shots / (base + "_nocave.png")).string()), without_rock, why))
            << why << "\n" << r.out;
        test::CaptureMeshes meshes;
        ASSERT_TRUE(test::read_capture_meshes((shots / (base + "_mesh.bin")).string(), meshes, why)) << why;
        ASSERT_EQ(meshes.width, with_rock.width);
        ASSERT_EQ(meshes.height, with_rock.height);
        const test::SilhouetteMatch m = test::match_silhouette(with_rock, without_rock, meshes,
                                                               meshes.xyz[kCaptureCaveRockSpan], {}, kWalkChannelDelta);
        const double covered = double(m.silhouette) / (kWalkShotWidth * kWalkShotHeight);
        std::printf("[walks] %s covered=%.3f core=%d/%d changed=%d near=%d\n", v.name, covered, m.core_drawn, m.core,
                    m.changed_in_frame, m.changed_near_any);
        // The rock stands round the player: its triangles cover most of the view.
        EXPECT_GE(covered, v.min_covered) << v.name;
        // Where its triangles fall the rock is drawn...
        EXPECT_GE(m.inside_drawn(), v.min_inside_drawn) << v.name << ": " << m.core_drawn << " of " << m.core;
        EXPECT_GE(m.changed_in_frame, v.min_changed) << v.name;
        // ...and nothing the rock drew lies away from its triangles.
        EXPECT_GE(m.drawn_near_any(), kMinDrawnNearRock) << v.name << ": " << m.changed_near_any << " of "
                                                         << m.changed_in_frame;
    }
    // The walk sprang the trap: the script got past its await (its report
    // comes a frame later, when a starved window may already see the trap
    // resetting), and the server's word on it came to the feed.
    EXPECT_NE(r.out.find("[input-script] after=await:trap_sprung "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Spiral Tunnel Boulder Latch Sprung!"), std::string::npos) << r.out;
    if (!HasFailure()) fs::remove_all(home);
}

}  // namespace
}  // namespace tw::walks_capture
