/*
 * Turns a mount's networked record into world-space anchor points and bends a rider's finished
 * skeleton pose onto them. The rig evaluation weighs walk, trot and gallop by horizontal speed,
 * builds one body frame from them, and hangs the saddle, stirrups, reins, head and legs on that
 * frame. The rider pass then moves the pose onto the saddle first and re-solves limbs afterwards,
 * because the arm steps read the spine where the seating step left it. The last function picks
 * between saddle, ship deck and no change. Nothing is kept between calls, so equal inputs give
 * equal anchors.
 */
#include "shared/character/mount_rig.h"

#include <cmath>

#include "shared/character/equipment.h"
#include "shared/character/ladders_mounts.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/ground_queries.h"
#include "shared/scene/sea_islands.h"
#include "shared/base/float_math.h"

namespace tw {
namespace {

// Thigh and shin add up to 0.83 m, and the reach limit inside mount_rig_leg is a number derived
// from that sum, so the three have to change together.
constexpr float kMountRigThigh_m = 0.42f;
constexpr float kMountRigShin_m = 0.41f;
constexpr float kMountRigGroundReach_m = 0.38f;  // feet sampled at most this far from the mount's height
constexpr float kMountRigLanceSpread = 0.5585f;  // couched lance: yaw off the mount's heading, radians
constexpr float kMountRigLancePitch = 0.31416f;  // couched lance: pitch limit, radians
// Gait offsets of the legs in fractions of a cycle.
constexpr float kMountRigWalk[kMountLegCount] = {0.0f, 0.5f, 0.75f, 0.25f};
// Diagonal pairs share an offset: front left with hind right, front right with hind left. The
// swimming stroke uses this row too, whatever the speed.
constexpr float kMountRigTrot[kMountLegCount] = {0.0f, 0.5f, 0.5f, 0.0f};
// The front pair lands close together (0.52 and 0.66), and so does the hind pair (0 and 0.14),
// about half a cycle apart.
constexpr float kMountRigGallop[kMountLegCount] = {0.52f, 0.66f, 0.0f, 0.14f};
constexpr Vec3 kMountRigHips[kMountLegCount] = {
    {-0.21f, -0.10f, -0.54f}, {0.21f, -0.10f, -0.54f}, {-0.22f, -0.06f, 0.56f}, {0.22f, -0.06f, 0.56f}};

// Does no clamping of its own: 0.5 gives 0.5, but 2 would give -4. Callers pass the input through
// clamp01 first.
float mount_rig_smoothstep(float e) { return e * e * (3.0f - 2.0f * e); }

Quat mount_rig_q_y(float a) { return Quat::from_axis_angle(Vec3{0.0f, 1.0f, 0.0f}, a); }
Quat mount_rig_q_x(float a) { return Quat::from_axis_angle(Vec3{1.0f, 0.0f, 0.0f}, a); }

// The negated comparison sends a NaN length to the fallback as well as a near-zero one, so neither
// is divided by.
Quat mount_rig_normalize(const Quat& q) {
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(n > 1e-12f)) return Quat{};
    return Quat{q.x / n, q.y / n, q.z / n, q.w / n};
}

// The half turn about X in single precision: (1, 0, 0, cos(pi/2)).
constexpr Quat kMountRigHalfTurnX{1.0f, 0.0f, 0.0f, -4.371139e-8f};

// Blend weights taken from the horizontal speed. Walk stays at 1 through the faster gaits and
// serves as a general "is moving" factor, while trot and gallop together are at most 1.
struct MountRigGait {
    float speed = 0.0f;
    float walk = 0.0f;
    float trot = 0.0f;
    float gallop = 0.0f;
};

// Walk is full from 1.8 m/s, trot fades in from 5.1 to 7.3, and gallop from 8.6 to 11. Trot is
// multiplied by what gallop leaves, so at 9.8 m/s both are 0.5. That keeps 1 - trot - gallop from
// going negative, which the leg offsets and the walking bob rely on.
MountRigGait mount_rig_gait(const SkeletalMountNet& m) {
    MountRigGait g;
    g.speed = std::sqrt(m.velocity.x * m.velocity.x + m.velocity.z * m.velocity.z);
    g.walk = clamp01(g.speed / 1.8f);
    g.gallop = mount_rig_smoothstep(clamp01((g.speed - 8.6f) / 2.4f));
    g.trot = mount_rig_smoothstep(clamp01((g.speed - 5.1f) / 2.2f)) * (1.0f - g.gallop);
    return g;
}

// The mask holds one bit per bone, at the position of the bone's id.
bool mount_rig_severed(const CombatantState& s, BoneId b) {
    return (cf::severed_mask(s) & (1u << static_cast<unsigned>(b))) != 0;
}

// A bone on the segment a -> b: at its midpoint, -Y turned onto the segment.
Transform mount_rig_segment(const Vec3& a, const Vec3& b) {
    // Only the middle and the direction are kept, not the length. Bones that should meet at a
    // joint must be given the same joint point, as the limb code below does.
    Transform t;
    t.pos = (a + b) * 0.5f;
    t.rot = rotation_from_down((b - a).normalized());
    return t;
}

// Two-bone leg from hip h towards target t, bending towards the pole p.
void mount_rig_leg(const Vec3& h, const Vec3& t, const Vec3& p, Transform& thigh, Transform& shin) {
    // Works out the knee from the two bone lengths and the hip-to-target distance. For a distance
    // of 0.6 the cosine k is 0.731, which puts the knee about 0.307 along the line and 0.287 out
    // towards the pole.
    Vec3 d = t - h;
    float dist = length(d);
    Vec3 n;
    // A target on top of the hip has no direction, so the leg is taken to point straight down and
    // the division below stays finite.
    if (dist < 0.0001f) {
        n = Vec3{0.0f, -1.0f, 0.0f};
        dist = 0.0001f;
    } else {
        n = d * (1.0f / dist);
    }
    // The upper limit is 98 percent of the 0.83 m leg, so the knee keeps a slight bend. The lower
    // limit keeps the division by D away from zero.
    const float D = clampf(dist, 0.12f, 0.8134f);
    // Law of cosines: k is the cosine of the angle at the hip between the line to the target and
    // the thigh. The clamp keeps the square root further down real.
    const float k = clampf((D * D + kMountRigThigh_m * kMountRigThigh_m - kMountRigShin_m * kMountRigShin_m) /
                               (2.0f * kMountRigThigh_m * D),
                           -1.0f, 1.0f);
    // Only the part of the pole at right angles to the leg line decides the bend. If the pole lies
    // along that line nothing is left to normalise, and world -Z is used instead.
    Vec3 u = p - n * dot(n, p);
    u = length_sq(u) < 0.00001f ? Vec3{0.0f, 0.0f, -1.0f} : u.normalized();
    const Vec3 knee = h + (n * k + u * std::sqrt(std::fmax(1.0f - k * k, 0.0f))) * kMountRigThigh_m;
    // The shin keeps its full length and aims at the unclamped target, so a target out of reach is
    // pointed at but not touched.
    const Vec3 foot = knee + (t - knee).normalized() * kMountRigShin_m;
    thigh = mount_rig_segment(h, knee);
    shin = mount_rig_segment(knee, foot);
}

// Step 1 of the rider pose: the pelvis onto the seat, everything else moved
// along by the same offset.
void mount_rig_seat(const CombatantState& rider, const SkeletalMountNet& m, const SkeletalMountRigAnchors& rig,
                    const MountRigGait& g, SkeletonPose& pose) {
    // A rider leaning into a blow (winding up or releasing it) with the gaze
    // below the horizon bends forward out of the saddle.
    const bool striking = rider.phase == CombatPhase::Windup || rider.phase == CombatPhase::Release;
    // The lean only lowers the seat; no bone is turned here. A pitch of -0.5 gives 0.38 * 0.28,
    // about 0.106 m, and the cap of 0.18 m is reached near -0.76.
    const float lean = striking && rider.pitch < -0.12f
                           ? clampf((-0.12f - rider.pitch) * 0.28f, 0.0f, 0.18f)
                           : 0.0f;
    // The trot ramp before gallop is taken off it. The bounce line applies the 1 - gallop factor
    // itself, so it ends up with the same weight as g.trot.
    const float t0 = mount_rig_smoothstep(clamp01((g.speed - 5.1f) / 2.2f));
    const float sp = sin_f(m.gait_phase);
    // At a gallop the seat follows a signed sine, one dip per cycle. At a trot the absolute sine
    // makes it dip twice per cycle.
    const float bounce = -0.028f * g.gallop * sp - 0.018f * (1.0f - g.gallop) * t0 * std::fabs(sp);
    const Vec3 S = rig.saddle_position;
    const Vec3 seat{S.x, S.y + bounce + 0.06f - lean, S.z};
    // Measured from where the pelvis is now and taken before it is overwritten, so the rider lands
    // on the saddle wherever the pose was first evaluated.
    const Vec3 delta = seat - pose.bones[0].pos;
    pose.bones[0].pos = seat;
    for (int b = 1; b < kBoneCount; ++b) pose.bones[b].pos = pose.bones[b].pos + delta;
    // Unattached equipment is left where it was, so its grip, blade points and frame mean nothing
    // for a rider unless the matching flag is set.
    if (pose.weapon_attached) {
        pose.weapon_grip.pos = pose.weapon_grip.pos + delta;
        for (Vec3& p : pose.blade_points) p = p + delta;
    }
    if (pose.offhand_attached) pose.offhand_frame.pos = pose.offhand_frame.pos + delta;
    pose.head_point = pose.head_point + delta;
    pose.chest_point = pose.chest_point + delta;
}

// Step 5: the shield hand on the reins.
void mount_rig_rein_arm(const CombatantState& rider, const SkeletalMountNet& m, const SkeletalMountRigAnchors& rig,
                        SkeletonPose& pose) {
    const Transform& rib = pose.bones[static_cast<int>(BoneId::Spine)];
    const Quat& R = rig.saddle_rotation;
    // Runs from 0 to 1 with the mount's motion countdown and draws the hand up and back towards
    // the rider. A countdown of 215 gives 0.84, so about 0.05 m up and 0.10 m back.
    const float rho = static_cast<float>(m.motion_timer) / 255.0f;
    const Vec3 shoulder = rib.pos + rib.rot.rotate(Vec3{-0.23f, 0.19f, 0.0f});
    // The hand drifts sideways as the rider looks away from the mount's heading, reaching its
    // limit at 0.4 rad. With the 0.05 shift the result stays between -0.19 and 0.09.
    const float side = clampf(0.35f * wrap_angle(m.yaw - rider.yaw), -0.14f, 0.14f) - 0.05f;
    const Vec3 hand = rig.rein_point + R.rotate(Vec3{side, 0.06f * rho, 0.12f * rho});
    const Vec3 reach = hand - shoulder;
    const float len = length(reach);
    // The elbow sits half the clamped reach along the line to the hand, then is pushed outwards,
    // down and a little back in the spine's frame. The hand itself is not clamped, so it stays on
    // the reins however far the shoulder is.
    const Vec3 elbow = shoulder + reach.normalized() * (clampf(len, 0.1f, 0.62f) * 0.5f) +
                       rib.rot.rotate(Vec3{-0.14f, -0.12f, 0.08f});
    pose.bones[static_cast<int>(BoneId::UpperArmL)] = mount_rig_segment(shoulder, elbow);
    pose.bones[static_cast<int>(BoneId::LowerArmL)] = mount_rig_segment(elbow, hand);
}

// Step 6: the sword arm holding a jousting lance, couched or raised.
void mount_rig_lance_arm(const CombatantState& rider, const SkeletalMountNet& m, const SkeletalMountRigAnchors& rig,
                         SkeletonPose& pose) {
    // Read after the seating step, so the shoulder is already in the saddle's place in the world.
    const Transform& rib = pose.bones[static_cast<int>(BoneId::Spine)];
    const Quat& R = rig.saddle_rotation;
    const Vec3 S = rig.saddle_position;
    const Vec3 shoulder = rib.pos + rib.rot.rotate(Vec3{0.23f, 0.19f, 0.0f});
    Vec3 hand;
    Vec3 elbow;
    Vec3 dir;
    // Couched, hand and elbow are fixed to the saddle and the lance follows the rider's aim within
    // 32 degrees of the mount's heading and 18 degrees of level. A rider looking 1 rad to the side
    // still gets only 0.5585.
    if ((cf::stance_flags(rider) & cf::kStanceCouchedLance) != 0) {
        hand = S + R.rotate(Vec3{0.28f, 0.40f, -0.08f});
        elbow = S + R.rotate(Vec3{0.26f, 0.34f, 0.18f});
        const float yaw = wrap_angle(
            m.yaw + clampf(wrap_angle(rider.yaw - m.yaw), -kMountRigLanceSpread, kMountRigLanceSpread));
        // Built from yaw and aim pitch alone, without the body's rotation, so the steed's bob
        // moves the hand but does not swing the point.
        const Quat q = mount_rig_q_y(yaw) * mount_rig_q_x(clampf(rider.pitch, -kMountRigLancePitch,
                                                                  kMountRigLancePitch));
        dir = q.rotate(Vec3{0.0f, 0.0f, -1.0f});
    } else {
        hand = S + R.rotate(Vec3{0.32f, 0.46f, -0.16f});
        elbow = shoulder + rib.rot.rotate(Vec3{0.16f, -0.18f, 0.06f});
        // Raised, the lance leans about 27 degrees forward of upright along the mount's heading,
        // whatever the rider's aim.
        dir = Vec3{-0.45f * sin_f(m.yaw), 0.89f, -0.45f * cos_f(m.yaw)}.normalized();
    }
    pose.bones[static_cast<int>(BoneId::UpperArmR)] = mount_rig_segment(shoulder, elbow);
    pose.bones[static_cast<int>(BoneId::LowerArmR)] = mount_rig_segment(elbow, hand);
    pose.weapon_grip.pos = hand;
    // +Y onto dir: the arc from -Y onto -dir.
    pose.weapon_grip.rot = rotation_from_down(dir * -1.0f);
    // Replaces the sword's blade points: the first is the hand itself and the others follow at the
    // lance spacing, without regard to the pose's weapon length.
    for (int i = 0; i < kBladePointCount; ++i)
        pose.blade_points[i] = hand + dir * (kLanceSampleSpacing_m * static_cast<float>(i));
}

}  // namespace

