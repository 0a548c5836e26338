// The graphics layer over OpenGL 4.3 core (see gfx.h).
#include "client/platform/gfx.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace tw::gfx {
namespace {

// The pool records below hold the GL name and the facts needed to check later calls without asking
// the driver. Handles given to callers are ids into the pools, not GL names.
struct BufferObj {
    GLuint gl = 0;
    // Kept for the record; uploads go through GL_ARRAY_BUFFER whatever the buffer's type, and
    // apply_bindings binds an index buffer to the element target itself.
    GLenum target = GL_ARRAY_BUFFER;
    Usage usage = Usage::Immutable;
    size_t size = 0;
};
struct ImageObj {
    GLuint gl = 0;
    GLenum target = GL_TEXTURE_2D;
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::RGBA8;
    Usage usage = Usage::Immutable;
    // Decides who deletes: destroy_image leaves a borrowed texture alone, and live_store_bytes
    // leaves it out of its sum.
    bool borrowed = false;  // the texture belongs to someone else (wrap_gl_texture)
    size_t bytes = 0;       // the store as made: every level and slice, and sample
};
// A framebuffer object for one combination of attachments (by handle id).
struct FramebufferObj {
    // Ids rather than GL names, so the generation is part of the key: an image made later in the
    // same slot has another id and cannot match an old entry. 0 means no such attachment.
    uint32_t color = 0, depth = 0;
    GLuint gl = 0;
};
// What GL needs to allocate a texture (the sized internal format) and to read the caller's pixels
// (format and type). The two may differ in width.
struct FormatInfo {
    GLenum internal, format, type;
    size_t bytes_per_pixel;  // of the data given at creation or update
};
FormatInfo format_info(PixelFormat f) {
    switch (f) {
        case PixelFormat::RGBA8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
        // Pixels arrive as four 32-bit floats, 16 bytes, and the driver converts them to half
        // floats on upload. Size checks use the 16, so callers must not pass packed half floats.
        case PixelFormat::RGBA16F: return {GL_RGBA16F, GL_RGBA, GL_FLOAT, 16};
        case PixelFormat::RGBA32F: return {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16};
        case PixelFormat::Depth: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4};
    }
    // Reached for a value outside the enumeration; the switch covers the named ones.
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
}
struct SamplerObj {
    GLuint gl = 0;
};
// A program that failed to compile or link still takes a pool slot with ok false, so its handle
// reads as Invalid and must still be destroyed to free the slot.
struct ShaderObj {
    GLuint program = 0;
    bool ok = false;
};
struct PipelineObj {
    PipelineDesc desc;
};

// A fixed pool: slot i holds an object and the generation of its current
// occupant. A handle matches only while its generation is the slot's.
template <typename T>
struct Pool {
    struct Slot {
        // 0 until the slot is first used, and skipped when the counter wraps, so no issued handle
        // carries generation 0.
        uint16_t generation = 0;
        bool alive = false;
        T obj{};
    };
    std::vector<Slot> slots;

    // Takes the lowest free slot and returns its new handle, or 0 when all kMaxPoolSlots are
    // taken; callers then delete the GL object they just made. Freed slots are reused at once,
    // which is why the generation has to change here.
    uint32_t alloc(const T& obj) {
        // Sized once and not grown afterwards, so pointers from get() stay valid while the pool
        // lives; g.pipeline relies on this.
        if (slots.empty()) slots.resize(kMaxPoolSlots);
        for (size_t i = 0; i < slots.size(); ++i) {
            if (!slots[i].alive) {
                slots[i].alive = true;
                slots[i].generation = static_cast<uint16_t>(slots[i].generation + 1);
                // After 65535 the counter wraps to 0 and is moved on to 1.
                if (slots[i].generation == 0) slots[i].generation = 1;
                slots[i].obj = obj;
                return make_id_for_test(static_cast<int>(i), slots[i].generation);
            }
        }
        return 0;
    }
    // The one check of a handle, used by each lookup. Id 0x00020005 means slot 4 (5 - 1) in
    // generation 2; it finds nothing if that slot is free or has moved on to generation 3. Id 0
    // and an id on a still empty pool give null too.
    T* get(uint32_t id) {
        const uint32_t index = id & 0xFFFFu;
        if (index == 0 || index > slots.size()) return nullptr;
        Slot& s = slots[index - 1];
        if (!s.alive || s.generation != (id >> 16)) return nullptr;
        return &s.obj;
    }
    // Marks the slot free and leaves the record in place. GL objects are not touched, so the
    // caller deletes them first, while get() still finds them. A stale id does nothing.
    void release(uint32_t id) {
        if (get(id) != nullptr) slots[(id & 0xFFFFu) - 1].alive = false;
    }
};

// The layer's whole state. There is no locking, so calls belong on the thread that holds the GL
// context.
struct GfxState {
    bool valid = false;
    Pool<BufferObj> buffers;
    Pool<ImageObj> images;
    Pool<SamplerObj> samplers;
    Pool<ShaderObj> shaders;
    Pool<PipelineObj> pipelines;
    GLuint vao = 0;
    std::array<GLuint, kMaxUniformSlots> ubos{};
    // Bytes allocated for each uniform buffer so far; apply_uniforms reallocates only when a block
    // outgrows this.
    std::array<size_t, kMaxUniformSlots> ubo_sizes{};
    // The pipeline in force, pointing into its pool slot, or null. Null turns apply_bindings and
    // draw into no-ops, which is how a failed pipeline or an absent target suppresses drawing.
    PipelineObj* pipeline = nullptr;
    // Set by apply_bindings and read by draw; 0 selects a draw without indices.
    GLenum index_gl_type = 0;
    uint32_t index_offset = 0;
    uint32_t index_size = 0;
    // Set when a pass begins; viewport and scissor calls read it, so they have to come after that.
    int pass_height = 0;  // the framebuffer height, for origin conversion
    std::vector<FramebufferObj> framebuffers;
    // Held as ids, so an image destroyed before the pass ends is noticed in end_pass and the
    // resolve is skipped.
    uint32_t pass_resolve_src = 0, pass_resolve_dst = 0;  // image ids resolved at the end of the pass
    int pass_width = 0;
    bool pass_drawable = true;  // false inside an off-screen pass whose target is absent
    FrameStats stats;
};

