#include "client/mesh/land/spring_river_water.h"

#include "client/mesh/land/coastal_water.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using mesh_test::vertex_digest;

size_t triangles_with(const MeshBatch& b, float material) {
    size_t n = 0;
    for (size_t i = 0; i < b.vertices.size(); i += 3) n += b.vertices[i].col[3] == material ? 1 : 0;
    return n;
}

// Pool, dome and river triangles by tier: pool 10 (a fan) or 3 rings of 20,
// dome 8 x 1 or 14 x 2 rings, river 10 x 2 x 2 or 28 x 4 x 2. Shore props
// only at tier 3 (no kits) and only in place.
TEST(SpringRiver, TrianglesPerTier) {
    struct Case { int tier; Vec3 offset; size_t water, dome; bool props; };
    for (const Case& c : std::initializer_list<Case>{{0, {}, 10 + 40, 8, false},
                                                     {2, {}, 10 + 40, 8, false},
                                                     {3, {}, 20 + 2 * 2 * 20 + 224, 14 + 2 * 14, true},
                                                     {3, {400, 0, 0}, 20 + 2 * 2 * 20 + 224, 14 + 2 * 14, false}}) {
        MeshBatch b;
        b.detail_tier = c.tier;
        b.emit_biome_spring_and_river_water(1, IslandBiome::Earth, c.offset);
        EXPECT_EQ(triangles_with(b, kWaterMaterial), c.water) << c.tier;
        EXPECT_EQ(triangles_with(b, kBoilDomeMaterial), c.dome) << c.tier;
        EXPECT_EQ(b.vertices.size() / 3 > c.water + c.dome, c.props) << c.tier;
    }
    MeshBatch fjord;
    fjord.detail_tier = 3;
    fjord.record_shadow_ranges = 1;
    fjord.emit_biome_spring_and_river_water(1, IslandBiome::HomeFjord, {});
    EXPECT_TRUE(fjord.vertices.empty());
    EXPECT_TRUE(fjord.shadow_ranges.empty());
}

// The shore props are solid: they lie in a range that writes depth and
// casts shadows, and every triangle of the late (water) ranges is water or
// the boil dome.
TEST(SpringRiver, TheShorePropsAreNotDrawnWithTheWater) {
    MeshBatch b;
    b.detail_tier = 3;
    b.record_shadow_ranges = 1;
    b.emit_biome_spring_and_river_water(1, IslandBiome::Earth, {});
    b.flush_shadow_range(false, false);
    size_t props = 0, late_other = 0;
    for (const ShadowDrawRange& r : b.shadow_ranges)
        for (int32_t v = r.first_vertex; v < r.first_vertex + r.vertex_count; v += 3) {
            const float m = b.vertices[static_cast<size_t>(v)].col[3];
            const bool water = m == kWaterMaterial || m == kBoilDomeMaterial;
            if (r.late_surface != 0 && !water) ++late_other;
            if (r.late_surface == 0 && r.sun_shadow_only == 0 && !water) ++props;
        }
    EXPECT_GT(props, 0u) << "the shore props are drawn at this tier";
    EXPECT_EQ(late_other, 0u) << "no prop triangle in the water's ranges";
}

// The water is a range of its own that casts no shadows, and the range open
// before comes back with its flags.
TEST(SpringRiver, OwnShadowRangeAndBend) {
    MeshBatch b;
    b.record_shadow_ranges = 1;
    b.push_tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 1, 1}, 3.0f);
    b.open_sun_shadow_only = 1;
    b.emit_biome_spring_and_river_water(0, IslandBiome::Fire, {});
    ASSERT_EQ(b.shadow_ranges.size(), 2u);
    EXPECT_EQ(b.shadow_ranges[1].first_vertex, 3);
    EXPECT_EQ(b.shadow_ranges[1].late_surface, 1);
    EXPECT_EQ(b.shadow_ranges[1].sun_shadow_only, 0);
    EXPECT_EQ(b.open_sun_shadow_only, 1);
    // Seed bit 2 moves only the river: the pool and dome stay.
    MeshBatch a, bent, same;
    a.emit_biome_spring_and_river_water(0, IslandBiome::Wind, {});
    bent.emit_biome_spring_and_river_water(kRiverBendSeedBit, IslandBiome::Wind, {});
    same.emit_biome_spring_and_river_water(kRiverBendSeedBit ^ 0xFF0, IslandBiome::Wind, {});
    ASSERT_EQ(a.vertices.size(), bent.vertices.size());
    const size_t fixed = 3 * (10 + 8);
    EXPECT_EQ(vertex_digest({a.vertices.begin(), a.vertices.begin() + fixed}),
              vertex_digest({bent.vertices.begin(), bent.vertices.begin() + fixed}));
    EXPECT_NE(vertex_digest(a.vertices), vertex_digest(bent.vertices));
    EXPECT_EQ(vertex_digest(bent.vertices), vertex_digest(same.vertices));
}

TEST(BoilDome, FlatDomeAndRefusals) {
    MeshBatch flat;
    flat.emit_water_boil_dome({1, 2, 3}, 2.0f, 1.0f, 0.0f, false, 6, 3);
    ASSERT_EQ(flat.vertices.size(), 3u * (6 + 2 * 6 * 2));
    for (const GpuVertex& v : flat.vertices) {
        EXPECT_EQ(v.normal[0], 0.0f);
        EXPECT_EQ(v.normal[1], 1.0f);
        EXPECT_EQ(v.pos[1], 2.0f);
        EXPECT_EQ(v.local_pos[2], 3.7f);  // the foam style
        EXPECT_EQ(v.col[3], kBoilDomeMaterial);
    }
    // The fan's centre carries (0, 1.4, T); the calm style T is 64.
    MeshBatch calm;
    calm.emit_water_boil_dome({}, 1.0f, 1.0f, 0.3f, true, 5, 1);
    EXPECT_EQ(calm.vertices[0].local_pos[1], 1.4f);
    EXPECT_EQ(calm.vertices[0].local_pos[2], 64.0f);
    EXPECT_FLOAT_EQ(calm.vertices[0].pos[1], 0.3f);
    MeshBatch none;
    none.emit_water_boil_dome({}, 1.0f, 1.0f, 0.3f, true, 0, 2);
    none.emit_water_boil_dome({}, 1.0f, 1.0f, 0.3f, true, 8, 0);
    EXPECT_TRUE(none.vertices.empty());
}

TEST(SpringRiver, Goldens) {
    MeshBatch low, high;
    high.detail_tier = 3;
    low.emit_biome_spring_and_river_water(0x1234, IslandBiome::Aether, {});
    high.emit_biome_spring_and_river_water(0x1230, IslandBiome::Earth, {});
    EXPECT_EQ(vertex_digest(low.vertices), 0xbdabf1fe451d6400u) << std::hex << vertex_digest(low.vertices);
    EXPECT_EQ(vertex_digest(high.vertices), 0xb397aacf3141395au) << std::hex << vertex_digest(high.vertices);
}

}  // namespace
}  // namespace tw
