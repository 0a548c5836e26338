// End-to-end: the world-scene program plays the hub scene through the
// client's world frame on Mesa's software renderer (a virtual X server when
// there is no display) and keeps one screenshot per variant. The frame must
// build and draw its lights, shadow slots, particles, grass and pavers: each
// is checked by the pixels it changes against the same frame without it.
#include "support/png_read.h"
#include "support/window_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;
constexpr int kTimeout_s = 240;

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

TEST(WorldScene, TheHubFrameDrawsItsLightsShadowsParticlesGrassAndPavers) {
    // Beside the hub road, 12 warriors in front, a small window.
    const SceneRun s = run_scene("hub_tier2", {"--tier", "2", "--extras", "1", "--at", "-41.6,-20", "--size", "224x126",
                                               "--warriors", "12", "--bakes", "0"});
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_EQ(s.shots.size(), 8u) << s.run.log;
    const auto& full = s.counts.at("full");
    // What the frame built: the hub's fixed lights plus the carried torch,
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

}  // namespace
}  // namespace tw
