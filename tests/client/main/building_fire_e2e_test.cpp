// End-to-end: the real client joins a real sandbox server (under a virtual X
// server when there is no display), takes the elemental great staff, asks
// the sandbox to take its bots away, and is put ten metres south of the
// hub's tavern facing it. Once the region's weather lets a building fire
// burn for the rest of the run (its storms refuse and put out building
// fires), the world is captured, a few side swings shoot fire bolts onto the
// roof's front half, and once the snapshot holds the tavern burning the
// world is captured again from the same spot, also without the buildings'
// flames. The flames' own triangles (written beside the capture) are
// rasterised on the CPU through the capture's view-projection: what the
// flames changed in the picture lies where they fall. The pictures are kept
// in <build>/world_shots. A second run does the same to a building under
// construction: a foundation the warrior stakes on its own island.
#include "client_run.h"
#include "support/capture_meshes.h"
#include "support/cpu_raster.h"
#include "support/png_read.h"

#include "client/mesh/buildings/building_mesh.h"
#include "client/world/world_fx.h"
#include "shared/scene/arena_floor.h"
#include "shared/world/arena_anchors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_WORLD_SHOTS_DIR
#define TW_WORLD_SHOTS_DIR "world_shots"
#endif

namespace tw::building_fire {
namespace {

namespace fs = std::filesystem;

constexpr int kFireShotWidth = 480, kFireShotHeight = 270;
constexpr int kStaffLoadout = 3;            // the loadout that carries the elemental great staff
constexpr float kTavernHalfDepth_m = 2.8f;  // the hub tavern's record: its footprint's half depth
constexpr float kStandBack_m = 10.0f;       // from the tavern's south wall
constexpr float kAboveFloor_m = 0.3f;
constexpr float kFacingNorth_rad = 3.1415927f;  // facing +z, the tavern
// The view takes in the tavern and its roof against the sky; the bolts fly
// higher, onto the roof's front half (a wall's flames stand inside the wall).
constexpr float kViewUp_rad = 0.15f;
constexpr float kBlowsUp_rad = 0.35f;
// Seconds the weather must leave a building fire burning when the first
// capture is taken: the blows, the fire's way into the snapshot and the
// second capture, on a starved sanitizer build, have outlasted 40 s and let
// the rain put the fire out before the second capture (the weather's dry
// spell lasts about 100 s of its 150 s).
constexpr int kDrySpell_s = 80;
constexpr int kBlows = 3;                   // side swings; one bolt on the roof sets it burning
constexpr int kBlowFrames = 6;
constexpr int kBurningParts = 1;            // the second capture waits for this many parts on fire
constexpr int kSettleFrames = 10;           // the drawn snapshot trails the newest one
// The last capture is written in the frame of its step; its report line
// comes the frame after, and then the run ends.
constexpr int kQuitFrames = 2;
// Frames the run may take at most (a failed await ends it) and its time:
// the wait for a dry spell can take most of a weather cycle (150 s).
constexpr const char* kFireRunMaxFrames = "20000";
constexpr int kFireRunTimeout_s = 600;
constexpr const char* kFireNoTimedCapture = "3599,3600";  // the script's capture steps take the captures
constexpr uint32_t kFireSpan = static_cast<uint32_t>(DrawnSpanKind::BuildingFire);
// A pixel the flames changed: a channel moved by more than this between the
// frame and the same frame drawn without them.
constexpr int kFlameDelta = 24;
constexpr int kMinFlameSilhouette_px = 12;
// Flames drawn at all: most stand inside the roof and walls, and a fire of
// one part may show only its tongues' tips (6 to 88 pixels in the runs).
constexpr int kMinFlamePixels = 4;
constexpr double kMinDrawnNearFlames = 0.9;  // of the changed pixels, on (or a pixel from) a flame's triangles

// The script: the staff, no bots, the spot south of the tavern; a dry
// spell; a capture once the camera has come to rest there, before the
// first blow; blows each once the last is over, the fire awaited, a capture.
std::string fire_script(const Vec3& at) {
    char place[96], spot[64], view[64], blows[64];
    std::snprintf(place, sizeof place, "%.2f,%.2f,%.2f", at.x, at.y, at.z);
    std::snprintf(spot, sizeof spot, "%.2f,%.2f", at.x, at.z);
    std::snprintf(view, sizeof view, "%.7f,%.2f", kFacingNorth_rad, kViewUp_rad);
    std::snprintf(blows, sizeof blows, "%.7f,%.2f", kFacingNorth_rad, kBlowsUp_rad);
    const std::string loadout = std::to_string(kStaffLoadout);
    std::string s = "1:await:standing;2:loadout:" + loadout + ";3:await:loadout:" + loadout +
                    ";4:await:ready;5:clear_bots;6:teleport:" + place + ";7:await:at:" + spot + ";8:aim:" + view +
                    ";9:await:dry:" + std::to_string(kDrySpell_s) + ";10:await:ready;11:await:camera;12:capture;16:aim:" +
                    blows + ";";
    int f = 17;
    for (int b = 0; b < kBlows; ++b, f += kBlowFrames)
        s += std::to_string(f) + ":await:ready;" + std::to_string(f + 1) + ":click;";
    return s + std::to_string(f) + ":await:burning:" + std::to_string(kBurningParts) + ";" + std::to_string(f + 1) +
           ":aim:" + view + ";" + std::to_string(f + kSettleFrames) + ":capture;" +
           std::to_string(f + kSettleFrames + kQuitFrames) + ":quit";
}

std::vector<float> span_triangles(const test::CaptureMeshes& m, uint32_t kind) {
    const auto it = m.xyz.find(kind);
    return it == m.xyz.end() ? std::vector<float>{} : it->second;
}

// The two captures of a fire run, the first before the first blow and the
// second of the building burning, each with its triangles beside it; the
// pictures are kept in <build>/world_shots as `kept_as`.
void check_flames_where_they_fall(const fs::path& shots, const std::string& kept_as, const char* log_tag,
                                  const test::RunResult& r) {
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    std::error_code ec;
    fs::copy_file(shots / "world_0.png", fs::path(TW_WORLD_SHOTS_DIR) / (kept_as + "_before.png"),
                  fs::copy_options::overwrite_existing, ec);
    fs::copy_file(shots / "world_1.png", fs::path(TW_WORLD_SHOTS_DIR) / (kept_as + ".png"),
                  fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message() << "\n" << r.out << r.err;
    // The warriors left out (the own warrior stands before the building):
    // the second picture, and the same frame drawn without the buildings' flames.
    test::PngImage burning, unlit;
    std::string why;
    ASSERT_TRUE(test::read_stored_png(test::read_whole_file((shots / "world_1_empty.png").string()), burning, why))
        << why << "\n" << r.out;
    ASSERT_TRUE(test::read_stored_png(test::read_whole_file((shots / "world_1_nofire.png").string()), unlit, why))
        << "no building flames drawn at the second capture: " << why << "\n" << r.out;
    EXPECT_FALSE(fs::exists(shots / "world_0_nofire.png")) << "flames drawn before the first blow";
    test::CaptureMeshes m0, m1;
    ASSERT_TRUE(test::read_capture_meshes((shots / "world_0_mesh.bin").string(), m0, why)) << why;
    ASSERT_TRUE(test::read_capture_meshes((shots / "world_1_mesh.bin").string(), m1, why)) << why;
    ASSERT_EQ(burning.width, kFireShotWidth);
    ASSERT_EQ(m1.width, burning.width);
    ASSERT_EQ(unlit.width, burning.width);
    ASSERT_EQ(unlit.height, burning.height);
    EXPECT_TRUE(span_triangles(m0, kFireSpan).empty()) << "flames before the first blow";
    // The burning building's flames, rasterised from their own triangles: what
    // the flames changed in the picture lies where those triangles fall.
    const std::vector<float> flames = span_triangles(m1, kFireSpan);
    const test::SilhouetteMatch f = test::match_silhouette(burning, unlit, m1, flames, {}, kFlameDelta);
    std::printf("%s flame triangles %zu: silhouette %d px, core %d of which drawn %d; "
                "changed %d of which near the flames %d\n",
                log_tag, flames.size() / 9, f.silhouette, f.core, f.core_drawn, f.changed_in_frame, f.changed_near_any);
    ASSERT_GE(f.silhouette, kMinFlameSilhouette_px) << "the flames are in view";
    EXPECT_GE(f.changed_near_any, kMinFlamePixels) << "flames drawn where their triangles fall";
    EXPECT_GE(f.drawn_near_any(), kMinDrawnNearFlames) << "the flames drawn away from their own triangles";
}

TEST(ClientBuildingFire, FireBoltsSetTheTavernBurningOnALiveServerAndItsFlamesShowWhereTheyFall) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_building_fire_");
    const float x = kStarterTavernPos.x, z = kStarterTavernPos.z - kTavernHalfDepth_m - kStandBack_m;
    const Vec3 at{x, arena_floor_height(ArenaId::GraveyardHub, x, z) + kAboveFloor_m, z};
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 0, std::to_string(kFireShotWidth) + "x" + std::to_string(kFireShotHeight),
        {"--capture-at", kFireNoTimedCapture, "--capture-meshes", "--exit-after-frames", kFireRunMaxFrames, "--target-fps", "60"},
        home, {{"TW_INPUT_SCRIPT", fire_script(at)}}, kFireRunTimeout_s);
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, fire_script(at)) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The client's own state said a part of a building burns.
    ASSERT_NE(r.out.find("after=await:burning:" + std::to_string(kBurningParts) + " "), std::string::npos)
        << test::script_stuck_at(r.out, fire_script(at)) << "\n" << r.out;
    check_flames_where_they_fall(home / ".tarnwick" / "screenshots", "building_fire", "[building-fire]", r);
    if (!::testing::Test::HasFailure()) fs::remove_all(home);  // a failed run's pictures stay to be looked at
}

