// The client's world frame: after the snapshot playout, the static caches
// are checked, the frame batch is rebuilt with the per-frame world and the
// warriors, the camera follows the own warrior, the matrices and the lit
// block are made, and the frame is uploaded within the buffers' capacities
// and recorded through the render passes (the window pass is left open for
// the interface).
#pragma once

#include "client/mesh/buildings/graveyard_hub_mesh.h"
#include "client/platform/vr_altar_pairing.h"
#include "client/render/frame_passes.h"
#include "client/render/render_pipeline.h"
#include "client/shapes/underwater_templates.h"
#include "client/session/playout.h"
#include "client/world/camera_matrices.h"
#include "client/world/client_camera.h"
#include "client/world/ambient_life.h"
#include "client/world/combatant_pass.h"
#include "client/world/creature_pass.h"
#include "client/world/exploration.h"
#include "client/world/frame_uniforms.h"
#include "client/world/instance_streaming.h"
#include "client/world/listener_frame.h"
#include "client/world/pocket_scene.h"
#include "client/world/render_watchdog.h"
#include "client/world/static_scene.h"
#include "client/world/studio_preview_levels.h"
#include "client/world/weather_sounds.h"
#include "client/world/world_set_pieces.h"
#include "client/world/world_fx.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tw {

struct StudioIslandPreviewState;

