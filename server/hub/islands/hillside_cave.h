#pragma once
// The hillside cave of a biome island: a walkable path into the hill whose
// far end sends a player into the cave, and the spot in front of its mouth
// where a player comes back out. The home fjord (biome 0) has no such cave.
#include <cstdint>

#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

// True when the position lies inside the cave's path at least 8.5 m from its mouth.
bool is_in_hillside_cave_portal(uint64_t island_seed, IslandBiome biome, const Vec3& position);
// Where a player leaving the cave stands.
Vec3 hillside_cave_return_pos(uint64_t island_seed, IslandBiome biome);

}  // namespace tw
