#pragma once
// The manual's small vector pictograms, drawn straight into a draw list from
// lines, arcs, circles, triangles, quads and rectangles (no textures): the
// arrowhead, nine stroke pictograms, the equipped weapon card and the input
// device badges. Each works from a centre C and a reference radius R; the
// pictures keep no state and draw nothing into a null list.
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

// The pictograms' colours.
inline constexpr ImU32 kDiagramBone = IM_COL32(242, 242, 245, 255);
inline constexpr ImU32 kDiagramCrimson = IM_COL32(242, 68, 80, 255);
inline constexpr ImU32 kDiagramRose = IM_COL32(255, 122, 130, 230);
inline constexpr ImU32 kDiagramAsh = IM_COL32(156, 160, 171, 184);
inline constexpr ImU32 kDiagramCardFill = IM_COL32(22, 22, 29, 250);
inline constexpr ImU32 kDiagramCardEdge = IM_COL32(42, 43, 54, 255);
inline constexpr ImU32 kDiagramGuide = IM_COL32(42, 43, 54, 140);
inline constexpr ImU32 kDiagramCross = IM_COL32(42, 43, 54, 107);

// The weapon-mode flag word's bits the weapon card shows.
inline constexpr uint16_t kModeHalfSwordGrip = 0x2;
inline constexpr uint16_t kModeCouchedLance = 0x100;

// The arrowhead of size `size` at `tip`, pointing away from `from`: two barbs
// from the tip to either side of a base `size` back along the shaft, half as
// wide as 0.58 of the size. Nothing when the two points lie within 0.001.
void draw_arrow_head(ImDrawList* list, ImVec2 from, ImVec2 tip, float size, ImU32 colour, float thickness);
// One stroke pictogram in the box min..max.
void draw_stroke_diagram(ImDrawList* list, ImVec2 min, ImVec2 max, StrokeDiagramKind kind, ImU32 line_colour,
                         ImU32 accent_colour);
// The device badges' kinds; any kind above the gamepad's draws the motion controller.
inline constexpr int kDeviceBadgeMouse = 0, kDeviceBadgeGamepad = 1, kDeviceBadgeMotionController = 2;
// 0 mouse, 1 gamepad, 2 or more motion controller, `size` the half-extent unit.
void draw_device_badge_icon(ImDrawList* list, ImVec2 centre, float size, int kind, ImU32 line_colour,
                            ImU32 accent_colour);
// The card of the active weapon: its silhouette, its motion arrows and the
// off-hand badge in the lower right corner.
void draw_equipped_weapon_diagram(ImDrawList* list, ImVec2 min, ImVec2 max, WeaponKind weapon, OffhandKind offhand,
                                  uint16_t mode_flags);

}  // namespace tw::ui
