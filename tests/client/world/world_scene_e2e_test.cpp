// End-to-end: the world-scene program plays the hub scene through the
// client's world frame on Mesa's software renderer (a virtual X server when
// there is no display) and keeps one screenshot per variant. The tier-2 runs
// warm up for one frame (after it the grass patch is whole; a frame there
// takes seconds). The frame must
// build and draw its lights, shadow slots, particles, grass and pavers: each
// is checked by the pixels it changes against the same frame without it.
// A biome island's ground shows its layers and its coastal water, and a
// camera under the hub's water sees the kelp and fish. From a skiff's deck
// the skiff, a galley and the kraken's arms on it, and under the water a
// wreck, change exactly the pixels their own triangles cover. Under the fire
// and regrowth preview a burnable swatch takes its growth level's tint. A
// warrior beside a torch casts its shadow, and what stands between the eye
// and the warrior the camera follows is thinned away round the line of sight.
// Warriors and brigs drawn from crafted records show what their records
// carry for the drawing (a war standard, a companion's revive, ranged gear,
// stuck shafts, grafts, a leak's orbs, a burning deck's char), and trees the
// living flora has felled leave the island; the raid sanctum's portal
// torches burn atop the pillars either side of its portal front. A fire
// pot's coals glow one unshaded orange, and a crystal bridge opens a karst
// hall's wall hall-high. A human's skull oil burns at its hip and lights
// the ground at its feet; a slide's dust stays down in the rain and while
// the slider drips; each kelp stalk and reef fish sways on its own phase.
// A warrior bursting from a vault chest opens it, a burnt derelict's dark
// glow chars, the deck round a stairwell shades as the whole deck, a
// charted island far out stands whole, and the studio preview's sea shows
// what lies under it.
// A player riding sits its own steed's saddle, the steed drawn under it.
// A steed whose rider coils its leap crouches and opens its jaw, and
// perched pets sway on with the stride phase; a grown bot's instanced
// skull keeps its glowing eyes in its face; the own VR forearm gauge fills
// against the match's full health.
#include "support/capture_meshes.h"
#include "client/world/world_frame.h"
#include "shared/protocol/combat_admin_messages.h"
#include "support/png_read.h"
#include "support/window_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;
constexpr int kTimeout_s = 570;  // a tier-2 hub run takes minutes under the sanitizer on a loaded machine

struct SceneRun {
    test::WindowRun run;
    std::map<std::string, test::PngImage> shots;
    std::map<std::string, std::map<std::string, long>> counts;  // variant -> name -> value
    std::vector<std::pair<int, int>> light_pixels;
    std::string why;
};

void parse_log(SceneRun& s) {
    std::istringstream in(s.run.log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string tag, name;
        if (!(w >> tag >> name) || tag != "[world-scene]") continue;
        if (name == "light") {
            int x = 0, y = 0;
            if (w >> x >> y) s.light_pixels.emplace_back(x, y);
            continue;
        }
        std::string kv;
        while (w >> kv) {
            const size_t eq = kv.find('=');
            if (eq != std::string::npos) s.counts[name][kv.substr(0, eq)] = std::atol(kv.c_str() + eq + 1);
        }
    }
}

SceneRun run_scene(const std::string& name, std::vector<std::string> extra) {
    fs::create_directories(TW_WORLD_SCENE_SHOTS_DIR);
    const std::string prefix = std::string(TW_WORLD_SCENE_SHOTS_DIR) + "/" + name;
    std::vector<std::string> args = {TW_WORLD_SCENE_BIN, "--out", prefix};
    args.insert(args.end(), extra.begin(), extra.end());
    SceneRun s;
    s.run = test::run_windowed(args, prefix + ".log", kTimeout_s, 11);
    if (s.run.timed_out || s.run.exit_code != 0) {
        s.why = "exit " + std::to_string(s.run.exit_code) + ": " + s.run.log;
        return s;
    }
    parse_log(s);
    for (const auto& [variant, values] : s.counts) {
        if (values.count("lights") == 0) continue;  // not a variant line
        test::PngImage img;
        std::string why;
        if (!test::read_stored_png(test::read_whole_file(prefix + "_" + variant + ".png"), img, why)) {
            s.why = variant + ": " + why;
            return s;
        }
        s.shots[variant] = std::move(img);
    }
    return s;
}

// Pixels whose luma differs by more than 6 between two shots.
int changed_pixels(const test::PngImage& a, const test::PngImage& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (std::abs(test::luma(a.at(x, y)) - test::luma(b.at(x, y))) > 6.0f) ++n;
    return n;
}

// The mean luma of a square around a pixel.
float mean_luma(const test::PngImage& img, int cx, int cy, int r) {
    float sum = 0.0f;
    int n = 0;
    for (int y = std::max(cy - r, 0); y <= std::min(cy + r, img.height - 1); ++y)
        for (int x = std::max(cx - r, 0); x <= std::min(cx + r, img.width - 1); ++x) {
            sum += test::luma(img.at(x, y));
            ++n;
        }
    return n > 0 ? sum / static_cast<float>(n) : 0.0f;
}

// Beside the hub road, 12 warriors in front, a small window: the frame's
// parts one by one, then the torch pair and the see-through board.
const SceneRun& hub_run() {
    static const SceneRun s = run_scene(
        "hub_tier2", {"--tier", "2", "--extras", "1", "--at", "-41.6,-20", "--size", "480x270", "--warriors", "12",
                      "--bakes", "0", "--libraries", "1", "--frames", "1", "--variants",
                      "full,nolights,nograss,nofx,nopavers,nopointshadows,again,hitflash,torch,torchnopoint,torchunlit,"
                      "seethrough,ownsteed,ownfoot"});
    return s;
}
constexpr size_t kHubRunShots = 14;

TEST(WorldSceneHub, TheHubFrameDrawsItsLightsShadowsParticlesGrassAndPavers) {
    const SceneRun& s = hub_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kHubRunShots) << s.run.log;
    const auto& full = s.counts.at("full");
    // What the frame built: the hub's fixed lights plus the carried fire-pot,
    // the burning skull and the projectile; shadow slots; stamps for the
    // warriors; quads for the burning skull; grass and paving around the camera.
    EXPECT_GT(full.at("lights"), 86);
    EXPECT_GE(full.at("slots"), 1);
    EXPECT_GE(full.at("stamps"), 12);
    EXPECT_GT(full.at("fx_quads"), 0);
    EXPECT_GT(full.at("grass"), 1000);
    EXPECT_GT(full.at("pavers"), 0);
    EXPECT_EQ(full.at("warriors"), 12);
    EXPECT_EQ(s.counts.at("nolights").at("lights"), 0);
    // A light in view brightens its surroundings.
    float best = -1000.0f;
    for (const auto& [x, y] : s.light_pixels)
        best = std::max(best, mean_luma(s.shots.at("full"), x, y, 4) - mean_luma(s.shots.at("nolights"), x, y, 4));
    EXPECT_GT(best, 12.0f) << "lights in view: " << s.light_pixels.size();
    // Each part of the frame shows: grass, the effect quads, the paving and
    // the point shadows each change pixels when left out, while the same
    // frame drawn again changes none.
    const test::PngImage& shot = s.shots.at("full");
    const int grass = changed_pixels(shot, s.shots.at("nograss")), fx = changed_pixels(shot, s.shots.at("nofx"));
    const int pavers = changed_pixels(shot, s.shots.at("nopavers"));
    const int shadows = changed_pixels(shot, s.shots.at("nopointshadows"));
    std::printf("[figures] light gain %.1f; pixels changed without grass %d, effects %d, pavers %d, point shadows %d\n",
                best, grass, fx, pavers, shadows);
    EXPECT_EQ(changed_pixels(shot, s.shots.at("again")), 0);
    EXPECT_GT(grass, 200);
    EXPECT_GT(fx, 10);
    EXPECT_GT(pavers, 300);
    EXPECT_GT(shadows, 50);
    EXPECT_EQ(s.counts.at("nopointshadows").at("slots"), 0);
    // Struck warriors glow ember red: their pixels change and turn redder.
    const test::PngImage& flash = s.shots.at("hitflash");
    int redder = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const auto a = shot.at(x, y), b = flash.at(x, y);
            if (static_cast<int>(b[0]) - static_cast<int>(b[2]) > static_cast<int>(a[0]) - static_cast<int>(a[2]) + 20)
                ++redder;
        }
    std::printf("[figures] pixels redder with the hit flash %d\n", redder);
    EXPECT_GT(redder, 100);
}

// The pixels of a picture whose luma is more than `delta` below another's.
constexpr float kShadowDelta = 6.0f;
bool darker(const test::PngImage& img, const test::PngImage& than, int x, int y) {
    return test::luma(than.at(x, y)) - test::luma(img.at(x, y)) > kShadowDelta;
}

// The screen that a shadow volume covers: each triangle, its far cap (its
// corners pushed out from the light to `reach`) and the three sides between.
std::vector<float> shadow_volume(const std::vector<float>& xyz, const std::array<float, 3>& light, float reach) {
    std::vector<float> out;
    const auto far = [&](const float* p) {
        std::array<float, 3> d{p[0] - light[0], p[1] - light[1], p[2] - light[2]};
        const float l = std::max(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1e-4f);
        for (size_t k = 0; k < 3; ++k) d[k] = light[k] + d[k] / l * reach;
        return d;
    };
    const auto put = [&out](const float* p) { out.insert(out.end(), p, p + 3); };
    for (size_t t = 0; t + 9 <= xyz.size(); t += 9) {
        const float* v[3] = {&xyz[t], &xyz[t + 3], &xyz[t + 6]};
        const std::array<float, 3> f[3] = {far(v[0]), far(v[1]), far(v[2])};
        for (int k = 0; k < 3; ++k) put(f[k].data());
        for (int k = 0; k < 3; ++k) {
            const int j = (k + 1) % 3;
            put(v[k]), put(v[j]), put(f[j].data());
            put(v[k]), put(f[j].data()), put(f[k].data());
        }
    }
    return out;
}

// The own warrior holds a burning skull low at its side (the nearest thing
// to a hand torch a record brings) and a warrior stands just up the slope
// beside it. With point shadows, the hill behind that warrior darkens where
// its proxy boxes hide the torch (on the screen its shadow volume covers,
// less its own and the other warriors' boxes), and there the torch adds
// next to nothing to the unlit picture; without point shadows the torch
// lights it. The torch takes a shadow slot; without point shadows none is.
TEST(WorldSceneHub, AWarriorBesideATorchCastsItsShadowUpTheHill) {
    const SceneRun& s = hub_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kHubRunShots) << s.run.log;
    std::array<float, 3> light{};
    float reach = 0.0f;
    int torch_slots = 0;
    for (int k = 0; k < 4; ++k) {
        const auto it = s.counts.find("torch_slot" + std::to_string(k));
        if (it == s.counts.end() || it->second.at("own_torch") != 1) continue;
        ++torch_slots;
        light = {it->second.at("x_mm") / 1000.0f, it->second.at("y_mm") / 1000.0f, it->second.at("z_mm") / 1000.0f};
        reach = it->second.at("range_mm") / 1000.0f;
    }
    ASSERT_EQ(torch_slots, 1) << s.run.log;
    EXPECT_EQ(s.counts.at("torchnopoint").at("slots"), 0);
    test::CaptureMeshes m;
    std::string why;
    ASSERT_TRUE(test::read_capture_meshes(std::string(TW_WORLD_SCENE_SHOTS_DIR) + "/hub_tier2_torch_proxies.bin", m, why))
        << why;
    constexpr uint32_t kNeighbour = 0, kOthers = 1;
    ASSERT_GT(m.xyz[kNeighbour].size(), 0u);
    std::vector<uint8_t> volume, boxes;
    test::rasterise_coverage(shadow_volume(m.xyz[kNeighbour], light, reach), m.view_proj, m.width, m.height, volume);
    test::rasterise_coverage(m.xyz[kNeighbour], m.view_proj, m.width, m.height, boxes);
    test::rasterise_coverage(m.xyz[kOthers], m.view_proj, m.width, m.height, boxes);
    const test::PngImage& lit = s.shots.at("torch");
    const test::PngImage& flat = s.shots.at("torchnopoint");
    const test::PngImage& unlit = s.shots.at("torchunlit");
    ASSERT_EQ(lit.width, m.width);
    int shadowed = 0, darker_anywhere = 0;
    double torch_gain = 0.0, unshadowed_gain = 0.0;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            if (!darker(lit, flat, x, y)) continue;
            ++darker_anywhere;
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(m.width) + static_cast<size_t>(x);
            if (volume[i] == 0 || boxes[i] != 0) continue;
            ++shadowed;
            torch_gain += test::luma(lit.at(x, y)) - test::luma(unlit.at(x, y));
            unshadowed_gain += test::luma(flat.at(x, y)) - test::luma(unlit.at(x, y));
        }
    std::printf("[figures] torch shadow: %d pixels darker in the warrior's shadow volume, %d in the frame; torch adds "
                "%.1f there with the shadow, %.1f without\n",
                shadowed, darker_anywhere, shadowed > 0 ? torch_gain / shadowed : 0.0,
                shadowed > 0 ? unshadowed_gain / shadowed : 0.0);
    EXPECT_GE(shadowed, 800);
    EXPECT_GE(shadowed, darker_anywhere * 6 / 10) << "darkened where the warrior's shadow cannot fall";
    EXPECT_LE(torch_gain, 0.25 * unshadowed_gain);
}

// With the camera following the warrior, a board across its line of sight
// is thinned round that line: near it (within 0.14 m) nothing of the board
// is drawn, beyond 0.56 m from it the board is whole. Without a focus the
// frame stays as it was drawn (the "full" shot has no board).
TEST(WorldSceneHub, WhatStandsBetweenTheEyeAndTheWarriorIsDitheredAway) {
    const SceneRun& s = hub_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kHubRunShots) << s.run.log;
    const auto& b = s.counts.at("board");
    ASSERT_EQ(b.at("focus_valid"), 1);
    test::CaptureMeshes m;
    std::string why;
    ASSERT_TRUE(
        test::read_capture_meshes(std::string(TW_WORLD_SCENE_SHOTS_DIR) + "/hub_tier2_seethrough_mesh.bin", m, why))
        << why;
    const auto mm = [&b](const char* k) { return b.at(k) / 1000.0f; };
    const std::array<float, 3> c{mm("centre_x_mm"), mm("centre_y_mm"), mm("centre_z_mm")};
    const float half_w = std::hypot(mm("side_x_mm"), mm("side_z_mm"));
    const std::array<float, 3> side{mm("side_x_mm") / half_w, 0.0f, mm("side_z_mm") / half_w};
    const float half_h = mm("up_mm");
    // A rectangle of the board: across from s0 to s1, up from u0 to u1 (metres).
    const auto patch = [&](float s0, float s1, float u0, float u1) {
        std::vector<float> t;
        const auto at = [&](float a, float u) {
            t.insert(t.end(), {c[0] + side[0] * a, c[1] + u, c[2] + side[2] * a});
        };
        at(s0, u0), at(s1, u0), at(s1, u1), at(s0, u0), at(s1, u1), at(s0, u1);
        return t;
    };
    const auto board_share = [&](const std::vector<float>& tris) {
        std::vector<uint8_t> mask;
        test::rasterise_coverage(tris, m.view_proj, m.width, m.height, mask);
        int n = 0, board = 0;
        const test::PngImage& img = s.shots.at("seethrough");
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) {
                if (mask[static_cast<size_t>(y) * static_cast<size_t>(m.width) + static_cast<size_t>(x)] == 0) continue;
                ++n;
                const uint8_t* p = img.at(x, y);
                if (p[0] > p[1] + 40 && p[2] > p[1] + 40) ++board;  // the board's magenta
            }
        return std::make_pair(n, board);
    };
    std::vector<float> rim = patch(-half_w, -0.65f, -half_h, half_h);
    const std::vector<float> right = patch(0.65f, half_w, -half_h, half_h);
    rim.insert(rim.end(), right.begin(), right.end());
    const auto [rim_px, rim_board] = board_share(rim);
    const auto [core_px, core_board] = board_share(patch(-0.1f, 0.1f, -0.1f, 0.1f));
    std::printf("[figures] see-through board: rim %d of %d pixels drawn, core %d of %d\n", rim_board, rim_px,
                core_board, core_px);
    ASSERT_GE(rim_px, 200);
    ASSERT_GE(core_px, 50);
    EXPECT_GE(rim_board, rim_px * 95 / 100);
    EXPECT_LE(core_board, core_px / 20);
}

// The player riding: the camera that follows the own warrior stands a
// rider's distance back (4.4 m, not the walker's 3.35), the warrior sits up
// in the saddle (nothing of it drawn within half a metre of the ground), and
// the own steed is drawn under it, its red saddle blanket where its saddle
// falls on the screen and its feet straight below it (seen from behind). On
// foot at the same moment nothing red is drawn there.
TEST(WorldSceneHub, TheOwnSteedIsDrawnUnderItsRider) {
    const SceneRun& s = hub_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kHubRunShots) << s.run.log;
    const auto& at = s.counts.at("own_steed");
    EXPECT_EQ(at.at("mounts"), 1);
    ASSERT_EQ(at.at("seen"), 1);
    const int sx = static_cast<int>(at.at("saddle_x")), sy = static_cast<int>(at.at("saddle_y"));
    EXPECT_GE(at.at("feet_y") - sy, 20) << "the steed's feet stand below its saddle";
    EXPECT_LE(std::abs(at.at("feet_x") - sx), 4);
    EXPECT_GE(at.at("eye_back_cm"), 380);
    EXPECT_LE(at.at("eye_back_cm"), 450);
    EXPECT_GE(at.at("rider_lift_cm"), 50) << "the rider stands on the ground, not in the saddle";
    const auto blanket = [sx, sy](const test::PngImage& img) {
        return test::count_pixels(img, sx - 16, sy - 6, sx + 16, sy + 18,
                                  [](const uint8_t* p) { return p[0] > p[1] + 40 && p[0] > p[2] + 40; });
    };
    const int riding = blanket(s.shots.at("ownsteed")), walking = blanket(s.shots.at("ownfoot"));
    std::printf("[figures] own steed: %d blanket pixels under the rider, %d on foot\n", riding, walking);
    EXPECT_GE(riding, 16);
    EXPECT_LE(walking, 2);
}

// The mean colour of a square around a pixel.
std::array<float, 3> mean_rgb(const test::PngImage& img, int cx, int cy, int r) {
    std::array<float, 3> sum{};
    int n = 0;
    for (int y = std::max(cy - r, 0); y <= std::min(cy + r, img.height - 1); ++y)
        for (int x = std::max(cx - r, 0); x <= std::min(cx + r, img.width - 1); ++x) {
            for (int k = 0; k < 3; ++k) sum[static_cast<size_t>(k)] += static_cast<float>(img.at(x, y)[k]);
            ++n;
        }
    for (float& v : sum) v /= static_cast<float>(std::max(n, 1));
    return sum;
}

constexpr float kSunlitGrassGreenOverRed = 1.05f;

// A projectile in flight and a ward wall, then a world kit and a sculpted
// armour piece from the libraries (loaded and uploaded as at start-up), at a
// fixed camera with the dynamic lights off (a projectile's light would change
// the ground around it): the pixels each changes against the same moment
// without them are the silhouette of its own triangles. One run draws both pairs.
// Each of a showcase's `count` spans (its kinds from the first showcase kind
// on) is the silhouette of its own triangles in the run's `variant` shot
// against its "nolibmeshes" shot; the others count as explained where they
// overlap it.
void expect_showcase_silhouettes(const SceneRun& s, const std::string& run, const char* variant, int count,
                                 int min_pixels, double min_inside_drawn = 0.9) {
    constexpr uint32_t kShowcaseKindFirst = 16;
    constexpr int kDelta = 24;
    test::CaptureMeshes m;
    std::string why;
    ASSERT_TRUE(test::read_capture_meshes(
        std::string(TW_WORLD_SCENE_SHOTS_DIR) + "/" + run + "_" + variant + "_mesh.bin", m, why))
        << why;
    for (int i = 0; i < count; ++i) {
        const uint32_t kind = kShowcaseKindFirst + static_cast<uint32_t>(i);
        std::vector<float> others;
        for (const auto& [k, xyz] : m.xyz)
            if (k != kind) others.insert(others.end(), xyz.begin(), xyz.end());
        const std::string name = std::string(variant) + "/" + std::to_string(i);
        ASSERT_GT(m.xyz[kind].size(), 0u) << name;
        const test::SilhouetteMatch r =
            test::match_silhouette(s.shots.at(variant), s.shots.at("nolibmeshes"), m, m.xyz[kind], others, kDelta);
        std::printf("[showcase] %s silhouette=%d core=%d/%d lit=%d/%d box=%d fill=%d frame=%d/%d\n", name.c_str(),
                    r.silhouette, r.core_drawn, r.core, r.lit_inside, r.lit_in_box, r.box_area, r.changed_in_box,
                    r.changed_near_any, r.changed_in_frame);
        EXPECT_GE(r.silhouette, min_pixels) << name;
        EXPECT_GE(r.inside_drawn(), min_inside_drawn) << name;
        EXPECT_GE(r.drawn_inside(), 0.9) << name;
        if (i == 0) EXPECT_GE(r.drawn_near_any(), 0.95) << name << ": drawn where no captured triangle lies";
    }
}

// The fire and regrowth preview's growth tint, as the lit program applies it
// to a burnable surface's colour b at growth level g: below 0.15 b goes 0.78
// of the way to ash; up to 0.4 ash turns to young green at 4 per unit of
// growth past 0.15; up to 0.85 young green turns back to b at 2.2222 per
// unit past 0.4; from 0.85 on b stays.
using Rgb = std::array<float, 3>;
constexpr Rgb kAsh{0.08f, 0.065f, 0.058f}, kYoungGreen{0.24f, 0.56f, 0.16f};
Rgb mix_rgb(const Rgb& a, const Rgb& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}
Rgb growth_tint(const Rgb& b, float g) {
    if (g < 0.15f) return mix_rgb(b, kAsh, 0.78f);
    if (g < 0.4f) return mix_rgb(kAsh, kYoungGreen, 4.0f * (g - 0.15f));
    if (g < 0.85f) return mix_rgb(kYoungGreen, b, 2.2222f * (g - 0.4f));
    return b;
}

