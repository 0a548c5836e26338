// End-to-end: the render-scene program draws the test scene of static boxes
// through the real frame passes at each graphics tier (under a virtual X
// server on Mesa's software renderer when there is no display), with a GL
// error check after every pass; its screenshots stay in the build folder.
// The pixels show the shadow behind the box, the bloom around the glowing
// box, the fog growing with distance, a torch's light and point shadow, and
// a fire plume's tongue swaying about its root.
#include "client/render/render_diag.h"
#include "tests/support/render_test_scene.h"
#include "support/png_read.h"
#include "support/window_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;
constexpr int kTimeout_s = 90;

struct Shot {
    int exit_code = -1;
    std::string log;
    test::PngImage img;
    std::string why;
};

// Runs the program in its own process group and reads its screenshot.
Shot render(int tier, uint32_t layer_mask, const std::string& name, ArenaId arena = ArenaId::TempleCourtyard,
           bool lights = false, const std::vector<std::string>& extra = {}) {
    fs::create_directories(TW_RENDER_SHOTS_DIR);
    const std::string out = std::string(TW_RENDER_SHOTS_DIR) + "/" + name + ".png";
    const std::string log = std::string(TW_RENDER_SHOTS_DIR) + "/" + name + ".log";
    Shot s;
    fs::remove(out);
    std::vector<std::string> args{TW_RENDER_SCENE_BIN, "--tier", std::to_string(tier), "--layer-mask",
                                  std::to_string(layer_mask), "--arena", std::to_string(static_cast<int>(arena)),
                                  "--lights", lights ? "1" : "0", "--out", out};
    args.insert(args.end(), extra.begin(), extra.end());
    // The start-up bakes cost several seconds under the sanitizers: only the
    // runs that ask for them (the top tier, the environment's) pay for them.
    if (std::find(extra.begin(), extra.end(), "--bakes") == extra.end()) args.insert(args.end(), {"--bakes", "0"});
    const test::WindowRun run = test::run_windowed(args, log, kTimeout_s, tier * 7);
    if (run.timed_out) {
        s.why = "timed out";
        return s;
    }
    s.exit_code = run.exit_code;
    s.log = run.log;
    if (s.exit_code != 0) {
        s.why = "exit " + std::to_string(s.exit_code) + ": " + s.log;
        return s;
    }
    if (!test::read_stored_png(test::read_whole_file(out), s.img, s.why)) s.why = "png: " + s.why;
    return s;
}

float luma_at(const test::PngImage& img, const Vec3& p) {
    int x = 0, y = 0;
    EXPECT_TRUE(test_scene::project_to_pixel(p, x, y));
    // A 3x3 average against noise and edges.
    float sum = 0.0f;
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = std::clamp(x + dx, 0, img.width - 1), py = std::clamp(y + dy, 0, img.height - 1);
            const uint8_t* c = img.at(px, py);
            sum += 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
            ++n;
        }
    return sum / static_cast<float>(n);
}

// Pixels within r of a point's projection whose luma differs by more than 8.
int changed_near(const test::PngImage& a, const test::PngImage& b, const Vec3& p, int r) {
    int x = 0, y = 0;
    EXPECT_TRUE(test_scene::project_to_pixel(p, x, y));
    int n = 0;
    for (int py = std::max(0, y - r); py <= std::min(a.height - 1, y + r); ++py)
        for (int px = std::max(0, x - r); px <= std::min(a.width - 1, x + r); ++px) {
            const uint8_t* c = a.at(px, py);
            const uint8_t* d = b.at(px, py);
            const float la = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
            const float lb = 0.2126f * d[0] + 0.7152f * d[1] + 0.0722f * d[2];
            if (std::abs(la - lb) > 8.0f) ++n;
        }
    return n;
}

// The spread (standard deviation) of luma, and the mean of blue minus red,
// over the pixels within r of a point's projection.
struct PatchStats {
    float luma_spread = 0.0f;
    float blue_over_red = 0.0f;
};
PatchStats patch_stats(const test::PngImage& img, const Vec3& p, int r) {
    int x = 0, y = 0;
    EXPECT_TRUE(test_scene::project_to_pixel(p, x, y));
    double sum = 0.0, sq = 0.0, bmr = 0.0;
    int n = 0;
    for (int py = std::max(0, y - r); py <= std::min(img.height - 1, y + r); ++py)
        for (int px = std::max(0, x - r); px <= std::min(img.width - 1, x + r); ++px) {
            const uint8_t* c = img.at(px, py);
            const double l = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
            sum += l;
            sq += l * l;
            bmr += static_cast<double>(c[2]) - static_cast<double>(c[0]);
            ++n;
        }
    PatchStats s;
    if (n == 0) return s;
    const double mean = sum / n;
    s.luma_spread = static_cast<float>(std::sqrt(std::max(0.0, sq / n - mean * mean)));
    s.blue_over_red = static_cast<float>(bmr / n);
    return s;
}

// The spread (standard deviation) of the luma difference of two frames
// over the pixels within r of a point's projection.
float diff_spread(const test::PngImage& a, const test::PngImage& b, const Vec3& p, int r) {
    int x = 0, y = 0;
    EXPECT_TRUE(test_scene::project_to_pixel(p, x, y));
    double sum = 0.0, sq = 0.0;
    int n = 0;
    for (int py = std::max(0, y - r); py <= std::min(a.height - 1, y + r); ++py)
        for (int px = std::max(0, x - r); px <= std::min(a.width - 1, x + r); ++px) {
            const double l = test::luma(a.at(px, py)) - test::luma(b.at(px, py));
            sum += l;
            sq += l * l;
            ++n;
        }
    if (n == 0) return 0.0f;
    const double mean = sum / n;
    return static_cast<float>(std::sqrt(std::max(0.0, sq / n - mean * mean)));
}

