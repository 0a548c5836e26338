#pragma once
// Limb solvers of the skeleton pose: the frame of one limb segment between two
// joints and the analytic two-bone solver that places an arm or a leg. Pure
// single-precision functions; the quaternion product and the yaw-pitch-roll
// constructor they build on live with Quat in shared/base/math.h.
#include <cmath>

#include "shared/base/math.h"

namespace tw {

// The unit quaternion of the rotation whose matrix columns are x, y and z
// (the trace method, largest component first); a result of length 1e-6 or
// less (or NaN) is the identity.
[[gnu::always_inline]] inline Quat quat_from_basis(const Vec3& x, const Vec3& y, const Vec3& z) {
    Quat q;
    const float trace = x.x + y.y + z.z;
    if (trace > 0.0f) {
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        q = {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, s / 4.0f};
    } else if (x.x > y.y && x.x > z.z) {
        const float s = 2.0f * std::sqrt(1.0f + x.x - y.y - z.z);
        q = {s / 4.0f, (y.x + x.y) / s, (x.z + z.x) / s, (y.z - z.y) / s};
    } else if (y.y > z.z) {
        const float s = 2.0f * std::sqrt(1.0f + y.y - x.x - z.z);
        q = {(y.x + x.y) / s, s / 4.0f, (y.z + z.y) / s, (z.x - x.z) / s};
    } else {
        const float s = 2.0f * std::sqrt(1.0f + z.z - x.x - y.y);
        q = {(x.z + z.x) / s, (y.z + z.y) / s, s / 4.0f, (x.y - y.x) / s};
    }
    const float ql = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // NaN fails the comparison and falls back to the identity as well.
    if (ql > 1e-6f) {
        q = {q.x / ql, q.y / ql, q.z / ql, q.w / ql};
    } else {
        q = Quat{};
    }
    return q;
}

// Frame of the segment from a to b: centred on the midpoint, local +Y along
// a -> b, the roll about Y fixed by `hint` (a direction; local X = Y x hint).
// Degenerate inputs fall back to (1,0,0) then (0,0,1) for the cross product,
// and to the identity rotation when even that collapses.
Transform limb_segment_from_points(const Vec3& a, const Vec3& b, const Vec3& hint);
// The same frame under the name the skeleton's posing code uses.
inline Transform tarnwick_limb_segment_from_joints(const Vec3& a, const Vec3& b, const Vec3& hint) {
    return limb_segment_from_points(a, b, hint);
}

// Longest reach of a limb, as a share of its two lengths: the general solver
// and the skeleton's legs (which the locomotion overlay plants).
inline constexpr float kTwoBoneReachShare = 0.995f;
inline constexpr float kLegReachShare = 0.992f;

// Two-bone limb from `root` toward `target`, bending toward root + `pole`
// (a direction, not a point). The reach is clamped to
// [|l1 - l2| + 0.02, 0.995 (l1 + l2)], so a limb is never straight nor folded
// flat; `end` receives the reached point, which may lie short of (or beyond)
// the target. `hint` only sets the roll of the two segment frames.
void solve_two_bone_ik(const Vec3& root, const Vec3& target, const Vec3& pole,
                       float upper_length, float lower_length, const Vec3& hint,
                       Transform& upper, Transform& lower, Vec3& end);

// The skeleton's leg: the two-bone solution from the hip toward the foot
// target with the reach held within 0.992 of the full leg; the thigh frame
// into upper_out, the shin frame into lower_out.
void solve_tarnwick_leg_ik(const Vec3& hip, const Vec3& target, const Vec3& pole, float upper_length,
                           float lower_length, const Vec3& hint, Transform& upper_out, Transform& lower_out);

}  // namespace tw