// The swatches the records run draws under the preview: growth levels either
// side of each of its steps and inside each ramp, in magentas far from ash
// and young green (so that a step or rate a little off moves a channel by
// two or more 8-bit steps) and, where the colour shows, short of white.
// The swatches are cloth at local position zero, where the weave scales a
// vertex colour by 0.92; each one's reference colour is the vertex colour
// that, drawn at full growth (no tint), shades as the tinted colour should.
struct GrowthSwatch {
    float growth;
    Rgb colour;
};
constexpr float kClothWeaveAtOrigin = 0.92f;
constexpr Rgb kMagenta{1.0f, 0.0f, 1.0f}, kShortOfWhite{0.75f, 0.0f, 0.75f};
constexpr GrowthSwatch kGrowthSwatches[] = {
    {0.145f, kMagenta},       {0.155f, kMagenta},       {0.27f, kMagenta},        {0.395f, kShortOfWhite},
    {0.405f, kShortOfWhite},  {0.62f, kShortOfWhite},   {0.845f, kShortOfWhite},  {0.855f, kShortOfWhite},
};
constexpr size_t kSwatchCount = sizeof kGrowthSwatches / sizeof kGrowthSwatches[0];

std::vector<std::string> growth_swatch_args() {
    std::vector<std::string> args;
    for (const GrowthSwatch& w : kGrowthSwatches) {
        const Rgb b{w.colour[0] * kClothWeaveAtOrigin, w.colour[1] * kClothWeaveAtOrigin, w.colour[2] * kClothWeaveAtOrigin};
        const Rgb tinted = growth_tint(b, w.growth);
        char text[160];
        std::snprintf(text, sizeof text, "%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g", w.growth, w.colour[0], w.colour[1],
                      w.colour[2], tinted[0] / kClothWeaveAtOrigin, tinted[1] / kClothWeaveAtOrigin,
                      tinted[2] / kClothWeaveAtOrigin);
        args.insert(args.end(), {"--swatch", text});
    }
    return args;
}

// One tier-0 run before the hub's west slope for the records, the library
// meshes and showcases, and the growth swatches.
const SceneRun& records_run() {
    static const SceneRun s = [] {
        std::vector<std::string> args{"--tier", "0", "--extras", "1", "--warriors", "1", "--bakes", "0", "--libraries", "1",
                                      "--size", "320x180", "--at", "-24.5,-60", "--eye", "-24.5,17.2,-72", "--look",
                                      "-24.5,16.0,-66", "--variants",
                                      "records,norecords,libmeshes,nolibmeshes,armed1,armed2,armed3,armed4,armed5,armed6,props,"
                                      "dressed,swatch1,swatch2,swatch3,swatch4,swatch5,swatch6,swatch7,swatch8,swatchref"};
        const std::vector<std::string> swatches = growth_swatch_args();
        args.insert(args.end(), swatches.begin(), swatches.end());
        return run_scene("records", args);
    }();
    return s;
}
constexpr size_t kRecordsRunShots = 12 + kSwatchCount + 1;

TEST(WorldScene, RecordsAndLibraryMeshesAreTheSilhouettesOfTheirOwnTriangles) {
    const SceneRun& s = records_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kRecordsRunShots) << s.run.log;
    constexpr uint32_t kProjectile = 3, kBarrier = 4, kKitMesh = 5, kArmorSculpt = 6;
    constexpr int kDelta = 24;
    struct Case {
        const char* with;
        const char* without;
        uint32_t kind, other;
        const char* name;
        int min_pixels;
    };
    const Case cases[] = {{"records", "norecords", kProjectile, kBarrier, "projectile", 12},
                          {"records", "norecords", kBarrier, kProjectile, "barrier", 400},
                          {"libmeshes", "nolibmeshes", kKitMesh, kArmorSculpt, "kit", 300},
                          {"libmeshes", "nolibmeshes", kArmorSculpt, kKitMesh, "armour", 150}};
    for (const Case& c : cases) {
        test::CaptureMeshes m;
        std::string why;
        ASSERT_TRUE(test::read_capture_meshes(
            std::string(TW_WORLD_SCENE_SHOTS_DIR) + "/records_" + c.with + "_mesh.bin", m, why))
            << why;
        ASSERT_GT(m.xyz[c.kind].size(), 0u) << c.name;
        const test::SilhouetteMatch r =
            test::match_silhouette(s.shots.at(c.with), s.shots.at(c.without), m, m.xyz[c.kind], m.xyz[c.other], kDelta);
        std::printf("[records] %s silhouette=%d core=%d/%d lit=%d/%d box=%d fill=%d frame=%d/%d\n", c.name,
                    r.silhouette, r.core_drawn, r.core, r.lit_inside, r.lit_in_box, r.box_area, r.changed_in_box,
                    r.changed_near_any, r.changed_in_frame);
        ASSERT_GE(r.silhouette, c.min_pixels) << c.name;
        EXPECT_GE(r.inside_drawn(), 0.9) << c.name;
        EXPECT_GE(r.drawn_inside(), 0.9) << c.name;
        EXPECT_GE(r.drawn_near_any(), 0.95) << c.name << ": drawn where no captured triangle lies";
    }
    // Armed warriors, one for each weapon, in six rows of four, five loose
    // props, and four warriors with hats, jewellery and pets: each is the silhouette of its own triangles, the others
    // of its shot counting as explained where they overlap it.
    const struct {
        const char* variant;
        int count;
        int min_pixels;
    } showcases[] = {{"armed1", 4, 150}, {"armed2", 4, 150}, {"armed3", 4, 150}, {"armed4", 4, 150},
                     {"armed5", 4, 150}, {"armed6", 4, 150}, {"props", 5, 60}, {"dressed", 4, 150}};
    for (const auto& sc : showcases) expect_showcase_silhouettes(s, "records", sc.variant, sc.count, sc.min_pixels);
}

// Under the preview (no burn), each swatch at its growth level shades as its
// reference colour does at full growth: the tint the lit program gave it is
// the rule's, to within a step of the 8-bit screenshot.
TEST(WorldScene, TheRegrowthPreviewTintsABurnableSurfaceByItsGrowthLevel) {
    const SceneRun& s = records_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kRecordsRunShots) << s.run.log;
    constexpr int kRadius = 3;  // of the square compared round each swatch's centre; a swatch is ~30 pixels across
    constexpr int kMaxStep = 1;
    const test::PngImage& ref = s.shots.at("swatchref");
    for (size_t i = 0; i < kSwatchCount; ++i) {
        const std::string at = "swatch_at" + std::to_string(i + 1), shot = "swatch" + std::to_string(i + 1);
        ASSERT_TRUE(s.counts.count(at)) << s.run.log;
        const auto& c = s.counts.at(at);
        ASSERT_EQ(c.at("seen"), 1) << at;
        const int cx = static_cast<int>(c.at("x")), cy = static_cast<int>(c.at("y"));
        const test::PngImage& img = s.shots.at(shot);
        int worst = 0;
        for (int y = cy - kRadius; y <= cy + kRadius; ++y)
            for (int x = cx - kRadius; x <= cx + kRadius; ++x)
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(static_cast<int>(img.at(x, y)[k]) - static_cast<int>(ref.at(x, y)[k])));
        const uint8_t* p = img.at(cx, cy);
        const uint8_t* q = ref.at(cx, cy);
        std::printf("[growth] %.3f rgb %d %d %d, reference %d %d %d, largest step %d\n", kGrowthSwatches[i].growth, p[0],
                    p[1], p[2], q[0], q[1], q[2], worst);
        EXPECT_LE(worst, kMaxStep) << "growth " << kGrowthSwatches[i].growth;
    }
}

// The creatures showcase seen from over the hub's west slope, at a size and
// in the variants given.
SceneRun creatures_scene(const std::string& name, const std::string& size, const std::string& variants) {
    return run_scene(name, {"--tier", "0", "--warriors", "1", "--bakes", "0", "--libraries", "1", "--size", size,
                            "--at", "-41.6,-20", "--eye", "-41.1,32.2,-21.5", "--look", "-41.1,31.0,-27.5",
                            "--variants", variants});
}

// A warrior in its steed's saddle, a barrow hound and an arachnid, at a
// size where the steed's ribs and legs are wider than a pixel. The steed's
// shaded bone greys lie within the threshold of the hazy hillside behind it
// on about a tenth of its pixels (0.87 of its core drawn in the runs), so
// 0.85 of each core must show.
TEST(WorldScene, AMountedWarriorAHoundAndAnArachnidAreTheSilhouettesOfTheirOwnTriangles) {
    const SceneRun s = creatures_scene("creatures", "640x360", "nolibmeshes,creatures");
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), 2u) << s.run.log;
    expect_showcase_silhouettes(s, "creatures", "creatures", 3, 400, 0.85);
}

// A warrior walked up the hub's shrine steps on the footwork library's feet
// stops in double support: each planted sole lies on the floor under it
// (within 3 cm), the two floors are different treads, and the warrior is
// the silhouette of its own triangles. A suite of its own: the one
// world-scene run the sanitizer build makes too.
TEST(WorldSceneStair, AWarriorsFeetArePlantedOnTwoStairTreads) {
    const SceneRun s = run_scene("stair", {"--tier", "0", "--warriors", "1", "--bakes", "0", "--libraries", "1",
                                           "--size", "640x360", "--at", "16,-2", "--eye", "19.5,10.9,-5.6", "--look",
                                           "16,10.1,-6.6", "--variants", "nolibmeshes,stair"});
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), 2u) << s.run.log;
    constexpr long kSoleOnFloor_mm = 30;
    constexpr long kMinTreadRise_mm = 200;  // a riser is 300 mm
    long floors[2] = {};
    for (int i = 0; i < 2; ++i) {
        const std::string foot = "stair_foot" + std::to_string(i);
        ASSERT_TRUE(s.counts.count(foot)) << s.run.log;
        const auto& c = s.counts.at(foot);
        EXPECT_EQ(c.at("planted"), 1) << foot;
        EXPECT_LE(std::labs(c.at("sole_y_mm") - c.at("floor_mm")), kSoleOnFloor_mm) << foot;
        floors[i] = c.at("floor_mm");
    }
    EXPECT_GE(std::labs(floors[0] - floors[1]), kMinTreadRise_mm) << "both feet on one tread";
    expect_showcase_silhouettes(s, "stair", "stair", 1, 400);
}

// Buildings drawn from their specs (a port-town tavern, a frame rising on
// its foundation with its doorway and a side on fire as its record says,
// a battered burning house), a crypt chamber of a generated
// level seen from above, an island's spring and river, the starter mine's
// cave rock, a row of traps, the whale-belly hall, the refuge's stall,
// summon plate and chairs, the hub's props, its port town, the guild
// fortress's buildings, the hub's smithy beside its tavern, the raid
// sanctum's pillars, a karst pool with its geodes and a skylit chamber's
// roots, the hub's mid-hill and the walled throat of the cave mouth under the
// graveyard change exactly the pixels their own triangles cover.
// Over the hub's hilltop at night, looking along -z: the buildings and
// the other set pieces one variant each, then a fire-pot rope just before
// the eye and a lone karst hall round it. One run for the three tests.
const SceneRun& buildings_run() {
    static const SceneRun s = run_scene(
        "buildings", {"--tier", "0", "--extras", "0", "--warriors", "1", "--bakes", "0", "--size", "320x180", "--at",
                      "30,-40", "--eye", "30.5,31.3,-41.5", "--look", "30.5,30.3,-60.0", "--variants",
                      "buildings,nobuildings,dungeon,river,cave,traps,hall,refuge,hubprops,port,"
                      "liftchamber,fortress,smithy,sanctum,karst,midhill,throat,firepot,karstbridge,karsttunnel"});
    return s;
}
constexpr size_t kBuildingsShots = 20;

TEST(WorldScene, BuildingsAndACryptChamberAreTheSilhouettesOfTheirOwnTriangles) {
    const SceneRun& s = buildings_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kBuildingsShots) << s.run.log;
    constexpr uint32_t kBuilding = 7, kDungeon = 8, kWater = 9, kCave = 10, kTrap = 11, kHubProp = 12, kNone = 0;
    constexpr int kDelta = 24;
    const struct {
        const char* variant;
        uint32_t kind;
        int min_pixels;
        double min_inside_drawn;
        bool darker = false;  // the shape only darkens the night sky behind it
    } cases[] = {{"buildings", kBuilding, 2000, 0.9},
                 {"dungeon", kDungeon, 4000, 0.9},
                 // The water blends with what lies under it, so over the dark
                 // sea much of it stays within the threshold (a quarter of it
                 // changes, 0.25 measured); what it changes must still lie on
                 // its own triangles.
                 {"river", kWater, 2000, 0.2},
                 // The mine's rock mass from the mesher, its tunnel open
                 // toward the eye; traps sprung and springing.
                 {"cave", kCave, 4000, 0.9, true},
                 {"traps", kTrap, 800, 0.9},
                 // The whale-belly hall round the eye, seen from its mouth: it
                 // fills the frame, and its dark shell between the ribs stays
                 // within the threshold of the night sky on about a sixth of
                 // it (0.85 drawn measured).
                 {"hall", kCave, 40000, 0.8},
                 // The refuge's armoury stall, summon plate and chairs.
                 {"refuge", kBuilding, 800, 0.9},
                 // The hub's lighthouse, armour stand, war table and chair
                 // (0.90 drawn measured: the far planks' grain, faded to its
                 // mean, leaves a few of their pixels near the night sky's).
                 {"hubprops", kHubProp, 800, 0.88},

                 // The hub's port town, its tavern burning, moved before the eye.
                 {"port", kBuilding, 3000, 0.9},
                 // The chamber the hub's lift delivers a player into on the
                 // first depth: its floor, walls and brazier.
                 {"liftchamber", kDungeon, 3000, 0.9},
                 // The guild fortress's gatehouse, towers, keep and war table.
                 {"fortress", kBuilding, 3000, 0.9},
                 // The hub's smithy beside its tavern.
                 {"smithy", kBuilding, 3000, 0.9},
                 // The raid sanctum's two pillars crowned by their glow boxes.
                 {"sanctum", kDungeon, 500, 0.9},
                 // A karst pool's ferns and hanging strands, three geode
                 // clusters on its near side, and the six roots of a crypt
                 // chamber open to the sky.
                 {"karst", kDungeon, 1200, 0.9},
                 // The mid-hill's post, summon plate, tourney station, stall
                 // and armour stand.
                 {"midhill", kHubProp, 900, 0.9},
                 // The hillside cave mouth under the graveyard, its throat
                 // walled with rock as the hub's colliders wall it.
                 {"throat", kCave, 2000, 0.9}};
    for (const auto& c : cases) {
        test::CaptureMeshes m;
        std::string why;
        ASSERT_TRUE(test::read_capture_meshes(
            std::string(TW_WORLD_SCENE_SHOTS_DIR) + "/buildings_" + c.variant + "_mesh.bin", m, why))
            << why;
        ASSERT_GT(m.xyz[c.kind].size(), 0u) << c.variant;
        const test::SilhouetteMatch r = test::match_silhouette(s.shots.at(c.variant), s.shots.at("nobuildings"), m,
                                                               m.xyz[c.kind], m.xyz[kNone], kDelta);
        std::printf("[%s] silhouette=%d core=%d/%d lit=%d/%d box=%d fill=%d frame=%d/%d\n", c.variant, r.silhouette,
                    r.core_drawn, r.core, r.lit_inside, r.lit_in_box, r.box_area, r.changed_in_box, r.changed_near_any,
                    r.changed_in_frame);
        ASSERT_GE(r.silhouette, c.min_pixels) << c.variant;
        EXPECT_GE(r.inside_drawn(), c.min_inside_drawn) << c.variant;
        if (c.darker)
            EXPECT_EQ(r.lit_in_box, 0) << c.variant;
        else
            EXPECT_GE(r.drawn_inside(), 0.9) << c.variant;
        EXPECT_GE(r.drawn_near_any(), 0.9) << c.variant << ": drawn where the captured triangles do not reach";
    }
    // The smithy and the tavern were drawn from their own records: the
    // smithy with two chimneys and no dormer, the tavern with one and two.
    for (const auto& [name, dormers, chimneys] :
         {std::tuple{"smithy_tavern_smithy", 0L, 2L}, std::tuple{"smithy_tavern_tavern", 2L, 1L}}) {
        ASSERT_TRUE(s.counts.count(name)) << name << "\n" << s.run.log;
        EXPECT_EQ(s.counts.at(name).at("dormers"), dormers) << name;
        EXPECT_EQ(s.counts.at(name).at("chimneys"), chimneys) << name;
    }
    // The arrival chamber's brazier burns where its flame falls on the
    // screen: a warm light, redder and brighter than the chamber's unlit
    // floor.
    ASSERT_TRUE(s.counts.count("lift_flame0")) << "the arrival chamber's brazier is out of sight\n" << s.run.log;
    ASSERT_TRUE(s.counts.count("lift_floor")) << s.run.log;
    const auto& flame = s.counts.at("lift_flame0");
    const auto& centre = s.counts.at("lift_floor");
    const test::PngImage& lift = s.shots.at("liftchamber");
    const std::array<float, 3> fire =
        mean_rgb(lift, static_cast<int>(flame.at("x")), static_cast<int>(flame.at("y")), 1);
    const std::array<float, 3> floor =
        mean_rgb(lift, static_cast<int>(centre.at("x")), static_cast<int>(centre.at("y")), 2);
    std::printf("[figures] lift flame rgb %.0f %.0f %.0f, floor rgb %.0f %.0f %.0f\n", fire[0], fire[1], fire[2],
                floor[0], floor[1], floor[2]);
    // (120 50 19 over 54 46 36 in the runs.)
    EXPECT_GT(fire[0] - fire[2], floor[0] - floor[2] + 50.0f);
    EXPECT_GT(fire[0], floor[0] + 40.0f);
}

// A fire pot's coals glow: seen from just above the pot (its plume left
// out), the coals' top and the strip of their face above the pot's rim are
// one bright orange, the coal colour's own proportions (green about half
// the red, blue a seventh), unshaded by the moonlight that leaves the
// iron pot dark. Shaded coals took the light by their faces: the top and
// the face came out in different colours.
TEST(WorldScene, AFirePotsCoalsGlowOneUnshadedOrange) {
    const SceneRun& s = buildings_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kBuildingsShots) << s.run.log;
    const auto& c = s.counts.at("firepot_coal");
    ASSERT_EQ(c.at("seen"), 1);
    const test::PngImage& shot = s.shots.at("firepot");
    const std::array<float, 3> top = mean_rgb(shot, static_cast<int>(c.at("x")), static_cast<int>(c.at("y")), 2);
    const std::array<float, 3> face =
        mean_rgb(shot, static_cast<int>(c.at("face_x")), static_cast<int>(c.at("face_y")), 1);
    std::printf("[figures] fire pot coals: top rgb %.0f %.0f %.0f, face above the rim %.0f %.0f %.0f\n", top[0],
                top[1], top[2], face[0], face[1], face[2]);
    for (const auto& p : {top, face}) {
        EXPECT_GT(p[0], 150.0f) << "the coals are dim";
        EXPECT_GT(p[1], 0.35f * p[0]);
        EXPECT_LT(p[1], 0.6f * p[0]);
        EXPECT_LT(p[2], 0.3f * p[0]);
    }
    constexpr float kOneColour = 8.0f;  // per channel, between the two faces
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(top[k], face[k], kOneColour) << "channel " << k;
}

// A crystal bridge's tube opens the hall's wall hall-high: from inside a
// lone karst hall, 7 m up the far wall (over a tunnel's 4.4 m roof) the
// opening shows the moonlit sky beyond, far lighter than the rock 5 m
// beside it. The same tube as a tunnel leaves rock there, as dark as the
// wall beside it (which is what a crystal bridge carved before).
TEST(WorldScene, ACrystalBridgeOpensAKarstHallsWallHallHigh) {
    const SceneRun& s = buildings_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kBuildingsShots) << s.run.log;
    float opening[2] = {}, beside[2] = {};
    int k = 0;
    for (const char* v : {"karstbridge", "karsttunnel"}) {
        const auto& w = s.counts.at(std::string(v) + "_wall");
        ASSERT_EQ(w.at("seen"), 1) << v;
        const int r = std::max(static_cast<int>(w.at("r")) / 3, 1);  // well inside the 3 m opening
        opening[k] = mean_luma(s.shots.at(v), static_cast<int>(w.at("x")), static_cast<int>(w.at("y")), r);
        beside[k] = mean_luma(s.shots.at(v), static_cast<int>(w.at("beside_x")), static_cast<int>(w.at("beside_y")), r);
        ++k;
    }
    std::printf("[figures] karst wall 7 m up: bridge opening luma %.1f, rock beside %.1f; tunnel %.1f, beside %.1f\n",
                opening[0], beside[0], opening[1], beside[1]);
    EXPECT_GT(opening[0], beside[0] + 60.0f) << "the bridge's opening is walled at 7 m";
    EXPECT_LT(opening[1], beside[1] + 15.0f) << "the tunnel's wall is open at 7 m";
}

