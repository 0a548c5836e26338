// The paving-stone variants, the kelp stalk and reef fish templates, the
// stone noise and the combined upload lists.
#include "client/render/material_value.h"
#include "client/render/paver_stone_variants.h"
#include "client/render/render_pipeline.h"
#include "client/render/rock_noise.h"
#include "client/render/shadow_casters.h"
#include "client/render/template_meshes.h"
#include "client/render/underwater_templates.h"
#include "tests/support/mesh_digest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace tw {
namespace {

void expect_sequential(const std::vector<uint32_t>& idx) {
    for (size_t i = 0; i < idx.size(); ++i) ASSERT_EQ(idx[i], i);
}

TEST(UnderwaterTemplates, StalkAndFishShapes) {
    UnderwaterAssetLibrary lib;
    lib.build();
    ASSERT_TRUE(lib.built);
    EXPECT_EQ(lib.kelp.indices.size(), 3 * kKelpTemplateTriangles);
    EXPECT_EQ(lib.kelp.verts.size(), 390u);
    EXPECT_EQ(lib.fish.indices.size(), 3 * kFishTemplateTriangles);
    expect_sequential(lib.kelp.indices);
    expect_sequential(lib.fish.indices);
    // The holdfast rim on y = 0; the top ring at y = 1; materials 612..613.
    for (int v = 0; v < 18; v += 3) EXPECT_EQ(lib.kelp.verts[static_cast<size_t>(v)].pos[1], 0.0f);
    float top = 0.0f, min_m = 1e9f, max_m = -1e9f;
    for (size_t v = 18; v < 18 + 180; ++v) top = std::fmax(top, lib.kelp.verts[v].pos[1]);
    for (const GpuVertex& g : lib.kelp.verts) min_m = std::fmin(min_m, g.col[3]), max_m = std::fmax(max_m, g.col[3]);
    EXPECT_FLOAT_EQ(top, 1.0f);
    EXPECT_GE(min_m, 612.0f);
    EXPECT_LE(max_m, 613.0f);
    // Local position = position; the holdfast faces are flat-shaded.
    for (const GpuVertex& g : lib.kelp.verts) EXPECT_EQ(std::memcmp(g.pos, g.local_pos, sizeof g.pos), 0);
    // The fish: nose at -z, body then fins; a fin written twice with opposite normals.
    EXPECT_FLOAT_EQ(lib.fish.verts[0].pos[2], -0.52f);
    EXPECT_FLOAT_EQ(lib.fish.verts[0].col[3], kFishBodyMaterial);
    EXPECT_FLOAT_EQ(lib.fish.verts[8 * 3].col[3], kFishFinMaterial);
    EXPECT_FLOAT_EQ(lib.fish.verts[8 * 3].normal[0], -lib.fish.verts[9 * 3].normal[0]);
    EXPECT_NE(lib.fish.verts[8 * 3].normal[0], 0.0f);
    // A second build leaves both as they are.
    lib.kelp.verts[0].pos[0] = 42.0f;
    lib.build();
    EXPECT_EQ(lib.kelp.verts[0].pos[0], 42.0f);
    // A degenerate triangle gets the up normal.
    UnderwaterSubmeshTemplate t;
    const Vec3 p{1, 2, 3}, c{0.5f, 0.5f, 0.5f};
    UnderwaterAssetLibrary::push_tri_idx(t, p, p, p, c, c, c, 1, 2, 3, p, p, p);
    EXPECT_EQ(t.verts[1].normal[1], 1.0f);
    EXPECT_EQ(t.verts[2].col[3], 3.0f);
}

TEST(PaverStoneVariants, TrianglesCracksCornersAndMaterial) {
    WorldKitLodSubMesh m[8];
    for (int v = 0; v < 8; ++v) {
        RoadPaverMeshLibrary::build_single_variant(static_cast<uint8_t>(v), 1.0f, 1.0f, m[v]);
        SCOPED_TRACE(v);
        // 26 triangles, 28 with a crack (none degenerate at scale 1).
        EXPECT_EQ(m[v].verts.size(), v >= kFirstCrackedPaverVariant ? 84u : 78u);
        expect_sequential(m[v].indices);
        float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
        for (const WorldKitVert& k : m[v].verts) {
            lo_x = std::fmin(lo_x, k.pos[0]), hi_x = std::fmax(hi_x, k.pos[0]);
            lo_y = std::fmin(lo_y, k.pos[1]), hi_y = std::fmax(hi_y, k.pos[1]);
            EXPECT_EQ(k.mat_kind, kPaverStoneMaterialKind);
            EXPECT_EQ(k.has_local_pos, 1);
            EXPECT_FLOAT_EQ(k.local_pos[2], 0.72f);
            EXPECT_NEAR(std::hypot(k.normal[0], k.normal[1], k.normal[2]), 1.0f, 1e-5f);
        }
        // About 0.63 m across (skirt at 1.03 × 0.305 each side), the skirt at -0.054.
        EXPECT_NEAR(hi_x - lo_x, 2 * 1.03f * 0.305f, 0.03f);
        EXPECT_FLOAT_EQ(lo_y, -0.054f);
        EXPECT_NEAR(hi_y, 0.032f, 0.008f);
        // The first top triangle faces up.
        EXPECT_GT(m[v].verts[0].normal[1], 0.9f);
    }
    // Variants differ in colour and shape (the dipped corners: below).
    EXPECT_NE(m[0].verts[0].rgba[0], m[1].verts[0].rgba[0]);
    EXPECT_NE(m[0].verts[0].pos[0], m[3].verts[0].pos[0]);
    // The same variant twice is the same mesh; the shape values are clamped.
    WorldKitLodSubMesh again, wild, clamped;
    RoadPaverMeshLibrary::build_single_variant(4, 1.0f, 1.0f, again);
    EXPECT_EQ(std::memcmp(again.verts.data(), m[4].verts.data(), again.verts.size() * sizeof(WorldKitVert)), 0);
    RoadPaverMeshLibrary::build_single_variant(6, 50.0f, -3.0f, wild);
    RoadPaverMeshLibrary::build_single_variant(6, 2.0f, 0.2f, clamped);
    ASSERT_EQ(wild.verts.size(), clamped.verts.size());
    EXPECT_EQ(std::memcmp(wild.verts.data(), clamped.verts.data(), wild.verts.size() * sizeof(WorldKitVert)), 0);
    // Conversion: class 17 puts the shade in the 36 band, the local position kept.
    const GpuVertex g = gpu_vertex_from_kit(m[0].verts[0]);
    EXPECT_FLOAT_EQ(g.col[3], 36.0f + m[0].verts[0].rgba[3]);
    EXPECT_FLOAT_EQ(g.local_pos[0], m[0].verts[0].local_pos[0]);
}

// The emitted bytes, pinned: the same in every build.
TEST(UnderwaterTemplates, GoldenDigests) {
    UnderwaterAssetLibrary lib;
    lib.build();
    const uint64_t kelp = golden::MeshDigest{}.verts(lib.kelp.verts).indices(lib.kelp.indices).h;
    const uint64_t fish = golden::MeshDigest{}.verts(lib.fish.verts).indices(lib.fish.indices).h;
    EXPECT_EQ(kelp, 0xa5debaf7bbedb095ull) << std::hex << kelp;
    EXPECT_EQ(fish, 0x649729b7ff9507a6ull) << std::hex << fish;
}

// The corner a variant dips and the one it chamfers strongly, read from the
// bevel sides (Tk, R2k, R2k+1), which follow the top's two or four triangles.
struct PaverCorners {
    Vec3 T[4];
    Vec3 R_odd[4];  // R1, R3, R5, R7: the chamfer ck's deepest ring point
};
PaverCorners paver_corners(const WorldKitLodSubMesh& m, bool cracked) {
    PaverCorners c{};
    const size_t first = cracked ? 4 : 2;
    for (size_t k = 0; k < 4; ++k) {
        const WorldKitVert* t = &m.verts[3 * (first + 2 * k)];
        c.T[k] = {t[0].pos[0], t[0].pos[1], t[0].pos[2]};
        c.R_odd[k] = {t[2].pos[0], t[2].pos[1], t[2].pos[2]};
    }
    return c;
}

TEST(PaverStoneVariants, DipChamferCrackAndIrregularityByVariant) {
    struct Case { int variant; float o; int dipped; bool crack; uint64_t digest; };
    const Case cases[] = {
        {0, 0.35f, 0, false, 0xb26cacfce5ec9649ull},
        {1, 0.442857f, 1, false, 0xe69545af86872980ull},
        {2, 0.535714f, 2, false, 0x252d1f27fe635893ull},
        {3, 0.628571f, 3, false, 0xaba2b8ee864844cull},
        {4, 0.721429f, 0, false, 0x70e5b99193d612e6ull},
        {5, 0.814286f, 1, true, 0xe71331854ba20860ull},
        {6, 0.907143f, 2, true, 0xc7971ce4901c155cull},
        {7, 1.0f, 3, true, 0x43bc4ff5af88d506ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        WorldKitLodSubMesh one, two;
        RoadPaverMeshLibrary::build_single_variant(static_cast<uint8_t>(c.variant), 1.0f, 1.0f, one);
        RoadPaverMeshLibrary::build_single_variant(static_cast<uint8_t>(c.variant), 2.0f, 1.0f, two);
        EXPECT_EQ(one.verts.size(), c.crack ? 84u : 78u);
        const PaverCorners a = paver_corners(one, c.crack), b = paver_corners(two, c.crack);
        // Doubling the jitter scale doubles o: only the dipped corner sinks
        // further, by 0.007·o (the noise term is the same in both).
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(b.T[k].y - a.T[k].y, k == c.dipped ? -0.007f * c.o : 0.0f, 2e-6f) << k;
        // The strong chamfer 0.14·o sits at the corner after the dipped one:
        // its ring point lies 0.025·0.14·o below the ring height.
        const float yr = 0.019f - static_cast<float>(c.variant) / 7.0f * 0.004f;
        for (int k = 0; k < 4; ++k) {
            if (k == c.dipped) EXPECT_NEAR(a.R_odd[k].y, yr - 0.025f * 0.14f * c.o, 1e-6f) << k;
            else EXPECT_GE(a.R_odd[k].y, yr - 0.025f * 0.04f * c.o - 1e-6f) << k;
        }
        const uint64_t d = golden::MeshDigest{}.verts(one.verts).indices(one.indices).h;
        EXPECT_EQ(d, c.digest) << std::hex << d;
    }
    // Out-of-range shape values act as the range's ends.
    WorldKitLodSubMesh wild, clamped;
    RoadPaverMeshLibrary::build_single_variant(3, 5.0f, 0.0f, wild);
    RoadPaverMeshLibrary::build_single_variant(3, 2.0f, 0.2f, clamped);
    EXPECT_EQ(golden::MeshDigest{}.verts(wild.verts).h, golden::MeshDigest{}.verts(clamped.verts).h);
}

TEST(RockNoise, LatticeZerosRangeAndSeeds) {
    const procgen::ProcRockNoise3D a(7), b(7), c(8);
    EXPECT_EQ(a.perm, b.perm);
    EXPECT_NE(a.perm, c.perm);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(a.perm[static_cast<size_t>(i)], a.perm[static_cast<size_t>(i + 256)]);
    EXPECT_EQ(a.eval(3.0f, -4.0f, 17.0f), 0.0f);
    EXPECT_EQ(a.eval(NAN, 0.5f, 0.5f), 0.0f);
    float lo = 0.0f, hi = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        const float v = a.eval(0.137f * static_cast<float>(i), 0.071f * static_cast<float>(i % 97), -0.53f * static_cast<float>(i % 13));
        lo = std::fmin(lo, v), hi = std::fmax(hi, v);
    }
    EXPECT_LT(lo, -0.3f);
    EXPECT_GT(hi, 0.3f);
    EXPECT_GE(lo, -1.1f);
    EXPECT_LE(hi, 1.1f);
}

TEST(TemplateMeshesUpload, EightStonesThenKelpAndFish) {
    TemplateMeshes m;
    UnderwaterAssetLibrary lib;
    build_template_meshes(m, lib);
    ASSERT_EQ(m.paver_ranges.size(), static_cast<size_t>(kPaverTemplates));
    ASSERT_EQ(m.underwater_ranges.size(), static_cast<size_t>(kUnderwaterTemplates));
    uint32_t next = 0;
    for (const TemplateRange& r : m.paver_ranges) {
        EXPECT_EQ(r.first_index, next);
        next += r.index_count;
    }
    EXPECT_EQ(next, m.paver_indices.size());
    // Each variant's indices are offset by its base vertex: the last index is the last vertex.
    EXPECT_EQ(m.paver_indices.back(), m.paver_verts.size() - 1);
    EXPECT_EQ(lib.kelp.gpu_first_index, 0u);
    EXPECT_EQ(lib.kelp.gpu_index_count, 390u);
    EXPECT_EQ(lib.fish.gpu_first_index, 390u);
    EXPECT_EQ(lib.fish.gpu_index_count, 54u);
    EXPECT_EQ(m.underwater_indices.back(), m.underwater_verts.size() - 1);
    EXPECT_FLOAT_EQ(m.paver_verts[0].col[3], 36.98f);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

WorldKitVert kit_vert(float x, float shade) {
    WorldKitVert v;
    v.pos[0] = x;
    v.rgba[3] = shade;
    v.mat_kind = 2;
    return v;
}

TEST(WorldKitPacking, RangesLevelsAndRefusals) {
    auto lib = std::make_unique<WorldKitAssetLibrary>();
    lib->kits[0].verts = {kit_vert(0, 0.5f), kit_vert(1, 0.5f), kit_vert(2, 0.5f)};
    lib->kits[0].indices = {0, 1, 2};
    lib->kits[3].verts = {kit_vert(0, 1), kit_vert(1, 1), kit_vert(2, 1), kit_vert(3, 1)};
    lib->kits[3].indices = {0, 1, 2, 1, 2, 3};
    lib->kits[3].has_lods = true;
    lib->kits[3].lods[1].verts = {kit_vert(5, 1), kit_vert(6, 1), kit_vert(7, 1)};
    lib->kits[3].lods[1].indices = {2, 1, 0};  // the first reduced mesh is empty: level 1 stays the full mesh
    std::vector<GpuVertex> v;
    std::vector<uint32_t> idx;
    ASSERT_TRUE(pack_world_kits(*lib, v, idx));
    EXPECT_EQ(v.size(), 10u);
    EXPECT_EQ(idx, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 4, 5, 6, 9, 8, 7}));
    const WorldKitMeshTemplate& k3 = lib->kits[3];
    const MeshIndexRange full = kit_gpu_range(k3, KitGpuRange::Full);
    EXPECT_EQ(full, (MeshIndexRange{3, 6}));
    EXPECT_EQ(kit_gpu_range(k3, KitGpuRange::Level0), full);
    EXPECT_EQ(kit_gpu_range(k3, KitGpuRange::Level1), full);
    EXPECT_EQ(kit_gpu_range(k3, KitGpuRange::Level2), (MeshIndexRange{9, 3}));
    EXPECT_EQ(kit_gpu_range(k3, KitGpuRange::Shadow), (MeshIndexRange{9, 3}));
    EXPECT_EQ(k3.gpu_ranges, (std::array<uint32_t, 10>{3, 6, 3, 6, 3, 6, 9, 3, 9, 3}));
    EXPECT_EQ(kit_gpu_range(lib->kits[0], KitGpuRange::Shadow), (MeshIndexRange{0, 3}));
    EXPECT_EQ(kit_gpu_range(lib->kits[1], KitGpuRange::Full).index_count, 0u);
    EXPECT_FLOAT_EQ(v[0].col[3], 4.5f);  // class 2: shade + 4
    // An index past its kit's vertices refuses the library, nothing changed.
    lib->kits[5].verts = {kit_vert(0, 1)};
    lib->kits[5].indices = {0, 0, 1};
    std::vector<GpuVertex> v2 = {GpuVertex{}};
    EXPECT_FALSE(pack_world_kits(*lib, v2, idx));
    EXPECT_EQ(v2.size(), 1u);
    EXPECT_EQ(kit_gpu_range(lib->kits[5], KitGpuRange::Full).index_count, 0u);
}