GfxState g;

// Adds the wall time of the driver's writes in its scope to the frame's count.
struct DriverWriteClock {
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    // The time is added on scope exit, so a write function declares the clock after its checks and
    // refused calls are not counted. It measures the time spent in the calls on the CPU, not when
    // the GPU finishes.
    ~DriverWriteClock() {
        g.stats.write_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
};

GLenum gl_usage(Usage u) {
    switch (u) {
        case Usage::Immutable: return GL_STATIC_DRAW;
        case Usage::Dynamic: return GL_DYNAMIC_DRAW;
        case Usage::Stream: return GL_STREAM_DRAW;
    }
    return GL_STATIC_DRAW;
}

GLenum gl_compare(CompareFunc c) {
    switch (c) {
        case CompareFunc::Never: return GL_NEVER;
        case CompareFunc::Less: return GL_LESS;
        case CompareFunc::LessEqual: return GL_LEQUAL;
        case CompareFunc::Always: return GL_ALWAYS;
    }
    return GL_LESS;
}

// Drops every framebuffer object that uses the image.
void forget_framebuffers_of(uint32_t image_id) {
    // Swap-and-pop: the last entry moves into the hole, so the index stays put after a removal in
    // order to examine the moved entry as well.
    auto& fbs = g.framebuffers;
    for (size_t i = 0; i < fbs.size();) {
        if (fbs[i].color == image_id || fbs[i].depth == image_id) {
            glDeleteFramebuffers(1, &fbs[i].gl);
            fbs[i] = fbs.back();
            fbs.pop_back();
        } else {
            ++i;
        }
    }
}

// The framebuffer object of a colour and depth image pair, made on first use.
GLuint framebuffer_for(uint32_t color_id, uint32_t depth_id) {
    // Cached pairs are found by linear search. A hit does not bind anything, while a miss leaves
    // the new object bound, so callers bind explicitly afterwards in both cases.
    for (const FramebufferObj& f : g.framebuffers)
        if (f.color == color_id && f.depth == depth_id) return f.gl;
    const ImageObj* c = g.images.get(color_id);
    const ImageObj* d = g.images.get(depth_id);
    // Neither id names a live image: 0 tells the caller there is no target. 0 is also GL's name
    // for the window's framebuffer, so callers test for it before binding.
    if (c == nullptr && d == nullptr) return 0;
    FramebufferObj f{color_id, depth_id, 0};
    glGenFramebuffers(1, &f.gl);
    glBindFramebuffer(GL_FRAMEBUFFER, f.gl);
    if (c != nullptr) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, c->target, c->gl, 0);
    if (d != nullptr) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, d->target, d->gl, 0);
    // A depth-only target has no colour attachment, so drawing to and reading from colour are
    // switched off for it.
    const GLenum buf = c != nullptr ? GL_COLOR_ATTACHMENT0 : GL_NONE;
    glDrawBuffers(1, &buf);
    glReadBuffer(buf);
    // A failed pair is deleted and not cached, so each later use tries again and prints the
    // message again.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "[gfx] an off-screen target is incomplete\n");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &f.gl);
        return 0;
    }
    g.framebuffers.push_back(f);
    return f.gl;
}

void label(GLenum kind, GLuint name, const char* text) {
    // Length -1 means the text is null-terminated. Call this once the object has been bound or
    // configured: a freshly generated name is not yet an object that GL can label.
    if (text != nullptr && epoxy_gl_version() >= 43) glObjectLabel(kind, name, -1, text);
}

