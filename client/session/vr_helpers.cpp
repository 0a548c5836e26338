/*
 * Supplies per-frame calculations for the view around the local warrior: comfort vignette,
 * severed-skull camera, camera floor, door pushing and first-person arms. The functions do not
 * call one another and can be used separately. Those with memory, the comfort evaluation and the
 * arms, keep it in a tracker or lag state owned by the caller, which must hand back the same
 * object each frame. The arms rewrite an already solved skeleton pose in place, using the blade
 * lag and two-bone solver.
 */
#include "client/session/vr_helpers.h"

#include <algorithm>
#include <cmath>

#include "shared/protocol/combatant_fields.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/support_floor.h"
#include "shared/world/great_isle.h"

namespace tw {

namespace {

constexpr float kVhPi = 3.14159265358979f;
constexpr uint8_t kVhJoltBit = cf::kStatusCrawling;  // status bit 4
// Strength at the start and loss per second: the flash is gone after about 0.49 s, the turn cue
// below after about 0.12 s.
constexpr float kVhFlashStart = 0.56f, kVhFlashFade = 1.15f;
constexpr float kVhTurnStart = 0.34f, kVhTurnFade = 2.8f;
// Acceleration up to 16 m/s² adds nothing, and the maximum of 0.42 is reached at about 32.
constexpr float kVhJerkFree = 16.0f, kVhJerkSpan = 38.0f, kVhJerkMax = 0.42f;
constexpr float kVhJoltBase = 0.24f, kVhJoltSpeed = 0.14f, kVhJoltSpeedRef = 2.2f;
// Radians: 28 degrees down and 32 degrees up.
constexpr float kVhPitchDown = -0.4886922f, kVhPitchUp = 0.55850536f;
constexpr float kVhSeaY = 0.85f, kVhLowY = 0.65f;
constexpr float kVhNoFloor = -25.0f;

// The product of yaw and pitch with pitch applied first, so the view tilts about its own sideways
// axis and gains no roll.
Quat vh_yaw_pitch(float yaw, float pitch) {
    const Quat qy{0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)};
    const Quat qx{std::sin(pitch * 0.5f), 0.0f, 0.0f, std::cos(pitch * 0.5f)};
    return {qy.w * qx.x + qy.x * qx.w + qy.y * qx.z - qy.z * qx.y, qy.w * qx.y - qy.x * qx.z + qy.y * qx.w + qy.z * qx.x,
            qy.w * qx.z + qy.x * qx.y - qy.y * qx.x + qy.z * qx.w, qy.w * qx.w - qy.x * qx.x - qy.y * qx.y - qy.z * qx.z};
}

}  // namespace

// The bit is compared with its previous value, so the flash starts once per jolt and not on every
// frame the bit stays set. The timers fade in the same call that starts them: at 1/60 s the first
// flash value is about 0.541.
VrComfortResult evaluate_vr_comfort_state(const CombatantState& state, bool turned, VrComfortTracker& t, float dt) {
    if (!std::isfinite(dt)) dt = 1.0f / 60.0f;
    // The lower bound matters because the velocity change is divided by dt below.
    dt = std::clamp(dt, 0.001f, 0.1f);
    VrComfortResult r;
    const bool h = (state.flags & kVhJoltBit) != 0;
    if (h && !t.jolted) {
        t.flash = kVhFlashStart;
        r.new_flash = true;
    }
    t.jolted = h;
    t.flash = std::max(t.flash - kVhFlashFade * dt, 0.0f);
    t.turn = std::max((turned ? kVhTurnStart : t.turn) - kVhTurnFade * dt, 0.0f);
    // A change of 0.5 m/s within 1/60 s is 30 m/s² and gives a vignette of 0.37. A fresh tracker
    // holds zero velocity, so its first call measures from standstill.
    const float a = length(state.vel - t.prev_velocity) / dt;
    t.prev_velocity = state.vel;
    float j = a <= kVhJerkFree ? 0.0f : std::clamp((a - kVhJerkFree) / kVhJerkSpan, 0.0f, kVhJerkMax);
    if (h) {
        const float speed = std::hypot(state.vel.x, state.vel.z);
        // While jolted the vignette has a floor that grows with horizontal speed: 0.24 at rest,
        // 0.31 at 1.1 m/s, 0.38 from 2.2 m/s.
        j = std::max(j, kVhJoltBase + kVhJoltSpeed * std::clamp(speed / kVhJoltSpeedRef, 0.0f, 1.0f));
    }
    // The strongest cue wins; they are not added together.
    r.vignette = std::clamp(std::max({j, t.flash, t.turn}), 0.0f, kVrComfortMax);
    r.tint = h ? kVrJoltTint : -1.0f;
    return r;
}

