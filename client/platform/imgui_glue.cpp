// ImGui glue (see imgui_glue.h).
#include "client/platform/imgui_glue.h"

#include "client/platform/gfx.h"
#include "client/platform/imgui_compat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace tw::imgui_glue {
namespace {

// Turns ImGui's top-left-origin coordinates into clip space, flipping y. With disp_size 800 by
// 600, position (0, 0) becomes (-1, 1) and (800, 600) becomes (1, -1). Both values are in ImGui's
// scaled units; the viewport does the step to framebuffer pixels.
constexpr const char* kVs = R"(#version 430 core
layout(std140, binding = 0) uniform VsParams { vec2 disp_size; };
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texcoord0;
layout(location = 2) in vec4 color0;
out vec2 uv;
out vec4 color;
void main() {
    gl_Position = vec4(((position / disp_size) - 0.5) * vec2(2.0, -2.0), 0.5, 1.0);
    uv = texcoord0;
    color = color0;
}
)";

constexpr const char* kFs = R"(#version 430 core
layout(binding = 0) uniform sampler2D tex;
in vec2 uv;
in vec4 color;
out vec4 frag_color;
void main() { frag_color = texture(tex, uv) * color; }
)";

// Shared by the vertex and index stores, so slot n of one always belongs with slot n of the other.
constexpr size_t kStreamRing = 3;
constexpr size_t kMouseButtons = 3;  // left, right, middle: the buttons ImGui reads
constexpr size_t kKeySlots = 512;    // ImGui 1.86's key-state array; our key codes all lie below it

struct GlueState {
    bool ready = false;
    gfx::Shader shader;
    gfx::Pipeline pipeline;
    gfx::Image font_image;
    gfx::Sampler sampler;
    // Vertex and index stores used in turn, one per frame: each is written
    // in place, long after the draws that read it last were done.
    std::array<gfx::Buffer, kStreamRing> vbuf, ibuf;
    // Stepped by render_prepare and read by render_draws. Starting from 0, uploads go to slots 1,
    // 2, 0, 1 and so on.
    size_t ring = 0;                 // the stores of the frame being drawn
    // The entries point into ImGui's own draw lists, so they are good only within the
    // render_prepare call that fills them.
    std::vector<gfx::Range> vparts;  // the lists' vertices and indices, reused every frame
    std::vector<gfx::Range> iparts;
    bool uploaded = false;           // render_prepare left draws for render_draws
    int fb_width = 0, fb_height = 0;
    // The buttons and keys as the window events left them, and those pressed
    // since the last frame began: ImGui reads its button and key state once
    // per frame, so a press released before the next frame would never be
    // seen (a quick click on a button at a low frame rate). Such a press is
    // held through one frame and let go in the next.
    std::array<bool, kMouseButtons> mouse_down{}, mouse_unseen{};
    // key_down follows each press and release, while key_unseen is set by a press and cleared only
    // by new_frame. A key counts as down for the next frame when either is set.
    std::array<bool, kKeySlots> key_down{}, key_unseen{};
};

GlueState s;

// Grows a stream buffer to hold `bytes`, doubling so it settles quickly.
void ensure_capacity(gfx::Buffer& b, gfx::BufferType type, size_t bytes) {
    size_t cap = gfx::query_buffer_size(b);
    if (cap >= bytes) return;
    // A store starts at 64 KiB: a first need of 100000 bytes gives 131072, and a later need of
    // 200000 gives 262144.
    cap = std::max<size_t>(cap == 0 ? 64 * 1024 : cap, 1);
    while (cap < bytes) cap *= 2;
    // The old contents are dropped, not copied, which suits a store that is rewritten from its
    // start on every upload. The new handle replaces the old one in the ring slot through the
    // reference.
    gfx::destroy_buffer(b);
    gfx::BufferDesc d;
    d.type = type;
    d.usage = gfx::Usage::Stream;
    d.size = cap;
    d.label = type == gfx::BufferType::Vertex ? "imgui-vertices" : "imgui-indices";
    b = gfx::make_buffer(d);
}