TEST(WorldSceneSea, ABiomeIslandsGroundShowsSandOnTheShoreAndGrassAboveIt) {
    // The Earth island's south shore, seen from the water: one probe on the
    // beach 0.4 m above the sea, one on the slope above at 3.9 m (both well
    // off the trail).
    const SceneRun s = run_scene("island_shore", {"--tier", "2", "--biome", "1", "--size", "224x126", "--warriors", "1",
                                                  "--at", "60,-40", "--eye", "34,6,-118", "--look", "34,2,-75",
                                                  "--probe", "34,-95", "--probe", "32,-64", "--variants",
                                                  "full,studioburn,groundfire", "--bakes", "0", "--frames", "1"});
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), 3u) << s.run.log;
    const auto& shore = s.counts.at("probe0");
    const auto& slope = s.counts.at("probe1");
    ASSERT_EQ(shore.at("seen"), 1);
    ASSERT_EQ(slope.at("seen"), 1);
    EXPECT_GT(slope.at("ground_cm"), shore.at("ground_cm") + 300);  // the real island heights, not a flat plate
    const test::PngImage& shot = s.shots.at("full");
    const std::array<float, 3> sand = mean_rgb(shot, static_cast<int>(shore.at("x")), static_cast<int>(shore.at("y")), 2);
    const std::array<float, 3> grass = mean_rgb(shot, static_cast<int>(slope.at("x")), static_cast<int>(slope.at("y")), 2);
    std::printf("[figures] shore rgb %.0f %.0f %.0f, slope rgb %.0f %.0f %.0f\n", sand[0], sand[1], sand[2], grass[0],
                grass[1], grass[2]);
    // Sand is red over green; the grass above it green over red (the
    // ground's own vertex colours are near grey in both places). Lit as the
    // island's own scene leaves it, the slope's green leads its red by
    // about a tenth (116 127 59 in the runs).
    EXPECT_GT(sand[0], 1.12f * sand[1]);
    EXPECT_GT(grass[1], kSunlitGrassGreenOverRed * grass[0]);
    // Bands from the water: the sky along the top, the coastal water in the
    // near left corner (blue and green over red), the island to the right.
    const std::array<float, 3> sky = mean_rgb(shot, shot.width / 2, 3, 3);
    const std::array<float, 3> sea = mean_rgb(shot, shot.width / 10, shot.height * 17 / 20, 4);
    const std::array<float, 3> land = mean_rgb(shot, shot.width * 9 / 10, shot.height * 2 / 5, 4);
    std::printf("[figures] sky rgb %.0f %.0f %.0f, sea rgb %.0f %.0f %.0f, land rgb %.0f %.0f %.0f\n", sky[0], sky[1],
                sky[2], sea[0], sea[1], sea[2], land[0], land[1], land[2]);
    // Water over sand would be red over green; the island's shallows are
    // green over red (63 74 55 in the runs: lit by the island's warm dusk and
    // mirroring its sky, their blue falls below their red), the land and sky
    // red over blue.
    EXPECT_GT(sea[1], 1.15f * sea[0]);
    EXPECT_GT(land[0], land[2] + 20.0f);
    EXPECT_LT(sky[0] + sky[1] + sky[2], 0.5f * (land[0] + land[1] + land[2]));
    // The tuner's fire and regrowth preview at full burn and a growth of
    // 0.1: the same slope charred to near black, its green gone, and the
    // sky left as it was.
    const test::PngImage& burnt = s.shots.at("studioburn");
    const std::array<float, 3> charred =
        mean_rgb(burnt, static_cast<int>(slope.at("x")), static_cast<int>(slope.at("y")), 2);
    const std::array<float, 3> burnt_sky = mean_rgb(burnt, burnt.width / 2, 3, 3);
    std::printf("[figures] burnt slope rgb %.0f %.0f %.0f\n", charred[0], charred[1], charred[2]);
    EXPECT_LT(charred[0] + charred[1] + charred[2], 0.5f * (grass[0] + grass[1] + grass[2]));
    EXPECT_LT(charred[1], kSunlitGrassGreenOverRed * charred[0] + 4.0f) << "no green left on the slope";
    EXPECT_NEAR(burnt_sky[0] + burnt_sky[1] + burnt_sky[2], sky[0] + sky[1] + sky[2], 12.0f);
    // A large fire in the slope probe's ground cell burns on the island's own
    // ground, 3.9 m up the slope (not down at the sea's level inside the
    // hill, where it lit nothing: 68 79 22 by it, 67 78 22 without): its
    // flames and light redden the slope round the probe (93 91 31 over
    // 68 79 22 in the runs).
    const test::PngImage& fire = s.shots.at("groundfire");
    const int fx = static_cast<int>(slope.at("x")), fy = static_cast<int>(slope.at("y"));
    const std::array<float, 3> ablaze = mean_rgb(fire, fx, fy - 2, 3);
    const std::array<float, 3> before = mean_rgb(shot, fx, fy - 2, 3);
    std::printf("[figures] slope by the fire rgb %.0f %.0f %.0f, without it %.0f %.0f %.0f\n", ablaze[0], ablaze[1],
                ablaze[2], before[0], before[1], before[2]);
    EXPECT_GT(ablaze[0], before[0] + 12.0f);
    EXPECT_GT(ablaze[0] - ablaze[2], before[0] - before[2] + 8.0f);
}

// The fire island's sky is its own dark ember red, darker than the plain
// night over the earth island, and the aether island's carries bright
// aurora ribbons: the frame gives the sky the island's biome (the islands'
// palettes alone tint the plain sky but draw neither).
TEST(WorldSceneMends, AFireIslandsSkyBurnsDarkRedAndAnAetherIslandsCarriesAurora) {
    std::array<std::array<float, 3>, 3> sky{};
    int ribbons = 0;
    const char* const biomes[3] = {"1", "3", "4"};
    for (size_t b = 0; b < 3; ++b) {
        const SceneRun s = run_scene(std::string("island_sky_") + biomes[b],
                                     {"--tier", "0", "--biome", biomes[b], "--size", "224x126", "--warriors", "1", "--at",
                                      "60,-40", "--eye", "34,6,-118", "--look", "34,40,-75", "--variants", "full", "--bakes",
                                      "0", "--frames", "1"});
        ASSERT_TRUE(s.why.empty()) << s.why;
        ASSERT_EQ(s.shots.size(), 1u) << s.run.log;
        const test::PngImage& shot = s.shots.at("full");
        sky[b] = mean_rgb(shot, shot.width / 2, shot.height / 4, 8);
        if (b == 2)
            for (int y = 0; y < shot.height * 2 / 3; ++y)
                for (int x = 0; x < shot.width; ++x)
                    if (shot.at(x, y)[2] > 60) ++ribbons;
    }
    std::printf("[figures] sky rgb over the earth island %.0f %.0f %.0f, fire %.0f %.0f %.0f, aether %.0f %.0f %.0f; "
                "aurora pixels %d\n",
                sky[0][0], sky[0][1], sky[0][2], sky[1][0], sky[1][1], sky[1][2], sky[2][0], sky[2][1], sky[2][2], ribbons);
    const auto luma3 = [](const std::array<float, 3>& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; };
    EXPECT_LT(std::abs(sky[0][0] - sky[0][2]), 3.0f);  // earth: the plain night, neither red nor violet
    EXPECT_GT(sky[1][0], 2.0f * sky[1][1]);            // fire: ember red
    EXPECT_LT(luma3(sky[1]), luma3(sky[0]) - 5.0f);    // and darker than the plain night
    EXPECT_GT(ribbons, 300);                           // aether: the aurora's ribbons
}

// Off the Earth island's east coast, looking out to sea along a petal of
// the mountain ring (12-21 km out, beyond the 6.5 km far plane); then from
// the deck of an oar skiff floating below that eye, a galley ahead with the
// kraken's arms on it, and the same deck eye without the ships. One run for
// both tests.
const SceneRun& island_vista_run() {
    static const SceneRun s = run_scene(
        "island_vista", {"--tier", "2", "--biome", "1", "--size", "320x180", "--warriors", "1", "--at", "60,-40", "--eye",
                         "600,12,77", "--look", "1600,40,205", "--variants", "full,deck,nodeck", "--bakes", "0",
                         "--frames", "1"});
    return s;
}

TEST(WorldSceneSea, TheContinentClosesTheHorizonPastTheFarPlane) {
    const SceneRun& s = island_vista_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), 3u) << s.run.log;
    const test::PngImage& shot = s.shots.at("full");
    // The mountains stand as a dark band over the haze above the sea: a pixel
    // well darker than both the sky three rows above and the haze three rows
    // below. The sky and the sea alone only darken downwards; the kelp and
    // grass in the lower two fifths are left out.
    constexpr int kSpan = 3;
    constexpr float kDarker = 20.0f;
    int silhouette = 0;
    for (int y = kSpan; y < shot.height * 3 / 5; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const float l = test::luma(shot.at(x, y));
            if (l < test::luma(shot.at(x, y - kSpan)) - kDarker && l < test::luma(shot.at(x, y + kSpan)) - kDarker)
                ++silhouette;
        }
    std::printf("[figures] horizon silhouette pixels %d\n", silhouette);
    EXPECT_GT(silhouette, shot.width / 4);
}

// The sea views' spans in the world-scene program's capture.
constexpr uint32_t kSkiffSpan = 24, kGalleySpan = 25, kKrakenArmsSpan = 26, kWreckSpan = 27;
constexpr int kSeaDelta = 24;

struct SeaShape {
    const char* what;
    uint32_t kind;
    int min_pixels;
    double min_inside_drawn;
};

// Checks each shape of a capture against the same frame without them: its
// own triangles' silhouette is where the picture changed.
void expect_own_silhouettes(const test::PngImage& drawn, const test::PngImage& empty, const test::CaptureMeshes& m,
                            const std::vector<SeaShape>& shapes) {
    for (const SeaShape& c : shapes) {
        ASSERT_GT(m.xyz.count(c.kind), 0u) << c.what << ": no triangles captured";
        std::vector<float> others;
        for (const auto& [kind, xyz] : m.xyz)
            if (kind != c.kind) others.insert(others.end(), xyz.begin(), xyz.end());
        const test::SilhouetteMatch r = test::match_silhouette(drawn, empty, m, m.xyz.at(c.kind), others, kSeaDelta);
        std::printf("[%s] silhouette=%d core=%d/%d lit=%d/%d frame=%d/%d\n", c.what, r.silhouette, r.core_drawn, r.core,
                    r.lit_inside, r.lit_in_box, r.changed_near_any, r.changed_in_frame);
        EXPECT_GE(r.silhouette, c.min_pixels) << c.what;
        EXPECT_GE(r.inside_drawn(), c.min_inside_drawn) << c.what;
        EXPECT_GE(r.drawn_inside(), 0.9) << c.what;
        EXPECT_GE(r.drawn_near_any(), 0.9) << c.what << ": drawn where the captured triangles do not reach";
    }
}

// A run's shots and one variant's captured triangles; empty `why` when all were read.
void read_sea_capture(const SceneRun& s, size_t shots, const std::string& mesh_file, test::CaptureMeshes& m,
                      std::string& why) {
    if (!s.why.empty()) why = s.why;
    else if (s.shots.size() != shots) why = "shots " + std::to_string(s.shots.size()) + ": " + s.run.log;
    else test::read_capture_meshes(std::string(TW_WORLD_SCENE_SHOTS_DIR) + "/" + mesh_file, m, why);
}

std::vector<uint8_t> coverage(const test::CaptureMeshes& m, uint32_t kind) {
    std::vector<uint8_t> mask;
    if (m.xyz.count(kind) != 0) test::rasterise_coverage(m.xyz.at(kind), m.view_proj, m.width, m.height, mask);
    mask.resize(size_t(m.width) * size_t(m.height), 0);
    return mask;
}

TEST(WorldSceneSea, FromASkiffsDeckItsHullSailOarsAndTheKrakensArmsOnAGalleyAreTheirOwnTriangles) {
    const SceneRun& s = island_vista_run();
    test::CaptureMeshes m;
    std::string why;
    read_sea_capture(s, 3, "island_vista_deck_mesh.bin", m, why);
    ASSERT_TRUE(why.empty()) << why;
    const test::PngImage& deck = s.shots.at("deck");
    const test::PngImage& empty = s.shots.at("nodeck");
    // The kelp standing above the water crosses the skiff's sides and the
    // galley's hull, and is not in the capture: about a fifth of their
    // silhouettes stays as it was (0.77 measured for both).
    expect_own_silhouettes(deck, empty, m,
                           {{"skiff", kSkiffSpan, 12000, 0.7},
                            {"galley", kGalleySpan, 1500, 0.7},
                            {"kraken's arms", kKrakenArmsSpan, 450, 0.9}});
    const int w = deck.width, h = deck.height;
    const std::vector<uint8_t> skiff = coverage(m, kSkiffSpan), galley = coverage(m, kGalleySpan),
                               arms = coverage(m, kKrakenArmsSpan);
    int deck_below = 0, deck_row = 0, sail_above = 0, arms_on_galley = 0;
    const std::vector<uint8_t> near_galley = test::dilate(galley, w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t k = size_t(y) * size_t(w) + size_t(x);
            // The deck under the eye: the bottom eighth's middle third.
            if (y >= h * 7 / 8 && x >= w / 3 && x < w * 2 / 3) ++deck_row, deck_below += skiff[k];
            // The sail and mast stand above the horizon, in the picture's top third.
            if (y < h / 3) sail_above += skiff[k];
            arms_on_galley += arms[k] & near_galley[k];
        }
    std::printf("[figures] deck below %d of %d, skiff above the horizon %d, arms on the galley %d\n", deck_below,
                deck_row, sail_above, arms_on_galley);
    EXPECT_GE(deck_below, deck_row * 9 / 10);
    EXPECT_GE(sail_above, 1500);  // 2,958 in the runs: the mast alone is a few hundred
    EXPECT_GE(arms_on_galley, 200);
}

// The camera 1.65 m under the hub's water, 6.6 m from a kelp stand; then a
// wreck moved before it; then, from over the water nearby, a fall into it
// and a blade clash above it. One run for the three tests.
const SceneRun& hub_underwater_run() {
    static const SceneRun s = run_scene("hub_underwater", {"--tier", "2", "--size", "224x126", "--warriors", "1", "--eye",
                                                           "-97,-2,-17", "--look", "-95,-2.8,-10.4", "--variants",
                                                           "full,nounderwater,wreck,nocombat,combat,instep", "--bakes",
                                                           "0", "--frames", "1"});
    return s;
}

constexpr size_t kHubUnderwaterShots = 6;

TEST(WorldSceneSea, UnderTheWaterAWreckIsItsOwnTriangles) {
    const SceneRun& s = hub_underwater_run();
    test::CaptureMeshes m;
    std::string why;
    read_sea_capture(s, kHubUnderwaterShots, "hub_underwater_wreck_mesh.bin", m, why);
    ASSERT_TRUE(why.empty()) << why;
    // The kelp between the eye and the wreck hides some of its ribs (0.81
    // of its silhouette changed in the runs).
    expect_own_silhouettes(s.shots.at("wreck"), s.shots.at("full"), m, {{"wreck", kWreckSpan, 3000, 0.7}});
}

// A great whale swimming at an eye under the harbour's water, once with its
// opening at 1 and once at 0: the open whale drops its lower jaw, and that
// is all that differs between the two frames.
TEST(WorldSceneSea, AGreatWhalesOpeningDropsItsJaw) {
    static const SceneRun s = run_scene("hub_whale", {"--tier", "2", "--size", "224x126", "--warriors", "1", "--eye",
                                                      "10,-3,100", "--look", "10,-3.5,110", "--variants",
                                                      "whaleopen,whaleshut", "--bakes", "0", "--frames", "1"});
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), 2u) << s.run.log;
    const test::PngImage& open = s.shots.at("whaleopen");
    const test::PngImage& shut = s.shots.at("whaleshut");
    const int jaw = changed_pixels(open, shut);
    // Where the two differ: the whale faces the eye from the picture's middle,
    // its jaw below the middle row.
    int x0 = open.width, x1 = -1, y0 = open.height, y1 = -1;
    for (int y = 0; y < open.height; ++y)
        for (int x = 0; x < open.width; ++x)
            if (std::abs(test::luma(open.at(x, y)) - test::luma(shut.at(x, y))) > 6.0f)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    std::printf("[figures] whale jaw: %d pixels changed in x %d-%d, y %d-%d\n", jaw, x0, x1, y0, y1);
    EXPECT_GE(jaw, 30);
    EXPECT_GE(x0, open.width / 4);
    EXPECT_LE(x1, open.width * 3 / 4);
    EXPECT_GE(y1, open.height / 2);
}

TEST(WorldSceneSea, AnUnderwaterCameraSeesTheHubsKelpAndFish) {
    const SceneRun& s = hub_underwater_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kHubUnderwaterShots) << s.run.log;
    const auto& full = s.counts.at("full");
    EXPECT_GT(full.at("kelp"), 0);
    EXPECT_GT(full.at("fish"), 0);
    const test::PngImage& shot = s.shots.at("full");
    const int life = changed_pixels(shot, s.shots.at("nounderwater"));
    // The view from under the water is blue.
    const std::array<float, 3> top = mean_rgb(shot, shot.width / 2, shot.height / 4, shot.height / 4);
    std::printf("[figures] underwater life changes %d pixels; upper view rgb %.0f %.0f %.0f\n", life, top[0], top[1],
                top[2]);
    EXPECT_GT(life, 500);
    EXPECT_GT(top[2], top[0] + 40.0f);
}

// Each kelp stalk sways, and each reef fish beats its tail, on its own
// phase: against the same moment with every stalk and every fish given the
// first one's phase (the forest swaying in step, the school beating in
// step), the kelp and the fish move, and only they. Were the phases one
// already, as when the instances carried none, the two frames would match.
TEST(WorldSceneSea, EachKelpStalkAndReefFishSwaysOnItsOwnPhase) {
    const SceneRun& s = hub_underwater_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kHubUnderwaterShots) << s.run.log;
    const test::PngImage& own = s.shots.at("full");
    const test::PngImage& in_step = s.shots.at("instep");
    const test::PngImage& bare = s.shots.at("nounderwater");
    const int w = own.width, h = own.height;
    std::vector<uint8_t> life(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool a = std::abs(test::luma(own.at(x, y)) - test::luma(bare.at(x, y))) > 6.0f;
            const bool b = std::abs(test::luma(in_step.at(x, y)) - test::luma(bare.at(x, y))) > 6.0f;
            life[size_t(y) * size_t(w) + size_t(x)] = a || b;
        }
    const std::vector<uint8_t> near_life = test::dilate(life, w, h, 1);
    int swayed = 0, swayed_in_life = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!(std::abs(test::luma(own.at(x, y)) - test::luma(in_step.at(x, y))) > 6.0f)) continue;
            ++swayed;
            swayed_in_life += near_life[size_t(y) * size_t(w) + size_t(x)] != 0;
        }
    std::printf("[figures] own phases against one phase: %d pixels changed, %d of them where the kelp and fish are\n",
                swayed, swayed_in_life);
    EXPECT_GE(swayed, 40);
    EXPECT_GE(swayed_in_life, swayed * 95 / 100);
}

// The triangles of `kind` in `with` that `without` does not hold (each
// counted as often as it is missing): what one capture drew beyond the other.
std::vector<float> triangles_only_in(const test::CaptureMeshes& with, const test::CaptureMeshes& without, uint32_t kind) {
    using Tri = std::array<uint32_t, 9>;
    const auto tris = [kind](const test::CaptureMeshes& m) {
        std::map<Tri, int> out;
        const auto it = m.xyz.find(kind);
        if (it == m.xyz.end()) return out;
        for (size_t i = 0; i + 9 <= it->second.size(); i += 9) {
            Tri t;
            std::memcpy(t.data(), it->second.data() + i, sizeof t);
            ++out[t];
        }
        return out;
    };
    std::map<Tri, int> left = tris(with);
    for (const auto& [t, n] : tris(without))
        if (auto it = left.find(t); it != left.end()) it->second -= n;
    std::vector<float> out;
    for (const auto& [t, n] : left)
        for (int k = 0; k < n; ++k) {
            float f[9];
            std::memcpy(f, t.data(), sizeof f);
            out.insert(out.end(), f, f + 9);
        }
    return out;
}

// From 1.7 m over the hub's water: a body fell in 0.9 s before and two
// blades clashed 0.6 m over it 0.1 s before, both through the client's
// combat presentation into the frame's own pools and ripple ring. Against
// the same moment without them the frame draws the clash's 34 sparks (the
// fall's own sparks and spray are spent) and one more ripple; the sparks
// change exactly the pixels of their own effect quads, and the ripple
// shades the water only inside its own band.
TEST(WorldSceneSea, ABladeClashsSparksAndAFallsRippleAreDrawnWhereTheirQuadsAndBandLie) {
    const SceneRun& s = hub_underwater_run();
    test::CaptureMeshes with, without;
    std::string why;
    read_sea_capture(s, kHubUnderwaterShots, "hub_underwater_combat_mesh.bin", with, why);
    ASSERT_TRUE(why.empty()) << why;
    read_sea_capture(s, kHubUnderwaterShots, "hub_underwater_nocombat_mesh.bin", without, why);
    ASSERT_TRUE(why.empty()) << why;
    const test::PngImage& drawn = s.shots.at("combat");
    const test::PngImage& empty = s.shots.at("nocombat");
    const std::vector<float> sparks = triangles_only_in(with, without, kCaptureEffectQuadsSpan);
    const std::vector<float> ripple = triangles_only_in(with, without, kCaptureRippleBandsSpan);
    EXPECT_EQ(sparks.size(), 34u * 2u * 9u) << "the clash's 34 sparks, two triangles each";
    EXPECT_EQ(ripple.size(), size_t(kRippleBandSegments) * 2u * 9u) << "the fall's one ripple";
    EXPECT_EQ(s.counts.at("combat").at("ripples"), s.counts.at("nocombat").at("ripples") + 1);
    // The sparks: bright streaks, each the silhouette of its own quad.
    std::vector<float> others;
    for (const auto& [kind, xyz] : with.xyz)
        if (kind != kCaptureEffectQuadsSpan) others.insert(others.end(), xyz.begin(), xyz.end());
    const test::SilhouetteMatch r = test::match_silhouette(drawn, empty, with, sparks, others, kSeaDelta);
    std::printf("[sparks] silhouette=%d core=%d/%d lit=%d/%d frame=%d/%d\n", r.silhouette, r.core_drawn, r.core,
                r.lit_inside, r.lit_in_box, r.changed_near_any, r.changed_in_frame);
    EXPECT_GE(r.silhouette, 60);
    EXPECT_GE(r.inside_drawn(), 0.5);
    EXPECT_GE(r.drawn_inside(), 0.95);
    EXPECT_GE(r.drawn_near_any(), 0.95) << "drawn where no effect quad lies";
    // The ripple: the water's shade moves by a few steps at night, only in
    // its band (the sparks' own pixels left out).
    const int w = drawn.width, h = drawn.height;
    std::vector<uint8_t> spark_px, band_px;
    test::rasterise_coverage(sparks, with.view_proj, w, h, spark_px, true);
    test::rasterise_coverage(ripple, with.view_proj, w, h, band_px, true);
    const std::vector<uint8_t> near_sparks = test::dilate(spark_px, w, h, 1), near_band = test::dilate(band_px, w, h, 1);
    constexpr int kWaterDelta = 1;
    int shaded = 0, shaded_in_band = 0, band = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t k = size_t(y) * size_t(w) + size_t(x);
            band += band_px[k];
            if (near_sparks[k] != 0) continue;
            bool moved = false;
            for (int c = 0; c < 3; ++c) moved = moved || std::abs(drawn.at(x, y)[c] - empty.at(x, y)[c]) > kWaterDelta;
            shaded += moved;
            shaded_in_band += moved && near_band[k] != 0;
        }
    std::printf("[ripple] band %d pixels, water shaded %d, of them in the band %d\n", band, shaded, shaded_in_band);
    EXPECT_GE(band, 200);
    EXPECT_GE(shaded, 15);
    EXPECT_GE(shaded_in_band, shaded * 9 / 10) << "the water shaded outside the ripple's band";
}

