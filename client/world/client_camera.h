// The client camera: the default orbit before the own warrior is known, and
// the third-person camera behind the own warrior, pulled in by the arena's
// fixed boxes and the ground, eased out again slowly.
#pragma once

#include "client/session/vr_helpers.h"

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/collision/arena_box.h"
#include "shared/collision/building_layout_cache.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/structure_records.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tw {

// A live building record's material 2: underground, skipped by the floor,
// the collision, the camera and the drawing.
constexpr uint8_t kBuildingMaterialUnderground = 2;

struct CameraPose {
    Vec3 eye{};
    Vec3 target{};
    Vec3 focus{};
    bool focus_valid = false;
};

constexpr float kCameraPivotHeight_m = 1.48f;
constexpr float kCameraDistanceFoot_m = 3.35f;
constexpr float kCameraDistanceMounted_m = 4.4f;
constexpr float kCameraDistanceHelm_m = 9.2f;
constexpr float kCameraRiseFoot_m = 0.45f;
constexpr float kCameraRiseMounted_m = 0.79f;
constexpr float kCameraRiseHelm_m = 5.4f;
constexpr float kCameraPullInRate = 28.0f;
constexpr float kCameraLetOutRate = 7.0f;
constexpr float kCameraMinDistance_m = 0.55f;
constexpr float kCameraBoxInflate_m = 0.24f;
constexpr float kCameraMinBoxHalfWidth_m = 0.22f;
constexpr float kCameraMinBoxHalfHeight_m = 0.28f;
constexpr float kCameraFloorClearance_m = 0.22f;
constexpr float kCameraProbeClearance_m = 0.24f;
constexpr float kCameraMinFraction = 0.15f;

// The camera's forward: yaw about y, then pitch about x, applied to (0, 0, -1).
Vec3 camera_forward(float yaw, float pitch);

// The orbit of the frame before the own warrior is known (clock in seconds).
CameraPose default_camera_pose(double clock_s);

struct ThirdPersonInputs {
    Vec3 position{};         // the own warrior's world position
    float camera_yaw = 0.0f, camera_pitch = 0.0f;
    float helm = 0.0f;       // 0..1, eased toward 1 while steering a ship
    bool mounted = false;
    bool on_ship = false;    // no collision against the world on a ship
    bool swimming = false;   // the eye may sink below the feet (not below the floor)
    float scale = 1.0f;      // the warrior's body scale (0.1 or less counts as 1): the focus height
    // How far the account panel is in view (0..1): from 0.05 on the camera
    // no longer focuses on the warrior.
    float account_blend = 0.0f;
    float dt = 0.0f;
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome{};
    uint64_t seed = 0;
    // Collision beyond the arena's fixed boxes: the generated level's
    // volumes (instead of the arena's boxes) and the destructible buildings.
    const ProcgenLayout* layout = nullptr;
    bool gates_open = false;
    const std::vector<DestructibleBuildingNet>* buildings = nullptr;
    // The hub colosseum's floor-door byte of the latest snapshot (0 before
    // the first), as the walker reads it: the pit covers the ray meets.
    uint8_t colosseum_pit = 0;
    // The warrior's yaw, phase and phase time (the rising shot).
    float warrior_yaw = 0.0f;
    CombatPhase phase = CombatPhase::Ready;
    float phase_time = 0.0f;
    // The QA tools' solo orbit: used while solo with a radius above 0.1 m.
    bool solo = false;
    float orbit_radius = 0.0f, orbit_angle = 0.0f, orbit_height = 0.0f;
};

struct ClientCameraState {
    float distance = kCameraDistanceFoot_m;  // the smoothed third-person distance
    float downed_blend = 0.0f;               // the downed-skull shot, 0..1
    BuildingLayoutCache building_cache;      // solved buildings for the camera ray
    bool boxes_valid = false;
    ArenaId boxes_arena = ArenaId::TempleCourtyard;
    IslandBiome boxes_biome{};
    uint64_t boxes_seed = 0;
    std::vector<ArenaBox> boxes;             // the arena's boxes the camera tests, per arena, biome and seed
    VrComfortTracker comfort;                // VR: the comfort tracker of the own warrior
    VrComfortResult comfort_out;             // and its last output (the preview's vignette)
    bool vr_decap_stabilized = false;        // VR: the knocked-off skull carried this frame's eye
    // The rising shot's latch: the first frame of a warrior's rising from
    // the grave turns the third-person camera on (the frame says so in
    // turn_third_person), once per rising of that warrior id; a region
    // reset or another id latches again.
    bool rise_latched = false;
    uint64_t rise_latch_id = 0;
    bool turn_third_person = false;
    float vr_windup_timer_s = 0.0f;          // VR: seconds to the next wind-up pulse
};

