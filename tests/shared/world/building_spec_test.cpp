/*
 * Checks how the maker functions turn building records and plain parameters into a BuildingSpec.
 * Personal-island templates are called directly, while destructible buildings go through a record
 * from net_of, whose template number chooses the path together with the arena and biome. The
 * settlement cases compare the record path with a direct maker call, so both must derive the
 * variant seed in the same way. The last test sends unusable sizes and angles through the record
 * path and expects finite, bounded results.
 */
#include "shared/world/building_spec.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tw::procgen {
namespace {

// Fills the remaining fields with recognisable values, so an expected result can be traced to its
// source. For example, id 77 and spec_kind 33 reappear in the generic variant seed, and 51 / 255
// is the 0.2 expected as weathering.
DestructibleBuildingNet net_of(uint8_t kind, uint8_t material, uint8_t flags) {
    DestructibleBuildingNet n;
    n.id = 77;
    n.spec_kind = 33;
    n.kind = kind;
    n.material = material;
    n.flags = flags;
    n.position = {12, 3, -4};
    n.half_extents = {1.0f, 1.0f, 5.0f};
    n.yaw = 0.7f;
    n.destructible_value = 0xABCDEF01u;
    n.destructible_word = 640;
    n.destructible_byte = 255;
    n.layout_fraction = 51;
    n.hit_points = 1500;
    return n;
}

TEST(BuildingSpecMakers, PersonalKinds) {
    const BuildingSpec last = make_personal_island_building_spec(40, false, false, {}, {1, 1, 1}, 0, 0, 3, 0);
    EXPECT_EQ(last.style, 13);
    EXPECT_EQ(last.storeys, 2);
    EXPECT_EQ(last.half_width, 3.65f);
    // Small sizes still give the minimum footprint and storey height.
    const BuildingSpec small = make_personal_island_building_spec(12, true, true, {}, {0.2f, 0.3f, 0.1f}, 0.5f, 1, 9, 0.4f);
    EXPECT_EQ(small.half_width, 1.85f);
    EXPECT_EQ(small.half_depth, 1.85f);
    EXPECT_EQ(small.storey_height, 3.25f);
    EXPECT_EQ(small.wall_style, 2);
    EXPECT_EQ(small.condition, 0);
    // Template 12 and the eighth argument, 9, give 153 + 636 + 900 = 1689.
    EXPECT_EQ(small.variant_seed, 9u * 17u + 12u * 53u + 900u);
    const BuildingSpec six = make_personal_island_building_spec(6, false, false, {}, {2, 2, 2}, 0, 0, 1, 0);
    EXPECT_EQ(six.wall_style, 3);
    EXPECT_EQ(make_personal_island_building_spec(2, false, false, {}, {2, 2, 2}, 0, 0, 1, 0).jetty, 0.22f);
}

TEST(BuildingSpecMakers, DestructibleTemplates) {
    // Template 0 is the personal stall, not the tavern; the tavern is 240.
    EXPECT_EQ(make_destructible_building_spec(net_of(0, 0, 0), ArenaId::PersonalIsland, IslandBiome::Earth, 0, 0).style, 5);
    const BuildingSpec tav = make_destructible_building_spec(net_of(240, 0, 0), ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 0);
    EXPECT_EQ(tav.style, 0);
    EXPECT_EQ(tav.variant_seed, 970u);
    EXPECT_EQ(tav.origin, (Vec3{12, 3, -4}));
    EXPECT_EQ(tav.yaw, 0.7f);
    EXPECT_EQ(tav.damage.part_levels, 0xABCDEF01u);
    EXPECT_EQ(tav.damage.integrity_hp, 640);
    EXPECT_EQ(tav.max_hp, 1500);
    EXPECT_FLOAT_EQ(tav.weathering, 0.2f);

    // Flag bits 4 and 3 together: a ruin. Bit 3 alone with full progress: under construction.
    EXPECT_EQ(make_destructible_building_spec(net_of(241, 0, 0x18), ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 0).condition, 2);
    EXPECT_EQ(make_destructible_building_spec(net_of(241, 0, 0x08), ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 0).condition, 0);
    // Bit 5: wall style from the material.
    EXPECT_EQ(make_destructible_building_spec(net_of(241, 1, 0x20), ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 0).wall_style, 2);
    EXPECT_EQ(make_destructible_building_spec(net_of(241, 0, 0x20), ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 0).wall_style, 1);

    // Settlement templates reduce the biome; the maker itself hashes it as given.
    const BuildingSpec s7 = make_destructible_building_spec(net_of(225, 0, 0), ArenaId::BiomeIsland, static_cast<IslandBiome>(7), 99, 0);
    const BuildingSpec s2 = make_biome_settlement_building_spec(1, 2, {12, 3, -4}, 0.7f, 99, 0);
    EXPECT_EQ(s7.variant_seed, s2.variant_seed);
    // The position differs from s2's too, but that is not what changes the seed: the seed 0 check
    // below expects equal seeds from {12, 3, -4} and from the origin.
    EXPECT_NE(make_biome_settlement_building_spec(1, 7, {}, 0, 99, 0).variant_seed, s2.variant_seed);
    // Seed 0 takes the biome default.
    EXPECT_EQ(make_destructible_building_spec(net_of(224, 0, 0), ArenaId::BiomeIsland, IslandBiome::Fire, 0, 0).variant_seed,
              make_biome_settlement_building_spec(0, 3, {}, 0, 3u * 977u + 0x7E860001u, 0).variant_seed);

    const BuildingSpec hub = make_destructible_building_spec(net_of(215, 1, 0), ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 0);
    EXPECT_EQ(hub.style, 8);
    EXPECT_EQ(hub.open_front, 1);
    // This is 4085 - 3112 = 973, so the modulo leaves it as it is.
    EXPECT_EQ(hub.variant_seed, (215u * 19u - 3112u) % 65536u);
    const BuildingSpec gen = make_destructible_building_spec(net_of(100, 0, 0), ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, 0);
    EXPECT_EQ(gen.style, 33 % 15);
    EXPECT_EQ(gen.half_depth, 5.0f);
    EXPECT_EQ(gen.storey_height, 3.2f);
    // With the values from net_of this is 429 + 2387 + 1200 = 4016.
    EXPECT_EQ(gen.variant_seed, 33u * 13u + 77u * 31u + 1200u);
}

TEST(BuildingSpecMakers, HostileRecordSizesAreBounded) {
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // The three sizes cover NaN throughout, a mix of infinite, huge and negative, and values that
    // are finite but far too large.
    for (const Vec3 ext : {Vec3{nan, nan, nan}, Vec3{inf, 1e30f, -5.0f}, Vec3{1e9f, 1e9f, 1e9f}}) {
        for (uint8_t kind : {0, 3, 215, 100}) {
            DestructibleBuildingNet n = net_of(kind, 1, 0);
            n.half_extents = ext;
            n.yaw = nan;
            const BuildingSpec s = make_destructible_building_spec(n, ArenaId::PersonalIsland, IslandBiome::Earth, 0, 0);
            // NaN and plus infinity would already fail the upper bound. The isfinite test is what
            // catches minus infinity, which would pass it.
            EXPECT_TRUE(std::isfinite(s.half_width) && s.half_width <= kMaxLiveBuildingHalfExtent + 4.0f);
            EXPECT_TRUE(std::isfinite(s.half_depth) && s.half_depth <= kMaxLiveBuildingHalfExtent + 4.0f);
            EXPECT_TRUE(std::isfinite(s.storey_height) && s.storey_height <= 1.65f * kMaxLiveBuildingHalfExtent);
            EXPECT_EQ(s.yaw, 0.0f);
        }
    }
}

}  // namespace
}  // namespace tw::procgen
