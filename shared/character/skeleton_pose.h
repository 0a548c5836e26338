#pragma once
// The skeleton pose: twelve rigid bones, the weapon and off-hand frames, the
// blade points, a head point and a chest point of one combatant, evaluated
// procedurally from its state. The server hit-tests these bones and blades;
// the client draws them. Same state and tuning, same bits on both sides.
#include <cstdint>

#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"
#include "shared/base/math.h"

namespace tw {

enum class BoneId : uint8_t {
    Pelvis = 0,
    Spine = 1,
    Skull = 2,
    Jaw = 3,
    UpperArmL = 4,   // shield arm; carries the off-hand item
    LowerArmL = 5,
    UpperArmR = 6,   // sword arm; carries the main weapon
    LowerArmR = 7,
    UpperLegL = 8,
    LowerLegL = 9,
    UpperLegR = 10,
    LowerLegR = 11,
};
constexpr int kBoneCount = 12;

// Names of hit reports and armour panels, in BoneId order.
constexpr const char* kBoneDisplayNames[kBoneCount] = {
    "Pelvis",    "Ribcage",   "Skull",     "Jaw", "Shield Arm", "Shield Arm",
    "Sword Arm", "Sword Arm", "Leg",       "Leg", "Leg",        "Leg",
};

// Default box half sizes (metres) along each bone's local axes; limb boxes are
// long along local +Y.
constexpr Vec3 kDefaultBoneHalfExtents[kBoneCount] = {
    {0.17f, 0.10f, 0.11f},   {0.21f, 0.23f, 0.13f},   {0.12f, 0.13f, 0.13f},
    {0.085f, 0.045f, 0.095f}, {0.052f, 0.165f, 0.052f}, {0.046f, 0.155f, 0.046f},
    {0.052f, 0.165f, 0.052f}, {0.046f, 0.155f, 0.046f}, {0.062f, 0.215f, 0.062f},
    {0.052f, 0.215f, 0.052f}, {0.062f, 0.215f, 0.062f}, {0.052f, 0.215f, 0.052f},
};

constexpr int kBladePointCount = 6;

// One evaluated pose. World metres throughout; plain data returned by value.
struct SkeletonPose {
    Transform bones[kBoneCount] = {};       // box centre and frame per BoneId
    Vec3 bone_half_extents[kBoneCount] = {
        kDefaultBoneHalfExtents[0], kDefaultBoneHalfExtents[1],  kDefaultBoneHalfExtents[2],
        kDefaultBoneHalfExtents[3], kDefaultBoneHalfExtents[4],  kDefaultBoneHalfExtents[5],
        kDefaultBoneHalfExtents[6], kDefaultBoneHalfExtents[7],  kDefaultBoneHalfExtents[8],
        kDefaultBoneHalfExtents[9], kDefaultBoneHalfExtents[10], kDefaultBoneHalfExtents[11],
    };
    uint8_t bone_visible[kBoneCount] = {};  // 1 attached, 0 severed or hidden
    bool weapon_attached = false;           // grip and length valid (blade points too, except in the sack shift)
    uint8_t weapon_kind = 1;                // WeaponKind drawn in the main hand
    Transform weapon_grip{};                // the weapon runs along local +Y from here
    float weapon_length = 1.0f;             // metres
    Vec3 blade_points[kBladePointCount] = {};  // at 0, 0.2 ... 1.0 of weapon_length from the grip
    bool offhand_is_shield = false;         // the guard box counts
    bool offhand_attached = false;          // offhand_frame valid
    uint8_t offhand_kind = 0;               // OffhandKind held
    Transform offhand_frame{};              // centre and orientation of the off-hand item
    Vec3 offhand_half_extents{0.38f, 0.38f, 0.06f};
    Vec3 head_point{0.0f, 1.62f, 0.0f};     // face point: 0.03 up, 0.1 forward of the skull centre
    Vec3 chest_point{0.0f, 1.25f, 0.0f};    // spine centre in the standing poses

    bool operator==(const SkeletonPose&) const = default;
};

// Pose of `state`. `position_override` / `yaw_override`, when not null,
// replace the state's position / yaw everywhere in the evaluation (the state's
// own values are then not read for that purpose). Allocates nothing.
SkeletonPose evaluate_skeleton_pose(const CombatantState& state, const ReraTuning& tuning,
                                    const Vec3* position_override = nullptr,
                                    const float* yaw_override = nullptr);

// Blend from walking into running, 0..1, for a planar speed in m/s: 0 up to
// 1.04 x the reference speed and 1 from 1.22 x; the reference is the weapon's
// move speed scaled by the carried weight (and 1.18 with weapons sheathed),
// never below 3 m/s.
float compute_locomotion_run_blend(const CombatantState& state, float speed);

// Stages that evaluate_skeleton_pose hands a whole pose to. They receive the
// root and yaw after the overrides and a pose with defaults and visibility set.
void evaluate_parkour_roll_pose(const CombatantState& state, const Vec3& root, float yaw,
                                SkeletonPose& pose);
void evaluate_aquatic_swim_idle_pose(const CombatantState& state, const ReraTuning& tuning,
                                     const Vec3& root, float yaw, SkeletonPose& pose);

}  // namespace tw
