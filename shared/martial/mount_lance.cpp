// Reins and the jousting lance; see the header.
#include "shared/martial/mount_lance.h"

#include <algorithm>
#include <cmath>

#include "shared/base/float_math.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::martial {

namespace {

// One bad component discards the whole vector, so a NaN cannot spread from it into the results.
Vec3 ml_finite(const Vec3& v) {
    return (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) ? v : Vec3{};
}

// Time moves at least 1 ms per call, also for a zero, negative or NaN dt, and at most 100 ms,
// which bounds the spring step.
float ml_dt(float dt) { return std::isfinite(dt) ? std::clamp(dt, 0.001f, 0.1f) : 0.001f; }

// The local coordinates of a world point against a saddle-frame reference point.
Vec3 ml_local(const Transform& saddle, const Vec3& ref, const Vec3& world) {
    const Vec3 r = saddle.transform_point(ref);
    return ml_finite(saddle.rot.conjugate().rotate(ml_finite(world) - r));
}

bool ml_lance_off_phase(uint8_t ph) {
    return ph == combat_phase::kFlinched || ph == combat_phase::kParryStunned || ph == combat_phase::kShattered ||
           ph == combat_phase::kDowned || ph == combat_phase::kReassembling;
}

// Bits 6 and 7 of missing_bones; losing either one puts the lance out of use.
constexpr uint16_t kMlSwordArmBones = 0xC0;

}  // namespace

MountReinInput evaluate_vr_mount_reins(const Transform& saddle, bool tracked, const Vec3& hand_pos,
                                       const Vec3& hand_vel, float grip, VrReinTracker& tr, float dt) {
    // 1. Timers.
    const float step = ml_dt(dt);
    // The timers run before any early return, so the kick cooldown and the held gallop go on
    // counting down while the hand is untracked or has let go.
    tr.kick_cooldown = std::max(tr.kick_cooldown - step, 0.0f);
    tr.gallop_hold = std::max(tr.gallop_hold - step, 0.0f);
    MountReinInput r;
    // 3. No hand.
    if (!tracked) {
        tr.snap_latched = 0;
        return r;
    }
    // 4. The hand against the rest point.
    const Vec3 L = ml_local(saddle, kReinRestPoint, hand_pos);
    const Vec3 V = ml_finite(saddle.rot.conjugate().rotate(ml_finite(hand_vel)));
    // 5. Let go.
    const float g = std::isfinite(grip) ? grip : 0.0f;
    // Both must hold: an open hand near the rest point still steers, and so does a gripping hand
    // far away.
    if (g < kReinLetGoGrip && length(L) > kReinLetGoReach_m) {
        tr.snap_latched = 0;
        r.gallop_held = tr.gallop_hold > 0.0f ? 1 : 0;
        return r;
    }
    // 6. Steer, 7. pull.
    const float ax = std::fabs(L.x);
    // The steer is measured from the edge of the dead zone, so it grows from 0 without a jump and
    // is full one span further out.
    if (ax > kReinSteerDead_m) r.rein_steer = std::copysign(std::clamp((ax - kReinSteerDead_m) / kReinSteerSpan_m, 0.0f, 1.0f), L.x);
    if (L.z > kReinPullDead_m) {
        r.rein_pull = std::clamp((L.z - kReinPullDead_m) / kReinPullSpan_m, 0.0f, 1.0f);
        if (r.rein_pull > kReinPullEndsGallop) tr.gallop_hold = 0.0f;
    }
    // 8. A flick.
    const bool flick = V.y < kFlickDown_mps || (V.z < kFlickForward_mps && V.y < kFlickForwardDown_mps);
    // The latch makes one stroke one kick: the hand must slow down, let go or lose tracking before
    // another counts.
    if (!flick) {
        tr.snap_latched = 0;
    } else if (tr.snap_latched == 0 && tr.kick_cooldown <= 0.0f && r.rein_pull < kReinKickMaxPull) {
        r.spur_kick = 1;
        tr.kick_cooldown = kKickCooldown_s;
        tr.gallop_hold = kGallopHold_s;
        tr.snap_latched = 1;
        r.gallop_held = 1;
        return r;
    } else {
        // A flick made during the cooldown or under too strong a pull is spent here, so it cannot
        // turn into a kick halfway through when the cooldown ends.
        tr.snap_latched = 1;
    }
    // 9. The held gallop.
    r.gallop_held = tr.gallop_hold > 0.0f ? 1 : 0;
    return r;
}

