// The renderer's long-lived GPU objects: vertex, index and instance buffers,
// samplers, placeholder textures, the shader programs and the pipelines the
// frame passes apply, and the off-screen render targets (created on demand by
// ensure_targets from the drawable size and the tier's switches).
#pragma once

#include "client/platform/gfx.h"
#include "client/render/gpu_types.h"
#include "client/render/proc_material_atlas.h"
#include "client/render/world_kit_types.h"
#include "client/render/instance_batch.h"
#include "client/render/program_catalogue.h"
#include "client/render/target_sizes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

// The dynamic vertex buffer's capacity ladder (vertices).
constexpr int kDynamicVertexRequest = 1572864;
constexpr int kDynamicVertexDefault = 3145728;
constexpr int kDynamicVertexStep1 = 2097152;
constexpr int kDynamicVertexMin = 393216;
constexpr int kEffectVertexCapacity = 32768;
constexpr int kPointShadowProxyVertices = 8192;
constexpr int kStaticArenaMinVertices = 65536;
constexpr int kBuildingMinVertices = 32768;
constexpr int kCaveMinVertices = 4096;
constexpr int kOceanIslandMinVertices = 3;  // the islands' buffer is made at their own size
// The sea floor's buffer is made with room for a reef-rich view, so a
// moving camera's changing coral seldom makes it anew.
constexpr int kSeaFloorMinVertices = 1 << 17;
constexpr int kRainInstances = 3072;
constexpr int kGrassInstanceCapacity = 56320;
constexpr int kGrassBladeIndices = 21;
constexpr int kPaverGpuInstances = 1800;
constexpr int kUnderwaterGpuInstances = 1408;
constexpr int kPaverTemplates = 8;      // the stone variants
constexpr int kUnderwaterTemplates = 2; // the kelp stalk, then the reef fish
constexpr int kLightDataWidth = 160;
constexpr int kLightDataHeight = 16;

// The capacity the ladder starts from for a request (whole triangles).
int dynamic_vertex_start_capacity(int request);
// The next rung below a capacity that failed (0 when none is left).
int dynamic_vertex_next_capacity(int capacity);

// The dynamic vertex buffer reserves its whole capacity (the frame's caps
// read it), but its store starts smaller and grows with use: a software
// renderer makes a buffer's whole store resident at creation, and a frame
// of the hub lists a tenth of the capacity.
constexpr int kDynamicVertexFirstStore = 393216;
// The store first made for a capacity.
int dynamic_vertex_first_store(int capacity);
// The store that holds `needed` vertices: `store` doubled until it does, at
// most the capacity (a store already large enough is kept).
int dynamic_vertex_grown_store(int store, int needed, int capacity);

// The dynamic vertex buffer's capacity and the vertices its store holds.
struct DynamicVertexSize {
    int capacity = 0;
    int store = 0;
};
// Grows the store to hold `needed` vertices (at most the capacity), asking
// make(vertices) for each larger store. A store that cannot be made steps
// the capacity down the ladder from that size, as a failed creation does,
// and the growth goes on toward the lower capacity; the store in hand has
// worked, so the capacity never falls below it.
template <class MakeStore>
DynamicVertexSize grow_dynamic_vertex_store(DynamicVertexSize z, int needed, MakeStore&& make) {
    while (z.store < std::min(needed, z.capacity)) {
        const int want = dynamic_vertex_grown_store(z.store, needed, z.capacity);
        if (make(want)) {
            z.store = want;
            break;
        }
        z.capacity = std::max(dynamic_vertex_next_capacity(want), z.store);
    }
    return z;
}

// The pipelines, in member order.
enum class PipelineId : uint8_t {
    ShadowDepth = 0,
    InstShadowDepth,
    ShadowTileDepthClear,
    SkyDome1x,
    SkyDomeMsaa,
    SceneLit1x,
    SceneLitMsaa,
    SceneLit1xCullBack,
    SceneLitMsaaCullBack,
    SceneLit1xCullFront,
    SceneLitMsaaCullFront,
    WaterLit1x,
    WaterLitMsaa,
    InstSceneLit1x,
    InstSceneLitMsaa,
    InstSceneLit1xCullBack,
    InstSceneLitMsaaCullBack,
    InstSceneLit1xCullFront,
    InstSceneLitMsaaCullFront,
    Grass1x,
    GrassMsaa,
    Fx1x,
    FxMsaa,
    Rain1x,
    RainMsaa,
    Gtao,
    GtaoBlur,
    BloomExtract,
    BloomDown,
    BloomUp,
    Composite,
    Count,
};
constexpr int kPipelineCount = static_cast<int>(PipelineId::Count);
static_assert(kPipelineCount == 31);

