#pragma once
// The docks where ships cash in cargo: the home pier (dock 0) and the docks
// of the six charted islands of the ocean seed (docks 1 to 6).
#include <cstdint>

#include "shared/base/math.h"

namespace tw {

// The dock a ship at `pos` lies at, judged in the x-z plane: the nearest dock
// within `radius` (on an exact tie the higher index), or -1.
int nearest_ocean_dock(const Vec3& pos, float radius, uint64_t ocean_seed);

}  // namespace tw
