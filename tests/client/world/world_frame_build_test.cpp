// The world build end to end on the CPU: a hub frame with a ship, a trap, a
// rope, a rider on its steed, a pet and a crow flock draws and counts each,
// and ages the client's cut kelp.
#include "client/world/world_frame.h"
#include "client/session/vr_helpers.h"
#include "client/world/creature_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "client/mesh/buildings/destructible_building.h"
#include "client/mesh/buildings/graveyard_hub_mesh.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/props/vr_pairing_pedestal.h"
#include "client/render/instance_batch.h"
#include "client/render/render_diag.h"
#include "tests/support/capture_meshes.h"
#include "tests/support/hub_test_scene.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/world/building_spec.h"
#include "shared/ecology/living_flora.h"
#include "shared/world/island_content.h"

#include "shared/collision/crypt_dungeon.h"
#include "shared/collision/procgen_layout.h"
#include "shared/scene/ground_queries.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/sky_exposure.h"
#include "shared/scene/wildlife_instances.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"

namespace tw {
namespace {

class WfbSink : public StaticMeshSink {
public:
    bool upload_static(const std::vector<GpuVertex>& v) override { return (static_n = static_cast<int>(v.size())) >= 0; }
    bool upload_buildings(const std::vector<GpuVertex>& v) override {
        return (building_n = static_cast<int>(v.size())) >= 0;
    }
    bool upload_cave(const std::vector<GpuVertex>&) override { return true; }
    int static_count() const override { return static_n; }
    int building_count() const override { return building_n; }
    bool has_static_buffer() const override { return true; }
    bool has_building_buffer() const override { return true; }
    int static_n = 0, building_n = 0;
};

// The same with a buffer of its own for the ocean's islands.
class WfbIslandSink final : public StaticMeshSink {
public:
    bool upload_static(const std::vector<GpuVertex>&) override { return true; }
    bool upload_buildings(const std::vector<GpuVertex>&) override { return true; }
    bool upload_cave(const std::vector<GpuVertex>&) override { return true; }
    int static_count() const override { return 0; }
    int building_count() const override { return 0; }
    bool has_static_buffer() const override { return true; }
    bool has_building_buffer() const override { return true; }
    bool upload_ocean_islands(const std::vector<GpuVertex>& v) override {
        return (island_n = static_cast<int>(v.size())) >= 0;
    }
    int ocean_island_count() const override { return island_n; }
    int island_n = 0;
};

// The same with a buffer of its own for the sea floor, which counts its
// uploads; `refuse` makes it refuse them.
class WfbSeaFloorSink final : public WfbSink {
public:
    bool upload_sea_floor(const std::vector<GpuVertex>& v) override {
        ++uploads;
        if (refuse) return false;
        sea_floor_n = static_cast<int>(v.size());
        return true;
    }
    int sea_floor_count() const override { return sea_floor_n; }
    int sea_floor_n = 0;
    uint64_t uploads = 0;
    bool refuse = false;
};

WorldSnapshotMsg wfb_snapshot(bool full) {
    WorldSnapshotMsg snap;
    CombatantState me;
    me.entity_id = 1;
    me.player_id = 1;
    me.pos = {2.0f, 0.5f, 6.0f};
    snap.combatants.push_back(me);
    if (!full) return snap;
    snap.combatants[0].mount_id = 50;
    SkeletalMountNet m;
    m.mount_id = 50;
    m.rider_id = 1;
    m.position = me.pos;
    snap.mounts.push_back(m);
    TrapNet t;
    t.pos = {4.0f, 0.5f, 4.0f};
    snap.traps.push_back(t);
    ActionRopeNet r;
    r.anchor = {0.0f, 6.0f, 8.0f};
    r.payload = {0.0f, 3.0f, 8.0f};
    snap.action_ropes.push_back(r);
    GroundPetRoamerNet pet;
    pet.id = 1001;
    pet.position = {3.0f, 0.5f, 6.0f};
    snap.pet_roamers.push_back(pet);
    CrowMurderNet crows;
    crows.pos = {0.0f, 12.0f, 0.0f};
    crows.count = 5;
    snap.crow_murders.push_back(crows);
    return snap;
}

// A hub frame of the own warrior (entity 1) from the playout frame.
WorldFrameInputs wfb_hub_inputs(const PlayoutFrame& pf) {
    WorldFrameInputs in;
    in.playout = &pf;
    in.latest = pf.drawn != nullptr ? &pf.drawn->snapshot : nullptr;
    in.local_entity = 1;
    in.arena = ArenaId::GraveyardHub;
    in.dt = 0.02f;
    in.window_w = 320;
    in.window_h = 200;
    in.dynamic_capacity = 2'000'000;
    return in;
}

// A hub frame of the own warrior, to build again and again.
struct WfbHubFrame {
    TimedSnapshot ts;
    PlayoutFrame pf;
    WorldFrameInputs in;
    WfbSink sink;
    WorldFrameState st;
    WfbHubFrame() {
        ts.snapshot = wfb_snapshot(false);
        pf.previous = pf.drawn = &ts;
        in = wfb_hub_inputs(pf);
    }
    WfbHubFrame(const WfbHubFrame&) = delete;
    WfbHubFrame& operator=(const WfbHubFrame&) = delete;
};

struct WfbRun {
    WorldFrameState st;
    size_t vertices = 0;
};

void wfb_build(WfbRun& run, bool full, procgen::CuttableKelpField* kelp, bool bone_instancing = false) {
    TimedSnapshot ts;
    ts.snapshot = wfb_snapshot(full);
    PlayoutFrame pf;
    pf.previous = pf.drawn = &ts;
    if (full) {
        ShipState ship;
        ship.ship_id = 900;
        ship.pos = {30.0f, 0.0f, 60.0f};
        pf.ships.push_back(ship);
    }
    WorldFrameInputs in;
    in.playout = &pf;
    in.latest = &ts.snapshot;
    in.local_entity = 1;
    in.local_player = 1;
    in.arena = ArenaId::GraveyardHub;
    in.dt = 0.02f;
    in.clock_s = 5.0;
    in.tier = 1;
    in.window_w = 320;
    in.window_h = 200;
    in.dynamic_capacity = 2'000'000;
    in.kelp_cuts = kelp;
    in.bone_instancing = bone_instancing;
    WfbSink sink;
    build_world_frame(run.st, in, sink);
    run.vertices = run.st.batch.vertices.size();
}

TEST(WorldFrameBuild, RecordsCreaturesAndShipsReachTheBatch) {
    procgen::CuttableKelpField kelp;
    procgen::KelpCutRecord cut;
    cut.base = {40.0f, -8.0f, 70.0f};
    kelp.push(cut);
    WfbRun plain, full;
    wfb_build(plain, false, nullptr);
    wfb_build(full, true, &kelp);
    EXPECT_EQ(full.st.creatures.mounts_drawn, 1);
    EXPECT_EQ(full.st.creatures.pets_drawn, 1);
    // The flock's and roost's five over the gulls and coastal life both
    // frames have (the ship's gulls take from the same budget).
    EXPECT_EQ(full.st.creatures.birds_drawn - plain.st.creatures.birds_drawn, 5);
    EXPECT_GT(plain.st.creatures.birds_drawn, 0);
    EXPECT_EQ(full.st.fx.records_drawn, 2);
    EXPECT_EQ(plain.st.creatures.mounts_drawn + plain.st.fx.records_drawn, 0);
    // The ship, trap, rope, steed, pet and birds add their own geometry.
    EXPECT_GT(full.vertices, plain.vertices + 36u * 6u);
    EXPECT_NEAR(kelp.records[0].age, 0.02f, 1e-6f);
    EXPECT_EQ(full.st.warriors_drawn, 1);
}

// The world's share of the frame batch is recorded once its meshes are in:
// the warrior and the creatures drawn after it lie past that count.
TEST(WorldFrameBuild, TheWorldsShareOfTheBatchIsRecorded) {
    WfbRun run;
    wfb_build(run, true, nullptr);
    ASSERT_EQ(run.st.warriors_drawn, 1);
    EXPECT_GT(run.st.world_vertex_count, 0u);
    EXPECT_LT(run.st.world_vertex_count, run.vertices);
}

// Steeds are built round the frame's focus, the own warrior: a rider far
// from where the camera last stood still has its steed drawn.
TEST(WorldFrameBuild, SteedsAreBuiltRoundTheOwnWarrior) {
    TimedSnapshot ts;
    ts.snapshot = wfb_snapshot(true);
    const Vec3 far{400.0f, 0.5f, 420.0f};  // beyond a steed's 165 m from the origin
    ts.snapshot.combatants[0].pos = far;
    ts.snapshot.mounts[0].position = far;
    PlayoutFrame pf;
    pf.previous = pf.drawn = &ts;
    WorldFrameInputs in = wfb_hub_inputs(pf);
    in.local_player = 1;
    WfbSink sink;
    auto st = std::make_unique<WorldFrameState>();
    build_world_frame(*st, in, sink);
    ASSERT_TRUE(st->local_known);
    EXPECT_EQ(st->creatures.mounts_drawn, 1);
}

// The own steed is drawn where the prediction carries it, under the
// predicted rider; another rider's steed stays where the snapshots put it.
TEST(WorldFrameBuild, TheOwnSteedIsDrawnFromItsPrediction) {
    TimedSnapshot ts;
    ts.snapshot = wfb_snapshot(true);
    SkeletalMountNet other;
    other.mount_id = 51;
    other.rider_id = 7;
    other.position = {-6.0f, 0.5f, 4.0f};
    ts.snapshot.mounts.push_back(other);
    PlayoutFrame pf;
    pf.previous = pf.drawn = &ts;
    CombatantState rider = ts.snapshot.combatants[0];
    SkeletalMountNet ahead = ts.snapshot.mounts[0];
    ahead.position = rider.pos + Vec3{0.0f, 0.0f, -1.2f};  // a gallop's tick ahead of the snapshot
    ahead.yaw = 0.4f;
    for (bool riding : {true, false}) {
        WorldFrameInputs in = wfb_hub_inputs(pf);
        in.predicted = &rider;
        in.predicted_mount = riding ? &ahead : nullptr;
        WfbSink sink;
        auto st = std::make_unique<WorldFrameState>();
        build_world_frame(*st, in, sink);
        ASSERT_EQ(st->mounts.size(), 2u);
        EXPECT_FLOAT_EQ(st->mounts[0].position.z, riding ? ahead.position.z : ts.snapshot.mounts[0].position.z);
        EXPECT_FLOAT_EQ(st->mounts[0].yaw, riding ? 0.4f : ts.snapshot.mounts[0].yaw);
        EXPECT_FLOAT_EQ(st->mounts[1].position.x, -6.0f);
        // The steed builder learns which steed the prediction placed.
        EXPECT_EQ(st->predicted_mount_id, riding ? ahead.mount_id : 0u);
    }
    // A predicted steed the rider no longer sits on replaces nothing.
    std::vector<SkeletalMountNet> list = ts.snapshot.mounts;
    CombatantState afoot = rider;
    afoot.mount_id = 0;
    EXPECT_FALSE(replace_predicted_mount(list, &afoot, &ahead));
    EXPECT_TRUE(replace_predicted_mount(list, &rider, &ahead));
    EXPECT_FLOAT_EQ(list[0].position.z, ahead.position.z);
}

// The own steed is drawn between the prediction's last two input ticks, by
// the share of the next tick already elapsed: half a tick on, half way from
// the record the tick before left; a record 2 m or more behind (a
// correction's jump) is not blended from, and neither is another steed's.
TEST(WorldFrameBuild, TheOwnSteedIsDrawnBetweenItsLastTwoPredictedTicks) {
    TimedSnapshot ts;
    ts.snapshot = wfb_snapshot(true);
    PlayoutFrame pf;
    pf.previous = pf.drawn = &ts;
    const CombatantState rider = ts.snapshot.combatants[0];
    SkeletalMountNet newest = ts.snapshot.mounts[0];
    newest.position = rider.pos + Vec3{0.0f, 0.0f, -1.2f};
    newest.yaw = 0.4f;
    newest.gait_phase = 2.0f;
    struct Row {
        const char* name;
        float behind_m;
        uint64_t id;
        float want_z, want_yaw, want_gait;
    };
    const float z = newest.position.z;
    for (const Row& r : {Row{"half a tick on", 1.0f, newest.mount_id, z + 0.5f, 0.3f, 1.5f},
                         Row{"a jump of 2 m", 2.0f, newest.mount_id, z, 0.4f, 2.0f},
                         Row{"another steed", 1.0f, 77, z, 0.4f, 2.0f}}) {
        SkeletalMountNet before = newest;
        before.mount_id = r.id;
        before.position.z += r.behind_m;
        before.yaw = 0.2f;
        before.gait_phase = 1.0f;
        WorldFrameInputs in = wfb_hub_inputs(pf);
        in.predicted = &rider;
        in.predicted_mount = &newest;
        in.predicted_mount_before = &before;
        in.input_tick_fraction = 0.5f;
        WfbSink sink;
        auto st = std::make_unique<WorldFrameState>();
        build_world_frame(*st, in, sink);
        ASSERT_FALSE(st->mounts.empty()) << r.name;
        EXPECT_FLOAT_EQ(st->mounts[0].position.z, r.want_z) << r.name;
        EXPECT_NEAR(st->mounts[0].yaw, r.want_yaw, 1e-6f) << r.name;
        EXPECT_FLOAT_EQ(st->mounts[0].gait_phase, r.want_gait) << r.name;
    }
}

// The QA view's sun-cascade switch turns off their sampling alone: with a
// 2048 map at High no blob shadows stand in, and the map's bias stays.
TEST(WorldFrameBuild, TheSunCascadeSwitchClearsOnlyTheirSampling) {
    for (bool sun_layer : {true, false}) {
        WfbHubFrame f;
        f.in.tier = 2;
        if (!sun_layer) f.in.debug.layer_mask = render_diag::kAllRenderLayers & ~render_diag::kLayerSunCsm;
        build_world_frame(f.st, f.in, f.sink);
        EXPECT_FLOAT_EQ(f.st.fs.u_fx_flags[0], sun_layer ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(f.st.fs.u_blob_count[0], 0.0f) << sun_layer;
        EXPECT_FLOAT_EQ(f.st.fs.u_shadow_texel[2], 0.0011f) << sun_layer;
    }
}

// The server's weather comes from the newest received snapshot, not the
// older one the frame draws: its wetness and storm reach the lit block.
TEST(WorldFrameBuild, TheServersWeatherIsTheNewestSnapshots) {
    WfbHubFrame f;
    TimedSnapshot newest = f.ts;
    newest.snapshot.weather_wetness = 255;
    newest.snapshot.weather_intensity = 51;
    f.in.latest = &newest.snapshot;
    build_world_frame(f.st, f.in, f.sink);
    EXPECT_FLOAT_EQ(f.st.fs.u_weather[1], 1.0f);
    EXPECT_FLOAT_EQ(f.st.fs.u_weather[0], 0.2f);
}

// The lit block says when the frame's focus is the player's own: the own
// warrior, or in the pocket companion (where no warrior stands) the crypt's
// stage the camera looks at. A frame with neither says 0.
TEST(WorldFrameBuild, TheFocusIsTheOwnOnTheWarriorOrThePocketStage) {
    struct Row {
        const char* what;
        bool pocket;
        float own;
    };
    for (const Row& r : {Row{"hub frame without the own warrior", false, 0.0f}, Row{"pocket companion", true, 1.0f}}) {
        WfbHubFrame f;
        f.in.local_entity = 0;
        f.in.pocket_mode = r.pocket;
        if (r.pocket) f.in.arena = ArenaId::PersonalCrypt;
        build_world_frame(f.st, f.in, f.sink);
        EXPECT_FLOAT_EQ(f.st.fs.u_moon_dir[3], r.own) << r.what;
    }
}

// The arena's ember emitters burn by the tier profile's embers feature, not
// by the tier's number: a High frame whose profile has embers off draws none
// of the hub's braziers and beacon embers.
TEST(WorldFrameBuild, EmbersFollowTheProfilesEmbersFeature) {
    size_t quads[2] = {0, 0};
    for (const bool embers : {false, true}) {
        WfbHubFrame f;
        f.in.tier = 2;
        f.in.embers = embers;
        build_world_frame(f.st, f.in, f.sink);
        quads[embers ? 1 : 0] = f.st.fx.fx.verts.size();
    }
    EXPECT_GT(quads[1], quads[0]) << "embers on add the hub's ember quads";
}

// The lit block's emissive exposure: 1.55 when the scene renders in the
// 16-bit float format at a tier with bloom, else 1.
TEST(WorldFrameBuild, EmissivesGlowBrighterInTheHdrSceneWithBloom) {
    struct Row {
        bool hdr16;
        int tier;
        float exposure;
    };
    for (const Row& r : {Row{true, 2, 1.55f}, Row{false, 2, 1.0f}, Row{true, 0, 1.0f}}) {
        WfbHubFrame f;
        f.in.hdr16 = r.hdr16;
        f.in.tier = r.tier;
        build_world_frame(f.st, f.in, f.sink);
        EXPECT_FLOAT_EQ(f.st.fs.u_fx_flags[3], r.exposure) << r.hdr16 << " " << r.tier;
    }
}

// The frame's sounds are heard from the ears of the predicted warrior on its
// ship's deck, carried out into the world.
// With bone instancing the warriors' bones go to the frame's bone batch,
// which starts every frame afresh, and the capture of a warrior carries its
// instanced bones as the triangles of the library meshes the renderer draws.
TEST(WorldFrameBuild, InstancedBonesStartAfreshEachFrameAndAreCapturedWithTheirWarrior) {
    WfbRun run;
    SkeletonAssetLibrary& lib = run.st.batch.own_skeleton_library;
    lib.loaded = true;
    for (BoneMeshTemplate& t : lib.bones)
        for (size_t l = 0; l < kKitDetailLevels; ++l) {
            t.lod_verts[l].assign(3, BoneMeshVert{});
            t.lod_verts[l][1].pos[0] = 0.1f;
            t.lod_verts[l][2].pos[1] = 0.1f;
            t.lod_indices[l] = {0, 1, 2};
            t.lod_soups[l] = t.lod_verts[l];
        }
    wfb_build(run, false, nullptr, true);
    const size_t first = run.st.bone_instances.total_instances();
    ASSERT_GT(first, 0u);
    wfb_build(run, false, nullptr, true);
    EXPECT_EQ(run.st.bone_instances.total_instances(), first);  // not last frame's as well
    // The build closes the batch after the grass, before the uploads: the
    // bones stand packed for the buffer and counted by the watchdog.
    EXPECT_EQ(run.st.bone_instances.packed.size(), first);
    EXPECT_EQ(run.st.watchdog.bone_instances_used, first);
    const std::vector<uint8_t> bytes = capture_mesh_bytes(run.st, 320, 200);
    size_t at = 4 + 8 + 64;
    const auto u32 = [&bytes, &at] {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, sizeof v);
        at += sizeof v;
        return v;
    };
    const uint32_t spans = u32();
    ASSERT_EQ(spans, run.st.fx.drawn_spans.size() + (run.st.caches.cave_vertices.empty() ? 0 : 1));
    ASSERT_GE(spans, 1u);
    const DrawnSpan& span = run.st.fx.drawn_spans[0];
    EXPECT_EQ(u32(), static_cast<uint32_t>(span.kind));
    // Its triangles, then three vertices for every bone it placed.
    size_t placed = 0;
    for (size_t k = 0; k < span.bones_after.size(); ++k) placed += span.bones_after[k] - span.bones_before[k];
    ASSERT_GT(placed, 0u);
    ASSERT_EQ(u32(), span.count + 3 * placed);
    // The first instanced vertex is the library's origin: its bone's position.
    at += size_t(span.count) * 12;
    float p[3];
    std::memcpy(p, bytes.data() + at, sizeof p);
    const GpuBoneInstance* g = nullptr;
    for (size_t b = 0; b < run.st.bone_instances.lists.size() && g == nullptr; ++b)
        for (size_t l = 0; l < kBoneLevels && g == nullptr; ++l)
            if (span.bones_after[b * kBoneLevels + l] > span.bones_before[b * kBoneLevels + l])
                g = &run.st.bone_instances.lists[b][l][span.bones_before[b * kBoneLevels + l]];
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(p[0], g->m0[3]);
    EXPECT_FLOAT_EQ(p[1], g->m1[3]);
    EXPECT_FLOAT_EQ(p[2], g->m2[3]);
    // Its second vertex, 0.1 along x, placed by the instance's first column.
    std::memcpy(p, bytes.data() + at + 12, sizeof p);
    EXPECT_FLOAT_EQ(p[0], g->m0[3] + 0.1f * g->m0[0]);
    EXPECT_FLOAT_EQ(p[1], g->m1[3] + 0.1f * g->m1[0]);
}

// Each span's capture carries exactly the bone instances recorded between
// its before and after counts: two spans share one list that runs on past
// the second, and each instance sits at its own x.
TEST(WorldFrameBuild, ASpansCaptureHoldsOnlyTheBonesBetweenItsCounts) {
    WorldFrameState st;
    BoneMeshTemplate& t = st.batch.own_skeleton_library.bones[0];
    st.batch.own_skeleton_library.loaded = true;
    t.lod_verts[0].assign(3, BoneMeshVert{});
    t.lod_indices[0] = {0, 0, 0};
    std::vector<GpuBoneInstance>& list = st.bone_instances.lists[0][0];
    list.resize(5);
    for (size_t i = 0; i < list.size(); ++i) {
        list[i] = GpuBoneInstance{};
        list[i].m0[3] = 10.0f * static_cast<float>(i + 1);
    }
    const struct {
        uint64_t before, after;
    } spans[] = {{0, 1}, {1, 3}};
    for (const auto& sp : spans) {
        DrawnSpan d;
        d.bones_before[0] = sp.before;
        d.bones_after[0] = sp.after;
        st.fx.drawn_spans.push_back(d);
    }
    const std::vector<uint8_t> bytes = capture_mesh_bytes(st, 320, 200);
    size_t at = 4 + 8 + 64;
    const auto take = [&bytes, &at](void* p, size_t n) {
        ASSERT_LE(at + n, bytes.size());
        std::memcpy(p, bytes.data() + at, n);
        at += n;
    };
    uint32_t n = 0;
    take(&n, sizeof n);
    ASSERT_EQ(n, 2u);
    for (const auto& sp : spans) {
        uint32_t kind = 0, count = 0;
        take(&kind, sizeof kind);
        take(&count, sizeof count);
        ASSERT_EQ(count, 3 * (sp.after - sp.before)) << "span from " << sp.before;
        for (uint64_t i = sp.before; i < sp.after; ++i)
            for (int v = 0; v < 3; ++v) {
                float p[3];
                take(p, sizeof p);
                EXPECT_EQ(p[0], 10.0f * static_cast<float>(i + 1)) << "instance " << i;
            }
    }
    EXPECT_EQ(at, bytes.size());
}

// The cave rock handed to the renderer comes last, as its own span of
// whole triangles (a stray vertex left out), after the drawn spans.
TEST(WorldFrameBuild, ACaptureCarriesTheCaveRockAsItsLastSpan) {
    WorldFrameState st;
    st.fx.drawn_spans.push_back(DrawnSpan{});
    for (int i = 0; i < 7; ++i) {
        GpuVertex v{};
        v.pos[0] = static_cast<float>(i);
        v.pos[2] = -2.0f * static_cast<float>(i);
        st.caches.cave_vertices.push_back(v);
    }
    const std::vector<uint8_t> bytes = capture_mesh_bytes(st, 320, 200);
    size_t at = 4 + 8 + 64;
    const auto u32 = [&bytes, &at] {
        uint32_t v = 0;
        if (at + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + at, sizeof v);
        at += sizeof v;
        return v;
    };
    ASSERT_EQ(u32(), 2u);
    EXPECT_EQ(u32(), static_cast<uint32_t>(DrawnSpanKind::Warrior));
    EXPECT_EQ(u32(), 0u);  // the drawn span holds no vertex
    EXPECT_EQ(u32(), kCaptureCaveRockSpan);
    ASSERT_EQ(u32(), 6u);
    ASSERT_EQ(bytes.size(), at + 6 * 12);
    for (int i = 0; i < 6; ++i) {
        float p[3];
        std::memcpy(p, bytes.data() + at + 12 * static_cast<size_t>(i), sizeof p);
        EXPECT_EQ(p[0], static_cast<float>(i));
        EXPECT_EQ(p[2], -2.0f * static_cast<float>(i));
    }
    // No rock: no span for it.
    st.caches.cave_vertices.clear();
    const std::vector<uint8_t> none = capture_mesh_bytes(st, 320, 200);
    at = 4 + 8 + 64;
    uint32_t n = 0;
    std::memcpy(&n, none.data() + at, sizeof n);
    EXPECT_EQ(n, 1u);
}

// With capture_effects a capture also carries the effect quads drawn and,
// for each packed ripple within 64 m of the eye, its band at the water level:
// ring radius -/+ mix(0.2, 0.55, smoothstep(1.9, 4.2, max radius)).
TEST(WorldFrameBuild, ACaptureWithEffectsCarriesTheQuadsAndTheRippleBands) {
    WorldFrameState st;
    st.fx.fx.add_quad_uv_range({0, 1, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}, 0.0f, 1.0f, {1, 1, 1}, 1.0f);
    st.fx.ripple_level = -0.35f;
    st.fx.ripple_count = 2;
    const float near[4] = {1.0f, 2.0f, 1.0f, 1.85f}, far[4] = {70.0f, 0.0f, 1.0f, 4.2f};
    std::copy(near, near + 4, st.fx.ripple_a.begin());
    std::copy(far, far + 4, st.fx.ripple_a.begin() + 4);
    EXPECT_EQ(capture_mesh_bytes(st, 320, 200).size(), 4u + 8u + 64u + 4u) << "no effects without the flag";
    st.capture_effects = true;
    const std::vector<uint8_t> bytes = capture_mesh_bytes(st, 320, 200);
    // The words after the header, in order (zeros past the end).
    std::vector<uint32_t> words((bytes.size() - (4 + 8 + 64)) / 4);
    std::memcpy(words.data(), bytes.data() + 4 + 8 + 64, words.size() * 4);
    words.resize(words.size() + 8, 0);
    const size_t band_at = 3 + 6 * 3 + 2;  // span count, the quads' kind, count and points, the band's kind and count
    EXPECT_EQ(words[0], 2u);
    EXPECT_EQ(words[1], kCaptureEffectQuadsSpan);
    EXPECT_EQ(words[2], 6u);
    EXPECT_EQ(words[band_at - 2], kCaptureRippleBandsSpan);
    ASSERT_EQ(words[band_at - 1], uint32_t(kRippleBandSegments) * 6u) << "the far ripple left out";
    ASSERT_GE(words.size(), band_at + kRippleBandSegments * 18);
    float lo = 1e9f, hi = 0.0f;
    for (int i = 0; i < kRippleBandSegments * 6; ++i) {
        float p[3];
        std::memcpy(p, words.data() + band_at + 3 * static_cast<size_t>(i), sizeof p);
        EXPECT_EQ(p[1], -0.35f);
        const float r = std::hypot(p[0] - 1.0f, p[2] - 2.0f);
        lo = std::min(lo, r), hi = std::max(hi, r);
    }
    EXPECT_NEAR(lo, 0.8f, 1e-5f);
    EXPECT_NEAR(hi, 1.2f, 1e-5f);
    for (const auto& [radius, half] : {std::pair{1.85f, 0.2f}, std::pair{3.05f, 0.375f}, std::pair{4.2f, 0.55f}})
        EXPECT_NEAR(ripple_band_half_width(radius), half, 1e-6f) << radius;
}

TEST(WorldFrameBuild, TheListenerStandsAboardTheShipInTheWorld) {
    TimedSnapshot ts;
    ts.snapshot = wfb_snapshot(false);
    PlayoutFrame pf;
    pf.previous = pf.drawn = &ts;
    ShipState ship;
    ship.ship_id = 900;
    ship.pos = {30.0f, 0.0f, 60.0f};
    pf.ships.push_back(ship);
    CombatantState me = ts.snapshot.combatants[0];
    cf::ship_id(me) = 900;
    WorldFrameInputs in = wfb_hub_inputs(pf);
    in.predicted = &me;
    in.latest_ships = &pf.ships;
    WfbSink sink;
    WorldFrameState st;
    build_world_frame(st, in, sink);
    EXPECT_NEAR(st.listener.position.x, 32.0f, 1e-4f);
    EXPECT_NEAR(st.listener.position.y, 2.0f, 1e-4f);
    EXPECT_NEAR(st.listener.position.z, 66.0f, 1e-4f);
}

// In VR the camera tells the frame when the own knocked-off skull carries
// the eye (the stereo preview's vignette deepens then): while the warrior
// fights on headless; with the skull on, a severed skull without the
// headless flag, or outside VR, it does not.
TEST(WorldFrameBuild, TheVrCameraSaysWhenTheSkullCarriesTheEye) {
    struct Case {
        const char* name;
        bool vr, headless, severed, want;
    };
    for (const Case& c : {Case{"VR, headless", true, true, true, true}, Case{"VR, skull on", true, false, false, false},
                          Case{"VR, skull severed, not headless", true, false, true, false},
                          Case{"no headset, headless", false, true, true, false}}) {
        SCOPED_TRACE(c.name);
        WfbHubFrame f;
        CombatantState& me = f.ts.snapshot.combatants[0];
        if (c.headless) me.flags |= cf::kStatusHeadless;
        if (c.severed) me.missing_bones = 1u << static_cast<unsigned>(BoneId::Skull);
        f.in.vr = c.vr;
        f.st.camera.vr_decap_stabilized = !c.want;  // last frame's word is not kept
        build_world_frame(f.st, f.in, f.sink);
        EXPECT_EQ(f.st.camera.vr_decap_stabilized, c.want);
    }
}

// While the command tome is open the camera does not follow the own warrior,
// in VR too (where the world is still drawn behind the tome): the eye and
// target stay where the frame first put them and the sights do not ease.
TEST(WorldFrameBuild, UnderTheOpenTomeTheCameraDoesNotFollowTheWarrior) {
    for (const bool tome : {true, false}) {
        SCOPED_TRACE(tome ? "tome open" : "tome closed");
        WfbHubFrame f;
        f.in.vr = true;
        f.in.tome_open = tome;
        f.in.clock_s = 3.0;
        f.st.sights.bow = 0.5f;  // no bow drawn: the sight eases out only while the camera runs
        build_world_frame(f.st, f.in, f.sink);
        const CameraPose earlier = default_camera_pose(f.in.clock_s);
        EXPECT_EQ(f.st.pose.eye == earlier.eye && f.st.pose.target == earlier.target, tome);
        EXPECT_EQ(f.st.sights.bow == 0.5f, tome);
    }
}

// The own VR forearm gauge fills against the match's full health: at 100
// health a match of 200 draws the health bar half as long as one of 100.
TEST(WorldFrameBuild, TheVrGaugeFillsAgainstTheMatchsFullHealth) {
    const auto drawn = [](float max_health) {
        auto f = std::make_unique<WfbHubFrame>();
        f->ts.snapshot.combatants[0].hp = 100.0f;
        f->in.vr = true;
        f->in.max_health = max_health;
        build_world_frame(f->st, f->in, f->sink);
        return std::vector<GpuVertex>(f->st.batch.vertices);
    };
    const std::vector<GpuVertex> full = drawn(100.0f), half = drawn(200.0f);
    ASSERT_EQ(full.size(), half.size());
    size_t moved = 0;
    for (size_t i = 0; i < full.size(); ++i) moved += std::memcmp(&full[i], &half[i], sizeof(GpuVertex)) != 0 ? 1 : 0;
    EXPECT_GT(moved, 0u) << "the gauge's bars did not follow the match's full health";
    EXPECT_LE(moved, 36u) << "only the health bar's box moves";
}

// The own warrior's vertices of one VR hub frame (the prediction puts the
// listener with it, whatever eye the frame before left): `prepare` sets the
// frame up, `eye` receives the eye the frame placed.
std::vector<GpuVertex> wfb_own_vr_body(const std::function<void(WfbHubFrame&)>& prepare, Vec3* eye = nullptr) {
    auto f = std::make_unique<WfbHubFrame>();
    f->in.vr = true;
    prepare(*f);
    const CombatantState me = f->ts.snapshot.combatants[0];
    f->in.predicted = &me;
    build_world_frame(f->st, f->in, f->sink);
    if (eye != nullptr) *eye = f->st.matrices.eye;
    for (const DrawnSpan& sp : f->st.fx.drawn_spans)
        if (sp.kind == DrawnSpanKind::OwnWarrior)
            return {f->st.batch.vertices.begin() + sp.first, f->st.batch.vertices.begin() + sp.first + sp.count};
    ADD_FAILURE() << "the own warrior was not drawn";
    return {};
}

bool wfb_same_vertices(const std::vector<GpuVertex>& a, const std::vector<GpuVertex>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(GpuVertex)) == 0;
}

// The own VR forearm gauge turns toward the eye the camera places this frame,
// not the one the frame before left: a frame that starts from a far-off eye
// draws the own body as one that starts from this frame's own eye.
TEST(WorldFrameBuild, TheVrGaugeFacesThisFramesEye) {
    Vec3 eye{};
    const std::vector<GpuVertex> from_far =
        wfb_own_vr_body([](WfbHubFrame& f) { f.st.matrices.eye = {60.0f, 40.0f, -60.0f}; }, &eye);
    ASSERT_GT(length(eye - Vec3{60.0f, 40.0f, -60.0f}), 10.0f);
    const std::vector<GpuVertex> from_here = wfb_own_vr_body([&eye](WfbHubFrame& f) { f.st.matrices.eye = eye; });
    EXPECT_TRUE(wfb_same_vertices(from_far, from_here)) << "the gauge faced the eye of the frame before";
}

// In VR the own body is drawn whole (no reaching arms, no forearm gauge)
// while the camera finds its knocked-off skull carrying the eye, not whenever
// the skull is off: in the sack shift the camera stands behind the warrior,
// skull or none, and the gauge is drawn (its health bar follows the match's
// full health).
TEST(WorldFrameBuild, TheVrBodyIsWholeWhileTheCameraRidesTheSkull) {
    struct Case {
        const char* name;
        CombatPhase phase;
        bool skull_off, gauge;
    };
    for (const Case& c : {Case{"skull off, standing", CombatPhase::Ready, true, false},
                          Case{"skull off, sack shift", CombatPhase::SackShift, true, true},
                          Case{"skull on, standing", CombatPhase::Ready, false, true}}) {
        SCOPED_TRACE(c.name);
        const auto body = [&c](float max_health) {
            return wfb_own_vr_body([&](WfbHubFrame& f) {
                CombatantState& me = f.ts.snapshot.combatants[0];
                me.phase = c.phase;
                me.hp = 100.0f;
                if (c.skull_off) me.flags |= cf::kStatusHeadless;
                f.in.max_health = max_health;
            });
        };
        EXPECT_EQ(!wfb_same_vertices(body(100.0f), body(200.0f)), c.gauge);
    }
}

// The hub's buildings are its live records, from the drawn snapshot: a
// damaged record rebuilds the building cache once; without records the port
// town's three fixed buildings and the refuge under the graveyard are drawn
// intact (the fixed boxes are not).
TEST(WorldFrameBuild, TheBuildingsAreTheDrawnSnapshotsLiveRecords) {
    DestructibleBuildingNet inn;
    inn.id = 1;
    inn.kind = 241;
    inn.position = {-19.5f, 0.8f, 58.0f};
    inn.half_extents = {3.0f, 2.13f, 2.6f};
    inn.destructible_value = 0xFFFFFFFFu;
    inn.destructible_word = inn.hit_points = 1000;
    inn.destructible_byte = 255;
    WfbHubFrame f;
    TimedSnapshot& ts = f.ts;
    WorldFrameInputs& in = f.in;
    WfbSink& sink = f.sink;
    WorldFrameState& st = f.st;
    build_world_frame(st, in, sink);
    const size_t refuge = st.caches.buildings.vertices.size();  // the cavern's refuge, intact without records
    EXPECT_GT(refuge, 0u);
    ts.snapshot.destructible_buildings = {inn};
    build_world_frame(st, in, sink);
    const size_t whole = st.caches.buildings.vertices.size();
    EXPECT_GT(whole, 0u);
    EXPECT_EQ(st.caches.building_rebuilds, 2u);
    build_world_frame(st, in, sink);
    EXPECT_EQ(st.caches.building_rebuilds, 2u);
    // Without a drawn record the latest received list stands in.
    std::vector<DestructibleBuildingNet> latest = {inn};
    ts.snapshot.destructible_buildings.clear();
    in.buildings = &latest;
    build_world_frame(st, in, sink);
    EXPECT_EQ(st.caches.building_rebuilds, 2u);
    latest[0].destructible_word = 300;
    latest[0].destructible_value = 0x0000FFFFu;  // half its parts gone
    build_world_frame(st, in, sink);
    EXPECT_EQ(st.caches.building_rebuilds, 3u);
    EXPECT_EQ(st.caches.scene_rebuilds, 1u);
}

// A burning record's flames go into the frame's batch as a span of their
// own, for the test captures: one span for the building, holding exactly
// the flame clusters its emitter plans (one per burning part), each
// triangle about one of those parts; put out, the building adds none.
// The warriors' hats, mantles and instruments move on the batch's clock:
// each frame builds them at the world's time.
TEST(WorldFrameBuild, TheBatchAnimatesOnTheWorldsTime) {
    WfbHubFrame f;
    for (double t : {3.5, 41.25}) {
        f.pf.world_time_s = t;
        build_world_frame(f.st, f.in, f.sink);
        EXPECT_EQ(f.st.batch.clock, float(t));
    }
}

// The PvP readability switch reaches the warriors' bodies: another player's
// crown is drawn while it is off and left out while it is on, and the
// frame draws exactly what it draws for that warrior without a crown.
TEST(WorldFrameBuild, TheReadabilitySwitchHidesOtherWarriorsCosmetics) {
    const auto frame = [](uint8_t crown, bool hide) {
        WfbHubFrame f;
        CombatantState other;
        other.entity_id = 2;
        other.player_id = 2;
        other.pos = {3.0f, 0.5f, 6.0f};
        cf::crown_wire_id(other) = crown;
        f.ts.snapshot.combatants.push_back(other);
        f.in.hide_other_cosmetics = hide;
        build_world_frame(f.st, f.in, f.sink);
        return f.st.batch.vertices.size();
    };
    const size_t bare = frame(0, false);
    EXPECT_GT(frame(3, false), bare);
    EXPECT_EQ(frame(3, true), bare);
}

// The pipeline draws the frame's batch by its ranges alone, so the frame
// closes the last one: a builder after the warriors that leaves its
// triangles open still has them drawn, in a range with neither flag.
TEST(WorldFrameBuild, TheLastRangeIsClosedSoEveryTriangleIsDrawn) {
    WfbHubFrame f;
    f.in.arena = ArenaId::TempleCourtyard;  // no sea life drawn after the warriors
    f.in.add_after_warriors = [](MeshBatch& b) {
        b.push_tri({0, 40, 0}, {1, 40, 0}, {0, 41, 0}, {0, 0, 1}, {1, 1, 1}, kPlainMaterial);
    };
    build_world_frame(f.st, f.in, f.sink);
    const MeshBatch& b = f.st.batch;
    ASSERT_FALSE(b.shadow_ranges.empty());
    const ShadowDrawRange& last = b.shadow_ranges.back();
    EXPECT_EQ(static_cast<size_t>(last.first_vertex + last.vertex_count), b.vertices.size());
    EXPECT_EQ(b.open_range_first, static_cast<int32_t>(b.vertices.size()));
    EXPECT_EQ(b.open_late_surface, 0u);
    EXPECT_EQ(b.open_sun_shadow_only, 0u);
}

// The hub's quintain arms are built by the first frame and copied by the
// next (the frame keeps them across its batch resets); the batch holds
// them only while the world is built.
TEST(WorldFrameBuild, TheSecondHubFrameCopiesTheQuintainArms) {
    WfbHubFrame f;
    for (uint64_t reuses : {0u, 2u}) {
        build_world_frame(f.st, f.in, f.sink);
        EXPECT_EQ(f.st.quintain_arms.builds, 2u);
        EXPECT_EQ(f.st.quintain_arms.reuses, reuses);
        EXPECT_EQ(f.st.batch.quintain_arm_cache, nullptr);
    }
}

// A struck quintain spins: each frame turns its arm by the rate the shield
// block set and slows it, and the hub draws the arm at the new angle (built
// afresh, not copied); at rest it is copied again.
TEST(WorldFrameBuild, AStruckQuintainsArmTurnsFromFrameToFrame) {
    WfbHubFrame f;
    QuintainSpin spin;
    f.in.quintains = &spin;
    f.in.dt = 1.0f / 60.0f;
    build_world_frame(f.st, f.in, f.sink);
    ASSERT_EQ(f.st.quintain_arms.builds, 2u);
    spin.rate[1] = -9.5f;
    build_world_frame(f.st, f.in, f.sink);
    EXPECT_NEAR(spin.angle[1], -9.5f / 60.0f, 1e-5f);
    EXPECT_NEAR(spin.rate[1], -9.5f * (1.0f - 2.4f / 60.0f), 1e-4f);
    EXPECT_FLOAT_EQ(f.st.batch.quintain_yaw[1], spin.angle[1]) << "the hub drew the arm at the turned angle";
    EXPECT_EQ(f.st.quintain_arms.builds, 3u) << "the struck arm is built anew, the other copied";
    EXPECT_EQ(f.st.quintain_arms.reuses, 1u);
}

// The hub's waterfall plunge pool ripples as the frame runs: the first frame
// with a snapshot writes a ripple just upstream of the first boil and throws
// its four droplets, which become streaks of the soft pool; a frame under
// 0.16 s later adds none; the next one takes the next boil. A frame without
// a snapshot leaves the pool alone.
TEST(WorldFrameBuild, TheHubsPlungePoolRipplesAndSpraysAsTheFrameRuns) {
    WfbHubFrame f;
    const WaterRippleManager& ring = f.st.fx.ripples;
    const auto boils_at = [](double t) {
        std::vector<WaterfallPlungeBoil> boils;
        evaluate_waterfall_plunge_boils(ArenaId::GraveyardHub, IslandBiome{}, -0.35f, static_cast<float>(t), boils,
                                        nullptr);
        return boils;
    };
    const auto streaks = [&f] {
        return std::count_if(f.st.fx.particles.soft.begin(), f.st.fx.particles.soft.end(),
                             [](const SoftParticle& p) { return p.streak == 1 && p.accel_y == -9.2f; });
    };
    f.pf.drawn = nullptr;
    f.in.clock_s = 9.8;
    build_world_frame(f.st, f.in, f.sink);
    EXPECT_EQ(ring.plunge_counter(), 0u) << "no snapshot drawn";
    f.pf.drawn = &f.ts;
    f.in.clock_s = 10.0;
    build_world_frame(f.st, f.in, f.sink);
    ASSERT_EQ(ring.plunge_counter(), 1u);
    const WaterfallPlungeBoil first = boils_at(10.0).at(0);
    const WaterRipple& r = ring.ripples()[0];
    EXPECT_FLOAT_EQ(r.x, first.x - 0.65f);
    EXPECT_FLOAT_EQ(r.z, first.z);
    EXPECT_FLOAT_EQ(r.duration, 2.25f);
    EXPECT_FLOAT_EQ(r.max_radius, std::clamp(1.75f * first.radius, 0.8f, 4.8f));
    EXPECT_FLOAT_EQ(r.wave_number, 12.5f);
    EXPECT_EQ(streaks(), 4) << "the plunge's droplets as streaks";
    f.in.clock_s = 10.1;
    build_world_frame(f.st, f.in, f.sink);
    EXPECT_EQ(ring.plunge_counter(), 1u) << "within 0.16 s of the last";
    f.in.clock_s = 10.2;
    build_world_frame(f.st, f.in, f.sink);
    ASSERT_EQ(ring.plunge_counter(), 2u);
    EXPECT_FLOAT_EQ(ring.ripples()[1].x, boils_at(10.2).at(1).x - 0.65f) << "the next boil";
    EXPECT_EQ(streaks(), 8);
}

// The frame's splash droplets take their places in the dust pool before an
// impact's falling dust is considered: with 338 particles live and the hub
// plunge pool's four droplets thrown this frame, the droplets fill the pool
// to 342 and the dust pulse, due this frame over the cove cavern, finds it
// past its 340 and adds nothing.
TEST(WorldFrameBuild, SplashDropletsTakeTheDustPoolBeforeTheImpactDust) {
    WfbHubFrame f;
    f.pf.drawn = nullptr;
    f.in.clock_s = 9.8;
    build_world_frame(f.st, f.in, f.sink);
    f.pf.drawn = &f.ts;
    f.in.clock_s = 10.0;
    std::vector<SoftParticle>& soft = f.st.fx.particles.soft;
    SoftParticle held;
    held.position = {0.0f, -40.0f, 0.0f};
    held.life = held.life_total = 100.0f;
    soft.assign(338, held);
    const Vec3 cove{-70.0f, 5.0f, 35.0f};
    ASSERT_LT(eval_subterranean_sky_openness(ArenaId::GraveyardHub, nullptr, {}, cove), kDustPulseMaxOpenness);
    start_dust_pulse(f.st.fx.dust_pulse, cove);
    f.st.fx.dust_pulse.accum_s = kDustPulseInterval_s - 0.5f * f.in.dt;  // due within this frame
    build_world_frame(f.st, f.in, f.sink);
    const auto count = [&soft](auto pred) { return std::count_if(soft.begin(), soft.end(), pred); };
    EXPECT_EQ(count([](const SoftParticle& p) { return p.streak == 1 && p.accel_y == -9.2f; }), 4)
        << "the plunge's droplets";
    EXPECT_EQ(count([](const SoftParticle& p) { return p.accel_y == -2.4f && p.size_birth == 0.08f; }), 0)
        << "no falling dust once the droplets fill the pool past 340";
    EXPECT_EQ(f.st.fx.dust_pulse.accum_s, 0.0f) << "the pulse was due and considered";
}

// The gulls that follow a ship drift with the frame's wind as the weather
// carries it: the ocean wind's strength times the weather's wind factor
// (1.5 in a storm), not the bare ocean wind.
TEST(WorldFrameBuild, TheShipsGullsDriftWithTheWeathersWind) {
    WfbHubFrame f;
    ShipState ship;
    ship.ship_id = 900;
    ship.pos = {30.0f, 0.0f, 60.0f};
    f.pf.ships.push_back(ship);
    f.pf.wind.dir = {1.0f, 0.0f, 0.0f};
    f.pf.wind.strength = 1.0f;
    f.in.tier = 2;
    f.in.clock_s = 10.0;
    f.st.weather.mode = WeatherMode::Storm;
    build_world_frame(f.st, f.in, f.sink);
    ASSERT_FLOAT_EQ(f.st.weather.wind_strength, 1.5f);
    const float time = static_cast<float>(f.ts.snapshot.tick) / 60.0f +
                       wildlife_clock_offset(f.pf.alpha, f.pf.extrapolation_s);
    std::vector<WildlifeEvalInstance> want;
    evaluate_seagull_instances(ArenaId::GraveyardHub, {}, f.pf.ships, f.pf.wind.dir * 1.5f, time,
                               GraphicsTier::High, false, want);
    std::vector<WildlifeEvalInstance> got;
    for (const WildlifeEvalInstance& w : f.st.creatures.animals)
        if (w.kind == WildlifeInstanceKind::Seagull) got.push_back(w);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_GE(got.size(), 2u);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_FLOAT_EQ(got[i].position.x, want[i].position.x) << i;
        EXPECT_FLOAT_EQ(got[i].position.z, want[i].position.z) << i;
    }
}