// The mends: a row of crafted warriors on the hub's hilltop, each carrying a
// value its record brings for the drawing, through the combatant pass; two
// brigs on the hub's water, one leaking; the hub's trees as the session's
// living flora, those before the eye felled; each against the same moment
// without the values; the raid sanctum's portal front with and without
// its lights; the mends row's moment in the sanctum's arena before its
// level's layout has arrived; the sound brigs with the first's deck
// burning; and the frame behind the account panel. One run for the seven
// tests.
const SceneRun& mends_run() {
    static const SceneRun s = run_scene("mends", {"--tier", "0", "--size", "640x360", "--warriors", "7", "--bakes", "0",
                                                  "--libraries", "1", "--frames", "1", "--eye", "0,5,0", "--look",
                                                  "0,5,-10", "--variants",
                                                  "mends,nomends,leak,noleak,felled,grove,raidlit,raiddark,sanctumbare,deckfire,"
                                                  "accountpull,accountout,accountstage"});
    return s;
}
constexpr size_t kMendsShots = 13;

// Pixels whose colour moved by more than this (summed over the channels).
constexpr int kMendDelta = 18;
bool moved(const test::PngImage& a, const test::PngImage& b, int x, int y) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += std::abs(a.at(x, y)[c] - b.at(x, y)[c]);
    return d > kMendDelta;
}
struct MendBox {
    int x0, y0, x1, y1;
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};
MendBox mend_box(const std::map<std::string, long>& m, const char* prefix = "") {
    const auto at = [&](const char* k) { return static_cast<int>(m.at(std::string(prefix) + k)); };
    return {at("x0"), at("y0"), at("x1"), at("y1")};
}

// Each warrior of the row shows its value where the drawing puts it: the
// pixels round its mark (the banner, the circling pet, the quiver, the
// pouch, the shafts, the breastplate) change against the same warrior
// without it; the banner is the standard's red cloth, the thrall's chest
// its soul glow's green; and nothing changes beyond the warriors' boxes.
TEST(WorldSceneMends, EachWarriorOfTheRowShowsTheValueItsRecordCarries) {
    const SceneRun& s = mends_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kMendsShots) << s.run.log;
    const test::PngImage& with = s.shots.at("mends");
    const test::PngImage& without = s.shots.at("nomends");
    EXPECT_EQ(s.counts.at("mends").at("warriors"), 7);
    struct Mend {
        const char* name;
        int min_changed;  // round the mark
    };
    // In the runs, round the mark: the banner 397, the pet 49, the quiver
    // 448 (the bow in hand, in place of the dagger, alone changes 280 there),
    // the shafts 108, the breastplate 428. The sling's pouch is not seen: its
    // triangles reach the frame's batch, but no pixel of the sling carrier
    // changes with or without them (89 round its mark, all the sling in
    // hand), so its figure is printed and not held to a floor.
    constexpr int kNoFloor = 0;
    constexpr Mend kMends[] = {{"standard", 250}, {"downed", 25}, {"bow", 380},
                               {"sling", kNoFloor}, {"shafts", 60}, {"thrall", 250}};
    std::vector<MendBox> boxes;
    for (const Mend& m : kMends) {
        const auto& c = s.counts.at(std::string("mends_") + m.name);
        ASSERT_EQ(c.at("seen"), 1) << m.name;
        boxes.push_back(mend_box(c));
        const int mx = static_cast<int>(c.at("x")), my = static_cast<int>(c.at("y")), r = static_cast<int>(c.at("r"));
        int changed = 0;
        for (int y = std::max(my - r, 0); y <= std::min(my + r, with.height - 1); ++y)
            for (int x = std::max(mx - r, 0); x <= std::min(mx + r, with.width - 1); ++x)
                if ((x - mx) * (x - mx) + (y - my) * (y - my) <= r * r) changed += moved(with, without, x, y);
        std::printf("[figures] mends %s: %d pixels changed within %d px of its mark\n", m.name, changed, r);
        EXPECT_GE(changed, m.min_changed) << m.name;
    }
    const auto count_in = [](const test::PngImage& img, const MendBox& b, auto pick) {
        return test::count_pixels(img, b.x0, b.y0, b.x1 + 1, b.y1 + 1, pick);
    };
    const auto cloth_red = [](const uint8_t* p) { return p[0] > p[1] + 60 && p[0] > p[2] + 60; };
    const auto soul_green = [](const uint8_t* p) { return p[1] > p[0] + 50 && p[1] > p[2] + 10; };
    const int red_with = count_in(with, boxes[0], cloth_red), red_without = count_in(without, boxes[0], cloth_red);
    const int green_with = count_in(with, boxes[5], soul_green), green_without = count_in(without, boxes[5], soul_green);
    int outside = 0, changed = 0;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            if (!moved(with, without, x, y)) continue;
            ++changed;
            outside += std::none_of(boxes.begin(), boxes.end(), [&](const MendBox& b) { return b.holds(x, y); });
        }
    std::printf("[figures] mends: standard red %d with, %d without; thrall green %d with, %d without; %d pixels "
                "changed, %d outside the warriors' boxes\n",
                red_with, red_without, green_with, green_without, changed, outside);
    EXPECT_GE(red_with, red_without + 150);
    EXPECT_GE(green_with, green_without + 15);
    EXPECT_LE(outside, changed / 50);
    // The shafts carrier, listed as an outlaw, carries the red mark over its
    // head: red pixels round the mark that the unlisted moment lacks.
    const auto& o = s.counts.at("mends_outlaw");
    ASSERT_EQ(o.at("seen"), 1);
    const int ox = static_cast<int>(o.at("x")), oy = static_cast<int>(o.at("y"));
    const int orad = std::max(static_cast<int>(o.at("r")), 3);
    const MendBox mark{ox - orad, oy - orad, ox + orad, oy + orad};
    const int mark_with = count_in(with, mark, cloth_red), mark_without = count_in(without, mark, cloth_red);
    std::printf("[figures] mends outlaw: %d red pixels round the mark with, %d without (r %d px)\n", mark_with,
                mark_without, orad);
    EXPECT_GE(mark_with, mark_without + 10);
}

// A warrior in the hub's safe yard that shows its cosmetics takes its helmet
// off for its crown: the row's thrall (facing the eye) in an iron helmet and
// a crown, with the record's display flag ("crowned") and without it
// ("helmed"). Its head changes, the bright bone of its skull shows where the
// dark helmet was, and nothing changes outside the thrall's box.
// One run for this test and the next three: the thrall crowned and helmed,
// crowned with the readability switch on, and the shafts carrier behind its
// shield with and without arrows in it.
const SceneRun& head_run() {
    static const SceneRun s = run_scene("head", {"--tier", "0", "--size", "640x360", "--warriors", "7", "--bakes", "0",
                                                 "--libraries", "1", "--frames", "1", "--eye", "0,5,0", "--look",
                                                 "0,5,-10", "--variants", "crowned,helmed,crownhidden,shieldbrace,shieldplain"});
    return s;
}
constexpr size_t kHeadShots = 5;

TEST(WorldSceneMends, ACrownedWarriorInTheSafeYardShowsItsCrownInPlaceOfItsHelmet) {
    const SceneRun& s = head_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kHeadShots) << s.run.log;
    const test::PngImage& crowned = s.shots.at("crowned");
    const test::PngImage& helmed = s.shots.at("helmed");
    const auto& c = s.counts.at("mends_thrall");
    ASSERT_EQ(c.at("seen"), 1);
    const MendBox box = mend_box(c);
    // The head: the box runs from 2.9 m (its top) down to the feet, so the
    // head (some 1.4-2.0 m up) lies from 0.3 to 0.55 of its height.
    const int h = box.y1 - box.y0;
    const MendBox head{box.x0, box.y0 + h * 3 / 10, box.x1, box.y0 + h * 55 / 100};
    const auto bone_bright = [](const uint8_t* p) { return p[0] + p[1] + p[2] > 480; };
    const int bright_crowned = test::count_pixels(crowned, head.x0, head.y0, head.x1 + 1, head.y1 + 1, bone_bright);
    const int bright_helmed = test::count_pixels(helmed, head.x0, head.y0, head.x1 + 1, head.y1 + 1, bone_bright);
    int in_head = 0, outside = 0, changed = 0;
    for (int y = 0; y < crowned.height; ++y)
        for (int x = 0; x < crowned.width; ++x) {
            if (!moved(crowned, helmed, x, y)) continue;
            ++changed;
            in_head += head.holds(x, y);
            outside += !box.holds(x, y);
        }
    std::printf("[figures] head: %d pixels changed, %d in the head, %d outside the thrall's box; bright bone %d "
                "crowned, %d helmed\n",
                changed, in_head, outside, bright_crowned, bright_helmed);
    EXPECT_GE(in_head, 200);
    EXPECT_GE(bright_crowned, bright_helmed + 25);
    EXPECT_LE(outside, changed / 50);
}

// Arrows stuck in a held shield stand out of the shield: the row's shafts
// carrier facing the eye with a round shield on its arm, four arrows in the
// shield ("shieldbrace") and none ("shieldplain"). The picture changes round
// the shield and beyond it, not before the chest, where shafts without the
// shield's frame would stand (65 pixels there when they did).
TEST(WorldSceneMends, ArrowsStuckInAHeldShieldStandOutOfTheShield) {
    const SceneRun& s = head_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kHeadShots) << s.run.log;
    const test::PngImage& with = s.shots.at("shieldbrace");
    const test::PngImage& without = s.shots.at("shieldplain");
    const auto& shield = s.counts.at("mends_shield");
    const auto& chest = s.counts.at("mends_chest");
    ASSERT_EQ(shield.at("seen"), 1);
    ASSERT_EQ(chest.at("seen"), 1);
    // Within `reach` mark radii of the mark.
    const auto within = [](const auto& mark, int x, int y, int reach = 1) {
        const int dx = x - static_cast<int>(mark.at("x")), dy = y - static_cast<int>(mark.at("y"));
        const int r = reach * static_cast<int>(mark.at("r"));
        return dx * dx + dy * dy <= r * r;
    };
    // The shafts reach some two radii past the shield's centre.
    constexpr int kShaftReach = 3;
    int changed = 0, round_shield = 0, before_chest = 0;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            if (!moved(with, without, x, y) || !within(shield, x, y, kShaftReach)) continue;
            ++changed;
            round_shield += within(shield, x, y);
            before_chest += within(chest, x, y) && !within(shield, x, y);
        }
    std::printf("[figures] shield shafts: %d pixels changed near the shield, %d round it, %d before the chest only\n",
                changed, round_shield, before_chest);
    EXPECT_GE(changed, 100);
    EXPECT_GE(round_shield, 30);
    EXPECT_LE(before_chest, 10);
}

// A braced spear lays its disc on the ground under the weapon: the row's
// first warrior with a war spear, braced ("shieldbrace") and held
// ("shieldplain"). The disc's brown lies on the dark green ground round its
// mark only when braced (130 pixels there when braced; none before the disc
// was drawn, or when the spear is only held).
TEST(WorldSceneMends, ABracedSpearLaysItsDiscOnTheGround) {
    const SceneRun& s = head_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kHeadShots) << s.run.log;
    const auto& disc = s.counts.at("mends_disc");
    ASSERT_EQ(disc.at("seen"), 1);
    const int dx0 = static_cast<int>(disc.at("x")), dy0 = static_cast<int>(disc.at("y")),
              r = static_cast<int>(disc.at("r"));
    const auto brown = [](const uint8_t* p) { return p[0] >= p[1] + 4 && p[0] >= p[2] + 12; };
    const auto count_round_disc = [&](const test::PngImage& img) {
        int n = 0;
        for (int y = std::max(dy0 - r, 0); y <= std::min(dy0 + r, img.height - 1); ++y)
            for (int x = std::max(dx0 - r, 0); x <= std::min(dx0 + r, img.width - 1); ++x)
                if ((x - dx0) * (x - dx0) + (y - dy0) * (y - dy0) <= r * r && brown(img.at(x, y))) ++n;
        return n;
    };
    const int braced = count_round_disc(s.shots.at("shieldbrace"));
    const int held = count_round_disc(s.shots.at("shieldplain"));
    std::printf("[figures] spear disc: %d brown pixels round its mark braced, %d held (r %d px)\n", braced, held, r);
    EXPECT_GE(braced, 60);
    EXPECT_LE(held, 5);
}

// The PvP readability switch takes another warrior's cosmetics off: the
// crowned thrall in the safe yard ("crowned") and the same moment with the
// switch on ("crownhidden"). Only the thrall's head changes, where its crown
// sat over its bare skull, and the skull stays bare (the helmet still gives
// way to the cosmetics it no longer shows).
TEST(WorldSceneMends, TheReadabilitySwitchTakesAnotherWarriorsCrownOff) {
    const SceneRun& s = head_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kHeadShots) << s.run.log;
    const test::PngImage& crowned = s.shots.at("crowned");
    const test::PngImage& hidden = s.shots.at("crownhidden");
    const test::PngImage& helmed = s.shots.at("helmed");
    const auto& c = s.counts.at("mends_thrall");
    ASSERT_EQ(c.at("seen"), 1);
    const MendBox box = mend_box(c);
    // The crown and the head: the upper half of the box (its top is 2.9 m up).
    const int h = box.y1 - box.y0;
    const MendBox top{box.x0, box.y0, box.x1, box.y0 + h / 2};
    int in_top = 0, outside = 0, changed = 0;
    for (int y = 0; y < crowned.height; ++y)
        for (int x = 0; x < crowned.width; ++x) {
            if (!moved(crowned, hidden, x, y)) continue;
            ++changed;
            in_top += top.holds(x, y);
            outside += !box.holds(x, y);
        }
    // The bare skull: as bright as under the crown, brighter than the helmet.
    const MendBox head{box.x0, box.y0 + h * 3 / 10, box.x1, box.y0 + h * 55 / 100};
    const auto bone_bright = [](const uint8_t* p) { return p[0] + p[1] + p[2] > 480; };
    const int bright_hidden = test::count_pixels(hidden, head.x0, head.y0, head.x1 + 1, head.y1 + 1, bone_bright);
    const int bright_helmed = test::count_pixels(helmed, head.x0, head.y0, head.x1 + 1, head.y1 + 1, bone_bright);
    std::printf("[figures] readability: %d pixels changed, %d in the top half of the thrall's box, %d outside it; "
                "bright bone %d with the switch, %d helmed\n",
                changed, in_top, outside, bright_hidden, bright_helmed);
    EXPECT_GE(in_top, 50);  // the crown is some 87 pixels at this size
    EXPECT_LE(outside, changed / 50);
    EXPECT_GE(bright_hidden, bright_helmed + 25);
}

// The mends row's thrall with flame time on its skull, as a skeleton and as
// a human, without and with the frame's lights, and the row without flame
// time with them; then its sling carrier sliding, dry, in the rain and just
// out of the water. One run for the three tests.
const SceneRun& skull_run() {
    static const SceneRun s = run_scene("skull", {"--tier", "0", "--size", "640x360", "--warriors", "7", "--bakes", "0",
                                                  "--libraries", "1", "--frames", "1", "--eye", "0,5,0", "--look",
                                                  "0,5,-10", "--variants",
                                                  "skullfire,skullhuman,skullfirelit,skullhumanlit,rowlit,potlit,dustdry,"
                                                  "dustrain,dustdrip,dustroad,dustroaddrip,feedprompt,greetprompt,"
                                                  "seatedaltar,standingaltar,siegeraiders,siegecalm"});
    return s;
}
constexpr size_t kSkullShots = 17;

// Only a skeleton's skull blazes: the thrall with flame time on its
// attached skull shows flames over its head as a skeleton, none as a human.
TEST(WorldSceneMends, OnlyASkeletonsAttachedSkullBlazes) {
    const SceneRun& s = skull_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kSkullShots) << s.run.log;
    const test::PngImage& fire = s.shots.at("skullfire");
    const test::PngImage& human = s.shots.at("skullhuman");
    const auto& c = s.counts.at("mends_thrall");
    ASSERT_EQ(c.at("seen"), 1);
    const MendBox box = mend_box(c);
    // Flames: bright, red over green over blue, above and about the head
    // (the top 55 % of the box, which runs from 2.9 m down to the feet).
    const int h = box.y1 - box.y0;
    const MendBox top{box.x0, box.y0, box.x1, box.y0 + h * 55 / 100};
    const auto flame = [](const uint8_t* p) { return p[0] > 170 && p[0] > p[1] + 25 && p[1] > p[2] + 15; };
    const int with = test::count_pixels(fire, top.x0, top.y0, top.x1 + 1, top.y1 + 1, flame);
    const int without = test::count_pixels(human, top.x0, top.y0, top.x1 + 1, top.y1 + 1, flame);
    std::printf("[figures] skull: %d flame pixels over the skeleton's head, %d over the human's\n", with, without);
    EXPECT_GE(with, 40);
    EXPECT_LE(without, with / 10);
}

// The mean luma of a box given as a variant's printed x0..y1 (inclusive).
float box_mean_luma(const test::PngImage& img, const MendBox& b) {
    double sum = 0.0;
    int n = 0;
    for (int y = std::max(b.y0, 0); y <= std::min(b.y1, img.height - 1); ++y)
        for (int x = std::max(b.x0, 0); x <= std::min(b.x1, img.width - 1); ++x, ++n) sum += test::luma(img.at(x, y));
    return n > 0 ? static_cast<float>(sum / n) : 0.0f;
}

// A human's skull oil burns at its hip, a skeleton's at its skull: the
// frame builds the human thrall's flame light 14.72 m wide under a metre
// up, the skeleton's 16 m wide over its skull, and the human's lights the
// ground before its feet far more than the skeleton's higher flame does
// (each against the row without flame time). Were the human lit as a
// skeleton, as when the record's lineage went unread, the two would light
// that ground alike.
TEST(WorldSceneMends, AHumansSkullOilBurnsAtItsHipAndLightsTheGroundAtItsFeet) {
    const SceneRun& s = skull_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kSkullShots) << s.run.log;
    const auto& hip = s.counts.at("skullhumanlit_thrall_light0");
    const auto& skull = s.counts.at("skullfirelit_thrall_light0");
    EXPECT_EQ(s.counts.count("skullhumanlit_thrall_light1"), 0u);
    EXPECT_EQ(s.counts.count("skullfirelit_thrall_light1"), 0u);
    EXPECT_EQ(s.counts.count("rowlit_thrall_light0"), 0u);
    EXPECT_EQ(hip.at("radius_mm"), 14720);
    EXPECT_LT(hip.at("height_mm"), 1300);
    EXPECT_EQ(skull.at("radius_mm"), 16000);
    EXPECT_GT(skull.at("height_mm"), 1600);
    const auto& g = s.counts.at("rowlit_thrall_ground");
    ASSERT_EQ(g.at("seen"), 1);
    const MendBox ground = mend_box(g);
    const float base = box_mean_luma(s.shots.at("rowlit"), ground);
    const float by_hip = box_mean_luma(s.shots.at("skullhumanlit"), ground) - base;
    const float by_skull = box_mean_luma(s.shots.at("skullfirelit"), ground) - base;
    std::printf("[figures] thrall's ground (%d..%d, %d..%d): luma %.1f unlit by flame; the human's hip flame adds %.1f, "
                "the skeleton's skull flame %.1f\n",
                ground.x0, ground.x1, ground.y0, ground.y1, base, by_hip, by_skull);
    EXPECT_GE(by_skull, 1.0f);
    EXPECT_GE(by_hip, 1.3f * by_skull);
}

// A lit fire pot carried on the back burns with its own small light over the
// chest, not as a hand torch held out before it: the one light near the
// thrall carrying it has the pot's 7.5 m reach at the chest's height, and it
// lifts the ground at the thrall's feet.
TEST(WorldSceneMends, ACarriedLitFirePotGlowsOverTheChestAndLightsTheFeet) {
    const SceneRun& s = skull_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kSkullShots) << s.run.log;
    ASSERT_EQ(s.counts.count("potlit_thrall_light0"), 1u) << "the carried pot lights nothing";
    EXPECT_EQ(s.counts.count("potlit_thrall_light1"), 0u);
    const auto& pot = s.counts.at("potlit_thrall_light0");
    EXPECT_EQ(pot.at("radius_mm"), 7500) << "not the pot's light (a hand torch reaches 12 m)";
    EXPECT_GT(pot.at("height_mm"), 1000);
    EXPECT_LT(pot.at("height_mm"), 1700);
    const MendBox ground = mend_box(s.counts.at("rowlit_thrall_ground"));
    const float by_pot = box_mean_luma(s.shots.at("potlit"), ground) - box_mean_luma(s.shots.at("rowlit"), ground);
    std::printf("[figures] carried fire pot: its light %ld mm over the thrall's feet, reach %ld mm; the ground box "
                "gains %.1f luma\n",
                pot.at("height_mm"), pot.at("radius_mm"), by_pot);
    EXPECT_GE(by_pot, 3.0f);
}

