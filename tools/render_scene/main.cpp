// The render-scene program: opens a window, draws the fixed test scene of
// static boxes through the real frame passes at one graphics tier, checks
// for GL errors after every pass, writes the last frame as a PNG and exits
// (0 when every pass ran clean, 1 otherwise).
// With --lights 1 the scene also has two torches with a point shadow, sparks,
// spray, embers and smoke, grass blades from the real blade expansion, and a
// patch of paving stones, a kelp stalk and fish drawn instanced.
// --water Y floods the scene up to height Y (centimetres); --wake S adds a
// sheet of open water at that height and a ship crossing it at S cm/s;
// --bakes 0 draws
// without the start-up bakes (caustics, BRDF table, sky cube) and the
// material layers, as the placeholders stand in for them; --look turns the
// camera (its eye stays) towards another point of the scene; --eye moves
// the camera's eye (below the sea surface it sees the deep); --fire puts a
// burning fire zone at a point (the ground and the grass about it glow
// with embers); --grass-light CM lights the grass patch with one lamp just
// above it, its light cut off above the height CM (100000: no limit);
// --debug-view N shows the QA debug view N (1 edges, 2 normals, 3 facing,
// 4 materials, 5 light tiles); --glossy-stone 1 adds a block of dark glossy
// stone beside the scene; --stereo 1
// draws a stereo frame side by side, the left eye looking at the scene and
// the right eye turned up to the sky. --probe voronoi draws, instead of the
// scene, the shaders' shared voronoi stones helper at every pixel (a pixel
// is 1/20 of a unit; the edge distance in red, the nearest cell's id in green).
//   tw_render_scene --tier N --out shot.png [--layer-mask M] [--frames N] [--arena A] [--lights 0|1]
//                   [--water CM] [--wake CMS] [--bakes 0|1] [--look X,Y,Z] [--eye X,Y,Z] [--fire X,Y,Z]
//                   [--grass-light CM] [--debug-view N] [--glossy-stone 0|1] [--stereo 0|1] [--probe voronoi]
#include "client/platform/app.h"
#include "client/platform/atomic_file.h"
#include "client/platform/gfx.h"
#include "client/platform/png_encode.h"
#include "client/render/eye_targets.h"
#include "client/render/frame_passes.h"
#include "client/render/light_frame.h"
#include "client/render/render_pipeline.h"
#include "client/render/shaders/shader_sources.h"
#include "tests/support/render_test_scene.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct SceneRun {
    int tier = 2;
    uint32_t layer_mask = tw::render_diag::kAllRenderLayers;
    int frames = 2;
    std::string out;
    int frame = 0;
    bool failed = false;
    tw::RenderPipeline rp;
    tw::render_diag::FrameRenderProfiler profiler;
    tw::PassErrorLog log;
    std::vector<tw::GpuVertex> verts;
    std::vector<tw::ShadowDrawRange> ranges;
    std::vector<tw::FxVertex> fx;
    std::vector<tw::GrassInstance> grass;
    tw::ArenaId arena = tw::ArenaId::TempleCourtyard;
    bool lights = false;
    bool bakes = true;
    float water_level = tw::test_scene::kNoWater;
    float wake_speed = -1.0f;  // none
    bool turned = false;       // the camera looks at `look` instead of the scene's target
    bool probe_voronoi = false;  // draw the noise helper probe instead of the scene
    bool glossy_stone = false;   // add the block of dark glossy stone
    tw::gfx::Pipeline probe_pip;
    tw::Vec3 look;
    bool moved = false;        // the camera's eye sits at `eye` instead of the scene's
    tw::Vec3 eye;
    bool fire = false;         // a burning fire zone at `fire_at`
    tw::Vec3 fire_at;
    bool grass_light = false;  // one lamp over the grass patch, its light's top at `grass_light_top`
    float grass_light_top = tw::kLightUnboundedHigh;
    int debug_view = 0;
    bool stereo = false;
    tw::vr::OpenXrSokolEyeTargets eyes;
    tw::LightManager light_manager;
    tw::ParticlePools particles;
    tw::FxBatch fx_batch;
    tw::test_scene::TemplateInstances templates;
    tw::InstanceBatch kits;
    tw::BoneInstanceBatch bones;
};
SceneRun g_run;

