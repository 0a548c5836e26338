#pragma once
// Interim form of the two building records that the flora's exclusion boxes
// are built from: the fire grid's flammable structure and the personal
// island's building. Only the fields the flora reads; replaced when the fire
// grid and the island buildings are built.
#include <cstdint>

#include "shared/base/math.h"

namespace tw {

// A structure that burns as a whole (one per building of a region).
struct FlammableStructure {
    uint16_t id = 0;
    Vec3 center{};        // metres
    Vec3 half_extents{};  // metres
};

// One island building as placed.
struct IslandBuildingNet {
    uint16_t id = 0;
    uint8_t kind = 0;
    Vec3 position{};      // placement position, metres
};

}  // namespace tw
