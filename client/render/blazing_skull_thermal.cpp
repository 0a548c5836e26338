#include "client/render/blazing_skull_thermal.h"

#include "shared/base/float_math.h"

#include <algorithm>

namespace tw::martial {

namespace {

constexpr uint8_t kFullHeat = 127;
constexpr float kLowHeatShare = 0.15f;    // below this share of full heat the flame stays as just lit
constexpr float kJustLitIntensity = 0.813f;
constexpr float kMaxLeanSpeed_mps = 12.0f;
constexpr float kStillSpeed_mps = 0.001f;
const Vec3 kCharColour{0.08f, 0.035f, 0.02f};
const Vec3 kFlameColour{1.42f, 0.52f, 0.10f};
const Vec3 kCoreColour{1.92f, 1.58f, 0.82f};
const Vec3 kEmberColour{1.48f, 0.56f, 0.11f};

}  // namespace

BlazingSkullThermal evaluate_blazing_skull_thermal(uint8_t heat, const Vec3& velocity, float time, uint32_t seed) {
    BlazingSkullThermal t;
    // 1-4. Flicker, out of step per seed's low byte.
    const float c = static_cast<float>(seed & 255u) * 0.17f;
    const float h = static_cast<float>(std::min(heat, kFullHeat)) / static_cast<float>(kFullHeat);
    const float base = h < kLowHeatShare ? kJustLitIntensity : 0.78f + 0.22f * h;
    const float I = base * (0.88f + 0.12f * sin_f(9.5f * time + c) + 0.06f * cos_f(17.3f * time + 1.7f * c));
    const float K = 0.94f + 0.08f * sin_f(14.0f * time + c);
    t.char_colour = kCharColour;
    t.flame_colour = kFlameColour * I;
    t.core_colour = kCoreColour * K;
    t.ember_colour = kEmberColour * I;
    t.intensity = I;
    // 5-6. Lean against the motion, stretch with speed (both capped at 12 m/s).
    const float s = length(velocity);
    const float r = std::min(s, kMaxLeanSpeed_mps);
    if (s > kStillSpeed_mps) {
        const float k = r / s;
        t.lean = normalize_or_zero(Vec3{-0.11f * k * velocity.x, 1.0f - 0.0385f * k * velocity.y, -0.11f * k * velocity.z});
    } else {
        t.lean = Vec3{0.0f, 1.0f, 0.0f};
    }
    t.stretch = 1.0f + 0.065f * r;
    return t;
}

}  // namespace tw::martial
