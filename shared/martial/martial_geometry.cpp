// Segment distances, the padded box test and armour slots over bones.
#include "shared/martial/martial_geometry.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

constexpr float kMgParallel = 1e-6f;
constexpr float kMgPointSegment = 1e-8f;
constexpr uint8_t kMgJawCoveringKind = 4;
constexpr uint8_t kMgNoBone = 0xFF;

// Bones an armour slot clears, and the bones it covers (the head's jaw only
// for kind 4). Unused places hold kMgNoBone.
struct MgSlotBones {
    uint8_t cleared[3];
    uint8_t covered[3];
};
constexpr MgSlotBones kMgSlots[] = {
    {{2, 3, kMgNoBone}, {2, kMgNoBone, kMgNoBone}},   // head (jaw below)
    {{1, kMgNoBone, kMgNoBone}, {1, kMgNoBone, kMgNoBone}},
    {{4, 6, kMgNoBone}, {4, 6, kMgNoBone}},
    {{5, 7, kMgNoBone}, {5, 7, kMgNoBone}},
    {{0, 8, 10}, {0, 8, 10}},
    {{9, 11, kMgNoBone}, {9, 11, kMgNoBone}},
};
constexpr uint8_t kMgHeadSlot = 0, kMgJawBone = 3;

}  // namespace

// Finds the closest points of the two infinite lines, then clamps s and t in turn, choosing the
// other parameter anew after a clamp. With p1 (0,0,0), q1 (4,0,0), p2 (1,2,0), q2 (1,5,0), t comes
// out as -96/144 and is clamped to 0, s becomes 4/16, and the result is 4 with midpoint (1,1,0).
float segment_segment_dist_sq(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3* midpoint) {
    const Vec3 d1 = q1 - p1;
    const Vec3 d2 = q2 - p2;
    const Vec3 r = p1 - p2;
    const float a = dot(d1, d1);
    const float e = dot(d2, d2);
    const float b = dot(d1, d2);
    const float c = dot(d1, r);
    const float f = dot(d2, r);
    const float denom = a * e - b * b;
    // The first segment's parameter s = sn / sd, the second's t = tn / td, each clamped to the segment.
    float sn = 0.0f, sd = denom, tn = 0.0f, td = denom;
    // Near-parallel lines have no single closest pair and denom is too small to divide by, so s
    // starts at 0 and t is p1 projected on the second segment.
    if (denom < kMgParallel) {
        sn = 0.0f;
        sd = 1.0f;
        tn = f;
        td = e;
    } else {
        sn = b * f - c * e;
        tn = a * f - b * c;
        if (sn < 0.0f) {
            sn = 0.0f;
            tn = f;
            td = e;
        } else if (sn > sd) {
            sn = sd;
            tn = f + b;
            td = e;
        }
    }
    if (tn < 0.0f) {
        tn = 0.0f;
        // With t pinned at 0 the earlier s no longer fits: the best one projects p2 on the first
        // segment, -c / a, again held to 0-1.
        if (-c < 0.0f) {
            sn = 0.0f;
        } else if (-c > a) {
            sn = sd;
        } else {
            sn = -c;
            sd = a;
        }
    } else if (tn > td) {
        tn = td;
        if (-c + b < 0.0f) {
            sn = 0.0f;
        } else if (-c + b > a) {
            sn = sd;
        } else {
            sn = -c + b;
            sd = a;
        }
    }
    // A tiny numerator becomes exactly 0, so a zero-length first segment, whose denominator can be
    // 0 as well, does not divide 0 by 0.
    const float s = std::fabs(sn) < kMgParallel ? 0.0f : sn / sd;
    const float t = std::fabs(tn) < kMgParallel ? 0.0f : tn / td;
    const Vec3 c1 = p1 + d1 * s;
    const Vec3 c2 = p2 + d2 * t;
    if (midpoint != nullptr) *midpoint = (c1 + c2) * 0.5f;
    const Vec3 g = c1 - c2;
    return dot(g, g);
}

float point_segment_dist_sq(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = b - a;
    const float len2 = dot(ab, ab);
    if (len2 <= kMgPointSegment) {
        const Vec3 d = p - a;
        return dot(d, d);
    }
    const float t = std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f);
    const Vec3 d = p - (a + ab * t);
    return dot(d, d);
}

Vec3 yaw_pitch_forward(float yaw, float pitch) {
    const Quat q = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, yaw) * Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, pitch);
    return q.rotate({0.0f, 0.0f, -1.0f});
}

// Baring comes first so that changing head armour from kind 4 to another leaves no old jaw cover
// behind. An unknown slot leaves the array as it was, and kind 0 stops after the baring.
void apply_armor_slot_to_bone_array(uint8_t (&bones)[kBoneSlotCount], ArmorSlotId slot, BoneArmorKind kind) {
    if (slot >= std::size(kMgSlots)) return;
    const MgSlotBones& m = kMgSlots[slot];
    for (uint8_t b : m.cleared)
        if (b < kBoneSlotCount) bones[b] = 0;
    if (kind == 0) return;
    for (uint8_t b : m.covered)
        if (b < kBoneSlotCount) bones[b] = kind;
    if (slot == kMgHeadSlot && kind == kMgJawCoveringKind) bones[kMgJawBone] = kind;
}

namespace martial {

// Moves the segment into the box's frame and narrows the range t0-t1 axis by axis. A segment from
// x -2 to 2 through a box of half extent 0.5 with pad 0.1 enters at (-0.6 + 2) / 4 = 0.35, local x
// -0.6, on the padded face. On false, t and local_point keep their old values. The box's rotation
// must be a unit quaternion, since its conjugate serves as the inverse.
bool segment_intersects_expanded_obb(const Vec3& p0, const Vec3& p1, const Transform& box, const Vec3& half_extents,
                                     float pad, float& t, Vec3& local_point) {
    const Quat inv = box.rot.conjugate();
    const Vec3 g = inv.rotate(p0 - box.pos);
    const Vec3 h = inv.rotate(p1 - box.pos) - g;
    const float gg[3] = {g.x, g.y, g.z};
    const float hh[3] = {h.x, h.y, h.z};
    const float ee[3] = {half_extents.x + pad, half_extents.y + pad, half_extents.z + pad};
    float t0 = 0.0f, t1 = 1.0f;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(hh[k]) < kMgParallel) {
            if (std::fabs(gg[k]) > ee[k]) return false;
            continue;
        }
        float lo = (-ee[k] - gg[k]) / hh[k];
        float hi = (ee[k] - gg[k]) / hh[k];
        if (lo > hi) std::swap(lo, hi);
        t0 = std::max(t0, lo);
        t1 = std::min(t1, hi);
        if (t0 > t1) return false;
    }
    t = std::clamp(t0, 0.0f, 1.0f);
    local_point = g + h * t;
    return true;
}

}  // namespace martial
}  // namespace tw
