/*
 * Drives one actor's step as four stages in a fixed order and supplies the helpers around them.
 * The probes are built first, from the state as the previous step left it, and their answers come
 * back as the resolved environment. The output is then cleared and the stages run over one shared
 * scratch block. The arm stage reads the speed, pelvis and chest left there, so the stages cannot
 * be reordered. Kinetic events are appended to the output along the way.
 */
#include "client/motion/actor_step.h"

#include <algorithm>
#include <cmath>

#include "client/motion/step_stages.h"
#include "shared/base/float_math.h"

namespace motion {
namespace detail {

// Returns null once the event list is full, so callers must test the pointer. The sequence number
// is the slot index and restarts at 0 each step, because the reset clears the count.
KineticEvent* add_event(StepPoseOutput& out, const MotionStateHot& state, uint8_t kind, uint8_t event_class) {
    if (out.event_count >= kMaxKineticEvents) return nullptr;
    KineticEvent& e = out.events[out.event_count];
    e = KineticEvent{};
    e.actor_id = state.actor_id;
    e.generation = state.correction_generation;
    e.tick = state.tick;
    e.sequence = out.event_count;
    e.kind = kind;
    e.event_class = event_class;
    ++out.event_count;
    return &e;
}

// Expects unit vectors. The cross product with w = 1 + cos is twice the half-angle quaternion
// scaled by its cosine, so normalising is enough: at 90 degrees both parts have length 1 and
// become 0.707. Near opposite directions the cross product vanishes, so the caller supplies the
// half turn.
Quat shortest_arc(const Vec3& from, const Vec3& to, const Quat& half_turn) {
    const float c = dot(from, to);
    if (c >= 0.99999f) return Quat{};
    if (c <= -0.99999f) return half_turn;
    const Vec3 axis = cross(from, to);
    return quat_normalize(Quat{axis.x, axis.y, axis.z, 1.0f + c});
}

float pow_det(float x, float e) {
    // The fourth root brings x close to 1, where the short atanh series for the logarithm
    // converges fast; 8y is 4 (for the root) times 2 (for atanh). For x = 16, e = 0.5: q = 2, y =
    // 1/3, ln = 2.772, z = 1.386, and the rational exponential gives about 4.0.
    const float r = std::clamp(x, 0.0001f, 16.0f);
    const float q = std::sqrt(std::sqrt(r));
    const float y = (q - 1.0f) / (q + 1.0f);
    const float y2 = y * y;
    const float ln = 8.0f * y * (1.0f + y2 * (0.3333333f + 0.2f * y2));
    const float z = std::clamp(e * ln, -8.0f, 8.0f);
    const float z2 = z * z;
    const float z3 = z2 * z;
    const float den = 120.0f - 60.0f * z + 12.0f * z2 - z3;
    if (!(den > 0.0001f)) return 1.0f;
    return (120.0f + 60.0f * z + 12.0f * z2 + z3) / den;
}

EnvProbes build_env_probes(const MotionStateHot& state, const MorphologyDesc& body, const MotionProfile& profile,
                           const MotorIntent& intent, float dt) {
    EnvProbes p;
    p.medium.position = state.position + vec3(0.0f, 0.6f * body.hip_height, 0.0f);
    const Vec3 up = normalize_or(state.ground_up, vec3(0.0f, 1.0f, 0.0f));
    // The yaw rate since the last step turns each probe ahead over 0.14 s.
    const Vec3 fwd = rotate(state.orientation, vec3(0.0f, 0.0f, -1.0f));
    const float heading = tw::atan2_f(-fwd.x, -fwd.z);
    // The negated test also catches a NaN dt, which becomes 0.0001 s.
    const float step_dt = !(dt >= 0.0001f) ? 0.0001f : std::min(dt, 0.05f);
    float yaw_rate = 0.0f;
    // Without a stored heading the rate stays 0, so a first step does not swing the probes.
    if (state.heading_valid)
        yaw_rate = std::clamp(wrap_angle_det(heading - state.prev_heading) / step_dt, -12.0f, 12.0f);
    const float leg = body.leg_length;
    const Vec3 v = intent.desired_velocity;
    // Only motion along the ground leads the probes, by at most 0.34 leg lengths.
    const Vec3 lead = clamp_length((v - up * dot(v, up)) * (0.2f * profile.probe_lead_time), 0.34f * leg);
    p.support_count = std::min<int>(body.limb_count, kMaxLimbs);
    for (int i = 0; i < p.support_count; ++i) {
        const LimbDesc& limb = body.limbs[i];
        SupportProbe& probe = p.supports[i];
        probe.platform_id[0] = state.platform_id[0];
        probe.platform_id[1] = state.platform_id[1];
        if (limb.support != 1) {
            probe.origin = state.position;
            probe.max_distance = 0.01f;
            continue;
        }
        const Vec3 axis = (limb.load_limit <= 0.0f && up.y > 0.25f) ? vec3(0.0f, 1.0f, 0.0f) : up;
        const Quat turn = quat_axis_angle_det(axis, yaw_rate * 0.14f);
        const Vec3 rest = rotate(state.orientation, limb.rest_foot);
        const Vec3 ahead = rotate(turn, rest + lead);
        // With a 1 m leg the ray starts 0.85 m above the predicted foot and ends 1.15 m below it.
        probe.origin = state.position + ahead + axis * (0.85f * leg);
        probe.direction = -axis;
        probe.max_distance = 1.65f * leg + 0.35f;
    }
    if (intent.mode == kMotorTracked && intent.head_target.confidence > 0.5f) {
        p.head_probe = true;
        p.head.origin = state.position + rotate(state.orientation, intent.head_target.position);
        p.head.direction = vec3(0.0f, -1.0f, 0.0f);
        p.head.max_distance = 1.45f * body.body_length;
        p.head.platform_id[0] = state.platform_id[0];
        p.head.platform_id[1] = state.platform_id[1];
    }
    return p;
}

namespace {

void reset_output(const MorphologyDesc& body, StepPoseOutput& out) {
    // Clears the whole array, not just pose_count entries, so a smaller body keeps no stale bones.
    for (Pose& p : out.poses) p = Pose{};
    out.pose_count = body.pose_count;
    out.right_hand = Pose{};
    out.left_hand = Pose{};
    out.capture_point = Vec3{};
    out.eye_point = Vec3{};
    for (KineticEvent& e : out.events) e = KineticEvent{};
    out.event_count = 0;
    out.flags = 0;
}

}  // namespace

void step_actor_resolved(MotionStateHot& state, Ring0Extension* extension, const MorphologyDesc& body,
                         const MotionProfile& profile, const LoadoutInertiaDesc& load, const EnforcementLimits& limits,
                         const MotorIntent& intent, const ResolvedEnvContext& env, float dt, RingFidelity fidelity,
                         StepPoseOutput& out) {
    // 1. Reset the output.
    reset_output(body, out);
    const StepInputs in{body, profile, load, limits, intent, env, extension, fidelity};
    StepScratch s;
    s.dt = dt;
    // 2. Gait, medium and stride phase.
    run_gait_stage(in, state, s, out);
    // 3. Pelvis, tracked head, capture point, wave or sway, chest, head, eye and jaw.
    run_body_stage(in, state, s, out);
    // 4. Legs, then the ground normal.
    run_leg_stage(in, state, s, out);
    // 5. Hands and arms, the ring-0 secondary motion, then the held-pose mode.
    run_arm_stage(in, state, s, out);
}

}  // namespace detail
}  // namespace motion