// The construction site: the player's own island, reached from the hub's
// harbour landing, without its workers (who would raise the foundation and
// put the fire out). The command view stakes a forge's foundation ahead of
// the warrior; once the weather lets a fire burn, the site is captured, blows
// shoot fire bolts onto its plot and, once it burns, it is captured again.
constexpr const char* kHarbourLanding = "4.4,0.02,78.4";  // where the hub hears "disembark"
constexpr const char* kHarbourLandingPlan = "4.4,78.4";
constexpr int kIslandArena = 14;
constexpr int kForgeBlueprint = 1;
// The command view opens over the warrior where it lands (0, 24); once the
// view has settled overhead this pointer lies over a plot at (0, 9.75)
// inside the courtyard's north wall, which the client accepts but for the
// stores it shows (the server pays from the island's own stockpile).
constexpr const char* kSitePointer = "240,70";
constexpr int kAcceptedPlot = 0;
// The warrior then stands in the gateway 7 m south of the plot, facing it
// (-z); the staff's bolts leave it a metre up and fly straight.
constexpr const char* kSiteStand = "0,0.05,17";
constexpr const char* kSiteStandPlan = "0,17";
constexpr float kFacingSite_rad = 0.0f;
constexpr float kSiteViewUp_rad = 0.05f;
constexpr float kSiteBlowsUp_rad = -0.13f;                // the bolts come down on the plot
// The stages drawn as a construction site: the staked plot and the rising frame.
constexpr int kLastSiteStage = static_cast<int>(procgen::BuildingStage::Frame);
constexpr double kSiteOnPointer_m = 0.5;                  // the site stands where the view staked it
// Seconds of dry weather the site run waits for before its first capture:
// on a loaded machine its blows and the fire's way into the snapshot have
// taken a minute (the weather's dry spell lasts about 100 s of its 150 s).
// The region's weather starts its cycle with the server, dry for this long
// over its first 19 s: a run that comes to its wait sooner (no step waits
// on a count of frames on the way) needs no wait for the next dry spell,
// some two minutes away.
constexpr int kSiteDrySpell_s = 80;
// One capture time more than the script takes: the run ends at its quit
// step, after the report of its last capture.
constexpr const char* kSiteNoTimedCapture = "3598,3599,3600";

