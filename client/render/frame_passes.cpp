// The frame passes (see frame_passes.h).
#include "client/render/frame_passes.h"

#include "client/render/render_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw {
namespace {

using render_diag::RenderPassId;
namespace layers = render_diag;

// The extract step picks between these two by rp.hdr16, so a change to one shows up with one kind
// of scene target and not the other.
constexpr float kBloomThresholdHdr = 1.02f;
constexpr float kBloomThresholdLdr = 0.78f;
constexpr float kBloomKnee = 0.35f;
// The ultra weight applies from tier 3 up, through composite_bloom_strength. headset_passes
// doesn't go through that function and uses the plain 0.45 whenever the tier has bloom.
constexpr float kBloomWeightUltra = 0.62f;
constexpr float kBloomWeight = 0.45f;
constexpr float kExposure = 1.18f;
constexpr float kGtaoRadius_m = 1.15f;
constexpr float kGtaoIntensityUltra = 1.35f;
constexpr float kGtaoIntensity = 1.1f;
constexpr float kGtaoClear[4] = {1, 1, 0, 1};
// One triangle covers the whole viewport, so each post step, the sky and the depth clear draw
// three vertices from rp.fullscreen_tri, and no index buffer is bound.
constexpr int kFullscreenVertices = 3;
// The far step's clip distances: everything that lies past the camera's far
// plane (the continent on the horizon, 12-21 km out) and nothing near.
constexpr float kBeyondFarNear_m = 100.0f;
constexpr float kBeyondFarFar_m = 40000.0f;
constexpr float kMinRainAmount = 0.02f;
constexpr float kRainClock_s = 200.0f;
constexpr int kRainQuadVertices = 6;
// A headset eye's grass view cone: these tangent and aspect stand in for
// the camera's.
constexpr float kHeadsetGrassTan = 1.28f;
constexpr float kHeadsetGrassAspect = 1.15f;
// In stereo this replaces the tier's own sample count in frame_target_request, whatever that count
// is.
constexpr int kStereoSamples = 4;

// One view of the frame: the camera's, or a headset eye's.
struct ViewSpec {
    // World-space position of the viewer. record_view_passes copies it into the shared fragment
    // block, and the grass, sky and rain steps read it from here.
    Vec3 eye;
    Vec3 forward{0.0f, 0.0f, -1.0f};
    Mat4 view_proj, proj;
    // Null for the camera's view, and that null is the test that makes grass_step and sky_step use
    // fov_y and aspect instead. For an eye it points into FrameInputs::eye_views, so those views
    // must stay put while the view is recorded.
    const vr::xr::XrFovf* fov = nullptr;  // a headset eye's field of view
    // Sends the scene and the last bloom step into the left eye's caches. Without it the right
    // eye, recorded second, would overwrite the left eye's picture before the composite.
    bool left_eye = false;
};


void put(float* dst, float x, float y, float z, float w) {
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
    dst[3] = w;
}

gfx::Image or_dummy(gfx::Image i, gfx::Image dummy) { return i.id != 0 ? i : dummy; }

// Holds references to the pipeline, the inputs, the profiler and the error log for the length of
// one record_frame call, plus the view now being recorded. The three shadow passes don't use `v`,
// since their matrices come from the inputs. The prepass, scene and bloom steps do, so they must
// run through record_view_passes, which sets it.
struct Recorder {
    RenderPipeline& rp;
    FrameInputs& in;
    render_diag::FrameRenderProfiler& prof;
    PassErrorLog& log;
    ViewSpec v{};  // the view being recorded

    // The left eye's caches (absent outside stereo).
    gfx::Image left_scene() const {
        // With no eye targets this gives an empty image (id 0), which composite_draw turns into
        // black through or_dummy.
        return in.eye_targets != nullptr ? in.eye_targets->left_scene().image : gfx::Image{};
    }
    gfx::Image left_bloom() const {
        return in.eye_targets != nullptr ? in.eye_targets->left_bloom().image : gfx::Image{};
    }
    // Off in stereo because there is a single occlusion result for the frame: both eyes are
    // composited after both have been recorded, so the left eye would be darkened with the right
    // eye's occlusion. frame_target_request leaves the targets out on the same condition.
    bool gtao_on() const { return layer(layers::kLayerGtao) && in.tier.gtao && !in.stereo; }

    bool layer(uint32_t bit) const { return (in.debug.layer_mask & bit) != 0; }
    // Asks the targets as they were made, not the tier, so the pipeline choice in variant()
    // follows the sample count of the attachments being drawn into.
    bool msaa() const { return rp.targets.sizes.scene_samples >= 2; }
    gfx::Pipeline variant(PipelineId one, PipelineId ms) const {
        // Every scene pipeline exists in a one-sample and a multisample form. The second is used
        // when the targets are multisampled and that pipeline was made (id not 0), otherwise the
        // first.
        const gfx::Pipeline m = rp.pipeline(ms);
        return (msaa() && m.id != 0) ? m : rp.pipeline(one);
    }

    void post_uniforms() {
        PostVsParams p{};
        put(p.u_uv_params, in.origin_top_left ? 1.0f : 0.0f, 0, 0, 0);
        gfx::apply_uniforms(kVertexBlockSlot, {&p, sizeof p});
    }

    // One full-screen post step into `target`.
    template <typename Block>
    void post_pass(const char* label, gfx::Image target, const float clear[4], PipelineId pip, gfx::Image src0,
                   gfx::Image src1, const Block& block, RenderPassId counted, bool count) {
        // The target must differ from both sources, since a pass may not read the image it writes;
        // the callers keep to this by alternating between two images or by moving to another
        // level. There is no depth attachment, hence no depth clear.
        gfx::OffscreenPass p;
        p.color = target;
        p.action.clear_depth = false;
        std::copy(clear, clear + 4, p.action.color);
        p.label = label;
        gfx::begin_pass(p);
        gfx::apply_pipeline(rp.pipeline(pip));
        gfx::Bindings b;
        b.vertex_buffer = rp.fullscreen_tri;
        b.images[0] = src0;
        b.images[1] = src1;
        // The occlusion step reads the half-size depth, where blending neighbouring texels would
        // invent depths between a near edge and its background, so it samples the nearest texel.
        // The other steps read colour or occlusion and filter linearly.
        b.samplers[0] = b.samplers[1] =
            pip == PipelineId::Gtao ? rp.sampler(SamplerId::DepthNearest) : rp.sampler(SamplerId::PostLinear);
        gfx::apply_bindings(b);
        post_uniforms();
        gfx::apply_uniforms(kFragmentBlockSlot, {&block, sizeof block});
        gfx::draw(0, kFullscreenVertices, 1);
        // The bloom chain passes false here and adds its own single entry at the end, so its steps
        // aren't counted twice.
        if (count) prof.count_draw(counted, kFullscreenVertices, 1);
        gfx::end_pass();
        log.check(label);
    }

