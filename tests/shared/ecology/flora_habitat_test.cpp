/*
 * Checks is_flora_habitat_clear, which decides whether a plant of one family may stand at a point
 * (x, z) of an arena. The tests pass their own obstacle and exclusion lists and share no state.
 * Tables of points give the expected verdict, and sentinel values in the output variables show
 * whether a call wrote them. The first test covers the road, the dock and the outer limit, the
 * second rocks and exclusion boxes, and the third the refusals that must happen before the ground
 * is sampled.
 */
#include "shared/ecology/flora_habitat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

// Both arenas run through one table, so they must agree on verdict, height and normal at these
// points.
TEST(FloraHabitat, PersonalIslandsAndFortresses) {
    struct Case { float x, z; bool ok; float height; };
    const Case kCases[] = {
        {0, 10, false, 0},      // central road
        {5, 10, true, 0},       {10, 0, true, 3.5f},  {10, -10, true, 6.0f}, {6.9f, 0, true, 0},
        {0, -16, true, 6.0f},   // past the road's end
        {0, 20, false, 0},      // within 6 m of the dock (0, 24)
        {44.1f, 0, false, 0},   // beyond 44 m
    };
    for (const ArenaId arena : {ArenaId::PersonalIsland, ArenaId::GuildFortress}) {
        for (const Case& c : kCases) {
            // -1 is not a height in the table, so an accepted point whose height was not written
            // fails the comparison below.
            float h = -1.0f;
            Vec3 n{};
            const bool ok = is_flora_habitat_clear(arena, IslandBiome::Earth, 0, FloraFamily::Shrub, c.x, c.z, {}, {},
                                                   &h, &n);
            EXPECT_EQ(ok, c.ok) << c.x << "," << c.z;
            if (c.ok) {
                EXPECT_EQ(h, c.height);
                EXPECT_EQ(n, (Vec3{0, 1, 0}));
            }
        }
    }
    // Null outputs are allowed.
    EXPECT_TRUE(is_flora_habitat_clear(ArenaId::PersonalIsland, IslandBiome::Earth, 0, FloraFamily::Herb, 5, 10, {}, {},
                                       nullptr, nullptr));
}

// The rock has radius 1 and the two probes lie 2.04 m and 2.06 m from its centre, so the clearance
// added to the radius must fall between 1.04 and 1.06 m for these four families alike.
TEST(FloraHabitat, RocksAndBoxes) {
    IslandObstacle rock;
    rock.pos = {10, 0, 10};
    rock.radius = 1.0f;
    rock.is_rock = 1;
    // The copy differs from the rock in is_rock alone, so that flag must be what lets a plant
    // stand at the obstacle's very centre.
    IslandObstacle tree = rock;
    tree.is_rock = 0;
    for (const FloraFamily fam : {FloraFamily::Tree, FloraFamily::Shrub, FloraFamily::Reed, FloraFamily::Fungus}) {
        EXPECT_FALSE(is_flora_habitat_clear(ArenaId::PersonalIsland, IslandBiome::Wind, 3, fam, 12.04f, 10, {rock}, {},
                                            nullptr, nullptr));
        EXPECT_TRUE(is_flora_habitat_clear(ArenaId::PersonalIsland, IslandBiome::Wind, 3, fam, 12.06f, 10, {rock}, {},
                                           nullptr, nullptr));
        EXPECT_TRUE(is_flora_habitat_clear(ArenaId::PersonalIsland, IslandBiome::Wind, 3, fam, 10, 10, {tree}, {},
                                           nullptr, nullptr));
    }
    // A box refuses |dx| <= half + margin, bounds included, and leaves outputs alone.
    const FloraExclusionBox box{{20, 0, -20}, {2, 1, 3}, 1.5f};
    float h = -7.0f;
    // The box reaches x = 20 + 2 + 1.5 = 23.5 and z = -20 + 3 + 1.5 = -15.5, so this point lies on
    // both bounds at once.
    EXPECT_FALSE(is_flora_habitat_clear(ArenaId::PersonalIsland, IslandBiome::Wind, 3, FloraFamily::Herb, 23.5f, -15.5f,
                                        {}, {box}, &h, nullptr));
    EXPECT_EQ(h, -7.0f);
    // Being 1 cm outside on x is enough, even though z is still on its bound: a box refuses a
    // point when both axes are within reach.
    EXPECT_TRUE(is_flora_habitat_clear(ArenaId::PersonalIsland, IslandBiome::Wind, 3, FloraFamily::Herb, 23.51f, -15.5f,
                                       {}, {box}, &h, nullptr));
}

// Refusals that come before the ground is sampled leave the height output
// alone; the rest reach the ground sample and write it.
TEST(FloraHabitat, RefusalsBeforeTheGround) {
    struct Case { const char* name; ArenaId arena; uint8_t biome; FloraFamily fam; float x, z; bool reaches_ground; };
    // The three cove rows use one point and change the family alone: the shrub is refused before
    // the ground sample, while the reed and the fungus get as far as sampling.
    const Case kCases[] = {
        {"6.4 m from the landing point", ArenaId::BiomeIsland, 1, FloraFamily::Shrub, 6.4f, -54, false},
        {"on the landing path's bent leg", ArenaId::BiomeIsland, 1, FloraFamily::Shrub, 2.32f, -63.3f, false},
        {"past the island's rim", ArenaId::BiomeIsland, 2, FloraFamily::Herb, 0, 122, false},
        {"near the trail's far end", ArenaId::BiomeIsland, 3, FloraFamily::Herb, 14, 126, false},
        {"on the trail", ArenaId::BiomeIsland, 4, FloraFamily::Herb, 0, 20, false},
        {"open ground", ArenaId::BiomeIsland, 4, FloraFamily::Herb, 40, 20, true},
        {"home island, landing", ArenaId::GraveyardHub, 0, FloraFamily::Herb, -6, 32, false},
        {"home island, out of bounds", ArenaId::GraveyardHub, 0, FloraFamily::Herb, 0, 213, false},
        {"home island, first rectangle", ArenaId::GraveyardHub, 0, FloraFamily::Herb, -92.5f, -44, false},
        {"home island, second rectangle", ArenaId::GraveyardHub, 0, FloraFamily::Herb, 35, 21, false},
        {"home island, third rectangle", ArenaId::GraveyardHub, 0, FloraFamily::Herb, -29, 68, false},
        {"pirates' cove, shrub", ArenaId::GraveyardHub, 0, FloraFamily::Shrub, -100, 30, false},
        {"pirates' cove, reed", ArenaId::GraveyardHub, 0, FloraFamily::Reed, -100, 30, true},
        {"pirates' cove, fungus", ArenaId::GraveyardHub, 0, FloraFamily::Fungus, -100, 30, true},
        {"biome 0 on a biome island arena", ArenaId::BiomeIsland, 0, FloraFamily::Herb, 100, -100, true},
    };
    for (const Case& c : kCases) {
        float h = -1234.0f;
        // A unit normal cannot have a component of 9, so a changed n.x proves that the normal was
        // written.
        Vec3 n{9, 9, 9};
        const bool ok = is_flora_habitat_clear(c.arena, static_cast<IslandBiome>(c.biome), 0, c.fam, c.x, c.z, {}, {},
                                               &h, &n);
        if (!c.reaches_ground) {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(h, -1234.0f) << c.name;
        } else {
            // The verdict is left unchecked here, because a point that reaches the ground sample
            // can still be refused by it.
            EXPECT_NE(h, -1234.0f) << c.name;
            EXPECT_NE(n.x, 9.0f) << c.name;
        }
    }
}

}  // namespace
}  // namespace tw
