/*
 * Moves an actor onto an authoritative pose and hides the jump. The state takes the new pose at
 * once, while the optional extension holds an offset that correction_residue fades to zero over a
 * short time. Large jumps skip the fade and replant the supporting feet; smaller ones only release
 * feet that are out of reach. The fade needs correction_elapsed to be advanced between calls,
 * which is not done here.
 */
#include "client/motion/snapshot_correction.h"

#include <algorithm>
#include <cmath>

#include "shared/base/float_math.h"

namespace motion {

namespace {

// Fifth-degree curve from p0 with velocity v0 to zero position, velocity and acceleration at T.
// The choice of a0 also makes the third derivative vanish there, so the curve equals (1 - t/T)^4
// (p0 (1 + 4t/T) + v0 t). With p0 = 0.1 and v0 = 0, 0.01875 is left at half time.
float quintic(float p0, float v0, float T, float t) {
    const float T2 = T * T;
    const float T3 = T2 * T;
    const float a0 = -(8.0f * v0 * T + 20.0f * p0) / T2;
    const float c3 = -(20.0f * p0 + 12.0f * v0 * T + 3.0f * a0 * T2) / (2.0f * T3);
    const float c4 = (30.0f * p0 + 16.0f * v0 * T + 3.0f * a0 * T2) / (2.0f * T2 * T2);
    const float c5 = -(12.0f * p0 + 6.0f * v0 * T + a0 * T2) / (2.0f * T3 * T2);
    const float t2 = t * t;
    const float t3 = t2 * t;
    return p0 + v0 * t + a0 * t2 / 2.0f + c3 * t3 + c4 * t3 * t + c5 * t3 * t2;
}

}  // namespace

Vec3 correction_residue(const Vec3& p0, const Vec3& v0, float duration, float t) {
    // Also keeps quintic from dividing by a duration near zero, as in a fresh extension.
    if (duration <= 0.0001f || t >= duration) return Vec3{};
    if (t <= 0.0f) return vec3(p0.x, p0.y, p0.z);
    return vec3(quintic(p0.x, v0.x, duration, t), quintic(p0.y, v0.y, duration, t), quintic(p0.z, v0.z, duration, t));
}

uint32_t apply_snapshot_correction(MotionStateHot& state, Ring0Extension* extension, const MorphologyDesc& body,
                                   const MotionProfile& profile, const Pose& pose, const Vec3& velocity) {
    // 1-2: the error against the old position, then adopt the pose and velocity whole.
    const Vec3 old_position = state.position;
    // Must be measured before the next line overwrites the position.
    const float error = length(pose.position - old_position);
    state.position = pose.position;
    state.orientation = pose.rotation;
    state.velocity = velocity;
    const int limbs = std::min<int>(body.limb_count, kMaxLimbs);

    // 3: a jump of two leg lengths or more is a teleport.
    if (error >= 2.0f * std::max(body.leg_length, 0.1f)) {
        state.correction_generation += 1;
        const Vec3 f = rotate(state.orientation, vec3(0.0f, 0.0f, -1.0f));
        const float heading = tw::atan2_f(-f.x, -f.z);
        state.prev_heading = heading;
        state.heading_valid = 1;
        state.pivoting = 0;
        for (int i = 0; i < limbs; ++i) {
            const LimbDesc& limb = body.limbs[i];
            if (limb.support != 1) continue;
            LimbContactState& c = state.limbs[i];
            c.plant_position = state.position + rotate(state.orientation, limb.rest_foot);
            // The plant position just written is in world space, so an old platform id would make
            // it read as platform-local.
            set_support_id(c.support_id, 0);
            c.planted = 1;
            c.plant_yaw = heading;
            c.liftoff_yaw = heading;
            c.plant_yaw_valid = 1;
        }
        if (extension) {
            extension->correction_offset = Vec3{};
            extension->correction_velocity = Vec3{};
            // Longer than the 0.35 s cap on the duration below, so the residue reads as zero.
            extension->correction_elapsed = 1.0f;
        }
        return kCorrectionFeetMoved;
    }

    // 4: keep the drawn position where it was and blend the difference out.
    if (extension && error > 0.00001f) {
        Ring0Extension& x = *extension;
        const Vec3 residue =
            correction_residue(x.correction_offset, x.correction_velocity, x.correction_duration, x.correction_elapsed);
        // New position plus new offset equals old position plus old residue: from 1.0 with residue
        // 0.1 to 1.3 gives -0.2, and both sums are 1.1. Beyond the clamp the excess shows as a
        // jump.
        x.correction_offset = clamp_length(residue - (pose.position - old_position), kCorrectionMaxOffset_m);
        x.correction_velocity = Vec3{};
        x.correction_elapsed = 0.0f;
        x.correction_duration = std::clamp(profile.correction_blend_time, 0.05f, 0.35f);
    }

    // 5: let go of feet on fixed ground that the new hip cannot reach.
    uint32_t result = 0;
    for (int i = 0; i < limbs; ++i) {
        const LimbDesc& limb = body.limbs[i];
        LimbContactState& c = state.limbs[i];
        // A platform foot is stored in platform coordinates and cannot be compared with the
        // world-space hip.
        if (limb.support != 1 || !c.planted || c.support_id[0] != 0) continue;
        const Vec3 hip = vec3(state.position.x, state.position.y + body.hip_height, state.position.z) +
                         rotate(state.orientation, limb.anchor);
        // With the default bone lengths of 0.43 and 0.42 a foot is released beyond about 0.82 m,
        // just before the leg is fully straight.
        if (length(hip - c.plant_position) > 0.97f * (limb.upper_length + limb.lower_length)) {
            c.liftoff_position = c.plant_position;
            c.planted = 0;
            state.planted_mask = static_cast<uint8_t>(state.planted_mask & ~(1u << i));
            result |= kCorrectionFeetMoved;
        }
    }
    return result;
}

}  // namespace motion
