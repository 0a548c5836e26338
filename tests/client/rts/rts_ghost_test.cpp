// The placement ghost: its tint and pulse, the shade of each vertex, the
// material value, and the vertex limit that leaves it out.
#include <gtest/gtest.h>

#include <cmath>

#include "client/rts/rts_ghost.h"

namespace tw::rts {
namespace {

GpuVertex ghost_vertex(float r, float g, float b) {
    GpuVertex v{};
    v.pos[0] = 1.0f;
    v.pos[1] = 2.0f;
    v.pos[2] = 3.0f;
    v.normal[1] = 1.0f;
    v.col[0] = r;
    v.col[1] = g;
    v.col[2] = b;
    v.col[3] = 7.0f;
    v.local_pos[0] = 0.5f;
    return v;
}

TEST(PlacementGhost, TintPulsesGreenOrRed) {
    // At t = 0 the pulse is 0.88; at t = pi / (2 * 5.2) it peaks at 1.0.
    const Vec3 g0 = placement_ghost_tint(true, 0.0f);
    EXPECT_NEAR(g0.x, 0.18f * 0.88f, 1e-6f);
    EXPECT_NEAR(g0.y, 0.96f * 0.88f, 1e-6f);
    const Vec3 r1 = placement_ghost_tint(false, 3.14159265f / (2.0f * 5.2f));
    EXPECT_NEAR(r1.x, 0.98f, 1e-5f);
    EXPECT_NEAR(r1.z, 0.22f, 1e-5f);
}

TEST(PlacementGhost, VerticesKeepTheirShapeAndTakeTheTintAndMaterial) {
    // A black vertex shades at 0.38; a white one at 1.0; an over-bright one at the 1.15 cap.
    const std::vector<GpuVertex> emitted = {ghost_vertex(0, 0, 0), ghost_vertex(1, 1, 1), ghost_vertex(3, 3, 3)};
    std::vector<GpuVertex> target(5);
    ASSERT_TRUE(append_placement_ghost(emitted, target, 0, true, 0.0f));
    ASSERT_EQ(target.size(), 8u);
    const Vec3 tint = placement_ghost_tint(true, 0.0f);
    const float shades[3] = {0.38f, 1.0f, 1.15f};
    for (int i = 0; i < 3; ++i) {
        const GpuVertex& v = target[5 + static_cast<size_t>(i)];
        EXPECT_NEAR(v.col[1], tint.y * shades[i], 1e-5f) << i;
        EXPECT_FLOAT_EQ(v.col[3], kGhostMaterial);
        EXPECT_FLOAT_EQ(v.pos[2], 3.0f);
        EXPECT_FLOAT_EQ(v.normal[1], 1.0f);
        EXPECT_FLOAT_EQ(v.local_pos[0], 0.5f);
    }
}

TEST(PlacementGhost, LeftOutWhenTheBatchWouldOverflow) {
    const std::vector<GpuVertex> emitted(10, ghost_vertex(1, 1, 1));
    std::vector<GpuVertex> target(42);
    // 42 + 10 + 48 = 100: fits a limit of 100, not 99.
    EXPECT_FALSE(append_placement_ghost(emitted, target, 99, false, 0.0f));
    EXPECT_EQ(target.size(), 42u);
    EXPECT_TRUE(append_placement_ghost(emitted, target, 100, false, 0.0f));
    EXPECT_EQ(target.size(), 52u);
}

}  // namespace
}  // namespace tw::rts
