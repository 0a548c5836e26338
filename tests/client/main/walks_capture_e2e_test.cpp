// End-to-end: the real client on a real sandbox server walks under the hub.
// The prepared tunnel scene puts the player in the spiral tunnel (its first
// capture); a teleport puts it a few steps before the trip stone, and it
// walks on until the snapshot's trap list shows the boulder trap sprung (its
// capture); a teleport into the cavern under the graveyard gives the last.
// Each step waits on the client's own state (the warrior drawn at its new
// place, the cave mesh built, the trap sprung), never on a frame count, so
// a starved window only makes the run slower. The pictures are kept in
// <build>/world_shots.
#include "client_run.h"
#include "support/capture_meshes.h"

#include "shared/world/graveyard_cavern.h"
#include "shared/world/spline.h"

#include <gtest/gtest.h>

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

constexpr int kShotWidth = 480, kShotHeight = 270;
// The prepared scene's stand in the tunnel, the trip stone, and where the
// walk onto it starts (arc lengths along the tunnel).
constexpr float kSceneStand_s = 44.1f, kTripStone_s = 58.0f, kWalkFrom_s = 55.6f;
constexpr float kSceneSideStep_m = 0.35f;
// The cavern under the graveyard: the centre of the refuge's torch ring.
constexpr float kCavernX = -59.0f, kCavernZ = 31.5f;
constexpr float kTeleportRaise_m = 0.1f;
// The run: its captures come from its script, never from the clock.
constexpr int kRunTimeout_s = 300;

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
    const Place stand = tunnel_place(kSceneStand_s, kSceneSideStep_m);
    const Place walk = tunnel_place(kWalkFrom_s, 0.0f);
    Place cavern;
    cavern.x = kCavernX, cavern.z = kCavernZ;
    cavern.y = sample_sub_graveyard_cavern_vertex_y(kCavernX, kCavernZ);
    char aim[64];
    std::snprintf(aim, sizeof aim, "aim:%.4f,0.0", walk.yaw);
    const std::string script = "1:await:standing;2:teleport:" + xyz(walk) + ";3:await:at:" + xz(walk) + ";4:" + aim +
                               ";5:await:cave;35:capture;50:key_down:W;51:await:trap_sprung;52:capture;60:key_up:W;" +
                               "70:teleport:" + xyz(cavern) + ";71:await:at:" + xz(cavern) + ";100:capture;130:quit";
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 0, std::to_string(kShotWidth) + "x" + std::to_string(kShotHeight),
        {"--capture-at", "3598,3599,3600", "--capture-meshes", "--exit-after-frames", "100000", "--target-fps",
         "60"},
        home, {{"TW_INPUT_SCRIPT", script}}, kRunTimeout_s);
    ASSERT_FALSE(r.timed_out) << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const fs::path shots = home / ".tarnwick" / "screenshots";
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    const char* names[3] = {"walk_tunnel", "walk_trap", "walk_cavern"};
    for (int i = 0; i < 3; ++i) {
        std::error_code ec;
        fs::copy_file(shots / ("world_" + std::to_string(i) + ".png"), fs::path(TW_WORLD_SHOTS_DIR) / (std::string(names[i]) + ".png"),
                      fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << names[i] << ": " << ec.message() << "\n" << r.out;
    }
}

}  // namespace
}  // namespace tw::walks_capture
