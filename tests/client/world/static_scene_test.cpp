// The static caches: rebuilt only when their keys change, the cave retried
// after a refused upload, and the world part of the frame batch capped.
#include "client/world/static_scene.h"
#include "client/world/world_buildings.h"
#include "client/world/world_set_pieces.h"
#include "client/mesh/underground/procgen_dungeon_mesh.h"
#include "shared/collision/procgen_layout.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/land/ocean_islands.h"
#include "shared/collision/arena_static_boxes.h"
#include "client/mesh/underground/pirates_cove.h"
#include "client/world/cave_build.h"
#include "shared/collision/karst_cavern.h"
#include "client/mesh/land/biome_island_mesh.h"
#include "client/mesh/buildings/graveyard_hub_mesh.h"
#include "shared/collision/hub_landmarks.h"
#include "client/world/client_camera.h"
#include "shared/world/great_isle.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/protocol/snapshot_island.h"

#include "shared/collision/hub_landmarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

namespace tw {
namespace {

// The cave builds this binary's tests start (the hub's shell among them) end
// before the program does: they read tables its exit tears down.
class CaveBuildsJoined final : public ::testing::Environment {
public:
    void TearDown() override {
        g_cave_build_hold_for_test = false;
        wait_for_cave_builds();
    }
};
::testing::Environment* const kCaveBuildsJoined = ::testing::AddGlobalTestEnvironment(new CaveBuildsJoined);

// While a cave build is held, a frame that waited for it would never end:
// a frame under this limit did not wait (the one that starts the build
// copies the level's layout and starts a thread, slow under the sanitizer
// on a loaded machine).
constexpr std::chrono::milliseconds kHeldFrameLimit{2000};

// A pipeline stand-in that counts uploads and can refuse them.
class CountingSink final : public StaticMeshSink {
public:
    bool upload_static(const std::vector<GpuVertex>& v) override {
        ++static_uploads;
        if (refuse) return false;
        static_n = static_cast<int>(v.size());
        return true;
    }
    bool upload_buildings(const std::vector<GpuVertex>& v) override {
        ++building_uploads;
        if (refuse) return false;
        building_n = static_cast<int>(v.size());
        return true;
    }
    bool upload_cave(const std::vector<GpuVertex>& v) override {
        ++cave_uploads;
        if (!refuse) cave_n = static_cast<int>(v.size());
        return !refuse;
    }
    int static_count() const override { return static_n; }
    int building_count() const override { return building_n; }
    bool has_static_buffer() const override { return true; }
    bool has_building_buffer() const override { return true; }
    bool upload_ocean_islands(const std::vector<GpuVertex>& v) override {
        ++island_uploads;
        if (refuse) return false;
        island_n = static_cast<int>(v.size());
        return true;
    }
    int ocean_island_count() const override { return island_n; }
    int static_uploads = 0, building_uploads = 0, cave_uploads = 0, static_n = 0, building_n = 0, cave_n = 0;
    int island_uploads = 0, island_n = 0;
    bool refuse = false;
};

// Two live timber buildings of the hub, whole: a fixed-hub piece and a
// generic one.
DestructibleBuildingNet hub_building(uint16_t id, uint8_t kind, Vec3 at) {
    DestructibleBuildingNet b;
    b.id = id;
    b.kind = kind;
    b.spec_kind = 1;
    b.position = at;
    b.half_extents = {3.0f, 2.0f, 2.6f};
    b.destructible_value = 0xFFFFFFFFu;
    b.destructible_word = 1000;
    b.destructible_byte = 255;
    b.hit_points = 1000;
    return b;
}
const std::vector<DestructibleBuildingNet> kHubLiveBuildings = {hub_building(1, 241, {-19.5f, 0.8f, 58.0f}),
                                                                hub_building(2, 244, {-44.6f, 0.8f, 45.4f})};

// A collider drawn as it stands: one plain box in its own colours.
std::vector<GpuVertex> collider_as_plain_box(const ArenaBox& box) {
    MeshBatch b;
    b.add_box(Transform{box.center, box.rotation}, box.half_extents, box.color, false, kPlainMaterial);
    return std::move(b.vertices);
}

StaticSceneInputs hub() {
    StaticSceneInputs in;
    in.arena = ArenaId::GraveyardHub;
    in.tier = 2;
    in.detail = true;
    in.buildings = &kHubLiveBuildings;
    in.building_stamp = building_records_stamp(in.buildings);
    return in;
}

TEST(StaticScene, WalkingNeverRebuildsAndATierChangeRebuildsBothOnce) {
    StaticSceneCaches c;
    CountingSink sink;
    StaticSceneUse u = update_static_caches(c, hub(), sink);
    EXPECT_TRUE(u.rebuilt);
    EXPECT_TRUE(u.static_in_use);
    EXPECT_TRUE(u.buildings_in_use);
    EXPECT_GT(u.static_draw_count, 1000);  // terrain and masonry
    EXPECT_GT(u.building_draw_count, 0);
    EXPECT_EQ(u.world_pass_mode, CachePassMode::StaticAndBuildingsCached);
    // Frames of walking: the keys match, nothing is built again.
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(update_static_caches(c, hub(), sink).rebuilt);
    EXPECT_EQ(sink.static_uploads, 1);
    EXPECT_EQ(sink.building_uploads, 1);
    StaticSceneInputs low = hub();
    low.tier = 1;
    low.detail = false;
    update_static_caches(c, low, sink);
    update_static_caches(c, low, sink);
    EXPECT_EQ(sink.static_uploads, 2);
    EXPECT_EQ(sink.building_uploads, 2);
    EXPECT_EQ(c.total_rebuilds, 4u);
}

// A pipeline stand-in that holds what it was given and reads it back
// (unless told to refuse).
class HoldingSink final : public StaticMeshSink {
public:
    bool upload_static(const std::vector<GpuVertex>& v) override {
        statics = v;
        return true;
    }
    bool upload_buildings(const std::vector<GpuVertex>& v) override {
        buildings = v;
        return true;
    }
    bool upload_cave(const std::vector<GpuVertex>&) override { return true; }
    int static_count() const override { return static_cast<int>(statics.size()); }
    int building_count() const override { return static_cast<int>(buildings.size()); }
    bool has_static_buffer() const override { return true; }
    bool has_building_buffer() const override { return true; }
    bool read_back(bool b, int count, std::vector<GpuVertex>& out) const override {
        ++reads;
        const std::vector<GpuVertex>& held = b ? buildings : statics;
        if (refuse_reads || count > static_cast<int>(held.size())) return false;
        out.assign(held.begin(), held.begin() + count);
        return true;
    }
    std::vector<GpuVertex> statics, buildings;
    bool refuse_reads = false;
    mutable int reads = 0;
};

bool same_vertices(const std::vector<GpuVertex>& a, const std::vector<GpuVertex>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(GpuVertex)) == 0;
}

// Without a reader of the drawn geometry the scene's and the buildings'
// vertex lists are given back once their buffers hold them (they still
// draw, by their counts); once one is wanted they are read back from the
// buffers, the same bytes, without a rebuild. A buffer that no longer holds
// a cache's vertices, or a sink that cannot read, leaves the list empty.
TEST(StaticScene, TheVertexListsLiveInTheirBuffersUnlessTheDrawnGeometryIsRead) {
    StaticSceneCaches kept;
    HoldingSink kept_sink;
    update_static_caches(kept, hub(), kept_sink);
    StaticSceneInputs lean = hub();
    lean.keep_vertex_copies = false;
    StaticSceneCaches c;
    HoldingSink sink;
    const StaticSceneUse u = update_static_caches(c, lean, sink);
    EXPECT_TRUE(u.static_in_use);
    EXPECT_TRUE(u.buildings_in_use);
    EXPECT_EQ(u.static_draw_count, static_cast<int>(kept.scene.vertices.size()));
    for (const CachedMesh* m : {&c.scene, &c.buildings}) {
        EXPECT_TRUE(m->vertices_given_back);
        EXPECT_TRUE(m->vertices.empty());
        EXPECT_EQ(m->vertices.capacity(), 0u);
        EXPECT_GT(m->vertex_count, 0);
    }
    EXPECT_TRUE(same_vertices(sink.statics, kept.scene.vertices));
    // A sink that cannot read leaves them given back.
    sink.refuse_reads = true;
    restore_static_vertex_copies(c, sink);
    EXPECT_TRUE(c.scene.vertices.empty());
    EXPECT_TRUE(c.scene.vertices_given_back);
    sink.refuse_reads = false;
    // Wanted again: read back by the next frame's check, no rebuild.
    update_static_caches(c, hub(), sink);
    EXPECT_EQ(c.total_rebuilds, 2u);
    EXPECT_FALSE(c.scene.vertices_given_back);
    EXPECT_FALSE(c.buildings.vertices_given_back);
    EXPECT_TRUE(same_vertices(c.scene.vertices, kept.scene.vertices));
    EXPECT_TRUE(same_vertices(c.buildings.vertices, kept.buildings.vertices));
    const int reads = sink.reads;
    update_static_caches(c, hub(), sink);
    EXPECT_EQ(sink.reads, reads);  // read once
    // A buffer holding something else is not read.
    StaticSceneCaches stale;
    update_static_caches(stale, lean, sink);
    sink.statics.resize(3);
    restore_static_vertex_copies(stale, sink);
    EXPECT_TRUE(stale.scene.vertices.empty());
    EXPECT_FALSE(stale.buildings.vertices.empty());
}

TEST(StaticScene, ANewBuildingStampRebuildsOnlyTheBuildings) {
    StaticSceneCaches c;
    CountingSink sink;
    update_static_caches(c, hub(), sink);
    StaticSceneInputs damaged = hub();
    damaged.building_stamp = 7;
    update_static_caches(c, damaged, sink);
    EXPECT_EQ(sink.static_uploads, 1);
    EXPECT_EQ(sink.building_uploads, 2);
    EXPECT_EQ(c.scene_rebuilds, 1u);
    EXPECT_EQ(c.building_rebuilds, 2u);
}

// The buildings come from the live records (the port town's three and the
// refuge under the graveyard intact without records), an underground record is not drawn, and a record's damage gives a new stamp
// that rebuilds the buildings once.
TEST(StaticScene, TheBuildingsAreTheLiveRecordsSolvedIntoTheirParts) {
    const auto building_vertices = [](const std::vector<DestructibleBuildingNet>* records) {
        StaticSceneCaches c;
        CountingSink sink;
        StaticSceneInputs in = hub();
        in.buildings = records;
        in.building_stamp = building_records_stamp(records);
        update_static_caches(c, in, sink);
        return c.buildings.vertices.size();
    };
    const std::vector<DestructibleBuildingNet> none, one = {kHubLiveBuildings[0]};
    std::vector<DestructibleBuildingNet> underground = one;
    underground[0].material = kBuildingMaterialUnderground;
    // Without records the port town's three fixed buildings and the refuge
    // under the graveyard stand intact; the fixed hub boxes are not drawn as
    // buildings.
    const size_t intact = building_vertices(nullptr);
    EXPECT_GT(intact, 36u * 4u);
    EXPECT_EQ(building_vertices(&none), intact);
    EXPECT_EQ(building_vertices(&underground), 0u);  // records without theirs: they are gone too
    const size_t one_n = building_vertices(&one), both_n = building_vertices(&kHubLiveBuildings);
    EXPECT_GT(one_n, 36u * 4u);  // walls, floor and roof at least
    EXPECT_GT(both_n, one_n);
    // Stamps: none is 0; equal lists agree; any changed field changes it.
    EXPECT_EQ(building_records_stamp(nullptr), 0u);
    EXPECT_EQ(building_records_stamp(&none), 0u);
    const std::vector<DestructibleBuildingNet> copy = kHubLiveBuildings;
    EXPECT_EQ(building_records_stamp(&copy), building_records_stamp(&kHubLiveBuildings));
    std::vector<DestructibleBuildingNet> hit = kHubLiveBuildings;
    hit[1].destructible_value &= ~0x3u;  // one part broken
    hit[1].destructible_word = 640;
    EXPECT_NE(building_records_stamp(&hit), building_records_stamp(&kHubLiveBuildings));
    std::vector<DestructibleBuildingNet> part_only = kHubLiveBuildings;
    part_only[0].destructible_value ^= 0x30u;  // one part's level alone
    EXPECT_NE(building_records_stamp(&part_only), building_records_stamp(&kHubLiveBuildings));
    std::vector<DestructibleBuildingNet> grown = kHubLiveBuildings;
    grown[0].destructible_byte = 128;
    EXPECT_NE(building_records_stamp(&grown), building_records_stamp(&kHubLiveBuildings));
    StaticSceneCaches c;
    CountingSink sink;
    update_static_caches(c, hub(), sink);
    StaticSceneInputs damaged = hub();
    damaged.buildings = &hit;
    damaged.building_stamp = building_records_stamp(&hit);
    for (int i = 0; i < 3; ++i) update_static_caches(c, damaged, sink);
    EXPECT_EQ(sink.building_uploads, 2);
    EXPECT_EQ(sink.static_uploads, 1);
}

// A biome island's static scene is the island's own mesh from its biome and
// seed: its dock (the landmark the server and the camera collide with) is in
// it, and no plain collider box stands in for the pier any more.
TEST(StaticScene, ABiomeIslandsSceneHoldsTheIslandsOwnDockNotColliderBoxes) {
    const auto holds = [](const std::vector<GpuVertex>& scene, const std::vector<GpuVertex>& block) {
        if (block.empty() || scene.size() < block.size()) return false;
        for (size_t at = 0; at + block.size() <= scene.size(); ++at)
            if (std::memcmp(&scene[at], block.data(), block.size() * sizeof(GpuVertex)) == 0) return true;
        return false;
    };
    for (const auto& [biome, seed] : {std::pair{IslandBiome::Earth, uint64_t{0}}, std::pair{IslandBiome::Fire, uint64_t{0x51A7}}}) {
        StaticSceneInputs in;
        in.arena = ArenaId::BiomeIsland;
        in.tier = 2;
        in.detail = true;
        in.island_terrain = true;
        in.region_desc.palette = static_cast<uint8_t>(biome);
        in.region_desc.seed = seed;
        StaticSceneCaches c;
        CountingSink sink;
        update_static_caches(c, in, sink);
        MeshBatch dock;
        dock.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
        dock.add_landmark_mesh_asset(procgen::biome_island_dock_landmarks(biome), {});
        EXPECT_TRUE(holds(c.scene.vertices, dock.vertices)) << static_cast<int>(biome);
        const std::vector<ArenaBox> own =
            build_arena_static_boxes_ext(ArenaId::BiomeIsland, biome, island_effective_seed(seed, biome), false);
        EXPECT_FALSE(holds(c.scene.vertices, collider_as_plain_box(own.front()))) << static_cast<int>(biome);
    }
}

TEST(StaticScene, TheOpenOceanAndCryptsUseNoCache) {
    for (ArenaId a : {ArenaId::OpenOcean, ArenaId::EmptyCryptCell, ArenaId::DungeonFire}) {
        StaticSceneCaches c;
        CountingSink sink;
        StaticSceneInputs in = hub();
        in.arena = a;
        const StaticSceneUse u = update_static_caches(c, in, sink);
        EXPECT_FALSE(u.static_in_use);
        EXPECT_FALSE(u.buildings_in_use);
        EXPECT_EQ(u.static_draw_count, 0);
        EXPECT_EQ(u.world_pass_mode, CachePassMode::EmitAll);
        EXPECT_EQ(sink.static_uploads + sink.building_uploads, 0);
    }
}

// An arena the hub's builder draws (the ruins, a generated level's arena
// before its layout, an unknown value) bakes the hub's scene into the static
// world mesh as the hub does, its building pieces into the building mesh,
// and the frame then emits only the moving rest: that scene is far past the
// per-frame vertex capacity.
TEST(StaticScene, AnArenaShownAsTheHubsSceneBakesItAsTheHubDoes) {
    for (const ArenaId a : {ArenaId::IslandRuins, ArenaId::RaidSanctum, ArenaId::WhaleBelly, static_cast<ArenaId>(40)}) {
        StaticSceneCaches c;
        CountingSink sink;
        StaticSceneInputs in = hub();
        in.arena = a;
        const StaticSceneUse u = update_static_caches(c, in, sink);
        EXPECT_TRUE(u.static_in_use) << static_cast<int>(a);
        EXPECT_TRUE(u.buildings_in_use) << static_cast<int>(a);
        EXPECT_EQ(u.world_pass_mode, CachePassMode::StaticAndBuildingsCached) << static_cast<int>(a);
        InstanceBatch kits;
        BoneInstanceBatch bones;
        MeshBatch want = static_bake_batch(in, CachePassMode::BuildStaticScene, kits, bones);
        want.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
        ASSERT_TRUE(want.add_arena_courtyard(a, 0.0f, false, {}));
        want.flush_shadow_range(false, false);
        ASSERT_GT(want.vertices.size(), 100000u) << static_cast<int>(a);
        ASSERT_EQ(c.scene.vertices.size(), want.vertices.size()) << static_cast<int>(a);
        EXPECT_EQ(std::memcmp(c.scene.vertices.data(), want.vertices.data(), want.vertices.size() * sizeof(GpuVertex)), 0)
            << static_cast<int>(a);
    }
}

TEST(StaticScene, ARefusedUploadIsNotDrawnNorRetriedButARefusedCaveIs) {
    StaticSceneCaches c;
    CountingSink sink;
    sink.refuse = true;
    StaticSceneUse u = update_static_caches(c, hub(), sink);
    EXPECT_FALSE(u.static_in_use);
    EXPECT_EQ(u.world_pass_mode, CachePassMode::EmitAll);  // the frame batch emits the world itself
    EXPECT_TRUE(c.scene.valid);
    EXPECT_FALSE(c.scene.uploaded);
    update_static_caches(c, hub(), sink);
    EXPECT_EQ(sink.static_uploads, 1);
    // The cave key is kept only once its upload went through (a place with
    // no cave: its upload is the empty one that clears the last place's).
    StaticSceneCaches yard;
    CountingSink cave_sink;
    cave_sink.refuse = true;
    StaticSceneInputs in = hub();
    in.arena = ArenaId::TempleCourtyard;
    update_static_caches(yard, in, cave_sink);
    update_static_caches(yard, in, cave_sink);
    EXPECT_EQ(cave_sink.cave_uploads, 2);
    EXPECT_FALSE(yard.cave_valid);
    cave_sink.refuse = false;
    update_static_caches(yard, in, cave_sink);
    update_static_caches(yard, in, cave_sink);
    EXPECT_EQ(cave_sink.cave_uploads, 3);
    EXPECT_TRUE(yard.cave_valid);
}

TEST(StaticScene, TheWorldVertexCap) {
    EXPECT_EQ(world_vertex_cap(163840), -1);
    EXPECT_EQ(world_vertex_cap(163841), 32769 - 32769 % 3);
    EXPECT_EQ(world_vertex_cap(200000), 68928);
    MeshBatch b;
    b.record_shadow_ranges = 1;
    for (int i = 0; i < 3000; ++i) {
        b.add_box(Transform{{static_cast<float>(i), 0, 0}, Quat{}}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, false, kPlainMaterial);
        if (i % 100 == 99) b.flush_shadow_range(false, false);
    }
    b.flush_shadow_range(false, false);
    ASSERT_EQ(b.vertices.size(), 108000u);
    EXPECT_EQ(apply_world_vertex_cap(b, 163840), 0);
    EXPECT_EQ(apply_world_vertex_cap(b, 200000), 108000 - 68928);
    EXPECT_EQ(b.vertices.size(), 68928u);
    for (const ShadowDrawRange& r : b.shadow_ranges) EXPECT_LE(r.first_vertex + r.vertex_count, 68928);
    EXPECT_EQ(b.shadow_ranges.back().first_vertex + b.shadow_ranges.back().vertex_count, 68928);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

int count_near_shaft(const std::vector<GpuVertex>& v) {
    int n = 0;
    for (const GpuVertex& g : v)
        if (std::fabs(g.pos[0] - kShaftCentre.x) < 2.2f && std::fabs(g.pos[2] - kShaftCentre.z) < 2.2f &&
            g.pos[1] > 30.0f && g.pos[1] < 34.1f && g.col[3] >= kShaftBand)
            ++n;
    return n;
}

// Whether `run` appears in `v` as one unbroken stretch, byte for byte.
bool holds_run(const std::vector<GpuVertex>& v, const std::vector<GpuVertex>& run) {
    const auto same = [](const GpuVertex& a, const GpuVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    return !run.empty() && std::search(v.begin(), v.end(), run.begin(), run.end(), same) != v.end();
}

// The hub's static scene carries the thirteen stones of the shaft (among
// the mausoleum's own stones); an island's does not.
TEST(StaticScene, TheHubSceneHoldsTheStoneShaft) {
    MeshBatch b;
    add_graveyard_hub_stone_shaft(b);
    const size_t per_stone = procgen::MasonryStoneBank::instance().meshes[1][0].indices.size();
    ASSERT_EQ(b.vertices.size(), per_stone * kShaftStones);
    float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
    for (const GpuVertex& g : b.vertices) {
        lo_x = std::fmin(lo_x, g.pos[0]), hi_x = std::fmax(hi_x, g.pos[0]);
        lo_y = std::fmin(lo_y, g.pos[1]), hi_y = std::fmax(hi_y, g.pos[1]);
        EXPECT_GE(g.col[3], kShaftBand + 0.16f);
        EXPECT_LE(g.col[3], kShaftBand + 1.0f);
    }
    EXPECT_NEAR(lo_x, -74.04f, 0.05f);  // the x walls' outer faces (or the slab's edge, 2.07 out)
    EXPECT_NEAR(hi_x, -69.96f, 0.05f);
    EXPECT_NEAR(lo_y, kShaftSlabY - 0.24f, 0.05f);
    EXPECT_NEAR(hi_y, 33.4667f + 0.5533f, 0.05f);
    StaticSceneCaches c;
    CountingSink sink;
    update_static_caches(c, hub(), sink);
    EXPECT_TRUE(holds_run(c.scene.vertices, b.vertices));
    StaticSceneInputs island = hub();
    island.arena = ArenaId::BiomeIsland;
    StaticSceneCaches ci;
    update_static_caches(ci, island, sink);
    EXPECT_EQ(count_near_shaft(ci.scene.vertices), 0);
}

// A biome island's static scene is its terrain and its dressing from its
// own biome and seed: the dock and the permanent scatter (never the
// graveyard hub's), and none of the collider boxes the server and the camera
// collide with (its trees among them) drawn as boxes.
TEST(StaticScene, ABiomeIslandsSceneHoldsItsOwnDressingAndNoColliderBoxes) {
    for (const auto& island : {std::pair{IslandBiome::Earth, uint64_t{0}}, std::pair{IslandBiome::Fire, uint64_t{0x51A7}}}) {
        // Plain locals: the lambdas below capture them.
        const IslandBiome biome = island.first;
        const uint64_t seed = island.second;
        StaticSceneInputs in;
        in.arena = ArenaId::BiomeIsland;
        in.tier = 2;
        in.detail = true;
        in.island_terrain = true;
        in.region_desc.palette = static_cast<uint8_t>(biome);
        in.region_desc.seed = seed;
        StaticSceneCaches c;
        CountingSink sink;
        update_static_caches(c, in, sink);
        const std::vector<GpuVertex>& scene = c.scene.vertices;
        const uint64_t own_seed = island_effective_seed(seed, biome);
        const auto static_run = [](const std::function<void(MeshBatch&)>& draw) {
            MeshBatch b;
            b.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
            draw(b);
            return std::move(b.vertices);
        };
        const std::vector<GpuVertex> scatter =
            static_run([&](MeshBatch& b) { b.scatter_island_instances(biome, own_seed); });
        const std::vector<GpuVertex> dock = static_run(
            [&](MeshBatch& b) { b.add_landmark_mesh_asset(procgen::biome_island_dock_landmarks(biome), Vec3{}); });
        EXPECT_TRUE(holds_run(scene, scatter)) << static_cast<int>(biome);
        EXPECT_TRUE(holds_run(scene, dock)) << static_cast<int>(biome);
        const std::vector<GpuVertex> hub_scatter =
            static_run([](MeshBatch& b) { b.scatter_island_instances(IslandBiome::HomeFjord, kHomeFjordSeed); });
        EXPECT_FALSE(holds_run(scene, hub_scatter)) << static_cast<int>(biome);
        const std::vector<ArenaBox> colliders =
            build_arena_static_boxes_ext(ArenaId::BiomeIsland, biome, own_seed, false);
        ASSERT_GT(colliders.size(), 1u);
        EXPECT_FALSE(holds_run(scene, collider_as_plain_box(colliders.front()))) << static_cast<int>(biome);
        EXPECT_FALSE(holds_run(scene, collider_as_plain_box(colliders.back()))) << static_cast<int>(biome) << ": a tree's collider drawn";
    }
}

TEST(StaticScene, ABiomeIslandsGroundIsItsTerrainInTheIslandTerrainKind) {
    // The Wind island (palette 7: biome 7 mod 5) at its default seed.
    StaticSceneInputs in = hub();
    in.arena = ArenaId::BiomeIsland;
    in.region_desc.palette = 7;
    StaticSceneCaches c;
    CountingSink sink;
    update_static_caches(c, in, sink);
    int ground = 0, off = 0;
    float lo = 1e9f, hi = -1e9f;
    for (const GpuVertex& v : c.scene.vertices) {
        if (v.col[3] != kIslandGroundMaterial) continue;
        ++ground;
        lo = std::fmin(lo, v.pos[1]), hi = std::fmax(hi, v.pos[1]);
        if (std::fabs(v.pos[1] - sample_island_height(0, IslandBiome::Wind, v.pos[0], v.pos[2])) > 1e-4f) ++off;
    }
    EXPECT_GT(ground, 20000);
    EXPECT_EQ(off, 0);  // every corner on the island's own terrain
    EXPECT_LT(lo, -4.0f);
    EXPECT_GT(hi, 20.0f);
    // A new seed is a new island: the cache rebuilds with other heights.
    in.region_desc.seed = 12345;
    EXPECT_TRUE(update_static_caches(c, in, sink).rebuilt);
    int moved = 0;
    off = 0;
    for (const GpuVertex& v : c.scene.vertices) {
        if (v.col[3] != kIslandGroundMaterial) continue;
        const float y = sample_island_height(12345, IslandBiome::Wind, v.pos[0], v.pos[2]);
        if (std::fabs(v.pos[1] - y) > 1e-4f) ++off;
        if (std::fabs(y - sample_island_height(0, IslandBiome::Wind, v.pos[0], v.pos[2])) > 0.1f) ++moved;
    }
    EXPECT_EQ(off, 0);
    EXPECT_GT(moved, 1000);
    // The hub keeps its own ground.
    StaticSceneCaches h;
    update_static_caches(h, hub(), sink);
    for (const GpuVertex& v : h.scene.vertices) ASSERT_NE(v.col[3], kIslandGroundMaterial);
}

TEST(MasonryStones, VariantsKindsFlatAxesMossAndBands) {
    // The variant comes from the hash, not the seed modulo 6.
    const std::pair<uint32_t, int> cases[] = {{0, 4}, {1, 2}, {2, 0}, {3, 2}, {4, 4}, {5, 0}, {6, 0}, {12, 3}};
    for (const auto& [seed, variant] : cases) EXPECT_EQ(masonry_variant_of(seed), variant) << seed;
    const procgen::MasonryStoneBank& bank = procgen::MasonryStoneBank::instance();
    // Kind 7 draws a crag.
    MeshBatch crag, seven;
    crag.add_masonry_stone(procgen::MasonryStoneKind::Crag, Transform{}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 3, 0, 0);
    seven.add_masonry_stone(static_cast<procgen::MasonryStoneKind>(7), Transform{}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 3, 0, 0);
    ASSERT_EQ(crag.vertices.size(), bank.meshes[3][2].indices.size());
    EXPECT_EQ(std::memcmp(crag.vertices.data(), seven.vertices.data(), crag.vertices.size() * sizeof(GpuVertex)), 0);
    // A zero half extent flattens the stone to 0.1 mm and keeps finite unit normals.
    MeshBatch flat;
    flat.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, Transform{}, {1, 0, 1}, {0.5f, 0.5f, 0.5f}, 1, 0, 44);
    for (const GpuVertex& g : flat.vertices) {
        EXPECT_LE(std::fabs(g.pos[1]), 1e-4f);
        EXPECT_NEAR(std::hypot(g.normal[0], g.normal[1], g.normal[2]), 1.0f, 1e-4f);
    }
    // Moss greens upward faces only; without moss an unworn vertex keeps the tint.
    const Vec3 tint{0.6f, 0.4f, 0.7f};
    MeshBatch mossy, bare;
    mossy.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, Transform{}, {1, 1, 1}, tint, 5, 1.0f, 28);
    bare.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, Transform{}, {1, 1, 1}, tint, 5, 0.0f, 44);
    const procgen::ProcRockMesh& mesh = bank.meshes[1][static_cast<size_t>(masonry_variant_of(5))];
    int greened = 0, kept = 0;
    for (size_t i = 0; i < mesh.indices.size(); ++i) {
        const procgen::ProcRockVertex& rv = mesh.vertices[mesh.indices[i]];
        const GpuVertex& m = mossy.vertices[i];
        const GpuVertex& b = bare.vertices[i];
        if (m.normal[1] <= 0.04f) { EXPECT_EQ(m.local_pos[1], 0.0f); }  // the moss amount, band 28
        if (m.normal[1] > 0.9f && m.local_pos[1] > 0.1f && m.col[1] > m.col[2]) ++greened;
        if (rv.edge == 0.0f) {
            EXPECT_FLOAT_EQ(b.col[0], tint.x);
            ++kept;
        }
        // Band 28 carries (edge, moss, 0.74); band 44 the position.
        EXPECT_FLOAT_EQ(m.local_pos[2], 0.74f);
        EXPECT_FLOAT_EQ(b.local_pos[0], b.pos[0]);
    }
    EXPECT_GT(greened, 0);
    EXPECT_GT(kept, 0);
    // In object-frame mode band 44 carries the position in the object's
    // frame; band 28 still carries (edge, moss, 0.74).
    const Transform placed{{3, 1, -2}, Quat::from_axis_angle({0, 1, 0}, 0.6f)};
    MeshBatch framed, framed_rock;
    for (MeshBatch* b : {&framed, &framed_rock}) {
        b->object_frame_active = 1;
        b->object_frame = placed.inverse();
    }
    framed.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, placed, {1, 1, 1}, tint, 5, 0.0f, 44);
    framed_rock.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, placed, {1, 1, 1}, tint, 5, 1.0f, 28);
    for (size_t i = 0; i < mesh.indices.size(); i += 5) {
        const Vec3 p = mesh.vertices[mesh.indices[i]].position;
        EXPECT_NEAR(framed.vertices[i].local_pos[0], p.x, 1e-5f) << i;
        EXPECT_NEAR(framed.vertices[i].local_pos[1], p.y, 1e-5f) << i;
        EXPECT_NEAR(framed.vertices[i].local_pos[2], p.z, 1e-5f) << i;
        EXPECT_EQ(framed_rock.vertices[i].local_pos[2], 0.74f);
    }
}