// The interaction prompt's banner: 144 to 112 px above the bottom, 140 px
// either side of the middle.
MendBox prompt_banner(const test::PngImage& img) {
    const int cx = img.width / 2, h = img.height;
    return {cx - 140, h - 144, cx + 140, h - 112};
}
// The pixels that differ between two views in the banner, and on the ground
// below it (no prompt there).
struct BannerChanges {
    int in_banner = 0, below = 0;
};
BannerChanges banner_changes(const test::PngImage& a, const test::PngImage& b) {
    const MendBox banner = prompt_banner(a);
    BannerChanges c;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint8_t* p = a.at(x, y);
            const uint8_t* q = b.at(x, y);
            if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
            if (banner.holds(x, y)) ++c.in_banner;
            else if (y > banner.y1 + 2) ++c.below;
        }
    return c;
}

// Beside its own roaming familiar a warrior carrying familiar food is asked
// to feed it, one with none to greet it: both views draw the prompt's red
// frame over the familiar and the banner at the bottom centre, and their
// words differ there, where the ground below it does not.
TEST(WorldSceneMends, AnOwnFamiliarAsksToBeFedWhileFoodIsCarried) {
    const SceneRun& s = skull_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kSkullShots) << s.run.log;
    const test::PngImage& feed = s.shots.at("feedprompt");
    const test::PngImage& greet = s.shots.at("greetprompt");
    ASSERT_EQ(s.counts.at("feedprompt_prompt").at("seen"), 1);
    // The prompt's frame red (225, 45, 57).
    const MendBox banner = prompt_banner(feed);
    const auto frame_red = [&banner](const test::PngImage& img) {
        return test::count_near_colour(img, banner.x0, banner.y0, banner.x1, banner.y1, 225, 45, 57, 30);
    };
    const auto [in_banner, elsewhere] = banner_changes(feed, greet);
    std::printf("[figures] familiar prompt: frame red %d (feed) and %d (greet) in the banner; %d pixels of it differ "
                "between them, %d on the ground below it\n",
                frame_red(feed), frame_red(greet), in_banner, elsewhere);
    EXPECT_GE(frame_red(feed), 40);
    EXPECT_GE(frame_red(greet), 40);
    EXPECT_GE(in_banner, 100) << "the prompt says the same with food and without";
    EXPECT_LE(elsewhere, 20);
}

// A seated warrior before the account altar presses the interact key and
// stands up (the plain interact) rather than opening the account panel: the
// prompt's banner still stands at the bottom centre after the key, where
// for a standing warrior the key opens the panel and the prompt is gone
// (the seated pose alone changes some 180 pixels of the band).
TEST(WorldSceneMends, ASeatedWarriorAtTheAltarStandsUpAndKeepsItsPrompt) {
    const SceneRun& s = skull_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kSkullShots) << s.run.log;
    const test::PngImage& seated = s.shots.at("seatedaltar");
    const test::PngImage& standing = s.shots.at("standingaltar");
    const auto [in_banner, below] = banner_changes(seated, standing);
    std::printf("[figures] altar: %d pixels of the banner differ seated against standing after the key, %d on the "
                "ground below it\n",
                in_banner, below);
    EXPECT_GE(in_banner, 1000) << "the seated warrior's key opened the account panel";
    EXPECT_LE(below, 20);
}

// At a guild fortress's command point with raiders ashore on its island
// the interact key says the fortress is under siege: the feed's line stands
// at the top left in its red (255, 87, 71); with no raiders the key takes
// the steward view and the feed says nothing.
TEST(WorldSceneMends, RaidersAshoreMakeTheCommandPointSayUnderSiege) {
    const SceneRun& s = skull_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kSkullShots) << s.run.log;
    const auto siege_red = [](const test::PngImage& img) {
        return test::count_near_colour(img, 0, 0, img.width / 2, img.height / 6, 255, 87, 71, 40);
    };
    const int raiders = siege_red(s.shots.at("siegeraiders"));
    const int calm = siege_red(s.shots.at("siegecalm"));
    std::printf("[figures] siege: %d pixels of the siege line's red at the top left with raiders ashore, %d with "
                "none\n",
                raiders, calm);
    EXPECT_GE(raiders, 150) << "raiders ashore do not make a siege";
    EXPECT_LE(calm, 10);
}

// A warrior's slide throws up dust before it in dry weather, and none in
// the rain (the snapshot's wetness byte at 255) or while the water it just
// left still drips off it: the frame draws the slide's two dust puffs dry
// and neither wet, and the pixels round where the dust rises differ between
// the dry slide and the rainy one and between the dry slide and the
// dripping one, while the rainy and the dripping slides draw them alike.
// The dust is faint at night (a few levels of 255), so any change counts;
// the rain's clouds change the sky, and the sky's own drift from view to
// view reaches a few levels, so the ground below the top third is where
// the dust alone may change pixels.
TEST(WorldSceneMends, ASlidingWarriorsDustStaysDownInTheRainAndWhileItDrips) {
    const SceneRun& s = skull_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kSkullShots) << s.run.log;
    const auto& at = s.counts.at("dustdry_dust_at");
    ASSERT_EQ(at.at("seen"), 1);
    EXPECT_EQ(at.at("wade_wetness_milli"), 0);
    EXPECT_GT(s.counts.at("dustdrip_dust_at").at("wade_wetness_milli"), 620) << "the drips do not run";
    constexpr long kDustPuffs = 2;
    const long quads_rain = s.counts.at("dustrain").at("fx_quads");
    EXPECT_EQ(s.counts.at("dustdry").at("fx_quads"), quads_rain + kDustPuffs);
    EXPECT_EQ(s.counts.at("dustdrip").at("fx_quads"), quads_rain);
    const test::PngImage& dry = s.shots.at("dustdry");
    const test::PngImage& rain = s.shots.at("dustrain");
    const test::PngImage& drip = s.shots.at("dustdrip");
    const auto differ = [](const test::PngImage& a, const test::PngImage& b, int x, int y) {
        return a.at(x, y)[0] != b.at(x, y)[0] || a.at(x, y)[1] != b.at(x, y)[1] || a.at(x, y)[2] != b.at(x, y)[2];
    };
    const int mx = static_cast<int>(at.at("x")), my = static_cast<int>(at.at("y")), r = static_cast<int>(at.at("r"));
    int by_rain = 0, by_drips = 0, wet_apart = 0, dust_elsewhere = 0;
    for (int y = dry.height / 3; y < dry.height; ++y)
        for (int x = 0; x < dry.width; ++x) {
            if ((x - mx) * (x - mx) + (y - my) * (y - my) > r * r) {
                dust_elsewhere += differ(dry, drip, x, y);
                continue;
            }
            by_rain += differ(dry, rain, x, y);
            by_drips += differ(dry, drip, x, y);
            wet_apart += differ(rain, drip, x, y);
        }
    std::printf("[figures] slide dust (r %d px round %d,%d): %d pixels differ dry against rain, %d dry against "
                "dripping, %d rain against dripping; %d on the ground elsewhere\n",
                r, mx, my, by_rain, by_drips, wet_apart, dust_elsewhere);
    EXPECT_GE(by_rain, 60);
    EXPECT_GE(by_drips, 60);
    EXPECT_LE(wet_apart, by_rain / 20);
    EXPECT_LE(dust_elsewhere, by_drips / 20);
}

// Dust thrown on the cobbled road is the road's grey, off it the hill's
// brown earth: the pixels the carrier's slide dust changes (against the
// same view dripping, which throws none) are lifted in blue too on the
// road, nearly as much as in red, where the earth's puff lifts red alone.
TEST(WorldSceneMends, SlideDustOnTheRoadIsTheRoadsGrey) {
    const SceneRun& s = skull_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kSkullShots) << s.run.log;
    struct Puff {
        int changed = 0;
        double red = 0.0, green = 0.0, blue = 0.0;  // mean lift over the changed pixels
    };
    const auto puff = [&s](const char* with, const char* without) {
        const auto& at = s.counts.at(std::string(with) + "_dust_at");
        const test::PngImage& a = s.shots.at(with);
        const test::PngImage& b = s.shots.at(without);
        const int mx = static_cast<int>(at.at("x")), my = static_cast<int>(at.at("y")), r = static_cast<int>(at.at("r"));
        Puff p;
        for (int y = std::max(0, my - r); y <= std::min(a.height - 1, my + r); ++y)
            for (int x = std::max(0, mx - r); x <= std::min(a.width - 1, mx + r); ++x) {
                if ((x - mx) * (x - mx) + (y - my) * (y - my) > r * r) continue;
                const uint8_t* q = a.at(x, y);
                const uint8_t* o = b.at(x, y);
                if (q[0] == o[0] && q[1] == o[1] && q[2] == o[2]) continue;
                ++p.changed;
                p.red += q[0] - o[0], p.green += q[1] - o[1], p.blue += q[2] - o[2];
            }
        if (p.changed > 0) p.red /= p.changed, p.green /= p.changed, p.blue /= p.changed;
        return p;
    };
    ASSERT_EQ(s.counts.at("dustroad_dust_at").at("road_milli"), 1000) << "the carrier is not on the road";
    ASSERT_EQ(s.counts.at("dustdry_dust_at").at("road_milli"), 0) << "the row stands on the road";
    const Puff road = puff("dustroad", "dustroaddrip");
    const Puff earth = puff("dustdry", "dustdrip");
    std::printf("[figures] slide dust: on the road %d pixels lifted %.2f %.2f %.2f (red, green, blue); on the earth "
                "%d lifted %.2f %.2f %.2f\n",
                road.changed, road.red, road.green, road.blue, earth.changed, earth.red, earth.green, earth.blue);
    ASSERT_GE(road.changed, 60);
    ASSERT_GE(earth.changed, 60);
    EXPECT_GT(earth.red - earth.blue, 0.0) << "the earth's dust is not brown";
    // Grey over the grey cobbles lifts blue with red; brown dust takes blue off them.
    EXPECT_GT(road.blue, 1.0) << "the road's dust is brown, not its grey";
    EXPECT_LT(road.red - road.blue, earth.red - earth.blue) << "the road's dust is as brown as the earth's";
}

// The leaking brig shows its waterline orbs: the pixels the leak changes are
// pale blue-white orbs inside its own box, and the sound brig beside it
// shows none (the leak changes nothing in its box beyond the leaking one's).
TEST(WorldSceneMends, TheLeakingBrigShowsItsOrbsAndTheSoundOneNone) {
    const SceneRun& s = mends_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kMendsShots) << s.run.log;
    const test::PngImage& with = s.shots.at("leak");
    const test::PngImage& without = s.shots.at("noleak");
    const auto& leaking = s.counts.at("brig_leaking");
    const auto& sound = s.counts.at("brig_sound");
    ASSERT_EQ(leaking.at("leak"), 8);
    ASSERT_EQ(sound.at("leak"), 0);
    const MendBox lb = mend_box(leaking), sb = mend_box(sound);
    int changed = 0, orb = 0, in_leaking = 0, in_sound_only = 0;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            if (!moved(with, without, x, y)) continue;
            ++changed;
            const uint8_t* p = with.at(x, y);
            const uint8_t* q = without.at(x, y);
            // An orb: brighter than what it covers, its blue at least its red.
            orb += p[2] >= p[0] && test::luma(p) > test::luma(q) + 6.0f;
            in_leaking += lb.holds(x, y);
            in_sound_only += sb.holds(x, y) && !lb.holds(x, y);
        }
    std::printf("[figures] leak: %d pixels changed, %d orb-coloured, %d in the leaking brig's box, %d in the sound "
                "brig's alone\n",
                changed, orb, in_leaking, in_sound_only);
    EXPECT_GE(changed, 120);
    EXPECT_GE(orb, changed * 7 / 10);
    EXPECT_EQ(in_leaking, changed);
    EXPECT_EQ(in_sound_only, 0);
}

// A burning deck chars what stands on it: its fire cells, in the brig's own
// space, are fire zones of the lit surfaces where the brig carries them, so
// the burning brig's deck, rails and mast go near black against the same
// moment unburnt (the fire's flames and light alone never darken a pixel
// to that), and the char stays on that brig.
TEST(WorldSceneMends, ABurningDeckCharsTheBrigItBurnsOn) {
    const SceneRun& s = mends_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kMendsShots) << s.run.log;
    const test::PngImage& fire = s.shots.at("deckfire");
    const test::PngImage& unburnt = s.shots.at("noleak");
    const MendBox burning = mend_box(s.counts.at("brig_leaking"));
    constexpr float kCharLuma = 15.0f, kCharDrop = 12.0f;
    int charred = 0, charred_elsewhere = 0;
    for (int y = 0; y < fire.height; ++y)
        for (int x = 0; x < fire.width; ++x) {
            const float now = test::luma(fire.at(x, y));
            if (!(now < kCharLuma && test::luma(unburnt.at(x, y)) > now + kCharDrop)) continue;
            (burning.holds(x, y) ? charred : charred_elsewhere) += 1;
        }
    std::printf("[figures] deck fire: %d charred pixels in the burning brig's box, %d elsewhere\n", charred,
                charred_elsewhere);
    EXPECT_GE(charred, 100);
    EXPECT_LE(charred_elsewhere, charred / 4);
}

// With the account panel in view the camera leaves the run's eye for the
// fixed view of the arrival stage behind the panel: the frame is the one
// seen from that view itself, not the one from where the camera stood.
TEST(WorldSceneMends, TheAccountPanelPullsTheCameraOntoTheArrivalStage) {
    const SceneRun& s = mends_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kMendsShots) << s.run.log;
    const test::PngImage& pulled = s.shots.at("accountpull");
    const int off_stage = changed_pixels(pulled, s.shots.at("accountstage"));
    const int off_eye = changed_pixels(pulled, s.shots.at("accountout"));
    std::printf("[figures] account pull: %d pixels differ from the stage view, %d from the run's own eye\n",
                off_stage, off_eye);
    const int area = pulled.width * pulled.height;
    EXPECT_GE(off_stage, 0);
    EXPECT_LE(off_stage, area / 100);
    EXPECT_GE(off_eye, area / 4);
    // The stage view stands on the hub's hilltop, looking over its grass,
    // not inside the hill at its grey underside.
    int grass = 0;
    for (int y = 0; y < pulled.height; ++y)
        for (int x = 0; x < pulled.width; ++x) {
            const auto px = pulled.at(x, y);
            grass += px[1] > px[0] && px[1] > px[2] ? 1 : 0;
        }
    std::printf("[figures] account pull: %d of %d pixels grass green\n", grass, area);
    EXPECT_GE(grass, area / 2);
}

// The island's trees are the session's living flora: with the plants before
// the eye gone from it, their trees leave the picture (the pixels change,
// and only where the felled plants stood), while the trees further off stay.
TEST(WorldSceneMends, TreesFelledInTheLivingFloraLeaveThePicture) {
    const SceneRun& s = mends_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kMendsShots) << s.run.log;
    const test::PngImage& felled = s.shots.at("felled");
    const test::PngImage& grove = s.shots.at("grove");
    const auto& plants = s.counts.at("felled_plants");
    ASSERT_GE(plants.at("boxes"), 3) << s.run.log;
    std::vector<MendBox> boxes;
    for (long i = 0; i < plants.at("boxes"); ++i) boxes.push_back(mend_box(s.counts.at("felled_at" + std::to_string(i))));
    int changed = 0, inside = 0;
    for (int y = 0; y < felled.height; ++y)
        for (int x = 0; x < felled.width; ++x) {
            if (!moved(felled, grove, x, y)) continue;
            ++changed;
            inside += std::any_of(boxes.begin(), boxes.end(), [&](const MendBox& b) { return b.holds(x, y); });
        }
    std::printf("[figures] flora: %ld plants felled before the eye (%zu in view); %d pixels changed, %d inside their "
                "boxes\n",
                plants.at("count"), boxes.size(), changed, inside);
    EXPECT_GE(changed, 800);
    EXPECT_GE(inside, changed * 95 / 100);
}

// Out at sea 470 m west of a charted island's cavern mouth, looking down at
// the island against the water: the cavern's dark stone frame stands over
// its mouth (probe 1) and the foot of its frame (probe 0), where the
// island's own ground is green, its night cliff blue-grey and the sea
// blue-green. A pixel of the frame is near-black and grey: no channel above
// 40, red and green within 4, blue at most 3 over green (36 such pixels in
// the runs, none with the cavern left out).
TEST(WorldSceneMends, ACharteredIslandsSeaCavernStandsFromFarOut) {
    const SceneRun s = run_scene("ocean_cavern", {"--ocean", "1", "--eye", "-2030,140,-2580", "--look",
                                                  "-1600,5,-2580", "--variants", "full", "--size", "640x360",
                                                  "--frames", "3", "--probe", "-1612.8,-2580", "--probe",
                                                  "-1559,-2580"});
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.count("full"), 1u) << s.run.log;
    ASSERT_EQ(s.counts.count("probe0"), 1u) << s.run.log;
    ASSERT_EQ(s.counts.count("probe1"), 1u) << s.run.log;
    const auto& foot = s.counts.at("probe0");
    const auto& mouth = s.counts.at("probe1");
    ASSERT_EQ(foot.at("seen"), 1);
    ASSERT_EQ(mouth.at("seen"), 1);
    const test::PngImage& shot = s.shots.at("full");
    const int x0 = static_cast<int>(std::min(foot.at("x"), mouth.at("x"))) - 8;
    const int x1 = static_cast<int>(std::max(foot.at("x"), mouth.at("x"))) + 8;
    const int y0 = static_cast<int>(std::min(foot.at("y"), mouth.at("y"))) - 10;
    const int y1 = static_cast<int>(std::max(foot.at("y"), mouth.at("y"))) + 4;
    int stone = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, shot.height - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, shot.width - 1); ++x) {
            const uint8_t* p = shot.at(x, y);
            const int r = p[0], g = p[1], b = p[2];
            stone += std::max({r, g, b}) <= 40 && std::abs(r - g) <= 4 && b <= g + 3;
        }
    std::printf("[figures] sea cavern: %d frame-stone pixels in the %dx%d box over its mouth\n", stone, x1 - x0 + 1,
                y1 - y0 + 1);
    EXPECT_GE(stone, 15);
}

// The structure views from one run: the mid-hill vault chest with a warrior
// beside it bursting from it or standing ready; a derelict market stall
// burnt through or unburnt; a flat-decked tower with its stair climbing
// through the deck or unfurnished.
const SceneRun& structures_run() {
    static const SceneRun s = run_scene(
        "structures", {"--tier", "0", "--size", "640x360", "--warriors", "2", "--bakes", "0", "--libraries", "1",
                       "--frames", "1", "--eye", "30.5,31.3,-41.5", "--look", "30.5,30.3,-60.0", "--variants",
                       "chestburst,chestshut,ruinburnt,ruinstanding,stairdeck,plaindeck"});
    return s;
}
constexpr size_t kStructureShots = 6;

// The pixels that moved between two shots in a box.
int moved_in(const test::PngImage& a, const test::PngImage& b, const MendBox& box) {
    int n = 0;
    for (int y = std::max(box.y0, 0); y <= std::min(box.y1, a.height - 1); ++y)
        for (int x = std::max(box.x0, 0); x <= std::min(box.x1, a.width - 1); ++x) n += moved(a, b, x, y);
    return n;
}

// The pixels that moved between two shots, and how many of them in a box.
struct Moved {
    int all = 0, inside = 0;
};
Moved moved_within(const test::PngImage& a, const test::PngImage& b, const MendBox& box) {
    Moved m;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (!moved(a, b, x, y)) continue;
            ++m.all;
            m.inside += box.holds(x, y);
        }
    return m;
}

// A warrior bursting from the vault chest beside it opens the chest: the
// lid swings up and the chest's inside glows green in its box (1690 such
// pixels in the runs), where the same warrior standing ready leaves it shut
// with no green at all.
TEST(WorldSceneMends, AWarriorBurstingFromAVaultChestOpensItsLidOverItsGlow) {
    const SceneRun& s = structures_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kStructureShots) << s.run.log;
    const auto& c = s.counts.at("chest0");
    ASSERT_EQ(c.at("seen"), 1);
    const MendBox box = mend_box(c);
    const auto inner_glow = [](const uint8_t* p) { return p[1] > 150 && p[1] > p[0] + 80 && p[1] > p[2] + 30; };
    const test::PngImage& open = s.shots.at("chestburst");
    const test::PngImage& shut = s.shots.at("chestshut");
    const int glow_open = test::count_pixels(open, box.x0, box.y0, box.x1 + 1, box.y1 + 1, inner_glow);
    const int glow_shut = test::count_pixels(shut, box.x0, box.y0, box.x1 + 1, box.y1 + 1, inner_glow);
    const int changed = moved_in(open, shut, box);
    std::printf("[figures] vault chest: %d green glow pixels bursting, %d ready; %d pixels of its box changed\n",
                glow_open, glow_shut, changed);
    EXPECT_GE(glow_open, 600);
    EXPECT_LE(glow_shut, 5);
    EXPECT_GE(changed, 2000);
}

// A derelict building's dark window glow chars with the burn as a lit one
// does: of a derelict building only a market stall's lantern shows that
// glow (its walls stand broken, without panes). Where the burn changes the
// lantern's box, the unburnt stall's pixels are the dark glow's blue-grey
// and the burnt stall's the char's brown (about 950 pixels, nearly all of
// them both; with the glow left unburnt, 40 pixels change, none of them
// blue-grey).
TEST(WorldSceneMends, ABurntDerelictsDarkWindowGlowCharsToo) {
    const SceneRun& s = structures_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kStructureShots) << s.run.log;
    const auto& c = s.counts.at("ruin_lantern0");
    ASSERT_EQ(c.at("seen"), 1);
    const MendBox box = mend_box(c);
    const test::PngImage& burnt = s.shots.at("ruinburnt");
    const test::PngImage& standing = s.shots.at("ruinstanding");
    int changed = 0, dark_glow = 0, charred = 0;
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x) {
            if (!moved(burnt, standing, x, y)) continue;
            ++changed;
            const uint8_t* before = standing.at(x, y);
            const uint8_t* after = burnt.at(x, y);
            dark_glow += before[2] >= before[0] + 6;
            charred += after[0] >= after[2] + 4;
        }
    std::printf("[figures] derelict lantern: %d pixels changed by the burn, %d blue-grey unburnt, %d brown burnt\n",
                changed, dark_glow, charred);
    EXPECT_GE(changed, 400);
    EXPECT_GE(dark_glow, changed * 8 / 10);
    EXPECT_GE(charred, changed * 8 / 10);
}

