/*
 * Pins the prebuilt hub and dock meshes so that a change in their geometry shows up, and probes
 * their collision grids at known places. A hash over the float bits of the triangles guards each
 * mesh as a whole, while counts, extents and floor heights help to tell what moved. The accessors
 * return references to shared assets, so the cases keep plain pointers to them. A deliberate
 * change of geometry needs its counts, hashes and floor bits updated together.
 */
#include "shared/collision/hub_landmarks.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "golden_util.h"

namespace tw::procgen {
namespace {

// Order counts: the same triangles in another sequence, or -0.0 in place of 0.0, give another
// hash. The flags go in as bits 0 and 1, so a triangle that both collides and is drawn adds 3, and
// one that only collides adds 1.
uint64_t asset_hash(const LandmarkMeshAsset& a) {
    testing::BitHash h;
    for (const LandmarkTri& t : a.tris) {
        h.add(t.p0);
        h.add(t.p1);
        h.add(t.p2);
        h.add(t.normal);
        h.add(t.color);
        h.add(t.material);
        h.add_u32((t.collide ? 1u : 0u) | (t.visible ? 2u : 0u));
    }
    return h.h;
}

TEST(HubLandmarks, CountsAndGoldenBits) {
    // The grid holds fewer triangles than the mesh because those that don't collide stay out of
    // it: 2160 - 1720 = 440 for the hub surface.
    struct Golden { const char* name; const LandmarkMeshAsset* a; size_t tris; size_t grid; float cell; uint64_t hash; };
    const Golden goldens[] = {
        {"hub surface", &hub_surface_landmarks(), 2160, 1720, 2.0f, 0x9d6bbe85fdcffa1eull},
        {"hub cove", &hub_cove_landmarks(), 2277, 2037, 1.5f, 0x9ecf65ed3d976eedull},
        {"biome 0", &biome_island_dock_landmarks(IslandBiome::HomeFjord), 520, 380, 1.5f, 0x6aafb9d872948f9aull},
        {"biome 1", &biome_island_dock_landmarks(IslandBiome::Earth), 920, 680, 1.5f, 0x6738276d0d093d24ull},
        {"biome 2", &biome_island_dock_landmarks(IslandBiome::Wind), 920, 680, 1.5f, 0x2d77dccc89e37f53ull},
        {"biome 3", &biome_island_dock_landmarks(IslandBiome::Fire), 920, 680, 1.5f, 0x652947f3e30e6bfaull},
        {"biome 4", &biome_island_dock_landmarks(IslandBiome::Aether), 920, 680, 1.5f, 0x5a92beab989d47c0ull},
    };
    for (const Golden& g : goldens) {
        EXPECT_EQ(g.a->tris.size(), g.tris) << g.name;
        EXPECT_EQ(g.a->grid.tris.size(), g.grid) << g.name;
        EXPECT_EQ(asset_hash(*g.a), g.hash) << g.name;
        EXPECT_LE(g.a->grid.cell_size, g.cell + 1e-6f) << g.name;
    }
    EXPECT_EQ(&hub_surface_landmarks(), &hub_surface_landmarks());
    // Biome values with no row above must yield the very same object as HomeFjord, not merely an
    // equal mesh.
    EXPECT_EQ(&biome_island_dock_landmarks(static_cast<IslandBiome>(9)),
              &biome_island_dock_landmarks(IslandBiome::HomeFjord));
    EXPECT_EQ(&biome_island_dock_landmarks(static_cast<IslandBiome>(7)),
              &biome_island_dock_landmarks(IslandBiome::HomeFjord));
}

TEST(HubLandmarks, BiomeDockExtents) {
    // Biome 0: only the harbour dock, centred on z 0; biome 1 adds the side
    // jetty at x -61.8 to -56.2.
    const TriColliderGrid& g0 = biome_island_dock_landmarks(IslandBiome::HomeFjord).grid;
    EXPECT_NEAR((g0.min_z + g0.max_z) * 0.5f, 0.0f, 0.05f);
    EXPECT_GT(g0.min_x, -3.0f);
    EXPECT_LT(g0.max_x, 3.0f);
    const TriColliderGrid& g1 = biome_island_dock_landmarks(IslandBiome::Earth).grid;
    // The grid's bounds reach 0.05 past the geometry, hence -61.85 for a jetty edge at -61.8.
    EXPECT_NEAR(g1.min_x, -61.8f - 0.05f, 0.02f);
    float floor = -100.0f;
    ASSERT_TRUE(g1.sample_floor_and_ceiling(-59.0f, 18.0f, 1.0f, 0.48f, floor, nullptr, 0.52f));
    EXPECT_NEAR(floor, 0.85f, 0.0075f);  // a plank top, or the slab 6 mm below in a gap
    // floor still holds about 0.85 from the jetty, too far from 0.65 for a stale value to pass.
    ASSERT_TRUE(g1.sample_floor_and_ceiling(0.0f, 116.0f, 0.8f, 0.48f, floor, nullptr, 0.52f));
    EXPECT_NEAR(floor, 0.65f, 0.0075f);
}

TEST(HubLandmarks, GoldenFloorsAndShrineWalls) {
    const TriColliderGrid& hub = hub_surface_landmarks().grid;
    const TriColliderGrid& cove = hub_cove_landmarks().grid;
    struct Case { const char* name; const TriColliderGrid* g; float x, z, y; float want; float tol; uint32_t bits; };
    const Case cases[] = {
        {"dock 1 mid-slope", &hub, 4.4f, 70.0f, 0.5f, 0.41f, 0.0015f, 0},
        {"dock 1 top", &hub, 4.4f, 65.6f, 0.9f, 0.8f, 0.05f, 0},
        {"dock 2", &hub, 4.0f, 80.0f, 0.1f, 0.02f, 0.0015f, 0},
        {"dock 14", &hub, 9.5f, 87.0f, 1.5f, 1.45f, 0.0015f, 0},
        {"ramp board middle", &hub, 8.35f, 83.5f, 0.8f, 0.74f, 0.01f, 0},
        {"top stone step", &hub, 16.0f, -7.9f, 10.5f, 10.4f, 1e-4f, 0},
        {"shrine roof", &hub, -72.0f, -9.35f, 38.6f, 38.48f, 1e-4f, 0},
        {"cove dock A", &cove, -68.75f, 34.0f, 0.9f, 0.8f, 0.0015f, 0},
        {"cove landing", &cove, -72.55f, 42.7f, 0.9f, 0.8f, 1e-4f, 0},
        {"cove stair block", &cove, -68.0f, 59.5f, 6.1f, 6.0f, 1e-4f, 0},
    };
    // Paired with cases by index, so a row added or moved above needs the same done here; the
    // static_assert notices a wrong length but not a wrong order.
    const uint32_t golden[] = {0x3ed1d2a8, 0x3f412b84, 0x3ca0269b, 0x3fb9a34d, 0x3f3f2923, 0x41266667, 0x4219eb85, 0x3f4cbc0e, 0x3f4ccccd, 0x40c00000};
    static_assert(sizeof(golden) / sizeof(golden[0]) == sizeof(cases) / sizeof(cases[0]));
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        float floor = -1000.0f;
        ASSERT_TRUE(c.g->sample_floor_and_ceiling(c.x, c.z, c.y, 0.48f, floor, nullptr, 0.52f)) << c.name;
        EXPECT_NEAR(floor, c.want, c.tol) << c.name;
        EXPECT_EQ(testing::bits(floor), golden[i]) << c.name;
    }
    // The shrine's walls block a character although the landmark mesh draws nothing there.
    Vec3 p{-74.0f + 0.2f, 34.0f, -9.35f};
    // The capsule starts 0.2 from the wall plane at x -74 with radius 0.34, so p is moved in place
    // by 0.14 to x -73.66.
    hub.resolve_capsule_walls(p, 0.34f, 1.75f, 0.44f, 2, 0.52f);
    EXPECT_NEAR(p.x, -74.0f + 0.34f, 1e-4f);
    for (const LandmarkTri& t : hub_surface_landmarks().tris) {
        if (t.p0.x < -73.9f && t.p0.x > -74.8f && t.p0.y > 34.0f && t.p0.z > -11.7f && t.p0.z < -7.0f) {
            EXPECT_FALSE(t.visible);
        }
    }
}

}  // namespace
}  // namespace tw::procgen