// The multisampled variants, created only when the sample count is above 1
// (their handles stay 0 otherwise).
bool is_msaa_variant(PipelineId id);
bool pipeline_created_at(PipelineId id, int sample_count);

enum class SamplerId : uint8_t { ShadowCmp = 0, PostLinear, DepthNearest, RepeatTrilinearMip, IblTrilinearClamp, BlueNoise, Count };
constexpr int kSamplerCount = static_cast<int>(SamplerId::Count);

// One arena mesh: a dynamic-update vertex buffer updated in place while it fits.
struct ArenaMesh {
    gfx::Buffer buffer;
    int count = 0;
    int capacity = 0;
};

// Template meshes drawn instanced: all templates in one vertex and one
// 32-bit index buffer, each template an index range, and a stream buffer of
// instances the frame refills.
struct TemplateRange {
    uint32_t first_index = 0;
    uint32_t index_count = 0;
};
struct InstancedTemplates {
    gfx::Buffer verts, indices, instances;
    std::vector<TemplateRange> ranges;
    int instance_capacity = 0;
    bool ready() const { return instances.id != 0 && verts.id != 0 && indices.id != 0 && !ranges.empty(); }
};

struct RenderTargets {
    TargetSizes sizes;
    gfx::Image scene_color, scene_resolve, scene_depth;
    gfx::Image half_depth;
    gfx::Image gtao_ping, gtao_pong;
    std::array<gfx::Image, kBloomLevels> bloom_down{};
    std::array<gfx::Image, kBloomLevels - 1> bloom_up{};
    gfx::Image csm_atlas, point_atlas, sky_occlusion;
    bool point_atlas_recreated = false;
    int created_last_call = 0;  // images made by the last ensure_targets call

    // The sampled scene image: the resolve target when there is one.
    gfx::Image scene_texture() const { return scene_resolve.id != 0 ? scene_resolve : scene_color; }
};

class RenderPipeline {
public:
    // Creates everything but the arena meshes and the render targets.
    void init(int dynamic_vertex_request, int effect_vertex_capacity);
    // Cleared before init, the start-up bakes (caustics, BRDF table, sky
    // lighting cube), the material layers and the foliage atlas are not made,
    // and the lit programs sample placeholders in their place (foliage cards
    // then stand whole): for test runs that never look at lighting or
    // surface detail and should not pay for it.
    bool start_up_bakes = true;
    // Set before init on a software renderer: the material layers are
    // sampled trilinearly, without anisotropy.
    bool software_renderer = false;
    void shutdown();
    bool initialized() const { return initialized_; }

    bool upload_world_static_mesh(const std::vector<GpuVertex>& verts);
    bool upload_world_building_mesh(const std::vector<GpuVertex>& verts);
    void upload_cave_mesh(const std::vector<GpuVertex>& verts);
    // The open ocean's seven islands, built once per process: uploaded once
    // into a buffer of their own and drawn from it by the frame's ranges.
    bool upload_ocean_island_mesh(const std::vector<GpuVertex>& verts);
    // The sea floor's coral and wrecks near the view: uploaded when they
    // change and drawn from their own buffer by the frame's ranges.
    bool upload_sea_floor_mesh(const std::vector<GpuVertex>& verts);
    // The eight paving stone variants and the two underwater templates, once
    // their mesh libraries have built them. Refused (false, nothing made)
    // when the lists are empty, a range runs past the indices, an index past
    // the vertices, or the template count is not the set's.
    bool upload_paver_meshes(const std::vector<GpuVertex>& verts, const std::vector<uint32_t>& indices,
                             const std::vector<TemplateRange>& variants);
    bool upload_underwater_meshes(const std::vector<GpuVertex>& verts, const std::vector<uint32_t>& indices,
                                  const std::vector<TemplateRange>& templates);

    // Once only (a later call does nothing): the 54 world kits, or the 12
    // bones × 3 levels, into one shared vertex and index buffer each; the
    // ranges are written back into the library and kept here for drawing.
    // Nothing happens for a library not loaded; an empty or refused one
    // (an index past its mesh) makes no buffers and leaves the flag unset.
    bool upload_world_kits(WorldKitAssetLibrary& lib);
    bool upload_skeleton_meshes(SkeletonAssetLibrary& lib);
    bool world_kits_uploaded = false, skeleton_uploaded = false;
    std::array<std::array<MeshIndexRange, kKitDetailLevels>, kWorldKitLibraryKits> kit_level_ranges{};
    std::array<std::array<MeshIndexRange, kKitDetailLevels>, kSkeletonLibraryBones> bone_level_ranges{};

