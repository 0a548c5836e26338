// The client's graphics layer: buffers, images, samplers, shaders and
// pipelines live in pools and are reached through small handles whose id
// carries a generation, so a handle kept past its object's destruction finds
// nothing instead of a newer object. Drawing happens inside passes. It runs
// on OpenGL 4.3 core (through libepoxy); GL's conventions (bottom-left
// origin, -1..1 clip depth) are converted in gfx_gl.cpp only: every
// rectangle and read-back here uses a top-left origin. The client builds its
// projections for GL's -1..1 clip depth itself (its 0..1 depth flag is off).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tw::gfx {

// Handles: 0 is "none". Low 16 bits: slot index + 1; high 16 bits: generation.
struct Buffer { uint32_t id = 0; };
struct Image { uint32_t id = 0; };
struct Sampler { uint32_t id = 0; };
struct Shader { uint32_t id = 0; };
struct Pipeline { uint32_t id = 0; };

constexpr int kMaxPoolSlots = 1024;     // per resource kind
constexpr int kMaxUniformSlots = 4;     // uniform blocks, bound at binding = slot
constexpr int kMaxImageSlots = 16;      // texture units
constexpr int kMaxVertexAttrs = 8;
constexpr int kMaxPassSamples = 4;      // the most samples an off-screen target asks for
constexpr int kMaxImageMips = 16;       // mip levels of one image

struct Range {
    const void* ptr = nullptr;
    size_t size = 0;
};

enum class BufferType : uint8_t { Vertex, Index };
enum class Usage : uint8_t { Immutable, Dynamic, Stream };
// Depth is a 32-bit float depth image (a render target, sampled as depth).
enum class PixelFormat : uint8_t { RGBA8, RGBA16F, RGBA32F, Depth };
enum class ImageType : uint8_t { Tex2D, Cube, Array };
enum class Filter : uint8_t { Nearest, Linear };
enum class MipFilter : uint8_t { None, Nearest, Linear };
enum class Wrap : uint8_t { Repeat, ClampToEdge };
enum class CompareFunc : uint8_t { Never, Less, LessEqual, Always };
enum class BlendMode : uint8_t {
    None,
    Alpha,          // straight alpha over the target
    Water,          // rgb = a*src + (1-a)*dst, the target's alpha kept
    Premultiplied,  // rgb = src + (1-a)*dst, the target's alpha kept
};
enum class CullMode : uint8_t { None, Back, Front };
enum class VertexFormat : uint8_t { Float2, Float3, Float4, UByte4N };
enum class IndexType : uint8_t { None, UInt16, UInt32 };
enum class ResourceState : uint8_t { Invalid, Alive };

struct BufferDesc {
    BufferType type = BufferType::Vertex;
    Usage usage = Usage::Immutable;
    size_t size = 0;  // bytes; taken from data when 0
    Range data;       // required for Immutable
    const char* label = nullptr;
};

struct ImageDesc {
    ImageType type = ImageType::Tex2D;
    int width = 0;
    int height = 0;
    int num_slices = 1;     // array layers (a cube always has six faces)
    int num_mipmaps = 1;    // level 0 comes from data and the rest are generated, unless levels are given
    PixelFormat format = PixelFormat::RGBA8;
    bool render_target = false;
    int sample_count = 1;   // above 1 only for a render target that is resolved, never sampled
    Usage usage = Usage::Immutable;  // Stream: replaced whole by update_image
    // Level 0: rows top first, tightly packed, slice after slice (a cube's
    // faces in the order +X, -X, +Y, -Y, +Z, -Z).
    Range data;
    // Every level given (levels[0 .. num_mipmaps-1], each laid out as data,
    // level k being max(1, width >> k) by max(1, height >> k)): nothing is
    // generated and `data` is not read. A level too small refuses the image.
    std::array<Range, kMaxImageMips> levels{};
    const char* label = nullptr;
};

