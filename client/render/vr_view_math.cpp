/*
 * Turns an eye's field of view and pose into projection and view matrices, looks up the vibration
 * of a haptic event, and builds a head orientation from a look direction. The functions are
 * independent and keep no state; extents, depths, strength and tilt are held within limits before
 * use.
 */
#include "client/render/vr_view_math.h"

#include <algorithm>
#include <cmath>

#include "shared/base/float_math.h"

namespace tw::vr {

namespace {

struct HapticRow {
    float amplitude_per_strength;
    float frequency_hz;
    int64_t duration_ms;
};
// Indexed by the value of VrHapticEvent, so the rows must stay in the enum's order and a new kind
// needs its row here.
constexpr HapticRow kHapticProfiles[] = {
    /* WindUp        */ {0.42f, 65.0f, 45},
    /* Parry         */ {0.96f, 290.0f, 55},
    /* ArmourShatter */ {0.86f, 225.0f, 65},
    /* Strike        */ {1.0f, 95.0f, 85},
    /* Motion        */ {0.30f, 175.0f, 18},
    /* Unassigned    */ {0.36f, 55.0f, 60},
    /* RopeFriction  */ {0.54f, 135.0f, 38},
    /* LanceImpact   */ {1.0f, 115.0f, 110},
};
constexpr int64_t kNsPerMs = 1000000;

}  // namespace

Mat4 compute_openxr_asymmetric_projection(const xr::XrFovf& fov, float near_m, float far_m, bool zero_to_one_depth) {
    const float tl = tan_f(fov.angle_left), tr = tan_f(fov.angle_right);
    const float tu = tan_f(fov.angle_up), td = tan_f(fov.angle_down);
    const float w = std::max(tr - tl, kMinFrustumExtent);
    const float h = std::max(tu - td, kMinFrustumExtent);
    const float n = std::max(near_m, kMinNear_m);
    // Keeps n - f away from zero below. Written as a comparison, it also turns a NaN far distance
    // into n + 1 m.
    const float f = far_m > n + kMinDepthRange_m ? far_m : n + kMinDepthRange_m;
    Mat4 p;
    p.m.fill(0.0f);
    p.m[0] = 2.0f / w;
    p.m[5] = 2.0f / h;
    // The off-centre terms, zero for a symmetric view. Tangents of -1.2 and 0.8 give a width of 2
    // and a shift of -0.2.
    p.m[8] = (tl + tr) / w;
    p.m[9] = (tu + td) / h;
    p.m[11] = -1.0f;
    if (zero_to_one_depth) {
        // Maps the near plane to depth 0 and the far plane to 1 after the divide by -z; the other
        // branch maps them to -1 and 1.
        p.m[10] = f / (n - f);
        p.m[14] = n * f / (n - f);
    } else {
        p.m[10] = (n + f) / (n - f);
        p.m[14] = 2.0f * n * f / (n - f);
    }
    return p;
}

Mat4 compute_openxr_eye_view_matrix(const Vec3& origin, float yaw, const xr::XrPosef& pose) {
    // 1-3. The pose turned by the yaw, then moved to the origin.
    const HalfAngle half = half_angle(yaw);
    const Quat qy{0.0f, half.s, 0.0f, half.c};
    const xr::XrQuaternionf& o = pose.orientation;
    const Quat q = Quat{o.x, o.y, o.z, o.w}.normalized();
    const Quat qw = (qy * q).normalized();
    // The position is turned along with the orientation, so a step taken in the room follows the
    // yawed heading.
    const Vec3 p = origin + qy.rotate(Vec3{pose.position.x, pose.position.y, pose.position.z});
    // 4. The inverse rigid transform: R transposed, then -(R^T p).
    const Vec3 c0 = qw.rotate(Vec3{1, 0, 0}), c1 = qw.rotate(Vec3{0, 1, 0}), c2 = qw.rotate(Vec3{0, 0, 1});
    Mat4 v = Mat4::identity();
    const Vec3 cols[3] = {c0, c1, c2};  // columns of R, which become the rows of the view
    for (int r = 0; r < 3; ++r) {
        v.m[0 * 4 + r] = cols[r].x;
        v.m[1 * 4 + r] = cols[r].y;
        v.m[2 * 4 + r] = cols[r].z;
        v.m[3 * 4 + r] = -dot(cols[r], p);
    }
    return v;
}

VrHapticPulse evaluate_vr_haptic_profile(VrHapticEvent event, float strength) {
    const auto kind = static_cast<size_t>(event);
    if (kind >= std::size(kHapticProfiles)) return {};
    const float s = std::isfinite(strength) ? std::clamp(strength, 0.0f, kMaxHapticStrength) : 1.0f;
    const HapticRow& row = kHapticProfiles[kind];
    // Strength changes the amplitude only: a Parry at 0.5 gives 0.48 for 55,000,000 ns, and a
    // Strike at 2 is cut to 1.
    return {std::clamp(row.amplitude_per_strength * s, 0.0f, 1.0f), row.frequency_hz, row.duration_ms * kNsPerMs};
}

Quat head_orientation_facing(const Vec3& d) {
    // A model facing -Z has yaw 0; looking along -X gives atan2(1, 0), a quarter turn about +Y.
    const float yaw = std::atan2(-d.x, -d.z);
    const float pitch = std::asin(std::clamp(d.y, -kMaxHeadTiltSine, kMaxHeadTiltSine));
    return Quat::from_axis_angle(Vec3{0.0f, 1.0f, 0.0f}, yaw) * Quat::from_axis_angle(Vec3{1.0f, 0.0f, 0.0f}, pitch);
}

}  // namespace tw::vr
