#pragma once
// Interim: the water surface over a point (replaced when the swimming rules
// are built). True with `surface` the water's height when there is water,
// else `surface` = -100000.
#include <cstdint>

#include "shared/base/ids.h"

namespace tw {

bool aquatic_water_surface_y(ArenaId arena, IslandBiome biome, float x, float z, float y, float& surface,
                             uint8_t flood);

}  // namespace tw