    void csm_pass() {
        // The near and far cascades share one atlas as two square tiles side by side, so the image
        // must be 2T wide. With T = 2048 the near tile spans x 0 to 2047 and the far tile 2048 to
        // 4095. Both are drawn inside one pass, because a second pass would begin by clearing the
        // tile already drawn.
        const int T = rp.targets.sizes.csm_tile;
        if (!layer(layers::kLayerSunCsm) || T < 1 || rp.targets.csm_atlas.id == 0) return;
        gfx::OffscreenPass p;
        p.depth = rp.targets.csm_atlas;
        p.action.clear_color = false;
        p.label = "shadow-csm-pass";
        gfx::begin_pass(p);
        CasterView v;
        v.clip_depth_zero_to_one = in.clip_depth_zero_to_one;
        gfx::apply_viewport(0, 0, T, T);
        // The scissor follows the viewport, since a viewport alone doesn't confine everything a
        // pass may write. It keeps one tile's work out of its neighbour.
        gfx::apply_scissor_rect(0, 0, T, T);
        v.view_proj = in.csm.near_vp;
        draw_shadow_casters(rp, in.scene, v, RenderPassId::SunCsm, prof);
        gfx::apply_viewport(T, 0, T, T);
        gfx::apply_scissor_rect(T, 0, T, T);
        v.view_proj = in.csm.far_vp;
        draw_shadow_casters(rp, in.scene, v, RenderPassId::SunCsm, prof);
        gfx::end_pass();
        log.check(p.label);
    }

    void point_pass() {
        const TargetSizes& s = rp.targets.sizes;
        if (!layer(layers::kLayerPointShadows) || !in.tier.point_shadows || rp.targets.point_atlas.id == 0 ||
            in.point_slots == nullptr || in.point_slots->empty())
            return;
        // A slot counts when it has a light (index 0 or more) and is marked dirty. If none does,
        // the pass isn't begun at all and the atlas keeps its contents.
        const bool any_dirty = std::any_of(in.point_slots->begin(), in.point_slots->end(),
                                           [](const ShadowAtlasSlot& sl) { return sl.light_index >= 0 && sl.dirty != 0; });
        if (!any_dirty) return;
        gfx::OffscreenPass p;
        p.depth = rp.targets.point_atlas;
        p.action.clear_color = false;
        p.action.clear_depth = false;  // clean slots keep last frame's depth
        p.label = "point-shadow-4slot-atlas-pass";
        gfx::begin_pass(p);
        // The index is bounded both by the list and by the number of rows in the atlas, so a
        // longer list has its surplus slots ignored.
        for (size_t i = 0; i < in.point_slots->size() && i < static_cast<size_t>(kPointSlots); ++i) {
            const ShadowAtlasSlot& sl = (*in.point_slots)[i];
            // The dirty mark is read here but not reset. Whoever fills the slots must lower it, or
            // the slot is redrawn every frame.
            if (sl.light_index < 0 || sl.dirty == 0) continue;
            // The lit programs find slot i at rows i * height up from the
            // image's origin: the bottom in the GL dialect, the top otherwise.
            const int row = in.origin_top_left ? static_cast<int>(i) : kPointSlots - 1 - static_cast<int>(i);
            // With four slots, slot 0 lands on row 0 when the origin is at the top left and on row
            // 3 otherwise; slot 3 is the reverse. The row number is then multiplied by the row
            // height to give the viewport's y.
            const int y = row * s.point_row_height;
            // The viewport first spans the slot's whole row, all its faces together, so that one
            // clearing triangle resets this slot and leaves the others alone. The pass itself
            // can't clear, as that would also wipe the clean slots. The per-face viewports below
            // replace this one.
            gfx::apply_viewport(0, y, kCubeFaces * s.point_face_width, s.point_row_height);
            gfx::apply_scissor_rect(0, y, kCubeFaces * s.point_face_width, s.point_row_height);
            clear_depth_fullscreen(RenderPassId::PointShadow);
            for (int k = 0; k < kCubeFaces; ++k) {
                gfx::apply_viewport(k * s.point_face_width, y, s.point_face_width, s.point_row_height);
                gfx::apply_scissor_rect(k * s.point_face_width, y, s.point_face_width, s.point_row_height);
                CasterView v;
                // Face k of the slot uses matrix k and column k of the row, so the order of the
                // matrices must match the order in which the shaders look up the columns.
                v.view_proj = sl.faces.faces[static_cast<size_t>(k)];
                v.slot = &sl;
                v.face = k;
                v.clip_depth_zero_to_one = in.clip_depth_zero_to_one;
                draw_shadow_casters(rp, in.scene, v, RenderPassId::PointShadow, prof);
            }
        }
        gfx::end_pass();
        log.check(p.label);
    }

    void sky_occlusion_pass() {
        if (!layer(layers::kLayerSkyOcclusion) || rp.targets.sky_occlusion.id == 0) return;
        gfx::OffscreenPass p;
        p.depth = rp.targets.sky_occlusion;
        p.action.clear_color = false;
        p.label = "sky-occlusion-depth-pass";
        gfx::begin_pass(p);
        CasterView v;
        // A single depth view over the whole image. Grass, rain and the lit shaders later read it
        // with the same in.sky_occ_vp, so the matrix must not change between this pass and the
        // views.
        v.view_proj = in.sky_occ_vp;
        v.sky_pass = true;
        v.clip_depth_zero_to_one = in.clip_depth_zero_to_one;
        draw_shadow_casters(rp, in.scene, v, RenderPassId::SkyOcclusion, prof);
        gfx::end_pass();
        log.check(p.label);
    }

    void prepass_and_gtao() {
        const RenderTargets& t = rp.targets;
        // The pass runs even with nothing to draw: beginning it still resets the depth, so the
        // shaders that sample it don't see the previous frame's or the other eye's.
        if (t.half_depth.id != 0) {
            gfx::OffscreenPass p;
            p.depth = t.half_depth;
            p.action.clear_color = false;
            p.label = "scene-half-depth-prepass";
            gfx::begin_pass(p);
            if (in.anything_to_draw) {
                CasterView cv;
                cv.view_proj = v.view_proj;
                cv.prepass = true;
                cv.clip_depth_zero_to_one = in.clip_depth_zero_to_one;
                draw_shadow_casters(rp, in.scene, cv, RenderPassId::DepthPrepass, prof);
            }
            gfx::end_pass();
            log.check(p.label);
        }
        // Both the prepass depth and the occlusion images are needed. When this returns early,
        // composite_draw puts white in place of the occlusion, on the same gtao_on() test.
        if (!gtao_on() || t.gtao_ping.id == 0 || t.half_depth.id == 0) return;
        // Size of one texel, with the size held to at least 1 so that a target that was never made
        // can't cause a division by zero.
        const float tw = 1.0f / static_cast<float>(std::max(t.sizes.gtao.w, 1));
        const float th = 1.0f / static_cast<float>(std::max(t.sizes.gtao.h, 1));
        GtaoParams g{};
        // Elements 0 and 5 are the projection's horizontal and vertical scales. They come from the
        // view being recorded, so they match the depth just drawn.
        put(g.u_gtao_proj, v.proj[0], v.proj[5], in.near_plane, in.far_plane);
        put(g.u_gtao_info, tw, th, in.origin_top_left ? 1.0f : 0.0f, in.clip_depth_zero_to_one ? 1.0f : 0.0f);
        put(g.u_gtao_tune, kGtaoRadius_m, in.tier.tier >= 3 ? kGtaoIntensityUltra : kGtaoIntensity, 0, 0);
        // The result moves from image to image: evaluated into pong, blurred across into ping,
        // blurred down back into pong. composite_draw reads pong, so adding or dropping one blur
        // step would leave it reading the wrong image.
        post_pass("gtao-eval-pass", t.gtao_pong, kGtaoClear, PipelineId::Gtao, t.half_depth, {}, g, RenderPassId::Gtao, true);
        GtaoBlurParams bx{};
        put(bx.u_gtao_blur, tw, 0, 0, 0);
        post_pass("gtao-blur-x", t.gtao_ping, kGtaoClear, PipelineId::GtaoBlur, t.gtao_pong, {}, bx, RenderPassId::Gtao, true);
        GtaoBlurParams by{};
        put(by.u_gtao_blur, 0, th, 0, 0);
        post_pass("gtao-blur-y", t.gtao_pong, kGtaoClear, PipelineId::GtaoBlur, t.gtao_ping, {}, by, RenderPassId::Gtao, true);
    }