// The moss amount and the stone's colour, worked out here as the rule reads
// (slope cover from the cubic 3u² - 2u³, the moss colour pulled in by
// m × 0.82 in that order), agree bit for bit on every vertex of a mossy crag.
TEST(MasonryStones, MossAndItsColourFollowTheRuleBitForBit) {
    const auto smoothstep = [](float a, float b, float t) {
        const float u = std::clamp((t - a) / (b - a), 0.0f, 1.0f);
        return 3.0f * u * u - 2.0f * u * u * u;
    };
    const Vec3 tint{0.52f, 0.47f, 0.41f};
    const float moss = 1.2f;
    const uint32_t variant = 9;
    MeshBatch b;
    b.add_masonry_stone(procgen::MasonryStoneKind::Crag, Transform{}, {1, 1, 1}, tint, variant, moss, 28.0f);
    const procgen::ProcRockMesh& mesh =
        procgen::MasonryStoneBank::instance().meshes[3][static_cast<size_t>(masonry_variant_of(variant))];
    ASSERT_EQ(b.vertices.size(), mesh.indices.size());
    int mossy = 0, off = 0;
    for (size_t i = 0; i < mesh.indices.size(); ++i) {
        const procgen::ProcRockVertex& rv = mesh.vertices[mesh.indices[i]];
        const GpuVertex& g = b.vertices[i];
        const Vec3 p{g.pos[0], g.pos[1], g.pos[2]};
        const float ny = g.normal[1];
        const float L = std::clamp(rv.ao, 0.16f, 1.0f);
        float m = 0.0f;
        if (ny > 0.04f) {
            const float k =
                std::clamp(smoothstep(0.35f, 0.84f, ny) + smoothstep(0.08f, 0.42f, ny) * (1.0f - L) * 0.42f, 0.0f, 1.0f);
            if (k > 1e-4f) {
                const float wave = std::clamp(0.71f + 0.19f * sin_f(0.67f * p.y + 1.13f * p.x + 0.89f * p.z) +
                                                  0.1f * cos_f(1.53f * p.y + 2.47f * p.x - 2.11f * p.z),
                                              0.42f, 1.0f);
                const float u = std::clamp((std::max(p.y, 0.0f) - 0.5f) / 9.0f, 0.0f, 1.0f);
                const float height = u * u * (3.0f - 2.0f * u);
                m = std::clamp(std::min(moss, 1.5f) * wave * ((1.0f - L) * 0.68f + 0.76f) * ((1.0f - height) * 0.38f + 1.0f) * k,
                               0.0f, 0.92f);
            }
        }
        Vec3 rgb = tint;
        rgb += (rgb * 1.15f + Vec3{0.022f, 0.021f, 0.018f} - rgb) * (rv.edge * 0.45f);
        if (m > 1e-4f) {
            const Vec3 target = Vec3{0.13f, 0.23f, 0.10f} + (Vec3{0.23f, 0.35f, 0.15f} - Vec3{0.13f, 0.23f, 0.10f}) * L;
            rgb += (target - rgb) * m * 0.82f;
            ++mossy;
        }
        if (g.local_pos[1] != m || g.col[0] != rgb.x || g.col[1] != rgb.y || g.col[2] != rgb.z) ++off;
    }
    EXPECT_GT(mossy, 100);
    EXPECT_EQ(off, 0);
}

