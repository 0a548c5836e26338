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

// The z of a biome island's dock (its pier stands on x = 0): the row's trail
// end, where the dock is drawn and walked on. The piers, the safe water round
// the dock and the ships' protection all measure from it.
float biome_island_dock_z(IslandBiome biome);

// Whether the ship's origin lies under one of the arena's waterfall curtains.
bool is_ship_in_any_waterfall_curtain(const ShipState& ship, ArenaId arena, IslandBiome biome, uint64_t seed);

}  // namespace tw
