// End-to-end: the real client on a real sandbox server goes to sea. The
// sandbox's sea scene puts the player on an oar skiff's deck in the open
// ocean beside a galley the roaming kraken holds (the first capture: its
// arms on the galley, from the deck). The warrior is put at the skiff's
// helm, takes it with the interact key, raises the sail and rows astern,
// away from the harbour, until the skiff has moved; the second capture
// shows the skiff under sail with its oars out, the sea and the home island
// on the horizon. The warrior then turns the skiff on the oars to face the
// second great isle and picks it on the sea chart: the skiff runs in wind
// warp under its glowing sail (the third capture, far out at sea) and stops
// furled before the isle's dock (the fourth); the map's sea chart, opened
// during the warp, shows the pick. Each capture is checked against the triangles the frame
// drew: the frame without the warriors against the same frame without the
// ships and the kraken, where each part's own triangles fall (the CPU's
// rasterisation through the capture's view-projection). The pictures are
// kept in <build>/world_shots (sail_kraken_galley.png, sail_skiff_island.png,
// sail_wind_warp.png, sail_warp_arrived.png, and the chart's sail_chart.png).
#include "client_run.h"
#include "support/capture_meshes.h"

#include "client/mesh/land/ocean_islands.h"
#include "client/world/world_frame.h"
#include "shared/protocol/ship_fields.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_WORLD_SHOTS_DIR
#define TW_WORLD_SHOTS_DIR "world_shots"
#endif