// Every bake batch points at the frame batch's libraries (never a copy of
// its own) and takes the instance sinks the switches allow: kits for both
// caches, bones for the static scene only.
TEST(StaticScene, BakeBatchesPointAtTheFramesLibrariesAndTakeTheAllowedSinks) {
    const SkeletonAssetLibrary skeletons;
    const WorldKitAssetLibrary kits;
    struct Case {
        bool kit_on, bone_on;
        CachePassMode mode;
        bool kit_sink, bone_sink;
    };
    const Case cases[] = {
        {false, false, CachePassMode::BuildStaticScene, false, false},
        {true, true, CachePassMode::BuildStaticScene, true, true},
        {true, false, CachePassMode::BuildStaticScene, true, false},
        {false, true, CachePassMode::BuildStaticScene, false, true},
        {true, true, CachePassMode::BuildBuildings, true, false},
    };
    for (const Case& c : cases) {
        StaticSceneInputs in = hub();
        in.skeleton_library = &skeletons;
        in.kit_library = &kits;
        in.kit_instancing = c.kit_on;
        in.bone_instancing = c.bone_on;
        InstanceBatch kit_sink;
        BoneInstanceBatch bone_sink;
        const MeshBatch b = static_bake_batch(in, c.mode, kit_sink, bone_sink);
        EXPECT_EQ(&b.skeletons(), &skeletons);
        EXPECT_EQ(&b.kits(), &kits);
        EXPECT_EQ(b.instance_batch, c.kit_sink ? &kit_sink : nullptr) << c.kit_on << c.bone_on;
        EXPECT_EQ(b.bone_instance_batch, c.bone_sink ? &bone_sink : nullptr) << c.kit_on << c.bone_on;
    }
}

