#pragma once
// Interim form of the world layout's constant anchors of the fixed arenas
// that the box lists place geometry at; replaced when the world layout
// subsystem publishes them (then this header only re-exports them).
#include "shared/world/arena_stations.h"  // kPersonalCryptRackPos, kPersonalCryptChestPos
#include "shared/world/sky_exposure.h"    // kPiratesCoveCaveMouthPos
#include "shared/world/math.h"

namespace tw {

// The empty crypt cell's sarcophagus: centre and half extents.
inline constexpr Vec3 kEmptyCryptSarcophagusPos{1.25f, 0.42f, -1.1f};
inline constexpr Vec3 kEmptyCryptSarcophagusHalf{0.62f, 0.42f, 1.15f};

// Hub anchors.
inline constexpr Vec3 kStarterTavernPos{-10.0f, 0.8f, 58.0f};
inline constexpr Vec3 kStarterSmithyPos{-19.5f, 0.8f, 58.0f};
inline constexpr Vec3 kStarterTownhousePos{14.5f, 0.8f, 58.0f};
inline constexpr Vec3 kPirateRefugeInnPos{-54.0f, 0.8f, 49.5f};

}  // namespace tw