MountReinInput synthesize_non_vr_mount_reins(float side_axis, float forward_axis, bool gallop_button,
                                             bool gallop_button_before) {
    const float side = std::isfinite(side_axis) ? side_axis : 0.0f;
    const float fwd = std::isfinite(forward_axis) ? forward_axis : 0.0f;
    MountReinInput r;
    r.rein_steer = std::clamp(side, -1.0f, 1.0f);
    // Unlike the tracked reins, whose pull runs from 0 to 1, a forward stick gives a negative pull
    // here.
    r.rein_pull = std::clamp(-fwd, -1.0f, 1.0f);
    const bool forward = fwd > kStickGallopForward;
    // The kick needs the press itself with the stick already forward; pressing first and pushing
    // later gives only the held gallop.
    r.spur_kick = gallop_button && !gallop_button_before && forward ? 1 : 0;
    r.gallop_held = gallop_button && forward ? 1 : 0;
    return r;
}

bool is_vr_lance_hand_tucked_couched(const Transform& saddle, bool tracked, const Vec3& hand_pos, float grip) {
    if (!tracked) return false;
    const Vec3 L = ml_local(saddle, kLanceCouchPoint, hand_pos);
    return std::fabs(L.x) <= kLanceCouchHalfX_m && std::fabs(L.y) <= kLanceCouchHalfY_m &&
           std::fabs(L.z) <= kLanceCouchHalfZ_m && grip >= kLanceCouchGrip;
}

void step_jousting_lance_state(CombatantState& rider, JoustingLanceRuntime& lance, bool mounted, float mount_yaw,
                               bool couch, const Vec3* aim, float dt) {
    // 1. The strike rest runs down on every call.
    const float step = ml_dt(dt);
    lance.impact_cooldown = std::max(lance.impact_cooldown - step, 0.0f);
    // 2. Is the lance in hand and usable?
    const bool active = cf::custom_loadout(rider) != 0 && rider.main_weapon == kWeaponJoustingLance && mounted &&
                        cf::weapons_sheathed(rider) == 0 && !ml_lance_off_phase(cf::phase_u8(rider)) &&
                        (cf::status_flags(rider) & cf::kStatusEmptyHanded) == 0 &&
                        (rider.missing_bones & kMlSwordArmBones) == 0;
    if (!active) {
        // Dropping the seed makes the next active call start at its target instead of springing
        // from a stale direction.
        lance.seeded = 0;
        lance.couched = 0;
        cf::stance_flags(rider) &= static_cast<uint16_t>(~cf::kStanceCouchedLance);
        return;
    }
    const float yaw = std::isfinite(mount_yaw) ? mount_yaw : 0.0f;
    const float sy = sin_f(yaw);
    const float cy = cos_f(yaw);
    Vec3 target;
    if (couch) {
        // 3. Couched: along the rider's look, within 32 degrees of the heading and 18 of level.
        const float d = std::clamp(wrap_angle(rider.yaw - yaw), -kLanceMaxYaw, kLanceMaxYaw);
        const float theta = yaw + d;
        const float phi = std::isfinite(rider.pitch) ? std::clamp(rider.pitch, -kLanceMaxPitch, kLanceMaxPitch) : 0.0f;
        const float cp = cos_f(phi);
        target = Vec3{-sin_f(theta) * cp, sin_f(phi), -cos_f(theta) * cp};
        if (aim != nullptr) {
            const Vec3 a = ml_finite(*aim);
            if (length_sq(a) > 0.0001f) {
                const Vec3 u = a / length(a);
                // An aim too far off the mount's level heading is ignored, and the rider's clamped
                // look stays the target.
                if (dot(u, Vec3{-sy, 0.0f, -cy}) >= kLanceAimMinDot) target = u;
            }
        }
    } else {
        // 4. Raised along the heading.
        const Vec3 raised{-0.52f * sy, 0.85f, -0.52f * cy};
        target = raised / length(raised);
    }
    // 5. Seed, or follow the target on a damped spring.
    if (lance.seeded == 0) {
        lance.lance_dir = target;
        lance.lance_dir_velocity = Vec3{};
        lance.seeded = 1;
    } else {
        // The velocity is updated first and its new value moves the direction, which keeps the
        // spring steadier than using the old one. The step changes the vector's length, so
        // lance_dir is brought back to unit length afterwards, or to zero if it has all but
        // vanished.
        lance.lance_dir_velocity =
            lance.lance_dir_velocity +
            ((target - lance.lance_dir) * kLanceStiffness - lance.lance_dir_velocity * kLanceDamping) * step;
        lance.lance_dir = lance.lance_dir + lance.lance_dir_velocity * step;
        const float len = length(lance.lance_dir);
        lance.lance_dir = len > 1e-6f ? lance.lance_dir / len : Vec3{};
    }
    // 6. The couch.
    lance.couched = couch ? 1 : 0;
    // The flag follows the couch input at once, while lance_dir may still be swinging down from
    // the raised position.
    if (couch) cf::stance_flags(rider) |= cf::kStanceCouchedLance;
    else cf::stance_flags(rider) &= static_cast<uint16_t>(~cf::kStanceCouchedLance);
}

}  // namespace tw::martial