// Returns the shader's GL name, or 0 after printing the log, of which at most 1023 characters are
// kept. The caller owns the result.
GLuint compile(GLenum stage, const char* src, const char* name) {
    const GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "[gfx] shader '%s' failed to compile: %s\n", name ? name : "?", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

uint32_t make_id_for_test(int slot, uint16_t generation) {
    // The + 1 keeps slot 0 from producing id 0, which means none: slot 0 in generation 1 gives
    // 0x00010001. Pool::get reverses this.
    return (static_cast<uint32_t>(generation) << 16) | static_cast<uint32_t>(slot + 1);
}

// Needs a current GL context. On failure the state stays empty and not valid, so the make
// functions return empty handles.
bool setup(const Desc&) {
    g = GfxState{};
    // epoxy reports the version as ten times major plus minor: a 4.1 context gives 41 and is
    // refused, and the division and remainder print it as 4.1.
    if (epoxy_gl_version() < 43) {
        std::fprintf(stderr, "[gfx] OpenGL 4.3 is required; the context offers %d.%d\n", epoxy_gl_version() / 10,
                     epoxy_gl_version() % 10);
        return false;
    }
    // Core profile draws need a vertex array object bound. One serves all pipelines, with
    // apply_bindings rewriting its attributes each time.
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    // Names only; each buffer gets its storage at its first apply_uniforms.
    glGenBuffers(kMaxUniformSlots, g.ubos.data());
    g.valid = true;
    return true;
}

bool is_valid() { return g.valid; }

namespace {

std::string gl_string(GLenum what) {
    // glGetString needs a context, so before setup the answer is an empty string. A null from the
    // driver becomes empty too.
    if (!g.valid) return {};
    const GLubyte* name = glGetString(what);
    return name != nullptr ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}

}  // namespace

std::string renderer_name() { return gl_string(GL_RENDERER); }

namespace {
// Words of GL_RENDERER (lower case) that name a renderer drawing on the CPU.
constexpr const char* kSoftwareRendererWords[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                                 "swiftshader", "lavapipe", "basic render driver",
                                                 "apple software renderer"};
}  // namespace

bool is_software_renderer(const std::string& gl_renderer) {
    std::string lower = gl_renderer;
    // The cast matters: tolower on a negative char, as bytes above 127 are where char is signed,
    // is undefined.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const char* word : kSoftwareRendererWords) {
        // A substring match, since drivers add details around the name. An empty name matches no
        // word and counts as hardware.
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}
std::string vendor_name() { return gl_string(GL_VENDOR); }

void shutdown() {
    // Makes a second call, or one after a failed setup, harmless. The context must still be
    // current for the deletions that follow.
    if (!g.valid) return;
    for (auto& s : g.buffers.slots) if (s.alive) glDeleteBuffers(1, &s.obj.gl);
    for (auto& s : g.images.slots) if (s.alive) glDeleteTextures(1, &s.obj.gl);
    for (auto& s : g.samplers.slots) if (s.alive) glDeleteSamplers(1, &s.obj.gl);
    for (auto& s : g.shaders.slots) if (s.alive && s.obj.program) glDeleteProgram(s.obj.program);
    for (auto& f : g.framebuffers) glDeleteFramebuffers(1, &f.gl);
    glDeleteBuffers(kMaxUniformSlots, g.ubos.data());
    glDeleteVertexArrays(1, &g.vao);
    // Emptied last, because the loops above read the GL names from it; the pools end up without
    // slots, so handles find nothing.
    g = GfxState{};
}

Buffer make_buffer(const BufferDesc& d) {
    const size_t size = d.size != 0 ? d.size : d.data.size;
    // An Immutable buffer can't be written later, so it has to bring its data. A Dynamic or Stream
    // one may start without, and its contents are then undefined until the first update.
    if (!g.valid || size == 0 || (d.usage == Usage::Immutable && d.data.ptr == nullptr)) return {};
    BufferObj b;
    b.target = d.type == BufferType::Index ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    b.usage = d.usage;
    b.size = size;
    glGenBuffers(1, &b.gl);
    glBindBuffer(GL_ARRAY_BUFFER, b.gl);  // the VAO's element binding stays untouched
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), d.data.ptr, gl_usage(d.usage));
    label(GL_BUFFER, b.gl, d.label);
    const uint32_t id = g.buffers.alloc(b);
    // The pool is full: the GL buffer would otherwise have no owner. The caller gets the empty
    // handle.
    if (id == 0) glDeleteBuffers(1, &b.gl);
    return Buffer{id};
}

namespace {

// The first level's pointer decides the mode; make_image then insists on the remaining ones.
bool levels_given(const ImageDesc& d) { return d.levels[0].ptr != nullptr; }

// Bytes of level k, all slices.
size_t level_bytes(const ImageDesc& d, int k, int slices, size_t bytes_per_pixel) {
    // Each side halves per level and stops at 1. A 256 by 16 RGBA8 image at level 5 is 8 by 1 (16
    // >> 5 is 0, raised to 1), so 32 bytes per slice.
    const size_t w = static_cast<size_t>(std::max(1, d.width >> k)), h = static_cast<size_t>(std::max(1, d.height >> k));
    return w * h * bytes_per_pixel * static_cast<size_t>(slices);
}

// Level k's pixels into the bound texture (every slice or face).
void upload_level(GLenum target, int k, int width, int height, int slices, const FormatInfo& fi, const void* ptr) {
    // Must round as level_bytes does, since that function's result is what the caller's data was
    // checked against.
    const int w = std::max(1, width >> k), h = std::max(1, height >> k);
    if (target == GL_TEXTURE_2D_ARRAY) {
        glTexSubImage3D(target, k, 0, 0, 0, w, h, slices, fi.format, fi.type, ptr);
    } else if (target == GL_TEXTURE_CUBE_MAP) {
        // GL takes a cube's faces one at a time. Their targets are consecutive from +X, so face f
        // starts f times the face size into the data; 64 by 64 RGBA8 puts -X at byte 16384.
        const size_t face = static_cast<size_t>(w) * static_cast<size_t>(h) * fi.bytes_per_pixel;
        for (int f = 0; f < 6; ++f)
            glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, k, 0, 0, w, h, fi.format, fi.type,
                            static_cast<const uint8_t*>(ptr) + face * static_cast<size_t>(f));
    } else {
        glTexSubImage2D(target, k, 0, 0, w, h, fi.format, fi.type, ptr);
    }
}

}  // namespace

