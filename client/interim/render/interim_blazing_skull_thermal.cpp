/*
 * Derives a flame's lean and stretch from velocity alone, leaving the colours at their defaults.
 */
#include "client/interim/render/interim_blazing_skull_thermal.h"

#include <algorithm>
#include <cmath>

namespace tw::martial {

BlazingSkullThermal evaluate_blazing_skull_thermal(uint8_t fuel, const Vec3& velocity, float time, uint32_t seed) {
    (void)fuel;
    (void)time;
    (void)seed;
    constexpr float kMaxSpeed = 12.0f;
    constexpr float kLeanPerSpeed = 0.06f;
    // The cap limits only the stretch; the lean uses the full velocity. At 5 along x, the stretch
    // is 1.325 and the lean is (-0.3, 1, 0) before normalizing.
    const float speed = std::min(length(velocity), kMaxSpeed);
    BlazingSkullThermal t;
    const Vec3 lean = Vec3{-velocity.x * kLeanPerSpeed, 1.0f, -velocity.z * kLeanPerSpeed};
    t.lean = length(lean) > 1e-6f ? lean / length(lean) : Vec3{0.0f, 1.0f, 0.0f};
    t.stretch = 1.0f + 0.065f * speed;
    return t;
}

}  // namespace tw::martial
