#include "client/hud/map_strokes.h"

#include <algorithm>

#include "shared/base/float_math.h"

namespace tw::hud {

void dashed_line(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 col, float thickness, float on_px, float period_px) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = hypot_f(dx, dy);
    // Nothing under a pixel, and nothing for a line of no sane length (an
    // end the server placed out of all reach, or not a number): its dashes
    // would not end, or overrun the list's vertex count.
    if (!(len >= 1.0f && len <= kMaxDashedLine_px)) return;
    const float ux = dx / len, uy = dy / len;
    for (float s = 0.0f; s < len; s += period_px) {
        const float e = std::min(s + on_px, len);
        dl->AddLine(ImVec2(a.x + ux * s, a.y + uy * s), ImVec2(a.x + ux * e, a.y + uy * e), col, thickness);
    }
}

}  // namespace tw::hud
