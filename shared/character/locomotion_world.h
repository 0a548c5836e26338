#pragma once
// The world layout and terrain queries that the locomotion rules read, behind
// one table so tests can inject slopes, roads and plazas. The default table
// holds the real queries: the support floor in any arena, the continuous
// terrain test, the home island's roads and plazas and the dueling ring.
#include <cstdint>

#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

struct LocomotionWorld {
    // Highest floor under (x, z) for feet at y (seed 0, no ceiling, no extras).
    float (*support_floor_y)(ArenaId arena, IslandBiome biome, float x, float y, float z);
    // The ground under (x, z) at y is the arena's continuous height field.
    bool (*is_continuous_heightmap_terrain)(ArenaId arena, IslandBiome biome, float x, float y, float z);
    // Road weight at a point, above 0 on roads.
    float (*overland_road_sprint_weight)(ArenaId arena, IslandBiome biome, const Vec3& position);
    // Weight of the hub's roads and plazas at (x, z).
    float (*starter_island_road_or_plaza_weight)(float x, float z);
    // Inside the home island's mid-hill dueling ring.
    bool (*is_in_midhill_dueling_ring)(const Vec3& position);
};

// The raw support floor in any arena with seed 0, no ceiling and no extras.
float locomotion_support_floor_y(ArenaId arena, IslandBiome biome, float x, float y, float z);
// The continuous terrain test in the table's (x, y, z) order.
bool locomotion_is_continuous_heightmap_terrain(ArenaId arena, IslandBiome biome, float x, float y, float z);

// The queries the rules use unless a caller hands its own table.
const LocomotionWorld& default_locomotion_world();

}  // namespace tw