// The deck round a stairwell is the deck's own stone: seen from above, the
// tower with its stair through the deck differs from the same tower with a
// whole deck only where the well opens (about 14 % of the deck's box), and
// no part of it is near black (with the pieces round the well drawn without
// their occlusion, 68 % of the box changed and 4273 pixels went near black).
TEST(WorldSceneMends, TheDeckRoundAStairwellShadesAsTheWholeDeck) {
    const SceneRun& s = structures_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kStructureShots) << s.run.log;
    const auto& c = s.counts.at("deck0");
    ASSERT_EQ(c.at("seen"), 1);
    const MendBox box = mend_box(c);
    const test::PngImage& well = s.shots.at("stairdeck");
    const test::PngImage& whole = s.shots.at("plaindeck");
    const auto near_black = [](const uint8_t* p) { return test::luma(p) < 25.0f; };
    const int dark_well = test::count_pixels(well, box.x0, box.y0, box.x1 + 1, box.y1 + 1, near_black);
    const int dark_whole = test::count_pixels(whole, box.x0, box.y0, box.x1 + 1, box.y1 + 1, near_black);
    const int area = (box.x1 - box.x0 + 1) * (box.y1 - box.y0 + 1);
    const int changed = moved_in(well, whole, box);
    std::printf("[figures] stairwell deck: %d of %d pixels of the deck's box changed; near black %d with the well, "
                "%d whole\n",
                changed, area, dark_well, dark_whole);
    EXPECT_GE(changed, 100) << "the well does not show";
    EXPECT_LE(changed, area / 4);
    EXPECT_LE(dark_well, dark_whole + area / 50);
}

// The open ocean from 1,150 m off a charted island (more than 900 m off its
// shore), and the island studio's preview: the frame whole, the islands
// cut to their bare terrain, and the preview with and without a board
// under its sea.
const SceneRun& far_ocean_run() {
    static const SceneRun s = run_scene(
        "far_ocean", {"--ocean", "1", "--tier", "0", "--size", "1280x720", "--warriors", "2", "--bakes", "0",
                      "--libraries", "1", "--frames", "3", "--eye", "1850,60,0", "--look", "3000,10,0", "--variants",
                      "full,bareisles,studioboard,studiosea"});
    return s;
}
constexpr size_t kFarOceanShots = 4;

// A charted island far out is drawn whole: its docks, buildings and trees
// stand on its terrain, so the frame differs from the same frame with the
// island cut to its bare terrain, and only in the island's box (111 pixels
// in the runs, the trees and roofs along its crest).
TEST(WorldSceneMends, AChartedIslandFarOutStandsWhole) {
    const SceneRun& s = far_ocean_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kFarOceanShots) << s.run.log;
    const auto& isle = s.counts.at("isle1");
    ASSERT_EQ(isle.at("seen"), 1);
    EXPECT_GT(isle.at("plan_m") - isle.at("radius_m"), 900);
    const MendBox box = mend_box(isle);
    const Moved m = moved_within(s.shots.at("full"), s.shots.at("bareisles"), box);
    std::printf("[figures] charted island %ld m out: %d pixels differ from its bare terrain, %d in its box\n",
                isle.at("plan_m"), m.all, m.inside);
    EXPECT_GE(m.all, 60);
    EXPECT_GE(m.inside, m.all * 95 / 100);
}

// The studio preview's sea is water drawn over what lies under it: a bright
// board on the shallow shelf 0.65 m under the surface shows through (942
// pixels of its box change in the runs; none under an opaque sheet), and
// nothing else changes.
TEST(WorldSceneMends, TheStudioPreviewsSeaShowsWhatLiesUnderIt) {
    const SceneRun& s = far_ocean_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kFarOceanShots) << s.run.log;
    const auto& c = s.counts.at("studio_board0");
    ASSERT_EQ(c.at("seen"), 1);
    const MendBox b = mend_box(c);
    constexpr int kEdge = 2;  // the board's box, a little wider
    const MendBox box{b.x0 - kEdge, b.y0 - kEdge, b.x1 + kEdge, b.y1 + kEdge};
    const Moved m = moved_within(s.shots.at("studioboard"), s.shots.at("studiosea"), box);
    std::printf("[figures] studio sea: %d pixels changed by the board under it, %d in its box\n", m.all, m.inside);
    EXPECT_GE(m.inside, 300);
    EXPECT_GE(m.inside, m.all * 95 / 100);
}

// The raid sanctum's two portal torches burn in the glow boxes atop the
// pillars either side of the boss's place in front of the portal: one light
// stands at each box (none with the lights off), and each lights its own
// pillar below the box about as much as the other lights its.
TEST(WorldSceneMends, TheRaidSanctumsPortalTorchesBurnAtopThePillarsEitherSideOfThePortalFront) {
    const SceneRun& s = mends_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kMendsShots) << s.run.log;
    const test::PngImage& lit = s.shots.at("raidlit");
    const test::PngImage& dark = s.shots.at("raiddark");
    EXPECT_EQ(s.counts.at("raid_level").at("torch_points"), 0) << "the pair comes from the portal front";
    float gains[2] = {};
    int k = 0;
    for (const char* side : {"_pillar_left", "_pillar_right"}) {
        const auto& p = s.counts.at(std::string("raidlit") + side);
        ASSERT_EQ(p.at("seen"), 1) << side;
        EXPECT_EQ(p.at("lights_at_box"), 1) << side << ": no torch burns in its glow box";
        EXPECT_EQ(s.counts.at(std::string("raiddark") + side).at("lights_at_box"), 0) << side;
        // The pillar's face under its box: a column 25 px either side of the
        // face's mark, from 10 px under the box down 140 px.
        constexpr int kHalf = 25, kBelow = 10, kDepth = 140;
        const int x = static_cast<int>(p.at("face_x")), y0 = static_cast<int>(p.at("box_y")) + kBelow;
        double sum = 0.0;
        int n = 0;
        for (int y = y0; y < std::min(y0 + kDepth, lit.height); ++y)
            for (int px = std::max(x - kHalf, 0); px <= std::min(x + kHalf, lit.width - 1); ++px, ++n)
                sum += test::luma(lit.at(px, y)) - test::luma(dark.at(px, y));
        gains[k++] = n > 0 ? static_cast<float>(sum / n) : 0.0f;
    }
    std::printf("[figures] raid sanctum: torch light on the left pillar %.2f, on the right %.2f (of 255)\n", gains[0],
                gains[1]);
    for (const float g : gains) EXPECT_GE(g, 1.0f);
    EXPECT_LE(std::max(gains[0], gains[1]), 1.5f * std::min(gains[0], gains[1]));
}

// The hub tarn's spring, seen straight down from 9 m over it: the calm
// welling dome at the tarn's south-west edge shows as a dark mound in the
// middle of the picture, clearly darker than the open tarn water and the
// shore round it (without the dome the middle is as light as they are).
TEST(WorldSceneMends, TheHubTarnsSpringWellsUpAtItsEdge) {
    const SceneRun s = run_scene("hub_spring", {"--tier", "0", "--size", "320x180", "--warriors", "1", "--bakes", "0",
                                                "--libraries", "0", "--frames", "1", "--eye", "-81.5,44,10.5", "--look",
                                                "-81.5,35,11.5", "--variants", "full"});
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.count("full"), 1u);
    const test::PngImage& img = s.shots.at("full");
    const int cx = img.width / 2, cy = img.height / 2;
    const float middle = mean_luma(img, cx, cy, 5);
    float around = 0.0f;
    for (const auto& [dx, dy] : {std::pair{-45, 0}, std::pair{45, 0}, std::pair{0, -40}, std::pair{0, 40}})
        around += 0.25f * mean_luma(img, cx + dx, cy + dy, 5);
    EXPECT_LT(middle, around - 10.0f) << "middle " << middle << " around " << around;
}

// The raid sanctum's arena before its level's layout has arrived collides
// with the hub's boxes, and shows the hub's scene: from the mends eye the
// hub's hilltop stands against the sky where it stands in the hub (the
// hill's crest, a box under it), where an empty world would show sky. The
// sanctum's own light leaves the hill dark, so the test reads its outline:
// dark against the sky above it.
TEST(WorldSceneMends, TheSanctumsArenaBeforeItsLayoutShowsTheHubsSceneItCollidesWith) {
    const SceneRun& s = mends_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kMendsShots) << s.run.log;
    const test::PngImage& hub = s.shots.at("nomends");
    const test::PngImage& bare = s.shots.at("sanctumbare");
    ASSERT_EQ(hub.width, bare.width);
    // Boxes in the 640x360 shot: under the hill's crest, and the sky above it.
    const MendBox crest{150, 92, 300, 115}, sky{150, 20, 300, 45};
    const auto mean_luma = [](const test::PngImage& img, const MendBox& b) {
        double sum = 0.0;
        int n = 0;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x, ++n) sum += test::luma(img.at(x, y));
        return static_cast<float>(sum / std::max(n, 1));
    };
    const float hub_crest = mean_luma(hub, crest), hub_sky = mean_luma(hub, sky);
    const float bare_crest = mean_luma(bare, crest), bare_sky = mean_luma(bare, sky);
    std::printf("[figures] hub crest %.1f sky %.1f; sanctum before its layout crest %.1f sky %.1f\n", hub_crest, hub_sky,
                bare_crest, bare_sky);
    EXPECT_LT(hub_crest, hub_sky) << "the hub's hill does not stand in the box";
    EXPECT_LT(bare_crest, 0.5f * bare_sky) << "the sanctum before its layout shows no hill against its sky";
}

// The player's colour grade as the window's composite applies it to a
// colour already tone-mapped (0..1): more saturated, warmer highlights and
// cooler shadows, and an S-curve.
std::array<float, 3> technicolor_grade(const std::array<float, 3>& in) {
    const float l = 0.2126f * in[0] + 0.7152f * in[1] + 0.0722f * in[2];
    std::array<float, 3> c{};
    for (size_t k = 0; k < 3; ++k) c[k] = l + (in[k] - l) * 1.28f;
    const std::array<float, 3> m{1.12f * c[0] - 0.08f * c[1] - 0.02f * c[2], -0.04f * c[0] + 1.04f * c[1] + 0.02f * c[2],
                                 -0.06f * c[0] + 0.04f * c[1] + 1.14f * c[2]};
    const float t = std::clamp((l - 0.08f) / 0.6f, 0.0f, 1.0f), s = t * t * (3.0f - 2.0f * t);
    const std::array<float, 3> lo{0.92f, 0.98f, 1.12f}, hi{1.06f, 0.99f, 0.9f};
    std::array<float, 3> out{};
    for (size_t k = 0; k < 3; ++k) {
        const float v = std::clamp(m[k] * (lo[k] + (hi[k] - lo[k]) * s), 0.0f, 1.0f);
        out[k] = v * v * (3.0f - 2.0f * v);
    }
    return out;
}

// The player's colour grade ("gfx_technicolor") reaches the window: the
// graded frame is the plain frame through the grade, pixel by pixel, and
// plainly differs from it.
TEST(WorldSceneMends, TheTechnicolorGradeColoursTheWindow) {
    const SceneRun s = run_scene("technicolor", {"--tier", "1", "--size", "320x180", "--warriors", "2", "--bakes", "0",
                                                 "--frames", "1", "--variants", "full,technicolor"});
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), 2u) << s.run.log;
    const test::PngImage& plain = s.shots.at("full");
    const test::PngImage& graded = s.shots.at("technicolor");
    ASSERT_EQ(plain.width, graded.width);
    ASSERT_EQ(plain.height, graded.height);
    double off_grade = 0.0, off_plain = 0.0;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) {
            const uint8_t* p = plain.at(x, y);
            const uint8_t* g = graded.at(x, y);
            const std::array<float, 3> want = technicolor_grade({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f});
            for (size_t k = 0; k < 3; ++k) {
                off_grade += std::abs(255.0f * want[k] - static_cast<float>(g[k]));
                off_plain += std::abs(static_cast<float>(p[k]) - static_cast<float>(g[k]));
            }
        }
    const double n = 3.0 * plain.width * plain.height;
    std::printf("[figures] graded window off the plain one through the grade by %.2f a channel, off the plain one by %.2f\n",
                off_grade / n, off_plain / n);
    EXPECT_LT(off_grade / n, 1.5);
    EXPECT_GT(off_plain / n, 4.0);
}

// The covered pixels of a capture's spans of these kinds (the union), grown
// by `grow` pixels.
std::vector<uint8_t> span_mask(const test::CaptureMeshes& m, std::initializer_list<uint32_t> kinds, int grow) {
    std::vector<uint8_t> mask(static_cast<size_t>(m.width) * static_cast<size_t>(m.height), 0);
    for (const uint32_t k : kinds)
        if (m.xyz.count(k) != 0) test::rasterise_coverage(m.xyz.at(k), m.view_proj, m.width, m.height, mask);
    return grow > 0 ? test::dilate(mask, m.width, m.height, grow) : mask;
}
constexpr uint32_t kShowcaseSpanFirst = 16;  // the showcase's first span kind

// The steed's leap follows the charge its rider coils: the mounted warrior,
// the hound and the arachnid, the steed's leap charge at 0 ("creatures") and
// half coiled ("creaturesleap"). The steed crouches, lifts its head, opens
// its jaw and takes up its reins: its own pixels change, nothing changes on
// the hound or the arachnid beside it, and where its open jaw's far end
// hangs in its head's frame the jaw's bone shows only when coiled (with the
// rear countdown read in place of the charge the jaw stayed shut there).
TEST(WorldSceneMends, ASteedsLeapChargeCrouchesItAndTakesUpItsReins) {
    const SceneRun s = creatures_scene("leap", "1280x720", "creatures,creaturesleap");
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), 2u) << s.run.log;
    test::CaptureMeshes still, coiled;
    std::string why;
    const std::string dir = std::string(TW_WORLD_SCENE_SHOTS_DIR) + "/leap_";
    ASSERT_TRUE(test::read_capture_meshes(dir + "creatures_mesh.bin", still, why)) << why;
    ASSERT_TRUE(test::read_capture_meshes(dir + "creaturesleap_mesh.bin", coiled, why)) << why;
    // The steed and its rider in either pose (and a pixel of edge round
    // them); the hound and the arachnid as they stand.
    std::vector<uint8_t> steed = span_mask(still, {kShowcaseSpanFirst}, 1);
    const std::vector<uint8_t> steed_coiled = span_mask(coiled, {kShowcaseSpanFirst}, 1);
    for (size_t i = 0; i < steed.size(); ++i) steed[i] |= steed_coiled[i];
    const std::vector<uint8_t> others = span_mask(still, {kShowcaseSpanFirst + 1, kShowcaseSpanFirst + 2}, 0);
    const test::PngImage& a = s.shots.at("creatures");
    const test::PngImage& b = s.shots.at("creaturesleap");
    int changed = 0, on_steed = 0, on_others = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (!moved(a, b, x, y)) continue;
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x);
            ++changed;
            on_steed += steed[at] != 0;
            on_others += others[at] != 0 && steed[at] == 0;
        }
    std::printf("[figures] steed leap: %d pixels changed, %d on the steed and its rider, %d on the hound and "
                "arachnid\n",
                changed, on_steed, on_others);
    EXPECT_GE(on_steed, 150);
    EXPECT_LE(changed - on_steed, changed / 50);
    EXPECT_EQ(on_others, 0);
    // The jaw: bone-pale pixels (the dark hill stands behind the head) round
    // the open jaw's mark, in each picture round its own head.
    const auto jaw_bone = [&](const char* variant, const test::PngImage& img) {
        const auto& c = s.counts.at(std::string(variant) + "_steed_jaw");
        EXPECT_EQ(c.at("seen"), 1) << variant;
        const int jx = static_cast<int>(c.at("x")), jy = static_cast<int>(c.at("y")), r = static_cast<int>(c.at("r"));
        int n = 0;
        for (int y = std::max(jy - r, 0); y <= std::min(jy + r, img.height - 1); ++y)
            for (int x = std::max(jx - r, 0); x <= std::min(jx + r, img.width - 1); ++x) {
                const uint8_t* p = img.at(x, y);
                n += (x - jx) * (x - jx) + (y - jy) * (y - jy) <= r * r && p[0] + p[1] + p[2] > 250;
            }
        return n;
    };
    const int shut = jaw_bone("creatures", a), open = jaw_bone("creaturesleap", b);
    std::printf("[figures] steed jaw: %d bone pixels round the open jaw's mark coiled, %d standing\n", open, shut);
    EXPECT_GE(open, shut + 10);
}

// Perched pets keep step with the stride: the dressed row (a pet on each
// shoulder) at stride phase 0 ("dressed") and twenty whole turns on
// ("dressedstride"), and the same row without its pets at both
// ("dressedbare", "dressedbarestride"). After whole turns the bodies stand
// as they stood, but the pets' clock has turned on: the row with its pets
// changes, within the warriors, and the bodies alone do not. With the
// clock's angle read as 0 the pets stood still too.
TEST(WorldSceneMends, PerchedPetsSwayWithTheStridePhase) {
    const SceneRun s = run_scene("stride", {"--tier", "0", "--warriors", "1", "--bakes", "0", "--libraries", "1",
                                            "--size", "960x540", "--at", "-24.5,-60", "--eye", "-24.5,17.2,-72",
                                            "--look", "-24.5,16.0,-66", "--variants",
                                            "dressed,dressedstride,dressedbare,dressedbarestride"});
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), 4u) << s.run.log;
    test::CaptureMeshes m;
    std::string why;
    ASSERT_TRUE(test::read_capture_meshes(std::string(TW_WORLD_SCENE_SHOTS_DIR) + "/stride_dressed_mesh.bin", m, why))
        << why;
    const std::vector<uint8_t> row = span_mask(
        m, {kShowcaseSpanFirst, kShowcaseSpanFirst + 1, kShowcaseSpanFirst + 2, kShowcaseSpanFirst + 3}, 2);
    const test::PngImage& pets0 = s.shots.at("dressed");
    const test::PngImage& pets1 = s.shots.at("dressedstride");
    const test::PngImage& bare0 = s.shots.at("dressedbare");
    const test::PngImage& bare1 = s.shots.at("dressedbarestride");
    int with_pets = 0, bodies = 0, off_row = 0;
    for (int y = 0; y < pets0.height; ++y)
        for (int x = 0; x < pets0.width; ++x) {
            const bool p = moved(pets0, pets1, x, y);
            with_pets += p;
            bodies += moved(bare0, bare1, x, y);
            off_row += p && row[static_cast<size_t>(y) * static_cast<size_t>(pets0.width) + static_cast<size_t>(x)] == 0;
        }
    std::printf("[figures] stride: %d pixels changed with the pets, %d by the bodies alone, %d off the row\n",
                with_pets, bodies, off_row);
    EXPECT_GE(with_pets, 80);
    EXPECT_LE(bodies, with_pets / 20);
    EXPECT_LE(off_row, with_pets / 50);
}

// A grown bot keeps its glowing eyes in its face: the mends row's thrall
// at 1.8 times a warrior's size, side-on, its bones instanced as the client
// draws them, a bot ("bigbot", its eyes glowing orange) and a player's
// warrior ("bigbotdim", its eyes dark). The glow shows within the grown
// skull's reach of its centre; eye boxes scaled twice stood 0.37 m before
// its face, out in the air past that reach.
// One run for this test and the next: the mends row at twice the size, the
// grown bot and the VR gauge.
const SceneRun& close_run() {
    static const SceneRun s = run_scene("close", {"--tier", "0", "--size", "1280x720", "--warriors", "7", "--bakes",
                                                  "0", "--libraries", "1", "--frames", "1", "--eye", "0,5,0", "--look",
                                                  "0,5,-10", "--variants", "bigbot,bigbotdim,vrgauge,vrgaugefull"});
    return s;
}
constexpr size_t kCloseShots = 4;

TEST(WorldSceneMends, AGrownBotsEyesGlowInItsFace) {
    const SceneRun& s = close_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kCloseShots) << s.run.log;
    const auto& skull = s.counts.at("mends_bigskull");
    ASSERT_EQ(skull.at("seen"), 1);
    const int sx = static_cast<int>(skull.at("x")), sy = static_cast<int>(skull.at("y")),
              r = static_cast<int>(skull.at("r"));
    const auto glow = [](const uint8_t* p) { return p[0] > p[1] + 50 && p[0] > p[2] + 70; };
    const auto count_glow = [&](const test::PngImage& img, int& in_face) {
        int n = 0;
        in_face = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                if (!glow(img.at(x, y))) continue;
                ++n;
                in_face += (x - sx) * (x - sx) + (y - sy) * (y - sy) <= r * r;
            }
        return n;
    };
    int lit_in_face = 0, dim_in_face = 0;
    const int lit = count_glow(s.shots.at("bigbot"), lit_in_face);
    const int dim = count_glow(s.shots.at("bigbotdim"), dim_in_face);
    std::printf("[figures] grown bot: %d glowing pixels, %d within %d px of its skull's centre; %d as a player's "
                "warrior\n",
                lit, lit_in_face, r, dim);
    EXPECT_GE(lit_in_face, 3);
    EXPECT_EQ(lit, lit_in_face);
    EXPECT_EQ(dim, 0);
}

