// ImGui glue (see imgui_glue.h).
#include "client/platform/imgui_glue.h"

#include "client/platform/gfx.h"
#include "client/platform/imgui_compat.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tw::imgui_glue {
namespace {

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

struct GlueState {
    bool ready = false;
    gfx::Shader shader;
    gfx::Pipeline pipeline;
    gfx::Image font_image;
    gfx::Sampler sampler;
    gfx::Buffer vbuf, ibuf;
    std::vector<ImDrawVert> verts;  // reused every frame
    std::vector<ImDrawIdx> indices;
    int fb_width = 0, fb_height = 0;
};

GlueState s;

// Grows a stream buffer to hold `bytes`, doubling so it settles quickly.
void ensure_capacity(gfx::Buffer& b, gfx::BufferType type, size_t bytes) {
    size_t cap = gfx::query_buffer_size(b);
    if (cap >= bytes) return;
    cap = std::max<size_t>(cap == 0 ? 64 * 1024 : cap, 1);
    while (cap < bytes) cap *= 2;
    gfx::destroy_buffer(b);
    gfx::BufferDesc d;
    d.type = type;
    d.usage = gfx::Usage::Stream;
    d.size = cap;
    d.label = type == gfx::BufferType::Vertex ? "imgui-vertices" : "imgui-indices";
    b = gfx::make_buffer(d);
}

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
    io.KeyMap[ImGuiKey_A] = 'A';
    io.KeyMap[ImGuiKey_C] = 'C';
    io.KeyMap[ImGuiKey_V] = 'V';
    io.KeyMap[ImGuiKey_X] = 'X';
    io.KeyMap[ImGuiKey_Y] = 'Y';
    io.KeyMap[ImGuiKey_Z] = 'Z';
}