// The desired eye and look target before collision (E0 and T1).
void third_person_rig(const ThirdPersonInputs& in, Vec3& pivot, Vec3& desired_eye, Vec3& target);

// The collision fraction along pivot -> desired eye against the world's
// boxes, triangle colliders and buildings (1 when clear; at least 0.15
// for triangle hits).
float camera_collision_fraction(ClientCameraState& st, const ThirdPersonInputs& in, const Vec3& pivot,
                                const Vec3& desired_eye);

// The third-person camera of the frame; moves the smoothed distance. In
// the rising phase the shot eases from close in front of the warrior to the
// ordinary one; the QA solo orbit replaces it outside that phase.
CameraPose third_person_camera(ClientCameraState& st, const ThirdPersonInputs& in);

// Step 1 of the camera for the own warrior `id` in `phase`: in VR nothing;
// otherwise rising from the grave with the latch not yet set for this id,
// the latch is set and true is returned (the camera turns to third person).
bool latch_rise_camera(ClientCameraState& st, uint64_t id, CombatPhase phase, bool vr);

// First person: the eye height of the warrior's state (rolling, sliding,
// crouched or standing) above its feet, looking along the camera.
constexpr float kEyeStanding_m = 1.56f;
constexpr float kEyeCrouched_m = 1.18f;
float first_person_eye_height(const CombatantState& s);
CameraPose first_person_camera(const CombatantState& s, float camera_yaw, float camera_pitch);
// First person in VR: the comfort evaluation of this frame is kept (`turned`:
// the view was turned this frame, which fades the vignette in); the eye
// stands at the jolted stance's height while it lasts, else crouched or at
// 1.62 m, 0.13 m ahead of the body along the warrior's heading `body_yaw`.
constexpr float kVrEyeStanding_m = 1.62f;
constexpr float kVrEyeAhead_m = 0.13f;
CameraPose vr_first_person_camera(ClientCameraState& st, const CombatantState& s, float body_yaw, float camera_yaw,
                                  float camera_pitch, bool turned, float dt);
// In VR while the own warrior fights on headless (`vr_skull_detached`), the
// eye rides its knocked-off skull: the nearest
// loose skull of the drawn snapshot to the body, or while none is listed a
// stand-in 1.65 m ahead of the body along `warrior_yaw` (the warrior's own,
// not turned by a ship) and 0.16 m up, facing back at it and tipped over.
// The stabilised skull camera (the camera's yaw as the fallback) replaces
// the eye and target. True when it did (the warrior is headless).
constexpr float kVrSkullStandInAhead_m = 1.65f;
constexpr float kVrSkullStandInLift_m = 0.16f;
constexpr Quat kVrSkullStandInTilt{0.43837115f, 0.0f, 0.0f, 0.89879405f};  // 52 degrees about x
bool apply_vr_detached_skull_camera(CameraPose& pose, const CombatantState& s, float warrior_yaw, float camera_yaw,
                                    float camera_pitch, const std::vector<LoosePropNet>* props);
// VR with haptics on: while the own warrior winds up a swing the right hand
// feels a pulse every 0.06 s, the first on the frame the wind-up is seen;
// outside the wind-up (or with haptics off) the timer rests at 0. True when
// a pulse is due this frame.
constexpr float kVrWindupPulseInterval_s = 0.06f;
constexpr float kVrWindupPulseStrength = 0.85f;
bool step_vr_windup_pulse(ClientCameraState& st, const CombatantState& s, bool haptics, float dt);