void expect_fog_grows(const test::PngImage& img) {
    const float near = luma_at(img, test_scene::fog_ground_point(0));
    const float mid = luma_at(img, test_scene::fog_ground_point(1));
    const float far = luma_at(img, test_scene::fog_ground_point(2));
    // The bright ground fades towards the dark fog colour with distance.
    EXPECT_GT(near, mid + 15.0f) << near << " " << mid;
    EXPECT_GT(mid, far + 15.0f) << mid << " " << far;
}

class RenderScene : public ::testing::TestWithParam<int> {};

TEST_P(RenderScene, DrawsEveryPassCleanWithShadowAndFog) {
    const int tier = GetParam();
    const Shot s = render(tier, render_diag::kAllRenderLayers, "tier" + std::to_string(tier), ArenaId::TempleCourtyard,
                          false, {"--bakes", tier == 3 ? "1" : "0"});
    ASSERT_EQ(s.exit_code, 0) << s.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    EXPECT_EQ(s.img.width, test_scene::kWidth);
    // Every program built and matched its records; a tampered record is caught.
    EXPECT_EQ(s.log.find("[render]"), std::string::npos) << s.log;
    EXPECT_NE(s.log.find("a uniform layout mismatch is caught: composite_shader: block composite_params is 32 bytes"),
              std::string::npos) << s.log;
    expect_fog_grows(s.img);
    const float shadowed = luma_at(s.img, test_scene::shadowed_ground_point());
    const float lit = luma_at(s.img, test_scene::lit_ground_point());
    if (tier == 0) {
        // No sun cascades at the lowest tier: the ground is evenly lit.
        EXPECT_NEAR(shadowed, lit, 6.0f);
    } else {
        EXPECT_LT(shadowed, 0.8f * lit) << shadowed << " " << lit;
    }
}

INSTANTIATE_TEST_SUITE_P(Tiers, RenderScene, ::testing::Values(0, 1, 2, 3));

TEST(RenderSceneBloom, SpreadsFromTheEmissiveBox) {
    const Shot on = render(1, render_diag::kAllRenderLayers, "bloom_on");
    const Shot off = render(1, render_diag::kAllRenderLayers & ~render_diag::kLayerBloom, "bloom_off");
    ASSERT_EQ(on.exit_code, 0) << on.why;
    ASSERT_EQ(off.exit_code, 0) << off.why;
    const Vec3 probe = test_scene::bloom_probe_point();
    const float with = luma_at(on.img, probe), without = luma_at(off.img, probe);
    EXPECT_GT(with, without + 8.0f) << with << " " << without;
    // Far from the glow the two frames agree.
    const float a = luma_at(on.img, test_scene::fog_ground_point(0)), b = luma_at(off.img, test_scene::fog_ground_point(0));
    EXPECT_NEAR(a, b, 4.0f);
}

// Grass is drawn on islands (and in the hub): the patch in front of the
// camera darkens the bright ground under it.
TEST(RenderSceneGrass, DrawsOnAnIslandWithoutErrors) {
    const Shot s = render(2, render_diag::kAllRenderLayers, "grass_island", ArenaId::BiomeIsland);
    ASSERT_EQ(s.exit_code, 0) << s.why;
    const Vec3 c = test_scene::kGrassPatchCentre;
    const float patch = luma_at(s.img, c);
    const float bare = luma_at(s.img, {-c.x, c.y, c.z});  // the same distance, no grass
    EXPECT_LT(patch, bare - 6.0f) << patch << " " << bare;
}

// Torches, a point shadow, particles, grass and instanced paving stones and
// underwater life through the real passes: the torch lights the ground
// around it, the box darkens the ground behind it from the torch (compared
// with the same frame without point shadows), and the stones, kelp, fish,
// a world kit and a bone show where they stand (compared with the frame
// without them).
TEST(RenderSceneLights, TorchLightsAndItsPointShadowDarkens) {
    const uint32_t all = render_diag::kAllRenderLayers;
    const Shot lit = render(2, all, "lights", ArenaId::BiomeIsland, true);
    const Shot unshadowed = render(2, all & ~render_diag::kLayerPointShadows, "lights_no_point_shadow", ArenaId::BiomeIsland, true);
    const Shot dark = render(2, all, "lights_off", ArenaId::BiomeIsland, false);
    const uint32_t instanced = render_diag::kLayerPavers | render_diag::kLayerUnderwater | render_diag::kLayerKits |
                               render_diag::kLayerBones;
    const Shot bare = render(2, all & ~instanced, "lights_no_instanced", ArenaId::BiomeIsland, true);
    for (const Shot* s : {&lit, &unshadowed, &dark, &bare}) ASSERT_EQ(s->exit_code, 0) << s->why;
    EXPECT_NE(lit.log.find("[scene] 2 lights, 2 point-shadow slots"), std::string::npos) << lit.log;
    EXPECT_EQ(lit.log.find("[scene] lights: 0 effect quads"), std::string::npos) << lit.log;
    const Vec3 near = test_scene::torch_lit_probe();
    EXPECT_GT(luma_at(lit.img, near), luma_at(dark.img, near) + 30.0f);
    const Vec3 behind = test_scene::point_shadow_probe();
    const float shadowed = luma_at(lit.img, behind), open = luma_at(unshadowed.img, behind);
    EXPECT_LT(shadowed, open - 5.0f) << shadowed << " " << open;
    // In the shadow the torch adds (almost) nothing.
    EXPECT_NEAR(shadowed, luma_at(dark.img, behind), 2.0f);
    // The paving stones, the kelp stalk and the fish, drawn instanced,
    // change the pixels where they stand.
    EXPECT_GT(changed_near(lit.img, bare.img, test_scene::paver_probe(), 6), 60);
    EXPECT_GT(changed_near(lit.img, bare.img, test_scene::kKelpBase + Vec3{0.0f, 2.0f, 0.0f}, 5), 12);
    EXPECT_GT(changed_near(lit.img, bare.img, test_scene::fish_probe(), 3), 8);
    // A world kit and a bone, uploaded from their libraries, drawn instanced.
    EXPECT_GT(changed_near(lit.img, bare.img, test_scene::kKitSpot + Vec3{0.0f, 0.5f, 0.0f}, 3), 30);
    EXPECT_GT(changed_near(lit.img, bare.img, test_scene::kBoneSpot, 3), 30);
}