// A ship's bow throws its spray and bow ripple where the newer snapshot
// puts the ship: its bow, lifted last frame, lies under the waves there,
// while the ship as blended between the pair rides high (its bow would
// still be lifted). The slam is the newer snapshot's.
TEST(WorldFrameBuild, TheBowSlamsWhereTheNewerSnapshotPutsTheShip) {
    WfbHubFrame f;
    ShipState newer;
    newer.ship_id = 900;
    newer.pos = {30.0f, -5.0f, 60.0f};
    newer.vel = {0.0f, 0.0f, -4.0f};
    f.ts.snapshot.ships.push_back(newer);
    ShipState blended = newer;
    blended.pos.y = 10.0f;
    f.pf.ships.push_back(blended);
    f.in.clock_s = 10.0;
    f.st.fx.bow_spray_lifted[900] = true;
    build_world_frame(f.st, f.in, f.sink);
    const Vec3 bow = ship_world_transform(newer).transform_point({0.0f, -0.25f, -ship_hull_spec(newer.hull_class).half_length});
    const auto& ring = f.st.fx.ripples.ripples();
    const long bow_ripples = std::count_if(ring.begin(), ring.end(), [&](const WaterRipple& r) {
        return r.active != 0 && r.max_radius == 1.85f && r.x == bow.x && r.z == bow.z;
    });
    EXPECT_EQ(bow_ripples, 1) << "the newer snapshot's bow slammed into the waves";
    EXPECT_FALSE(f.st.fx.bow_spray_lifted[900]);
}

