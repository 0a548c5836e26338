/*
 * Draws small pictograms into an ImGui draw list from plain lines, rectangles and circles. The
 * functions keep no state: positions and sizes come from the given box or centre, while most line
 * thicknesses are fixed. The stroke diagram looks up an arrow in a table of box fractions, draws
 * its shaft and leaves the tip to the arrowhead function.
 */
#include "client/interim/tome/interim_manual_diagrams.h"

#include <algorithm>
#include <cmath>

namespace tw::ui {

namespace {

constexpr ImU32 kBone = IM_COL32(242, 242, 245, 255);
constexpr ImU32 kRose = IM_COL32(255, 122, 130, 230);
constexpr ImU32 kCardFill = IM_COL32(22, 22, 29, 250);
constexpr ImU32 kCardEdge = IM_COL32(42, 43, 54, 255);
constexpr ImU32 kGuide = IM_COL32(42, 43, 54, 140);
constexpr float kBarbShare = 0.58f;
// A stroke's arrow across its box, by kind: (from, to) in box fractions.
constexpr float kStrokeArrows[9][4] = {
    {0.1f, 0.5f, 0.9f, 0.5f},  {0.5f, 0.1f, 0.5f, 0.9f},  {0.5f, 0.9f, 0.5f, 0.1f},
    {0.8f, 0.2f, 0.2f, 0.2f},  {0.2f, 0.5f, 0.95f, 0.5f}, {0.2f, 0.8f, 0.8f, 0.2f},
    {0.2f, 0.9f, 0.8f, 0.1f},  {0.1f, 0.1f, 0.9f, 0.9f},  {0.1f, 0.8f, 0.9f, 0.8f}};

}  // namespace

void draw_arrow_head(ImDrawList* list, ImVec2 from, ImVec2 tip, float size, ImU32 colour, float thickness) {
    const float dx = tip.x - from.x, dy = tip.y - from.y, len = std::sqrt(dx * dx + dy * dy);
    // The length test also guards the division below, since coinciding points give no direction.
    if (list == nullptr || len < 0.001f) return;
    // The barbs start at the tip and end beside a point one size back along the shaft. From (10,
    // 50) to (90, 50) with size 7, that point is (83, 50) and the barbs end near y 54.06 and
    // 45.94.
    const float ux = dx / len, uy = dy / len, h = kBarbShare * size;
    const ImVec2 base(tip.x - size * ux, tip.y - size * uy);
    list->AddLine(tip, ImVec2(base.x - h * uy, base.y + h * ux), colour, thickness);
    list->AddLine(tip, ImVec2(base.x + h * uy, base.y - h * ux), colour, thickness);
}

void draw_stroke_diagram(ImDrawList* list, ImVec2 min, ImVec2 max, StrokeDiagramKind kind, ImU32 line_colour,
                         ImU32 accent_colour) {
    if (list == nullptr) return;
    // The clamp keeps the row inside the nine-row table; a negative kind draws as the first row.
    const float* a = kStrokeArrows[std::clamp(static_cast<int>(kind), 0, static_cast<int>(kStrokeSteed))];
    const float w = max.x - min.x, h = max.y - min.y;
    // Row {0.5, 0.1, 0.5, 0.9} in a 100 by 50 box at the origin runs from (50, 5) to (50, 45),
    // which points down because screen y grows downwards.
    const ImVec2 p(min.x + a[0] * w, min.y + a[1] * h), q(min.x + a[2] * w, min.y + a[3] * h);
    list->AddCircle(ImVec2(min.x + 0.5f * w, min.y + 0.5f * h), 0.4f * std::min(w, h), line_colour, 20, 1.2f);
    list->AddLine(p, q, accent_colour, 2.4f);
    draw_arrow_head(list, p, q, 7.0f, accent_colour, 2.2f);
}

void draw_device_badge_icon(ImDrawList* list, ImVec2 c, float size, int kind, ImU32 line_colour, ImU32 accent_colour) {
    if (list == nullptr) return;
    if (kind <= 0) {
        list->AddRect(ImVec2(c.x - 0.6f * size, c.y - size), ImVec2(c.x + 0.6f * size, c.y + size), line_colour,
                      0.6f * size, 0, 1.5f);
        list->AddLine(ImVec2(c.x, c.y - size), ImVec2(c.x, c.y - 0.2f * size), accent_colour, 1.5f);
    } else if (kind == 1) {
        list->AddRect(ImVec2(c.x - size, c.y - 0.6f * size), ImVec2(c.x + size, c.y + 0.6f * size), line_colour,
                      0.5f * size, 0, 1.5f);
        list->AddCircleFilled(ImVec2(c.x + 0.45f * size, c.y), 0.2f * size, accent_colour, 8);
    } else {
        list->AddLine(ImVec2(c.x - 0.3f * size, c.y + size), ImVec2(c.x + 0.3f * size, c.y - 0.4f * size), line_colour,
                      2.0f);
        list->AddCircle(ImVec2(c.x + 0.35f * size, c.y - 0.55f * size), 0.45f * size, accent_colour, 12, 1.5f);
    }
}

void draw_equipped_weapon_diagram(ImDrawList* list, ImVec2 min, ImVec2 max, WeaponKind, OffhandKind offhand,
                                  uint16_t) {
    if (list == nullptr) return;
    // The radius follows the shorter side, so the drawing keeps its proportions in a wide or tall
    // card.
    const float w = max.x - min.x, h = max.y - min.y, r = 0.38f * std::min(w, h);
    const ImVec2 c(min.x + 0.5f * w, min.y + 0.52f * h);
    list->AddRectFilled(min, max, kCardFill, 5.0f);
    list->AddRect(min, max, kCardEdge, 5.0f, 0, 1.2f);
    list->AddCircle(c, 0.95f * r, kGuide, 28, 1.0f);
    // Each end lies about 1.05 r from the centre, so the shaft just crosses the guide ring at 0.95
    // r.
    list->AddLine(ImVec2(c.x - 0.72f * r, c.y + 0.76f * r), ImVec2(c.x + 0.72f * r, c.y - 0.76f * r), kBone, 2.8f);
    if (offhand != 0) list->AddCircle(ImVec2(c.x - 0.55f * r, c.y - 0.45f * r), 0.3f * r, kRose, 16, 2.0f);
}

}  // namespace tw::ui