TEST(SkeletonPacking, BonesByLevelWithTheBoneMaterial) {
    auto lib = std::make_unique<SkeletonAssetLibrary>();
    BoneMeshVert b;
    b.rgba[3] = 0.02f;
    lib->bones[2].lod_verts[1] = {b, b, b};
    lib->bones[2].lod_indices[1] = {0, 1, 2};
    lib->bones[11].lod_verts[2] = {b, b, b};
    lib->bones[11].lod_indices[2] = {2, 1, 0};
    std::vector<GpuVertex> v;
    std::vector<uint32_t> idx;
    ASSERT_TRUE(pack_skeleton_meshes(*lib, v, idx));
    EXPECT_EQ(lib->bones[2].gpu_first_index[1], 0u);
    EXPECT_EQ(lib->bones[2].gpu_index_count[1], 3u);
    EXPECT_EQ(lib->bones[11].gpu_first_index[2], 3u);
    EXPECT_EQ(lib->bones[11].gpu_index_count[2], 3u);
    EXPECT_EQ(idx, (std::vector<uint32_t>{0, 1, 2, 5, 4, 3}));
    EXPECT_FLOAT_EQ(v[0].col[3], -kMinBoneShade);
    lib->bones[0].lod_indices[0] = {7, 7, 7};
    EXPECT_FALSE(pack_skeleton_meshes(*lib, v, idx));
}

