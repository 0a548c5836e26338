// The headless HUD harness (see hud_harness.h).
#include "client/hud/support/hud_harness.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <utility>

#include "client/hud/hud_font.h"

#ifndef TW_HUD_FONT_FILE
#define TW_HUD_FONT_FILE ""
#endif

namespace tw::hud::test {
namespace {

// 8 MiB, or 8388608 bytes. read_font refuses anything larger, which also keeps the size within the
// int that AddFontFromMemoryTTF takes.
constexpr size_t kMaxFontBytes = 8u << 20;
// Slack in pixels when two pen positions are compared: a pen is recovered by float subtraction, so
// equal positions can differ by a rounding error.
constexpr float kPenTolerance = 0.02f;

// Yields the whole file or an empty vector. A file that can't be opened, is empty, exceeds the
// limit or is read short gives the same empty result, on which the harness constructor falls back
// to the built-in font.
std::vector<unsigned char> read_font(const char* path) {
    std::vector<unsigned char> bytes;
    std::ifstream in(path, std::ios::binary);
    if (!in) return bytes;
    in.seekg(0, std::ios::end);
    const std::streamoff n = in.tellg();
    // tellg reports failure as -1, so the sign is tested before the cast to an unsigned type.
    if (n <= 0 || static_cast<size_t>(n) > kMaxFontBytes) return bytes;
    in.seekg(0);
    bytes.resize(static_cast<size_t>(n));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), n)) bytes.clear();
    return bytes;
}

// Handles code points up to 0xFFFF, three bytes being the longest form written. For 0xE9 the
// middle branch gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void append_utf8(std::string& s, unsigned c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Exact equality works because the text renderer copies a glyph's atlas coordinates into its
// vertices unchanged.
bool same_uv(ImVec2 a, float u, float v) { return a.x == u && a.y == v; }

}  // namespace

Rgba unpack(ImU32 c) {
    return Rgba{static_cast<uint8_t>(c >> IM_COL32_R_SHIFT), static_cast<uint8_t>(c >> IM_COL32_G_SHIFT),
                static_cast<uint8_t>(c >> IM_COL32_B_SHIFT), static_cast<uint8_t>(c >> IM_COL32_A_SHIFT)};
}

std::string to_string(Rgba c) {
    char b[48];
    std::snprintf(b, sizeof b, "(%u, %u, %u, %u)", c.r, c.g, c.b, c.a);
    return b;
}

// The result points into `texts`, so it is valid while this record lives and is not assigned anew.
const DrawnText* DrawRecord::text(std::string_view s) const {
    for (const DrawnText& t : texts)
        if (t.text == s) return &t;
    return nullptr;
}

const DrawnText* DrawRecord::last_text(std::string_view s) const {
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)
        if (it->text == s) return &*it;
    return nullptr;
}

const DrawnText* DrawRecord::text_containing(std::string_view s) const {
    for (const DrawnText& t : texts)
        if (t.text.find(s) != std::string::npos) return &t;
    return nullptr;
}

const DrawnShape* DrawRecord::shape(Rgba c) const {
    for (const DrawnShape& s : shapes)
        if (s.colour == c) return &s;
    return nullptr;
}

const DrawnShape* DrawRecord::frame_around(const DrawnText& t) const {
    const DrawnShape* best = nullptr;
    const auto area = [](const DrawnShape& s) { return (s.max.x - s.min.x) * (s.max.y - s.min.y); };
    for (const DrawnShape& s : shapes) {
        // Just the pen origin has to lie inside, edges included; the text may reach past the
        // shape.
        if (t.pos.x < s.min.x || t.pos.x > s.max.x || t.pos.y < s.min.y || t.pos.y > s.max.y) continue;
        if (best == nullptr || area(s) < area(*best)) best = &s;
    }
    return best;
}

std::string DrawRecord::all_texts() const {
    std::string all;
    for (const DrawnText& t : texts) all += "  \"" + t.text + "\" " + to_string(t.colour) + "\n";
    return all;
}