// The own body reads this frame's sight blends: a bow drawn in third person
// raises its sight past 0.48 in one 0.05 s frame (0.575), and the body is
// drawn from inside the head in that very frame, as in the next one, not
// a frame late.
TEST(WorldFrameBuild, TheOwnBodyFollowsThisFramesRaisedSight) {
    WfbHubFrame f;
    CombatantState& me = f.ts.snapshot.combatants[0];
    me.custom_class = 1;
    me.main_weapon = kWeaponSkirmishShortbow;
    cf::driver_flags(me) = cf::kDriverDrawnOrLoaded;
    f.in.third_person = true;
    f.in.dt = 0.05f;
    const auto own_vertices = [&f] {
        for (const DrawnSpan& sp : f.st.fx.drawn_spans)
            if (sp.kind == DrawnSpanKind::OwnWarrior) return static_cast<long>(sp.count);
        return -1L;
    };
    WfbHubFrame lowered;
    lowered.ts.snapshot.combatants[0] = me;
    cf::driver_flags(lowered.ts.snapshot.combatants[0]) = 0;
    lowered.in.third_person = true;
    lowered.in.dt = 0.05f;
    build_world_frame(lowered.st, lowered.in, lowered.sink);
    build_world_frame(f.st, f.in, f.sink);
    EXPECT_NEAR(f.st.sights.bow, 0.575f, 1e-5f);
    const long first = own_vertices();
    build_world_frame(f.st, f.in, f.sink);
    const long second = own_vertices();
    ASSERT_GT(first, 0);
    EXPECT_EQ(first, second) << "the first frame of the raised sight is already seen from inside the head";
    long whole = -1;
    for (const DrawnSpan& sp : lowered.st.fx.drawn_spans)
        if (sp.kind == DrawnSpanKind::OwnWarrior) whole = static_cast<long>(sp.count);
    EXPECT_NE(whole, first) << "the lowered bow's body is drawn whole";
}