// The share of pixels over the foliage card's square that are the card's
// green (the ground behind it is grey).
float card_green_share(const test::PngImage& img) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    EXPECT_TRUE(test_scene::project_to_pixel(test_scene::foliage_card_point(0.0f, 1.0f), x0, y0));
    EXPECT_TRUE(test_scene::project_to_pixel(test_scene::foliage_card_point(1.0f, 0.0f), x1, y1));
    int green = 0, n = 0;
    for (int py = y0 + 1; py < y1; ++py)
        for (int px = x0 + 1; px < x1; ++px) {
            const uint8_t* c = img.at(px, py);
            green += (c[1] > c[0] + 12 && c[1] > c[2] + 12) ? 1 : 0;
            ++n;
        }
    return n > 0 ? static_cast<float>(green) / static_cast<float>(n) : 0.0f;
}

// Ground luma where the sun shines through the card, over ground luma
// beside its shadow, over a grid of points of the card's lower half.
float card_shadow_ratio(const test::PngImage& img) {
    float shade = 0.0f, open = 0.0f;
    for (float s : {0.3f, 0.6f, 0.9f})
        for (float t : {0.15f, 0.3f, 0.45f}) {
            const Vec3 p = test_scene::foliage_shadow_point(s, t);
            shade += luma_at(img, p);
            open += luma_at(img, p + Vec3{test_scene::kFoliageCardSide + 0.3f, 0.0f, 0.0f});
        }
    return shade / std::max(open, 1.0f);
}

// The sky's reflections, the light under water, the material layers and
// the foliage atlas, with the start-up bakes and layers and without them
// (their placeholders bound instead): the metal box mirrors the sky only
// through the cube, the stone block shows its masonry only through the
// layers and the foliage card its holes only through the atlas; flooded
// ground turns blue-green and shows the caustic pattern, which the flat
// placeholder cannot draw.
TEST(RenderSceneEnvironment, SkyReflectionsAndCausticsComeFromTheBakes) {
    const uint32_t all = render_diag::kAllRenderLayers;
    const Shot dry = render(1, all, "env_dry", ArenaId::TempleCourtyard, false, {"--bakes", "1"});
    const Shot water = render(1, all, "env_water", ArenaId::TempleCourtyard, false, {"--water", "25", "--bakes", "1"});
    const Shot flat = render(1, all, "env_water_no_bakes", ArenaId::TempleCourtyard, false, {"--water", "25", "--bakes", "0"});
    const Shot plain = render(1, all, "env_dry_no_bakes", ArenaId::TempleCourtyard, false, {"--bakes", "0"});
    for (const Shot* s : {&dry, &water, &flat, &plain}) ASSERT_EQ(s->exit_code, 0) << s->why;
    // The foliage card: whole with the placeholder atlas; with the real one
    // its coverage cuts holes in the lit pass and in the sun's shadow.
    const float cut = card_green_share(dry.img), whole = card_green_share(plain.img);
    const float cut_shadow = card_shadow_ratio(dry.img), whole_shadow = card_shadow_ratio(plain.img);
    std::printf("[env] foliage card green %.2f / %.2f, shadow %.2f / %.2f\n", cut, whole, cut_shadow, whole_shadow);
    EXPECT_GT(whole, 0.9f);
    EXPECT_GT(cut, 0.08f);
    EXPECT_LT(cut, 0.6f * whole);
    EXPECT_LT(whole_shadow, 0.85f);
    EXPECT_GT(cut_shadow, whole_shadow + 0.1f);
    const Vec3 metal = test_scene::metal_probe_point();
    EXPECT_GT(luma_at(water.img, metal), luma_at(flat.img, metal) + 12.0f)
        << luma_at(water.img, metal) << " " << luma_at(flat.img, metal);
    // The masonry layer draws courses and mortar on the stone block's face.
    const Vec3 stone = test_scene::masonry_probe_point();
    const PatchStats st = patch_stats(dry.img, stone, 3), sw = patch_stats(water.img, stone, 3),
                     sf = patch_stats(flat.img, stone, 3);
    std::printf("[env] stone face spread %.2f / %.2f / %.2f\n", st.luma_spread, sw.luma_spread, sf.luma_spread);
    EXPECT_GT(sw.luma_spread, 3.0f * sf.luma_spread + 1.5f);
    const Vec3 ground = test_scene::fog_ground_point(0);
    const PatchStats d = patch_stats(dry.img, ground, 8), w = patch_stats(water.img, ground, 8),
                     f = patch_stats(flat.img, ground, 8);
    std::printf("[env] metal %.1f / %.1f, blue-red %.1f / %.1f, spread %.1f / %.1f / %.1f\n", luma_at(water.img, metal),
                luma_at(flat.img, metal), w.blue_over_red, d.blue_over_red, w.luma_spread, f.luma_spread, d.luma_spread);
    EXPECT_GT(w.blue_over_red, d.blue_over_red + 10.0f) << w.blue_over_red << " " << d.blue_over_red;
    // The floor's flagstones are in every frame; the caustics only where
    // the bakes light the flooded ground.
    const float caustic = diff_spread(water.img, flat.img, ground, 8), none = diff_spread(dry.img, plain.img, ground, 8);
    std::printf("[env] caustic spread %.1f / %.1f\n", caustic, none);
    EXPECT_GT(caustic, 2.0f * none + 2.0f) << caustic << " " << none;
}

