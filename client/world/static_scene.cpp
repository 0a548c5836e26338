// The static world scene and its caches (see static_scene.h).
#include "client/world/static_scene.h"

#include "client/mesh/underground/crypt_rooms.h"
#include "client/mesh/land/ocean_islands.h"
#include "client/mesh/underground/procgen_dungeon_mesh.h"
#include "client/world/cave_build.h"
#include "client/world/world_set_pieces.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/structure_records.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tw {
namespace {

// Outside a generated level: the island and every arena the hub's builder
// draws (the hub, and the arenas shown as its scene).
bool static_scene_arena(ArenaId a) { return a == ArenaId::BiomeIsland || hub_scene_arena(a); }

// Decides on the building cache by arena alone. update_buildings also accepts whatever level_scene
// accepts, so an arena not named here still gets the cache inside a level whose layout is present.
bool building_arena(ArenaId a) {
    return a == ArenaId::BiomeIsland || a == ArenaId::GuildFortress || a == ArenaId::PersonalIsland ||
           hub_scene_arena(a);
}

// A generated level whose still geometry the static scene holds.
bool level_scene(const StaticSceneInputs& in) {
    // Until the layout has arrived this is false, and update_scene then leaves the static cache
    // out of the frame.
    return in.in_generated_level && in.layout != nullptr && level_scene_arena(in.arena);
}

}  // namespace

bool level_scene_arena(ArenaId arena) { return dungeon_room_arena(arena); }

// The batch keeps pointers to kits and bones, so both must outlive its use. The caller reads the
// instances from them afterwards, not from the batch.
MeshBatch static_bake_batch(const StaticSceneInputs& in, CachePassMode mode, InstanceBatch& kits,
                            BoneInstanceBatch& bones) {
    MeshBatch b;
    b.skeleton_library = in.skeleton_library;
    b.kit_library = in.kit_library;
    if (in.kit_instancing) b.instance_batch = &kits;
    // Bones are collected in the scene pass only. seed_frame_instances relies on this: it takes
    // bones from the scene cache and none from the buildings.
    if (in.bone_instancing && mode == CachePassMode::BuildStaticScene) b.bone_instance_batch = &bones;
    b.record_shadow_ranges = 1;
    b.high_detail = in.detail;
    b.detail_tier = in.tier;
    // A negative capacity becomes 0 before the cast, which would otherwise make it a huge budget.
    b.vertex_budget = static_cast<uint64_t>(std::max(in.dynamic_capacity, 0));
    b.cache_pass_mode = mode;
    b.destructible_buildings = in.buildings;
    if (in.arena == ArenaId::BiomeIsland) {
        // The descriptor's palette byte names the biome.
        b.island_biome = static_cast<IslandBiome>(in.region_desc.palette % kRegionBiomeCount);
        b.island_seed = in.region_desc.seed;
    }
    return b;
}

// Starts the frame's instance lists with those baked into the caches in use, before anything that
// moves is added. The cached lists were taken from an InstanceBatch's per_kit, so index k means
// the same kit on both sides.
void seed_frame_instances(const StaticSceneCaches& c, const StaticSceneUse& use, const StaticSceneInputs& in,
                          InstanceBatch& kits, BoneInstanceBatch& bones) {
    static const StaticBoneSet kNoBones;
    kits.clear();
    if (use.static_in_use && in.kit_instancing)
        for (size_t k = 0; k < kits.per_kit.size(); ++k)
            kits.per_kit[k].assign(c.scene.kit_lists[k].begin(), c.scene.kit_lists[k].end());
    // Runs in either case: with no static cache in use the bones are seeded from the empty set.
    // kNoBones is static, so a reference to it stays valid after the return.
    bones.seed_from_static(use.static_in_use && in.bone_instancing ? c.scene.bone_lists : kNoBones);
    if (use.buildings_in_use && in.kit_instancing)
        for (size_t k = 0; k < kits.per_kit.size(); ++k)
            kits.per_kit[k].insert(kits.per_kit[k].end(), c.buildings.kit_lists[k].begin(), c.buildings.kit_lists[k].end());
}