struct WorldFrameInputs {
    const PlayoutFrame* playout = nullptr;
    // The time between the playout pair's two snapshots (at least 0.004 s;
    // 1/60 s until a pair is chosen): the warriors' blend curve follows it.
    float pair_interval_s = 1.0f / 60.0f;
    uint64_t local_entity = 0;
    uint64_t local_player = 0;
    const CombatantState* predicted = nullptr;  // null while prediction is not valid
    // The steed the predicted warrior rides, as the prediction carries it
    // (null when the prediction holds none).
    const SkeletalMountNet* predicted_mount = nullptr;
    // The same steed as the input tick before left it (null when none), and
    // the share of the next input tick already elapsed (the leftover of the
    // input accumulator over one tick, 0..1): the own steed is drawn between.
    const SkeletalMountNet* predicted_mount_before = nullptr;
    float input_tick_fraction = 1.0f;
    // The newest received snapshot (none before one): the server's weather
    // and the corpse-loot beacons read it, not the one the frame draws.
    const WorldSnapshotMsg* latest = nullptr;
    PredictedShotsView predicted_shots;
    ReraTuning tuning{};
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome = IslandBiome::HomeFjord;
    ProcgenDesc region_desc{};
    uint64_t region_seed = 0;                 // 0: the arena's default
    const ProcgenLayout* layout = nullptr;    // the generated level's layout, when in one
    const std::vector<DestructibleBuildingNet>* buildings = nullptr;  // the region's destructible buildings
    // The hub colosseum's pit covers as the latest snapshot has them (its
    // floor-door byte; 0 before the first): the camera's ray meets them
    // where the walker's feet do.
    uint8_t colosseum_pit = 0;
    const LivingFloraSim* flora = nullptr;   // the session's copy of the island's living flora, when held
    bool in_generated_level = false;
    bool portal_unsealed = false;  // the last loot notice announced the level cleared
    uint8_t layout_kind = 0;
    bool world_hidden = false;       // nothing of the world is built or drawn
    double clock_s = 0.0;
    // The steady clock's reading at the frame's start (nanoseconds; 0 when
    // not known): the profiler's first timer runs from it to the static caches.
    int64_t frame_start_ns = 0;
    float dt = 0.0f;
    // The match's full health (the anatomy profile's first value, as the
    // flat HUD reads it): the own VR forearm gauge fills against it.
    float max_health = 100.0f;
    float camera_yaw = 0.0f, camera_pitch = 0.0f;
    bool third_person = true;
    float fov_setting = 104.0f;
    int tier = 2;
    bool high_and_above = true;
    bool embers = true;  // the tier profile's embers feature (High and Ultra)
    float render_scale = 1.0f;
    int msaa_samples = 1;
    bool hdr16 = false;  // the scene renders in the 16-bit float colour format
    bool technicolor = false;  // the player's colour grade ("gfx_technicolor"), applied by the composite
    int window_w = 1, window_h = 1;
    render_diag::RenderDebugConfig debug;
    bool draw_warriors = true;
    bool building_flames = true;     // false folds the burning buildings' flames away (a test capture's frame)
    bool draw_ships = true;          // false leaves the ships and the roaming kraken out (a test capture's)
    bool record_sea_parts = false;   // tests: note where the ships' parts and the kraken lie in the batch
    bool dynamic_lights = true;      // false leaves the light list empty (the lit passes see no lights)
    bool vr = false;                 // VR mode: the stereo preview or OpenXR asked for
    bool vr_haptics = false;         // VR mode with the haptics setting on: the frame asks for pulses
    const VrAltarPairingState* ritual = nullptr;  // the headset pairing the altar's tablet shows (none: no tablet)
    // A headset frame to draw (its two eyes and their swapchain images), with
    // the targets that wrap those images; none draws the one window view.
    const vr::StereoFrameDesc* stereo = nullptr;
    vr::OpenXrSokolEyeTargets* eye_targets = nullptr;
    // The eyes go on into the headset's own images: OpenXR is on and runs
    // on a runtime of its own, not the stereo preview's in-process mock.
    bool headset_images = false;
    // VR: the tracked controllers in the world (the arms reach for them) and
    // whether the view was turned since the last frame (the comfort fade).
    VrTrackedHands vr_hands;
    // VR: the tracked head in the world while the headset frame began (the
    // own warrior's footwork takes it with the hands as its tracked targets).
    bool vr_head_tracked = false;
    Transform vr_head{};
    bool vr_turned = false;
    bool tome_open = false;          // the command tome is open (no VR arms)
    bool vr_seachart = false;        // VR: the own warrior holds the sea-chart scroll in its shield hand
    bool biomech_footwork = true;    // the biomechanical footwork switch
    // The player's PvP readability switch: other warriors are drawn without
    // their crowns, mantles and bling (the own warrior keeps them).
    bool hide_other_cosmetics = false;
    int dynamic_capacity = 0;        // the pipeline's dynamic vertex capacity
    // The static caches keep their vertex lists beside their buffers (a
    // reader of the drawn geometry is about: the QA tools).
    bool keep_static_vertex_copies = true;
    // The client's first world frame: it starts no cave build (the next does).
    bool first_world_frame = false;
    // Kit meshes and rigid bones go in as instances (their meshes are uploaded).
    bool kit_instancing = false;
    bool bone_instancing = false;
    // The kit-instance buffer's capacity, which the closed batch packs to.
    size_t kit_instance_capacity = kDefaultKitInstanceCapacity;
    bool still_pieces = false;  // warriors' still pieces go in as instances
    uint64_t region_key = 0;         // changes with the region (and each arrival in it)
    // The command view: its camera glide (given the warrior camera's eye and
    // target, leaves the frame's, and clears the camera's focus flag once the
    // view no longer follows the warrior), its far plane, and what it adds to
    // the batch after the warriors (the placement ghost).
    std::function<void(Vec3& eye, Vec3& target, bool& focus_valid)> camera_blend;
    // A window test's own fixed camera in place of the frame's default pose
    // (the orbit that stands before the own warrior is known); the client
    // leaves it empty.
    std::function<void(CameraPose& pose)> harness_camera;
    bool overhead_view = false;
    std::function<void(MeshBatch& batch)> add_after_warriors;
    // The client's cut kelp (aged here, laid over the streamed stalks); none: no cuts.
    procgen::CuttableKelpField* kelp_cuts = nullptr;
    // The hub's quintains (turned and slowed here, their arms drawn at the angles); none: at rest.
    QuintainSpin* quintains = nullptr;
    // The own warrior's position in the world when prediction is active
    // (ship-carried positions already carried).
    bool render_position_known = false;
    Vec3 render_position{};
    // The overhead steward view (its pan is the input phase's), and how far
    // the account panel is in view (0..1; the sights stay away above 0.05).
    StewardCamera steward;
    float account_blend = 0.0f;
    // The hit flash of struck warriors by entity id (none: no flash).
    const std::unordered_map<uint64_t, float>* hit_flash = nullptr;
    // The listener's: pocket mode and the latest snapshot's ships (none before one).
    // In pocket mode the arena is the personal crypt and `pocket` (when
    // given) its toys and companions.
    bool pocket_mode = false;
    const PocketSceneInputs* pocket = nullptr;
    const std::vector<ShipState>* latest_ships = nullptr;
    // The island studio's preview (none, or inactive: the world as usual).
    // While it is shown the frame draws it in place of the arena's world.
    const StudioIslandPreviewState* studio = nullptr;
    // The tuner's fire and regrowth preview (shading and grass size).
    StudioPreviewLevels studio_levels;
};

