/*
 * Solves limb and trunk poses from a root and a target, keeping no state between calls. The
 * two-bone solver places the middle joint in closed form, bending towards a pole, while the chain
 * solver iterates over stretchable bones. Both turn the resulting joint positions into
 * shortest-arc rotations, from straight down for limbs and straight up for chains.
 */
#include "client/motion/ik_solvers.h"

#include <algorithm>
#include <cmath>

namespace motion {

namespace {

constexpr float kArcIdentityDot = 0.99999f;

// Shortest arc from (0, -1, 0) to the unit direction u.
Quat arc_from_down(const Vec3& u) {
    const float c = -u.y;
    if (c >= kArcIdentityDot) return Quat{};
    // Near the opposite direction the cross product vanishes and gives no axis, so a fixed half
    // turn about z is used.
    if (c <= -kArcIdentityDot) return Quat{0.0f, 0.0f, -1.0f, 0.0f};
    return quat_normalize(Quat{-u.z, 0.0f, u.x, 1.0f + c});
}

// Shortest arc from (0, 1, 0) to the unit direction u.
Quat arc_from_up(const Vec3& u) {
    const float c = u.y;
    if (c >= kArcIdentityDot) return Quat{};
    if (c <= -kArcIdentityDot) return Quat{0.0f, 0.0f, 1.0f, 0.0f};
    return quat_normalize(Quat{u.z, 0.0f, -u.x, 1.0f + c});
}

}  // namespace

TwoBoneIkResult solve_two_bone_ik(const Vec3& root, const Vec3& target, const Vec3& pole, float upper_length,
                                  float lower_length) {
    TwoBoneIkResult r;
    const Vec3 d = target - root;
    const float dist = length(d);
    r.target_distance = dist;
    const float a = std::max(upper_length, 0.01f);
    const float b = std::max(lower_length, 0.01f);
    const float reach = a + b - 0.0001f;
    r.out_of_reach = dist > reach;
    // Staying just inside both limits keeps the triangle valid and t above zero, even for equal
    // bones with the target on the root.
    const float t = std::clamp(dist, std::fabs(a - b) + 0.0001f, reach);
    const Vec3 e = dist > 1e-6f ? vec3(d.x / dist, d.y / dist, d.z / dist) : vec3(0.0f, -1.0f, 0.0f);
    Vec3 p = pole - e * dot(e, pole);
    if (length_sq(p) < 1e-6f) {
        // A pole parallel to the limb gives no bend direction; the second cross product covers a
        // limb along x.
        p = cross(e, vec3(1.0f, 0.0f, 0.0f));
        if (length_sq(p) < 1e-6f) p = cross(e, vec3(0.0f, 0.0f, 1.0f));
    }
    const Vec3 n = normalize_or(p, vec3(0.0f, 0.0f, 1.0f));
    // Law of cosines: bones of 0.45 and a distance of 0.72 give k 0.8, so the joint lies 0.36
    // along and 0.27 out.
    const float k = std::clamp((a * a + t * t - b * b) / (2.0f * a * t), -1.0f, 1.0f);
    const float h = a * std::sqrt(std::max(1.0f - k * k, 0.0f));
    const Vec3 mid = root + e * (a * k) + n * h;
    const Vec3 end = root + e * t;
    const Vec3 down = vec3(0.0f, -1.0f, 0.0f);
    r.upper.position = root;
    r.upper.rotation = arc_from_down(normalize_or(mid - root, down));
    r.lower.position = mid;
    r.lower.rotation = arc_from_down(normalize_or(end - mid, down));
    r.end = end;
    return r;
}

void solve_hydrostat_fabrik(const MorphologyDesc& body, const Vec3& root, const Vec3& target, uint8_t iterations,
                            std::span<Pose> poses, std::span<float> radii) {
    const int n = static_cast<int>(std::min<size_t>(std::min<int>(body.pose_count, kMaxBones), poses.size()));
    if (n == 0) return;
    float len[kMaxBones];
    float total = 0.0f;
    for (int k = 0; k < n; ++k) {
        len[k] = std::max(body.bones[k].length, 0.02f);
        total += len[k];
    }
    // joint[0] is the root slot j(-1); joint[k + 1] the far end of bone k.
    Vec3 joint[kMaxBones + 1];
    joint[0] = root;
    // Every call starts from an upright chain, so the result never depends on the previous pose.
    float rise = 0.0f;
    for (int k = 0; k < n; ++k) {
        rise += len[k];
        joint[k + 1] = vec3(root.x, root.y + rise, root.z);
    }
    const float span = length(target - root);
    const float stretch = std::clamp(span / std::max(total, 0.05f), 0.82f, 1.18f);
    for (int k = 0; k < n; ++k) len[k] *= stretch;
    Vec3 goal = target;
    // For a total of 1 and a target 2 away, the goal moves in to 1.18.
    if (span > 1.18f * total && span > 1e-5f) goal = root + (target - root) * (1.18f * total / span);
    const int rounds = std::clamp<int>(iterations, 1, 6);
    for (int it = 0; it < rounds; ++it) {
        joint[n] = goal;
        for (int k = n - 1; k >= 0; --k)
            joint[k] = joint[k + 1] + normalize_or(joint[k] - joint[k + 1], vec3(0.0f, -1.0f, 0.0f)) * len[k];
        // The forward pass comes last, so the root is exact and any remaining error sits at the
        // tip.
        joint[0] = root;
        for (int k = 0; k < n; ++k)
            joint[k + 1] = joint[k] + normalize_or(joint[k + 1] - joint[k], vec3(0.0f, 1.0f, 0.0f)) * len[k];
    }
    for (int k = 0; k < n; ++k) {
        const Vec3 v = joint[k + 1] - joint[k];
        const float l = std::max(length(v), 0.01f);
        const Vec3 u = vec3(v.x / l, v.y / l, v.z / l);
        poses[k].position = joint[k];
        poses[k].rotation = arc_from_up(u);
        if (static_cast<size_t>(k) < radii.size())
            radii[k] = body.bones[k].radius * std::sqrt(std::max(body.bones[k].length, 0.01f) / l);
    }
}

}  // namespace motion
