#include "client/assets/skeleton_library.h"

#include "client/assets/glb_fixture.h"
#include "client/assets/model_source.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::FixtureMesh;
using test::FixtureModel;
using test::FixturePrim;

BoneMeshVert bone_vert(float x, float y, float z, float nx = 0, float ny = 1, float nz = 0) {
    BoneMeshVert v;
    v.pos[0] = x, v.pos[1] = y, v.pos[2] = z;
    v.normal[0] = nx, v.normal[1] = ny, v.normal[2] = nz;
    return v;
}

// A row of `n` thin triangles along x, 1 mm apart: many vertices per grid cell.
std::vector<BoneMeshVert> strip(int n, float step = 0.001f) {
    std::vector<BoneMeshVert> s;
    for (int i = 0; i < n; ++i) {
        const float x = step * static_cast<float>(i);
        s.push_back(bone_vert(x, 0, 0));
        s.push_back(bone_vert(x + step, 0, 0));
        s.push_back(bone_vert(x, 0.2f, 0));
    }
    return s;
}

// Twelve bones, each one triangle, named as the skeleton model names them.
FixtureModel twelve_bones() {
    FixtureModel m;
    for (const char* name : SkeletonAssetLibrary::kBoneNames)
        m.meshes.push_back(FixtureMesh{name, {test::triangle_prim()}});
    return m;
}

std::unique_ptr<SkeletonAssetLibrary> load_bones(const FixtureModel& model, bool expect) {
    auto lib = std::make_unique<SkeletonAssetLibrary>();
    const std::vector<uint8_t> bytes = build_fixture_glb(model);
    EXPECT_EQ(lib->load_from_bytes(bytes.data(), bytes.size()), expect);
    EXPECT_EQ(lib->loaded, expect);
    return lib;
}

TEST(SkeletonLibrary, ClusteredLevelsKeepTheirMinimumOrFallBack) {
    std::vector<BoneMeshVert> dst = {bone_vert(9, 9, 9)};
    // Fewer than three vertices: empty.
    SkeletonAssetLibrary::build_clustered_lod({bone_vert(0, 0, 0), bone_vert(1, 0, 0)}, dst, 13, 3);
    EXPECT_TRUE(dst.empty());
    // One large triangle survives clustering whole.
    const std::vector<BoneMeshVert> one = {bone_vert(0, 0, 0), bone_vert(1, 0, 0), bone_vert(0, 1, 0)};
    SkeletonAssetLibrary::build_clustered_lod(one, dst, kBoneLevel1Cells, kBoneLevel1MinVerts);
    EXPECT_EQ(dst.size(), 3u);
    // It never reaches level 2's 18 vertices, but a non-empty level is kept.
    SkeletonAssetLibrary::build_clustered_lod(one, dst, kBoneLevel2Cells, kBoneLevel2MinVerts);
    EXPECT_EQ(dst.size(), 3u);
    // Triangles far below a cell all collapse: the empty result is a full copy.
    const std::vector<BoneMeshVert> tiny = {bone_vert(0, 0, 0), bone_vert(0.0001f, 0, 0), bone_vert(0, 0.0001f, 0)};
    SkeletonAssetLibrary::build_clustered_lod(tiny, dst, kBoneLevel1Cells, kBoneLevel1MinVerts);
    ASSERT_EQ(dst.size(), 3u);
    EXPECT_EQ(dst[1].pos[0], 0.0001f);
    // A dense strip is reduced, and the finer attempts run while it is short.
    const std::vector<BoneMeshVert> s = strip(100);
    SkeletonAssetLibrary::build_clustered_lod(s, dst, kBoneLevel1Cells, kBoneLevel1MinVerts);
    EXPECT_GT(dst.size(), 0u);
    EXPECT_LT(dst.size(), s.size());
    EXPECT_EQ(dst.size() % 3, 0u);
}

TEST(SkeletonLibrary, MirrorReflectsInXAndKeepsTheWindingOutward) {
    std::vector<BoneMeshVert> src = {bone_vert(1, 0, 0, 0.6f, 0.8f, 0), bone_vert(2, 0, 0), bone_vert(1, 1, 0, 0, 0, 0),
                                     bone_vert(5, 5, 5)};  // a trailing vertex forms no triangle
    src[0].rgba[0] = 0.25f;
    std::vector<BoneMeshVert> dst;
    SkeletonAssetLibrary::mirror_tri_soup_x(src, dst);
    ASSERT_EQ(dst.size(), 3u);
    EXPECT_EQ(dst[0].pos[0], -1.0f);  // A
    EXPECT_EQ(dst[1].pos[1], 1.0f);   // C
    EXPECT_EQ(dst[2].pos[0], -2.0f);  // B
    EXPECT_FLOAT_EQ(dst[0].normal[0], -0.6f);
    EXPECT_EQ(dst[0].rgba[0], 0.25f);
    EXPECT_EQ(dst[1].normal[1], 0.0f);  // a zero normal stays zero
    SkeletonAssetLibrary::mirror_tri_soup_x({bone_vert(1, 0, 0)}, dst);
    EXPECT_TRUE(dst.empty());
}