// Only the skull's heading is taken from its rotation. Pitch comes from the caller and roll stays
// 0, so a tumbling skull does not tumble the view.
VrDecapitatedCamera stabilize_vr_decapitated_camera(const Vec3& skull_pos, const Quat& q_in, float yaw_offset,
                                                     float pitch, float fallback_yaw) {
    Quat q = q_in;
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero or non-finite quaternion becomes the identity before anything is rotated by it.
    q = len > 1e-6f && std::isfinite(len) ? Quat{q.x / len, q.y / len, q.z / len, q.w / len} : Quat{};
    float yaw = fallback_yaw;
    const Vec3 fwd = q.rotate({0.0f, 0.0f, -1.0f});
    const Vec3 up = q.rotate({0.0f, 1.0f, 0.0f});
    // Within about 11.5 degrees of vertical the forward vector gives no steady heading, so the
    // skull's up vector is used instead.
    if (fwd.x * fwd.x + fwd.z * fwd.z > 0.04f) yaw = std::atan2(-fwd.x, -fwd.z);
    else if (up.x * up.x + up.z * up.z > 0.04f) yaw = std::atan2(-up.x, -up.z);
    float y = yaw + yaw_offset;
    // Wraps the heading into -pi to pi, so 3.5 becomes about -2.78.
    y = std::isfinite(y) ? std::remainder(y, 2.0f * kVhPi) : 0.0f;
    const float p = std::clamp(std::isfinite(pitch) ? pitch : 0.0f, kVhPitchDown, kVhPitchUp);
    VrDecapitatedCamera c;
    c.yaw = y;
    c.pitch = p;
    // The eye sits 0.16 ahead of the skull along the heading and 0.19 above it.
    c.eye = skull_pos + Vec3{-0.16f * std::sin(y), 0.19f, -0.16f * std::cos(y)};
    c.target = c.eye + vh_yaw_pitch(y, p).rotate({0.0f, 0.0f, -1.0f});
    return c;
}

// The cases are tried in order and the first match decides, so the branches after the layout block
// run only when no layout is used or the pointer is null.
float sample_third_person_camera_floor_y(bool use_layout, const ProcgenLayout* layout, ArenaId arena, IslandBiome biome,
                                         uint64_t seed, bool skip, float y, float x, float z,
                                         const std::vector<DestructibleBuildingNet>* buildings) {
    if (skip) return 0.0f;
    if (arena == ArenaId::OpenOcean) return y <= kVhSeaY ? ocean_seabed_height(x, z) : 0.0f;
    if (use_layout && layout != nullptr) {
        const float h = layout->support_floor_y(x, y, z, buildings);
        // A height of -25 or lower means the layout has no floor here. Low points in the listed
        // arenas then get a fixed depth, others a floor 1.48 below the given height.
        if (h > kVhNoFloor) return h;
        const bool deep = arena == ArenaId::GraveyardHub || arena == ArenaId::BiomeIsland ||
                          arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland;
        if (deep && y <= kVhSeaY) return arena == ArenaId::GuildFortress ? -10.5f : -8.5f;
        return y - 1.48f;
    }
    if (arena == ArenaId::GraveyardHub && y <= kVhLowY) return support_floor_y(x, z, y, nullptr, false);
    if (arena == ArenaId::BiomeIsland && y <= kVhLowY) {
        // The ground is sampled at the corners of a 2 m cell and interpolated over one of its two
        // triangles.
        const float cx = 2.0f * std::floor(x / 2.0f), cz = 2.0f * std::floor(z / 2.0f);
        float u = std::clamp((x - cx) / 2.0f, 0.0f, 1.0f), v = std::clamp((z - cz) / 2.0f, 0.0f, 1.0f);
        const float h0 = sample_island_height(seed, biome, cx, cz);
        const float h2 = sample_island_height(seed, biome, cx + 2.0f, cz + 2.0f);
        float hs = 0.0f;
        if (u > v) {
            hs = sample_island_height(seed, biome, cx + 2.0f, cz);
        } else {
            hs = sample_island_height(seed, biome, cx, cz + 2.0f);
            // After the swap u is the larger fraction in both triangles, so one formula serves
            // both and they agree on the diagonal. For u = 0.5, v = 0.25 the weights are 0.5 for
            // h0 and 0.25 each for hs and h2.
            std::swap(u, v);
        }
        return h0 + u * (hs - h0) + v * (h2 - hs);
    }
    return arena_support_floor_y_raw_ext(arena, biome, seed, x, z, y, nullptr, 0, buildings, 0, 0);
}

