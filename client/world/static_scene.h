// The static world scene and its caches. The ground, the fixed masonry and
// the buildings of the hub, an island or a dungeon's generated level are
// built once per key and uploaded into their own GPU buffers; each frame
// compares the keys and rebuilds only what changed. The per-frame world
// batch is told which parts come from the caches (its cache pass mode), so
// it emits only the rest.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "client/render/instance_batch.h"
#include "shared/protocol/records.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tw {

struct CaveBuildJob;
struct OceanIslandMesh;
struct ProcgenLayout;

constexpr int kKitInstanceLists = 54;

// The GPU side the caches upload into (the render pipeline in the client).
class StaticMeshSink {
public:
    virtual ~StaticMeshSink() = default;
    virtual bool upload_static(const std::vector<GpuVertex>& verts) = 0;
    virtual bool upload_buildings(const std::vector<GpuVertex>& verts) = 0;
    virtual bool upload_cave(const std::vector<GpuVertex>& verts) = 0;
    virtual int static_count() const = 0;    // vertices the static buffer holds, 0 without a buffer
    virtual int building_count() const = 0;
    virtual bool has_static_buffer() const = 0;
    virtual bool has_building_buffer() const = 0;
    // The open ocean's islands, into a buffer of their own; a sink without
    // one refuses them (the frame then copies the islands into its batch).
    virtual bool upload_ocean_islands(const std::vector<GpuVertex>&) { return false; }
    virtual int ocean_island_count() const { return 0; }  // vertices that buffer holds
    // The sea floor's coral and wrecks, into a buffer of their own; a sink
    // without one refuses them (the frame then copies them into its batch).
    virtual bool upload_sea_floor(const std::vector<GpuVertex>&) { return false; }
    virtual int sea_floor_count() const { return 0; }  // vertices that buffer holds
    // The first `count` vertices of the static (or the building) buffer read
    // back into `out`; a sink that cannot read its buffers refuses (false).
    virtual bool read_back(bool buildings, int count, std::vector<GpuVertex>& out) const {
        (void)buildings;
        (void)count;
        (void)out;
        return false;
    }
};

// What the frame knows when it checks the caches.
struct StaticSceneInputs {
    ArenaId arena = ArenaId::GraveyardHub;
    ProcgenDesc region_desc{};     // the welcomed region's descriptor
    bool in_generated_level = false;
    bool studio_preview = false;
    bool pocket_mode = false;
    bool detail = false;           // the tier profile's High-and-above flag
    int tier = 2;
    bool island_terrain = false;
    bool kit_instancing = false;
    bool bone_instancing = false;
    // The frame batch's libraries, which the bake batches point at (none:
    // nothing library-backed is baked).
    const SkeletonAssetLibrary* skeleton_library = nullptr;
    const WorldKitAssetLibrary* kit_library = nullptr;
    uint32_t building_stamp = 0;   // the building state of the drawn (or latest) snapshot
    int dynamic_capacity = 0;
    // The live buildings the building cache is built from (the drawn
    // snapshot's, else the latest received); none: no live buildings.
    const std::vector<DestructibleBuildingNet>* buildings = nullptr;
    // The generated level's layout when in one (its cave shell is built from
    // it, and the level's buildings and still geometry through it); none: no
    // cave shell yet.
    const ProcgenLayout* layout = nullptr;
    bool gates_open = false;       // the drawn snapshot's gate flag: the level's grates are gone
    bool cave_surface = false;     // the frame batch's cave_surface_active
    // The homestead's island record of the drawn snapshot (its buildings are
    // drawn from it); none when absent.
    const PersonalIslandNet* personal_island = nullptr;
    uint32_t island_stamp = 0;     // island_buildings_stamp of that record
    // The static scene's and the buildings' vertex lists kept beside their
    // buffers, for the readers of the drawn geometry (the QA tools). Cleared,
    // a list is given back once uploaded (its buffer draws it), and read
    // back from that buffer once it is wanted again.
    bool keep_vertex_copies = true;
    // This frame starts no cave build: the client's first world frame, which
    // no build could finish in time for, and whose passes on a software
    // renderer need every core the build would take. The next frame starts it.
    bool cave_start_held = false;
};