constexpr const char* kUsage =
    "usage: tw_render_scene --tier 0-3 --out file.png [--layer-mask M] [--frames N] [--arena A] [--lights 0|1]\n"
    "                       [--water CM] [--wake CMS] [--bakes 0|1] [--look X,Y,Z] [--eye X,Y,Z] [--fire X,Y,Z]\n"
    "                       [--grass-light CM] [--debug-view N] [--glossy-stone 0|1] [--stereo 0|1] [--probe voronoi]\n";
constexpr float kMaxLookCoordinate_m = 1000.0f;

// Three comma-separated finite coordinates within the look bound.
bool parse_point(const char* s, tw::Vec3& out) {
    float v[3] = {};
    const char* p = s;
    for (int k = 0; k < 3; ++k) {
        char* end = nullptr;
        v[k] = std::strtof(p, &end);
        if (end == p || !std::isfinite(v[k]) || std::fabs(v[k]) > kMaxLookCoordinate_m) return false;
        if (k < 2 && *end != ',') return false;
        if (k == 2 && *end != '\0') return false;
        p = end + 1;
    }
    out = {v[0], v[1], v[2]};
    return true;
}

bool parse_int(const char* s, long lo, long hi, long& out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The start-up layout check must catch a record that differs from the
// program: the composite program against a record with a wrong size and a
// wrong member offset.
void check_layout_mismatch_is_caught() {
    static const tw::BlockLayout kWrong{"composite_params", 48, {{"u_comp_flags", 0}, {"u_comp_res", 20}}};
    tw::ProgramSource wrong = tw::program_source(tw::ProgramId::Composite);
    wrong.blocks = {&kWrong};
    std::vector<std::string> problems;
    if (tw::check_uniform_layouts(g_run.rp.program(tw::ProgramId::Composite), wrong, problems) || problems.size() != 2) {
        std::fprintf(stderr, "[scene] a uniform layout mismatch went unnoticed\n");
        g_run.failed = true;
        return;
    }
    std::printf("[scene] a uniform layout mismatch is caught: %s\n", problems[0].c_str());
}

// Images given level by level: a cube with every level of all six faces is
// made; a missing or short level refuses the whole image.
void check_level_uploads() {
    constexpr int kSide = 4, kLevels = 3;
    std::vector<std::vector<uint8_t>> levels;
    for (int k = 0; k < kLevels; ++k) levels.emplace_back(static_cast<size_t>(6 * 4 * (kSide >> k) * (kSide >> k)), 200);
    tw::gfx::ImageDesc d;
    d.type = tw::gfx::ImageType::Cube;
    d.width = d.height = kSide;
    d.num_mipmaps = kLevels;
    for (int k = 0; k < kLevels; ++k) d.levels[static_cast<size_t>(k)] = {levels[static_cast<size_t>(k)].data(), levels[static_cast<size_t>(k)].size()};
    const tw::gfx::Image whole = tw::gfx::make_image(d);
    d.levels[1].size -= 1;
    const tw::gfx::Image short_level = tw::gfx::make_image(d);
    d.levels[1].size += 1;
    d.levels[2] = {};
    const tw::gfx::Image missing = tw::gfx::make_image(d);
    if (tw::gfx::query_image_state(whole) != tw::gfx::ResourceState::Alive || short_level.id != 0 || missing.id != 0 ||
        tw::gfx::drain_errors()) {
        std::fprintf(stderr, "[scene] images given level by level went wrong\n");
        g_run.failed = true;
    }
    tw::gfx::destroy_image(whole);
}

// A pass whose target is absent draws nowhere (and never into the window).
void check_absent_target_draws_nothing() {
    const uint32_t before = tw::gfx::frame_stats().draws;
    tw::gfx::begin_pass(tw::gfx::OffscreenPass{});
    tw::gfx::apply_pipeline(g_run.rp.pipeline(tw::PipelineId::Composite));
    tw::gfx::draw(0, 3, 1);
    tw::gfx::end_pass();
    if (tw::gfx::frame_stats().draws != before) {
        std::fprintf(stderr, "[scene] a pass without a target drew\n");
        g_run.failed = true;
    }
    tw::gfx::commit();
}

// Template meshes whose ranges or indices run past their lists are refused.
void check_bad_templates_are_refused(const tw::test_scene::TemplateMeshes& m) {
    std::vector<tw::TemplateRange> past = m.paver_ranges;
    past.back().index_count += 1;
    std::vector<uint32_t> wild = m.underwater_indices;
    wild[0] = static_cast<uint32_t>(m.underwater_verts.size());
    tw::RenderPipeline& rp = g_run.rp;
    if (rp.upload_paver_meshes(m.paver_verts, m.paver_indices, past) ||
        rp.upload_underwater_meshes(m.underwater_verts, wild, m.underwater_ranges) ||
        rp.upload_paver_meshes(m.paver_verts, m.paver_indices, m.underwater_ranges) || rp.pavers.ready() ||
        rp.underwater.ready()) {
        std::fprintf(stderr, "[scene] a broken template mesh was taken\n");
        g_run.failed = true;
    }
}

// The eye targets: the left-eye caches are made once for a size and
// format, a non-positive size leaves its half alone, and a headset eye
// other than 0 or 1, or with an empty image, gets no attachments.
void check_eye_targets() {
    tw::vr::OpenXrSokolEyeTargets eyes;
    const tw::gfx::PixelFormat f = g_run.rp.hdr_format;
    eyes.ensure_left_eye_cache(64, 32, f, 32, 16, f);
    const tw::gfx::Image scene = eyes.left_scene().image, bloom = eyes.left_bloom().image;
    eyes.ensure_left_eye_cache(64, 32, f, 32, 16, f);
    const bool kept = eyes.left_scene().image.id == scene.id && eyes.left_bloom().image.id == bloom.id;
    eyes.ensure_left_eye_cache(80, 32, f, 0, 16, f);
    const bool remade = eyes.left_scene().image.id != scene.id && eyes.left_scene().width == 80 &&
                        eyes.left_bloom().image.id == bloom.id;
    tw::vr::StereoEyeView view;
    view.width = view.height = 16;
    tw::gfx::Image colour, depth;
    const bool bad_eye = eyes.acquire_eye_pass_attachments(2, view, 1, colour, depth);
    view.width = 0;
    const bool empty = eyes.acquire_eye_pass_attachments(0, view, 1, colour, depth);
    eyes.ensure_eye_depth(1, 16, 16, 1);
    const bool depth_made = eyes.eye_depth(1).image.id != 0 && eyes.eye_depth(0).image.id == 0;
    eyes.shutdown();
    if (scene.id == 0 || bloom.id == 0 || !kept || !remade || bad_eye || empty || !depth_made ||
        eyes.left_scene().image.id != 0 || tw::gfx::query_image_state(scene) == tw::gfx::ResourceState::Alive ||
        tw::gfx::drain_errors()) {
        std::fprintf(stderr, "[scene] the eye targets went wrong\n");
        g_run.failed = true;
    }
}

// A headset swapchain texture (made here as a runtime makes it) wrapped as
// an eye's colour attachment: made once per texture, drawn into by a pass,
// depth at one sample below four requested samples and four from four, and
// the texture outlives the targets' shutdown (it is the runtime's).
void check_swapchain_wrap() {
    constexpr int kSide = 8;
    GLuint tex[2] = {0, 0};
    glGenTextures(2, tex);
    for (GLuint t : tex) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_SRGB8_ALPHA8, kSide, kSide);
    }
    tw::vr::OpenXrSokolEyeTargets eyes;
    tw::gfx::Image c0, d0, c1, d1, c2, d2, none_c, none_d;
    const bool first = eyes.acquire_gl_eye_pass_attachments(0, tex[0], kSide, kSide, 2, c0, d0);
    const int depth_samples_low = eyes.eye_depth(0).samples;
    const bool again = eyes.acquire_gl_eye_pass_attachments(0, tex[0], kSide, kSide, 4, c1, d1);
    const int depth_samples_high = eyes.eye_depth(0).samples;
    const bool other = eyes.acquire_gl_eye_pass_attachments(0, tex[1], kSide, kSide, 1, c2, d2);
    const bool refused = eyes.acquire_gl_eye_pass_attachments(1, 0, kSide, kSide, 1, none_c, none_d) ||
                         eyes.acquire_gl_eye_pass_attachments(0, tex[0], 0, kSide, 1, none_c, none_d);
    tw::gfx::OffscreenPass p;
    p.color = c2;
    p.depth = d2;
    const float clear[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    std::copy(clear, clear + 4, p.action.color);
    tw::gfx::begin_pass(p);
    tw::gfx::end_pass();
    std::vector<uint8_t> px(static_cast<size_t>(kSide * kSide * 4));
    glBindTexture(GL_TEXTURE_2D, tex[1]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    const size_t cached = eyes.swapchain_targets(0);
    eyes.shutdown();
    const bool texture_kept = glIsTexture(tex[0]) == GL_TRUE && glIsTexture(tex[1]) == GL_TRUE;
    glDeleteTextures(2, tex);
    if (!first || !again || !other || refused || c1.id != c0.id || c2.id == c0.id || cached != 2 ||
        depth_samples_low != 1 || depth_samples_high != tw::vr::kEyeMultisamples || px[0] != 255 || px[1] != 0 ||
        !texture_kept || tw::gfx::drain_errors()) {
        std::fprintf(stderr, "[scene] the swapchain wrap went wrong\n");
        g_run.failed = true;
    }
}

// The two eyes of the stereo frame, each with half the window: the left
// looks at the scene as the mono camera does, the right turns up to the
// sky. Both see with a symmetric field of view.
void stereo_views(tw::FrameInputs& in, int half_w, int h) {
    const float aspect = static_cast<float>(half_w) / static_cast<float>(std::max(h, 1));
    const float up = 0.5f * tw::test_scene::kFovY;
    const float side = std::atan(std::tan(up) * aspect);
    const tw::Vec3 eye = tw::test_scene::kEye;
    const tw::Vec3 targets[2] = {tw::test_scene::kTarget, eye + tw::Vec3{0.0f, 10.0f, -3.0f}};
    for (int e = 0; e < tw::vr::kEyeCount; ++e) {
        tw::vr::StereoEyeView& v = in.eye_views[static_cast<size_t>(e)];
        v.world_position = eye;
        v.forward = normalize_or_zero(targets[e] - eye);
        v.view = tw::Mat4::look_at(eye, targets[e], {0, 1, 0});
        v.projection = tw::perspective(tw::test_scene::kFovY, aspect, tw::test_scene::kNear, tw::test_scene::kFar, false);
        v.fov = {-side, side, up, -up};
        v.width = half_w;
        v.height = h;
    }
}

void init() {
    if (!tw::gfx::setup(tw::gfx::Desc{})) {
        g_run.failed = true;
        tw::app::request_quit();
        return;
    }
    g_run.rp.start_up_bakes = g_run.bakes;
    // Sampled as the client samples on this renderer (no anisotropy on a
    // software renderer).
    g_run.rp.software_renderer = tw::gfx::is_software_renderer(tw::gfx::renderer_name());
    g_run.rp.init(tw::kDynamicVertexRequest, tw::kEffectVertexCapacity);
    if (g_run.rp.failed_programs != 0) {
        std::fprintf(stderr, "[scene] %d programs failed\n", g_run.rp.failed_programs);
        g_run.failed = true;
    }
    check_layout_mismatch_is_caught();
    check_absent_target_draws_nothing();
    check_level_uploads();
    check_eye_targets();
    check_swapchain_wrap();
    tw::test_scene::build_mesh(g_run.verts, g_run.ranges);
    if (g_run.wake_speed >= 0.0f && g_run.water_level > tw::test_scene::kNoWater)
        tw::test_scene::build_water_surface(g_run.verts, g_run.ranges, g_run.water_level);
    if (g_run.glossy_stone) tw::test_scene::build_glossy_stone(g_run.verts, g_run.ranges);
    g_run.rp.upload_world_static_mesh(g_run.verts);
    tw::test_scene::build_fx(g_run.fx);
    tw::test_scene::build_grass(g_run.grass);
    if (g_run.lights) {
        tw::test_scene::build_particles(g_run.particles, g_run.fx_batch);
        g_run.fx.insert(g_run.fx.end(), g_run.fx_batch.verts.begin(), g_run.fx_batch.verts.end());
        tw::test_scene::build_expanded_grass(g_run.grass);
        tw::test_scene::TemplateMeshes meshes;
        tw::test_scene::build_template_meshes(meshes);
        check_bad_templates_are_refused(meshes);
        if (!g_run.rp.upload_paver_meshes(meshes.paver_verts, meshes.paver_indices, meshes.paver_ranges) ||
            !g_run.rp.upload_underwater_meshes(meshes.underwater_verts, meshes.underwater_indices, meshes.underwater_ranges)) {
            std::fprintf(stderr, "[scene] the template meshes were refused\n");
            g_run.failed = true;
        }
        tw::test_scene::build_template_instances(g_run.templates);
        // A kit and a bone through the one-time library uploads (a second
        // call must do nothing).
        auto kit_lib = std::make_unique<tw::WorldKitAssetLibrary>();
        auto bone_lib = std::make_unique<tw::SkeletonAssetLibrary>();
        tw::test_scene::build_test_kit_libraries(*kit_lib, *bone_lib);
        if (!g_run.rp.upload_world_kits(*kit_lib) || !g_run.rp.upload_skeleton_meshes(*bone_lib) ||
            g_run.rp.upload_world_kits(*kit_lib) || g_run.rp.upload_skeleton_meshes(*bone_lib) ||
            tw::kit_gpu_range(kit_lib->kits[0], tw::KitGpuRange::Shadow).index_count != 12 ||
            bone_lib->bones[2].gpu_index_count[2] != 6) {
            std::fprintf(stderr, "[scene] the kit or skeleton upload went wrong\n");
            g_run.failed = true;
        }
        tw::test_scene::build_test_kit_instances(g_run.kits, g_run.bones);
        std::printf("[scene] lights: %zu effect quads, %zu grass blades\n", g_run.fx.size() / 6, g_run.grass.size());
    }
    g_run.log.enabled = true;
}

// The last frame as the PNG the run was asked for; the run then ends.
void write_screenshot(SceneRun& r) {
    std::vector<uint8_t> px, png;
    const int w = tw::app::width(), h = tw::app::height();
    std::string err;
    if (!tw::gfx::read_pixels_rgba8(w, h, px) || !tw::qa::encode_rgba8_png_bytes(px.data(), w, h, png) ||
        !tw::platform_io::write_file_atomic(r.out, png.data(), png.size(), tw::platform_io::kPlainFileMode, &err)) {
        std::fprintf(stderr, "[scene] the screenshot could not be written %s\n", err.c_str());
        r.failed = true;
    }
    tw::app::request_quit();
}

// The voronoi stones helper of the shared noise text, run by the GPU at
// every pixel of the window.
void probe_frame(SceneRun& r) {
    if (r.probe_pip.id == 0) {
        static const std::string vs = std::string(tw::shaders::kVersion) + R"GLSL(
layout(location = 0) in vec2 a_pos;
void main() { gl_Position = vec4(a_pos, 0.0, 1.0); }
)GLSL";
        static const std::string fs = std::string(tw::shaders::kVersion) + tw::shaders::kNoise + R"GLSL(
layout(location = 0) out vec4 frag_color;
void main() {
    vec3 s = voronoi_stones(gl_FragCoord.xy * 0.05);
    frag_color = vec4(clamp(s.x, 0.0, 1.0), s.y, 0.0, 1.0);
}
)GLSL";
        tw::gfx::ShaderDesc sd;
        sd.vs_source = vs.c_str();
        sd.fs_source = fs.c_str();
        sd.label = "noise_probe_shader";
        tw::gfx::PipelineDesc pd;
        pd.shader = tw::gfx::make_shader(sd);
        pd.vertex_stride = 8;
        pd.attrs[0] = {true, tw::gfx::VertexFormat::Float2, 0, 0};
        pd.label = "noise-probe-pip";
        r.probe_pip = tw::gfx::make_pipeline(pd);
        if (tw::gfx::query_shader_state(pd.shader) != tw::gfx::ResourceState::Alive) {
            std::fprintf(stderr, "[scene] the noise probe did not build\n");
            r.failed = true;
        }
    }
    tw::gfx::PassAction action;
    tw::gfx::begin_default_pass(action, tw::app::width(), tw::app::height());
    tw::gfx::apply_pipeline(r.probe_pip);
    tw::gfx::Bindings b;
    b.vertex_buffer = r.rp.fullscreen_tri;
    tw::gfx::apply_bindings(b);
    tw::gfx::draw(0, 3, 1);
    write_screenshot(r);
    tw::gfx::end_pass();
    tw::gfx::commit();
}

