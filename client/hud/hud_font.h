#pragma once
// The interface font's size and the code points its atlas holds: Latin-1,
// the dashes, quotes, bullet and ellipsis (U+2013-U+2026, the em dash among
// them: HUD titles use it), and the four arrows (U+2190-U+2193). A code point
// outside these draws as the font's fallback glyph.
#include "client/platform/imgui_compat.h"

namespace tw::hud {

inline constexpr float kHudFontSize_px = 15.5f;
inline constexpr ImWchar kHudGlyphRanges[] = {0x0020, 0x00FF, 0x2013, 0x2026, 0x2190, 0x2193, 0};
inline constexpr ImWchar kEmDash = 0x2014;

}  // namespace tw::hud