Quat rotation_from_down(const Vec3& d) {
    // Shortest arc from a = (0, -1, 0): axis a x d = (-d.z, 0, d.x), turned by
    // the angle between a and d. Only an axis too short to carry a direction
    // falls back to a fixed rotation, so a bone tilted a hair off vertical
    // still turns about its own axis and keeps its roll.
    const Vec3 axis{-d.z, 0.0f, d.x};
    // For a unit direction this length is the sine of the angle from straight down. It also
    // divides the axis below, which is why it must not be tiny.
    const float axis_len = length(axis);
    if (axis_len <= 1e-5f) return -d.y < 0.0f ? kMountRigHalfTurnX : Quat{};
    // atan2 covers the whole range from 0 to half a turn. For d = (0, 0, -1) the angle is a
    // quarter turn, giving the quaternion (0.707, 0, 0, 0.707), which carries -Y onto -Z.
    const float half = 0.5f * atan2_f(axis_len, -d.y);
    const float s = sin_f(half) / axis_len;
    return Quat{axis.x * s, 0.0f, axis.z * s, cos_f(half)};
}

SkeletalMountRigAnchors evaluate_skeletal_mount_rig(const SkeletalMountNet& m, ArenaId arena, IslandBiome biome,
                                                    uint64_t seed) {
    using namespace mount_fields;
    SkeletalMountRigAnchors rig;
    const MountRigGait g = mount_rig_gait(m);
    const float w = g.walk, t = g.trot, gal = g.gallop;
    // 2. Crouch and rear.
    const float c = m.jump_charge > 12 ? clamp01((static_cast<float>(m.jump_charge) - 12.0f) / 243.0f) : 0.0f;
    // Zero at both ends of the countdown and 1 in the middle. Starting at 215, the rear begins at
    // about 0.47, climbs to 1 near 128 and sinks back to 0.
    const float r = sin_f(kPi * static_cast<float>(m.motion_timer) / 255.0f);
    const float phi = m.gait_phase;
    const float sp = sin_f(phi);
    const bool swimming = (m.mount_flags & kSwimming) != 0;
    const bool grounded = (m.mount_flags & kGrounded) != 0;
    // 3. Height and wobble.
    float height;
    float wobble;
    if (swimming) {
        height = 1.2f + 0.34f * r + 0.038f * sp - 0.2f * c;
        wobble = 0.03f * cos_f(phi);
    } else {
        // Gallop rises and falls once per cycle, trot and walk twice, and the walking share fades
        // out as the others take over. A rear lifts the body by up to 0.34 m and a full jump
        // charge lowers it by 0.2 m.
        height = 1.2f + 0.34f * r + 0.075f * gal * sp + 0.048f * t * std::fabs(sp) +
                 0.022f * w * (1.0f - t - gal) * sin_f(2.0f * phi) - 0.2f * c;
        wobble = 0.085f * gal * cos_f(phi);
    }
    // 4-5. Body.
    const float pitch = clampf(m.lean + 0.62f * r + 0.1f * c + wobble, -0.55f, 0.85f);
    // Pitch is applied first and yaw second, so the body tips about its own sideways axis
    // whichever way it faces.
    const Quat B = mount_rig_normalize(mount_rig_q_y(m.yaw) * mount_rig_q_x(pitch));
    const Vec3 body = m.position + Vec3{0.0f, height, 0.0f};
    rig.body_position = body;
    rig.body_rotation = B;
    // 6. Anchors.
    rig.saddle_position = body + B.rotate(Vec3{0.0f, 0.2f, 0.06f});
    rig.saddle_rotation = B;
    // The stirrups swing in opposite directions, and both hang still when the walk weight is 0.
    rig.left_stirrup = rig.saddle_position + B.rotate(Vec3{-0.31f, -0.46f, -0.05f + 0.025f * w * sp});
    rig.right_stirrup = rig.saddle_position + B.rotate(Vec3{0.31f, -0.46f, -0.05f - 0.025f * w * sp});
    rig.rein_point = body + B.rotate(Vec3{0.0f, 0.34f, -0.42f});
    rig.head_position = body + B.rotate(Vec3{0.0f, 0.58f + 0.05f * sp, -0.92f});
    rig.head_rotation =
        mount_rig_normalize(B * mount_rig_q_x(-0.42f - 0.18f * r - (0.04f * w + 0.09f * gal) * cos_f(phi - 0.35f)));
    // 7-11. Legs.
    const float cy = cos_f(m.yaw);
    const float sy = sin_f(m.yaw);
    // Ground queries are made only for a steed standing on terrain its query covers. Other cases
    // use the record's own height.
    const bool samples = grounded && !swimming && mount_samples_ground(arena);
    for (int i = 0; i < kMountLegCount; ++i) {
        rig.hips[i] = body + B.rotate(kMountRigHips[i]);
        const bool front = i < 2;
        const float l = (i % 2 == 0) ? -0.21f : 0.21f;
        const float b = front ? -0.54f : 0.56f;
        // The three weights add up to 1. Halfway from trot to gallop the front left leg gets 0.5 *
        // 0 + 0.5 * 0.52 = 0.26 of a cycle.
        const float o = (1.0f - t - gal) * kMountRigWalk[i] + t * kMountRigTrot[i] + gal * kMountRigGallop[i];
        const float a = phi + kTwoPi * o;
        float f;
        float h;
        // Order matters: swimming wins over being airborne, and both win over rearing, which
        // replaces the stride of the front legs only.
        if (swimming) {
            const float a2 = phi + kTwoPi * kMountRigTrot[i];
            f = -sin_f(a2) * (0.18f + 0.22f * w);
            h = 0.24f + 0.2f * cos_f(a2);
        } else if (!grounded) {
            // In the air the front feet reach forward and the hind feet trail behind, held still.
            f = front ? -0.32f : 0.34f;
            h = front ? 0.38f : 0.24f;
        } else if (front && r > 0.05f) {
            f = -0.38f * r;
            h = r * (0.58f + 0.14f * sin_f(3.0f * phi + (i == 0 ? 0.0f : 1.8f)));
        } else {
            // With the phase advancing, a foot is lifted exactly while it travels forward and
            // rests at height 0 while it slides back. At a standstill w is 0, so all the feet stay
            // down at their rest points.
            f = -sin_f(a) * w * (0.34f + 0.24f * t + 0.48f * gal);
            h = w * (0.14f + 0.1f * t + 0.18f * gal) * std::fmax(cos_f(a), 0.0f);
        }
        const float d = b + f;
        // Feet are placed with yaw only, not the body's pitch, so they stay on the ground while
        // the body rears, crouches or bobs above them.
        const float x = m.position.x + cy * l + sy * d;
        const float z = m.position.z - sy * l + cy * d;
        float gy = m.position.y;
        if (samples) {
            // The clamp keeps a foot over a ledge or beside a wall within 0.38 m of the mount's
            // own height, so a leg is not stretched after a distant surface.
            gy = clampf(sample_mount_ground_y(arena, biome, seed, x, z, m.position.y + 0.9f),
                        m.position.y - kMountRigGroundReach_m, m.position.y + kMountRigGroundReach_m);
        } else if (grounded && !swimming) {
            // Without samples the ground is taken as a plane tilted by the lean. A lean of 0.2
            // raises a front foot at d = -0.54 by about 0.11 m.
            gy = m.position.y - d * sin_f(m.lean);
        }
        rig.feet[i] = Vec3{x, gy + h, z};
        // Front knees point forward and hind ones back, with a slight outward part. The vector is
        // horizontal and not of unit length.
        const float kz = front ? -0.92f : 0.92f;
        const float kx = l / 4.0f;
        rig.knee_directions[i] = Vec3{cy * kx + sy * kz, 0.0f, -sy * kx + cy * kz};
    }
    return rig;
}