// A block of the first UV-mapped textured material at the lowest tier,
// where its layer is not sampled: it keeps the material's tint (a warm,
// darker stone) rather than showing its bare grey vertex colour, so the
// surface does not change colour where its layer fades out with distance.
TEST(RenderSceneSurfaces, ATexturedMaterialKeepsItsTintWithoutItsLayer) {
    const Shot s = render(0, render_diag::kAllRenderLayers, "textured_low_tier");
    ASSERT_EQ(s.exit_code, 0) << s.why;
    const Vec3 top = test_scene::textured_probe_point(), ground = test_scene::lit_ground_point();
    const PatchStats t = patch_stats(s.img, top, 2), g = patch_stats(s.img, ground, 2);
    const float lt = luma_at(s.img, top), lg = luma_at(s.img, ground);
    std::printf("[textured] block luma %.1f red-blue %.1f, ground luma %.1f red-blue %.1f\n", lt, -t.blue_over_red, lg,
                -g.blue_over_red);
    EXPECT_GT(-t.blue_over_red, -g.blue_over_red + 6.0f);
    EXPECT_LT(lt, 0.55f * lg);
}

// A cloth block whose weave is finer than the pixels of the test window,
// at the lowest tier (its inexpensive weave): the weave fades out where it
// would alias, so the top face is as even as the plain ground beside it
// rather than speckled.
TEST(RenderSceneSurfaces, AWeaveFinerThanAPixelFadesOut) {
    const Shot s = render(0, render_diag::kAllRenderLayers, "cloth_low_tier");
    ASSERT_EQ(s.exit_code, 0) << s.why;
    const PatchStats c = patch_stats(s.img, test_scene::cloth_probe_point(), 2),
                     g = patch_stats(s.img, test_scene::lit_ground_point(), 2);
    std::printf("[cloth] top spread %.2f, ground spread %.2f\n", c.luma_spread, g.luma_spread);
    EXPECT_LT(c.luma_spread, g.luma_spread + 1.0f);
}

// The shaders' shared noise, worked out on the CPU in 32-bit floats as the
// shading language does it.
float shader_fract(float x) { return x - std::floor(x); }
float shader_hash21(float x, float y) {
    float px = shader_fract(x * 123.34f), py = shader_fract(y * 456.21f);
    const float d = px * (px + 45.32f) + py * (py + 45.32f);
    px += d;
    py += d;
    return shader_fract(px * py);
}
void shader_hash22(float x, float y, float& hx, float& hy) {
    float qx = shader_fract(x * 123.34f), qy = shader_fract(y * 234.34f), qz = shader_fract(x * 345.65f);
    const float d = qx * (qx + 34.45f) + qy * (qy + 34.45f) + qz * (qz + 34.45f);
    qx += d;
    qy += d;
    qz += d;
    hx = shader_fract(qx * qy);
    hy = shader_fract(qy * qz);
}

// The voronoi stones the shaders run, drawn by the GPU at every pixel of the
// probe (1/20 of a unit a pixel), against their rule: the feature point of
// cell c at c + 0.18 + 0.64 hash22(c) over the 3 x 3 neighbouring cells, the
// edge distance the difference of the two nearest distances, and the id
// hash21 of the nearest cell + (7.3, 13.9). Pixels where two candidates lie
// within rounding of each other may pick either; nearly all must agree.
TEST(RenderSceneNoise, VoronoiStonesFollowTheirRule) {
    const Shot s = render(0, render_diag::kAllRenderLayers, "noise_voronoi", ArenaId::TempleCourtyard, false,
                          {"--probe", "voronoi"});
    ASSERT_EQ(s.exit_code, 0) << s.why;
    int agree = 0, total = 0;
    for (int row = 1; row < s.img.height; row += 3)
        for (int x = 1; x < s.img.width; x += 3) {
            const float px = (static_cast<float>(x) + 0.5f) * 0.05f;
            const float py = (static_cast<float>(s.img.height - 1 - row) + 0.5f) * 0.05f;
            const float cx = std::floor(px), cy = std::floor(py);
            float d1 = 8.0f, d2 = 8.0f, id = 0.0f;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const float gx = cx + static_cast<float>(i), gy = cy + static_cast<float>(j);
                    float hx = 0.0f, hy = 0.0f;
                    shader_hash22(gx, gy, hx, hy);
                    const float qx = gx + 0.18f + 0.64f * hx, qy = gy + 0.18f + 0.64f * hy;
                    const float d = std::sqrt((px - qx) * (px - qx) + (py - qy) * (py - qy));
                    if (d < d1) {
                        d2 = d1;
                        d1 = d;
                        id = shader_hash21(gx + 7.3f, gy + 13.9f);
                    } else if (d < d2) {
                        d2 = d;
                    }
                }
            const uint8_t* c = s.img.at(x, row);
            const float edge = std::clamp(d2 - d1, 0.0f, 1.0f) * 255.0f, idv = id * 255.0f;
            ++total;
            if (std::abs(static_cast<float>(c[0]) - edge) <= 3.0f && std::abs(static_cast<float>(c[1]) - idv) <= 3.0f) ++agree;
        }
    std::printf("[noise] voronoi stones: %d of %d pixels agree\n", agree, total);
    EXPECT_GT(agree, total * 97 / 100);
}