Image make_image(const ImageDesc& d) {
    if (!g.valid || d.width <= 0 || d.height <= 0 || d.width > kMaxImageSide || d.height > kMaxImageSide) return {};
    // A cube has six slices whatever num_slices says, and a count of 0 or less is treated as one.
    const int slices = d.type == ImageType::Cube ? 6 : std::max(d.num_slices, 1);
    const int mips = std::clamp(d.num_mipmaps, 1, kMaxImageMips);
    const FormatInfo fi = format_info(d.format);
    if (d.type == ImageType::Cube && d.width != d.height) return {};
    const bool given = levels_given(d);
    // Sizes are checked before any GL object exists, so a refusal has nothing to undo and uploads
    // don't read past the caller's memory. Data longer than needed is accepted.
    if (given) {
        for (int k = 0; k < mips; ++k)
            if (d.levels[static_cast<size_t>(k)].ptr == nullptr ||
                d.levels[static_cast<size_t>(k)].size < level_bytes(d, k, slices, fi.bytes_per_pixel))
                return {};
    } else if (d.data.ptr != nullptr && d.data.size < level_bytes(d, 0, slices, fi.bytes_per_pixel)) {
        return {};
    }
    // A sample count on an image that is not a render target is ignored. Multisample textures
    // cannot be filled from memory, so given levels are refused below.
    const bool msaa = d.render_target && d.sample_count > 1;
    if (msaa && given) return {};
    ImageObj im;
    for (int k = 0; k < mips; ++k) im.bytes += level_bytes(d, k, slices, fi.bytes_per_pixel);
    // The same cap as at the allocation below: a request for 8 samples is made, and counted, as 4.
    if (msaa) im.bytes *= static_cast<size_t>(std::min(d.sample_count, kMaxPassSamples));
    im.width = d.width;
    im.height = d.height;
    im.format = d.format;
    im.usage = d.usage;
    im.target = msaa ? GL_TEXTURE_2D_MULTISAMPLE
                     : d.type == ImageType::Cube ? GL_TEXTURE_CUBE_MAP
                     : d.type == ImageType::Array ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    glGenTextures(1, &im.gl);
    glBindTexture(im.target, im.gl);
    // The alignment is state of the whole context that other code may change, so it is set before
    // each upload; 1 means no padding between rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Our rows run top first; texture row 0 is then the image's top row, and
    // texture coordinates run with v = 0 at the top, as every UV we make does.
    // (A render target's row 0 is the bottom one, GL's way.)
    if (msaa) {
        // A multisample texture has a single level and no filtering state, so the mipmap and
        // parameter steps are left to the other branch.
        glTexStorage2DMultisample(im.target, std::min(d.sample_count, kMaxPassSamples), fi.internal, d.width, d.height,
                                  GL_TRUE);
    } else {
        if (im.target == GL_TEXTURE_2D_ARRAY)
            glTexStorage3D(im.target, mips, fi.internal, d.width, d.height, slices);
        else
            glTexStorage2D(im.target, mips, fi.internal, d.width, d.height);
        // The storage is fixed in size from here on, so levels are filled in place. With neither
        // levels nor data, as for most render targets, the contents start undefined.
        if (given) {
            for (int k = 0; k < mips; ++k)
                upload_level(im.target, k, d.width, d.height, slices, fi, d.levels[static_cast<size_t>(k)].ptr);
        } else if (d.data.ptr != nullptr) {
            upload_level(im.target, 0, d.width, d.height, slices, fi, d.data.ptr);
        }
        // Keeps sampling to the levels that were allocated: with 1 level the maximum is 0.
        glTexParameteri(im.target, GL_TEXTURE_MAX_LEVEL, mips - 1);
        // Needs level 0 filled first. Given levels are kept as they are, and an image without data
        // has nothing to derive the others from.
        if (mips > 1 && !given && d.data.ptr != nullptr) glGenerateMipmap(im.target);
    }
    label(GL_TEXTURE, im.gl, d.label);
    const uint32_t id = g.images.alloc(im);
    if (id == 0) glDeleteTextures(1, &im.gl);
    return Image{id};
}

// Usage stays Immutable by default, so update_image refuses the texture, and the target is taken
// to be GL_TEXTURE_2D. With a full pool the handle is empty and the texture is untouched.
Image wrap_gl_texture(uint32_t gl_texture, int width, int height, PixelFormat format, const char* name) {
    if (!g.valid || gl_texture == 0 || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return {};
    ImageObj im;
    im.gl = gl_texture;
    im.width = width;
    im.height = height;
    im.format = format;
    im.borrowed = true;
    label(GL_TEXTURE, im.gl, name);
    return Image{g.images.alloc(im)};
}

bool update_image(Image i, const Range& data) {
    ImageObj* o = g.images.get(i.id);
    // Multisample, cube and array images fail the target test, so only plain 2-D ones that are not
    // Immutable pass.
    if (o == nullptr || o->usage == Usage::Immutable || o->target != GL_TEXTURE_2D || data.ptr == nullptr) return false;
    const FormatInfo fi = format_info(o->format);
    // The size must match exactly, as the whole level is replaced: 64 by 64 RGBA8 takes 16384
    // bytes, no more and no less. Further mip levels are not regenerated.
    if (data.size != static_cast<size_t>(o->width) * static_cast<size_t>(o->height) * fi.bytes_per_pixel) return false;
    const DriverWriteClock clock;
    glBindTexture(GL_TEXTURE_2D, o->gl);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, o->width, o->height, fi.format, fi.type, data.ptr);
    return true;
}

