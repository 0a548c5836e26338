#pragma once
// Interim form of the terrain queries the flora stands on (biome table, island
// heights, trail, waterfall cavern, home-island roads, pirates' cove and the
// flora's mesh height and normal). Declared with the names and arguments of
// the world layout so that the flora code does not change when the real
// terrain replaces this file; the heights behind it are a stand-in until then.
#include <cstdint>

#include "shared/world/ids.h"
#include "shared/world/math.h"

namespace tw {

// One constant row of an island biome (read at biome mod 5).
struct IslandBiomeConfig {
    uint8_t id = 0;
    const char* name = "";
    const char* subtitle = "";
    float radius = 0.0f;         // nominal island radius, metres
    float relief = 0.0f;         // highland height scale, metres
    float trail_start_z = 0.0f;  // z of the trail's landing end
    float trail_end_z = 0.0f;    // z of the trail's far end
    uint8_t extra_byte0 = 0;
    uint8_t extra_byte1 = 0;
    const char* guardian = "";
    int32_t node_kind = 0;
    float extra_factor = 0.0f;
};

const IslandBiomeConfig& island_biome_config(IslandBiome biome);
float sample_island_height(uint64_t seed, IslandBiome biome, float x, float z);
float sample_starter_vertex_height(float x, float z);
float island_trail_path_weight(IslandBiome biome, float x, float z);
bool is_in_waterfall_cavern_footprint(IslandBiome biome, float x, float z, float margin);
float starter_island_road_or_plaza_weight(float x, float z);
bool is_in_pirates_cove_footprint(float x, float z, float margin);

namespace detail {
float trail_center_x(IslandBiome biome, float z);
}  // namespace detail

namespace flora_detail {
float sample_flora_terrain_height(IslandBiome biome, uint64_t seed, float x, float z);
Vec3 sample_flora_terrain_normal(IslandBiome biome, uint64_t seed, float x, float z);
}  // namespace flora_detail

}  // namespace tw
