// The render pipeline's resources (see render_pipeline.h).
#include "client/render/render_pipeline.h"
#include "client/platform/process_stats.h"

#include "client/render/boot_bakes.h"
#include "client/platform/platform_glue.h"

#include <algorithm>
#include <cstdio>

namespace tw {
namespace {

constexpr uint64_t kXxPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kXxPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr int kDummySize = 4;

// Mixes the bits of z so that neighbouring inputs give unrelated outputs. Each step can be undone,
// so two different inputs never collide; zero stays zero. Unsigned overflow in the products wraps
// by definition and is part of the result.
uint64_t splitmix64_finalise(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

gfx::Buffer stream_buffer(size_t bytes, const char* label) {
    gfx::BufferDesc d;
    d.usage = gfx::Usage::Stream;
    d.size = bytes;
    d.label = label;
    return gfx::make_buffer(d);
}

gfx::Buffer immutable_buffer(const void* data, size_t bytes, const char* label) {
    gfx::BufferDesc d;
    d.data = {data, bytes};
    d.label = label;
    return gfx::make_buffer(d);
}

// data must hold kDummySize x kDummySize texels in format f: 4 x 4 x 4 = 64 bytes for RGBA8, 256
// for RGBA32F, and 384 for the six faces of an RGBA8 cube.
gfx::Image filled_image(gfx::PixelFormat f, gfx::ImageType type, const void* data, size_t bytes, const char* label) {
    gfx::ImageDesc d;
    d.type = type;
    d.width = d.height = kDummySize;
    d.format = f;
    d.data = {data, bytes};
    d.label = label;
    return gfx::make_image(d);
}

gfx::Image render_target(gfx::PixelFormat f, Size2 size, int samples, const char* label) {
    // An empty size gives an empty handle instead of an error, which is how ensure_targets turns
    // an optional target off.
    if (size.w <= 0 || size.h <= 0) return {};
    gfx::ImageDesc d;
    d.width = size.w;
    d.height = size.h;
    d.format = f;
    d.render_target = true;
    d.sample_count = samples;
    d.label = label;
    return gfx::make_image(d);
}

void destroy(gfx::Image& i) {
    gfx::destroy_image(i);
    i = {};
}

// The attribute layout of a GpuVertex in buffer 0 (locations 0-3) and, for
// instanced programs, four float4 of the instance record (locations 4-7).
void gpu_vertex_layout(gfx::PipelineDesc& p, bool instanced) {
    p.vertex_stride = sizeof(GpuVertex);
    // The byte offsets are written out by hand: 12 + 12 + 16 + 12 bytes, 52 in all. They must
    // follow any change in the order or size of the GpuVertex members; the stride follows by
    // itself.
    p.attrs[0] = {true, gfx::VertexFormat::Float3, 0, 0};
    p.attrs[1] = {true, gfx::VertexFormat::Float3, 12, 0};
    p.attrs[2] = {true, gfx::VertexFormat::Float4, 24, 0};
    p.attrs[3] = {true, gfx::VertexFormat::Float3, 40, 0};
    if (instanced) {
        p.instance_stride = sizeof(GpuInstanceData);
        for (int i = 0; i < 4; ++i)
            p.attrs[static_cast<size_t>(4 + i)] = {true, gfx::VertexFormat::Float4, static_cast<uint32_t>(16 * i), 1};
        // Instanced meshes are drawn through 32-bit index buffers, so the index type is set
        // together with the layout.
        p.index_type = gfx::IndexType::UInt32;
    }
}

void fullscreen_layout(gfx::PipelineDesc& p) {
    p.vertex_stride = 8;
    p.attrs[0] = {true, gfx::VertexFormat::Float2, 0, 0};
}

}  // namespace

// Has to name each pipeline that make_pipelines builds as a multisample twin. An id left out would
// be built on a single-sample device too, as a copy of its 1x pipeline.
bool is_msaa_variant(PipelineId id) {
    switch (id) {
        case PipelineId::SkyDomeMsaa: case PipelineId::SceneLitMsaa: case PipelineId::SceneLitMsaaCullBack:
        case PipelineId::SceneLitMsaaCullFront: case PipelineId::WaterLitMsaa: case PipelineId::InstSceneLitMsaa:
        case PipelineId::InstSceneLitMsaaCullBack: case PipelineId::InstSceneLitMsaaCullFront: case PipelineId::GrassMsaa:
        case PipelineId::FxMsaa: case PipelineId::RainMsaa:
            return true;
        default:
            return false;
    }
}

// With one sample the multisample ids are passed over and keep empty handles, so drawing code must
// pick the 1x ids then.
bool pipeline_created_at(PipelineId id, int sample_count) { return sample_count > 1 || !is_msaa_variant(id); }

// A request below 1, or exactly kDynamicVertexRequest, selects the default capacity. The result is
// cut to whole triangles: 1000 becomes 999.
int dynamic_vertex_start_capacity(int request) {
    const int cap = (request < 1 || request == kDynamicVertexRequest) ? kDynamicVertexDefault : request;
    return cap - cap % 3;
}

// Gives the next smaller size to try after a failed allocation: first the two fixed steps, then
// halves cut to whole triangles, so a halved 1000 gives 500, cut to 498. The result is below the
// input for any positive capacity, and the 0 returned under the minimum ends the loop in
// make_buffers.
int dynamic_vertex_next_capacity(int capacity) {
    int next;
    if (capacity > kDynamicVertexStep1) next = kDynamicVertexStep1;
    else if (capacity > kDynamicVertexRequest) next = kDynamicVertexRequest;
    else next = (capacity / 2) - (capacity / 2) % 3;
    return next < kDynamicVertexMin ? 0 : next;
}

int dynamic_vertex_first_store(int capacity) { return std::min(capacity, kDynamicVertexFirstStore); }

// Doubles the store until it covers the need, with capacity as the ceiling and never below the old
// store. For store 1000, need 5000 and capacity 9000 it goes 2000, 4000, 8000; a need of 8500
// takes one more step, to 9000.
int dynamic_vertex_grown_store(int store, int needed, int capacity) {
    const int want = std::min(needed, capacity);
    // Starting from at least 1 keeps the doubling from sticking at 0. Jumping to capacity once
    // past its half avoids integer overflow.
    int grown = std::max(store, 1);
    while (grown < want) grown = grown > capacity / 2 ? capacity : grown * 2;
    return std::max(grown, store);
}

namespace {

// A dynamic vertex store of `vertices`, or an empty handle when the device
// refuses it (an error raised, or the buffer not alive).
gfx::Buffer make_dynamic_vertex_store(int vertices) {
    // Discards errors raised by earlier calls, so the check after the allocation speaks for this
    // buffer only.
    tw_gfx_drain_or_check_gl_error();
    gfx::Buffer b = stream_buffer(static_cast<size_t>(vertices) * sizeof(GpuVertex), "arena-dynamic-verts");
    if (!tw_gfx_drain_or_check_gl_error() && gfx::query_buffer_state(b) == gfx::ResourceState::Alive) return b;
    gfx::destroy_buffer(b);
    return {};
}

}  // namespace

// Makes room for a frame that needs more vertices than the store holds; does nothing while there
// is no store. The old contents are not carried over, so it has to be called before the frame's
// vertices are written.
void RenderPipeline::reserve_dynamic_vertices(int vertices) {
    if (dynamic_verts.id == 0 || vertices <= dynamic_store) return;
    const DynamicVertexSize z =
        grow_dynamic_vertex_store(DynamicVertexSize{dynamic_capacity, dynamic_store}, vertices, [this](int want) {
            // The new buffer is made before the old one is destroyed, so a refusal leaves the old
            // store in use; for a moment both take up memory.
            const gfx::Buffer b = make_dynamic_vertex_store(want);
            if (b.id == 0) return false;
            gfx::destroy_buffer(dynamic_verts);
            dynamic_verts = b;
            return true;
        });
    dynamic_capacity = z.capacity;
    dynamic_store = z.store;
}

void RenderPipeline::choose_formats() {
    // The half-float format is taken only if it can be filtered, rendered to and blended, since
    // bloom samples it and effects blend into it. The 8-bit fallback clips colours above 1.
    hdr16 = gfx::format_filter_render_blend(gfx::PixelFormat::RGBA16F);
    hdr_format = hdr16 ? gfx::PixelFormat::RGBA16F : gfx::PixelFormat::RGBA8;
    // Colour and depth are attached to one pass and must have the same sample count, so four
    // samples need support from both formats.
    const bool ms = gfx::max_samples(hdr_format) >= 4 && gfx::max_samples(gfx::PixelFormat::Depth) >= 4;
    sample_count = ms ? 4 : 1;
}

void RenderPipeline::make_buffers(int dynamic_request, int effect_capacity) {
    // The dynamic vertex buffer steps down its ladder until one is created;
    // its store starts at the first size and grows with the frames.
    dynamic_capacity = dynamic_store = 0;
    // A refusal leads to the next smaller capacity. If none works, dynamic_verts stays empty and
    // both sizes stay 0, and reserve_dynamic_vertices then does nothing.
    for (int cap = dynamic_vertex_start_capacity(dynamic_request); cap >= kDynamicVertexMin;
         cap = dynamic_vertex_next_capacity(cap)) {
        // Only the first store is allocated here; cap is the limit up to which it may grow, so a
        // large capacity costs no memory yet.
        const int store = dynamic_vertex_first_store(cap);
        if (const gfx::Buffer b = make_dynamic_vertex_store(store); b.id != 0) {
            dynamic_verts = b;
            dynamic_capacity = cap;
            dynamic_store = store;
            break;
        }
    }
    proxy_verts = stream_buffer(static_cast<size_t>(kPointShadowProxyVertices) * sizeof(GpuVertex), "point-shadow-proxy-verts");
    // kit_instance_capacity is read once here, so it has to be set before init.
    kit_instances = stream_buffer(kit_instance_capacity * sizeof(GpuInstanceData), "world-kit-instances");
    bone_instances = stream_buffer(kBoneInstanceCapacity * sizeof(GpuBoneInstance), "skeleton-rigid-bone-instances");
    // The grass blade: four pairs of vertices up a curve and a tip.
    static constexpr GrassBladeVertex kBlade[9] = {
        {{-0.018f, 0, 0}, {0, 0, 0.002f}},          {{0.018f, 0, 0}, {1, 0, 0.002f}},
        {{-0.01548f, 0.2878f, 0.06922f}, {0, 0.28f, 0.002f}}, {{0.01548f, 0.2878f, 0.06922f}, {1, 0.28f, 0.002f}},
        {{-0.01188f, 0.5569f, 0.1761f}, {0, 0.56f, 0.002f}},  {{0.01188f, 0.5569f, 0.1761f}, {1, 0.56f, 0.002f}},
        {{-0.00684f, 0.7821f, 0.309f}, {0, 0.82f, 0.002f}},   {{0.00684f, 0.7821f, 0.309f}, {1, 0.82f, 0.002f}},
        {{0, 0.92f, 0.42f}, {0.5f, 1, 0.002f}}};
    // Seven triangles: two for each of the three quads between neighbouring pairs, then 6, 7, 8
    // for the tip, so 3 x 6 + 3 = 21 indices. They are 16-bit, which the index type of the grass
    // pipelines must match.
    static constexpr uint16_t kBladeIdx[kGrassBladeIndices] = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4, 4, 5, 7, 4, 7, 6, 6, 7, 8};
    grass_verts = immutable_buffer(kBlade, sizeof kBlade, "grass-tuft-verts");
    {
        gfx::BufferDesc d;
        d.type = gfx::BufferType::Index;
        d.data = {kBladeIdx, sizeof kBladeIdx};
        d.label = "grass-tuft-indices";
        grass_indices = gfx::make_buffer(d);
    }
    grass_instances = stream_buffer(static_cast<size_t>(kGrassInstanceCapacity) * sizeof(GrassInstance), "grass-tuft-instances");
    static constexpr float kRainQuad[12] = {-0.5f, 0, 0.5f, 0, 0.5f, 1, -0.5f, 0, 0.5f, 1, -0.5f, 1};
    rain_quad = immutable_buffer(kRainQuad, sizeof kRainQuad, "rain-streak-quad");
    // Four random numbers per drop, 16 bytes, read as one Float4 per instance. They depend only on
    // the drop's index, so the rain is the same on each start.
    std::vector<float> drops(static_cast<size_t>(kRainInstances) * 4);
    for (uint64_t k = 0; k < static_cast<uint64_t>(kRainInstances); ++k) {
        // h1 and h2 use different factors and end constants so that the second pair of numbers is
        // unrelated to the first; with the same ones d[2] and d[3] would repeat d[0] and d[1].
        const uint64_t h1 = splitmix64_finalise(((29 * k + 3) * kXxPrime2) ^ ((13 * k + 7) * kXxPrime1) ^ 0x985A1400ull);
        const uint64_t h2 = splitmix64_finalise(((19 * k + 5) * kXxPrime2) ^ ((37 * k + 11) * kXxPrime1) ^ 0x985A1411ull);
        float* d = &drops[k * 4];
        // Each number takes 16 bits of a hash and divides by 65535, not 65536, so the range
        // includes both ends: 0xFFFF gives exactly 1.
        d[0] = static_cast<float>(h1 & 0xFFFF) / 65535.0f;
        d[1] = static_cast<float>((h1 >> 16) & 0xFFFF) / 65535.0f;
        d[2] = static_cast<float>(h2 & 0xFFFF) / 65535.0f;
        d[3] = static_cast<float>((h2 >> 16) & 0xFFFF) / 65535.0f;
    }
    rain_instances = immutable_buffer(drops.data(), drops.size() * sizeof(float), "rain-streak-instances");
    // At least one vertex is allocated: a capacity of 0 would ask for an empty buffer, and a
    // negative one would turn huge in the cast to size_t.
    fx_verts = stream_buffer(static_cast<size_t>(std::max(effect_capacity, 1)) * sizeof(FxVertex), "fx-billboard-verts");
    // One oversized triangle covers the screen: its long side is the line x + y = 2, which just
    // touches the corner (1, 1) of the clip square. There is no inner diagonal where two triangles
    // would meet.
    static constexpr float kQuadVerts[6] = {-1, -1, 3, -1, -1, 3};
    fullscreen_tri = immutable_buffer(kQuadVerts, sizeof kQuadVerts, "fullscreen-tri");
}

void RenderPipeline::make_start_up_bakes() {
    // The caustics tile, the split-sum BRDF table and the sky lighting cube,
    // every level as baked.
    const BootCausticsMips caustic_levels = bake_boot_caustics_tile();
    gfx::ImageDesc cd;
    cd.width = cd.height = kCausticsSize;
    cd.num_mipmaps = kCausticsMips;
    for (int k = 0; k < kCausticsMips; ++k)
        cd.levels[static_cast<size_t>(k)] = {caustic_levels[static_cast<size_t>(k)].data(), caustic_levels[static_cast<size_t>(k)].size()};
    cd.label = "boot-voronoi-caustics-256-9mip";
    caustics = gfx::make_image(cd);
    const std::vector<uint8_t> brdf = bake_boot_brdf_lut();
    gfx::ImageDesc bd;
    bd.width = bd.height = kBrdfLutSize;
    bd.data = {brdf.data(), brdf.size()};
    bd.label = "boot-split-sum-brdf-lut-128";
    brdf_lut = gfx::make_image(bd);
    const BootSkyIblCubemap sky = bake_boot_sky_ibl_cubemap();
    gfx::ImageDesc sd;
    sd.type = gfx::ImageType::Cube;
    sd.width = sd.height = kSkyIblSize;
    sd.num_mipmaps = kSkyIblMips;
    for (int k = 0; k < kSkyIblMips; ++k)
        sd.levels[static_cast<size_t>(k)] = {sky.levels[static_cast<size_t>(k)].data(), sky.levels[static_cast<size_t>(k)].size()};
    sd.label = "boot-sky-ibl-cubemap-128-5mip";
    sky_ibl = gfx::make_image(sd);
    {
        // The material layers: synthesised, uploaded, and the pixels freed at once.
        const ProcMaterialAtlasBundle bundle = synthesize_proc_material_atlases();
        material_build_ms = static_cast<float>(bundle.build_ms);
        // The filter is chosen once, at upload, so software_renderer must be set before init. A
        // software renderer goes without anisotropic filtering, which takes many more texture
        // reads per pixel.
        materials = upload_proc_material_atlases_to_sokol(
            bundle, software_renderer ? ProcSamplerFilter::TrilinearOnly : ProcSamplerFilter::Anisotropic);
    }
}

void RenderPipeline::make_samplers_and_images() {
    using gfx::Filter;
    using gfx::Wrap;
    const auto sampler = [](Filter f, gfx::MipFilter mip, Wrap w, gfx::CompareFunc cmp, const char* label) {
        gfx::SamplerDesc d;
        d.min_filter = d.mag_filter = f;
        d.mip_filter = mip;
        d.wrap_u = d.wrap_v = d.wrap_w = w;
        d.compare = cmp;
        d.label = label;
        return gfx::make_sampler(d);
    };
    // The comparison tests a given depth against the stored one and passes when it is not farther;
    // linear filtering then blends neighbouring results, which softens the shadow edge.
    samplers_[size_t(SamplerId::ShadowCmp)] = sampler(Filter::Linear, gfx::MipFilter::None, Wrap::ClampToEdge,
                                                      gfx::CompareFunc::LessEqual, "shadow-cmp-sampler");
    samplers_[size_t(SamplerId::PostLinear)] = sampler(Filter::Linear, gfx::MipFilter::None, Wrap::ClampToEdge,
                                                       gfx::CompareFunc::Never, "post-linear-sampler");
    // Depth is read unfiltered: averaging across an edge would give a depth that lies on neither
    // surface.
    samplers_[size_t(SamplerId::DepthNearest)] = sampler(Filter::Nearest, gfx::MipFilter::None, Wrap::ClampToEdge,
                                                         gfx::CompareFunc::Never, "depth-nearest-sampler");
    samplers_[size_t(SamplerId::RepeatTrilinearMip)] = sampler(Filter::Linear, gfx::MipFilter::Linear, Wrap::Repeat,
                                                               gfx::CompareFunc::Never, "repeat-trilinear-mip-sampler");
    samplers_[size_t(SamplerId::IblTrilinearClamp)] = sampler(Filter::Linear, gfx::MipFilter::Linear, Wrap::ClampToEdge,
                                                              gfx::CompareFunc::Never, "ibl-trilinear-clamp-sampler");
    samplers_[size_t(SamplerId::BlueNoise)] = sampler(Filter::Nearest, gfx::MipFilter::None, Wrap::Repeat,
                                                      gfx::CompareFunc::Never, "blue-noise-nearest-repeat-sampler");

    // The dummy depth is cleared to 1.0 by one empty pass.
    dummy_depth = render_target(gfx::PixelFormat::Depth, {kDummySize, kDummySize}, 1, "dummy-depth");
    // A depth of 1.0 is the farthest value, so a LessEqual comparison with this image passes for
    // depths up to 1, meaning unshadowed. The colour clear is off because the pass has no colour
    // image.
    gfx::OffscreenPass clear;
    clear.depth = dummy_depth;
    clear.action.clear_color = false;
    clear.action.depth = 1.0f;
    gfx::begin_pass(clear);
    gfx::end_pass();
    const std::vector<uint8_t> black(kDummySize * kDummySize * 4, 0), white(kDummySize * kDummySize * 4, 255),
        grey(kDummySize * kDummySize * 4, 128);
    const std::vector<float> zeros(kDummySize * kDummySize * 4, 0.0f);
    dummy_black = filled_image(gfx::PixelFormat::RGBA8, gfx::ImageType::Tex2D, black.data(), black.size(), "dummy-black");
    dummy_white = filled_image(gfx::PixelFormat::RGBA8, gfx::ImageType::Tex2D, white.data(), white.size(), "dummy-white");
    // An empty texel of the foliage normal image: a flat normal, no translucency.
    std::vector<uint8_t> flat(kDummySize * kDummySize * 4);
    for (size_t i = 0; i < flat.size(); i += 4) flat[i] = 128, flat[i + 1] = 128, flat[i + 2] = 0, flat[i + 3] = 255;
    dummy_flat_normal = filled_image(gfx::PixelFormat::RGBA8, gfx::ImageType::Tex2D, flat.data(), flat.size(), "dummy-flat-normal");
    dummy_rgba32f = filled_image(gfx::PixelFormat::RGBA32F, gfx::ImageType::Tex2D, zeros.data(),
                                 zeros.size() * sizeof(float), "dummy-rgba32f");
    // Created without contents and with Stream usage, so the light data has to be written before
    // the image is sampled.
    gfx::ImageDesc ld;
    ld.width = kLightDataWidth;
    ld.height = kLightDataHeight;
    ld.format = gfx::PixelFormat::RGBA32F;
    ld.usage = gfx::Usage::Stream;
    ld.label = "light-manager-rgba32f";
    light_data = gfx::make_image(ld);
    const std::vector<uint8_t> noise = bake_boot_blue_noise_tile();
    gfx::ImageDesc bn;
    bn.width = bn.height = kBlueNoiseSize;
    bn.data = {noise.data(), noise.size()};
    bn.label = "boot-blue-noise-64";
    blue_noise = gfx::make_image(bn);
    // With start_up_bakes off, caustics, brdf_lut, sky_ibl and materials are not filled, so
    // drawing code cannot assume they exist.
    if (start_up_bakes) make_start_up_bakes();
    const std::vector<uint8_t> black_faces(6 * kDummySize * kDummySize * 4, 0);
    dummy_cube = filled_image(gfx::PixelFormat::RGBA8, gfx::ImageType::Cube, black_faces.data(), black_faces.size(),
                              "dummy-black-cube");
    dummy_array = filled_image(gfx::PixelFormat::RGBA8, gfx::ImageType::Array, grey.data(), grey.size(), "dummy-rgba8-array");
}

void RenderPipeline::make_pipelines() {
    // Programs come first because the pipeline descs below take their handles. A failed build is
    // only counted in failed_programs and the loop goes on, so init completes and the caller has
    // to look at the count.
    for (int i = 0; i < kProgramCount; ++i) {
        programs_[static_cast<size_t>(i)] = build_program(static_cast<ProgramId>(i));
        if (gfx::query_shader_state(programs_[static_cast<size_t>(i)]) != gfx::ResourceState::Alive) ++failed_programs;
    }
    // d is passed by value: the label set here does not leak into the caller's desc, which is
    // often changed and used again for the multisample twin.
    const auto make = [&](PipelineId id, gfx::PipelineDesc d, const char* label) {
        if (!pipeline_created_at(id, sample_count)) return;
        d.label = label;
        pipelines_[static_cast<size_t>(id)] = gfx::make_pipeline(d);
    };
    // Shadow depth pipelines.
    {
        // Draws a triangle that overwrites depth whatever was there, so one tile of an atlas can
        // be reset through the viewport, while a pass clear would hit the whole image. In OpenGL
        // depth writes need the depth test switched on, hence Always instead of no test.
        gfx::PipelineDesc d;
        d.shader = program(ProgramId::DepthClear);
        fullscreen_layout(d);
        d.depth_test = true;
        d.depth_compare = gfx::CompareFunc::Always;
        d.depth_write = true;
        d.color_write = false;
        make(PipelineId::ShadowTileDepthClear, d, "shadow-tile-depth-clear-pip");
        gfx::PipelineDesc s;
        s.shader = program(ProgramId::Shadow);
        gpu_vertex_layout(s, false);
        s.depth_test = s.depth_write = true;
        s.depth_compare = gfx::CompareFunc::LessEqual;
        s.color_write = false;
        make(PipelineId::ShadowDepth, s, "shadow-depth-pip");
        // Copies the depth state from the plain shadow pipeline, so both kinds of geometry are
        // tested alike in a shared map; only program and layout differ.
        gfx::PipelineDesc is = s;
        is.shader = program(ProgramId::InstancedShadow);
        gpu_vertex_layout(is, true);
        make(PipelineId::InstShadowDepth, is, "inst-shadow-depth-pip");
    }
    // Sky.
    {
        gfx::PipelineDesc d;
        d.shader = program(ProgramId::SkyDome);
        fullscreen_layout(d);
        d.depth_test = true;
        d.depth_compare = gfx::CompareFunc::LessEqual;
        make(PipelineId::SkyDome1x, d, "sky-dome-1x");
        // The 1x pipeline must be made before this line changes the count in the shared desc; the
        // blocks below rely on the same order.
        d.sample_count = sample_count;
        make(PipelineId::SkyDomeMsaa, d, "sky-dome-msaa");
    }
    // Lit scene: no culling, back, front, water; then the instanced three.
    const auto lit = [&](ProgramId prog, bool instanced, gfx::CullMode cull, bool water, PipelineId one, PipelineId ms,
                         const char* l1, const char* lm) {
        gfx::PipelineDesc d;
        d.shader = program(prog);
        gpu_vertex_layout(d, instanced);
        d.depth_test = true;
        d.depth_compare = gfx::CompareFunc::LessEqual;
        // Water tests depth but does not write it, so solid geometry in front hides it, yet it
        // hides nothing drawn after it. It therefore belongs after the opaque scene.
        d.depth_write = !water;
        d.blend = water ? gfx::BlendMode::Water : gfx::BlendMode::None;
        d.cull = cull;
        make(one, d, l1);
        d.sample_count = sample_count;
        make(ms, d, lm);
    };
    using C = gfx::CullMode;
    lit(ProgramId::ArenaLit, false, C::None, false, PipelineId::SceneLit1x, PipelineId::SceneLitMsaa, "scene-lit-1x", "scene-lit-msaa");
    lit(ProgramId::ArenaLit, false, C::Back, false, PipelineId::SceneLit1xCullBack, PipelineId::SceneLitMsaaCullBack,
        "scene-lit-1x-cull-back", "scene-lit-msaa-cull-back");
    lit(ProgramId::ArenaLit, false, C::Front, false, PipelineId::SceneLit1xCullFront, PipelineId::SceneLitMsaaCullFront,
        "scene-lit-1x-cull-front", "scene-lit-msaa-cull-front");
    lit(ProgramId::ArenaLit, false, C::None, true, PipelineId::WaterLit1x, PipelineId::WaterLitMsaa, "water-lit-1x", "water-lit-msaa");
    // InstancedLit goes with instanced = true: without it attributes 4 to 7, the instance record,
    // would be left out of the layout.
    lit(ProgramId::InstancedLit, true, C::None, false, PipelineId::InstSceneLit1x, PipelineId::InstSceneLitMsaa,
        "inst-scene-lit-1x", "inst-scene-lit-msaa");
    lit(ProgramId::InstancedLit, true, C::Back, false, PipelineId::InstSceneLit1xCullBack, PipelineId::InstSceneLitMsaaCullBack,
        "inst-scene-lit-1x-cull-back", "inst-scene-lit-msaa-cull-back");
    lit(ProgramId::InstancedLit, true, C::Front, false, PipelineId::InstSceneLit1xCullFront,
        PipelineId::InstSceneLitMsaaCullFront, "inst-scene-lit-1x-cull-front", "inst-scene-lit-msaa-cull-front");
    // Effect quads and rain: blended over the scene, depth tested, not written.
    {
        gfx::PipelineDesc d;
        d.shader = program(ProgramId::FxBillboard);
        d.vertex_stride = sizeof(FxVertex);
        d.attrs[0] = {true, gfx::VertexFormat::Float3, 0, 0};
        d.attrs[1] = {true, gfx::VertexFormat::Float2, 12, 0};
        d.attrs[2] = {true, gfx::VertexFormat::Float4, 20, 0};
        d.depth_test = true;
        d.depth_compare = gfx::CompareFunc::LessEqual;
        // Premultiplied blending adds the source colour unscaled, so the shader has to multiply it
        // by alpha itself.
        d.blend = gfx::BlendMode::Premultiplied;
        make(PipelineId::Fx1x, d, "fx-billboard-1x");
        d.sample_count = sample_count;
        make(PipelineId::FxMsaa, d, "fx-billboard-msaa");
        gfx::PipelineDesc r;
        r.shader = program(ProgramId::RainStreak);
        // 8 bytes are one corner of rain_quad and 16 the four numbers of one drop in
        // rain_instances; a change to either in make_buffers has to be repeated here.
        r.vertex_stride = 8;
        r.attrs[0] = {true, gfx::VertexFormat::Float2, 0, 0};
        r.instance_stride = 16;
        r.attrs[1] = {true, gfx::VertexFormat::Float4, 0, 1};
        r.depth_test = true;
        r.depth_compare = gfx::CompareFunc::LessEqual;
        r.blend = gfx::BlendMode::Premultiplied;
        make(PipelineId::Rain1x, r, "rain-streak-1x");
        r.sample_count = sample_count;
        make(PipelineId::RainMsaa, r, "rain-streak-msaa");
    }
    // Grass blades: per-vertex side and height, per-instance root and props.
    {
        gfx::PipelineDesc d;
        d.shader = program(ProgramId::GrassBlade);
        d.vertex_stride = sizeof(GrassBladeVertex);
        d.attrs[0] = {true, gfx::VertexFormat::Float3, 0, 0};
        d.attrs[1] = {true, gfx::VertexFormat::Float3, 12, 0};
        // Two Float4 at 0 and 16 advance per instance, so GrassInstance must begin with eight
        // floats.
        d.instance_stride = sizeof(GrassInstance);
        d.attrs[2] = {true, gfx::VertexFormat::Float4, 0, 1};
        d.attrs[3] = {true, gfx::VertexFormat::Float4, 16, 1};
        d.index_type = gfx::IndexType::UInt16;
        d.depth_test = d.depth_write = true;
        d.depth_compare = gfx::CompareFunc::LessEqual;
        make(PipelineId::Grass1x, d, "grass-blade-1x");
        d.sample_count = sample_count;
        make(PipelineId::GrassMsaa, d, "grass-blade-msaa");
    }
    // Post chain.
    const auto post = [&](ProgramId prog, PipelineId id, const char* label) {
        // Only program and layout are set; depth and blending keep the desc's defaults, as these
        // steps draw fullscreen_tri over their whole target.
        gfx::PipelineDesc d;
        d.shader = program(prog);
        fullscreen_layout(d);
        make(id, d, label);
    };
    post(ProgramId::Gtao, PipelineId::Gtao, "gtao-pip");
    post(ProgramId::GtaoBlur, PipelineId::GtaoBlur, "gtao-blur-pip");
    post(ProgramId::BloomExtract, PipelineId::BloomExtract, "bloom-kawase-extract-pip");
    post(ProgramId::BloomBlur, PipelineId::BloomDown, "bloom-kawase-down-pip");
    post(ProgramId::BloomUp, PipelineId::BloomUp, "bloom-kawase-tent-up-pip");
    post(ProgramId::Composite, PipelineId::Composite, "swapchain-composite-pip");
}

// Does nothing if already initialised or if the graphics device is not valid; in the second case
// it can be called again later. The order matters: make_pipelines needs sample_count from
// choose_formats. Settings read along the way, such as start_up_bakes, must be in place before the
// call.
void RenderPipeline::init(int dynamic_vertex_request, int effect_vertex_capacity) {
    if (initialized_ || !gfx::is_valid()) return;
    choose_formats();
    make_buffers(dynamic_vertex_request, effect_vertex_capacity);
    glue::note_startup_step("render buffers");
    make_samplers_and_images();
    glue::note_startup_step("render images and bakes");
    make_pipelines();
    glue::note_startup_step("render programs");
    initialized_ = true;
}

bool RenderPipeline::upload_arena_mesh(ArenaMesh& mesh, const std::vector<GpuVertex>& verts, int min_capacity,
                                       const char* label) {
    // Counts whole triangles and drops a rest of one or two vertices: 100 vertices give n = 33,
    // and 99 are uploaded. The cap keeps the count within int.
    const int n = static_cast<int>(std::min<size_t>(verts.size(), 0x7FFFFFF0u) / 3);
    // An empty mesh is a success: nothing is drawn, and the buffer is kept for the next upload.
    if (n < 1) {
        mesh.count = 0;
        return true;
    }
    const int count = 3 * n;
    const gfx::Range data{verts.data(), static_cast<size_t>(count) * sizeof(GpuVertex)};
    if (mesh.buffer.id != 0 && mesh.capacity >= count) {
        gfx::update_buffer(mesh.buffer, data);
        mesh.count = count;
        return true;
    }
    // The old buffer goes first, so this method never holds both at once; the price is that a
    // failed allocation leaves no mesh at all.
    gfx::destroy_buffer(mesh.buffer);
    const int capacity = std::max(count, min_capacity);
    tw_gfx_drain_or_check_gl_error();
    gfx::BufferDesc d;
    d.usage = gfx::Usage::Dynamic;
    d.size = static_cast<size_t>(capacity) * sizeof(GpuVertex);
    d.label = label;
    mesh.buffer = gfx::make_buffer(d);
    if (tw_gfx_drain_or_check_gl_error() || gfx::query_buffer_state(mesh.buffer) != gfx::ResourceState::Alive) {
        gfx::destroy_buffer(mesh.buffer);
        // Clears capacity along with the handle, so the next call allocates afresh instead of
        // updating a buffer that is gone.
        mesh = ArenaMesh{};
        return false;
    }
    mesh.capacity = capacity;
    gfx::update_buffer(mesh.buffer, data);
    mesh.count = count;
    return true;
}

bool RenderPipeline::upload_world_static_mesh(const std::vector<GpuVertex>& v) {
    return upload_arena_mesh(static_arena, v, kStaticArenaMinVertices, "world-static-arena-verts");
}

bool RenderPipeline::upload_world_building_mesh(const std::vector<GpuVertex>& v) {
    return upload_arena_mesh(buildings, v, kBuildingMinVertices, "world-building-vbo-verts");
}

bool RenderPipeline::upload_ocean_island_mesh(const std::vector<GpuVertex>& v) {
    return upload_arena_mesh(ocean_islands, v, kOceanIslandMinVertices, "ocean-island-verts");
}

bool RenderPipeline::upload_sea_floor_mesh(const std::vector<GpuVertex>& v) {
    return upload_arena_mesh(sea_floor, v, kSeaFloorMinVertices, "sea-floor-verts");
}

// Also derives the cave's bounding sphere: the middle of the box around the vertices, and half its
// diagonal plus 0.5. A box of 4 x 4 x 2 has a diagonal of 6, so the radius is 3.5.
void RenderPipeline::upload_cave_mesh(const std::vector<GpuVertex>& v) {
    // The zeroed sphere does not hide the cave, as sphere_intersects_frustum_mvp keeps a radius of
    // 0; the count of 0 is what has to stop the draw.
    if (v.empty()) {
        cave.count = 0;
        std::fill(std::begin(cave_sphere), std::end(cave_sphere), 0.0f);
        return;
    }
    // The box starts inside out, so the first vertex sets both corners.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const GpuVertex& g : v) {
        lo = {std::min(lo.x, g.pos[0]), std::min(lo.y, g.pos[1]), std::min(lo.z, g.pos[2])};
        hi = {std::max(hi.x, g.pos[0]), std::max(hi.y, g.pos[1]), std::max(hi.z, g.pos[2])};
    }
    const Vec3 c = (lo + hi) * 0.5f;
    cave_sphere[0] = c.x;
    cave_sphere[1] = c.y;
    cave_sphere[2] = c.z;
    cave_sphere[3] = length(hi - lo) * 0.5f + 0.5f;
    const int count = static_cast<int>(std::min<size_t>(v.size(), 0x7FFFFFF0u));
    if (cave.buffer.id == 0 || cave.capacity < count) {
        gfx::destroy_buffer(cave.buffer);
        gfx::BufferDesc d;
        d.usage = gfx::Usage::Dynamic;
        cave.capacity = std::max(count, kCaveMinVertices);
        d.size = static_cast<size_t>(cave.capacity) * sizeof(GpuVertex);
        d.label = "marching-cubes-cave-verts";
        cave.buffer = gfx::make_buffer(d);
    }
    gfx::update_buffer(cave.buffer, {v.data(), static_cast<size_t>(count) * sizeof(GpuVertex)});
    cave.count = count;
}