void frame() {
    SceneRun& r = g_run;
    if (r.probe_voronoi) {
        probe_frame(r);
        return;
    }
    const tw::PassTier tier = tw::pass_tier_for(r.tier);
    r.profiler.begin_frame_counters();
    const tw::TargetRequest want = tw::frame_target_request(tw::app::width(), tw::app::height(), r.tier == 0 ? 0.7f : 1.0f,
                                                            tier, r.tier >= 2 ? 4 : 1, r.stereo);
    r.rp.ensure_targets(want.width, want.height, want.render_scale, want.csm_tile_size, want.point_shadows,
                        want.msaa_samples, want.bloom, want.gtao, want.sky_occlusion);
    if (r.stereo) {
        const tw::TargetSizes& ts = r.rp.targets.sizes;
        r.eyes.ensure_left_eye_cache(ts.scene.w, ts.scene.h, r.rp.hdr_format, ts.bloom[0].w, ts.bloom[0].h,
                                     r.rp.hdr_format);
    }
    tw::FrameInputs in =
        tw::test_scene::make_inputs(r.tier, r.layer_mask, 1.0f + 0.016f * static_cast<float>(r.frame), r.arena);
    in.window_w = tw::app::width();
    in.window_h = tw::app::height();
    in.scene.static_ranges = &r.ranges;
    in.scene.static_vertex_count = r.rp.static_arena.count;
    if (r.turned) {
        in.target = r.look;
        in.view_proj = tw::test_scene::camera_view_proj(r.look);
    }
    if (r.moved) {
        in.eye = r.eye;
        in.view_proj = tw::test_scene::camera_proj() * tw::Mat4::look_at(r.eye, in.target, {0, 1, 0});
        in.fs.u_eye_time[0] = r.eye.x;
        in.fs.u_eye_time[1] = r.eye.y;
        in.fs.u_eye_time[2] = r.eye.z;
    }
    if (r.stereo) {
        in.stereo = true;
        in.eye_targets = &r.eyes;
        stereo_views(in, std::max(tw::app::width() / 2, 1), tw::app::height());
        if (r.frame == 0)
            std::printf("[scene] stereo: scene %dx%d at %d samples, ambient occlusion %s\n", r.rp.targets.sizes.scene.w,
                        r.rp.targets.sizes.scene.h, r.rp.targets.sizes.scene_samples,
                        r.rp.targets.gtao_ping.id != 0 ? "on" : "off");
    }
    in.fs.u_cave_mouth_pos[3] = r.water_level;
    if (r.debug_view != 0) {
        in.fs.u_qa_debug[0] = static_cast<float>(r.debug_view);
        in.fs.u_qa_debug[1] = 1.0f;  // the debug view at full strength
    }
    if (r.fire) {
        in.fs.u_fire_zones[0][0] = r.fire_at.x;
        in.fs.u_fire_zones[0][1] = r.fire_at.y;
        in.fs.u_fire_zones[0][2] = r.fire_at.z;
        in.fs.u_fire_zones[0][3] = 1.0f;  // burning at full strength
    }
    if (r.wake_speed >= 0.0f) {
        const tw::Vec3 ship = tw::test_scene::kWakeShip;
        in.fs.u_ship_wake[0][0] = ship.x;
        in.fs.u_ship_wake[0][1] = ship.z;
        in.fs.u_ship_wake[0][2] = 0.0f;
        in.fs.u_ship_wake[0][3] = r.wake_speed;
    }
    if (r.grass_light && !r.lights) {
        // The lamp hangs 0.3 m over the patch's centre, casts no shadow and
        // lights nothing above its top.
        const tw::Vec3 c = tw::test_scene::kGrassPatchCentre;
        r.light_manager.clear();
        r.light_manager.add_light(tw::point_light({c.x, c.y + 0.3f, c.z}, 4.5f, {1.0f, 0.6f, 0.25f}, 2.5f, 0.4f, 0.0f,
                                                  0.0f, 0.0f, tw::kLightUnboundedLow, r.grass_light_top));
        const tw::Mat4 view = tw::Mat4::look_at(in.eye, in.target, {0, 1, 0});
        r.light_manager.finalize_and_cull(c, in.eye, view, std::tan(0.5f * tw::test_scene::kFovY), in.aspect,
                                          in.scene.time_s, false, false);
        if (!tw::upload_light_data(r.rp, r.light_manager)) {
            std::fprintf(stderr, "[scene] the light data image could not be updated\n");
            r.failed = true;
        }
        tw::set_light_uniforms(in.fs, r.light_manager, tw::select_focus_torch(r.arena, c, nullptr), false, 0);
    }
    if (r.lights) {
        const bool shadows = tier.point_shadows && (r.layer_mask & tw::render_diag::kLayerPointShadows) != 0;
        tw::test_scene::build_lights(r.light_manager, shadows, r.rp.targets.point_atlas_recreated, in.scene.time_s);
        if (!tw::upload_light_data(r.rp, r.light_manager)) {
            std::fprintf(stderr, "[scene] the light data image could not be updated\n");
            r.failed = true;
        }
        tw::set_light_uniforms(in.fs, r.light_manager,
                               tw::select_focus_torch(r.arena, tw::test_scene::kCasterCentre, nullptr), shadows, 0);
        in.point_slots = &r.light_manager.slots();
        const tw::test_scene::TemplateInstances& t = r.templates;
        tw::gfx::update_buffer(r.rp.pavers.instances, {t.pavers.data(), t.pavers.size() * sizeof(tw::GpuInstanceData)});
        tw::gfx::update_buffer(r.rp.underwater.instances,
                               {t.underwater.data(), t.underwater.size() * sizeof(tw::GpuInstanceData)});
        in.scene.paver_slices = &t.slices;
        in.scene.kelp_count = t.kelp_count;
        in.scene.fish_first = t.fish_first;
        in.scene.fish_count = t.fish_count;
        tw::gfx::update_buffer(r.rp.kit_instances,
                               {r.kits.packed.data(), r.kits.packed.size() * sizeof(tw::GpuInstanceData)});
        tw::gfx::update_buffer(r.rp.bone_instances,
                               {r.bones.packed.data(), r.bones.packed.size() * sizeof(tw::GpuBoneInstance)});
        in.scene.kits = &r.kits;
        in.scene.bones = &r.bones;
        if (r.frame == 0)
            std::printf("[scene] %zu lights, %d point-shadow slots\n", r.light_manager.lights().size(),
                        r.light_manager.active_slot_count());
    }
    tw::gfx::update_buffer(r.rp.fx_verts, {r.fx.data(), r.fx.size() * sizeof(tw::FxVertex)});
    in.fx_vertex_count = static_cast<int>(r.fx.size());
    tw::gfx::update_buffer(r.rp.grass_instances, {r.grass.data(), r.grass.size() * sizeof(tw::GrassInstance)});
    in.grass_blade_count = static_cast<int>(r.grass.size());
    tw::record_frame(r.rp, in, r.profiler, r.log);
    ++r.frame;
    if (r.frame >= r.frames) write_screenshot(r);
    tw::gfx::end_pass();
    tw::gfx::commit();
    r.profiler.end_frame(0.016f, r.frame * 0.016, tw::render_diag::kHitch25_ms);
}

