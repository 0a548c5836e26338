// Templates and instancing: armour sculpts, kit meshes (instance or
// triangles, mirrored, wrapped ids), skeleton bones with their levels of
// detail and glowing eyes, the material values and the golden bytes.
#include "client/mesh/batch/mesh_batch.h"

#include "client/mesh/mesh_test_support.h"
#include "client/render/material_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace tw {
namespace {

using mesh_test::colour_of;
using mesh_test::local_of;
using mesh_test::normal_of;
using mesh_test::pos_of;
using mesh_test::test_frame;
using mesh_test::winding_normal;

using Mat = procgen::ArmorSculptMat;

// Every sculpt vertex gets the same colour, which the placement test expects back unchanged. The
// normal is stored as given, with no normalising.
procgen::ArmorSculptVert sculpt_vert(Vec3 p, Vec3 n, Mat mat, float ao, uint8_t wind) {
    procgen::ArmorSculptVert v;
    v.pos = p;
    v.normal = n;
    v.color[0] = 0.7f;
    v.color[1] = 0.6f;
    v.color[2] = 0.5f;
    v.ao = ao;
    v.mat = mat;
    v.wind_flex = wind;
    return v;
}

procgen::ArmorSculptMesh sculpt_fixture() {
    procgen::ArmorSculptMesh m;
    // The three vertices differ in material, occlusion and wind. The second has a normal of length
    // 2, to show whether the template route renormalises, and the third has an occlusion below the
    // lower clamp and a wind value above the upper one.
    m.verts = {sculpt_vert({0, 0, 0}, {0, 0, 1}, Mat::Hard, 0.5f, 0), sculpt_vert({1, 0, 0}, {0, 0, 2}, Mat::Soft, 0.9f, 3),
               sculpt_vert({0, 1, 0}, {0, 1, 0}, Mat::Wood, 0.01f, 9)};
    return m;
}

// The fourth colour component is the shade, not an opacity: the kit test finds it again, clamped,
// inside the material value.
WorldKitVert kit_vert(Vec3 p, Vec3 n, uint8_t kind, uint8_t layer, float shade) {
    WorldKitVert v;
    v.pos[0] = p.x;
    v.pos[1] = p.y;
    v.pos[2] = p.z;
    v.normal[0] = n.x;
    v.normal[1] = n.y;
    v.normal[2] = n.z;
    v.rgba[0] = 0.5f;
    v.rgba[1] = 0.25f;
    v.rgba[2] = 1.0f;
    v.rgba[3] = shade;
    v.mat_kind = kind;
    v.mat_aux = layer;
    return v;
}

// A loaded kit library whose kit 0 is one triangle facing +z (plus a
// trailing partial triangle), kit 7 an indexed quad facing +y.
std::unique_ptr<WorldKitAssetLibrary> kit_fixture() {
    auto lib = std::make_unique<WorldKitAssetLibrary>();
    lib->loaded = 1;
    // Four vertices without indices make one whole triangle; the vertex at (5, 5, 5) is the
    // partial remainder. The kinds and layers are mixed so that one triangle covers three material
    // rules.
    lib->kits[0].verts = {kit_vert({0, 0, 0}, {0, 0, 1}, 1, 2, 0.5f), kit_vert({1, 0, 0}, {0, 0, 1}, 5, 2, 0.7f),
                          kit_vert({0, 1, 0}, {0, 0, 1}, 12, 0, 0.01f), kit_vert({5, 5, 5}, {0, 0, 1}, 0, 0, 1)};
    // Only this vertex brings its own local position. The others leave the flag alone and must
    // fall back to their template position.
    lib->kits[0].verts[2].has_local_pos = 1;
    lib->kits[0].verts[2].local_pos[0] = 9.0f;
    lib->kits[7].verts = {kit_vert({0, 0, 0}, {0, 1, 0}, 0, 0, 1), kit_vert({1, 0, 0}, {0, 1, 0}, 0, 0, 1),
                          kit_vert({1, 0, -1}, {0, 1, 0}, 0, 0, 1), kit_vert({0, 0, -1}, {0, 1, 0}, 0, 0, 1)};
    // Both triangles start at vertex 0 and wind toward +y: the edges (1, 0, 0) and (1, 0, -1) have
    // the cross product (0, 1, 0).
    lib->kits[7].indices = {0, 1, 2, 0, 2, 3};
    return lib;
}

// Every vertex faces +x, and only the red and shade components are set here. A test that needs
// other normals or colours overwrites them afterwards.
BoneMeshVert bone_vert(Vec3 p, float shade) {
    BoneMeshVert v;
    v.pos[0] = p.x;
    v.pos[1] = p.y;
    v.pos[2] = p.z;
    v.normal[0] = 1;
    v.normal[1] = 0;
    v.normal[2] = 0;
    v.rgba[0] = 0.5f;
    v.rgba[3] = shade;
    return v;
}

// A loaded skeleton library: the skull with a full (two triangles) and a
// reduced (one triangle) soup, the jaw with a full soup only.
std::unique_ptr<SkeletonAssetLibrary> skeleton_fixture() {
    // Batches borrow the library through a raw pointer, so the returned owner has to stay in scope
    // for as long as a batch uses it.
    auto lib = std::make_unique<SkeletonAssetLibrary>();
    lib->loaded = 1;
    auto& skull = lib->bones[static_cast<size_t>(BoneId::Skull)].lod_soups;
    const BoneMeshVert a = bone_vert({0, 0, 0}, 0.9f), b = bone_vert({0.1f, 0, 0}, 0.8f),
                       c = bone_vert({0, 0.1f, 0}, 0.7f), d = bone_vert({0, 0, 0.1f}, 0.6f);
    // The two skull lists differ in length, extent and shade: vertex 1 lies at x = 0.1 in the full
    // list and 0.2 in the reduced one, so a test can tell which was drawn.
    skull[0] = {a, b, c, a, c, d};
    skull[1] = {bone_vert({0, 0, 0}, 0.5f), bone_vert({0.2f, 0, 0}, 0.5f), bone_vert({0, 0.2f, 0}, 0.5f)};
    auto& jaw = lib->bones[static_cast<size_t>(BoneId::Jaw)].lod_soups;
    // A shade of 1.2 lies past the top of the range, so drawing the jaw also exercises the clamp.
    jaw[0] = {bone_vert({0, 0, 0}, 1.2f), bone_vert({0.1f, 0, 0}, 1.2f), bone_vert({0, 0.1f, 0}, 1.2f)};
    return lib;
}

TEST(MeshTemplates, ArmourSculptMaterialValues) {
    struct Case {
        Mat mat;
        float ao;
        uint8_t wind;
        float want;
    };
    // The value is a base for the material (8 soft, 4 wood, 2 hard), plus the occlusion, plus 100
    // for each wind step. Occlusion is clamped, so 0.01 reads as 0.06 and 3.0 as 1; wind stops at
    // 5, so 9 gives 502.5. An unlisted material takes the base 2: 2 + 0.25 = 2.25.
    constexpr Case kCases[] = {
        {Mat::Soft, 0.5f, 0, 8.5f}, {Mat::Wood, 0.5f, 0, 4.5f},   {Mat::Hard, 0.5f, 0, 2.5f},
        {Mat::Hard, 0.01f, 0, 2.06f}, {Mat::Soft, 3.0f, 0, 9.0f}, {Mat::Wood, 0.5f, 2, 204.5f},
        {Mat::Hard, 0.5f, 9, 502.5f}, {static_cast<Mat>(7), 0.25f, 0, 2.25f},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(armor_sculpt_material(sculpt_vert({}, {}, c.mat, c.ao, c.wind)), c.want)
            << int(c.mat) << " " << c.ao << " " << int(c.wind);
}

TEST(MeshTemplates, ArmourSculptIsScaledPlacedAndUntinted) {
    const Transform f = test_frame();
    const procgen::ArmorSculptMesh m = sculpt_fixture();
    MeshBatch b;
    // Without recording the open bounds would keep their start values, and the bounds check
    // further down would have nothing to see.
    b.record_shadow_ranges = 1;
    b.object_frame_active = 1;  // not applied to sculpts
    b.object_frame = Transform{{4, 4, 4}, Quat{}};
    b.add_sculpted_armor_template(m, f, 2.0f);
    ASSERT_EQ(b.vertices.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The scale acts on the template position first and the frame follows, so the frame's own
        // offset is not scaled.
        EXPECT_EQ(pos_of(b.vertices[i]), f.transform_point(m.verts[i].pos * 2.0f));
        EXPECT_EQ(normal_of(b.vertices[i]), f.transform_vector(m.verts[i].normal));  // not renormalised
        // The local position stays the unscaled template position, so it does not move with the
        // placement or the size.
        EXPECT_EQ(local_of(b.vertices[i]), m.verts[i].pos);
        EXPECT_EQ(colour_of(b.vertices[i]), (Vec3{0.7f, 0.6f, 0.5f}));
        EXPECT_EQ(b.vertices[i].col[3], armor_sculpt_material(m.verts[i]));
    }
    EXPECT_NEAR(length(normal_of(b.vertices[1])), 2.0f, 1e-5f);
    EXPECT_LE(b.open_min.x, b.open_max.x);  // bounds tracked
    // An empty sculpt is accepted and leaves the batch as it was.
    b.add_sculpted_armor_template(procgen::ArmorSculptMesh{}, f, 1.0f);
    EXPECT_EQ(b.vertices.size(), 3u);
}

TEST(MeshTemplates, KitMeshTrianglesTakeScaleTintAndMaterials) {
    const auto lib = kit_fixture();
    const Transform f = test_frame();
    MeshBatch b;
    // Unloaded (own library): nothing.
    b.add_sculpted_kit_mesh(WorldKitId::TreeGnarledDeadwood, f, {1, 1, 1}, {1, 1, 1}, false);
    EXPECT_TRUE(b.vertices.empty());
    // From here the batch reads the fixture in place of its own unloaded library.
    b.kit_library = lib.get();
    // Kit 54 wraps to kit 0; its trailing partial triangle is ignored.
    b.add_sculpted_kit_mesh(static_cast<WorldKitId>(54), f, {2, 3, 4}, {1, 2, 0.5f}, false);
    ASSERT_EQ(b.vertices.size(), 3u);
    // The scale applies per axis before the frame: x = 1 becomes 2.
    EXPECT_EQ(pos_of(b.vertices[1]), f.transform_point({2, 0, 0}));
    // The tint multiplies channel by channel: (0.5, 0.25, 1) times (1, 2, 0.5) gives 0.5 in all
    // three, so a swapped channel would show.
    EXPECT_EQ(colour_of(b.vertices[0]), (Vec3{0.5f, 0.5f, 0.5f}));
    // The value is 2 x 100 for the layer, 2 for the kind and 0.5 for the shade.
    EXPECT_EQ(b.vertices[0].col[3], 202.5f);  // kind 1, wind layer 2
    EXPECT_EQ(b.vertices[1].col[3], -0.7f);   // kind 5 is bone: no wind hundreds
    EXPECT_EQ(b.vertices[2].col[3], 26.06f);  // kind 12: 18 + 2·4 + clamped shade
    EXPECT_EQ(local_of(b.vertices[2]).x, 9.0f);
    EXPECT_EQ(local_of(b.vertices[1]), (Vec3{1, 0, 0}));  // unscaled template position
    // The uneven scale (2, 3, 4) may not tilt or lengthen these normals: they lie along one
    // template axis, so only the frame's turn remains.
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(dot(normal_of(b.vertices[i]), f.transform_vector({0, 0, 1})), 1.0f, 1e-5f);
    // An indexed kit: two triangles through its index list.
    b.vertices.clear();
    b.add_sculpted_kit_mesh(static_cast<WorldKitId>(7), {}, {1, 1, 1}, {1, 1, 1}, false);
    // Four shared vertices are written out as six, one for each index, because the batch holds
    // plain triangles.
    ASSERT_EQ(b.vertices.size(), 6u);
    EXPECT_EQ(pos_of(b.vertices[5]), (Vec3{0, 0, -1}));
}

TEST(MeshTemplates, MirroredKitFlipsXAndWindingAndStaysOutward) {
    const auto lib = kit_fixture();
    InstanceBatch kits;
    BoneInstanceBatch bones;
    MeshBatch b;
    b.kit_library = lib.get();
    // Both instance batches are attached, so an unmirrored kit would be instanced here. Only the
    // mirror flag forces the triangle route.
    b.instance_batch = &kits;
    b.bone_instance_batch = &bones;
    b.add_sculpted_kit_mesh(static_cast<WorldKitId>(7), {}, {2, 1, 1}, {1, 1, 1}, true);
    EXPECT_TRUE(kits.per_kit[7].empty());  // never instanced
    ASSERT_EQ(b.vertices.size(), 6u);
    // Index 2 of the quad is (1, 0, -1); scaling x by 2 and then flipping it gives (-2, 0, -1),
    // now in second place.
    EXPECT_EQ(pos_of(b.vertices[1]), (Vec3{-2, 0, -1}));  // (i, i+2, i+1)
    EXPECT_EQ(pos_of(b.vertices[2]), (Vec3{-2, 0, 0}));
    for (size_t t = 0; t < 2; ++t) {
        EXPECT_EQ(normal_of(b.vertices[3 * t]), (Vec3{0, 1, 0}));
        // Flipping x alone would reverse the winding. Swapping the last two vertices of each
        // triangle turns it back: the edges (-2, 0, -1) and (-2, 0, 0) have the cross product (0,
        // 2, 0), still toward +y.
        EXPECT_GT(dot(winding_normal(b.vertices, t), {0, 1, 0}), 0.0f);
    }
    // The unmirrored quad winds the same way.
    MeshBatch plain;
    plain.kit_library = lib.get();
    plain.add_sculpted_kit_mesh(static_cast<WorldKitId>(7), {}, {2, 1, 1}, {1, 1, 1}, false);
    EXPECT_GT(dot(winding_normal(plain.vertices, 0), {0, 1, 0}), 0.0f);
}

TEST(MeshTemplates, KitInstancesNeedBothBatchesAndFollowThePivotScale) {
    const auto lib = kit_fixture();
    const Transform f = test_frame();
    InstanceBatch kits;
    BoneInstanceBatch bones;
    MeshBatch b;
    b.kit_library = lib.get();
    b.instance_batch = &kits;
    // Only the kit batch attached: triangles.
    b.add_sculpted_kit_mesh(static_cast<WorldKitId>(7), f, {1, 1, 1}, {1, 1, 1}, false);
    EXPECT_EQ(b.vertices.size(), 6u);
    EXPECT_TRUE(kits.per_kit[7].empty());
    // With the second batch attached the same kit is recorded as an instance from now on.
    b.bone_instance_batch = &bones;
    b.instance_scale = 2.0f;
    b.instance_pivot = {1, 0, 0};
    b.add_sculpted_kit_mesh(static_cast<WorldKitId>(61), f, {1, 2, 3}, {0.5f, 0.5f, 0.5f}, false);
    // The six vertices are those of the earlier triangle call: an instanced kit adds none, or it
    // would be drawn twice.
    EXPECT_EQ(b.vertices.size(), 6u);
    ASSERT_EQ(kits.per_kit[7].size(), 1u);
    GpuInstanceData want{};
    // The instance scale moves the position away from the pivot as well as enlarging the mesh: the
    // position becomes pivot + (position - pivot) x 2, and the kit's own scale (1, 2, 3) becomes
    // (2, 4, 6).
    pack_affine_rows(Vec3{1, 0, 0} + (f.pos - Vec3{1, 0, 0}) * 2.0f, f.rot, {2, 4, 6}, want.m0, want.m1, want.m2);
    const GpuInstanceData& got = kits.per_kit[7][0];
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got.m0[i], want.m0[i]);
        EXPECT_EQ(got.m2[i], want.m2[i]);
    }
    EXPECT_EQ(got.tint[0], 0.5f);
    // The tint is copied for its three colours; the fourth component stays 0 for a kit.
    EXPECT_EQ(got.tint[3], 0.0f);
    // A scale within 0.001 of 1 is left alone.
    b.instance_scale = 1.0005f;
    b.add_sculpted_kit_mesh(static_cast<WorldKitId>(7), f, {1, 1, 1}, {1, 1, 1}, false);
    // The fourth element of the first row is the x translation. It equals the frame's x exactly,
    // so no pivot arithmetic was run on it.
    EXPECT_EQ(kits.per_kit[7][1].m0[3], f.pos.x);
}

