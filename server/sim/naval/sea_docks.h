#pragma once
// The docks of the open ocean: the home pier (dock 0) and the docks of the
// six charted islands of the ocean seed (docks 1 to 6). Ships cash in cargo
// there, and a ship that sails in to one lands the players aboard.
#include <cstdint>

#include "shared/base/math.h"

namespace tw {

inline constexpr int kHomePierDock = 0;
inline constexpr int kLastIslandDock = 6;
inline constexpr int kNoDock = -1;

// The dock a ship at `pos` lies at, judged in the x-z plane: the nearest dock
// within `radius` (on an exact tie the higher index), or kNoDock.
int nearest_ocean_dock(const Vec3& pos, float radius, uint64_t ocean_seed);

// The market of a dock: the charted island's for docks 1 to 6, "graveyard"
// for the home pier and any other index.
const char* ocean_dock_market_id(int dock, uint64_t ocean_seed);

}  // namespace tw
