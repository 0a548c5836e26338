#pragma once
// Interim form of the sea-world's sunken wreck sites (replaced when the
// sea-world meshes are built): eight sites hashed from the seed on a ring
// around the arena's centre, 6 m down.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw::procgen {

struct SunkenWreckSite {
    uint16_t id = 0;
    Vec3 pos{};
    uint32_t seed = 0;
};

// Clears and fills `out`; no sites in arenas without sea.
void generate_sunken_wrecks(ArenaId arena, IslandBiome biome, uint64_t seed, std::vector<SunkenWreckSite>& out);

}  // namespace tw::procgen
