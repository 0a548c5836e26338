#pragma once
// Constant anchor points of the graveyard hub's fixed buildings.
#include "shared/world/math.h"

namespace tw {

inline constexpr Vec3 kStarterTavernPos{-10.0f, 0.8f, 58.0f};
inline constexpr Vec3 kStarterSmithyPos{-19.5f, 0.8f, 58.0f};
inline constexpr Vec3 kStarterTownhousePos{14.5f, 0.8f, 58.0f};
inline constexpr Vec3 kPirateRefugeInnPos{-54.0f, 0.8f, 49.5f};
inline constexpr Vec3 kPiratesCoveCaveMouthPos{-58.0f, 1.5f, 10.0f};

}  // namespace tw
