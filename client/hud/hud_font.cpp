// The interface font's vertical centring (see hud_font.h).
#include "client/hud/hud_font.h"

#include <cmath>

namespace tw::hud {

float centre_glyphs_in_line(ImFont* font) {
    if (font == nullptr) return 0.0f;
    const ImFontGlyph* cap = font->FindGlyphNoFallback('H');
    const ImFontGlyph* low = font->FindGlyphNoFallback('x');
    if (cap == nullptr || low == nullptr) return 0.0f;
    // A quarter of the four edges is the mean of the two letters' middles: at 15.5 px, middles of
    // 8.5 and 9.5 give 9, and round(7.75 - 9) lifts every glyph by 1 px.
    const float middle = 0.25f * (cap->Y0 + cap->Y1 + low->Y0 + low->Y1);
    const float shift = std::round(0.5f * font->FontSize - middle);
    if (!std::isfinite(shift) || shift == 0.0f) return 0.0f;
    for (ImFontGlyph& g : font->Glyphs) {
        g.Y0 += shift;
        g.Y1 += shift;
    }
    return shift;
}

}  // namespace tw::hud