std::string site_script() {
    char view[64], blows[64];
    std::snprintf(view, sizeof view, "%.7f,%.2f", kFacingSite_rad, kSiteViewUp_rad);
    std::snprintf(blows, sizeof blows, "%.7f,%.2f", kFacingSite_rad, kSiteBlowsUp_rad);
    const std::string loadout = std::to_string(kStaffLoadout);
    std::string s = "1:await:standing;2:loadout:" + loadout + ";3:await:loadout:" + loadout + ";4:await:ready;5:teleport:" +
                    kHarbourLanding + ";6:await:at:" + kHarbourLandingPlan + ";8:disembark;10:await:island;11:clear_bots;" +
                    "14:shift_down;15:key:M;16:shift_up;20:key:B;22:place:" + std::to_string(kForgeBlueprint) +
                    ";23:await:overhead;24:mouse:" + kSitePointer + ";28:stake;32:key:O;33:teleport:" + kSiteStand +
                    ";34:await:at:" + kSiteStandPlan + ";35:aim:" + view + ";36:await:dry:" +
                    std::to_string(kSiteDrySpell_s) + ";37:await:ready;38:await:camera;39:capture;43:aim:" + blows + ";";
    int f = 44;
    for (int b = 0; b < kBlows; ++b, f += kBlowFrames)
        s += std::to_string(f) + ":await:ready;" + std::to_string(f + 1) + ":click;";
    return s + std::to_string(f) + ":await:burning:" + std::to_string(kBurningParts) + ";" + std::to_string(f + 1) +
           ":aim:" + view + ";" + std::to_string(f + kSettleFrames) + ":capture;" +
           std::to_string(f + kSettleFrames + kQuitFrames) + ":quit";
}

