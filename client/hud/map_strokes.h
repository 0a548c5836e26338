#pragma once
// Strokes the map painters share: dashed lines and offset points.
#include "client/platform/imgui_compat.h"

namespace tw::hud {

inline ImVec2 offset(ImVec2 a, float x, float y) { return ImVec2(a.x + x, a.y + y); }

// Dashes of on_px every period_px along a->b, the last cut at b; nothing
// for a line shorter than 1 pixel or longer than kMaxDashedLine_px (many
// displays across), nor for an end that is not a number.
inline constexpr float kMaxDashedLine_px = 16384.0f;
void dashed_line(ImDrawList* list, ImVec2 a, ImVec2 b, ImU32 colour, float thickness, float on_px = 7.0f,
                 float period_px = 12.0f);

}  // namespace tw::hud
