// The mesh batch core: the filter truth table, the triangle entry points and
// the object frame, shadow ranges and their scopes, cached ranges and
// checkpoints with the attached instance batches.
#include "client/mesh/batch/mesh_batch.h"

#include "client/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace tw {
namespace {

using mesh_test::local_of;
using mesh_test::pos_of;

constexpr Vec3 kWhite{1, 1, 1};
constexpr Vec3 kUp{0, 1, 0};

// Adds three vertices if the filter lets them through, so counts and range starts below go up in
// steps of 3. The offset x keeps triangles apart.
void tri(MeshBatch& b, float x = 0.0f) { b.push_tri({x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}, kUp, kWhite, 2.5f); }

std::vector<GpuVertex> cached_list(size_t triangles) {
    MeshBatch src;
    for (size_t i = 0; i < triangles; ++i) tri(src, static_cast<float>(i));
    return src.vertices;
}

// The rules behind the table, with d the dynamic and s the destructible depth: StaticOnly keeps
// what has neither above 0, DynamicOnly what has d above 0, DestructibleOnly what has s above 0
// and d not, NoDestructible what has s not above 0 or d above 0. A dynamic scope thus wins over a
// destructible one, and a negative depth counts as closed.
TEST(MeshBatchFilter, TruthTableOfModesAndScopeDepths) {
    using M = MeshFilterMode;
    struct Case {
        M mode;
        int32_t d, s;
        bool keeps;
    };
    constexpr Case kCases[] = {
        {M::All, 0, 0, true},           {M::All, 1, 0, true},           {M::All, 0, 1, true},
        {M::All, 2, 3, true},           {M::StaticOnly, 0, 0, true},    {M::StaticOnly, 1, 0, false},
        {M::StaticOnly, 0, 1, false},   {M::StaticOnly, 1, 1, false},   {M::StaticOnly, -1, -1, true},
        {M::DynamicOnly, 0, 0, false},  {M::DynamicOnly, 1, 0, true},   {M::DynamicOnly, 0, 1, false},
        {M::DynamicOnly, 2, 1, true},   {M::DestructibleOnly, 0, 0, false}, {M::DestructibleOnly, 1, 0, false},
        {M::DestructibleOnly, 0, 1, true}, {M::DestructibleOnly, 1, 1, false}, {M::DestructibleOnly, 0, 2, true},
        {M::NoDestructible, 0, 0, true}, {M::NoDestructible, 1, 0, true}, {M::NoDestructible, 0, 1, false},
        {M::NoDestructible, 1, 1, true}, {M::NoDestructible, 0, -1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " d " << c.d << " s " << c.s);
        EXPECT_EQ(mesh_filter_accepts(c.mode, c.d, c.s), c.keeps);
        // The same case through a real append, to show that the batch applies its own mode and
        // depths and not just that the function is right.
        MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(c.mode);
        b.dynamic_scope_depth = c.d;
        b.destructible_scope_depth = c.s;
        tri(b);
        EXPECT_EQ(b.vertices.size(), c.keeps ? 3u : 0u);
    }
    // Modes 1, 2 and 3 split every scope into disjoint parts; mode 4 is 1 or 2.
    for (int32_t d = 0; d < 3; ++d)
        for (int32_t s = 0; s < 3; ++s) {
            const bool st = mesh_filter_accepts(M::StaticOnly, d, s), dy = mesh_filter_accepts(M::DynamicOnly, d, s),
                       de = mesh_filter_accepts(M::DestructibleOnly, d, s);
            // Exactly one of the three modes accepts a given scope, so building them one after
            // another would neither lose nor double a triangle.
            EXPECT_EQ(int(st) + int(dy) + int(de), 1) << d << " " << s;
            EXPECT_EQ(mesh_filter_accepts(M::NoDestructible, d, s), st || dy) << d << " " << s;
        }
}

// Loads the batch's own libraries with one triangle each: kit 0 and the skull.
void load_one_triangle_libraries(MeshBatch& b) {
    // Sets the loaded mark by hand and gives the lists default vertices. Counts are what the tests
    // look at, so the contents do not matter and no asset has to be read.
    b.own_kit_library.loaded = 1;
    b.own_kit_library.kits[0].verts.resize(3);
    b.own_skeleton_library.loaded = 1;
    b.own_skeleton_library.bones[static_cast<size_t>(BoneId::Skull)].lod_soups[0].resize(3);
}

TEST(MeshBatchFilter, EveryAppendingEntryPointTestsTheFilter) {
    procgen::ArmorSculptMesh sculpt;
    sculpt.verts.resize(3);
    const std::vector<GpuVertex> list = cached_list(1);
    // The lambdas that use list and sculpt hold them by reference, so both must outlive the table.
    const std::pair<const char*, std::function<void(MeshBatch&)>> kEntries[] = {
        {"push_tri", [](MeshBatch& b) { tri(b); }},
        {"push_tri_n", [](MeshBatch& b) { b.push_tri_n({}, kUp, kWhite, {1, 0, 0}, kUp, kWhite, {0, 1, 0}, kUp, kWhite, 1); }},
        {"push_quad", [](MeshBatch& b) { b.push_quad({}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, kUp, kWhite, 1); }},
        {"append_cached_range", [&](MeshBatch& b) { b.append_cached_range(list, {}, 1, false, false); }},
        {"add_box", [](MeshBatch& b) { b.add_box({}, {1, 1, 1}, kWhite, false, 1); }},
        {"add_local_tube", [](MeshBatch& b) { b.add_local_tube({}, {}, {0, 1, 0}, 0.1f, 0.1f, kWhite, 6, 38.9f, 0, true); }},
        {"add_local_ellipsoid", [](MeshBatch& b) { b.add_local_ellipsoid({}, {}, {1, 1, 1}, kWhite, 3, 4, 1); }},
        {"add_sculpted_armor_template", [&](MeshBatch& b) { b.add_sculpted_armor_template(sculpt, {}, 1); }},
        {"add_sculpted_kit_mesh", [](MeshBatch& b) { b.add_sculpted_kit_mesh(WorldKitId::TreeGnarledDeadwood, {}, {1, 1, 1}, kWhite, false); }},
        {"add_sculpted_glb_bone", [](MeshBatch& b) { b.add_sculpted_glb_bone({}, BoneId::Skull, kWhite, true, kWhite, false, 1, false); }},
    };
    for (const auto& [name, emit] : kEntries) {
        SCOPED_TRACE(name);
        // First with the default filter, which keeps this geometry: if an entry point wrote
        // nothing here, for lack of a library say, its empty result under the other filter would
        // prove nothing.
        MeshBatch b;
        b.record_shadow_ranges = 1;
        load_one_triangle_libraries(b);
        emit(b);
        EXPECT_GT(b.vertices.size(), 0u);
        MeshBatch rejected;
        rejected.record_shadow_ranges = 1;
        load_one_triangle_libraries(rejected);
        // No dynamic scope is open, so this mode turns away what the entry point offers.
        rejected.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
        emit(rejected);
        EXPECT_TRUE(rejected.vertices.empty());
        // A range is recorded when it is closed, so the flush brings out one that a refused append
        // had left open.
        rejected.flush_shadow_range(false, false);
        EXPECT_TRUE(rejected.shadow_ranges.empty());
    }
    // Nor do the instance routes record anything.
    InstanceBatch kits;
    BoneInstanceBatch bones;
    MeshBatch rejected;
    load_one_triangle_libraries(rejected);
    // With these attached, kits and bones can go to instance lists in place of vertices, a
    // separate path that needs the filter test as well. StaticOnly with a dynamic depth of 1
    // refuses both.
    rejected.instance_batch = &kits;
    rejected.bone_instance_batch = &bones;
    rejected.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
    rejected.dynamic_scope_depth = 1;
    rejected.add_sculpted_kit_mesh(WorldKitId::TreeGnarledDeadwood, {}, {1, 1, 1}, kWhite, false);
    rejected.add_sculpted_glb_bone({}, BoneId::Skull, kWhite, true, kWhite, false, 1, false);
    EXPECT_TRUE(kits.per_kit[0].empty());
    EXPECT_EQ(bones.total_instances(), 0u);
    EXPECT_TRUE(rejected.vertices.empty());
}

TEST(MeshBatchTriangles, PushTriUsesTheObjectFramePushTriNNever) {
    MeshBatch b;
    // A quarter turn about y, then 5 along x. The object frame is the inverse of the placement,
    // since it takes world points to the object's own coordinates.
    const Transform placement{{5, 0, 0}, Quat::from_axis_angle({0, 1, 0}, kPi / 2)};
    b.object_frame = placement.inverse();
    b.object_frame_active = 1;
    const Vec3 p0{5, 0, 0}, p1{5, 1, 0}, p2{5, 0, -1};
    b.push_tri(p0, p1, p2, kUp, {0.2f, 0.3f, 0.4f}, 7.5f);
    b.push_tri_n(p0, kUp, kWhite, p1, {1, 0, 0}, {0.5f, 0.5f, 0.5f}, p2, {0, 0, 1}, {0, 0, 0}, 7.5f);
    ASSERT_EQ(b.vertices.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        // Derived from the stored position, so the test ties the two coordinates of one vertex
        // together. For p2, which is 1 along -z from the placement, the result is (1, 0, 0).
        const Vec3 want = placement.inverse().transform_point(pos_of(b.vertices[i]));
        EXPECT_NEAR(local_of(b.vertices[i]).x, want.x, 1e-6f);
        EXPECT_NEAR(local_of(b.vertices[i]).z, want.z, 1e-6f);
        EXPECT_EQ(b.vertices[i].col[3], 7.5f);
        EXPECT_EQ(b.vertices[i].col[1], 0.3f);
    }
    EXPECT_NEAR(local_of(b.vertices[2]).x, 1.0f, 1e-6f);  // world -z is the object's +x
    // Compared exactly and with the frame still active: push_tri_n takes the position itself as
    // the local coordinate.
    for (int i = 3; i < 6; ++i) EXPECT_EQ(local_of(b.vertices[i]), pos_of(b.vertices[i]));
    EXPECT_EQ(mesh_test::normal_of(b.vertices[4]), (Vec3{1, 0, 0}));
    EXPECT_EQ(mesh_test::colour_of(b.vertices[5]), (Vec3{0, 0, 0}));
    // A quad is (p0, p1, p2) then (p0, p2, p3).
    MeshBatch q;
    q.push_quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, kUp, kWhite, 1);
    const Vec3 want[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    ASSERT_EQ(q.vertices.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pos_of(q.vertices[i]), want[i]);
}

// The arguments of flush_shadow_range describe the range about to open, not the one being closed,
// which keeps the flags it was opened with. Recording must be on for either to happen.
TEST(MeshBatchRanges, FlushRecordsBoundsAndFlagsOfTheOpenRange) {
    MeshBatch b;
    // Not recording: nothing changes, not even the flags.
    b.flush_shadow_range(true, true);
    EXPECT_EQ(b.open_late_surface, 0);
    b.record_shadow_ranges = 1;
    b.push_tri({0, 0, 0}, {2, 0, 0}, {0, 2, 2}, kUp, kWhite, 1);
    b.flush_shadow_range(true, false);
    ASSERT_EQ(b.shadow_ranges.size(), 1u);
    const ShadowDrawRange& r = b.shadow_ranges[0];
    EXPECT_EQ(r.first_vertex, 0);
    EXPECT_EQ(r.vertex_count, 3);
    EXPECT_EQ(r.center[0], 1.0f);
    EXPECT_EQ(r.center[2], 1.0f);
    // The bounds run from (0, 0, 0) to (2, 2, 2): centre (1, 1, 1), half diagonal 1.732, and with
    // the margin of 0.5 a radius of 2.232.
    EXPECT_FLOAT_EQ(r.radius, length(Vec3{2, 2, 2}) / 2 + 0.5f);
    EXPECT_EQ(r.late_surface, 0);  // the flags the range was opened with
    EXPECT_EQ(b.open_range_first, 3);
    EXPECT_EQ(b.open_late_surface, 1);
    EXPECT_EQ(b.open_min, kOpenBoundsMin);
    // Nothing appended: no range, but the flags are taken.
    b.flush_shadow_range(false, true);
    EXPECT_EQ(b.shadow_ranges.size(), 1u);
    EXPECT_EQ(b.open_late_surface, 0);
    EXPECT_EQ(b.open_sun_shadow_only, 1);
    // Vertices inserted without bound tracking: centre 0 and radius 0.
    b.vertices.resize(b.vertices.size() + 3);
    // The open bounds are still at their starting values here, so a centre and radius worked out
    // from them would mean nothing; the range is recorded with zeros instead.
    b.flush_shadow_range(false, false);
    ASSERT_EQ(b.shadow_ranges.size(), 2u);
    EXPECT_EQ(b.shadow_ranges[1].radius, 0.0f);
    EXPECT_EQ(b.shadow_ranges[1].center[0], 0.0f);
    EXPECT_EQ(b.shadow_ranges[1].sun_shadow_only, 1);
    // Without recording the bounds stay put.
    b.record_shadow_ranges = 0;
    tri(b);
    EXPECT_EQ(b.open_min, kOpenBoundsMin);
    EXPECT_TRUE(b.shadow_ranges.size() == 2u);
}

// Closing a range gives it the flags asked for, not those it was opened
// with, and the next range opens with none; without recording nothing moves.
TEST(MeshBatchRanges, CloseRangeOverridesTheOpenFlagsAndReopensWithNone) {
    struct Row {
        bool opened_late, opened_sun, late, sun;
    };
    // Each row asks for flags unlike those the range was opened with, so a close that kept the old
    // ones fails.
    for (const Row& row : {Row{true, true, false, true}, Row{false, false, true, false}, Row{true, false, false, false}}) {
        MeshBatch b;
        b.record_shadow_ranges = 1;
        // With no vertices yet this records nothing and just sets the opening flags.
        b.flush_shadow_range(row.opened_late, row.opened_sun);
        tri(b);
        b.close_range(row.late, row.sun);
        ASSERT_EQ(b.shadow_ranges.size(), 1u);
        EXPECT_EQ(b.shadow_ranges[0].vertex_count, 3);
        EXPECT_EQ(b.shadow_ranges[0].late_surface, row.late ? 1 : 0);
        EXPECT_EQ(b.shadow_ranges[0].sun_shadow_only, row.sun ? 1 : 0);
        EXPECT_EQ(b.open_range_first, 3);
        EXPECT_EQ(b.open_late_surface, 0);
        EXPECT_EQ(b.open_sun_shadow_only, 0);
        b.close_range(true, true);  // nothing appended since: no range
        EXPECT_EQ(b.shadow_ranges.size(), 1u);
        EXPECT_EQ(b.open_late_surface, 0);
    }
    MeshBatch off;
    tri(off);
    off.close_range(true, true);
    EXPECT_TRUE(off.shadow_ranges.empty());
    EXPECT_EQ(off.open_range_first, 0);
    EXPECT_EQ(off.open_late_surface, 0);
}

// A scope closes the open range on entry and again on exit, then restores the flags it found. Five
// triangles under changing flags therefore give five ranges of 3 vertices, starting at 0, 3, 6, 9
// and 12.
TEST(MeshBatchRanges, NestedScopesRestoreTheOuterFlagsOnEveryExit) {
    MeshBatch b;
    b.record_shadow_ranges = 1;
    tri(b);  // before: flags (0, 0)
    try {
        MeshBatch::ScopedShadowRange outer(b, true, false);
        tri(b);
        {
            MeshBatch::ScopedShadowRange inner(b, false, true);
            tri(b);
        }
        tri(b);  // after the inner scope: the outer flags
        // Unwinding runs the destructor of outer, so the flags go back to (0, 0) even though the
        // block does not reach its end.
        throw std::runtime_error("builder left early");
    } catch (const std::runtime_error&) {
    }
    tri(b);  // after the outer scope: the flags from before it
    // The range of the last triangle is still open and has to be closed before it can be counted.
    b.flush_shadow_range(false, false);
    struct Want {
        int32_t first;
        uint8_t late, sun;
    };
    const Want want[] = {{0, 0, 0}, {3, 1, 0}, {6, 0, 1}, {9, 1, 0}, {12, 0, 0}};
    ASSERT_EQ(b.shadow_ranges.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.shadow_ranges[i].first_vertex, want[i].first);
        EXPECT_EQ(b.shadow_ranges[i].vertex_count, 3);
        EXPECT_EQ(b.shadow_ranges[i].late_surface, want[i].late);
        EXPECT_EQ(b.shadow_ranges[i].sun_shadow_only, want[i].sun);
    }
}