namespace {

// A 64-bit FNV-1a fold of 32-bit words, folded to 32 bits at the end; 0
// stays "none".
struct StampFold {
    // The offset and prime of 64-bit FNV-1a. Whole words are mixed in, not bytes, so the results
    // differ from a bytewise FNV of the same data.
    static constexpr uint64_t kOffset = 0xCBF29CE484222325ull, kPrime = 0x100000001B3ull;
    uint64_t h = kOffset;
    void mix(uint32_t word) {
        h ^= word;
        h *= kPrime;
    }
    // Mixes the bit pattern, not the value: 0.0 and -0.0 give different stamps, and a NaN with
    // unchanged bits gives the same one again.
    void mix(float f) {
        uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        mix(u);
    }
    uint32_t result() const {
        // The upper half is folded into the lower so that both count. A result of 0 becomes 1, as
        // 0 is what the stamp functions return for nothing to draw.
        const uint32_t folded = static_cast<uint32_t>(h ^ (h >> 32));
        return folded != 0 ? folded : 1u;
    }
};

// A burning building's scorch rises ten times a second: the baked buildings
// follow it a step at a time (the server's bodies do the same), so a fire
// rebuilds them a few times over its course, not at every rise.
uint32_t baked_scorch_step(uint8_t scorch) { return scorch / kBuildingScorchStep; }

}  // namespace

// The stamp is part of the building key, so a change in a mixed field rebuilds the baked
// buildings, while a change in a field left out of it goes unnoticed. The order of the list counts
// too. Null gives 0, but an island without buildings gives a nonzero stamp.
uint32_t island_buildings_stamp(const PersonalIslandNet* island) {
    if (island == nullptr) return 0;
    StampFold f;
    f.mix(static_cast<uint32_t>(island->buildings.size()));
    for (const IslandBuildingNet& b : island->buildings) {
        f.mix(b.id | static_cast<uint32_t>(b.kind) << 16 | static_cast<uint32_t>(b.material) << 24);
        // layout_fraction is read as the scorch here. It is divided by kBuildingScorchStep, so a
        // rise within one step leaves the stamp as it was.
        f.mix(b.construction_stage | static_cast<uint32_t>(b.destructible_byte) << 8 |
              baked_scorch_step(b.layout_fraction) << 16);
        for (float v : {b.position.x, b.position.y, b.position.z, b.half_extents.x, b.half_extents.y,
                        b.half_extents.z, b.yaw})
            f.mix(v);
        f.mix(b.destructible_value);
        f.mix(b.destructible_word | static_cast<uint32_t>(b.hit_points) << 16);
    }
    return f.result();
}

uint32_t building_records_stamp(const std::vector<DestructibleBuildingNet>* buildings) {
    // A null list and an empty one are the same here, unlike in island_buildings_stamp: both give
    // 0.
    if (buildings == nullptr || buildings->empty()) return 0;
    StampFold f;
    // The float loop below names its variable f, which hides the fold of the same name; the lambda
    // still reaches the fold.
    const auto mix = [&f](uint32_t word) { f.mix(word); };
    const auto bits = [](float v) {
        uint32_t u = 0;
        std::memcpy(&u, &v, sizeof u);
        return u;
    };
    mix(static_cast<uint32_t>(buildings->size()));
    for (const DestructibleBuildingNet& b : *buildings) {
        mix(b.id | static_cast<uint32_t>(b.spec_kind) << 16 | static_cast<uint32_t>(b.kind) << 24);
        mix(b.material | static_cast<uint32_t>(b.flags) << 8 | static_cast<uint32_t>(b.destructible_byte) << 16 |
            baked_scorch_step(b.layout_fraction) << 24);
        for (float f : {b.position.x, b.position.y, b.position.z, b.half_extents.x, b.half_extents.y,
                        b.half_extents.z, b.yaw})
            mix(bits(f));
        mix(b.destructible_value);
        mix(b.destructible_word | static_cast<uint32_t>(b.hit_points) << 16);
    }
    return f.result();  // 0 stays "no buildings"
}