// The VR forearm gauge fills against the match's full health: the own
// warrior (health 100) before the eye in VR, the gauge on its shield arm, in
// a match whose full health is 200 ("vrgauge") and one whose full health is
// 100 ("vrgaugefull"). The health bar's red is about half as long in the
// first (a gauge filled against a fixed 100 was full in both).
TEST(WorldSceneMends, TheVrGaugeFillsAgainstTheMatchsFullHealth) {
    const SceneRun& s = close_run();
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), kCloseShots) << s.run.log;
    const auto bar_red = [](const uint8_t* p) { return p[0] > 170 && p[1] < 90 && p[2] < 90; };
    const test::PngImage& half = s.shots.at("vrgauge");
    const test::PngImage& full = s.shots.at("vrgaugefull");
    const int red_half = test::count_pixels(half, 0, 0, half.width, half.height, bar_red);
    const int red_full = test::count_pixels(full, 0, 0, full.width, full.height, bar_red);
    std::printf("[figures] vr gauge: %d health-bar pixels against a full health of 200, %d against 100\n", red_half,
                red_full);
    ASSERT_GE(red_full, 40);
    EXPECT_GE(red_half, red_full * 3 / 10);
    EXPECT_LE(red_half, red_full * 7 / 10);
}
#ifdef TW_SERVER_SCENE_BIN
// Moments of the region's own rules, staged in the server's code by the
// server-scene program, drawn from the snapshot it writes: what the server
// decided, where a player sees it. The program's line of the staged places
// (name=x,y,z or name=n) by name.
struct ServerScene {
    std::map<std::string, std::vector<float>> values;
    std::string snapshot, why;
    Vec3 at(const std::string& name) const {
        const std::vector<float>& v = values.at(name);
        return v.size() == 3 ? Vec3{v[0], v[1], v[2]} : Vec3{};
    }
};

ServerScene stage_server_scene(const std::string& scene) {
    fs::create_directories(TW_WORLD_SCENE_SHOTS_DIR);
    ServerScene s;
    s.snapshot = std::string(TW_WORLD_SCENE_SHOTS_DIR) + "/server_" + scene + ".snapshot";
    const std::string command = std::string(TW_SERVER_SCENE_BIN) + " --scene " + scene + " --out " + s.snapshot;
    FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) {
        s.why = "cannot start " + command;
        return s;
    }
    std::string log;
    char buf[512];
    while (std::fgets(buf, sizeof buf, out) != nullptr) log += buf;
    if (::pclose(out) != 0) {
        s.why = command + " failed: " + log;
        return s;
    }
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream w(line);
        std::string tag, name, kv;
        if (!(w >> tag >> name) || tag != "[server-scene]" || name != scene) continue;
        while (w >> kv) {
            const size_t eq = kv.find('=');
            if (eq == std::string::npos) continue;
            std::vector<float>& v = s.values[kv.substr(0, eq)];
            std::istringstream nums(kv.substr(eq + 1));
            std::string n;
            while (std::getline(nums, n, ',')) v.push_back(std::strtof(n.c_str(), nullptr));
        }
    }
    if (s.values.empty()) s.why = "no staged line: " + log;
    return s;
}

std::string vec_arg(const Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.3f,%.3f,%.3f", v.x, v.y, v.z);
    return buf;
}

// The world-scene program's --event value: a combat event of this kind at
// this place.
std::string event_arg(CombatEventKind kind, const Vec3& at) {
    return std::to_string(static_cast<int>(kind)) + "," + vec_arg(at);
}

// Pixels that moved between two shots within r pixels of a screen point.
int moved_round(const test::PngImage& a, const test::PngImage& b, int cx, int cy, int r) {
    int n = 0;
    for (int y = std::max(cy - r, 0); y <= std::min(cy + r, a.height - 1); ++y)
        for (int x = std::max(cx - r, 0); x <= std::min(cx + r, a.width - 1); ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) n += moved(a, b, x, y);
    return n;
}

// The staged moment drawn from its snapshot by the world-scene program,
// from eye to look, with the given world points printed as marks 0, 1, ...
SceneRun draw_server_scene(const std::string& name, const ServerScene& staged, const Vec3& eye, const Vec3& look,
                           const std::vector<Vec3>& marks, const std::string& variants,
                           const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--tier", "0", "--size", "640x360", "--bakes", "0", "--libraries", "1",
                                     "--frames", "1", "--snapshot", staged.snapshot, "--viewer",
                                     std::to_string(static_cast<long>(staged.values.at("viewer").at(0))), "--eye",
                                     vec_arg(eye), "--look", vec_arg(look), "--variants", variants};
    for (const Vec3& m : marks) {
        args.push_back("--mark");
        args.push_back(vec_arg(m));
    }
    args.insert(args.end(), more.begin(), more.end());
    return run_scene(name, args);
}

// The screen pixel of mark k; false when the run did not see it.
bool mark_pixel(const SceneRun& s, int k, int& x, int& y) {
    const auto it = s.counts.find("mark" + std::to_string(k));
    if (it == s.counts.end() || it->second.at("seen") != 1) return false;
    x = static_cast<int>(it->second.at("x"));
    y = static_cast<int>(it->second.at("y"));
    return true;
}

// The pixels changed round a rule's place and round the other rule's.
struct RulePlaces {
    int r = 0, near_rule = 0, near_other = 0;
    std::string why;
};
// The pixels that change round marks 0 and 1 of a run within half their
// distance on the screen, each between its own pair of the run's shots.
RulePlaces changed_round_marks(const SceneRun& s, size_t shots, const std::string& rule_with,
                               const std::string& rule_without, const std::string& other_with,
                               const std::string& other_without) {
    RulePlaces out;
    int rx = 0, ry = 0, ox = 0, oy = 0;
    if (!s.why.empty() || s.shots.size() != shots || !mark_pixel(s, 0, rx, ry) || !mark_pixel(s, 1, ox, oy)) {
        out.why = s.why.empty() ? "shots or marks missing: " + s.run.log : s.why;
        return out;
    }
    out.r = static_cast<int>(std::hypot(static_cast<float>(rx - ox), static_cast<float>(ry - oy)) / 2.0f);
    out.near_rule = moved_round(s.shots.at(rule_with), s.shots.at(rule_without), rx, ry, out.r);
    out.near_other = moved_round(s.shots.at(other_with), s.shots.at(other_without), ox, oy, out.r);
    return out;
}

// Two places a staged moment's line names, the one the server's rule puts
// a thing at and the one the other rule would, drawn from eye_offset off
// their middle: the pixels that change round each (within half their
// distance on the screen, so the rounds never meet) between the variant
// that draws the thing and the one that leaves it out.
// Each place may be looked at between its own pair of variants.
struct VariantPairs {
    std::string rule_with, rule_without, other_with, other_without;
};
RulePlaces changed_at_rule_places_between(const std::string& scene, const char* rule, const char* other,
                                          const Vec3& eye_offset, const VariantPairs& v,
                                          const std::vector<std::string>& more = {}) {
    RulePlaces out;
    const ServerScene staged = stage_server_scene(scene);
    if (!staged.why.empty()) {
        out.why = staged.why;
        return out;
    }
    const Vec3 at_rule = staged.at(rule), at_other = staged.at(other);
    const Vec3 look = (at_rule + at_other) * 0.5f;
    std::vector<std::string> variants;
    for (const std::string* n : {&v.rule_with, &v.rule_without, &v.other_with, &v.other_without})
        if (std::find(variants.begin(), variants.end(), *n) == variants.end()) variants.push_back(*n);
    std::string list;
    for (const std::string& n : variants) list += (list.empty() ? "" : ",") + n;
    const SceneRun s = draw_server_scene(scene, staged, look + eye_offset, look, {at_rule, at_other}, list, more);
    return changed_round_marks(s, variants.size(), v.rule_with, v.rule_without, v.other_with, v.other_without);
}
RulePlaces changed_at_rule_places(const std::string& scene, const char* rule, const char* other,
                                  const Vec3& eye_offset, const std::string& with, const std::string& without,
                                  const std::vector<std::string>& more = {}) {
    return changed_at_rule_places_between(scene, rule, other, eye_offset, {with, without, with, without}, more);
}

// The thing is drawn round the rule's place, at least min_changed pixels,
// and nothing of it round the other's; the places stand apart on the screen.
void expect_drawn_at_rule_place(const RulePlaces& p, const char* what, int min_changed) {
    ASSERT_TRUE(p.why.empty()) << p.why;
    std::printf("[figures] %s: %d pixels changed within %d px of the rule's place, %d of the other rule's\n", what,
                p.near_rule, p.r, p.near_other);
    EXPECT_GE(p.r, 20) << what;
    EXPECT_GE(p.near_rule, min_changed) << what;
    EXPECT_LE(p.near_other, 5) << what;
}

// A warrior on a turned deck lets its club go for an axe: the server throws
// the club ahead of the warrior in the world. Drawn from the server's
// snapshot, the club lies ahead of the warrior's look in the world, as far
// as it flew (pixels change there against the same snapshot without its
// props), and nothing lies where the deck's own yaw, taken for the world's,
// would have thrown it. Seen from over the deck.
TEST(WorldSceneMends, AClubLetGoOnATurnedDeckLiesAheadOfTheWarriorInTheWorld) {
    const RulePlaces p =
        changed_at_rule_places("deckclub", "world", "deckyaw", Vec3{1.2f, 2.2f, 1.6f}, "full", "noprops");
    expect_drawn_at_rule_place(p, "deck club", 80);
}

// A graded 20 m fall from 66 % health: the mercy keeps the warrior's legs
// on, so it lands standing, not crawling on whole legs. Drawn from the
// server's snapshot, its body reaches up to where an upright warrior's head
// is (pixels change round that place against the same snapshot without its
// warriors); a crawler's body lies far below it.
TEST(WorldSceneMends, AWarriorTheMercyOfAMediumFallKeepsWholeLandsStanding) {
    const ServerScene staged = stage_server_scene("mercyfall");
    ASSERT_TRUE(staged.why.empty()) << staged.why;
    const Vec3 feet = staged.at("warrior"), head = staged.at("head");
    const Vec3 look = feet + Vec3{0.0f, 0.64f, 0.0f};
    const Vec3 eye = feet + Vec3{2.5f, 1.74f, 2.5f};  // beside it, at a standing eye's height
    const SceneRun s = draw_server_scene("mercyfall", staged, eye, look, {head}, "full,nowarriors");
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), 2u) << s.run.log;
    int hx = 0, hy = 0;
    ASSERT_TRUE(mark_pixel(s, 0, hx, hy));
    constexpr int kHeadRound_px = 14;  // a skull's breadth at this distance
    const int near_head = moved_round(s.shots.at("full"), s.shots.at("nowarriors"), hx, hy, kHeadRound_px);
    std::printf("[figures] mercy fall: %d pixels changed within %d px of an upright head\n", near_head, kHeadRound_px);
    EXPECT_GE(near_head, 150);
}

// A warrior parries a level bolt looking a little up: the guard meets the
// shot where the warrior looks, and the bolt flies back up that look. Drawn
// from the server's snapshot a few ticks later, from beside the lane, the
// bolt is where the look sends it (pixels change there against the same
// moment without the shots, both without the frame's lights, which the
// bolt's own light would spread over the courtyard), and nothing where a
// level return would be.
TEST(WorldSceneMends, ABoltParriedLookingUpFliesBackUpTheWarriorsLook) {
    // The lane is the temple courtyard's: the program plays the frame there.
    const RulePlaces p = changed_at_rule_places("skyparry", "look", "level", Vec3{4.5f, 0.3f, 0.0f}, "nolights",
                                                "noshots", {"--arena", std::to_string(int(ArenaId::TempleCourtyard))});
    expect_drawn_at_rule_place(p, "sky parry", 200);
}

// An island smithy the island records as burning in its west wall and the
// west half of its roof is laid out: those parts go on burning in the world.
// Drawn from the server's snapshot, from over the smithy's south side,
// flames rise from the roof's west half (pixels change there against the
// same snapshot with its buildings put out, both without the frame's
// lights) and none from its unburnt east half.
TEST(WorldSceneMends, AnIslandBuildingRecordedBurningBurnsOnInTheWorld) {
    const RulePlaces p = changed_at_rule_places("recordedfire", "burning", "unburnt", Vec3{0.0f, 4.0f, 9.0f},
                                                "nolights", "nofires",
                                                {"--arena", std::to_string(int(ArenaId::PersonalIsland))});
    expect_drawn_at_rule_place(p, "recorded fire", 200);
}

// A flame catches an island smithy's back wall and burns for a little
// under three seconds: the fire chars the smithy's own record. Drawn from
// the server's snapshot, from before the smithy's front, away from the
// flames, its walls look charred (pixels change round them against the
// same snapshot with its char scrubbed off, both without the frame's
// lights), and an unburnt smithy beside it does not. Were the fire's heat
// kept apart from the record, the smithy would look as the unburnt one.
TEST(WorldSceneMends, AFireCharsTheBuildingItBurnsInTheWorld) {
    const RulePlaces p = changed_at_rule_places("firechar", "charred", "unburnt", Vec3{0.0f, 2.0f, -12.0f},
                                                "nolights", "nochar",
                                                {"--arena", std::to_string(int(ArenaId::PersonalIsland))});
    expect_drawn_at_rule_place(p, "fire char", 2000);
}

// A fortress worker ordered across a ruin walks round its standing walls.
// Drawn from the server's snapshot two and a half seconds on, from east of
// the ruin, the worker is beside the ruin, off the straight line to its
// goal (pixels change there against the same snapshot without its
// warriors), and not on that line, where a field that left the ruin out
// would have walked it into the wall.
TEST(WorldSceneMends, AWorkerWalksRoundARuinsStandingWalls) {
    const RulePlaces p = changed_at_rule_places("ruinroute", "worker", "straight", Vec3{10.0f, 5.0f, 0.0f}, "full",
                                                "nowarriors",
                                                {"--arena", std::to_string(int(ArenaId::GuildFortress))});
    expect_drawn_at_rule_place(p, "ruin route", 80);
}

// An idle fortress worker takes a building that is only charred and scrubs
// its char off; a second, as charred, it has not reached yet. Drawn from
// the server's snapshot, from before the two, the mended one looks as it
// does with the snapshot's char scrubbed off (no pixel round it changes
// against that variant, both without the frame's lights), and the other
// still looks charred (many change round it). Were only the damage marks
// counted, the worker would never come and both would stay charred.
TEST(WorldSceneMends, AnIdleWorkerScrubsACharredBuildingClean) {
    const RulePlaces p = changed_at_rule_places("charscrub", "mended", "charred", Vec3{0.0f, 3.0f, 10.0f},
                                                "nolights", "nochar",
                                                {"--arena", std::to_string(int(ArenaId::GuildFortress))});
    ASSERT_TRUE(p.why.empty()) << p.why;
    std::printf("[figures] char scrub: %d pixels changed within %d px of the mended building, %d of the charred one\n",
                p.near_rule, p.r, p.near_other);
    EXPECT_GE(p.r, 20);
    EXPECT_LE(p.near_rule, 5) << "the mended building shows no char";
    EXPECT_GE(p.near_other, 2000) << "char is drawn where it is left";
}

// One chain shot 11 m up crosses a cutter and a brig: the shot meets the
// hull its class describes, up to its masthead, so it flies on over the
// cutter's lower mast and ends in the brig's rigging. Drawn from the
// server's snapshot, from beside both hulls beyond their starboard sides,
// the cutter's shot is where it has flown (pixels change there against the
// same moment without the shots, both without the frame's lights), and
// nothing is where the brig's shot would be had it passed the brig alike.
TEST(WorldSceneMends, AChainShotOverACuttersMastheadEndsInTheTallerBrigsRigging) {
    const ServerScene staged = stage_server_scene("chainmast");
    ASSERT_TRUE(staged.why.empty()) << staged.why;
    EXPECT_EQ(staged.values.at("rigging").at(0), 1.0f) << "the brig's rigging is torn";
    const Vec3 over_cutter = staged.at("cutterpast"), past_brig = staged.at("brigpast");
    const Vec3 look = (over_cutter + past_brig) * 0.5f;
    const SceneRun s = draw_server_scene("chainmast", staged, look + Vec3{14.0f, 1.0f, 0.0f}, look,
                                         {over_cutter, past_brig}, "nolights,noshots");
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), 2u) << s.run.log;
    int cx = 0, cy = 0, bx = 0, by = 0;
    ASSERT_TRUE(mark_pixel(s, 0, cx, cy));
    ASSERT_TRUE(mark_pixel(s, 1, bx, by));
    const int r = static_cast<int>(std::hypot(static_cast<float>(cx - bx), static_cast<float>(cy - by)) / 2.0f);
    const int near_cutter = moved_round(s.shots.at("nolights"), s.shots.at("noshots"), cx, cy, r);
    const int near_brig = moved_round(s.shots.at("nolights"), s.shots.at("noshots"), bx, by, r);
    std::printf("[figures] chain shot: %d pixels changed within %d px of the shot past the cutter, %d past the brig\n",
                near_cutter, r, near_brig);
    EXPECT_GE(r, 20);
    EXPECT_GE(near_cutter, 30);
    EXPECT_LE(near_brig, 5);
}

// A cannon shot flies 4.5 s: of a brig's two round shots lobbed 0.6 s
// apart, when the second has flown 4 s the first is gone. Drawn from the
// server's snapshot, from beyond the brig's starboard side, the second ball
// is where it flies (pixels change there against the same moment without
// the shots, both without the frame's lights), and nothing is where the
// first would be, had it flown on.
TEST(WorldSceneMends, ABrigsShotIsGoneOnceItHasFlownItsLife) {
    const RulePlaces p =
        changed_at_rule_places("cannonlife", "second", "first", Vec3{14.0f, 1.0f, 0.0f}, "nolights", "noshots");
    expect_drawn_at_rule_place(p, "cannon life (the shot 4 s out, the one 4.6 s out)", 30);
}

// The glowing eye pixels within a skull's breadth of mark k that the
// run's warriors bring (against its "nowarriors" shot); -1 when unseen.
int glow_round_skull(const SceneRun& s, int k) {
    int x = 0, y = 0;
    if (!mark_pixel(s, k, x, y)) return -1;
    constexpr int kSkullRound_px = 70;  // the skull's breadth from a little over a metre
    const auto glow = [](const uint8_t* p) { return p[0] > p[1] + 50 && p[0] > p[2] + 70; };
    const test::PngImage& with = s.shots.at("full");
    const test::PngImage& without = s.shots.at("nowarriors");
    int n = 0;
    for (int py = std::max(y - kSkullRound_px, 0); py <= std::min(y + kSkullRound_px, with.height - 1); ++py)
        for (int px = std::max(x - kSkullRound_px, 0); px <= std::min(x + kSkullRound_px, with.width - 1); ++px)
            if ((px - x) * (px - x) + (py - y) * (py - y) <= kSkullRound_px * kSkullRound_px)
                n += glow(with.at(px, py)) && !glow(without.at(px, py));
    return n;
}

// A weaver on a turned deck raises a thrall: it faces the way its raiser
// faces in the world (the deck's yaw turned by the ship's). Drawn from the
// server's snapshot while it is still rising, from just before it a little
// beyond that facing (turned away from the deck's yaw by half the ship's
// turn), its eyes glow in its face (the glowing pixels round its skull,
// against the same moment without its warriors); from as far beyond the
// deck's own yaw taken for the world's, it looks aside, and its eyes hardly
// show.
TEST(WorldSceneMends, AThrallRaisedOnATurnedDeckFacesTheWayItsRaiserFacesInTheWorld) {
    const ServerScene staged = stage_server_scene("deckthrall");
    ASSERT_TRUE(staged.why.empty()) << staged.why;
    ASSERT_EQ(staged.values.at("rising").at(0), 1.0f) << "the thrall is still rising";
    const Vec3 thrall = staged.at("thrall");
    const Vec3 skull = thrall + Vec3{0.0f, 0.75f, 0.0f};  // a rising thrall's crouched skull
    const auto before = [&](float yaw) {
        return thrall + Vec3{-std::sin(yaw) * 1.2f, 1.15f, -std::cos(yaw) * 1.2f};
    };
    const Vec3 look = thrall + Vec3{0.0f, 0.64f, 0.0f};
    const float world_yaw = staged.values.at("worldyaw").at(0), deck_yaw = staged.values.at("deckyaw").at(0);
    const float apart = 0.5f * (world_yaw - deck_yaw);
    const SceneRun world =
        draw_server_scene("deckthrall", staged, before(world_yaw + apart), look, {skull}, "full,nowarriors");
    ASSERT_TRUE(world.why.empty()) << world.why;
    ASSERT_EQ(world.shots.size(), 2u) << world.run.log;
    const SceneRun deck =
        draw_server_scene("deckthrall_deckyaw", staged, before(deck_yaw - apart), look, {skull}, "full,nowarriors");
    ASSERT_TRUE(deck.why.empty()) << deck.why;
    ASSERT_EQ(deck.shots.size(), 2u) << deck.run.log;
    const int facing_world = glow_round_skull(world, 0), facing_deck = glow_round_skull(deck, 0);
    std::printf("[figures] deck thrall: %d glowing eye pixels round its skull from beyond its raiser's world "
                "facing, %d from beyond the deck's yaw\n",
                facing_world, facing_deck);
    EXPECT_GE(facing_world, 20);
    EXPECT_LE(facing_deck, 8);
}

// A warrior presses between two tavern chairs across a table, a friend in
// the nearer: it sits in the free one. Drawn from the server's snapshot,
// from beside the table, a sitter fills the free chair (pixels change at a
// seated chest there against the same moment without its warriors), and no
// one stands where it pressed.
TEST(WorldSceneMends, AWarriorBetweenTwoChairsAFriendInTheNearerSitsInTheFreeOne) {
    const RulePlaces p =
        changed_at_rule_places("tavernchair", "sit", "stand", Vec3{2.3f, 0.4f, 0.0f}, "full", "nowarriors");
    expect_drawn_at_rule_place(p, "tavern chair", 200);
}