// ImGui 1.86 finds its named keys by looking up KeyMap and then reading KeysDown at that index.
// The values must therefore be the same codes that handle_event receives in key_code.
void map_keys(ImGuiIO& io) {
    io.KeyMap[ImGuiKey_Tab] = app::kKeyTab;
    io.KeyMap[ImGuiKey_LeftArrow] = app::kKeyLeft;
    io.KeyMap[ImGuiKey_RightArrow] = app::kKeyRight;
    io.KeyMap[ImGuiKey_UpArrow] = app::kKeyUp;
    io.KeyMap[ImGuiKey_DownArrow] = app::kKeyDown;
    io.KeyMap[ImGuiKey_PageUp] = app::kKeyPageUp;
    io.KeyMap[ImGuiKey_PageDown] = app::kKeyPageDown;
    io.KeyMap[ImGuiKey_Home] = app::kKeyHome;
    io.KeyMap[ImGuiKey_End] = app::kKeyEnd;
    io.KeyMap[ImGuiKey_Insert] = app::kKeyInsert;
    io.KeyMap[ImGuiKey_Delete] = app::kKeyDelete;
    io.KeyMap[ImGuiKey_Backspace] = app::kKeyBackspace;
    io.KeyMap[ImGuiKey_Space] = app::kKeySpace;
    io.KeyMap[ImGuiKey_Enter] = app::kKeyEnter;
    io.KeyMap[ImGuiKey_Escape] = app::kKeyEscape;
    io.KeyMap[ImGuiKey_KeyPadEnter] = app::kKeyKpEnter;
    // The letters serve the text fields' shortcuts: select all, copy, paste, cut, redo and undo.
    io.KeyMap[ImGuiKey_A] = 'A';
    io.KeyMap[ImGuiKey_C] = 'C';
    io.KeyMap[ImGuiKey_V] = 'V';
    io.KeyMap[ImGuiKey_X] = 'X';
    io.KeyMap[ImGuiKey_Y] = 'Y';
    io.KeyMap[ImGuiKey_Z] = 'Z';
}

// Rasterises the given font, or ImGui's built-in one, into a single image. A font that fails to
// load is not an error here; false means only that the image could not be made.
bool build_font_atlas(const FontDesc* font) {
    ImGuiIO& io = ImGui::GetIO();
    ImFont* loaded = nullptr;
    // The size limit of 64 MiB also keeps the cast to int below in range.
    if (font != nullptr && font->ttf != nullptr && font->ttf_size > 0 && font->ttf_size < (64u << 20)) {
        ImFontConfig cfg;
        // Without this the atlas would free the caller's bytes when it is cleared or destroyed.
        // They stay the caller's, which is also why the const_cast is acceptable.
        cfg.FontDataOwnedByAtlas = false;
        cfg.OversampleH = font->oversample_h;
        cfg.OversampleV = font->oversample_v;
        loaded = io.Fonts->AddFontFromMemoryTTF(const_cast<uint8_t*>(font->ttf), static_cast<int>(font->ttf_size),
                                                font->size_px, &cfg, font->glyph_ranges);
        // Built now instead of on first use, so that a font which loads but cannot be rasterised
        // is still caught in time for the fallback.
        if (loaded == nullptr || !io.Fonts->Build()) {
            std::fprintf(stderr, "[ui] the interface font could not be loaded; using the built-in one\n");
            // Removes the failed font, so the built-in one added below becomes the first in the
            // atlas, which ImGui uses by default.
            io.Fonts->Clear();
            loaded = nullptr;
        }
    }
    if (loaded == nullptr) io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    gfx::ImageDesc d;
    d.width = w;
    d.height = h;
    // Four bytes per pixel: a 512 by 256 atlas takes 524288 bytes.
    d.data = {pixels, static_cast<size_t>(w) * h * 4};
    d.label = "imgui-font";
    s.font_image = gfx::make_image(d);
    if (gfx::query_image_state(s.font_image) != gfx::ResourceState::Alive) return false;
    // ImGui copies this id into its draw commands, where render_draws unpacks it again.
    io.Fonts->SetTexID(imgui_compat::pack_texture_id(s.font_image.id));
    // Frees the pixels that d.data points to, so it has to come after make_image.
    io.Fonts->ClearTexData();
    return true;
}

}  // namespace

