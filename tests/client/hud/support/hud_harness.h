#pragma once
// A headless UI context for HUD tests: the interface font's atlas built on the
// CPU (no GPU), a fixed display size, anti-aliasing off so that a filled
// rectangle is exactly its four corners. After a section has drawn, a list's
// vertices are read back as what a reader sees: text runs (glyph quads
// matched against the atlas, spaces recovered from the pen advance) and solid
// shapes (runs of untextured vertices of one colour, with their bounds).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/platform/imgui_compat.h"

namespace tw::hud::test {

// The display size of the HUD tests: the client's default window.
inline constexpr float kHarnessWidth = 1360.0f;
inline constexpr float kHarnessHeight = 820.0f;

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};
Rgba unpack(ImU32 c);
// Readable in a failing expectation.
std::string to_string(Rgba c);

struct DrawnText {
    std::string text;  // UTF-8
    ImVec2 pos;        // the pen origin the text was drawn at (pixels, floored as the UI draws)
    Rgba colour;
};

struct DrawnShape {
    Rgba colour;
    ImVec2 min, max;  // bounds of the run's vertices
    size_t vertices = 0;
};

struct DrawRecord {
    std::vector<DrawnText> texts;
    std::vector<DrawnShape> shapes;
    std::vector<ImDrawVert> solid;  // every untextured vertex, in order
    size_t commands = 0;            // draw commands with triangles

    // The first text equal to / containing `s`; nullptr when none.
    const DrawnText* text(std::string_view s) const;
    const DrawnText* text_containing(std::string_view s) const;
    // The last text equal to `s` (the one on top, past its shadow).
    const DrawnText* last_text(std::string_view s) const;
    // The first shape of this colour; nullptr when none.
    const DrawnShape* shape(Rgba c) const;
    // The smallest shape around a text's pen origin: a button's frame as the
    // reader sees it; nullptr when none.
    const DrawnShape* frame_around(const DrawnText& t) const;
    std::string all_texts() const;  // one line each, for failure messages
};

// Reads a draw list back (see the header comment).
DrawRecord record_list(const ImDrawList* list);

class HudHarness {
public:
    // Creates the context and builds the atlas from the interface font (the
    // built-in font when the file cannot be read; `font_loaded` says which).
    explicit HudHarness(float width = kHarnessWidth, float height = kHarnessHeight);
    ~HudHarness();
    HudHarness(const HudHarness&) = delete;
    HudHarness& operator=(const HudHarness&) = delete;

    // Starts a UI frame (ends an open one first); the mouse sits at `mouse`.
    void new_frame(float dt_s = 1.0f / 60.0f, ImVec2 mouse = ImVec2(-1.0f, -1.0f));
    // Ends the open frame (renders it, so every window list is final).
    void end_frame();

    // The lists of the open frame. Several harnesses may live at once: each
    // call makes its own context current (the UI calls that follow use it).
    DrawRecord background() const;
    DrawRecord foreground() const;
    // Every list of the last ended frame, back to front.
    DrawRecord rendered() const;

    // One whole frame of `draw` with the mouse at `mouse` and the left
    // button down or up; returns every list of it.
    DrawRecord frame(const std::function<void()>& draw, ImVec2 mouse = ImVec2(-1.0f, -1.0f), bool down = false);
    // Clicks the first text equal to `label` in `d` (its pen origin moved by
    // `offset`): a frame over it, one pressed, one released. False when the
    // text is not there.
    bool click_text(const DrawRecord& d, const std::string& label, const std::function<void()>& draw,
                    ImVec2 offset = ImVec2(6.0f, 6.0f));

    float width() const { return width_; }
    float height() const { return height_; }
    bool font_loaded() const { return font_loaded_; }
    // Whether the atlas has a real glyph (not the fallback) for a code point.
    bool has_glyph(ImWchar c) const;

private:
    ImGuiContext* ctx_ = nullptr;
    ImGuiContext* previous_ = nullptr;
    std::vector<unsigned char> font_bytes_;
    float width_, height_;
    bool font_loaded_ = false;
    bool in_frame_ = false;
};

}  // namespace tw::hud::test
