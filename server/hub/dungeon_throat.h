#pragma once
// The dog-legged throat that leads down from a dungeon's mouth: where it
// opens, how wide it is and which way its second leg bends.
#include "shared/base/math.h"

namespace tw {

inline constexpr float kThroatWidth = 0.45f;
inline constexpr Vec3 kDungeonThroatMouth{-4.648281f, 0.0f, 17.111029f};
inline constexpr float kLegBx = 0.58103514f, kLegBz = -0.8138785f;

}  // namespace tw
