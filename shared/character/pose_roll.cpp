// Parkour roll: one forward somersault over the roll timer, tucked, with the
// weapon hanging along the body. Posed at unit size.
#include "shared/character/pose_stages.h"

namespace tw {

using namespace pose_detail;

namespace {

// A quaternion too short to divide, or one with a NaN length, becomes the default rotation rather
// than spreading bad values into the bones.
Quat normalised_or_identity(const Quat& q) {
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len > 1e-6f) return Quat{q.x / len, q.y / len, q.z / len, q.w / len};
    return Quat{};
}

}  // namespace

void evaluate_parkour_roll_pose(const CombatantState& state, const Vec3& root, float yaw, SkeletonPose& pose) {
    // The timer counts down, so 255 is the start (p = 0) and 0 the end (p = 1).
    const float p = clampf(1.0f - static_cast<float>(pose_fields::roll_timer(state)) / 255.0f, 0.0f, 1.0f);
    // The bell curve that shapes the roll: 0 at both ends and 1 halfway.
    const float a = sin_f(kPi * p);
    // Read from right to left: one full forward turn, a sideways tilt of up to 14 degrees at
    // mid-roll, then the facing. At p = 0 and p = 1 only the facing remains, so the roll starts
    // and ends upright.
    const Quat q = normalised_or_identity(Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, yaw) * rot_z(0.2443461f * a) * rot_x(-kTwoPi * p));
    // The point the body turns about, 0.46 m above the root and 0.54 m at mid-roll.
    const Vec3 C = root + Vec3{0.0f, 0.46f + 0.08f * a, 0.0f};

    Transform& pelvis = bone(pose, BoneId::Pelvis);
    pelvis = frame(C + q.rotate({0.0f, -0.14f, 0.06f}), q);
    // Curls the torso 38 degrees further forward than the turning frame, and the skull adds 34
    // more on top of that. Both stay constant, so the tuck does not open during the roll.
    const Quat qs = normalised_or_identity(q * Quat{-0.32556814f, 0.0f, 0.0f, 0.94551855f});
    Transform& spine = bone(pose, BoneId::Spine);
    spine = frame(C + q.rotate({0.0f, 0.12f, -0.04f}), qs);
    const Quat qk = normalised_or_identity(qs * Quat{-0.2923717f, 0.0f, 0.0f, 0.9563048f});
    Transform& skull = bone(pose, BoneId::Skull);
    skull = frame(spine.pos + qs.rotate({0.0f, 0.28f, -0.08f}), qk);
    bone(pose, BoneId::Jaw) = frame(skull.pos + qk.rotate({0.0f, -0.08f, -0.05f}), qk);

    const Vec3 leg_hint = q.rotate({0.0f, 0.0f, -1.0f});
    for (int side = -1; side <= 1; side += 2) {
        const float s = static_cast<float>(side);
        // Hips, feet and knee poles all share the rolling frame, so the folded legs turn with the
        // body as one piece.
        const Vec3 hip = pelvis.pos + q.rotate({0.12f * s, -0.04f, 0.0f});
        const Vec3 foot = C + q.rotate({0.15f * s, -0.18f, -0.22f});
        const Vec3 pole = q.rotate({0.25f * s, 0.65f, -0.85f});
        solve_limb(pose, side < 0 ? BoneId::UpperLegL : BoneId::UpperLegR, side < 0 ? BoneId::LowerLegL : BoneId::LowerLegR,
                   hip, foot, pole, 0.43f, 0.43f, leg_hint);
    }
    const Vec3 arm_hint = qs.rotate({0.0f, 0.0f, -1.0f});
    for (int side = -1; side <= 1; side += 2) {
        const float s = static_cast<float>(side);
        const Vec3 shoulder = spine.pos + qs.rotate({0.22f * s, 0.18f, 0.0f});
        const Vec3 hand = spine.pos + qs.rotate({0.14f * s, 0.06f, -0.26f});
        const Vec3 pole = qs.rotate({0.8f * s, -0.2f, 0.4f});
        solve_limb(pose, side < 0 ? BoneId::UpperArmL : BoneId::UpperArmR, side < 0 ? BoneId::LowerArmL : BoneId::LowerArmR,
                   shoulder, hand, pole, 0.33f, 0.31f, arm_hint);
    }

    // Equipment: no half-sword length, no phase test for the shield.
    const bool empty_handed = (pose_fields::status_flags(state) & 0x08) != 0;
    pose.weapon_kind = effective_weapon(state);
    pose.offhand_kind = effective_offhand(state);
    pose.weapon_length = effective_weapon_stats(state).reach;
    pose.weapon_attached = bone_shown(pose, BoneId::UpperArmR) && bone_shown(pose, BoneId::LowerArmR) && !empty_handed;
    pose.offhand_attached = pose.offhand_kind != 0 && bone_shown(pose, BoneId::UpperArmL) &&
                            bone_shown(pose, BoneId::LowerArmL) && !empty_handed;
    // Kinds 1 and 2 count as shields; 0 has already been ruled out by the attached flag.
    pose.offhand_is_shield = pose.offhand_attached && pose.offhand_kind < 3;
    if (pose.weapon_attached) {
        pose.weapon_grip = frame(spine.pos + qs.rotate({0.12f, 0.22f, 0.16f}), qs * Quat{0.9612617f, -0.2756374f, 0.0f, 0.0f});
        // Points lie along the grip's own +Y at steps of a fifth of the weapon's length, beginning
        // at the grip.
        for (int k = 0; k < kBladePointCount; ++k) {
            pose.blade_points[k] = pose.weapon_grip.pos +
                                   pose.weapon_grip.rot.rotate({0.0f, 0.2f * static_cast<float>(k) * pose.weapon_length, 0.0f});
        }
    }
    if (pose.offhand_attached) pose.offhand_frame = frame(spine.pos + qs.rotate({-0.02f, 0.1f, 0.18f}), qs);

    pose.chest_point = spine.pos;
    // Taken from the root and not from the skull, so it does not loop with the somersault. It dips
    // from 1.48 m to 0.76 m at mid-roll, moves 0.14 m forward and comes back.
    pose.head_point = root + Vec3{0.0f, 1.48f - 0.72f * a, 0.0f} +
                      Vec3{-sin_f(yaw), 0.0f, -cos_f(yaw)} * (0.14f * a);
}

}  // namespace tw
