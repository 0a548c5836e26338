/*
 * Provides a simple body motion: a four-limb biped, default settings, a correction to a received
 * pose and a step that moves the root and plants the feet. The step and the correction both write
 * the caller's hot state, the step also reading one ground support for each limb by the same
 * index. The root moves first, because the feet and pelvis are placed from it.
 */
#include "client/interim/session/interim_motion.h"

#include <cmath>

namespace motion_interim {

namespace {

constexpr float kImHipSide_m = 0.122f;
constexpr float kImShoulderSide_m = 0.23f;
constexpr float kImShoulderHeight_m = 1.39f;
constexpr float kImPelvisRest_m = 0.77f;
constexpr float kImPelvisExertionDrop = 0.238f;
constexpr float kImPelvisFloor_m = 0.06f;

}  // namespace

MorphologyDesc make_biped_morphology(float mass_kg, bool /*quadruped_gait*/) {
    MorphologyDesc m;
    m.mass_kg = mass_kg;
    m.limb_count = 4;
    // The legs take slots 0 and 1, so they read supports 0 and 1. Hip anchors have no height,
    // since a planted foot takes its height from the ground.
    m.limbs[0] = {LimbKind::Leg, {-kImHipSide_m, 0.0f, 0.0f}};
    m.limbs[1] = {LimbKind::Leg, {kImHipSide_m, 0.0f, 0.0f}};
    m.limbs[2] = {LimbKind::Arm, {-kImShoulderSide_m, kImShoulderHeight_m, 0.0f}};
    m.limbs[3] = {LimbKind::Arm, {kImShoulderSide_m, kImShoulderHeight_m, 0.0f}};
    return m;
}

MotionProfile make_default_motion_profile() { return MotionProfile{}; }

EnforcementLimits make_default_enforcement_limits() { return EnforcementLimits{}; }

void apply_snapshot_correction(MotionStateHot& hot, Ring0Extension* /*ring0*/, const MorphologyDesc& morphology,
                               const MotionProfile& /*profile*/, const Pose& pose, const Vec3& velocity) {
    // The feet keep their places relative to the root that moves.
    const Vec3 shift = pose.root - hot.position;
    for (int i = 0; i < morphology.limb_count && i < kMaxLimbs; ++i)
        if (!hot.feet[i].in_frame) hot.feet[i].position = hot.feet[i].position + shift;
    hot.position = pose.root;
    hot.yaw = pose.yaw;
    hot.velocity = velocity;
}

namespace detail {

void step_actor_resolved(const ResolvedEnvironment& env, MotionStateHot& hot, Ring0Extension* ring0,
                         const MorphologyDesc& morphology, const MotionProfile& /*profile*/,
                         const LoadoutInertiaDesc& /*inertia*/, const EnforcementLimits& /*limits*/,
                         const MotorIntent& intent, float dt, RingFidelity /*fidelity*/, StepPoseOutput& out) {
    // A zero, negative or non-finite dt skips the movement, but facing, feet and pelvis are still
    // updated.
    if (std::isfinite(dt) && dt > 0.0f) {
        hot.velocity = {intent.desired_velocity.x, intent.desired_velocity.y, intent.desired_velocity.z};
        hot.position = hot.position + hot.velocity * dt;
    }
    // Yaw 0 faces -z; a facing of +x gives -90 degrees.
    const float facing_yaw = std::atan2(-intent.facing.x, -intent.facing.z);
    // A non-finite facing keeps the previous yaw.
    if (std::isfinite(facing_yaw)) hot.yaw = facing_yaw;
    for (int i = 0; i < morphology.limb_count && i < kMaxLimbs && i < env.support_count; ++i) {
        FootState& f = hot.feet[i];
        if (morphology.limbs[i].kind != LimbKind::Leg) continue;
        f.planted = env.supports[i].hit;
        f.in_frame = false;
        f.held = false;
        // A foot without ground keeps its last position and yaw and is only marked as not planted.
        if (f.planted) {
            // Under its hip, at the height of the ground its probe found (the
            // probe itself reaches ahead of the body, where the next step lands).
            const Vec3 a = morphology.limbs[i].hip_anchor;
            // Turns the hip anchor by the yaw just set: at 90 degrees the hip at x = 0.122 ends up
            // at z = -0.122 from the root.
            const float cy = std::cos(hot.yaw), sy = std::sin(hot.yaw);
            f.position = {hot.position.x + cy * a.x + sy * a.z, env.supports[i].point.y,
                          hot.position.z - sy * a.x + cy * a.z};
            f.yaw = hot.yaw;
            f.yaw_known = true;
        }
    }
    if (ring0 != nullptr) ring0->jaw_drive = 0.0f;
    out.has_pelvis = true;
    // Exertion lowers the pelvis: 0 gives 0.77 m, 1 gives 0.532 m, and it never goes below 0.06 m
    // above the root.
    const float rest = std::fmax(kImPelvisRest_m - kImPelvisExertionDrop * intent.exertion, kImPelvisFloor_m);
    out.pelvis = hot.position + Vec3{0.0f, rest, 0.0f};
}

}  // namespace detail

}  // namespace motion_interim
