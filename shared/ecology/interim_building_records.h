#pragma once
// Interim form of the two building records that the flora's exclusion boxes
// are built from: the fire grid's flammable structure and the personal
// island's building. Only the fields the flora reads; replaced when the fire
// grid and the island buildings are built.
#include <cstdint>

#include "shared/protocol/snapshot_island.h"
#include "shared/world/math.h"

namespace tw {

// A structure that burns as a whole (one per building of a region).
struct FlammableStructure {
    uint16_t id = 0;
    Vec3 center{};        // metres
    Vec3 half_extents{};  // metres
};

// The island building is the wire record (id, kind and position are read).

}  // namespace tw