// A block of water of a value above the spilling stream's (a ship's water
// orbs carry one) keeps its shape: only open water below the falling sheet's
// values rolls, so the ground just outside the block's outline is the same
// half a second later (effects, rain with them, left out).
TEST(RenderSceneWater, WaterAboveTheStreamValuesKeepsItsShape) {
    const uint32_t mask = render_diag::kAllRenderLayers & ~static_cast<uint32_t>(render_diag::kLayerFx);
    const Shot early = render(0, mask, "still_water_early", ArenaId::TempleCourtyard, false, {"--frames", "2"});
    const Shot late = render(0, mask, "still_water_late", ArenaId::TempleCourtyard, false, {"--frames", "30"});
    ASSERT_EQ(early.exit_code, 0) << early.why;
    ASSERT_EQ(late.exit_code, 0) << late.why;
    int x0 = early.img.width, y0 = early.img.height, x1 = -1, y1 = -1;
    const Vec3 c = test_scene::kStillWaterCentre;
    const float h = test_scene::kStillWaterHalf;
    for (int k = 0; k < 8; ++k) {
        int x = 0, y = 0;
        ASSERT_TRUE(test_scene::project_to_pixel(
            c + Vec3{(k & 1) ? h : -h, (k & 2) ? h : -h, (k & 4) ? h : -h}, x, y));
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    int changed = 0, band = 0;
    for (int y = y0 - 7; y <= y1 + 7; ++y)
        for (int x = x0 - 7; x <= x1 + 7; ++x) {
            if (x < 0 || y < 0 || x >= early.img.width || y >= early.img.height) continue;
            if (x >= x0 && x <= x1 && y >= y0 && y <= y1) continue;
            ++band;
            if (std::abs(test::luma(early.img.at(x, y)) - test::luma(late.img.at(x, y))) > 6.0) ++changed;
        }
    std::printf("[still water] %d of %d pixels around the block changed\n", changed, band);
    EXPECT_GT(band, 100);
    EXPECT_EQ(changed, 0);
}

// A ship crossing a sheet of open water: at 1 cm/s its foam ring draws but
// the hull cuts no hole; at 4 m/s the hull cuts the water (the pixels over
// its footprint change, ahead of the ship none do) and its trail foams.
TEST(RenderSceneWater, TheHullCutsTheWaterOnlyUnderwayAndItsTrailFoams) {
    const uint32_t all = render_diag::kAllRenderLayers;
    const Shot slow = render(1, all, "wake_slow", ArenaId::TempleCourtyard, false, {"--water", "200", "--wake", "1", "--bakes", "0"});
    const Shot fast = render(1, all, "wake_fast", ArenaId::TempleCourtyard, false, {"--water", "200", "--wake", "400", "--bakes", "0"});
    for (const Shot* s : {&slow, &fast}) ASSERT_EQ(s->exit_code, 0) << s->why;
    constexpr float kLevel = 2.0f;
    const int hull = changed_near(slow.img, fast.img, test_scene::hull_probe(kLevel), 3);
    const int still = changed_near(slow.img, fast.img, test_scene::still_water_probe(kLevel), 3);
    const float ring = luma_at(slow.img, test_scene::wake_ring_probe(kLevel));
    const float open = luma_at(slow.img, test_scene::open_water_probe(kLevel));
    const float ts = luma_at(slow.img, test_scene::wake_trail_probe(kLevel));
    const float tf = luma_at(fast.img, test_scene::wake_trail_probe(kLevel));
    std::printf("[wake] hull changed %d, still changed %d, ring %.1f / open %.1f, trail %.1f / %.1f\n", hull, still, ring,
                open, ts, tf);
    EXPECT_GT(hull, 25);  // of 49
    EXPECT_LE(still, 2);
    EXPECT_GT(ring, open + 6.0f);
    EXPECT_GT(tf, ts + 5.0f);
}

// The mean luma of the 3x3 pixels around a ground point seen by the camera
// turned towards `look`.
float luma_looking_at(const test::PngImage& img, const Vec3& look, const Vec3& p) {
    int x = 0, y = 0;
    EXPECT_TRUE(test_scene::project_to_pixel(p, look, x, y)) << p.x << " " << p.z;
    float sum = 0.0f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += test::luma(img.at(std::clamp(x + dx, 0, img.width - 1), std::clamp(y + dy, 0, img.height - 1)));
    return sum / 9.0f;
}

TEST(RenderSceneHall, TheHubsGreatHallSeesLittleSkyBehindSoftWalls) {
    // The hub's ground plane runs under the great hall's box (its south wall
    // at z 5): the same ground at the same distance is far darker inside
    // than outside, and half-way dark just inside the wall.
    const Vec3 look{-45.0f, 0.0f, 8.0f};
    const Shot s = render(1, render_diag::kAllRenderLayers, "hub_hall", ArenaId::GraveyardHub, false,
                          {"--look", "-45,0,8"});
    ASSERT_TRUE(s.why.empty()) << s.why;
    const float outside = luma_looking_at(s.img, look, {-44.0f, 0.0f, 1.0f});
    const float wall = luma_looking_at(s.img, look, {-44.0f, 0.0f, 5.8f});
    const float inside = luma_looking_at(s.img, look, {-44.0f, 0.0f, 12.0f});
    std::printf("[figures] hub ground luma outside the hall %.1f, 0.8 m inside its wall %.1f, 7 m inside %.1f\n",
                outside, wall, inside);
    EXPECT_LT(inside, 0.5f * outside);
    EXPECT_GT(wall, inside + 5.0f);
    EXPECT_LT(wall, outside - 5.0f);
}

// The mean luma of a block of pixels.
float block_luma(const test::PngImage& img, int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) sum += test::luma(img.at(x, y));
    return n > 0 ? static_cast<float>(sum / n) : 0.0f;
}