// On false the ImGui context still exists, so frames can be built, but render_prepare uploads
// nothing. shutdown releases whatever was made.
bool setup(const FontDesc* font) {
    // Forgets the old handles without destroying them, so a second setup needs a shutdown before
    // it.
    s = GlueState{};
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from reading or writing a settings file, so window positions last only as long
    // as the context.
    io.IniFilename = nullptr;
    io.BackendPlatformName = "tarnwick-app";
    io.BackendRendererName = "tarnwick-gfx";
    // Lets ImGui go past 65536 vertices in a list with 16-bit indices by giving commands their own
    // VtxOffset, which render_draws adds to the vertex base.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    map_keys(io);

    gfx::ShaderDesc sd;
    sd.vs_source = kVs;
    sd.fs_source = kFs;
    sd.label = "imgui-shader";
    s.shader = gfx::make_shader(sd);
    gfx::PipelineDesc pd;
    pd.shader = s.shader;
    pd.vertex_stride = sizeof(ImDrawVert);
    // The attribute slots match the locations in kVs. The packed colour is read as four normalised
    // bytes, so 255 reaches the shader as 1.0.
    pd.attrs[0] = {true, gfx::VertexFormat::Float2, static_cast<uint32_t>(IM_OFFSETOF(ImDrawVert, pos))};
    pd.attrs[1] = {true, gfx::VertexFormat::Float2, static_cast<uint32_t>(IM_OFFSETOF(ImDrawVert, uv))};
    pd.attrs[2] = {true, gfx::VertexFormat::UByte4N, static_cast<uint32_t>(IM_OFFSETOF(ImDrawVert, col))};
    pd.index_type = sizeof(ImDrawIdx) == 2 ? gfx::IndexType::UInt16 : gfx::IndexType::UInt32;
    pd.alpha_blend = true;
    pd.label = "imgui-pipeline";
    s.pipeline = gfx::make_pipeline(pd);
    gfx::SamplerDesc smp;
    s.sampler = gfx::make_sampler(smp);
    const bool font_ok = build_font_atlas(font);
    s.ready = font_ok && gfx::query_pipeline_state(s.pipeline) == gfx::ResourceState::Alive;
    return s.ready;
}

// Works after a failed setup too. The handles are read from the state, so it is reset last.
void shutdown() {
    if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
    gfx::destroy_pipeline(s.pipeline);
    gfx::destroy_shader(s.shader);
    gfx::destroy_image(s.font_image);
    gfx::destroy_sampler(s.sampler);
    for (gfx::Buffer& b : s.vbuf) gfx::destroy_buffer(b);
    for (gfx::Buffer& b : s.ibuf) gfx::destroy_buffer(b);
    s = GlueState{};
}

