#pragma once
// Interim forms of the floor queries and records the sea and water queries
// stand on, while the subsystems that own them are being built:
//   - the support floor of any arena without ships (character simulation);
//   - the lineage table's buoyancy byte (character simulation).
// Each is replaced when its subsystem is built. The sea code calls them
// through tw::sea_dep, so that swapping an interim for the real query is one
// using-declaration here.
#include <cstdint>
#include <vector>

#include "shared/world/ids.h"
#include "shared/world/arena_floor.h"
#include "shared/world/math.h"

namespace tw {

struct DestructibleBuildingNet;

namespace interim {

// Interim form of character simulation's support floor in any arena without
// ships. The real one lives in the character library, which sits above this
// one and is not linked into programs that link only the world library.
// GraveyardHub and OpenOcean take the home island's support floor; BiomeIsland
// the island terrain lattice raised to -0.65; every other arena 0 (no
// landmark colliders, no buildings). *ceiling_out is set to 1000. Replaced
// when character simulation is built.
float arena_support_floor_y_raw_ext(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z, float y,
                                    float* ceiling_out, uint8_t state_a,
                                    const std::vector<DestructibleBuildingNet>* buildings, uint8_t state_b,
                                    uint8_t state_c);

// Interim form of character simulation's lineage table: the buoyancy byte of
// a lineage value (row 0 "Skeleton" 0, row 1 "Human" 1; values of 2 and more
// read row 0). Replaced when character simulation is built.
uint8_t lineage_buoyant(uint8_t lineage);

}  // namespace interim

namespace sea_dep {
using interim::arena_support_floor_y_raw_ext;
using interim::lineage_buoyant;
using tw::support_floor_y;
}  // namespace sea_dep
}  // namespace tw