// The hub's stone shaft belongs to its static scene; while there is none
// (no buffer to hold it) the frame's own mesh carries its thirteen stones.
TEST(WorldFrameBuild, TheHubsStoneShaftStandsWithoutTheStaticScene) {
    class NoStaticSink final : public WfbSink {
    public:
        bool has_static_buffer() const override { return false; }
    };
    const auto shaft_vertices = [](const std::vector<GpuVertex>& vs) {
        size_t n = 0;
        for (const GpuVertex& v : vs)
            if (std::fabs(v.pos[0] - kShaftCentre.x) < 2.1f && std::fabs(v.pos[2] - kShaftCentre.z) < 2.1f &&
                v.pos[1] > kShaftSlabY - 0.3f && v.pos[1] < kShaftCourseHeights[1])
                ++n;
        return n;
    };
    MeshBatch alone;
    add_graveyard_hub_stone_shaft(alone);
    const size_t stones = shaft_vertices(alone.vertices);
    ASSERT_GT(stones, 0u);
    for (const bool static_buffer : {true, false}) {
        SCOPED_TRACE(static_buffer);
        WfbHubFrame f;
        NoStaticSink none;
        StaticMeshSink& sink = static_buffer ? static_cast<StaticMeshSink&>(f.sink) : none;
        build_world_frame(f.st, f.in, sink);
        EXPECT_EQ(f.st.use.static_in_use, static_buffer);
        EXPECT_EQ(shaft_vertices(f.st.batch.vertices) >= stones, !static_buffer);
    }
}

// So are the mausoleum lift and the blood lever: a second frame in the same
// state copies both.
TEST(WorldFrameBuild, TheSecondHubFrameCopiesTheLiftAndLever) {
    WfbHubFrame f;
    for (uint64_t reuses : {0u, 2u}) {
        build_world_frame(f.st, f.in, f.sink);
        EXPECT_EQ(f.st.hub_pieces.builds, 2u);
        EXPECT_EQ(f.st.hub_pieces.reuses, reuses);
        EXPECT_EQ(f.st.batch.hub_kept_pieces, nullptr);
    }
}

// The hub's sea-floor coral and wrecks are copied by a frame whose view
// stands where the last frame's stood (the first frame's camera has not
// found the warrior yet), and that frame draws the very bytes of one that
// builds them afresh.
TEST(WorldFrameBuild, AStillHubFrameCopiesTheSeaFloor) {
    WfbHubFrame kept, built;
    for (int i = 0; i < 2; ++i) {
        build_world_frame(kept.st, kept.in, kept.sink);
        build_world_frame(built.st, built.in, built.sink);
    }
    const SeaFloorKeep& k = kept.st.sea_floor;
    const uint64_t coral_builds = k.coral.builds, coral_reuses = k.coral.reuses;
    const uint64_t wreck_builds = k.wreck_builds, wreck_reuses = k.wreck_reuses;
    const size_t features = k.coral.entries.size();
    ASSERT_GT(features, 0u);
    ASSERT_GT(kept.st.wrecks_drawn, 0);
    built.st.sea_floor = SeaFloorKeep{};
    build_world_frame(kept.st, kept.in, kept.sink);
    build_world_frame(built.st, built.in, built.sink);
    EXPECT_EQ(k.coral.builds, coral_builds);
    EXPECT_EQ(k.coral.reuses, coral_reuses + features);
    EXPECT_EQ(k.wreck_builds, wreck_builds);
    EXPECT_EQ(k.wreck_reuses, wreck_reuses + static_cast<uint64_t>(kept.st.wrecks_drawn));
    EXPECT_EQ(built.st.sea_floor.coral.builds, features);
    EXPECT_EQ(built.st.sea_floor.wreck_builds, static_cast<uint64_t>(built.st.wrecks_drawn));
    const std::vector<GpuVertex>&a = kept.st.batch.vertices, &b = built.st.batch.vertices;
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(GpuVertex)), 0);
    EXPECT_EQ(kept.st.batch.shadow_ranges.size(), built.st.batch.shadow_ranges.size());
}

bool same_range(const ShadowDrawRange& a, const ShadowDrawRange& b) {
    return a.first_vertex == b.first_vertex && a.vertex_count == b.vertex_count &&
           std::memcmp(a.center, b.center, sizeof a.center) == 0 && std::memcmp(&a.radius, &b.radius, sizeof a.radius) == 0 &&
           a.late_surface == b.late_surface && a.sun_shadow_only == b.sun_shadow_only && a.beyond_far == b.beyond_far;
}

// The frame drawn with its sea floor in a buffer of its own draws what the
// frame that copies it into its batch draws: with the held vertices and
// ranges put back where the sea floor stood in the batch, the same vertices
// byte for byte and the same ranges.
void expect_same_drawn(const WorldFrameState& held, const WorldFrameState& copied) {
    const SeaFloorBuffer& s = held.sea_floor_buffer;
    ASSERT_TRUE(s.in_use);
    ASSERT_EQ(s.draw_count, static_cast<int>(s.vertices.size()));
    const MeshBatch& b = held.batch;
    ASSERT_LE(s.batch_at, b.vertices.size());
    const auto at = b.vertices.begin() + static_cast<std::ptrdiff_t>(s.batch_at);
    std::vector<GpuVertex> v(b.vertices.begin(), at);
    v.insert(v.end(), s.vertices.begin(), s.vertices.end());
    v.insert(v.end(), at, b.vertices.end());
    const std::vector<GpuVertex>& c = copied.batch.vertices;
    ASSERT_EQ(v.size(), c.size());
    EXPECT_EQ(std::memcmp(v.data(), c.data(), v.size() * sizeof(GpuVertex)), 0);
    std::vector<ShadowDrawRange> r;
    const int32_t first = static_cast<int32_t>(s.batch_at), shift = static_cast<int32_t>(s.vertices.size());
    for (const ShadowDrawRange& d : b.shadow_ranges)
        if (d.first_vertex < first) r.push_back(d);
    for (ShadowDrawRange d : s.ranges) r.push_back((d.first_vertex += first, d));
    for (ShadowDrawRange d : b.shadow_ranges)
        if (d.first_vertex >= first) r.push_back((d.first_vertex += shift, d));
    const std::vector<ShadowDrawRange>& cr = copied.batch.shadow_ranges;
    ASSERT_EQ(r.size(), cr.size());
    for (size_t i = 0; i < r.size(); ++i) EXPECT_TRUE(same_range(r[i], cr[i])) << "range " << i;
}

