// The last stage of the actor step: a target for each hand (wing beat,
// tracked controller, scripted action, weapon guard or walking swing), the
// force-limited hand springs, the two arms, the ring-0 appendage pendulums
// and wading splash, and the held-pose mode.
#include <algorithm>
#include <cmath>

#include "client/motion/ik_solvers.h"
#include "client/motion/step_stages.h"

namespace motion::detail {

namespace {

// Hands are looked up by limb slot. Other bodies may have legs in these slots, so the limb kind is
// tested before use.
constexpr int kLeftArmLimb = 2;
constexpr int kRightArmLimb = 3;

struct HandTarget {
    Vec3 point{};     // body frame
    // Stays zero except for a tracked controller.
    Vec3 velocity{};  // spare lane: grip
    Quat rotation{};
};

bool hand_handled(const StepInputs& in, const MotionStateHot& st, int limb) {
    // The bound comes first, so a body with fewer limbs never has an unused slot read. The same
    // gate guards the spring and the arm solve.
    if (limb >= std::min<int>(in.body.limb_count, kMaxLimbs)) return false;
    const uint8_t kind = in.body.limbs[limb].kind;
    return (kind == kLimbArm || kind == kLimbWing) && ((st.active_limbs >> limb) & 1u);
}

// Steps 1-5: where one hand wants to be.
HandTarget hand_target(const StepInputs& in, const MotionStateHot& st, const StepScratch& s, bool right) {
    const MorphologyDesc& body = in.body;
    const MotorIntent& intent = in.intent;
    const LoadoutInertiaDesc& load = in.load;
    const int limb = right ? kRightArmLimb : kLeftArmLimb;
    const float side = right ? 1.0f : -1.0f;
    const float hip = body.hip_height;
    HandTarget t;
    const TrackedEffectorTarget& tracked = intent.hand_targets[right ? 1 : 0];
    // The branches form a priority order: a wing beats a tracked controller, then a scripted
    // action, a two-handed guard, a one-handed guard and last the walking swing.
    if (body.limbs[limb].kind == kLimbWing) {
        float flap = 0.04f;
        if (!(intent.desired_velocity.y < -0.2f)) {
            // Beats per second rise with speed and fall with span: gain 1, speed 6 and span 2 give
            // 6 / 0.9 = 6.7, inside the 2.5 to 9 range.
            const float f = std::clamp(in.profile.wave_speed_gain * std::max(length(intent.desired_velocity), 1.5f) /
                                           std::max(0.45f * body.wing_span, 0.2f),
                                       2.5f, 9.0f);
            flap = 0.22f * sin_det(kTwoPiDet * f * s.dt * static_cast<float>(intent.tick));
        }
        t.point = vec3(side * 0.48f * body.wing_span, hip + flap, 0.02f);
    } else if (intent.mode == kMotorTracked && tracked.confidence > 0.5f) {
        t.point = tracked.position;
        t.velocity = tracked.velocity;
        t.rotation = tracked.rotation;
    } else if (intent.mode == kMotorScriptedAction && intent.action_code != 0) {
        const float x = std::clamp(intent.action_progress, 0.0f, 1.0f);
        // A smooth 0 to 1 ramp with zero slope at both ends, so the action starts and stops
        // without a jerk.
        const float a = x * x * x * (x * (6.0f * x - 15.0f) + 10.0f);
        // The right hand sweeps across from x = 0.42 to 0.10, drops by up to 0.42 times the
        // strength and reaches furthest forward, 0.63, at halfway. The left hand holds still.
        if (right)
            t.point = vec3(0.26f - 0.32f * (a - 0.5f), hip + 0.35f - intent.action_strength * a * 0.42f,
                           0.38f + 0.25f * sin_det(kPiDet * a));
        else
            t.point = vec3(-0.24f, hip + 0.35f, 0.38f);
    } else if (load.weapon_ready && (load.two_handed & 1u)) {
        // Both hands get the same point; with two_handed at 1 the arm solve later places the left
        // wrist from the right hand.
        t.point = vec3(0.08f, hip + 0.26f, 0.42f);
    } else if (load.weapon_ready) {
        t.point = vec3(side * 0.234f, hip + 0.28f, (!right && load.offhand_mass > 0.5f) ? 0.36f : 0.34f);
    } else {
        // The swing reaches its full 0.22 at about 2.9 of speed. The half-cycle shift makes the
        // hands move in opposition.
        const float swing = std::min(0.35f * s.speed, 1.0f) * 0.22f *
                            sin_det(kTwoPiDet * (st.gait_phase + (right ? 0.5f : 0.0f)));
        t.point = vec3(side * 0.26f, hip + 0.12f, swing);
    }
    // Reach is measured from a point on the body's centre line, not from the shoulder bone, and
    // limits tracked targets too.
    const Vec3 shoulder = vec3(0.0f, hip + 0.28f, 0.0f);
    t.point = shoulder + clamp_length(t.point - shoulder, in.limits.arm_reach);
    return t;
}

// Steps 6-8: the hand spring towards its target and the hand pose.
Pose spring_hand(const StepInputs& in, MotionStateHot& st, const StepScratch& s, int hand, const HandTarget& t) {
    Vec3& h = st.hand_offset[hand];
    Vec3& u = st.hand_velocity[hand];
    Vec3& w = st.hand_target_velocity[hand];
    const float dt = s.dt;
    // An offset shorter than 0.001 counts as not yet set. The hand then starts on its target
    // instead of flying out from the root.
    if (length_sq(h) < 1e-6f) {
        h = t.point;
        u = t.velocity;
        w = t.velocity;
    }
    const EnforcementLimits& lim = in.limits;
    // The added 0.8 keeps an empty hand from having zero mass in the division below.
    const float held = (hand == 1 ? in.load.weapon_mass : in.load.offhand_mass) + 0.8f;
    const float omega = lim.hand_spring_hz < 2.0f ? 2.0f * kTwoPiDet : std::min(lim.hand_spring_hz, 20.0f) * kTwoPiDet;
    // A critically damped spring plus the target's own acceleration, taken from its velocity
    // change since the last step, so dt must be above zero. Scaling by the held mass before the
    // cap makes heavy weapons lag: at a cap of 50, a held mass of 2.5 accelerates by at most 20.
    const Vec3 force = clamp_length(((t.velocity - w) * (1.0f / dt) + (t.point - h) * (omega * omega) +
                                     (t.velocity - u) * (2.0f * omega)) *
                                        held,
                                    std::max(lim.max_hand_force * lim.strength_scale, 10.0f));
    u = clamp_length(u + force * (dt / held), lim.max_hand_speed);  // the grip lane ends at 0
    // Uses the velocity just updated, which keeps a stiff spring steadier than the old one would.
    h = h + u * dt;
    // Stored only after the force is computed; earlier, the acceleration term would be zero.
    w = t.velocity;
    return Pose{st.position + rotate(st.orientation, h), quat_normalize(quat_mul(st.orientation, t.rotation))};
}

// Steps 9-10: the arm from the shoulder on the chest to the wrist target.
void solve_arm(const StepInputs& in, const MotionStateHot& st, const StepScratch& s, StepPoseOutput& out, int limb,
               const Pose& right_hand) {
    const MorphologyDesc& body = in.body;
    const LimbDesc& arm = body.limbs[limb];
    // Only a real arm or wing: on bodies whose limbs 2 and 3 are legs the leg stage has posed them.
    if (!hand_handled(in, st, limb)) return;
    if (!pose_in_range(arm.upper_pose, body) || !pose_in_range(arm.lower_pose, body)) return;
    Vec3 wrist = st.position + rotate(st.orientation, st.hand_offset[limb == kRightArmLimb ? 1 : 0]);
    // The left wrist grips 0.2 below the right hand in that hand's own frame. Only the arm bones
    // follow it: the left hand output keeps the sprung pose.
    if (limb == kLeftArmLimb && in.load.weapon_ready == 1 && in.load.two_handed == 1)
        wrist = right_hand.position + rotate(right_hand.rotation, vec3(0.0f, -0.2f, 0.0f));
    const Vec3 shoulder = s.chest_position + rotate(s.chest_rotation, body.bones[arm.upper_pose].rest_offset);
    const Vec3 pole = rotate(s.chest_rotation, arm.pole);
    const TwoBoneIkResult r = solve_two_bone_ik(shoulder, wrist, pole, arm.upper_length, arm.lower_length);
    out.poses[arm.upper_pose] = r.upper;
    out.poses[arm.lower_pose] = r.lower;
}

// Steps 11-12: appendage pendulums and the wading splash (ring 0 with an extension).
void secondary_motion(const StepInputs& in, MotionStateHot& st, const StepScratch& s, StepPoseOutput& out) {
    Ring0Extension& x = *in.extension;
    const MorphologyDesc& body = in.body;
    const int count = std::min<int>(body.appendage_count, kMaxAppendages);
    const float dt = s.dt;
    for (int j = 0; j < count; ++j) {
        // With the weapon ready and this flag set, appendage 0 is skipped and its angle and rate
        // stay frozen.
        if (j == 0 && in.load.weapon_ready == 1 && (in.load.weapon_flags & 1u)) continue;
        const AppendageDesc& a = body.appendages[j];
        float theta = x.appendage_angle[j];
        float rate = x.appendage_rate[j];
        // The pendulum's natural frequency: gravity 9.81 and length 0.9 give 3.3 rad/s. The length
        // floor avoids a division by zero.
        const float omega0 = std::sqrt(s.g_eff / std::max(a.length, 0.05f));
        const float drive = 1.4f * s.speed * sin_det(kTwoPiDet * st.gait_phase);
        rate += dt * (drive - omega0 * omega0 * sin_det(theta) - 2.0f * a.damping_ratio * omega0 * rate);
        theta += dt * rate;
        // At the limit the angle is pinned and the rate reversed at 35%. The event must use the
        // rate before the bounce: a hit at 4 is reported with 4 and leaves at 1.4. A full event
        // list drops the event but not the bounce.
        if (std::fabs(theta) > a.angle_limit) {
            theta = a.angle_limit * (theta < 0.0f ? -1.0f : 1.0f);
            if (std::fabs(rate) > 1.6f) {
                if (KineticEvent* e = add_event(out, st, a.event_kind, 1)) {
                    e->limb = static_cast<uint8_t>(j);
                    e->position = s.pelvis;
                    e->strength = std::fabs(rate) * a.mass * a.length;
                    e->mass_term = a.mass;
                }
            }
            rate = -0.35f * rate;
        }
        x.appendage_angle[j] = theta;
        x.appendage_rate[j] = rate;
    }
    if (st.medium_mode == kMediumWading && s.speed > 0.6f && st.limbs[0].limb_phase < 0.08f) {
        if (KineticEvent* e = add_event(out, st, kKineticWadingSplash, 2)) {
            e->position = st.position;
            // The splash repeats on every step of the phase window, so dt in the strength keeps
            // the sum nearly independent of frame rate.
            e->strength = dt * s.speed * s.speed * in.env.medium.density * 0.015f;
        }
    }
}

// Steps 13-15: capture the pose at the held rate, or replay it with the pelvis and planted legs live.
void held_poses(const StepInputs& in, MotionStateHot& st, const StepScratch& s, StepPoseOutput& out) {
    Ring0Extension& x = *in.extension;
    const MorphologyDesc& body = in.body;
    const int n = std::min<int>(body.pose_count, kMaxBones);
    x.held_pose_timer += s.dt;
    // The caller admits only rates of 4 or more, so the division holds.
    const float period = 1.0f / std::min(in.profile.held_pose_rate_hz, 60.0f);
    if (!x.held_pose_valid || x.held_pose_timer >= period) {
        // Keeping the remainder preserves the average rate: at 12 Hz a timer of 0.09 restarts at
        // about 0.007.
        x.held_pose_timer = std::fmod(x.held_pose_timer, period);
        // Positions are stored relative to the actor, so the frozen pose still travels with it. A
        // capturing step shows its live pose.
        for (int k = 0; k < n; ++k) x.held_poses[k] = Pose{out.poses[k].position - st.position, out.poses[k].rotation};
        x.held_pose_valid = 1;
        return;
    }
    for (int k = 0; k < n; ++k) out.poses[k] = Pose{st.position + x.held_poses[k].position, x.held_poses[k].rotation};
    // Must precede the leg solve, which may hang legs from this bone. Only the position is live;
    // the rotation stays held.
    if (pose_in_range(body.pelvis_pose, body)) out.poses[body.pelvis_pose].position = s.pelvis;
    const int limbs = std::min<int>(body.limb_count, kMaxLimbs);
    for (int i = 0; i < limbs; ++i) {
        const LimbDesc& limb = body.limbs[i];
        const LimbContactState& c = st.limbs[i];
        // Planted legs are solved again, or their feet would slide along with the moving actor.
        if (limb.support != 1 || !c.planted) continue;
        if (!pose_in_range(limb.upper_pose, body) || !pose_in_range(limb.lower_pose, body)) continue;
        // On a platform the plant position is in the platform's frame and is carried to world
        // space here.
        const bool anchored = (in.env.frame.valid & 1u) && support_id_of(c.support_id) != 0;
        const Vec3 foot =
            anchored ? in.env.frame.origin + rotate(in.env.frame.rotation, c.plant_position) : c.plant_position;
        const uint8_t parent_index = body.bones[limb.upper_pose].parent;
        // Falls back from the bone's parent to the pelvis bone, then to the pelvis in the scratch.
        const uint8_t from = pose_in_range(parent_index, body) ? parent_index : body.pelvis_pose;
        const Pose parent = pose_in_range(from, body) ? out.poses[from] : Pose{s.pelvis, s.pelvis_rotation};
        const TwoBoneIkResult r =
            solve_two_bone_ik(parent.position + rotate(parent.rotation, limb.anchor), foot,
                              rotate(parent.rotation, limb.pole), limb.upper_length, limb.lower_length);
        out.poses[limb.upper_pose] = r.upper;
        out.poses[limb.lower_pose] = r.lower;
    }
}

}  // namespace

void run_arm_stage(const StepInputs& in, MotionStateHot& st, StepScratch& s, StepPoseOutput& out) {
    // Starts from the stored pose, so a two-handed left arm has a grip to follow even when the
    // right hand is not handled.
    Pose right_hand = st.right_hand_pose;
    for (int hand = 0; hand < 2; ++hand) {
        const int limb = hand == 0 ? kLeftArmLimb : kRightArmLimb;
        if (!hand_handled(in, st, limb)) continue;
        const Pose pose = spring_hand(in, st, s, hand, hand_target(in, st, s, hand == 1));
        if (hand == 1) {
            out.right_hand = pose;
            st.right_hand_pose = pose;
            right_hand = pose;
        } else {
            out.left_hand = pose;
        }
    }
    // Both springs have run by now, because the left arm may need this step's right hand.
    solve_arm(in, st, s, out, kLeftArmLimb, right_hand);
    solve_arm(in, st, s, out, kRightArmLimb, right_hand);
    if (in.extension && in.fidelity == RingFidelity::Ring0) secondary_motion(in, st, s, out);
    // Has to come last: it captures the finished bones or overwrites them.
    if (in.extension && in.profile.pose_mode == kPoseModeHeld && in.profile.held_pose_rate_hz >= 4.0f)
        held_poses(in, st, s, out);
}

}  // namespace motion::detail
