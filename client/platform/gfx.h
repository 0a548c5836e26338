// The client's graphics layer: buffers, images, samplers, shaders and
// pipelines live in pools and are reached through small handles whose id
// carries a generation, so a handle kept past its object's destruction finds
// nothing instead of a newer object. Drawing happens inside passes. It runs
// on OpenGL 4.3 core (through libepoxy); GL's conventions (bottom-left
// origin, -1..1 clip depth) are converted in gfx_gl.cpp only: every
// rectangle and read-back here uses a top-left origin, and projections are
// built for a 0..1 clip depth and converted by gl_clip_from_zero_to_one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
constexpr int kMaxImageSlots = 8;       // texture units
constexpr int kMaxVertexAttrs = 8;

struct Range {
    const void* ptr = nullptr;
    size_t size = 0;
};

enum class BufferType : uint8_t { Vertex, Index };
enum class Usage : uint8_t { Immutable, Dynamic, Stream };
enum class PixelFormat : uint8_t { RGBA8 };
enum class Filter : uint8_t { Nearest, Linear };
enum class Wrap : uint8_t { Repeat, ClampToEdge };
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
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::RGBA8;
    Range data;  // rows top first, tightly packed
    const char* label = nullptr;
};

struct SamplerDesc {
    Filter min_filter = Filter::Linear;
    Filter mag_filter = Filter::Linear;
    Wrap wrap_u = Wrap::ClampToEdge;
    Wrap wrap_v = Wrap::ClampToEdge;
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
};

struct PipelineDesc {
    Shader shader;
    uint32_t vertex_stride = 0;
    std::array<VertexAttr, kMaxVertexAttrs> attrs{};  // index = shader location
    IndexType index_type = IndexType::None;
    bool alpha_blend = false;  // straight alpha over the target
    bool depth_test = false;
    bool depth_write = false;
    bool cull_back = false;
    const char* label = nullptr;
};

struct Bindings {
    Buffer vertex_buffer;
    uint32_t vertex_buffer_offset = 0;  // bytes
    Buffer index_buffer;
    uint32_t index_buffer_offset = 0;   // bytes
    std::array<Image, kMaxImageSlots> images{};
    std::array<Sampler, kMaxImageSlots> samplers{};
};

struct PassAction {
    bool clear_color = true;
    float color[4] = {0, 0, 0, 1};
    bool clear_depth = true;
    float depth = 1.0f;  // 0..1 convention
};

struct Desc {
    bool debug_labels = false;
};

bool setup(const Desc& desc);
void shutdown();
bool is_valid();

Buffer make_buffer(const BufferDesc& desc);
Image make_image(const ImageDesc& desc);
Sampler make_sampler(const SamplerDesc& desc);
Shader make_shader(const ShaderDesc& desc);  // a failed compile returns a handle in state Invalid
Pipeline make_pipeline(const PipelineDesc& desc);

void destroy_buffer(Buffer b);
void destroy_image(Image i);
void destroy_sampler(Sampler s);
void destroy_shader(Shader s);
void destroy_pipeline(Pipeline p);

ResourceState query_buffer_state(Buffer b);
ResourceState query_image_state(Image i);
ResourceState query_shader_state(Shader s);
ResourceState query_pipeline_state(Pipeline p);
size_t query_buffer_size(Buffer b);

// Replaces the contents of a Dynamic or Stream buffer from its start; data
// larger than the buffer is refused (false).
bool update_buffer(Buffer b, const Range& data);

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

// A column-major 4x4 projection built for clip depth 0..1 (the convention the
// client's projections use), rewritten for GL's -1..1 clip depth.
std::array<float, 16> gl_clip_from_zero_to_one(const std::array<float, 16>& m);

// Per-frame counters, reset by commit.
struct FrameStats {
    uint32_t draws = 0;
    uint32_t pipelines = 0;
    uint32_t bindings = 0;
    uint32_t uniform_updates = 0;
};
FrameStats frame_stats();

// The generation handle arithmetic, for tests.
uint32_t make_id_for_test(int slot, uint16_t generation);

}  // namespace tw::gfx
