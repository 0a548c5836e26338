// The main standing pose: gait signals, pelvis, legs, spine, skull and jaw,
// then the weapon grip by phase and swing, the hands, the arms and the
// off-hand item.
#include "shared/character/bow_sight.h"
#include "shared/character/equipment.h"
#include "shared/character/pose_stages.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combat_kinds.h"

#include <bit>

namespace tw {

using namespace pose_detail;

namespace {

// Weapon move speed (m/s) and the carried-weight factor shared by the run
// blend and the walk signal.
struct LocomotionRef {
    // Both values feed run_blend_from and make_gait, so the run blend and the walk signal scale
    // from one reference speed.
    float move_speed_mps;
    float weight_factor;
};

// The weight factor falls by 0.01 per kilogram carried and is held in [0.72, 1.12]: nothing
// carried gives 1.12, 20 kg gives 0.92, and 40 kg or more gives 0.72.
LocomotionRef locomotion_ref(const CombatantState& state) {
    LocomotionRef ref;
    ref.move_speed_mps = effective_weapon_stats(state).swing_speed;
    ref.weight_factor = clampf(1.12f - 0.01f * compute_carried_weight_kg(state, nullptr), 0.72f, 1.12f);
    return ref;
}

// Walk-to-run weight: 0 up to 1.04 times the reference speed, 1 from 1.22 times it, eased between.
// With a reference of 4 m/s, 4.16 gives 0, 4.52 gives 0.5 and 4.88 gives 1. Sheathed weapons raise
// the reference by 18 percent unless crawling, so the run starts at a higher speed. The 3 m/s
// floor also keeps the division away from zero.
float run_blend_from(const CombatantState& state, const LocomotionRef& ref, float speed) {
    const bool crawl = (pose_fields::status_flags(state) & 0x10) != 0;
    const float k = (pose_fields::weapons_sheathed(state) && !crawl) ? 1.18f : 1.0f;
    const float reference = std::max(ref.move_speed_mps * ref.weight_factor * k, 3.0f);
    return smoothstep((speed / reference - 1.04f) / 0.18f);
}

// Everything the standing stages derive once from the movement state.
struct Gait {
    // crawl rules out slide and sheath_stance, and slide implies crouched; the stages rely on this
    // when they test the flags in order.
    bool crawl, slide, sheath_stance, crouched;
    float slide_amount, coil, progress, speed, forward_speed, lateral_speed;
    // walk and run are stride strengths and gait is their mix by blend. g is gait too, but zero
    // while crawling or outside kReady, so terms scaled by g stop during an attack while terms
    // scaled by gait go on. a is gp with its sign flipped when backing up.
    float blend, walk, run, gait, moving, idle, direction, a, g, strafe;
    float gp;  // raw gait_phase
    float sin_a, cos_a;  // sincos_f(a)
    Vec3 move_dir;
    uint8_t phase, weapon;
};

Gait make_gait(const CombatantState& state, const PoseRoot& root) {
    Gait G{};
    const uint8_t status = pose_fields::status_flags(state);
    const uint16_t stance = pose_fields::stance_flags(state);
    const uint8_t slide_level = pose_fields::slide_level(state);
    const uint8_t coil = pose_fields::jump_coil(state);
    G.phase = pose_fields::phase(state);
    G.weapon = effective_weapon(state);
    G.gp = pose_fields::gait_phase(state);
    G.crawl = (status & 0x10) != 0;
    G.slide = !G.crawl && slide_level != 0;
    // Level 0 means no slide, so levels 1 to 255 map onto 0 to 1: level 1 is a slide of amount 0,
    // 128 gives 0.5 and 255 gives 1.
    G.slide_amount = (G.crawl || slide_level == 0) ? 0.0f : static_cast<float>(slide_level - 1) / 254.0f;
    G.coil = (G.crawl || coil == 0) ? 0.0f : static_cast<float>(coil) / 255.0f;
    G.sheath_stance = !G.crawl && G.phase == combat_phase::kReady && pose_fields::weapons_sheathed(state);
    const float dur = pose_fields::phase_duration(state);
    // A phase without a duration reads as progress 0 instead of dividing by zero. The clamp holds
    // the last frame of a phase whose time has run past its end.
    G.progress = dur > 0.0001f ? clampf(pose_fields::phase_time(state) / dur, 0.0f, 1.0f) : 0.0f;
    const Vec3 v = pose_fields::velocity(state);
    G.speed = std::sqrt(v.x * v.x + v.z * v.z);
    const float sy = root.sin_yaw;
    const float cy = root.cos_yaw;
    // Dot products of the planar velocity with the root's forward and right axes. At yaw 0, a
    // velocity of (0, 0, -2) is a forward speed of 2 and a lateral speed of 0.
    G.forward_speed = -sy * v.x - cy * v.z;
    G.lateral_speed = cy * v.x - sy * v.z;
    const LocomotionRef ref = locomotion_ref(state);
    G.blend = run_blend_from(state, ref, G.speed);
    // Reaches 1 at 80 percent of the weighted reference speed, or at 3 m/s if that is higher.
    // Unlike the run blend, it takes no account of sheathed weapons.
    G.walk = clampf(G.speed / std::max(ref.move_speed_mps * ref.weight_factor * 0.8f, 3.0f), 0.0f, 1.0f);
    G.run = clampf(G.speed / 4.6f, 0.0f, 1.18f);
    G.gait = G.walk + G.blend * (G.run - G.walk);
    G.moving = clampf(G.speed / 0.85f, 0.0f, 1.0f);
    G.idle = 1.0f - G.moving;
    // Only a clear backward speed flips the cycle; the -0.25 m/s margin keeps small drift around
    // zero from reversing the legs.
    G.direction = G.forward_speed < -0.25f ? -1.0f : 1.0f;
    G.a = G.direction * G.gp;
    sincos_f(G.a, G.sin_a, G.cos_a);
    // Backing up negates both the phase and this direction. Walking straight back, move_dir comes
    // out as the root's forward and the stride plays in reverse along it. Below 0.15 m/s the
    // root's forward stands in, so a near-zero speed is never a divisor.
    G.move_dir = G.speed > 0.15f ? Vec3{v.x / G.speed * G.direction, 0.0f, v.z / G.speed * G.direction} : root.f;
    G.g = (G.phase != combat_phase::kReady || G.crawl) ? 0.0f : G.gait;
    // Signed share of the motion that goes sideways: 1 for a pure move to the right, -1 to the
    // left, 0 when slower than 0.2 m/s.
    G.strafe = G.speed > 0.2f ? clampf(G.lateral_speed / G.speed, -1.0f, 1.0f) : 0.0f;
    G.crouched = (stance & 0x01) != 0 || (status & 0x02) != 0 || G.slide;
    return G;
}

// Taking the floor keeps negative input in range: -0.25 gives 0.75. The gait angle is negative
// when backing up, so leg_goal depends on this.
float frac(float x) { return x - std::floor(x); }

// Where one leg reaches: its hip, foot and pole.
struct LegGoal {
    // All three are in the same space as the root position. The pole is a bend direction built
    // from weighted axes and is not normalised here.
    Vec3 hip;
    Vec3 foot;
    Vec3 pole;
};
// Builds a walking foot path and a running one, mixes them by the run blend, then lets crawl,
// slide, stance bit 0x10 or a kick replace the result, in that order of priority. The hip must
// come from the pelvis already placed this frame, since several of those cases measure the foot
// from it.
LegGoal leg_goal(const CombatantState& state, const Gait& G, const PoseRoot& root, bool right, const Vec3& hip) {
    const Vec3& R = root.R;
    const Vec3& f = root.f;
    const Vec3& r = root.r;
    const float side = right ? 1.0f : -1.0f;
    // The right leg runs half a cycle apart from the left.
    const float c = right ? kPi : 0.0f;
    const float theta = G.a + c;
    // Position in the step cycle from 0 to 1. The quarter-turn shift puts 0 at theta = -pi/2, so
    // theta = 0 falls at d = 0.25, inside the swing part below 0.38.
    const float d = frac((theta + kPi / 2.0f) / kTwoPi);
    float e;
    float y1;
    if (d < 0.38f) {
        // Swing part: the foot eases from 0.25 behind to 0.33 ahead, since 0.58 - 0.25 = 0.33. The
        // ground part below starts at that 0.33 and ends at -0.25, so the two meet at d = 0.38 and
        // again where the cycle wraps.
        e = ((0.5f - 0.5f * cos_f(kPi * pow_f(d / 0.38f, 0.88f))) * 0.58000004f - 0.25f) * G.walk;
        // The exponent 0.72 brings the highest lift forward to about d = 0.145, a little over a
        // third into the swing. The max with 0 matters because the sine near pi can round below
        // zero, and a negative base under a fractional power gives NaN.
        y1 = pow_f(std::max(sin_f(kPi * pow_f(d / 0.38f, 0.72f)), 0.0f), 1.15f) * 0.095f * G.walk;
    } else {
        // The planted foot travels back linearly with the phase, with no lift.
        e = ((d - 0.38f) / -0.62f * 0.58000004f + 0.33f) * G.walk;
        y1 = 0.0f;
    }
    // The left leg's theta is the gait angle itself (adding +0 changes no
    // bit but a -0's sign), whose sine and cosine the gait already holds.
    float st;
    float ct;
    if (std::bit_cast<uint32_t>(theta) == std::bit_cast<uint32_t>(G.a)) {
        st = G.sin_a;
        ct = G.cos_a;
    } else {
        sincos_f(theta, st, ct);
    }
    // The running lift exists only while the cosine is positive, which also keeps the fractional
    // power off a negative base.
    const float y2 = ct > 0.0f ? pow_f(ct, 0.65f) * 0.275f * G.run : 0.0f;
    // Where ct <= 0, theta is not zero, so theta + 0 is theta (a NaN stays
    // that NaN) and its sine is st.
    const float lean_sin = ct > 0.0f ? sin_f(theta + 0.18f * ct) : st;
    // The running reach spans -0.31 to 0.5 times the run strength, wider than the walk's -0.25 to
    // 0.33. At blend 0 this line leaves the walking value as it was.
    e = e + ((lean_sin * 0.405f + 0.095f) * G.run - e) * G.blend;
    // With no lift the foot target still sits 0.058 above the root position.
    const float y = y1 + (y2 - y1) * G.blend + 0.058f;
    // At rest the feet stand 0.15 to each side with the left 0.095 ahead and the right 0.085
    // behind. Both staggers fade out as movement starts, leaving the feet 0.135 to each side.
    const float E = 0.135f + 0.015f * G.idle;
    const float F = right ? -0.085f * G.idle : 0.095f * G.idle;
    Vec3 foot = R + f * F + r * (side * E) + G.move_dir * e + Vec3{0.0f, y, 0.0f};

    // Knee directions for standing (p0), walking (p1) and running (p2). Strafing pushes the moving
    // ones against the sideways motion. With moving at 0, p2 equals p0, so a run blend has no
    // effect on a standing knee.
    const Vec3 p0 = r * (0.24f * side) + f * 0.92f + Vec3{0.0f, 0.22f, 0.0f};
    const Vec3 p1 = f + r * (0.14f * side - 0.24f * G.strafe) + Vec3{0.0f, 0.28f, 0.0f};
    const Vec3 pm = p0 + (p1 - p0) * G.moving;
    const Vec3 p2 = f * (0.92f + 0.14f * G.moving) + r * (side * (0.24f - 0.13f * G.moving) - 0.24f * G.strafe) +
                    Vec3{0.0f, 0.22f + 0.5f * G.moving, 0.0f};
    Vec3 pole = pm + (p2 - pm) * G.blend;

    const uint16_t stance = pose_fields::stance_flags(state);
    if (G.crawl) {
        // The foot trails behind the hip by 0.62, give or take 0.1 at full gait, and does not use
        // the step path computed above.
        foot = hip - f * (0.62f + 0.1f * G.gait * st) + r * (0.16f * side) + Vec3{0.0f, -0.04f, 0.0f};
        pole = r * side + Vec3{0.0f, 0.3f, 0.0f};
    } else if (G.slide) {
        const Vec3 v = pose_fields::velocity(state);
        // Uses the true travel direction, not move_dir, so a backward slide sends the leading leg
        // where the body is going.
        const Vec3 dir = G.speed > 0.15f ? Vec3{v.x / G.speed, 0.0f, v.z / G.speed} : f;
        if (right) {
            // The right leg leads, reaching from 0.48 to 0.74 as the slide amount grows; the left
            // stays tucked close to the root.
            const float k = 0.48f + 0.26000002f * G.slide_amount;
            foot = R + dir * k + r * 0.1f + Vec3{0.0f, 0.09f, 0.0f};
            pole = dir * 0.65f + Vec3{0.0f, 0.85f, 0.0f};
        } else {
            foot = R - dir * 0.08f - r * 0.22f + Vec3{0.0f, 0.08f, 0.0f};
            pole = dir * 0.45f - r * 0.85f + Vec3{0.0f, 0.25f, 0.0f};
        }
    } else if ((stance & 0x10) != 0) {
        // Driven by the raw phase, so it does not reverse when backing up. The offset c puts the
        // legs in opposition: with k = 1 a foot is 0.12 behind and 0.46 below its hip, with k = -1
        // it is 0.32 behind and 0.70 below.
        const float k = sin_f(c + 2.2f * G.gp);
        foot = hip - f * (0.22f - 0.1f * k) + r * (0.22f * side) + Vec3{0.0f, 0.12f * k - 0.58f, 0.0f};
        pole = r * (0.55f * side) + f * 0.75f + Vec3{0.0f, 0.25f, 0.0f};
    } else if (right && (G.phase == combat_phase::kKick || G.phase == combat_phase::kKickAlt) &&
        G.weapon != kWeaponBoardingAxe && G.weapon != kWeaponDaneAxe) {
        // Kicks move the right leg only. With either of the two axes this branch is skipped and
        // the leg keeps its gait; place_main_hand_grip has its own axe motions.
        const float t = G.progress;
        float S;
        // The extension S stays continuous across the pieces: kKick goes from 0 to 0.25, kKickAlt
        // from 0.25 to 1 at 55 percent of the phase, then back to 0.3. Changing one end value
        // means changing its neighbour as well, or the foot jumps.
        if (G.phase == combat_phase::kKick) {
            S = smoothstep(t) * 0.25f;
        } else if (t < 0.55f) {
            S = 0.25f + smoothstep(clampf(t / 0.55f, 0.0f, 1.0f)) * 0.75f;
        } else {
            S = 1.0f - smoothstep(clampf((t - 0.55f) / 0.45f, 0.0f, 1.0f)) * 0.7f;
        }
        // At S = 1 the target is 0.98 ahead of and 0.53 above the hip, farther than the 0.86 the
        // two leg bones span together.
        foot = hip + f * (0.2f + 0.78f * S) + Vec3{0.0f, 0.15f + 0.38f * S, 0.0f};
        pole = Vec3{0.0f, 1.0f, 0.0f};
    }
    return {hip, foot, pole};
}

// Grip offset and rotation in the shoulder frame for the swing phases.
void swing_grip(uint8_t phase, uint8_t kind, bool half_sword_zwei, float t, Vec3& o, Quat& r) {
    // The caller's o and r are written only for kinds 1 to 5. Any phase other than windup and
    // release takes the recovery branch, so a call outside the three swing phases would play a
    // recovery.
    const float s = smoothstep(t);
    if (kind == 1 || kind == 2) {
        // Kinds 1 and 2 are mirrored side cuts. For kind 1 the yaw runs -25 to -125 degrees in
        // windup, on to 112 in release, then to 14 in recovery. The end point (0.26, -0.06, -0.36)
        // with yaw 14 matches the resting grip for both kinds, so the weapon comes back without a
        // jump.
        const float k = kind == 1 ? 1.0f : -1.0f;
        float yaw_deg;
        if (phase == combat_phase::kWindup) {
            yaw_deg = -25.0f * k - 100.0f * k * s;
            o = {0.26f * k + 0.16f * k * s, 0.1f * s - 0.04f, 0.5f * s - 0.34f};
        } else if (phase == combat_phase::kRelease) {
            // A power below 1 puts more of the motion early: halfway through the release tp is
            // already about 0.57, and a kind 1 cut has just passed straight ahead at about 9
            // degrees.
            const float tp = pow_f(t, 0.82f);
            yaw_deg = -125.0f * k + 237.0f * k * tp;
            const float yaw = deg(yaw_deg);
            float sy, cy;
            sincos_f(yaw, sy, cy);
            // The hand rides a circle of radius 0.46 around the shoulder frame's origin. At yaw 0
            // it is straight ahead, as -z is forward.
            o = {-0.46f * sy, 0.02f - 0.06f * tp, -0.46f * cy};
        } else {
            yaw_deg = 112.0f * k + (14.0f - 112.0f * k) * s;
            o = {-0.36f * k + (0.26f + 0.36f * k) * s, 0.02f * s - 0.08f, -0.28f - 0.08f * s};
        }
        r = ypr(deg(yaw_deg), -1.5358897f, deg(12.0f * k));
    } else if (kind == 3 || kind == 4) {
        // Kinds 3 and 4 swing over the top: pitch climbs from -34 to 162 degrees, sweeps down to
        // -152 and recovers to -34, the resting pitch. They differ in which side the hand favours
        // and in the roll.
        const float k = kind == 3 ? 1.0f : -1.0f;
        float pitch_deg;
        if (phase == combat_phase::kWindup) {
            pitch_deg = 196.0f * s - 34.0f;
            o = {0.2f * k - 0.16f * k * s, 0.22f * s - 0.04f, 0.7f * s - 0.34f};
        } else if (phase == combat_phase::kRelease) {
            const float tp = pow_f(t, 0.82f);
            pitch_deg = 162.0f - 314.0f * tp;
            const float pitch = deg(pitch_deg);
            // Half the pitch drives the height, so the hand is highest, at 0.38, when the pitch
            // crosses 0 a little past the middle of the stroke. Meanwhile z goes from 0.24 behind
            // to 0.48 ahead.
            o = {0.04f * k * (1.0f - 0.5f * tp), 0.28f * cos_f(pitch / 2.0f) + 0.1f,
                 0.36f * cos_f(kPi * tp) - 0.12f};
        } else {
            pitch_deg = 118.0f * s - 152.0f;
            o = {0.06f * k + (0.26f - 0.06f * k) * s, 0.18f * s - 0.24f, 0.08f * s - 0.44f};
        }
        r = ypr(0.0f, deg(pitch_deg), kind == 4 ? -0.27925268f : 0.05235988f);
    } else if (kind == 5) {
        // A turn of -90 degrees about x, which points the weapon's own +y axis straight forward.
        const Quat thrust{-0.70710677f, 0.0f, 0.0f, 0.70710677f};
        float m = 0.0f;
        // Thrust depth: out to 1 by 62 percent of the release, then eased back to 0.65 by its end.
        // Only the release branches read it.
        if (phase == combat_phase::kRelease) m = t < 0.62f ? pow_f(t / 0.62f,
            0.82f) : 1.0f - 0.35f * smoothstep((t - 0.62f) / 0.38f);
        if (!half_sword_zwei) {
            if (phase == combat_phase::kWindup) {
                // Pulls the hand from 0.36 ahead to 0.20 behind; the release then drives it to
                // 0.82 ahead at full depth, and recovery ends on the resting grip.
                o = {0.26f + 0.02f * s, -0.06f - 0.04f * s, -0.36f + 0.56f * s};
                r = ypr(deg(4.0f), -0.5934119f - 0.9424778f * s, 0.0f);
            } else if (phase == combat_phase::kRelease) {
                o = {0.28f - 0.18f * m, 0.12f * m - 0.08f, 0.18f - m};
                r = thrust;
            } else {
                o = {0.14f + 0.12f * s, -0.06f * s, -0.56f + 0.2f * s};
                r = ypr(deg(14.0f) * s, -1.5358897f + 0.9424778f * s, 0.0f);
            }
        } else {
            if (phase == combat_phase::kWindup) {
                // The half-sword thrust keeps the hand farther back, and its recovery ends at
                // (0.26, -0.1, -0.22), the offset of the half-sword rest in place_main_hand_grip.
                // Move the two together.
                o = {0.22f - 0.14f * s, -0.1f + 0.04f * s, 0.12f + 0.32f * s};
                r = ypr(deg(2.0f), -0.94247776f - 0.593412f * s, 0.0f);
            } else if (phase == combat_phase::kRelease) {
                o = {0.08f - 0.06f * m, 0.07f * m - 0.05f, 0.42f - m};
                r = thrust;
            } else {
                o = {0.06f + 0.2f * s, -0.02f - 0.08f * s, -0.32f + 0.1f * s};
                r = ypr(deg(18.0f) * s, -1.5358897f + 0.41887903f * s, 0.0f);
            }
        }
    }
    // Kind 0 and anything above 5 keep the defaults.
}

}  // namespace

// Takes the speed as an argument instead of reading the state's velocity, but shares the formula
// with make_gait, so both give the same blend for the same speed.
float compute_locomotion_run_blend(const CombatantState& state, float speed) {
    return run_blend_from(state, locomotion_ref(state), speed);
}

namespace pose_detail {

namespace {

// Part of the standing pose the arm stages build on: the pelvis and spine
// bones and the half angles of the shoulder frame.
struct StandingTorso {
    // References into the pose's bone array, not copies: they are valid only as long as the pose
    // is, and a later write to either bone would show through them.
    const Transform& pelvis;
    const Transform& spine;
    // Kept from the skull and spine rotations so that the shoulder frame can be built without
    // working out their sines and cosines again.
    HalfAngle skull_yaw;
    HalfAngle spine_pitch;
};

// A bow's or sling's own hand targets and arm poles.
struct HandRig {
    // Each flag guards its own vector, which the hand code reads only when the flag is set. An
    // undrawn bow sets both targets but leaves the poles to the default elbow directions.
    bool rig_right = false;
    bool rig_left = false;
    bool rig_right_pole = false;
    bool rig_left_pole = false;
    Vec3 right_target;
    Vec3 left_target;
    Vec3 right_pole;
    Vec3 left_pole;
};

// Pelvis: height, sway, yaw offset, roll and pitch p (the spine reads p and the roll).
Transform& place_standing_pelvis(const CombatantState& state, const PoseRoot& root, const Gait& G, SkeletonPose& pose,
                                 float& p, float& pelvis_roll) {
    const Vec3& R = root.R;
    const Vec3& r = root.r;
    const float psi = root.yaw;
    const uint16_t stance = pose_fields::stance_flags(state);
    const float sin_a = G.sin_a;
    const float cos_a = G.cos_a;
    // The height cases are exclusive and the first match wins. Slide sinks from 0.45 to 0.36,
    // standing rests near 0.855 and crouching near 0.6; the jump coil is taken off afterwards in
    // every case.
    float h;
    if (G.crawl) {
        h = 0.24f + G.gait * std::fabs(sin_a) * 0.025f;
    } else if (pose_fields::body_kind(state) == 5 && pose_fields::rise_flags(state) == 1) {
        h = 0.44f;
    } else if (G.slide) {
        h = 0.45f - 0.089999974f * G.slide_amount;
    } else {
        // The bob uses twice the gait angle, as each of the two steps in a cycle lifts and drops
        // the body. Walking bobs by 0.018 and running by 0.032, mixed by the blend; crouching
        // keeps 60 percent of it.
        float k3 = cos_f(2.0f * (G.a - 1.1938052f)) * -0.018f * G.g;
        k3 = k3 + G.blend * (cos_f(2.0f * G.a) * -0.032f * G.g - k3);
        if (!G.crouched) {
            const float k7 = 0.855f - 0.003f * G.g;
            h = G.idle * sin_f(1.6f * G.gp) * 0.012f + k3 + k7 + G.blend * (0.855f - 0.04f * G.g - k7);
        } else {
            h = 0.6f * k3 + 0.6f;
        }
    }
    // A full coil lowers the pelvis by 0.19. The feet are not lowered with it, so the knees take
    // up the difference.
    h = h - 0.19f * G.coil;
    const float sway = G.idle * sin_f(0.9f * G.gp) * 0.014f + (0.022f + 0.016f * G.blend) * cos_a * G.g;
    // At rest the hips turn by -10 degrees, except in the sheathed stance. Moving replaces that
    // with a turn into the strafe and a swing once per gait cycle.
    const float yaw_off = (G.sheath_stance ? 0.0f : G.idle * deg(-10.0f)) +
                          G.moving * G.direction * G.strafe * deg(-20.0f) -
                          deg(4.5f + 8.0f * G.blend) * sin_a * G.g;
    // Handed back to the caller because the spine roll takes most of it out again.
    pelvis_roll = deg(3.5f + 2.7f * G.blend) * sin_a * G.g + G.moving * G.strafe * deg(4.0f);
    if (G.slide) {
        p = G.slide_amount * deg(12.0f) + deg(10.0f);
    } else {
        const float L = G.forward_speed / 5.5f;
        // Negative pitch leans forward. The lean grows with forward speed up to about 6.4 degrees.
        // The constant is 3.825 degrees, exactly -0.45 times -8.5, so leaning back stops growing
        // there without a step.
        p = L < -0.45f ? 0.06675884f : std::min(L, 0.75f) * deg(-8.5f);
    }
    // These add to the speed lean and fade in with movement, so neither bends a body that stands
    // still.
    if ((stance & 0x10) != 0) p = p + G.moving * deg(-22.0f);
    if ((stance & 0x20) != 0) p = p + G.moving * deg(-6.5f);
    p = p + G.coil * deg(-8.0f);
    Transform& pelvis = bone(pose, BoneId::Pelvis);
    // Crawling uses a fixed pitch of -68 degrees in place of p.
    pelvis = frame(R + r * sway + Vec3{0.0f, h, 0.0f}, ypr(psi + yaw_off, G.crawl ? -1.1868238f : p, pelvis_roll));
    return pelvis;
}

// Spine pitch w.
float standing_spine_pitch(const CombatantState& state, const ReraTuning& tuning, const Gait& G, float p) {
    // The order of the steps matters: slide or upright gives a base, crawl replaces it, coil and
    // the flinch add to it, and the war table phase overrides them all.
    const float aim_pitch = pose_fields::pitch(state);
    float w;
    if (G.slide) {
        w = clampf(aim_pitch * 0.35f + G.slide_amount * deg(12.0f) + deg(10.0f), -0.31415927f, 0.7679449f);
    } else {
        // Takes 65 percent of the pelvis pitch, the tuned share of the aim, a bob at twice the
        // gait angle and a 3.5 degree forward lean at rest.
        float x = p * 0.65f + aim_pitch * tuning.spine_pitch -
                  G.g * cos_f(2.0f * G.a - 0.35f) * deg(1.8f + 2.7f * G.blend) - G.idle * 0.061086524f;
        x = clampf(x, -1.2566371f, 1.2566371f);
        // Applied after the clamp to 72 degrees, so a crouched body bent fully forward can reach
        // 82. A spine leaning back gets no extra bend.
        if (G.crouched && x < 0.0f) x = x - deg(10.0f);
        w = x;
    }
    if (G.crawl) {
        // Centred 62 degrees forward and held between 25 and 82, so looking up or down bends a
        // crawling body only slightly. The coil is not applied here.
        w = clampf(aim_pitch * 0.35f - 1.0821041f, -1.43117f, -0.43633232f);
    } else {
        w = w - 0.19198622f * G.coil;
    }
    // Half a sine over the phase: it starts and ends at 0 and peaks at 16 degrees backwards
    // midway, so it joins the neighbouring poses without a jump.
    if (G.phase == combat_phase::kFlinched || G.phase == combat_phase::kParryStunned)
        w = w + sin_f(G.progress * kPi) * deg(16.0f);
    if (G.phase == combat_phase::kCommandingWarTable) w = -0.4886922f;
    if (G.phase == combat_phase::kKickAlt)
        w = w + ((G.weapon == kWeaponBoardingAxe || G.weapon == kWeaponDaneAxe) ? deg(-16.0f) : deg(18.0f));
    return w;
}

// Spine twist: the bow draw, the sling whirl, else the gait and the swing.
float standing_spine_twist(const CombatantState& state, const Gait& G) {
    const float sin_a = G.sin_a;
    const uint8_t dflags = pose_fields::driver_flags(state);
    const uint8_t akind = pose_fields::attack_kind(state);
    float twist;
    if ((G.weapon == kWeaponSkirmishShortbow || G.weapon == kWeaponHeavyYewWarbow) && (dflags & 0x01) != 0) {
        // Turns the charge byte into draw seconds, then into a share of the weapon's own 0.85 or
        // 0.38 s, capped at 1 below. place_bow_and_sling_rig makes the same byte-to-seconds
        // conversion, so a change in scale belongs in both.
        const float k = static_cast<float>(pose_fields::driver_charge(state)) / 255.0f * martial::kDrawGaugeFullS /
                        (G.weapon == kWeaponHeavyYewWarbow ? 0.85f : 0.38f);
        twist = (G.weapon == kWeaponHeavyYewWarbow ? deg(34.0f) : deg(22.0f)) * std::min(k, 1.0f);
    } else if (G.weapon == kWeaponBalearicBoneSling && (dflags & 0x30) != 0) {
        twist = 0.4537856f;
    } else {
        // Scaled by gait, not g, so the torso goes on twisting with the steps through combat
        // phases that do not replace it.
        twist = (G.sheath_stance ? 0.0f : G.idle * deg(6.0f)) + G.gait * sin_a * deg(5.5f + 7.5f * G.blend);
        const float t = G.progress;
        // Attack kinds 1, 2 and 5 replace the gait twist. Kind 1 winds to -28 degrees, unwinds to
        // 26 in the release and returns to 0 in recovery; kind 2 mirrors it. Kinds 3 and 4 keep
        // the gait twist.
        if (G.phase == combat_phase::kWindup) {
            const float s = smoothstep(t);
            if (akind == 1) twist = -0.4886922f * s;
            else if (akind == 2) twist = 0.4886922f * s;
            else if (akind == 5) twist = -0.38397244f * s;
        } else if (G.phase == combat_phase::kRelease) {
            // The same 0.82 power as the grip in swing_grip, so torso and weapon speed up
            // together.
            const float s = pow_f(t, 0.82f);
            if (akind == 1) twist = 0.9424778f * s - 0.4886922f;
            else if (akind == 2) twist = -0.9424778f * s + 0.4886922f;
            else if (akind == 5) twist = 0.6632251f * s - 0.38397244f;
        } else if (G.phase == combat_phase::kRecovery) {
            const float s = 1.0f - smoothstep(t);
            if (akind == 1) twist = 0.4537856f * s;
            else if (akind == 2) twist = -0.4537856f * s;
        }
    }
    return twist;
}

// Skull and head point; the skull yaw half angle is kept for the shoulder frame.
HalfAngle place_standing_skull(const CombatantState& state, const PoseRoot& root, const Gait& G, float w,
                               const Transform& spine, SkeletonPose& pose) {
    const float psi = root.yaw;
    const float aim_pitch = pose_fields::pitch(state);
    // Takes the spine's pitch back out so that the skull looks along the aim, within -32 to 38
    // degrees of the spine. With a level aim and the spine at -20 the skull is level; at -40 the
    // limit of 38 leaves it at -2.
    const float n = clampf(aim_pitch - w + G.g * cos_f(2.0f * G.a - 0.65f) * deg(1.4f + 2.1f * G.blend),
                           -0.55850536f, 0.6632251f);
    const float skull_roll = G.g * cos_f(G.a - 0.35f) * deg(1.2f + 1.8f * G.blend) +
                             (0.35f + 0.65f * G.idle) * sin_f(1.15f * G.gp + 0.7f) * 0.06632251f;
    HalfAngle skull_yaw;
    HalfAngle skull_pitch;
    // The yaw is the root's alone, without the spine twist, so the head keeps facing ahead while
    // the torso turns under it. A crawling skull ignores the aim correction and sits 48 degrees up
    // from the spine.
    half_angle_pair(psi, w + (G.crawl ? 0.83775806f : n), skull_yaw, skull_pitch);
    const Quat skull_rot = Quat::from_half_angles(skull_yaw, skull_pitch, half_angle(skull_roll));
    Transform& skull = bone(pose, BoneId::Skull);
    // The neck joint is 0.26 up the spine and the skull centre another 0.14 along the skull's own
    // axis, so nodding swings the head around the neck.
    skull = frame(spine.transform_point({0.0f, 0.26f, 0.0f}) + skull_rot.rotate({0.0f, 0.14f, 0.0f}), skull_rot);
    pose.head_point = skull.pos + skull_rot.rotate({0.0f, 0.03f, -0.1f});
    return skull_yaw;
}

// Jaw.
void place_standing_jaw(const CombatantState& state, const Gait& G, SkeletonPose& pose) {
    const uint8_t status = pose_fields::status_flags(state);
    float j;
    if ((status & 0x40) != 0) {
        // Swings between 20 and 40 degrees and takes priority over both the rattle and the
        // release.
        j = sin_f(3.0f * G.gp + 42.0f * pose_fields::phase_time(state)) * deg(10.0f) + deg(30.0f);
    } else {
        const float m = G.idle * std::max(sin_f(3.1f * G.gp), 0.0f) * 0.07853982f +
                        G.g * deg(0.6f + 2.2f * G.blend) * std::max(sin_f(2.0f * G.a - 0.5f), 0.0f) + 0.09599311f;
        const uint8_t rattle = pose_fields::jaw_rattle(state);
        if (rattle != 0) {
            // Odd counts open wide by a varying amount, even ones nearly close. A rattle of 3
            // gives 21 % 5 = 1, v = 0.7375 and about 22 degrees; a rattle of 4 gives v = 0.12 and
            // about 7.8. As the count steps, the jaw chatters.
            const float v = (rattle & 1u) ? static_cast<float>((7 * rattle) % 5) * 0.35f * 0.25f + 0.65f : 0.12f;
            // The max keeps a rattle from closing the jaw further than the idle or gait opening m.
            j = std::max(m, deg(23.0f * v + 5.0f));
        } else {
            j = G.phase == combat_phase::kRelease ? deg(22.0f) : m;
        }
    }
    place_jaw(pose, j);
}

// The locomotion half: pelvis, legs, spine, skull and jaw, with the head and chest points.
StandingTorso place_standing_torso(const CombatantState& state, const ReraTuning& tuning, const PoseRoot& root,
                                   const Gait& G, SkeletonPose& pose) {
    const float psi = root.yaw;
    const float cos_a = G.cos_a;
    float p = 0.0f;
    float pelvis_roll = 0.0f;
    // Placed first because the hips and the spine both hang from the pelvis, and the spine needs
    // its pitch and roll.
    Transform& pelvis = place_standing_pelvis(state, root, G, pose, p, pelvis_roll);

    // ---- Legs, left first: both goals, then both solves, so that the two
    // solvers' chains of square roots and divisions run side by side.
    const Vec3 hip_l = pelvis.transform_point({-0.122f, -0.052f, 0.0f});
    const Vec3 hip_r = pelvis.transform_point({0.122f, -0.052f, 0.0f});
    const LegGoal leg_l = leg_goal(state, G, root, false, hip_l);
    const LegGoal leg_r = leg_goal(state, G, root, true, hip_r);
    solve_limb(pose, BoneId::UpperLegL, BoneId::LowerLegL, leg_l.hip, leg_l.foot, leg_l.pole, 0.43f, 0.43f, root.f);
    solve_limb(pose, BoneId::UpperLegR, BoneId::LowerLegR, leg_r.hip, leg_r.foot, leg_r.pole, 0.43f, 0.43f, root.f);

    // ---- Spine.
    const float w = standing_spine_pitch(state, tuning, G, p);
    const float twist = standing_spine_twist(state, G);
    // Takes out 75 percent of the pelvis roll, so hips tilted by 4 degrees leave the spine leaning
    // 3 the other way, before the gait and strafe terms.
    const float spine_roll = G.g * cos_a * deg(1.6f + 2.6f * G.blend) - 0.75f * pelvis_roll -
                             G.strafe * 0.09599311f * G.moving;
    // The shoulder frame below turns by the skull's yaw and the spine's pitch:
    // their half angles are kept for it.
    HalfAngle spine_yaw;
    HalfAngle spine_pitch;
    half_angle_pair(psi + twist, w, spine_yaw, spine_pitch);
    const Quat spine_rot = Quat::from_half_angles(spine_yaw, spine_pitch, half_angle(spine_roll));
    Transform& spine = bone(pose, BoneId::Spine);
    // The bone's position is 0.25 along the spine from its base, not the base itself. Offsets
    // passed to spine.transform_point later are measured from there.
    spine = frame(pelvis.transform_point({0.0f, 0.1f, 0.0f}) + spine_rot.rotate({0.0f, 0.25f, 0.0f}), spine_rot);
    pose.chest_point = spine.pos;

    // ---- Skull and head point.
    const HalfAngle skull_yaw = place_standing_skull(state, root, G, w, spine, pose);
    // ---- Jaw.
    place_standing_jaw(state, G, pose);
    return StandingTorso{pelvis, spine, skull_yaw, spine_pitch};
}

// Main-hand grip by phase: an offset and rotation in the shoulder frame H.
void place_main_hand_grip(const CombatantState& state, const Gait& G, const Transform& H, bool half_sword_zwei,
                          bool spear_brace, SkeletonPose& pose) {
    const uint8_t status = pose_fields::status_flags(state);
    const uint8_t akind = pose_fields::attack_kind(state);
    const float gp = G.gp;
    // The resting grip. Phases without a case of their own, swings of kind 0 and the two axe cases
    // without an axe end up with whatever stands here before the switch.
    Vec3 o{0.26f, -0.06f, -0.36f};
    Quat gr{-0.27114844f, 0.15579702f, 0.16738424f, 0.9349804f};
    if ((status & 0x20) != 0 && G.phase == combat_phase::kReady) {
        const float wv = sin_f(2.5f * gp);
        o = {0.22f * wv, 0.25f, -0.3f};
        gr = ypr(1.1f * wv, -0.9599311f, 0.5f * wv);
    }
    const float t = clampf(G.progress, 0.0f, 1.0f);
    const float s = smoothstep(t);
    const bool axe = G.weapon == kWeaponBoardingAxe || G.weapon == kWeaponDaneAxe;
    const float ptime = pose_fields::phase_time(state);
    switch (G.phase) {
        case 0:
            // The first match wins: brace, half-sword, status bit 0x40, then the ordinary carry
            // that swings with the gait.
            if (spear_brace) {
                o = {0.22f, -0.24f, 0.06f};
                gr = {-0.61352754f, 0.05280964f, 0.05732122f, 0.7858177f};
            } else if (half_sword_zwei) {
                o = {0.26f, G.idle * 0.01f * sin_f(1.6f * gp) - 0.1f, -0.22f};
                gr = {-0.53954005f, 0.093062215f, -0.020944983f, 0.8365389f};
            } else if ((status & 0x40) != 0) {
                o = {0.28f, 0.36f, -0.18f};
                gr = ypr(0.0f, sin_f(4.0f * gp + 1.3f) * deg(12.0f) - deg(12.0f), deg(-8.0f));
            } else {
                const float an = G.a - 0.45f;
                float s_an, c_an;
                sincos_f(an, s_an, c_an);
                // Builds on the offset set above the switch instead of replacing it. The hand bobs
                // twice per cycle and swings fore and aft once, with the running blend widening
                // both.
                o = {o.x,
                     o.y + G.idle * 0.014f * sin_f(1.6f * gp - 0.4f) -
                         G.gait * (0.015f + 0.017f * G.blend) * cos_f(2.0f * an),
                     o.z - G.gait * s_an * (0.052f + 0.073f * G.blend)};
                gr = ypr(deg(14.0f), -0.5934119f - G.gait * deg(5.0f + 7.0f * G.blend) * s_an,
                         deg(16.0f) + G.gait * deg(2.0f + 3.0f * G.blend) * c_an);
            }
            break;
        case 1:
        case 2:
        case 3: swing_grip(G.phase, akind, half_sword_zwei, t, o, gr); break;
        case 4:
            o = {-0.14f, 0.06f, -0.44f};
            gr = {-0.11038866f, -0.20004731f, -0.46402782f, 0.8558467f};
            break;
        case 6:
            o = {0.32f, -0.04f, -0.24f};
            gr = {-0.41129187f, -0.036830783f, 0.05987289f, 0.90878916f};
            break;
        case 7:
            if (axe) {
                // Raises the axe from waist height to 0.28 above the frame's origin. Case 8 begins
                // close to that point and brings it down, so the two read as one chop.
                o = {0.26f - 0.16f * s, 0.32f * s - 0.04f, -0.34f - 0.34f * s};
                gr = ypr(deg(6.0f), -0.62831855f - 0.80285144f * s, deg(8.0f));
            }
            break;
        case 8:
            if (axe) {
                o = {0.1f + 0.08f * s, 0.28f - 0.54f * s, -0.72f + 0.46f * s};
                gr = ypr(deg(-12.0f) * s, -1.5009831f - 0.7330383f * s, deg(18.0f));
            }
            break;
        case 13:
            o = {0.26f - 0.08f * s, 0.4f * s - 0.06f, -0.36f - 0.08f * s};
            // The pitch carries a 3.5 degree tremble that runs on phase time, so it goes on even
            // when the body stands still.
            gr = ypr(deg(8.0f), -0.5934119f + 0.31415924f * s + 0.061086524f * sin_f(26.0f * ptime), deg(10.0f));
            break;
        case 14: {
            const float v = sin_f(7.5f * ptime);
            o = {0.14f + 0.08f * v, 0.08f, -0.42f};
            gr = ypr(deg(18.0f) * v, -0.83775806f, 0.20943952f);
            break;
        }
        case 15:
            o = {0.22f, 0.06f * sin_f(10.0f * ptime) - 0.18f, -0.16f};
            gr = {-0.5985548f, -0.07286467f, 0.024116948f, 0.7973966f};
            break;
        case 5:
        case 9:
        case 10:
        case 16: {
            // Half a sine of the progress: the arm is thrown outwards and returns to its starting
            // offset by the end of the phase.
            const float m = sin_f(kPi * G.progress);
            o = {0.36f + 0.1f * m, -0.1f, -0.18f + 0.14f * m};
            gr = ypr(deg(-35.0f) * m, deg(18.0f) * m, 0.55850536f);
            break;
        }
        default: break;  // 11, 12, 17 and above keep the defaults
    }
    // Turns the offset from the shoulder frame into the pose's space. Stowing and the bow and
    // sling rigs may overwrite it afterwards, so this has to run before them.
    pose.weapon_grip = H * frame(o, gr);
}

// Stowing: a stowed weapon rides on the back (two-handed) or at the hip.
bool place_stowed_weapon(const CombatantState& state, const Gait& G, const StandingTorso& torso, SkeletonPose& pose) {
    const Transform& pelvis = torso.pelvis;
    const Transform& spine = torso.spine;
    const float sin_a = G.sin_a;
    const bool two_handed = effective_weapon_stats(state).two_handed;
    // The war table phase stows regardless; the sheathed stance stows only while no grapple whirl
    // is running. The result is returned even with no weapon attached, because the hands and the
    // off-hand item follow it too.
    const bool stowed = G.phase == combat_phase::kCommandingWarTable || (pose_fields::grapple_whirl(state) == 0 &&
                        G.sheath_stance);
    if (stowed && pose.weapon_attached) {
        if (two_handed) {
            // The back mount follows the spine and the hip mount below follows the pelvis, so a
            // one-handed weapon also rocks by up to 6 degrees as the hips step.
            pose.weapon_grip = frame(spine.transform_point({0.14f, 0.26f, 0.16f}),
                                     spine.rot * Quat{0.9588f, -0.2840f, -1.24e-8f, -4.19e-8f});
        } else {
            pose.weapon_grip = frame(pelvis.transform_point({-0.21f, 0.03f, -0.02f}),
                                     pelvis.rot * ypr(deg(8.0f), G.g * sin_a * deg(6.0f) + 2.1642082f, deg(-12.0f)));
        }
    }
    return stowed;
}

// Bow and sling rigs (their own hand targets and poles).
HandRig place_bow_and_sling_rig(const CombatantState& state, const PoseRoot& root, const Gait& G, const Transform& H,
                                SkeletonPose& pose) {
    const Vec3& R = root.R;
    const float psi = root.yaw;
    const float aim_pitch = pose_fields::pitch(state);
    const uint8_t dflags = pose_fields::driver_flags(state);
    const float gp = G.gp;
    HandRig rig;
    // Runs after stowing, so where a rig applies its grip replaces the earlier one. Outside kReady
    // the rig comes back empty and the ordinary hand targets are used.
    if (G.phase == combat_phase::kReady && pose.weapon_attached) {
        // The bow is held in the left hand, so both left arm bones must be visible. Without them
        // the grip stays as place_main_hand_grip or stowing left it.
        if ((G.weapon == kWeaponSkirmishShortbow || G.weapon == kWeaponHeavyYewWarbow) &&
            bone_shown(pose, BoneId::UpperArmL) &&
            bone_shown(pose, BoneId::LowerArmL)) {
            if ((dflags & 0x01) != 0) {
                // Built from the root position, yaw and aim instead of the shoulder frame, so the
                // torso's bob and twist do not shift a drawn bow off its aim.
                const martial::BowSightFrame sight = martial::compute_bow_sight_frame(
                    R, psi, aim_pitch, 1.0f, G.weapon == kWeaponHeavyYewWarbow,
                    static_cast<float>(pose_fields::driver_charge(state)) / 255.0f * martial::kDrawGaugeFullS, (dflags & 0x04) != 0, gp);
                const Quat& q = sight.aim_rotation;
                pose.weapon_grip = frame(sight.grip, q);
                rig.left_target = pose.weapon_grip.pos;
                rig.right_target = sight.anchor + q.rotate({0.056f, -0.028f, 0.036f});
                rig.right_pole = q.rotate({0.88f, 0.32f, 0.58f});
                rig.left_pole = q.rotate({-0.88f, -0.24f, 0.36f});
                rig.rig_right_pole = rig.rig_left_pole = true;
            } else {
                pose.weapon_grip = frame(H.transform_point({-0.18f, -0.02f, -0.44f}),
                                         H.rot * Quat{-0.0986056f, -0.0516247f, 0.1836519f, 0.9766698f});
                rig.left_target = pose.weapon_grip.pos;
                rig.right_target = H.transform_point({0.14f, -0.06f, -0.28f});
            }
            rig.rig_right = rig.rig_left = true;
        } else if (G.weapon == kWeaponBalearicBoneSling && (dflags & 0x21) != 0) {
            // Bit 0x20, or 0x01 together with 0x10, selects the whirl; 0x01 alone selects the
            // charge-driven pull in the else branch.
            if ((dflags & 0x30) != 0) {
                // One byte covers a full turn. 64 is about 90 degrees, and 0 and 255 land on the
                // same angle.
                const float phi = static_cast<float>(pose_fields::sling_whirl(state)) / 255.0f * kTwoPi;
                float sp, cp;
                sincos_f(phi, sp, cp);
                rig.left_target = H.transform_point({-0.08f, 0.08f, -0.62f});
                rig.left_pole = H.rot.rotate({-0.65f, -0.45f, 0.2f});
                // Three hand paths: an ellipse above the shoulder, a figure of eight whose side
                // motion runs at twice the angle, and a low loop near the hip. The remainder folds
                // larger plane values back onto these three.
                switch (pose_fields::sling_plane(state) % 3) {
                    case 0:
                        pose.weapon_grip = frame(
                            H.transform_point({0.26f + 0.11f * cp, 0.34f + 0.07f * sp, -0.18f + 0.11f * sp}),
                            H.rot * Quat{0.1735299f, -0.0397929f, -0.2581019f, 0.9495722f} * rot_x(deg(-90.0f)) *
                                rot_z(phi));
                        break;
                    case 1:
                        pose.weapon_grip = frame(
                            H.transform_point({0.26f + 0.06f * sin_f(2.0f * phi), 0.32f + 0.14f * cp, -0.18f - 0.14f * sp}),
                            H.rot * Quat{0.0818039f, -0.5820649f, -0.1125934f, 0.8011437f} * rot_z(phi));
                        break;
                    default:
                        pose.weapon_grip = frame(
                            H.transform_point({0.32f + 0.1f * cp, -0.16f + 0.07f * sp, -0.16f + 0.1f * sp}),
                            H.rot * Quat{0.1251365f, 0.0051656f, -0.5772424f, 0.8069111f} * rot_x(deg(-90.0f)) *
                                rot_z(phi));
                        break;
                }
                rig.right_pole = H.rot.rotate({0.85f, 0.25f, 0.35f});
                rig.rig_right_pole = rig.rig_left_pole = true;
            } else {
                // The pull saturates early: c reaches 1 at a charge of about 79 out of 255. The
                // hand then has gone from 0.32 ahead to 0.10 behind and the yaw from 25 to -65
                // degrees.
                const float c = std::min(static_cast<float>(pose_fields::driver_charge(state)) / 255.0f * 1.6f / 0.495f, 1.0f);
                rig.left_target = H.transform_point({-0.06f - 0.1f * c, 0.12f - 0.04f * c, -0.52f - 0.06f * c});
                pose.weapon_grip = frame(H.transform_point({0.18f + 0.18f * c, 0.08f + 0.16f * c, -0.32f + 0.42f * c}),
                                         H.rot * ypr(0.43633232f - c * kPi / 2.0f, -0.4886922f, -0.55850536f));
            }
            // Read after every branch has set the grip, so the right hand meets the sling wherever
            // it went.
            rig.right_target = pose.weapon_grip.pos;
            rig.rig_right = rig.rig_left = true;
        }
    }
    return rig;
}

// Right hand target, with its free swing.
Vec3 standing_right_hand_target(const PoseRoot& root, const Gait& G, const StandingTorso& torso, const Transform& H,
                                 const HandRig& rig, bool stowed, const SkeletonPose& pose) {
    const Vec3& R = root.R;
    const Vec3& f = root.f;
    const Vec3& r = root.r;
    const float gp = G.gp;
    const Transform& spine = torso.spine;
    // Below this gait strength the arm hangs at a fixed point on the spine. g is also 0 outside
    // kReady and while crawling.
    const bool still = G.g <= 0.01f;
    auto free_right = [&]() {
        if (still) return spine.transform_point({0.25f, -0.32f, -0.06f});
        // Half a cycle from the left hand's sine, so the arms swing in opposition.
        const float np = sin_f(G.a + kPi - 0.45f);
        return spine.transform_point({0.25f - 0.04f * G.blend,
                                      -0.3f + 0.16f * G.blend + G.g * (0.028f + 0.107f * G.blend) * std::max(-np, 0.0f),
                                      -0.08f - 0.1f * G.blend + G.g * np * (0.115f + 0.12f * G.blend)});
    };

    Vec3 rt;
    if (rig.rig_right) {
        rt = rig.right_target;
    } else if (stowed && G.phase == combat_phase::kCommandingWarTable) {
        rt = spine.transform_point({0.26f, -0.22f, -0.44f});
    } else if (stowed && G.slide) {
        rt = spine.transform_point({0.3f, -0.18f, 0.1f});
    } else {
        // A held weapon leads and the hand follows it, which is why the grip must be final before
        // this runs.
        if (stowed) rt = free_right();
        else if (pose.weapon_attached) rt = pose.weapon_grip.pos;
        else rt = H.transform_point({0.26f, -0.1f, -0.3f});
        // An empty right hand reaches along the ground, 0.13 to 0.57 ahead of the root. With a
        // weapon attached the hand stays on the grip.
        if (G.crawl && !pose.weapon_attached) {
            rt = R + r * 0.24f + f * (0.35f + 0.22f * sin_f(gp)) + Vec3{0.0f, 0.06f, 0.0f};
        }
    }
    return rt;
}

// Left hand target, with its free swing.
Vec3 standing_left_hand_target(const CombatantState& state, const PoseRoot& root, const Gait& G,
                                const StandingTorso& torso, const Transform& H, const HandRig& rig, bool stowed,
                                bool half_sword_zwei, bool spear_brace, const SkeletonPose& pose) {
    const Vec3& R = root.R;
    const Vec3& f = root.f;
    const Vec3& r = root.r;
    const uint16_t stance = pose_fields::stance_flags(state);
    const bool two_handed = effective_weapon_stats(state).two_handed;
    const float gp = G.gp;
    const Transform& spine = torso.spine;
    const bool still = G.g <= 0.01f;
    const float n_sw = sin_f(G.a - 0.45f);
    const float c2 = cos_f(2.0f * (G.a - 0.45f));
    auto free_left_stowed = [&]() {
        if (still) return spine.transform_point({-0.25f, -0.32f, -0.06f});
        // The first term lifts the hand on the backward half of its swing; the second adds a small
        // bob at twice the gait angle.
        const float e = G.g * (0.028f + 0.107f * G.blend) * std::max(-n_sw, 0.0f) - G.g * c2 * (0.01f + 0.014f * G.blend);
        return spine.transform_point({-0.25f + 0.04f * G.blend, -0.3f + 0.16f * G.blend + e,
                                      -0.08f - 0.1f * G.blend + G.g * n_sw * (0.115f + 0.12f * G.blend)});
    };
    auto free_left = [&]() {
        if (still) return H.transform_point({-0.28f, -0.08f, -0.3f});
        const float e = G.g * (0.018f + 0.037f * G.blend) * std::max(-n_sw, 0.0f) - G.g * c2 * (0.01f + 0.014f * G.blend);
        return H.transform_point({-0.27f, e - 0.08f, G.g * n_sw * (0.075f + 0.09f * G.blend) - 0.3f});
    };

    Vec3 lt;
    // The order sets the priority: a rig, then crawling, then stowing, then an off-hand item, and
    // last the second hand on the main weapon. An attached off-hand item therefore rules out a
    // two-handed hold.
    if (rig.rig_left) {
        lt = rig.left_target;
    } else if (G.crawl) {
        // Opposite in sign to the right hand's reach, so the hands alternate. This applies even
        // with an item in the left hand.
        lt = R - r * 0.24f + f * (0.38f - 0.24f * sin_f(gp)) + Vec3{0.0f, 0.05f, 0.0f};
    } else if (stowed) {
        if (G.phase == combat_phase::kCommandingWarTable) lt = spine.transform_point({-0.26f, -0.22f, -0.44f});
        else if (G.slide) lt = spine.transform_point({-0.3f, -0.22f, -0.08f});
        else lt = free_left_stowed();
    } else if (pose.offhand_is_shield) {
        if ((stance & 0x04) != 0) {
            lt = H.transform_point({-0.38f, -0.32f, -0.24f});
        } else if (spear_brace) {
            lt = H.transform_point({-0.14f, -0.02f, -0.44f});
        } else if (G.phase == combat_phase::kParryActive || G.phase == combat_phase::kShieldGuard) {
            lt = H.transform_point({-0.06f, 0.04f, -0.46f});
        } else {
            const float d = G.gait * n_sw * (0.028f + 0.040000003f * G.blend);
            // The absolute value raises the hand at both ends of its swing, so the item moves in a
            // shallow arc instead of a straight line.
            lt = H.transform_point({-0.32f, 0.35f * std::fabs(d) - 0.04f, d - 0.28f});
        }
    } else if (pose.offhand_attached) {
        if (G.phase == combat_phase::kChannellingAether || G.phase == combat_phase::kRibWiring) {
            lt = H.transform_point({-0.22f, 0.16f, -0.44f});
        } else {
            const float d = G.gait * n_sw * (0.024f + 0.031f * G.blend);
            lt = H.transform_point({-0.28f, 0.35f * std::fabs(d) - 0.02f, d - 0.34f});
        }
    } else if (pose.weapon_attached && spear_brace) {
        // The second hand is fixed on the weapon's own y axis: 0.54 above the grip when braced,
        // 0.36 or 0.52 for the half-sword hold, 0.18 below for other two-handed weapons. It
        // follows each swing with no motion of its own.
        lt = pose.weapon_grip.transform_point({0.0f, 0.54f, 0.0f});
    } else if (pose.weapon_attached && half_sword_zwei) {
        lt = pose.weapon_grip.transform_point({0.0f, martial::is_mordhau_overhead_strike(state) ? 0.36f : 0.52f, 0.0f});
    } else if (pose.weapon_attached && two_handed) {
        lt = pose.weapon_grip.transform_point({0.0f, -0.18f, 0.0f});
    } else {
        lt = free_left();
    }
    return lt;
}

// Off-hand item.
void place_offhand_item(const Gait& G, const StandingTorso& torso, const Transform& H, bool stowed, bool spear_brace,
                        const Vec3& left_hand, const CombatantState& state, SkeletonPose& pose) {
    const uint16_t stance = pose_fields::stance_flags(state);
    const Transform& pelvis = torso.pelvis;
    const Transform& spine = torso.spine;
    if (pose.offhand_attached) {
        const bool shield_kind = pose.offhand_kind == 1 || pose.offhand_kind == 2;
        if (stowed) {
            // A stowed shield rides on the back with the spine; other items hang at the hip
            // opposite the stowed one-handed weapon, at +0.21 against its -0.21.
            if (shield_kind) {
                pose.offhand_frame = frame(spine.transform_point({-0.02f, 0.1f, 0.19f}),
                                           spine.rot * Quat{-0.1215725f, 0.9901284f, -0.0692365f, -0.0085012f});
            } else {
                pose.offhand_frame = frame(pelvis.transform_point({0.21f, 0.02f, 0.02f}),
                                           pelvis.rot * Quat{-0.0526459f, -0.6544609f, -0.0457644f, 0.7528712f});
            }
        } else if (shield_kind) {
            Quat q{-0.0783351f, 0.436703f, 0.0382066f, 0.8953739f};
            if ((stance & 0x04) != 0) q = {-0.400689f, 0.3775512f, 0.0001779f, 0.8348074f};
            else if (G.phase == combat_phase::kParryActive || G.phase == combat_phase::kShieldGuard || spear_brace)
                q = {0.0f, 0.0697565f, 0.0f, 0.9975641f};
            // The rotation follows the shoulder frame but the position starts at left_hand, the
            // end the arm really reached. If the target was too far, the item still sits in the
            // hand.
            const Quat rot = H.rot * q;
            pose.offhand_frame = frame(left_hand + rot.rotate({0.0f, 0.0f, -0.06f}), rot);
        } else {
            const Quat rot = H.rot * Quat{-0.1032415f, -0.1555775f, -0.0163519f, 0.9822778f};
            pose.offhand_frame = frame(left_hand + rot.rotate({0.0f, 0.02f, -0.04f}), rot);
        }
    }
}

// The arm half: attachments, the shoulder frame, the weapon grip, the hands, the arms and the off-hand item.
void place_standing_arms(const CombatantState& state, const PoseRoot& root, const Gait& G, const StandingTorso& torso,
                         SkeletonPose& pose) {
    const Transform& spine = torso.spine;
    const uint16_t stance = pose_fields::stance_flags(state);
    // ---- Attachments.
    set_attachments(state, pose, true);
    const bool half_sword_zwei = (stance & 0x02) != 0 && G.weapon == kWeaponZweihander;
    // Reads the same stance bit 0x01 that makes make_gait report a crouch, so the two go together.
    const bool spear_brace = (stance & 0x01) != 0;

    // ---- Shoulder frame.
    const Transform H = frame(spine.transform_point({0.0f, 0.16f, 0.0f}),
                              Quat::from_half_angles(torso.skull_yaw, torso.spine_pitch, HalfAngle{}));

    // ---- Main-hand grip by phase.
    place_main_hand_grip(state, G, H, half_sword_zwei, spear_brace, pose);
    // ---- Stowing.
    const bool stowed = place_stowed_weapon(state, G, torso, pose);
    // ---- Bow and sling rigs.
    const HandRig rig = place_bow_and_sling_rig(state, root, G, H, pose);

    // ---- Blade points (whatever weapon_attached says).
    place_blade_points(pose);

    // ---- Shoulders.
    const float sc = (0.35f + 0.65f * G.blend) * G.g * sin_f(G.a - 0.2f);
    const Vec3 shoulder_r = spine.transform_point({0.23f, 0.19f + 0.022f * sc, -0.028f * sc});
    const Vec3 shoulder_l = spine.transform_point({-0.23f, 0.19f - 0.022f * sc, 0.028f * sc});

    // ---- Right and left hand targets.
    const Vec3 rt = standing_right_hand_target(root, G, torso, H, rig, stowed, pose);
    // The default elbow direction points outwards, down and back in the spine's frame, mirrored
    // for the left arm.
    const Vec3 rp = rig.rig_right_pole ? rig.right_pole : spine.rot.rotate({0.8f, -0.5f, 0.6f});
    const Vec3 lt = standing_left_hand_target(state, root, G, torso, H, rig, stowed, half_sword_zwei, spear_brace, pose);
    const Vec3 lp = rig.rig_left_pole ? rig.left_pole : spine.rot.rotate({-0.8f, -0.5f, 0.6f});

    // ---- Arms.
    const Vec3 arm_hint = spine.rot.rotate({0.0f, 0.0f, -1.0f});
    solve_limb(pose, BoneId::UpperArmR, BoneId::LowerArmR, shoulder_r, rt, rp, 0.33f, 0.31f, arm_hint);
    // The arm spans 0.64 at most, so the reached end can fall short of the target. It is kept for
    // the left side because the off-hand item hangs from it.
    const Vec3 left_hand = solve_limb(pose, BoneId::UpperArmL, BoneId::LowerArmL, shoulder_l, lt, lp, 0.33f, 0.31f, arm_hint);

    // ---- Off-hand item.
    place_offhand_item(G, torso, H, stowed, spear_brace, left_hand, state, pose);
}

}  // namespace

void evaluate_standing_pose(const CombatantState& state, const ReraTuning& tuning, const PoseRoot& root,
                            SkeletonPose& pose) {
    // The gait is worked out once and passed to both halves. The torso goes first, since the
    // shoulder frame, shoulders and stow points are all measured from its bones.
    const Gait G = make_gait(state, root);
    const StandingTorso torso = place_standing_torso(state, tuning, root, G, pose);
    place_standing_arms(state, root, G, torso, pose);
}

}  // namespace pose_detail
}  // namespace tw
