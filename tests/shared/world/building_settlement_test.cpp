// Settlement placement of the biome islands and its cache.
#include "shared/world/building_settlement.h"

#include <cmath>

#include <gtest/gtest.h>

#include "shared/world/island_content.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

TEST(Settlement, PlacementRules) {
    // The home biome has no settlement, so its list is empty even for seed 0.
    EXPECT_TRUE(generate_biome_island_buildings(0, IslandBiome::HomeFjord, 0).empty());
    size_t total = 0;
    for (int b = 1; b <= 4; ++b) {
        const IslandBiome bi = static_cast<IslandBiome>(b);
        for (uint64_t seed : {0ull, 5ull, 0x5EEDF00Dull}) {
            const auto specs = generate_biome_island_buildings(seed, bi, 2.5f);
            ASSERT_LE(specs.size(), 3u);
            total += specs.size();
            // The nodes come from the same seed and biome, so these are the ones that share the
            // island with the buildings. Each building must be more than 7.5 m from every one of
            // them.
            const auto nodes = generate_island_nodes(seed, bi);
            for (size_t i = 0; i < specs.size(); ++i) {
                EXPECT_EQ(specs[i].anim_time, 2.5f);
                EXPECT_GE(specs[i].origin.y, 1.25f);
                for (const ResourceNodeNet& n : nodes)
                    EXPECT_GT(hypot_f(specs[i].origin.x - n.pos.x, specs[i].origin.z - n.pos.z), 7.5f);
                // Compares each building only with those before it, so a pair is checked once.
                for (size_t k = 0; k < i; ++k)
                    EXPECT_GT(hypot_f(specs[i].origin.x - specs[k].origin.x, specs[i].origin.z - specs[k].origin.z), 15.5f);
            }
        }
        const auto a = generate_biome_island_buildings(0, bi, 0);
        // Seed 0 stands for a default derived from the biome: 977 * b + 0x7E860001, which is
        // 0x7E8603D2 for biome 1. Both calls must place the same buildings.
        const auto d = generate_biome_island_buildings(static_cast<uint64_t>(b) * 977u + 0x7E860001u, bi, 0);
        ASSERT_EQ(a.size(), d.size());
        for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].origin, d[i].origin);
    }
    // Guards against the placement rules passing only because no island had any buildings.
    EXPECT_GT(total, 0u);
}

TEST(Settlement, CacheKeysAndEviction) {
    SettlementCache c;
    const IslandBiome earth = IslandBiome::Earth;
    const auto& a = cached_biome_island_buildings(c, 0, earth);
    const auto& b = cached_biome_island_buildings(c, 1u * 977u + 0x7E860001u, earth);
    EXPECT_EQ(&a, &b);  // seed 0 and the default seed share one slot
    EXPECT_EQ(c.misses, 1u);
    // Biome 5 is keyed as 5 but reads the home row's configuration.
    const auto& five = cached_biome_island_buildings(c, 77, static_cast<IslandBiome>(5));
    // The first home lookup is a miss and the one on the next line a hit, which together with seed
    // 0 and biome 5 makes three misses.
    EXPECT_NE(&five, &cached_biome_island_buildings(c, 77, IslandBiome::HomeFjord));
    EXPECT_TRUE(cached_biome_island_buildings(c, 77, IslandBiome::HomeFjord).empty());
    EXPECT_EQ(c.misses, 3u);
    // Eight further misses of the cache evict the first slot; the answers stay the same.
    const std::vector<procgen::BuildingSpec> kept = a;
    // The kept list above has to be a copy, since a refers to slot 0 and its contents are about to
    // be replaced. Slots 0 to 2 are in use, so seeds 1000 to 1004 fill slots 3 to 7 and 1005 wraps
    // round to slot 0.
    for (uint64_t s = 1000; s < 1008; ++s) (void)cached_biome_island_buildings(c, s, earth);
    EXPECT_EQ(c.misses, 11u);
    EXPECT_NE(c.slots[0].seed, island_effective_seed(0, earth));  // slot 0 now holds seed 1005
    const auto& again = cached_biome_island_buildings(c, 0, earth);
    EXPECT_EQ(c.misses, 12u);
    // Seeds 1006 and 1007 took slots 1 and 2, so the next refill lands in slot 3, replacing seed
    // 1000.
    EXPECT_EQ(&again, &c.slots[3].specs);  // refilled round robin
    ASSERT_EQ(again.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(again[i].origin, kept[i].origin);
}

}  // namespace
}  // namespace tw