struct SamplerDesc {
    Filter min_filter = Filter::Linear;
    Filter mag_filter = Filter::Linear;
    MipFilter mip_filter = MipFilter::None;
    Wrap wrap_u = Wrap::ClampToEdge;
    Wrap wrap_v = Wrap::ClampToEdge;
    Wrap wrap_w = Wrap::ClampToEdge;
    CompareFunc compare = CompareFunc::Never;  // Never = no comparison; else a depth-comparison sampler
    int max_anisotropy = 1;  // 1 = isotropic; above 1 capped to what the device offers
    const char* label = nullptr;
};

// GLSL 430 core sources; uniform blocks and samplers carry explicit bindings.
struct ShaderDesc {
    const char* vs_source = nullptr;
    const char* fs_source = nullptr;
    const char* label = nullptr;
};

struct VertexAttr {
    bool used = false;
    VertexFormat format = VertexFormat::Float2;
    uint32_t offset = 0;
    uint8_t buffer_index = 0;  // 0: the vertex buffer; 1: the instance buffer (one step per instance)
};

struct PipelineDesc {
    Shader shader;
    uint32_t vertex_stride = 0;
    std::array<VertexAttr, kMaxVertexAttrs> attrs{};  // index = shader location
    uint32_t instance_stride = 0;  // the instance buffer's stride (attributes with buffer_index 1)
    IndexType index_type = IndexType::None;
    bool alpha_blend = false;  // straight alpha over the target (BlendMode::Alpha)
    BlendMode blend = BlendMode::None;
    bool depth_test = false;
    bool depth_write = false;
    CompareFunc depth_compare = CompareFunc::Less;
    bool cull_back = false;    // CullMode::Back
    CullMode cull = CullMode::None;
    bool color_write = true;   // false for depth-only pipelines
    int sample_count = 1;      // the sample count of the targets it draws into
    const char* label = nullptr;
};

struct Bindings {
    Buffer vertex_buffer;
    uint32_t vertex_buffer_offset = 0;  // bytes
    Buffer index_buffer;
    uint32_t index_buffer_offset = 0;   // bytes
    Buffer instance_buffer;
    uint32_t instance_buffer_offset = 0;  // bytes
    std::array<Image, kMaxImageSlots> images{};
    std::array<Sampler, kMaxImageSlots> samplers{};
};

struct PassAction {
    bool clear_color = true;
    float color[4] = {0, 0, 0, 1};
    bool clear_depth = true;
    float depth = 1.0f;  // 0..1 convention
};

// An off-screen pass: a colour target (optionally resolved into a
// single-sampled image at the end of the pass) and/or a depth target. A
// colour or depth that is not cleared is loaded.
struct OffscreenPass {
    Image color;
    Image resolve;
    Image depth;
    PassAction action;
    const char* label = nullptr;
};

struct Desc {
    bool debug_labels = false;
};

// A uniform block as the linked program lays it out (std140).
struct UniformBlockLayout {
    bool found = false;
    int size = 0;
};

bool setup(const Desc& desc);
void shutdown();
bool is_valid();
// GL_RENDERER of the context ("" before setup).
std::string renderer_name();
// True when GL_RENDERER names a renderer that draws on the CPU (llvmpipe,
// softpipe, swrast and their like).
bool is_software_renderer(const std::string& gl_renderer);
// GL_VENDOR of the context ("" before setup).
std::string vendor_name();

Buffer make_buffer(const BufferDesc& desc);
Image make_image(const ImageDesc& desc);
// A 2-D colour image over a texture made by someone else (a headset
// runtime's swapchain image): usable as a render target and sampled like any
// image; destroy_image forgets it without deleting the texture. An empty
// image for texture 0, a size outside 1..16384 or no device.
inline constexpr int kMaxImageSide = 16384;
Image wrap_gl_texture(uint32_t gl_texture, int width, int height, PixelFormat format, const char* label);
Sampler make_sampler(const SamplerDesc& desc);
Shader make_shader(const ShaderDesc& desc);  // a failed compile returns a handle in state Invalid
Pipeline make_pipeline(const PipelineDesc& desc);

