/*
 * Pins the heights that the sea-floor queries return, from the home harbour out past the charted
 * islands to the deep sea, and then in the other arenas. Expected values come from three sources:
 * literals, the same terrain or noise functions called directly, and stored bit patterns. Where a
 * result must be reproduced exactly the comparison is on float bits; a tolerance appears where
 * blending or ramp arithmetic may round. Seed 0 is used for most ocean queries and must act as the
 * default ocean seed.
 */
#include "shared/scene/ocean_floor.h"

#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "shared/world/great_isle.h"
#include "shared/scene/sea_deps.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"
#include "support/same_bits.h"

namespace tw {
namespace {

using ::tw::testing::bits;

// Takes coordinates relative to the island centre, not world ones, and samples through the 2 m
// lattice. Calling sample_island_height directly at the same point could differ between lattice
// nodes, which would break the bit comparison that uses this.
float island_lattice(const SeaIsland& s, float lx, float lz) {
    return sample_lattice_2m([&](float x, float z) { return sample_island_height(s.seed, s.biome, x, z); }, lx, lz);
}

TEST(OceanFloor, FixedShelves) {
    EXPECT_EQ(kOceanFixedShelves[0].center_x, -6.0f);
    EXPECT_EQ(kOceanFixedShelves[0].center_z, -14.0f);
    EXPECT_EQ(kOceanFixedShelves[0].radius, 162.0f);
    const ChartedSeaIslands isles = charted_sea_islands(0);
    // Shelf 0 is the home shelf, so charted island i sits at shelf i + 1. Reordering either list
    // breaks this pairing.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(kOceanFixedShelves[i + 1].center_x, isles[i].pos.x);
        EXPECT_EQ(kOceanFixedShelves[i + 1].center_z, isles[i].pos.z);
        EXPECT_EQ(kOceanFixedShelves[i + 1].radius, 0.92f * isles[i].radius);
        EXPECT_EQ(kOceanFixedShelves[i + 1].band, 44.0f);
    }
}

TEST(OceanBathymetry, DefaultSeedAndHomeShelf) {
    for (const auto& p : {std::pair{0.0f, 0.0f}, {240.0f, 10.0f}, {300.0f, -20.0f}, {3120.0f, 5.0f},
                          {5000.0f, 5000.0f}, {-1500.0f, -2400.0f}}) {
        EXPECT_EQ(bits(ocean_bathymetry_height(p.first, p.second, 0)),
                  bits(ocean_bathymetry_height(p.first, p.second, kDefaultOceanSeed)));
    }
    // At 205 m the home shelf is the support floor itself.
    EXPECT_EQ(ocean_bathymetry_height(205.0f, 0.0f, 0), sea_dep::support_floor_y(205.0f, 0.0f, 0.0f, nullptr, false));
    // At 355 m the deep blend is complete.
    const float a = detail::fbm4_det(355.0f * 0.013f, 0.0f, kDefaultOceanSeed ^ 0x126BEEFull);
    // With the blend complete only noise around a base depth is left: a noise value of 0.5 gives
    // exactly -41.5, and 0.6 gives -40.82.
    EXPECT_NEAR(ocean_bathymetry_height(355.0f, 0.0f, 0), (a - 0.5f) * 6.8f - 41.5f, 1e-5f);
    // The harbour details come first.
    EXPECT_FLOAT_EQ(ocean_bathymetry_height(4.0f, 70.0f, 0), 0.41f);
    EXPECT_EQ(ocean_bathymetry_height(4.0f, 80.0f, 0), 0.02f);
    EXPECT_EQ(ocean_bathymetry_height(1.6f, 78.0f, 0), 0.01f);
    EXPECT_EQ(ocean_bathymetry_height(-70.0f, 32.0f, 0), 0.8f);
}

TEST(OceanBathymetry, IslandShelvesAndDeepSea) {
    const SeaIsland wind = charted_sea_islands(0)[1];
    const float r = wind.radius;
    // 10 m outside the radius: the island's own lattice terrain.
    EXPECT_EQ(bits(ocean_bathymetry_height(wind.pos.x + r + 10, wind.pos.z, 0)),
              bits(island_lattice(wind, r + 10, 0)));
    // 100 m outside: most of the way towards -41.5.
    const float blend = ocean_bathymetry_height(wind.pos.x + r + 100, wind.pos.z, 0);
    EXPECT_LT(blend, -30.0f);
    EXPECT_GT(blend, -46.0f);
    // The pier points at the origin.
    EXPECT_EQ(ocean_bathymetry_height(wind.pos.x - (r + 1), wind.pos.z + 1.0f, 0), 0.3f);
    // The two probes lie 1 m either side of the pier's axis, and this one goes through the
    // walkable-floor query, so both functions have to know the pier.
    EXPECT_EQ(ocean_floor_height(wind.pos.x - (r + 1), wind.pos.z - 1.0f, 0), 0.3f);
    // Deep sea stays within its clamp everywhere, including absurd inputs.
    for (int i = 0; i < 200; ++i) {
        const float d = ocean_bathymetry_height(5000.0f + i * 37.3f, -7000.0f + i * 11.1f, 99);
        EXPECT_GE(d, -45.5f);
        EXPECT_LE(d, -31.5f);
    }
    // A NaN result would fail both bounds, since comparisons with NaN are false, so these inputs
    // also prove that the noise never leaks one.
    for (float big : {1e30f, -1e30f, INFINITY}) {
        const float d = ocean_bathymetry_height(big, 3.0f, 0);
        EXPECT_GE(d, -45.5f);
        EXPECT_LE(d, -31.5f);
    }
    // Golden of the deep sea (no dependency on any terrain).
    const float xs[] = {5000, -6200.5f, 12345.25f, 777, -9000};
    const float zs[] = {5000, 3100, -4321.75f, 9001, -9000};
    // Float bit patterns, roughly -41.1 for the first and -42.6 for the last. Any change to the
    // noise or its rounding shows up here.
    const uint32_t golden[] = {0xC22487E0u, 0xC21FCB6Eu, 0xC2238F98u, 0xC224A02Bu, 0xC22A62EAu};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bits(ocean_bathymetry_height(xs[i], zs[i], 0)), golden[i]) << i;
    }
}

