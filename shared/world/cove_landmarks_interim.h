#pragma once
// Interim form of the graveyard cavern, cove landmarks and reef wreck: only the
// two fixed positions on the forest spiral tunnel and the grapple cliff ramp
// polyline that the twin-horn fjord stack needs; replaced when that subsystem
// is built.
#include <array>

#include "shared/world/math.h"

namespace tw {

// Grapple cliff ramp polyline (x, y, z), shore first.
inline constexpr std::array<Vec3, 3> kGrappleCliffRampPts{{
    {-58.0f, 0.8f, 56.0f}, {-63.5f, 6.0f, 59.5f}, {-71.2f, 6.0f, 59.5f}}};

namespace procgen {

// Boulder cradle above the spiral tunnel: the frame at arc length 15 raised 4.15 m.
Vec3 spiral_boulder_cradle_world_pos();

// Boulder alcove beside the spiral tunnel: the frame at arc length 70.5 moved
// 2.75 m against its right vector; side_out (when given) receives that right.
Vec3 spiral_boulder_alcove_world_pos(Vec3* side_out);

}  // namespace procgen
}  // namespace tw