    gfx::Bindings lit_bindings(gfx::Buffer vb) const {
        const RenderTargets& t = rp.targets;
        gfx::Bindings b;
        b.vertex_buffer = vb;
        // Each slot gets something bound even when a tier or a failed load leaves its image out.
        // The slot numbers are a contract with the lit shaders, and images and samplers are paired
        // by index, so a change here needs the same change there.
        b.images[0] = or_dummy(t.csm_atlas, rp.dummy_depth);
        b.images[1] = or_dummy(t.point_atlas, rp.dummy_depth);
        b.images[2] = or_dummy(t.sky_occlusion, rp.dummy_depth);
        b.images[3] = or_dummy(rp.light_data, rp.dummy_rgba32f);
        b.images[4] = or_dummy(t.half_depth, rp.dummy_depth);
        b.images[5] = or_dummy(rp.caustics, rp.dummy_white);
        b.images[6] = or_dummy(rp.brdf_lut, rp.dummy_white);
        b.images[7] = or_dummy(rp.sky_ibl, rp.dummy_cube);
        b.images[8] = or_dummy(rp.blue_noise, rp.dummy_white);
        b.images[9] = or_dummy(rp.materials.albedo_rough_image, rp.dummy_array);
        b.images[10] = or_dummy(rp.materials.normal_ao_image, rp.dummy_array);
        b.images[11] = or_dummy(rp.materials.foliage_cutout_image, rp.dummy_white);
        b.images[12] = or_dummy(rp.materials.foliage_nta_image, rp.dummy_flat_normal);
        // The three shadow depths use a comparison sampler, which returns the result of the depth
        // test instead of the depth. The light data and the half-size depth use the nearest texel,
        // because filtering would mix values that belong to separate entries or surfaces.
        b.samplers[0] = b.samplers[1] = b.samplers[2] = rp.sampler(SamplerId::ShadowCmp);
        b.samplers[3] = b.samplers[4] = rp.sampler(SamplerId::DepthNearest);
        b.samplers[5] = rp.sampler(SamplerId::RepeatTrilinearMip);
        b.samplers[6] = b.samplers[7] = rp.sampler(SamplerId::IblTrilinearClamp);
        b.samplers[8] = rp.sampler(SamplerId::BlueNoise);
        // The material arrays and the foliage atlas read through the samplers
        // made with them (repeat, anisotropic 8; clamp, anisotropic 4).
        const gfx::Sampler repeat = rp.materials.repeat_sampler.id != 0 ? rp.materials.repeat_sampler
                                                                         : rp.sampler(SamplerId::RepeatTrilinearMip);
        const gfx::Sampler clamp = rp.materials.clamp_sampler.id != 0 ? rp.materials.clamp_sampler
                                                                       : rp.sampler(SamplerId::IblTrilinearClamp);
        b.samplers[9] = b.samplers[10] = repeat;
        b.samplers[11] = b.samplers[12] = clamp;
        return b;
    }

    // The caller must already have applied the pipeline and both uniform blocks; this binds the
    // vertex buffer with the lit images once, then draws every range. An empty list returns before
    // binding, so it may come with a buffer that doesn't exist.
    void draw_list(const std::vector<DrawPair>& pairs, gfx::Buffer vb, RenderPassId pass) {
        if (pairs.empty()) return;
        gfx::apply_bindings(lit_bindings(vb));
        for (const DrawPair& p : pairs) {
            gfx::draw(p.first, p.count, 1);
            prof.count_draw(pass, p.count, 1);
        }
    }

    // Paving stones and underwater life: instanced templates.
    void template_step() {
        std::vector<TemplateDraw> draws;
        // The layer mask goes in with the parts, so the debug layers are sorted out in the
        // planning and no separate layer test is made here.
        plan_template_draws(in.scene, scene_template_parts(rp, in.debug.layer_mask), draws);
        if (draws.empty()) return;
        const LitPipelinePair lit = scene_lit_pipelines(in.debug.cull_override, true);
        gfx::apply_pipeline(variant(lit.one, lit.msaa));
        gfx::apply_uniforms(kVertexBlockSlot, {&in.vs, sizeof in.vs});
        gfx::apply_uniforms(kFragmentBlockSlot, {&in.fs, sizeof in.fs});
        // The bindings go in without a vertex buffer, as the buffers belong to the templates being
        // drawn and not to one scene mesh.
        draw_template_draws(rp, draws, lit_bindings({}), RenderPassId::SceneInstanced, prof);
    }

