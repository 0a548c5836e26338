// Interim: plain stand-ins for the manual's pictograms (a stroke as one
// arrow, the weapon card as its frame, guide and a single shaft with an
// off-hand ring), until the full pictogram set is drawn. Same names and
// arguments as the full set, so only this include changes then.
#pragma once

#include <cstdint>

#include "client/platform/imgui_compat.h"
#include "shared/character/weapons.h"

namespace tw::ui {

// 0 Slash, 1 Overhead, 2 Thrust, 3 Parry, 4 Bow, 5 Spin, 6 Grapple, 7 Cross,
// 8 Steed; any value above 8 draws as Steed.
enum StrokeDiagramKind : int {
    kStrokeSlash = 0, kStrokeOverhead, kStrokeThrust, kStrokeParry, kStrokeBow, kStrokeSpin, kStrokeGrapple,
    kStrokeCross, kStrokeSteed
};

// The arrowhead of size `size` at `tip`, pointing away from `from`; nothing
// when the two points (nearly) coincide.
void draw_arrow_head(ImDrawList* list, ImVec2 from, ImVec2 tip, float size, ImU32 colour, float thickness);
// Nothing for a null list.
void draw_stroke_diagram(ImDrawList* list, ImVec2 min, ImVec2 max, StrokeDiagramKind kind, ImU32 line_colour,
                         ImU32 accent_colour);
// 0 mouse, 1 gamepad, 2 or more motion controller; nothing for a null list.
void draw_device_badge_icon(ImDrawList* list, ImVec2 centre, float size, int kind, ImU32 line_colour,
                            ImU32 accent_colour);
void draw_equipped_weapon_diagram(ImDrawList* list, ImVec2 min, ImVec2 max, WeaponKind weapon, OffhandKind offhand,
                                  uint16_t mode_flags);

}  // namespace tw::ui