void add_graveyard_hub_stone_shaft(MeshBatch& b) {
    using procgen::MasonryStoneKind;
    const Vec3 wall_tint{0.22f, 0.22f, 0.25f};
    // Half sizes of a wall stone: x_half is thin in x and long in z, z_half the other way round. A
    // course is thus about 1.107 m high, which kShaftCourseHeights has to match.
    const Vec3 x_half{0.22f, 0.5533f, 1.82f}, z_half{1.82f, 0.5533f, 0.22f};
    const auto at = [](float x, float y, float z) {
        Transform t;
        t.pos = {x, y, z};
        return t;
    };
    // The two pairs of walls count their seeds separately, two apart: the first course takes +0
    // and +2, the second +4 and +6. Reordering the loops would hand the seeds to other stones.
    uint32_t x_seed = kShaftXWallSeed, z_seed = kShaftZWallSeed;
    for (float y : kShaftCourseHeights) {
        for (float x : {kShaftCentre.x - kShaftWallOffset, kShaftCentre.x + kShaftWallOffset}) {
            b.add_masonry_stone(MasonryStoneKind::RoughBlock, at(x, y, kShaftCentre.z), x_half, wall_tint, x_seed,
                                kShaftMoss, kShaftBand);
            x_seed += 2;
        }
        for (float z : {kShaftCentre.z - kShaftWallOffset, kShaftCentre.z + kShaftWallOffset}) {
            b.add_masonry_stone(MasonryStoneKind::RoughBlock, at(kShaftCentre.x, y, z), z_half, wall_tint, z_seed,
                                kShaftMoss, kShaftBand);
            z_seed += 2;
        }
    }
    // The slab closes the shaft with a tint 0.85 times that of the walls: 0.22 becomes 0.187 and
    // 0.25 becomes 0.2125.
    b.add_masonry_stone(MasonryStoneKind::RoughBlock, at(kShaftCentre.x, kShaftSlabY, kShaftCentre.z),
                        {2.07f, 0.24f, 2.07f}, {0.187f, 0.187f, 0.2125f}, kShaftSlabSeed, kShaftSlabMoss, kShaftBand);
}

