/*
 * Checks the support floor and ceiling at hand-picked points, mostly just inside and just outside
 * the limit where one branch gives way to another. Nearly all queries go through one wrapper that
 * fills in quiet defaults, so a test names just the lift, pit, flood or building list it is about.
 * The building tests compare the result with a base floor worked out separately, and the last test
 * compares the ship-aware entry point with the raw one.
 */
#include "shared/scene/support_floor.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "shared/world/building_settlement.h"
#include "shared/collision/building_support.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/structure_records.h"
#include "shared/scene/arena_floor.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

// Takes the point as x, y, z, while the function underneath wants x, z, y; the swap happens here.
// The order of the trailing bytes is lift, then the building list, then pit and flood.
float raw(ArenaId a, float x, float y, float z, float* c = nullptr, uint8_t lift = 0,
          const std::vector<DestructibleBuildingNet>* b = nullptr, uint8_t pit = 0, uint8_t flood = 0,
          IslandBiome biome = IslandBiome::HomeFjord, uint64_t seed = 0) {
    return arena_support_floor_y_raw_ext(a, biome, seed, x, z, y, c, lift, b, pit, flood);
}

TEST(SupportFloor, CeilingsByArenaAndNullPointer) {
    struct Case { ArenaId arena; float ceiling; };
    for (const Case& c : {Case{ArenaId::DungeonWind, 1000.0f}, Case{ArenaId::DungeonEarth, 5.2f},
                          Case{ArenaId::DungeonFire, 5.2f}, Case{ArenaId::DungeonAether, 5.2f},
                          Case{ArenaId::EmptyCryptCell, 4.0f}, Case{ArenaId::PersonalCrypt, 4.7f},
                          Case{ArenaId::TempleCourtyard, 1000.0f}}) {
        float ceil = 0.0f;
        // Asking for the ceiling must not change the floor, so the same point is queried with and
        // without the pointer.
        EXPECT_EQ(raw(c.arena, 0.5f, 0.0f, 0.5f, &ceil), raw(c.arena, 0.5f, 0.0f, 0.5f));
        EXPECT_EQ(ceil, c.ceiling) << static_cast<int>(c.arena);
    }
    // Every hub and island branch gives the same floor with or without a ceiling.
    for (const auto& p : {std::array<float, 3>{-72.0f, -9.5f, 32.0f}, {68.0f, 15.1f, 5.0f}, {60.0f, 15.0f, 2.0f},
                          {-10.0f, 58.0f, 1.0f}, {-60.0f, 30.0f, 2.0f}, {20.0f, -20.0f, 5.0f}}) {
        float ceil = 0.0f;
        // The points are stored as x, z, height, hence the indices 0, 2, 1.
        EXPECT_EQ(raw(ArenaId::GraveyardHub, p[0], p[2], p[1], &ceil, 0, nullptr, 0, 255),
                  raw(ArenaId::GraveyardHub, p[0], p[2], p[1], nullptr, 0, nullptr, 0, 255));
    }
}

TEST(SupportFloor, HubLiftRampsAndPitCovers) {
    // The body stands at 32.0 in both calls: lift 255 gives a floor of 30.8 beneath it, lift 0 one
    // of 34.0 above it.
    EXPECT_FLOAT_EQ(raw(ArenaId::GraveyardHub, -72.0f, 32.0f, -9.5f, nullptr, 255), 30.8f);
    EXPECT_FLOAT_EQ(raw(ArenaId::GraveyardHub, -72.0f, 32.0f, -9.5f, nullptr, 0), 34.0f);
    EXPECT_NE(raw(ArenaId::GraveyardHub, -72.0f, 29.2f, -9.5f, nullptr, 255), 30.8f);  // below the lift band

    EXPECT_FLOAT_EQ(raw(ArenaId::GraveyardHub, 68.0f, 5.0f, 15.1f, nullptr, 0, nullptr, 0, 255), 6.2f);
    EXPECT_FLOAT_EQ(raw(ArenaId::GraveyardHub, 68.0f, 5.0f, 9.8f, nullptr, 0, nullptr, 0, 255), 6.4f);
    EXPECT_NE(raw(ArenaId::GraveyardHub, 68.0f, 5.0f, 15.1f, nullptr, 0, nullptr, 0, 194), 6.2f);

    // The pit byte switches between 127 and 128: up to the first the floor at this point is 2.6,
    // from the second it is something else.
    EXPECT_EQ(raw(ArenaId::GraveyardHub, 60.0f, 2.0f, 15.0f, nullptr, 0, nullptr, 127), 2.6f);
    EXPECT_NE(raw(ArenaId::GraveyardHub, 60.0f, 2.0f, 15.0f, nullptr, 0, nullptr, 128), 2.6f);
}

TEST(SupportFloor, HubBuildings) {
    // No live buildings: the fixed tavern's upper floor holds a body on it.
    const float upper = 0.8f + 3.3f;
    // The body is 0.2 above the upper floor, at 4.3 over 4.1.
    EXPECT_FLOAT_EQ(raw(ArenaId::GraveyardHub, -12.0f, upper + 0.2f, 56.5f), upper);
    // One live building anywhere: the fixed specs are never consulted.
    std::vector<DestructibleBuildingNet> far(1);
    far[0].kind = 241;
    far[0].position = {200.0f, 0.0f, 200.0f};
    far[0].half_extents = {3, 2, 3};
    far[0].destructible_value = 0xFFFFFFFFu;
    far[0].destructible_byte = 255;
    // The building is far from the queried point, so the lower floor comes from the list not being
    // empty and not from the building's own shape.
    EXPECT_LT(raw(ArenaId::GraveyardHub, -12.0f, upper + 0.2f, 56.5f, nullptr, 0, &far), upper);
}

