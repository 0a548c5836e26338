#pragma once
// Headset and camera helpers of the frame around the local warrior: the VR
// comfort vignette and tint, the stabilised camera of a VR player whose
// skull was knocked off, the floor the third-person camera boom must stay
// above, and the tracked hand that pushes a hinged door open.
#include <cstdint>
#include <vector>

#include "client/session/vr_blade_lag.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/character/skeleton_pose.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combatant_state.h"
#include "shared/scene/ladders_doors.h"

namespace tw {

struct VrComfortTracker {
    bool jolted = false;   // the previous value of status bit 4
    Vec3 prev_velocity{};
    float flash = 0.0f;
    float turn = 0.0f;
};

struct VrComfortResult {
    float tint = -1.0f;    // 0.48 while jolted, else -1
    bool new_flash = false;
    float vignette = 0.0f; // 0..0.68
};

inline constexpr float kVrComfortMax = 0.68f;
inline constexpr float kVrJoltTint = 0.48f;

VrComfortResult evaluate_vr_comfort_state(const CombatantState& state, bool turned, VrComfortTracker& tracker, float dt);

struct VrDecapitatedCamera {
    Vec3 eye{}, target{}, up{0.0f, 1.0f, 0.0f};
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
};
VrDecapitatedCamera stabilize_vr_decapitated_camera(const Vec3& skull_pos, const Quat& skull_rot, float yaw_offset,
                                                     float pitch, float fallback_yaw);

float sample_third_person_camera_floor_y(bool use_layout, const ProcgenLayout* layout, ArenaId arena, IslandBiome biome,
                                         uint64_t seed, bool skip, float y, float x, float z,
                                         const std::vector<DestructibleBuildingNet>* buildings);

// Whether the own warrior fights on headless (the headless bit of its flag
// byte, which the blow that takes the head sets and its death clears): in VR
// the view is then carried by the skull.
bool vr_skull_detached(const CombatantState& state);

// The tracked controllers in the world this frame: the right hand's aim
// pose and the left hand's point, each only while tracked.
struct VrTrackedHands {
    bool right_tracked = false;
    Transform right{};
    bool left_tracked = false;
    Vec3 left{};
};

// The first-person VR arms: the sword arm reaches for the lagging blade of
// the right hand (or a rest grip in front of the chest), the shield arm in
// the ready phase for the left hand (or its rest point). Null hands are not
// tracked. Nothing in the dead and rising phases.
void apply_vr_first_person_visual_arms(SkeletonPose& pose, const CombatantState& state, const Transform* right_hand,
                                       const Vec3* left_hand, VrBladeLagState& lag, float dt);

// One tracked controller: valid, its position relative to the rig origin, its velocity.
struct VrHandSample {
    bool valid = false;
    Vec3 position{};
    Vec3 velocity{};
};
inline constexpr float kVrDoorPushMinSpeed = 0.35f;
inline constexpr float kVrDoorPushReach_m = 0.62f;
inline constexpr float kVrDoorPushCooldownS = 0.65f;
// Whether the hand pushes one of the doors; door_bytes are the first four
// doors' swing bytes (null when unknown).
bool vr_hand_pushes_door(const VrHandSample& hand, const Vec3& rig_origin, const std::vector<HingedDoorDef>& doors,
                         const int8_t* door_bytes);

}  // namespace tw