namespace {

// A generated level through its own builder, under the pass's filter: its
// building pieces (the fortress's and the homestead's buildings; the gate
// and portal flags change none, so they are left off), or a dungeon's still
// geometry (the open gates take its grates out).
void add_level_for_pass(MeshBatch& b, const StaticSceneInputs& in) {
    b.personal_island = in.personal_island;
    b.cave_surface_active = in.cave_surface;
    b.filter_mode = static_cast<uint8_t>(filter_for_cache_pass(b.cache_pass_mode));
    // Dereferences the layout without a test; rebuild comes here only after checking it for null.
    if (b.cache_pass_mode == CachePassMode::BuildStaticScene) add_procgen_dungeon_still(b, *in.layout, in.arena, in.gates_open);
    else b.add_procgen_dungeon(*in.layout, in.arena, 0.0f, false, false);
    // Puts the batch back as it was, so that anything added later goes in unfiltered and no
    // pointer to the caller's island stays behind.
    b.filter_mode = static_cast<uint8_t>(MeshFilterMode::All);
    b.cave_surface_active = false;
    b.personal_island = nullptr;
}

// Builds one cache's geometry in a temporary batch, uploads it and keeps it.
void rebuild(CachedMesh& cache, const StaticSceneInputs& in, CachePassMode mode,
             StaticMeshSink& sink) {
    // Declared ahead of the batch that points to them, so they are destroyed after it.
    InstanceBatch kits;
    BoneInstanceBatch bones;
    MeshBatch b = static_bake_batch(in, mode, kits, bones);
    const bool scene = mode == CachePassMode::BuildStaticScene;
    if (in.arena == ArenaId::BiomeIsland) add_island_ground_for_pass(b, {}, 0.0f);
    else if (in.arena == ArenaId::GraveyardHub) add_graveyard_hub_for_pass(b, {}, 0.0f);
    else if (in.in_generated_level && in.layout != nullptr) add_level_for_pass(b, in);
    else add_arena_courtyard_for_pass(b, in.arena, 0.0f, false, {});  // a level without its layout: the hub's scene
    // Closes the open shadow range, which keeps the shaft below in a range of its own. The second
    // flush does the same for the shaft before the ranges are moved out.
    b.flush_shadow_range(false, false);
    if (scene && in.arena == ArenaId::GraveyardHub) {
        add_graveyard_hub_stone_shaft(b);
        b.flush_shadow_range(false, false);
    }
    const bool uploaded = scene ? sink.upload_static(b.vertices) : sink.upload_buildings(b.vertices);
    // valid means built, uploaded means the buffer holds it. A refused upload leaves the cache
    // valid with a count of 0 and its vertices in memory, and isn't repeated until the key
    // changes.
    cache.valid = true;
    cache.uploaded = uploaded;
    cache.vertex_count = uploaded ? (scene ? sink.static_count() : sink.building_count()) : 0;
    cache.vertices = std::move(b.vertices);
    cache.vertices_given_back = uploaded && !in.keep_vertex_copies;
    // Assigning a new vector releases the memory; clear() would keep the capacity allocated.
    if (cache.vertices_given_back) cache.vertices = std::vector<GpuVertex>{};  // its buffer draws it
    cache.shadow_ranges = std::move(b.shadow_ranges);
    cache.kit_lists = std::move(kits.per_kit);
    cache.bone_lists = std::move(bones.lists);
}

// The cave mesh: a karst cavern's, or the hub's cavern shell, built off the
// frame thread; anything else clears it. While the build runs the cave buffer
// is empty and the frame goes on. The key is stored once the upload went through, so a
// refused upload is tried again next frame.
void update_cave(StaticSceneCaches& c, const StaticSceneInputs& in, StaticMeshSink& sink) {
    // The layout must belong to the current region. One left over from the last region doesn't
    // count as ready.
    const bool ready = in.layout != nullptr && in.layout->desc == in.region_desc;
    // The hub's cavern is one shell whatever the region's descriptor says.
    const bool hub = !in.in_generated_level && !in.pocket_mode && in.arena == ArenaId::GraveyardHub;
    // The last field lets a late layout start the build. Entering a cavern before its layout
    // arrives stores an empty cave under a key with false; once the layout is there the field
    // turns true, the keys differ and the work begins.
    const CaveKey key{in.arena, in.in_generated_level, hub ? kHubDescriptor : in.region_desc, hub || ready};
    if (c.cave_valid && c.cave_key == key) return;
    const bool level = in.in_generated_level && ready && frame_builds_cave(in.region_desc);
    if (hub || level) {
        // A running job is kept only if it builds the place wanted now. For the hub the kind is
        // enough, as its shell doesn't depend on a descriptor.
        const bool same = c.cave_job && c.cave_job->hub == hub && (hub || c.cave_job->desc == in.region_desc);
        if (!same) {
            // A held start leaves no job: the next frame starts one.
            c.cave_job = in.cave_start_held ? nullptr : hub ? start_hub_cave_build() : start_cave_build(*in.layout);
            c.cave_vertices.clear();
            sink.upload_cave(c.cave_vertices);  // the last place's rock goes now
            c.cave_valid = false;
        }
        // The acquire load keeps the read of the job's vertices behind the builder's setting of
        // done. Until then the function returns each frame with the cave not valid.
        if (!c.cave_job || !c.cave_job->done.load(std::memory_order_acquire)) return;
        // Copied, not moved: if the upload is refused the job stays, and the next frame takes the
        // vertices from it again.
        c.cave_vertices = c.cave_job->vertices;
    } else {
        c.cave_job.reset();
        c.cave_vertices.clear();
    }
    if (!sink.upload_cave(c.cave_vertices)) return;
    c.cave_job.reset();
    c.cave_key = key;
    c.cave_valid = true;
    // Also counts the times an empty cave was stored, not only finished builds.
    ++c.cave_builds;
}

// Gathers what the baked scene depends on. An input that changes the bake but isn't in the key
// would leave old geometry on screen. The hub uses a fixed descriptor, so a change of region
// doesn't rebuild it.
StaticSceneKey scene_key(const StaticSceneInputs& in) {
    StaticSceneKey key{in.arena,          in.arena == ArenaId::GraveyardHub ? kHubDescriptor : in.region_desc,
                       in.detail,         in.tier,
                       in.island_terrain, in.kit_instancing,
                       in.bone_instancing};
    if (in.in_generated_level && in.layout != nullptr) {
        // The level is built from the layout, so the key takes the layout's descriptor;
        // region_desc may already name another place.
        key.desc = in.layout->desc;
        key.gates_open = in.gates_open;
        // Counted for karst levels only, so that switching the cave surface elsewhere causes no
        // rebuild.
        key.karst_cave_surface = in.cave_surface && in.layout->desc.kind == kDungeonLayoutKarst;
    }
    return key;
}

void update_scene(StaticSceneCaches& c, const StaticSceneInputs& in, StaticMeshSink& sink, StaticSceneUse& use) {
    // The early returns leave use at its defaults and the cache untouched. Coming back with the
    // same key therefore needs no rebuild.
    if (in.studio_preview || in.pocket_mode) return;
    if (in.in_generated_level ? !level_scene(in) : !static_scene_arena(in.arena)) return;
    const StaticSceneKey key = scene_key(in);
    if (!c.scene.valid || !(c.scene_key == key)) {
        rebuild(c.scene, in, CachePassMode::BuildStaticScene, sink);
        c.scene_key = key;
        ++c.scene_rebuilds;
        ++c.total_rebuilds;
        use.rebuilt = true;
    }
    if (c.scene.uploaded && sink.has_static_buffer()) {
        use.static_draw_count = std::max(c.scene.vertex_count, 0);
        // A scene with no vertices counts as not in use, so its instance lists aren't seeded
        // either.
        use.static_in_use = use.static_draw_count >= 1;
    }
}

void update_buildings(StaticSceneCaches& c, const StaticSceneInputs& in, StaticMeshSink& sink, StaticSceneUse& use) {
    if (in.studio_preview || in.pocket_mode || !(building_arena(in.arena) || level_scene(in))) return;
    // Outside the island and the levels a fixed descriptor goes into the key, so a change of
    // region alone rebuilds nothing.
    const bool own_desc = in.arena == ArenaId::BiomeIsland || in.in_generated_level;
    const BuildingKey key{in.arena,  own_desc ? in.region_desc : kHubDescriptor, in.building_stamp, in.detail,
                          in.kit_instancing, in.island_stamp};
    if (!c.buildings.valid || !(c.building_key == key)) {
        rebuild(c.buildings, in, CachePassMode::BuildBuildings, sink);
        c.building_key = key;
        ++c.building_rebuilds;
        ++c.total_rebuilds;
        use.rebuilt = true;
    }
    if (!c.buildings.uploaded) return;
    use.building_draw_count = c.buildings.vertex_count;
    // Unlike the scene, an uploaded building cache is in use even with 0 vertices, since its
    // buildings may consist of kit instances alone. It is withdrawn only when there are vertices
    // to draw and no buffer holds them.
    use.buildings_in_use = true;
    if (use.building_draw_count != 0 && !sink.has_building_buffer()) {
        use.building_draw_count = 0;
        use.buildings_in_use = false;
    }
}

}  // namespace

