// Our glue between Dear ImGui and the client: window events in (mouse, keys,
// characters), and ImGui's draw data out through the graphics layer. The
// font atlas becomes one graphics-layer image; textures are named in draw
// commands by graphics-layer image ids packed into ImTextureID.
#pragma once

#include "client/platform/app.h"

#include <cstddef>
#include <cstdint>

struct ImFontConfig;

namespace tw::imgui_glue {

struct FontDesc {
    const uint8_t* ttf = nullptr;  // stays owned by the caller (the program image)
    size_t ttf_size = 0;
    float size_px = 15.5f;
    const uint16_t* glyph_ranges = nullptr;  // pairs, 0-terminated; ImGui's default when null
    int oversample_h = 2;
    int oversample_v = 2;
};

// Creates the ImGui context, switches its ini file off, maps our key codes
// and builds the font atlas (the default font when `font` is null or its
// data cannot be loaded; a "[ui]" line then says so). False when the graphics
// layer refuses the shader or the atlas image.
bool setup(const FontDesc* font);
void shutdown();

// Starts an ImGui frame for a framebuffer of width x height pixels.
void new_frame(int width, int height, double dt_s, float dpi_scale);

// Sets the interface's pointer to a window position in framebuffer pixels
// (the window system's pointer while the mouse is free). Non-finite
// positions are ignored.
void set_pointer(float x_px, float y_px);

// Hands one window event to ImGui. Returns whether ImGui wants the event's
// device (the mouse for mouse events, the keyboard for key and char events).
bool handle_event(const app::Event& e);

// Ends the ImGui frame and draws it into the current pass: render_prepare
// then render_draws.
void render();
// Ends the ImGui frame and writes its vertices and indices into the stores
// of this frame.
void render_prepare();
// Draws what render_prepare wrote, once, into the current pass (nothing when
// it wrote nothing).
void render_draws();

// Ends an ImGui frame that will not be drawn (a frame cut short).
void end_frame_unrendered();

}  // namespace tw::imgui_glue