// The building state of a list of live buildings: 0 for none, else a 32-bit
// FNV-1a fold of every field of every record, so that any damage, repair,
// growth or a building added or gone gives a new value. The scorch counts in
// steps of kBuildingScorchStep: a fire's slow charring gives a new value only
// when it crosses into the next step. (No snapshot carries a building-state
// value of its own.)
uint32_t building_records_stamp(const std::vector<DestructibleBuildingNet>* buildings);
// The same for the buildings of an island record: 0 for none, else a fold
// of every field the homestead draws its buildings from, the scorch in the
// same steps.
uint32_t island_buildings_stamp(const PersonalIslandNet* island);

// A generated level's key holds its layout's own descriptor (the layout is
// generated from it, so a new depth or level gives a new key), the gate flag
// and the cave surface flag, which only a karst cavern's walls read.
struct StaticSceneKey {
    ArenaId arena = ArenaId::TempleCourtyard;
    ProcgenDesc desc{};
    bool detail = false;
    int tier = -1;
    bool island_terrain = false;
    bool kit_instancing = false;
    bool bone_instancing = false;
    bool gates_open = false;
    bool karst_cave_surface = false;
    bool operator==(const StaticSceneKey&) const = default;
};

struct BuildingKey {
    ArenaId arena = ArenaId::TempleCourtyard;
    ProcgenDesc desc{};
    uint32_t building_stamp = 0;
    bool detail = false;
    bool kit_instancing = false;
    uint32_t island_stamp = 0;
    bool operator==(const BuildingKey&) const = default;
};

struct CaveKey {
    ArenaId arena = ArenaId::TempleCourtyard;
    bool in_generated_level = false;
    ProcgenDesc desc{};
    bool layout_ready = false;  // the level's layout was there to build from
    bool operator==(const CaveKey&) const = default;
};

struct CachedMesh {
    bool valid = false;
    bool uploaded = false;
    int vertex_count = 0;
    // `vertices` given back after the upload (its buffer holds them).
    bool vertices_given_back = false;
    std::vector<GpuVertex> vertices;
    std::vector<ShadowDrawRange> shadow_ranges;
    // The kit and bone instances the bake placed (filled only with
    // instancing on; the building cache keeps no bones).
    std::array<std::vector<GpuInstanceData>, kKitInstanceLists> kit_lists;
    StaticBoneSet bone_lists;
};

struct StaticSceneCaches {
    CachedMesh scene;
    StaticSceneKey scene_key;
    CachedMesh buildings;
    BuildingKey building_key;
    bool cave_valid = false;
    CaveKey cave_key;
    std::vector<GpuVertex> cave_vertices;
    std::shared_ptr<CaveBuildJob> cave_job;  // the cave shell building off the frame thread
    uint64_t scene_rebuilds = 0, building_rebuilds = 0, total_rebuilds = 0, cave_builds = 0;
};

// What one frame's check leaves for the world build and the render phase.
struct StaticSceneUse {
    int static_draw_count = 0;
    int building_draw_count = 0;
    bool static_in_use = false;
    bool buildings_in_use = false;
    bool rebuilt = false;
    CachePassMode world_pass_mode = CachePassMode::EmitAll;
};