TEST(MeshTemplates, BoneLevelsOfDetail) {
    const auto lib = skeleton_fixture();
    using M = MeshFilterMode;
    struct Case {
        const char* name;
        bool full_detail, reduced;
        int32_t tier;
        M mode;
        float distance_m;
        uint8_t level;
    };
    // With no filtered pass, the level steps up at exactly 15 m and 38 m. Asking for reduced
    // detail gives at least level 1 up close and tier 0 gives level 2. Full detail overrides tier
    // 0 nearby but not at 40 m. The static and destructible passes ignore distance and use level
    // 1, or level 2 in tier 0 even with full detail, while the dynamic pass goes by distance.
    constexpr Case kCases[] = {
        {"near, fine", false, false, 2, M::All, 5, 0},
        {"reduced", false, true, 2, M::All, 5, 1},
        {"tier 0 coarsest", false, false, 0, M::All, 5, 2},
        {"full detail beats tier 0", true, true, 0, M::All, 5, 0},
        {"15 m", false, false, 2, M::All, 15, 1},
        {"just under 15 m", false, false, 2, M::All, 14.99f, 0},
        {"38 m", false, false, 2, M::All, 38, 2},
        {"40 m even with full detail", true, false, 2, M::All, 40, 2},
        {"static pass at any distance", true, false, 2, M::StaticOnly, 1, 1},
        {"static pass far", false, false, 2, M::StaticOnly, 100, 1},
        {"static pass tier 0", true, false, 0, M::StaticOnly, 1, 2},
        {"destructible pass", false, false, 2, M::DestructibleOnly, 1, 1},
        {"dynamic pass by distance", false, false, 2, M::NoDestructible, 20, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BoneInstanceBatch bones;
        MeshBatch b;
        b.skeleton_library = lib.get();
        b.bone_instance_batch = &bones;
        b.detail_tier = c.tier;
        b.filter_mode = static_cast<uint8_t>(c.mode);
        // The two passes that select by scope get a depth of 1 for their own kind of scope; every
        // other case runs with both depths at 0.
        b.destructible_scope_depth = c.mode == M::DestructibleOnly ? 1 : 0;
        b.dynamic_scope_depth = c.mode == M::NoDestructible ? 1 : 0;
        // The origin shares x and y with the bone, so the distance is exactly the bone's z and the
        // 15 and 38 m edges can be tested without rounding.
        b.lod_origin = {0, 1, 0};
        b.add_sculpted_glb_bone(Transform{{0, 1, c.distance_m}, Quat{}}, BoneId::Jaw, {1, 1, 1}, false, {}, c.reduced,
                                1.0f, c.full_detail);
        EXPECT_TRUE(b.vertices.empty());
        ASSERT_EQ(bones.total_instances(), 1u);
        // The fixture's jaw has only a full list, yet the instance is filed under the coarser
        // level. The level depends on the view and the pass, not on which lists a bone has.
        EXPECT_EQ(bones.lists[static_cast<size_t>(BoneId::Jaw)][c.level].size(), 1u);
    }
}

TEST(MeshTemplates, BoneInstanceCarriesScaleWetnessAndScaledEyes) {
    const auto lib = skeleton_fixture();
    const Transform f = test_frame();
    BoneInstanceBatch bones;
    MeshBatch b;
    b.skeleton_library = lib.get();
    b.bone_instance_batch = &bones;
    b.detail_tier = 2;
    // Placing the origin on the bone makes the distance 0, so the instance lands in level 0.
    b.lod_origin = f.pos;
    b.bone_wetness = 1.7f;
    b.add_sculpted_glb_bone(f, BoneId::Skull, {0.9f, 0.2f, 0.2f}, true, {1, 0.2f, 0.1f}, false, 2.0f, false);
    const auto& list = bones.lists[static_cast<size_t>(BoneId::Skull)][0];
    ASSERT_EQ(list.size(), 1u);
    // The fourth tint component carries the wetness, limited to 1 although the batch was given
    // 1.7.
    EXPECT_EQ(list[0].tint_glow[3], 1.0f);  // wetness clamped
    EXPECT_EQ(list[0].tint_glow[0], 0.9f);
    GpuBoneInstance want{};
    pack_affine_rows(f.pos, f.rot, {2, 2, 2}, want.m0, want.m1, want.m2);
    // The body scale of 2 goes into the instance rows on all three axes, so this diagonal element
    // is compared with a record packed at that scale.
    EXPECT_EQ(list[0].m1[1], want.m1[1]);
    // Two glowing eye boxes, offsets and half extents scaled.
    ASSERT_EQ(b.vertices.size(), 72u);
    MeshBatch eyes;
    // The eye offset is doubled before the frame is applied: x goes from -0.043 to -0.086, and the
    // half extents double with it. Glowing boxes are lit by colour alone, so the material is
    // passed as 1.
    eyes.add_box(f * Transform{Vec3{-0.043f, 0.024f, -0.098f} * 2.0f, Quat{}}, Vec3{0.009f, 0.009f, 0.006f} * 2.0f,
                 {1, 0.2f, 0.1f}, true, 1.0f);
    // Compares the whole bytes of the first eye's 36 vertices, so normals, colours and local
    // positions count as well as the corners.
    EXPECT_EQ(std::memcmp(b.vertices.data(), eyes.vertices.data(), 36 * sizeof(GpuVertex)), 0);
    // Another bone never gets eyes; a bone id past 11 appends nothing.
    b.add_sculpted_glb_bone(f, BoneId::Jaw, {1, 1, 1}, true, {1, 1, 1}, false, 1.0f, false);
    b.add_sculpted_glb_bone(f, static_cast<BoneId>(12), {1, 1, 1}, true, {1, 1, 1}, false, 1.0f, false);
    EXPECT_EQ(b.vertices.size(), 72u);
    // The skull and the jaw make two instances; id 12 adds neither an instance nor a vertex.
    EXPECT_EQ(bones.total_instances(), 2u);
}

TEST(MeshTemplates, BoneTrianglesFromTheFullOrReducedList) {
    const auto lib = skeleton_fixture();
    const Transform f = test_frame();
    // Unloaded own library and no bone batch: nothing, no eyes either.
    MeshBatch empty;
    // The eyes depend on the bone being drawable: a missing library suppresses them even though
    // glow was requested.
    empty.add_sculpted_glb_bone(f, BoneId::Skull, {1, 1, 1}, true, {1, 1, 1}, false, 1.0f, false);
    EXPECT_TRUE(empty.vertices.empty());
    struct Case {
        BoneId bone;
        bool reduced;
        size_t bone_vertices;
    };
    // The jaw has no reduced list, so a reduced request falls back to its full one and still gives
    // 3 vertices. The pelvis has no list at all and gives none.
    constexpr Case kCases[] = {
        {BoneId::Skull, false, 6}, {BoneId::Skull, true, 3}, {BoneId::Jaw, true, 3}, {BoneId::Pelvis, false, 0}};
    for (const Case& c : kCases) {
        // Packs the case into one number for the failure message: the bone id times ten, plus 1
        // when reduced.
        SCOPED_TRACE(int(c.bone) * 10 + int(c.reduced));
        MeshBatch b;
        b.skeleton_library = lib.get();
        b.add_sculpted_glb_bone(f, c.bone, {2, 1, 1}, true, {1, 0, 0}, c.reduced, 3.0f, false);
        const size_t eyes = c.bone == BoneId::Skull ? 72 : 0;
        ASSERT_EQ(b.vertices.size(), c.bone_vertices + eyes);
        if (c.bone_vertices == 0) continue;
        // Repeats the expected choice of list: the reduced one only where it was requested and
        // exists, which in this table is the skull.
        const auto& soup = lib->bones[static_cast<size_t>(c.bone)].lod_soups[c.reduced && c.bone == BoneId::Skull ? 1 : 0];
        const BoneMeshVert& src = soup[1];
        const GpuVertex& v = b.vertices[1];
        // A body scale of 3 was passed in, yet the vertex sits at the unscaled template position;
        // callers on this route must put the scale in themselves.
        EXPECT_EQ(pos_of(v), f.transform_point({src.pos[0], src.pos[1], src.pos[2]}));  // the scale is not applied
        EXPECT_EQ(local_of(v), (Vec3{src.pos[0], src.pos[1], src.pos[2]}));
        // The source red of 0.5 times the tint of 2 gives 1.
        EXPECT_EQ(v.col[0], 1.0f);
        // A bone is marked by the negative sign, so the lower clamp matters: a shade of 0 would
        // otherwise give a zero that no longer reads as negative.
        EXPECT_EQ(v.col[3], -std::clamp(src.rgba[3], 0.08f, 1.0f));  // the jaw's 1.2 reads as 1
        EXPECT_EQ(normal_of(v), f.transform_vector({1, 0, 0}));
        if (eyes) {
            // Eyes unscaled in the triangle route.
            MeshBatch eye;
            eye.add_box(f * Transform{{-0.043f, 0.024f, -0.098f}, Quat{}}, {0.009f, 0.009f, 0.006f}, {1, 0, 0}, true, 1.0f);
            // The eyes follow directly after the bone's own triangles, so the comparison starts at
            // that count.
            EXPECT_EQ(std::memcmp(&b.vertices[c.bone_vertices], eye.vertices.data(), 36 * sizeof(GpuVertex)), 0);
        }
    }
}

// What the lit fragment stage starts from at one vertex: world position,
// unit normal (zero: unlit), colour and the material rest value.
struct ShadingInputs {
    Vec3 pos, normal, colour;
    float rest = 0.0f;
};

// A normal shorter than 0.1 counts as absent and becomes zero instead of being stretched to unit
// length from noise. The instanced path uses the same cutoff, so both routes treat the same
// vertices as unlit.
Vec3 unit_or_zero(const Vec3& n) { return length(n) < 0.1f ? Vec3{} : normalize_or_zero(n); }

// A triangle-route vertex as the plain lit vertex stage passes it on.
ShadingInputs triangle_inputs(const GpuVertex& v) {
    // Only the rest value is kept from the decoded material; the wind part is not compared between
    // the routes.
    return {pos_of(v), unit_or_zero(normal_of(v)), colour_of(v), decode_material(v.col[3]).rest};
}

// A packed mesh vertex under one instance record, as the instanced lit
// vertex stage computes it: the rows transform the position; the normal is
// divided by the squared column lengths, turned by the rows and normalised;
// the colour is tinted; a bone's wetness is packed into its rest value.
ShadingInputs instanced_inputs(const GpuVertex& v, const float m0[4], const float m1[4], const float m2[4],
                               const float tint[4]) {
    const Vec3 r0{m0[0], m0[1], m0[2]}, r1{m1[0], m1[1], m1[2]}, r2{m2[0], m2[1], m2[2]};
    const Vec3 p = pos_of(v);
    ShadingInputs s;
    // Each row holds three matrix elements followed by one component of the translation.
    s.pos = {dot(r0, p) + m0[3], dot(r1, p) + m1[3], dot(r2, p) + m2[3]};
    // The columns are the turned axes times their scale, so the squared length of a column is the
    // square of that axis's scale.
    const Vec3 c0{m0[0], m1[0], m2[0]}, c1{m0[1], m1[1], m2[1]}, c2{m0[2], m1[2], m2[2]};
    const Vec3 a = normal_of(v);
    // Dividing by the squared scale and then multiplying by the rows leaves a division by the
    // scale, which keeps normals perpendicular under uneven scaling. With a scale of 0.5, 1 / 0.25
    // = 4, and 4 x 0.5 = 2 = 1 / 0.5. The floor avoids dividing by zero on a flattened axis.
    const Vec3 nn{a.x / std::fmax(dot(c0, c0), 1e-8f), a.y / std::fmax(dot(c1, c1), 1e-8f),
                  a.z / std::fmax(dot(c2, c2), 1e-8f)};
    // The cutoff tests the mesh normal before the division, so a large scale cannot make a real
    // normal look absent.
    s.normal = length(a) < 0.1f ? Vec3{} : normalize_or_zero(Vec3{dot(r0, nn), dot(r1, nn), dot(r2, nn)});
    s.colour = {v.col[0] * tint[0], v.col[1] * tint[1], v.col[2] * tint[2]};
    s.rest = decode_material(v.col[3]).rest;
    // Wetness applies only to bone, which has a negative rest value, and only above 0.03.
    if (s.rest < 0.0f && tint[3] > 0.03f) {
        // Wetness is rounded to whole steps up to 15 and added as twice the step, leaving the
        // shade, at most 1, readable beneath it. For example 0.5 gives floor(7.5 + 0.5) = 8, so a
        // rest of -0.7 becomes -16.7. The -1.5 test keeps an already packed value from being
        // packed again.
        const float k = std::floor(15.0f * std::clamp(tint[3], 0.0f, 1.0f) + 0.5f);
        if (k >= 1.0f && s.rest > -1.5f) s.rest = -(-s.rest + 2.0f * k);
    }
    return s;
}

void expect_same_shading(const ShadingInputs& tri, const ShadingInputs& inst, size_t i) {
    SCOPED_TRACE(i);
    // The two routes multiply in a different order, so positions, normals and colours may differ
    // in the last digits. The material must match exactly, because both sides decode the same
    // stored number.
    constexpr float kTol = 2e-6f;
    for (const auto& [t, n] : {std::pair{tri.pos, inst.pos}, {tri.normal, inst.normal}, {tri.colour, inst.colour}}) {
        EXPECT_NEAR(t.x, n.x, kTol);
        EXPECT_NEAR(t.y, n.y, kTol);
        EXPECT_NEAR(t.z, n.z, kTol);
    }
    EXPECT_EQ(tri.rest, inst.rest);
}

// A bone or a kit drawn as an instance reaches the fragment stage with the
// same position, normal, colour and material as the same mesh drawn as
// triangles: the GPU meshes, the instance record and the instanced vertex
// stage agree with the triangle route, shade values outside 0.08..1 included.
TEST(MeshTemplates, InstancesShadeLikeTheirTriangles) {
    const Transform f = test_frame();
    // The skull: slanted and zero normals, shade values 0 (fully shaded), in
    // range and past 1.
    auto skeleton = std::make_unique<SkeletonAssetLibrary>();
    skeleton->loaded = 1;
    // Starts from the plain bone vertex, then gives it its own normal and three distinct colour
    // channels, so a tint applied to the wrong channel would show. A zero normal stays zero and
    // covers the unlit case.
    const auto bv = [](Vec3 p, Vec3 n, float shade) {
        BoneMeshVert v = bone_vert(p, shade);
        const Vec3 u = normalize_or_zero(n);
        v.normal[0] = u.x, v.normal[1] = u.y, v.normal[2] = u.z;
        v.rgba[1] = 0.75f, v.rgba[2] = 0.25f;
        return v;
    };
    const BoneMeshVert a = bv({0, 0, 0}, {-1, 2, 0.5f}, 0.0f), b = bv({0.1f, 0, 0}, {1, 0.3f, -2}, 0.7f),
                       c = bv({0, 0.1f, 0.02f}, {0, 0, 0}, 1.0f), d = bv({0, 0, 0.1f}, {0.2f, -1, 0.1f}, 1.2f);
    // All three levels are filled so that each has something to pack; the comparison below uses
    // level 0.
    skeleton->bones[static_cast<size_t>(BoneId::Skull)].lod_soups = {{{a, b, c, a, c, d}, {a, b, c}, {a, b, c}}};
    // The indexed levels have to be built before packing, since the ranges read further down index
    // the packed buffers.
    for (BoneMeshTemplate& t : skeleton->bones) SkeletonAssetLibrary::finalize_indexed_lods(t);
    std::vector<GpuVertex> bone_verts;
    std::vector<uint32_t> bone_indices;
    ASSERT_TRUE(pack_skeleton_meshes(*skeleton, bone_verts, bone_indices));
    // Kit 7: one indexed triangle with slanted normals.
    auto kits = kit_fixture();
    // Two vertices are of kind 2 and one of kind 5, which is bone, so both signs of the material
    // value are compared. Kit 0 keeps its fixture mesh and shares the packed buffers.
    kits->kits[7].verts = {kit_vert({0, 0, 0}, normalize_or_zero(Vec3{1, 1, 0}), 2, 0, 0.5f),
                           kit_vert({1, 0, 0}, normalize_or_zero(Vec3{0, 1, 1}), 2, 0, 0.9f),
                           kit_vert({0, 0, 1}, normalize_or_zero(Vec3{-1, 2, -1}), 5, 0, 0.3f)};
    kits->kits[7].indices = {0, 1, 2};
    std::vector<GpuVertex> kit_verts;
    std::vector<uint32_t> kit_indices;
    ASSERT_TRUE(pack_world_kits(*kits, kit_verts, kit_indices));

    const Vec3 tint{0.9f, 0.8f, 0.7f};
    // The bone (unit scale: the triangle route leaves the body scale to its caller).
    MeshBatch tri, inst;
    BoneInstanceBatch bones;
    InstanceBatch kit_instances;
    for (MeshBatch* m : {&tri, &inst}) {
        m->skeleton_library = skeleton.get();
        m->kit_library = kits.get();
        m->detail_tier = 2;
        m->lod_origin = f.pos;
    }
    // Only this batch gets the instance lists, so identical calls take the instance route here and
    // the triangle route in the other batch.
    inst.bone_instance_batch = &bones;
    inst.instance_batch = &kit_instances;
    tri.add_sculpted_glb_bone(f, BoneId::Skull, tint, false, {}, false, 1.0f, false);
    // Full detail selects level 0, the same list that the triangle call draws when reduced is
    // false.
    inst.add_sculpted_glb_bone(f, BoneId::Skull, tint, false, {}, false, 1.0f, true);
    const BoneMeshTemplate& skull = skeleton->bones[static_cast<size_t>(BoneId::Skull)];
    const auto& list = bones.lists[static_cast<size_t>(BoneId::Skull)][0];
    ASSERT_EQ(list.size(), 1u);
    // The triangle route writes one vertex for each index, so its count must equal the level's
    // index count, and vertex i corresponds to index i.
    ASSERT_EQ(tri.vertices.size(), skull.gpu_index_count[0]);
    for (size_t i = 0; i < tri.vertices.size(); ++i) {
        // Looks the vertex up as an indexed draw would: the level's first index plus i gives a
        // position in the index buffer, and that entry picks the vertex.
        const GpuVertex& g = bone_verts[bone_indices[skull.gpu_first_index[0] + i]];
        expect_same_shading(triangle_inputs(tri.vertices[i]),
                            instanced_inputs(g, list[0].m0, list[0].m1, list[0].m2, list[0].tint_glow), i);
    }
    // The first vertex has shade 0. The clamp lifts it to 0.08, so its rest value is negative and
    // still marks bone.
    EXPECT_LT(triangle_inputs(tri.vertices[0]).rest, 0.0f) << "a fully shaded vertex is still bone";

    // The kit, under a turned frame and an uneven scale.
    const Vec3 scale{1.5f, 0.5f, 2.0f};
    // Only the triangle batch needs clearing; the kit instance goes into its own list, apart from
    // the bone's.
    tri.vertices.clear();
    tri.add_sculpted_kit_mesh(static_cast<WorldKitId>(7), f, scale, tint, false);
    inst.add_sculpted_kit_mesh(static_cast<WorldKitId>(7), f, scale, tint, false);
    const auto& kit_list = kit_instances.per_kit[7];
    ASSERT_EQ(kit_list.size(), 1u);
    // The range of the kit's finest level inside the shared index buffer, playing the same part as
    // the skull's first index and count above.
    const MeshIndexRange r = kit_gpu_range(kits->kits[7], KitGpuRange::Level0);
    ASSERT_EQ(tri.vertices.size(), r.index_count);
    for (size_t i = 0; i < tri.vertices.size(); ++i) {
        const GpuVertex& g = kit_verts[kit_indices[r.first_index + i]];
        expect_same_shading(triangle_inputs(tri.vertices[i]),
                            instanced_inputs(g, kit_list[0].m0, kit_list[0].m1, kit_list[0].m2, kit_list[0].tint), i);
    }
}

// The bytes each template route emits on fixed inputs, pinned.
TEST(MeshTemplates, GoldenVertexBytes) {
    const auto kits = kit_fixture();
    const auto skeleton = skeleton_fixture();
    const procgen::ArmorSculptMesh sculpt = sculpt_fixture();
    const Transform f = test_frame();
    struct Case {
        const char* name;
        std::function<void(MeshBatch&)> emit;
        uint64_t digest;
    };
    // Together the cases cover a scaled sculpt, a kit with and without mirroring under uneven
    // scale and tint, and a skull with glowing eyes. Reordering vertices changes a digest just as
    // a changed value does.
    const Case kCases[] = {
        {"armour sculpt", [&](MeshBatch& b) { b.add_sculpted_armor_template(sculpt, f, 1.3f); }, 0xd7a7b758bc25a13aull},
        {"kit triangles", [&](MeshBatch& b) { b.add_sculpted_kit_mesh(WorldKitId::TreeGnarledDeadwood, f, {1.5f, 0.5f, 2}, {0.9f, 0.8f, 0.7f}, false); }, 0x20dcb69be2a851a6ull},
        {"mirrored kit", [&](MeshBatch& b) { b.add_sculpted_kit_mesh(static_cast<WorldKitId>(7), f, {1.5f, 0.5f, 2}, {0.9f, 0.8f, 0.7f}, true); }, 0x6d5d6f2ac1bab825ull},
        {"bone triangles", [&](MeshBatch& b) { b.add_sculpted_glb_bone(f, BoneId::Skull, {0.92f, 0.26f, 0.23f}, true, {1.0f, 0.22f, 0.16f}, false, 1.0f, false); }, 0xb320d25e63672a5bull},
    };
    for (const Case& c : kCases) {
        // No instance batches are attached, so kits and bones come out as triangles and there are
        // vertices to digest.
        MeshBatch b;
        b.kit_library = kits.get();
        b.skeleton_library = skeleton.get();
        c.emit(b);
        const uint64_t got = mesh_test::vertex_digest(b.vertices);
        EXPECT_EQ(got, c.digest) << c.name << ": 0x" << std::hex << got;
    }
}

}  // namespace
}  // namespace tw
