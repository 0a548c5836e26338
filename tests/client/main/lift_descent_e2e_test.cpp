// End-to-end: the real client joins a real sandbox server (under a virtual X
// server when there is no display), walks up to the hub's lift by the
// sandbox's teleport, asks the lift for the first stratum and, once its own
// warrior stands in the generated level's arrival chamber, captures the
// world (kept as <build>/world_shots/lift_first_chamber.png). The level is
// generated again here from the descriptor the client reports, and its
// arrival chamber's floor and walls are rasterised on the CPU through the
// capture's own view-projection: where they fall, the picture shows drawn
// geometry, not the empty background; and a brazier's or torch's fire
// leaves a warm, bright patch in the chamber.
#include "client_run.h"
#include "support/capture_meshes.h"
#include "support/cpu_raster.h"
#include "support/png_read.h"

#include "client/mesh/batch/mesh_batch.h"
#include "client/world/frame_uniforms.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/collision/procgen_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_WORLD_SHOTS_DIR
#define TW_WORLD_SHOTS_DIR "world_shots"
#endif

namespace tw::lift_descent {
namespace {

namespace fs = std::filesystem;

constexpr int kLiftShotWidth = 480, kLiftShotHeight = 270;
// The script: standing in the hub, the sandbox's teleport to the lift's
// platform; within the lift's reach, the first stratum asked for; in the
// level's arrival chamber, once the camera has come to rest behind the
// warrior there, the map key and a screenshot of the level's explorer
// parchment, the map shut again and, once the camera is at rest once more,
// the capture (the run ends once its one capture is written). Every wait is
// on the client's own state.
constexpr const char* kLiftScript =
    "1:await:standing;2:teleport:-52.2,1.6,12.2;3:await:lift;4:select_stratum:1;5:await:level;6:await:camera;"
    "7:key:M;17:screenshot;19:key:M;21:await:camera;23:capture";
// Frames the run may take at most (a failed await ends it) and its time: the
// sanitizer build on two loaded cores draws a frame a second or slower.
constexpr const char* kMaxFrames = "4000";
constexpr int kLiftRunTimeout_s = 300;
constexpr const char* kNoTimedCapture = "3000";  // the script's capture step takes the capture

constexpr ArenaId kLevelArena = ArenaId::DungeonEarth;  // the arena the mesh builder is given for the level
constexpr float kMaxPieceEdge_m = 0.5f;   // triangles split down to this edge, so those near the camera count
constexpr float kUpFacing = 0.9f;         // a floor triangle's normal y
constexpr float kSideFacing = 0.2f;       // a wall triangle's |normal y| at most
constexpr float kFloorBand_m = 0.35f;     // a floor triangle's height over the chamber's floor, at most
constexpr float kWallReach_m = 0.6f;      // past the chamber's half size: its own walls
// A channel this far from the clear colour: drawn. The chamber's unlit
// stone on the lowest tier is nearly black (a few steps above the clear
// colour), but where nothing is drawn every pixel is the clear colour.
constexpr int kBackgroundDelta = 1;
constexpr int kMinFloorPixels = kLiftShotWidth * kLiftShotHeight / 20;
constexpr int kMinWallPixels = kLiftShotWidth * kLiftShotHeight / 40;
constexpr double kMinDrawnShare = 0.9;
// A fire-lit pixel: bright and red over blue; the unlit floor is a dim
// brown (about 54 46 36) and the background near black.
constexpr int kFireRed = 110, kFireWarmth = 55;
constexpr int kMinFirePixels = 12;

// The triangle list `xyz` (9 floats a triangle) with every triangle split in
// four until no edge is longer than kMaxPieceEdge_m.
void split_into(const float* t, std::vector<float>& out, int depth = 0) {
    const auto edge = [&](int a, int b) {
        return std::hypot(t[3 * a] - t[3 * b], t[3 * a + 1] - t[3 * b + 1], t[3 * a + 2] - t[3 * b + 2]);
    };
    constexpr int kMaxSplits = 12;
    if (depth >= kMaxSplits || std::max({edge(0, 1), edge(1, 2), edge(2, 0)}) <= kMaxPieceEdge_m) {
        out.insert(out.end(), t, t + 9);
        return;
    }
    float m[3][3];
    for (int e = 0; e < 3; ++e)
        for (int c = 0; c < 3; ++c) m[e][c] = 0.5f * (t[3 * e + c] + t[3 * ((e + 1) % 3) + c]);
    const float* v[3] = {t, t + 3, t + 6};
    const float* parts[4][3] = {{v[0], m[0], m[2]}, {m[0], v[1], m[1]}, {m[2], m[1], v[2]}, {m[0], m[1], m[2]}};
    for (const auto& p : parts) {
        float tri[9];
        for (int k = 0; k < 3; ++k) std::copy(p[k], p[k] + 3, tri + 3 * k);
        split_into(tri, out, depth + 1);
    }
}

struct ChamberTriangles {
    std::vector<float> floor, walls;  // split, 9 floats a triangle
};

// The arrival chamber's floor and wall triangles of the level's mesh.
ChamberTriangles arrival_chamber(const ProcgenLayout& level) {
    ChamberTriangles r;
    const int arrival = level.find_chamber_at(level.spawn_pos);
    if (arrival < 0) return r;
    const ChamberNode& room = level.chambers[static_cast<size_t>(arrival)];
    MeshBatch b;
    b.add_procgen_dungeon(level, kLevelArena, 0.0f, false, false);
    for (size_t i = 0; i + 3 <= b.vertices.size(); i += 3) {
        float t[9];
        for (int k = 0; k < 3; ++k) std::copy(b.vertices[i + k].pos, b.vertices[i + k].pos + 3, t + 3 * k);
        const Vec3 a{t[0], t[1], t[2]}, p{t[3], t[4], t[5]}, q{t[6], t[7], t[8]};
        const Vec3 n = normalize_or_zero(cross(p - a, q - a));
        const Vec3 c = (a + p + q) * (1.0f / 3.0f);
        const bool within = std::fabs(c.x - room.center.x) <= room.half_extents.x + kWallReach_m &&
                            std::fabs(c.z - room.center.z) <= room.half_extents.z + kWallReach_m;
        if (!within) continue;
        if (std::fabs(n.y) >= kUpFacing && c.y >= room.floor_y - kFloorBand_m && c.y <= room.floor_y + kFloorBand_m)
            split_into(t, r.floor);
        else if (std::fabs(n.y) <= kSideFacing && c.y > room.floor_y && c.y < room.ceiling_y)
            split_into(t, r.walls);
    }
    return r;
}

struct Coverage {
    int pixels = 0, drawn = 0;
    double share() const { return pixels > 0 ? double(drawn) / pixels : 0.0; }
};

// Of the pixels `mask` covers, those whose colour stands off the background.
Coverage drawn_over(const test::PngImage& img, const std::vector<uint8_t>& mask, const std::array<int, 3>& clear) {
    Coverage c;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (mask[static_cast<size_t>(y * img.width + x)] == 0) continue;
            ++c.pixels;
            const uint8_t* p = img.at(x, y);
            bool off = false;
            for (int k = 0; k < 3; ++k) off = off || std::abs(p[k] - clear[static_cast<size_t>(k)]) > kBackgroundDelta;
            c.drawn += off;
        }
    return c;
}

int fire_pixels(const test::PngImage& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            n += p[0] >= kFireRed && p[0] - p[2] >= kFireWarmth;
        }
    return n;
}


