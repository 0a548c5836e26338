#pragma once
// Interim form of the whale-belly triangle mesh: only the collider grid that
// the generated-level floor and collision queries read (the fleshy floor, the
// bone rafts, the climb of decks and beams, the ribbed vault with its
// blowhole gap and the two gabled end walls), without the drawable asset's
// colours and materials. Replaced when the whale-belly mesh is built.
#include "shared/collision/tri_collider_grid.h"
#include "shared/world/math.h"

namespace tw {

inline constexpr Vec3 kWhaleBellyWreckADeckCenter{-1.0f, 4.2f, 7.8f};
inline constexpr Vec3 kWhaleBellyRibCatwalkCenter{4.4f, 6.6f, -5.8f};
inline constexpr Vec3 kWhaleBellyCrowsNestCenter{-0.8f, 8.4f, -12.2f};
inline constexpr Vec3 kWhaleBellyBlowholeDeckCenter{0.0f, 10.4f, -24.2f};

// The whale belly's collider grid (2 m cells), built once on first use.
const procgen::TriColliderGrid* whale_belly_tri_collider();

}  // namespace tw
