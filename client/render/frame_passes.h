// The GPU work of one frame: the sun cascades, the point-shadow atlas, the
// sky-occlusion map, then per view (one, or the two eyes in stereo) the
// half-resolution depth prepass, ambient occlusion with its blur, the HDR
// scene pass and the bloom chain, the headset passes while a headset runs,
// and finally the window composite (side by side in stereo). The window
// pass is left open for the caller's overlays and interface; the caller
// ends it and commits.
#pragma once

#include "client/render/eye_targets.h"
#include "client/render/render_diag.h"
#include "client/render/render_math.h"
#include "client/render/shadow_casters.h"
#include "client/render/target_sizes.h"
#include "client/render/uniform_blocks.h"

#include <array>
#include <string>
#include <vector>

namespace tw {

class RenderPipeline;
enum class PipelineId : uint8_t;

// The tier's switches for the passes.
struct PassTier {
    int tier = 2;
    int csm_tile = 0;
    bool point_shadows = false;
    int shadow_taps = 0;
    bool bloom = false;
    bool gtao = false;
    bool sky_occlusion = false;
};
PassTier pass_tier_for(int tier);
// The grass ring's radius at a tier (none at tier 0).
float grass_ring_radius_for_tier(int tier);
// The cosine of the grass view cone for a vertical field of view and aspect.
float grass_view_cone_cos(float fov_y, float aspect);
// Rain streaks drawn at a tier (none at tier 0).
int rain_streaks_for_tier(int tier);
// The composite's bloom strength: 0.62 at tier 3, else 0.45, when the tier
// blooms; the one-view composite also needs the bloom layer, where the two
// halves of a stereo frame and the headset eyes follow the tier alone.
float composite_bloom_strength(const PassTier& tier, uint32_t layer_mask, bool stereo);
// The scene's lit pipelines (one sample, then multisampled) for the debug
// cull override (0 none, 1 back faces, 2 front faces; above 2 read as 2),
// for plain vertices or instances: both families follow the override.
struct LitPipelinePair {
    PipelineId one, msaa;
};
LitPipelinePair scene_lit_pipelines(uint8_t cull_override, bool instanced);

struct FrameInputs {
    PassTier tier;
    render_diag::RenderDebugConfig debug;
    CasterScene scene;
    // The frame has world geometry: without it the sun cascades, the point
    // atlas and the sky occlusion keep what they hold, and the depth
    // prepass draws no casters.
    bool anything_to_draw = true;
    bool world_hidden = false;  // a UI-only frame: no shadow, scene or composite draws
    bool technicolor = false;
    Vec3 eye, target;
    Mat4 view_proj, proj;
    float fov_y = 1.0f, aspect = 1.0f, far_plane = 500.0f;
    float near_plane = 0.07f;
    bool clip_depth_zero_to_one = false;
    bool origin_top_left = false;
    CsmShadowSet csm;
    Mat4 sky_occ_vp;
    // The lit blocks, filled by the caller; the passes write u_mvp, the
    // eye and the shadow texel sizes.
    VsParams vs{};
    FsParams fs{};
    SkyFsParams sky{};  // the caller's palette, weather and moon; the passes write the eye, time and info
    int sky_variant = 0;
    // Grass: blades already in "grass-tuft-instances", the ring centre (the
    // local warrior) and up to 8 trample spheres (xyz, radius).
    int grass_blade_count = 0;
    bool grass_suppressed = false;
    Vec3 grass_ring_centre;
    int trample_count = 0;
    float trample[8][4] = {};
    int fx_vertex_count = 0;          // effect vertices already in "fx-billboard-verts"
    float rain_drift[2] = {0, 0};
    float clear_colour[4] = {0.02f, 0.02f, 0.031f, 1.0f};
    int window_w = 1, window_h = 1;
    const std::vector<ShadowAtlasSlot>* point_slots = nullptr;
    // Stereo: the two eyes of the stereo frame, drawn left then right (the
    // left into the eye targets' caches, which must exist); the headset
    // passes run only while a headset session does.
    bool stereo = false;
    std::array<vr::StereoEyeView, vr::kEyeCount> eye_views{};
    vr::OpenXrSokolEyeTargets* eye_targets = nullptr;
    bool headset_running = false;
};

// The shared targets' request for a frame: the tier's switches, with the
// drawable's width halved for each eye, four samples and no ambient
// occlusion in stereo.
TargetRequest frame_target_request(int width, int height, float render_scale, const PassTier& tier, int tier_samples,
                                   bool stereo);



// When set, every pass is followed by a GL error check; errors are kept here
// as "<pass>: <error>" lines.
struct PassErrorLog {
    bool enabled = false;
    std::vector<std::string> errors;
    void check(const char* pass);
};

void record_frame(RenderPipeline& rp, FrameInputs& in, render_diag::FrameRenderProfiler& profiler, PassErrorLog& log);

}  // namespace tw
