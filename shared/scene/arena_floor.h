#pragma once
// Floor queries that do not belong to a generated level: the flat rules of
// the fixed arenas, the biome island's terrain and docks, the layered
// support floor of the home island (terrain, the spiral tunnel passing under
// itself, the boulder alcove and the cavern under the graveyard), and the
// ship-aware support floor of any arena. Pure; nothing allocates.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

struct DestructibleBuildingNet;
struct ShipState;

// Lowest walkable floor of the home island and the open ocean: the sea surface.
inline constexpr float kSeaFloorClamp = -0.65f;
// A ceiling of 1000 means open above.
inline constexpr float kOpenCeiling = 1000.0f;
// The graveyard hub's landmark floors (docks, walkway, ramp, stone steps,
// the rooftop shrine) are probed from this height with this reach: the
// highest landmark floor at or below 14.5 m is the floor, so the shrine on
// the mausoleum hill stays out of the flat floor rule.
inline constexpr float kHubLandmarkProbeHeightM = 12.0f;
inline constexpr float kHubLandmarkProbeReachM = 2.5f;

float arena_floor_height(ArenaId arena, float x, float z);
float arena_floor_height_ext(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z);

// Home island: the highest floor supporting a body at height y over (x, z).
// Always returns a floor (the terrain at worst); writes the ceiling above it.
float support_floor_y(float x, float z, float y, float* ceiling_out, bool clamp_to_sea);

// The raw support floor raised to the deck of a ship where one is higher.
float arena_support_floor_y_ext(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z, float y,
                                float* ceiling_out, uint8_t mausoleum_lift,
                                const std::vector<DestructibleBuildingNet>* buildings, uint8_t colosseum_pit,
                                uint8_t colosseum_flood, const std::vector<ShipState>* ships);

// Home-island terrain on the 2 m triangle lattice.
float starter_lattice_height(float x, float z);
// The cavern under the graveyard on the 2 m triangle lattice.
float sub_graveyard_cavern_lattice_height(float x, float z);

}  // namespace tw