bool RenderPipeline::upload_templates(InstancedTemplates& set, const std::vector<GpuVertex>& verts,
                                      const std::vector<uint32_t>& indices, const std::vector<TemplateRange>& ranges,
                                      int template_count, int instance_capacity, const char* const labels[3]) {
    // The input is checked in full before anything is destroyed, so a bad set returns false and
    // the one already loaded stays usable.
    if (verts.empty() || indices.empty() || ranges.size() != static_cast<size_t>(template_count)) return false;
    // The sum is taken in 64 bits: in 32, first_index 0xFFFFFFFF plus 2 would wrap to 1 and pass.
    for (const TemplateRange& r : ranges)
        if (r.index_count == 0 || static_cast<uint64_t>(r.first_index) + r.index_count > indices.size()) return false;
    for (uint32_t i : indices)
        if (i >= verts.size()) return false;
    for (gfx::Buffer* b : {&set.verts, &set.indices, &set.instances}) {
        gfx::destroy_buffer(*b);
        *b = {};
    }
    set.verts = immutable_buffer(verts.data(), verts.size() * sizeof(GpuVertex), labels[0]);
    gfx::BufferDesc d;
    d.type = gfx::BufferType::Index;
    d.data = {indices.data(), indices.size() * sizeof(uint32_t)};
    d.label = labels[1];
    set.indices = gfx::make_buffer(d);
    set.instances = stream_buffer(static_cast<size_t>(instance_capacity) * sizeof(GpuInstanceData), labels[2]);
    set.ranges = ranges;
    set.instance_capacity = instance_capacity;
    return set.ready();
}