TEST(RenderSceneStereo, EachEyeFillsItsOwnHalfThroughTheRealPasses) {
    // The left eye looks at the lit scene, the right eye up at the night
    // sky; the left eye's picture must survive the right eye's use of the
    // shared targets until the side-by-side composite.
    for (const int tier : {1, 2}) {
        const Shot s = render(tier, render_diag::kAllRenderLayers, "stereo_tier" + std::to_string(tier),
                              ArenaId::TempleCourtyard, false, {"--stereo", "1"});
        ASSERT_TRUE(s.why.empty()) << s.why;
        // Each eye draws half the window, at four samples, without ambient occlusion.
        EXPECT_NE(s.log.find("stereo: scene 160x180 at 4 samples, ambient occlusion off"), std::string::npos) << s.log;
        // Bloom counts one draw per view: two.
        const size_t per = s.log.find("per pass:");
        ASSERT_NE(per, std::string::npos);
        const std::string line = s.log.substr(per, s.log.find('\n', per) - per);
        EXPECT_EQ(line.substr(line.rfind(' ') + 1), "2") << line;
        const int w = s.img.width, h = s.img.height;
        const float left = block_luma(s.img, 0, h / 2, w / 2, h);
        const float right = block_luma(s.img, w / 2, h / 2, w, h);
        std::printf("[figures] stereo tier %d: lower left half luma %.1f, lower right half %.1f\n", tier, left, right);
        EXPECT_GT(left, right + 30.0f);
        EXPECT_LT(right, 0.4f * left);
    }
}


// The mean colour (0-255 per channel) of a block of pixels.
struct BlockColour {
    float r = 0.0f, g = 0.0f, b = 0.0f, luma = 0.0f;
};
BlockColour block_colour(const test::PngImage& img, int x0, int y0, int x1, int y1) {
    BlockColour c;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const uint8_t* p = img.at(x, y);
            c.r += p[0];
            c.g += p[1];
            c.b += p[2];
            c.luma += test::luma(p);
        }
    if (n > 0) {
        c.r /= static_cast<float>(n);
        c.g /= static_cast<float>(n);
        c.b /= static_cast<float>(n);
        c.luma /= static_cast<float>(n);
    }
    return c;
}

TEST(RenderSceneSky, AnEyeBelowTheSeaSeesTheDeepAndTheBrightWindowOverhead) {
    // No ground, so the sky fills the frame. Above the sea the horizon is
    // the night's grey; 4 m under it the same view is the blue-green deep,
    // and looking up the bright window of the surface opens over the eye.
    const uint32_t sky_only = render_diag::kAllRenderLayers & ~render_diag::kLayerStaticWorld;
    const Shot dry = render(1, sky_only, "sky_dry_horizon", ArenaId::TempleCourtyard, false,
                            {"--eye", "0,4,14", "--look", "0,4,-2"});
    const Shot deep = render(1, sky_only, "sky_underwater_horizon", ArenaId::TempleCourtyard, false,
                             {"--eye", "0,-4,14", "--look", "0,-4,-2"});
    const Shot window = render(1, sky_only, "sky_underwater_window", ArenaId::TempleCourtyard, false,
                               {"--eye", "0,-4,14", "--look", "0,20,4"});
    ASSERT_TRUE(dry.why.empty()) << dry.why;
    ASSERT_TRUE(deep.why.empty()) << deep.why;
    ASSERT_TRUE(window.why.empty()) << window.why;
    const int w = test_scene::kWidth, h = test_scene::kHeight;
    const BlockColour above = block_colour(dry.img, 10, h / 2 - 6, w / 4, h / 2 + 6);
    const BlockColour below = block_colour(deep.img, 10, h / 2 - 6, w / 4, h / 2 + 6);
    const BlockColour up = block_colour(window.img, w / 2 - 20, h / 2 - 10, w / 2 + 20, h / 2 + 10);
    std::printf("[figures] horizon above the sea rgb %.0f %.0f %.0f, 4 m under it %.0f %.0f %.0f; window luma %.0f\n",
                above.r, above.g, above.b, below.r, below.g, below.b, up.luma);
    EXPECT_LT(above.g - above.r, 15.0f);
    EXPECT_GT(below.g - below.r, 40.0f);
    EXPECT_GT(below.b, below.g);
    EXPECT_GT(up.luma, below.luma + 10.0f);
}


// Pixels whose red stands well above their green: embers.
int orange_pixels(const test::PngImage& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            if (p[0] > p[1] + 40 && p[0] > 90) ++n;
        }
    return n;
}