// Two disarmed bots press interact, each beside a loose bone: a bot's press
// takes up a bone as a club as a player's does, so the standing bot's bone
// leaves the ground, while the downed bot's lies where it was. Drawn from
// the server's snapshot, from beside both, the bone beside the downed bot
// is drawn (pixels change there against the same moment without its props),
// and nothing lies beside the standing one.
TEST(WorldSceneMends, ADisarmedBotTakesUpTheBoneBesideItAsAClub) {
    const ServerScene staged = stage_server_scene("botclub");
    ASSERT_TRUE(staged.why.empty()) << staged.why;
    EXPECT_EQ(staged.values.at("club").at(0), 1.0f) << "the standing bot holds the club";
    const RulePlaces p =
        changed_at_rule_places("botclub", "left", "taken", Vec3{3.5f, 1.6f, 0.0f}, "full", "noprops");
    ASSERT_TRUE(p.why.empty()) << p.why;
    std::printf("[figures] bot club: %d pixels changed within %d px of the downed bot's bone, %d of the standing "
                "bot's\n",
                p.near_rule, p.r, p.near_other);
    EXPECT_GE(p.r, 20);
    EXPECT_GE(p.near_rule, 10);
    EXPECT_LE(p.near_other, 5);
}

// A warrior on a deck turned a quarter round reels its anchored grapple
// line in, one hand pulling: it is drawn toward the hook in the world. Drawn
// from the server's snapshot, from over the deck, the warrior's chest is
// where the pull drew it toward the hook (pixels change there against the
// same moment without its warriors), and nothing is where the same pull
// taken along the deck's own frame would have carried it, a quarter round
// aside.
TEST(WorldSceneMends, AReelOnATurnedDeckDrawsTheWarriorTowardTheHook) {
    const RulePlaces p =
        changed_at_rule_places("deckreel", "toward", "deckframe", Vec3{2.2f, 2.0f, -2.2f}, "full", "nowarriors");
    expect_drawn_at_rule_place(p, "deck reel", 150);
}

// A staged moment drawn from eye_off off a world point and looking at it,
// with and without some of its records (the variants `with` and `without`,
// the program given `more`): the pixels that change within round_px of that
// point, or -1 (with a failure) when the run did not see it.
int changed_round_seen_from(const ServerScene& staged, const std::string& name, const Vec3& at, const Vec3& eye_off,
                            const std::string& without, int round_px, const std::string& with = "full",
                            const std::vector<std::string>& more = {}) {
    const SceneRun s = draw_server_scene(name, staged, at + eye_off, at, {at}, with + "," + without, more);
    int x = 0, y = 0;
    if (!s.why.empty() || s.shots.size() != 2 || !mark_pixel(s, 0, x, y)) {
        ADD_FAILURE() << name << ": " << (s.why.empty() ? s.run.log : s.why);
        return -1;
    }
    return moved_round(s.shots.at(with), s.shots.at(without), x, y, round_px);
}

// A caster on a turned deck raises an earth pillar: it rises 2.4 m off the
// caster where the caster stands in the world, by its yaw there. Drawn from the
// server's snapshot, the pillar stands there (pixels change round that place
// against the same moment without its wards), and nothing stands where the
// deck's own place and yaw, taken for the world's, would have raised it,
// far off near the world's middle (each place seen from a few metres off).
TEST(WorldSceneMends, AnEarthPillarCastOnATurnedDeckRisesBesideTheCasterInTheWorld) {
    const ServerScene staged = stage_server_scene("deckward");
    ASSERT_TRUE(staged.why.empty()) << staged.why;
    const Vec3 eye_off{2.5f, 1.2f, 2.5f};
    constexpr int kPillarRound_px = 60;  // a pillar's breadth from a few metres
    const int in_world =
        changed_round_seen_from(staged, "deckward_world", staged.at("world"), eye_off, "nowards", kPillarRound_px);
    const int deck_local = changed_round_seen_from(staged, "deckward_decklocal", staged.at("decklocal"), eye_off,
                                                   "nowards", kPillarRound_px);
    std::printf("[figures] deck ward: %d pixels changed within %d px of the caster's place in the world, %d of the "
                "deck's numbers taken for the world's\n",
                in_world, kPillarRound_px, deck_local);
    EXPECT_GE(in_world, 500);
    EXPECT_LE(deck_local, 5);
}

// Two riders with the couched-lance stance charge the hub's two quintains:
// only the lance its rider's lance state holds couched strikes, so only the
// first quintain throws its splinters. Drawn from the server's snapshot a
// quarter second on, each quintain seen from a few metres off, the first
// splinter flies by the first quintain (pixels change there against the
// same moment without its props), and nothing flies alike by the second.
TEST(WorldSceneMends, OnlyTheLanceItsRiderHoldsCouchedSplintersOnItsQuintain) {
    const ServerScene staged = stage_server_scene("lance");
    ASSERT_TRUE(staged.why.empty()) << staged.why;
    EXPECT_EQ(staged.values.at("thrown").at(0), 2.0f) << "one quintain's two splinters";
    const Vec3 eye_off{2.0f, 0.8f, 2.0f};
    constexpr int kSplinterRound_px = 60;
    const int struck =
        changed_round_seen_from(staged, "lance_struck", staged.at("struck"), eye_off, "noprops", kSplinterRound_px);
    const int other =
        changed_round_seen_from(staged, "lance_other", staged.at("other"), eye_off, "noprops", kSplinterRound_px);
    std::printf("[figures] couched lance: %d pixels changed within %d px of the struck quintain's splinter, %d by the "
                "other quintain\n",
                struck, kSplinterRound_px, other);
    EXPECT_GE(struck, 20);
    EXPECT_LE(other, 5);
}

// A heavy broadhead severs an arm in a region whose loose props are full:
// the severing makes room, and the arm rides the arrow, with no copy left
// where it was struck off. Drawn from the server's snapshot a few ticks on,
// from beside the lane, the arrow with the bone it carries is drawn where it
// has flown (pixels change there against the same moment without the
// shots, both without the frame's lights), and nothing of the snapshot's
// props lies by the target's shoulder (no pixel changes there against the
// moment without its props).
TEST(WorldSceneMends, AnArmSeveredInAFullRegionRidesTheArrowAndLiesNowhere) {
    const RulePlaces p = changed_at_rule_places_between(
        "fullarm", "arrow", "arm", Vec3{4.5f, 0.3f, 0.0f}, {"nolights", "noshots", "full", "noprops"},
        {"--arena", std::to_string(int(ArenaId::TempleCourtyard))});
    expect_drawn_at_rule_place(p, "full region arm", 20);
}

// Owners of a brig and a galley afloat go to sea: each is put aboard its
// own ship at that hull's own deck point. Drawn from the server's snapshot,
// each hull seen from off its beam, a warrior stands there (pixels change
// there against the same moment without its warriors): on the brig its legs
// are at its deck point, seen level, not 0.4 m forward at the cutter's, and
// on the galley its chest is over the high deck, where the cutter's deck
// point would have put it down in the hull.
TEST(WorldSceneMends, OwnersGoingToSeaStandOnTheirOwnHullsDeckPoint) {
    const ServerScene staged = stage_server_scene("ownships");
    ASSERT_TRUE(staged.why.empty()) << staged.why;
    const std::vector<std::string> ocean = {"--arena", std::to_string(int(ArenaId::OpenOcean))};
    struct Case {
        const char* hull;
        float up_m;  // the height over the feet that is looked at
        Vec3 eye_off;
    };
    for (const Case& c : {Case{"brig", 0.5f, Vec3{2.0f, 0.0f, 0.0f}}, Case{"galley", 1.2f, Vec3{7.0f, 4.5f, 0.0f}}}) {
        SCOPED_TRACE(c.hull);
        const std::string hull = c.hull;
        const Vec3 up{0.0f, c.up_m, 0.0f};
        const Vec3 deck = staged.at(hull) + up, cutter = staged.at(hull + "cutter") + up;
        const Vec3 look = (deck + cutter) * 0.5f;
        const SceneRun s = draw_server_scene("ownships_" + hull, staged, look + c.eye_off, look, {deck, cutter},
                                             "full,nowarriors", ocean);
        const RulePlaces p = changed_round_marks(s, 2, "full", "nowarriors", "full", "nowarriors");
        ASSERT_TRUE(p.why.empty()) << p.why;
        std::printf("[figures] own %s: %d pixels changed within %d px of the warrior at its deck point, %d of the "
                    "cutter's\n",
                    c.hull, p.near_rule, p.r, p.near_other);
        EXPECT_GE(p.r, 20);
        EXPECT_GE(p.near_rule, 150);
        EXPECT_LE(p.near_other, 5);
    }
}

// A commander at a guild fortress's own strategy table, the fortress also
// holding the island record the hub gives it, stays at the table: it keeps
// the command channel's pose, leaning forward over the table, its sword
// stowed and its forearms reaching down onto it (the frame of a fortress
// without its generated level draws no table there). Drawn from the server's
// snapshot, from off its sword side, its forearm is there (pixels change
// round it against the same moment without its warriors), and nothing is
// where the raised blade of the same warrior gone back to its idle guard
// would be.
TEST(WorldSceneMends, AFortressCommanderStaysLeaningOverItsStrategyTable) {
    const ServerScene staged = stage_server_scene("wartable");
    ASSERT_TRUE(staged.why.empty()) << staged.why;
    EXPECT_EQ(staged.values.at("phase").at(0), float(combat_phase::kCommandingWarTable)) << "still at the table";
    const Vec3 me = staged.at("warrior"), hand = staged.at("hand"), guard = staged.at("guard");
    const SceneRun s = draw_server_scene("wartable", staged, me + Vec3{2.0f, 1.5f, -0.1f}, me + Vec3{0.0f, 1.1f, -0.4f},
                                         {hand, guard}, "full,nowarriors",
                                         {"--arena", std::to_string(int(ArenaId::GuildFortress))});
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), 2u) << s.run.log;
    int hx = 0, hy = 0, gx = 0, gy = 0;
    ASSERT_TRUE(mark_pixel(s, 0, hx, hy));
    ASSERT_TRUE(mark_pixel(s, 1, gx, gy));
    constexpr int kForearmRound_px = 25;  // a forearm's length seen from two metres
    const int at_hand = moved_round(s.shots.at("full"), s.shots.at("nowarriors"), hx, hy, kForearmRound_px);
    const int at_guard = moved_round(s.shots.at("full"), s.shots.at("nowarriors"), gx, gy, kForearmRound_px);
    std::printf("[figures] war table: %d pixels changed within %d px of the commander's forearm, %d of an idle "
                "guard's blade\n",
                at_hand, kForearmRound_px, at_guard);
    EXPECT_GE(std::hypot(float(hx - gx), float(hy - gy)), 2.0f * kForearmRound_px);
    EXPECT_GE(at_hand, 300);
    EXPECT_LE(at_guard, 5);
}

// A warrior climbs an enraged Lich-Emperor standing idle: the lich's boss
// byte says it is enraged, not staggered, so three seconds of the climb
// drain the climber's stamina as a fighting boss's do. Drawn from the
// server's snapshot with the HUD's vitals column of the climber over the
// frame, the stamina bar's fill ends where a fighting boss's drain leaves
// it (its colour just short of that end, the frame's just past it), and the
// bar past there is no fill up to where a staggered boss's drain would have
// left it.
TEST(WorldSceneMends, ClimbingAnEnragedLichDrainsTheStaminaBarAsAFightingBossDoes) {
    const ServerScene staged = stage_server_scene("lichclimb");
    ASSERT_TRUE(staged.why.empty()) << staged.why;
    const float rule = staged.values.at("fighting").at(0), other = staged.values.at("staggered").at(0);
    const Vec3 climber = staged.at("climber");
    const SceneRun s = draw_server_scene("lichclimb", staged, climber + Vec3{3.5f, 0.7f, 3.5f}, climber, {climber},
                                         "full,vitals");
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), 2u) << s.run.log;
    const auto it = s.counts.find("vitals_stamina");
    ASSERT_NE(it, s.counts.end()) << s.run.log;
    const std::map<std::string, long>& bar = it->second;
    EXPECT_EQ(bar.at("stamina"), std::lround(staged.values.at("stamina").at(0))) << "the column reads the server's";
    const float left = float(bar.at("left")), length = float(bar.at("right") - bar.at("left"));
    const int row = static_cast<int>((bar.at("top") + bar.at("bottom")) / 2);
    const int rule_end = static_cast<int>(left + length * rule / 100.0f);
    const int other_end = static_cast<int>(left + length * other / 100.0f);
    const test::PngImage& hud = s.shots.at("vitals");
    const int fill_x = static_cast<int>(left + (float(rule_end) - left) / 2.0f);
    const auto is_fill = [&](int x) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d += std::abs(hud.at(x, row)[c] - hud.at(fill_x, row)[c]);
        return d <= kMendDelta;
    };
    constexpr int kEdge_px = 3;  // the fill's rounded end
    ASSERT_TRUE(moved(hud, s.shots.at("full"), fill_x, row)) << "the bar is drawn";
    int fill_past_rule = 0;
    for (int x = rule_end + kEdge_px; x <= other_end - kEdge_px; ++x) fill_past_rule += is_fill(x) ? 1 : 0;
    std::printf("[figures] lich climb: a fighting boss's drain leaves %.0f, a staggered boss's %.0f: fill to x=%d, %d "
                "fill pixels from there to x=%d\n",
                rule, other, rule_end, fill_past_rule, other_end);
    EXPECT_GE(other_end - rule_end, 40);
    EXPECT_TRUE(is_fill(rule_end - kEdge_px));
    EXPECT_FALSE(is_fill(rule_end + kEdge_px));
    EXPECT_EQ(fill_past_rule, 0);
}

// A warrior on a turned deck drops an axe from its backpack: the server
// drops it ahead of the warrior in the world. Drawn from the server's
// snapshot a third of a second on, the axe flies ahead of the warrior's
// look in the world (pixels change there against the same snapshot without
// its props), and nothing flies where the deck's own yaw, taken for the
// world's, would have dropped it. Seen from over the deck.
TEST(WorldSceneMends, AnItemDroppedOnATurnedDeckFallsAheadOfTheDropperInTheWorld) {
    const RulePlaces p =
        changed_at_rule_places("deckdrop", "world", "deckyaw", Vec3{1.4f, 1.6f, 1.2f}, "full", "noprops");
    expect_drawn_at_rule_place(p, "deck drop", 40);
}

// An archer on a deck high over the hub holds its warbow's draw to the
// sweet spot: the server sends the cue where the archer's chest stands in
// the world, and the client throws the cue's sparks there for its own
// archer. Drawn from the server's snapshot with the cue presented (the
// warriors left out, so that nothing but the sparks stands at the chest),
// sparks show round that place, seen from just off it, and none round the
// deck-local numbers taken for the world's, near the hub's middle.
TEST(WorldSceneMends, TheSweetSpotCueOfAnArcherOnADeckSparksAtItsWorldPlace) {
    const ServerScene staged = stage_server_scene("deckcue");
    ASSERT_TRUE(staged.why.empty()) << staged.why;
    EXPECT_LT(length(staged.at("cue") - staged.at("chest")), 0.01f) << "the cue is at the archer's chest";
    const Vec3 eye_off{0.5f, 0.2f, 0.5f};
    constexpr int kSparkRound_px = 60;
    const auto sparks_round = [&](const char* name, const char* place) {
        return changed_round_seen_from(staged, name, staged.at(place), eye_off, "nowarriors", kSparkRound_px, "events",
                                       {"--event", event_arg(CombatEventKind::WeaponCue, staged.at("cue"))});
    };
    const int at_chest = sparks_round("deckcue_chest", "chest");
    const int deck_local = sparks_round("deckcue_decklocal", "decklocal");
    std::printf("[figures] deck cue: %d pixels changed within %d px of the archer's chest in the world, %d of its "
                "deck-local numbers taken for the world's\n",
                at_chest, kSparkRound_px, deck_local);
    EXPECT_GE(at_chest, 8);
    EXPECT_LE(deck_local, 2);
}

// A blade meets the line of a warrior whirling its hook (drawn with the
// grapple button), beside a twin whirling out of the blade's reach: a
// whirling hook is not cut, so both go on whirling. Drawn from the server's
// snapshot, from beside both, the struck warrior's coil, line and whirling
// hook change at least half as many pixels round its sword hand, against
// the same moment with every grapple stowed, as its twin's do round its
// own; a cut hook would have been put away, leaving nothing to change there.
TEST(WorldSceneMends, AWhirlingHookABladeMeetsGoesOnWhirling) {
    const ServerScene staged = stage_server_scene("whirlcut");
    ASSERT_TRUE(staged.why.empty()) << staged.why;
    const RulePlaces p = changed_at_rule_places("whirlcut", "struck", "twin", Vec3{4.0f, 0.4f, 0.0f}, "full", "nowhirl",
                                                {"--arena", std::to_string(int(ArenaId::TempleCourtyard))});
    ASSERT_TRUE(p.why.empty()) << p.why;
    std::printf("[figures] whirl cut: %d pixels changed within %d px of the struck whirler's hand, %d of its twin's\n",
                p.near_rule, p.r, p.near_other);
    EXPECT_GE(p.r, 20);
    EXPECT_GE(p.near_other, 100) << "the twin's hook whirls";
    EXPECT_GE(p.near_rule * 2, p.near_other) << "the struck warrior's hook whirls as its twin's";
}

// Under tourney law a warrior on the hub's ground and one in the mid-hill
// ring use skull oil from their bags: only the ring refuses it. Drawn from
// the server's snapshot once the oiling is done, each skull seen from a
// little over a metre before it, the first warrior's skull blazes (glowing
// pixels round it, against the same moment without its warriors), and the
// ring fighter's does not.
TEST(WorldSceneMends, SkullOilBlazesOnTheHubsGroundButNotInTheTourneyRing) {
    const ServerScene staged = stage_server_scene("skulloil");
    ASSERT_TRUE(staged.why.empty()) << staged.why;
    const auto glow_before = [&](const char* name, const char* place) {
        const Vec3 skull = staged.at(place);
        const SceneRun s =
            draw_server_scene(name, staged, skull + Vec3{0.0f, 0.1f, -1.3f}, skull, {skull}, "full,nowarriors");
        if (!s.why.empty() || s.shots.size() != 2) {
            ADD_FAILURE() << name << ": " << (s.why.empty() ? s.run.log : s.why);
            return -1;
        }
        return glow_round_skull(s, 0);
    };
    const int ground = glow_before("skulloil_ground", "ground"), ring = glow_before("skulloil_ring", "ring");
    std::printf("[figures] skull oil: %d glowing pixels round the oiled skull on the hub's ground, %d round the ring "
                "fighter's\n",
                ground, ring);
    EXPECT_GE(ground, 40);
    EXPECT_LE(ring, 8);
}

// A warrior strikes the starter mine's rock on a personal island's region
// whose island is not living: there is no mine there, and the blow finds
// nothing. Drawn from the server's snapshot with the events the server
// sent for the blow (the warriors left out), seen from a few metres off the
// mine's face, nothing sparks round the face; the same frame with the
// harvest a living island's mine answers with shows its sparks there.
TEST(WorldSceneMends, ABlowOnTheStarterMinesRockWithNoIslandIsAnsweredByNothing) {
    const ServerScene staged = stage_server_scene("nomine");
    ASSERT_TRUE(staged.why.empty()) << staged.why;
    EXPECT_EQ(staged.values.at("answered").at(0), 0.0f) << "the blow found no mine";
    const Vec3 face = staged.at("face");
    const std::vector<std::string> island = {"--arena", std::to_string(int(ArenaId::PersonalIsland))};
    std::vector<std::string> sent = island;
    for (const auto& [name, v] : staged.values) {
        if (name.rfind("event", 0) != 0 || v.size() != 4) continue;
        sent.push_back("--event");
        sent.push_back(event_arg(static_cast<CombatEventKind>(static_cast<int>(v[0])), Vec3{v[1], v[2], v[3]}));
    }
    std::vector<std::string> harvest = island;
    harvest.insert(harvest.end(), {"--event", event_arg(CombatEventKind::Harvest, face)});
    const Vec3 eye_off{2.0f, 1.0f, 2.0f};
    constexpr int kSparkRound_px = 70;
    const int by_server =
        changed_round_seen_from(staged, "nomine_sent", face, eye_off, "nowarriors", kSparkRound_px, "events", sent);
    const int by_harvest = changed_round_seen_from(staged, "nomine_harvest", face, eye_off, "nowarriors",
                                                   kSparkRound_px, "events", harvest);
    std::printf("[figures] no-island mine: %d pixels changed round the mine's face by the events the server sent, %d "
                "by a harvest there\n",
                by_server, by_harvest);
    EXPECT_GE(by_harvest, 30);
    EXPECT_LE(by_server, 2);
}

// A snapshot file is outside input: one the client's decoder refuses (cut
// short, not a snapshot, or longer than the program reads) stops the
// program with its reason before it draws anything.
TEST(WorldSceneMends, ASnapshotFileTheDecoderRefusesStopsTheWorldScene) {
    const ServerScene staged = stage_server_scene("deckclub");
    ASSERT_TRUE(staged.why.empty()) << staged.why;
    const std::vector<uint8_t> read = test::read_whole_file(staged.snapshot);
    const std::string whole(read.begin(), read.end());
    ASSERT_GT(whole.size(), 100u);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"cut", whole.substr(0, whole.size() / 2), "refused by the decoder"},
        {"noise", std::string(whole.size(), '\x5a'), "is not a world snapshot"},
        {"long", whole + std::string((size_t{4} << 20) - whole.size() + 1, '\0'), "is longer than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(TW_WORLD_SCENE_SHOTS_DIR) + "/refused_" + c.name + ".snapshot";
        {
            std::FILE* f = std::fopen(file.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(std::fwrite(c.bytes.data(), 1, c.bytes.size(), f), c.bytes.size());
            std::fclose(f);
        }
        const std::string prefix = std::string(TW_WORLD_SCENE_SHOTS_DIR) + "/refused_" + c.name;
        fs::remove(prefix + "_full.png");
        const test::WindowRun run = test::run_windowed({TW_WORLD_SCENE_BIN, "--out", prefix, "--snapshot", file, "--eye",
                                                        "0,5,0", "--look", "0,5,-10", "--variants", "full"},
                                                       prefix + ".log", kTimeout_s, 12);
        EXPECT_FALSE(run.timed_out);
        EXPECT_NE(run.exit_code, 0);
        EXPECT_NE(run.log.find(c.reason), std::string::npos) << run.log;
        EXPECT_FALSE(fs::exists(prefix + "_full.png"));
    }
}
#endif  // TW_SERVER_SCENE_BIN

}  // namespace
}  // namespace tw
