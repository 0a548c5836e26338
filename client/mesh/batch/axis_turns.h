// Turns about one axis of a frame as unit quaternions (axis x sin(a/2),
// cos(a/2)): yaw about +Y, pitch about +X, roll about +Z.
#pragma once

#include "shared/base/float_math.h"
#include "shared/base/math.h"

namespace tw {

inline Quat axis_turn(const Vec3& axis, float a) {
    float s = 0.0f;
    float c = 1.0f;
    sincos_f(0.5f * a, s, c);
    return Quat{axis.x * s, axis.y * s, axis.z * s, c};
}
inline Quat yaw_turn(float a) { return axis_turn({0.0f, 1.0f, 0.0f}, a); }
inline Quat pitch_turn(float a) { return axis_turn({1.0f, 0.0f, 0.0f}, a); }
inline Quat roll_turn(float a) { return axis_turn({0.0f, 0.0f, 1.0f}, a); }

}  // namespace tw
