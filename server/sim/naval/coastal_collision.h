#pragma once
// A ship against a coastal arena's piers, shore and sea arches, and the
// waterfall curtains that put out deck fires (coastal_collision.cpp).
#include <cstdint>

#include "shared/base/ids.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw {

// Pushes a ship out of the piers, the rising shore and the sea arch of a
// coastal arena. Sinking ships and anchored, unmanned ships drifting slower
// than 0.2 m/s are left alone.
void collide_ship_with_coastal_island(ShipState& ship, ArenaId arena, IslandBiome biome, uint64_t seed);

// Whether the ship's origin lies under one of the arena's waterfall curtains.
bool is_ship_in_any_waterfall_curtain(const ShipState& ship, ArenaId arena, IslandBiome biome, uint64_t seed);

}  // namespace tw
