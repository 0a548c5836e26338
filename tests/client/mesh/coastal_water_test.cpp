// The coastal water grid and the water triangle: the grid's size rule, the
// dry-cell rule, the water values each vertex carries and the filter.
#include "client/mesh/land/coastal_water.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace tw {
namespace {

using mesh_test::local_of;
using mesh_test::pos_of;
using mesh_test::vertex_digest;
using mesh_test::winding_normal;

constexpr float kLevel = -0.35f;

TEST(CoastalWaterGrid, FewerThanFiveCellsGiveFourAndWetCellsTwoTrianglesEach) {
    struct Case {
        int cells;
        size_t triangles;
    };
    for (const Case c : {Case{-3, 32}, Case{0, 32}, Case{4, 32}, Case{5, 50}, Case{7, 98}}) {
        MeshBatch b;
        int samples = 0;
        b.add_coastal_water_grid(kLevel, 10.0f, c.cells, [&](float, float) { return ++samples, -2.5f; },
                                 kCoastalWaterColour);
        EXPECT_EQ(b.vertices.size(), 3 * c.triangles) << c.cells;
        const int n = c.cells < 5 ? 4 : c.cells;
        EXPECT_EQ(samples, (n + 1) * (n + 1)) << c.cells;
    }
}

TEST(CoastalWaterGrid, ACellIsDryOnlyWhenAllFourCornersStandTwoCentimetresAboveTheWater) {
    // A 4 x 4 grid of 1 m cells over [-2, 2]; `wet` names the corner at the
    // origin, shared by the four middle cells, that lies lower than the rest.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float rest, origin;
        size_t triangles;
    };
    const Case cases[] = {
        {"all at the margin", kLevel + 0.02f, kLevel + 0.02f, 0},
        {"all just under the margin", kLevel + 0.0199f, kLevel + 0.0199f, 32},
        {"one wet corner", 5.0f, kLevel + 0.0199f, 8},
        {"one not-a-number corner", 5.0f, nan, 8},
        {"all dry", 5.0f, 5.0f, 0},
    };
    for (const Case& c : cases) {
        MeshBatch b;
        b.add_coastal_water_grid(kLevel, 2.0f, 4, [&](float x, float z) { return x == 0.0f && z == 0.0f ? c.origin : c.rest; },
                                 kCoastalWaterColour);
        EXPECT_EQ(b.vertices.size(), 3 * c.triangles) << c.name;
    }
}

TEST(CoastalWaterGrid, VerticesCarryTheirCornersSeabedAndDepthFacingUp) {
    MeshBatch b;
    const auto seabed = [](float x, float z) { return -3.0f - 0.25f * x + 0.5f * z; };
    b.add_coastal_water_grid(kLevel, 2.0f, 4, seabed, {0.1f, 0.2f, 0.3f});
    ASSERT_EQ(b.vertices.size(), 96u);
    for (size_t i = 0; i < b.vertices.size(); ++i) {
        const GpuVertex& v = b.vertices[i];
        const Vec3 p = pos_of(v);
        EXPECT_EQ(p.y, kLevel);
        const float h = seabed(p.x, p.z);
        EXPECT_EQ(local_of(v).x, h) << i;
        EXPECT_EQ(local_of(v).y, kLevel - h) << i;
        EXPECT_EQ(local_of(v).z, kLevel - h) << i;
        EXPECT_EQ(v.col[3], kWaterMaterial);
        EXPECT_EQ(v.col[2], 0.3f);
        EXPECT_EQ(v.normal[1], 1.0f);
    }
    for (size_t t = 0; t < b.vertices.size() / 3; ++t) EXPECT_GT(winding_normal(b.vertices, t).y, 0.0f) << t;
    // The first cell's two triangles, in order.
    const Vec3 want[6] = {{-2, kLevel, -2}, {-2, kLevel, -1}, {-1, kLevel, -1}, {-2, kLevel, -2}, {-1, kLevel, -1}, {-1, kLevel, -2}};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pos_of(b.vertices[static_cast<size_t>(i)]), want[i]) << i;
}

TEST(CoastalWaterGrid, ARejectingFilterDropsEveryTriangleButStillSamples) {
    MeshBatch b;
    b.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    b.record_shadow_ranges = 1;
    int samples = 0;
    b.add_coastal_water_grid(kLevel, 8.0f, 6, [&](float, float) { return ++samples, -3.0f; }, kCoastalWaterColour);
    EXPECT_TRUE(b.vertices.empty());
    EXPECT_EQ(samples, 49);
    EXPECT_GT(b.open_min.x, b.open_max.x);  // no bounds grew
}

TEST(CoastalWaterGrid, OceanTrianglesGrowTheOpenRangesBounds) {
    MeshBatch b;
    b.record_shadow_ranges = 1;
    const Vec3 up{0, 1, 0}, c{0.1f, 0.1f, 0.1f};
    b.push_ocean_tri({-3, 0, 1}, up, c, 1, -1, 7, {2, 0, 1}, up, c, 2, -2, 8, {0, 0, 5}, up, c, 3, -3, 9);
    ASSERT_EQ(b.vertices.size(), 3u);
    EXPECT_EQ(local_of(b.vertices[2]), (Vec3{-3, 3, 9}));
    EXPECT_EQ(b.open_min, (Vec3{-3, 0, 1}));
    EXPECT_EQ(b.open_max, (Vec3{2, 0, 5}));
}

TEST(CoastalWaterGrid, NeighbouringCellsShareTheirCornersExactly) {
    // The hub's grid: 152 cells of 610/152 m, where stepping a corner by one
    // cell and taking the next lattice point round differently. Every corner
    // must be a lattice point, so two cells meet without a hairline between.
    constexpr float kHalf = 305.0f;
    constexpr int kCells = 152;
    MeshBatch b;
    b.add_coastal_water_grid(kLevel, kHalf, kCells, [](float, float) { return -3.0f; }, kCoastalWaterColour);
    ASSERT_EQ(b.vertices.size(), 6u * kCells * kCells);
    const float c = 2.0f * kHalf / static_cast<float>(kCells);
    std::set<float> lattice;
    for (int j = 0; j <= kCells; ++j) lattice.insert(c * static_cast<float>(j) - kHalf);
    size_t off = 0;
    for (const GpuVertex& v : b.vertices) {
        const Vec3 p = pos_of(v);
        off += lattice.count(p.x) == 0 || lattice.count(p.z) == 0;
    }
    EXPECT_EQ(off, 0u);
}

TEST(CoastalWaterGrid, Golden) {
    MeshBatch b;
    b.add_coastal_water_grid(kLevel, 30.0f, 12, [](float x, float z) { return 0.05f * x - 0.03f * z * z / 10.0f + 0.4f; },
                             kCoastalWaterColour);
    EXPECT_EQ(b.vertices.size(), 552u);
    EXPECT_EQ(vertex_digest(b.vertices), 0x294f09c71b18e904ull);
}

}  // namespace
}  // namespace tw