TEST(RenderSceneGrass, BladesNearABurningFireZoneGlowWithEmbers) {
    // Without the ground, only the blades stand at the patch: a fire zone
    // burning at its centre rings the blades round it with orange embers.
    const uint32_t no_ground = render_diag::kAllRenderLayers & ~render_diag::kLayerStaticWorld;
    const Vec3 c = test_scene::kGrassPatchCentre;
    const std::string at = std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z);
    const Shot calm = render(2, no_ground, "grass_no_fire", ArenaId::BiomeIsland);
    const Shot fire = render(2, no_ground, "grass_fire_zone", ArenaId::BiomeIsland, false, {"--fire", at});
    ASSERT_TRUE(calm.why.empty()) << calm.why;
    ASSERT_TRUE(fire.why.empty()) << fire.why;
    const int before = orange_pixels(calm.img), after = orange_pixels(fire.img);
    std::printf("[figures] orange pixels with the grass's fire zone %d, without it %d\n", after, before);
    EXPECT_GT(after, before + 150);
}


// The light a lamp adds to the blades: the summed luma over the patch's
// block above the same frame without the lamp.
float added_light(const test::PngImage& lit, const test::PngImage& dark, int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    for (int y = std::max(y0, 0); y < std::min(y1, lit.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, lit.width); ++x)
            sum += std::max(0.0f, test::luma(lit.at(x, y)) - test::luma(dark.at(x, y)));
    return static_cast<float>(sum);
}

TEST(RenderSceneGrass, ALampsHeightLimitCutsItsLightOnTheBladesHalfAMetreAboveIt) {
    // A lamp over the patch whose light ends 0.2 m below the ground still
    // lights the blades in full up to 0.35 m (its cut lies 0.55 m above its
    // top), as much as a lamp without a limit; one whose top lies 0.7 m
    // below the ground lights none of them.
    const uint32_t no_ground = render_diag::kAllRenderLayers & ~render_diag::kLayerStaticWorld;
    const Shot dark = render(2, no_ground, "grass_lamp_none", ArenaId::BiomeIsland);
    const Shot open = render(2, no_ground, "grass_lamp_open", ArenaId::BiomeIsland, false, {"--grass-light", "100000"});
    const Shot low = render(2, no_ground, "grass_lamp_top_low", ArenaId::BiomeIsland, false, {"--grass-light", "-20"});
    const Shot under = render(2, no_ground, "grass_lamp_top_under", ArenaId::BiomeIsland, false, {"--grass-light", "-70"});
    for (const Shot* s : {&dark, &open, &low, &under}) ASSERT_TRUE(s->why.empty()) << s->why;
    int x = 0, y = 0;
    ASSERT_TRUE(test_scene::project_to_pixel(test_scene::kGrassPatchCentre, x, y));
    const float full = added_light(open.img, dark.img, x - 60, y - 30, x + 60, y + 30);
    const float cut = added_light(low.img, dark.img, x - 60, y - 30, x + 60, y + 30);
    const float none = added_light(under.img, dark.img, x - 60, y - 30, x + 60, y + 30);
    std::printf("[figures] lamp light on the blades: no limit %.0f, top 0.2 m under the ground %.0f, 0.7 m under %.0f\n",
                full, cut, none);
    ASSERT_GT(full, 2000.0f);
    EXPECT_GT(cut, 0.8f * full);
    EXPECT_LT(none, 0.05f * full);
}


// Pixels of the QA edge colour (cyan).
int edge_pixels(const test::PngImage& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            if (p[1] > 110 && p[2] > 110 && p[0] + 50 < p[1]) ++n;
        }
    return n;
}

TEST(RenderSceneGrass, TheEdgeDebugViewOutlinesTheBlades) {
    const uint32_t no_ground = render_diag::kAllRenderLayers & ~render_diag::kLayerStaticWorld;
    const Shot plain = render(2, no_ground, "grass_debug_none", ArenaId::BiomeIsland);
    const Shot edges = render(2, no_ground, "grass_debug_edges", ArenaId::BiomeIsland, false, {"--debug-view", "1"});
    ASSERT_TRUE(plain.why.empty()) << plain.why;
    ASSERT_TRUE(edges.why.empty()) << edges.why;
    const int before = edge_pixels(plain.img), after = edge_pixels(edges.img);
    std::printf("[figures] edge-coloured pixels in the edge view %d, without it %d\n", after, before);
    EXPECT_GT(after, before + 300);
}

// The mean luma of a pixel column over the frame.
float column_luma(const test::PngImage& img, int x) {
    double sum = 0.0;
    for (int y = 0; y < img.height; ++y) sum += test::luma(img.at(x, y));
    return static_cast<float>(sum / img.height);
}

TEST(RenderSceneLights, TheLightTileHeatViewDrawsTheTilesBorders) {
    // Each of the 15 inner borders between the 16 tile columns is a brighter
    // line in the heat view: the two pixel columns at it over the columns
    // three and four pixels away on either side.
    const Shot heat = render(2, render_diag::kAllRenderLayers, "debug_light_tiles", ArenaId::TempleCourtyard, true,
                             {"--debug-view", "5"});
    ASSERT_TRUE(heat.why.empty()) << heat.why;
    int brighter = 0;
    float least = 1e9f;
    for (int k = 1; k < 16; ++k) {
        const int x = heat.img.width * k / 16;
        const float at = std::max(column_luma(heat.img, x - 1), column_luma(heat.img, x));
        const float beside = 0.5f * (column_luma(heat.img, x - 4) + column_luma(heat.img, x + 3));
        least = std::min(least, at - beside);
        if (at > beside + 8.0f) ++brighter;
    }
    std::printf("[figures] light-tile borders brighter than beside them %d of 15, least margin %.1f\n", brighter, least);
    EXPECT_EQ(brighter, 15);
}

