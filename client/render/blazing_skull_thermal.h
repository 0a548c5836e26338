// The flame state of a blazing skull: colours, flicker, and how the flames
// lean against the motion and stretch with speed. Pure and deterministic, so
// the effect quads, the flame head and a severed skull burn alike.
#pragma once

#include "shared/base/math.h"

#include <cstdint>

namespace tw::martial {

struct BlazingSkullThermal {
    Vec3 char_colour{};   // charred bone, fixed
    Vec3 flame_colour{};  // intensity x flame
    Vec3 core_colour{};   // core flicker x core
    Vec3 ember_colour{};  // intensity x ember
    Vec3 lean{0.0f, 1.0f, 0.0f};  // unit direction the flames lean toward
    float stretch = 1.0f;         // 1 + 0.065 x min(speed, 12)
    float intensity = 0.0f;
};

// Heat above 127 counts as 127; only the seed's low byte is used.
BlazingSkullThermal evaluate_blazing_skull_thermal(uint8_t heat, const Vec3& velocity, float time, uint32_t seed);

}  // namespace tw::martial
