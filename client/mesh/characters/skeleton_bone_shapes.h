// Colours the procedural bones derive from one bone colour.
#pragma once

#include "shared/base/math.h"

namespace tw {

// Teeth: the bone colour moved this far towards the enamel colour.
constexpr Vec3 kToothEnamel{0.96f, 0.93f, 0.85f};
constexpr float kToothEnamelShare = 0.65f;
// Sockets and the nose hole: this share of the bone colour.
constexpr float kBoneCavityShade = 0.16f;

inline Vec3 tooth_colour(const Vec3& bone) { return bone + (kToothEnamel - bone) * kToothEnamelShare; }

}  // namespace tw
