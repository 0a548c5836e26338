#pragma once
// Interim form of the terrain queries the flora stands on that the world layout
// does not yet offer (island and home heights, trail weight, waterfall cavern,
// home-island roads and the flora's mesh height and normal); the biome table,
// the trail centre line and the pirates' cove come from the world layout. Declared with the names and arguments of
// the world layout so that the flora code does not change when the real
// terrain replaces this file; the heights behind it are a stand-in until then.
#include <cstdint>

#include "shared/world/graveyard_cavern.h"
#include "shared/world/ids.h"
#include "shared/world/math.h"
#include "shared/world/terrain_noise.h"

namespace tw {

float sample_island_height(uint64_t seed, IslandBiome biome, float x, float z);
float sample_starter_vertex_height(float x, float z);
float island_trail_path_weight(IslandBiome biome, float x, float z);
bool is_in_waterfall_cavern_footprint(IslandBiome biome, float x, float z, float margin);
float starter_island_road_or_plaza_weight(float x, float z);

namespace flora_detail {
float sample_flora_terrain_height(IslandBiome biome, uint64_t seed, float x, float z);
Vec3 sample_flora_terrain_normal(IslandBiome biome, uint64_t seed, float x, float z);
}  // namespace flora_detail

}  // namespace tw
