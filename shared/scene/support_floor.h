#pragma once
// The support floor of every arena that is not a generated level: which
// surface holds up a body whose feet are at height y, and the head room
// above it. Server and client call it with the same inputs and must get the
// same number. Knows nothing of ships (see arena_support_floor_y_ext).
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"

namespace tw {

struct DestructibleBuildingNet;

// The position is given column first, as in every floor query: the plan
// position (x, z), then the feet's height y.
// `ceiling`, when given, is set to 1000 first and may then be lowered.
// `mausoleum_lift` 0 top stop .. 255 bottom stop; `colosseum_pit` 0 closed ..
// 255 open; `colosseum_flood` 0 dry .. 255 full; callers outside the hub pass 0.
// An empty buildings vector counts as none.
float arena_support_floor_y_raw_ext(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z, float y,
                                    float* ceiling, uint8_t mausoleum_lift,
                                    const std::vector<DestructibleBuildingNet>* buildings, uint8_t colosseum_pit,
                                    uint8_t colosseum_flood);

}  // namespace tw
