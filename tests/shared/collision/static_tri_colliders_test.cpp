/*
 * Casts segments against the fixed triangle colliders of several arenas and checks whether they
 * hit, where, and with which normal. A hit comes back as a fraction t of the segment, so the tests
 * turn it into a position with from + (to - from) * t. The arena picks the geometry, the biome
 * matters on the biome island, and the pit value moves the hub's covers. The last test holds hub
 * results to exact bits.
 */
#include "shared/collision/static_tri_colliders.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "golden_util.h"


namespace tw {
namespace {

TEST(StaticTriColliders, ArenasAndMisses) {
    // Impossible start values show whether a miss writes its outputs; they are shared by the four
    // misses below and must be checked before the first hit overwrites them.
    float t = -1.0f;
    Vec3 n{9, 9, 9};
    // Arenas without fixed triangle colliders, and a segment that touches nothing.
    for (const ArenaId a : {ArenaId::TempleCourtyard, ArenaId::OpenOcean, ArenaId::DungeonFire}) {
        EXPECT_FALSE(raycast_static_tri_colliders(a, {68, 10, 24}, {68, -5, 24}, t, &n, false, IslandBiome::HomeFjord, 0));
    }
    EXPECT_FALSE(raycast_static_tri_colliders(ArenaId::GraveyardHub, {300, 50, 300}, {310, 50, 300}, t, &n, false,
                                              IslandBiome::HomeFjord, 0));
    EXPECT_EQ(t, -1.0f);
    EXPECT_EQ(n, (Vec3{9, 9, 9}));
    // Biome 7 on the biome island casts against the home-fjord harbour dock at z 0.
    EXPECT_TRUE(raycast_static_tri_colliders(ArenaId::BiomeIsland, {0, 5, 0}, {0, -5, 0}, t, &n, false,
                                             static_cast<IslandBiome>(7), 0));
    // The segment drops 10 m from y 5, so the height is 5 - 10t; a dock top at 0.65 means t near
    // 0.435.
    EXPECT_NEAR(5.0f - 10.0f * t, 0.65f, 0.0075f);
    // The same cast at z 116 misses for biome 7 but hits for Earth, which shows that the
    // out-of-range biome does not end up with Earth's colliders.
    EXPECT_FALSE(raycast_static_tri_colliders(ArenaId::BiomeIsland, {0, 5, 116}, {0, -5, 116}, t, &n, false,
                                              static_cast<IslandBiome>(7), 0));
    EXPECT_TRUE(raycast_static_tri_colliders(ArenaId::BiomeIsland, {0, 5, 116}, {0, -5, 116}, t, &n, false,
                                             IslandBiome::Earth, 0));
    // Whale belly: down onto the stomach floor.
    ASSERT_TRUE(raycast_static_tri_colliders(ArenaId::WhaleBelly, {0, 0, 0}, {0, -10, 0}, t, &n, false,
                                             IslandBiome::HomeFjord, 0));
    // The cast runs from y 0 to -10, so t 0.24 puts the stomach floor at y -2.4.
    EXPECT_NEAR(t, 0.24f, 1e-5f);
    EXPECT_NEAR(n.y, 1.0f, 1e-6f);
}

TEST(StaticTriColliders, PitCovers) {
    // A pit value of 0 is closed, 128 half open, and 255 leaves the covers out. A hit_y of -999
    // marks a row whose exact height and normal are not compared.
    struct Case { const char* name; Vec3 from, to; bool walls_only; uint8_t pit; bool hit; float hit_y; Vec3 n; };
    // The half-open centres lie 10.364 either side of z 24. The first cover still stops a cast at
    // z 16.9, while one at 17.2 falls through the gap to the pit floor.
    const Case cases[] = {
        {"covers left out: pit floor", {64, 10, 17.2f}, {64, -5, 17.2f}, false, 255, true, -1.6f, {0, 1, 0}},
        {"closed: cover top at 2.6", {64, 10, 17.2f}, {64, -5, 17.2f}, false, 0, true, 2.6f, {0, 1, 0}},
        {"half open: second cover centred at 34.364", {64, 10, 32.0f}, {64, -5, 32.0f}, false, 128, true, 2.38f, {0, 1, 0}},
        {"half open: first cover centred at 13.636", {64, 10, 16.9f}, {64, -5, 16.9f}, false, 128, true, 2.38f, {0, 1, 0}},
        {"half open: gap between covers", {64, 10, 17.2f}, {64, -5, 17.2f}, false, 128, true, -1.6f, {0, 1, 0}},
        {"walls only passes a cover top", {64, 10, 17.0f}, {64, -5, 17.0f}, true, 0, true, -999, {0, 0, 0}},
        {"horizontal into a cover's edge", {50, 2.5f, 17.2f}, {66, 2.5f, 17.2f}, true, 0, true, 2.5f, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        float t = -1.0f;
        Vec3 n{};
        ASSERT_EQ(raycast_static_tri_colliders(ArenaId::GraveyardHub, c.from, c.to, t, &n, c.walls_only,
                                               IslandBiome::HomeFjord, c.pit),
                  c.hit)
            << c.name;
        // For the closed cover the segment falls 15 m from y 10, so a top at 2.6 is t = 7.4 / 15,
        // about 0.493.
        const Vec3 p = c.from + (c.to - c.from) * t;
        if (c.hit_y > -900.0f) {
            EXPECT_NEAR(p.y, c.hit_y, 1e-3f) << c.name;
            EXPECT_NEAR(n.x, c.n.x, 1e-5f) << c.name;
            EXPECT_NEAR(n.y, c.n.y, 1e-5f) << c.name;
        } else {
            // Something below still has to be hit, since the row expects a hit; a height under 2.0
            // rules out the cover top at 2.6.
            EXPECT_LT(p.y, 2.0f) << c.name;  // went through the cover
        }
    }
}

TEST(StaticTriColliders, GoldenHubCasts) {
    struct Case { const char* name; Vec3 from, to; bool walls_only; uint32_t t_bits; };
    const Case cases[] = {
        {"camera at the west ramp", {68, 20, 24}, {40.75f, 3, 24}, false, 0x3f723ca0},
        {"across the arena into the podium", {68, 4, 24}, {68, 4, -10}, true, 0x3ed25f45},
        {"down onto dock 1", {4.4f, 5, 70}, {4.4f, -5, 70}, false, 0x3eeb0488},
        {"into the cove wreck", {-60, 2, 52.6f}, {-100, 2, 52.6f}, false, 0x3ed0fea9},
        {"along the tribune", {40, 7, 44}, {100, 7, 44}, true, 0x3e04be89},
    };
    for (const Case& c : cases) {
        float t = -1.0f;
        Vec3 n{};
        ASSERT_TRUE(raycast_static_tri_colliders(ArenaId::GraveyardHub, c.from, c.to, t, &n, c.walls_only,
                                                 IslandBiome::HomeFjord, 0))
            << c.name;
        // Equality of bits leaves no tolerance, so even a reordered float calculation that rounds
        // differently fails here.
        EXPECT_EQ(testing::bits(t), c.t_bits) << c.name;
        EXPECT_NEAR(length(n), 1.0f, 1e-5f) << c.name;
        // The normal must not point along the cast: it faces back towards the start, whichever way
        // the triangle is wound.
        EXPECT_LE(dot(n, c.to - c.from), 0.0f) << c.name;
    }
}

}  // namespace
}  // namespace tw