void destroy_buffer(Buffer b);
void destroy_image(Image i);
void destroy_sampler(Sampler s);
void destroy_shader(Shader s);
void destroy_pipeline(Pipeline p);

// The bytes of the live buffers' and images' stores as made (a software
// renderer holds them in the process's own memory).
struct StoreBytes {
    size_t buffers = 0;
    size_t images = 0;
};
StoreBytes live_store_bytes();

ResourceState query_buffer_state(Buffer b);
ResourceState query_image_state(Image i);
ResourceState query_shader_state(Shader s);
ResourceState query_pipeline_state(Pipeline p);
size_t query_buffer_size(Buffer b);

// Reads `size` bytes from the start of a buffer's store into `out`; a read
// past the store, or of no buffer, is refused (false, nothing written).
bool read_buffer(Buffer b, void* out, size_t size);

// Replaces the contents of a Dynamic or Stream buffer from its start; data
// larger than the buffer is refused (false).
bool update_buffer(Buffer b, const Range& data);
// How a write replaces a buffer's contents: Orphan gives large writes a
// fresh store (as update_buffer); InPlace writes into the current store, for
// a buffer the caller knows no queued draw still reads (one of a ring used
// in turn), so a driver that clears fresh stores is spared that work.
enum class UpdateMode : uint8_t { Orphan, InPlace };
// Replaces the contents of a Dynamic or Stream buffer from its start with
// `count` parts laid end to end, each written straight from its own memory;
// parts whose total exceeds the buffer, or a null part list with a count,
// are refused (false) and nothing is written.
bool update_buffer_parts(Buffer b, const Range* parts, size_t count, UpdateMode mode);
// Replaces level 0 of a Stream image; data of another size is refused.
bool update_image(Image i, const Range& data);

// The block's size and a member's byte offset in a linked shader (-1 when
// the program has no such block or member).
UniformBlockLayout query_uniform_block(Shader s, const char* block);
int query_uniform_offset(Shader s, const char* member);

// Device limits and capabilities.
int max_image_size();
int max_samples(PixelFormat f);  // the most samples a render target of f may have
bool format_filter_render_blend(PixelFormat f);

// Reads and clears every pending GL error: true when there was one (its
// name in `what` when given).
bool drain_errors(const char** what = nullptr);

// Off-screen passes (top-left origin for viewports inside them, as for the
// window).
void begin_pass(const OffscreenPass& pass);

// Passes on the window's framebuffer (width and height in pixels).
void begin_default_pass(const PassAction& action, int width, int height);
void apply_viewport(int x, int y, int width, int height);       // top-left origin
void apply_scissor_rect(int x, int y, int width, int height);   // top-left origin
void apply_pipeline(Pipeline p);
void apply_bindings(const Bindings& b);
void apply_uniforms(int slot, const Range& data);
void draw(int base_element, int num_elements, int num_instances);
void end_pass();
void commit();

// Reads the current framebuffer's colour as RGBA8, rows top first. The
// default framebuffer is read from the back buffer before the swap.
bool read_pixels_rgba8(int width, int height, std::vector<uint8_t>& out);

// Per-frame counters, reset by commit.
struct FrameStats {
    uint32_t draws = 0;
    uint32_t pipelines = 0;
    uint32_t bindings = 0;
    uint32_t uniform_updates = 0;
    uint32_t passes = 0;
    // Wall time spent in the driver's buffer and image writes (the copies
    // into its storage), so that its time can be told from the caller's.
    double write_ms = 0.0;
};
FrameStats frame_stats();

// The generation handle arithmetic, for tests.
uint32_t make_id_for_test(int slot, uint16_t generation);

}  // namespace tw::gfx