// The open ocean's islands drawn from a buffer of their own: uploaded once
// (again only when the buffer no longer holds them), then each frame the
// ranges drawn from the camera are chosen; nothing is copied.
struct OceanIslandBuffer {
    bool refused = false;  // the sink refused the upload: the frame copies the islands, for good
    uint64_t uploads = 0;
    // This frame: whether the islands come from the buffer, the vertices it
    // holds for them and the ranges of it drawn (empty when not in use).
    bool in_use = false;
    int draw_count = 0;
    std::vector<ShadowDrawRange> ranges;
    const OceanIslandMesh* mesh = nullptr;  // the islands' packed list, once built
};
// The sea floor's coral and wrecks near the view drawn from a buffer of
// their own: a frame whose sea floor is the one the buffer holds (the same
// records, see SeaFloorKeep) draws the held ranges and copies nothing into
// its batch; any other frame builds it into the batch, moves it out into
// `vertices` and uploads it.
struct SeaFloorBuffer {
    bool refused = false;  // the sink refused an upload: the frame copies the sea floor, for good
    uint64_t uploads = 0;
    bool held = false;     // the buffer holds `vertices`, the last frame's sea floor
    std::vector<GpuVertex> vertices;
    std::vector<ShadowDrawRange> ranges;  // within `vertices`
    // This frame: whether the sea floor comes from the buffer, the vertices
    // drawn and where in the batch it would have stood.
    bool in_use = false;
    int draw_count = 0;
    size_t batch_at = 0;
};
// `open_ocean`: the frame builds the open ocean's world. Builds the islands
// on first use from `kits`, uploads them when the sink does not hold them
// and gives the frame their seven ranges.
void update_ocean_island_buffer(OceanIslandBuffer& s, bool open_ocean, const WorldKitAssetLibrary& kits,
                                StaticMeshSink& sink);
// The islands' vertices one of the frame's ranges draws, within the packed
// list (empty when not in use), for the readers of the frame's geometry.
std::span<const GpuVertex> ocean_island_run(const OceanIslandBuffer& s, const ShadowDrawRange& r);

// The hub's fixed descriptor.
constexpr ProcgenDesc kHubDescriptor{0, 1, 0, 0, 0, 0};

// The arenas whose generated level has its still geometry in the static
// scene (and its buildings, none, in the building cache), so the frame
// builds only the level's moving pieces: the four dungeon arenas, whose
// levels carry no arena furniture of their own.
bool level_scene_arena(ArenaId arena);

// Checks every cache against its key, rebuilds and uploads what changed.
StaticSceneUse update_static_caches(StaticSceneCaches& caches, const StaticSceneInputs& in, StaticMeshSink& sink);
// The vertex lists given back after their upload read back from their
// buffers (for a reader of the drawn geometry that comes between frames).
void restore_static_vertex_copies(StaticSceneCaches& caches, const StaticMeshSink& sink);

// A bake batch for one cache: the frame batch's settings and libraries, the
// instance sinks attached as the instancing switches allow (the building
// cache takes kits only).
MeshBatch static_bake_batch(const StaticSceneInputs& in, CachePassMode mode, InstanceBatch& kits,
                            BoneInstanceBatch& bones);

// The frame's instances start from the caches in use: both batches are
// emptied, the static scene's kit lists are copied in (with kit instancing)
// and its bones seed the bone batch (with bone instancing); the building
// cache's kits are appended.
void seed_frame_instances(const StaticSceneCaches& caches, const StaticSceneUse& use, const StaticSceneInputs& in,
                          InstanceBatch& kits, BoneInstanceBatch& bones);

// The world part of the frame batch may hold at most this many vertices
// (whole triangles), leaving the rest of the dynamic capacity for the phases
// that follow; -1 when the capacity is too small for a cap.
constexpr int kReservedDynamicVertices = 131072;
constexpr int kMinCappedDynamicCapacity = 163841;
int world_vertex_cap(int dynamic_capacity);
// Cuts the batch's vertices to the cap, trimming its ranges; returns the
// vertices cut (0 when within the cap).
int apply_world_vertex_cap(MeshBatch& batch, int dynamic_capacity);

// The graveyard hub's stone shaft, part of its static scene: three courses
// of four rough-block walls around (−72, −9.5) and a base slab, thirteen
// unrotated stones (moss 0.35, material band 44; the slab's moss 0.4).
constexpr Vec3 kShaftCentre{-72.0f, 0.0f, -9.5f};
constexpr float kShaftWallOffset = 1.82f;
constexpr float kShaftCourseHeights[3] = {31.3333f, 32.4f, 33.4667f};
constexpr float kShaftSlabY = 30.52f;
constexpr uint32_t kShaftXWallSeed = 9200, kShaftZWallSeed = 9220, kShaftSlabSeed = 9250;
constexpr float kShaftMoss = 0.35f, kShaftSlabMoss = 0.4f, kShaftBand = 44.0f;
constexpr int kShaftStones = 13;
void add_graveyard_hub_stone_shaft(MeshBatch& b);

}  // namespace tw
