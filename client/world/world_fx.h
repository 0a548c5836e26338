// The world frame's lights, occluder stamps, records and short-lived
// effects: the fixed lights of the arena and the lights moving things
// carry, the stamps that tell the point-shadow cache what moved, the loose
// props, projectiles and barriers of the drawn snapshot, the water ripples
// and splashes, and the particle pools drawn as effect quads.
#pragma once

#include "client/mesh/characters/action_rigging.h"  // rope_floor_query_point
#include "client/mesh/batch/mesh_batch.h"

#include "client/mesh/batch/mesh_batch.h"
#include "client/render/fx_batch.h"
#include "client/render/instance_batch.h"
#include "client/render/grass_tiles.h"
#include "client/render/light_manager.h"
#include "client/render/water_ripples.h"
#include "client/session/local_effects.h"
#include "shared/protocol/world_snapshot.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tw {

struct ProcgenLayout;

// FNV-1a 64 over 32-bit words (each XORed whole, then multiplied).
uint64_t occluder_signature(std::initializer_list<uint32_t> words);
// The rotation signature: the four components, sign-normalised so that w is
// not negative, times 120, rounded half away from zero, low 32 bits each.
uint64_t rotation_signature(const Quat& q);

constexpr float kShipStampRadius_m = 16.5f;
constexpr float kDoorStampRadius_m = 2.2f;
constexpr float kPropStampRadius_m = 1.5f;
constexpr float kBarrierStampRadius_m = 2.5f;
constexpr float kCombatantStampPerScale = 2.0f;
constexpr float kTramplePerScale = 0.92f;
constexpr float kMinBodyScale = 0.7f;
constexpr float kMaxBodyScale = 2.5f;
constexpr size_t kStampReserve = 64;
constexpr size_t kTrampleReserve = 24;
constexpr size_t kDropletParticleCap = 360;

// A ship's stamp: its position, 16.5 m, its orientation and state byte.
ShadowOccluderStamp ship_occluder_stamp(const ShipState& ship);
// A door's stamp: its swing rounded to 1/128 and the fifth door byte.
ShadowOccluderStamp door_occluder_stamp(const Vec3& position, float swing, uint8_t fifth_byte);
// A combatant's stamp at its ribcage: radius 2 x scale, the ribcage
// rotation's signature, XORed with the weapon frame's when it holds one.
ShadowOccluderStamp combatant_occluder_stamp(const SkeletonPose& pose, float scale);
// The body scale of a combatant for its blob, trample sphere and stamp:
// values of 0.1 or less count as 1, then clamped to 0.7..2.5.
float presented_body_scale(float raw);

// Loose props: a prop interpolated between the pair (position linear,
// rotation by the shorter way, a degenerate blend the identity); a prop not
// in the older snapshot is drawn as the newer one has it.
LoosePropNet interpolate_loose_prop(const LoosePropNet& newer, const std::vector<LoosePropNet>* older, float t);

// A combatant whose skull burns this frame, with the pose its body drew.
struct BurningSkullCombatant {
    CombatantState state;
    SkeletonPose pose;
    bool local = false;
};
// Whether a combatant's skull burns: oiling it, or flame time left while it
// is neither shattered, downed nor reassembling and the skull is attached.
bool combatant_skull_burns(const CombatantState& s);

// Traps, ropes and struts.
constexpr float kTrapStampRadius_m = 3.5f;
constexpr float kTrapPartStampRadius_m = 1.5f;
constexpr float kTrapPartTrample_m = 1.35f;
constexpr float kTrapPartDustSpeedSq = 1.5f;
constexpr float kRopeStampRadius_m = 3.0f;
constexpr float kStrutStampRadius_m = 2.5f;
constexpr float kAngleSignatureScale = 64.0f;
constexpr float kNoRopeFloor_m = -999.0f;
// A trap's stamp at its position: its kind and its facing in 1/64 rad.
ShadowOccluderStamp trap_occluder_stamp(const TrapNet& trap);
// The rope's payload in the world (carried by its ship when that is listed).
Vec3 rope_payload_world(const ActionRopeNet& rope, const std::vector<ShipState>& ships);
// A rope's stamp: released and re-arming flags and the swing in 1/64 rad.
ShadowOccluderStamp rope_occluder_stamp(const ActionRopeNet& rope, const Vec3& payload);
// The lantern of a tie-off rope.
DynamicLight rope_lantern_light(const ActionRopeNet& rope, const Vec3& payload);