// Walks the vertex buffer in order and ignores the indices. Four vertices whose corners match an
// atlas glyph extend a text run; any other vertex extends a shape. Font data comes from the
// current context, so the list's own context must be current.
DrawRecord record_list(const ImDrawList* list) {
    DrawRecord rec;
    if (list == nullptr) return rec;
    // A draw list can hold a command without elements, which draws nothing and is left out of the
    // count.
    for (const ImDrawCmd& c : list->CmdBuffer)
        if (c.ElemCount > 0) ++rec.commands;
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (atlas->Fonts.empty()) return rec;
    const ImFont* font = atlas->Fonts[0];  // the HUD draws at the font's own size
    // Untextured geometry carries this one coordinate, which tells it from glyph quads.
    const ImVec2 white = atlas->TexUvWhitePixel;
    const float scale = 1.0f;
    // Glyphs by the top-left corner of their atlas rectangle.
    std::map<std::pair<float, float>, const ImFontGlyph*> by_uv;
    for (const ImFontGlyph& g : font->Glyphs)
        if (g.Visible) by_uv.emplace(std::make_pair(g.U0, g.V0), &g);
    // A space leaves no quad behind, so its advance is kept to measure gaps. A width of 0 turns
    // the recovery of spaces off.
    const float space = font->FindGlyph(' ') != nullptr ? font->FindGlyph(' ')->AdvanceX * scale : 0.0f;

    const ImDrawVert* v = list->VtxBuffer.Data;
    const int n = list->VtxBuffer.Size;
    // `run` and `shape` point into growing vectors. Each is set again straight after its
    // push_back, so a reallocation leaves no stale pointer in use.
    DrawnText* run = nullptr;
    float next_pen_x = 0.0f, pen_y = 0.0f;
    DrawnShape* shape = nullptr;
    for (int i = 0; i < n;) {
        const ImDrawVert& a = v[i];
        const ImFontGlyph* g = nullptr;
        if (!same_uv(a.uv, white.x, white.y) && i + 3 < n) {
            auto it = by_uv.find({a.uv.x, a.uv.y});
            // Vertex i + 2 is the quad's bottom-right corner. Both corners must match before the
            // four vertices count as a glyph.
            if (it != by_uv.end() && same_uv(v[i + 2].uv, it->second->U1, it->second->V1)) g = it->second;
        }
        if (g == nullptr) {
            run = nullptr;
            const Rgba col = unpack(a.col);
            // A glyph or a change of colour ends a shape. Two rectangles of one colour drawn back
            // to back therefore become one shape of 8 vertices with joint bounds.
            if (shape == nullptr || !(shape->colour == col)) {
                rec.shapes.push_back(DrawnShape{col, a.pos, a.pos, 0});
                shape = &rec.shapes.back();
            }
            shape->min = ImVec2(std::fmin(shape->min.x, a.pos.x), std::fmin(shape->min.y, a.pos.y));
            shape->max = ImVec2(std::fmax(shape->max.x, a.pos.x), std::fmax(shape->max.y, a.pos.y));
            ++shape->vertices;
            rec.solid.push_back(a);
            ++i;
            continue;
        }
        shape = nullptr;
        // Takes the glyph's own offset off the quad's corner to get the pen back: a corner at x 12
        // with X0 = 1 means a pen at 11.
        const float px = a.pos.x - g->X0 * scale, py = a.pos.y - g->Y0 * scale;
        const Rgba col = unpack(a.col);
        // A run goes on while colour and line stay the same and the pen has not moved left of
        // where the last glyph put it. A shadow in another colour thus becomes a text of its own.
        const bool continues = run != nullptr && run->colour == col && std::fabs(py - pen_y) < kPenTolerance &&
                               px >= next_pen_x - kPenTolerance;
        if (!continues) {
            rec.texts.push_back(DrawnText{std::string(), ImVec2(px, py), col});
            run = &rec.texts.back();
        } else if (space > 0.0f) {
            // The gap counted in spaces: pen expected at 20, found at 28, space 4 wide, gives 2.
            // Leading spaces are lost, since a run starts at its first visible glyph.
            const long spaces = std::lround((px - next_pen_x) / space);
            run->text.append(static_cast<size_t>(spaces > 0 ? spaces : 0), ' ');
        }
        append_utf8(run->text, g->Codepoint);
        next_pen_x = px + g->AdvanceX * scale;
        pen_y = py;
        i += 4;
    }
    return rec;
}

