// Interim: the flame state of a blazing skull, until the martial library
// evaluates it. The least the effect quads read of it: the lean direction (a
// unit vector tilted against the motion) and the stretch factor
// 1 + 0.065 x min(speed, 12); the char, flame and ember colours at full
// flicker.
#pragma once

#include "shared/base/math.h"

#include <cstdint>

namespace tw::martial {

struct BlazingSkullThermal {
    Vec3 lean{0.0f, 1.0f, 0.0f};
    float stretch = 1.0f;
    // The colours the body tints a burning skull's bones with, at full
    // flicker (the flicker itself is left to the real evaluation).
    Vec3 char_colour{0.08f, 0.035f, 0.02f};
    Vec3 flame_colour{1.42f, 0.52f, 0.10f};
    Vec3 ember_colour{1.48f, 0.56f, 0.11f};
};

BlazingSkullThermal evaluate_blazing_skull_thermal(uint8_t fuel, const Vec3& velocity, float time, uint32_t seed);

}  // namespace tw::martial
