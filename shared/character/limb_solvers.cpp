#include "shared/character/limb_solvers.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Unit vector when longer than 1e-6, else zero.
Vec3 unit_or_zero(const Vec3& v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len > 1e-6f ? Vec3{v.x / len, v.y / len, v.z / len} : Vec3{};
}

float len_sq(const Vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// The segment frame is inlined into the two-bone solver, so that a limb's
// two segments are one stretch of straight code: each is a chain of square
// roots and divisions, and the processor overlaps chains it sees together
// instead of waiting on one before the next. The operations of each chain
// and their order are the same either way.
[[gnu::always_inline]] inline Transform segment_frame(const Vec3& a, const Vec3& b, const Vec3& hint) {
    const Vec3 d = b - a;
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const Vec3 y = len > 1e-5f ? Vec3{d.x / len, d.y / len, d.z / len} : Vec3{0.0f, 1.0f, 0.0f};

    Vec3 x = cross(y, hint);
    if (len_sq(x) < 1e-5f) {
        x = cross(y, Vec3{1.0f, 0.0f, 0.0f});
        if (len_sq(x) < 1e-5f) x = cross(y, Vec3{0.0f, 0.0f, 1.0f});
    }
    x = unit_or_zero(x);
    const Vec3 z = unit_or_zero(cross(x, y));

    const Quat q = quat_from_basis(x, y, z);

    Transform t;
    t.pos = (a + b) / 2.0f;
    t.rot = q;
    return t;
}

}  // namespace

Transform limb_segment_from_points(const Vec3& a, const Vec3& b, const Vec3& hint) {
    return segment_frame(a, b, hint);
}

namespace {

// The two-bone solution with the reach held within |l1 - l2| + 0.02 and
// `reach_share` of the full limb.
void solve_two_bone(const Vec3& root, const Vec3& target, const Vec3& pole, float upper_length, float lower_length,
                    const Vec3& hint, float reach_share, Transform& upper, Transform& lower, Vec3& end) {
    const float l1 = upper_length;
    const float l2 = lower_length;
    const Vec3 d = target - root;
    const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const Vec3 n = dist > 1e-5f ? Vec3{d.x / dist, d.y / dist, d.z / dist} : Vec3{0.0f, -1.0f, 0.0f};

    const float reach = std::max(std::fabs(l1 - l2) + 0.02f, std::min((l1 + l2) * reach_share, dist));

    float cos_a = (l1 * l1 + reach * reach - l2 * l2) / (2.0f * l1 * reach);
    cos_a = std::clamp(cos_a, -1.0f, 1.0f);
    const float sin_a = std::sqrt(std::max(1.0f - cos_a * cos_a, 0.0f));

    Vec3 m = pole - n * dot(pole, n);
    if (len_sq(m) < 1e-5f) {
        m = cross(n, Vec3{1.0f, 0.0f, 0.0f});
        if (len_sq(m) < 1e-5f) m = cross(n, Vec3{0.0f, 0.0f, 1.0f});
    }
    m = unit_or_zero(m);

    const Vec3 mid = root + n * (l1 * cos_a) + m * (l1 * sin_a);
    // Both frames into locals first: a store into an output could alias
    // the hint and hold the second frame back behind the first.
    const Vec3 reached = root + n * reach;
    const Transform upper_frame = segment_frame(root, mid, hint);
    const Transform lower_frame = segment_frame(mid, reached, hint);
    upper = upper_frame;
    lower = lower_frame;
    end = reached;
}

}  // namespace

void solve_two_bone_ik(const Vec3& root, const Vec3& target, const Vec3& pole,
                       float upper_length, float lower_length, const Vec3& hint,
                       Transform& upper, Transform& lower, Vec3& end) {
    solve_two_bone(root, target, pole, upper_length, lower_length, hint, kTwoBoneReachShare, upper, lower, end);
}

void solve_tarnwick_leg_ik(const Vec3& hip, const Vec3& target, const Vec3& pole, float upper_length,
                           float lower_length, const Vec3& hint, Transform& upper_out, Transform& lower_out) {
    Vec3 end{};
    solve_two_bone(hip, target, pole, upper_length, lower_length, hint, kLegReachShare, upper_out, lower_out, end);
}

}  // namespace tw