void apply_mounted_rider_pose(const CombatantState& rider, const SkeletalMountNet& m,
                              const SkeletalMountRigAnchors& rig, SkeletonPose& pose) {
    // Must be handed the rig made from this same record, since the seat's bounce is computed here
    // again from its speed and phase.
    const MountRigGait g = mount_rig_gait(m);
    // 1. Seat.
    mount_rig_seat(rider, m, rig, g, pose);
    // 2. Pelvis.
    pose.bones[0].rot = mount_rig_normalize(mount_rig_q_y(m.yaw) * mount_rig_q_x(0.65f * m.lean - 0.11f * g.gallop));
    // 3-4. Legs to the stirrups.
    const Vec3 S = rig.saddle_position;
    const Quat& R = rig.saddle_rotation;
    // Both bones of a leg have to be present. If either is severed, neither is re-solved and they
    // keep what the seating step gave them.
    if (!mount_rig_severed(rider, BoneId::UpperLegL) && !mount_rig_severed(rider, BoneId::LowerLegL)) {
        mount_rig_leg(S + R.rotate(Vec3{-0.17f, -0.02f, -0.02f}), rig.left_stirrup,
                      R.rotate(Vec3{-0.65f, 0.25f, -0.85f}), pose.bones[static_cast<int>(BoneId::UpperLegL)],
                      pose.bones[static_cast<int>(BoneId::LowerLegL)]);
    }
    if (!mount_rig_severed(rider, BoneId::UpperLegR) && !mount_rig_severed(rider, BoneId::LowerLegR)) {
        mount_rig_leg(S + R.rotate(Vec3{0.17f, -0.02f, -0.02f}), rig.right_stirrup,
                      R.rotate(Vec3{0.65f, 0.25f, -0.85f}), pose.bones[static_cast<int>(BoneId::UpperLegR)],
                      pose.bones[static_cast<int>(BoneId::LowerLegR)]);
    }
    // 5. Shield arm on the reins.
    const bool lance = effective_weapon(rider) == kWeaponJoustingLance;
    // The half-sword stance counts here only at rest, and it also keeps the lance arm below from
    // being posed.
    const bool grip = (cf::stance_flags(rider) & cf::kStanceHalfSword) != 0;
    const bool at_rest = rider.phase == CombatPhase::Ready;
    const bool one_hand_override = cf::custom_loadout(rider) != 0 &&
                                   weapon_row(cf::weapon(rider)).two_handed == 0 && rider.offhand == 0;
    // A jousting lance keeps the left hand on the reins in every phase. Other weapons give it up
    // outside Ready, so the arm stays free for the strike or guard already in the pose.
    if (!mount_rig_severed(rider, BoneId::UpperArmL) && !mount_rig_severed(rider, BoneId::LowerArmL) &&
        (lance || (at_rest && (grip || one_hand_override)))) {
        mount_rig_rein_arm(rider, m, rig, pose);
    }
    // 6. Sword arm with the lance.
    if (lance && !grip && pose.weapon_attached && at_rest && !mount_rig_severed(rider, BoneId::UpperArmR) &&
        !mount_rig_severed(rider, BoneId::LowerArmR)) {
        // Outside Ready the right arm and lance keep the evaluated pose, merely shifted with the
        // seat.
        mount_rig_lance_arm(rider, m, rig, pose);
    }
}

