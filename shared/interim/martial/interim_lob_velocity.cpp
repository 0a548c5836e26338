/*
 * Launches along yaw and pitch with extra upward lift, faster with more charge.
 */
#include "shared/interim/martial/interim_lob_velocity.h"

#include "shared/base/float_math.h"

namespace tw::martial {

Vec3 compute_underhand_upward_lob_velocity(float yaw, float pitch, float strength, const Vec3& base_velocity) {
    const float p = clamp01(pitch / 0.7f);
    float sy, cy, sp, cp;
    sincos_f(yaw, sy, cy);
    sincos_f(pitch, sp, cp);
    const Vec3 dir = normalize_or_zero(Vec3{-sy * cp, sp + (0.2f + 0.08f * p), -cy * cp});
    // At level pitch speed runs from 10.5 to 21 at full charge; from pitch 0.7 up, full charge
    // gives 21.8.
    const float speed = 10.5f + clamp01(strength) * (10.5f + 0.8f * p);
    return dir * speed + base_velocity * 0.25f;
}

}  // namespace tw::martial