TEST(SupportFloor, BiomeIslandThroatAndTerrain) {
    const IslandBiome biome = IslandBiome::Earth;
    const IslandBiomeConfig& cfg = island_biome_config(biome);
    const uint64_t seed = 0;
    const float h = sample_island_height(seed, biome, 0.0f, cfg.trail_start_z);
    const float x = 0.0f, z = cfg.trail_start_z - 3.0f;  // 3 m down the straight leg
    float ceil = 0.0f;
    // The body may be up to 3.7 above the trail height and still get h as its floor, with the
    // ceiling at h + 3.8. At h + 3.8 itself the branch no longer applies, while 40 below it still
    // does.
    EXPECT_EQ(raw(ArenaId::BiomeIsland, x, h + 3.7f, z, &ceil, 0, nullptr, 0, 0, biome, seed), h);
    EXPECT_FLOAT_EQ(ceil, h + 3.8f);
    EXPECT_EQ(raw(ArenaId::BiomeIsland, x, h - 40.0f, z, nullptr, 0, nullptr, 0, 0, biome, seed), h);
    EXPECT_NE(raw(ArenaId::BiomeIsland, x, h + 3.8f, z, nullptr, 0, nullptr, 0, 0, biome, seed), h);
    // Eleven points along z = 230, where the floor may go down to the sea clamp but not under it.
    for (float px = -250.0f; px <= 250.0f; px += 50.0f) {
        EXPECT_GE(raw(ArenaId::BiomeIsland, px, 0.0f, 230.0f, nullptr, 0, nullptr, 0, 0, biome, seed), kSeaFloorClamp);
    }
}

// The same gap of 0.05 is decided differently by arena: the hub keeps its base floor, the biome
// island takes the building's floor. The body stands 0.01 above the building's floor both times,
// so its height is not what makes the difference.
TEST(SupportFloor, BuildingMarginHubVersusIsland) {
    // A live building whose floor lies exactly 0.05 above the base floor.
    std::vector<DestructibleBuildingNet> one(1);
    DestructibleBuildingNet& b = one[0];
    b.kind = 241;
    b.half_extents = {3.0f, 2.0f, 2.6f};
    b.destructible_value = 0xFFFFFFFFu;
    b.destructible_byte = 255;
    const float px = 40.0f, pz = -40.0f;
    const float base = support_floor_y(px, pz, 50.0f, nullptr, true);
    b.position = {px, base + 0.05f, pz};
    EXPECT_EQ(raw(ArenaId::GraveyardHub, px, base + 0.06f, pz, nullptr, 0, &one), base);

    const IslandBiome biome = IslandBiome::Wind;
    const float ground = arena_floor_height_ext(ArenaId::BiomeIsland, biome, 0, 60.0f, -20.0f);
    b.position = {60.0f, ground + 0.05f, -20.0f};
    EXPECT_FLOAT_EQ(raw(ArenaId::BiomeIsland, 60.0f, ground + 0.06f, -20.0f, nullptr, 0, &one, 0, 0, biome, 0),
                    ground + 0.05f);
}

// Records with NaN, infinite or huge fields must not leak into the result: floor and ceiling stay
// finite in both arenas, and on the hub the floor is exactly the one without buildings.
TEST(SupportFloor, HostileLiveBuildingRecords) {
    std::vector<DestructibleBuildingNet> bad(3);
    bad[0].position = {std::nanf(""), 0.0f, 0.0f};
    bad[1].half_extents = {1e30f, 1e30f, 1e30f};
    bad[1].position = {5.0f, -50.0f, 5.0f};
    bad[2].half_extents = {std::nanf(""), 2.0f, 2.0f};
    bad[2].yaw = std::numeric_limits<float>::infinity();
    for (DestructibleBuildingNet& b : bad) {
        b.kind = 100;
        b.destructible_value = 0xFFFFFFFFu;
        b.destructible_byte = 255;
    }
    const float base = support_floor_y(5.0f, 5.0f, 30.0f, nullptr, true);
    for (IslandBiome biome : {IslandBiome::HomeFjord, IslandBiome::Earth}) {
        const ArenaId arena = biome == IslandBiome::HomeFjord ? ArenaId::GraveyardHub : ArenaId::BiomeIsland;
        float ceil = 0.0f;
        const float f = raw(arena, 5.0f, 30.0f, 5.0f, &ceil, 0, &bad, 0, 0, biome, 0);
        EXPECT_TRUE(std::isfinite(f));
        EXPECT_TRUE(std::isfinite(ceil));
        if (arena == ArenaId::GraveyardHub) { EXPECT_EQ(f, base); }
    }
}

TEST(SupportFloor, ShipAwareFloorWithoutShipsIsTheRawFloor) {
    const std::vector<ShipState> none;
    for (const auto& p : {std::array<float, 3>{-10.0f, 58.0f, 4.5f}, {68.0f, 24.0f, 3.0f}, {30.0f, 30.0f, 20.0f}}) {
        float c1 = 0.0f, c2 = 0.0f;
        // An empty ship list must give the raw floor and ceiling exactly. This entry point takes
        // x, z, y, so the stored triple goes in unswapped here and swapped in the wrapper call.
        EXPECT_EQ(arena_support_floor_y_ext(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, p[0], p[1], p[2], &c1, 0,
                                            nullptr, 0, 0, &none),
                  raw(ArenaId::GraveyardHub, p[0], p[2], p[1], &c2));
        EXPECT_EQ(c1, c2);
    }
}

}  // namespace
}  // namespace tw
