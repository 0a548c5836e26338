#pragma once
// Interim form of the world layout and terrain queries (and of the support
// floor in any arena) that the locomotion rules read; replaced when those
// subsystems are built. The rules reach them only through LocomotionWorld, so
// the swap is one change of interim_locomotion_world() and tests can inject
// slopes, roads and plazas.
#include <cstdint>

#include "shared/world/ids.h"
#include "shared/world/math.h"

namespace tw {

struct LocomotionWorld {
    // Highest floor under (x, z) for feet at y (seed 0, no ceiling, no extras).
    float (*support_floor_y)(ArenaId arena, IslandBiome biome, float x, float z, float y);
    // The ground under (x, z) at y is the arena's continuous height field.
    bool (*is_continuous_heightmap_terrain)(ArenaId arena, IslandBiome biome, float x, float z, float y);
    // Road weight at a point, above 0 on roads.
    float (*overland_road_sprint_weight)(ArenaId arena, IslandBiome biome, const Vec3& position);
    // Weight of the hub's roads and plazas at (x, z).
    float (*starter_island_road_or_plaza_weight)(float x, float z);
    // Inside the home island's mid-hill dueling ring.
    bool (*is_in_midhill_dueling_ring)(const Vec3& position);
};

namespace interim {
// Interim form of world layout and terrain queries: no terrain is known yet,
// so no floor (-100000), no continuous height field, no roads and no plazas.
// Replaced when that subsystem is built.
float support_floor_y(ArenaId arena, IslandBiome biome, float x, float z, float y);
bool is_continuous_heightmap_terrain(ArenaId arena, IslandBiome biome, float x, float z, float y);
float overland_road_sprint_weight(ArenaId arena, IslandBiome biome, const Vec3& position);
float starter_island_road_or_plaza_weight(float x, float z);
}  // namespace interim

const LocomotionWorld& interim_locomotion_world();

}  // namespace tw