    void grass_step() {
        const Vec3& forward = v.forward;
        // The arena id travels as a float in the fragment block. Adding 0.5 before the cast rounds
        // it, so 2.9999 becomes 3 and not 2.
        const int arena = static_cast<int>(in.fs.u_arena_info[0] + 0.5f);
        const bool grass_arena = arena == static_cast<int>(ArenaId::BiomeIsland) || arena == static_cast<int>(ArenaId::GraveyardHub);
        if (!layer(layers::kLayerGrass) || in.grass_suppressed || in.grass_blade_count <= 0 || !grass_arena) return;
        const RenderTargets& t = rp.targets;
        GrassVsParams g{};
        std::memcpy(g.u_mvp, v.view_proj.m.data(), sizeof g.u_mvp);
        std::memcpy(g.u_sun_near_vp, in.csm.near_vp.m.data(), sizeof g.u_sun_near_vp);
        std::memcpy(g.u_sun_far_vp, in.csm.far_vp.m.data(), sizeof g.u_sun_far_vp);
        std::memcpy(g.u_sky_occ_vp, in.sky_occ_vp.m.data(), sizeof g.u_sky_occ_vp);
        put(g.u_wind_time, in.scene.wind[0], in.scene.wind[1], in.scene.wind[2], in.fs.u_eye_time[3]);
        // The shader block is filled for at most eight boots; the clamp also turns a negative
        // count into 0. The count and the loop use the same clamped value, so the shader isn't
        // told of more entries than were written.
        const int boots = std::clamp(in.trample_count, 0, 8);
        put(g.u_boot_count, static_cast<float>(boots), 0, 0, 0);
        for (int i = 0; i < boots; ++i) std::copy(in.trample[i], in.trample[i] + 4, g.u_boot_pos[i]);
        const Vec3 c = in.grass_ring_centre;
        put(g.u_grass_ring_info, c.x, c.y, c.z, grass_ring_radius_for_tier(in.tier.tier));
        put(g.u_grass_cam_eye, v.eye.x, v.eye.y, v.eye.z, 0);
        // Doubling the arctangent looks roundabout, but grass_view_cone_cos takes a full angle and
        // halves it again, so a tangent of 1.28 comes back out as 1.28. With aspect 1.15 the
        // cosine is about 0.25.
        const float cone = v.fov != nullptr ? grass_view_cone_cos(2.0f * std::atan(kHeadsetGrassTan), kHeadsetGrassAspect)
                                            : grass_view_cone_cos(in.fov_y, in.aspect);
        put(g.u_grass_cam_fwd, forward.x, forward.y, forward.z, cone);
        // The wanted count may exceed what the instance buffer holds, so the draw is cut to its
        // capacity.
        const int blades = std::min(in.grass_blade_count, kGrassInstanceCapacity);
        gfx::apply_pipeline(variant(PipelineId::Grass1x, PipelineId::GrassMsaa));
        gfx::Bindings b;
        b.vertex_buffer = rp.grass_verts;
        b.instance_buffer = rp.grass_instances;
        b.index_buffer = rp.grass_indices;
        b.images[0] = or_dummy(t.csm_atlas, rp.dummy_depth);
        b.images[1] = or_dummy(t.sky_occlusion, rp.dummy_depth);
        b.images[2] = or_dummy(rp.light_data, rp.dummy_rgba32f);
        b.images[9] = or_dummy(rp.blue_noise, rp.dummy_white);
        b.samplers[0] = b.samplers[1] = rp.sampler(SamplerId::ShadowCmp);
        b.samplers[2] = rp.sampler(SamplerId::DepthNearest);
        b.samplers[9] = rp.sampler(SamplerId::BlueNoise);
        gfx::apply_bindings(b);
        gfx::apply_uniforms(kVertexBlockSlot, {&g, sizeof g});
        gfx::apply_uniforms(kFragmentBlockSlot, {&in.fs, sizeof in.fs});
        gfx::draw(0, kGrassBladeIndices, blades);
        prof.count_draw(RenderPassId::SceneGrass, kGrassBladeIndices, blades);
    }

    void sky_step() {
        Vec3 forward = v.forward;
        // This is the forward ray crossed with world up, flattened to the ground: looking along
        // (0, 0, -1) gives (1, 0, 0). Looking straight up or down leaves almost nothing to
        // normalise, so world X is used instead.
        Vec3 right{-forward.z, 0.0f, forward.x};
        right = length_sq(right) < 1e-4f ? Vec3{1, 0, 0} : right / length(right);
        const Vec3 up = normalize_or_zero(cross(right, forward));
        // Tangents of the half angles: how far the top and side edges lie from the centre ray at
        // distance 1. They scale the up and right vectors sent to the vertex shader.
        float vert = std::tan(in.fov_y * 0.5f), horiz = vert * in.aspect;
        if (v.fov != nullptr) {
            // A headset eye's frustum may be off-centre: shift the forward
            // ray to its middle.
            const vr::xr::XrFovf& f = *v.fov;
            // The left and down angles are negative in the usual case. With tangents of -1.0 on
            // the left and 0.8 on the right, the centre moves by -0.1 and the half width is 0.9,
            // so the edges land on -1.0 and 0.8 again. The shifted forward must not be normalised,
            // or the edges would no longer match.
            const float l = std::tan(f.angle_left), r = std::tan(f.angle_right);
            const float u = std::tan(f.angle_up), d = std::tan(f.angle_down);
            forward = forward + right * ((l + r) * 0.5f) + up * ((u + d) * 0.5f);
            horiz = (r - l) * 0.5f;
            vert = (u - d) * 0.5f;
        }
        SkyVsParams sv{};
        put(sv.u_sky_fwd, forward.x, forward.y, forward.z, 0);
        put(sv.u_sky_right, right.x * horiz, right.y * horiz, right.z * horiz, 0);
        put(sv.u_sky_up, up.x * vert, up.y * vert, up.z * vert, 0);
        // A copy, so that filling in this view's eye position doesn't alter the caller's sky
        // settings for the next view.
        SkyFsParams sf = in.sky;
        put(sf.u_sky_eye_time, v.eye.x, v.eye.y, v.eye.z, in.fs.u_eye_time[3]);
        put(sf.u_sky_info, in.fs.u_arena_info[0], static_cast<float>(in.tier.tier), static_cast<float>(in.sky_variant),
            in.fs.u_fx_flags[3]);
        // The sky's light direction is the one the shadow cascades were built with, so the disc in
        // the sky and the shadows on the ground agree.
        put(sf.u_sky_moon_dir, in.csm.sun_dir.x, in.csm.sun_dir.y, in.csm.sun_dir.z, 1);
        gfx::apply_pipeline(variant(PipelineId::SkyDome1x, PipelineId::SkyDomeMsaa));
        gfx::Bindings b;
        b.vertex_buffer = rp.fullscreen_tri;
        gfx::apply_bindings(b);
        gfx::apply_uniforms(kVertexBlockSlot, {&sv, sizeof sv});
        gfx::apply_uniforms(kFragmentBlockSlot, {&sf, sizeof sf});
        gfx::draw(0, kFullscreenVertices, 1);
        prof.count_draw(RenderPassId::SceneOpaque, kFullscreenVertices, 1);
    }

    // The far pieces under the camera's view with the far clip distances,
    // then the depth back to its clear value for the near scene.
    void beyond_far_step(const std::vector<DrawPair>& stat_far, const std::vector<DrawPair>& dyn_far) {
        // The matrix is changed in a copy. in.vs keeps the view's normal matrix, which the near
        // geometry drawn afterwards still needs.
        VsParams far_vs = in.vs;
        const Mat4 far_vp = with_depth_range(v.view_proj, kBeyondFarNear_m, kBeyondFarFar_m, in.clip_depth_zero_to_one);
        std::memcpy(far_vs.u_mvp, far_vp.m.data(), sizeof far_vs.u_mvp);
        gfx::apply_pipeline(variant(PipelineId::SceneLit1x, PipelineId::SceneLitMsaa));
        gfx::apply_uniforms(kVertexBlockSlot, {&far_vs, sizeof far_vs});
        gfx::apply_uniforms(kFragmentBlockSlot, {&in.fs, sizeof in.fs});
        draw_list(stat_far, rp.static_arena.buffer, RenderPassId::SceneOpaque);
        draw_list(dyn_far, rp.dynamic_verts, RenderPassId::SceneOpaque);
        // Depths written with the 100 to 40000 m range can't be compared with those of the
        // camera's range, so they must be gone before near geometry is drawn. The colours stay.
        clear_depth_fullscreen(RenderPassId::SceneOpaque);
    }

    // The depth of the viewport back to its clear value, colour untouched.
    void clear_depth_fullscreen(RenderPassId pass) {
        // It reaches as far as the current viewport and scissor, which is how point_pass clears
        // one slot. It also leaves its own pipeline and bindings in place, so the caller must
        // apply its pipeline again before the next draw.
        gfx::apply_pipeline(rp.pipeline(PipelineId::ShadowTileDepthClear));
        gfx::Bindings b;
        b.vertex_buffer = rp.fullscreen_tri;
        gfx::apply_bindings(b);
        gfx::draw(0, kFullscreenVertices, 1);
        prof.count_draw(pass, kFullscreenVertices, 1);
    }