void cleanup() {
    g_run.eyes.shutdown();
    g_run.rp.shutdown();
    tw::gfx::shutdown();
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        long v = 0;
        if (std::strcmp(argv[i], "--tier") == 0 && parse_int(argv[i + 1], 0, 3, v)) g_run.tier = static_cast<int>(v);
        else if (std::strcmp(argv[i], "--layer-mask") == 0 && parse_int(argv[i + 1], 0, 0x7FFF, v))
            g_run.layer_mask = static_cast<uint32_t>(v);
        else if (std::strcmp(argv[i], "--frames") == 0 && parse_int(argv[i + 1], 1, 1000, v)) g_run.frames = static_cast<int>(v);
        else if (std::strcmp(argv[i], "--arena") == 0 && parse_int(argv[i + 1], 0, 15, v))
            g_run.arena = static_cast<tw::ArenaId>(v);
        else if (std::strcmp(argv[i], "--lights") == 0 && parse_int(argv[i + 1], 0, 1, v)) g_run.lights = v != 0;
        else if (std::strcmp(argv[i], "--water") == 0 && parse_int(argv[i + 1], -500, 500, v))
            g_run.water_level = 0.01f * static_cast<float>(v);
        else if (std::strcmp(argv[i], "--wake") == 0 && parse_int(argv[i + 1], 0, 2000, v))
            g_run.wake_speed = 0.01f * static_cast<float>(v);
        else if (std::strcmp(argv[i], "--bakes") == 0 && parse_int(argv[i + 1], 0, 1, v)) g_run.bakes = v != 0;
        else if (std::strcmp(argv[i], "--stereo") == 0 && parse_int(argv[i + 1], 0, 1, v)) g_run.stereo = v != 0;
        else if (std::strcmp(argv[i], "--glossy-stone") == 0 && parse_int(argv[i + 1], 0, 1, v))
            g_run.glossy_stone = v != 0;
        else if (std::strcmp(argv[i], "--look") == 0 && parse_point(argv[i + 1], g_run.look)) g_run.turned = true;
        else if (std::strcmp(argv[i], "--eye") == 0 && parse_point(argv[i + 1], g_run.eye)) g_run.moved = true;
        else if (std::strcmp(argv[i], "--debug-view") == 0 && parse_int(argv[i + 1], 0, 5, v))
            g_run.debug_view = static_cast<int>(v);
        else if (std::strcmp(argv[i], "--grass-light") == 0 && parse_int(argv[i + 1], -100000, 100000, v)) {
            g_run.grass_light = true;
            g_run.grass_light_top = static_cast<float>(v) / 100.0f;
            if (v >= 100000) g_run.grass_light_top = tw::kLightUnboundedHigh;
        } else if (std::strcmp(argv[i], "--fire") == 0 && parse_point(argv[i + 1], g_run.fire_at)) g_run.fire = true;
        else if (std::strcmp(argv[i], "--out") == 0) g_run.out = argv[i + 1];
        else if (std::strcmp(argv[i], "--probe") == 0 && std::strcmp(argv[i + 1], "voronoi") == 0) g_run.probe_voronoi = true;
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (g_run.out.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    tw::app::Desc d;
    d.init_cb = init;
    d.frame_cb = frame;
    d.cleanup_cb = cleanup;
    d.width = tw::test_scene::kWidth;
    d.height = tw::test_scene::kHeight;
    d.swap_interval = 0;
    d.window_title = "render scene";
    const int rc = tw::app::run(d);
    for (const std::string& e : g_run.log.errors) std::fprintf(stderr, "[scene] GL error after %s\n", e.c_str());
    const auto& last = g_run.profiler.last_pass;
    uint32_t draws = 0;
    for (const auto& c : last) draws += c.draws;
    std::printf("[scene] tier %d: %u draws, %zu GL errors\n", g_run.tier, draws, g_run.log.errors.size());
    std::printf("[scene] per pass:");
    for (const auto& c : last) std::printf(" %u", c.draws);
    std::printf("\n");
    return (rc != 0 || g_run.failed || !g_run.log.errors.empty()) ? 1 : 0;
}
