/*
 * Checks an island's underground mesh from its smallest terms up to the cached result. Distance
 * functions are probed where their value can be worked out by hand, then the spec that turns a
 * seed and biome into regions and tunnels, then whole meshes by digest. The handover from cave to
 * hillside terrain is tested on the blend function and again on real vertices. The cache test is
 * one fixed sequence from a reset, where each slot number depends on the calls before it.
 */
#include "client/mesh/underground/island_subterranean.h"
#include "client/mesh/support/mesh_caches.h"

#include "mesh_test_support.h"

#include "client/mesh/underground/isosurface_mesher.h"
#include "shared/world/home_island.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace tw {
namespace {

using mesh_test::cave_digest;
using namespace subterranean;

TEST(SubterraneanTerms, UnionArchAndFloorAtTheirDefiningPoints) {
    EXPECT_EQ(smooth_union(1.0f, 3.0f, 2.0f), 1.0f);  // |a - b| >= k: the minimum
    EXPECT_EQ(smooth_union(4.0f, -1.0f, 0.5f), -1.0f);
    EXPECT_FLOAT_EQ(smooth_union(2.0f, 2.0f, 0.8f), 2.0f - 0.2f);  // a - k/4 where they meet
    // The walls stand 2.3 from the middle up to a height of 1.55, and the arch rises another 2.4
    // to its crown at 3.95. The profile is 0 on that outline and negative inside.
    const float w = 2.3f, hs = 1.55f, r = 2.4f;
    for (float u : {-1.0f, 0.0f, 0.7f, hs}) EXPECT_EQ(arched_profile(w, u, w, hs, r), 0.0f) << u;
    EXPECT_NEAR(arched_profile(w, hs + 1e-4f, w, hs, r), 0.0f, 1e-4f);      // the springing from above
    EXPECT_NEAR(arched_profile(0.0f, hs + r, w, hs, r), 0.0f, 1e-6f);      // the crown
    EXPECT_LT(arched_profile(0.0f, hs + r - 0.1f, w, hs, r), 0.0f);
    EXPECT_EQ(floored(-5.0f, -0.7f, w, 0.0f), 0.7f);  // under the floor, far from the walls
    EXPECT_EQ(floored(-5.0f, 7.0f, w, 0.0f), -5.0f);
    // A height of 0.05 and 0.1 from the wall: a sharp corner would give max(-0.1, -0.05) = -0.05,
    // and the fillet has to raise that towards rock.
    EXPECT_GT(floored(-0.1f, 0.05f, w, w - 0.1f), std::max(-0.1f, -0.05f));  // the fillet rounds the corner
}

TEST(SubterraneanTerms, RegionBlendHandsOverAtTheBorder) {
    // x = 7.75 is 0.25 inside the rectangle, under the 0.3 edge, so it still takes the terrain
    // value. The comparisons are exact because a trace of the cave value there would move the
    // surface off the terrain.
    const Rect r{-8, 8, -70, -50};
    const float terrain = 0.7f, cave = -3.0f;
    EXPECT_EQ(region_blend({20, 0, -60}, r, 0.3f, 1.35f, 0.48f, terrain, cave), terrain);   // outside
    EXPECT_EQ(region_blend({7.75f, 0, -60}, r, 0.3f, 1.35f, 0.48f, terrain, cave), terrain);  // within the edge
    EXPECT_EQ(region_blend({0, 0, -60}, r, 0.3f, 1.35f, 0.48f, terrain, cave), cave);       // deep inside
}

TEST(SubterraneanTerms, TerrainHeightRunsOnTheMeshTriangles) {
    const TerrainSource home{};
    for (float x : {-12.0f, 0.0f, 4.0f})
        EXPECT_EQ(terrain_height(home, x, 36.0f), sample_starter_vertex_height(x, 36.0f)) << x;
    // On the cell diagonal both triangles agree.
    const float h00 = sample_starter_vertex_height(-6, 36), h11 = sample_starter_vertex_height(-4, 38);
    // (-5, 37) is the middle of the diagonal from (-6, 36) to (-4, 38); a cell split the other way
    // would average the other two corners.
    EXPECT_NEAR(terrain_height(home, -5.0f, 37.0f), 0.5f * (h00 + h11), 1e-4f);
}

TEST(SubterraneanSpec, SeedsRegionsBendsAndLedges) {
    EXPECT_EQ(effective_subterranean_seed(0, IslandBiome::Wind), 2u * 977u + 0x7E860001u);
    EXPECT_EQ(effective_subterranean_seed(77, IslandBiome::Wind), 77u);
    const auto earth = biome_island_subterranean_spec(5, IslandBiome::Earth);
    EXPECT_EQ(earth.region_min_x, -8.0f);
    EXPECT_EQ(earth.region_max_x, 8.0f);
    EXPECT_EQ(earth.region_min_z, -70.0f);
    EXPECT_EQ(earth.region_max_z, -50.0f);
    EXPECT_EQ(earth.mouth.z, -54.0f);
    ASSERT_FALSE(earth.mouth_tunnel.control_points.empty());
    EXPECT_EQ(earth.mouth_tunnel.control_points[0].z, earth.mouth.z + 0.8f);
    EXPECT_EQ(earth.ledge_y, 16.8f);
    EXPECT_EQ(biome_island_subterranean_spec(5, IslandBiome::Wind).ledge_y, 20.5f);
    const auto bend = [](uint64_t seed) {
        return biome_island_subterranean_spec(seed, IslandBiome::Fire).sea_tunnel.control_points[2].z;
    };
    // Bit 1 of the seed picks the side of the bend: 1 is binary 01 and gives 20.2, 2 is binary 10
    // and gives 15.8.
    EXPECT_EQ(bend(1), 18.0f + 2.2f);  // bit 1 clear
    EXPECT_EQ(bend(2), 18.0f - 2.2f);  // bit 1 set
    EXPECT_TRUE(biome_island_subterranean_spec(5, IslandBiome::HomeFjord).sea_tunnel.control_points.empty());
    struct Cell {
        float scale, want;
    };
    // The cell is the scale held between 2/3 and 1. NaN has to end at 2/3, though a pair of < and
    // > tests would let it through, both being false for it.
    for (const Cell& c : {Cell{0.5f, 2.0f / 3.0f}, Cell{0.7f, 2.0f / 3.0f}, Cell{0.0f, 2.0f / 3.0f}, Cell{0.9f, 0.9f},
                          Cell{3.0f, 1.0f}, Cell{NAN, 2.0f / 3.0f}})
        EXPECT_EQ(subterranean_fine_cell(c.scale), c.want) << c.scale;
}

TEST(SubterraneanMesh, GoldensAndHillsideBorderOnTheTerrain) {
    const CaveMesh earth = generate_island_subterranean_mesh(0x1234, IslandBiome::Earth, 0.5f);
    ASSERT_GT(earth.vertices.size(), 3000u);
    EXPECT_EQ(cave_digest(earth), cave_digest(generate_island_subterranean_mesh(0x1234, IslandBiome::Earth, 0.5f)));
    EXPECT_EQ(earth.vertices.size(), 24210u);
    EXPECT_EQ(cave_digest(earth), 10688025191236023449ull);
    const CaveMesh home = generate_island_subterranean_mesh(kHomeIslandSeed, IslandBiome::HomeFjord, 0.5f);
    ASSERT_GT(home.vertices.size(), 3000u);
    EXPECT_EQ(home.vertices.size(), 79374u);
    EXPECT_EQ(cave_digest(home), 893616473077500059ull);
    // Near the hillside region's border the surface is the terrain's own
    // triangles.
    const auto spec = biome_island_subterranean_spec(0x1234, IslandBiome::Earth);
    const TerrainSource src{false, spec.seed, IslandBiome::Earth};
    int on_border = 0;
    for (const CaveVertex& v : earth.vertices) {
        // Distance to the nearest side of the region, negative for a vertex outside it: x = 7.9 is
        // 0.1 from the side at 8.
        const float e = std::min(std::min(v.pos.x - spec.region_min_x, spec.region_max_x - v.pos.x),
                                 std::min(v.pos.z - spec.region_min_z, spec.region_max_z - v.pos.z));
        if (e < 0.0f || e > 0.25f) continue;
        EXPECT_NEAR(v.pos.y, terrain_height(src, v.pos.x, v.pos.z), 0.02f);
        ++on_border;
    }
    // Without this count the loop would also pass on a mesh with no vertex near the border.
    EXPECT_GT(on_border, 20);
}

// The hillside cave mouth's name for the generator hands back its mesh unchanged.
TEST(SubterraneanMesh, HillsideCaveMouthMeshIsTheIslandMesh) {
    EXPECT_EQ(cave_digest(generate_hillside_cave_mouth_mesh(0x99, IslandBiome::Fire, 1.0f)),
              cave_digest(generate_island_subterranean_mesh(0x99, IslandBiome::Fire, 1.0f)));
}

TEST(SubterraneanCache, KeysAndStrictRotation) {
    reset_subterranean_cache_for_test();
    // Biome 0 always takes the home seed.
    const CaveMesh* h1 = &cached_island_subterranean_mesh(1, IslandBiome::HomeFjord);
    // Equal addresses show that the same entry came back, not an equal mesh built again.
    EXPECT_EQ(&cached_island_subterranean_mesh(99, IslandBiome::HomeFjord), h1);
    EXPECT_EQ(subterranean_cache_slot_for_test(5, IslandBiome::HomeFjord), 0);
    // Seed 0 and the derived seed share a slot; biomes are separate keys.
    cached_island_subterranean_mesh(0, IslandBiome::Wind);
    EXPECT_EQ(subterranean_cache_slot_for_test(2u * 977u + 0x7E860001u, IslandBiome::Wind), 1);
    // A hit takes no slot: if this were stored as a new key, Fire would land in 3 and not in 2.
    cached_island_subterranean_mesh(2u * 977u + 0x7E860001u, IslandBiome::Wind);
    cached_island_subterranean_mesh(0, IslandBiome::Fire);
    EXPECT_EQ(subterranean_cache_slot_for_test(0, IslandBiome::Fire), 2);
    // These fill slots 3, 4 and 5, after home, Wind and Fire in 0 to 2, so the cache is now full
    // at six.
    for (uint64_t s : {11u, 12u, 13u}) cached_island_subterranean_mesh(s, IslandBiome::Earth);
    EXPECT_EQ(subterranean_cache_slot_for_test(13, IslandBiome::Earth), 5);
    // The seventh key evicts slot 0 (the first), whose key then comes back in slot 1.
    cached_island_subterranean_mesh(14, IslandBiome::Earth);
    EXPECT_EQ(subterranean_cache_slot_for_test(14, IslandBiome::Earth), 0);
    EXPECT_EQ(subterranean_cache_slot_for_test(1, IslandBiome::HomeFjord), -1);
    cached_island_subterranean_mesh(1, IslandBiome::HomeFjord);
    // The rotation goes on after the slot it filled last, so home lands in 1 and not in its old 0,
    // which pushes Wind out.
    EXPECT_EQ(subterranean_cache_slot_for_test(1, IslandBiome::HomeFjord), 1);
    EXPECT_EQ(subterranean_cache_slot_for_test(0, IslandBiome::Wind), -1);
    reset_subterranean_cache_for_test();
}

}  // namespace
}  // namespace tw