    void hdr_scene() {
        const RenderTargets& t = rp.targets;
        gfx::OffscreenPass p;
        // With multisampling the scene is drawn into scene_color and resolved into scene_resolve;
        // with one sample there is no resolve image and scene_color is the result itself. The left
        // eye swaps whichever of the two ends up holding the result, and shares the depth image.
        p.color = t.scene_color;
        p.resolve = t.scene_resolve;
        if (v.left_eye) {
            // The left eye's scene lands in its cache: resolved into it, or
            // drawn straight into it at one sample.
            if (t.scene_resolve.id != 0) p.resolve = left_scene();
            else p.color = left_scene();
        }
        p.depth = t.scene_depth;
        std::copy(in.clear_colour, in.clear_colour + 4, p.action.color);
        p.label = v.left_eye ? "hdr-scene-pass-left-eye" : "hdr-scene-pass";
        gfx::begin_pass(p);
        std::vector<DrawPair> stat, stat_w, bld, bld_w, isl, isl_w, dyn, dyn_w, sfl, sfl_w, stat_far, dyn_far;
        // A static empty list, so that the conditionals below can bind a reference to it and don't
        // have to build a vector when the scene has no ranges.
        static const std::vector<ShadowDrawRange> kNone;
        const CasterScene& sc = in.scene;
        const int n_static =
            cached_mesh_draw_count(sc.static_vertex_count, rp.static_arena.count, rp.static_arena.buffer.id != 0);
        const int n_buildings =
            cached_mesh_draw_count(sc.building_vertex_count, rp.buildings.count, rp.buildings.buffer.id != 0);
        // Each mesh is culled against this view into two lists, opaque and water. The static and
        // dynamic meshes also get a third list, for ranges past the far plane.
        if (n_static > 0)
            cull_view_ranges(sc.static_ranges ? *sc.static_ranges : kNone, n_static, v.view_proj,
                             in.clip_depth_zero_to_one, stat, stat_w, &stat_far);
        if (n_buildings > 0)
            cull_view_ranges(sc.building_ranges ? *sc.building_ranges : kNone, n_buildings, v.view_proj,
                             in.clip_depth_zero_to_one, bld, bld_w);
        // The range list is dereferenced below without a test of its own, so a positive count has
        // to imply that the list exists. The sea floor relies on the same rule.
        const int n_islands = ocean_island_draw_count(sc, rp);
        if (n_islands > 0)
            cull_view_ranges(*sc.ocean_island_ranges, n_islands, v.view_proj, in.clip_depth_zero_to_one, isl, isl_w);
        // The count is limited to what the dynamic buffer can hold, so no range is drawn from
        // beyond its end.
        if (rp.dynamic_verts.id != 0)
            cull_view_ranges(sc.dynamic_ranges ? *sc.dynamic_ranges : kNone,
                             std::min(sc.dynamic_vertex_count, rp.dynamic_capacity), v.view_proj,
                             in.clip_depth_zero_to_one, dyn, dyn_w, &dyn_far);
        const int n_sea_floor = sea_floor_draw_count(sc, rp);
        if (n_sea_floor > 0)
            cull_view_ranges(*sc.sea_floor_ranges, n_sea_floor, v.view_proj, in.clip_depth_zero_to_one, sfl, sfl_w);
        // Hidden layers are emptied before the far test below. Otherwise a hidden far piece would
        // still cause the early sky and the extra depth clear.
        if (!layer(layers::kLayerStaticWorld)) stat.clear(), bld.clear(), isl.clear(), isl_w.clear(), stat_far.clear();
        if (!layer(layers::kLayerDynamic)) dyn.clear(), dyn_far.clear(), sfl.clear(), sfl_w.clear();
        // What lies past the far plane is drawn first, over the sky, with its
        // own depth range; the depth is then cleared for the rest, so the
        // sky goes first too.
        const bool beyond_far = !stat_far.empty() || !dyn_far.empty();
        if (beyond_far) {
            // Once the depth has been cleared, the pixels of the far pieces look empty. A sky
            // drawn after that would paint over them, so in this case it comes first and the later
            // sky step is skipped.
            sky_step();
            beyond_far_step(stat_far, dyn_far);
        }
        if (!layer(layers::kLayerWater)) stat_w.clear(), bld_w.clear(), isl_w.clear(), dyn_w.clear(), sfl_w.clear();
        const bool cave = layer(layers::kLayerCaves) && rp.cave.count > 0 && rp.cave.buffer.id != 0;
        if (!stat.empty() || !bld.empty() || !isl.empty() || !dyn.empty() || !sfl.empty() || cave) {
            // One pipeline and one pair of uniform blocks serve all the opaque meshes; draw_list
            // changes just the bindings between them.
            const LitPipelinePair lit = scene_lit_pipelines(in.debug.cull_override, false);
            gfx::apply_pipeline(variant(lit.one, lit.msaa));
            gfx::apply_uniforms(kVertexBlockSlot, {&in.vs, sizeof in.vs});
            gfx::apply_uniforms(kFragmentBlockSlot, {&in.fs, sizeof in.fs});
            draw_list(stat, rp.static_arena.buffer, RenderPassId::SceneOpaque);
            draw_list(bld, rp.buildings.buffer, RenderPassId::SceneOpaque);
            draw_list(isl, rp.ocean_islands.buffer, RenderPassId::SceneOpaque);
            draw_list(sfl, rp.sea_floor.buffer, RenderPassId::SceneOpaque);
            draw_list(dyn, rp.dynamic_verts, RenderPassId::SceneOpaque);
            // The cave is drawn whole, as a single range from vertex 0, and isn't culled against
            // the view.
            if (cave) draw_list({{0, rp.cave.count}}, rp.cave.buffer, RenderPassId::SceneOpaque);
        }
        // The template and grass steps apply their own pipelines and blocks, so whatever follows
        // them can't count on the lit state set above.
        template_step();
        grass_step();
        // In the usual case the sky follows the opaque geometry, with the depth of the near scene
        // already in place.
        if (!beyond_far) sky_step();
        if (!stat_w.empty() || !isl_w.empty() || !dyn_w.empty() || !sfl_w.empty()) {
            gfx::apply_pipeline(variant(PipelineId::WaterLit1x, PipelineId::WaterLitMsaa));
            // The blocks must be applied again, since the grass and sky steps have put their own
            // data into the same two slots.
            gfx::apply_uniforms(kVertexBlockSlot, {&in.vs, sizeof in.vs});
            gfx::apply_uniforms(kFragmentBlockSlot, {&in.fs, sizeof in.fs});
            draw_list(stat_w, rp.static_arena.buffer, RenderPassId::SceneWater);
            draw_list(isl_w, rp.ocean_islands.buffer, RenderPassId::SceneWater);
            draw_list(sfl_w, rp.sea_floor.buffer, RenderPassId::SceneWater);
            draw_list(dyn_w, rp.dynamic_verts, RenderPassId::SceneWater);
        }
        // Effects and rain come last inside the scene pass, so they land in the HDR target and
        // bloom picks them up.
        fx_and_rain();
        gfx::end_pass();
        log.check(p.label);
    }