// The cached list is kept apart from its neighbours: the open range is closed first, the list gets
// a range with the centre, radius and flags passed in, and a new range opens after it with the
// flags that were in force before.
TEST(MeshBatchRanges, CachedRangeIsARangeOfItsOwnAndKeepsTheOpenFlags) {
    MeshBatch b;
    b.record_shadow_ranges = 1;
    b.flush_shadow_range(true, false);
    tri(b);
    // Empty: nothing recorded, the open range stays open.
    b.append_cached_range({}, {}, 1, false, false);
    EXPECT_TRUE(b.shadow_ranges.empty());
    EXPECT_EQ(b.open_range_first, 0);
    const std::vector<GpuVertex> list = cached_list(2);
    b.append_cached_range(list, {7, 8, 9}, 4.0f, false, true);
    ASSERT_EQ(b.shadow_ranges.size(), 2u);
    EXPECT_EQ(b.shadow_ranges[0].vertex_count, 3);
    EXPECT_EQ(b.shadow_ranges[0].late_surface, 1);  // the open range closed with its own flags
    const ShadowDrawRange& r = b.shadow_ranges[1];
    EXPECT_EQ(r.first_vertex, 3);
    EXPECT_EQ(r.vertex_count, 6);
    EXPECT_EQ(r.center[1], 8.0f);
    EXPECT_EQ(r.radius, 4.0f);
    EXPECT_EQ(r.late_surface, 0);
    EXPECT_EQ(r.sun_shadow_only, 1);
    // 3 vertices of the closed range and 6 cached ones: the next range starts at 9.
    EXPECT_EQ(b.open_range_first, 9);
    EXPECT_EQ(b.open_late_surface, 1);
    EXPECT_EQ(b.open_sun_shadow_only, 0);
    EXPECT_EQ(b.open_min, kOpenBoundsMin);  // no bounds from the cached list
    EXPECT_EQ(std::memcmp(&b.vertices[3], list.data(), list.size() * sizeof(GpuVertex)), 0);
    // Not recording: appended unchanged, no range.
    MeshBatch plain;
    // An active frame must not touch the cached vertices, whose local coordinates were fixed when
    // the list was made.
    plain.object_frame_active = 1;
    plain.object_frame = Transform{{3, 3, 3}, Quat{}};
    plain.append_cached_range(list, {}, 1, true, true);
    EXPECT_EQ(plain.vertices.size(), 6u);
    EXPECT_TRUE(plain.shadow_ranges.empty());
    EXPECT_EQ(local_of(plain.vertices[1]), local_of(list[1]));
}