// The hub's sea floor goes into a buffer of its own: uploaded once while
// the view stands still (and nothing of it copied into the batch), again
// when the view moves to other coral, and drawn exactly as the batch would
// draw it. A sink that refuses it leaves it in the batch.
TEST(WorldFrameBuild, TheSeaFloorIsUploadedOnlyWhenItChanges) {
    WfbHubFrame held, copied;
    WfbSeaFloorSink sink;
    const auto frame = [&] {
        build_world_frame(held.st, held.in, sink);
        build_world_frame(copied.st, copied.in, copied.sink);
    };
    // The camera eases onto the warrior: frames until three in a row upload
    // nothing, then still frames upload nothing and draw what the batch would.
    const auto settle_and_hold = [&] {
        for (int i = 0, quiet = 0; i < 40 && quiet < 3; ++i) {
            const uint64_t before = sink.uploads;
            frame();
            quiet = sink.uploads == before ? quiet + 1 : 0;
        }
        const uint64_t uploads = sink.uploads;
        for (int i = 0; i < 2; ++i) {
            frame();
            EXPECT_EQ(sink.uploads, uploads);
            EXPECT_EQ(held.st.batch.vertices.size() + held.st.sea_floor_buffer.vertices.size(),
                      copied.st.batch.vertices.size());
            expect_same_drawn(held.st, copied.st);
        }
        return uploads;
    };
    const uint64_t first = settle_and_hold();
    ASSERT_GT(first, 0u);
    ASSERT_GT(held.st.sea_floor_buffer.vertices.size(), 0u);
    // Towards the reefs west of the harbour: other coral, uploaded again
    // (south of the high ground, whose camera sees no sea floor).
    for (WfbHubFrame* f : {&held, &copied}) f->ts.snapshot.combatants[0].pos = {-60.0f, 0.5f, 10.0f};
    const uint64_t moved = settle_and_hold();
    EXPECT_GT(moved, first);
    // A refused upload: the sea floor stays in the batch, for good.
    sink.refuse = true;
    for (WfbHubFrame* f : {&held, &copied}) f->ts.snapshot.combatants[0].pos = {2.0f, 0.5f, 6.0f};
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(sink.uploads, moved + 1);
    EXPECT_TRUE(held.st.sea_floor_buffer.refused);
    EXPECT_FALSE(held.st.sea_floor_buffer.in_use);
    ASSERT_EQ(held.st.batch.vertices.size(), copied.st.batch.vertices.size());
    EXPECT_EQ(std::memcmp(held.st.batch.vertices.data(), copied.st.batch.vertices.data(),
                          copied.st.batch.vertices.size() * sizeof(GpuVertex)),
              0);
}

// Up on the hub's high ground the frame draws no sea floor at all: not the
// one it holds from below either.
TEST(WorldFrameBuild, TheHubsHighGroundDrawsNoHeldSeaFloor) {
    WfbHubFrame held;
    WfbSeaFloorSink sink;
    for (int i = 0; i < 40; ++i) build_world_frame(held.st, held.in, sink);
    ASSERT_TRUE(held.st.sea_floor_buffer.in_use);
    ASSERT_GT(held.st.wrecks_drawn, 0);
    held.ts.snapshot.combatants[0].pos = {-60.0f, 0.5f, -10.0f};  // the camera above 22 m, at z < -4
    for (int i = 0; i < 40; ++i) build_world_frame(held.st, held.in, sink);
    EXPECT_EQ(held.st.wrecks_drawn, 0);
    EXPECT_FALSE(held.st.sea_floor_buffer.in_use);
}

// The frame binds its effect batch: a burning building's flames are
// black-body plumes among the frame's effect quads (not solid tongues in the
// batch), kept through the particles' step, and a span of their own there.
TEST(WorldFrameBuild, ABurningBuildingsFlamesArePlumesOfTheFramesEffectBatch) {
    constexpr float kPlumeReachPerSize = 2.2f;  // a plume's quads from its base, by its size
    WfbHubFrame f;
    DestructibleBuildingNet tavern = whole_hub_port_record(kHubPortBuildings[0]);
    tavern.burning_parts = (1u << 0) | (1u << 10);
    tavern.fire_heat = 40;
    f.ts.snapshot.destructible_buildings = {tavern};
    const auto fire_spans = [&f] {
        build_world_frame(f.st, f.in, f.sink);
        std::vector<DrawnSpan> out;
        for (const DrawnSpan& s : f.st.fx.drawn_spans)
            if (s.kind == DrawnSpanKind::BuildingFire) out.push_back(s);
        return out;
    };
    const std::vector<DrawnSpan> fires = fire_spans();
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_TRUE(fires[0].effect_quads) << "the flames are the effect batch's";
    const procgen::BuildingSpec spec =
        make_destructible_building_spec(tavern, ArenaId::GraveyardHub, IslandBiome::HomeFjord, kHomeFjordSeed, 0.0f);
    BuildingFireEffect plan[kMaxBuildingFireEffects];
    const int n = plan_building_fire_effects(spec, spec.origin, spec.yaw, building_fire_state(tavern), true, plan);
    ASSERT_EQ(n, 2);
    MeshBatch alone;
    FxBatch plumes;
    alone.fx_batch = &plumes;
    for (int i = 0; i < n; ++i) alone.add_flame_cluster(plan[i].at, plan[i].size, 0.0f, plan[i].seed);
    EXPECT_TRUE(alone.vertices.empty()) << "no solid tongues beside a bound effect batch";
    EXPECT_EQ(fires[0].count, plumes.verts.size());
    const std::vector<FxVertex>& fx = f.st.fx.fx.verts;
    ASSERT_LE(size_t{fires[0].first} + fires[0].count, fx.size()) << "the plumes outlived the particles' step";
    int far = 0;
    for (uint32_t v = fires[0].first; v < fires[0].first + fires[0].count; ++v) {
        const Vec3 p{fx[v].pos[0], fx[v].pos[1], fx[v].pos[2]};
        bool near = false;
        for (int i = 0; i < n; ++i) near = near || length(p - plan[i].at) <= kPlumeReachPerSize * plan[i].size;
        far += !near;
    }
    EXPECT_EQ(far, 0) << "plume vertices away from every burning part";
    // A capture's frame without the flames: the span stays, every triangle
    // of it folded onto one point (it covers no pixel).
    f.in.building_flames = false;
    const std::vector<DrawnSpan> folded = fire_spans();
    ASSERT_EQ(folded.size(), 1u);
    EXPECT_EQ(folded[0].count, fires[0].count);
    ASSERT_LE(size_t{folded[0].first} + folded[0].count, fx.size());
    const float* first = fx[folded[0].first].pos;
    int apart = 0;
    for (uint32_t v = folded[0].first; v < folded[0].first + folded[0].count; ++v)
        apart += !std::equal(first, first + 3, fx[v].pos);
    EXPECT_EQ(apart, 0) << "flame vertices left standing";
    f.in.building_flames = true;
    f.ts.snapshot.destructible_buildings[0].burning_parts = 0;
    EXPECT_TRUE(fire_spans().empty()) << "put out, the building draws no flames";
}

// A capture writes an effect-batch span (a building's plumes) as the whole
// triangles of its own vertices: one quad is two triangles, six vertices.
TEST(WorldFrameBuild, ACaptureWritesAnEffectSpanAsItsWholeTriangles) {
    WfbHubFrame f;
    f.st.fx.fx.clear();
    f.st.fx.fx.add_quad_uv_range({0.0f, 1.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, 0.0f, 1.0f,
                                 {1.0f, 0.5f, 0.2f}, 1.0f);
    ASSERT_EQ(f.st.fx.fx.verts.size(), 6u);
    DrawnSpan plumes{DrawnSpanKind::BuildingFire, 0, 6};
    plumes.effect_quads = true;
    f.st.fx.drawn_spans = {plumes};
    const std::vector<uint8_t> bytes = capture_mesh_bytes(f.st, 64, 48);
    const std::string path = testing::TempDir() + "tw_effect_span_mesh.bin";
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
    }
    test::CaptureMeshes m;
    std::string why;
    ASSERT_TRUE(test::read_capture_meshes(path, m, why)) << why;
    std::remove(path.c_str());
    const std::vector<float>& fire = m.xyz[static_cast<uint32_t>(DrawnSpanKind::BuildingFire)];
    ASSERT_EQ(fire.size(), 6u * 3u) << "both triangles of the quad";
    for (size_t i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(fire[i * 3 + k], f.st.fx.fx.verts[i].pos[k]);
}

// In a crowd of more warriors than the casters' reserved room, the own
// warrior listed last still casts one of the eight blob shadows; and before
// the snapshot lists the own warrior the blobs are chosen round the build's
// default focus, (0, 0.5, 0), not the aim point of the circling camera.
TEST(WorldFrameBuild, TheOwnBlobShowsInACrowdAndTheFocusDefaultsBeforeTheOwnWarrior) {
    WfbHubFrame f;
    std::vector<CombatantState>& crowd = f.ts.snapshot.combatants;
    const CombatantState me = crowd.front();
    crowd.clear();
    for (uint64_t i = 0; i < 40; ++i) {
        CombatantState c;
        c.entity_id = 100 + i;
        c.player_id = 100 + i;
        c.pos = {me.pos.x + 0.3f * static_cast<float>(i % 8 + 1), me.pos.y, me.pos.z + 0.3f * static_cast<float>(i / 8)};
        crowd.push_back(c);
    }
    crowd.push_back(me);
    build_world_frame(f.st, f.in, f.sink);
    ASSERT_TRUE(f.st.local_known);
    const bool own_blob = std::any_of(f.st.blobs.begin(), f.st.blobs.end(),
                                      [&](const BlobCaster& b) { return b.centre == f.st.local_position; });
    EXPECT_TRUE(own_blob) << f.st.blob_casters.size() << " casters";
    EXPECT_EQ(f.st.blobs.size(), kMaxBlobShadows);
    // Without the own warrior: eight warriors by the default camera's target
    // (0, 1.2, -1) and one by the hub's middle, nearer (0, 0.5, 0).
    WfbHubFrame g;
    std::vector<CombatantState>& others = g.ts.snapshot.combatants;
    others.clear();
    for (uint64_t i = 0; i < 8; ++i) {
        CombatantState c;
        c.entity_id = c.player_id = 200 + i;
        c.pos = {0.05f * static_cast<float>(i), 0.5f, -1.6f};
        others.push_back(c);
    }
    CombatantState middle;
    middle.entity_id = middle.player_id = 300;
    middle.pos = {0.0f, 0.5f, 0.9f};
    others.push_back(middle);
    build_world_frame(g.st, g.in, g.sink);
    ASSERT_FALSE(g.st.local_known);
    const bool middle_blob = std::any_of(g.st.blobs.begin(), g.st.blobs.end(),
                                         [&](const BlobCaster& b) { return b.centre == middle.pos; });
    EXPECT_TRUE(middle_blob);
}

// The profiler's first timer runs from the frame's start up to the static
// caches: what the frame did before the world build is counted in it.
TEST(WorldFrameBuild, TheFirstTimerRunsFromTheFrameStartToTheStaticCaches) {
    WfbHubFrame f;
    const auto now = std::chrono::steady_clock::now() - std::chrono::milliseconds(30);
    f.in.frame_start_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    build_world_frame(f.st, f.in, f.sink);
    EXPECT_GE(f.st.frame_to_caches_ms, 30.0f);
    EXPECT_LT(f.st.frame_to_caches_ms, 30.0f + 1000.0f);
    WfbHubFrame g;  // a frame start not known: no time
    build_world_frame(g.st, g.in, g.sink);
    EXPECT_EQ(g.st.frame_to_caches_ms, 0.0f);
}

// The profiler's phases split the frame without counting a stretch twice:
// the first timer holds everything up to the static caches, so the world
// build's own phases start there, and together they never add up to more
// than the time the frame has run.
TEST(WorldFrameBuild, TheProfilersPhasesNeverCountAStretchTwice) {
    WfbHubFrame f;
    using Clock = std::chrono::steady_clock;
    const auto to_ns = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    };
    const Clock::time_point start = Clock::now() - std::chrono::milliseconds(30);
    f.in.frame_start_ns = to_ns(start);
    build_world_frame(f.st, f.in, f.sink);
    const double ran_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    double counted_ms = f.st.frame_to_caches_ms;
    for (const float ms : f.st.phase_ms) counted_ms += ms;
    // Within the rounding of the phases' float milliseconds (a stretch
    // counted twice is the build's first tenth of a millisecond or more).
    constexpr double kRounding_ms = 0.005;
    EXPECT_LE(counted_ms, ran_ms + kRounding_ms);
}

// The sun's cascades and the sky-occlusion view centre on the frame's
// focus point, the own warrior where it stands (not the camera's aim point
// over its head), as the lit block's focus does.
TEST(WorldFrameBuild, ShadowViewsCentreOnTheOwnWarrior) {
    WfbHubFrame f;
    f.in.tier = 2;
    RenderPipeline rp;
    build_world_frame(f.st, f.in, f.sink);
    ASSERT_TRUE(f.st.local_known);
    const Vec3 at = f.st.local_position;
    EXPECT_EQ(f.st.focus_point, at);
    EXPECT_FLOAT_EQ(f.st.fs.u_studio_preview[3], at.y);
    const FrameInputs pass = world_pass_inputs(f.st, f.in, rp);
    const Mat4 want = compute_sky_occlusion_vp(at, f.st.matrices.depth01);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(pass.sky_occ_vp.m[static_cast<size_t>(i)], want.m[static_cast<size_t>(i)]) << i;
}