bool vr_skull_detached(const CombatantState& state) {
    return (cf::status_flags(state) & cf::kStatusHeadless) != 0;
}

bool vr_hand_pushes_door(const VrHandSample& hand, const Vec3& origin, const std::vector<HingedDoorDef>& doors,
                         const int8_t* door_bytes) {
    // Squared speeds are compared, which saves a root. The direction of the motion is not tested.
    if (!hand.valid || length_sq(hand.velocity) < kVrDoorPushMinSpeed * kVrDoorPushMinSpeed) return false;
    const Vec3 p = origin + hand.position;
    for (size_t i = 0; i < doors.size(); ++i) {
        const HingedDoorDef& d = doors[i];
        if (d.auto_open) continue;
        // The byte array covers four doors, so the index test guards the read and later doors
        // count as unswung. A byte of 127 is a swing of pi.
        const float m = door_bytes != nullptr && i < 4 ? static_cast<float>(door_bytes[i]) / 127.0f * kVhPi : 0.0f;
        // The middle of the door leaf at its present swing: half a width out from the hinge and
        // half a height up.
        const Vec3 c = d.hinge + Vec3{0.5f * d.width * std::cos(d.yaw - m), 0.5f * d.height,
                                      -0.5f * d.width * std::sin(d.yaw - m)};
        // The reach is an upright cylinder around that middle. A door 2 m high accepts a hand up
        // to 1.25 m above or below it.
        if (std::hypot(p.x - c.x, p.z - c.z) <= kVrDoorPushReach_m && std::fabs(p.y - c.y) <= 0.5f * d.height + 0.25f)
            return true;
    }
    return false;
}

namespace {

// The head frame takes 55 % of the pitch and stops at 42 degrees.
constexpr float kVhHeadPitchShare = 0.55f, kVhHeadPitchMax = 0.7330383f;
constexpr Vec3 kVhRightShoulder{0.23f, 0.19f, 0.0f}, kVhLeftShoulder{-0.23f, 0.19f, 0.0f};
constexpr Vec3 kVhNeck{0.0f, 0.16f, 0.0f};
constexpr Vec3 kVhRestGrip{0.22f, 0.02f, -0.5f};
constexpr Quat kVhRestGripRot{-0.27403f, 0.16263f, 0.13946f, 0.93756f};
constexpr Vec3 kVhShieldRest{-0.19f, 0.01f, -0.48f};
// The poles pull the elbows outward, down and back, mirrored between the arms.
constexpr Vec3 kVhSwordPole{0.75f, -0.55f, 0.45f}, kVhShieldPole{-0.75f, -0.55f, 0.45f};
constexpr Quat kVhShieldTurn{-0.0705105f, 0.5855486f, 0.0512289f, 0.8059385f};
constexpr Vec3 kVhShieldOffset{-0.1f, -0.02f, -0.08f};

bool vh_visible(const SkeletonPose& pose, BoneId a, BoneId b) {
    return pose.bone_visible[static_cast<int>(a)] != 0 && pose.bone_visible[static_cast<int>(b)] != 0;
}

}  // namespace

