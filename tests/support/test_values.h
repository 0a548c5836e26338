#pragma once
// Values the tests of many areas share: the fixed tick, the two non-finite
// floats that hostile input carries, and horizontal speed.
#include <cmath>
#include <limits>

#include "shared/base/math.h"

namespace tw::testing {

inline constexpr float kDt = 1.0f / 60.0f;
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

inline float hspeed(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace tw::testing