// Takes the size in framebuffer pixels and gives ImGui scaled units: 1920 by 1080 at a scale of
// 1.5 becomes 1280 by 720. Events gathered since the last frame take effect here, so feed them in
// first.
void new_frame(int width, int height, double dt_s, float dpi_scale) {
    ImGuiIO& io = ImGui::GetIO();
    const float scale = std::max(dpi_scale, 1.0f);
    s.fb_width = width;
    s.fb_height = height;
    io.DisplaySize = ImVec2(static_cast<float>(width) / scale, static_cast<float>(height) / scale);
    io.DisplayFramebufferScale = ImVec2(scale, scale);
    // ImGui needs a step above zero, and the upper bound turns a five-second stall into a step of
    // one second.
    io.DeltaTime = static_cast<float>(std::clamp(dt_s, 1e-5, 1.0));
    // A click pressed and released between two frames has mouse_down false but mouse_unseen true,
    // so this frame sees the button down and the next sees it released.
    for (size_t b = 0; b < kMouseButtons; ++b) io.MouseDown[b] = s.mouse_down[b] || s.mouse_unseen[b];
    for (size_t k = 0; k < kKeySlots; ++k)
        imgui_compat::add_key_event(io, static_cast<int>(k), s.key_down[k] || s.key_unseen[k]);
    ImGui::NewFrame();
    // This frame has seen every press: the next one sees the buttons and
    // keys as they are.
    for (size_t b = 0; b < kMouseButtons; ++b) {
        // Cleared only after NewFrame has read the state; cleared earlier, the quick press would
        // be lost.
        s.mouse_unseen[b] = false;
        io.MouseDown[b] = s.mouse_down[b];
    }
    for (size_t k = 0; k < kKeySlots; ++k) {
        imgui_compat::add_key_event(io, static_cast<int>(k), s.key_down[k]);
        s.key_unseen[k] = false;
    }
}

// Takes framebuffer pixels and scales them as the last new_frame set. A non-finite coordinate
// leaves the pointer where it was; a later mouse event overwrites it.
void set_pointer(float x_px, float y_px) {
    if (ImGui::GetCurrentContext() == nullptr || !std::isfinite(x_px) || !std::isfinite(y_px)) return;
    ImGuiIO& io = ImGui::GetIO();
    const float scale = std::max(io.DisplayFramebufferScale.x, 1.0f);
    io.MousePos = ImVec2(x_px / scale, y_px / scale);
}

// Returns true when ImGui wants the event for itself. The WantCapture flags are worked out in
// NewFrame, so the answer reflects the interface as of the last frame.
bool handle_event(const app::Event& e) {
    if (ImGui::GetCurrentContext() == nullptr) return false;
    ImGuiIO& io = ImGui::GetIO();
    const float scale = std::max(io.DisplayFramebufferScale.x, 1.0f);
    // Taken from every event, mouse ones included, so the modifiers don't depend on having seen
    // their own key events.
    io.KeyShift = (e.modifiers & app::kModShift) != 0;
    io.KeyCtrl = (e.modifiers & app::kModCtrl) != 0;
    io.KeyAlt = (e.modifiers & app::kModAlt) != 0;
    io.KeySuper = (e.modifiers & app::kModSuper) != 0;
    switch (e.type) {
        case app::EventType::MouseDown:
        case app::EventType::MouseUp:
            io.MousePos = ImVec2(e.mouse_x / scale, e.mouse_y / scale);
            if (e.mouse_button >= 0 && e.mouse_button < static_cast<int>(kMouseButtons)) {
                const size_t b = static_cast<size_t>(e.mouse_button);
                s.mouse_down[b] = e.type == app::EventType::MouseDown;
                // A release does not clear this mark, so the button stays down for ImGui until
                // new_frame has shown it once.
                if (s.mouse_down[b]) s.mouse_unseen[b] = true;
                io.MouseDown[b] = s.mouse_down[b] || s.mouse_unseen[b];
            }
            return io.WantCaptureMouse;
        case app::EventType::MouseMove:
            io.MousePos = ImVec2(e.mouse_x / scale, e.mouse_y / scale);
            return io.WantCaptureMouse;
        case app::EventType::MouseScroll:
            // Added up, since several scroll events can arrive in one frame; ImGui zeroes the
            // wheel when the frame ends.
            io.MouseWheel += e.scroll_y;
            io.MouseWheelH += e.scroll_x;
            return io.WantCaptureMouse;
        case app::EventType::MouseLeave:
            // ImGui's value for no pointer, which ends any hovering.
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            return false;
        case app::EventType::KeyDown:
        case app::EventType::KeyUp:
            if (e.key_code > 0 && e.key_code < static_cast<int>(kKeySlots)) {
                const size_t k = static_cast<size_t>(e.key_code);
                s.key_down[k] = e.type == app::EventType::KeyDown;
                if (s.key_down[k]) s.key_unseen[k] = true;
                imgui_compat::add_key_event(io, e.key_code, s.key_down[k] || s.key_unseen[k]);
            }
            return io.WantCaptureKeyboard;
        case app::EventType::Char:
            // Control characters such as backspace (8) and delete (127) are left out, as they act
            // through the key map instead. ImGui's characters are 16 bits wide by default, so a
            // code such as 0x1F600 is dropped.
            if (e.char_code >= 32 && e.char_code != 127 && e.char_code <= 0xFFFF) io.AddInputCharacter(e.char_code);
            return io.WantCaptureKeyboard;
        case app::EventType::Focused:
        case app::EventType::Unfocused:
            io.AddFocusEvent(e.type == app::EventType::Focused);
            return false;
        default:
            return false;
    }
}

