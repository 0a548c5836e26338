#pragma once
// Shorthands the world tests share: a biome from its number, a kit's number.
#include "shared/base/ids.h"
#include "shared/world/island_props.h"

namespace tw::world_test {

inline IslandBiome biome(int v) { return static_cast<IslandBiome>(v); }
inline int kit(WorldKitId k) { return static_cast<int>(k); }

}  // namespace tw::world_test