bool build_font_atlas(const FontDesc* font) {
    ImGuiIO& io = ImGui::GetIO();
    ImFont* loaded = nullptr;
    if (font != nullptr && font->ttf != nullptr && font->ttf_size > 0 && font->ttf_size < (64u << 20)) {
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = false;
        cfg.OversampleH = font->oversample_h;
        cfg.OversampleV = font->oversample_v;
        loaded = io.Fonts->AddFontFromMemoryTTF(const_cast<uint8_t*>(font->ttf), static_cast<int>(font->ttf_size),
                                                font->size_px, &cfg, font->glyph_ranges);
        if (loaded == nullptr || !io.Fonts->Build()) {
            std::fprintf(stderr, "[ui] the interface font could not be loaded; using the built-in one\n");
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
    d.data = {pixels, static_cast<size_t>(w) * h * 4};
    d.label = "imgui-font";
    s.font_image = gfx::make_image(d);
    if (gfx::query_image_state(s.font_image) != gfx::ResourceState::Alive) return false;
    io.Fonts->SetTexID(imgui_compat::pack_texture_id(s.font_image.id));
    io.Fonts->ClearTexData();
    return true;
}

}  // namespace

bool setup(const FontDesc* font) {
    s = GlueState{};
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.BackendPlatformName = "tarnwick-app";
    io.BackendRendererName = "tarnwick-gfx";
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

void shutdown() {
    if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
    gfx::destroy_pipeline(s.pipeline);
    gfx::destroy_shader(s.shader);
    gfx::destroy_image(s.font_image);
    gfx::destroy_sampler(s.sampler);
    gfx::destroy_buffer(s.vbuf);
    gfx::destroy_buffer(s.ibuf);
    s = GlueState{};
}

void new_frame(int width, int height, double dt_s, float dpi_scale) {
    ImGuiIO& io = ImGui::GetIO();
    const float scale = std::max(dpi_scale, 1.0f);
    s.fb_width = width;
    s.fb_height = height;
    io.DisplaySize = ImVec2(static_cast<float>(width) / scale, static_cast<float>(height) / scale);
    io.DisplayFramebufferScale = ImVec2(scale, scale);
    io.DeltaTime = static_cast<float>(std::clamp(dt_s, 1e-5, 1.0));
    ImGui::NewFrame();
}

bool handle_event(const app::Event& e) {
    if (ImGui::GetCurrentContext() == nullptr) return false;
    ImGuiIO& io = ImGui::GetIO();
    const float scale = std::max(io.DisplayFramebufferScale.x, 1.0f);
    io.KeyShift = (e.modifiers & app::kModShift) != 0;
    io.KeyCtrl = (e.modifiers & app::kModCtrl) != 0;
    io.KeyAlt = (e.modifiers & app::kModAlt) != 0;
    io.KeySuper = (e.modifiers & app::kModSuper) != 0;
    switch (e.type) {
        case app::EventType::MouseDown:
        case app::EventType::MouseUp:
            io.MousePos = ImVec2(e.mouse_x / scale, e.mouse_y / scale);
            if (e.mouse_button >= 0 && e.mouse_button < 3) io.MouseDown[e.mouse_button] = e.type == app::EventType::MouseDown;
            return io.WantCaptureMouse;
        case app::EventType::MouseMove:
            io.MousePos = ImVec2(e.mouse_x / scale, e.mouse_y / scale);
            return io.WantCaptureMouse;
        case app::EventType::MouseScroll:
            io.MouseWheel += e.scroll_y;
            io.MouseWheelH += e.scroll_x;
            return io.WantCaptureMouse;
        case app::EventType::MouseLeave:
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            return false;
        case app::EventType::KeyDown:
        case app::EventType::KeyUp:
            imgui_compat::add_key_event(io, e.key_code, e.type == app::EventType::KeyDown);
            return io.WantCaptureKeyboard;
        case app::EventType::Char:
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

void end_frame_unrendered() {
    if (ImGui::GetCurrentContext() != nullptr) ImGui::EndFrame();
}

void render() {
    ImGui::Render();
    const ImDrawData* dd = ImGui::GetDrawData();
    if (!s.ready || dd == nullptr || dd->CmdListsCount == 0) return;
    // One vertex and one index upload per frame: every list copied in turn.
    s.verts.clear();
    s.indices.clear();
    for (int n = 0; n < dd->CmdListsCount; ++n) {
        const ImDrawList* cl = dd->CmdLists[n];
        s.verts.insert(s.verts.end(), cl->VtxBuffer.Data, cl->VtxBuffer.Data + cl->VtxBuffer.Size);
        s.indices.insert(s.indices.end(), cl->IdxBuffer.Data, cl->IdxBuffer.Data + cl->IdxBuffer.Size);
    }
    if (s.verts.empty() || s.indices.empty()) return;
    ensure_capacity(s.vbuf, gfx::BufferType::Vertex, s.verts.size() * sizeof(ImDrawVert));
    ensure_capacity(s.ibuf, gfx::BufferType::Index, s.indices.size() * sizeof(ImDrawIdx));
    gfx::update_buffer(s.vbuf, {s.verts.data(), s.verts.size() * sizeof(ImDrawVert)});
    gfx::update_buffer(s.ibuf, {s.indices.data(), s.indices.size() * sizeof(ImDrawIdx)});

    const ImVec2 clip_off = dd->DisplayPos;
    const ImVec2 clip_scale = dd->FramebufferScale;
    const float disp[4] = {dd->DisplaySize.x, dd->DisplaySize.y, 0, 0};
    gfx::apply_viewport(0, 0, s.fb_width, s.fb_height);
    gfx::apply_pipeline(s.pipeline);
    gfx::apply_uniforms(0, {disp, sizeof disp});
    size_t vtx_base = 0, idx_base = 0;
    for (int n = 0; n < dd->CmdListsCount; ++n) {
        const ImDrawList* cl = dd->CmdLists[n];
        for (const ImDrawCmd& cmd : cl->CmdBuffer) {
            if (cmd.UserCallback != nullptr) {
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(cl, &cmd);
                gfx::apply_pipeline(s.pipeline);
                gfx::apply_uniforms(0, {disp, sizeof disp});
                continue;
            }
            const float x0 = (cmd.ClipRect.x - clip_off.x) * clip_scale.x;
            const float y0 = (cmd.ClipRect.y - clip_off.y) * clip_scale.y;
            const float x1 = (cmd.ClipRect.z - clip_off.x) * clip_scale.x;
            const float y1 = (cmd.ClipRect.w - clip_off.y) * clip_scale.y;
            if (x1 <= x0 || y1 <= y0) continue;
            gfx::Bindings b;
            b.vertex_buffer = s.vbuf;
            b.vertex_buffer_offset = static_cast<uint32_t>((vtx_base + cmd.VtxOffset) * sizeof(ImDrawVert));
            b.index_buffer = s.ibuf;
            b.index_buffer_offset = static_cast<uint32_t>(idx_base * sizeof(ImDrawIdx));
            const uint64_t tex = imgui_compat::unpack_texture_id(cmd.TextureId);
            b.images[0] = gfx::Image{static_cast<uint32_t>(tex)};
            b.samplers[0] = s.sampler;
            gfx::apply_bindings(b);
            gfx::apply_scissor_rect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                                    static_cast<int>(y1 - y0));
            gfx::draw(static_cast<int>(cmd.IdxOffset), static_cast<int>(cmd.ElemCount), 1);
        }
        vtx_base += static_cast<size_t>(cl->VtxBuffer.Size);
        idx_base += static_cast<size_t>(cl->IdxBuffer.Size);
    }
}

}  // namespace tw::imgui_glue
