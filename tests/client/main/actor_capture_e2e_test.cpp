// End-to-end: the real client joins a real server with bots (under a virtual
// X server when there is no display) and, at two capture moments, keeps the
// world with and without the warriors together with the triangles of every
// warrior drawn and the camera's view-projection. The own warrior's pixels
// (drawn against empty) must be the silhouette its own triangles project to
// on the CPU: nearly every pixel inside it drawn, nearly nothing drawn
// beside it (the ground shadow aside), and a figure, not the box around it.
#include "client_run.h"
#include "support/capture_meshes.h"

#include <gtest/gtest.h>

#include <cstdio>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif
#ifndef TW_WORLD_SHOTS_DIR
#define TW_WORLD_SHOTS_DIR "world_shots"
#endif

namespace tw::actor_capture {
namespace {

namespace fs = std::filesystem;

constexpr int kShotWidth = 480, kShotHeight = 270;
constexpr int kChannelDelta = 24;          // a pixel the warriors changed, in any channel
constexpr int kMinSilhouettePixels = 150;  // the own warrior seen from behind fills more
constexpr double kMinInsideDrawn = 0.9;    // of the silhouette (edges left out), drawn
constexpr double kMinDrawnInside = 0.9;    // of the lit drawn pixels near it, inside the silhouette
constexpr double kMaxBoxFill = 0.7;        // a skeleton leaves most of its box empty
constexpr uint32_t kOwnWarrior = 1, kOtherWarrior = 2;

TEST(ActorCapture, TheOwnWarriorIsTheSilhouetteOfItsOwnTriangles) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_actor_capture_");
    // Five bots: the own warrior takes the spawn whose view has the open
    // cemetery behind it (from the others the dark altar hill stands
    // behind its shaded side).
    const test::RunResult r = test::run_client_on_sandbox(
        TW_SERVER_BIN, 5, std::to_string(kShotWidth) + "x" + std::to_string(kShotHeight),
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
        test::CaptureMeshes meshes;
        ASSERT_TRUE(test::read_capture_meshes((shots / (base + "_mesh.bin")).string(), meshes, why)) << why;
        ASSERT_EQ(meshes.width, drawn.width);
        ASSERT_EQ(meshes.height, drawn.height);
        const test::SilhouetteMatch m = test::match_silhouette(drawn, empty, meshes, meshes.xyz[kOwnWarrior],
                                                               meshes.xyz[kOtherWarrior], kChannelDelta);
        ASSERT_GE(m.silhouette, kMinSilhouettePixels) << n;
        // Nearly every pixel inside the silhouette (its edge aside) drawn.
        EXPECT_GE(m.inside_drawn(), kMinInsideDrawn) << n << ": " << m.core_drawn << " of " << m.core;
        // Near it, the lit drawn pixels lie in some warrior's silhouette.
        EXPECT_GE(m.drawn_inside(), kMinDrawnInside) << n << ": " << m.lit_inside << " of " << m.lit_in_box;
        // A figure, not a box: the drawn pixels leave much of the box empty.
        EXPECT_LE(m.box_fill(), kMaxBoxFill) << n << ": " << m.changed_in_box << " of " << m.box_area;
        std::printf("[actors] %s silhouette=%d core=%d/%d lit=%d/%d box=%d fill=%d\n", n.c_str(), m.silhouette,
                    m.core_drawn, m.core, m.lit_inside, m.lit_in_box, m.box_area, m.changed_in_box);
    }
    fs::remove_all(home);
}

}  // namespace
}  // namespace tw::actor_capture