Sampler make_sampler(const SamplerDesc& d) {
    if (!g.valid) return {};
    SamplerObj s;
    glGenSamplers(1, &s.gl);
    const auto filt = [](Filter f) { return f == Filter::Nearest ? GL_NEAREST : GL_LINEAR; };
    const auto wrap = [](Wrap w) { return w == Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE; };
    GLenum min = filt(d.min_filter);
    // GL folds the filter within a level and the one between levels into a single value, so the
    // four combinations are spelled out. With MipFilter::None the plain filter stays and just the
    // base level is sampled.
    if (d.mip_filter == MipFilter::Nearest)
        min = d.min_filter == Filter::Nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
    else if (d.mip_filter == MipFilter::Linear)
        min = d.min_filter == Filter::Nearest ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
    glSamplerParameteri(s.gl, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
    glSamplerParameteri(s.gl, GL_TEXTURE_MAG_FILTER, filt(d.mag_filter));
    glSamplerParameteri(s.gl, GL_TEXTURE_WRAP_S, wrap(d.wrap_u));
    glSamplerParameteri(s.gl, GL_TEXTURE_WRAP_T, wrap(d.wrap_v));
    glSamplerParameteri(s.gl, GL_TEXTURE_WRAP_R, wrap(d.wrap_w));
    // Anisotropy is queried as an extension because it is not part of core 4.3; without it the
    // request is dropped. A request for 16 on a device offering 8 sets 8.
    if (d.max_anisotropy > 1 && (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                                 epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))) {
        GLfloat most = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        glSamplerParameterf(s.gl, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(static_cast<GLfloat>(d.max_anisotropy), most));
    }
    if (d.compare != CompareFunc::Never) {
        // Texture reads through this sampler then return the result of comparing a reference value
        // with the stored depth, so the shader needs a shadow sampler type.
        glSamplerParameteri(s.gl, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(s.gl, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(gl_compare(d.compare)));
    }
    label(GL_SAMPLER, s.gl, d.label);
    const uint32_t id = g.samplers.alloc(s);
    if (id == 0) glDeleteSamplers(1, &s.gl);
    return Sampler{id};
}

Shader make_shader(const ShaderDesc& d) {
    if (!g.valid || d.vs_source == nullptr || d.fs_source == nullptr) return {};
    ShaderObj sh;
    const GLuint vs = compile(GL_VERTEX_SHADER, d.vs_source, d.label);
    // Compiled even if the vertex stage failed, so that one run prints the errors of both stages.
    const GLuint fs = compile(GL_FRAGMENT_SHADER, d.fs_source, d.label);
    if (vs != 0 && fs != 0) {
        sh.program = glCreateProgram();
        glAttachShader(sh.program, vs);
        glAttachShader(sh.program, fs);
        glLinkProgram(sh.program);
        GLint ok = 0;
        glGetProgramiv(sh.program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetProgramInfoLog(sh.program, sizeof log, nullptr, log);
            std::fprintf(stderr, "[gfx] shader '%s' failed to link: %s\n", d.label ? d.label : "?", log);
            glDeleteProgram(sh.program);
            sh.program = 0;
        } else {
            sh.ok = true;
            label(GL_PROGRAM, sh.program, d.label);
        }
    }
    // The linked program keeps what it needs: a shader still attached is merely marked and goes
    // away with the program.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return Shader{g.shaders.alloc(sh)};
}

Pipeline make_pipeline(const PipelineDesc& d) {
    // The shader must have linked already. The pipeline stores its handle, not the program, so
    // apply_pipeline checks again in case the shader was destroyed since.
    if (!g.valid || query_shader_state(d.shader) != ResourceState::Alive || d.vertex_stride == 0) return {};
    PipelineObj p;
    // No GL object is made: the description is copied and turned into GL state at each apply.
    p.desc = d;
    return Pipeline{g.pipelines.alloc(p)};
}

StoreBytes live_store_bytes() {
    StoreBytes out;
    for (const auto& sl : g.buffers.slots)
        if (sl.alive) out.buffers += sl.obj.size;
    for (const auto& sl : g.images.slots)
        if (sl.alive && !sl.obj.borrowed) out.images += sl.obj.bytes;
    return out;
}

void destroy_buffer(Buffer b) {
    if (BufferObj* o = g.buffers.get(b.id)) glDeleteBuffers(1, &o->gl);
    g.buffers.release(b.id);
}
void destroy_image(Image i) {
    if (ImageObj* o = g.images.get(i.id)) {
        // Has to happen while the id is still valid: cached framebuffers hold this texture as an
        // attachment and would otherwise outlive it in the list.
        forget_framebuffers_of(i.id);
        if (!o->borrowed) glDeleteTextures(1, &o->gl);
    }
    g.images.release(i.id);
}
void destroy_sampler(Sampler s) {
    if (SamplerObj* o = g.samplers.get(s.id)) glDeleteSamplers(1, &o->gl);
    g.samplers.release(s.id);
}
void destroy_shader(Shader s) {
    if (ShaderObj* o = g.shaders.get(s.id); o && o->program) glDeleteProgram(o->program);
    g.shaders.release(s.id);
}
void destroy_pipeline(Pipeline p) {
    // Compared before the release, since get() finds nothing afterwards. Without the reset, draw
    // would go on using a freed slot.
    if (g.pipeline == g.pipelines.get(p.id)) g.pipeline = nullptr;
    g.pipelines.release(p.id);
}

ResourceState query_buffer_state(Buffer b) { return g.buffers.get(b.id) ? ResourceState::Alive : ResourceState::Invalid; }
ResourceState query_image_state(Image i) { return g.images.get(i.id) ? ResourceState::Alive : ResourceState::Invalid; }
ResourceState query_shader_state(Shader s) {
    const ShaderObj* o = g.shaders.get(s.id);
    // A live handle is not enough: a program that failed to build is in the pool too and reports
    // Invalid here.
    return o && o->ok ? ResourceState::Alive : ResourceState::Invalid;
}
ResourceState query_pipeline_state(Pipeline p) { return g.pipelines.get(p.id) ? ResourceState::Alive : ResourceState::Invalid; }
size_t query_buffer_size(Buffer b) {
    const BufferObj* o = g.buffers.get(b.id);
    return o ? o->size : 0;
}

// A write of at least 1/kOrphanShare of a buffer gets a fresh store.
constexpr size_t kOrphanShare = 4;

bool read_buffer(Buffer b, void* out, size_t size) {
    BufferObj* o = g.buffers.get(b.id);
    if (o == nullptr || size > o->size || (out == nullptr && size != 0)) return false;
    // Checked after the handle, so a zero-byte read succeeds for a live buffer alone.
    if (size == 0) return true;
    glBindBuffer(GL_ARRAY_BUFFER, o->gl);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(size), out);
    return true;
}

bool update_buffer(Buffer b, const Range& data) {
    BufferObj* o = g.buffers.get(b.id);
    if (o == nullptr || o->usage == Usage::Immutable || data.size > o->size) return false;
    const DriverWriteClock clock;
    glBindBuffer(GL_ARRAY_BUFFER, o->gl);
    // Orphan the old store so a draw still reading it never stalls us, but
    // only for writes of a good part of it: a fresh store of a large buffer
    // (the 80 MB dynamic vertex buffer) costs more than the small write, and
    // software drivers zero it every time.
    if (data.size >= o->size / kOrphanShare)
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(o->size), nullptr, gl_usage(o->usage));
    // Bytes past the written part keep their old values when the store was kept, but are undefined
    // after a fresh store. Draws should therefore read no further than the last update wrote.
    if (data.size > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.size), data.ptr);
    return true;
}

