#pragma once
// Where a flora family may stand: a pure function of (arena, biome, seed,
// family, x, z) and the obstacle and exclusion lists, compiled identically in
// both programs so that a client seeding an island places the server's plants.
#include <cstdint>
#include <vector>

#include "shared/ecology/flora_records.h"
#include "shared/collision/arena_box.h"
#include "shared/world/island_content.h"
#include "shared/world/island_props.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

// True when a plant of `family` may stand at (x, z). Writes the ground height
// and normal on the paths that reach the ground sample (also when the answer
// turns false afterwards); both outputs may be null.
bool is_flora_habitat_clear(ArenaId arena, IslandBiome biome, uint64_t seed, FloraFamily family,
                            float x, float z, const std::vector<IslandObstacle>& obstacles,
                            const std::vector<FloraExclusionBox>& exclusions, float* height_out,
                            Vec3* normal_out);

}  // namespace tw
