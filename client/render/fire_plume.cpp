// The black-body fire plume of the effect batch (see fx_batch.h).
#include "client/render/fx_batch.h"

#include "shared/base/float_math.h"

#include <cmath>
#include <cstdint>

namespace tw {
namespace {

// Height of the plume per unit size, by size class.
constexpr float kPlumeHeightLarge = 2.1f, kPlumeHeightSmall = 0.76f;
constexpr float kPlumePhaseStep = 1.73f, kPlumePhaseWrap = 64.0f;
constexpr float kBodyLift = 0.46f, kBodyHalfWidth = 0.4f, kBodyLean = 0.28f, kBodyAlpha = 0.92f;
constexpr float kCrossYawStep = 0.785398f, kCrossWidth = 0.86f, kCrossHeight = 0.94f, kCrossAlpha = 0.72f;
constexpr float kCrossPhaseOffset = 3.7f, kCrossLargeClass = 0.65f;
constexpr float kThreeTonguesAbove = 0.95f;
constexpr float kTongueAlpha = 0.88f;
// The tongue colours of the three families.
constexpr Vec3 kTongueOrdinary{3.2f, 1.35f, 0.28f};
constexpr Vec3 kTongueSoul{0.45f, 2.6f, 1.35f};
constexpr Vec3 kTongueThird{1.85f, 0.72f, 2.6f};
constexpr float kSoulFireFrom = 0.5f, kThirdFamilyFrom = 1.5f;

Vec3 tongue_colour(float kind) {
    if (kind <= kSoulFireFrom) return kTongueOrdinary;
    if (kind < kThirdFamilyFrom) return kTongueSoul;
    return kTongueThird;
}

}  // namespace

void FxBatch::add_blackbody_fire_plume(const Vec3& base, const Vec3& right, const Vec3& up, float size, float time,
                                       int seed, float kind, bool large) {
    const float h = (large ? kPlumeHeightLarge : kPlumeHeightSmall) * size;
    const float phase = std::fmod(static_cast<float>(seed) * kPlumePhaseStep, kPlumePhaseWrap);
    const Vec3 y{0.0f, 1.0f, 0.0f};
    const Vec3 centre = base + Vec3{0.0f, kBodyLift * h, 0.0f};
    // 1. The body, as wide as the view's right along the ground.
    Vec3 across{right.x, 0.0f, right.z};
    across = length_sq(across) < 0.0001f ? Vec3{1.0f, 0.0f, 0.0f} : normalize_or_zero(across);
    add_quad_uv_range(centre, across * (kBodyHalfWidth * size), (y + (up - y) * kBodyLean) * (0.5f * h), kFxFlameU0,
                      kFxFlameU1, {phase, large ? 1.0f : 0.0f, kind}, kBodyAlpha);
    // 2. The cross quad at a fixed world yaw.
    const float a = static_cast<float>(seed) * kCrossYawStep;
    add_quad_uv_range(centre, Vec3{cos_f(a), 0.0f, sin_f(a)} * (kCrossWidth * kBodyHalfWidth * size),
                      Vec3{0.0f, kCrossHeight * 0.5f * h, 0.0f}, kFxFlameU0, kFxFlameU1,
                      {phase + kCrossPhaseOffset, large ? kCrossLargeClass : 0.0f, kind}, kCrossAlpha);
    // 3. The tongues.
    const int tongues = size > kThreeTonguesAbove ? 3 : 2;
    const Vec3 colour = tongue_colour(kind);
    for (int i = 0; i < tongues; ++i) {
        // seed x 13 + 7i, wrapping as 32-bit integers (a ship id may pass any seed).
        const int32_t si = static_cast<int32_t>(static_cast<uint32_t>(seed) * 13u + 7u * static_cast<uint32_t>(i));
        const float s = static_cast<float>(si);
        const float p = std::fmod((0.68f + 0.17f * static_cast<float>(i)) * time + 0.31f * s, 1.0f);
        const float theta = 2.1f * time + 2.39996f * s;
        const float st = sin_f(theta), ct = cos_f(theta);
        const float orbit = (0.06f + 0.22f * p) * size;
        const Vec3 c = base + Vec3{orbit * ct, (0.15f + 1.45f * p) * size, orbit * st};
        const Vec3 lean = normalize_or_zero(Vec3{-0.45f * st, 1.85f * size, 0.45f * ct}) * 0.7f + up * 0.3f;
        add_quad_uv_range(c, right * 0.018f * size * (1.0f - 0.45f * p), normalize_or_zero(lean) * 0.065f * size,
                          kFxStreakU0, kFxStreakU1, colour, kTongueAlpha * sin_f(kPi * p));
    }
}

}  // namespace tw