// The impact dust pulse: 1.65 s of falling dust from the ceiling over an
// impact underground, one particle each 0.08 s while the pool holds fewer
// than 340 and the place is enclosed (sky openness below 0.45).
constexpr float kDustPulse_s = 1.65f;
constexpr float kDustPulseInterval_s = 0.08f;
constexpr size_t kDustPulsePoolCap = 340;
constexpr float kDustPulseMaxOpenness = 0.45f;
struct DustPulse {
    Vec3 position;
    float time_s = 0.0f;
    float accum_s = 0.0f;
};
void start_dust_pulse(DustPulse& p, const Vec3& at);
// One step; true when a particle was added.
bool step_dust_pulse(DustPulse& p, float dt, ArenaId arena, const ProcgenLayout* layout, const ProcgenDesc& desc,
                     const LightManager& lights, ParticlePools& pools);

// Bow spray: a ship whose bow rose more than 0.1 m above the waves and falls
// back within 0.04 m throws spray and a bow ripple when faster than 3.5 m/s.
constexpr float kBowLift_m = 0.1f;
constexpr float kBowLand_m = 0.04f;
constexpr float kBowSprayMinSpeed = 3.5f;
// The flag step; true when the bow slams (before the speed test).
bool bow_slams(bool& lifted, float height_over_wave);
struct BowSprayInputs {
    ArenaId arena = ArenaId::GraveyardHub;
    const std::vector<ShipState>* ships = nullptr;
    float world_time_s = 0.0f;
    float clock_s = 0.0f;
    Vec3 wind_dir{1.0f, 0.0f, 0.0f};
    float wind_strength = 1.0f;
};

// What the frame keeps of its effects between frames.
// Where the frame's actors lie in its batch: the warriors, projectiles,
// barriers and the flames of burning buildings, for the test captures that
// check drawn pixels against the triangles behind them.
// KitMesh and ArmorSculpt: a library mesh a test scene placed on its own.
enum class DrawnSpanKind : uint8_t {
    OwnWarrior = 1,
    Warrior = 2,
    Projectile = 3,
    Barrier = 4,
    KitMesh = 5,
    ArmorSculpt = 6,
    Building = 7,
    Dungeon = 8,
    Water = 9,
    Cave = 10,
    Trap = 11,
    HubProp = 12,
    BuildingFire = 13,  // the flames of one live building on fire
};
struct DrawnSpan {
    DrawnSpanKind kind = DrawnSpanKind::Warrior;
    uint32_t first = 0;  // first vertex in the batch
    uint32_t count = 0;  // vertices
    // The bone instance lists' lengths before and after the span (equal
    // when its bones went in as triangles).
    BoneListCounts bones_before{}, bones_after{};
    // The still-piece instances the span added: [pieces_before, pieces_after).
    uint32_t pieces_before = 0, pieces_after = 0;
    // Set when first and count index the effect batch's vertices (a
    // building's plumes), not the batch's.
    bool effect_quads = false;
};

// When this client first drew each record of one kind (records carry no
// age), by id: the client clock less the age the record had at first sight.
// Rebuilt each frame from the records drawn, so an id gone from the snapshot
// is forgotten and, should it come back, counts as new.
struct RecordSightings {
    std::unordered_map<uint64_t, float> born_s;
    std::unordered_map<uint64_t, float> drawn_s;  // this frame's, becomes born_s
};
// The age in seconds of record `id` at `clock_s`: the time since its first
// sight, or `age_at_sight_s` on the frame it is first seen (a server shot
// taking over our prediction of it carries on the prediction's flight time).
float record_age_s(RecordSightings& s, uint64_t id, float clock_s, float age_at_sight_s = 0.0f);
// Forgets the records not drawn since the last call.
void end_record_sightings(RecordSightings& s);

