#pragma once
// The hub harbour's berths; the ocean's docks themselves live with the ships.
#include <cstdint>

#include "server/sim/naval/sea_docks.h"
#include "shared/base/math.h"

namespace tw {

// Harbour berths of the hub arena (world metres).
inline constexpr Vec3 kHarborSideBySideGalleyPos{13.8f, 0.0f, 95.4f};
inline constexpr Vec3 kHarborSideBySideSkiffPos{11.15f, 0.0f, 72.8f};
inline constexpr Vec3 kCavernSmugglerSkiffBerthPos{-73.5f, 0.0f, 26.4f};
// Player berths: four columns and four rows beside the pier.
inline constexpr int kHarborPlayerBerths = 16;
Vec3 harbor_player_berth(int slot);

}  // namespace tw