// The level's triangles within kDepthReach_m of the arrival point, drawn on
// the CPU with the nearest surface's distance from the eye per pixel; where
// a near surface's outline stands before a far one (a doorway's frame
// against the corridor behind it), the picture shows an edge too.
constexpr float kDepthReach_m = 40.0f;
constexpr float kNearSurface_m = 12.0f;   // the outline's near side, at most
constexpr float kDepthStep_m = 4.0f;      // the far side lies at least this much further
constexpr int kEdgeOffset_px = 2;         // each side sampled this far from the outline
constexpr int kEdgeContrast = 4;          // a channel's step across a drawn edge
constexpr int kMinEdgePixels = 60;
constexpr double kMinEdgeShare = 0.5;  // (0.64-0.77 in the runs; 0.26 with the level left undrawn)

struct DepthEdges {
    int outline = 0, seen = 0;
    double share() const { return outline > 0 ? double(seen) / outline : 0.0; }
};

std::vector<float> level_depth(const ProcgenLayout& level, const std::array<float, 16>& view_proj, const Vec3& eye,
                               int w, int h) {
    constexpr float kNone = 1e9f;
    MeshBatch b;
    b.add_procgen_dungeon(level, kLevelArena, 0.0f, false, false);
    std::vector<float> tris;
    for (size_t i = 0; i + 3 <= b.vertices.size(); i += 3) {
        float t[9];
        for (int k = 0; k < 3; ++k) std::copy(b.vertices[i + k].pos, b.vertices[i + k].pos + 3, t + 3 * k);
        if (std::hypot(t[0] - level.spawn_pos.x, t[2] - level.spawn_pos.z) < kDepthReach_m) split_into(t, tris);
    }
    std::vector<float> depth(static_cast<size_t>(w * h), kNone);
    for (size_t t = 0; t + 9 <= tris.size(); t += 9) {
        test::ScreenPoint v[3];
        bool in_front = true;
        for (int k = 0; k < 3; ++k) {
            v[k] = test::project_to_screen(view_proj, &tris[t + 3 * k], w, h);
            in_front = in_front && v[k].in_front;
        }
        if (!in_front) continue;
        const Vec3 c{(tris[t] + tris[t + 3] + tris[t + 6]) / 3.0f, (tris[t + 1] + tris[t + 4] + tris[t + 7]) / 3.0f,
                     (tris[t + 2] + tris[t + 5] + tris[t + 8]) / 3.0f};
        const float d = length(c - eye);
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({v[0].x, v[1].x, v[2].x}))));
        const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({v[0].x, v[1].x, v[2].x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({v[0].y, v[1].y, v[2].y}))));
        const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({v[0].y, v[1].y, v[2].y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                double e[3];
                for (int k = 0; k < 3; ++k) {
                    const test::ScreenPoint& p = v[k];
                    const test::ScreenPoint& q = v[(k + 1) % 3];
                    e[k] = (q.x - p.x) * (y + 0.5 - p.y) - (q.y - p.y) * (x + 0.5 - p.x);
                }
                const bool inside = (e[0] >= 0 && e[1] >= 0 && e[2] >= 0) || (e[0] <= 0 && e[1] <= 0 && e[2] <= 0);
                float& z = depth[static_cast<size_t>(y * w + x)];
                if (inside) z = std::min(z, d);
            }
    }
    return depth;
}

