// The pure helpers of the headset path: an OpenXR eye's field of view and
// pose into projection and view matrices (16 floats, column-major, element
// (row, column) at column * 4 + row, a right-handed view space looking down
// -Z), and the controller vibration of each haptic event kind.
#pragma once

#include <cstdint>

#include "client/render/render_math.h"
#include "shared/base/math.h"

namespace tw::vr {

namespace xr {
// OpenXR 1.0 layouts.
struct XrVector3f {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct XrQuaternionf {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};
struct XrPosef {
    XrQuaternionf orientation;
    XrVector3f position;
};
// The tangent angles (radians) of an eye's field of view.
struct XrFovf {
    float angle_left = 0.0f, angle_right = 0.0f, angle_up = 0.0f, angle_down = 0.0f;
};
}  // namespace xr

inline constexpr float kMinFrustumExtent = 0.0001f;  // tangent width or height below this is raised to it
inline constexpr float kMinNear_m = 0.02f;
inline constexpr float kMinDepthRange_m = 1.0f;     // far is at least near + this

Mat4 compute_openxr_asymmetric_projection(const xr::XrFovf& fov, float near_m, float far_m, bool zero_to_one_depth);
// The world-to-eye matrix of an eye whose tracking-space pose is turned by
// `yaw` (radians about +Y) and moved to `origin`.
Mat4 compute_openxr_eye_view_matrix(const Vec3& origin, float yaw, const xr::XrPosef& pose);

// What raises each kind is the host's business; 5 has no caller.
enum class VrHapticEvent : uint8_t {
    WindUp = 0,          // the local warrior winds up a swing
    Parry = 1,           // parry, blade clash, shield block
    ArmourShatter = 2,
    Strike = 3,          // hit, sever or bone shatter dealt
    Motion = 4,          // kinetic motion, the bow's release
    Unassigned = 5,
    RopeFriction = 6,
    LanceImpact = 7,
};

struct VrHapticPulse {
    float amplitude = 0.0f;  // 0..1
    float frequency_hz = 0.0f;
    int64_t duration_ns = 0;
};

inline constexpr float kMaxHapticStrength = 2.0f;

// The strength is made finite (NaN or infinite gives 1) and clamped to
// [0, 2]; an unknown kind gives all zeros.
VrHapticPulse evaluate_vr_haptic_profile(VrHapticEvent event, float strength);

// The headset's facing for a camera looking along the unit direction `d`
// (the preview's mock head follows the camera): a turn about +Y by
// atan2(-d.x, -d.z) after a tilt about +X by asin(d.y), d.y held within
// +-0.999 so that straight up or down keeps a heading.
inline constexpr float kMaxHeadTiltSine = 0.999f;
Quat head_orientation_facing(const Vec3& d);

}  // namespace tw::vr