// Closes a frame begun by new_frame without making draw data, for a frame that will not be drawn.
// Use it in place of render_prepare, not along with it.
void end_frame_unrendered() {
    if (ImGui::GetCurrentContext() != nullptr) ImGui::EndFrame();
}

// Ends the ImGui frame and uploads its geometry, without issuing a draw. render_draws reads the
// same draw data, so it must run before the next new_frame.
void render_prepare() {
    ImGui::Render();
    // Cleared before the early returns, so a frame with nothing to show cannot draw with an
    // earlier upload.
    s.uploaded = false;
    const ImDrawData* dd = ImGui::GetDrawData();
    if (!s.ready || dd == nullptr || dd->CmdListsCount == 0) return;
    // One write per store and frame, each list's data taken where it lies.
    s.vparts.clear();
    s.iparts.clear();
    size_t vbytes = 0, ibytes = 0;
    for (int n = 0; n < dd->CmdListsCount; ++n) {
        const ImDrawList* cl = dd->CmdLists[n];
        const size_t vb = static_cast<size_t>(cl->VtxBuffer.Size) * sizeof(ImDrawVert);
        const size_t ib = static_cast<size_t>(cl->IdxBuffer.Size) * sizeof(ImDrawIdx);
        // The lists end up back to back in the store, in list order; render_draws relies on that
        // order to find each one.
        s.vparts.push_back({cl->VtxBuffer.Data, vb});
        s.iparts.push_back({cl->IdxBuffer.Data, ib});
        vbytes += vb;
        ibytes += ib;
    }
    if (vbytes == 0 || ibytes == 0) return;
    s.ring = (s.ring + 1) % kStreamRing;
    gfx::Buffer& vbuf = s.vbuf[s.ring];
    gfx::Buffer& ibuf = s.ibuf[s.ring];
    ensure_capacity(vbuf, gfx::BufferType::Vertex, vbytes);
    ensure_capacity(ibuf, gfx::BufferType::Index, ibytes);
    // If either write fails, the flag stays false and the interface is skipped for this frame.
    s.uploaded = gfx::update_buffer_parts(vbuf, s.vparts.data(), s.vparts.size(), gfx::UpdateMode::InPlace) &&
                 gfx::update_buffer_parts(ibuf, s.iparts.data(), s.iparts.size(), gfx::UpdateMode::InPlace);
}