// The CPU phases of the world frame, milliseconds of the last frame.
enum class WorldPhase : uint8_t {
    StaticCaches = 0,
    WorldMesh,
    Combatants,
    Camera,
    Uniforms,
    Effects,
    Streaming,
    PaversUnderwater,
    Uploads,
    LightCull,
    Passes,
    Count
};
constexpr int kWorldPhaseCount = static_cast<int>(WorldPhase::Count);
const char* world_phase_name(WorldPhase p);

struct WorldFrameState {
    StaticSceneCaches caches;
    StaticSceneUse use;
    OceanIslandBuffer ocean_islands;  // the open ocean's islands, drawn from a buffer of their own
    SeaFloorBuffer sea_floor_buffer;  // the sea floor's coral and wrecks, drawn from a buffer of their own
    MeshBatch batch;  // holds the one copy of the asset libraries
    // The frame's kit and bone instances: seeded from the static caches,
    // filled by the builders, packed and uploaded once per frame.
    InstanceBatch kit_instances;
    BoneInstanceBatch bone_instances;
    // The warriors' still pieces: the library kept across frames, the
    // instances refilled each frame. After a failed upload the pieces go
    // back to triangles for good.
    PieceInstanceBatch piece_instances;
    bool pieces_failed = false;
    QuintainArmCache quintain_arms;  // the hub's quintain arms, rebuilt only when a yaw changes
    HubKeptPieces hub_pieces;        // the mausoleum lift and blood lever, rebuilt only when their state changes
    SeaFloorKeep sea_floor;          // the sea floor's coral and wrecks, built only when new to the frame
    CombatantPassState combatants;
    WorldSoundQueue sounds;  // the frame's world sounds, played when the frame is built
    vr::VrHapticRequests haptics;  // the frame's controller pulses, played when it is built
    WorldFxState fx;         // lights, stamps, ripples and particles
    WorldWeather weather;    // the frame's weather and wind drift
    ShipSoundState ship_sounds;
    float music_intensity = 0.0f;  // the smoothed combat intensity the music follows
    float whale_song_cooldown = 0.0f;  // seconds until a whale may sing again
    int32_t shanty_step = -1;          // the tune's step last played, -1 while nobody plays
    WorldSoundQueue shanty_sounds;     // the notes of this frame's step
    AmbientState ambient;    // embers, burning ground, dust motes and seagulls
    ExploredMarks explored;  // the generated level's chambers and passages walked through
    InstanceStreaming streaming;  // grass, pavers and underwater life around the camera
    bool templates_tried = false;  // the paver and underwater templates went up once
    UnderwaterAssetLibrary underwater_library;  // with the ranges the upload wrote back
    bool templates_ready = false;  // both template sets are in the pipeline
    std::vector<BlobCaster> blob_casters, blobs;  // the frame's casters and the chosen blob shadows
    std::vector<FireZone> fire_cells, fire_zones;  // the snapshot's burning cells and the 32 chosen
    std::vector<WakeShip> wake_ships;
    std::vector<ShipWake> wakes;
    std::vector<LadderDef> ladders;   // the arena's ladders, refilled each frame
    MegafaunaScratch megafauna;       // the sea giants of the frame (the whales for their song)
    std::vector<ShipDrawnParts> ship_parts;  // with record_sea_parts: each ship drawn this frame
    KrakenDrawnSpan kraken_span;             // with record_sea_parts: the kraken drawn this frame
    std::vector<SkeletalMountNet> mounts;  // the frame's mounts, blended between the pair
    uint64_t predicted_mount_id = 0;        // the one of them put where the prediction carries it, 0 none
    CreatureState creatures;          // mounts, pets and wildlife drawn, and the own steed's hooves
    int ladders_drawn = 0;
    int wrecks_drawn = 0;
    int megafauna_drawn = 0;
    ClientCameraState camera;
    float steward_blend = 0.0f;
    SightBlends sights;
    CameraPose pose{.eye = kStartCameraEye, .target = kStartCameraTarget};
    CameraMatrices matrices{.eye = kStartCameraEye, .target = kStartCameraTarget};
    FsParams fs{};
    float helm = 0.0f;
    uint64_t region_key = 0;
    bool local_known = false;
    Vec3 local_position{};
    // The frame's focus point: the own warrior's position once drawn, else
    // the camera's focus or target. Shadows, sky occlusion, the lights'
    // shadow slots and torch, grass, fire zones and wakes centre on it.
    Vec3 focus_point{};
    ListenerFrame listener;  // this frame's ears, for every positioned sound
    PocketSceneState pocket;  // the pocket crypt's companions this frame
    int warriors_drawn = 0;
    uint64_t world_overflow_vertices = 0, world_overflow_events = 0;
    // The frame batch's vertices once the world's own meshes are in (after
    // their cap): the world's share of the batch, the warriors and effects
    // that follow making up the rest. The QA tools tell the two apart by it.
    size_t world_vertex_count = 0;
    bool dynamic_overflow_reported = false;
    render_diag::RenderBufferWatchdog watchdog;
    std::array<float, kWorldPhaseCount> phase_ms{};
    // From the frame's start to the static caches ("Sim+NetPredict").
    float frame_to_caches_ms = 0.0f;
    // Of this frame's phases before the recorded passes, the wall time spent
    // in the driver's buffer and image writes.
    double driver_write_ms = 0.0;
    // Tests: the mesh capture also holds the effect quads and ripple bands.
    bool capture_effects = false;
    // Sums over the frames drawn, for the figures printed at exit.
    uint64_t frames = 0;
    std::array<double, kWorldPhaseCount> phase_total_ms{};
    // The static world rebuilds already given to the frame profiler.
    uint64_t scene_rebuilds_profiled = 0;
};