// The hub's static scene stays in the pipeline's buffer after the player
// leaves for the own island; the island's passes must not draw it (it stood
// around the island's overhead camera as a slope of the hub's ground).
TEST(WorldFrameBuild, AnIslandFrameDrawsNothingOfTheHubsStaticScene) {
    WfbHubFrame f;
    WorldFrameInputs& in = f.in;
    WfbSink& sink = f.sink;
    WorldFrameState& st = f.st;
    RenderPipeline rp;
    build_world_frame(st, in, sink);
    ASSERT_GT(sink.static_n, 0);
    EXPECT_EQ(world_pass_inputs(st, in, rp).scene.static_vertex_count, sink.static_n);
    // The personal island with its level (before its layout it shows the
    // hub's scene, which it collides with).
    ProcgenDesc desc{};
    desc.kind = 6;
    desc.seed = 0x88u;
    const ProcgenLayout layout = generate_procgen_layout(desc);
    in.arena = ArenaId::PersonalIsland;
    in.region_desc = desc;
    in.layout = &layout;
    in.layout_kind = desc.kind;
    in.in_generated_level = true;
    build_world_frame(st, in, sink);
    EXPECT_GT(sink.static_n, 0) << "the hub's vertices are still held";
    const FrameInputs island = world_pass_inputs(st, in, rp);
    EXPECT_EQ(island.scene.static_vertex_count, 0);
    EXPECT_EQ(island.scene.building_vertex_count, st.use.building_draw_count);
    EXPECT_NE(st.use.world_pass_mode, CachePassMode::StaticAndBuildingsCached);
}

// The exit portal of a generated level glows green once the last loot
// notice unsealed it, red before.
TEST(WorldFrameBuild, TheExitPortalFollowsTheUnsealedFlag) {
    WfbHubFrame f;
    ProcgenDesc d;
    d.kind = 1;
    d.seed = 0x1234;
    const ProcgenLayout layout = generate_procgen_layout(d);
    f.in.arena = ArenaId::DungeonEarth;
    f.in.layout = &layout;
    f.in.in_generated_level = true;
    const auto green_glow = [&](bool unsealed) {
        f.in.portal_unsealed = unsealed;
        build_world_frame(f.st, f.in, f.sink);
        size_t n = 0;
        for (const GpuVertex& v : f.st.batch.vertices)
            if (v.col[3] == 1.0f && v.col[1] > 2.0f * v.col[0] && v.normal[0] == 0.0f && v.normal[1] == 0.0f) ++n;
        return n;
    };
    const size_t sealed = green_glow(false);
    EXPECT_EQ(green_glow(true), sealed + 36u) << "the membrane box turns green";
    EXPECT_EQ(green_glow(false), sealed);
}

// While the island studio's preview is shown the frame draws it (its
// terrain's material) in place of the arena's world; closed, the world.
TEST(WorldFrameBuild, TheStudioPreviewReplacesTheWorldWhileShown) {
    WfbHubFrame f;
    StudioIslandPreviewState studio;
    studio.half_extent = 20.0f;
    studio.resolution = 2;
    studio.heights = {3.0f, 3.0f, 1.0f, 1.0f};
    f.in.studio = &studio;
    const auto preview_terrain = [&] {
        build_world_frame(f.st, f.in, f.sink);
        size_t n = 0;
        for (const GpuVertex& v : f.st.batch.vertices) n += v.col[3] == 14.94f ? 1 : 0;
        return n;
    };
    EXPECT_EQ(preview_terrain(), 0u);
    studio.active = true;
    EXPECT_EQ(preview_terrain(), 56u * 56u * 6u);
    EXPECT_TRUE(studio_preview_shown(f.in));
}

// The altar's pairing tablet belongs to the hub: in VR it stands there,
// but over the island studio's preview (which replaces the hub) it does not.
TEST(WorldFrameBuild, ThePairingTabletLeavesWithTheHubForTheStudio) {
    WfbHubFrame f;
    VrAltarPairingState pairing;
    pairing.ritual_paired = true;
    f.in.ritual = &pairing;
    f.in.vr = true;
    StudioIslandPreviewState studio;
    studio.half_extent = 20.0f;
    studio.resolution = 2;
    studio.heights = {3.0f, 3.0f, 1.0f, 1.0f};
    f.in.studio = &studio;
    const auto slot_vertices = [&] {
        build_world_frame(f.st, f.in, f.sink);
        size_t n = 0;
        for (const GpuVertex& v : f.st.batch.vertices)
            n += v.col[3] == kPairingSlotMaterial && v.normal[0] == 0.0f && v.normal[1] == 0.0f && v.normal[2] == 0.0f;
        return n;
    };
    EXPECT_EQ(slot_vertices(), 6u * 36u);
    studio.active = true;
    EXPECT_EQ(slot_vertices(), 0u);
}

// Over the studio's preview only the own warrior stands: another warrior,
// the region's shots and the sea's giants are left out; closed, all are drawn.
TEST(WorldFrameBuild, TheStudioPreviewShowsOnlyTheOwnWarrior) {
    WfbHubFrame f;
    CombatantState other = f.ts.snapshot.combatants[0];
    other.entity_id = 2;
    other.player_id = 2;
    other.pos = {4.0f, 0.5f, 6.0f};
    f.ts.snapshot.combatants.push_back(other);
    ProjectileNet shot;
    shot.id = 9;
    shot.pos = {2.0f, 2.0f, 4.0f};
    f.ts.snapshot.projectiles.push_back(shot);
    CrowMurderNet crows;
    crows.pos = {0.0f, 12.0f, 0.0f};
    crows.count = 5;
    f.ts.snapshot.crow_murders.push_back(crows);
    StudioIslandPreviewState studio;
    studio.half_extent = 20.0f;
    studio.resolution = 2;
    studio.heights = {3.0f, 3.0f, 1.0f, 1.0f};
    f.in.studio = &studio;
    const auto spans = [&](DrawnSpanKind kind) {
        return std::count_if(f.st.fx.drawn_spans.begin(), f.st.fx.drawn_spans.end(),
                             [kind](const DrawnSpan& s) { return s.kind == kind; });
    };
    build_world_frame(f.st, f.in, f.sink);
    EXPECT_EQ(f.st.warriors_drawn, 2);
    EXPECT_EQ(spans(DrawnSpanKind::Warrior), 1);
    EXPECT_EQ(spans(DrawnSpanKind::Projectile), 1);
    EXPECT_GT(f.st.creatures.birds_drawn, 0);
    studio.active = true;
    build_world_frame(f.st, f.in, f.sink);
    EXPECT_EQ(f.st.warriors_drawn, 1);
    EXPECT_EQ(spans(DrawnSpanKind::OwnWarrior), 1);
    EXPECT_EQ(spans(DrawnSpanKind::Warrior), 0);
    EXPECT_EQ(spans(DrawnSpanKind::Projectile), 0);
    EXPECT_EQ(f.st.megafauna_drawn, 0);
    EXPECT_EQ(f.st.creatures.birds_drawn, 0) << "no region wildlife over the preview";
}

// A pass draws the frame's count of a cached mesh, bounded by what the
// buffer holds: (frame count, held, buffer) -> drawn.
TEST(WorldFrameBuild, CachedMeshesDrawTheFramesCountOnly) {
    struct Row {
        int frame, held;
        bool buffer;
        int drawn;
    };
    for (const Row& r : {Row{0, 900, true, 0}, Row{900, 900, true, 900}, Row{1200, 900, true, 900},
                         Row{-3, 900, true, 0}, Row{900, 900, false, 0}, Row{300, 0, true, 0}})
        EXPECT_EQ(cached_mesh_draw_count(r.frame, r.held, r.buffer), r.drawn) << r.frame << " " << r.held;
}

// At sea the islands come from their own buffer when the sink holds them:
// the batch leaves them out and the passes get the frame's ranges of the
// buffer. A sink without that buffer has them copied into the batch, and a
// hidden world draws none.
TEST(WorldFrameBuild, AtSeaTheIslandsComeFromTheirBufferNotTheBatch) {
    WorldFrameInputs in;
    in.arena = ArenaId::OpenOcean;
    in.clock_s = 4.0;
    in.dt = 0.02f;
    in.window_w = 320;
    in.window_h = 200;
    in.dynamic_capacity = 2'000'000;
    WorldFrameState copied, buffered;
    WfbSink plain;
    WfbIslandSink isles;
    build_world_frame(copied, in, plain);
    build_world_frame(buffered, in, isles);
    EXPECT_FALSE(copied.ocean_islands.in_use);
    EXPECT_TRUE(copied.ocean_islands.ranges.empty());
    ASSERT_TRUE(buffered.ocean_islands.in_use);
    ASSERT_FALSE(buffered.ocean_islands.ranges.empty());
    EXPECT_EQ(buffered.ocean_islands.draw_count, isles.island_n);
    size_t drawn = 0;
    for (const ShadowDrawRange& r : buffered.ocean_islands.ranges) drawn += static_cast<size_t>(r.vertex_count);
    EXPECT_EQ(copied.batch.vertices.size() - buffered.batch.vertices.size(), drawn);
    RenderPipeline rp;
    const FrameInputs f = world_pass_inputs(buffered, in, rp);
    EXPECT_EQ(f.scene.ocean_island_ranges, &buffered.ocean_islands.ranges);
    EXPECT_EQ(f.scene.ocean_island_vertex_count, isles.island_n);
    in.world_hidden = true;
    build_world_frame(buffered, in, isles);
    EXPECT_FALSE(buffered.ocean_islands.in_use);
    EXPECT_TRUE(buffered.ocean_islands.ranges.empty());
}

// The islands' buffer draws only by the frame's ranges, within what it
// holds: (ranges given, frame count, held, buffer) -> drawn.
TEST(WorldFrameBuild, TheIslandsBufferDrawsOnlyByTheFramesRanges) {
    const std::vector<ShadowDrawRange> some(1), none;
    struct Row {
        const std::vector<ShadowDrawRange>* ranges;
        int frame, held;
        bool buffer;
        int drawn;
    };
    for (const Row& r : {Row{&some, 900, 900, true, 900}, Row{&none, 900, 900, true, 0},
                         Row{nullptr, 900, 900, true, 0}, Row{&some, 1200, 900, true, 900},
                         Row{&some, 900, 900, false, 0}, Row{&some, 0, 900, true, 0}}) {
        RenderPipeline rp;
        rp.ocean_islands.buffer.id = r.buffer ? 1u : 0u;
        rp.ocean_islands.count = r.held;
        CasterScene scene;
        scene.ocean_island_ranges = r.ranges;
        scene.ocean_island_vertex_count = r.frame;
        EXPECT_EQ(ocean_island_draw_count(scene, rp), r.drawn) << r.frame << " " << r.held << " " << r.buffer;
    }
}

// The dressed hub the benchmark draws is a crowd of custom builds, each with
// the weapon it was dressed with. The flail, the sling and the conduit rod
// at rest there go in as the still pieces their kind builds alone, one per
// warrior carrying it, at both of the lowest tiers: none falls back to
// triangles.
TEST(WorldFrameBuild, TheDressedHubsFlailSlingAndRodAreStillPieces) {
    hub_scene::HubScene scene;
    scene.dressed = true;
    hub_scene::place(scene, 0.0);
    WfbSink sink;
    WorldFrameState st;
    for (int tier : {kGfxTierLow, kGfxTierLow + 1}) {
        WorldFrameInputs in = hub_scene::inputs(scene, tier, 0.0, 640, 360, 2'000'000, 1);
        in.still_pieces = true;
        build_world_frame(st, in, sink);
        const PieceInstanceBatch& placed = st.piece_instances;
        for (WeaponKind kind : {kWeaponMorningStarFlail, kWeaponBalearicBoneSling, kWeaponConduitRod}) {
            size_t carried = 0;
            ElementKind element = 0;
            for (const CombatantState& c : scene.drawn.snapshot.combatants) {
                if (effective_weapon(c) != kind) continue;
                ++carried;
                element = cf::element(c);
            }
            EXPECT_GT(carried, 0u) << int(kind);
            // The piece the kind at rest places on a batch of its own.
            auto probe = std::make_unique<MeshBatch>();
            PieceInstanceBatch alone;
            probe->piece_instance_batch = &alone;
            probe->add_weapon(Transform{}, kind, 0.0f, element, 0, 0, 0, 0, 0, 0, 0, 0, AttackKind::None);
            ASSERT_FALSE(alone.instances.empty()) << int(kind);
            const uint32_t piece = placed.find(alone.pieces[alone.instances.front().piece].key);
            ASSERT_LT(piece, placed.pieces.size()) << "tier " << tier << ", kind " << int(kind);
            const auto n = std::count_if(placed.instances.begin(), placed.instances.end(),
                                         [piece](const PieceInstance& p) { return p.piece == piece; });
            EXPECT_EQ(static_cast<size_t>(n), carried) << "tier " << tier << ", kind " << int(kind);
        }
    }
}

// The dressed hub's warriors at the lowest tier wear primitive armour: each
// armoured bone goes in as the still piece its bone, kind and condition
// build alone, one per bone wearing it; none falls back to triangles.
TEST(WorldFrameBuild, TheDressedHubsArmourIsStillPiecesAtTheLowestTier) {
    hub_scene::HubScene scene;
    scene.dressed = true;
    hub_scene::place(scene, 0.0);
    WfbSink sink;
    WorldFrameState st;
    WorldFrameInputs in = hub_scene::inputs(scene, kGfxTierLow, 0.0, 640, 360, 2'000'000, 1);
    in.still_pieces = true;
    build_world_frame(st, in, sink);
    const PieceInstanceBatch& placed = st.piece_instances;
    std::map<uint64_t, size_t> worn;
    for (const CombatantState& c : scene.drawn.snapshot.combatants)
        for (uint8_t b = 0; b < kBoneCount; ++b) {
            const BoneArmorKind kind = effective_bone_armor(c, b);
            if (kind == 0) continue;
            auto probe = std::make_unique<MeshBatch>();
            PieceInstanceBatch alone;
            probe->piece_instance_batch = &alone;
            probe->add_bone_armor(Transform{}, static_cast<BoneId>(b), kind, c.loadout, c.armor_condition[b]);
            ASSERT_LE(alone.instances.size(), 1u) << int(b);
            EXPECT_TRUE(probe->vertices.empty()) << int(b);  // placed, not triangles
            if (alone.instances.empty()) continue;  // a form with no piece on this bone
            ++worn[alone.pieces[alone.instances.front().piece].key];
        }
    ASSERT_FALSE(worn.empty());
    for (const auto& [key, n] : worn) {
        const uint32_t piece = placed.find(key);
        ASSERT_LT(piece, placed.pieces.size()) << n;
        const auto got = std::count_if(placed.instances.begin(), placed.instances.end(),
                                       [piece](const PieceInstance& p) { return p.piece == piece; });
        EXPECT_EQ(static_cast<size_t>(got), n);
    }
}