void restore_static_vertex_copies(StaticSceneCaches& c, const StaticMeshSink& sink) {
    for (CachedMesh* m : {&c.scene, &c.buildings}) {
        if (!m->vertices_given_back) continue;
        const bool buildings = m == &c.buildings;
        // A count that differs from the cache's means that the buffer now holds something else, so
        // nothing is read back.
        const int held = buildings ? sink.building_count() : sink.static_count();
        // The buffer still holds this cache's vertices: read them back.
        if (!m->uploaded || held != m->vertex_count || !sink.read_back(buildings, held, m->vertices)) continue;
        // Cleared only after a successful read, so a failed one is tried again at the next call.
        m->vertices_given_back = false;
    }
}

StaticSceneUse update_static_caches(StaticSceneCaches& c, const StaticSceneInputs& in, StaticMeshSink& sink) {
    StaticSceneUse use;
    if (!in.studio_preview) update_cave(c, in, sink);
    update_scene(c, in, sink, use);
    update_buildings(c, in, sink, use);
    // Serves caches baked while copies weren't wanted; a rebuild with keep_vertex_copies set gives
    // nothing back in the first place.
    if (in.keep_vertex_copies) restore_static_vertex_copies(c, sink);
    if (use.buildings_in_use)
        use.world_pass_mode = use.static_in_use ? CachePassMode::StaticAndBuildingsCached : CachePassMode::BuildingsCached;
    return use;
}