// For test captures: the picture's size, the camera's view-projection and
// the triangles of each warrior, projectile and barrier drawn, and of each
// burning building's flames: "TWMS", u32 width, height, 16 f32
// column-major view-projection, u32 span count, then per span u32 kind
// (DrawnSpanKind), u32 vertex count and the vertices' positions as 3 f32
// each, in the machine's byte order. A span's instanced
// bones come as the triangles of their library meshes, placed as the
// rigid-bone shader places them. A frame built with record_sea_parts then
// adds each ship's hull, oars and rig (kind ship_capture_span_kind, parts
// left empty are left out) and the roaming kraken's body and arms. The
// cave rock held for the renderer comes last, as one span of kind
// kCaptureCaveRockSpan. Before it, with the state's capture_effects set and
// when the frame has them, the effect quads it draws (kCaptureEffectQuadsSpan,
// their two triangles each) and the bands of its live ripples
// (kCaptureRippleBandsSpan, ripple_band_triangles).
constexpr uint32_t kCaptureCaveRockSpan = 256;  // beyond every DrawnSpanKind
constexpr uint32_t kCaptureKrakenBodySpan = 257, kCaptureKrakenArmsSpan = 258;
constexpr uint32_t kCaptureEffectQuadsSpan = 259, kCaptureRippleBandsSpan = 260;
// Where the water program bends the surface round each live ripple the
// frame packed within 64 m of the eye: the ring's band, its radius plus and
// minus the band's half width (but not within 0.03 m of the centre), at the
// arena's water level, as a fan of 48 quads (two triangles, 9 floats each).
constexpr int kRippleBandSegments = 48;
std::vector<float> ripple_band_triangles(const WorldFxState& fx, const Vec3& eye);
enum class ShipCapturePart : uint32_t { Hull = 0, Oars = 1, Rig = 2 };
constexpr uint32_t kCaptureShipSpan = 512;
constexpr uint32_t kCaptureShipPartKinds = 3;
// A ship part's span kind: kCaptureShipSpan + kCaptureShipPartKinds x hull class + part.
constexpr uint32_t ship_capture_span_kind(uint8_t hull_class, ShipCapturePart part) {
    return kCaptureShipSpan + kCaptureShipPartKinds * hull_class + static_cast<uint32_t>(part);
}
std::vector<uint8_t> capture_mesh_bytes(const WorldFrameState& st, int width, int height);

// "frames=N static_caches=x.xxx ... passes=x.xxx" (mean milliseconds per frame).
std::string world_frame_figures(const WorldFrameState& st);

// The render profiler's CPU phase of a world phase.
render_diag::CpuPhase profiler_phase_of(WorldPhase p);