TEST(TemplateDraws, KitsAndBonesByLevelAndAtLevelTwoForCasters) {
    InstanceBatch kits;
    kits.run_ranges.push_back({3, 0, 5, {0, 0, 0}, 1.0f, 1});
    kits.run_ranges.push_back({7, 4090, 20, {0, 0, 0}, 1.0f, 0});
    BoneInstanceBatch bones;
    bones.level_ranges.push_back({2, 2, 10, 4, {0, 0, 0}, 1.0f});
    CasterScene scene;
    scene.kits = &kits;
    scene.bones = &bones;
    TemplateParts parts;
    parts.kits = parts.bones = true;
    parts.kit_instance_capacity = 4096;
    std::vector<TemplateDraw> draws;
    plan_template_draws(scene, parts, draws);
    const std::vector<TemplateDraw> want = {{kTemplateKits, 3 * 3 + 1, 0, 5},
                                            {kTemplateKits, 7 * 3 + 0, 4090, 6},  // clamped to the buffer
                                            {kTemplateBones, 2 * 3 + 2, 10, 4}};
    EXPECT_EQ(draws, want);
    parts.shadow_levels = true;
    plan_template_draws(scene, parts, draws);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].templ, 3 * 3 + 2);
    EXPECT_EQ(draws[1].templ, 7 * 3 + 2);
    parts.kits = false;
    plan_template_draws(scene, parts, draws);
    EXPECT_EQ(draws.size(), 1u);
}

