// The third stage of the actor step: per support leg, its own phase, stance
// or swing, planting on the probed support (held in the platform's frame on a
// moving deck), drift, drag and sliding of a planted foot, the lifted swing
// arc to the next support, ground compliance and the two-bone leg solution;
// then the body's smoothed ground normal.
#include <algorithm>
#include <cmath>

#include "client/motion/ik_solvers.h"
#include "client/motion/step_stages.h"
#include "shared/base/float_math.h"

namespace motion::detail {

namespace {

constexpr Vec3 kWorldUp = vec3(0.0f, 1.0f, 0.0f);
// Splits stance into two exclusive regimes: at or above this friction a foot may drift along with
// a fast body (step 7), below it the foot may slide (step 9).
constexpr float kSlipperyFriction = 0.2f;

// What every leg of this step shares.
struct LegConstants {
    // The values are built once per step and read-only afterwards. load_per_leg uses standard
    // gravity and is compared with a limb's load limit, while grip_load uses the effective gravity
    // of the step and feeds sliding and sinking.
    float load_per_leg, grip_load, grip_demand, slide_resistance;
    float step_limit, min_clip_lift, keep_out, drag_keep_out;
    float reach_mocap, reach_procedural, plant_strength, plant_mass;
    bool aim_feet;
    float foot_yaw_weight;
};

LegConstants leg_constants(const StepScratch& s) {
    // At least one support, so the shares below never divide by zero. With a mass of 70 and two
    // supports, load_per_leg is 70 * 9.81 / 2 = 343.35.
    const float n = static_cast<float>(std::max(s.support_count, 1));
    const float m = s.mass;
    const float v = s.speed;
    LegConstants k{};
    k.load_per_leg = m * 9.81f / n;
    k.grip_load = m * s.g_eff / n;
    k.grip_demand = m * v * 1.8f / n;
    k.slide_resistance = std::max(2.5f * m, 5.0f);
    k.step_limit = 0.14f * s.leg;
    k.min_clip_lift = 0.032f * s.leg;
    k.keep_out = 0.092f * s.leg / 0.85f;
    k.drag_keep_out = 0.085f * s.leg / 0.85f;
    k.reach_mocap = std::min(0.01f * v, 0.045f * s.leg);
    k.reach_procedural = std::min(0.012f * v, 0.05f * s.leg);
    // The inner floor of 0.22 keeps a footstep audible to consumers of the event at low speed. At
    // mass 70, speed 1 and no turning the result is 70 * 0.18 * 0.65 = 8.19.
    k.plant_strength = m * 0.18f * std::max(0.12f * s.yaw_rate + 0.65f * v, 0.22f);
    k.plant_mass = m * 0.18f;
    k.aim_feet = s.forward_speed > 0.15f && v > 0.35f;
    // Standing, the clip's foot yaw fades in with the turn rate and is full from 0.85 upwards;
    // moving, it follows the clip weight.
    k.foot_yaw_weight = v <= 0.05f ? std::min(s.yaw_rate / 0.85f, 1.0f) : s.clip_weight;
    return k;
}

// Plant points live in the platform's frame while the leg stands on a moving support.
struct LegFrame {
    // to_store and to_world are inverses only while `anchored` is the same for both calls.
    // Unanchored, the stored point is simply the world point. `frame` borrows from the step's
    // environment and must not outlive it.
    bool anchored = false;
    const ParentFrame* frame = nullptr;
    Vec3 to_world(const Vec3& p) const { return anchored ? frame->origin + rotate(frame->rotation, p) : p; }
    Vec3 to_store(const Vec3& p) const {
        return anchored ? rotate(quat_conjugate(frame->rotation), p - frame->origin) : vec3(p.x, p.y, p.z);
    }
};

LegFrame leg_frame(const ResolvedEnvContext& env, const LimbContactState& c) {
    // The result depends on the contact's current support id, so build the frame after that id is
    // updated, not before.
    return LegFrame{(env.frame.valid & 1u) != 0 && support_id_of(c.support_id) != 0, &env.frame};
}

// Zero counts as positive, so a side is always 1 or -1.
float sign_of(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// The body-frame x of a point kept out past `keep` on the leg's own side.
Vec3 keep_out_side(const MotionStateHot& st, const Vec3& p, float rest_x, float keep) {
    // Only the sideways coordinate changes; height and fore-aft position in the body frame are
    // kept. With rest_x -0.115 and keep 0.092, a local x of -0.05 or of +0.03 becomes -0.092,
    // while -0.12 is left alone.
    Vec3 local = rotate(quat_conjugate(st.orientation), p - st.position);
    const float side = sign_of(rest_x);
    if (keep > side * local.x) local.x = keep * side;
    return st.position + rotate(st.orientation, local);
}

// Rebuilt for each leg and made mostly of references: writes through `c` and `st` land directly in
// the state that the next step reads.
struct LegContext {
    const StepInputs& in;
    MotionStateHot& st;
    StepScratch& s;
    StepPoseOutput& out;
    const LegConstants& k;
    int i;
    const LimbDesc& limb;
    LimbContactState& c;
    const SupportHit& hit;
    bool mocap_leg;
    float foot_yaw_offset;
};

// Stance steps 4-11; returns the foot target of the solver.
Vec3 stance(LegContext& L, Vec3& normal_sum, int& planted_count) {
    const StepScratch& s = L.s;
    LimbContactState& c = L.c;
    const SupportHit& hit = L.hit;
    const float dt = s.dt;
    const float v = s.speed;
    L.st.planted_mask = static_cast<uint8_t>(L.st.planted_mask | (1u << L.i));
    // The flag still tells about the previous step here, because run_leg_stage writes the new
    // value only after stance returns.
    const bool was_planted = c.planted != 0;
    // 4. A fresh plant, or a change of support, takes the hit.
    if (!was_planted || hit.support_id != support_id_of(c.support_id)) {
        // The id must be stored first: leg_frame below reads it to decide whether plant_position
        // is kept in the platform's frame.
        set_support_id(c.support_id, hit.support_id);
        c.surface_class = hit.surface_class;
        c.support_normal = encode_octahedral_normal(hit.normal);
        c.plant_yaw = wrap_angle_det(s.heading + L.foot_yaw_offset);
        c.plant_yaw_valid = 1;
        c.plant_position = leg_frame(L.in.env, c).to_store(hit.position);
    }
    // 5. The footstep of a fresh plant while moving or turning.
    if (!was_planted && (v > 0.08f || L.st.pivoting)) {
        // add_event can return null, and then the footstep is dropped without affecting the plant
        // itself.
        if (KineticEvent* e = add_event(L.out, L.st, kKineticFootPlant, 1)) {
            e->limb = static_cast<uint8_t>(L.i);
            e->position = hit.position;
            e->normal = hit.normal;
            e->surface_class = hit.surface_class;
            e->support_id = hit.support_id;
            e->strength = L.k.plant_strength;
            e->mass_term = L.k.plant_mass;
        }
    }
    const LegFrame lf = leg_frame(L.in.env, c);
    // Converting from the store each step is what makes a planted foot ride along with a moving
    // platform.
    Vec3 F = lf.to_world(c.plant_position);
    // 7. Drift with a body that outruns its stride.
    const float d = L.mocap_leg ? (L.i == 0 ? mocap_clip_header(s.reference_clip).duty_left
                                            : mocap_clip_header(s.reference_clip).duty_right)
                                : s.duty;
    // The fastest body speed the stride can cover with the foot fixed. A leg of 0.85, a frequency
    // of 1 and a duty of 0.62 give 0.578 / 0.62 = 0.93; at speed 1.2 and dt 0.02 the foot then
    // drifts 0.02 * 0.27, about 0.005. The floors on frequency and duty keep the limit finite and
    // above zero for a leg of positive length.
    const float s_max = 0.68f * s.leg * std::max(L.st.stride_frequency, 0.65f) / std::max(d, 0.32f);
    if (v > s_max && hit.friction >= kSlipperyFriction) {
        const float a = dt * (v - s_max);
        F.x += a * s.travel.x;
        F.z += a * s.travel.z;
        if (lf.anchored) {
            F.y += a * s.travel.y;
        } else if (c.support_normal != 0) {
            const Vec3 n = decode_octahedral_normal(c.support_normal);
            // Solves for the height change that keeps the drift in the support plane. With normal
            // (-0.6, 0.8, 0) and 0.01 along x, y rises by 0.006 / 0.8 = 0.0075. The 0.35 bound
            // keeps the division away from near-vertical surfaces.
            if (n.y > 0.35f) F.y -= (a * s.travel.x * n.x + a * s.travel.z * n.z) / n.y;
            else F.y += a * s.travel.y;
        }
        c.plant_position = lf.to_store(F);
    }
    // 8. Drag a foot the body has twisted too far from.
    const float tw = wrap_angle_det(s.heading - c.plant_yaw);
    // Feet resting within 0.03 of the centre line are not dragged, since they have no clear side
    // to be kept on.
    if (std::fabs(tw) > 0.85f && std::fabs(L.limb.rest_foot.x) > 0.03f) {
        // Turns the foot about the body by the excess only, leaving a twist of exactly 0.85. A
        // twist of 1.0 turns it by 0.15 and sets plant_yaw to the heading minus 0.85, so the test
        // does not fire again until the body turns further.
        const Quat turn = quat_axis_angle_det(s.up, tw - 0.85f * sign_of(tw));
        F = L.st.position + rotate(turn, F - L.st.position);
        F = keep_out_side(L.st, F, L.limb.rest_foot.x, L.k.drag_keep_out);
        c.plant_yaw = wrap_angle_det(s.heading - 0.85f * sign_of(tw));
        c.plant_position = lf.to_store(F);
    }
    // 9. Slide on slippery ground while the grip demand exceeds the grip.
    c.slipping = 0;
    if (hit.friction < kSlipperyFriction && v > 0.15f) {
        const float available = L.k.grip_load * hit.friction;
        if (L.k.grip_demand > available) {
            // Slide speed grows with the missing grip. Mass 70, two supports, gravity 9.81, speed
            // 1.5 and friction 0.1 give a demand of 94.5 against 34.3 available, so u = 60.2 / 175
            // = 0.34.
            const float u = (L.k.grip_demand - available) / L.k.slide_resistance;
            F = F + s.travel * (dt * u);
            c.plant_position = lf.to_store(F);
            c.slipping = 1;
            if (KineticEvent* e = add_event(L.out, L.st, kKineticFootSlide, 4)) {
                e->limb = static_cast<uint8_t>(L.i);
                e->position = F;
                e->normal = hit.normal;
                e->surface_class = hit.surface_class;
                e->support_id = hit.support_id;
                // Grip force times step time, so the event carries an impulse rather than a force.
                e->strength = dt * available;
                e->slide_speed = u;
                e->mass_term = 0.25f * s.mass;
            }
        }
    }
    // 10. The ground normal sum.
    normal_sum = normal_sum + hit.normal;
    ++planted_count;
    // 11. Compliance of a plantigrade sole at ring 0.
    if (L.limb.foot_kind != kFootPlantigrade || L.in.fidelity != RingFidelity::Ring0) return F;
    // Progress through stance, 0 at touchdown and 1 at the end of the duty. A standing leg's phase
    // is set to a quarter of the duty, which usually lands at 0.25, between the two windows below.
    const float p = std::clamp(c.limb_phase / std::max(s.duty, 0.1f), 0.0f, 1.0f);
    float comp = 0.0f;
    // The target starts 0.015 high at touchdown and settles to zero by 0.22; from 0.72 on it rises
    // again, to 0.022 at lift-off.
    if (v > 0.1f && p < 0.22f) comp = (1.0f - p / 0.22f) * 0.015f;
    else if (v > 0.1f && p > 0.72f) comp = (p - 0.72f) / 0.28f * 0.022f;
    // Load over stiffness gives the sinking, never deeper than the surface allows; the stiffness
    // floor avoids dividing by zero.
    comp -= std::min(L.k.grip_load / std::max(hit.stiffness, 500.0f), hit.sink_depth);
    comp = std::clamp(comp, -0.03f, 0.03f);
    // The offset goes only into the solver's target. plant_position stays on the support, so
    // compliance cannot build up from step to step.
    return F + hit.normal * comp;
}

// Step 13: progress through the swing, from the clip's contact mask or the leg's phase.
float swing_progress(const LegContext& L) {
    const StepScratch& s = L.s;
    // Maps the phase from duty to 1 onto 0 to 1: with a duty of 0.62, phase 0.81 is 0.19 / 0.38 =
    // 0.5.
    if (!L.mocap_leg) return std::clamp((L.c.limb_phase - s.duty) / std::max(1.0f - s.duty, 0.05f), 0.0f, 1.0f);
    const MocapClipId clip = (L.st.pivoting && s.speed <= kMocapStandingSpeed) ? s.turn_clip : s.reference_clip;
    const MocapClipHeader& h = mocap_clip_header(clip);
    const uint16_t mask = L.i == 0 ? h.contact_left : h.contact_right;
    // Knot k counts as airborne; `before` and `after` count its airborne neighbours. If knots 10
    // to 14 are in the air and u is 12.5, both counts are 2 and progress is (0.5 + 2) / 5 = 0.5.
    // The limit of 15 ends the search in a clip without contact, and the added 16 keeps the
    // backward index positive.
    const float u = frac_det(L.st.gait_phase) * 16.0f;
    const int k = static_cast<int>(u);
    int before = 0;
    while (before < 15 && !mocap_contact(mask, k - 1 - before + 16)) ++before;
    int after = 0;
    while (after < 15 && !mocap_contact(mask, k + 1 + after)) ++after;
    return std::clamp((u - static_cast<float>(k) + static_cast<float>(before)) /
                          static_cast<float>(before + after + 1),
                      0.0f, 1.0f);
}

// Swing steps 12-22; returns the foot target of the solver.
Vec3 swing(LegContext& L) {
    const StepScratch& s = L.s;
    LimbContactState& c = L.c;
    const MotionStateHot& st = L.st;
    const float v = s.speed;
    const LegFrame lf = leg_frame(L.in.env, c);
    // True only on the first swing step after a plant, since run_leg_stage clears the flag
    // afterwards. Lift-off is therefore captured once, in world coordinates, before plant_position
    // is overwritten below.
    if (c.planted) {
        c.liftoff_position = lf.to_world(c.plant_position);
        c.liftoff_yaw = c.plant_yaw;
    }
    const float p = swing_progress(L);
    const Vec3 rest_point = st.position + rotate(st.orientation, L.limb.rest_foot);
    // Without a support hit the foot swings towards its rest position under the body; a lift-off
    // point near zero is replaced by the same position.
    const Vec3 T = L.hit.hit ? L.hit.position : rest_point;
    const Vec3 S = length(c.liftoff_position) < 0.001f ? rest_point : c.liftoff_position;
    Vec3 U = s.up;
    // Legs with no load limit lift mostly along world up, even when the body leans. Legs that can
    // hold an overhang keep the body's up, so they lift away from the wall or ceiling they walk
    // on.
    if (L.limb.load_limit <= 0.0f && s.up.y > 0.25f) U = normalize_or(s.up * 0.2f + kWorldUp * 0.8f, kWorldUp);
    // b carries the foot from S to T and starts and ends with zero speed and acceleration. r is a
    // bump that is zero at both ends and 1 at p = 0.5, so offsets scaled by it cannot move the
    // lift-off or landing point. At p = 0.25, b is about 0.10 and r about 0.56.
    const float b = p * p * p * (p * (6.0f * p - 15.0f) + 10.0f);
    const float r = 16.0f * p * p * (1.0f - p) * (1.0f - p);
    const Vec3 D = T - S;
    // A height difference adds lift either way, up or down. With a leg of 0.85, D.y of 0.3 adds
    // 0.084 at mid-swing, and the cap is 0.119.
    const float base_lift = r * std::min(0.28f * std::fabs(D.y), L.k.step_limit);
    Vec3 retraction{};
    if (p > 0.72f && v > 0.1f) {
        // Pulls the foot back against the travel late in the swing. The sine is zero at 0.72 and
        // at 1, so the pull starts without a jump and is gone on landing.
        const float arg = kPiDet * (p - 0.72f) / 0.28f;
        const float kk = L.mocap_leg ? L.k.reach_mocap * sin_det(arg) : L.k.reach_procedural * tw::sin_f(arg);
        retraction = s.travel * -kk;
    }
    const bool wading = st.medium_mode == kMediumWading;
    const float extra = L.in.env.extra_clearance[L.i];
    Vec3 foot;
    if (L.mocap_leg) {
        const MotionProfile& pr = L.in.profile;
        const float run = s.forward_speed >= -0.08f
                              ? std::clamp((s.froude - 0.85f * pr.run_froude) / std::max(0.45f * pr.run_froude, 0.12f), 0.0f, 1.0f)
                              : 0.0f;
        const Vec3& clip_foot = L.i == 0 ? s.clip.left_foot : s.clip.right_foot;
        // The clip's foot height is scaled to this leg and faded by a sine that is zero at both
        // ends. The second operand guarantees a minimum clearance where the clip barely raises the
        // foot.
        const float clip_lift = std::max(s.leg * std::max(clip_foot.y - 0.028f, 0.0f) * (0.56f + 0.24f * run) *
                                             sin_det(kPiDet * p),
                                         r * L.k.min_clip_lift);
        const float lift = base_lift + clip_lift + r * extra + (wading ? r * st.submersion * 0.08f : 0.0f);
        // Only the clip's sideways deviation from this body's own rest stance is used, in leg
        // lengths and damped to 22 percent.
        const Vec3 lateral = s.right * (s.leg * (clip_foot.x - L.limb.rest_foot.x / s.leg) * 0.22f);
        foot = S + D * b + U * lift + lateral * r + retraction;
    } else {
        const float lift = base_lift + r * (s.leg * L.in.profile.step_height + extra + (wading ? st.submersion * 0.09f : 0.0f));
        foot = S + D * b + U * lift + retraction;
    }
    // Applied last, after all offsets, so none of them can swing the foot across to the other
    // leg's side.
    if (std::fabs(L.limb.rest_foot.x) > 0.03f) foot = keep_out_side(st, foot, L.limb.rest_foot.x, L.k.keep_out);
    // Heading zero looks along -z, hence the negated components: travel (0, 0, -1) gives 0.
    const float travel_heading = tw::atan2_f(-s.travel.x, -s.travel.z);
    const float aim = s.heading + L.foot_yaw_offset +
                      (L.k.aim_feet ? 0.35f * std::clamp(wrap_angle_det(travel_heading - s.heading), -0.78f, 0.78f) : 0.0f);
    // Wrapping the difference takes the short way round. From 3.0 to -3.0 the foot turns by about
    // 0.28, not by -6.
    c.plant_yaw = wrap_angle_det(c.liftoff_yaw + b * wrap_angle_det(aim - c.liftoff_yaw));
    c.plant_position = lf.to_store(foot);
    return foot;
}

// Step 24: the two-bone leg from the hip on its parent pose.
void solve_leg(const LegContext& L, const Vec3& target) {
    const MorphologyDesc& body = L.in.body;
    const LimbDesc& limb = L.limb;
    if (!pose_in_range(limb.upper_pose, body) || !pose_in_range(limb.lower_pose, body)) return;
    const uint8_t parent_index = body.bones[limb.upper_pose].parent;
    // A root-level limb falls back to the pelvis pose, then to the pelvis in the scratch. The
    // parent's pose must already be in the output, because the hip is derived from it.
    const uint8_t from = pose_in_range(parent_index, body) ? parent_index : body.pelvis_pose;
    const Pose parent = pose_in_range(from, body) ? L.out.poses[from] : Pose{L.s.pelvis, L.s.pelvis_rotation};
    const Vec3 hip = parent.position + rotate(parent.rotation, limb.anchor);
    Vec3 pole = rotate(parent.rotation, limb.pole);
    if (L.mocap_leg) {
        // The knee points halfway between the planted foot and the heading, which shares a twist
        // between hip and ankle.
        const float yaw = wrap_angle_det(L.c.plant_yaw + 0.5f * wrap_angle_det(L.s.heading - L.c.plant_yaw));
        pole = rotate(quat_axis_angle_det(kWorldUp, yaw), L.i == 0 ? L.s.clip.left_knee_pole : L.s.clip.right_knee_pole);
    }
    const TwoBoneIkResult r = solve_two_bone_ik(hip, target, pole, limb.upper_length, limb.lower_length);
    L.out.poses[limb.upper_pose] = r.upper;
    L.out.poses[limb.lower_pose] = r.lower;
}

// Steps 1-3: the leg's phase, its contact and the overhang check; returns whether it can plant.
bool leg_phase_and_contact(LegContext& L) {
    const StepScratch& s = L.s;
    MotionStateHot& st = L.st;
    LimbContactState& c = L.c;
    bool contact;
    if ((st.pivoting || s.speed > 0.04f) && st.medium_mode != kMediumSwimming) {
        const float offset = L.in.body.gaits[st.gait_index % kMaxGaits].phase_offset[L.i];
        const float target = frac_det(offset + st.gait_phase);
        // The phase error in cycles, by the shorter way: target 0.05 against phase 0.95 gives +0.1
        // instead of -0.9.
        const float e = wrap_angle_det(kTwoPiDet * (target - c.limb_phase)) / kTwoPiDet;
        // The leg runs at stride frequency and closes at most half of the error per step, so a
        // gait change shifts the phase without a snap.
        c.limb_phase = frac_det(c.limb_phase + s.dt * st.stride_frequency +
                                std::clamp(s.dt * L.in.profile.phase_lock_gain, 0.0f, 0.5f) * e);
        contact = L.mocap_leg ? (L.i == 0 ? s.contact_left : s.contact_right) : c.limb_phase < s.duty;
    } else {
        // A standing leg is parked early in stance. A swimming one reports no contact and so goes
        // through swing.
        c.limb_phase = 0.25f * s.duty;
        contact = st.medium_mode != kMediumSwimming;
    }
    const SupportHit& hit = L.hit;
    bool overhang = false;
    // The surface faces downwards and the leg's share of the weight exceeds what it can hold, so
    // the leg must not plant. A load limit of zero fails for a body of any positive mass.
    if (hit.hit && hit.normal.y < -0.25f && L.k.load_per_leg > L.limb.load_limit) {
        overhang = true;
        L.out.flags |= kFlagOverhangUnderLoad;
        if (KineticEvent* e = add_event(L.out, st, kKineticOverhangLoad, 3)) {
            e->limb = static_cast<uint8_t>(L.i);
            e->position = hit.position;
            e->normal = hit.normal;
            e->strength = s.dt * L.k.load_per_leg;
        }
    }
    return contact && hit.hit && !overhang;
}

}  // namespace

void run_leg_stage(const StepInputs& in, MotionStateHot& st, StepScratch& s, StepPoseOutput& out) {
    const LegConstants k = leg_constants(s);
    st.planted_mask = 0;
    Vec3 normal_sum{};
    int planted_count = 0;
    const int limbs = std::min<int>(in.body.limb_count, kMaxLimbs);
    for (int i = 0; i < limbs; ++i) {
        const LimbDesc& limb = in.body.limbs[i];
        if (limb.support != 1) continue;
        LimbContactState& c = st.limbs[i];
        // Clearing the flag makes the leg's next stance a fresh plant.
        if (!((st.active_limbs >> i) & 1u)) {
            c.planted = 0;
            continue;
        }
        // Clips describe two legs, so limb 0 must be the left and limb 1 the right one.
        const bool mocap_leg = s.mocap_active && i < 2;
        float yaw_offset = 0.0f;
        if (mocap_leg) {
            yaw_offset = (i == 0 ? s.clip.left_foot_yaw : s.clip.right_foot_yaw) * k.foot_yaw_weight;
            if (s.speed > 0.05f) yaw_offset = std::clamp(yaw_offset, -0.26f, 0.26f);
        }
        LegContext L{in, st, s, out, k, i, limb, c, in.env.supports[i], mocap_leg, yaw_offset};
        const bool plantable = leg_phase_and_contact(L);
        const Vec3 target = plantable ? stance(L, normal_sum, planted_count) : swing(L);
        // Must come after stance or swing, as both compare against the previous step's value.
        c.planted = plantable ? 1 : 0;
        solve_leg(L, target);
    }
    // 25. The smoothed ground normal of the planted supports.
    if (planted_count > 0 && length(normal_sum) > 0.001f) {
        const Vec3 n = normalize_or(normal_sum, kWorldUp);
        // Closes 10 * dt of the gap, 0.2 at dt 0.02, and never overshoots. With nothing planted
        // the old normal is kept.
        const float rate = std::min(10.0f * s.dt, 1.0f);
        st.ground_up = normalize_or(st.ground_up + (n - st.ground_up) * rate, kWorldUp);
    }
}

}  // namespace motion::detail
