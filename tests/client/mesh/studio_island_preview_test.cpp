// The island studio's preview: when nothing is drawn, the flat fallback
// ground under a full sheet of water with its clamped dock, the terrain's
// square and shadow ranges, the palettes, and a golden.
#include "client/mesh/land/studio_island_preview.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using mesh_test::colour_of;
using mesh_test::pos_of;
using mesh_test::vertex_digest;

constexpr size_t kTerrainVerts = 56u * 56u * 2u * 3u;
constexpr float kTerrainMat = 14.94f;

StudioIslandPreviewState hill(float half_extent, int n, int32_t biome) {
    StudioIslandPreviewState s;
    s.active = true;
    s.half_extent = half_extent;
    s.resolution = n;
    s.biome = biome;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(n - 1) - 0.5f;
            const float v = static_cast<float>(j) / static_cast<float>(n - 1) - 0.5f;
            s.heights.push_back(20.0f - 60.0f * (u * u + v * v));
        }
    return s;
}

TEST(StudioIslandPreview, DrawsNothingWhenClosedOrTooCoarse) {
    StudioIslandPreviewState closed = hill(30.0f, 8, 1);
    closed.active = false;
    StudioIslandPreviewState single = hill(30.0f, 8, 1);
    single.resolution = 1;
    StudioIslandPreviewState endless = hill(30.0f, 8, 1);
    endless.half_extent = std::numeric_limits<float>::infinity();
    for (const StudioIslandPreviewState* s : {&closed, &single, &endless}) {
        MeshBatch b;
        b.add_studio_island_preview(*s, 1.0f);
        EXPECT_TRUE(b.vertices.empty());
    }
}

TEST(StudioIslandPreview, ShortHeightListIsFlatSandUnderWaterWithTheDockClamped) {
    StudioIslandPreviewState s = hill(2.0f, 8, 1);
    s.heights.resize(63);  // fewer than N^2
    MeshBatch b;
    b.add_studio_island_preview(s, 1.0f);
    ASSERT_GT(b.vertices.size(), kTerrainVerts);
    for (size_t i = 0; i < kTerrainVerts; ++i) {
        ASSERT_EQ(b.vertices[i].pos[1], -2.5f);
        ASSERT_EQ(colour_of(b.vertices[i]), (Vec3{0.36f, 0.31f, 0.24f}));
    }
    // S = 2 still spans +-16 m.
    EXPECT_EQ(b.vertices[0].pos[0], -16.0f);
    EXPECT_EQ(b.vertices[0].pos[2], -16.0f);
    // The whole water grid is kept: 40 x 40 cells, two triangles each.
    MeshBatch water;
    water.add_coastal_water_grid(-0.35f, 62.0f, 40, [](float, float) { return -2.5f; }, {0.032f, 0.072f, 0.112f});
    EXPECT_EQ(water.vertices.size(), 40u * 40u * 6u);
    const std::vector<GpuVertex> mid(b.vertices.begin() + kTerrainVerts,
                                     b.vertices.begin() + static_cast<long>(kTerrainVerts + water.vertices.size()));
    EXPECT_EQ(vertex_digest(mid), vertex_digest(water.vertices));
    // The torch stands at y 0.25 + 1.15 by the dock 6.2 m out (zc = 0.62 x 10).
    MeshBatch flame;
    flame.add_flame_cluster({1.8f, 1.4f, 7.0f}, 0.72f, 1.0f, 99);
    const std::vector<GpuVertex> tail(b.vertices.end() - static_cast<long>(flame.vertices.size()), b.vertices.end());
    EXPECT_EQ(vertex_digest(tail), vertex_digest(flame.vertices));
    // The deck at 0.35 m: the dock's highest plank top is not above it.
    float deck = -10.0f;
    for (size_t i = kTerrainVerts + water.vertices.size(); i < b.vertices.size() - flame.vertices.size(); ++i)
        if (std::fabs(b.vertices[i].pos[2] - 9.4f) < 4.0f && std::fabs(b.vertices[i].pos[0]) < 1.5f)
            deck = std::max(deck, b.vertices[i].pos[1]);
    EXPECT_NEAR(deck, 0.35f, 0.05f);
}

TEST(StudioIslandPreview, TerrainIsSeven8RowShadowRanges) {
    MeshBatch b;
    b.record_shadow_ranges = 1;
    b.add_studio_island_preview(hill(40.0f, 16, 2), 0.0f);
    b.flush_shadow_range(false, false);
    ASSERT_GE(b.shadow_ranges.size(), 7u);
    // Seven blocks of eight rows, each closed by the next (the seventh by
    // the water's own range).
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(b.shadow_ranges[r].first_vertex, r * 2688) << r;
        EXPECT_EQ(b.shadow_ranges[r].vertex_count, 2688) << r;
    }
    for (size_t i = 0; i < kTerrainVerts; ++i) ASSERT_EQ(b.vertices[i].col[3], kTerrainMat);
    // E = S + 14 for S past 2.
    EXPECT_EQ(b.vertices[0].pos[0], -54.0f);
}

// The preview's sea is water like every other coast: a range of its own that
// casts no shadow onto the ground under it and is drawn in the water step;
// the dock after it casts its shadows again.
TEST(StudioIslandPreview, TheSeaIsAWaterRangeThatCastsNoShadow) {
    MeshBatch b;
    b.record_shadow_ranges = 1;
    b.add_studio_island_preview(hill(40.0f, 16, 2), 0.0f);
    b.flush_shadow_range(false, false);
    size_t water = 0, solid_water = 0;
    bool dock_casts = false;
    for (const ShadowDrawRange& r : b.shadow_ranges)
        for (int i = r.first_vertex; i < r.first_vertex + r.vertex_count; ++i) {
            const bool wet = std::fabs(b.vertices[static_cast<size_t>(i)].col[3] - 6.5f) < 1e-4f;
            if (wet) ++water;
            if (wet && r.late_surface == 0) ++solid_water;
            if (!wet && static_cast<size_t>(i) >= kTerrainVerts && r.late_surface == 0) dock_casts = true;
        }
    EXPECT_GT(water, 0u);
    EXPECT_EQ(solid_water, 0u);
    EXPECT_TRUE(dock_casts);
}

TEST(StudioIslandPreview, PaletteByBiome) {
    struct Case {
        int32_t biome;
        Vec3 high;
    };
    // A peak far above 16 m takes the high colour at the centre.
    for (const Case& c : {Case{-1, {0.36f, 0.34f, 0.30f}}, Case{1, {0.36f, 0.34f, 0.30f}},
                          Case{2, {0.40f, 0.44f, 0.46f}}, Case{3, {0.32f, 0.20f, 0.16f}},
                          Case{4, {0.30f, 0.24f, 0.38f}}, Case{9, {0.30f, 0.24f, 0.38f}}}) {
        StudioIslandPreviewState s = hill(40.0f, 3, c.biome);
        for (float& h : s.heights) h += 40.0f;
        MeshBatch b;
        b.add_studio_island_preview(s, 0.0f);
        EXPECT_EQ(colour_of(b.vertices[0]), c.high) << c.biome;
    }
}

TEST(StudioIslandPreview, Golden) {
    MeshBatch b;
    b.add_studio_island_preview(hill(28.0f, 12, 3), 2.5f);
    EXPECT_EQ(vertex_digest(b.vertices), 0x880ca1e1eda60619ull) << std::hex << "0x" << vertex_digest(b.vertices);
}

}  // namespace
}  // namespace tw