TEST(OceanFloor, WalkableFloorAndSeabed) {
    // The walkable floor stops at -0.65 although the bathymetry at this same point is about -41.1;
    // the seabed query below gives -12 there.
    EXPECT_EQ(ocean_floor_height(5000.0f, 5000.0f, 0), -0.65f);
    EXPECT_FLOAT_EQ(ocean_floor_height(4.0f, 70.0f, 0), 0.41f);
    const SeaIsland wind = charted_sea_islands(0)[1];
    const float inland = sample_island_height(wind.seed, wind.biome, 10.0f, -20.0f);
    // The terrain must rise above the -0.65 floor, or the next equality could not tell island
    // ground from open water.
    ASSERT_GT(inland, -0.65f);
    EXPECT_EQ(ocean_floor_height(wind.pos.x + 10.0f, wind.pos.z - 20.0f, 0), inland);
    EXPECT_EQ(ocean_seabed_height(5000.0f, 5000.0f), -12.0f);
    EXPECT_EQ(ocean_seabed_height(wind.pos.x + 10.0f, wind.pos.z - 20.0f), inland);
}

TEST(OceanBathymetry, ArenaForms) {
    // Starts at a value no query should return, so a ceiling left unwritten is noticed. 1000 is
    // what comes back with nothing overhead.
    float ceiling = -5.0f;
    EXPECT_EQ(bits(ocean_bathymetry_height(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, 6000, 100, 0, nullptr,
                                           &ceiling)),
              bits(ocean_bathymetry_height(6000, 100, 0)));
    EXPECT_EQ(ceiling, 1000.0f);

    // Biome island: dock planks and the waterfall cavern's ceilings.
    const float b = island_biome_config(IslandBiome::Earth).trail_end_z;
    EXPECT_EQ(ocean_bathymetry_height(ArenaId::BiomeIsland, IslandBiome::Earth, 5, 1.0f, b, 0.0f, nullptr, nullptr),
              0.65f);
    struct Ceil { float x, y, z, want; IslandBiome biome; };
    // The height matters as well as the place: at (-80, 18) a query from y = 5 finds the ceiling
    // at 13.5, while one from y = 15 is already above it and gets 1000. The same spot in another
    // biome has no cavern.
    const Ceil ceils[] = {
        {-80, 5, 18, 13.5f, IslandBiome::Earth}, {-80, 5, 24, 6.2f, IslandBiome::Earth},
        {-80, 5, 30, 13.5f, IslandBiome::Earth}, {-80, 5, 40, 1000, IslandBiome::Earth},
        {-60, 5, 18, 6.2f, IslandBiome::Earth},  {-65, 5, 18, 13.5f, IslandBiome::Earth},
        {-80, 15, 18, 1000, IslandBiome::Earth}, {-80, 5, 18, 1000, IslandBiome::HomeFjord},
    };
    for (const Ceil& c : ceils) {
        float got = -1.0f;
        // The arena form takes x, z and then y, unlike the x, y, z order of the table's fields.
        const float f = ocean_bathymetry_height(ArenaId::BiomeIsland, c.biome, 5, c.x, c.z, c.y, nullptr, &got);
        EXPECT_EQ(got, c.want) << c.x << " " << c.z;
        // The cavern changes only the ceiling; the floor stays the plain lattice terrain.
        EXPECT_EQ(bits(f), bits(sample_lattice_2m(
                               [&](float x, float z) { return sample_island_height(5, c.biome, x, z); }, c.x, c.z)));
    }

    // Hub: stair, ramps, strip and side ramp, then the far field.
    struct Hub { float x, y, z, want; };
    // The first three rows descend a stair by 0.3 per metre of z. The query height of 9 is below
    // all three treads, so the stair is still found from slightly underneath.
    const Hub hub[] = {
        {10, 9, -8, 10.4f}, {10, 9, -7, 10.1f}, {10, 9, -6, 9.8f},   {4, 0, 70, 0.41f},
        {18, 0, 80, 0.02f}, {1.6f, 0, 78, 0.01f}, {8.325f, 0, 83, 0.735f},
    };
    for (const Hub& h : hub) {
        EXPECT_FLOAT_EQ(ocean_bathymetry_height(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, h.x, h.z, h.y,
                                                nullptr, nullptr),
                        h.want)
            << h.x << " " << h.z;
    }
    EXPECT_NEAR(ocean_bathymetry_height(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 300, 0, 0, nullptr, nullptr),
                -24.0f, 1e-5f);
    // Below -1.8 the ramps are not there.
    EXPECT_NE(ocean_bathymetry_height(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 4, 70, -2.0f, nullptr, nullptr),
              0.41f);
}

