// The climbable ladder: its rung count and spacing, the narrowest width, the
// facing fallback, the styles and the emitted bytes.
#include "client/mesh/batch/mesh_batch.h"
#include "tests/client/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

using mesh_test::pos_of;
using mesh_test::vertex_digest;

// Open tubes (no caps) of 12, 6 and 5 sides, measured on scratch batches.
size_t open_tube_verts(int segs) {
    MeshBatch b;
    b.add_local_tube(Transform{}, {0, 0, 0}, {0, 1, 0}, 0.02f, 0.02f, {1, 1, 1}, segs, 4.94f, 0.0f, false);
    return b.vertices.size();
}
size_t fixed_verts() { return 2 * (open_tube_verts(12) + open_tube_verts(6) + 2 * open_tube_verts(5)); }

std::vector<GpuVertex> ladder(const Vec3& bottom, const Vec3& top, const Vec3& facing, float width, bool ship) {
    MeshBatch b;
    b.add_climbable_ladder(bottom, top, facing, width, ship);
    return b.vertices;
}

// The rungs of a ladder: its vertices past the rails, hooks and brackets.
int rung_count(const std::vector<GpuVertex>& v) {
    return static_cast<int>((v.size() - fixed_verts()) / open_tube_verts(12));
}

TEST(ClimbableLadder, RungsPerHeight) {
    struct Row {
        float height;
        int rungs;
    };
    // 0.5 / 0.36 = 1.39 gives 1, raised to 2; 0.95 gives 2.64, rounded to 3;
    // 1.25 gives 3.47, rounded to 3; 15 m gives 42, capped at 30.
    // A runaway length past any integer count still gets the 30.
    const Row rows[] = {{0.25f, 2}, {0.5f, 2},   {0.95f, 3},  {1.25f, 3},
                        {3.6f, 10}, {10.8f, 30}, {15.0f, 30}, {1.0e12f, 30}};
    for (const Row& r : rows) {
        const auto v = ladder({0, 0, 0}, {0, r.height, 0}, {0, 0, -1}, 0.5f, false);
        EXPECT_EQ(rung_count(v), r.rungs) << r.height;
    }
    EXPECT_TRUE(ladder({0, 0, 0}, {0, 0.249f, 0}, {0, 0, -1}, 0.5f, false).empty());
    EXPECT_TRUE(ladder({1, 2, 3}, {1, 2, 3}, {0, 0, -1}, 0.5f, false).empty());
}

// The rungs sit at (i + 0.5)/n of the length, the first half a spacing up.
TEST(ClimbableLadder, RungsAtEvenSpacingFromHalfAStep) {
    const auto v = ladder({0, 1, 0}, {0, 1.5f, 0}, {0, 0, -1}, 0.5f, false);
    ASSERT_EQ(rung_count(v), 2);
    const size_t rung = open_tube_verts(12);
    for (int i = 0; i < 2; ++i) {
        float lo = 1e9f, hi = -1e9f;
        for (size_t k = fixed_verts() + i * rung; k < fixed_verts() + (i + 1) * rung; ++k) {
            lo = std::min(lo, pos_of(v[k]).y);
            hi = std::max(hi, pos_of(v[k]).y);
        }
        EXPECT_NEAR(0.5f * (lo + hi), 1.0f + 0.5f * (i + 0.5f) / 2.0f, 1e-5f) << i;
    }
}

// Width below 0.28 m is drawn 0.28 m wide; the rails run 0.22 m past the top.
TEST(ClimbableLadder, NarrowestWidthAndRailOvershoot) {
    for (const float w : {0.0f, 0.1f, 0.28f}) {
        const auto v = ladder({0, 0, 0}, {0, 2, 0}, {0, 0, -1}, w, false);
        float xmin = 1e9f, xmax = -1e9f, ymax = -1e9f;
        for (const GpuVertex& g : v) {
            xmin = std::min(xmin, g.pos[0]);
            xmax = std::max(xmax, g.pos[0]);
            ymax = std::max(ymax, g.pos[1]);
        }
        EXPECT_NEAR(xmax - xmin, 0.28f + 2 * 0.034f, 2e-3f) << w;
        EXPECT_NEAR(ymax, 2.22f, 0.04f) << w;
    }
}

// A facing along the axis falls back to (0, 0, -1): the hooks reach +z.
TEST(ClimbableLadder, FacingAlongTheAxisFallsBack) {
    const auto up = ladder({0, 0, 0}, {0, 2, 0}, {0, 1, 0}, 0.5f, false);
    const auto fallback = ladder({0, 0, 0}, {0, 2, 0}, {0, 0, -1}, 0.5f, false);
    ASSERT_EQ(up.size(), fallback.size());
    EXPECT_EQ(vertex_digest(up), vertex_digest(fallback));
    float zmax = -1e9f;
    for (const GpuVertex& g : fallback) zmax = std::max(zmax, g.pos[2]);
    EXPECT_GT(zmax, 0.17f);  // hooks and brackets toward the wall at +z
}

TEST(ClimbableLadder, StylesAndGolden) {
    const auto wood = ladder({1, 0.5f, -2}, {1.2f, 4.1f, -2.3f}, {0.3f, 0, -1}, 0.6f, false);
    const auto ship = ladder({1, 0.5f, -2}, {1.2f, 4.1f, -2.3f}, {0.3f, 0, -1}, 0.6f, true);
    ASSERT_EQ(wood.size(), ship.size());
    EXPECT_FLOAT_EQ(wood.front().col[3], 4.94f);
    EXPECT_FLOAT_EQ(ship.front().col[3], 2.95f);
    EXPECT_FLOAT_EQ(wood.back().col[3], 40.95f);
    EXPECT_FLOAT_EQ(ship.back().col[3], 2.96f);
    EXPECT_EQ(vertex_digest(wood), 2417864120628971775u);
    EXPECT_EQ(vertex_digest(ship), 12368316690010996953u);
}

}  // namespace
}  // namespace tw
