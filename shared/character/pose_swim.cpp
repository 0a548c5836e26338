// Swimming stroke and climb-out poses: a breaststroke along the aim, or an
// upright climb with hands and feet stepping alternately up a rung face.
#include "shared/character/pose_stages.h"

namespace tw {

using namespace pose_detail;

// Parts are placed parent first: the pelvis from the root, spine and skull from the pelvis, then
// jaw and limbs from those, so the calls can't be reordered. Lengths here are for an unscaled
// body; evaluate_skeleton_pose scales the result afterwards.
void evaluate_aquatic_swim_idle_pose(const CombatantState& state, const ReraTuning& tuning, const Vec3& root,
                                     float yaw, SkeletonPose& pose) {
    const PoseRoot pr = make_root(root, yaw);
    const Vec3& R = pr.R;
    const Vec3& f = pr.f;
    const Vec3& r = pr.r;
    const float psi = yaw;
    const float aim_pitch = pose_fields::pitch(state);

    // Cycle angle, stepped under a stop-motion cadence.
    float a = pose_fields::gait_phase(state);
    const float cad = tuning.cadence_fps;
    // A cadence of 24 gives 20.4 steps to a cycle, about 0.308 rad each, so an angle of 1.0 drops
    // to 0.924. Below 6 the count stays at 5.1 steps, and outside 0.5 to 59 the angle runs
    // smoothly.
    if (cad > 0.5f && cad < 59.0f) {
        const float step = kTwoPi / (cad < 6.0f ? 5.1f : 0.85f * cad);
        a = step * std::floor(a / step);
    }
    // Must come before the attachment tests below: it decides what each hand holds and sets the
    // weapon length that place_blade_points reads.
    set_attachments(state, pose, true);

    Transform& pelvis = bone(pose, BoneId::Pelvis);
    Transform& spine = bone(pose, BoneId::Spine);
    Transform& skull = bone(pose, BoneId::Skull);
    Vec3 hand_r, hand_l;

    if ((pose_fields::stance_flags(state) & 0x40) == 0) {
        // ---- Swimming stroke.
        const float turns = a / kTwoPi;
        const float c = turns - std::floor(turns);
        const float s = sin_f(kTwoPi * c);
        // The half angle keeps one sign for a whole cycle and flips on the next, so successive
        // strokes roll to opposite sides while the angle runs on past one turn.
        const float w = 0.0733038f * sin_f(0.5f * a);
        // With a level aim the spine lies 64 degrees forward and rocks 7.5 degrees either way with
        // the stroke. The clamp holds it between -122 and 16 degrees however steep the aim.
        const float B = clampf(0.88f * aim_pitch - 1.1170107f + 0.1308997f * s, -2.1293018f, 0.27925268f);
        pelvis = frame(R + Vec3{0.0f, 0.92f + 0.035f * s, 0.0f}, ypr(psi, B - deg(6.0f), w));
        const Quat S = ypr(psi, B, -0.6f * w);
        // The skull follows the aim itself, not the spine, and rolls against it, so the face stays
        // on the aim while the body rocks.
        const Quat K = ypr(psi, clampf(aim_pitch + deg(8.0f), -1.1868238f, 1.2566371f), 0.4f * w);
        place_spine_and_skull(pose, S, K);
        pose.head_point = skull.transform_point({0.0f, 0.03f, -0.1f});

        float j;
        // Status bit 0x40 wins over the rattle value. An odd rattle opens the jaw wide and an even
        // one nearly shuts it (3 gives 24 degrees, 2 gives 7); with neither, it moves with the
        // stroke.
        const uint8_t rattle = pose_fields::jaw_rattle(state);
        if ((pose_fields::status_flags(state) & 0x40) != 0) j = deg(28.0f);
        else if (rattle != 0) j = (rattle & 1u) ? deg(24.0f) : deg(7.0f);
        else j = deg(7.0f) + deg(5.0f) * std::max(s, 0.0f);
        place_jaw(pose, j);

        float k;
        // k is how far the legs are drawn up: it rises to 1 at c = 0.42, drops back by 0.72 and
        // rests at 0. At 1 the feet sit 0.34 below the pelvis and wide apart, at 0 they trail 0.78
        // below.
        if (c < 0.42f) k = smoothstep(c / 0.42f);
        else if (c < 0.72f) k = 1.0f - pow_f(clampf((c - 0.42f) / 0.3f, 0.0f, 1.0f), 0.82f);
        else k = 0.0f;
        const Vec3 hint = S.rotate({0.0f, 0.0f, -1.0f});
        for (int side = -1; side <= 1; side += 2) {
            const float G = static_cast<float>(side);
            const Vec3 hip = pelvis.transform_point({0.122f * G, -0.052f, 0.0f});
            const Vec3 foot = pelvis.transform_point({G * (0.11f + 0.19f * k), -0.78f + 0.44f * k, 0.04f - 0.18f * k});
            const Vec3 pole = pelvis.rot.rotate({G * (0.45f + 0.55f * k), -0.1f, -0.65f});
            solve_limb(pose, side < 0 ? BoneId::UpperLegL : BoneId::UpperLegR,
                       side < 0 ? BoneId::LowerLegL : BoneId::LowerLegR, hip, foot, pole, 0.43f, 0.43f, hint);
        }

        float X, Y, Z;
        // Arm path in spine space. The pull takes Y from 0.54 down to -0.06 while the sine swings
        // the hands outward (X is 0.5 at c = 0.23), the recovery brings Y back up by 0.78, and the
        // rest of the cycle is a glide.
        if (c < 0.46f) {
            const float u = c / 0.46f;
            const float m = sin_f(kPi * u);
            X = 0.16f + 0.34f * m;
            Y = 0.54f - 0.6f * smoothstep(u);
            Z = -0.1f - 0.18f * m;
        } else if (c < 0.78f) {
            const float v = smoothstep((c - 0.46f) / 0.32f);
            X = 0.2f - 0.07f * v;
            Y = -0.06f + 0.6f * v;
            Z = -0.18f + 0.1f * v;
        } else {
            X = 0.13f;
            Y = 0.54f;
            Z = -0.08f;
        }
        // An armed right hand keeps close to the chest, its height moving only between about 0.11
        // and 0.25, while the left hand still makes the full stroke.
        const Vec3 target_r = pose.weapon_attached
                                  ? spine.transform_point({0.26f + 0.12f * std::max(s, 0.0f), 0.12f + 0.24f * Y, -0.14f})
                                  : spine.transform_point({X, Y + 0.16f, Z});
        const Vec3 target_l = spine.transform_point({-X, Y + 0.16f, Z});
        hand_r = solve_limb(pose, BoneId::UpperArmR, BoneId::LowerArmR, spine.transform_point({0.23f, 0.19f, 0.0f}),
                            target_r, S.rotate({0.85f, -0.25f, 0.45f}), 0.33f, 0.31f, hint);
        hand_l = solve_limb(pose, BoneId::UpperArmL, BoneId::LowerArmL, spine.transform_point({-0.23f, 0.19f, 0.0f}),
                            target_l, S.rotate({-0.85f, -0.25f, 0.45f}), 0.33f, 0.31f, hint);

        if (pose.weapon_attached) {
            pose.weapon_grip = frame(hand_r, ypr(psi + deg(8.0f), aim_pitch - deg(82.0f), 0.0f) *
                                                 Quat{0.0f, 0.0f, 0.12186935f, 0.99254614f});
            place_blade_points(pose);
        }
        if (pose.offhand_attached) {
            const Quat rot = S * Quat{-0.12288255f, 0.4649027f, 0.065337814f, 0.8743548f};
            pose.offhand_frame = frame(hand_l + rot.rotate({0.0f, 0.0f, -0.06f}), rot);
        }
        return;
    }

    // ---- Climb out of the water.
    float sa, ca;
    sincos_f(a, sa, ca);
    pelvis = frame(R + Vec3{0.0f, 0.84f + 0.03f * sa, 0.0f}, ypr(psi, deg(-12.0f), deg(5.0f) * sa));
    for (int side = -1; side <= 1; side += 2) {
        const float G = static_cast<float>(side);
        // The left foot lifts on the positive half of the sine and the right on the negative, so
        // one foot is always at its low height of 0.18. Both are measured from the root, so the
        // pelvis bob doesn't move them.
        const float lift = side < 0 ? std::max(sa, 0.0f) : std::max(-sa, 0.0f);
        const Vec3 hip = pelvis.transform_point({0.122f * G, -0.052f, 0.0f});
        const Vec3 foot = R + f * 0.16f + r * (0.14f * G) + Vec3{0.0f, 0.18f + 0.14f * lift, 0.0f};
        const Vec3 pole = f * 0.9f + r * (0.25f * G) + Vec3{0.0f, 0.45f, 0.0f};
        solve_limb(pose, side < 0 ? BoneId::UpperLegL : BoneId::UpperLegR, side < 0 ? BoneId::LowerLegL : BoneId::LowerLegR,
                   hip, foot, pole, 0.43f, 0.43f, f);
    }
    const Quat S = ypr(psi, deg(-10.0f), deg(-4.0f) * sa);
    const Quat K = ypr(psi, deg(26.0f), 0.0f);
    place_spine_and_skull(pose, S, K);
    pose.head_point = skull.transform_point({0.0f, 0.03f, -0.1f});
    const Vec3 C = spine.pos;
    const Quat J = K * Quat{-0.06975647f, 0.0f, 0.0f, 0.9975641f};
    // Same hinge and offsets as place_jaw, with the opening fixed at 8 degrees.
    bone(pose, BoneId::Jaw) = frame(skull.transform_point({0.0f, -0.026f, 0.012f}) + J.rotate({0.0f, -0.064f, -0.062f}), J);

    // The hands move in opposition, between 0.12 and 0.56 above the spine centre. The right hand
    // rises with the left foot, which gives the diagonal gait of a ladder climb.
    hand_r = solve_limb(pose, BoneId::UpperArmR, BoneId::LowerArmR, spine.transform_point({0.23f, 0.19f, 0.0f}),
                        C + r * 0.12f + f * 0.28f + Vec3{0.0f, 0.34f + 0.22f * sa, 0.0f}, r * 0.7f - f * 0.3f, 0.33f,
                        0.31f, f);
    hand_l = solve_limb(pose, BoneId::UpperArmL, BoneId::LowerArmL, spine.transform_point({-0.23f, 0.19f, 0.0f}),
                        C - r * 0.12f + f * 0.28f + Vec3{0.0f, 0.34f - 0.22f * sa, 0.0f}, r * -0.7f - f * 0.3f, 0.33f,
                        0.31f, f);
    if (pose.weapon_attached) {
        pose.weapon_grip = frame(hand_r, ypr(psi, deg(10.0f * ca - 25.0f), 0.0f) * Quat{0.0f, 0.0f, 0.15643447f, 0.98768836f});
        place_blade_points(pose);
    }
    if (pose.offhand_attached) {
        const Quat rot = S * Quat{-0.09758572f, 0.35640478f, 0.03745965f, 0.9284661f};
        pose.offhand_frame = frame(hand_l + rot.rotate({0.0f, 0.0f, -0.06f}), rot);
    }
}

}  // namespace tw