// The eye of a view-projection (the point every ray leaves from): where the
// clip rows x, y and w are all zero.
Vec3 eye_of(const std::array<float, 16>& m) {
    double a[3][4];
    constexpr int kRows[3] = {0, 1, 3};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) a[r][c] = m[static_cast<size_t>(c * 4 + kRows[r])];
    for (int i = 0; i < 3; ++i) {
        int pivot = i;
        for (int r = i + 1; r < 3; ++r)
            if (std::fabs(a[r][i]) > std::fabs(a[pivot][i])) pivot = r;
        for (int c = 0; c < 4; ++c) std::swap(a[i][c], a[pivot][c]);
        for (int r = 0; r < 3; ++r) {
            if (r == i || a[i][i] == 0.0) continue;
            const double f = a[r][i] / a[i][i];
            for (int c = 0; c < 4; ++c) a[r][c] -= f * a[i][c];
        }
    }
    return {static_cast<float>(-a[0][3] / a[0][0]), static_cast<float>(-a[1][3] / a[1][1]),
            static_cast<float>(-a[2][3] / a[2][2])};
}

DepthEdges depth_edges(const test::PngImage& img, const ProcgenLayout& level, const std::array<float, 16>& view_proj) {
    const int w = img.width, h = img.height;
    const std::vector<float> depth = level_depth(level, view_proj, eye_of(view_proj), w, h);
    DepthEdges r;
    const auto contrast = [&](int ax, int ay, int bx, int by) {
        const uint8_t* p = img.at(ax, ay);
        const uint8_t* q = img.at(bx, by);
        int most = 0;
        for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(p[k] - q[k]));
        return most;
    };
    for (int y = kEdgeOffset_px; y + kEdgeOffset_px + 1 < h; ++y)
        for (int x = kEdgeOffset_px; x + kEdgeOffset_px + 1 < w; ++x) {
            const float d = depth[static_cast<size_t>(y * w + x)];
            if (d > kNearSurface_m) continue;
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const float far = depth[static_cast<size_t>((y + dy) * w + (x + dx))];
                if (far < d + kDepthStep_m) continue;
                ++r.outline;
                r.seen += contrast(x - dx * kEdgeOffset_px, y - dy * kEdgeOffset_px, x + dx * (kEdgeOffset_px + 1),
                                   y + dy * (kEdgeOffset_px + 1)) >= kEdgeContrast;
                break;
            }
        }
    return r;
}