// The frame's instances start from the caches in use: the static scene's
// kits and bones, then the buildings' kits; nothing of the last frame stays.
TEST(StaticScene, TheFramesInstancesStartFromTheCachesInUse) {
    StaticSceneCaches c;
    GpuInstanceData kit{};
    kit.m0[3] = 1.0f;
    c.scene.kit_lists[3].assign(2, kit);
    kit.m0[3] = 2.0f;
    c.buildings.kit_lists[3].assign(1, kit);
    c.scene.bone_lists[4][1].assign(5, GpuBoneInstance{});
    StaticSceneInputs in = hub();
    in.kit_instancing = in.bone_instancing = true;
    InstanceBatch kits;
    BoneInstanceBatch bones;
    // Last frame's dynamic instances.
    kits.per_kit[7].assign(4, GpuInstanceData{});
    bones.lists[2][0].assign(6, GpuBoneInstance{});
    StaticSceneUse use;
    use.static_in_use = use.buildings_in_use = true;
    seed_frame_instances(c, use, in, kits, bones);
    ASSERT_EQ(kits.per_kit[3].size(), 3u);
    EXPECT_EQ(kits.per_kit[3][0].m0[3], 1.0f);
    EXPECT_EQ(kits.per_kit[3][2].m0[3], 2.0f);  // the buildings' after the scene's
    EXPECT_TRUE(kits.per_kit[7].empty());
    EXPECT_EQ(bones.total_instances(), 5u);
    // Nothing cached in use (or the switches off): the frame starts empty.
    const struct {
        bool scene, buildings, kit_on, bone_on;
        size_t kits, bones;
    } rows[] = {{false, false, true, true, 0, 0}, {true, true, false, false, 0, 0}, {false, true, true, true, 1, 0},
                {true, false, true, false, 2, 0}, {true, false, false, true, 0, 5}};
    for (const auto& r : rows) {
        kits.per_kit[7].assign(4, GpuInstanceData{});
        bones.lists[2][0].assign(6, GpuBoneInstance{});
        use.static_in_use = r.scene;
        use.buildings_in_use = r.buildings;
        in.kit_instancing = r.kit_on;
        in.bone_instancing = r.bone_on;
        seed_frame_instances(c, use, in, kits, bones);
        size_t n = 0;
        for (const auto& l : kits.per_kit) n += l.size();
        EXPECT_EQ(n, r.kits) << r.scene << r.buildings << r.kit_on << r.bone_on;
        EXPECT_EQ(bones.total_instances(), r.bones) << r.scene << r.buildings << r.kit_on << r.bone_on;
    }
}

