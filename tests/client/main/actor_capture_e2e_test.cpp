// End-to-end: the real client joins a real server with bots (under a virtual
// X server when there is no display) and, at two capture moments, keeps the
// world with and without the warriors together with the triangles of every
// warrior drawn and the camera's view-projection. The own warrior's pixels
// (drawn against empty) must be the silhouette its own triangles project to
// on the CPU: nearly every pixel inside it drawn, nearly nothing drawn
// beside it (the ground shadow aside), and a figure, not the box around it.
#include "client_run.h"
#include "support/cpu_raster.h"
#include "support/png_read.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_WORLD_SHOTS_DIR
#define TW_WORLD_SHOTS_DIR "world_shots"
#endif

namespace tw::actor_capture {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 480, kHeight = 270;
constexpr int kChannelDelta = 24;          // a pixel the warriors changed, in any channel
constexpr int kMinSilhouettePixels = 150;  // the own warrior seen from behind fills more
constexpr double kMinInsideDrawn = 0.9;    // of the silhouette (edges left out), drawn
constexpr double kMinDrawnInside = 0.9;    // of the lit drawn pixels near it, inside the silhouette
constexpr double kMaxBoxFill = 0.7;        // a skeleton leaves most of its box empty
constexpr uint32_t kOwnWarrior = 1, kOtherWarrior = 2;

struct CaptureMeshes {
    std::array<float, 16> view_proj{};
    int width = 0, height = 0;
    std::map<uint32_t, std::vector<float>> xyz;  // by span kind, 9 floats a triangle
};

bool read_meshes(const fs::path& p, CaptureMeshes& m, std::string& why) {
    const std::vector<uint8_t> b = test::read_whole_file(p.string());
    size_t at = 0;
    const auto take = [&](void* out, size_t n) {
        if (at + n > b.size()) return false;
        std::memcpy(out, b.data() + at, n);
        at += n;
        return true;
    };
    char magic[4];
    uint32_t w = 0, h = 0, spans = 0;
    if (!take(magic, 4) || std::memcmp(magic, "TWMS", 4) != 0 || !take(&w, 4) || !take(&h, 4) ||
        !take(m.view_proj.data(), 64) || !take(&spans, 4)) {
        why = p.string() + ": no mesh header";
        return false;
    }
    m.width = static_cast<int>(w), m.height = static_cast<int>(h);
    for (uint32_t s = 0; s < spans; ++s) {
        uint32_t kind = 0, n = 0;
        if (!take(&kind, 4) || !take(&n, 4) || n % 3 != 0 || at + size_t(n) * 12 > b.size()) {
            why = p.string() + ": truncated span";
            return false;
        }
        std::vector<float>& out = m.xyz[kind];
        const size_t old = out.size();
        out.resize(old + size_t(n) * 3);
        take(out.data() + old, size_t(n) * 12);
    }
    return true;
}

int count(const std::vector<uint8_t>& m) {
    int n = 0;
    for (uint8_t v : m) n += v;
    return n;
}

TEST(ActorCapture, TheOwnWarriorIsTheSilhouetteOfItsOwnTriangles) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_actor_capture_");
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 8, std::to_string(kWidth) + "x" + std::to_string(kHeight),
        {"--script", "idle", "--script-seconds", "20", "--capture-at", "3,4", "--capture-meshes",
         "--exit-after-frames", "1200", "--target-fps", "60"},
        home);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const fs::path shots = home / ".tarnwick" / "screenshots";
    fs::create_directories(TW_WORLD_SHOTS_DIR);
    for (int i = 0; i < 2; ++i) {
        const std::string n = "actors_" + std::to_string(i);
        const std::string base = "world_" + std::to_string(i);
        std::error_code ec;
        fs::copy_file(shots / (base + ".png"), fs::path(TW_WORLD_SHOTS_DIR) / (n + ".png"),
                      fs::copy_options::overwrite_existing, ec);
        test::PngImage drawn, empty;
        std::string why;
        ASSERT_TRUE(test::read_stored_png(test::read_whole_file((shots / (base + ".png")).string()), drawn, why))
            << why << "\n" << r.out << r.err;
        ASSERT_TRUE(test::read_stored_png(test::read_whole_file((shots / (base + "_empty.png")).string()), empty, why))
            << why;
        CaptureMeshes meshes;
        ASSERT_TRUE(read_meshes(shots / (base + "_mesh.bin"), meshes, why)) << why;
        ASSERT_EQ(meshes.width, drawn.width);
        ASSERT_EQ(meshes.height, drawn.height);
        const int w = drawn.width, h = drawn.height;
        std::vector<uint8_t> own, all;
        test::rasterise_coverage(meshes.xyz[kOwnWarrior], meshes.view_proj, w, h, own);
        all = own;
        test::rasterise_coverage(meshes.xyz[kOtherWarrior], meshes.view_proj, w, h, all);
        test::PixelBox box;
        ASSERT_TRUE(test::covered_box(own, w, h, box)) << n << ": the own warrior projects to no pixel";
        ASSERT_GE(count(own), kMinSilhouettePixels) << n;
        // Drawn: any channel moved; lit: not darker in every channel (the
        // ground's shadow under the feet darkens without being the body).
        std::vector<uint8_t> changed(own.size(), 0), lit(own.size(), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* a = drawn.at(x, y);
                const uint8_t* b = empty.at(x, y);
                bool moved = false, darker = true;
                for (int c = 0; c < 3; ++c) {
                    moved = moved || std::abs(a[c] - b[c]) > kChannelDelta;
                    darker = darker && a[c] < b[c];
                }
                changed[size_t(y) * w + x] = moved;
                lit[size_t(y) * w + x] = moved && !darker;
            }
        // Inside: the silhouette less its edge pixels, nearly all drawn.
        std::vector<uint8_t> outside(own.size());
        for (size_t k = 0; k < own.size(); ++k) outside[k] = own[k] == 0;
        const std::vector<uint8_t> edge_grown = test::dilate(outside, w, h, 1);
        int core = 0, core_drawn = 0;
        for (size_t k = 0; k < own.size(); ++k)
            if (edge_grown[k] == 0) ++core, core_drawn += changed[k];
        ASSERT_GT(core, 0) << n;
        EXPECT_GE(double(core_drawn) / core, kMinInsideDrawn) << n << ": " << core_drawn << " of " << core;
        // Beside it: the lit drawn pixels in its box lie in some warrior's
        // silhouette (grown by a pixel for the edges).
        const std::vector<uint8_t> near = test::dilate(all, w, h, 1);
        int lit_in_box = 0, lit_inside = 0, changed_in_box = 0;
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x) {
                const size_t k = size_t(y) * w + x;
                changed_in_box += changed[k];
                if (lit[k] == 0) continue;
                ++lit_in_box;
                lit_inside += near[k];
            }
        ASSERT_GT(lit_in_box, 0) << n;
        EXPECT_GE(double(lit_inside) / lit_in_box, kMinDrawnInside) << n << ": " << lit_inside << " of " << lit_in_box;
        // A figure, not a box: the drawn pixels leave much of the box empty.
        EXPECT_LE(double(changed_in_box) / box.area(), kMaxBoxFill)
            << n << ": " << changed_in_box << " of " << box.area();
        std::printf("[actors] %s silhouette=%d core=%d/%d lit=%d/%d box=%d fill=%d\n", n.c_str(), count(own),
                    core_drawn, core, lit_inside, lit_in_box, box.area(), changed_in_box);
    }
    fs::remove_all(home);
}

}  // namespace
}  // namespace tw::actor_capture
