#include "shared/scene/arena_floor.h"

#include <gtest/gtest.h>

#include "shared/world/spline.h"

namespace tw {
namespace {

TEST(ArenaFloor, FixedArenaRules) {
    struct Case { const char* name; ArenaId arena; float x, z, want; };
    const Case cases[] = {
        {"temple pit edge is not pit", ArenaId::TempleCourtyard, 0.0f, 9.75f, 0.0f},
        {"temple pit", ArenaId::TempleCourtyard, 0.0f, 9.8f, -10.0f},
        {"temple dais top", ArenaId::TempleCourtyard, 0.5f, -1.0f, 0.42f},
        {"temple dais step", ArenaId::TempleCourtyard, 2.5f, -1.0f, 0.28f},
        {"forest void rim", ArenaId::ForestVoid, 18.15f, 0.0f, 0.0f},
        {"forest void beyond", ArenaId::ForestVoid, 18.2f, 0.0f, -20.0f},
        {"crypt floor", ArenaId::EmptyCryptCell, 0.0f, 3.0f, 0.0f},
        {"crypt tread 1", ArenaId::EmptyCryptCell, 0.0f, 3.2f, 0.18f},
        {"crypt tread 2", ArenaId::EmptyCryptCell, 0.0f, 3.6f, 0.36f},
        {"crypt tread 3", ArenaId::EmptyCryptCell, 0.0f, 4.0f, 0.54f},
        {"personal crypt tread", ArenaId::PersonalCrypt, 1.4f, 7.2f, 0.36f},
        {"wind chasm", ArenaId::DungeonWind, 3.0f, 0.0f, -20.0f},
        {"wind bridge", ArenaId::DungeonWind, 2.0f, 0.0f, 0.0f},
        {"other arena", ArenaId::RaidSanctum, 50.0f, 50.0f, 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(arena_floor_height(c.arena, c.x, c.z), c.want) << c.name;
    // Biome island terrain never falls below the sea clamp.
    for (float x = -200.0f; x <= 200.0f; x += 37.0f) {
        EXPECT_GE(arena_floor_height_ext(ArenaId::BiomeIsland, IslandBiome::Fire, 0, x, 150.0f), kSeaFloorClamp);
    }
}

TEST(ArenaFloor, HomeIslandLayers) {
    // A plan position the spiral tunnel passes twice.
    procgen::TunnelLayerHit hits[procgen::kMaxTunnelLayerHits];
    float px = 0, pz = 0;
    bool found = false;
    for (float x = -35.0f; x <= 0.0f && !found; x += 0.5f) {
        for (float z = 5.0f; z <= 45.0f && !found; z += 0.5f) {
            if (procgen::forest_spiral_tunnel_spline().collect_xz_branches(x, z, 3.5f, 4.35f, hits) == 2 &&
                hits[0].plan_distance < 2.6f && hits[1].plan_distance < 2.6f &&
                std::fabs(hits[0].floor_y - hits[1].floor_y) > 6.0f) {
                px = x;
                pz = z;
                found = true;
            }
        }
    }
    ASSERT_TRUE(found);
    procgen::forest_spiral_tunnel_spline().collect_xz_branches(px, pz, 3.5f, 4.35f, hits);
    const float upper = std::max(hits[0].floor_y, hits[1].floor_y);
    const float lower = std::min(hits[0].floor_y, hits[1].floor_y);
    float ceil_up = 0, ceil_low = 0;
    EXPECT_EQ(support_floor_y(px, upper + 0.1f, pz, &ceil_up, true), upper);
    EXPECT_EQ(support_floor_y(px, lower + 0.1f, pz, &ceil_low, true), lower);
    EXPECT_NE(ceil_up, ceil_low);
    EXPECT_GT(ceil_low, lower);

    // Deep below the terrain, away from tunnels and caverns: the terrain, open above.
    float ceil = 0;
    const float t = support_floor_y(60.0f, -60.0f, -60.0f, &ceil, true);
    EXPECT_EQ(t, std::max(starter_lattice_height(60.0f, -60.0f), kSeaFloorClamp));
    EXPECT_EQ(ceil, kOpenCeiling);

    // Open water: clamped to the sea surface only when asked.
    const float raw = starter_lattice_height(150.0f, 150.0f);
    ASSERT_LT(raw, kSeaFloorClamp);
    EXPECT_EQ(support_floor_y(150.0f, 0.0f, 150.0f, nullptr, true), kSeaFloorClamp);
    EXPECT_EQ(support_floor_y(150.0f, 0.0f, 150.0f, nullptr, false), raw);
}

}  // namespace
}  // namespace tw