bool update_buffer_parts(Buffer b, const Range* parts, size_t count, UpdateMode mode) {
    BufferObj* o = g.buffers.get(b.id);
    if (o == nullptr || o->usage == Usage::Immutable || (parts == nullptr && count != 0)) return false;
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        // Written as a subtraction so the sum cannot overflow; total never exceeds the size, so
        // the difference cannot wrap. In a 100-byte buffer, parts of 60 and 50 are refused because
        // 50 exceeds the 40 left.
        if (parts[i].size > o->size - total || (parts[i].size != 0 && parts[i].ptr == nullptr)) return false;
        total += parts[i].size;
    }
    const DriverWriteClock clock;
    glBindBuffer(GL_ARRAY_BUFFER, o->gl);
    // Decided on the total of the parts, once, before the first write: a fresh store between parts
    // would discard those already written. InPlace skips it, leaving the caller to ensure no
    // queued draw reads the buffer.
    if (mode == UpdateMode::Orphan && total >= o->size / kOrphanShare)
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(o->size), nullptr, gl_usage(o->usage));
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        if (parts[i].size == 0) continue;
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(parts[i].size), parts[i].ptr);
        // Parts follow one another without padding: sizes 16, 0 and 32 land at offsets 0 and 16.
        at += parts[i].size;
    }
    return true;
}

namespace {
void clear_for_pass(const PassAction& a, int width, int height) {
    g.pass_height = height;
    g.pass_width = width;
    glViewport(0, 0, width, height);
    // glClear obeys the scissor rectangle, so one left from earlier drawing would clear just a
    // part of the target.
    glDisable(GL_SCISSOR_TEST);
    GLbitfield mask = 0;
    if (a.clear_color) {
        // glClear also obeys the write masks. A pipeline with color_write or depth_write off
        // leaves them closed, and the clear would then do nothing.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(a.color[0], a.color[1], a.color[2], a.color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (a.clear_depth) {
        glDepthMask(GL_TRUE);
        glClearDepth(a.depth);  // 0..1 in both conventions: the depth buffer range is the same
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask) glClear(mask);
    ++g.stats.passes;
}
}  // namespace

void begin_default_pass(const PassAction& a, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g.pass_drawable = true;
    // A default pass resolves nothing; this drops any pair left from an earlier pass so that
    // end_pass does not act on it.
    g.pass_resolve_src = g.pass_resolve_dst = 0;
    clear_for_pass(a, width, height);
}

void begin_pass(const OffscreenPass& p) {
    const ImageObj* c = g.images.get(p.color.id);
    const ImageObj* d = g.images.get(p.depth.id);
    // The colour image sets the pass size when there is one; a depth-only pass, such as a shadow
    // map, takes the depth image's.
    const ImageObj* size_from = c != nullptr ? c : d;
    g.pass_resolve_src = g.pass_resolve_dst = 0;
    // Dead handles are passed as 0, so a pass with a stale colour handle becomes a depth-only pass
    // and shares that cache entry.
    const GLuint fb = framebuffer_for(c != nullptr ? p.color.id : 0, d != nullptr ? p.depth.id : 0);
    if (size_from == nullptr || fb == 0) {
        // Nothing to draw into: the pass draws nowhere (no pipeline applies
        // until it ends).
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        g.pass_height = 0;
        g.pipeline = nullptr;
        // Framebuffer 0 is the window, so drawing has to be blocked, not just left unbound:
        // apply_pipeline sees this flag and leaves no pipeline set until end_pass.
        g.pass_drawable = false;
        return;
    }
    g.pass_drawable = true;
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    if (p.label != nullptr && epoxy_gl_version() >= 43) glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, p.label);
    // The resolve itself happens in end_pass; here the pair is just noted.
    if (g.images.get(p.resolve.id) != nullptr && c != nullptr) {
        g.pass_resolve_src = p.color.id;
        g.pass_resolve_dst = p.resolve.id;
    }
    PassAction a = p.action;
    // There is no such attachment to clear, so the request is dropped.
    if (c == nullptr) a.clear_color = false;
    if (d == nullptr) a.clear_depth = false;
    clear_for_pass(a, size_from->width, size_from->height);
    if (p.label != nullptr && epoxy_gl_version() >= 43) glPopDebugGroup();
}

// The one place where our top-left origin becomes GL's bottom-left one.
void apply_viewport(int x, int y, int w, int h) { glViewport(x, g.pass_height - (y + h), w, h); }
void apply_scissor_rect(int x, int y, int w, int h) {
    glEnable(GL_SCISSOR_TEST);
    // With a pass 600 high, a rectangle at y 10 of height 100 gets GL's y as 600 - 110 = 490.
    // Negative sizes, as from an empty intersection, become 0 because GL rejects them, and then
    // nothing is drawn.
    glScissor(x, g.pass_height - (y + h), w < 0 ? 0 : w, h < 0 ? 0 : h);
}

