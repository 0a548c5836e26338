#pragma once
// The settlement of a biome island (up to three buildings placed from the
// world seed) and a small cache of the last results that its owner keeps.
#include <cstdint>
#include <vector>

#include "shared/world/building_spec.h"
#include "shared/base/ids.h"

namespace tw {

// Settlement buildings of an island (0 to 3); biome 0 has none.
std::vector<procgen::BuildingSpec> generate_biome_island_buildings(uint64_t seed, IslandBiome biome, float anim_time);

struct SettlementCacheSlot {
    bool valid = false;
    uint64_t seed = 0;  // the effective seed (0 for biome 0)
    uint8_t biome = 0;  // the biome byte as given (5 is not 0)
    std::vector<procgen::BuildingSpec> specs;
};
struct SettlementCache {
    SettlementCacheSlot slots[8];
    uint64_t misses = 0;  // the next miss refills slot misses % 8
};

// The settlement through the cache. The reference stays valid until eight
// further misses of the same cache; callers that keep the list copy it.
const std::vector<procgen::BuildingSpec>& cached_biome_island_buildings(SettlementCache& cache, uint64_t seed,
                                                                        IslandBiome biome);

}  // namespace tw