// A karst cavern's rock is built on a worker: the frame that starts it and
// every frame until it is done go on without it, then one frame uploads it.
// Leaving the cavern clears it.
TEST(StaticScene, TheCavernShellBuildsOffTheFrameAndArrivesLater) {
    const ProcgenDesc desc{2, 1, 1, 0, 0, 0x5EED};
    const ProcgenLayout layout = procgen::build_karst_mega_cavern(desc);
    StaticSceneInputs in;
    in.arena = ArenaId::GraveyardHub;
    in.in_generated_level = true;
    in.region_desc = desc;
    in.layout = &layout;
    StaticSceneCaches c;
    CountingSink sink;
    g_cave_build_hold_for_test = true;
    for (int frame = 0; frame < 5; ++frame) {
        const auto t0 = std::chrono::steady_clock::now();
        update_static_caches(c, in, sink);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, kHeldFrameLimit);
    }
    EXPECT_FALSE(c.cave_valid);
    EXPECT_EQ(sink.cave_uploads, 1);  // the previous place's rock cleared, once
    EXPECT_EQ(sink.cave_n, 0);
    g_cave_build_hold_for_test = false;
    for (int frame = 0; frame < 3000 && !c.cave_valid; ++frame) {
        update_static_caches(c, in, sink);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(c.cave_valid);
    EXPECT_EQ(sink.cave_uploads, 2);
    EXPECT_GT(sink.cave_n, 3000);
    EXPECT_EQ(static_cast<size_t>(sink.cave_n), c.cave_vertices.size());
    // Shade rides in the colour's fourth lane; the local position is the position.
    const GpuVertex& v = c.cave_vertices[7];
    EXPECT_GE(v.col[3], 0.18f);
    EXPECT_LE(v.col[3], 1.0f);
    EXPECT_EQ(std::memcmp(v.pos, v.local_pos, sizeof v.pos), 0);
    update_static_caches(c, in, sink);
    EXPECT_EQ(sink.cave_uploads, 2);  // kept while the key holds

    in.in_generated_level = false;
    in.layout = nullptr;
    in.arena = ArenaId::TempleCourtyard;
    update_static_caches(c, in, sink);
    EXPECT_EQ(sink.cave_n, 0);
    EXPECT_TRUE(c.cave_vertices.empty());
}

