#pragma once
// Interim form of the world layout's ship transform and open-ocean walkable
// floor that ship boarding reads; replaced when the sea subsystem builds
// tw::ship_world_transform and tw::ocean_floor_height.
#include <cstdint>

#include "shared/protocol/snapshot_props_ships.h"
#include "shared/world/math.h"

namespace tw::interim {

// The ship's rigid transform: its position and the rotation
// q_yaw * q_pitch * q_roll (yaw about +y, pitch about +x, roll about +z).
Transform ship_world_transform(const ShipState& ship);

// Walkable floor of the open ocean near the home harbour: the three harbour
// details within 240 m of the origin, then the home island's terrain where it
// rises above the sea surface, else -0.65 (the sea surface). The charted sea
// islands are not known here. The seed is accepted and not read.
float ocean_floor_height(float x, float z, uint64_t seed);

}  // namespace tw::interim