// Sets each piece of state the description covers, including turning things off, because GL keeps
// state from the pipeline before. On any failure no pipeline is in force and later draws are
// skipped.
void apply_pipeline(Pipeline p) {
    PipelineObj* o = g.pipelines.get(p.id);
    g.pipeline = g.pass_drawable ? o : nullptr;
    if (g.pipeline == nullptr) return;
    const ShaderObj* sh = g.shaders.get(o->desc.shader.id);
    if (sh == nullptr || !sh->ok) {
        g.pipeline = nullptr;
        return;
    }
    glUseProgram(sh->program);
    const PipelineDesc& pd = o->desc;
    // The alpha_blend flag wins over the blend field.
    const BlendMode blend = pd.alpha_blend ? BlendMode::Alpha : pd.blend;
    glBlendEquation(GL_FUNC_ADD);
    switch (blend) {
        case BlendMode::None: glDisable(GL_BLEND); break;
        case BlendMode::Alpha:
            glEnable(GL_BLEND);
            // Alpha has its own factors so that coverage adds up: source alpha 0.5 over a target
            // alpha of 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. With the colour factors it would be 0.5.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Water:
            glEnable(GL_BLEND);
            // Factors zero and one for alpha leave the target's alpha as it was.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            break;
        case BlendMode::Premultiplied:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            break;
    }
    if (pd.depth_test) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(gl_compare(pd.depth_compare));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // GL writes depth only while the depth test is on, so depth_write without depth_test has no
    // effect. To write unconditionally, use the test with CompareFunc::Always.
    glDepthMask(pd.depth_write ? GL_TRUE : GL_FALSE);
    const GLboolean cw = pd.color_write ? GL_TRUE : GL_FALSE;
    glColorMask(cw, cw, cw, cw);
    // As with blending, the cull_back flag wins over the cull field.
    const CullMode cull = pd.cull_back ? CullMode::Back : pd.cull;
    if (cull == CullMode::None) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(cull == CullMode::Back ? GL_BACK : GL_FRONT);
        glFrontFace(GL_CCW);
    }
    // Each pipeline starts unclipped, so apply_scissor_rect has to be called after apply_pipeline,
    // and again after each change of pipeline.
    glDisable(GL_SCISSOR_TEST);
    ++g.stats.pipelines;
}

void apply_bindings(const Bindings& b) {
    // The vertex layout comes from the pipeline, so apply_pipeline must come first, and bindings
    // must be applied again after a pipeline with another layout.
    if (g.pipeline == nullptr) return;
    const PipelineDesc& pd = g.pipeline->desc;
    glBindVertexArray(g.vao);
    BufferObj* vb = g.buffers.get(b.vertex_buffer.id);
    BufferObj* instb = g.buffers.get(b.instance_buffer.id);
    for (int i = 0; i < kMaxVertexAttrs; ++i) {
        const VertexAttr& a = pd.attrs[i];
        BufferObj* src = a.buffer_index == 1 ? instb : vb;
        if (!a.used || src == nullptr) {
            // The vertex array is shared, so an attribute left enabled by an earlier pipeline
            // would still read its old buffer. A disabled one gives the shader a constant value.
            glDisableVertexAttribArray(i);
            continue;
        }
        const bool per_instance = a.buffer_index == 1;
        const uint32_t base = per_instance ? b.instance_buffer_offset : b.vertex_buffer_offset;
        const GLsizei stride = static_cast<GLsizei>(per_instance ? pd.instance_stride : pd.vertex_stride);
        // glVertexAttribPointer records the buffer bound at that moment, so the bind has to
        // precede it for each attribute.
        glBindBuffer(GL_ARRAY_BUFFER, src->gl);
        glEnableVertexAttribArray(i);
        // Divisor 1 steps the attribute once per instance. The 0 has to be set as well, since the
        // slot may have been per-instance before.
        glVertexAttribDivisor(i, per_instance ? 1 : 0);
        // With a buffer bound GL reads this pointer as a byte offset: bindings offset 64 plus
        // attribute offset 12 starts at byte 76.
        const void* off = reinterpret_cast<const void*>(static_cast<uintptr_t>(base + a.offset));
        switch (a.format) {
            case VertexFormat::Float2: glVertexAttribPointer(i, 2, GL_FLOAT, GL_FALSE, stride, off); break;
            case VertexFormat::Float3: glVertexAttribPointer(i, 3, GL_FLOAT, GL_FALSE, stride, off); break;
            case VertexFormat::Float4: glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, stride, off); break;
            // Normalised: byte 255 reaches the shader as 1.0 and 0 as 0.0.
            case VertexFormat::UByte4N: glVertexAttribPointer(i, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, off); break;
        }
    }
    // Cleared first so that the index type of earlier bindings does not carry over into a draw
    // without indices.
    g.index_gl_type = 0;
    if (pd.index_type != IndexType::None) {
        if (BufferObj* ib = g.buffers.get(b.index_buffer.id)) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->gl);
            g.index_gl_type = pd.index_type == IndexType::UInt16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
            g.index_size = pd.index_type == IndexType::UInt16 ? 2 : 4;
            g.index_offset = b.index_buffer_offset;
        }
    }
    for (int i = 0; i < kMaxImageSlots; ++i) {
        const ImageObj* im = g.images.get(b.images[i].id);
        const SamplerObj* sm = g.samplers.get(b.samplers[i].id);
        // An empty slot is left alone: the unit keeps whatever was bound to it before.
        if (im == nullptr) continue;
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(im->target, im->gl);
        // Sampler 0 means no sampler object, so the texture's own parameters apply.
        glBindSampler(i, sm ? sm->gl : 0);
    }
    ++g.stats.bindings;
}

void apply_uniforms(int slot, const Range& data) {
    if (slot < 0 || slot >= kMaxUniformSlots || data.ptr == nullptr || data.size == 0) return;
    glBindBuffer(GL_UNIFORM_BUFFER, g.ubos[slot]);
    // The store grows and does not shrink. Blocks of 64, 256 and 128 bytes in turn allocate,
    // reallocate and then overwrite the first 128 bytes, leaving the rest as it was.
    if (g.ubo_sizes[slot] < data.size) {
        glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(data.size), data.ptr, GL_STREAM_DRAW);
        g.ubo_sizes[slot] = data.size;
    } else {
        glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(data.size), data.ptr);
    }
    // Binding points belong to the context, not the program, so a block stays in place across
    // pipeline changes until its slot is set again.
    glBindBufferBase(GL_UNIFORM_BUFFER, slot, g.ubos[slot]);
    ++g.stats.uniform_updates;
}