// The CPU side: caches, batch, warriors, camera, matrices and the lit block.
void build_world_frame(WorldFrameState& st, const WorldFrameInputs& in, StaticMeshSink& sink);

// The frame's music, once a frame with a snapshot drawn: the intensity and
// flags of step_music_state handed to the sound engine, then its pump; then
// the shanty notes of a new step of the tune.
void play_frame_music(WorldFrameState& st, const WorldFrameInputs& in, SfxEngine& sfx);

// The dynamic vertices drawn: the smaller of the list and the capacity, in whole triangles.
int dynamic_draw_count(size_t listed, int capacity);
// The point-shadow proxy vertices uploaded and drawn: at most the buffer's 8192.
int point_proxy_upload_count(size_t listed);
// Whether the frame shows the island studio's preview instead of the world.
bool studio_preview_shown(const WorldFrameInputs& in);
// The ground the frame's sparks bounce off: the region's, with the latest
// building list on it, except over the studio's preview, which replaces
// the region's buildings.
SparkFloor frame_spark_floor(const WorldFrameInputs& in);
// The overflow warning, printed once in the process's life; true when it printed.
bool report_dynamic_overflow(WorldFrameState& st, size_t listed, int capacity);

// The render passes' inputs of the built frame: matrices, shadow views, the
// cached meshes' draw counts of this frame and the uniform blocks.
FrameInputs world_pass_inputs(const WorldFrameState& st, const WorldFrameInputs& in, const RenderPipeline& rp);

// The targets the frame asks for: the window's drawable, the governor's
// render scale and the tier's switches; a headset frame splits the drawable
// between the eyes, always multisamples and skips ambient occlusion.
TargetRequest world_target_request(const WorldFrameInputs& in);
// Whether the frame is drawn for both eyes: the headset began its frame and
// the targets that wrap its images are there. VR asked for alone is not
// enough: a headset that did not start leaves the frame mono.
bool world_frame_stereo(const WorldFrameInputs& in);
// The view the lights are culled for: the headset's wide eye frustum in a
// stereo frame, else the camera's own field of view and aspect.
LightCullView world_light_cull_view(const WorldFrameInputs& in, const CameraMatrices& m);

// The GPU side, first the batch's close and its uploads within the
// capacities (the frame's vertices, instances and effects)...
void upload_world_frame(WorldFrameState& st, RenderPipeline& rp);
// ...then the render targets, shadows, lights and ripples, and the render
// passes; `before_passes`, when given, builds the interface in between (the
// composite draws it). The window pass is left open.
void submit_world_frame(WorldFrameState& st, const WorldFrameInputs& in, RenderPipeline& rp,
                        render_diag::FrameRenderProfiler& profiler, PassErrorLog& log,
                        const std::function<void()>& before_passes = {});

// The render pipeline's static buffers as the caches' upload target.
class PipelineMeshSink final : public StaticMeshSink {
public:
    explicit PipelineMeshSink(RenderPipeline& rp) : rp_(rp) {}
    bool upload_static(const std::vector<GpuVertex>& v) override { return rp_.upload_world_static_mesh(v); }
    bool upload_buildings(const std::vector<GpuVertex>& v) override { return rp_.upload_world_building_mesh(v); }
    bool upload_cave(const std::vector<GpuVertex>& v) override {
        rp_.upload_cave_mesh(v);
        return rp_.cave.count == static_cast<int>(v.size());
    }
    int static_count() const override { return rp_.static_arena.count; }
    int building_count() const override { return rp_.buildings.count; }
    bool has_static_buffer() const override { return rp_.static_arena.buffer.id != 0; }
    bool has_building_buffer() const override { return rp_.buildings.buffer.id != 0; }
    bool upload_ocean_islands(const std::vector<GpuVertex>& v) override { return rp_.upload_ocean_island_mesh(v); }
    int ocean_island_count() const override { return rp_.ocean_islands.buffer.id != 0 ? rp_.ocean_islands.count : 0; }
    bool upload_sea_floor(const std::vector<GpuVertex>& v) override { return rp_.upload_sea_floor_mesh(v); }
    int sea_floor_count() const override { return rp_.sea_floor.buffer.id != 0 ? rp_.sea_floor.count : 0; }
    bool read_back(bool buildings, int count, std::vector<GpuVertex>& out) const override;

private:
    RenderPipeline& rp_;
};

}  // namespace tw
