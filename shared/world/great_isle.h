#pragma once
// Island heightfields of every biome: the four great isles' generated terrain
// with their spring pool, stream and sea cavern, the island trail and its
// weight, the home island's tarn and stream footprint, and the mesh heights
// and normals that meshes, flora and placement use. Pure functions of
// (seed, biome, x, z); functions taking a seed apply the seed-0 rule first,
// except evaluate_biome_spring_and_river, which reads the seed it is given.
#include <array>
#include <cstdint>

#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

// The water course of a great isle, placed by its radius R.
struct SpringCourse {
    float pool_x = 0.0f;       // pool centre C.x = -0.6 R + 17.5 (C.z is 26)
    float pool_y = 0.0f;       // pool surface height J
    float plateau_y = 0.0f;    // plateau height P
    std::array<Vec3, 4> pts{}; // course polyline Q0..Q3, downstream towards -x
};

// Course of a biome (raw value picks the Wind heights) for a bend offset
// a = +2.4 or -2.4 metres.
SpringCourse biome_spring_course(IslandBiome biome, float bend_m);

float sample_island_height(uint64_t seed, IslandBiome biome, float x, float z);

bool evaluate_biome_spring_and_river(uint64_t seed, IslandBiome biome, float x, float z, float& surface_y,
                                     float& depth, Vec3& flow, float& turbulence, bool* in_pool);

bool is_in_waterfall_cavern_footprint(IslandBiome biome, float x, float z, float margin);

float island_trail_path_weight(IslandBiome biome, float x, float z);

bool is_in_highland_tarn_or_stream(float x, float z, float margin);

float sample_meshed_island_height(uint64_t seed, IslandBiome biome, float x, float z);

namespace flora_detail {
float sample_flora_terrain_height(IslandBiome biome, uint64_t seed, float x, float z);
Vec3 sample_flora_terrain_normal(IslandBiome biome, uint64_t seed, float x, float z);
}  // namespace flora_detail

}  // namespace tw