namespace tw::sail_capture {
namespace {

namespace fs = std::filesystem;

constexpr int kSailShotWidth = 480, kSailShotHeight = 270;
constexpr float kSailedAtLeast_m = 20.0f;  // the await's distance (the script's "sailed:20")
// The script: the sea scene, once the camera has come to rest on the deck,
// the kraken's capture; onto the helm, the interact key (G) until
// the warrior holds it; astern on the oars (away from the harbour's ring,
// which would take the skiff ashore) with the sail raised two levels; once
// the skiff has moved and the camera rests behind it, its capture. Then,
// still astern, the rudder hard over (D) until the bow points at the wind
// warp's destination (the scene's galley lies ahead of the skiff as it
// starts, and a warp sets off at once); in that same frame, so that the
// skiff turns no further, the rudder and the oars let go; on the next, once
// the keys' release is on the input (oars astern would drop the warp at
// once), the chart's pick of the second great isle ("Wind") and the view
// turned along the course; once in wind warp and some way out, the camera
// at rest, the warp's capture; once the sails are furled at the isle (as
// the frame drew it), the last at once: the skiff drifts on to the dock and
// comes ashore, and the run ends with its last capture.
// Steps that share a frame report only the first of them. Every wait is on
// the client's own state.
constexpr const char* kSailScriptStart =
    "1:await:standing;2:qa_wave6_scene:1;3:await:aboard;4:await:camera;6:capture;7:to_helm;8:await:helm_reach;"
    "11:key:G;12:await:helm;13:key_down:S;15:sail:up;17:sail:up;18:await:sailed:20;19:await:camera;21:capture;"
    "22:key_down:D;23:await:facing:";
constexpr const char* kSailScriptPick = ";23:key_up:D;23:key_up:S;24:chart:2;24:aim:";
constexpr const char* kSailScriptWarp =
    ";25:await:sail:4;26:await:sailed:400;27:await:camera;29:capture;30:key:M;32:mouse:314,18;33:click;"
    "36:screenshot;37:key:M;38:await:sail:1;38:capture;39:quit";
// The map opened during the warp (M), its WORLD tab clicked (the sea
// chart), its picture written (the interface with it) a few frames on,
// once its windows have their size.
constexpr const char* kChartShotName = "sail_chart.png";
constexpr const char* kChartShotWritten = "sail_chart_1.png";
// The chart's colours: the own ship's arrowhead, the picked isle's ring and
// the picked destination's button (each within this many channel steps).
constexpr std::array<uint8_t, 3> kChartOwnShip{34, 108, 184}, kChartPickRing{168, 42, 28}, kChartPickButton{56, 122, 77};
constexpr int kChartColourSlack = 12;
constexpr int kMinChartMarkPixels = 12;
// The own ship's arrowhead is some 16 pixels long on a 480 x 270 window's
// chart, partly under the isles' markers near home: 15-16 of its pixels
// kept its colour in the runs.
constexpr int kMinChartShipPixels = 8;
// Where the sea scene puts the skiff: the view is turned along the course
// from here (the skiff sets off some 50 m from it).
constexpr float kSceneSkiffX_m = 1.2f, kSceneSkiffZ_m = 257.5f;
constexpr const char* kSailRunMaxFrames = "4000";
constexpr const char* kSailNoTimedCapture = "3000,3001,3002,3003";  // the script's capture steps take the captures
// The chart's "Wind": the second great isle of the ocean's seed, whose
// destination lies this far out from its dock toward the harbour.
constexpr uint8_t kWarpPick = 2;
constexpr float kWarpDockOffset_m = 8.0f;
constexpr float kWarpArrive_m = 20.0f;     // the warp ends this near its destination
constexpr float kWarpOutAtLeast_m = 400.0f;  // the await's distance (the script's "sailed:400")
constexpr float kWarpCourseSlack_rad = 0.25f;
constexpr int kArrivedCapture = 3;
// The warrior at the skiff's helm stands aft of its centre, and the skiff
// drifts on at up to 16 m/s for the frame the capture waits.
constexpr float kHelmFromCentre_m = kOarSkiffSpec.helm_position.z, kArrivedDrift_m = 8.0f;
// In wind warp the hull's wash spreads wide around it and the night sea
// mirrors the glowing sail: neither is a captured triangle (0.98 of the
// changed pixels lay by one seen from astern in a run, 0.74 seen from the
// side, where the wash shows).
constexpr double kWarpChangedNearAny = 0.65;
// The warp's cloth, unlit teal (0.38, 0.94, 0.86): its green and blue
// stand far over its red (54 and 41 channel steps in a run; the night's
// canvas under full sail had green 23 steps under red).
constexpr double kWarpClothGreenOverRed = 30.0, kWarpClothBlueOverRed = 20.0;
// The isle's grass before the night sky and sea: green over both red and
// blue by this many steps, in at least this many pixels of the frame
// without the ships.
constexpr int kIsleGreenOver = 10;
constexpr int kMinIsleGreenPixels = 500;
// On two loaded cores under the sanitizer a frame takes a second or more.
constexpr int kSailRunTimeout_s = 540;

constexpr uint8_t kSkiff = static_cast<uint8_t>(ShipHullClass::OarSkiff);
constexpr uint8_t kGalley = static_cast<uint8_t>(ShipHullClass::ArgonautGalley);
constexpr ArenaId kOpenOcean = ArenaId::OpenOcean;

// A pixel a shape changed: a channel moved by more than this.
constexpr int kSailChannelDelta = 16;
// The kraken's arms rise out of the sea and the galley's hull lies deep in
// it: the water hides about a quarter of their triangles in both pictures
// (0.72-0.75 of them drawn in the runs).
constexpr double kAboveWaterShare = 0.65;
// Beside the galley the water's surface itself changes with the ships and
// the kraken there (its churn and the hulls' wash are not captured
// triangles): 0.83-1.0 of the changed pixels lay by a captured triangle in
// the runs.
constexpr double kChurnedNearAny = 0.75;
// Seen from astern under sail, the skiff's dark planks stand against the
// dark sea: at night a part of them moves no channel by the delta (0.80 of
// the hull's core in a night run, with 5,452 of its 5,464 changed pixels
// by the captured triangles).
constexpr double kNightHullShare = 0.7;

struct Capture {
    test::PngImage with_ships, without_ships;
    test::CaptureMeshes meshes;
    std::string why;
};

Capture read_capture(const fs::path& shots, int n, const std::string& keep_as) {
    Capture c;
    const std::string base = "world_" + std::to_string(n);
    std::error_code ec;
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    fs::copy_file(shots / (base + "_empty.png"), fs::path(TW_WORLD_SHOTS_DIR) / keep_as,
                  fs::copy_options::overwrite_existing, ec);
    if (ec) c.why = base + ": " + ec.message();
    else if (!test::read_stored_png(test::read_whole_file((shots / (base + "_empty.png")).string()), c.with_ships, c.why))
        c.why = base + "_empty.png: " + c.why;
    else if (!test::read_stored_png(test::read_whole_file((shots / (base + "_noships.png")).string()), c.without_ships,
                                    c.why))
        c.why = base + "_noships.png: " + c.why;
    else if (!test::read_capture_meshes((shots / (base + "_mesh.bin")).string(), c.meshes, c.why))
        c.why = base + "_mesh.bin: " + c.why;
    else if (c.meshes.width != c.with_ships.width || c.meshes.height != c.with_ships.height)
        c.why = base + ": the meshes' size is not the picture's";
    return c;
}

const std::vector<float>& span(const Capture& c, uint32_t kind) {
    static const std::vector<float> kNone;
    const auto it = c.meshes.xyz.find(kind);
    return it == c.meshes.xyz.end() ? kNone : it->second;
}

// Every captured triangle but those of `kind` (what else the two pictures differ by).
std::vector<float> all_but(const Capture& c, uint32_t kind) {
    std::vector<float> out;
    for (const auto& [k, xyz] : c.meshes.xyz)
        if (k != kind) out.insert(out.end(), xyz.begin(), xyz.end());
    return out;
}

std::vector<uint8_t> coverage(const Capture& c, const std::vector<float>& xyz) {
    std::vector<uint8_t> mask;
    test::rasterise_coverage(xyz, c.meshes.view_proj, c.meshes.width, c.meshes.height, mask);
    mask.resize(size_t(c.meshes.width) * size_t(c.meshes.height), 0);
    return mask;
}

// The home island's terrain standing above the water: its 6 m cells (as
// the open ocean draws them) whose corners all stand this high.
constexpr float kIslandLandAbove_m = 1.0f;
std::vector<float> home_island_land() {
    std::vector<float> out;
    for (int i = 0; i < kHomeIslandCellsX; ++i)
        for (int j = 0; j < kHomeIslandCellsZ; ++j) {
            const float x0 = kHomeIslandX0_m + kHomeIslandCell_m * float(i), x1 = x0 + kHomeIslandCell_m;
            const float z0 = kHomeIslandZ0_m + kHomeIslandCell_m * float(j), z1 = z0 + kHomeIslandCell_m;
            const float h00 = home_island_corner_height(x0, z0), h10 = home_island_corner_height(x1, z0),
                        h11 = home_island_corner_height(x1, z1), h01 = home_island_corner_height(x0, z1);
            if (std::min({h00, h10, h11, h01}) < kIslandLandAbove_m) continue;
            out.insert(out.end(), {x0, h00, z0, x0, h01, z1, x1, h11, z1, x0, h00, z0, x1, h11, z1, x1, h10, z0});
        }
    return out;
}

// The sea's plane, in cells small enough that those before the camera
// are kept (a triangle reaching behind it is left out).
constexpr float kSeaPlaneReach_m = 1000.0f, kSeaPlaneCell_m = 25.0f;
std::vector<float> sea_plane() {
    std::vector<float> out;
    for (float x0 = -kSeaPlaneReach_m; x0 < kSeaPlaneReach_m; x0 += kSeaPlaneCell_m)
        for (float z0 = -kSeaPlaneReach_m; z0 < kSeaPlaneReach_m; z0 += kSeaPlaneCell_m) {
            const float x1 = x0 + kSeaPlaneCell_m, z1 = z0 + kSeaPlaneCell_m;
            out.insert(out.end(), {x0, 0.0f, z0, x0, 0.0f, z1, x1, 0.0f, z1, x0, 0.0f, z0, x1, 0.0f, z1, x1, 0.0f, z0});
        }
    return out;
}

double luma_of(const std::array<double, 3>& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

std::array<double, 3> mean_rgb(const test::PngImage& img, const std::vector<uint8_t>& mask, int& n) {
    std::array<double, 3> sum{};
    n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (mask[size_t(y) * size_t(img.width) + size_t(x)] == 0) continue;
            const uint8_t* p = img.at(x, y);
            for (int k = 0; k < 3; ++k) sum[size_t(k)] += p[k];
            ++n;
        }
    for (double& v : sum) v = n > 0 ? v / n : 0.0;
    return sum;
}

// The island and the sea.
constexpr int kMinIslandPixels = 1000;
// The night sky's luma was 59-89 in the runs (the island's about 30, the
// sea's 19-33): an island pixel is land when it is darker than halfway
// from the sea to the sky. Under a bright moon the hills' lit slopes and the
// settlement's lamps stand brighter than that: 0.74-0.77 of the island's
// pixels were land in the later runs.
constexpr double kMinLandShare = 0.7;
// The night sea mirrors the moonlit sky and its crests glow teal: its
// green stands over its red by about 12 channel steps, the island's land by
// about 4 (22.9 35.1 35.1 against 25.9 29.6 30.9 in the runs).
constexpr double kSeaGreenOverLand = 4.0;
constexpr int kSeaBlueSlack = 2;       // channel steps
constexpr double kMinSeaShare = 0.8;    // 0.88-0.92 in the runs

bool changed(const uint8_t* a, const uint8_t* b, int delta = kSailChannelDelta) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(a[k] - b[k]) > delta) return true;
    return false;
}
// The oars: dark wood over the night sea, their shafts and blades under it
// for part of each stroke: 63-224 of their 228-314 own pixels changed by
// more than 8 steps in the runs (without the oars, none would).
constexpr int kMinOarPixels = 100;
constexpr int kOarChannelDelta = 8;
constexpr int kMinOarsDrawn = 30;