// For the range and instance lists a checkpoint holds lengths, not copies, so a restore cuts them
// back to what they were but cannot bring lost entries back.
TEST(MeshBatchCheckpoint, RestoreRollsBackTheBatchAndItsInstanceLists) {
    InstanceBatch kits;
    BoneInstanceBatch bones;
    MeshBatch b;
    b.record_shadow_ranges = 1;
    b.instance_batch = &kits;
    b.bone_instance_batch = &bones;
    tri(b);
    kits.add_instance(WorldKitId::RockMonolith, {}, {}, {1, 1, 1}, kWhite, 0);
    bones.add_bone(BoneId::Jaw, {}, {}, {1, 1, 1}, kWhite, 0, 1);
    b.flush_shadow_range(true, true);
    // Left open, so the capture falls in the middle of a range: the vertex count is 6 but the open
    // range starts at 3.
    tri(b, 5);
    const MeshBatch::BatchCheckpoint cp = b.capture_checkpoint();
    EXPECT_EQ(cp.has_instance_counts, 1);
    // Bone counts lie in one flat array, a run of kBoneLevels per bone: bone * kBoneLevels +
    // level.
    EXPECT_EQ(cp.bone_counts[static_cast<size_t>(BoneId::Jaw) * kBoneLevels + 1], 1u);
    const Vec3 open_min = b.open_min;
    // Appended after the capture, with other flags.
    b.flush_shadow_range(false, false);
    tri(b, 9);
    kits.add_instance(WorldKitId::RockMonolith, {}, {}, {1, 1, 1}, kWhite, 0);
    kits.add_instance(WorldKitId::RuinedArch, {}, {}, {1, 1, 1}, kWhite, 0);
    bones.add_bone(BoneId::Jaw, {}, {}, {1, 1, 1}, kWhite, 0, 1);
    bones.add_bone(BoneId::Skull, {}, {}, {1, 1, 1}, kWhite, 0, 0);
    // Twice, since a checkpoint may be used again: the second restore finds nothing to cut, and of
    // the values checked here just rollback_count moves on.
    for (int i = 0; i < 2; ++i) {
        b.restore_checkpoint(cp);
        EXPECT_EQ(b.vertices.size(), 6u);
        EXPECT_EQ(b.shadow_ranges.size(), 1u);
        EXPECT_EQ(b.open_range_first, 3);
        EXPECT_EQ(b.open_min, open_min);
        EXPECT_EQ(b.open_late_surface, 1);
        EXPECT_EQ(b.open_sun_shadow_only, 0);  // not part of the checkpoint
        EXPECT_EQ(kits.per_kit[static_cast<size_t>(WorldKitId::RockMonolith)].size(), 1u);
        EXPECT_TRUE(kits.per_kit[static_cast<size_t>(WorldKitId::RuinedArch)].empty());
        EXPECT_EQ(bones.lists[static_cast<size_t>(BoneId::Jaw)][1].size(), 1u);
        EXPECT_TRUE(bones.lists[static_cast<size_t>(BoneId::Skull)][0].empty());
    }
    EXPECT_EQ(b.rollback_count, 2u);
    // Lists already shorter than saved are left alone; a grown range list is zero-filled.
    kits.per_kit[static_cast<size_t>(WorldKitId::RockMonolith)].clear();
    b.shadow_ranges.clear();
    // The kit list has 0 entries against 1 saved and stays empty. The range list is resized from 0
    // to 1, so the entry that comes back is blank and not the old range.
    b.restore_checkpoint(cp);
    EXPECT_TRUE(kits.per_kit[static_cast<size_t>(WorldKitId::RockMonolith)].empty());
    ASSERT_EQ(b.shadow_ranges.size(), 1u);
    EXPECT_EQ(b.shadow_ranges[0].vertex_count, 0);
}

