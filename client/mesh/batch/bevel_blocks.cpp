// The shared per-piece draw and the part tint (see bevel_blocks.h).
#include "client/mesh/batch/bevel_blocks.h"

namespace tw::procgen {

// The draw depends on seed ^ salt alone, so callers wanting independent values for one seed must
// pass different salts.
float unit_hash(uint32_t seed, uint32_t salt) {
    uint32_t x = seed ^ salt;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    // A float holds 24 bits exactly, so the largest result is 16777215/16777216 and cannot round
    // up to 1.
    return static_cast<float>(x & 0xFFFFFFu) / 16777216.0f;
}

namespace building_detail {
namespace {

constexpr uint8_t kPartSlots = 16;
struct DamageTint {
    Vec3 target;
    float t;
};
// By level 0 (destroyed) to 2; level 3 (whole) keeps its colour.
constexpr DamageTint kDamageTints[3] = {
    {{0.09f, 0.07f, 0.06f}, 0.44f}, {{0.11f, 0.09f, 0.08f}, 0.30f}, {{0.14f, 0.12f, 0.10f}, 0.14f}};
constexpr uint8_t kWholeLevel = 3;
constexpr Vec3 kChar{0.07f, 0.05f, 0.04f};
constexpr float kCharT = 0.55f, kGlowT = 0.42f;

Vec3 lerp3(const Vec3& c, const Vec3& target, float t) { return c + (target - c) * t; }

}  // namespace

Vec3 tint_for_part_slot(const Vec3& colour, const BuildingDamageState& damage, uint8_t slot, float time) {
    if (slot >= kPartSlots) return colour;
    Vec3 c = colour;
    // Two bits per slot, lowest slot first: slot 3 reads bits 6 and 7.
    const uint8_t level = static_cast<uint8_t>((damage.part_levels >> (2u * slot)) & 3u);
    if (level != kWholeLevel) c = lerp3(c, kDamageTints[level].target, kDamageTints[level].t);
    if ((damage.burning_mask >> slot & 1u) != 0) {
        // Fire goes over the damage tint, char first and then a glow whose strength e swings from
        // 0.56 to 1.0. The slot offset keeps neighbouring parts from flickering in step.
        c = lerp3(c, kChar, kCharT);
        const float e = 0.78f + 0.22f * sin_f(6.4f * time + 1.3f * static_cast<float>(slot));
        c = lerp3(c, {0.46f * e, 0.16f * e, 0.05f}, kGlowT);
    }
    return c;
}

}  // namespace building_detail
}  // namespace tw::procgen