    void fx_and_rain() {
        if (!layer(layers::kLayerFx)) return;
        const RenderTargets& t = rp.targets;
        const float time = in.fs.u_eye_time[3];
        if (in.fx_vertex_count > 0 && rp.fx_verts.id != 0) {
            // The draw is cut to the number of whole vertices the buffer holds, in case the batch
            // produced more than it has room for.
            const int n = std::min<int>(in.fx_vertex_count,
                                        static_cast<int>(gfx::query_buffer_size(rp.fx_verts) / sizeof(FxVertex)));
            FxVsParams fv{};
            std::memcpy(fv.u_mvp, v.view_proj.m.data(), sizeof fv.u_mvp);
            FxFsParams f{};
            put(f.u_fx_time_hdr, time, in.fs.u_fx_flags[3], in.origin_top_left ? 1.0f : 0.0f,
                in.clip_depth_zero_to_one ? 1.0f : 0.0f);
            put(f.u_fx_proj_flags, in.near_plane, in.far_plane, t.half_depth.id != 0 ? 1.0f : 0.0f, 0.0f);
            gfx::apply_pipeline(variant(PipelineId::Fx1x, PipelineId::FxMsaa));
            gfx::Bindings b;
            b.vertex_buffer = rp.fx_verts;
            b.images[0] = or_dummy(t.half_depth, rp.dummy_depth);
            b.samplers[0] = rp.sampler(SamplerId::DepthNearest);
            gfx::apply_bindings(b);
            gfx::apply_uniforms(kVertexBlockSlot, {&fv, sizeof fv});
            gfx::apply_uniforms(kFragmentBlockSlot, {&f, sizeof f});
            gfx::draw(0, n, 1);
            prof.count_draw(RenderPassId::SceneFxRain, n, 1);
        }
        const float rain = in.fs.u_weather[1], storm = in.fs.u_weather[0];
        const int streaks = rain_streaks_for_tier(in.tier.tier);
        // Both the weather and the tier can switch the rain off: an amount of 0.02 or less, or
        // tier 0, which has no streaks.
        if (rain > kMinRainAmount && streaks > 0) {
            RainVsParams rv{};
            std::memcpy(rv.u_mvp, v.view_proj.m.data(), sizeof rv.u_mvp);
            std::memcpy(rv.u_sky_occ_vp, in.sky_occ_vp.m.data(), sizeof rv.u_sky_occ_vp);
            // The clock wraps every 200 seconds, so that the float stays small and keeps its fine
            // steps in a long session: 1234.5 s is sent as 34.5.
            put(rv.u_rain_cam_time, v.eye.x, v.eye.y, v.eye.z, std::fmod(time, kRainClock_s));
            put(rv.u_rain_wind, in.scene.wind[0], in.scene.wind[1], in.scene.wind[2], rain);
            put(rv.u_rain_drift, in.rain_drift[0], in.rain_drift[1], 0, 0);
            RainFsParams f{};
            // The streaks brighten with the storm, from (0.56, 0.66, 0.84) at 0 to (0.96, 1.0,
            // 1.0) at 1.
            put(f.u_rain_col_flags, 0.56f + 0.4f * storm, 0.66f + 0.34f * storm, 0.84f + 0.16f * storm,
                in.origin_top_left ? 1.0f : 0.0f);
            put(f.u_rain_z_flags, in.clip_depth_zero_to_one ? 1.0f : 0.0f, t.sky_occlusion.id != 0 ? 1.0f : 0.0f, 0, 0);
            gfx::apply_pipeline(variant(PipelineId::Rain1x, PipelineId::RainMsaa));
            gfx::Bindings b;
            b.vertex_buffer = rp.rain_quad;
            b.instance_buffer = rp.rain_instances;
            b.images[0] = or_dummy(t.sky_occlusion, rp.dummy_depth);
            b.samplers[0] = rp.sampler(SamplerId::ShadowCmp);
            gfx::apply_bindings(b);
            gfx::apply_uniforms(kVertexBlockSlot, {&rv, sizeof rv});
            gfx::apply_uniforms(kFragmentBlockSlot, {&f, sizeof f});
            gfx::draw(0, kRainQuadVertices, streaks);
            prof.count_draw(RenderPassId::SceneFxRain, kRainQuadVertices, streaks);
        }
    }

    void bloom_chain() {
        const RenderTargets& t = rp.targets;
        if (!layer(layers::kLayerBloom) || !in.tier.bloom || t.bloom_down[0].id == 0) return;
        static constexpr float kBlack[4] = {0, 0, 0, 1};
        // Texel size for a width or height, treating anything below 1 as 1 so that the division is
        // defined.
        const auto inv = [](int v) { return 1.0f / static_cast<float>(std::max(v, 1)); };
        BloomExtractParams e{};
        put(e.u_extract, rp.hdr16 ? kBloomThresholdHdr : kBloomThresholdLdr, kBloomKnee, inv(t.sizes.scene.w),
            inv(t.sizes.scene.h));
        // Bloom has to start from the picture this view has just drawn, and the left eye's is in
        // its cache, not in the shared target.
        const gfx::Image scene = v.left_eye ? left_scene() : t.scene_texture();
        post_pass("bloom-kawase-extract-m0", t.bloom_down[0], kBlack, PipelineId::BloomExtract, scene, {}, e,
                  RenderPassId::BloomComposite, false);
        // Each level reads the one before it, so the loop must run upwards. The blur step is one
        // texel of the source level k - 1, not of the target.
        for (size_t k = 1; k < kBloomLevels; ++k) {
            BloomBlurParams bb{};
            put(bb.u_blur_dir, inv(t.sizes.bloom[k - 1].w), inv(t.sizes.bloom[k - 1].h), 0, 0);
            post_pass("bloom-kawase-down", t.bloom_down[k], kBlack, PipelineId::BloomDown, t.bloom_down[k - 1], {}, bb,
                      RenderPassId::BloomComposite, false);
        }
        struct Up { gfx::Image target, low, high; Size2 low_size; float a, b; };
        // The rows must run in this order, because each reads as its low image what the row before
        // wrote. Each adds the next finer down image. low_size is the size of the low image being
        // read, so the filter is spaced in its texels. Level 3 is the coarsest used, which needs
        // at least four levels. The last row writes the full result, for the left eye into its
        // cache.
        const Up ups[3] = {{t.bloom_up[2], t.bloom_down[3], t.bloom_down[2], t.sizes.bloom[3], 0.65f, 0.72f},
                           {t.bloom_up[1], t.bloom_up[2], t.bloom_down[1], t.sizes.bloom[2], 0.65f, 0.68f},
                           {v.left_eye ? left_bloom() : t.bloom_up[0], t.bloom_up[1], t.bloom_down[0], t.sizes.bloom[1],
                            0.62f, 0.62f}};
        for (const Up& u : ups) {
            BloomUpParams bp{};
            put(bp.u_up_info, 1.15f * inv(u.low_size.w), 1.15f * inv(u.low_size.h), u.a, u.b);
            post_pass("bloom-kawase-tent-up", u.target, kBlack, PipelineId::BloomUp, u.low, u.high, bp,
                      RenderPassId::BloomComposite, false);
        }
        // The chain counts as one draw per view.
        render_diag::PassCounters& c = prof.pass[static_cast<size_t>(RenderPassId::BloomComposite)];
        // With four levels the chain draws seven triangles: one extract, three down and three up.
        // They are booked together as one draw.
        c.draws += 1;
        c.triangles += 7;
        c.instances += 1;
    }