// The report line after the first step `step` that comes after `from` in the output.
std::string step_line_after(const std::string& out, const std::string& step, size_t from) {
    const size_t at = out.find("[input-script] after=" + step + " ", from);
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

// The two coordinates of a "name=x,z" field.
bool plan_field(const std::string& line, const std::string& name, double& x, double& z) {
    const size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return false;
    return std::sscanf(line.c_str() + at + name.size() + 2, "%lf,%lf", &x, &z) == 2;
}

TEST(ClientSiteFire, FireBoltsSetAConstructionSiteBurningOnTheOwnIslandAndItsFlamesShowWhereTheyFall) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_site_fire_");
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 0, std::to_string(kFireShotWidth) + "x" + std::to_string(kFireShotHeight),
        {"--capture-at", kSiteNoTimedCapture, "--capture-meshes", "--exit-after-frames", kFireRunMaxFrames, "--target-fps", "60"},
        home, {{"TW_INPUT_SCRIPT", site_script()}}, kFireRunTimeout_s);
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, site_script()) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Ashore on the own island; the view staked its foundation on a plot.
    const std::string ashore = test::report_step_line(r.out, "await:island");
    ASSERT_EQ(test::report_field(ashore, "arena"), kIslandArena) << test::script_stuck_at(r.out, site_script()) << "\n"
                                                                  << r.out;
    const std::string staked = test::report_step_line(r.out, "stake");
    ASSERT_EQ(test::report_field(staked, "placing"), 1.0) << staked;
    ASSERT_EQ(test::report_field(staked, "reason"), kAcceptedPlot) << "the pointer is over a plot: " << staked;
    // Before the blows: the building nearest the warrior is the staked site,
    // drawn as a construction site, not on fire.
    const std::string before = test::report_step_line(r.out, "capture");
    const double gx = test::report_field(staked, "ground_x"), gz = test::report_field(staked, "ground_z");
    double bx = 0.0, bz = 0.0;
    ASSERT_TRUE(plan_field(before, "building_at", bx, bz)) << before;
    EXPECT_LE(std::hypot(bx - gx, bz - gz), kSiteOnPointer_m) << staked << "\n" << before;
    const double site = test::report_field(before, "building");
    ASSERT_GT(site, 0.0) << before;
    EXPECT_GE(test::report_field(before, "building_stage"), 0.0) << before;
    EXPECT_LE(test::report_field(before, "building_stage"), kLastSiteStage) << before;
    EXPECT_EQ(test::report_field(before, "building_burning"), 0.0) << before;
    // Burning: the same site, still a construction site.
    const size_t lit = r.out.find("after=await:burning:" + std::to_string(kBurningParts) + " ");
    ASSERT_NE(lit, std::string::npos) << test::script_stuck_at(r.out, site_script()) << "\n" << r.out;
    const std::string burning_line = step_line_after(r.out, "capture", lit);
    ASSERT_FALSE(burning_line.empty()) << r.out;
    EXPECT_EQ(test::report_field(burning_line, "building"), site) << burning_line;
    EXPECT_LE(test::report_field(burning_line, "building_stage"), kLastSiteStage) << burning_line;
    EXPECT_GE(test::report_field(burning_line, "building_burning"), kBurningParts) << burning_line;
    check_flames_where_they_fall(home / ".tarnwick" / "screenshots", "site_fire", "[site-fire]", r);
    if (!::testing::Test::HasFailure()) fs::remove_all(home);  // a failed run's pictures stay to be looked at
}

}  // namespace
}  // namespace tw::building_fire
