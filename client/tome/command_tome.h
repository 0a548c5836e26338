#pragma once
// The command tome: the HUD's one large panel, a borderless window centred on
// the display with a strip of five tabs (CONTROLS, CHARACTER, SOCIAL, MANUAL,
// SETTINGS) over a scrolling body. The window draws the strip, the close
// button, the protocol-mismatch notice and the solo-arena button; each tab's
// body is drawn by the caller's function for it inside the body region.
#include <cstdint>
#include <functional>

#include "client/platform/imgui_compat.h"

namespace tw::tome {

inline constexpr int kTomeTabCount = 5;
inline constexpr const char* kTomeWindowId = "##tarnwick_command_tome";
inline constexpr const char* kTomeBodyId = "##tome_body_scroll";
// The site the mismatch notice sends the player to.
inline constexpr const char* kProductSite = "https://tarnwick.net";
inline constexpr ImU32 kTomeBackdrop = IM_COL32(8, 10, 14, 155);
inline constexpr float kMismatchColour[4] = {0.95f, 0.34f, 0.36f, 1.0f};
inline constexpr float kTomeTabHeight = 44.0f;
inline constexpr float kTomeTabMinWidth = 56.0f;
inline constexpr float kTomeCloseSize = 44.0f;
inline constexpr float kTomeCloseReserve = 52.0f;  // the close button and its spacing
inline constexpr float kTomeTabIconSize = 7.8f;
inline constexpr float kTomeTabIconInset = 15.0f;

struct TomeInsets {
    float left = 0, top = 0, right = 0, bottom = 0;  // pixels
};

struct TomeWindowLayout {
    ImVec2 size;
    float rounding = 0.0f;
    float bg_alpha = 1.0f;
};

// The window's size, rounding and background alpha for a display, its safe
// insets and the stereo view.
TomeWindowLayout tome_window_layout(ImVec2 display, const TomeInsets& insets, bool vr_stereo);
// One tab's width in a strip of `avail` pixels (room kept for the close
// button once welcomed); never below 56, so narrow windows overflow.
float tome_tab_width(float avail, bool welcomed);
// A tab value outside 0-4 is clamped.
int clamp_tome_tab(int tab);

struct TomeView {
    bool welcomed = false;
    bool vr_stereo = false;
    TomeInsets insets;
    bool version_mismatch = false;
    uint16_t server_protocol_version = 0;
};

// The bodies of the tabs, drawn inside the body region; an empty function
// draws nothing. `controls` is drawn under the mismatch notice and the
// solo-arena button.
struct TomeBodies {
    std::function<void()> controls, character, social, manual, settings;
};

struct TomeRequests {
    bool close = false;        // the close button (relock requested)
    bool enter_solo = false;   // the solo-arena button: connect locally, then close
};

// Draws one frame of the open tome. A tab press selects that tab and clears
// the rebinding capture; the highlight follows from the next frame.
TomeRequests draw_command_tome(const TomeView& v, int& tab, bool& rebind_capture_active, const TomeBodies& bodies);

}  // namespace tw::tome