    void record_view_passes(const ViewSpec& view) {
        v = view;
        // A forward ray too short to normalise becomes (0, 0, -1). view_passes relies on this when
        // the camera's eye and target coincide, as it then passes a zero vector.
        v.forward = length_sq(v.forward) > 1e-5f ? v.forward / length(v.forward) : Vec3{0, 0, -1};
        // The shared blocks are rewritten for each view, and the steps below upload them as they
        // draw. After stereo they hold the right eye's matrix and position; the time in
        // u_eye_time[3] is left alone, and composite_draw still reads it.
        std::memcpy(in.vs.u_mvp, v.view_proj.m.data(), sizeof in.vs.u_mvp);
        in.fs.u_eye_time[0] = v.eye.x;
        in.fs.u_eye_time[1] = v.eye.y;
        in.fs.u_eye_time[2] = v.eye.z;
        // The order matters: the prepass writes the depth that the occlusion and scene steps
        // sample, and bloom reads the finished scene.
        prepass_and_gtao();
        // The water reads the prepass's depth (the scene without water) for its depth and foam.
        in.fs.u_blob_count[3] = rp.targets.half_depth.id != 0 && in.anything_to_draw ? 1.0f : 0.0f;
        hdr_scene();
        bloom_chain();
    }

    void view_passes() {
        if (in.stereo) {
            // The left eye (0) must come before the right (1). The left is kept in its caches,
            // while the right stays in the shared targets, where the composite looks for it.
            for (int e = 0; e < vr::kEyeCount; ++e) {
                const vr::StereoEyeView& ev = in.eye_views[static_cast<size_t>(e)];
                ViewSpec s;
                s.eye = ev.world_position;
                s.forward = ev.forward;
                s.view_proj = ev.projection * ev.view;
                s.proj = ev.projection;
                s.fov = &ev.fov;
                s.left_eye = e == vr::kLeftEye;
                record_view_passes(s);
            }
            return;
        }
        // Tested after the stereo branch, so a hidden world stops the camera's view but not the
        // two eyes.
        if (in.world_hidden) return;
        const Vec3 d = in.target - in.eye;
        ViewSpec s;
        s.eye = in.eye;
        // The limit avoids dividing by a length of zero; record_view_passes then supplies the
        // default direction.
        s.forward = length_sq(d) < 1e-12f ? Vec3{} : d / length(d);
        s.view_proj = in.view_proj;
        s.proj = in.proj;
        record_view_passes(s);
    }

    // One composite draw of a view's scene and bloom into the current pass.
    void composite_draw(gfx::Image scene, gfx::Image bloom, int width, int height, float bloom_weight) {
        const RenderTargets& t = rp.targets;
        // Bloom needs its layer, its tier setting and an actual image. Otherwise black is bound,
        // which adds nothing even if the weight passed in isn't zero. The missing occlusion is
        // white instead, because white means no darkening.
        const bool bloom_on = layer(layers::kLayerBloom) && in.tier.bloom && bloom.id != 0;
        const bool ao_on = gtao_on() && t.gtao_pong.id != 0;
        gfx::apply_pipeline(rp.pipeline(PipelineId::Composite));
        gfx::Bindings b;
        b.vertex_buffer = rp.fullscreen_tri;
        b.images[0] = or_dummy(scene, rp.dummy_black);
        b.images[1] = bloom_on ? bloom : rp.dummy_black;
        b.images[2] = ao_on ? t.gtao_pong : rp.dummy_white;
        b.samplers[0] = b.samplers[1] = b.samplers[2] = rp.sampler(SamplerId::PostLinear);
        gfx::apply_bindings(b);
        post_uniforms();
        CompositeParams c{};
        put(c.u_comp_flags, static_cast<float>(in.tier.tier), in.technicolor ? 1.0f : 0.0f, bloom_weight,
            in.fs.u_eye_time[3]);
        // The size is that of the area being filled, one half of the window or one eye, not that
        // of the scene texture.
        put(c.u_comp_res, static_cast<float>(width), static_cast<float>(height), rp.hdr16 ? 1.0f : 0.0f, kExposure);
        gfx::apply_uniforms(kFragmentBlockSlot, {&c, sizeof c});
        gfx::draw(0, kFullscreenVertices, 1);
    }

    float bloom_weight() const { return composite_bloom_strength(in.tier, in.debug.layer_mask, in.stereo); }

    // Each eye's composite into its headset swapchain image, while a
    // headset session runs (an eye whose image cannot be had is skipped).
    void headset_passes() {
        // Runs after view_passes, when the left caches and the shared targets each hold a finished
        // eye. Stereo without a running headset skips it and still gets the side-by-side window.
        if (!in.stereo || !in.headset_running || in.eye_targets == nullptr) return;
        const RenderTargets& t = rp.targets;
        for (int e = 0; e < vr::kEyeCount; ++e) {
            const vr::StereoEyeView& ev = in.eye_views[static_cast<size_t>(e)];
            gfx::Image colour, depth;
            // One sample is asked for because a full-screen composite has no geometry edges to
            // smooth; the scene was already resolved when it was drawn.
            if (!in.eye_targets->acquire_eye_pass_attachments(e, ev, 1, colour, depth)) continue;
            gfx::OffscreenPass p;
            p.color = colour;
            p.depth = depth;
            std::copy(in.clear_colour, in.clear_colour + 4, p.action.color);
            p.label = e == vr::kLeftEye ? "openxr-hmd-left-pass" : "openxr-hmd-right-pass";
            gfx::begin_pass(p);
            const bool left = e == vr::kLeftEye;
            composite_draw(left ? left_scene() : t.scene_texture(), left ? left_bloom() : t.bloom_up[0],
                           ev.width, ev.height, in.tier.bloom ? kBloomWeight : 0.0f);
            gfx::end_pass();
            log.check(p.label);
        }
    }

    void composite() {
        const RenderTargets& t = rp.targets;
        gfx::PassAction a;
        std::copy(in.clear_colour, in.clear_colour + 4, a.color);
        gfx::begin_default_pass(a, in.window_w, in.window_h);
        if (in.stereo) {
            // Side by side: the left eye from its caches, the right eye from
            // the shared targets it drew last.
            const int w = std::max(in.window_w, 2), h = in.window_h, half = w / 2;
            // The width is held to at least 2 so that both halves have a pixel. The right half
            // takes the odd one: 1281 splits into 640 and 641.
            gfx::apply_viewport(0, 0, half, h);
            gfx::apply_scissor_rect(0, 0, half, h);
            composite_draw(left_scene(), left_bloom(), half, h, bloom_weight());
            gfx::apply_viewport(half, 0, w - half, h);
            gfx::apply_scissor_rect(half, 0, w - half, h);
            composite_draw(t.scene_texture(), t.bloom_up[0], w - half, h, bloom_weight());
            // Viewport and scissor go back to the whole window, so that anything drawn later in
            // this pass isn't confined to the right half.
            gfx::apply_viewport(0, 0, w, h);
            gfx::apply_scissor_rect(0, 0, w, h);
        } else if (!in.world_hidden) {
            composite_draw(t.scene_texture(), t.bloom_up[0], in.window_w, in.window_h, bloom_weight());
        }
        // The default pass isn't ended here, which leaves the window open for further drawing;
        // closing it falls to the caller.
        log.check("swapchain-composite-pass");
    }
};

}  // namespace

