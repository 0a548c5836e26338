// Interim forms of the neighbouring rules the blade hits call.
#include "server/sim/interim_hit_deps.h"

#include <algorithm>
#include <cmath>

namespace tw {

uint8_t armor_slot_for_bone(uint8_t bone) {
    // Indexed by bone; a bone of 12 or more falls back to slot 1 instead of reading past the
    // table.
    static constexpr uint8_t kSlot[12] = {4, 1, 0, 0, 2, 3, 2, 3, 4, 5, 4, 5};
    return bone < 12 ? kSlot[bone] : 1;
}

namespace martial {

bool consume_bone_club_hit(CombatantState& state) {
    uint8_t left = state.bone_club & 7u;
    // The low three bits count the hits left. A count of 0 is treated as 1, so this hit uses the
    // club up and clears the whole byte.
    if ((state.bone_club & 6u) == 0) left = 1;
    if (left <= 1) {
        state.bone_club = 0;
        return true;
    }
    // Bits 3 and 4 survive while the count drops by one and is capped at 3: 0x1D holds 5 left and
    // becomes 0x1B.
    state.bone_club = static_cast<uint8_t>((state.bone_club & 0x18u) | std::min<uint8_t>(left - 1, 3));
    return false;
}

ProjectileSkeletonHit evaluate_projectile_skeleton_hit(const CombatantState&, const SkeletonPose& pose,
                                                       const Vec3& from, const Vec3& to, float radius, bool,
                                                       bool) {
    ProjectileSkeletonHit best;
    const Vec3 d = to - from;
    for (int b = 0; b < kBoneCount; ++b) {
        if (pose.bone_visible[b] == 0) continue;
        const Transform& xf = pose.bones[b];
        // The step is moved into the bone's own frame so the box is axis-aligned there. Rotation
        // keeps proportions, so a fraction found here also holds on the world segment.
        const Quat inv = xf.rot.conjugate();
        const Vec3 o = inv.rotate(from - xf.pos);
        const Vec3 v = inv.rotate(d);
        const Vec3 h = pose.bone_half_extents[b] + Vec3{radius, radius, radius};
        float t0 = 0.0f;
        float t1 = 1.0f;
        bool ok = true;
        const float oo[3] = {o.x, o.y, o.z};
        const float vv[3] = {v.x, v.y, v.z};
        const float hh[3] = {h.x, h.y, h.z};
        for (int k = 0; k < 3 && ok; ++k) {
            // A step almost parallel to this pair of faces would divide by nearly zero; it can
            // only hit if it already lies between them.
            if (std::fabs(vv[k]) < 1e-9f) {
                if (std::fabs(oo[k]) > hh[k]) ok = false;
                continue;
            }
            // Entry and exit fractions for one axis: start -5, step 10 and half extent 1 give 0.4
            // and 0.6. A negative step yields them reversed, hence the swap.
            float a = (-hh[k] - oo[k]) / vv[k];
            float c = (hh[k] - oo[k]) / vv[k];
            if (a > c) std::swap(a, c);
            t0 = std::max(t0, a);
            t1 = std::min(t1, c);
            if (t0 > t1) ok = false;
        }
        // A start inside the box enters at 0. Equal entries keep the lower bone, and an entry at
        // exactly 1 is no hit, since the fraction starts there.
        if (ok && t0 < best.fraction) {
            best.hit = true;
            best.bone = static_cast<uint8_t>(b);
            best.fraction = t0;
            best.point = from + d * t0;
        }
    }
    return best;
}

}  // namespace martial
}  // namespace tw
