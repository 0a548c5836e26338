// The world-kit and skeleton packing into lit vertices with their index
// ranges by level, and the template draws planned for the scene and the
// casters' views.
#include "client/render/render_diag.h"
#include "client/render/render_pipeline.h"
#include "client/render/shadow_casters.h"
#include "client/render/world_kit_types.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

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
    bones.bone_ranges.push_back({2, 2, 10, 4, {0, 0, 0}, 1.0f});  // as finalize makes it for one level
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

// The shadow maps draw every bone at its level-2 mesh, so one draw per bone
// covers all its instances (its bone range); only the prepass, which holds
// the levels the camera draws, goes level by level.
TEST(TemplateDraws, ShadowMapsDrawEachBoneOnceOverAllItsLevels) {
    BoneInstanceBatch bones;
    for (uint8_t level = 0; level < 3; ++level)
        bones.add_bone(static_cast<BoneId>(2), {0, 0, 0}, Quat{}, {1, 1, 1}, {1, 1, 1}, 0.0f, level);
    bones.add_bone(static_cast<BoneId>(2), {1, 0, 0}, Quat{}, {1, 1, 1}, {1, 1, 1}, 0.0f, 1);
    bones.finalize(kBoneInstanceCapacity);
    ASSERT_EQ(bones.level_ranges.size(), 3u);
    CasterScene scene;
    scene.bones = &bones;
    TemplateParts parts;
    parts.bones = true;
    std::vector<TemplateDraw> draws;
    plan_template_draws(scene, parts, draws);  // the prepass: level by level
    const std::vector<TemplateDraw> by_level = {
        {kTemplateBones, 2 * 3 + 0, 0, 1}, {kTemplateBones, 2 * 3 + 1, 1, 2}, {kTemplateBones, 2 * 3 + 2, 3, 1}};
    EXPECT_EQ(draws, by_level);
    parts.shadow_levels = true;  // a cascade
    plan_template_draws(scene, parts, draws);
    const std::vector<TemplateDraw> once = {{kTemplateBones, 2 * 3 + 2, 0, 4}};
    EXPECT_EQ(draws, once);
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

// Every caster family binds the foliage cutout atlas beside its vertices
// (the cards keep their holes in the shadow maps) through the sampler made
// with the atlas; "dummy-white" with the trilinear clamp sampler stands in
// while there is no atlas.
TEST(CasterBindings, TheCutoutAtlasIsReadThroughItsOwnSampler) {
    RenderPipeline rp;
    rp.dummy_white.id = 7;
    const gfx::Bindings bare = caster_cutout_bindings(rp);
    EXPECT_EQ(bare.images[0].id, 7u);
    EXPECT_EQ(bare.samplers[0].id, rp.sampler(SamplerId::IblTrilinearClamp).id);
    rp.materials.foliage_cutout_image.id = 11;
    rp.materials.clamp_sampler.id = 12;
    rp.materials.repeat_sampler.id = 13;
    const gfx::Bindings atlas = caster_cutout_bindings(rp);
    EXPECT_EQ(atlas.images[0].id, 11u);
    EXPECT_EQ(atlas.samplers[0].id, 12u);
    rp.materials = {};
}

}  // namespace
}  // namespace tw
