// The locomotion library's own value types (vector, rotation, pose), the
// codes that describe a body, and the complete body plan every stage of the
// library reads. Metres, kilograms, seconds, radians; y up. The library keeps
// apart from the game's tw::Vec3 / tw::Quat so that it stays self-contained.
#pragma once

#include <cmath>
#include <cstdint>

namespace motion {

// Three floats and a spare lane. Every operation that builds a vector writes
// 0 into the spare lane; whole vectors (all four floats) are copied as a unit.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float spare = 0.0f;
    bool operator==(const Vec3&) const = default;
};

// x, y, z, w (w last); identity (0, 0, 0, 1). Hamilton products: in a * b, b
// is applied first, in the frame of a.
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
    bool operator==(const Quat&) const = default;
};

struct Pose {
    Vec3 position{};
    Quat rotation{};
};

inline constexpr Vec3 vec3(float x, float y, float z) { return Vec3{x, y, z, 0.0f}; }
inline constexpr Vec3 operator+(const Vec3& a, const Vec3& b) { return vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline constexpr Vec3 operator-(const Vec3& a, const Vec3& b) { return vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline constexpr Vec3 operator-(const Vec3& a) { return vec3(-a.x, -a.y, -a.z); }
inline constexpr Vec3 operator*(const Vec3& a, float s) { return vec3(a.x * s, a.y * s, a.z * s); }
inline constexpr Vec3 operator*(float s, const Vec3& a) { return vec3(a.x * s, a.y * s, a.z * s); }
inline constexpr float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
    return vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline constexpr float length_sq(const Vec3& a) { return dot(a, a); }
inline float length(const Vec3& a) { return std::sqrt(dot(a, a)); }

// a / |a|, or the fallback when |a|^2 is below 1e-12.
inline Vec3 normalize_or(const Vec3& a, const Vec3& fallback) {
    const float sq = length_sq(a);
    if (sq < 1e-12f) return fallback;
    const float len = std::sqrt(sq);
    return vec3(a.x / len, a.y / len, a.z / len);
}
// a scaled down to max_len when longer; unchanged (spare lane cleared) otherwise.
inline Vec3 clamp_length(const Vec3& a, float max_len) {
    const float sq = length_sq(a);
    if (sq > max_len * max_len) {
        const float s = max_len / std::sqrt(sq);
        return a * s;
    }
    return vec3(a.x, a.y, a.z);
}

inline constexpr Quat quat_mul(const Quat& a, const Quat& b) {
    return Quat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline constexpr Quat quat_conjugate(const Quat& q) { return Quat{-q.x, -q.y, -q.z, q.w}; }
// q normalised, or the identity when its squared length is below 1e-12.
inline Quat quat_normalize(const Quat& q) {
    const float sq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (sq < 1e-12f) return Quat{};
    const float len = std::sqrt(sq);
    return Quat{q.x / len, q.y / len, q.z / len, q.w / len};
}
// v rotated by q: t = 2 (q.xyz x v); v' = v + w t + q.xyz x t.
inline constexpr Vec3 rotate(const Quat& q, const Vec3& v) {
    const Vec3 u = vec3(q.x, q.y, q.z);
    const Vec3 t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}

// How the trunk moves (the body-wave kind). Codes 2 and above skip the chest,
// head and jaw posing; 5 is made by no maker and steps as None.
enum class BodyWaveKind : uint8_t {
    None = 0,
    GaitSway = 1,
    Eel = 2,
    Fish = 3,
    Tuna = 4,
    Unused = 5,
    Hydrostatic = 6,
};
inline constexpr bool is_travelling_wave(BodyWaveKind k) {
    return k == BodyWaveKind::Eel || k == BodyWaveKind::Fish || k == BodyWaveKind::Tuna ||
           k == BodyWaveKind::Hydrostatic;
}

// Body plan codes held in `body_plan`; the step only asks whether it is a biped.
enum BodyPlan : uint16_t {
    kBodyPlanBiped = 0,
    kBodyPlanQuadruped = 1,
    kBodyPlanArachnid = 2,
    kBodyPlanAvian = 3,
    kBodyPlanAquaticFish = 4,
    kBodyPlanAquaticEel = 5,
    kBodyPlanAquaticTuna = 6,
    kBodyPlanHydrostat = 7,
    kBodyPlanDecapod = 8,
    kBodyPlanCephalopod = 9,
    kBodyPlanMedusa = 10,
    kBodyPlanSyngnathid = 11,
};

// Limb kinds and foot kinds.
enum LimbKindCode : uint8_t { kLimbLeg = 0, kLimbArm = 1, kLimbWing = 2, kLimbTentacleArm = 4 };
enum FootKindCode : uint8_t { kFootPlantigrade = 0, kFootDigitigrade = 1, kFootPoint = 2, kFootHand = 3 };

inline constexpr uint8_t kNoBone = 0xFF;
inline constexpr int kMaxBones = 32;
inline constexpr int kMaxLimbs = 8;
inline constexpr int kMaxAppendages = 6;
inline constexpr int kMaxGaits = 4;

struct BoneDesc {
    uint8_t parent = kNoBone;
    Vec3 rest_offset{};      // origin in the parent's frame; for the root, from the ground point
    float length = 0.3f;
    float mass = 1.0f;
    float radius = 0.06f;
    float shape_aux = 0.02f;
    bool operator==(const BoneDesc&) const = default;
};

struct LimbDesc {
    uint8_t kind = kLimbLeg;
    uint8_t foot_kind = kFootPlantigrade;  // the step only tells 0 (compliant sole) from the rest
    uint8_t upper_pose = kNoBone;
    uint8_t lower_pose = kNoBone;
    uint8_t end_pose = kNoBone;
    Vec3 anchor{};           // hip or shoulder in the frame of the upper bone's parent pose
    Vec3 rest_foot{};        // neutral foot in the body frame from the ground point; x sign = side
    Vec3 pole = vec3(0.0f, 0.0f, 1.0f);
    float upper_length = 0.43f;
    float lower_length = 0.42f;
    float foot_length = 0.25f;
    float foot_height = 0.07f;
    float load_limit = 0.0f;  // newtons per leg still held on an overhang; <= 0 never clings
    uint8_t support = 1;      // 1 supporting leg, 0 free limb
    bool operator==(const LimbDesc&) const = default;
};

struct AppendageDesc {
    uint8_t bone = 0;
    uint8_t event_kind = 0;   // copied into the strike event
    Vec3 offset{};
    Vec3 swing_axis = vec3(1.0f, 0.0f, 0.0f);
    float length = 0.34f;
    float mass = 1.2f;
    float damping_ratio = 0.25f;
    float angle_limit = 0.42f;
    bool operator==(const AppendageDesc&) const = default;
};

struct GaitDesc {
    float phase_offset[kMaxLimbs] = {};  // cycles, per limb
    float duty_factor = 0.6f;
    float froude_threshold = 0.0f;
    float sway_amplitude = 0.0f;
    bool operator==(const GaitDesc&) const = default;
};

// One complete body plan. Entries at and beyond the counts keep their defaults.
struct MorphologyDesc {
    uint16_t body_plan = kBodyPlanBiped;
    uint8_t pose_count = 12;
    uint8_t limb_count = 2;
    uint8_t appendage_count = 0;
    uint8_t gait_count = 2;
    uint8_t pelvis_pose = 0;
    uint8_t chest_pose = 1;
    uint8_t head_pose = 2;
    uint8_t jaw_pose = 3;
    float leg_length = 0.85f;
    float body_length = 1.72f;
    float body_mass = 11.0f;
    float hip_height = 0.88f;
    float body_volume = 0.014f;  // m^3
    uint8_t limb_mask = 0x03;
    uint8_t swimmer = 0;
    uint8_t head_stabilise = 0;
    BodyWaveKind body_wave = BodyWaveKind::None;
    uint8_t wave_first_pose = 0;
    uint8_t wave_segment_count = 0;
    float wave_amplitude[3] = {0.0f, 0.0f, 0.0f};
    float wave_length = 0.95f;   // fraction of body_length
    uint8_t wave_dorsoventral = 0;
    float wing_span = 0.0f;
    float wing_area = 0.0f;
    float flight_tuning = 8.0f;
    BoneDesc bones[kMaxBones] = {};
    LimbDesc limbs[kMaxLimbs] = {};
    AppendageDesc appendages[kMaxAppendages] = {};
    GaitDesc gaits[kMaxGaits] = {};
    bool operator==(const MorphologyDesc&) const = default;
};

}  // namespace motion