// Gives 0 when the tier has no bloom, or when the layer is hidden outside stereo. In stereo the
// mask isn't looked at here, as composite_draw checks it too and binds black. So tier 3 with bloom
// gives 0.62, and tiers 1 and 2 give 0.45.
float composite_bloom_strength(const PassTier& tier, uint32_t layer_mask, bool stereo) {
    const bool layer = (layer_mask & layers::kLayerBloom) != 0;
    if (!tier.bloom || (!stereo && !layer)) return 0.0f;
    return tier.tier >= 3 ? kBloomWeightUltra : kBloomWeight;
}

LitPipelinePair scene_lit_pipelines(uint8_t cull_override, bool instanced) {
    static constexpr LitPipelinePair kPlain[render_diag::kCullOverrideCount] = {
        {PipelineId::SceneLit1x, PipelineId::SceneLitMsaa},
        {PipelineId::SceneLit1xCullBack, PipelineId::SceneLitMsaaCullBack},
        {PipelineId::SceneLit1xCullFront, PipelineId::SceneLitMsaaCullFront}};
    static constexpr LitPipelinePair kInstanced[render_diag::kCullOverrideCount] = {
        {PipelineId::InstSceneLit1x, PipelineId::InstSceneLitMsaa},
        {PipelineId::InstSceneLit1xCullBack, PipelineId::InstSceneLitMsaaCullBack},
        {PipelineId::InstSceneLit1xCullFront, PipelineId::InstSceneLitMsaaCullFront}};
    // A value past the table is held to the last row, so with three rows an override of 9 behaves
    // like 2 and culls front faces. Rows are in the order none, back, front, and both tables must
    // keep it.
    const size_t c = std::min<size_t>(cull_override, render_diag::kCullOverrideCount - 1);
    return instanced ? kInstanced[c] : kPlain[c];
}

float grass_ring_radius_for_tier(int tier) {
    // One entry per tier. The index is clamped, so tier -1 reads as 0 and tier 7 as 3. Tiers 2 and
    // 3 share the same radius.
    static constexpr float kRadius[4] = {0.0f, 45.0f, 55.0f, 55.0f};
    return kRadius[std::clamp(tier, 0, 3)];
}

float grass_view_cone_cos(float fov_y, float aspect) {
    constexpr float kConeSlack = 0.22f, kMaxCone = 2.8902655f;
    // The cone has to contain the corners of the view, not just its top edge, so the half-height
    // tangent is stretched by the diagonal. For 90 degrees and aspect 1: 1 x 1.414 gives 0.955
    // rad, plus the slack 1.175, and a cosine of about 0.385. A wider cone gives a smaller cosine,
    // and the upper limit stays below pi, past which the cosine would rise again.
    const float t = std::tan(fov_y * 0.5f);
    return std::cos(std::min(std::atan(t * std::hypot(1.0f, aspect)) + kConeSlack, kMaxCone));
}

int rain_streaks_for_tier(int tier) {
    // Instance counts by clamped tier. The zero at tier 0 is what makes fx_and_rain skip the rain
    // draw.
    static constexpr int kCounts[4] = {0, 750, 1800, 3072};
    return kCounts[std::clamp(tier, 0, 3)];
}

// In stereo each eye gets half the window's width: 1281 becomes 640. Both sizes are held to at
// least 1, and the width again after halving, since a window 1 pixel wide would otherwise give 0.
// Occlusion is dropped in stereo to agree with Recorder::gtao_on.
TargetRequest frame_target_request(int width, int height, float render_scale, const PassTier& tier, int tier_samples,
                                   bool stereo) {
    TargetRequest r;
    r.width = std::max(width, 1);
    if (stereo) r.width = std::max(r.width / 2, 1);
    r.height = std::max(height, 1);
    r.render_scale = render_scale;
    r.csm_tile_size = tier.csm_tile;
    r.point_shadows = tier.point_shadows;
    r.msaa_samples = stereo ? kStereoSamples : tier_samples;
    r.bloom = tier.bloom;
    r.gtao = tier.gtao && !stereo;
    r.sky_occlusion = tier.sky_occlusion;
    return r;
}

PassTier pass_tier_for(int tier) {
    // The values follow the field order of PassTier, so reordering its fields would silently
    // change the meaning of these rows. Row 0 switches everything off, and tiers outside 0 to 3
    // use the nearest row.
    static constexpr PassTier kRows[4] = {
        {0, 0, false, 0, false, false, false},
        {1, 1024, false, 4, true, false, true},
        {2, 2048, true, 5, true, true, true},
        {3, 2048, true, 9, true, true, true},
    };
    return kRows[std::clamp(tier, 0, 3)];
}

// Errors gathered since the last check are put down to `pass`, so it must be called right after
// the pass it names. When the log is disabled nothing is drained. Entries are added and not
// removed here.
void PassErrorLog::check(const char* pass) {
    if (!enabled) return;
    const char* what = nullptr;
    if (gfx::drain_errors(&what)) errors.push_back(std::string(pass) + ": " + (what ? what : "GL error"));
}

// Draws the frame in the order its images depend on each other: shadow and occlusion maps, then
// each view, which samples them, then the headset, then the window. `in` is changed along the way
// (texel sizes, matrix, eye position), so a caller that reuses it must set those again.
void record_frame(RenderPipeline& rp, FrameInputs& in, render_diag::FrameRenderProfiler& profiler, PassErrorLog& log) {
    Recorder r{rp, in, profiler, log};
    // Drains whatever was pending from work before the frame, so that it isn't blamed on the first
    // pass.
    log.check("frame start");
    // The shadow texel sizes the lit programs filter with.
    const int T = rp.targets.sizes.csm_tile;
    // With no cascades the division is skipped and the caller's value stays. A tile of 2048 gives
    // 1/2048. These values must be in place before the views, which upload the block.
    if (T > 0) {
        in.fs.u_shadow_texel[0] = 1.0f / static_cast<float>(T);
    }
    if (rp.targets.sizes.point_atlas > 0 && rp.targets.sizes.point_face_width > 0) {
        in.fs.u_shadow_texel[1] = static_cast<float>(rp.targets.sizes.point_face_width) /
                                  static_cast<float>(rp.targets.sizes.point_atlas);
        in.fs.u_shadow_texel[3] = static_cast<float>(rp.targets.sizes.point_row_height) /
                                  static_cast<float>(rp.targets.sizes.point_atlas);
    }
    // With nothing to cast shadows, or the world hidden, the maps are left as they are. The views
    // and the composite still run, so the targets and the window get cleared.
    if (!in.world_hidden && in.anything_to_draw) {
        r.csm_pass();
        r.point_pass();
        r.sky_occlusion_pass();
    }
    r.view_passes();
    r.headset_passes();
    r.composite();
}

}  // namespace tw
