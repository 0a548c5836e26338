#pragma once
// The docks where ships cash in cargo: the home pier (dock 0) and the docks
// of the six charted islands of the ocean seed (docks 1 to 6).
#include <cstdint>

#include "shared/base/math.h"

namespace tw {

// The dock a ship at `pos` lies at, judged in the x-z plane: the nearest dock
// within `radius` (on an exact tie the higher index), or -1.
int nearest_ocean_dock(const Vec3& pos, float radius, uint64_t ocean_seed);

// The market of a dock: the charted island's for docks 1 to 6, "graveyard"
// for the home pier and any other index.
const char* ocean_dock_market_id(int dock, uint64_t ocean_seed);

// Harbour berths of the hub arena (world metres).
inline constexpr Vec3 kHarborSideBySideGalleyPos{13.8f, 0.0f, 95.4f};
inline constexpr Vec3 kHarborSideBySideSkiffPos{11.15f, 0.0f, 72.8f};
inline constexpr Vec3 kCavernSmugglerSkiffBerthPos{-73.5f, 0.0f, 26.4f};
// Player berths: four columns and four rows beside the pier.
inline constexpr int kHarborPlayerBerths = 16;
Vec3 harbor_player_berth(int slot);

}  // namespace tw