    // The warriors' still pieces: their library copied whole when it has
    // grown since the last copy (the buffers made on the first call), then
    // the frame's packed instances. False (nothing drawn this frame) when a
    // buffer cannot be made or a copy fails.
    bool upload_still_pieces(const PieceInstanceBatch& pieces);
    gfx::Buffer piece_verts, piece_indices, piece_instances;
    std::vector<MeshIndexRange> piece_ranges;  // per piece of the copied library
    uint64_t piece_library_version = 0;        // of the copy; 0: none yet
    bool pieces_ready = false;                 // this frame's instances are in place

    void ensure_targets(int width, int height, float render_scale, int csm_tile_size, bool point_shadows,
                        int msaa_samples, bool bloom, bool gtao, bool sky_occlusion);

    gfx::Pipeline pipeline(PipelineId id) const { return pipelines_[static_cast<size_t>(id)]; }
    gfx::Sampler sampler(SamplerId id) const { return samplers_[static_cast<size_t>(id)]; }
    gfx::Shader program(ProgramId id) const { return programs_[static_cast<size_t>(id)]; }

    // Formats and multisampling chosen by init.
    gfx::PixelFormat hdr_format = gfx::PixelFormat::RGBA8;
    bool hdr16 = false;
    int sample_count = 1;

    // Buffers. The dynamic vertex buffer's capacity is reserved at init; its
    // store (dynamic_store vertices) grows to what a frame lists.
    gfx::Buffer dynamic_verts;
    int dynamic_capacity = 0;
    int dynamic_store = 0;
    // Before a frame writes `vertices` into the dynamic buffer: its store
    // grown to hold them (at most the capacity). A growth that fails lowers
    // the capacity as a failed creation does; the frame then draws what fits.
    void reserve_dynamic_vertices(int vertices);
    gfx::Buffer grass_verts, grass_indices, grass_instances;
    gfx::Buffer proxy_verts, fx_verts, kit_instances, bone_instances, fullscreen_tri, rain_quad, rain_instances;
    size_t kit_instance_capacity = kDefaultKitInstanceCapacity;
    gfx::Buffer kit_verts, kit_indices, skeleton_verts, skeleton_indices;  // absent until the libraries upload
    ArenaMesh static_arena, buildings, cave, ocean_islands, sea_floor;
    InstancedTemplates pavers, underwater;
    float cave_sphere[4] = {0, 0, 0, 0};

    // Placeholders and images.
    gfx::Image dummy_depth, dummy_black, dummy_white, dummy_rgba32f, light_data, dummy_array, blue_noise, dummy_cube;
    gfx::Image dummy_flat_normal;  // stands in for the foliage normal image
    gfx::Image caustics, brdf_lut, sky_ibl;  // start-up bakes
    ProcMaterialGpuHandles materials;        // the 18 material layers and the foliage atlas
    float material_build_ms = 0.0f;

    RenderTargets targets;
    // The window's clear colour.
    std::array<float, 4> clear_colour{0.020f, 0.020f, 0.031f, 1.0f};
    // Off-screen passes may not be run with a missing program: the count of
    // programs that failed to build (or to match their uniform records).
    int failed_programs = 0;

private:
    void choose_formats();
    void make_buffers(int dynamic_request, int effect_capacity);
    void make_samplers_and_images();
    void make_start_up_bakes();
    void make_pipelines();
    bool upload_arena_mesh(ArenaMesh& mesh, const std::vector<GpuVertex>& verts, int min_capacity, const char* label);
    void destroy_targets();
    bool upload_templates(InstancedTemplates& set, const std::vector<GpuVertex>& verts,
                          const std::vector<uint32_t>& indices, const std::vector<TemplateRange>& ranges,
                          int template_count, int instance_capacity, const char* const labels[3]);

    bool initialized_ = false;
    std::array<gfx::Pipeline, kPipelineCount> pipelines_{};
    std::array<gfx::Sampler, kSamplerCount> samplers_{};
    std::array<gfx::Shader, kProgramCount> programs_{};
};

}  // namespace tw
