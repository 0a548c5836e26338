// Scripted body motions of the special combat phases: rising from the grave,
// climbing into the wormhole sack, bursting from the exit chest, oiling the
// blazing skull, the downed human, the naked sack shift, and the seated pose.
#include "shared/character/pose_stages.h"

namespace tw::pose_detail {

namespace {

inline Quat rot_y(float a) {
    float s, c;
    sincos_f(a * 0.5f, s, c);
    return Quat{0.0f, s, 0.0f, c};
}

// R + a r + b f + (0, c, 0).
inline Vec3 body_point(const PoseRoot& root, float a, float b, float c) {
    return root.R + root.r * a + root.f * b + Vec3{0.0f, c, 0.0f};
}

// Opening of the standing pose's jaw rattle (radians), 0 when not rattling.
float rattle_angle(uint8_t rattle) {
    // Odd values open the jaw wide and even ones barely, so a changing counter makes it chatter.
    // The remainder varies the wide openings: 3 gives 7 * 3 % 5 = 1 and about 22 degrees, 1 gives
    // 2 and about 24, while an even value gives about 7.8.
    if (rattle == 0) return 0.0f;
    const float v = (rattle & 1u) ? static_cast<float>((7 * rattle) % 5) * 0.35f * 0.25f + 0.65f : 0.12f;
    return deg(23.0f * v + 5.0f);
}

// Sits above the spine's centre but takes only facing and pitch, leaving out the torso's twist and
// roll. Weapons and hands placed in it hold their line while the torso turns underneath.
Transform shoulder_frame(const Transform& spine, float psi, float spine_pitch) {
    return frame(spine.transform_point({0.0f, 0.16f, 0.0f}), ypr(psi, spine_pitch, 0.0f));
}

// Reads the pelvis from the pose, so that bone must be placed first. The feet are world points,
// which lets them stay planted while the pelvis moves.
void place_legs(SkeletonPose& pose, const PoseRoot& root, float hip_x, const Vec3& foot_l, const Vec3& foot_r,
                const Vec3& pole_l, const Vec3& pole_r) {
    const Transform& pelvis = bone(pose, BoneId::Pelvis);
    const Vec3 hip_l = pelvis.transform_point({-hip_x, -0.052f, 0.0f});
    const Vec3 hip_r = pelvis.transform_point({hip_x, -0.052f, 0.0f});
    solve_limb(pose, BoneId::UpperLegL, BoneId::LowerLegL, hip_l, foot_l, pole_l, 0.43f, 0.43f, root.f);
    solve_limb(pose, BoneId::UpperLegR, BoneId::LowerLegR, hip_r, foot_r, pole_r, 0.43f, 0.43f, root.f);
}

// Right arm into 6, 7 then left into 4, 5, hint S·(0, 0, -1). Returns the
// right and left hand points.
void place_arms(SkeletonPose& pose, const Vec3& shoulder_r, const Vec3& target_r, const Vec3& pole_r,
                const Vec3& shoulder_l, const Vec3& target_l, const Vec3& pole_l, Vec3* hand_r, Vec3* hand_l,
                float scale = 1.0f) {
    // The hint comes from the spine bone, so the spine must be set before this call. The scale
    // shortens or lengthens the arm bones only; shoulders and targets have to arrive already
    // scaled.
    const Vec3 hint = bone(pose, BoneId::Spine).rot.rotate({0.0f, 0.0f, -1.0f});
    const Vec3 er = solve_limb(pose, BoneId::UpperArmR, BoneId::LowerArmR, shoulder_r, target_r, pole_r,
                               0.33f * scale, 0.31f * scale, hint);
    const Vec3 el = solve_limb(pose, BoneId::UpperArmL, BoneId::LowerArmL, shoulder_l, target_l, pole_l,
                               0.33f * scale, 0.31f * scale, hint);
    // Either pointer may be null when the caller has no use for that hand.
    if (hand_r) *hand_r = er;
    if (hand_l) *hand_l = el;
}

// The held shield frame of the special phases.
void place_held_shield(SkeletonPose& pose, const Transform& H, const Vec3& left_hand) {
    // Takes the solved hand and not the target, so it has to follow place_arms. That keeps the
    // shield on the arm when the target was out of reach. It sits 0.06 m out along its own -Z.
    const Quat rot = H.rot * Quat{-0.0783351f, 0.436703f, 0.0382066f, 0.8953739f};
    pose.offhand_frame = frame(left_hand + rot.rotate({0.0f, 0.0f, -0.06f}), rot);
}

}  // namespace

namespace {

// The four stretches of a rise: (A) a long rise's first 0.85 s, (A2) a short one's
// first 0.9 s, (B) up to 2 s, (C) settling.
enum RiseSegment { kA, kA2, kB, kC };

// Body heights and angles of the rise at time t (s the stretch's progress).
struct RiseCurves {
    // h is the pelvis height over the root. The angles are radians: yaw_off, pp and roll belong to
    // the pelvis, twist and sp to the spine, skp is added to sp for the skull, and skr is the
    // skull's roll.
    float s = 0.0f, h, yaw_off, pp, roll, twist, sp, skp, skr, jaw;
};

// Heights join from one stretch to the next: a long rise goes from -1.42 to -1.04, a short one
// from -1.15 to -0.75, both then reach -0.15 at 2 s and settle at 0.855. Changing an end value
// means changing the start of the stretch that follows.
RiseCurves rise_curves(RiseSegment seg, float t, bool L, float k, float aim_pitch) {
    RiseCurves c;
    float& s = c.s;
    float& h = c.h;
    float& yaw_off = c.yaw_off;
    float& pp = c.pp;
    float& roll = c.roll;
    float& twist = c.twist;
    float& sp = c.sp;
    float& skp = c.skp;
    float& skr = c.skr;
    float& jaw = c.jaw;
    switch (seg) {
        case kA:
            s = smoothstep(t / 0.85f);
            h = -1.42f + 0.38f * s;
            yaw_off = deg(-12.0f); pp = deg(-10.0f); roll = deg(-8.0f);
            twist = deg(-14.0f); sp = deg(-8.0f);
            skp = deg(10.0f); skr = deg(-6.0f);
            jaw = deg(8.0f);
            break;
        case kA2:
            s = smoothstep(t / 0.9f);
            h = -1.15f + 0.4f * s;
            yaw_off = deg(-18.0f); pp = deg(-16.0f); roll = deg(-10.0f) * sin_f(kPi * s);
            twist = deg(-20.0f); sp = deg(-14.0f);
            skp = deg(22.0f); skr = deg(-6.0f);
            jaw = deg(8.0f);
            break;
        case kB: {
            // Start time and start height of this stretch depend on which opening came before, so
            // that s begins at 0 and h where the opening left it.
            const float t0 = L ? 0.85f : 0.9f;
            const float u = L ? -1.04f : -0.75f;
            s = smoothstep((t - t0) / (2.0f - t0));
            // A long rise at t = 1.425 is halfway through, so s = 0.5 and h = -1.04 + 0.89 * 0.5 =
            // -0.595.
            h = u + (-0.15f - u) * s;
            yaw_off = deg(8.0f) * s - deg(18.0f);
            // Begins and ends at -16 degrees and dips to -28 in the middle, as the body bends over
            // to push itself up.
            pp = deg(12.0f) * sin_f(-kPi * s) - deg(16.0f);
            roll = deg(6.0f) * (1.0f - s);
            twist = deg(20.0f) - deg(14.0f) * s;
            sp = deg(10.0f) * s - deg(28.0f);
            skp = deg(26.0f) - deg(14.0f) * s;
            skr = deg(10.0f) * sin_f(9.5f * t);
            // The negative half of the sine is cut off, so the jaw rests at 14 degrees between
            // snaps and opens up to 30.
            jaw = deg(14.0f) + deg(16.0f) * std::max(sin_f(38.0f * t), 0.0f);
            break;
        }
        default:
            // min(t - 2, 1) / 0.65 runs past 1; the curve clamps it (settled from t = 2.65).
            s = smoothstep(std::min(t - 2.0f, 1.0f) / 0.65f);
            h = -0.15f + 1.005f * s;
            yaw_off = deg(-10.0f); pp = deg(14.0f) * s - deg(14.0f); roll = 0.0f;
            // The spine's pitch moves from -18 degrees to k, the aimed pitch of the settled
            // stance.
            twist = deg(6.0f); sp = deg(-18.0f) + s * (k + deg(18.0f));
            // The skull receives what the spine leaves of the aim, so the two add up to the aim
            // pitch as long as the difference lies within -32 to 38 degrees.
            skp = deg(12.0f) + s * (clampf(aim_pitch - k, -0.55850536f, 0.6632251f) - deg(12.0f));
            skr = deg(6.0f) * sin_f(6.0f * t) * (1.0f - s);
            jaw = deg(14.0f) - deg(8.5f) * s;
            break;
    }
    return c;
}

}  // namespace

void evaluate_rising_pose(const CombatantState& state, const ReraTuning& tuning, const PoseRoot& root,
                          SkeletonPose& pose) {
    const Vec3& R = root.R;
    const Vec3& f = root.f;
    const Vec3& r = root.r;
    const float psi = root.yaw;
    // Negative times are held at 0 and late ones at 3 s, where the settled pose simply continues.
    const float t = clampf(pose_fields::phase_time(state), 0.0f, 3.0f);
    // The top bit of the rise flags selects the long rise, in which the weapon comes out of the
    // ground first.
    const bool L = (pose_fields::rise_flags(state) & 0x80) != 0;
    const float aim_pitch = pose_fields::pitch(state);
    // The spine takes only a share of the aim, set by the tuning, less 3.5 degrees, and is limited
    // to 72 degrees either way.
    const float k = clampf(tuning.spine_pitch * aim_pitch - deg(3.5f), -1.2566371f, 1.2566371f);

    RiseSegment seg;
    // The comparisons are strict, so t = 0.85 in a long rise and t = 0.9 in a short one already
    // belong to kB, and t = 2 to kC.
    if (L && t < 0.85f) seg = kA;
    else if (!L && t < 0.9f) seg = kA2;
    else if (t < 2.0f) seg = kB;
    else seg = kC;

    const RiseCurves c = rise_curves(seg, t, L, k, aim_pitch);
    const float s = c.s, h = c.h, yaw_off = c.yaw_off, pp = c.pp, roll = c.roll, twist = c.twist, sp = c.sp, skp = c.skp,
                skr = c.skr;
    float jaw = c.jaw;
    // This status bit takes over the jaw altogether, swinging it between 20 and 40 degrees. A
    // rattle, by contrast, can only open it further than the curve does.
    if ((pose_fields::status_flags(state) & 0x40) != 0) {
        jaw = deg(30.0f) + deg(10.0f) * sin_f(42.0f * t);
    } else if (pose_fields::jaw_rattle(state) != 0) {
        jaw = std::max(jaw, rattle_angle(pose_fields::jaw_rattle(state)));
    }

    Transform& pelvis = bone(pose, BoneId::Pelvis);
    pelvis = frame(R + Vec3{0.0f, h, 0.0f}, ypr(psi + yaw_off, pp, roll));

    // Feet tucked at the pelvis, then from t = 2 blended to the standing feet.
    Vec3 foot_l = pelvis.pos - r * 0.14f - f * 0.14f;
    Vec3 foot_r = pelvis.pos + r * 0.14f - f * 0.14f;
    // The feet hang 0.68 m below the pelvis, less than the 0.86 m of the two leg bones, so the
    // knees stay bent on the way up.
    foot_l.y = pelvis.pos.y - 0.68f;
    foot_r.y = pelvis.pos.y - 0.68f;
    if (seg == kC) {
        // Blended with the same s as the height, so the feet reach their stance at t = 2.65,
        // together with the pelvis.
        Vec3 stand_l = R - r * 0.15f + f * 0.095f;
        Vec3 stand_r = R + r * 0.15f - f * 0.085f;
        stand_l.y = R.y + 0.058f;
        stand_r.y = R.y + 0.058f;
        foot_l = lerp(foot_l, stand_l, s);
        foot_r = lerp(foot_r, stand_r, s);
    }
    place_legs(pose, root, 0.122f, foot_l, foot_r, f * 0.92f - r * 0.24f + Vec3{0.0f, 0.22f, 0.0f},
               f * 0.92f + r * 0.24f + Vec3{0.0f, 0.22f, 0.0f});

    // The spine leans back against half of the pelvis roll, while the skull ignores both roll and
    // twist.
    place_spine_and_skull(pose, ypr(psi + twist, sp, -0.5f * roll), ypr(psi, sp + skp, skr));
    place_jaw(pose, jaw);
    const Transform& spine = bone(pose, BoneId::Spine);
    const Transform H = shoulder_frame(spine, psi, sp);

    // Attachments: weapon from 2.35 s (or throughout a long rise), off-hand from 2.35 s.
    set_attachments(state, pose, false);
    // Comes after set_attachments and only takes things away, so a severed arm or an empty hand is
    // not given its weapon back. It also has to precede the hand targets, which read these flags.
    if (!(t >= 2.35f || L)) pose.weapon_attached = false;
    if (t < 2.35f) {
        pose.offhand_attached = false;
        pose.offhand_is_shield = false;
    }

    Vec3 shoulder_r = spine.transform_point({0.23f, 0.19f, 0.0f});
    const Vec3 shoulder_l = spine.transform_point({-0.23f, 0.19f, 0.0f});
    Vec3 pole_r = spine.rot.rotate({0.8f, -0.5f, 0.6f});
    Vec3 pole_l = spine.rot.rotate({-0.8f, -0.5f, 0.6f});
    Vec3 target_r, target_l;
    bool grip_placed = false;

    if (seg == kA) {
        // The thrust takes 0.55 s and then holds until the stretch ends.
        const float kk = smoothstep(clampf(t / 0.55f, 0.0f, 1.0f));
        // The arm starts from a point beneath the root and not from the spine's shoulder, so it
        // goes straight up. Shoulder and hand climb by the same 0.42 m, the hand from -0.08 to
        // 0.34 over the root, and stay 0.56 m apart.
        shoulder_r = R + r * 0.14f + Vec3{0.0f, -0.64f + 0.42f * kk, 0.0f};
        target_r = R + r * 0.14f + Vec3{0.018f * sin_f(14.0f * t), -0.08f + 0.42f * kk, 0.0f};
        pole_r = r * 0.65f + f * 0.25f + Vec3{0.0f, -0.25f, 0.0f};
        target_l = shoulder_l + Vec3{0.0f, 0.08f, -0.12f};
        // The grip is put at the hand target itself and only wavers by a few degrees.
        pose.weapon_grip = frame(target_r, ypr(psi, deg(3.5f) * sin_f(12.0f * t), deg(3.0f) * cos_f(10.0f * t)));
        grip_placed = true;
    } else if (seg == kA2) {
        // The hand is held 0.63 m over the shoulder, nearly the full 0.64 m of the arm, and
        // trembles slightly.
        target_r = shoulder_r + Vec3{0.035f * sin_f(11.0f * t), 0.63f, -0.05f + 0.025f * cos_f(9.0f * t)};
        pole_r = r * 0.55f + f * 0.35f + Vec3{0.0f, -0.25f, 0.0f};
        target_l = shoulder_l + Vec3{0.0f, 0.14f, -0.16f};
    } else if (seg == kB) {
        // Brings the left hand down to the ground beside the body in 0.2 s or 0.18 s, after which
        // it stays planted as the pelvis rises.
        const float wl = L ? smoothstep((t - 0.85f) / 0.2f) : smoothstep((t - 0.9f) / 0.18f);
        target_l = lerp(shoulder_l + Vec3{0.0f, 0.18f, -0.15f}, R - r * 0.34f + f * 0.22f + Vec3{0.0f, 0.03f, 0.0f}, wl);
        pole_l = r * -0.7f - f * 0.4f + Vec3{0.0f, 0.55f, 0.0f};
        if (!L) {
            // The right hand of a short rise is planted in the same way, a little more slowly. Its
            // weapon is not attached yet, so no grip is placed in this branch.
            const float wr = smoothstep((t - 0.9f) / 0.28f);
            target_r = lerp(shoulder_r + Vec3{0.02f, 0.6f, -0.05f}, R + r * 0.3f + f * 0.26f + Vec3{0.0f, 0.03f, 0.0f}, wr);
            pole_r = r * 0.7f - f * 0.4f + Vec3{0.0f, 0.55f, 0.0f};
        } else {
            const float s2 = smoothstep((t - 0.85f) / 1.15f);
            // Hands the arm over from the point under the root to the spine's real shoulder during
            // the rest of the stretch, so it does not jump when the body stands up.
            shoulder_r = lerp(R + r * 0.16f + Vec3{0.0f, -0.22f, 0.0f}, shoulder_r, s2);
            // The hand keeps rising, from 0.36 to 0.62 m over the root, and carries the weapon
            // with it.
            target_r = R + r * 0.22f + f * 0.08f + Vec3{0.0f, 0.36f + 0.26f * s2, 0.0f};
            pole_r = r * 0.7f - f * 0.3f + Vec3{0.0f, 0.35f, 0.0f};
            pose.weapon_grip = frame(target_r, ypr(psi - deg(12.0f) * s2, deg(-28.0f) * s2, deg(12.0f) * s2));
            grip_placed = true;
        }
    } else {
        float g;
        Vec3 p0;
        float a0;
        if (L) {
            // A long rise starts bringing the weapon to guard at once and is done at 2.85 s.
            g = smoothstep(clampf((t - 2.0f) / 0.85f, 0.0f, 1.0f));
            p0 = {0.24f, 0.28f, -0.18f};
            a0 = deg(-18.0f);
        } else {
            // A short rise waits for 2.35 s, the moment its weapon is first attached, and is done
            // at 2.95 s. The lower clamp holds g at 0 until then.
            g = smoothstep(clampf((t - 2.35f) / 0.6f, 0.0f, 1.0f));
            p0 = {0.34f, -0.22f, -0.14f};
            a0 = -2.0071287f;
        }
        // Both kinds of rise end in the same guard in the shoulder frame; only the starting point
        // and pitch differ.
        pose.weapon_grip = H * frame(lerp(p0, {0.26f, -0.06f, -0.36f}, g),
                                     ypr(deg(-14.0f) + deg(28.0f) * g, a0 + (deg(-34.0f) - a0) * g, deg(16.0f)));
        grip_placed = true;
        // With a weapon the hand follows the grip. Without one it leaves the ground and reaches a
        // resting place before the body within 0.35 s.
        if (pose.weapon_attached) {
            target_r = pose.weapon_grip.pos;
        } else {
            target_r = lerp(R + r * 0.3f + f * 0.26f + Vec3{0.0f, 0.03f, 0.0f}, H.transform_point({0.26f, -0.1f, -0.3f}),
                            smoothstep(clampf((t - 2.0f) / 0.35f, 0.0f, 1.0f)));
        }
        const Vec3 chest_l = H.transform_point({-0.06f, -0.04f, -0.24f});
        if (t < 2.35f) {
            target_l = lerp(R - r * 0.34f + f * 0.22f + Vec3{0.0f, 0.03f, 0.0f}, chest_l, smoothstep((t - 2.0f) / 0.35f));
        } else if (t < 2.75f) {
            // One and a half sideways swings over 0.4 s. The sine is 0 at both ends, so the hand
            // leaves the chest point and is back on it when the next branch takes over.
            target_l = H.transform_point({-0.06f + 0.09f * sin_f(3.0f * kPi * (t - 2.35f) / 0.4f), -0.04f, -0.24f});
        } else {
            // The left hand's final place depends on what it has to do: carry the off-hand item,
            // hold a two-handed weapon below the right hand, or hang free. The weapon case reads
            // the grip set above.
            Vec3 stand_l;
            if (pose.offhand_attached) {
                stand_l = H.transform_point({-0.32f, -0.04f, -0.28f});
            } else if (pose.weapon_attached && effective_weapon_stats(state).two_handed) {
                stand_l = pose.weapon_grip.transform_point({0.0f, -0.18f, 0.0f});
            } else {
                stand_l = H.transform_point({-0.28f, -0.08f, -0.3f});
            }
            target_l = lerp(chest_l, stand_l, smoothstep(clampf(4.0f * (t - 2.75f), 0.0f, 1.0f)));
        }
    }
    // Skipped when this call placed no grip, which happens only in the short rise before 2 s,
    // while the weapon is unattached.
    if (grip_placed) place_blade_points(pose);

    Vec3 hand_l;
    place_arms(pose, shoulder_r, target_r, pole_r, shoulder_l, target_l, pole_l, nullptr, &hand_l);
    // The flag was cleared before 2.35 s, so a shield appears only once the left hand has left the
    // ground.
    if (pose.offhand_is_shield) place_held_shield(pose, H, hand_l);
}

void evaluate_wormhole_climb_pose(const CombatantState& state, const ReraTuning& tuning,
                                  const PoseRoot& root, SkeletonPose& pose) {
    const Vec3& R = root.R;
    const Vec3& f = root.f;
    const Vec3& r = root.r;
    const float psi = root.yaw;
    // Time is clamped and then quantised by the tuning's cadence, and all motion below reads this
    // stepped value. The body, hands and jaw therefore change together.
    const float t = quantise_time(clampf(pose_fields::phase_time(state), 0.0f, 4.5f), tuning.cadence_fps);
    // The sack's centre, 0.12 m in front of the root. The pelvis is held over it from the first
    // moment, while the feet start from the root and step across.
    const Vec3 B = R + f * 0.12f;

    float s, a = 0.0f, h, pp, sp, skp, roll, jaw;
    int seg;
    // Three stretches: bending down to the sack until 1.15 s, stepping in until 2.85 s, and
    // sinking until 4.5 s. The pelvis goes from 0.85 to 0.62, 0.24 and finally -0.02 m, each
    // stretch starting at the height where the last one ended.
    if (t < 1.15f) {
        seg = 1;
        s = smoothstep(t / 1.15f);
        h = 0.85f - 0.23f * s;
        pp = deg(-4.0f) - deg(20.0f) * s;
        sp = deg(-8.0f) - deg(38.0f) * s;
        skp = deg(-4.0f) + deg(22.0f) * s;
        roll = 0.0f;
        jaw = deg(10.0f) + deg(8.0f) * std::fabs(sin_f(14.0f * t));
    } else if (t < 2.85f) {
        seg = 2;
        // The plain progress a times the steps and the sway, while its smoothed form s drives the
        // height.
        a = clampf((t - 1.15f) / 1.7f, 0.0f, 1.0f);
        s = smoothstep(a);
        h = 0.62f - 0.38f * s;
        pp = deg(-24.0f) + deg(8.0f) * a;
        sp = deg(-46.0f) + deg(14.0f) * a;
        skp = deg(16.0f);
        // One full sway, to one side and then the other, back at 0 when both feet are in.
        roll = deg(9.0f) * sin_f(kTwoPi * a);
        jaw = deg(14.0f) + deg(10.0f) * std::fabs(sin_f(18.0f * t));
    } else {
        seg = 3;
        s = smoothstep((t - 2.85f) / 1.65f);
        h = 0.24f - 0.26f * s;
        pp = deg(-28.0f);
        sp = deg(-32.0f) - deg(22.0f) * s;
        skp = deg(16.0f) - deg(38.0f) * s;
        // The shaking weakens to 60 percent by the end, and the hands shake at the same rate.
        roll = deg(7.5f) * sin_f(18.0f * t) * (1.0f - 0.4f * s);
        jaw = deg(18.0f) * (1.0f - s);
    }
    const uint8_t rattle = pose_fields::jaw_rattle(state);
    // A rattle can widen the jaw but not close it: about 23.7 degrees for odd values and 8.3 for
    // even ones.
    if (rattle != 0) jaw = std::max(jaw, (rattle & 1u) ? 0.41364303f : 0.14486232f);

    Transform& pelvis = bone(pose, BoneId::Pelvis);
    pelvis = frame(B + Vec3{0.0f, h, 0.0f}, ypr(psi, pp, roll));

    Vec3 stand_l = R - r * 0.16f + f * 0.08f;
    Vec3 stand_r = R + r * 0.16f - f * 0.06f;
    stand_l.y = R.y + 0.058f;
    stand_r.y = R.y + 0.058f;
    Vec3 foot_l = stand_l, foot_r = stand_r;
    if (seg == 2) {
        // The right foot uses the first half of the stretch, from 1.15 to 2.0 s. The sine lifts it
        // by up to 0.32 m to clear the rim and is 0 again when the foot lands.
        const float ar = clampf(2.0f * a, 0.0f, 1.0f);
        Vec3 end_r = B + r * 0.07f;
        end_r.y = R.y + 0.04f;
        foot_r = lerp(stand_r, end_r, smoothstep(ar)) + Vec3{0.0f, 0.32f * sin_f(kPi * ar), 0.0f};
        // The left foot moves only while a runs from 0.45 to 1.
        if (a > 0.45f) {
            Vec3 end_l = B - r * 0.07f;
            end_l.y = R.y + 0.04f;
            // Rescales a from 0.45..1 to 0..1. The left foot leaves at about 1.92 s, shortly
            // before the right one lands.
            const float al = (a - 0.45f) / 0.55f;
            foot_l = lerp(stand_l, end_l, smoothstep(al)) + Vec3{0.0f, 0.32f * sin_f(kPi * al), 0.0f};
        }
    } else if (seg == 3) {
        // Both feet are now inside and no longer move, so the sinking pelvis folds the legs.
        foot_l = B - r * 0.06f;
        foot_r = B + r * 0.06f;
        foot_l.y = R.y + 0.03f;
        foot_r.y = R.y + 0.03f;
    }
    // Follows the pelvis and foot placement above, since the hips are derived from the pelvis
    // bone.
    place_legs(pose, root, 0.115f, foot_l, foot_r, f * 0.9f - r * 0.18f + Vec3{0.0f, 0.35f, 0.0f},
               f * 0.9f + r * 0.18f + Vec3{0.0f, 0.35f, 0.0f});

    place_spine_and_skull(pose, ypr(psi, sp, -0.6f * roll), ypr(psi, sp + skp, 0.5f * roll));
    place_jaw(pose, jaw);

    Vec3 hand_l, hand_r;
    if (seg == 1) {
        hand_l = B - r * 0.26f + f * 0.06f;
        hand_r = B + r * 0.26f + f * 0.06f;
        // Hand heights link up across the stretches: down from 0.58 to 0.28 m, up again to 0.78,
        // then on to 0.96.
        hand_l.y = hand_r.y = R.y + 0.58f - 0.3f * s;
    } else if (seg == 2) {
        hand_l = B - r * 0.24f;
        hand_r = B + r * 0.24f;
        hand_l.y = hand_r.y = R.y + 0.28f + 0.5f * s;
    } else {
        const Vec3 dx{0.03f * sin_f(18.0f * t) * (1.0f - 0.4f * s), 0.0f, 0.0f};
        // The hands close from 0.22 to 0.06 m either side of the centre as the body goes under.
        hand_l = B - r * (0.22f - 0.16f * s) + dx;
        hand_r = B + r * (0.22f - 0.16f * s) + dx;
        // The factor 1.3 makes the lift finish at s of about 0.77, and the min holds it there;
        // without it the sine would pass its peak and lower the hands again.
        hand_l.y = hand_r.y = R.y + 0.78f + 0.18f * sin_f(kPi / 2.0f * std::min(1.3f * s, 1.0f));
    }
    const Transform& spine = bone(pose, BoneId::Spine);
    place_arms(pose, spine.transform_point({0.23f, 0.19f, 0.0f}), hand_r, r * 0.75f - f * 0.25f + Vec3{0.0f, 0.35f, 0.0f},
               spine.transform_point({-0.23f, 0.19f, 0.0f}), hand_l, r * -0.75f - f * 0.25f + Vec3{0.0f, 0.35f, 0.0f},
               nullptr, nullptr);

    set_attachments(state, pose, false);
    // Both hands are busy with the sack, so the flags are cleared, and only after set_attachments,
    // whose result would otherwise stand.
    pose.weapon_attached = false;
    pose.offhand_attached = false;
    pose.offhand_is_shield = false;
}

void evaluate_exit_chest_pose(const CombatantState& state, const ReraTuning& tuning, const PoseRoot& root,
                              SkeletonPose& pose) {
    const Vec3& R = root.R;
    const Vec3& f = root.f;
    const Vec3& r = root.r;
    const float psi = root.yaw;
    // Held at the last frame after 1.15 s, so a longer phase keeps the finished stance.
    const float t = quantise_time(clampf(pose_fields::phase_time(state), 0.0f, 1.15f), tuning.cadence_fps);
    const float u = t / 1.15f;
    float h, p;
    // The jump takes the first 45 percent, about 0.52 s, and overshoots to 1.02 m before settling
    // at 0.855. The pitch goes from -34 to 12 and then to -3.5 degrees, and both branches agree at
    // the join.
    if (u < 0.45f) {
        const float s = smoothstep(u / 0.45f);
        h = 0.18f + 0.84f * s;
        p = -0.5934119f + 0.80285144f * s;
    } else {
        const float s = smoothstep((u - 0.45f) / 0.55f);
        h = 1.02f - 0.165f * s;
        p = 0.20943952f - 0.27052f * s;
    }
    Transform& pelvis = bone(pose, BoneId::Pelvis);
    // The pelvis takes 40 percent of the pitch and the skull half of it, so the torso does most of
    // the bending.
    pelvis = frame(R + Vec3{0.0f, h, 0.0f}, ypr(psi, 0.4f * p, 0.0f));

    // The feet are pulled up during the jump, highest at 0.22 m when u = 0.225, and stand at 0.058
    // m from then on.
    const float lift = u < 0.45f ? 0.08f + 0.14f * sin_f(kPi * u / 0.45f) : 0.058f;
    Vec3 foot_l = R - r * 0.15f + f * 0.09f;
    Vec3 foot_r = R + r * 0.15f - f * 0.08f;
    foot_l.y = R.y + lift;
    foot_r.y = R.y + lift;
    place_legs(pose, root, 0.122f, foot_l, foot_r, f * 0.92f - r * 0.22f + Vec3{0.0f, 0.28f, 0.0f},
               f * 0.92f + r * 0.22f + Vec3{0.0f, 0.28f, 0.0f});

    place_spine_and_skull(pose, ypr(psi, p, 0.0f), ypr(psi, 0.5f * p, 0.0f));
    // The jaw closes evenly from 28 to 6 degrees over the whole motion.
    place_jaw(pose, deg(28.0f - 22.0f * u));
    const Transform& spine = bone(pose, BoneId::Spine);
    const Transform H = shoulder_frame(spine, psi, p);

    set_attachments(state, pose, false);
    // The arms stay raised until u = 0.35 and reach the guard at the very end.
    const float l = smoothstep(clampf((u - 0.35f) / 0.65f, 0.0f, 1.0f));
    // Set whether or not a weapon is attached. It must come before the right hand's target, which
    // copies the grip position when there is a weapon.
    pose.weapon_grip = H * frame({0.24f + 0.02f * l, 0.34f - 0.4f * l, -0.18f - 0.18f * l},
                                 ypr(deg(14.0f), deg(-10.0f) - deg(24.0f) * l, deg(16.0f)));
    place_blade_points(pose);

    const Vec3 target_r = pose.weapon_attached ? pose.weapon_grip.pos : H.transform_point({0.26f, -0.1f, -0.3f});
    // The left hand comes down with the same l, from 0.46 above the shoulder frame's origin to
    // 0.08 below it.
    const Vec3 target_l = H.transform_point({-0.22f - 0.06f * l, 0.46f - 0.54f * l, -0.18f - 0.12f * l});
    Vec3 hand_l;
    place_arms(pose, spine.transform_point({0.23f, 0.19f, 0.0f}), target_r, spine.rot.rotate({0.8f, -0.5f, 0.6f}),
               spine.transform_point({-0.23f, 0.19f, 0.0f}), target_l, spine.rot.rotate({-0.8f, -0.5f, 0.6f}),
               nullptr, &hand_l);
    // Needs the solved left hand, hence the placement after the arms.
    if (pose.offhand_is_shield) place_held_shield(pose, H, hand_l);
}

void evaluate_skull_oiling_pose(const CombatantState& state, const ReraTuning& tuning,
                                const PoseRoot& root, SkeletonPose& pose) {
    const Vec3& R = root.R;
    const Vec3& f = root.f;
    const Vec3& r = root.r;
    const float psi = root.yaw;
    const float dur = pose_fields::phase_duration(state);
    // A duration of 0.1 s or less, or one that is not a number, is replaced by 1.1 s, which keeps
    // the division for p meaningful.
    const float d = dur > 0.1f ? dur : 1.1f;
    const float t = quantise_time(clampf(pose_fields::phase_time(state), 0.0f, d), tuning.cadence_fps);
    // Clamped once more because t has been quantised since its own clamp.
    const float p = clampf(t / d, 0.0f, 1.0f);

    // With this status bit set the pelvis is held at 0.62 m and not 0.85; the feet stay where they
    // are, so the knees bend further.
    const float h = (pose_fields::status_flags(state) & 0x02) != 0 ? 0.62f : 0.85f;
    Transform& pelvis = bone(pose, BoneId::Pelvis);
    pelvis = frame(R + Vec3{0.0f, h, 0.0f}, ypr(psi, deg(-3.0f), 0.0f));

    Vec3 foot_l = R - r * 0.16f + f * 0.05f;
    Vec3 foot_r = R + r * 0.16f - f * 0.05f;
    foot_l.y = R.y + 0.058f;
    foot_r.y = R.y + 0.058f;
    place_legs(pose, root, 0.115f, foot_l, foot_r, f * 0.85f - r * 0.18f + Vec3{0.0f, 0.3f, 0.0f},
               f * 0.85f + r * 0.18f + Vec3{0.0f, 0.3f, 0.0f});

    // The first 68 percent is the rubbing and the rest the finish. With a duration of 1.1 s the
    // change comes at about 0.75 s.
    const bool oiling = p < 0.68f;
    const float s = oiling ? 0.0f : smoothstep((p - 0.68f) / 0.32f);
    float s20, c20;
    // One sine and cosine pair drives the hands, the nod and the jaw, so they keep step at a
    // little over three circles a second.
    sincos_f(20.0f * t, s20, c20);
    float skp, skr, sp, jaw;
    if (oiling) {
        skp = deg(-18.0f) + deg(5.5f) * c20;
        skr = deg(8.0f) * s20;
        sp = deg(-14.0f);
        jaw = deg(8.0f + 6.0f * std::fabs(s20));
    } else {
        skp = deg(-18.0f) + deg(30.0f) * s;
        skr = deg(-6.0f) * (1.0f - s);
        sp = deg(-14.0f) + deg(20.0f) * s;
        // The jaw snaps almost shut for a moment in the middle of the finish, while s is between
        // 0.52 and 0.78. Around that it closes gradually from 24 to 12 degrees.
        jaw = (s > 0.52f && s < 0.78f) ? deg(2.0f) : deg(24.0f * (1.0f - 0.5f * s));
    }
    place_spine_and_skull(pose, ypr(psi, sp, 0.0f), ypr(psi, skp, skr));
    place_jaw(pose, jaw);

    // The hand targets are points of the skull's own frame, so the skull must be placed first. The
    // hands then stay on it as it nods and rolls.
    const Transform& K = bone(pose, BoneId::Skull);
    Vec3 target_l, target_r;
    if (oiling) {
        // The two hands mirror each other: when one is high and forward, the other is low and
        // back.
        target_l = K.transform_point({-0.11f + 0.03f * c20, 0.11f + 0.04f * s20, -0.03f * s20});
        target_r = K.transform_point({0.11f - 0.03f * c20, 0.11f - 0.04f * s20, 0.03f * s20});
    } else {
        target_l = K.transform_point({-0.12f, 0.12f, -0.04f});
        // In the finish the left hand rests on the skull while the right one moves from in front
        // of it out to the side.
        target_r = lerp(K.transform_point({0.1f, -0.04f, -0.15f}), K.transform_point({0.18f, 0.08f, -0.12f}), s);
    }
    const Transform& spine = bone(pose, BoneId::Spine);
    place_arms(pose, spine.transform_point({0.23f, 0.19f, 0.0f}), target_r, r * 0.72f + f * 0.35f + Vec3{0.0f, 0.25f, 0.0f},
               spine.transform_point({-0.23f, 0.19f, 0.0f}), target_l, r * -0.72f + f * 0.35f + Vec3{0.0f, 0.25f, 0.0f},
               nullptr, nullptr);

    set_attachments(state, pose, false);
    // Both hands are needed, so the weapon is carried on the body: a two-handed one behind the
    // spine, any other at the right hip. Hanging it on those bones lets it move with them.
    if (pose.weapon_attached) {
        if (effective_weapon_stats(state).two_handed) {
            pose.weapon_grip = spine * frame({-0.14f, -0.18f, 0.17f}, {-0.3073242f, 0.9458466f, -0.0994125f, -0.0323011f});
        } else {
            pose.weapon_grip = pelvis * frame({0.2f, -0.04f, 0.06f}, {-0.8029867f, 0.0985944f, 0.071633f, 0.5834041f});
        }
        place_blade_points(pose);
    }
    if (pose.offhand_is_shield) {
        // Behind the back and turned about, so the shield faces away from the body.
        pose.offhand_frame = spine * frame({0.0f, 0.04f, 0.19f}, {0.0f, 0.9975641f, -0.0697565f, 0.0f});
    }
}

// A fixed pose with no limb solving and no use of time. The bone positions are a table in the
// body's own frame, so a change to one bone must be matched by hand in its neighbours.
void evaluate_downed_pose(const CombatantState& state, const PoseRoot& root, SkeletonPose& pose) {
    const float s = read_body_scale(state);
    const Quat yaw_q = rot_y(root.yaw);
    auto place = [&](BoneId b, const Vec3& local, const Quat& local_rot) {
        // The scale applies to positions only. At scale 1.5 the pelvis sits at 0.42 * 1.5 = 0.63
        // m, with the same rotation as at scale 1.
        bone(pose, b) = frame(root.R + yaw_q.rotate(local * s), yaw_q * local_rot);
    };
    const Quat spine_q{-0.22797753f, 0.0f, 0.0f, 0.97366637f};
    const Quat skull_q = spine_q * Quat{-0.1097783f, 0.0f, 0.0f, 0.9939561f};
    const Quat upper_leg_q{0.556361f, 0.0f, 0.0f, 0.8309407f};
    const Quat lower_leg_q{-0.66313547f, 0.0f, 0.0f, 0.7484994f};
    place(BoneId::Pelvis, {0.0f, 0.42f, 0.0f}, Quat{});
    place(BoneId::Spine, {0.0f, 0.72f, -0.10f}, spine_q);
    place(BoneId::Skull, {0.0f, 1.02f, -0.24f}, skull_q);
    place(BoneId::Jaw, {0.0f, 0.94f, -0.26f}, skull_q);
    place(BoneId::UpperArmL, {-0.20f, 0.66f, -0.12f}, spine_q);
    place(BoneId::UpperArmR, {0.20f, 0.66f, -0.12f}, spine_q);
    place(BoneId::LowerArmL, {-0.14f, 0.46f, -0.22f}, spine_q);
    place(BoneId::LowerArmR, {0.14f, 0.46f, -0.22f}, spine_q);
    place(BoneId::UpperLegL, {-0.13f, 0.26f, -0.14f}, upper_leg_q);
    place(BoneId::UpperLegR, {0.13f, 0.26f, -0.14f}, upper_leg_q);
    place(BoneId::LowerLegL, {-0.13f, 0.11f, 0.04f}, lower_leg_q);
    place(BoneId::LowerLegR, {0.13f, 0.11f, 0.04f}, lower_leg_q);
    // Here the head and chest points are simply the bone centres, read back after the bones have
    // been placed.
    pose.head_point = bone(pose, BoneId::Skull).pos;
    pose.chest_point = bone(pose, BoneId::Spine).pos;
    set_attachments(state, pose, false);
    // Cleared after set_attachments so that a downed body shows nothing in its hands.
    pose.weapon_attached = false;
    pose.offhand_attached = false;
    pose.offhand_is_shield = false;
}

void evaluate_sack_shift_pose(const CombatantState& state, const ReraTuning& tuning, const PoseRoot& root,
                              SkeletonPose& pose) {
    const Vec3& R = root.R;
    const Vec3& f = root.f;
    const Vec3& r = root.r;
    const float psi = root.yaw;
    const float dur = pose_fields::phase_duration(state);
    // A duration under 0.6 s, zero or not a number counts as 0.6. The division for p is therefore
    // defined, and a very short phase ends before the motion is complete.
    const float d = dur > 0.6f ? dur : 0.6f;
    const float t = quantise_time(clampf(pose_fields::phase_time(state), 0.0f, d), tuning.cadence_fps);
    const float p = t / d;

    float h, w, skull_off, jaw, pp = deg(-8.0f), roll = 0.0f;
    Vec3 target_l, target_r;
    // The stretches are bending down, pulling off hand over hand, rummaging low down, pulling on,
    // and straightening up. Each sets the pelvis height, the pitches, the jaw and both hand
    // targets; pp and roll keep their defaults except in the middle one.
    if (p < 0.14f) {
        const float s = smoothstep(p / 0.14f);
        h = 0.85f - 0.17f * s;
        w = deg(-8.0f) - deg(26.0f) * s;
        skull_off = deg(10.0f);
        jaw = deg(8.0f);
        target_l = body_point(root, -0.22f, 0.34f, 0.82f - 0.48f * s);
        target_r = body_point(root, 0.22f, 0.34f, 0.82f - 0.48f * s);
    } else if (p < 0.44f) {
        const float a = (p - 0.14f) / 0.3f;
        const float v = sin_f(3.0f * kPi * a);
        // Maps the swing v from -1..1 to a blend weight from 0 to 1. The weight starts at 0.5, so
        // both hands begin between their two end points.
        const float e = 0.5f + 0.5f * v;
        h = 0.68f + 0.05f * std::fabs(v);
        w = deg(-24.0f) - deg(20.0f) * (0.5f - 0.5f * v);
        skull_off = deg(10.0f);
        jaw = deg(10.0f) + deg(8.0f) * std::fabs(v);
        // The left hand goes between the body's side and a low point in front. The side point
        // sinks from 1.32 to 0.52 m as a advances, so each pull starts lower.
        target_l = lerp(body_point(root, -0.2f, 0.0f, 1.32f - 0.8f * a), body_point(root, -0.12f, 0.34f, 0.3f), e);
        // The weight runs against the left hand's, so one hand is at the body while the other is
        // mostly away from it.
        target_r = lerp(body_point(root, 0.2f, 0.0f, 1.32f - 0.8f * a), body_point(root, 0.12f, 0.34f, 0.3f), 1.0f - 0.7f * e);
    } else if (p < 0.6f) {
        // Uses the time in seconds and not p, so the rummaging keeps its pace when the phase is
        // longer.
        const float k = sin_f(22.0f * t);
        h = 0.56f;
        w = deg(-48.0f);
        skull_off = deg(22.0f);
        jaw = deg(14.0f) + deg(10.0f) * std::fabs(k);
        target_l = body_point(root, -0.11f, 0.34f, 0.28f + 0.07f * k);
        target_r = body_point(root, 0.11f, 0.34f, 0.28f - 0.07f * k);
        // Only this stretch tips the pelvis further and rolls it, in step with the hands, which
        // move up and down in turn.
        pp = deg(-22.0f);
        roll = deg(5.5f) * k;
    } else if (p < 0.88f) {
        const float a = (p - 0.6f) / 0.28f;
        const float sn = sin_f(3.0f * kPi * a);
        const float e = 0.5f + 0.5f * sn;
        h = 0.6f + 0.2f * a;
        w = deg(-42.0f) + deg(26.0f) * a;
        skull_off = deg(10.0f);
        jaw = deg(8.0f) + deg(6.0f) * std::fabs(sn);
        // Now both hands share one weight and pull together. Their upper point climbs from 0.48 to
        // 1.36 m while the pelvis rises from 0.6 to 0.8.
        target_l = lerp(body_point(root, -0.12f, 0.34f, 0.32f), body_point(root, -0.18f, 0.0f, 0.48f + 0.88f * a), e);
        target_r = lerp(body_point(root, 0.12f, 0.34f, 0.32f), body_point(root, 0.18f, 0.0f, 0.48f + 0.88f * a), e);
    } else {
        // The last 12 percent brings the body nearly upright, to 0.86 m and a pitch of -4 degrees,
        // with the hands ending close to where weapon and shield are held.
        const float s = smoothstep((p - 0.88f) / 0.12f);
        h = 0.8f + 0.06f * s;
        w = deg(-16.0f) + deg(12.0f) * s;
        skull_off = deg(8.0f) * (1.0f - s);
        jaw = deg(8.0f);
        target_l = body_point(root, -0.26f, 0.22f, 0.52f + 0.44f * s);
        target_r = body_point(root, 0.28f, 0.26f, 0.55f + 0.51f * s);
    }

    Transform& pelvis = bone(pose, BoneId::Pelvis);
    pelvis = frame(R + Vec3{0.0f, h, 0.0f}, ypr(psi, pp, roll));
    Vec3 foot_l = R - r * 0.17f + f * 0.05f;
    Vec3 foot_r = R + r * 0.17f - f * 0.05f;
    foot_l.y = R.y + 0.058f;
    foot_r.y = R.y + 0.058f;
    place_legs(pose, root, 0.115f, foot_l, foot_r, f * 0.9f - r * 0.18f + Vec3{0.0f, 0.35f, 0.0f},
               f * 0.9f + r * 0.18f + Vec3{0.0f, 0.35f, 0.0f});
    // The spine rolls against the pelvis and the skull with it, each by about half, so the wriggle
    // shows mostly at the hips.
    place_spine_and_skull(pose, ypr(psi, w, -0.6f * roll), ypr(psi, w + skull_off, 0.5f * roll));
    place_jaw(pose, jaw);

    const Transform& spine = bone(pose, BoneId::Spine);
    Vec3 hand_r, hand_l;
    // The solved hands are kept because the weapon and off-hand frames below are attached to them.
    place_arms(pose, spine.transform_point({0.23f, 0.19f, 0.0f}), target_r, r * 0.75f - f * 0.25f + Vec3{0.0f, 0.35f, 0.0f},
               spine.transform_point({-0.23f, 0.19f, 0.0f}), target_l, r * -0.75f - f * 0.25f + Vec3{0.0f, 0.35f, 0.0f},
               &hand_r, &hand_l);

    // The weapon is put away for the change; bone visibility is not consulted.
    pose.weapon_kind = effective_weapon(state);
    pose.offhand_kind = effective_offhand(state);
    pose.weapon_length = effective_weapon_stats(state).reach;
    // With a phase of 0.6 s the equipment is gone from 0.06 s until about 0.55 s and then returns
    // in the last moments.
    const bool shown = p < 0.1f || p >= 0.92f;
    pose.weapon_attached = shown && (pose_fields::status_flags(state) & 0x08) == 0;
    const Quat yaw_q = rot_y(psi);
    // Placed at the hand reached by the arm and turned with the facing only, not with the bent
    // spine.
    if (pose.weapon_attached) pose.weapon_grip = frame(hand_r, yaw_q * Quat{0.3007058f, 0.0f, 0.0f, 0.9537169f});
    // A two-handed weapon leaves no hand for the off-hand item, so the item stays hidden even when
    // one is equipped.
    pose.offhand_attached = shown && pose.offhand_kind != 0 && !effective_weapon_stats(state).two_handed;
    pose.offhand_is_shield = pose.offhand_attached && (pose.offhand_kind == 1 || pose.offhand_kind == 2);
    if (pose.offhand_attached) pose.offhand_frame = frame(hand_l, yaw_q);
}

void evaluate_seated_pose(const CombatantState& state, const PoseRoot& root, SkeletonPose& pose) {
    const Vec3& R = root.R;
    const Vec3& f = root.f;
    const Vec3& r = root.r;
    const float psi = root.yaw;
    // Lengths and offsets below are multiplied by the body scale while angles are not, so larger
    // and smaller bodies sit in the same attitude. A new offset without the factor would fit only
    // at scale 1.
    const float s = read_body_scale(state);
    const float aim_pitch = pose_fields::pitch(state);

    Transform& pelvis = bone(pose, BoneId::Pelvis);
    pelvis = frame(R + Vec3{0.0f, 0.48f * s, 0.0f}, ypr(psi, deg(4.0f), 0.0f));
    const Vec3 hip_l = pelvis.transform_point({-0.125f * s, -0.04f * s, 0.0f});
    const Vec3 hip_r = pelvis.transform_point({0.125f * s, -0.04f * s, 0.0f});
    // The feet stand 0.38 m ahead of the root and the pelvis is only 0.48 m up, which leaves the
    // knees well bent, as on a seat.
    const Vec3 foot_l = R - r * (0.145f * s) + f * (0.38f * s) + Vec3{0.0f, 0.06f * s, 0.0f};
    const Vec3 foot_r = R + r * (0.145f * s) + f * (0.38f * s) + Vec3{0.0f, 0.06f * s, 0.0f};
    solve_limb(pose, BoneId::UpperLegL, BoneId::LowerLegL, hip_l, foot_l, f * 0.92f - r * 0.14f + Vec3{0.0f, 0.55f, 0.0f},
               0.43f * s, 0.43f * s, f);
    solve_limb(pose, BoneId::UpperLegR, BoneId::LowerLegR, hip_r, foot_r, f * 0.92f + r * 0.14f + Vec3{0.0f, 0.55f, 0.0f},
               0.43f * s, 0.43f * s, f);

    // A seated torso follows the aim only a little: the result stays between about -12.8 and 4.8
    // degrees, with -4 for a level aim.
    const float sp = 0.4f * clampf(0.35f * aim_pitch, deg(-22.0f), deg(22.0f)) - deg(4.0f);
    const Quat spine_rot = ypr(psi, sp, 0.0f);
    Transform& spine = bone(pose, BoneId::Spine);
    // The first part is the joint at the pelvis, the second the half length along the spine's own
    // axis. Leaning thus turns the spine about its base and not about its middle.
    spine = frame(pelvis.transform_point({0.0f, 0.1f * s, 0.0f}) + spine_rot.rotate({0.0f, 0.25f * s, 0.0f}), spine_rot);
    pose.chest_point = spine.pos;

    // The skull follows 65 percent of the aim, up to 32 degrees either way, and is set from the
    // facing, independently of the spine's pitch.
    const Quat skull_rot = ypr(psi, clampf(0.65f * aim_pitch, -0.55850536f, 0.55850536f), 0.0f);
    Transform& skull = bone(pose, BoneId::Skull);
    // Built like the spine, so the skull nods about the neck joint.
    skull = frame(spine.transform_point({0.0f, 0.26f * s, 0.0f}) + skull_rot.rotate({0.0f, 0.14f * s, 0.0f}), skull_rot);
    // Slightly above the skull's centre and in front of it, following the way the head points.
    pose.head_point = skull.pos + skull_rot.rotate({0.0f, 0.03f * s, -0.1f * s});

    const uint8_t rattle = pose_fields::jaw_rattle(state);
    // Fixed openings for this pose: 4 degrees at rest, 22 for an odd rattle and 6 for an even one.
    const float opening = rattle == 0 ? deg(4.0f) : ((rattle & 1u) ? deg(22.0f) : deg(6.0f));
    const Quat jr = skull_rot * rot_x(-opening);
    // The hinge is a point of the skull and the jaw's centre is offset in the already opened
    // rotation, so the jaw swings about the hinge and does not turn in place.
    bone(pose, BoneId::Jaw) =
        frame(skull.transform_point({0.0f, -0.026f * s, 0.012f * s}) + jr.rotate({0.0f, -0.064f * s, -0.062f * s}), jr);

    // The hands rest in front of the body at 0.74 m times the scale. The scale is also passed on
    // for the arm bones, which would otherwise keep the length of a body at scale 1.
    place_arms(pose, spine.transform_point({0.22f * s, 0.19f * s, 0.0f}),
               R + r * (0.18f * s) + f * (0.34f * s) + Vec3{0.0f, 0.74f * s, 0.0f}, r * 0.75f - f * 0.35f,
               spine.transform_point({-0.22f * s, 0.19f * s, 0.0f}),
               R - r * (0.18f * s) + f * (0.34f * s) + Vec3{0.0f, 0.74f * s, 0.0f}, r * -0.75f - f * 0.35f,
               nullptr, nullptr, s);

    set_attachments(state, pose, false);
    // Multiplies the length the pose already holds, so it must run exactly once, after
    // set_attachments and before the blade points are placed.
    pose.weapon_length = s * pose.weapon_length;
    if (pose.weapon_attached) {
        // The weapon hangs behind the spine, one-handed or two-handed alike, because the hands
        // rest in front.
        pose.weapon_grip = spine * frame({-0.14f * s, -0.16f * s, 0.17f * s},
                                         {-0.2907701f, 0.9510661f, -0.0999611f, -0.0305612f});
        place_blade_points(pose);
    }
    if (pose.offhand_attached) {
        // Any attached off-hand item goes on the back here, not only a shield.
        pose.offhand_frame = spine * frame({0.0f, 0.04f * s, 0.19f * s}, {0.0f, 0.9975641f, -0.0697565f, 0.0f});
    }
}

}  // namespace tw::pose_detail