void draw(int base_element, int num_elements, int num_instances) {
    if (g.pipeline == nullptr || num_elements <= 0 || num_instances <= 0) return;
    if (g.index_gl_type != 0) {
        const void* off = reinterpret_cast<const void*>(
            static_cast<uintptr_t>(g.index_offset + static_cast<uint32_t>(base_element) * g.index_size));
        glDrawElementsInstanced(GL_TRIANGLES, num_elements, g.index_gl_type, off, num_instances);
    } else {
        glDrawArraysInstanced(GL_TRIANGLES, base_element, num_elements, num_instances);
    }
    ++g.stats.draws;
}

void end_pass() {
    // The scissor test also clips glBlitFramebuffer, so a leftover rectangle would cut the resolve
    // below.
    glDisable(GL_SCISSOR_TEST);
    g.pipeline = nullptr;
    g.pass_drawable = true;
    if (g.pass_resolve_src != 0) {
        const ImageObj* src = g.images.get(g.pass_resolve_src);
        // Colour-only framebuffers are used here, separate from the one the pass drew into if that
        // had depth. Both are fetched before binding, because making one changes the current
        // binding.
        const GLuint from = framebuffer_for(g.pass_resolve_src, 0);
        const GLuint to = framebuffer_for(g.pass_resolve_dst, 0);
        // An image destroyed during the pass gives 0 here, and the resolve is skipped.
        if (src != nullptr && from != 0 && to != 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
            // Copying from a multisampled to a single-sampled framebuffer averages the samples.
            // Source and target rectangles are the same size, as GL requires for this.
            glBlitFramebuffer(0, 0, src->width, src->height, 0, 0, src->width, src->height, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
        }
        g.pass_resolve_src = g.pass_resolve_dst = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Resets the counters and nothing else, so frame_stats has to be read before it. It does not swap
// the window's buffers.
void commit() { g.stats = FrameStats{}; }

FrameStats frame_stats() { return g.stats; }

bool read_pixels_rgba8(int width, int height, std::vector<uint8_t>& out) {
    if (!g.valid || width <= 0 || height <= 0) return false;
    const size_t row = static_cast<size_t>(width) * 4;
    out.resize(row * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL_BACK exists on the window's framebuffer, not on an off-screen one, so this belongs after
    // end_pass, which binds the window again.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL returns the bottom row first: flip to top first.
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in, up to half the height: with 5 rows, 0 and 4 then 1 and 3
    // change places, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = out.data() + row * static_cast<size_t>(y);
        uint8_t* b = out.data() + row * static_cast<size_t>(height - 1 - y);
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return true;
}

UniformBlockLayout query_uniform_block(Shader s, const char* block) {
    UniformBlockLayout out;
    const ShaderObj* o = g.shaders.get(s.id);
    if (o == nullptr || !o->ok || block == nullptr) return out;
    const GLuint idx = glGetProgramResourceIndex(o->program, GL_UNIFORM_BLOCK, block);
    // GL reports blocks the linked program actually has; one that the shaders declare but do not
    // use may be missing, and found stays false.
    if (idx == GL_INVALID_INDEX) return out;
    const GLenum prop = GL_BUFFER_DATA_SIZE;
    GLint size = 0;
    glGetProgramResourceiv(o->program, GL_UNIFORM_BLOCK, idx, 1, &prop, 1, nullptr, &size);
    out.found = true;
    out.size = size;
    return out;
}

int query_uniform_offset(Shader s, const char* member) {
    const ShaderObj* o = g.shaders.get(s.id);
    if (o == nullptr || !o->ok || member == nullptr) return -1;
    // For a block declared with an instance name, GL's name for a member is the block's name, a
    // dot and the member.
    const GLuint idx = glGetProgramResourceIndex(o->program, GL_UNIFORM, member);
    if (idx == GL_INVALID_INDEX) return -1;
    const GLenum prop = GL_OFFSET;
    GLint off = -1;
    glGetProgramResourceiv(o->program, GL_UNIFORM, idx, 1, &prop, 1, nullptr, &off);
    // A uniform outside any block also gives -1, since GL has no buffer offset for it.
    return off;
}

int max_image_size() {
    // 0 before setup. This is the device's limit; make_image applies its own bound, kMaxImageSide,
    // separately.
    if (!g.valid) return 0;
    GLint v = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
    return v;
}

int max_samples(PixelFormat f) {
    if (!g.valid) return 1;
    GLint v = 1;
    // Depth and colour textures have separate limits in GL. The answer is at least 1, as it is
    // before setup.
    glGetIntegerv(f == PixelFormat::Depth ? GL_MAX_DEPTH_TEXTURE_SAMPLES : GL_MAX_COLOR_TEXTURE_SAMPLES, &v);
    return std::max(v, 1);
}

bool format_filter_render_blend(PixelFormat f) {
    // GL 4.3 core requires RGBA8 and RGBA16F to filter, render and blend;
    // 32-bit float colour need not filter, and depth does not blend.
    return g.valid && (f == PixelFormat::RGBA8 || f == PixelFormat::RGBA16F);
}

bool drain_errors(const char** what) {
    bool any = false;
    // Bounded because glGetError can go on returning an error, for instance without a usable
    // context, and an open loop would then hang.
    for (int i = 0; i < 32; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        // The first error is the one named, being the likeliest cause of those after it; later
        // ones are just cleared. With no error, what is left as it was.
        if (!any && what != nullptr) {
            switch (e) {
                case GL_INVALID_ENUM: *what = "GL_INVALID_ENUM"; break;
                case GL_INVALID_VALUE: *what = "GL_INVALID_VALUE"; break;
                case GL_INVALID_OPERATION: *what = "GL_INVALID_OPERATION"; break;
                case GL_INVALID_FRAMEBUFFER_OPERATION: *what = "GL_INVALID_FRAMEBUFFER_OPERATION"; break;
                case GL_OUT_OF_MEMORY: *what = "GL_OUT_OF_MEMORY"; break;
                default: *what = "GL error"; break;
            }
        }
        any = true;
    }
    return any;
}

}  // namespace tw::gfx
