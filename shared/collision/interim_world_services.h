#pragma once
// Interim form of the sea-chart service: only what the ocean safe zone reads
// (the six charted sea islands' centre, radius and approach point). Replaced
// when the sea subsystem builds tw::charted_sea_islands.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/world/ids.h"
#include "shared/world/math.h"

namespace tw {

// The fields of a charted sea island that the ocean safe zone reads.
struct SeaIsland {
    Vec3 center{};          // plan position (x, z used)
    float radius = 0.0f;    // metres, from the island's biome row
    Vec3 approach_point{};  // on the side facing the origin, 14 m beyond the radius
};

// The six charted islands of an ocean seed (0 = the default ocean seed),
// cached per thread until that thread asks for another seed.
const std::array<SeaIsland, 6>* charted_sea_islands(uint64_t seed);

}  // namespace tw
