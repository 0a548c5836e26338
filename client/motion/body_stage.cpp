// The second stage of the actor step: the pelvis (height, clip offset, load
// balance, correction residue, bob, lean and clip rotation), the capture
// point, a tracked head, the travelling wave or gait sway of the trunk, and
// the chest, head (aimed, optionally held still) and jaw.
#include <algorithm>
#include <cmath>

#include "client/motion/snapshot_correction.h"
#include "client/motion/step_stages.h"

namespace motion::detail {

namespace {

constexpr Vec3 kAxisX = vec3(1.0f, 0.0f, 0.0f);
constexpr Vec3 kAxisY = vec3(0.0f, 1.0f, 0.0f);
constexpr Vec3 kAxisZ = vec3(0.0f, 0.0f, 1.0f);
constexpr float kMaxResidue_m = 0.06f;
constexpr float kMaxBob_m = 0.025f;

Vec3 horizontal(const Vec3& v) { return vec3(v.x, 0.0f, v.z); }

// Pelvis steps 1-5: height, clip offset, load balance and a tracked head.
void place_pelvis(const StepInputs& in, const MotionStateHot& st, StepScratch& s, StepPoseOutput& out) {
    const MorphologyDesc& body = in.body;
    // Full crouch lowers the pelvis by 28 percent of the leg length. With a hip at 0.95 and a leg
    // of 0.9 the height falls from 0.95 to 0.698. The 0.06 floor holds for very small bodies.
    // run_body_stage computes the same height again for the capture point, so the two expressions
    // must change together.
    const float h = std::max(body.hip_height - 0.28f * s.leg * std::clamp(in.intent.crouch, 0.0f, 1.0f), 0.06f);
    Vec3 o{};
    if (s.mocap_active && s.clip_weight > 0.0f && in.profile.pose_mode != kPoseModeNoBob) {
        const Vec3& c = s.clip.pelvis_offset;
        // Subtracting the standing height leaves just the clip's departure from a standing pelvis,
        // because the height itself already comes from h. The offset is scaled to the leg and
        // faded by the clip weight.
        o = clamp_length(vec3(c.x, c.y - kMocapStandingPelvisHeight, c.z) * (s.leg * s.clip_weight), 0.048f);
    }
    // The load shifts the pelvis against its own moment, shared over the total mass. It is applied
    // after the clamp, so the 0.048 limit covers the clip offset alone.
    o = o - s.load_moment * (1.0f / s.mass);
    s.pelvis = st.position + s.up * h + rotate(st.orientation, o);
    if (in.intent.mode == kMotorTracked && in.intent.head_target.confidence > 0.5f) {
        const Vec3 head = st.position + rotate(st.orientation, in.intent.head_target.position);
        // Without head floor bit 0 the pelvis moves opposite to the head as a counterweight. A
        // head 0.2 m out along x pushes the pelvis 0.09 m the other way. The separation test below
        // runs on the moved pelvis, so it sees 0.29 m in that case.
        if (!(in.env.head_floor & 1u)) {
            s.pelvis.x -= 0.45f * (head.x - st.position.x);
            s.pelvis.z -= 0.45f * (head.z - st.position.z);
        }
        if (length(horizontal(head - s.pelvis)) > in.limits.head_separation_limit) {
            out.flags |= kFlagHeadFarFromPelvis;
            // add_event can yield null, so the flag above is set first and does not depend on
            // getting an event.
            if (KineticEvent* e = add_event(out, st, kKineticHeadSeparation, 2)) {
                e->position = s.pelvis;
                e->strength = 0.0f;
            }
        }
    }
}

// Pelvis step 6: the correction residue and the bob spring (ring 0 with an extension).
void ring0_pelvis(const StepInputs& in, const MotionStateHot& st, StepScratch& s) {
    // The extension is dereferenced without a test here; run_body_stage calls this after checking
    // the pointer.
    Ring0Extension& x = *in.extension;
    if (x.correction_elapsed < x.correction_duration) {
        // Time advances before the residue is evaluated, so the first step already shows some
        // decay. Once the elapsed time reaches the duration the whole block is skipped and the
        // stored offset no longer moves the pelvis.
        x.correction_elapsed += s.dt;
        const Vec3 r = clamp_length(
            correction_residue(x.correction_offset, x.correction_velocity, x.correction_duration, x.correction_elapsed),
            kMaxResidue_m);
        s.pelvis = s.pelvis + r;
    }
    const MotionProfile& pr = in.profile;
    // The doubled phase gives two bobs per stride, one for each step of a biped. The amplitude
    // grows with speed up to 1 m/s: at phase 0.125 and full speed the sine is 1 and the target is
    // -0.014, the lowest point.
    const float target = pr.pose_mode == kPoseModeNoBob
                             ? 0.0f
                             : std::min(s.speed, 1.0f) * sin_det(2.0f * kTwoPiDet * st.gait_phase) * -0.014f;
    // Frequencies under 0.1 Hz are raised to 0.1 Hz, whose angular value is the constant
    // 0.62831855, so the spring keeps some pull towards its target.
    const float omega = pr.bob_frequency_hz < 0.1f ? 0.62831855f : std::min(pr.bob_frequency_hz, 24.0f) * kTwoPiDet;
    const float zeta = std::clamp(pr.bob_damping, 0.05f, 4.0f);
    const float dt = s.dt;
    // This is a backward Euler step of a damped spring. Solving for the new offset and velocity
    // together gives the shared divisor d, which is at least 1, so a long step or a stiff spring
    // cannot make the bob blow up.
    const float d = 1.0f + 2.0f * zeta * omega * dt + omega * omega * dt * dt;
    // Both updates need the values from before the step, so they are copied before bob_offset is
    // overwritten.
    const float xo = x.bob_offset;
    const float vo = x.bob_velocity;
    x.bob_offset = (xo * (1.0f + 2.0f * zeta * omega * dt) + dt * vo + omega * omega * dt * dt * target) / d;
    x.bob_velocity = (vo + omega * omega * dt * (target - xo)) / d;
    // Just the displayed offset is limited; the spring's own state runs on unclamped.
    s.pelvis = s.pelvis + s.up * std::clamp(x.bob_offset, -kMaxBob_m, kMaxBob_m);
}

// Step 7: the capture point, kept behind a tracked head that has no floor.
void capture_point(const StepInputs& in, const MotionStateHot& st, StepScratch& s, StepPoseOutput& out, float h) {
    const float omega0 = std::sqrt(s.g_eff / h);
    // The body is treated as an inverted pendulum of height h. With gravity 9.81 and h 0.9, omega0
    // is about 3.3, so at 1 m/s the point lies 0.3 m ahead of the pelvis. The 0.5 floor limits the
    // lead to two seconds of travel.
    out.capture_point = s.pelvis + s.planar_velocity * (1.0f / std::max(omega0, 0.5f));
    if (in.intent.mode == kMotorTracked && !(in.env.head_floor & 1u)) {
        const Vec3 flat = horizontal(rotate(st.orientation, in.intent.head_target.position));
        const float len = length(flat);
        const Vec3 use = len < 1e-6f ? kAxisX : flat * (1.0f / len);
        const float e = dot(horizontal(out.capture_point - st.position), use);
        // e is how far the point lies from the actor's position towards the head. Anything beyond
        // 0.02 behind is pulled back to exactly that: e of 0.10 is shifted by 0.12 and ends at
        // -0.02.
        if (e > -0.02f) out.capture_point = out.capture_point - use * (e + 0.02f);
    }
}

// Steps 8-12: lean, clip rotation and the pelvis pose.
void orient_pelvis(const StepInputs& in, const MotionStateHot& st, StepScratch& s, StepPoseOutput& out) {
    Vec3 apparent{};
    const ParentFrame& f = in.env.frame;
    if (f.valid == 1) {
        const Vec3 r = st.position - f.origin;
        const Vec3& w = f.angular_velocity;
        // In a rotating frame the body feels the negated sum of the frame's acceleration and the
        // Coriolis, Euler and centripetal terms. It stays zero when there is no valid platform.
        apparent = -(f.acceleration + cross(w, s.planar_velocity) * 2.0f + cross(f.angular_acceleration, r) +
                     cross(w, cross(w, r)));
    }
    const Vec3 lean = clamp_length((s.planar_velocity * 0.15f + apparent * 0.08f) * in.profile.lean_gain, 0.28f);
    const Vec3 tilted = s.up + lean;
    const float tilted_len = length(tilted);
    const Vec3 leaned = tilted_len < 1e-6f ? s.up : tilted * (1.0f / tilted_len);
    const Quat lean_q = shortest_arc(s.up, leaned, Quat{});
    Quat clip_q{};
    if (s.mocap_active) {
        const float w = s.clip_weight;
        // While nearly still, the pelvis turns back towards the planted feet by 45 percent of
        // their mean twist: a twist of 0.4 gives -0.18. The term fades out linearly and is gone at
        // 0.25 m/s, where stepping takes over.
        const float yaw = s.clip.pelvis_rotation.y * w +
                          std::clamp(-0.45f * s.mean_twist, -0.22f, 0.22f) * (1.0f - std::clamp(4.0f * s.speed, 0.0f, 1.0f));
        const float pitch = 0.65f * s.clip.pelvis_rotation.x * w;
        const float roll = 0.85f * s.clip.pelvis_rotation.z * w;
        clip_q = quat_mul(quat_mul(quat_axis_angle_det(kAxisY, yaw), quat_axis_angle_det(kAxisX, pitch)),
                          quat_axis_angle_det(kAxisZ, roll));
    }
    // The lean multiplies from the left and so tilts the whole body in world space. The clip
    // rotation multiplies from the right and so acts in the body's own frame. Swapping them would
    // make the lean turn with the heading.
    s.pelvis_rotation = quat_normalize(quat_mul(quat_mul(lean_q, st.orientation), clip_q));
    if (pose_in_range(in.body.pelvis_pose, in.body)) out.poses[in.body.pelvis_pose] = Pose{s.pelvis, s.pelvis_rotation};
}

// Steps 13-15: the travelling wave of swimmers and soft bodies, or the gait sway.
float wave_or_sway(const StepInputs& in, MotionStateHot& st, const StepScratch& s, StepPoseOutput& out,
                   BodyWaveKind kind) {
    const MorphologyDesc& body = in.body;
    // The result is an angle in radians that pose_upper_body adds to the chest pitch.
    if (kind == BodyWaveKind::GaitSway)
        return body.gaits[st.gait_index % kMaxGaits].sway_amplitude * sin_det(kTwoPiDet * st.gait_phase);
    if (!is_travelling_wave(kind)) return 0.0f;
    const float L = std::max(body.body_length, 0.15f);
    const float a0 = body.wave_amplitude[0], a1 = body.wave_amplitude[1], a2 = body.wave_amplitude[2];
    // The frequency is the wanted speed divided by twice the summed amplitude in metres. For a
    // length of 1, amplitudes summing to 0.1, gain 1 and speed 1 it is 5 Hz. The 0.25 speed floor
    // keeps a resting swimmer undulating.
    const float freq = std::clamp(in.profile.wave_speed_gain * std::max(length(in.intent.desired_velocity), 0.25f) /
                                      std::max(L * std::max(a0 + a1 + a2, 0.02f) * 2.0f, 0.04f),
                                  0.4f, 8.0f);
    // The phase is accumulated rather than computed from time, so a change of frequency alters the
    // pace without a jump in the body's shape.
    st.wave_phase = frac_det(st.wave_phase + s.dt * freq);
    const int first = body.wave_first_pose;
    const int end = std::min(first + static_cast<int>(body.wave_segment_count), static_cast<int>(body.pose_count));
    const float K = kTwoPiDet / std::max(L * body.wave_length, 0.1f);
    const Vec3 axis = body.wave_dorsoventral ? kAxisX : kAxisY;
    Vec3 position = st.position;
    for (int k = first; k < end && k < kMaxBones; ++k) {
        const float sk = static_cast<float>(k - first) / static_cast<float>(std::max<int>(body.wave_segment_count, 1));
        // The added quarter turn makes the sine a cosine, which is the slope of a travelling sine
        // displacement. Each segment is therefore angled along the wave.
        const float angle = wrap_angle_det(K * L * sk - kTwoPiDet * st.wave_phase + kPiDet * 0.5f);
        const float bend = std::clamp(K * L * (a0 + a1 * sk + a2 * sk * sk) * sin_det(angle), -0.75f, 0.75f);
        // Each bend is measured from the actor's orientation, not from the previous segment, so
        // bends do not add up along the chain. Only positions are chained.
        const Quat rot = quat_normalize(quat_mul(st.orientation, quat_axis_angle_det(axis, bend)));
        out.poses[k] = Pose{position, rot};
        const Vec3& rest = body.bones[k].rest_offset;
        // A bone without a rest offset continues along its own negative z axis by its length.
        const Vec3 link = length_sq(rest) <= 1e-6f ? vec3(0.0f, 0.0f, -body.bones[k].length) : rest;
        position = position + rotate(rot, link);
    }
    return 0.0f;
}

// Steps 16-17: chest, head, eye point and jaw.
void pose_upper_body(const StepInputs& in, const MotionStateHot& st, StepScratch& s, StepPoseOutput& out, float sway) {
    const MorphologyDesc& body = in.body;
    // These defaults let a body without a separate chest hang its head directly on the pelvis.
    s.chest_position = s.pelvis;
    s.chest_rotation = s.pelvis_rotation;
    if (pose_in_range(body.chest_pose, body) && body.chest_pose != body.pelvis_pose) {
        const float w = s.clip_weight;
        const float weapon_sway = (in.load.weapon_ready == 1 && in.load.offhand_mass > 0.5f)
                                      ? 0.14f * sin_det(kTwoPiDet * st.gait_phase)
                                      : 0.0f;
        const float pitch = (s.mocap_active ? 0.5f * s.clip.chest_rotation.x * w : 0.0f) + sway + in.profile.spine_pitch_bias;
        const float yaw = (s.mocap_active ? 0.75f * s.clip.chest_rotation.y * w : 0.0f) + weapon_sway;
        const float roll = s.mocap_active ? 0.5f * s.clip.chest_rotation.z * w : 0.0f;
        const Quat q = quat_mul(quat_mul(quat_mul(s.pelvis_rotation, quat_axis_angle_det(kAxisX, pitch)),
                                         quat_axis_angle_det(kAxisY, yaw)),
                                quat_axis_angle_det(kAxisZ, roll));
        s.chest_rotation = quat_normalize(q);
        // The joint is placed with the pelvis rotation, so the chest's own pitch, yaw and roll
        // turn it about that joint without moving it.
        s.chest_position = s.pelvis + rotate(s.pelvis_rotation, body.bones[body.chest_pose].rest_offset);
        out.poses[body.chest_pose] = Pose{s.chest_position, s.chest_rotation};
    }
    if (!pose_in_range(body.head_pose, body) || body.head_pose == body.chest_pose) return;
    Vec3 head = s.chest_position + rotate(s.chest_rotation, body.bones[body.head_pose].rest_offset);
    const float k = in.profile.head_aim_weight;
    if (in.extension && (body.head_stabilise & 1u) && s.speed > 0.08f) {
        Ring0Extension& x = *in.extension;
        // During the first 62 percent of the cycle the head is drawn back to the spot where it was
        // when the window opened, by at most 0.04 m scaled by the aim weight. The rest of the
        // cycle drops the anchor, so the next cycle captures a fresh one.
        if (st.gait_phase < 0.62f) {
            Vec3 d{};
            if (x.head_anchor_valid) {
                d = clamp_length(x.head_anchor - head, 0.04f);
            } else {
                x.head_anchor = head;
                x.head_anchor_valid = 1;
            }
            head = head + d * k;
        } else {
            x.head_anchor_valid = 0;
        }
    }
    const Vec3 look_raw = in.intent.look_direction;
    const float look_len = length(look_raw);
    const Vec3 look = look_len < 1e-6f ? rotate(s.chest_rotation, kAxisZ) : look_raw * (1.0f / look_len);
    const Quat aim = shortest_arc(kAxisZ, look, Quat{0.0f, -1.0f, 0.0f, 0.0f});
    const Quat& c = s.chest_rotation;
    // A quaternion and its negative are the same rotation. Flipping the sign when the dot product
    // is negative blends along the short way; otherwise a half weight between near opposites would
    // cancel to almost zero before normalizing.
    const float kk = (c.x * aim.x + c.y * aim.y + c.z * aim.z + c.w * aim.w) < 0.0f ? -k : k;
    const Quat head_q = quat_normalize(Quat{(1.0f - k) * c.x + kk * aim.x, (1.0f - k) * c.y + kk * aim.y,
                                            (1.0f - k) * c.z + kk * aim.z, (1.0f - k) * c.w + kk * aim.w});
    out.poses[body.head_pose] = Pose{head, head_q};
    out.eye_point = head + rotate(head_q, vec3(0.0f, 0.06f, 0.08f));
    if (pose_in_range(body.jaw_pose, body) && body.jaw_pose != body.head_pose) {
        const float angle = (in.extension && body.appendage_count > 1) ? std::fabs(in.extension->appendage_angle[1]) * 0.5f : 0.0f;
        const Quat jaw = quat_normalize(quat_mul(head_q, quat_axis_angle_det(kAxisX, angle)));
        out.poses[body.jaw_pose] = Pose{head + rotate(head_q, body.bones[body.jaw_pose].rest_offset), jaw};
    }
}

}  // namespace

// The order matters. The pelvis has its residue and bob before the capture point reads it,
// orient_pelvis sets the rotation that the chest inherits, and the wave step returns the sway that
// the chest needs.
void run_body_stage(const StepInputs& in, MotionStateHot& st, StepScratch& s, StepPoseOutput& out) {
    place_pelvis(in, st, s, out);
    if (in.extension && in.fidelity == RingFidelity::Ring0) ring0_pelvis(in, st, s);
    const float h = std::max(in.body.hip_height - 0.28f * s.leg * std::clamp(in.intent.crouch, 0.0f, 1.0f), 0.06f);
    capture_point(in, st, s, out, h);
    orient_pelvis(in, st, s, out);
    // A wave kind no maker produces steps as none.
    const BodyWaveKind kind = in.body.body_wave == BodyWaveKind::Unused ? BodyWaveKind::None : in.body.body_wave;
    const float sway = wave_or_sway(in, st, s, out, kind);
    // This relies on the enum's order: kinds from Eel upwards take their trunk from the wave alone
    // and get no separate chest, head or jaw. A new kind's place in the enum decides which side it
    // falls on.
    if (static_cast<uint8_t>(kind) < static_cast<uint8_t>(BodyWaveKind::Eel)) pose_upper_body(in, st, s, out, sway);
}

}  // namespace motion::detail