namespace {

// One shared vertex list and its 32-bit index buffer; false (nothing kept)
// when either is empty or a buffer is not made.
bool make_shared_mesh(gfx::Buffer& vb, gfx::Buffer& ib, const std::vector<GpuVertex>& verts,
                      const std::vector<uint32_t>& indices, const char* vlabel, const char* ilabel) {
    if (verts.empty() || indices.empty()) return false;
    vb = immutable_buffer(verts.data(), verts.size() * sizeof(GpuVertex), vlabel);
    gfx::BufferDesc d;
    d.type = gfx::BufferType::Index;
    d.data = {indices.data(), indices.size() * sizeof(uint32_t)};
    d.label = ilabel;
    ib = gfx::make_buffer(d);
    // Both buffers or neither: half a pair is freed again, so the caller's flag stays unset and
    // the upload can be tried anew.
    if (vb.id != 0 && ib.id != 0) return true;
    gfx::destroy_buffer(vb);
    gfx::destroy_buffer(ib);
    vb = {};
    ib = {};
    return false;
}

}  // namespace

bool RenderPipeline::upload_world_kits(WorldKitAssetLibrary& lib) {
    // A second call returns false although the kits are already there, so false alone does not
    // mean a failure.
    if (world_kits_uploaded || !lib.loaded) return false;
    std::vector<GpuVertex> verts;
    std::vector<uint32_t> indices;
    if (!pack_world_kits(lib, verts, indices)) return false;
    if (!make_shared_mesh(kit_verts, kit_indices, verts, indices, "world-kits-verts", "world-kits-indices")) return false;
    // The ranges are read after packing because they are places in the shared index buffer. The
    // copy kept here lets drawing pick a detail level without the library.
    for (size_t k = 0; k < lib.kits.size(); ++k)
        kit_level_ranges[k] = {kit_gpu_range(lib.kits[k], KitGpuRange::Level0),
                               kit_gpu_range(lib.kits[k], KitGpuRange::Level1),
                               kit_gpu_range(lib.kits[k], KitGpuRange::Level2)};
    world_kits_uploaded = true;
    return true;
}

