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
#include "client/render/road_pavers.h"
#include "client/platform/gfx.h"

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
// The proxies a point face draws: each range clamped to the uploaded proxy
// vertices, tested against the face and merged as the caster culling does.
void cull_point_proxies(const std::vector<ShadowProxyRange>& ranges, int total, const ShadowAtlasSlot& slot, int face,
                        std::vector<DrawPair>& out);
// Camera culling for the lit pass: solid and water ranges apart. With a far
// list, the ranges that lie beyond the far plane go there unculled (the
// camera's far plane would cull them); without one they stay with the solids.
void cull_view_ranges(const std::vector<ShadowDrawRange>& ranges, int total, const Mat4& view_proj,
                      bool clip_depth_zero_to_one, std::vector<DrawPair>& solid, std::vector<DrawPair>& water,
                      std::vector<DrawPair>* beyond_far = nullptr);

// The view-projection of the far step: the camera's, with its depth row
// rebuilt for the clip distances near..far (the x, y and w rows kept, so
// the far pieces land on the same pixels).
Mat4 with_depth_range(const Mat4& view_proj, float near_plane, float far_plane, bool clip_depth_zero_to_one);

// How many vertices of a cached mesh a pass draws: the frame's count, never
// more than the buffer holds, and nothing without a buffer.
int cached_mesh_draw_count(int frame_count, int held_count, bool has_buffer);

// What the caster families of a frame are.
struct CasterScene {
    const std::vector<ShadowDrawRange>* static_ranges = nullptr;
    const std::vector<ShadowDrawRange>* building_ranges = nullptr;
    // The frame's draw counts of the cached static scene and buildings: 0
    // where the arena uses no such cache, whatever an earlier arena left in
    // the pipeline's buffers.
    int static_vertex_count = 0;
    int building_vertex_count = 0;
    // The open ocean's islands in their own buffer: the frame's ranges of it
    // and the vertices it holds for them (none drawn without ranges, or at 0).
    const std::vector<ShadowDrawRange>* ocean_island_ranges = nullptr;
    int ocean_island_vertex_count = 0;
    // The sea floor's coral and wrecks in their own buffer, drawn with the
    // dynamic family: the same pair for that buffer.
    const std::vector<ShadowDrawRange>* sea_floor_ranges = nullptr;
    int sea_floor_vertex_count = 0;
    const std::vector<ShadowDrawRange>* dynamic_ranges = nullptr;
    int dynamic_vertex_count = 0;
    // The warriors' and creatures' point-shadow proxies, already in
    // "point-shadow-proxy-verts" (the vertices uploaded, at most its
    // capacity): drawn into the point faces only, with the dynamic family.
    const std::vector<ShadowProxyRange>* proxy_ranges = nullptr;
    int proxy_vertex_count = 0;
    const InstanceBatch* kits = nullptr;
    const BoneInstanceBatch* bones = nullptr;
    const PieceInstanceBatch* pieces = nullptr;
    uint32_t layer_mask = render_diag::kAllRenderLayers;
    float wind[3] = {0, 0, 0};  // direction x, z, strength
    float time_s = 0.0f;
    // Paving stones and underwater life, already in their instance buffers:
    // one draw per paver slice with its variant, then the kelp (instances
    // 0 .. kelp_count) and the fish (fish_first onwards).
    const std::vector<RoadPaverSlice>* paver_slices = nullptr;
    uint32_t kelp_count = 0;
    uint32_t fish_first = 0;
    uint32_t fish_count = 0;
};

// The same for the ocean islands' buffer, which draws only by the frame's
// ranges: 0 when the scene gives none.
int ocean_island_draw_count(const CasterScene& scene, const RenderPipeline& rp);
int sea_floor_draw_count(const CasterScene& scene, const RenderPipeline& rp);

// Draw calls of the instanced families, for tests: (set 0 pavers / 1
// underwater / 2 kits / 3 bones, template, first instance, count), clamped
// to the instance buffer and skipping unknown templates. For kits and bones
// the template is id × 3 + level (the shadow maps draw level 2, the shadow range).
// Each switch lets a part through: the pavers, the kelp, the fish, the kits
// and the bones (once their meshes are uploaded).
struct TemplateDraw {
    int set = 0;
    int templ = 0;
    uint32_t first = 0;
    uint32_t count = 0;
    bool operator==(const TemplateDraw&) const = default;
};
enum TemplateSet : int {
    kTemplatePavers = 0, kTemplateUnderwater = 1, kTemplateKits = 2, kTemplateBones = 3, kTemplatePieces = 4
};
struct TemplateParts {
    bool pavers = false, kelp = false, fish = false;
    int paver_templates = 0, underwater_templates = 0;
    bool kits = false, bones = false;
    bool pieces = false;  // the warriors' still pieces, drawn with the bones
    int piece_templates = 0;
    bool shadow_levels = false;  // shadow maps: every kit and bone at level 2
    size_t kit_instance_capacity = 0;
    // A point-shadow slot's view: the kits' cell ranges of the point-casting
    // kits only, each tested against the face when there is one.
    const ShadowAtlasSlot* point_slot = nullptr;
    int point_face = -1;
};
// The kits that cast into the point-shadow slots: the three hulls, the
// gothic tombstone and the ruined arch (trees, rocks and the other props
// are far too many triangles for 24 faces a frame).
constexpr uint8_t kKitArgonautHull = 6, kKitSkiffHull = 7, kKitTriremeHull = 8;  // the library's hull kits
constexpr uint8_t kPointShadowKits[] = {kKitArgonautHull, kKitSkiffHull, kKitTriremeHull,
                                        static_cast<uint8_t>(WorldKitId::TombstoneGothic),
                                        static_cast<uint8_t>(WorldKitId::RuinedArch)};
bool kit_casts_point_shadows(uint8_t kit);
void plan_template_draws(const CasterScene& scene, const TemplateParts& parts, std::vector<TemplateDraw>& out);
// The parts a view draws: everything in the camera's scene pass (with the
// layers and the uploaded meshes); for casters the pavers only in the depth
// prepass, the kelp and the bones in every view but point faces and the sky
// map, the fish only in the prepass; every view but the prepass at level 2.
TemplateParts scene_template_parts(const RenderPipeline& rp, uint32_t layer_mask);
TemplateParts caster_template_parts(const RenderPipeline& rp, uint32_t layer_mask, const CasterView& view);
// Draws the planned template draws with the pipeline already applied.
void draw_template_draws(RenderPipeline& rp, const std::vector<TemplateDraw>& draws, const gfx::Bindings& base,
                         render_diag::RenderPassId pass, render_diag::FrameRenderProfiler& profiler);

// The texture every caster family binds beside its vertices: the foliage
// cutout atlas with its own sampler, or "dummy-white" with
// "ibl-trilinear-clamp-sampler" while there is no atlas.
gfx::Bindings caster_cutout_bindings(const RenderPipeline& rp);

// Records the caster draws of one depth view (the pass and viewport are
// open). Counts every draw under `pass`.
void draw_shadow_casters(RenderPipeline& rp, const CasterScene& scene, const CasterView& view,
                         render_diag::RenderPassId pass, render_diag::FrameRenderProfiler& profiler);

}  // namespace tw