TEST(SkeletonLibrary, WeldJoinsVerticesOnTheKeyGridAndKeepsTheFirstFloats) {
    BoneMeshVert a = bone_vert(0.100001f, 0, 0), b = bone_vert(0.1000049f, 0, 0), c = bone_vert(0.1000051f, 0, 0);
    BoneMeshVert d = a;
    d.rgba[3] = 0.5f;  // another shade: a vertex of its own
    std::vector<BoneMeshVert> verts;
    std::vector<uint32_t> idx;
    SkeletonAssetLibrary::build_indexed_submesh({a, b, c, d, a}, verts, idx);
    EXPECT_EQ(idx, (std::vector<uint32_t>{0, 0, 1, 2, 0}));
    ASSERT_EQ(verts.size(), 3u);
    EXPECT_EQ(verts[0].pos[0], 0.100001f);
    SkeletonAssetLibrary::build_indexed_submesh({}, verts, idx);
    EXPECT_TRUE(verts.empty() && idx.empty());
}

TEST(SkeletonLibrary, BoundsHaveAMinimumRadius) {
    BoneMeshTemplate t;
    t.lod_soups[0] = {bone_vert(0, 0, 0), bone_vert(0.02f, 0, 0), bone_vert(0, 0.02f, 0)};
    SkeletonAssetLibrary::finalize_indexed_lods(t);
    EXPECT_FLOAT_EQ(t.bounds_radius, kMinBoneBoundsRadius_m);
    EXPECT_FLOAT_EQ(t.bounds_center.x, 0.01f);
    t.lod_soups[0] = {bone_vert(0, 0, 0), bone_vert(0.6f, 0, 0), bone_vert(0, 0.8f, 0)};
    SkeletonAssetLibrary::finalize_indexed_lods(t);
    EXPECT_FLOAT_EQ(t.bounds_radius, 0.5f);
    EXPECT_EQ(t.lod_indices[0].size(), 3u);
}

TEST(SkeletonLibrary, LoadReadsScaleNormalsAndColoursAsTheModelGivesThem) {
    FixtureModel m = twelve_bones();
    // Pelvis: no explicit scale, no normal, a three-component colour.
    m.meshes[0].prims[0].color = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    m.meshes[0].prims[0].color_components = 3;
    // Skull: scale (0, 2, 1) and a normal along x.
    m.meshes[2].has_scale = true;
    m.meshes[2].scale = {0.0f, 2.0f, 1.0f};
    m.meshes[2].prims[0].normal = {2, 0, 0, 2, 0, 0, 2, 0, 0};
    const auto lib = load_bones(m, true);
    const BoneMeshVert& p = lib->bones[0].lod_soups[0][1];
    EXPECT_EQ(p.pos[0], 1.0f);
    EXPECT_EQ(p.normal[1], 1.0f);
    EXPECT_EQ(p.rgba[0], 0.5f);
    EXPECT_EQ(p.rgba[3], 1.0f);
    const BoneMeshVert& s = lib->bones[2].lod_soups[0][2];
    EXPECT_EQ(s.pos[0], 0.0f);  // flattened in x
    EXPECT_EQ(s.pos[1], 2.0f);
    EXPECT_EQ(s.normal[0], 1.0f);  // the zero scale divides by 1
    EXPECT_EQ(lib->bones[2].lod_indices[0].size(), 3u);
}

TEST(SkeletonLibrary, MissingBonesFailTheLoad) {
    struct Case {
        const char* name;
        void (*change)(FixtureModel&);
    };
    const Case cases[] = {
        {"no such mesh", [](FixtureModel& m) { m.meshes[5].name = "lower_arm_x"; }},
        {"no primitives", [](FixtureModel& m) { m.meshes[5].prims.clear(); }},
        {"not indexed", [](FixtureModel& m) { m.meshes[5].prims[0].indexed = false; }},
        {"unnamed", [](FixtureModel& m) { m.meshes[5].name.clear(); }},
    };
    for (const Case& c : cases) {
        FixtureModel m = twelve_bones();
        c.change(m);
        const auto lib = load_bones(m, false);
        EXPECT_TRUE(lib->bones[5].lod_soups[0].empty()) << c.name;
        EXPECT_EQ(lib->bones[4].lod_soups[0].size(), 3u) << c.name;  // what was read stays
        EXPECT_TRUE(lib->bones[4].lod_verts[0].empty()) << c.name;   // but is not welded
    }
}