// The spread (standard deviation) of one colour channel over the pixels
// within r of the frame's centre.
float centre_channel_spread(const test::PngImage& img, int channel, int r) {
    const int cx = img.width / 2, cy = img.height / 2;
    double sum = 0.0, sq = 0.0;
    int n = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) {
            const double c = img.at(x, y)[channel];
            sum += c;
            sq += c * c;
            ++n;
        }
    const double mean = sum / n;
    return static_cast<float>(std::sqrt(std::max(0.0, sq / n - mean * mean)));
}

// Dark glossy stone ripples finely near the eye at the High tier: in the
// normal view, the top of a block of it seen from a metre away shows its
// normal's x varying from pixel to pixel, where at the Balanced tier the face
// is one flat colour.
TEST(RenderSceneSurfaces, DarkGlossyStoneRipplesNearTheEyeAtTheHighTier) {
    const Vec3 top = test_scene::kGlossyStoneTop;
    const std::string look = std::to_string(top.x) + "," + std::to_string(top.y) + "," + std::to_string(top.z);
    const std::string eye = std::to_string(top.x) + "," + std::to_string(top.y + 0.9f) + "," + std::to_string(top.z + 0.9f);
    float spread[2] = {};
    for (int tier : {1, 2}) {
        const Shot s = render(tier, render_diag::kAllRenderLayers, "glossy_stone_normals_" + std::to_string(tier),
                              ArenaId::TempleCourtyard, false,
                              {"--glossy-stone", "1", "--debug-view", "2", "--eye", eye, "--look", look});
        ASSERT_TRUE(s.why.empty()) << s.why;
        spread[tier - 1] = centre_channel_spread(s.img, 0, 10);
    }
    std::printf("[glossy stone] the normal's x spreads %.2f at the Balanced tier, %.2f at the High tier\n", spread[0],
                spread[1]);
    EXPECT_LT(spread[0], 0.5f);
    EXPECT_GT(spread[1], 1.0f);
}

// The horizontal lean of a fire plume's tongue in a frame: the mean column of
// its bright flame pixels in the top third of its height less that in the
// bottom third (pixels; 0 when no tongue is seen).
float tongue_lean(const test::PngImage& img) {
    const auto flame = [&](int x, int y) {
        const uint8_t* c = img.at(x, y);
        return c[0] > 200 && c[1] > 120 && c[2] < 150;
    };
    int y0 = img.height, y1 = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (flame(x, y)) y0 = std::min(y0, y), y1 = std::max(y1, y);
    if (y1 < y0 + 6) return 0.0f;
    const int third = (y1 - y0 + 1) / 3;
    const auto mean_x = [&](int from, int to) {
        double sum = 0.0;
        int n = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < img.width; ++x)
                if (flame(x, y)) sum += x, ++n;
        return n > 0 ? static_cast<float>(sum / n) : 0.0f;
    };
    return mean_x(y0, y0 + third) - mean_x(y1 - third + 1, y1 + 1);
}

// A fire plume's tongue sways about its root: seen close from the front, its
// top swings well to the side of its root in the course of a quarter second
// (the swayed centre line reaches a quarter of the quad at the top).
TEST(RenderSceneFx, TheFlameTongueSwaysAboutItsRoot) {
    float most = 0.0f;
    for (const char* frames : {"9", "17"}) {
        const Shot s = render(1, render_diag::kAllRenderLayers, std::string("plume_sway_") + frames,
                              ArenaId::TempleCourtyard, false,
                              {"--eye", "-6,0.9,1.6", "--look", "-6,0.8,-1", "--frames", frames});
        ASSERT_TRUE(s.why.empty()) << s.why;
        const float lean = tongue_lean(s.img);
        std::printf("[plume] frame %s: the tongue's top leans %.1f px from its root\n", frames, lean);
        most = std::max(most, std::abs(lean));
    }
    EXPECT_GT(most, 12.0f);
}

// The mean green less blue over the 3x3 pixels at a point's projection.
float green_over_blue_at(const test::PngImage& img, const Vec3& p) {
    int x = 0, y = 0;
    EXPECT_TRUE(test_scene::project_to_pixel(p, x, y));
    float sum = 0.0f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const uint8_t* c = img.at(std::clamp(x + dx, 0, img.width - 1), std::clamp(y + dy, 0, img.height - 1));
            sum += static_cast<float>(c[1]) - static_cast<float>(c[2]);
        }
    return sum / 9.0f;
}

TEST(RenderSceneLights, TheLightTileHeatViewCountsEveryLightOfTheTile) {
    // The eye stands inside the first torch's reach, so every tile lists it;
    // the far ground lies beyond both torches. Its heat is still its tile's
    // (greener than the blue of a tile without lights), not the count of the
    // lights that reach it, which is none.
    const std::vector<std::string> view{"--debug-view", "5"};
    const Shot lit = render(2, render_diag::kAllRenderLayers, "debug_light_tiles_far", ArenaId::TempleCourtyard, true, view);
    const Shot none = render(2, render_diag::kAllRenderLayers, "debug_light_tiles_none", ArenaId::TempleCourtyard, false,
                             view);
    ASSERT_TRUE(lit.why.empty()) << lit.why;
    ASSERT_TRUE(none.why.empty()) << none.why;
    const Vec3 far = test_scene::fog_ground_point(2);
    ASSERT_GT(length(far - test_scene::kTorchPos), 18.5f);
    ASSERT_GT(length(far - test_scene::kSecondTorchPos), 12.0f);
    const float with = green_over_blue_at(lit.img, far), without = green_over_blue_at(none.img, far);
    std::printf("[figures] far ground's green over blue in the heat view: %.1f with the torches' tiles, %.1f without\n",
                with, without);
    EXPECT_GT(with, without + 5.0f);
}

}  // namespace
}  // namespace tw
