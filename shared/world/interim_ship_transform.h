#pragma once
// Interim form of the sea queries' ship world transform: the stations,
// ladders and helm reach read a ship's deck frame through it. Replaced when
// the sea subsystem's tw::ship_world_transform lands; the station code calls
// it through tw::station_dep, so the swap is one using-declaration here.
#include "shared/world/math.h"

namespace tw {

struct ShipState;

namespace interim {

// Position (x, y, z) of the ship; rotation q_yaw * q_pitch * q_roll, yaw about
// +y, pitch about +x, roll about +z, each (axis * sin(a / 2), cos(a / 2)).
Transform ship_world_transform(const ShipState& ship);

}  // namespace interim

namespace station_dep {
using interim::ship_world_transform;
}  // namespace station_dep
}  // namespace tw