// The share of a picture in the parchment's warm paper tones (its fill and
// inner wash over the modal's dark ground).
constexpr float kLiftMinParchmentShare = 0.3f;
float lift_parchment_share(const test::PngImage& img) {
    size_t paper = 0;
    const size_t n = static_cast<size_t>(img.width) * static_cast<size_t>(img.height);
    for (size_t k = 0; k < n; ++k) {
        const int r = img.rgba[k * 4], g = img.rgba[k * 4 + 1], b = img.rgba[k * 4 + 2];
        paper += r >= 190 && g >= 165 && b >= 120 && b <= 180 && r > g && g > b;
    }
    return n == 0 ? 0.0f : static_cast<float>(paper) / static_cast<float>(n);
}

TEST(LiftDescent, ThePlayerEntersTheFirstStratumThroughTheHubsLiftAndSeesItsChamber) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_lift_descent_");
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 0, std::to_string(kLiftShotWidth) + "x" + std::to_string(kLiftShotHeight),
        {"--capture-at", kNoTimedCapture, "--capture-meshes", "--exit-after-frames", kMaxFrames, "--target-fps", "60",
         "--screenshot", (home / "lift_map.png").string()},
        home, {{"TW_INPUT_SCRIPT", kLiftScript}}, kLiftRunTimeout_s);
    ASSERT_FALSE(r.timed_out) << test::script_stuck_at(r.out, kLiftScript) << "\n" << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The script came past the level's await: the client holds the level the
    // lift leads to, a crypt level of the first depth.
    const std::string at = test::report_step_line(r.out, "await:level");
    ASSERT_FALSE(at.empty()) << "the script never reached the level\n" << r.out;
    ASSERT_EQ(test::report_field(at, "level"), 1.0) << at;
    EXPECT_EQ(test::report_field(at, "level_depth"), 1.0) << at;
    ProcgenDesc desc;
    desc.kind = static_cast<uint8_t>(test::report_field(at, "level_kind"));
    desc.depth = static_cast<uint8_t>(test::report_field(at, "level_depth"));
    desc.palette = static_cast<uint8_t>(test::report_field(at, "level_palette"));
    desc.spare = static_cast<uint8_t>(test::report_field(at, "level_spare"));
    desc.variant = static_cast<uint32_t>(test::report_field(at, "level_variant"));
    const size_t seed_at = at.find(" level_seed=");
    ASSERT_NE(seed_at, std::string::npos) << at;
    desc.seed = std::strtoull(at.c_str() + seed_at + 12, nullptr, 10);
    const ProcgenLayout level = generate_procgen_layout(desc);
    // The pictures: the world without the warriors (the own warrior stands
    // before the floor), and the camera it was drawn with.
    const fs::path shots = home / ".tarnwick" / "screenshots";
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    std::error_code ec;
    fs::copy_file(shots / "world_0.png", fs::path(TW_WORLD_SHOTS_DIR) / "lift_first_chamber.png",
                  fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message() << "\n" << r.out << r.err;
    // The map over the level: the explorer parchment fills the modal's
    // canvas (its header counts the chamber the session holds).
    fs::copy_file(home / "lift_map_1.png", fs::path(TW_WORLD_SHOTS_DIR) / "lift_first_chamber_map.png",
                  fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message() << "\n" << test::script_stuck_at(r.out, kLiftScript);
    {
        test::PngImage map;
        std::string map_why;
        ASSERT_TRUE(test::read_stored_png(test::read_whole_file((home / "lift_map_1.png").string()), map, map_why))
            << map_why;
        EXPECT_GE(lift_parchment_share(map), kLiftMinParchmentShare) << "the map shows the level's parchment";
    }
    test::PngImage empty;
    std::string why;
    ASSERT_TRUE(test::read_stored_png(test::read_whole_file((shots / "world_0_empty.png").string()), empty, why))
        << why << "\n" << test::script_stuck_at(r.out, kLiftScript);
    test::CaptureMeshes meshes;
    ASSERT_TRUE(test::read_capture_meshes((shots / "world_0_mesh.bin").string(), meshes, why)) << why;
    ASSERT_EQ(meshes.width, empty.width);
    ASSERT_EQ(meshes.height, empty.height);
    // Floor and walls: where the chamber's own triangles fall, geometry is
    // drawn over the background.
    const ChamberTriangles room = arrival_chamber(level);
    std::vector<uint8_t> floor_mask, wall_mask;
    test::rasterise_coverage(room.floor, meshes.view_proj, empty.width, empty.height, floor_mask);
    test::rasterise_coverage(room.walls, meshes.view_proj, empty.width, empty.height, wall_mask);
    for (size_t k = 0; k < wall_mask.size(); ++k) wall_mask[k] = wall_mask[k] != 0 && floor_mask[k] == 0;
    const std::array<float, 4> clear_f = frame_clear_colour(static_cast<ArenaId>(test::report_field(at, "arena")), desc.palette);
    const std::array<int, 3> clear = {static_cast<int>(std::lround(clear_f[0] * 255.0f)),
                                      static_cast<int>(std::lround(clear_f[1] * 255.0f)),
                                      static_cast<int>(std::lround(clear_f[2] * 255.0f))};
    const Coverage floor = drawn_over(empty, floor_mask, clear), walls = drawn_over(empty, wall_mask, clear);
    const int fire = fire_pixels(empty);
    const DepthEdges edges = depth_edges(empty, level, meshes.view_proj);
    std::printf("[lift] arena=%.0f seed=%llu floor %d/%d walls %d/%d fire=%d edges %d/%d clear %d %d %d\n", test::report_field(at, "arena"),
                static_cast<unsigned long long>(desc.seed), floor.drawn, floor.pixels, walls.drawn, walls.pixels, fire,
                edges.seen, edges.outline, clear[0], clear[1], clear[2]);
    ASSERT_GE(floor.pixels, kMinFloorPixels) << "the camera looks at the chamber's floor\n" << at;
    ASSERT_GE(walls.pixels, kMinWallPixels) << "the camera sees the chamber's walls\n" << at;
    EXPECT_GE(floor.share(), kMinDrawnShare) << "the floor drawn where its triangles fall";
    EXPECT_GE(walls.share(), kMinDrawnShare) << "the walls drawn where their triangles fall";
    // The level's own outlines: where a near wall's edge stands before
    // farther stone (a doorway's frame), the picture steps in colour too.
    ASSERT_GE(edges.outline, kMinEdgePixels) << "no outline of the level in view";
    EXPECT_GE(edges.share(), kMinEdgeShare) << edges.seen << " of " << edges.outline << " outline pixels drawn as edges";
    // The chamber's fire: a warm, bright patch.
    EXPECT_GE(fire, kMinFirePixels) << "no brazier's or torch's fire in sight";
    fs::remove_all(home);
}

}  // namespace
}  // namespace tw::lift_descent