// Twelve bones may share one index list, but together they may read no
// more vertices than the file has bytes: a 64 MiB file whose bones all read
// one list of 64 million entries would otherwise copy 30 GB of vertices.
TEST(SkeletonLibrary, BonesSharingOneListReadNoMoreThanTheFileHolds) {
    const std::vector<std::string> names(std::begin(SkeletonAssetLibrary::kBoneNames),
                                         std::end(SkeletonAssetLibrary::kBoneNames));
    const std::vector<uint8_t> small = test::shared_list_glb(names, 30);
    SkeletonAssetLibrary fits;
    EXPECT_TRUE(fits.load_from_bytes(small.data(), small.size()));
    const std::vector<uint8_t> wide = test::shared_list_glb(names, 3000);
    ASSERT_LT(wide.size(), 2u * 3000u);  // each bone alone fits the file, two do not
    SkeletonAssetLibrary refused;
    EXPECT_FALSE(refused.load_from_bytes(wide.data(), wide.size()));
    EXPECT_EQ(refused.bones[0].lod_soups[0].size(), 3000u);  // the first bone read
    EXPECT_TRUE(refused.bones[1].lod_soups[0].empty());      // the rest counted as missing
}

TEST(SkeletonLibrary, LeftLimbsTakeTheRightLimbsReducedLevelsMirrored) {
    FixtureModel m = twelve_bones();
    const auto lib = load_bones(m, true);
    for (const auto& pair : kMirroredLimbs) {
        const BoneMeshTemplate& right = lib->bones[static_cast<size_t>(pair[0])];
        const BoneMeshTemplate& left = lib->bones[static_cast<size_t>(pair[1])];
        EXPECT_EQ(left.lod_soups[0][1].pos[0], 1.0f);  // level 0 as authored
        ASSERT_EQ(left.lod_soups[1].size(), 3u);
        EXPECT_EQ(left.lod_soups[1][2].pos[0], -right.lod_soups[1][1].pos[0]);
        EXPECT_EQ(left.lod_soups[2][0].pos[0], -right.lod_soups[2][0].pos[0]);
    }
    EXPECT_EQ(lib->bones[0].lod_soups[1][1].pos[0], 1.0f);  // unpaired bones keep their own
}

TEST(SkeletonLibrary, ParseFailuresPrintTheirLine) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* line;
    };
    std::vector<uint8_t> good = build_fixture_glb(twelve_bones());
    FixtureModel outside = twelve_bones();
    outside.buffer_uri = "bones.bin";
    std::vector<uint8_t> bad_view = test::glb_container(
        "{\"asset\":{\"version\":\"2.0\"},\"bufferViews\":[{\"buffer\":0,\"byteLength\":8}],\"buffers\":[{\"byteLength\":4}]}",
        {0, 0, 0, 0});
    const Case cases[] = {
        {std::vector<uint8_t>(good.begin(), good.begin() + 40), "[assets] cgltf_parse failed on Kestrelvane skeleton .glb\n"},
        {build_fixture_glb(outside), "[assets] cgltf_load_buffers failed on Kestrelvane skeleton .glb\n"},
        {bad_view, "[assets] cgltf_validate failed on Kestrelvane skeleton .glb\n"},
    };
    for (const Case& c : cases) {
        SkeletonAssetLibrary lib;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(lib.load_from_bytes(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        EXPECT_FALSE(lib.loaded);
    }
}

TEST(SkeletonLibrary, TheBuiltInModelLoadsEveryBone) {
    auto lib = std::make_unique<SkeletonAssetLibrary>();
    ASSERT_TRUE(lib->load_from_bytes(kKestrelvaneSkeletonGlb, kKestrelvaneSkeletonGlbSize));
    for (const BoneMeshTemplate& b : lib->bones) {
        EXPECT_GT(b.lod_soups[0].size(), b.lod_soups[1].size());
        EXPECT_GE(b.lod_soups[1].size(), kBoneLevel1MinVerts);
        EXPECT_FALSE(b.lod_soups[2].empty());
        EXPECT_LT(b.lod_verts[0].size(), b.lod_soups[0].size());  // welded
        EXPECT_GE(b.bounds_radius, kMinBoneBoundsRadius_m);
    }
}

}  // namespace
}  // namespace tw