bool RenderPipeline::upload_skeleton_meshes(SkeletonAssetLibrary& lib) {
    if (skeleton_uploaded || !lib.loaded) return false;
    std::vector<GpuVertex> verts;
    std::vector<uint32_t> indices;
    if (!pack_skeleton_meshes(lib, verts, indices)) return false;
    if (!make_shared_mesh(skeleton_verts, skeleton_indices, verts, indices, "skeleton-12bone-3lod-verts",
                          "skeleton-12bone-3lod-indices"))
        return false;
    // One vertex and one index buffer hold the whole skeleton, so a bone at a given detail level
    // is nothing but a range of indices.
    for (size_t b = 0; b < lib.bones.size(); ++b)
        for (size_t l = 0; l < kKitDetailLevels; ++l)
            bone_level_ranges[b][l] = {lib.bones[b].gpu_first_index[l], lib.bones[b].gpu_index_count[l]};
    skeleton_uploaded = true;
    return true;
}

bool RenderPipeline::upload_still_pieces(const PieceInstanceBatch& pieces) {
    // Cleared first and set only at the end, so a return in between leaves the pieces marked as
    // not ready.
    pieces_ready = false;
    if (pieces.pieces.empty() || pieces.packed.empty()) return false;
    if (piece_verts.id == 0) {
        // One index per library vertex: each piece is an index range.
        std::vector<uint32_t> identity(kPieceLibraryVertexCap);
        // Index i is just i, so a piece's vertex range serves as its index range: first 300, count
        // 36 draws vertices 300 to 335. This lets unindexed pieces go through the instanced
        // pipelines, which expect 32-bit indices.
        for (size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<uint32_t>(i);
        gfx::BufferDesc d;
        d.type = gfx::BufferType::Index;
        d.data = {identity.data(), identity.size() * sizeof(uint32_t)};
        d.label = "still-piece-indices";
        piece_indices = gfx::make_buffer(d);
        gfx::BufferDesc v;
        v.usage = gfx::Usage::Dynamic;
        v.size = kPieceLibraryVertexCap * sizeof(GpuVertex);
        v.label = "still-piece-verts";
        piece_verts = gfx::make_buffer(v);
        piece_instances = stream_buffer(kPieceInstanceCapacity * sizeof(GpuInstanceData), "still-piece-instances");
        if (piece_indices.id == 0 || piece_verts.id == 0 || piece_instances.id == 0) return false;
    }
    // The library is sent only when its version differs from the one last uploaded; the instances
    // below are sent on each call that gets there.
    if (piece_library_version != pieces.library_version) {
        const std::vector<GpuVertex>& lib = pieces.library_vertices;
        if (!gfx::update_buffer(piece_verts, {lib.data(), lib.size() * sizeof(GpuVertex)})) return false;
        piece_ranges.resize(pieces.pieces.size());
        for (size_t i = 0; i < pieces.pieces.size(); ++i) piece_ranges[i] = {pieces.pieces[i].first, pieces.pieces[i].count};
        // Recorded only after a successful update, so a failed one is tried again on the next
        // call.
        piece_library_version = pieces.library_version;
    }
    // Instances beyond the capacity are left out without an error.
    const size_t n = std::min(pieces.packed.size(), kPieceInstanceCapacity);
    if (!gfx::update_buffer(piece_instances, {pieces.packed.data(), n * sizeof(GpuInstanceData)})) return false;
    pieces_ready = true;
    return true;
}

bool RenderPipeline::upload_paver_meshes(const std::vector<GpuVertex>& verts, const std::vector<uint32_t>& indices,
                                         const std::vector<TemplateRange>& variants) {
    // upload_templates reads the labels by position: vertices, indices, instances. It also demands
    // exactly kPaverTemplates ranges.
    static const char* const kLabels[3] = {"road-paver-8var-verts", "road-paver-8var-indices", "road-paver-instances"};
    return upload_templates(pavers, verts, indices, variants, kPaverTemplates, kPaverGpuInstances, kLabels);
}

bool RenderPipeline::upload_underwater_meshes(const std::vector<GpuVertex>& verts, const std::vector<uint32_t>& indices,
                                              const std::vector<TemplateRange>& templates) {
    static const char* const kLabels[3] = {"underwater-kelp-fish-verts", "underwater-kelp-fish-indices",
                                           "underwater-kelp-fish-instances"};
    return upload_templates(underwater, verts, indices, templates, kUnderwaterTemplates, kUnderwaterGpuInstances, kLabels);
}

// Compares the wanted sizes with the recorded ones and makes anew only the groups that differ, so
// repeating a request costs little. A group that changes loses its old contents.
void RenderPipeline::ensure_targets(int width, int height, float render_scale, int csm_tile_size, bool point_shadows,
                                    int msaa_samples, bool bloom, bool gtao, bool sky_occlusion) {
    // Filled by position, so the order here must match the members of TargetRequest; several are
    // bool, and a swap would still compile.
    TargetRequest r{width, height, render_scale, csm_tile_size, point_shadows, msaa_samples, bloom, gtao, sky_occlusion};
    const TargetSizes want = compute_target_sizes(r, gfx::max_image_size(), sample_count);
    TargetSizes& have = targets.sizes;
    RenderTargets& t = targets;
    t.point_atlas_recreated = false;
    t.created_last_call = 0;
    const auto made = [&](gfx::Image i) {
        if (i.id != 0) ++t.created_last_call;
        return i;
    };
    // Colour, resolve and depth are replaced together because they must agree in size, and colour
    // and depth in sample count as well. The test for a missing handle retries after a failed
    // creation.
    if (want.scene != have.scene || want.scene_samples != have.scene_samples || t.scene_color.id == 0) {
        destroy(t.scene_color);
        destroy(t.scene_resolve);
        destroy(t.scene_depth);
        t.scene_color = made(render_target(hdr_format, want.scene, want.scene_samples, "scene-color"));
        // A multisampled image has to be resolved before it can be sampled as an ordinary texture;
        // with one sample scene_color can be read directly and the resolve stays empty.
        if (want.scene_samples == 4) t.scene_resolve = made(render_target(hdr_format, want.scene, 1, "scene-resolve"));
        t.scene_depth = made(render_target(gfx::PixelFormat::Depth, want.scene, want.scene_samples, "scene-depth"));
        have.scene = want.scene;
        have.scene_samples = want.scene_samples;
    }
    if (want.half_depth != have.half_depth) {
        destroy(t.half_depth);
        t.half_depth = made(render_target(gfx::PixelFormat::Depth, want.half_depth, 1, "scene-half-depth-prepass"));
        have.half_depth = want.half_depth;
    }
    if (want.gtao != have.gtao) {
        destroy(t.gtao_ping);
        destroy(t.gtao_pong);
        t.gtao_ping = made(render_target(gfx::PixelFormat::RGBA8, want.gtao, 1, "gtao-ping"));
        t.gtao_pong = made(render_target(gfx::PixelFormat::RGBA8, want.gtao, 1, "gtao-pong"));
        have.gtao = want.gtao;
    }
    // Level 0 alone decides for the whole chain, so the sizes of the lower levels must depend on
    // nothing else.
    if (want.bloom[0] != have.bloom[0]) {
        for (auto& i : t.bloom_down) destroy(i);
        for (auto& i : t.bloom_up) destroy(i);
        static constexpr const char* kDown[kBloomLevels] = {"bloom-down-m0", "bloom-down-m1", "bloom-down-m2", "bloom-down-m3"};
        static constexpr const char* kUp[kBloomLevels - 1] = {"bloom-up-m0", "bloom-up-m1", "bloom-up-m2"};
        for (size_t k = 0; k < kBloomLevels; ++k) {
            t.bloom_down[k] = made(render_target(hdr_format, want.bloom[k], 1, kDown[k]));
            if (k + 1 < kBloomLevels) t.bloom_up[k] = made(render_target(hdr_format, want.bloom[k], 1, kUp[k]));
        }
        have.bloom = want.bloom;
    }
    if (want.csm_tile != have.csm_tile) {
        destroy(t.csm_atlas);
        // Two square tiles side by side, one per cascade: a tile of 1024 gives an atlas of 2048 x
        // 1024.
        t.csm_atlas = made(render_target(gfx::PixelFormat::Depth, {2 * want.csm_tile, want.csm_tile}, 1, "sun-csm-shadow-atlas"));
        have.csm_tile = want.csm_tile;
    }
    if (want.point_atlas != have.point_atlas) {
        destroy(t.point_atlas);
        if (want.point_atlas != 0) {
            t.point_atlas = made(render_target(gfx::PixelFormat::Depth, {want.point_atlas, want.point_atlas}, 1,
                                               "point-shadow-4slot-atlas"));
            // Tells the caller that shadows kept from earlier frames are gone and must be drawn
            // again. The empty pass clears the new image, whose depth would otherwise be undefined
            // when first sampled.
            t.point_atlas_recreated = true;
            gfx::OffscreenPass p;
            p.depth = t.point_atlas;
            p.action.clear_color = false;
            p.label = "point-shadow-init-clear";
            gfx::begin_pass(p);
            gfx::end_pass();
        }
        // Face width and row height are updated only together with the atlas size, so they must
        // depend on that size alone.
        have.point_atlas = want.point_atlas;
        have.point_face_width = want.point_face_width;
        have.point_row_height = want.point_row_height;
    }
    if (want.sky_occlusion != have.sky_occlusion) {
        destroy(t.sky_occlusion);
        t.sky_occlusion = made(render_target(gfx::PixelFormat::Depth, {want.sky_occlusion, want.sky_occlusion}, 1,
                                             "sky-occlusion-depth"));
        have.sky_occlusion = want.sky_occlusion;
    }
}

// Resetting the whole struct also drops the recorded sizes; if they were kept, the next
// ensure_targets would see no change and leave targets missing.
void RenderPipeline::destroy_targets() {
    RenderTargets& t = targets;
    for (gfx::Image* i : {&t.scene_color, &t.scene_resolve, &t.scene_depth, &t.half_depth, &t.gtao_ping, &t.gtao_pong,
                          &t.csm_atlas, &t.point_atlas, &t.sky_occlusion})
        destroy(*i);
    for (auto& i : t.bloom_down) destroy(i);
    for (auto& i : t.bloom_up) destroy(i);
    t = RenderTargets{};
}

// Does nothing unless init has completed, so a second call has no effect.
void RenderPipeline::shutdown() {
    if (!initialized_) return;
    destroy_targets();
    materials.destroy();
    for (gfx::Image* i : {&caustics, &brdf_lut, &sky_ibl, &dummy_cube, &light_data, &dummy_rgba32f, &blue_noise, &dummy_depth, &dummy_black, &dummy_white, &dummy_flat_normal, &dummy_array})
        destroy(*i);
    for (auto& p : pipelines_) {
        gfx::destroy_pipeline(p);
        p = {};
    }
    for (auto& s : samplers_) {
        gfx::destroy_sampler(s);
        s = {};
    }
    for (gfx::Buffer* b : {&pavers.verts, &pavers.indices, &pavers.instances, &underwater.verts, &underwater.indices,
                           &underwater.instances})
        gfx::destroy_buffer(*b);
    pavers = {};
    underwater = {};
    // A new buffer member must be added to this list by hand, or it is leaked. Handles are cleared
    // because other methods read an id other than 0 as a live buffer.
    for (gfx::Buffer* b : {&dynamic_verts, &proxy_verts, &fx_verts, &fullscreen_tri, &kit_verts, &kit_indices,
                           &kit_instances, &skeleton_verts, &skeleton_indices, &bone_instances, &cave.buffer,
                           &static_arena.buffer, &buildings.buffer, &ocean_islands.buffer, &sea_floor.buffer, &grass_verts, &grass_indices, &grass_instances,
                           &rain_quad, &rain_instances, &piece_verts, &piece_indices, &piece_instances}) {
        gfx::destroy_buffer(*b);
        *b = {};
    }
    // The buffers inside are already freed; this clears count and capacity as well.
    static_arena = buildings = cave = ocean_islands = sea_floor = ArenaMesh{};
    piece_ranges.clear();
    // If the version were kept, the same library would count as uploaded after a new start, and
    // the new vertex buffer would stay empty.
    piece_library_version = 0;
    pieces_ready = false;
    dynamic_capacity = dynamic_store = 0;
    initialized_ = false;
}

}  // namespace tw