TEST(ReefWreck, StairsGangplankAndHull) {
    const VivudorReefWreckAnchors& a = kVivudorReefWreck;
    EXPECT_EQ(sample_vivudor_reef_wreck_support_y(-68.0f, 6.2f, 59.5f, a), 6.0f);      // landing
    // The tread is 0.35 above the query and still counts as support. From y = 0 it is 2.35 above,
    // out of reach, and the result is -20, the value for no support.
    EXPECT_EQ(sample_vivudor_reef_wreck_support_y(-73.1f, 2.0f, 57.2f, a), 2.35f);     // second tread
    EXPECT_EQ(sample_vivudor_reef_wreck_support_y(-73.1f, 0.0f, 57.2f, a), -20.0f);    // too far below it
    VivudorReefWreckAnchors plank_only = a;
    // Moving the origin shifts the hull but not the gangplank, so the next two results cannot come
    // from the deck.
    plank_only.pos = {1000.0f, 0.0f, 1000.0f};  // hull out of the way
    EXPECT_NEAR(sample_vivudor_reef_wreck_support_y(-77.2f, 2.0f, 55.15f, plank_only), 1.85f, 1e-5f);  // half way up
    EXPECT_EQ(sample_vivudor_reef_wreck_support_y(-77.2f, 4.0f, 55.15f, plank_only), -20.0f);  // 2.15 above: off it
    // The hull deck near the wreck origin is found above the water.
    const float deck = sample_vivudor_reef_wreck_support_y(a.pos.x, 4.0f, a.pos.z, a);
    // The bound only separates a deck from the -20 of a miss; it does not fix the deck's height.
    EXPECT_GT(deck, -5.0f);
}

}  // namespace
}  // namespace tw
