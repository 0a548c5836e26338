// The built-in human locomotion clips: nine periodic stride cycles of 16
// knots each, compiled in as constant data (made by tools/mocap_clips), with
// their sampling and blending, and the library's own angle wrap, polynomial
// sine and axis-angle rotation so that every rotation derived from clip data
// comes out the same in every build.
#pragma once

#include <cstdint>

#include "client/motion/motion_types.h"

namespace motion {

using MocapClipId = uint8_t;  // every user takes it modulo 9

enum MocapClip : uint8_t {
    kClipWalkForward = 0,
    kClipWalkBackward = 1,
    kClipSideStepRight = 2,
    kClipSideStepLeft = 3,
    kClipRun = 4,
    kClipCrouchWalk = 5,
    kClipTurnPositive = 6,
    kClipTurnNegative = 7,
    kClipLimp = 8,
};
inline constexpr int kMocapClipCount = 9;
inline constexpr int kMocapKnotCount = 16;
inline constexpr int kMocapKnotFloats = 40;
inline constexpr int kMocapSampleFloats = 38;
inline constexpr float kMocapStandingPelvisHeight = 0.975f;

// Float offsets of the named values inside a knot.
enum MocapKnotField : uint8_t {
    kKnotLeftFoot = 0,
    kKnotRightFoot = 4,
    kKnotLeftKneePole = 8,
    kKnotRightKneePole = 12,
    kKnotPelvisOffset = 16,
    kKnotPelvisRotation = 20,
    kKnotChestRotation = 24,
    kKnotLeftHand = 28,
    kKnotRightHand = 32,
    kKnotLeftFootYaw = 36,
    kKnotRightFootYaw = 37,
};

struct MocapClipHeader {
    uint32_t clip_id = 0;
    float mean_speed = 0.0f;       // m/s for a leg length of one metre
    float mean_yaw_rate = 0.0f;    // rad/s
    float stride_frequency = 0.0f; // cycles/s
    float duty_left = 0.0f;
    float duty_right = 0.0f;
    uint16_t contact_left = 0;     // bit k: the foot is planted at knot k
    uint16_t contact_right = 0;
    uint8_t zero[4] = {};
};
static_assert(sizeof(MocapClipHeader) == 32);

struct MocapClipData {
    MocapClipHeader header;
    float knots[kMocapKnotCount][kMocapKnotFloats];
};
static_assert(sizeof(MocapClipData) == 2592);

// The bank, in clip id order.
extern const MocapClipData kHumanMocapBank[kMocapClipCount];

// One evaluated knot: the first 38 floats of the knot layout.
struct MocapKnotSample {
    Vec3 left_foot{};        // x lateral (negative left), y height, z fore-aft, from the ground point
    Vec3 right_foot{};
    Vec3 left_knee_pole{};
    Vec3 right_knee_pole{};
    Vec3 pelvis_offset{};    // about 0.975 high when standing
    Vec3 pelvis_rotation{};  // pitch about x, yaw about y, roll about z
    Vec3 chest_rotation{};
    Vec3 left_hand{};
    Vec3 right_hand{};
    float left_foot_yaw = 0.0f;
    float right_foot_yaw = 0.0f;
};
static_assert(sizeof(MocapKnotSample) == kMocapSampleFloats * sizeof(float));

MocapKnotSample sample_mocap_clip_periodic(MocapClipId clip, float phase);
MocapKnotSample blend_mocap_samples(const MocapKnotSample& a, const MocapKnotSample& b, float t);
const MocapClipHeader& mocap_clip_header(MocapClipId clip);
// Whether bit `knot` (taken modulo 16) of a contact mask is set.
inline bool mocap_contact(uint16_t mask, int knot) { return ((mask >> (knot & 15)) & 1u) != 0; }

// The reproducible angle wrap into (-pi, pi] and the polynomial sine.
float wrap_angle_det(float a);
float sin_det(float a);
// Rotation by `angle` about `axis` (not normalised first) with the polynomial sine.
Quat quat_axis_angle_det(const Vec3& axis, float angle);

inline constexpr float kPiDet = 3.14159274f;
inline constexpr float kTwoPiDet = 6.28318548f;
inline constexpr float kInvTwoPiDet = 0.159154937f;

}  // namespace motion