// A point-shadow face draws the kits' cell ranges, of the hulls, the gothic
// tombstone and the ruined arch only, each range tested against the face;
// the cascades and the sky map keep the run ranges of every kit.
TEST(TemplateDraws, PointFacesDrawOnlyTheHullTombstoneAndArchCellsTheFaceSees) {
    InstanceBatch kits;
    kits.run_ranges.push_back({3, 0, 12, {0, 0, 0}, 30.0f, 2});  // one run for every kit below
    const struct {
        uint8_t kit;
        float x;
        bool drawn;  // by face 0 (+X) of a light at the origin, range 10
    } kCells[] = {
        {kKitArgonautHull, 4.0f, true}, {kKitSkiffHull, 4.0f, true},  {kKitTriremeHull, 4.0f, true},
        {9, 4.0f, true},                {11, 4.0f, true},             {3, 4.0f, false},  // a rock
        {0, 4.0f, false},                                                                // a tree
        {10, 4.0f, false},                                                               // the cross tombstone
        {9, -4.0f, false},                                                               // behind the face
        {11, 30.0f, false},                                                              // out of the light's reach
    };
    uint32_t first = 0;
    for (const auto& c : kCells) kits.cell_ranges.push_back({c.kit, first++, 1, {c.x, 0, 0}, 1.0f, 2});
    CasterScene scene;
    scene.kits = &kits;
    ShadowAtlasSlot slot;
    slot.light_index = 0;
    slot.light_pos = {0, 0, 0};
    slot.light_range = 10.0f;
    TemplateParts parts;
    parts.kits = parts.shadow_levels = true;
    parts.kit_instance_capacity = 64;
    parts.point_slot = &slot;
    parts.point_face = 0;
    std::vector<TemplateDraw> draws;
    plan_template_draws(scene, parts, draws);
    std::vector<TemplateDraw> want;
    for (uint32_t i = 0; i < std::size(kCells); ++i)
        if (kCells[i].drawn) want.push_back({kTemplateKits, kCells[i].kit * 3 + 2, i, 1});
    EXPECT_EQ(draws, want);
    // Without a face (a slot alone) the cells are not face-tested.
    parts.point_face = -1;
    plan_template_draws(scene, parts, draws);
    EXPECT_EQ(draws.size(), 7u);  // the five kinds, the tombstone behind the light and the arch out of reach
    // No run ranges: nothing to draw.
    std::vector<InstanceDrawRange> runs;
    runs.swap(kits.run_ranges);
    plan_template_draws(scene, parts, draws);
    EXPECT_TRUE(draws.empty());
    runs.swap(kits.run_ranges);
    // Without a slot the run ranges, every kit.
    parts.point_slot = nullptr;
    plan_template_draws(scene, parts, draws);
    EXPECT_EQ(draws, (std::vector<TemplateDraw>{{kTemplateKits, 3 * 3 + 2, 0, 12}}));
    // caster_template_parts hands the view's slot and face over.
    RenderPipeline rp;
    rp.world_kits_uploaded = true;
    CasterView face;
    face.slot = &slot;
    face.face = 4;
    const TemplateParts p = caster_template_parts(rp, render_diag::kAllRenderLayers, face);
    EXPECT_EQ(p.point_slot, &slot);
    EXPECT_EQ(p.point_face, 4);
    EXPECT_EQ(caster_template_parts(rp, render_diag::kAllRenderLayers, CasterView{}).point_slot, nullptr);
}