// What the checkpoint recorded decides, not whether batches are attached at the restore: with no
// saved counts, cutting the lists to 0 would throw away entries the checkpoint knows nothing of.
TEST(MeshBatchCheckpoint, ACheckpointWithoutInstanceBatchesLeavesTheirListsAlone) {
    MeshBatch b;
    const MeshBatch::BatchCheckpoint cp = b.capture_checkpoint();
    EXPECT_EQ(cp.has_instance_counts, 0);
    EXPECT_EQ(cp.has_bone_counts, 0);
    InstanceBatch kits;
    BoneInstanceBatch bones;
    b.instance_batch = &kits;
    b.bone_instance_batch = &bones;
    kits.add_instance(WorldKitId::RockMonolith, {}, {}, {1, 1, 1}, kWhite, 0);
    bones.add_bone(BoneId::Pelvis, {}, {}, {1, 1, 1}, kWhite, 0, 0);
    tri(b);
    b.restore_checkpoint(cp);
    EXPECT_TRUE(b.vertices.empty());
    EXPECT_EQ(kits.per_kit[static_cast<size_t>(WorldKitId::RockMonolith)].size(), 1u);
    EXPECT_EQ(bones.total_instances(), 1u);
}

TEST(MeshBatchLifecycle, AFreshBatchStartsEmptyAndMovesItsLists) {
    MeshBatch b;
    EXPECT_EQ(b.open_min, kOpenBoundsMin);
    EXPECT_EQ(b.open_max, kOpenBoundsMax);
    EXPECT_EQ(b.instance_scale, 1.0f);
    EXPECT_EQ(b.object_frame, Transform{});
    EXPECT_EQ(b.skeleton_library, nullptr);
    EXPECT_EQ(b.own_kit_library.loaded, 0);
    tri(b);
    // A library of the batch's own moves along with the vertices. Afterwards just the new batch is
    // read, as the old one is left in a moved-from state.
    b.own_kit_library.kits[3].verts.resize(4);
    MeshBatch moved(std::move(b));
    EXPECT_EQ(moved.vertices.size(), 3u);
    EXPECT_EQ(moved.own_kit_library.kits[3].verts.size(), 4u);
}

}  // namespace
}  // namespace tw
