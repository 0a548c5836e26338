// Interim: the flame state of a blazing skull, until the martial library
// evaluates it. The least the effect quads read of it: the lean direction (a
// unit vector tilted against the motion) and the stretch factor
// 1 + 0.065 x min(speed, 12).
#pragma once

#include "shared/base/math.h"

#include <cstdint>

namespace tw::martial {

struct BlazingSkullThermal {
    Vec3 lean{0.0f, 1.0f, 0.0f};
    float stretch = 1.0f;
};

BlazingSkullThermal evaluate_blazing_skull_thermal(uint8_t fuel, const Vec3& velocity, float time, uint32_t seed);

}  // namespace tw::martial