// Companion mode: no server, the personal crypt with its toys and
// companions under the crypt's two lights, seen from the pocket view.
TEST(WorldFrameBuild, PocketModeDrawsTheCryptItsToysAndCompanions) {
    const std::vector<PlacedPocketToy> toys = {{1, PocketToyKind{0}, 0, {-2.0f, 0.0f, 1.0f}, 0.0f}, {4, PocketToyKind{3}, 3, {-0.9f, 0.0f, 1.6f}, 0.0f}};
    const std::vector<PocketToyJiggleState> jiggles(toys.size());
    const std::vector<PocketPetRef> pets = {{101, 3, true}, {102, 4, true}};
    const PocketSceneInputs pocket{&toys, &jiggles, &pets, 0.3f};
    const auto build = [&](bool with_scene, WorldFrameState& st) {
        WorldFrameInputs in;
        in.pocket_mode = true;
        in.pocket = with_scene ? &pocket : nullptr;
        in.arena = ArenaId::PersonalCrypt;
        in.clock_s = 3.0;
        in.dt = 0.03f;
        in.window_w = 320;
        in.window_h = 200;
        in.dynamic_capacity = 2'000'000;
        WfbSink sink;
        build_world_frame(st, in, sink);
    };
    WorldFrameState room, scene;
    build(false, room);
    build(true, scene);
    EXPECT_GT(room.batch.vertices.size(), 0u);  // the crypt's own boxes
    EXPECT_GT(scene.batch.vertices.size(), room.batch.vertices.size() + 36u * 6u);
    EXPECT_EQ(scene.pocket.pets.size(), 2u);
    EXPECT_EQ(scene.pocket.lights_added, 2);
    EXPECT_EQ(scene.caches.total_rebuilds, 0u);  // no static scene in pocket mode
    const CameraPose want = pocket_camera_pose(3.0, 0.3f);
    EXPECT_FLOAT_EQ(scene.pose.eye.x, want.eye.x);
    EXPECT_FLOAT_EQ(scene.pose.eye.z, 4.82f);
    EXPECT_TRUE(scene.pose.focus_valid);
    EXPECT_TRUE(scene.listener.enclosed);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The bone levels each drawn warrior's bones were placed at this frame, by
// entity in snapshot order: counts of level 0, 1 and 2.
std::vector<std::array<size_t, kBoneLevels>> wfb_warrior_bone_levels(const WorldFrameState& st) {
    std::vector<std::array<size_t, kBoneLevels>> out;
    for (const DrawnSpan& s : st.fx.drawn_spans) {
        if (s.kind != DrawnSpanKind::Warrior && s.kind != DrawnSpanKind::OwnWarrior) continue;
        std::array<size_t, kBoneLevels> n{};
        for (size_t b = 0; b < static_cast<size_t>(kBoneCount); ++b)
            for (size_t l = 0; l < kBoneLevels; ++l)
                n[l] += s.bones_after[b * kBoneLevels + l] - s.bones_before[b * kBoneLevels + l];
        out.push_back(n);
    }
    return out;
}

// The level a warrior is drawn at follows its distance from the own
// warrior (the frame's listener), whatever the frame rate and from the very
// first frame on, before any camera has been placed: frames of 1/60 s and
// of a tenth build the finest level at 3 m, the reduced one at 20 m and the
// coarse one at 45 m, far from the world's origin as near it.
TEST(WorldFrameBuild, TheWarriorsBoneLevelsFollowDistanceNotTheFrameRate) {
    using Levels = std::vector<std::array<size_t, kBoneLevels>>;
    const Levels expected = {{12, 0, 0}, {12, 0, 0}, {0, 12, 0}, {0, 0, 12}};
    const auto check = [&expected](float dt, int tier, const Vec3& own) {
        WorldFrameState st;
        SkeletonAssetLibrary& lib = st.batch.own_skeleton_library;
        lib.loaded = true;
        for (BoneMeshTemplate& t : lib.bones)
            for (size_t l = 0; l < kKitDetailLevels; ++l) {
                t.lod_verts[l].assign(3, BoneMeshVert{});
                t.lod_verts[l][1].pos[0] = 0.1f;
                t.lod_verts[l][2].pos[1] = 0.1f;
                t.lod_indices[l] = {0, 1, 2};
                t.lod_soups[l] = t.lod_verts[l];
            }
        TimedSnapshot ts;
        CombatantState me;
        me.entity_id = 1;
        me.player_id = 1;
        me.pos = own;
        ts.snapshot.combatants.push_back(me);
        for (const float d : {3.0f, 20.0f, 45.0f}) {
            CombatantState o;
            o.entity_id = ts.snapshot.combatants.size() + 1;
            o.player_id = o.entity_id;
            o.pos = me.pos + Vec3{d, 0.0f, 0.0f};
            ts.snapshot.combatants.push_back(o);
        }
        PlayoutFrame pf;
        pf.previous = pf.drawn = &ts;
        WorldFrameInputs in = wfb_hub_inputs(pf);
        in.local_player = 1;
        in.predicted = &me;
        in.render_position_known = true;
        in.render_position = me.pos;
        in.third_person = true;
        in.tier = tier;
        in.bone_instancing = true;
        in.dt = dt;
        WfbSink sink;
        for (int f = 0; f < 12; ++f) {
            in.clock_s = 5.0 + f * dt;
            build_world_frame(st, in, sink);
            EXPECT_EQ(wfb_warrior_bone_levels(st), expected) << "dt " << dt << " tier " << tier << " frame " << f;
        }
    };
    for (const float dt : {1.0f / 60.0f, 0.1f})
        for (const int tier : {0, 1, 2})
            for (const Vec3& own : {Vec3{2.0f, 0.5f, 6.0f}, Vec3{-78.0f, 34.0f, -32.0f}}) check(dt, tier, own);
}

// The hub's trees are the session's living flora once it holds the island:
// with every plant of it gone (felled, burnt or not yet sprouted) the frame
// draws none of the seeded trees.
TEST(WorldFrameBuild, TheIslandsTreesAreTheSessionsLivingFlora) {
    WfbHubFrame seeded;
    build_world_frame(seeded.st, seeded.in, seeded.sink);
    LivingFloraSim flora;
    flora.init_island(ArenaId::GraveyardHub, IslandBiome::HomeFjord, kHomeFjordSeed, true,
                      generate_island_obstacles(kHomeFjordSeed, IslandBiome::HomeFjord),
                      generate_island_nodes(kHomeFjordSeed, IslandBiome::HomeFjord));
    ASSERT_FALSE(flora.plants.empty());
    for (FloraPlantSlot& p : flora.plants) p.alive = 0;
    WfbHubFrame bare;
    bare.in.flora = &flora;
    build_world_frame(bare.st, bare.in, bare.sink);
    EXPECT_LT(bare.st.batch.vertices.size(), seeded.st.batch.vertices.size());
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The tier the frame-rate governor settles at after `seconds` of frames of
// `frame_s`, starting at tier 0 with the switch on and High chosen (a
// software start's governor, or one the player switched on).
int wfb_governed_tier(float frame_s, float seconds) {
    AutoFpsGovernor g;
    g.tier = kGfxTierLow;
    GraphicsSettings chosen;
    chosen.gfx_tier = kGfxTierHigh;
    chosen.gfx_autofps = true;
    int tier = g.tier;
    for (float t = 0.0f; t < seconds; t += frame_s) tier = g.update(frame_s, chosen).tier;
    return tier;
}

// Each warrior's coarsest and finest bone level over a run of frames of
// `dt` at `tier`: the own warrior and six others walking 3 to 6 m from it
// (more than any tier's full-detail places), drawn between two snapshots a
// tick apart as the playout blends them.
struct WfbLevelSpan {
    int finest = kBoneLevels;
    int coarsest = -1;
};
std::vector<WfbLevelSpan> wfb_crowd_levels(float dt, int tier, int frames) {
    WorldFrameState st;
    SkeletonAssetLibrary& lib = st.batch.own_skeleton_library;
    lib.loaded = true;
    for (BoneMeshTemplate& t : lib.bones)
        for (size_t l = 0; l < kKitDetailLevels; ++l) {
            t.lod_verts[l].assign(3, BoneMeshVert{});
            t.lod_verts[l][1].pos[0] = 0.1f;
            t.lod_verts[l][2].pos[1] = 0.1f;
            t.lod_indices[l] = {0, 1, 2};
            t.lod_soups[l] = t.lod_verts[l];
        }
    CombatantState me;
    me.entity_id = 1;
    me.player_id = 1;
    me.pos = {2.0f, 0.5f, 6.0f};
    constexpr float kTick_s = 1.0f / 60.0f;
    TimedSnapshot older, newer;
    for (TimedSnapshot* ts : {&older, &newer}) {
        ts->snapshot.combatants.push_back(me);
        for (int i = 0; i < 6; ++i) {
            CombatantState o;
            o.entity_id = static_cast<uint64_t>(2 + i);
            o.player_id = o.entity_id;
            o.vel = {1.5f, 0.0f, 0.0f};
            o.pos = me.pos + Vec3{3.0f + 0.5f * static_cast<float>(i), 0.0f, 0.3f * static_cast<float>(i)};
            if (ts == &newer) o.pos = o.pos + o.vel * kTick_s;
            ts->snapshot.combatants.push_back(o);
        }
    }
    PlayoutFrame pf;
    pf.previous = &older;
    pf.drawn = &newer;
    WorldFrameInputs in = wfb_hub_inputs(pf);
    in.local_player = 1;
    in.predicted = &me;
    in.render_position_known = true;
    in.render_position = me.pos;
    in.third_person = true;
    in.tier = tier;
    in.bone_instancing = true;
    in.kit_instancing = true;
    in.dt = dt;
    WfbSink sink;
    std::vector<WfbLevelSpan> out(older.snapshot.combatants.size());
    for (int f = 0; f < frames; ++f) {
        in.clock_s = 5.0 + f * dt;
        pf.alpha = static_cast<float>(f % 4) / 4.0f;
        build_world_frame(st, in, sink);
        const auto levels = wfb_warrior_bone_levels(st);
        EXPECT_EQ(levels.size(), out.size());
        for (size_t w = 0; w < std::min(levels.size(), out.size()); ++w)
            for (int l = 0; l < static_cast<int>(kBoneLevels); ++l)
                if (levels[w][static_cast<size_t>(l)] > 0) {
                    out[w].finest = std::min(out[w].finest, l);
                    out[w].coarsest = std::max(out[w].coarsest, l);
                }
    }
    return out;
}

// What fast frames change is the tier the governor climbs to, and a higher
// tier never draws a near warrior coarser: with frames of 1/60 s the
// governor climbs to High and with frames of a tenth it stays at Low; over
// many frames of each, a warrior 3 m away keeps the finest bones, and no
// warrior of the crowd is drawn coarser at the fast rate than at the slow.
TEST(WorldFrameBuild, FastFramesNeverDrawANearWarriorCoarserThanSlowOnes) {
    const int fast_tier = wfb_governed_tier(1.0f / 60.0f, 25.0f);
    const int slow_tier = wfb_governed_tier(0.1f, 25.0f);
    ASSERT_EQ(fast_tier, kGfxTierHigh);
    ASSERT_EQ(slow_tier, kGfxTierLow);
    const std::vector<WfbLevelSpan> fast = wfb_crowd_levels(1.0f / 60.0f, fast_tier, 24);
    const std::vector<WfbLevelSpan> slow = wfb_crowd_levels(0.1f, slow_tier, 24);
    ASSERT_EQ(fast.size(), slow.size());
    for (size_t w = 0; w < fast.size(); ++w) {
        // One level per warrior for the whole run: the frames do not move it.
        EXPECT_EQ(fast[w].finest, fast[w].coarsest) << "warrior " << w;
        EXPECT_EQ(slow[w].finest, slow[w].coarsest) << "warrior " << w;
        EXPECT_LE(fast[w].coarsest, slow[w].coarsest) << "warrior " << w;
    }
    // The own warrior and the one 3 m from it are drawn finest at both rates.
    for (size_t w : {size_t{0}, size_t{1}}) {
        EXPECT_EQ(fast[w].coarsest, 0) << "warrior " << w;
        EXPECT_EQ(slow[w].coarsest, 0) << "warrior " << w;
    }
}

// Another warrior between two snapshots a pair interval apart: at 50 ms
// the pass follows the Hermite curve (at rest at both ends, a quarter of the
// way along in time is 0.15625 of the way in space), at the 1/60 s default
// the straight blend (0.25).
TEST(WorldFrameBuild, AnotherWarriorFollowsTheCurveOfThePlayoutsPairInterval) {
    struct Case {
        float pair_interval_s, want_x;
    };
    for (const Case& c : {Case{0.05f, 10.15625f}, Case{1.0f / 60.0f, 10.25f}}) {
        SCOPED_TRACE(c.pair_interval_s);
        TimedSnapshot older, newer;
        older.snapshot = wfb_snapshot(false);
        CombatantState other;
        other.entity_id = 7;
        other.pos = {10.0f, 0.5f, 20.0f};
        older.snapshot.combatants.push_back(other);
        newer.snapshot = older.snapshot;
        newer.snapshot.combatants[1].pos.x = 11.0f;
        PlayoutFrame pf;
        pf.previous = &older;
        pf.drawn = &newer;
        pf.alpha = 0.25f;
        WorldFrameInputs in = wfb_hub_inputs(pf);
        in.pair_interval_s = c.pair_interval_s;
        WfbSink sink;
        WorldFrameState st;
        build_world_frame(st, in, sink);
        const auto it = std::find_if(st.blob_casters.begin(), st.blob_casters.end(),
                                     [](const BlobCaster& b) { return !b.priority; });
        ASSERT_NE(it, st.blob_casters.end());
        EXPECT_NEAR(it->centre.x, c.want_x, 1e-4f);
    }
}

// Down in the hub colosseum's first pit, looking down: the camera behind
// rises through the pit's cover. The latest snapshot's floor-door byte
// decides whether the cover stands there: closed it pulls the eye in, slid
// fully apart it lets the eye stand at its full distance.
TEST(WorldFrameBuild, TheCameraMeetsThePitCoversAsTheLatestSnapshotHasThem) {
    const auto eye_distance = [](uint8_t pit) {
        WfbHubFrame f;
        f.ts.snapshot.combatants[0].pos = {68.0f, -1.6f, 15.2f};
        f.in.camera_pitch = -1.2f;
        f.in.dt = 0.2f;  // the kept distance reaches its target in one frame
        f.in.colosseum_pit = pit;
        build_world_frame(f.st, f.in, f.sink);
        const Vec3 pivot = f.ts.snapshot.combatants[0].pos + Vec3{0.0f, kCameraPivotHeight_m, 0.0f};
        return length(f.st.pose.eye - pivot);
    };
    const float closed = eye_distance(0), open = eye_distance(254);
    EXPECT_LT(closed, 0.8f * kCameraDistanceFoot_m);
    EXPECT_GT(open, closed + 0.5f);
}

// Taking a ship's helm pulls the camera back and up: the ship names its
// helmsman by the own warrior's entity id (never its player id). The blend
// eases in while the predicted warrior steers, and back out once it lets go
// or prediction stops, even while the warrior is not drawn.
TEST(WorldFrameBuild, TheHelmBlendFollowsTheShipsHelmsmanByEntityId) {
    struct Case {
        const char* name;
        uint64_t helmsman;
        bool want_helm;
    };
    for (const Case& c : {Case{"own entity at the helm", 1, true}, Case{"a player id equal to the helmsman's", 41, false},
                          Case{"nobody at the helm", 0, false}}) {
        SCOPED_TRACE(c.name);
        TimedSnapshot ts;
        ts.snapshot = wfb_snapshot(false);
        ts.snapshot.combatants[0].player_id = 41;
        cf::ship_id(ts.snapshot.combatants[0]) = 900;
        PlayoutFrame pf;
        pf.previous = pf.drawn = &ts;
        ShipState ship;
        ship.ship_id = 900;
        ship.helmsman_id = c.helmsman;
        ship.pos = {30.0f, 0.0f, 60.0f};
        pf.ships.push_back(ship);
        ts.snapshot.ships = pf.ships;
        CombatantState me = ts.snapshot.combatants[0];
        WorldFrameInputs in = wfb_hub_inputs(pf);
        in.local_player = 41;
        in.predicted = &me;
        in.dt = 0.1f;
        WfbSink sink;
        WorldFrameState st;
        for (int i = 0; i < 12; ++i) build_world_frame(st, in, sink);
        if (c.want_helm) EXPECT_GT(st.helm, 0.99f);
        else EXPECT_LT(st.helm, 1e-6f);
        if (!c.want_helm) continue;
        // Away from the wheel (prediction stopped, the warrior out of view): back to the foot camera.
        in.predicted = nullptr;
        ts.snapshot.combatants.clear();
        for (int i = 0; i < 12; ++i) build_world_frame(st, in, sink);
        EXPECT_LT(st.helm, 0.01f);
    }
}

// The third-person camera reads the own warrior as it is: a giant's focus
// rides higher (1.18 m per unit of body scale, at most three), the focus is
// let go while the account panel is in view, and only a swimmer's eye may
// sink below its feet + 0.35 m (never below the floor + 0.22 m).
TEST(WorldFrameBuild, TheCameraReadsTheWarriorsScaleSwimmingAndTheAccountPanel) {
    // Standing on the hub's open yard, where the ground is level behind the warrior.
    const float ground = sample_third_person_camera_floor_y(false, nullptr, ArenaId::GraveyardHub,
                                                            IslandBiome::HomeFjord, 0, false, 3.0f, 10.0f, 0.0f, nullptr);
    const Vec3 feet{10.0f, ground, 0.0f};
    const auto frame = [&](float scale, bool swimming, float account_blend, float pitch) {
        auto f = std::make_unique<WfbHubFrame>();
        CombatantState& me = f->ts.snapshot.combatants[0];
        me.pos = feet;
        me.pose_rate = scale;
        if (swimming) cf::stance_flags(me) |= cf::kStanceSwimming;
        f->in.account_blend = account_blend;
        f->in.camera_pitch = pitch;
        f->in.dt = 0.2f;
        build_world_frame(f->st, f->in, f->sink);
        return f;
    };
    {
        const auto giant = frame(2.0f, false, 0.0f, 0.0f);
        ASSERT_TRUE(giant->st.pose.focus_valid);
        EXPECT_NEAR(giant->st.pose.focus.y, feet.y + 2.36f, 1e-4f);
        EXPECT_NEAR(frame(5.0f, false, 0.0f, 0.0f)->st.pose.focus.y, feet.y + 3.54f, 1e-4f);
        EXPECT_NEAR(frame(0.3f, false, 0.0f, 0.0f)->st.pose.focus.y, feet.y + 0.59f, 1e-4f);
        EXPECT_FALSE(frame(1.0f, false, 0.5f, 0.0f)->st.pose.focus_valid);
    }
    // Looking up: the eye behind wants to go below the ground.
    const auto walker = frame(1.0f, false, 0.0f, 1.2f);
    const auto swimmer = frame(1.0f, true, 0.0f, 1.2f);
    const Vec3 pivot = feet + Vec3{0.0f, kCameraPivotHeight_m, 0.0f};
    const float floor = sample_third_person_camera_floor_y(false, nullptr, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0,
                                                           false, pivot.y, swimmer->st.pose.eye.x,
                                                           swimmer->st.pose.eye.z, nullptr);
    ASSERT_LT(floor + 0.22f, feet.y + 0.3f) << "the ground under the eye must lie below the feet";
    EXPECT_NEAR(walker->st.pose.eye.y, feet.y + 0.35f, 1e-3f);
    EXPECT_LT(swimmer->st.pose.eye.y, feet.y + 0.34f);
    EXPECT_GE(swimmer->st.pose.eye.y, floor + 0.22f - 1e-3f);
}

// The frame tells its builders when the isosurface cave stands in for a
// layout's cave walls: on a biome island and in a karst cavern's level, not
// in the hub (whose cave mouths wall their own throats).
TEST(WorldFrameBuild, TheCaveSurfaceFlagIsSetOnAnIslandAndInAKarstCavern) {
    struct Case {
        ArenaId arena;
        bool generated;
        uint8_t layout_kind;
        bool expected;
    };
    for (const Case& c : {Case{ArenaId::GraveyardHub, false, 0, false}, Case{ArenaId::BiomeIsland, false, 0, true},
                          Case{ArenaId::RaidSanctum, true, kLayoutKarstCavern, true},
                          Case{ArenaId::RaidSanctum, true, static_cast<uint8_t>(kLayoutKarstCavern + 1), false}}) {
        auto f = std::make_unique<WfbHubFrame>();
        f->in.arena = c.arena;
        f->in.in_generated_level = c.generated;
        f->in.layout_kind = c.layout_kind;
        f->st.batch.cave_surface_active = !c.expected;  // whatever the last frame left
        build_world_frame(f->st, f->in, f->sink);
        EXPECT_EQ(f->st.batch.cave_surface_active, c.expected) << static_cast<int>(c.arena) << " " << c.generated;
    }
}

// The camera stack's order: the command rig blends over the base camera and
// the steward view, and the downed skull's shot over the rig. A rig that
// puts the eye far away is overruled by a downed warrior's shot.
TEST(WorldFrameBuild, TheDownedShotIsLaidOverTheCommandRig) {
    const Vec3 far_eye{900.0f, 900.0f, 900.0f};
    const auto frame = [&](CombatPhase phase) {
        auto f = std::make_unique<WfbHubFrame>();
        f->ts.snapshot.combatants[0].phase = phase;
        f->in.dt = 0.2f;  // the downed blend reaches 1 in one step
        int calls = 0;
        f->in.camera_blend = [&](Vec3& eye, Vec3& target, bool& focus_valid) {
            ++calls;
            eye = far_eye;
            target = far_eye + Vec3{0.0f, -1.0f, -1.0f};
            focus_valid = false;
        };
        build_world_frame(f->st, f->in, f->sink);
        EXPECT_EQ(calls, 1);
        return f;
    };
    const auto standing = frame(CombatPhase::Ready);
    EXPECT_LT(length_sq(standing->st.pose.eye - far_eye), 1e-6f) << "the rig's eye stands over a standing warrior";
    const auto downed = frame(CombatPhase::Downed);
    EXPECT_GT(length_sq(downed->st.pose.eye - far_eye), 100.0f) << "the downed shot lies over the rig";
    // The rig is a step of the camera that follows the own warrior: under the
    // open tome, or with no own warrior in the snapshot, none of it runs.
    for (const bool tome : {true, false}) {
        auto f = std::make_unique<WfbHubFrame>();
        f->in.tome_open = tome;
        if (!tome) f->in.local_entity = 0;  // no own warrior in the snapshot
        int calls = 0;
        f->in.camera_blend = [&](Vec3&, Vec3&, bool&) { ++calls; };
        build_world_frame(f->st, f->in, f->sink);
        EXPECT_EQ(calls, 0) << (tome ? "under the open tome" : "without the own warrior");
    }
}

// A first-person warrior rising from the grave is filmed by the rising
// shot, and the frame asks for the third-person camera to stay on: once per
// rising of that warrior, again after a region reset; never in VR.
TEST(WorldFrameBuild, RisingFromTheGraveTurnsTheThirdPersonCameraOnOncePerRising) {
    WfbHubFrame f;
    CombatantState& me = f.ts.snapshot.combatants[0];
    me.phase = CombatPhase::RisingFromGrave;
    f.in.third_person = false;
    build_world_frame(f.st, f.in, f.sink);
    EXPECT_TRUE(f.st.camera.turn_third_person);
    const Vec3 feet = me.pos;
    EXPECT_GT(std::hypot(f.st.pose.eye.x - feet.x, f.st.pose.eye.z - feet.z), 1.0f) << "the rising shot, not the eyes";
    build_world_frame(f.st, f.in, f.sink);
    EXPECT_FALSE(f.st.camera.turn_third_person) << "once per rising";
    f.in.region_key += 1;
    build_world_frame(f.st, f.in, f.sink);
    EXPECT_TRUE(f.st.camera.turn_third_person) << "a new region latches again";
    me.phase = CombatPhase::Ready;
    build_world_frame(f.st, f.in, f.sink);
    EXPECT_FALSE(f.st.camera.turn_third_person);
    ClientCameraState vr;
    EXPECT_FALSE(latch_rise_camera(vr, 1, CombatPhase::RisingFromGrave, true));
    EXPECT_TRUE(latch_rise_camera(vr, 1, CombatPhase::RisingFromGrave, false));
    EXPECT_FALSE(latch_rise_camera(vr, 1, CombatPhase::RisingFromGrave, false));
    EXPECT_TRUE(latch_rise_camera(vr, 2, CombatPhase::RisingFromGrave, false)) << "another warrior's rising";
}

// A building right behind the warrior pulls the camera in; over the
// studio's island preview, where the region's buildings are not drawn, it
// does not.
TEST(WorldFrameBuild, OverTheStudioPreviewNoBuildingPullsTheCameraIn) {
    const float ground = sample_third_person_camera_floor_y(false, nullptr, ArenaId::GraveyardHub,
                                                            IslandBiome::HomeFjord, 0, false, 3.0f, 10.0f, 0.0f, nullptr);
    DestructibleBuildingNet b;
    b.position = {10.0f, ground, 4.0f};
    b.half_extents = {3.0f, 3.0f, 3.0f};
    b.destructible_byte = 255;
    BuildingLayoutCache probe;
    const std::vector<procgen::BuildingColliderBox> boxes =
        cached_building_layout_boxes(probe, b, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0);
    ASSERT_FALSE(boxes.empty());
    const std::vector<DestructibleBuildingNet> buildings{b};
    // The pivot level with the middle of the building's first box, 1 m in front of it.
    const Vec3 feet = boxes[0].center - Vec3{0.0f, kCameraPivotHeight_m, boxes[0].half.z + 1.0f};
    StudioIslandPreviewState studio;
    studio.half_extent = 20.0f;
    studio.resolution = 2;
    studio.heights = {3.0f, 3.0f, 1.0f, 1.0f};
    const auto eye_distance = [&](bool shown) {
        WfbHubFrame f;
        f.ts.snapshot.combatants[0].pos = feet;
        f.in.buildings = &buildings;
        f.in.dt = 0.2f;
        studio.active = shown;
        f.in.studio = &studio;
        build_world_frame(f.st, f.in, f.sink);
        return length(f.st.pose.eye - (feet + Vec3{0.0f, kCameraPivotHeight_m, 0.0f}));
    };
    const float world = eye_distance(false), preview = eye_distance(true);
    EXPECT_LT(world, 0.8f * kCameraDistanceFoot_m);
    EXPECT_GT(preview, world + 0.5f);
}

// The sparks bounce off the region's ground with the latest building list
// on it; over the studio's island preview, where the region's buildings are
// not drawn, no building catches them.
TEST(WorldFrameBuild, OverTheStudioPreviewNoBuildingCatchesASpark) {
    DestructibleBuildingNet b;
    b.position = {10.0f, 0.0f, 4.0f};
    b.half_extents = {3.0f, 3.0f, 3.0f};
    const std::vector<DestructibleBuildingNet> buildings{b};
    StudioIslandPreviewState studio;
    studio.half_extent = 20.0f;
    studio.resolution = 2;
    studio.heights = {3.0f, 3.0f, 1.0f, 1.0f};
    WorldFrameInputs in;
    in.arena = ArenaId::BiomeIsland;
    in.region_seed = 77;
    in.buildings = &buildings;
    in.studio = &studio;
    EXPECT_EQ(frame_spark_floor(in).buildings, &buildings);
    EXPECT_EQ(frame_spark_floor(in).arena, ArenaId::BiomeIsland);
    EXPECT_EQ(frame_spark_floor(in).seed, 77u);
    studio.active = true;
    ASSERT_TRUE(studio_preview_shown(in));
    EXPECT_EQ(frame_spark_floor(in).buildings, nullptr);
}

}  // namespace
}  // namespace tw