// The pose must already hold this frame's grip, because it is read as the hand frame and then
// overwritten. When the function returns early or the right arm is hidden, the lag state does not
// advance.
void apply_vr_first_person_visual_arms(SkeletonPose& pose, const CombatantState& state, const Transform* right_hand,
                                       const Vec3* left_hand, VrBladeLagState& lag, float dt) {
    // 1. Not while shattered or rising from the grave.
    if (state.phase == CombatPhase::Shattered || state.phase == CombatPhase::RisingFromGrave) return;
    // 2. Shoulders and neck from the ribcage.
    const Transform& rib = pose.bones[static_cast<int>(BoneId::Spine)];
    const Vec3 shoulder_r = rib.pos + rib.rot.rotate(kVhRightShoulder);
    const Vec3 shoulder_l = rib.pos + rib.rot.rotate(kVhLeftShoulder);
    // 3. The head frame: the warrior's yaw and part of its pitch.
    Transform head;
    head.pos = rib.pos + rib.rot.rotate(kVhNeck);
    head.rot = vh_yaw_pitch(state.yaw, std::clamp(kVhHeadPitchShare * state.pitch, -kVhHeadPitchMax, kVhHeadPitchMax));
    const Vec3 twist = rib.rot.rotate({0.0f, 0.0f, -1.0f});
    // 4. The sword arm follows the lagging blade.
    if (vh_visible(pose, BoneId::UpperArmR, BoneId::LowerArmR)) {
        const Transform rest = head * Transform{kVhRestGrip, kVhRestGripRot};
        const Transform target = right_hand != nullptr ? *right_hand : rest;
        // The blade trails the tracked hand, or the rest grip, and is pulled by the follow amount
        // toward the pose's own grip.
        const Transform current = pose.weapon_attached ? pose.weapon_grip : rest;
        const VrBladeLagResult blade = evaluate_vr_visual_blade_lag(state, current, target, lag, dt);
        if (pose.weapon_attached) {
            pose.weapon_grip = blade.frame;
            for (int k = 0; k < kBladePointCount; ++k) {
                // The points lie at fifths of the weapon's length from the grip. They are
                // recomputed here so that they match the drawn blade.
                const float along = 0.2f * static_cast<float>(k) * pose.weapon_length;
                pose.blade_points[k] = blade.frame.pos + blade.frame.rot.rotate({0.0f, along, 0.0f});
            }
        }
        solve_vr_arm_two_bone(shoulder_r, blade.frame.pos, rib.rot.rotate(kVhSwordPole), twist,
                              pose.bones[static_cast<int>(BoneId::UpperArmR)],
                              pose.bones[static_cast<int>(BoneId::LowerArmR)]);
    }
    // 5. The shield arm, only when ready.
    if (vh_visible(pose, BoneId::UpperArmL, BoneId::LowerArmL) && state.phase == CombatPhase::Ready) {
        const Vec3 target = left_hand != nullptr ? *left_hand : head.transform_point(kVhShieldRest);
        const Vec3 reached = solve_vr_arm_two_bone(shoulder_l, target, rib.rot.rotate(kVhShieldPole), twist,
                                                   pose.bones[static_cast<int>(BoneId::UpperArmL)],
                                                   pose.bones[static_cast<int>(BoneId::LowerArmL)]);
        if (pose.offhand_attached) {
            // The rotation must be set first because the offset is turned by it. The shield hangs
            // from the reached point, so it stays at the hand when the target is beyond the arm's
            // length.
            pose.offhand_frame.rot = head.rot * kVhShieldTurn;
            pose.offhand_frame.pos = reached + pose.offhand_frame.rot.rotate(kVhShieldOffset);
        }
    }
}

}  // namespace tw