// The hub's cavern under the island (seconds to build) comes the same way:
// the frames go on while it builds, it arrives whole, the hub's static scene
// does not hold it, and a region descriptor that changes in the hub does not
// build it again. The pocket crypt has none.
TEST(StaticScene, TheHubsCavernShellBuildsOffTheFrameAndArrivesLater) {
    StaticSceneInputs in;
    in.arena = ArenaId::GraveyardHub;
    in.pocket_mode = true;
    StaticSceneCaches c;
    CountingSink sink;
    update_static_caches(c, in, sink);
    EXPECT_EQ(sink.cave_n, 0);
    EXPECT_FALSE(c.cave_job);
    in.pocket_mode = false;
    g_cave_build_hold_for_test = true;
    // The client's first world frame starts no build; the next one does.
    in.cave_start_held = true;
    update_static_caches(c, in, sink);  // builds the hub's own scene
    EXPECT_FALSE(c.cave_job);
    EXPECT_FALSE(c.cave_valid);
    in.cave_start_held = false;
    update_static_caches(c, in, sink);
    EXPECT_TRUE(c.cave_job);
    EXPECT_FALSE(c.cave_valid);
    for (int frame = 0; frame < 3; ++frame) {
        const auto t0 = std::chrono::steady_clock::now();
        update_static_caches(c, in, sink);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, kHeldFrameLimit);
        EXPECT_FALSE(c.cave_valid);
    }
    g_cave_build_hold_for_test = false;
    for (int frame = 0; frame < 12000 && !c.cave_valid; ++frame) {
        update_static_caches(c, in, sink);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(c.cave_valid);
    const std::vector<GpuVertex> shell = build_pirates_cove_shell_vertices();
    ASSERT_GT(shell.size(), 50000u);
    ASSERT_EQ(c.cave_vertices.size(), shell.size());
    EXPECT_EQ(std::memcmp(c.cave_vertices.data(), shell.data(), shell.size() * sizeof(GpuVertex)), 0);
    EXPECT_EQ(static_cast<size_t>(sink.cave_n), shell.size());
    const int uploads = sink.cave_uploads;
    const uint64_t builds = c.cave_builds;
    in.region_desc.seed = 77;
    update_static_caches(c, in, sink);
    EXPECT_EQ(sink.cave_uploads, uploads);
    EXPECT_EQ(c.cave_builds, builds);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A generated level's buildings are baked through the level's own builder:
// the fortress's gatehouse, numbered buildings and other records, and the
// homestead's buildings from its island record, whose change rebuilds them.
TEST(StaticScene, AGeneratedLevelsBuildingsComeFromTheLevelsBuilder) {
    DestructibleBuildingNet keep = hub_building(3, 211, {0.0f, 0.0f, -15.5f});
    keep.material = 1;
    const std::vector<DestructibleBuildingNet> records = {keep, hub_building(9, 5, {12.0f, 0.0f, 6.0f})};
    PersonalIslandNet island;
    IslandBuildingNet shack;
    shack.id = 9, shack.kind = 8, shack.construction_stage = 1;
    shack.position = {12.0f, 0.0f, 6.0f};
    shack.half_extents = {2.4f, 1.5f, 2.2f};
    island.buildings = {shack};
    struct Case {
        ArenaId arena;
        uint8_t kind;
        const PersonalIslandNet* island;
    };
    for (const Case& c : std::initializer_list<Case>{{ArenaId::GuildFortress, 5, nullptr},
                                                     {ArenaId::PersonalIsland, 6, &island}}) {
        ProcgenDesc desc{};
        desc.kind = c.kind;
        desc.seed = 0x88u;
        const ProcgenLayout layout = generate_procgen_layout(desc);
        StaticSceneInputs in;
        in.arena = c.arena;
        in.region_desc = desc;
        in.in_generated_level = true;
        in.layout = &layout;
        in.buildings = &records;
        in.building_stamp = building_records_stamp(&records);
        in.personal_island = c.island;
        in.island_stamp = island_buildings_stamp(c.island);
        StaticSceneCaches caches;
        CountingSink sink;
        update_static_caches(caches, in, sink);
        InstanceBatch kits;
        BoneInstanceBatch bones;
        MeshBatch want = static_bake_batch(in, CachePassMode::BuildBuildings, kits, bones);
        want.personal_island = c.island;
        want.filter_mode = static_cast<uint8_t>(MeshFilterMode::DestructibleOnly);
        want.add_procgen_dungeon(layout, c.arena, 0.0f, false, false);
        ASSERT_FALSE(want.vertices.empty()) << static_cast<int>(c.arena);
        ASSERT_EQ(caches.buildings.vertices.size(), want.vertices.size()) << static_cast<int>(c.arena);
        EXPECT_EQ(std::memcmp(caches.buildings.vertices.data(), want.vertices.data(),
                              want.vertices.size() * sizeof(GpuVertex)),
                  0)
            << static_cast<int>(c.arena);
        // The plain live records alone are not what is baked.
        MeshBatch plain = static_bake_batch(in, CachePassMode::BuildBuildings, kits, bones);
        add_live_buildings(plain, c.arena);
        EXPECT_NE(plain.vertices.size(), want.vertices.size()) << static_cast<int>(c.arena);
    }
    // Before its layout arrives the level collides with the hub's boxes, and
    // its building mesh is the hub scene's building pieces, as the
    // dispatcher draws them over that arena's boxes.
    for (const ArenaId arena : {ArenaId::GuildFortress, ArenaId::PersonalIsland}) {
        StaticSceneInputs in;
        in.arena = arena;
        in.buildings = &records;
        in.building_stamp = building_records_stamp(&records);
        StaticSceneCaches caches;
        CountingSink sink;
        const StaticSceneUse use = update_static_caches(caches, in, sink);
        EXPECT_TRUE(caches.buildings.valid) << static_cast<int>(arena);
        InstanceBatch kits;
        BoneInstanceBatch bones;
        MeshBatch want = static_bake_batch(in, CachePassMode::BuildBuildings, kits, bones);
        want.filter_mode = static_cast<uint8_t>(MeshFilterMode::DestructibleOnly);
        ASSERT_TRUE(want.add_arena_courtyard(arena, 0.0f, false, {}));
        ASSERT_FALSE(want.vertices.empty()) << static_cast<int>(arena);
        ASSERT_EQ(caches.buildings.vertices.size(), want.vertices.size()) << static_cast<int>(arena);
        EXPECT_EQ(std::memcmp(caches.buildings.vertices.data(), want.vertices.data(),
                              want.vertices.size() * sizeof(GpuVertex)),
                  0)
            << static_cast<int>(arena);
        EXPECT_EQ(use.building_draw_count, static_cast<int>(want.vertices.size())) << static_cast<int>(arena);
    }
    // An island building that moves rebuilds the homestead's buildings once.
    PersonalIslandNet moved = island;
    moved.buildings[0].position.x += 1.0f;
    EXPECT_EQ(island_buildings_stamp(nullptr), 0u);
    EXPECT_NE(island_buildings_stamp(&island), 0u);
    EXPECT_NE(island_buildings_stamp(&moved), island_buildings_stamp(&island));
    PersonalIslandNet copy = island;
    EXPECT_EQ(island_buildings_stamp(&copy), island_buildings_stamp(&island));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A dungeon level as the frame sees it: its layout, and the static caches'
// inputs and the frame's set-piece inputs that go with it.
struct DungeonLevelFrame {
    ProcgenLayout layout;
    StaticSceneInputs statics;
    SetPieceInputs pieces;
    DungeonLevelFrame(ArenaId arena, ProcgenKind kind, uint64_t seed, uint8_t depth, int tier) {
        ProcgenDesc desc = default_procgen_for_arena(arena, seed, kind);
        desc.depth = depth;
        layout = generate_procgen_layout(desc);
        statics.arena = pieces.arena = arena;
        statics.in_generated_level = pieces.in_generated_level = true;
        statics.layout = pieces.layout = &layout;
        statics.tier = tier;
        statics.detail = tier >= 2;
        statics.dynamic_capacity = 1572864;
    }
    // The frame's world batch: today's (everything) or the one beside the caches in use.
    std::vector<GpuVertex> frame(CachePassMode mode, float time_s, bool unsealed, bool gates_open) {
        MeshBatch b;
        b.high_detail = statics.detail;
        b.detail_tier = statics.tier;
        b.record_shadow_ranges = 1;
        b.vertex_budget = static_cast<uint64_t>(statics.dynamic_capacity);
        b.cache_pass_mode = mode;
        pieces.time_s = time_s;
        pieces.portal_unsealed = unsealed;
        pieces.gates_open = gates_open;
        add_frame_world_mesh(b, pieces);
        return std::move(b.vertices);
    }
};

// Whether two sets of vertex lists hold the same triangles, byte for byte,
// whatever their order.
bool same_triangles(std::initializer_list<const std::vector<GpuVertex>*> a,
                    std::initializer_list<const std::vector<GpuVertex>*> b) {
    constexpr size_t kTriangleBytes = 3 * sizeof(GpuVertex);
    const auto sorted = [](std::initializer_list<const std::vector<GpuVertex>*> lists) {
        std::vector<const GpuVertex*> tris;
        for (const std::vector<GpuVertex>* l : lists)
            for (size_t i = 0; i + 3 <= l->size(); i += 3) tris.push_back(&(*l)[i]);
        std::sort(tris.begin(), tris.end(),
                  [](const GpuVertex* x, const GpuVertex* y) { return std::memcmp(x, y, kTriangleBytes) < 0; });
        return tris;
    };
    const std::vector<const GpuVertex*> x = sorted(a), y = sorted(b);
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::memcmp(x[i], y[i], kTriangleBytes) != 0) return false;
    return true;
}

// A dungeon's generated level bakes its still geometry into the static
// scene (its building cache empty), and the frame beside it builds only the
// moving pieces: the braziers' and altars' flames, the portal's pulsing glow
// and the crystals. Baked at time 0, the two together hold exactly the
// triangles today's frame draws, at another time and with the portal
// unsealed too, gates shut or open: the first crypt depth under the hub at
// tiers 0 and 2, a karst cavern with its crystals and river, and the aether
// plinth portal.
TEST(StaticScene, ADungeonLevelsStillGeometryIsBakedAndTheFrameBuildsTheRest) {
    struct Case {
        const char* name;
        ArenaId arena;
        ProcgenKind kind;
        uint64_t seed;
        int tier;
        bool gates_open;
    };
    const Case cases[] = {
        {"crypt depth 1, tier 0", ArenaId::DungeonEarth, ProcgenKind::CryptDungeon, 0x5EED11F7u, 0, false},
        {"crypt depth 1, tier 2, gates open", ArenaId::DungeonEarth, ProcgenKind::CryptDungeon, 0x5EED11F7u, 2, true},
        {"karst, tier 3", ArenaId::DungeonWind, ProcgenKind::KarstCavern, 0x77u, 3, false},
        {"aether crypt, tier 2", ArenaId::DungeonAether, ProcgenKind::CryptDungeon, 0x3Au, 2, false}};
    struct Moment {
        float time_s;
        bool unsealed;
    };
    for (const Case& c : cases) {
        DungeonLevelFrame level(c.arena, c.kind, c.seed, 1, c.tier);
        level.statics.gates_open = c.gates_open;
        StaticSceneCaches caches;
        CountingSink sink;
        const StaticSceneUse use = update_static_caches(caches, level.statics, sink);
        ASSERT_TRUE(use.static_in_use) << c.name;
        ASSERT_TRUE(use.buildings_in_use) << c.name;
        EXPECT_EQ(use.building_draw_count, 0) << c.name;
        EXPECT_EQ(use.static_draw_count, static_cast<int>(caches.scene.vertices.size())) << c.name;
        ASSERT_EQ(use.world_pass_mode, CachePassMode::StaticAndBuildingsCached) << c.name;
        for (const Moment m : {Moment{0.0f, false}, Moment{2.5f, true}}) {
            const std::vector<GpuVertex> moving = level.frame(use.world_pass_mode, m.time_s, m.unsealed, c.gates_open);
            const std::vector<GpuVertex> today = level.frame(CachePassMode::EmitAll, m.time_s, m.unsealed, c.gates_open);
            EXPECT_GT(moving.size(), 0u) << c.name;
            EXPECT_LT(moving.size() * 10, today.size()) << c.name << ": the frame's own part stays small";
            EXPECT_EQ(caches.scene.vertices.size() + moving.size(), today.size()) << c.name << " at " << m.time_s;
            EXPECT_TRUE(same_triangles({&caches.scene.vertices, &moving}, {&today})) << c.name << " at " << m.time_s;
        }
    }
}

// What the level's still geometry is built from is its key: walking, the
// time and the portal's flag rebuild nothing; another depth, the gates
// opening, a tier change and the cave surface over a karst cavern's walls
// rebuild it once (the surface changes nothing in a crypt). The fortress
// and the homestead keep their buildings cached and build the rest each
// frame, as before.
TEST(StaticScene, ADungeonLevelsStillGeometryRebuildsOnlyWhenItsKeyChanges) {
    DungeonLevelFrame crypt(ArenaId::DungeonEarth, ProcgenKind::CryptDungeon, 0x5EED11F7u, 1, 0);
    StaticSceneCaches c;
    CountingSink sink;
    const auto frame = [&](const StaticSceneInputs& in) { return update_static_caches(c, in, sink); };
    EXPECT_TRUE(frame(crypt.statics).rebuilt);
    const size_t shut = c.scene.vertices.size();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(frame(crypt.statics).rebuilt);
    EXPECT_EQ(c.scene_rebuilds, 1u);
    EXPECT_EQ(sink.static_uploads, 1);

    StaticSceneInputs open = crypt.statics;
    open.gates_open = true;
    EXPECT_TRUE(frame(open).rebuilt);
    EXPECT_FALSE(frame(open).rebuilt);
    size_t grates = 0;
    for (const ProcgenVolume& v : crypt.layout.volumes) grates += v.skip_when_open != 0 && v.is_prop == 0 ? 1 : 0;
    ASSERT_GT(grates, 0u);
    EXPECT_EQ(shut - c.scene.vertices.size(), grates * (kGrateBars + 1) * 36u) << "the open gates' grates are gone";
    EXPECT_EQ(c.scene_rebuilds, 2u);

    DungeonLevelFrame deeper(ArenaId::DungeonEarth, ProcgenKind::CryptDungeon, 0x5EED11F7u, 2, 0);
    EXPECT_TRUE(frame(deeper.statics).rebuilt);
    EXPECT_EQ(c.scene_key.desc, deeper.layout.desc);
    StaticSceneInputs tier1 = deeper.statics;
    tier1.tier = 1;
    EXPECT_TRUE(frame(tier1).rebuilt);
    StaticSceneInputs surfaced = tier1;
    surfaced.cave_surface = true;
    EXPECT_FALSE(frame(surfaced).rebuilt) << "a crypt's walls ignore the cave surface";
    EXPECT_EQ(c.scene_rebuilds, 4u);

    DungeonLevelFrame karst(ArenaId::DungeonWind, ProcgenKind::KarstCavern, 0x77u, 1, 0);
    EXPECT_TRUE(frame(karst.statics).rebuilt);
    const size_t walled = c.scene.vertices.size();
    StaticSceneInputs karst_surfaced = karst.statics;
    karst_surfaced.cave_surface = true;
    EXPECT_TRUE(frame(karst_surfaced).rebuilt);
    EXPECT_LT(c.scene.vertices.size(), walled) << "the cave surface stands for the karst's walls";
    EXPECT_EQ(c.scene_rebuilds, 6u);

    for (const ArenaId arena : {ArenaId::GuildFortress, ArenaId::PersonalIsland}) {
        StaticSceneInputs in = crypt.statics;
        in.arena = arena;
        StaticSceneCaches own;
        const StaticSceneUse use = update_static_caches(own, in, sink);
        EXPECT_FALSE(use.static_in_use) << static_cast<int>(arena);
        EXPECT_FALSE(own.scene.valid) << static_cast<int>(arena);
        EXPECT_EQ(use.world_pass_mode, CachePassMode::BuildingsCached) << static_cast<int>(arena);
    }
}

// The open ocean's islands go up once and are drawn by the frame's seven
// ranges, whole; a lost buffer is filled again, a refused upload is never
// tried again (the frame copies the islands), and away from the sea nothing
// is drawn or uploaded. Rows run in order on one state and sink.
TEST(StaticScene, TheOceanIslandsGoUpOnceAndDrawByTheCamerasRanges) {
    const WorldKitAssetLibrary kits;  // not loaded: the batches' own
    const OceanIslandMesh& mesh = ocean_island_mesh(kits);
    const Vec3 deck{305.0f, 6.0f, 330.0f}, far_out{9000.0f, 0.0f, -9000.0f};
    struct Row {
        const char* what;
        bool open_ocean;
        Vec3 camera;
        bool lose_buffer, refuse;
        bool in_use;
        int uploads;
    };
    const Row rows[] = {
        {"away from the sea", false, deck, false, false, false, 0},
        {"first frame at sea", true, deck, false, false, true, 1},
        {"sailing on", true, far_out, false, false, true, 1},
        {"ashore", false, deck, false, false, false, 1},
        {"back at sea", true, deck, false, false, true, 1},
        {"the buffer lost", true, deck, true, false, true, 2},
        {"lost and refused", true, deck, true, true, false, 3},
        {"never tried again", true, deck, false, false, false, 3},
    };
    OceanIslandBuffer s;
    CountingSink sink;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.lose_buffer) sink.island_n = 0;
        sink.refuse = r.refuse;
        update_ocean_island_buffer(s, r.open_ocean, kits, sink);
        EXPECT_EQ(s.in_use, r.in_use);
        EXPECT_EQ(sink.island_uploads, r.uploads);
        EXPECT_EQ(s.draw_count, r.in_use ? static_cast<int>(mesh.vertices.size()) : 0);
        std::vector<ShadowDrawRange> want;
        if (r.in_use) ocean_island_draw_ranges(mesh, want);
        ASSERT_EQ(s.ranges.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(s.ranges[i].first_vertex, want[i].first_vertex);
            EXPECT_EQ(s.ranges[i].vertex_count, want[i].vertex_count);
            // What the readers of the frame's geometry see of the range.
            const std::span<const GpuVertex> run = ocean_island_run(s, s.ranges[i]);
            EXPECT_EQ(run.data(), mesh.vertices.data() + want[i].first_vertex);
            EXPECT_EQ(run.size(), static_cast<size_t>(want[i].vertex_count));
        }
        EXPECT_EQ(sink.static_uploads + sink.building_uploads + sink.cave_uploads, 0);
    }
    // A range reaching past the list is cut to it; one starting past it is empty.
    OceanIslandBuffer t;
    CountingSink fresh;
    update_ocean_island_buffer(t, true, kits, fresh);
    ShadowDrawRange past;
    past.first_vertex = static_cast<int32_t>(mesh.vertices.size()) - 3;
    past.vertex_count = 9;
    EXPECT_EQ(ocean_island_run(t, past).size(), 3u);
    past.first_vertex = static_cast<int32_t>(mesh.vertices.size());
    EXPECT_TRUE(ocean_island_run(t, past).empty());
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A burning building's record chars by 2 every sixth server tick (ten times
// a second). The building cache follows the char in steps of 8, as the
// server's body key does: a step of 2 within a step of 8 leaves the baked
// buildings as they are, crossing into the next rebuilds them once, charred
// further; the homestead's island records are stamped the same way.
TEST(StaticScene, ABurningBuildingsCharRebuildsTheBuildingsInStepsOfEightNotEveryRise) {
    std::vector<DestructibleBuildingNet> records = kHubLiveBuildings;
    // The fire's whole course, 16 to 245: 116 rises, 29 steps of 8.
    std::vector<uint32_t> stamps;
    for (int scorch = 16; scorch <= 245; scorch = scorch >= 244 ? scorch + 1 : scorch + 2) {
        records[0].layout_fraction = static_cast<uint8_t>(scorch);
        const uint32_t s = building_records_stamp(&records);
        if (stamps.empty() || stamps.back() != s) stamps.push_back(s);
    }
    EXPECT_EQ(stamps.size(), 29u) << "one stamp per step of 8 (16/8 = 2 .. 245/8 = 30)";

    StaticSceneCaches c;
    CountingSink sink;
    StaticSceneInputs in = hub();
    records[0].layout_fraction = 16;
    in.buildings = &records;
    in.building_stamp = building_records_stamp(&records);
    update_static_caches(c, in, sink);
    ASSERT_EQ(c.building_rebuilds, 1u);
    const std::vector<GpuVertex> first = c.buildings.vertices;
    for (uint8_t scorch : {uint8_t{18}, uint8_t{20}, uint8_t{22}}) {
        records[0].layout_fraction = scorch;
        in.building_stamp = building_records_stamp(&records);
        update_static_caches(c, in, sink);
    }
    EXPECT_EQ(c.building_rebuilds, 1u) << "rises within one step of 8 keep the baked buildings";
    records[0].layout_fraction = 24;
    in.building_stamp = building_records_stamp(&records);
    update_static_caches(c, in, sink);
    EXPECT_EQ(c.building_rebuilds, 2u) << "the next step of 8 rebuilds them once";
    records[0].layout_fraction = 245;
    in.building_stamp = building_records_stamp(&records);
    update_static_caches(c, in, sink);
    ASSERT_EQ(c.buildings.vertices.size(), first.size());
    EXPECT_NE(std::memcmp(c.buildings.vertices.data(), first.data(), first.size() * sizeof(GpuVertex)), 0)
        << "the char shows once baked";
    EXPECT_EQ(c.scene_rebuilds, 1u) << "the static scene itself never follows the char";

    // The island's records: the same steps.
    PersonalIslandNet island;
    IslandBuildingNet shack;
    shack.id = 9, shack.kind = 8, shack.construction_stage = 1;
    shack.layout_fraction = 16;
    island.buildings = {shack};
    PersonalIslandNet risen = island, stepped = island;
    risen.buildings[0].layout_fraction = 22;
    stepped.buildings[0].layout_fraction = 24;
    EXPECT_EQ(island_buildings_stamp(&risen), island_buildings_stamp(&island));
    EXPECT_NE(island_buildings_stamp(&stepped), island_buildings_stamp(&island));
}

}  // namespace
}  // namespace tw
