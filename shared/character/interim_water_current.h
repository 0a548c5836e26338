#pragma once
// Interim form of the world layout's water current query that the arena
// collision step drifts bodies by; replaced when the water column and
// waterfall subsystem builds tw::sample_unified_island_water_current. Until
// then there is no current anywhere.
#include <cstdint>

#include "shared/world/ids.h"
#include "shared/world/math.h"

namespace tw::interim {

// Water current velocity (m/s) at a point: zero everywhere for now.
Vec3 sample_unified_island_water_current(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& position,
                                         uint8_t flood);

}  // namespace tw::interim