struct Part {
    const char* what;
    uint32_t kind;
    int min_pixels;
    double min_inside_drawn;
    double min_near_any;  // of the picture's changed pixels, those by a captured triangle
};

// Each part against the frame without the ships and the kraken: where its
// triangles fall the picture changed, and what changed lies by the
// captured triangles.
void expect_parts_drawn(const Capture& c, const std::vector<Part>& parts) {
    for (const Part& p : parts) {
        const std::vector<float>& own = span(c, p.kind);
        ASSERT_FALSE(own.empty()) << p.what << ": no triangles captured";
        const test::SilhouetteMatch r =
            test::match_silhouette(c.with_ships, c.without_ships, c.meshes, own, all_but(c, p.kind), kSailChannelDelta);
        std::printf("[sail] %s silhouette=%d core=%d/%d lit=%d/%d frame=%d/%d\n", p.what, r.silhouette, r.core_drawn,
                    r.core, r.lit_inside, r.lit_in_box, r.changed_near_any, r.changed_in_frame);
        EXPECT_GE(r.silhouette, p.min_pixels) << p.what << " in view";
        EXPECT_GE(r.inside_drawn(), p.min_inside_drawn) << p.what << ": " << r.core_drawn << " of " << r.core;
        EXPECT_GE(r.drawn_near_any(), p.min_near_any) << p.what << ": drawn where the captured triangles do not reach";
    }
}