int world_vertex_cap(int capacity) {
    // -1 stands for no cap, which apply_world_vertex_cap tells apart from a cap of 0.
    if (capacity < kMinCappedDynamicCapacity) return -1;
    // The integer division rounds down to whole triangles: 1000 vertices left after the reserve
    // give a cap of 999.
    return 3 * ((capacity - kReservedDynamicVertices) / 3);
}

int apply_world_vertex_cap(MeshBatch& batch, int capacity) {
    const int cap = world_vertex_cap(capacity);
    const int n = static_cast<int>(batch.vertices.size());
    if (cap < 0 || n <= cap) return 0;
    // Must come before the cut: the open range joins the list first and is then trimmed like the
    // others.
    batch.flush_shadow_range(false, false);
    // The open range restarts at the cut, with no bounds yet.
    batch.vertices.resize(static_cast<size_t>(cap));
    batch.open_range_first = cap;
    batch.open_min = kOpenBoundsMin;
    batch.open_max = kOpenBoundsMax;
    auto& r = batch.shadow_ranges;
    // Removing the ranges that start at or past the cut keeps cap - first_vertex positive in the
    // next line. With a cap of 999, a range of 300 from 900 shrinks to 99 and one from 1200 goes.
    r.erase(std::remove_if(r.begin(), r.end(), [cap](const ShadowDrawRange& d) { return d.first_vertex >= cap; }), r.end());
    for (ShadowDrawRange& d : r) d.vertex_count = std::min(d.vertex_count, cap - d.first_vertex);
    return n - cap;
}

void update_ocean_island_buffer(OceanIslandBuffer& s, bool open_ocean, const WorldKitAssetLibrary& kits,
                                StaticMeshSink& sink) {
    // Reset first, so that each early return below means nothing is drawn this frame.
    s.in_use = false;
    s.draw_count = 0;
    s.ranges.clear();
    // refused is not cleared here: after one refusal this buffer isn't tried again.
    if (!open_ocean || s.refused) return;
    // The mesh is looked up once and not owned here; later calls ignore kits.
    if (s.mesh == nullptr) s.mesh = &ocean_island_mesh(kits);
    const std::vector<GpuVertex>& v = s.mesh->vertices;
    if (v.empty()) return;
    // The sink's count shows whether the vertices are still in place. A buffer that was lost or
    // replaced reports another count and is filled again.
    if (sink.ocean_island_count() != static_cast<int>(v.size())) {
        ++s.uploads;
        // An upload that reports success but leaves a different count is treated as refused too.
        s.refused = !sink.upload_ocean_islands(v) || sink.ocean_island_count() != static_cast<int>(v.size());
        if (s.refused) return;
    }
    s.in_use = true;
    s.draw_count = static_cast<int>(v.size());
    ocean_island_draw_ranges(*s.mesh, s.ranges);
}

// Returns a view into the mesh, not a copy, valid only as long as the mesh's vertices stay put.
std::span<const GpuVertex> ocean_island_run(const OceanIslandBuffer& s, const ShadowDrawRange& r) {
    if (!s.in_use || s.mesh == nullptr) return {};
    const std::vector<GpuVertex>& v = s.mesh->vertices;
    const size_t first = static_cast<size_t>(std::max(r.first_vertex, 0));
    if (first >= v.size()) return {};
    // The test above guarantees first < size, so the subtraction can't wrap. Of 300 vertices, a
    // range of 90 from 240 yields 60.
    const size_t n = std::min(static_cast<size_t>(std::max(r.vertex_count, 0)), v.size() - first);
    return {v.data() + first, n};
}

}  // namespace tw
