#pragma once
// The settlement of a biome island (up to three buildings placed from the
// world seed) and a small per-thread cache of the last results.
#include <cstdint>
#include <vector>

#include "shared/world/building_spec.h"
#include "shared/base/ids.h"

namespace tw {

// Settlement buildings of an island (0 to 3); biome 0 has none.
std::vector<procgen::BuildingSpec> generate_biome_island_buildings(uint64_t seed, IslandBiome biome, float anim_time);

// Cached per thread (eight slots). The reference stays valid on this thread
// until eight further misses; callers that keep the list copy it.
const std::vector<procgen::BuildingSpec>& cached_biome_island_buildings(uint64_t seed, IslandBiome biome);

}  // namespace tw