// The run's "[capture]" line of the picture with the warriors of capture n.
std::string capture_line(const std::string& out, int n) {
    const size_t at = out.find("/world_" + std::to_string(n) + ".png ");
    if (at == std::string::npos) return {};
    const size_t start = out.rfind('\n', at);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    return out.substr(from, out.find('\n', at) - from);
}

// The wind warp's destination for the chart's pick: the isle's dock, moved
// out toward the harbour.
Vec3 warp_destination() {
    const SeaIsland& isle = charted_sea_islands(kDefaultOceanSeed)[kWarpPick - 1u];
    const float l = std::hypot(isle.pos.x, isle.pos.z);
    return Vec3{isle.dock.x - kWarpDockOffset_m * isle.pos.x / l, 0.0f, isle.dock.z - kWarpDockOffset_m * isle.pos.z / l};
}

// The mean colour of the rig's own pixels (not before or behind the hull)
// in the picture with the ships.
int pixels_near(const test::PngImage& img, const std::array<uint8_t, 3>& rgb) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            n += std::abs(p[0] - rgb[0]) <= kChartColourSlack && std::abs(p[1] - rgb[1]) <= kChartColourSlack &&
                 std::abs(p[2] - rgb[2]) <= kChartColourSlack;
        }
    return n;
}

int green_land_pixels(const test::PngImage& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            n += p[1] >= p[0] + kIsleGreenOver && p[1] >= p[2] + kIsleGreenOver;
        }
    return n;
}

std::array<double, 3> rig_rgb(const Capture& c, uint8_t hull, int& n) {
    const std::vector<uint8_t> rig = coverage(c, span(c, ship_capture_span_kind(hull, ShipCapturePart::Rig)));
    const std::vector<uint8_t> body = coverage(c, span(c, ship_capture_span_kind(hull, ShipCapturePart::Hull)));
    std::vector<uint8_t> own(rig.size(), 0);
    for (size_t k = 0; k < own.size(); ++k) own[k] = rig[k] & !body[k];
    return mean_rgb(c.with_ships, own, n);
}