struct WorldFxState {
    LightManager lights;
    ParticlePools particles;
    FxBatch fx;
    WaterRippleManager ripples;
    std::vector<WaterSplashDroplet> droplets;
    std::vector<ShadowOccluderStamp> stamps;
    std::vector<GrassTrampleSphere> trample;
    std::vector<ProjectileNet> projectiles;
    std::vector<DrawnSpan> drawn_spans;  // this frame's actors in the batch
    std::vector<BatchVertexRange> building_fires;  // the world mesh's building flames, before they join drawn_spans
    std::vector<LoosePropNet> burning_props;
    std::vector<BurningSkullCombatant> burning_skulls;
    std::array<float, 128> ripple_a{}, ripple_b{};
    int ripple_count = 0;
    float ripple_level = std::numeric_limits<float>::quiet_NaN();  // the arena's water level; NaN: none
    std::unordered_set<uint32_t> seen_barriers;
    RecordSightings projectile_sightings, barrier_sightings;  // their spins, flames and pulses run from these
    std::unordered_map<uint64_t, bool> bow_spray_lifted;  // per ship ever seen
    DustPulse dust_pulse;
    int records_drawn = 0;  // traps, ropes, slicks, struts and grapples of the last frame
    uint64_t region_key = 0;
    WorldFxState() {
        stamps.reserve(kStampReserve);
        trample.reserve(kTrampleReserve);
    }
};

// Step 1 of the frame: the lists emptied and the fixed lights added (a
// new region also empties the particle pools). Over the island studio's
// preview the arena's and the sea giants' lights stay out; the ships' and
// doors' shadow stamps are made either way.
void begin_world_fx(WorldFxState& fx, ArenaId arena, const ProcgenLayout* layout, const ProcgenDesc& desc,
                    const std::vector<ShipState>& ships, const WorldSnapshotMsg* drawn, uint64_t region_key,
                    bool studio_preview = false, const WorldSnapshotMsg* previous = nullptr, float alpha = 1.0f);

// The drawn snapshot's records: loose props and projectiles (drawn, lit and
// stamped), barriers (lit and stamped), the ships' stamps and the
// projectile ripples.
struct RecordsInputs {
    const WorldSnapshotMsg* drawn = nullptr;
    const WorldSnapshotMsg* previous = nullptr;
    float alpha = 1.0f;
    float extrapolation_s = 0.0f;
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome{};
    uint64_t seed = 0;
    float clock_s = 0.0f;
    const std::vector<ShipState>* ships = nullptr;
    PredictedShotsView predicted;  // reconciled against the own arrows, then drawn after the server's
    const ProcgenLayout* layout = nullptr;  // the generated level's, for the ropes' floors
    uint64_t own_entity = 0;                // the quest markers' owner
    bool studio_preview = false;            // the studio's island shown: the records pass draws nothing
};
void add_world_records(WorldFxState& fx, const RecordsInputs& in, MeshBatch& batch);
// The ships' bow spray and ripples of the frame. Returns the slams that threw spray.
int emit_bow_spray(WorldFxState& fx, const BowSprayInputs& in);

// The ground under a falling spark: the generated level's support floor
// when in one, else the arena's.
struct SparkFloor {
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome{};
    uint64_t seed = 0;
    const ProcgenLayout* layout = nullptr;
    const std::vector<DestructibleBuildingNet>* buildings = nullptr;
};
float spark_floor_y(const Vec3& p, void* floor);  // floor: a SparkFloor

// The sparks of the box colours (spark_draws_as_box) as small boxes of the
// world batch, (1.3, 0.5, 0.6) x size, spinning 18 rad per second of life
// left about the body diagonal. Returns the boxes drawn.
constexpr float kSparkBoxSpinRate = 18.0f;
constexpr Vec3 kSparkBoxHalfShare{1.3f, 0.5f, 0.6f};
int draw_spark_boxes(const ParticlePools& pools, MeshBatch& batch);

// The frame's splash droplets into the dust pool as streaks (while it holds
// fewer than 360), in order, once the warriors and the records have thrown
// them and before the impact dust pulse asks the pool for room: the pulse
// gives way to the water, never the other way round.
void droplets_into_dust_pool(WorldFxState& fx);

// The pools stepped and drawn as quads facing the camera (after the
// billboard basis is known), then the burning skulls'
// flames: the viewer's own skull not in first person, nor while the bow
// sight is raised past 0.48 of its blend (the flame would fill the aim).
constexpr float kBowSightHidesOwnFlame = 0.48f;
void finish_world_particles(WorldFxState& fx, float dt, float time_s, bool third_person, const Vec3& eye,
                            const Vec3& right, const Vec3& up, SparkFloor* floor = nullptr, float bow_sight_blend = 0.0f);

}  // namespace tw