// Which caster views draw the bones, and at which level: the cascades and
// the camera's prepass draw them (the prepass at the levels the camera pass
// draws, the cascades at level 2); point-light faces and the sky map never
// do, as for the warriors' own triangles.
TEST(TemplateDraws, CasterViewsDrawBonesLikeTheWarriorsTriangles) {
    RenderPipeline rp;
    rp.world_kits_uploaded = rp.skeleton_uploaded = true;
    rp.pieces_ready = true;
    const ShadowAtlasSlot slot;
    struct Case {
        const char* name;
        bool use_slot, sky, prepass;
        bool bones, shadow_levels;
    };
    constexpr Case kCases[] = {
        {"sun cascade", false, false, false, true, true},
        {"camera prepass", false, false, true, true, false},
        {"point-light face", true, false, false, false, true},
        {"sky map", false, true, false, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CasterView v;
        v.slot = c.use_slot ? &slot : nullptr;
        v.face = c.use_slot ? 0 : -1;
        v.sky_pass = c.sky;
        v.prepass = c.prepass;
        const TemplateParts p = caster_template_parts(rp, render_diag::kAllRenderLayers, v);
        EXPECT_EQ(p.bones, c.bones);
        EXPECT_EQ(p.pieces, c.bones);  // the warriors' still pieces cast as their bones do
        EXPECT_EQ(p.shadow_levels, c.shadow_levels);
        EXPECT_TRUE(p.kits);
    }
}

// Still pieces: one draw per piece range, clamped to the instance buffer;
// nothing for a piece the uploaded library does not hold, nor before the
// frame's instances are in place.
TEST(TemplateDraws, StillPieceRangesClampedToTheirBuffer) {
    PieceInstanceBatch pieces;
    pieces.ranges = {{0, 0, 10}, {1, 10, 5}, {2, 15, 3}, {1, static_cast<uint32_t>(kPieceInstanceCapacity) - 2, 9}};
    CasterScene sc;
    sc.pieces = &pieces;
    TemplateParts parts;
    parts.pieces = true;
    parts.piece_templates = 2;
    std::vector<TemplateDraw> d;
    plan_template_draws(sc, parts, d);
    const uint32_t tail = static_cast<uint32_t>(kPieceInstanceCapacity) - 2;
    EXPECT_EQ(d, (std::vector<TemplateDraw>{{kTemplatePieces, 0, 0, 10}, {kTemplatePieces, 1, 10, 5},
                                            {kTemplatePieces, 1, tail, 2}}));
    RenderPipeline rp;
    rp.piece_ranges.resize(2);
    EXPECT_FALSE(scene_template_parts(rp, render_diag::kAllRenderLayers).pieces);
    rp.pieces_ready = true;
    EXPECT_TRUE(scene_template_parts(rp, render_diag::kAllRenderLayers).pieces);
    EXPECT_FALSE(scene_template_parts(rp, render_diag::kAllRenderLayers & ~render_diag::kLayerBones).pieces);
}

}  // namespace
}  // namespace tw