void render_draws() {
    const ImDrawData* dd = ImGui::GetDrawData();
    if (!s.uploaded || dd == nullptr) return;
    // Each upload is drawn once; a second call without a new render_prepare does nothing.
    s.uploaded = false;
    const ImVec2 clip_off = dd->DisplayPos;
    const ImVec2 clip_scale = dd->FramebufferScale;
    // Padded to four floats because a std140 block is rounded up to 16 bytes.
    const float disp[4] = {dd->DisplaySize.x, dd->DisplaySize.y, 0, 0};
    gfx::apply_viewport(0, 0, s.fb_width, s.fb_height);
    gfx::apply_pipeline(s.pipeline);
    gfx::apply_uniforms(0, {disp, sizeof disp});
    // Bindings and the scissor are set again only when a command changes
    // them: the index store is bound at its start and each command names its
    // first index, so commands of one image and vertex base share a binding.
    gfx::Bindings b;
    b.index_buffer = s.ibuf[s.ring];
    b.vertex_buffer = s.vbuf[s.ring];
    b.samplers[0] = s.sampler;
    bool bound = false;
    size_t bound_vtx = 0;
    uint32_t bound_image = 0;
    bool scissored = false;
    int sx = 0, sy = 0, sw = 0, sh = 0;
    size_t vtx_base = 0, idx_base = 0;
    for (int n = 0; n < dd->CmdListsCount; ++n) {
        const ImDrawList* cl = dd->CmdLists[n];
        for (const ImDrawCmd& cmd : cl->CmdBuffer) {
            // A callback may change the graphics state, so the pipeline and uniforms are set again
            // and the next command must rebind and rescissor. ImDrawCallback_ResetRenderState is a
            // marker value, not a function, and must not be called.
            if (cmd.UserCallback != nullptr) {
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(cl, &cmd);
                gfx::apply_pipeline(s.pipeline);
                gfx::apply_uniforms(0, {disp, sizeof disp});
                bound = scissored = false;
                continue;
            }
            // ClipRect holds two corners in ImGui's units. At a scale of 1.5, x from 10 to 110
            // becomes 15 to 165, a scissor 150 pixels wide.
            const float x0 = (cmd.ClipRect.x - clip_off.x) * clip_scale.x;
            const float y0 = (cmd.ClipRect.y - clip_off.y) * clip_scale.y;
            const float x1 = (cmd.ClipRect.z - clip_off.x) * clip_scale.x;
            const float y1 = (cmd.ClipRect.w - clip_off.y) * clip_scale.y;
            if (x1 <= x0 || y1 <= y0) continue;
            const size_t vtx = vtx_base + cmd.VtxOffset;
            // Only the low 32 bits name the image to bind.
            const uint32_t image = static_cast<uint32_t>(imgui_compat::unpack_texture_id(cmd.TextureId));
            if (!bound || vtx != bound_vtx || image != bound_image) {
                // Indices count from their own list's vertices, so the base moves with the
                // binding. With ImGui's usual 20-byte vertex, a list that follows 1000 vertices
                // starts at byte 20000.
                b.vertex_buffer_offset = static_cast<uint32_t>(vtx * sizeof(ImDrawVert));
                b.images[0] = gfx::Image{image};
                gfx::apply_bindings(b);
                bound = true;
                bound_vtx = vtx;
                bound_image = image;
            }
            const int rx = static_cast<int>(x0), ry = static_cast<int>(y0);
            const int rw = static_cast<int>(x1 - x0), rh = static_cast<int>(y1 - y0);
            if (!scissored || rx != sx || ry != sy || rw != sw || rh != sh) {
                gfx::apply_scissor_rect(rx, ry, rw, rh);
                scissored = true;
                sx = rx;
                sy = ry;
                sw = rw;
                sh = rh;
            }
            // The first index is counted in indices, not bytes: after a list of 1500, a command
            // with IdxOffset 30 starts at 1530.
            gfx::draw(static_cast<int>(idx_base + cmd.IdxOffset), static_cast<int>(cmd.ElemCount), 1);
        }
        // Advances by the whole list, whatever commands were skipped, to stay in step with the
        // layout render_prepare wrote.
        vtx_base += static_cast<size_t>(cl->VtxBuffer.Size);
        idx_base += static_cast<size_t>(cl->IdxBuffer.Size);
    }
}

// Does both halves at once, for a caller with no need to upload and draw at separate points.
void render() {
    render_prepare();
    render_draws();
}

}  // namespace tw::imgui_glue