// The downed-skull shot over the base camera: its blend eases toward 1 in
// the downed and reassembling phases (6.5 /s) and back (9 /s); above 0.002
// the eye moves toward 1.35 m behind the skull (for a skeleton the nearest
// loose skull within 2.6 m of the fallen warrior, else just above its feet;
// a human's head stays on its body).
constexpr float kDownedBlendIn = 6.5f;
constexpr float kDownedBlendOut = 9.0f;
constexpr float kDownedBack_m = 1.35f;
constexpr float kDownedSkullReachSq_m2 = 6.7599993f;
// Where the shot looks from: the region's ground and roofs as the third-person
// camera reads them, the ship the warrior stands on (its yaw turns the
// heading), and in VR the eye looks along the camera's own forward.
struct DownedShotInputs {
    float camera_yaw = 0.0f, camera_pitch = 0.0f;
    float dt = 0.0f;
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome{};
    uint64_t seed = 0;
    const ProcgenLayout* layout = nullptr;
    bool on_ship = false;
    float ship_yaw = 0.0f;       // the ship's yaw while on a ship, else 0
    bool vr = false;
    uint8_t mausoleum_lift = 0;  // the drawn snapshot's lift stop (the hub's roofs over the eye)
};
// Eye floor: 0.45 m over the ground, 0.34 m over the skull; under a roof
// (below 500 m) no higher than 0.35 m beneath it, nor lower than 0.32 m over
// the ground.
constexpr float kDownedEyeFloor_m = 0.45f;
constexpr float kDownedEyeAboveSkull_m = 0.34f;
constexpr float kDownedProbeAboveSkull_m = 0.5f;
constexpr float kDownedCeilingGap_m = 0.35f;
constexpr float kDownedCeilingFloorGap_m = 0.32f;
constexpr float kDownedRoofBelow_m = 500.0f;
void apply_downed_skull_shot(ClientCameraState& st, CameraPose& pose, const CombatantState& s,
                             const DownedShotInputs& in, const std::vector<LoosePropNet>* props);

// The steward view over the base camera: its blend eases toward 1 while the
// view is on (7.5 /s) and back; above 0.002 the eye moves toward zoom metres
// over the steward's focus (and 0.58 zoom south of it), looking down at it.
constexpr float kStewardBlendRate = 7.5f;
constexpr float kStewardBlendFloor = 0.002f;
constexpr float kStewardSouthShare = 0.58f;
constexpr float kStewardTargetLift_m = 0.35f;
struct StewardCamera {
    bool active = false;
    Vec3 focus{};
    float zoom = 26.0f;
};
void apply_steward_view(float& blend, const StewardCamera& view, float dt, CameraPose& pose);

// The steward view's pan: the move keys and the window's edges (24 px) at
// 18 m/s (32 with sprint) times zoom / 26; the focus stays within 48 m of
// the island's centre and, in a generated level, on its floor.
constexpr float kStewardPanSpeed = 18.0f;
constexpr float kStewardSprintPanSpeed = 32.0f;
constexpr float kStewardZoomUnit = 26.0f;
constexpr float kStewardEdge_px = 24.0f;
constexpr float kStewardEdgePan = 0.75f;
constexpr float kStewardMaxReach_m = 48.0f;
Vec3 steward_pan(const Vec3& focus, float pan_x, float pan_z, bool sprint, float zoom, float dt,
                 const ProcgenLayout* layout);
// The edge pan of a mouse at (x, y) in a w x h window: -0.75 near the left
// or top edge, +0.75 near the right or bottom edge, per axis.
void steward_edge_pan(float x, float y, float w, float h, float& pan_x, float& pan_z);

// Bow and sling sights over the rest: a drawn bow (13, 14) eases its blend
// toward 1 at 11.5 /s, back at 8.5 /s; a wound sling (15) at 9.5 /s, back at
// 7.5 /s; never while shattered, rising, downed or reassembling, or with the
// account panel in view. Above 0.35 the body is drawn from the smooth pose.
constexpr float kBowSightIn = 11.5f, kBowSightOut = 8.5f;
constexpr float kSlingSightIn = 9.5f, kSlingSightOut = 7.5f;
constexpr float kSightFloor = 0.002f;
constexpr float kSightFocusOff = 0.35f;
constexpr float kBowSightReach_m = 18.0f;
constexpr float kSlingSightReach_m = 16.0f;
struct SightBlends {
    float bow = 0.0f, sling = 0.0f;
};
// Past this (the larger of the two blends) the own warrior's body is drawn
// from the smooth pose.
constexpr float kSightSmoothPoseBlend = 0.35f;
inline bool sight_draws_smooth_pose(const SightBlends& b) { return std::max(b.bow, b.sling) > kSightSmoothPoseBlend; }
void step_sight_blends(SightBlends& b, const CombatantState& s, float account_blend, float dt);
// The sight's eye and target over the pose (the warrior at s.pos; ship_yaw
// turns the sight's directions on a ship).
void apply_ranged_sight(const SightBlends& b, const CombatantState& s, float camera_yaw, float camera_pitch,
                        bool third_person, float ship_yaw, CameraPose& pose);

}  // namespace tw
