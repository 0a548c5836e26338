// Drawing the world's casters into whatever depth pass is open (the sun
// cascades, a point-shadow face, the sky-occlusion map or the camera's
// half-resolution prepass), and culling vertex ranges for the lit pass.
// Visible ranges that touch are merged into one draw.
#pragma once

#include "client/render/light_manager.h"
#include "client/render/gpu_types.h"
#include "client/render/instance_batch.h"
#include "client/render/render_diag.h"
#include "client/render/render_math.h"

#include <vector>

namespace tw {

class RenderPipeline;

struct DrawPair {
    int first = 0;
    int count = 0;
    bool operator==(const DrawPair&) const = default;
};

// Appends [first, first + count), merged with the last pair when it starts
// exactly where that pair ends.
void append_merged(std::vector<DrawPair>& out, int first, int count);

// The view a caster list is culled for.
struct CasterView {
    Mat4 view_proj;
    const ShadowAtlasSlot* slot = nullptr;
    int face = -1;  // 0-5 with a slot, else -1
    bool sky_pass = false;
    bool prepass = false;
    bool clip_depth_zero_to_one = false;
};

// A caster within this distance of the light (squared) never shadows it.
constexpr float kMinCasterLightDistanceSq = 1.15f;
constexpr float kFaceConeSlack = 1.4142137f;

// Whether a sphere may be seen by face k of a point-shadow slot.
bool point_face_accepts(const Vec3& centre, float radius, const ShadowAtlasSlot& slot, int face);

// Caster culling of one range list. An empty list is the whole mesh for the
// cascades and the prepass, and nothing for a point face or the sky pass.
void cull_shadow_ranges(const std::vector<ShadowDrawRange>& ranges, int total, const CasterView& view,
                        std::vector<DrawPair>& out);
// Camera culling for the lit pass: solid and water ranges apart.
void cull_view_ranges(const std::vector<ShadowDrawRange>& ranges, int total, const Mat4& view_proj,
                      bool clip_depth_zero_to_one, std::vector<DrawPair>& solid, std::vector<DrawPair>& water);

// What the caster families of a frame are.
struct CasterScene {
    const std::vector<ShadowDrawRange>* static_ranges = nullptr;
    const std::vector<ShadowDrawRange>* building_ranges = nullptr;
    const std::vector<ShadowDrawRange>* dynamic_ranges = nullptr;
    int dynamic_vertex_count = 0;
    const InstanceBatch* kits = nullptr;
    const BoneInstanceBatch* bones = nullptr;
    uint32_t layer_mask = render_diag::kAllRenderLayers;
    float wind[3] = {0, 0, 0};  // direction x, z, strength
    float time_s = 0.0f;
};

// Records the caster draws of one depth view (the pass and viewport are
// open). Counts every draw under `pass`.
void draw_shadow_casters(RenderPipeline& rp, const CasterScene& scene, const CasterView& view,
                         render_diag::RenderPassId pass, render_diag::FrameRenderProfiler& profiler);

}  // namespace tw