TEST(SailCapture, AtASkiffsHelmThePlayerSailsPastTheKrakensGalleyWithTheHomeIslandOnTheHorizon) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_sail_capture_");
    const std::string chart_shot = (home / kChartShotName).string();
    const Vec3 dest = warp_destination();
    char facing[64], aim[64];
    std::snprintf(facing, sizeof facing, "%.0f,%.0f", dest.x, dest.z);
    std::snprintf(aim, sizeof aim, "%.3f,0", std::atan2(-(dest.x - kSceneSkiffX_m), -(dest.z - kSceneSkiffZ_m)));
    const std::string script = std::string(kSailScriptStart) + facing + kSailScriptPick + aim + kSailScriptWarp;
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 0, std::to_string(kSailShotWidth) + "x" + std::to_string(kSailShotHeight),
        {"--capture-at", kSailNoTimedCapture, "--capture-meshes", "--exit-after-frames", kSailRunMaxFrames, "--target-fps", "60",
         "--screenshot", chart_shot},
        home, {{"TW_INPUT_SCRIPT", script}}, kSailRunTimeout_s);
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, script) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The scene: aboard a skiff in the open ocean; at its helm; the skiff
    // moved under full sail with the warrior still at the helm.
    const std::string aboard = test::report_step_line(r.out, "await:aboard");
    ASSERT_FALSE(aboard.empty()) << "never aboard\n" << r.out;
    EXPECT_EQ(test::report_field(aboard, "arena"), static_cast<double>(kOpenOcean)) << aboard;
    EXPECT_EQ(test::report_field(aboard, "ship_hull"), kSkiff) << aboard;
    EXPECT_EQ(test::report_field(aboard, "at_helm"), 0.0) << aboard;
    const std::string helm = test::report_step_line(r.out, "await:helm");
    ASSERT_FALSE(helm.empty()) << "the helm never taken\n" << r.out;
    EXPECT_EQ(test::report_field(helm, "at_helm"), 1.0) << helm;
    EXPECT_EQ(test::report_field(helm, "ship"), test::report_field(aboard, "ship")) << "the same skiff's helm";
    const std::string sailed = test::report_step_line(r.out, "await:sailed:20");
    ASSERT_FALSE(sailed.empty()) << "the skiff never moved\n" << r.out;
    EXPECT_EQ(test::report_field(sailed, "ship"), test::report_field(aboard, "ship")) << sailed;
    EXPECT_EQ(test::report_field(sailed, "at_helm"), 1.0) << sailed;
    EXPECT_EQ(test::report_field(sailed, "ship_sail"), shipf::kSailFull) << "two presses raise the sail to full\n" << sailed;
    EXPECT_NE(static_cast<int>(test::report_field(sailed, "ship_flags")) & shipf::kFlagOarsOut, 0) << "rowing\n" << sailed;
    const auto ship_at = [](const std::string& line) {
        float x = 0.0f, z = 0.0f;
        const size_t at = line.find(" ship_at=");
        if (at != std::string::npos) std::sscanf(line.c_str() + at + 9, "%f,%f", &x, &z);
        return std::array<float, 2>{x, z};
    };
    const std::array<float, 2> from = ship_at(helm), to = ship_at(sailed);
    EXPECT_GE(std::hypot(to[0] - from[0], to[1] - from[1]), kSailedAtLeast_m - 1.0f) << helm << "\n" << sailed;
    // The chart's pick at the helm: the same skiff in wind warp, far out
    // from where the helm was taken, its bow on the destination and nearer
    // it than it set off; then furled within reach of the destination.
    const std::string warping = test::report_step_line(r.out, "await:sailed:400");
    ASSERT_FALSE(warping.empty()) << "never far out in wind warp\n" << r.out;
    EXPECT_EQ(test::report_field(warping, "ship"), test::report_field(aboard, "ship")) << warping;
    EXPECT_EQ(test::report_field(warping, "at_helm"), 1.0) << warping;
    EXPECT_EQ(test::report_field(warping, "ship_sail"), shipf::kSailWindWarp) << "the chart's pick raised the warp\n" << warping;
    const std::array<float, 2> out_at = ship_at(warping);
    EXPECT_GE(std::hypot(out_at[0] - from[0], out_at[1] - from[1]), kWarpOutAtLeast_m) << helm << "\n" << warping;
    EXPECT_LT(std::hypot(dest.x - out_at[0], dest.z - out_at[1]), std::hypot(dest.x - to[0], dest.z - to[1]))
        << "toward the destination\n" << warping;
    const float bearing = std::atan2(-(dest.x - out_at[0]), -(dest.z - out_at[1]));
    const float yaw = static_cast<float>(test::report_field(warping, "ship_yaw"));
    EXPECT_LT(std::fabs(std::remainder(bearing - yaw, 2.0f * 3.14159265f)), kWarpCourseSlack_rad)
        << "the bow on the destination\n" << warping;
    // Where it stopped: the warrior at the helm as the last capture drew it
    // (the skiff drifts on into the dock within a second or two, and the
    // region changes when it lands, so the frame after may be ashore).
    const std::string arrived = capture_line(r.out, kArrivedCapture);
    ASSERT_FALSE(arrived.empty()) << "the warp never ended furled\n" << r.out;
    float stop_y = 0.0f;
    std::array<float, 2> stop_at{};
    const size_t local = arrived.find(" local=");
    ASSERT_NE(local, std::string::npos) << arrived;
    ASSERT_EQ(std::sscanf(arrived.c_str() + local + 7, "%f,%f,%f", &stop_at[0], &stop_y, &stop_at[1]), 3) << arrived;
    const float stop_gap = std::hypot(dest.x - stop_at[0], dest.z - stop_at[1]);
    std::printf("[sail] wind warp toward (%.1f, %.1f): out at (%.1f, %.1f) yaw %.3f (bearing %.3f); furled at "
                "(%.1f, %.1f), %.1f m from it\n",
                dest.x, dest.z, out_at[0], out_at[1], yaw, bearing, stop_at[0], stop_at[1], stop_gap);
    EXPECT_LE(stop_gap, kWarpArrive_m + kHelmFromCentre_m + kArrivedDrift_m) << "stopped at the destination\n" << arrived;

    const fs::path shots = home / ".tarnwick" / "screenshots";
    // The first capture: from the deck, the kraken's arms on the galley.
    {
        const Capture c = read_capture(shots, 0, "sail_kraken_galley.png");
        ASSERT_TRUE(c.why.empty()) << c.why << "\n" << r.out;
        expect_parts_drawn(
            c, {{"kraken's arms", kCaptureKrakenArmsSpan, 2000, kAboveWaterShare, kChurnedNearAny},
                {"galley", ship_capture_span_kind(kGalley, ShipCapturePart::Hull), 8000, kAboveWaterShare, kChurnedNearAny},
                {"skiff's hull", ship_capture_span_kind(kSkiff, ShipCapturePart::Hull), 4000, 0.8, kChurnedNearAny}});
        const int w = c.meshes.width, h = c.meshes.height;
        const std::vector<uint8_t> arms = coverage(c, span(c, kCaptureKrakenArmsSpan));
        const std::vector<uint8_t> galley =
            test::dilate(coverage(c, span(c, ship_capture_span_kind(kGalley, ShipCapturePart::Hull))), w, h, 1);
        int arms_on_galley = 0;
        for (size_t k = 0; k < arms.size(); ++k) arms_on_galley += arms[k] & galley[k];
        std::printf("[sail] arms on the galley %d\n", arms_on_galley);
        EXPECT_GE(arms_on_galley, 500) << "the arms reach over the galley";
    }
    // The second capture: the skiff under sail, its oars, the sea and the island.
    {
        const Capture c = read_capture(shots, 1, "sail_skiff_island.png");
        ASSERT_TRUE(c.why.empty()) << c.why << "\n" << r.out;
        expect_parts_drawn(c, {{"skiff's hull", ship_capture_span_kind(kSkiff, ShipCapturePart::Hull), 3000,
                                kNightHullShare, 0.9},
                               {"skiff's mast and sail", ship_capture_span_kind(kSkiff, ShipCapturePart::Rig), 800,
                                0.8, 0.9}});
        const int w = c.meshes.width, h = c.meshes.height;
        // The oars are a few pixels thin: of their own pixels (not before
        // or behind the hull or the rig), those the picture changed.
        const std::vector<uint8_t> oars = coverage(c, span(c, ship_capture_span_kind(kSkiff, ShipCapturePart::Oars)));
        std::vector<float> hull_and_rig = span(c, ship_capture_span_kind(kSkiff, ShipCapturePart::Hull));
        const std::vector<float>& rig = span(c, ship_capture_span_kind(kSkiff, ShipCapturePart::Rig));
        hull_and_rig.insert(hull_and_rig.end(), rig.begin(), rig.end());
        const std::vector<uint8_t> rest = coverage(c, hull_and_rig);
        int oar_pixels = 0, oars_drawn = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t k = size_t(y) * size_t(w) + size_t(x);
                if (oars[k] == 0 || rest[k] != 0) continue;
                ++oar_pixels;
                oars_drawn += changed(c.with_ships.at(x, y), c.without_ships.at(x, y), kOarChannelDelta);

            }
        std::printf("[sail] oars %d of %d own pixels drawn\n", oars_drawn, oar_pixels);
        EXPECT_GE(oar_pixels, kMinOarPixels) << "the oars in view";
        EXPECT_GE(oars_drawn, kMinOarsDrawn) << "the oars drawn where their triangles fall";
        std::vector<float> craft;
        for (const auto& [k, xyz] : c.meshes.xyz) craft.insert(craft.end(), xyz.begin(), xyz.end());
        const std::vector<uint8_t> near_craft = test::dilate(coverage(c, craft), w, h, 2);
        const std::vector<uint8_t> island_full = coverage(c, home_island_land());
        const std::vector<uint8_t> near_island = test::dilate(island_full, w, h, 2);
        std::vector<uint8_t> island = island_full, sea = coverage(c, sea_plane());
        for (size_t k = 0; k < sea.size(); ++k) {
            island[k] = island[k] & !near_craft[k];
            sea[k] = sea[k] & !near_craft[k] & !near_island[k];
        }
        int n_island = 0, n_sea = 0;
        const std::array<double, 3> land_rgb = mean_rgb(c.without_ships, island, n_island);
        const std::array<double, 3> sea_rgb = mean_rgb(c.without_ships, sea, n_sea);
        // The sky: neither sea plane nor island nor craft.
        const std::vector<uint8_t> plane = coverage(c, sea_plane());
        std::vector<uint8_t> sky(plane.size(), 0);
        for (size_t k = 0; k < sky.size(); ++k) sky[k] = !plane[k] && !near_island[k] && !near_craft[k];
        int n_sky = 0;
        const std::array<double, 3> sky_rgb = mean_rgb(c.without_ships, sky, n_sky);
        int sea_blue = 0, land_under_sky = 0;
        const double sea_luma = luma_of(sea_rgb), sky_luma = luma_of(sky_rgb);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t k = size_t(y) * size_t(w) + size_t(x);
                const uint8_t* p = c.without_ships.at(x, y);
                if (sea[k] != 0) sea_blue += p[2] + kSeaBlueSlack >= p[0] && p[1] + kSeaBlueSlack >= p[0];
                if (island[k] != 0) land_under_sky += test::luma(p) <= 0.5 * (sky_luma + sea_luma);
            }
        std::printf("[sail] island %d px rgb %.1f %.1f %.1f (%d under the sky); sea %d px rgb %.1f %.1f %.1f (%d blue); "
                    "sky %d px rgb %.1f %.1f %.1f\n",
                    n_island, land_rgb[0], land_rgb[1], land_rgb[2], land_under_sky, n_sea, sea_rgb[0], sea_rgb[1],
                    sea_rgb[2], sea_blue, n_sky, sky_rgb[0], sky_rgb[1], sky_rgb[2]);
        // The island on the horizon: in view, its land standing dark before
        // the sky where its terrain falls (without it the sky would show
        // there), and less green than the night sea.
        EXPECT_GE(n_island, kMinIslandPixels) << "the home island in view";
        EXPECT_GE(land_under_sky, kMinLandShare * n_island) << "the island's land drawn where its terrain falls";
        EXPECT_GE(sea_rgb[1] - sea_rgb[0], land_rgb[1] - land_rgb[0] + kSeaGreenOverLand) << "land, not sea";
        // The sea: the lower picture is sea-coloured (blue and green over
        // red), darker than the sky over it.
        EXPECT_GE(n_sea, w * h / 8) << "the sea fills the lower picture";
        EXPECT_GE(sea_blue, kMinSeaShare * n_sea) << "sea-coloured where the sea lies";
        EXPECT_LT(sea_luma, luma_of(sky_rgb)) << "the sea darker than the sky";
    }
    // The third capture: the skiff in wind warp far out at sea, its sail the
    // warp's glowing cloth (unlit, green and blue far over red), unlike the
    // night's canvas of the second capture.
    int canvas_n = 0;
    const std::array<double, 3> canvas = rig_rgb(read_capture(shots, 1, "sail_skiff_island.png"), kSkiff, canvas_n);
    {
        const Capture c = read_capture(shots, 2, "sail_wind_warp.png");
        ASSERT_TRUE(c.why.empty()) << c.why << "\n" << r.out;
        expect_parts_drawn(c, {{"warping skiff's hull", ship_capture_span_kind(kSkiff, ShipCapturePart::Hull), 2000,
                                kNightHullShare, kWarpChangedNearAny},
                               {"warping skiff's mast and sail", ship_capture_span_kind(kSkiff, ShipCapturePart::Rig),
                                800, 0.8, kWarpChangedNearAny}});
        int n = 0;
        const std::array<double, 3> cloth = rig_rgb(c, kSkiff, n);
        std::printf("[sail] warp cloth %d px rgb %.1f %.1f %.1f; canvas %d px rgb %.1f %.1f %.1f; green land %d px\n", n,
                    cloth[0], cloth[1], cloth[2], canvas_n, canvas[0], canvas[1], canvas[2],
                    green_land_pixels(c.without_ships));
        EXPECT_GE(cloth[1] - cloth[0], kWarpClothGreenOverRed) << "the warp's cloth glows";
        EXPECT_GE(cloth[2] - cloth[0], kWarpClothBlueOverRed) << "the warp's cloth glows";
        EXPECT_LT(canvas[1] - canvas[0], kWarpClothGreenOverRed) << "the canvas under full sail does not";
    }
    // The sea chart during the warp: the own ship's arrowhead, the picked
    // isle ringed and its button lit.
    {
        test::PngImage chart;
        std::string why;
        std::error_code ec;
        fs::copy_file(home / kChartShotWritten, fs::path(TW_WORLD_SHOTS_DIR) / kChartShotName,
                      fs::copy_options::overwrite_existing, ec);
        ASSERT_TRUE(test::read_stored_png(test::read_whole_file((home / kChartShotWritten).string()), chart, why))
            << why << "\n" << r.out;
        const int ship = pixels_near(chart, kChartOwnShip), ring = pixels_near(chart, kChartPickRing),
                  button = pixels_near(chart, kChartPickButton);
        std::printf("[sail] chart %dx%d: own ship %d px, picked isle's ring %d px, picked button %d px\n", chart.width,
                    chart.height, ship, ring, button);
        EXPECT_GE(ship, kMinChartShipPixels) << "the own ship on the chart";
        EXPECT_GE(ring, kMinChartMarkPixels) << "the picked isle ringed";
        EXPECT_GE(button, kMinChartMarkPixels) << "the picked destination's button lit";
    }
    // The fourth capture: furled before the isle.
    {
        const Capture c = read_capture(shots, kArrivedCapture, "sail_warp_arrived.png");
        ASSERT_TRUE(c.why.empty()) << c.why << "\n" << r.out;
        expect_parts_drawn(c, {{"arrived skiff's hull", ship_capture_span_kind(kSkiff, ShipCapturePart::Hull), 2000,
                                kNightHullShare, 0.9}});
        int n = 0;
        const std::array<double, 3> rig = rig_rgb(c, kSkiff, n);
        const int green = green_land_pixels(c.without_ships);
        std::printf("[sail] arrived rig %d px rgb %.1f %.1f %.1f; green land %d px\n", n, rig[0], rig[1], rig[2], green);
        EXPECT_LT(rig[1] - rig[0], kWarpClothGreenOverRed) << "furled: no warp cloth";
        EXPECT_GE(green, kMinIsleGreenPixels) << "the isle's grass before the skiff";
    }
    if (!HasFailure()) fs::remove_all(home);
}

}  // namespace
}  // namespace tw::sail_capture