// Leaves its own context current and remembers the one before it for the destructor. Fonts are
// added before the atlas is built, and glyphs are centred after, once they exist.
HudHarness::HudHarness(float width, float height) : width_(width), height_(height) {
    IMGUI_CHECKVERSION();
    previous_ = ImGui::GetCurrentContext();
    ctx_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(width, height);
    font_bytes_ = read_font(TW_HUD_FONT_FILE);
    if (!font_bytes_.empty()) {
        ImFontConfig cfg;
        // The bytes stay owned by font_bytes_. The destructor's body destroys the context before
        // the members go, so the atlas does not outlive them.
        cfg.FontDataOwnedByAtlas = false;
        font_loaded_ = io.Fonts->AddFontFromMemoryTTF(font_bytes_.data(), static_cast<int>(font_bytes_.size()),
                                                      kHudFontSize_px, &cfg, kHudGlyphRanges) != nullptr;
    }
    if (!font_loaded_) io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Called to build the atlas, which NewFrame needs; the pixels themselves are not used.
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    if (font_loaded_) centre_glyphs_in_line(io.Fonts->Fonts[0]);  // as the client does
    ImGuiStyle& st = ImGui::GetStyle();
    // Anti-aliasing would add transparent fringe vertices, which would split the colour runs and
    // widen their bounds.
    st.AntiAliasedLines = false;
    st.AntiAliasedLinesUseTex = false;
    st.AntiAliasedFill = false;
}

// An open frame is closed without rendering. Destroy nested harnesses in reverse order, so that
// previous_ still names a live context.
HudHarness::~HudHarness() {
    ImGui::SetCurrentContext(ctx_);
    if (in_frame_) ImGui::EndFrame();
    ImGui::DestroyContext(ctx_);
    ImGui::SetCurrentContext(previous_);
}

DrawRecord HudHarness::background() const {
    ImGui::SetCurrentContext(ctx_);
    return record_list(ImGui::GetBackgroundDrawList());
}

DrawRecord HudHarness::foreground() const {
    ImGui::SetCurrentContext(ctx_);
    return record_list(ImGui::GetForegroundDrawList());
}

void HudHarness::new_frame(float dt_s, ImVec2 mouse) {
    if (in_frame_) end_frame();
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    // NewFrame reads these values, so they are set before it.
    io.DisplaySize = ImVec2(width_, height_);
    io.DeltaTime = dt_s;
    io.MousePos = mouse;
    ImGui::NewFrame();
    in_frame_ = true;
}

void HudHarness::end_frame() {
    if (!in_frame_) return;
    ImGui::SetCurrentContext(ctx_);
    ImGui::Render();
    in_frame_ = false;
}

DrawRecord HudHarness::frame(const std::function<void()>& draw, ImVec2 mouse, bool down) {
    // Closes an open frame first, so that the press belongs to the new frame and not to the old
    // one.
    if (in_frame_) end_frame();
    ImGui::SetCurrentContext(ctx_);
    ImGui::GetIO().MouseDown[0] = down;  // read when the frame starts
    new_frame(1.0f / 60.0f, mouse);
    draw();
    end_frame();
    // Releases the button so that a later new_frame does not start with it held.
    ImGui::GetIO().MouseDown[0] = false;
    return rendered();
}

bool HudHarness::click_text(const DrawRecord& d, const std::string& label, const std::function<void()>& draw,
                            ImVec2 offset) {
    const DrawnText* t = d.text(label);
    if (t == nullptr) return false;
    const ImVec2 at(t->pos.x + offset.x, t->pos.y + offset.y);
    // Hover, press, release: an ordinary ImGui button reports its click on the release, so `draw`
    // sees it in the third frame. With the default offset a label at (100, 40) is clicked at (106,
    // 46).
    frame(draw, at);
    frame(draw, at, true);
    frame(draw, at);
    return true;
}

DrawRecord HudHarness::rendered() const {
    DrawRecord all;
    ImGui::SetCurrentContext(ctx_);
    const ImDrawData* d = ImGui::GetDrawData();
    // Draw data exists from Render until the next NewFrame, so the record is empty while a frame
    // is open.
    if (d == nullptr) return all;
    for (int i = 0; i < d->CmdListsCount; ++i) {
        DrawRecord one = record_list(d->CmdLists[i]);
        all.commands += one.commands;
        all.texts.insert(all.texts.end(), one.texts.begin(), one.texts.end());
        all.shapes.insert(all.shapes.end(), one.shapes.begin(), one.shapes.end());
        all.solid.insert(all.solid.end(), one.solid.begin(), one.solid.end());
    }
    return all;
}

bool HudHarness::has_glyph(ImWchar c) const {
    ImGui::SetCurrentContext(ctx_);
    const ImFont* f = ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0];
    // FindGlyph would hand back the fallback glyph for a missing code point; this lookup gives
    // null instead.
    return f != nullptr && f->FindGlyphNoFallback(c) != nullptr;
}

}  // namespace tw::hud::test
