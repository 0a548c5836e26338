#pragma once
// Interim form of the floor and terrain queries the sea and water queries
// stand on, while those subsystems are being built: the home island's layered
// support floor. Replaced when that subsystem is built.
//
// The sea code calls these through tw::sea_dep, so that swapping an interim
// for the real query is one using-declaration here.
#include <cstdint>

#include "shared/world/ids.h"
#include "shared/world/math.h"

namespace tw {
namespace interim {

// Interim form of the home island's layered support floor: no home-island
// terrain is known yet, so the floor is the open harbour bed (-12) with
// nothing above it (ceiling 1000). Replaced when the arena floors are built.
float support_floor_y(float x, float z, float y, float* ceiling_out, bool clamp_to_sea);

}  // namespace interim

namespace sea_dep {
using interim::support_floor_y;
}  // namespace sea_dep
}  // namespace tw
