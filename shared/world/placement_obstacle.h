#pragma once
// The footprint record that the RTS building-placement rules test a new
// building against (client preview and server validation alike).
#include "shared/base/math.h"

namespace tw::rts {

// One oriented box of blocked ground with the height band it blocks. The
// placement rule ignores an obstacle whose band lies wholly above or below
// the new building's.
struct PlacementObstacle2D {
    Vec3 center{};       // footprint centre x, base y, centre z; world metres
    float half_x = 0.0f; // half extent along the box's own x, metres
    float half_z = 0.0f; // half extent along the box's own z, metres
    float yaw = 0.0f;    // radians about +y
    float min_y = 0.0f;  // bottom of the blocked band, world metres
    float max_y = 0.0f;  // top of the blocked band, world metres
    bool operator==(const PlacementObstacle2D&) const = default;
};

}  // namespace tw::rts