SkeletonPose transform_skeleton_pose(const Transform& world, const SkeletonPose& pose) {
    // Starting from a copy carries flags, kinds and lengths over. A field with a position added to
    // the pose later needs its own line here, or it would stay in the old frame.
    SkeletonPose out = pose;
    for (int b = 0; b < kBoneCount; ++b) out.bones[b] = world * pose.bones[b];
    out.weapon_grip = world * pose.weapon_grip;
    out.offhand_frame = world * pose.offhand_frame;
    for (int i = 0; i < kBladePointCount; ++i) out.blade_points[i] = world.transform_point(pose.blade_points[i]);
    out.head_point = world.transform_point(pose.head_point);
    out.chest_point = world.transform_point(pose.chest_point);
    return out;
}

void place_combatant_pose(const CombatantState& s, const SkeletalMountNet* steed, ArenaId arena, IslandBiome biome,
                          uint64_t seed, const ShipState* ship, SkeletonPose& pose) {
    // The steed is tested first because its record is already in world space. Applying the ship's
    // transform to a rider as well would move the body twice.
    if (steed != nullptr) {
        apply_mounted_rider_pose(s, *steed, evaluate_skeletal_mount_rig(*steed, arena, biome, seed), pose);
    } else if (ship != nullptr) {
        pose = transform_skeleton_pose(ship_world_transform(*ship), pose);
    }
}

}  // namespace tw
