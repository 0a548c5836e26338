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

// The UI centres a label on its font size, while the interface font's
// letters sit below that middle (its capitals' and its x-height's middles
// lie 0.75 and 1.75 px low at 15.5 px): every glyph of the built font moves
// by the whole pixels that bring the mean of the two middles nearest the
// line's middle, so labels sit centred in buttons and cells. Returns the
// shift (0 for a null font or one without an H and an x).
float centre_glyphs_in_line(ImFont* font);

}  // namespace tw::hud
