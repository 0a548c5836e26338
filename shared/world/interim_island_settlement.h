#pragma once
// Interim form of the static collision world's island settlement placement:
// only the settlement generator, with the placement rules of that subsystem,
// because the island prop scatter keeps its props clear of the settlement's
// buildings. Replaced when that subsystem builds it (together with its
// per-thread cache).
#include <cstdint>
#include <vector>

#include "shared/collision/building_spec.h"
#include "shared/world/ids.h"

namespace tw {

// The settlement of a biome island: 0 to 3 building specs, in building index
// order, anim_time copied into each. Biome 0 (the home island) has none. A
// seed of 0 selects the biome's default seed.
std::vector<procgen::BuildingSpec> generate_biome_island_buildings(uint64_t seed, IslandBiome biome,
                                                                   float anim_time);

}  // namespace tw
