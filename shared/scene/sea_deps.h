#pragma once
// The floor queries and lineage traits the sea and water queries stand on,
// gathered in one place.
#include <cstdint>

#include "shared/protocol/lineage_traits.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/support_floor.h"

namespace tw::sea_dep {

using tw::arena_support_floor_y_raw_ext;
using tw::support_floor_y;

// Buoyancy of a lineage: 1 floats and swims, 0 sinks and walks the sea bed.
// Values of 2 and more read the first row.
inline uint8_t lineage_buoyant(uint8_t lineage) { return kLineageTraitsTable[lineage < 2 ? lineage : 0].swims; }

}  // namespace tw::sea_dep
