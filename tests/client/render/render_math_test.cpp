// The renderer's math without a window: look_at, the cascade depth
// constants, texel snapping, the frustum margin, target sizes, the
// multisampled pipeline set and the dynamic buffer ladder.
#include "client/render/frame_passes.h"
#include "client/render/render_math.h"
#include "client/render/render_pipeline.h"
#include "client/render/shadow_casters.h"
#include "client/render/target_sizes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

namespace tw {
namespace {

TEST(RenderMath, LookAtMapsTheTargetDownMinusZ) {
    const Vec3 eye{1, 2, 3}, target{1, 2, -7};
    const Mat4 v = Mat4::look_at(eye, target, {0, 1, 0});
    const auto p = transform_point(v, target);
    EXPECT_NEAR(p[0], 0.0f, 1e-5f);
    EXPECT_NEAR(p[1], 0.0f, 1e-5f);
    EXPECT_NEAR(p[2], -10.0f, 1e-5f);
    const auto e = transform_point(v, eye);
    EXPECT_NEAR(e[2], 0.0f, 1e-5f);
    // Translation column: (-s.eye, -u.eye, f.eye) with s = +x, u = +y, f = -z.
    EXPECT_FLOAT_EQ(v[12], -1.0f);
    EXPECT_FLOAT_EQ(v[13], -2.0f);
    EXPECT_FLOAT_EQ(v[14], -3.0f);
    // Degenerate inputs leave zero rows, never NaN.
    for (const Mat4& d : {Mat4::look_at(eye, eye, {0, 1, 0}), Mat4::look_at({0, 0, 0}, {0, 5, 0}, {0, 1, 0})})
        for (float x : d.m) EXPECT_TRUE(std::isfinite(x));
    const Mat4 same = Mat4::look_at(eye, eye, {0, 1, 0});
    EXPECT_EQ(same[0], 0.0f);
    EXPECT_EQ(same[2], 0.0f);
}

TEST(RenderMath, ProductIsThisTimesOther) {
    Mat4 t = Mat4::identity();
    t[12] = 5.0f;  // translate x by 5
    Mat4 s = Mat4::identity();
    s[0] = 2.0f;   // scale x by 2
    // (t * s) scales first: x=1 -> 2 -> 7.
    EXPECT_FLOAT_EQ(transform_point(t * s, {1, 0, 0})[0], 7.0f);
    EXPECT_FLOAT_EQ(transform_point(s * t, {1, 0, 0})[0], 12.0f);
}

TEST(RenderMath, CascadeDepthConstants) {
    struct Case { float n, f; bool z01; float e10, e14; };
    for (const Case& c : {Case{1, 140, false, -0.0143885f, -1.01439f}, Case{1, 140, true, -0.00719424f, -0.00719424f},
                          Case{1, 220, false, -0.00913242f, -1.00913f}, Case{1, 220, true, -0.00456621f, -0.00456621f},
                          Case{1, 120, false, -2.0f / 119.0f, -121.0f / 119.0f}}) {
        const Mat4 p = ortho_shadow_projection(5.5f, c.n, c.f, c.z01);
        EXPECT_NEAR(p[10], c.e10, 1e-6f) << c.f << " " << c.z01;
        EXPECT_NEAR(p[14], c.e14, 1e-5f) << c.f << " " << c.z01;
        EXPECT_FLOAT_EQ(p[0], 1.0f / 5.5f);
        EXPECT_FLOAT_EQ(p[15], 1.0f);
    }
    const CsmShadowSet hub = compute_csm_shadows(ArenaId::GraveyardHub, {}, 2048, false);
    EXPECT_FLOAT_EQ(hub.near_half_extent, 5.5f);
    EXPECT_FLOAT_EQ(hub.far_half_extent, 46.0f);
    const CsmShadowSet sea = compute_csm_shadows(ArenaId::OpenOcean, {}, 2048, false);
    EXPECT_FLOAT_EQ(sea.near_half_extent, 8.5f);
    EXPECT_FLOAT_EQ(sea.far_half_extent, 68.0f);
    EXPECT_FLOAT_EQ(compute_csm_shadows(ArenaId::ForestVoid, {}, 2048, false).far_half_extent, 26.0f);
    // A point light's far plane is at least 2 m.
    const TorchCubeVps cube = compute_torch_cube_vps({0, 0, 0}, 1.0f, true);
    const auto on_far = transform_point(cube.faces[0], {2.0f, 0, 0});
    EXPECT_NEAR(on_far[2] / on_far[3], 1.0f, 1e-5f);
}

TEST(RenderMath, SnappingHoldsUnderSubTexelMoves) {
    const Vec3 L = kSunDirection;
    const float half = 26.0f;
    const int tile = 1024;
    const float texel = 2.0f * half / tile;
    const Vec3 r = normalize_or_zero(cross({0, 1, 0}, L));
    const Vec3 v = normalize_or_zero(cross(L, r));
    // A focus at the centre of a texel cell, moved by up to 0.4 texel along both cross axes.
    const Vec3 base = r * (37.0f * texel) + v * (-12.0f * texel) + L * 3.0f;
    const Vec3 snapped = snap_shadow_center(base, L, half, tile);
    for (float a : {-0.4f, -0.2f, 0.1f, 0.4f})
        for (float b : {-0.4f, 0.25f, 0.4f}) {
            const Vec3 moved = base + r * (a * texel) + v * (b * texel);
            const Vec3 s = snap_shadow_center(moved, L, half, tile);
            EXPECT_NEAR(dot(s - snapped, r), 0.0f, 1e-4f);
            EXPECT_NEAR(dot(s - snapped, v), 0.0f, 1e-4f);
        }
    // A move of a whole texel moves the centre by one texel.
    const Vec3 one = snap_shadow_center(base + r * texel, L, half, tile);
    EXPECT_NEAR(dot(one - snapped, r), texel, 1e-4f);
    // Along the light the centre follows continuously.
    const Vec3 deeper = snap_shadow_center(base + L * 0.013f, L, half, tile);
    EXPECT_NEAR(dot(deeper - snapped, L), 0.013f, 1e-4f);
}

TEST(RenderMath, SphereFrustumKeepsATwoMetreMargin) {
    const Mat4 vp = perspective(1.0f, 1.0f, 0.1f, 100.0f, false) * Mat4::look_at({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    // The right plane at depth 20 is at x = 20 tan(0.5) (aspect 1). The distance
    // from a point to that plane is its x overshoot times cos(0.5).
    const float edge = 20.0f * std::tan(0.5f);
    const float c = std::cos(0.5f);
    EXPECT_TRUE(sphere_intersects_frustum_mvp({edge + 1.9f / c + 0.5f / c, 0, -20}, 0.5f, vp, false, true));
    EXPECT_FALSE(sphere_intersects_frustum_mvp({edge + 2.1f / c + 0.5f / c, 0, -20}, 0.5f, vp, false, true));
    // Radius 0 is always visible.
    EXPECT_TRUE(sphere_intersects_frustum_mvp({500, 0, 20}, 0.0f, vp, false, true));
    // Behind the eye: only the near test rejects it.
    EXPECT_FALSE(sphere_intersects_frustum_mvp({0, 0, 3.0f}, 0.2f, vp, false, true));
    EXPECT_TRUE(sphere_intersects_frustum_mvp({0, 0, 0.05f}, 0.01f, vp, false, false));
}

TEST(RenderTargets, SizesForTheDocumentedWindows) {
    TargetRequest full{1920, 1080, 0.7f, 2048, true, 4, true, true, true};
    TargetSizes s = compute_target_sizes(full, 16384, 4);
    EXPECT_EQ(s.scene, (Size2{1344, 756}));
    EXPECT_EQ(s.scene_samples, 4);
    EXPECT_EQ(s.half_depth, (Size2{672, 378}));
    EXPECT_EQ(s.gtao, (Size2{672, 378}));
    EXPECT_EQ(s.bloom[0], (Size2{672, 378}));
    EXPECT_EQ(s.bloom[1], (Size2{336, 189}));
    EXPECT_EQ(s.bloom[2], (Size2{168, 94}));
    EXPECT_EQ(s.bloom[3], (Size2{84, 47}));
    TargetRequest small{100, 50, 1.0f, 1024, false, 1, true, false, true};
    s = compute_target_sizes(small, 16384, 4);
    EXPECT_EQ(s.scene, (Size2{160, 90}));
    EXPECT_EQ(s.half_depth, (Size2{80, 45}));
    EXPECT_EQ(s.gtao, (Size2{0, 0}));
    EXPECT_EQ(s.bloom[0], (Size2{80, 45}));
    EXPECT_EQ(s.bloom[1], (Size2{40, 22}));
    EXPECT_EQ(s.bloom[2], (Size2{20, 11}));
    EXPECT_EQ(s.bloom[3], (Size2{16, 9}));
    EXPECT_EQ(s.csm_tile, 1024);
    EXPECT_EQ(s.point_atlas, 0);
    // Four samples asked of a device that offers one: single-sampled.
    EXPECT_EQ(compute_target_sizes(full, 16384, 1).scene_samples, 1);
    // A device limit of 1024 caps the cascade tile and the point atlas.
    s = compute_target_sizes(full, 1024, 4);
    EXPECT_EQ(s.csm_tile, 512);
    EXPECT_EQ(s.point_atlas, 1024);
    EXPECT_EQ(s.point_face_width, 170);
    EXPECT_EQ(s.point_row_height, 256);
    // Tier 0: scene only.
    s = compute_target_sizes(TargetRequest{1280, 720, 0.7f, 0, false, 1, false, false, false}, 16384, 4);
    EXPECT_EQ(s.csm_tile, 0);
    EXPECT_EQ(s.half_depth, (Size2{0, 0}));
    EXPECT_EQ(s.bloom[0], (Size2{0, 0}));
    EXPECT_EQ(s.sky_occlusion, 0);
}

TEST(RenderTargets, AStereoFrameHalvesTheWidthAtFourSamplesWithoutAmbientOcclusion) {
    // 2560 x 1440 at scale 1.0: each eye draws 1280 x 1440, with four samples
    // even where the tier asks for one, and no ambient-occlusion images.
    for (int tier = 1; tier <= 3; ++tier) {
        const TargetRequest r = frame_target_request(2560, 1440, 1.0f, pass_tier_for(tier), 1, true);
        const TargetSizes s = compute_target_sizes(r, 16384, 4);
        EXPECT_EQ(s.scene, (Size2{1280, 1440})) << tier;
        EXPECT_EQ(s.scene_samples, 4) << tier;
        EXPECT_EQ(s.gtao, (Size2{0, 0})) << tier;
        EXPECT_EQ(s.bloom[0], (Size2{640, 720})) << tier;
        // A device without multisampling stays at one sample.
        EXPECT_EQ(compute_target_sizes(r, 16384, 1).scene_samples, 1) << tier;
    }
    // Outside stereo the tier's own switches hold.
    const TargetSizes mono = compute_target_sizes(frame_target_request(2560, 1440, 1.0f, pass_tier_for(2), 4, false), 16384, 4);
    EXPECT_EQ(mono.scene, (Size2{2560, 1440}));
    EXPECT_EQ(mono.gtao, (Size2{1280, 720}));
    EXPECT_EQ(compute_target_sizes(frame_target_request(1, 1, 1.0f, pass_tier_for(1), 1, true), 16384, 4).scene,
              (Size2{160, 90}));
}

TEST(RenderPipelineTable, MultisampledPipelinesOnlyAboveOneSample) {
    int msaa = 0;
    for (int i = 0; i < kPipelineCount; ++i) {
        const auto id = static_cast<PipelineId>(i);
        if (is_msaa_variant(id)) ++msaa;
        EXPECT_EQ(pipeline_created_at(id, 1), !is_msaa_variant(id)) << i;
        EXPECT_TRUE(pipeline_created_at(id, 4)) << i;
    }
    EXPECT_EQ(msaa, 11);
}

// The inspector's hardware cull reaches both lit families: the plain
// vertices and the instanced kits, bones, pavers and underwater life.
TEST(RenderPipelineTable, TheCullOverrideChoosesBothLitFamilies) {
    struct Case {
        uint8_t cull;
        bool instanced;
        PipelineId one, msaa;
    };
    using P = PipelineId;
    const Case cases[] = {{0, false, P::SceneLit1x, P::SceneLitMsaa},
                          {1, false, P::SceneLit1xCullBack, P::SceneLitMsaaCullBack},
                          {2, false, P::SceneLit1xCullFront, P::SceneLitMsaaCullFront},
                          {0, true, P::InstSceneLit1x, P::InstSceneLitMsaa},
                          {1, true, P::InstSceneLit1xCullBack, P::InstSceneLitMsaaCullBack},
                          {2, true, P::InstSceneLit1xCullFront, P::InstSceneLitMsaaCullFront},
                          {9, true, P::InstSceneLit1xCullFront, P::InstSceneLitMsaaCullFront}};
    for (const Case& c : cases) {
        const LitPipelinePair got = scene_lit_pipelines(c.cull, c.instanced);
        EXPECT_EQ(got.one, c.one) << int(c.cull) << " instanced " << c.instanced;
        EXPECT_EQ(got.msaa, c.msaa) << int(c.cull) << " instanced " << c.instanced;
    }
}

// The bloom strength of the composite: the one-view composite needs the
// bloom layer as well as the tier's bloom (strength 0 with the layer off,
// even at Ultra); a stereo frame's halves follow the tier alone.
TEST(RenderPipelineTable, TheCompositesBloomStrength) {
    const uint32_t all = render_diag::kAllRenderLayers, no_bloom = all & ~render_diag::kLayerBloom;
    struct Case {
        int tier;
        uint32_t mask;
        bool stereo;
        float strength;
    };
    const Case cases[] = {{3, all, false, 0.62f},     {2, all, false, 0.45f},      {3, no_bloom, false, 0.0f},
                          {3, no_bloom, true, 0.62f}, {1, no_bloom, true, 0.45f}, {0, all, false, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(composite_bloom_strength(pass_tier_for(c.tier), c.mask, c.stereo), c.strength)
            << c.tier << " mask " << c.mask << " stereo " << c.stereo;
}

TEST(RenderPipelineTable, TierSwitchesAndRainStreaks) {
    EXPECT_EQ(rain_streaks_for_tier(0), 0);
    EXPECT_EQ(rain_streaks_for_tier(1), 750);
    EXPECT_EQ(rain_streaks_for_tier(2), 1800);
    EXPECT_EQ(rain_streaks_for_tier(3), 3072);
    EXPECT_EQ(pass_tier_for(0).csm_tile, 0);
    EXPECT_FALSE(pass_tier_for(0).sky_occlusion);
    EXPECT_FALSE(pass_tier_for(1).gtao);
    EXPECT_TRUE(pass_tier_for(1).bloom);
    EXPECT_TRUE(pass_tier_for(2).point_shadows);
    EXPECT_EQ(pass_tier_for(3).shadow_taps, 9);
    EXPECT_FLOAT_EQ(grass_ring_radius_for_tier(0), 0.0f);
    EXPECT_FLOAT_EQ(grass_ring_radius_for_tier(1), 45.0f);
    EXPECT_FLOAT_EQ(grass_ring_radius_for_tier(3), 55.0f);
    // The cone is the half-diagonal angle plus 0.22, at most 2.89 radians.
    const float t = std::tan(0.5f);
    EXPECT_NEAR(grass_view_cone_cos(1.0f, 16.0f / 9.0f), std::cos(std::atan(t * std::hypot(1.0f, 16.0f / 9.0f)) + 0.22f), 1e-6f);
}

TEST(RenderPipelineTable, DynamicBufferLadder) {
    EXPECT_EQ(dynamic_vertex_start_capacity(0), 3145728);
    EXPECT_EQ(dynamic_vertex_start_capacity(-5), 3145728);
    EXPECT_EQ(dynamic_vertex_start_capacity(kDynamicVertexRequest), 3145728);
    EXPECT_EQ(dynamic_vertex_start_capacity(500000), 499998);
    EXPECT_EQ(dynamic_vertex_next_capacity(3145728), 2097152);
    EXPECT_EQ(dynamic_vertex_next_capacity(2097152), 1572864);
    EXPECT_EQ(dynamic_vertex_next_capacity(1572864), 786432);
    EXPECT_EQ(dynamic_vertex_next_capacity(786432), 393216);
    EXPECT_EQ(dynamic_vertex_next_capacity(393216), 0);
}

// The dynamic buffer's store: made at the first size, doubled to what a
// frame lists and never past the capacity; a store that cannot be made
// steps the capacity down the ladder from its size, never below the store
// in hand.
TEST(RenderPipelineTable, DynamicBufferStoreGrowsWithUse) {
    EXPECT_EQ(dynamic_vertex_first_store(3145728), 393216);
    EXPECT_EQ(dynamic_vertex_first_store(499998), 393216);
    struct Case {
        const char* what;
        int capacity, store, needed;
        std::vector<int> refused;  // store sizes the device refuses
        int want_capacity, want_store;
        std::vector<int> asked;    // the stores asked for, in order
    };
    const std::vector<Case> cases = {
        {"fits: nothing made", 3145728, 393216, 284145, {}, 3145728, 393216, {}},
        {"one doubling", 3145728, 393216, 393217, {}, 3145728, 786432, {{786432}}},
        {"straight to the size that holds it", 3145728, 393216, 1600000, {}, 3145728, 3145728, {{3145728}}},
        {"past the capacity: the capacity", 3145728, 786432, 9000000, {}, 3145728, 3145728, {{3145728}}},
        {"a capacity off the doubling", 499998, 393216, 450000, {}, 499998, 499998, {{499998}}},
        {"refused at the top: the next rung", 3145728, 393216, 3000000, {3145728}, 2097152, 2097152,
         {{3145728, 2097152}}},
        {"refused down to the store in hand", 3145728, 393216, 3000000, {3145728, 2097152, 1572864, 786432}, 393216,
         393216, {{3145728, 2097152, 1572864, 786432}}},
        {"refused, then what fits the lower capacity", 3145728, 786432, 1000000, {1572864}, 786432, 786432,
         {{1572864}}},
    };
    for (const Case& c : cases) {
        std::vector<int> asked;
        const DynamicVertexSize z =
            grow_dynamic_vertex_store(DynamicVertexSize{c.capacity, c.store}, c.needed, [&](int want) {
                asked.push_back(want);
                return std::find(c.refused.begin(), c.refused.end(), want) == c.refused.end();
            });
        EXPECT_EQ(z.capacity, c.want_capacity) << c.what;
        EXPECT_EQ(z.store, c.want_store) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
    }
}

TEST(CasterCulling, MergesTouchingRangesAndClamps) {
    CasterView cascade;
    cascade.view_proj = Mat4::identity();
    std::vector<ShadowDrawRange> ranges(2);
    ranges[0].first_vertex = 0;
    ranges[0].vertex_count = 300;
    ranges[1].first_vertex = 300;
    ranges[1].vertex_count = 300;
    std::vector<DrawPair> out;
    cull_shadow_ranges(ranges, 600, cascade, out);
    EXPECT_EQ(out, (std::vector<DrawPair>{{0, 600}}));
    // Clamped to the mesh, not dropped; a gap between them leaves two draws.
    ranges[0].first_vertex = -10;
    ranges[1].vertex_count = 1000;
    out.clear();
    cull_shadow_ranges(ranges, 500, cascade, out);
    EXPECT_EQ(out, (std::vector<DrawPair>{{0, 290}, {300, 200}}));
    // An empty list: the whole mesh for a cascade, nothing for the sky pass.
    out.clear();
    cull_shadow_ranges({}, 90, cascade, out);
    EXPECT_EQ(out, (std::vector<DrawPair>{{0, 90}}));
    CasterView sky = cascade;
    sky.sky_pass = true;
    out.clear();
    cull_shadow_ranges({}, 90, sky, out);
    EXPECT_TRUE(out.empty());
    // A light inside a prop (centre within about 1.07 m) does not draw it.
    ShadowAtlasSlot slot;
    slot.light_index = 0;
    slot.light_pos = {0, 0, 0};
    slot.light_range = 8.0f;
    EXPECT_FALSE(point_face_accepts({1.0f, 0, 0}, 0.5f, slot, 0));
    EXPECT_TRUE(point_face_accepts({3.0f, 0, 0}, 0.5f, slot, 0));
    EXPECT_FALSE(point_face_accepts({-3.0f, 0, 0}, 0.5f, slot, 0));
}

TEST(CasterCulling, SunShadowOnlyRangesCastInTheCascadesAlone) {
    // Two ranges apart, both in front of face +X of a light at the origin:
    // the first casts the sun's shadow only, the second casts every shadow.
    std::vector<ShadowDrawRange> ranges(2);
    ranges[0].first_vertex = 0;
    ranges[0].vertex_count = 100;
    ranges[0].sun_shadow_only = 1;
    ranges[1].first_vertex = 200;
    ranges[1].vertex_count = 100;
    for (ShadowDrawRange& r : ranges) r.center[0] = 3.0f;
    ShadowAtlasSlot slot;
    slot.light_index = 0;
    slot.light_pos = {0, 0, 0};
    slot.light_range = 8.0f;

    CasterView cascade;
    cascade.view_proj = Mat4::identity();
    CasterView face = cascade;
    face.slot = &slot;
    face.face = 0;
    CasterView sky = cascade;
    sky.sky_pass = true;
    const struct {
        const char* view;
        CasterView v;
        std::vector<DrawPair> want;
    } rows[] = {
        {"sun cascade", cascade, {{0, 100}, {200, 100}}},
        {"point face", face, {{200, 100}}},
        {"sky pass", sky, {{200, 100}}},
    };
    for (const auto& row : rows) {
        std::vector<DrawPair> out;
        cull_shadow_ranges(ranges, 300, row.v, out);
        EXPECT_EQ(out, row.want) << row.view;
    }
}


// The warriors' proxies in a point face: each run clamped to the vertices
// uploaded, face-tested against the light (one beside it, one behind the
// face, one around the light) and merged where the kept runs touch.
TEST(CasterCulling, PointProxiesAreClampedFaceTestedAndMerged) {
    ShadowAtlasSlot slot;
    slot.light_index = 0;
    slot.light_pos = {0, 0, 0};
    slot.light_range = 8.0f;
    const auto proxy = [](int32_t first, int32_t count, Vec3 centre) {
        return ShadowProxyRange{first, count, centre, 1.85f};
    };
    const std::vector<ShadowProxyRange> ranges = {
        proxy(-36, 72, {3.0f, 0, 0}),    // starts before the list: clamped to [0, 36)
        proxy(36, 36, {3.5f, 0.5f, 0}),  // touches the first: merged into it
        proxy(72, 36, {-4.0f, 0, 0}),    // behind face +X
        proxy(108, 36, {0.5f, 0, 0}),    // around the light itself (within 1.07 m)
        proxy(144, 36, {20.0f, 0, 0}),   // past the light's reach
        proxy(180, 504, {2.5f, 0, 1.0f}),  // runs past the 216 uploaded: clamped
    };
    std::vector<DrawPair> out;
    cull_point_proxies(ranges, 216, slot, 0, out);
    EXPECT_EQ(out, (std::vector<DrawPair>{{0, 72}, {180, 36}}));
    out.clear();
    cull_point_proxies(ranges, 216, slot, 1, out);  // face -X sees the one behind
    EXPECT_EQ(out, (std::vector<DrawPair>{{72, 36}}));
    out.clear();
    cull_point_proxies(ranges, 0, slot, 0, out);  // nothing uploaded
    EXPECT_TRUE(out.empty());
}
TEST(ViewCulling, RangesPastTheFarPlaneGoToTheFarListUnculledWithTheirOwnDepthRange) {
    // A camera at the origin looking down -z with a 6.5 km far plane; one
    // near range in view and one ring 15 km out behind the far plane.
    const Mat4 view = Mat4::look_at({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    const Mat4 vp = perspective(1.0f, 1.5f, 0.1f, 6500.0f, false) * view;
    std::vector<ShadowDrawRange> ranges(2);
    ranges[0].first_vertex = 0, ranges[0].vertex_count = 30, ranges[0].center[2] = -20.0f, ranges[0].radius = 5.0f;
    ranges[1].first_vertex = 30, ranges[1].vertex_count = 60, ranges[1].center[2] = -15000.0f, ranges[1].radius = 10.0f;
    ranges[1].beyond_far = 1;
    std::vector<DrawPair> solid, water, far;
    cull_view_ranges(ranges, 90, vp, false, solid, water, &far);
    EXPECT_EQ(solid, (std::vector<DrawPair>{{0, 30}}));
    EXPECT_EQ(far, (std::vector<DrawPair>{{30, 60}}));
    // Without a far list the flagged range is an ordinary one (culled here by the far plane).
    solid.clear();
    cull_view_ranges(ranges, 90, vp, false, solid, water);
    EXPECT_EQ(solid, (std::vector<DrawPair>{{0, 30}}));
    // The far view-projection is the camera's with the new clip distances, in both depth conventions.
    for (const bool zero_to_one : {false, true}) {
        const Mat4 cam = perspective(1.0f, 1.5f, 0.1f, 6500.0f, zero_to_one) * view;
        const Mat4 want = perspective(1.0f, 1.5f, 100.0f, 40000.0f, zero_to_one) * view;
        const Mat4 got = with_depth_range(cam, 100.0f, 40000.0f, zero_to_one);
        for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], 1e-3f * std::fabs(want.m[i]) + 1e-6f) << i;
    }
}

TEST(TemplateDraws, SlicesKelpAndFishClampedToTheirBuffers) {
    CasterScene sc;
    const std::vector<RoadPaverSlice> slices{{0, 0, 10}, {9, 10, 5}, {3, 1795, 20}, {7, 1800, 4}, {2, 30, 0}};
    sc.paver_slices = &slices;
    sc.kelp_count = 2000;
    sc.fish_first = 600;
    sc.fish_count = 900;
    TemplateParts all{true, true, true, kPaverTemplates, kUnderwaterTemplates};
    std::vector<TemplateDraw> d;
    plan_template_draws(sc, all, d);
    // Variant 9 draws with the last mesh; the buffers' ends clamp the counts.
    const std::vector<TemplateDraw> want{{0, 0, 0, 10}, {0, 7, 10, 5}, {0, 3, 1795, 5}, {1, 0, 0, 1408}, {1, 1, 600, 808}};
    EXPECT_EQ(d, want);
    TemplateParts no_meshes = all;
    no_meshes.paver_templates = 0;
    no_meshes.underwater_templates = 0;
    plan_template_draws(sc, no_meshes, d);
    EXPECT_TRUE(d.empty());
    TemplateParts kelp_only{false, true, false, kPaverTemplates, kUnderwaterTemplates};
    plan_template_draws(sc, kelp_only, d);
    EXPECT_EQ(d, (std::vector<TemplateDraw>{{1, 0, 0, 1408}}));
}

}  // namespace
}  // namespace tw
