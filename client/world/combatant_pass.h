// The combatant presentation pass: every warrior of the drawn snapshot is
// placed for this frame (the own warrior from prediction, others
// interpolated between the playout pair or extrapolated past the newest),
// posed from a held state that the articulation rate renews, and drawn into
// the frame's batch.
#pragma once

#include "client/audio/world_sounds.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/render/grass_tiles.h"
#include "client/render/light_manager.h"
#include "client/render/stereo_frame.h"
#include "client/render/water_ripples.h"
#include "client/session/vr_helpers.h"
#include "client/world/combatant_locomotion.h"
#include "client/world/world_fx.h"
#include "shared/protocol/records.h"
#include "shared/scene/ladders_doors.h"
#include "shared/protocol/world_snapshot.h"

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace tw {

// A weapon trail sample: the blade at 40 % of its length and the tip.
struct TrailSample {
    Vec3 blade, tip;
    float life = 0.0f;
};
constexpr int kTrailSamples = 9;
constexpr float kTrailLife_s = 0.16f;
constexpr int kTrailBladePoint = 2;  // of the six points 0, 0.2 .. 1.0 along the blade
constexpr int kTrailTipPoint = 5;

// Per-combatant presentation state kept across frames (emptied by a region reset).
struct ArticulatedPoseCache {
    CombatantState held_state;
    float articulation_timer = 0.0f;
    CombatPhase held_phase = CombatPhase::Ready;
    uint16_t held_missing_bones = 0;
    uint16_t held_armour_mask = 0;
    float last_gait_sine = 0.0f;
    uint8_t foot_parity = 0;
    float tell_timer = -1.0f;
    float rise_dust_timer = 0.0f;
    // The weapon trail, newest first.
    std::array<TrailSample, kTrailSamples> trail{};
    int trail_count = 0;
    uint32_t seen_pass = 0;  // the last pass that drew this warrior
    CombatantLocomotion locomotion;  // the footwork library's record
};

// The pose caches are keyed by ids the server chooses: at most this many
// entries; a warrior past it is drawn from a fresh cache each frame (no held
// articulation, no footwork library) until room is made.
constexpr size_t kPoseCacheIdCap = 256;

// The trail of a blow in flight: a sample while the phase is the release
// and the blade is held (at most nine, the oldest dropped), then every
// sample ages by dt and those spent fall off the back.
void step_weapon_trail(ArticulatedPoseCache& c, const CombatantState& s, const SkeletonPose& pose, float dt);
// The trail as a band of triangles fading with the samples' life: warm gold
// for the own warrior, red for others.
void draw_weapon_trail(const ArticulatedPoseCache& c, bool local, MeshBatch& batch);
// Where a blade in flight scrapes the ground: a trample sphere when the tip
// is within 0.34 m of the feet, and (off ships) dust and two sparks within 0.24 m.
constexpr float kScrapeTrample_m = 0.34f;
constexpr float kScrapeDust_m = 0.24f;

constexpr float kMinArticulationRate_hz = 0.5f;
constexpr float kMaxArticulationRate_hz = 59.0f;
constexpr float kHermiteMinInterval_s = 0.024166668f;
constexpr float kHermiteMaxJumpSq_m2 = 9.0f;
constexpr float kPairIntervalMin_s = 0.008f;
constexpr float kPairIntervalMax_s = 0.14f;

// The gait phase of a record played past the newest snapshot by
// `extrapolation_s`: above 0.25 m/s of horizontal speed s it strides on at
// s x (1.45 + 0.17 smoothstep(u)) radians per second, u = (s / max(cap, 3)
// - 1.04) / 0.18 clamped to 0..1 (cap: the warrior's speed cap), wrapped to
// -pi..pi; slower it stands.
constexpr float kGaitAdvanceMinSpeed = 0.25f;
constexpr float kGaitCapFloor = 3.0f;
constexpr float kGaitSprintStart = 1.04f, kGaitSprintSpan = 0.18f;
constexpr float kGaitStride = 1.45f, kGaitSprintStride = 0.17f;
float extrapolated_gait_phase(const CombatantState& s, float extrapolation_s);

// 1 / rate strictly inside 0.5..59 Hz, else 0 (renew every frame).
float articulation_interval(float rate_hz);
// Whether the held state is renewed this frame (the timer already advanced).
bool held_state_due(const ArticulatedPoseCache& c, const CombatantState& s, float interval);

// The position between two snapshots: the cubic Hermite curve when the pair
// interval (clamped to 0.008..0.14 s) exceeds 0.024166668 s and the two lie
// less than 3 m apart, else the straight blend. `hermite` says which.
Vec3 interpolate_combatant_position(const Vec3& pa, const Vec3& va, const Vec3& pb, const Vec3& vb,
                                    float pair_interval_s, float alpha, bool* hermite = nullptr);

// A warrior that casts a blob shadow: centre, radius, and first choice for the own warrior.
struct BlobCaster {
    Vec3 centre;
    float radius = 0.0f;
    bool priority = false;
};
constexpr float kBlobRadiusPerScale = 0.65f;
constexpr size_t kReservedBlobCasters = 32;  // room made up front; a crowd adds more

// At most `max_out` casters: priority ones first, then the nearest to the
// reference point, in that order (a partial sort).
void select_blob_shadows(const std::vector<BlobCaster>& casters, const Vec3& reference, size_t max_out,
                         std::vector<BlobCaster>& out);

// What the camera that follows the own warrior found this frame: its eye,
// and whether (in VR) the knocked-off skull carries that eye, which draws
// the own body whole, without the reaching arms, the gauge or the chart.
struct OwnCamera {
    Vec3 eye{};
    bool skull_carries_eye = false;
};
// Places the camera for the own warrior as the pass has put it in the world
// (`placed`: world position, and yaw turned with its ship; `ship`: the ship
// it stands on, or null).
using OwnCameraStep = std::function<OwnCamera(const CombatantState& placed, const ShipState* ship)>;

struct CombatantPassInputs {
    const WorldSnapshotMsg* previous = nullptr;  // may equal drawn
    const WorldSnapshotMsg* drawn = nullptr;
    float alpha = 1.0f;
    float pair_interval_s = 1.0f / 60.0f;
    float extrapolation_s = 0.0f;
    float dt = 0.0f;
    uint64_t local_entity = 0;
    const CombatantState* predicted = nullptr;  // the own warrior while prediction is valid
    float camera_yaw = 0.0f, camera_pitch = 0.0f;
    bool first_person = false;  // the camera sits in the own warrior's eyes (not third person)
    // What else decides whether the own body is drawn as seen from inside
    // it (see own_body_first_person): the command tome, how far the account
    // panel is in view and last frame's bow-sight blend.
    bool tome_open = false;
    float account_blend = 0.0f;
    float bow_sight_blend = 0.0f;
    ReraTuning tuning{};
    bool draw_bodies = true;  // false draws the world without warriors
    // The island studio's preview is shown: only the own warrior stands in
    // it, and no warrior lights it or carries a burning skull into it.
    bool studio_preview = false;
    // Footsteps: the listener's frame, and where the sounds go (none: no
    // cues). The listener is also where warriors are measured from for
    // full detail and for the far bodies.
    Vec3 listener{};
    float listener_yaw = 0.0f;
    bool listener_enclosed = false;
    WorldSoundQueue* sounds = nullptr;
    // The own body's controller pulses in VR with haptics on (none: no pulses).
    vr::VrHapticRequests* haptics = nullptr;
    std::vector<BlobCaster>* blob_casters = nullptr;  // filled when given
    // The frame's lights, shadow stamps, grass trample spheres and water
    // ripples with their splash droplets (each used when given).
    LightManager* lights = nullptr;
    std::vector<ShadowOccluderStamp>* stamps = nullptr;
    std::vector<GrassTrampleSphere>* trample = nullptr;
    WaterRippleManager* ripples = nullptr;
    std::vector<WaterSplashDroplet>* droplets = nullptr;
    std::vector<BurningSkullCombatant>* burning_skulls = nullptr;
    ParticlePools* particles = nullptr;  // blade scrapes raise dust and sparks
    // The weather's wetness (a wet world raises no dust) and the region's
    // descriptor (how open the sky is over the dust).
    float weather_wetness = 0.0f;
    ProcgenDesc region_desc{};
    std::vector<DrawnSpan>* spans = nullptr;  // each body's vertices in the batch (when given)
    // The eye the own VR forearm gauge faces while no camera follows the own
    // warrior (own_camera empty); with one, the eye it places this frame.
    Vec3 camera{};
    // The camera that follows the own warrior, placed when the pass reaches
    // it: after its poses, steed, door, deck and footwork, before its wading
    // and its body (none: the eye above, and no skull carries it).
    OwnCameraStep own_camera;
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome{};
    uint64_t seed = 0;
    float clock_s = 0.0f;
    // The frame's blended mounts: a rider is seated on its steed's saddle.
    const std::vector<SkeletalMountNet>* mounts = nullptr;
    // The hit flash of struck warriors by entity id (none: no flash).
    const std::unordered_map<uint64_t, float>* hit_flash = nullptr;
    // The generated level's layout, when in one (the footwork's floors).
    const ProcgenLayout* layout = nullptr;
    // The biomechanical footwork switch: nearby warriors walk on the
    // locomotion library's feet.
    bool biomech_footwork = true;
    // In VR, with the tome closed, the own warrior's arms reach for the
    // tracked (or resting) hands with a lagging blade; not while its skull
    // is off (the eye rides the skull and the body is drawn whole).
    bool vr_arms = false;
    VrTrackedHands vr_hands;    // with vr_arms: the tracked controllers in the world
    // In VR with the headset tracked: the head in the world. The own
    // warrior's footwork then takes the head and the hands as its tracked
    // targets.
    bool vr_head_tracked = false;
    Transform vr_head{};
    bool vr_seachart = false;   // with vr_arms: the sea-chart scroll in the own shield hand
    float max_health = 100.0f;  // the own warrior's full health, for its VR forearm gauge
    // Aiming down a bow or sling sight (the larger of the camera's two sight
    // blends past kSightSmoothPoseBlend): the own warrior is drawn from the
    // smooth pose, so the held articulation does not shake the sight.
    bool sight_smooth_pose = false;
};

constexpr float kFootstepRange_m = 19.0f;
constexpr float kFootstepMinSpeed = 1.2f;
constexpr float kFootstepMinGain = 0.005f;
constexpr float kFootstepLift_m = 0.45f;
constexpr float kFootstepVolumeLocal = 0.24f;
constexpr float kFootstepVolumeOther = 0.46f;
// Another warrior's heard step shows on the HUD's sound ring with the
// strength gain x 1.25, held to 0.18..0.85.
constexpr float kStepBlipGainScale = 1.25f;
constexpr float kStepBlipMinStrength = 0.18f, kStepBlipMaxStrength = 0.85f;

// The ships of the drawn snapshot (none without one): what can stand between
// a sound and the listener at sea.
const std::vector<ShipState>& drawn_ships(const CombatantPassInputs& in);
// Marks `w` to show as an arc at `at` from warrior `source` (its gain from w.params).
void mark_step_blip(WorldSound& w, const Vec3& at, uint64_t source);


struct CombatantPassResult {
    int drawn = 0;
    bool local_present = false;
    CombatantState local_state;  // the own warrior as placed this frame (world frame)
    bool local_on_ship = false;
    float local_ship_yaw = 0.0f;
    SkeletonPose local_pose;     // the pose the own warrior's body is drawn with
};

// Whether the own body is drawn as seen from inside it (its head left out):
// never with the tome open or while the eye rides the knocked-off skull,
// nor in the sack, chest and sack-shift passages or (outside VR) while
// rising from the grave; else, while the account panel is out of view
// (blend below 0.05), in first person or once the bow sight is past 0.48.
constexpr float kOwnBodyAccountBlendOff = 0.05f;
constexpr float kOwnBodyBowSightIn = 0.48f;
struct OwnBodyView {
    bool first_person = false;
    bool vr = false;
    bool tome_open = false;
    bool skull_view = false;
    float account_blend = 0.0f;
    float bow_sight_blend = 0.0f;
};
bool own_body_first_person(CombatPhase phase, const OwnBodyView& v);

// The damage flash: a drop of more than 0.35 health since the last frame
// sets the vignette to 0.85 (the own warrior, not shattered).
constexpr float kDamageFlashDrop = 0.35f;
constexpr float kDamageFlashVignette = 0.85f;

struct CombatantPassState {
    // Warriors that leave the snapshot lose their cache entry and their
    // wade tracker at the end of the first pass that no longer draws them.
    std::unordered_map<uint64_t, ArticulatedPoseCache> pose_cache;
    uint32_t pass_counter = 0;
    bool doors_known = false;
    ArenaId doors_arena = ArenaId::TempleCourtyard;
    std::vector<HingedDoorDef> doors;  // the arena's hinged doors
    float previous_health = 0.0f;
    float damage_vignette = 0.0f;
    ArticulatedPoseCache overflow_cache;  // lent to a warrior past the cap, reset each time
    LocomotionPresets locomotion;
    VrBladeLagState vr_blade_lag;        // the own warrior's sword hand in VR
    SkeletonPose smooth_pose;            // scratch: the own warrior's smooth pose in VR
    std::vector<std::pair<float, uint64_t>> hero_candidates;  // scratch: (squared distance, id) of the others
};

// A warrior walking past a swinging door raises its shield arm: within
// 1.35 m of the nearest open leaf's centre (swing of at least 0.03 rad), on
// foot, ready and moving faster than 0.3 m/s. True when it moved the arm.
constexpr float kDoorNudgeReach_m = 1.35f;
constexpr float kDoorNudgeSpan_m = 0.85f;
constexpr float kDoorMinSwing = 0.03f;
constexpr float kDoorNudgeMinSpeed = 0.3f;
bool apply_door_nudge(SkeletonPose& pose, const CombatantState& s, float yaw, const std::vector<HingedDoorDef>& doors,
                      const float* door_angles, int door_angle_count);

// Step 4.3 of the pass for the own warrior.
void update_damage_flash(CombatantPassState& st, const CombatantState& s);

// The state's ship in the drawn snapshot's ships, or null.
const ShipState* find_ship(const std::vector<ShipState>& ships, uint64_t id);
// The world position of a combatant: on a ship that is listed, the ship's
// transform applied to the stored (deck) position; else the stored one.
Vec3 combatant_world_position(const CombatantState& s, const std::vector<ShipState>& ships);

// The sack a warrior shifts into (phase 22): 0.34 m ahead of the feet and
// 0.16 m up, turned by the yaw, then rocked about x by w and about z by
// -0.7 w, w = 0.08 sin(14 t). On a ship the ahead direction turns with it.
Transform sack_shift_transform(const Vec3& feet, float yaw, float phase_time, const Quat& ship_rotation);

// An outlaw's mark: a small red cube spinning 2.5 rad/s, bobbing 0.08 m at
// 5 rad/s, 2.25 m over another warrior's feet while the snapshot's outlaw
// list names its player (never over a bot, nor a shattered warrior).
constexpr float kOutlawMarkHeight_m = 2.25f;
constexpr float kOutlawMarkBob_m = 0.08f, kOutlawMarkBobRate = 5.0f;
constexpr float kOutlawMarkSpin = 2.5f;
constexpr float kOutlawMarkHalf_m = 0.12f;
constexpr Vec3 kOutlawMarkColour{0.96f, 0.16f, 0.16f};
constexpr float kOutlawMarkMaterial = 1.0f;
bool combatant_listed_outlaw(const WorldSnapshotMsg& snap, const CombatantState& s);
void add_outlaw_marker(MeshBatch& batch, const Vec3& feet, float clock_s);

CombatantPassResult run_combatant_pass(CombatantPassState& st, const CombatantPassInputs& in, MeshBatch& batch);

}  // namespace tw
