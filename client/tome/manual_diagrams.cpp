/*
 * Paints the manual's small line pictures into an ImGui draw list: stroke pictograms, input device
 * badges and the card of the equipped weapon. A box or a centre and size become a Pen, and the
 * drawing functions give their points as fractions of its radius, so the shapes scale. Line
 * widths, arrowheads and some dots stay in pixels. Later calls paint over earlier ones, so the
 * order within a picture counts. The public functions check the list for null, and the helpers
 * rely on that.
 */
#include "client/tome/manual_diagrams.h"

#include <algorithm>
#include <cmath>

#include "client/mesh/characters/offhand_items.h"

namespace tw::ui {

namespace {

constexpr float kBarbShare = 0.58f;       // half-width of an arrowhead over its size
constexpr float kHeadSkip = 0.001f;       // shorter shafts draw no head
constexpr float kRadiusShare = 0.38f;     // R over the box's shorter side
constexpr float kCardCentreDown = 0.52f;  // the weapon card's centre, as a share of its height
constexpr float kCardRounding = 5.0f, kCardEdgeThickness = 1.2f;

// Draws in the units of one pictogram: (a, b) is C + (a, b)·R; radii and
// lengths marked px are absolute.
struct Pen {
    ImDrawList* dl;
    ImVec2 c;
    float r;
    // Screen y grows downwards, so a negative b lies above the centre: (0, -1) is one radius
    // straight up.
    ImVec2 at(float a, float b) const { return ImVec2(c.x + a * r, c.y + b * r); }
    void line(float a0, float b0, float a1, float b1, ImU32 col, float th) const {
        dl->AddLine(at(a0, b0), at(a1, b1), col, th);
    }
    // Draws the head alone; the shaft needs its own line call. The first point merely gives the
    // direction, which is why many callers pass the centre instead of the shaft's start.
    void arrow(float a0, float b0, float a1, float b1, float size, ImU32 col, float th) const {
        draw_arrow_head(dl, at(a0, b0), at(a1, b1), size, col, th);
    }
    // Angles are in radians from the right-hand side and run clockwise on screen. PathStroke also
    // empties the list's path; without it these points would be joined to the next arc.
    void arc(float a, float b, float radius, float from, float to, int segments, ImU32 col, float th) const {
        dl->PathArcTo(at(a, b), radius * r, from, to, segments);
        dl->PathStroke(col, 0, th);
    }
    void ring(float a, float b, float radius, ImU32 col, int segments, float th) const {
        dl->AddCircle(at(a, b), radius * r, col, segments, th);
    }
    void disc_px(float a, float b, float radius_px, ImU32 col, int segments) const {
        dl->AddCircleFilled(at(a, b), radius_px, col, segments);
    }
};

// Scaling by the shorter side keeps the picture inside a long box. A box of 100 by 60 at the
// origin with centre_down 0.5 gives the centre (50, 30) and R = 0.38 * 60 = 22.8.
Pen pen_for_box(ImDrawList* dl, ImVec2 min, ImVec2 max, float centre_down) {
    const float w = max.x - min.x, h = max.y - min.y;
    return Pen{dl, ImVec2(min.x + 0.5f * w, min.y + centre_down * h), kRadiusShare * std::min(w, h)};
}

void stroke_slash(const Pen& p, ImU32 line, ImU32 acc) {
    p.arc(0, 0, 1.0f, -0.55f, 2.55f, 16, acc, 2.1f);
    // The tip lies close to the arc's end, which at 2.55 rad is about (-0.83, 0.56). If the arc's
    // angles change, this arrow has to move as well.
    p.arrow(-0.55f, 0.72f, -0.84f, 0.48f, 5.5f, acc, 2.0f);
    p.line(-0.25f, 0.25f, 0.7f, -0.65f, line, 1.7f);
}
void stroke_overhead(const Pen& p, ImU32 line, ImU32 acc) {
    p.line(0, -0.95f, 0, 0.88f, acc, 2.2f);
    p.arrow(0, 0, 0, 0.88f, 6.0f, acc, 2.0f);
    p.line(-0.35f, -0.55f, 0.35f, -0.55f, line, 1.5f);
}
void stroke_thrust(const Pen& p, ImU32 line, ImU32 acc) {
    p.line(-0.85f, 0.55f, 0.85f, -0.65f, acc, 2.2f);
    p.arrow(0, 0, 0.85f, -0.65f, 6.0f, acc, 2.0f);
    p.disc_px(0.85f, -0.65f, 2.2f, line, 8);
}
void stroke_parry(const Pen& p, ImU32 line, ImU32 acc) {
    p.dl->AddTriangle(p.at(-0.68f, -0.68f), p.at(0.68f, -0.68f), p.at(0, 0.88f), line, 1.8f);
    // The accent line comes in from the upper right, meets the triangle at (0.18, -0.08) and is
    // turned away to the lower right; the head marks the outgoing part.
    p.line(0.95f, -0.72f, 0.18f, -0.08f, acc, 1.9f);
    p.line(0.18f, -0.08f, 0.88f, 0.55f, acc, 1.9f);
    p.arrow(0.18f, -0.08f, 0.88f, 0.55f, 5.0f, acc, 1.8f);
}
void stroke_bow(const Pen& p, ImU32 line, ImU32 acc) {
    p.arc(-0.25f, 0, 0.88f, -1.15f, 1.15f, 14, line, 2.0f);
    p.line(-0.85f, 0, 0.95f, 0, acc, 2.0f);
    p.arrow(0, 0, 0.95f, 0, 5.8f, acc, 2.0f);
}
void stroke_spin(const Pen& p, ImU32 line, ImU32 acc) {
    p.ring(0, 0, 0.72f, acc, 18, 1.8f);
    p.line(0, 0, 0.72f, 0, line, 1.6f);
    // The dot sits on the ring because both use 0.72. The arrow's tip below is about 0.71 from the
    // centre, so it follows the ring too.
    p.disc_px(0.72f, 0, 3.2f, line, 10);
    p.arrow(0, -0.72f, 0.35f, -0.62f, 5.0f, acc, 1.8f);
}
void stroke_grapple(const Pen& p, ImU32 line, ImU32 acc) {
    p.line(-0.2f, -0.9f, 0.55f, 0.45f, line, 1.6f);
    // The arc is centred on the line's upper end, not on the picture's centre, so it shows the
    // path of a swing about that point.
    p.arc(-0.2f, -0.9f, 1.45f, 0.85f, 1.85f, 14, acc, 1.9f);
    p.disc_px(-0.2f, -0.9f, 2.8f, acc, 8);
}
void stroke_cross(const Pen& p, ImU32 line, ImU32 acc) {
    p.line(0, -0.85f, 0, 0.85f, acc, 1.8f);
    p.line(-0.85f, 0, 0.85f, 0, acc, 1.8f);
    p.dl->AddRect(p.at(-0.42f, -0.42f), p.at(0.42f, 0.42f), line, 0.0f, 0, 1.5f);
}
void stroke_steed(const Pen& p, ImU32 line, ImU32 acc) {
    p.line(-0.55f, -0.65f, -0.25f, 0.35f, line, 2.2f);
    p.line(-0.25f, 0.35f, 0.45f, 0.35f, line, 2.4f);
    p.line(0.5f, 0.1f, 0.95f, 0.1f, acc, 2.0f);
    p.arrow(0.5f, 0.1f, 0.95f, 0.1f, 5.2f, acc, 2.0f);
}
using StrokeDraw = void (*)(const Pen&, ImU32, ImU32);
// draw_stroke_diagram uses the kind's value as the index, so the order must be that of
// StrokeDiagramKind, with kStrokeSlash at 0 and kStrokeSteed last.
constexpr StrokeDraw kStrokes[] = {stroke_slash, stroke_overhead, stroke_thrust, stroke_parry, stroke_bow,
                                   stroke_spin,  stroke_grapple,  stroke_cross,  stroke_steed};

// The weapon card's pictures, by family.
void weapon_lance(const Pen& p, uint16_t mode) {
    p.line(-0.86f, 0.58f, 0.92f, -0.58f, kDiagramBone, 3.4f);
    // The small triangle on the shaft is the one part that depends on the mode: it turns crimson
    // while the lance is couched.
    p.dl->AddTriangleFilled(p.at(-0.38f, 0.04f), p.at(-0.12f, 0.44f), p.at(-0.06f, 0.06f),
                            (mode & kModeCouchedLance) != 0 ? kDiagramCrimson : kDiagramBone);
    p.arrow(0, 0, 0.92f, -0.58f, 9.5f, kDiagramCrimson, 2.8f);
    p.line(-0.15f, -0.72f, 0.65f, -0.72f, kDiagramRose, 2.2f);
    p.arrow(-0.15f, -0.72f, 0.65f, -0.72f, 7.0f, kDiagramRose, 2.2f);
}
void weapon_grappling_hook(const Pen& p) {
    p.ring(-0.42f, 0.42f, 0.34f, kDiagramAsh, 20, 2.2f);
    p.ring(-0.42f, 0.42f, 0.24f, kDiagramBone, 18, 1.8f);
    // The point where the prongs meet. The shaft and three prongs are placed from it, so the head
    // can be moved by changing these two values.
    constexpr float tx = 0.46f, ty = -0.46f;
    p.line(-0.18f, 0.22f, tx, ty, kDiagramBone, 2.4f);
    p.line(tx, ty, tx - 0.3f, ty + 0.04f, kDiagramBone, 2.6f);
    p.line(tx, ty, tx - 0.04f, ty + 0.3f, kDiagramBone, 2.6f);
    p.line(tx, ty, tx + 0.2f, ty - 0.2f, kDiagramCrimson, 2.8f);
    p.arc(0, 0, 0.88f, -1.35f, 0.55f, 18, kDiagramCrimson, 2.1f);
    p.arrow(0.72f, 0.38f, 0.88f, 0.1f, 7.0f, kDiagramRose, 2.0f);
}
void weapon_flail(const Pen& p, WeaponKind w) {
    p.line(-0.78f, 0.75f, -0.05f, -0.15f, kDiagramBone, 3.2f);
    p.line(-0.05f, -0.15f, 0.52f, 0.12f, kDiagramAsh, 1.8f);
    // The ring's colour is all that tells the two weapons of this family apart.
    p.ring(0.62f, 0.22f, 0.24f, w == kWeaponSoulCenser ? kDiagramRose : kDiagramCrimson, 14, 2.4f);
    p.arc(0, 0, 0.88f, -1.1f, 0.65f, 16, kDiagramCrimson, 2.0f);
}
void weapon_staff(const Pen& p, WeaponKind w) {
    p.line(-0.72f, 0.78f, 0.52f, -0.58f, kDiagramBone, 3.0f);
    p.ring(0.62f, -0.68f, 0.24f, kDiagramCrimson, 16, 2.2f);
    // Calls the list directly because disc_px takes pixels, while this core has to grow with the
    // ring around it.
    p.dl->AddCircleFilled(p.at(0.62f, -0.68f), 0.09f * p.r, kDiagramBone, 10);
    if (w == kWeaponNecromancerStaff) {
        p.line(-0.75f, -0.45f, -0.2f, -0.45f, kDiagramRose, 2.0f);
        p.line(-0.48f, -0.72f, -0.48f, -0.18f, kDiagramRose, 2.0f);
    } else {
        p.line(0.68f, -0.45f, 1.05f, -0.1f, kDiagramCrimson, 2.2f);
        p.arrow(0.68f, -0.45f, 1.05f, -0.1f, 7.0f, kDiagramCrimson, 2.0f);
    }
}
void weapon_bow(const Pen& p) {
    p.arc(-0.28f, 0, 0.92f, -1.18f, 1.18f, 22, kDiagramBone, 3.0f);
    // The string halves start at the tips of the bow's arc: -0.28 + 0.92 * cos(1.18) is 0.07 and
    // 0.92 * sin(1.18) is 0.85. Changing the arc's radius or angle means working these ends out
    // again.
    p.line(0.07f, -0.85f, -0.52f, 0, kDiagramAsh, 1.5f);
    p.line(0.07f, 0.85f, -0.52f, 0, kDiagramAsh, 1.5f);
    p.line(-0.55f, 0, 0.98f, 0, kDiagramCrimson, 2.4f);
    p.arrow(0, 0, 0.98f, 0, 8.5f, kDiagramCrimson, 2.4f);
}
void weapon_sling(const Pen& p) {
    p.ring(0, 0, 0.72f, kDiagramCrimson, 28, 2.0f);
    p.line(-0.15f, 0.25f, 0.52f, -0.5f, kDiagramBone, 2.2f);
    p.disc_px(0.52f, -0.5f, 5.0f, kDiagramBone, 12);
    // The stone lies on the ring, about 0.72 from the centre, and leaves almost at a right angle
    // to the radius, as a released stone would.
    p.line(0.52f, -0.5f, 1.02f, 0, kDiagramRose, 2.2f);
    p.arrow(0.52f, -0.5f, 1.02f, 0, 7.5f, kDiagramRose, 2.2f);
}

// These three groups must not overlap, since weapon_long takes the first that fits. A kind in none
// of them is drawn with a crossguard and pommel, like a sword.
bool is_axe(WeaponKind w) { return w == kWeaponBoardingAxe || w == kWeaponDaneAxe; }
bool is_blunt(WeaponKind w) {
    return w == kWeaponCryptMaul || w == kWeaponFlangedMace || w == kWeaponTourneyMaul || w == kWeaponLooseBoneClub;
}
bool is_pole(WeaponKind w) { return w == kWeaponWarSpear || w == kWeaponHalberd; }

// Blades, hafts and poles: the long line, its head, the swing marks.
void weapon_long(const Pen& p, WeaponKind w, uint16_t mode) {
    const bool heavy = is_axe(w) || is_blunt(w) || is_pole(w);
    p.line(-0.72f, 0.76f, 0.72f, -0.76f, kDiagramBone, heavy ? 3.2f : 2.8f);
    if (is_axe(w)) {
        p.dl->AddQuadFilled(p.at(0.36f, -0.42f), p.at(0.82f, -0.68f), p.at(0.86f, -0.12f), p.at(0.45f, -0.1f),
                            kDiagramBone);
    } else if (is_blunt(w)) {
        p.dl->AddQuadFilled(p.at(0.38f, -0.68f), p.at(0.82f, -0.24f), p.at(0.62f, -0.04f), p.at(0.18f, -0.48f),
                            kDiagramBone);
    } else if (is_pole(w)) {
        // Repaints the upper end of the shaft in crimson, so it must come after the long line or
        // the bone colour would cover it.
        p.line(0.36f, -0.38f, 0.72f, -0.76f, kDiagramCrimson, 4.2f);
        p.arrow(0, 0, 0.72f, -0.76f, 9.0f, kDiagramBone, 2.8f);
        if (w == kWeaponHalberd)
            p.dl->AddTriangleFilled(p.at(0.34f, -0.36f), p.at(0.68f, -0.22f), p.at(0.48f, -0.56f), kDiagramBone);
    } else {
        // Swords and the dagger: the crossguard moves up the blade in the half-sword grip.
        const bool half = (mode & kModeHalfSwordGrip) != 0;
        // Both positions lie on the blade's line, at x = 0.42 and x = -0.42, mirrored through the
        // centre. The guard then runs across the blade, 0.24 to each side along both axes.
        const float gx = half ? 0.42f : -0.42f, gy = half ? -0.44f : 0.44f;
        p.line(gx - 0.24f, gy - 0.24f, gx + 0.24f, gy + 0.24f, half ? kDiagramCrimson : kDiagramBone, 3.0f);
        p.disc_px(-0.72f, 0.76f, 3.6f, kDiagramBone, 10);
    }
    // From here on the marks are shared by the whole family: a swing over the top from left to
    // right, and a downward stroke at the left edge.
    p.arc(0, 0, 0.88f, -2.55f, -0.85f, 16, kDiagramCrimson, 2.1f);
    p.arrow(0.22f, -0.84f, 0.56f, -0.68f, 6.5f, kDiagramCrimson, 2.0f);
    p.line(-0.86f, -0.72f, -0.86f, -0.08f, kDiagramRose, 1.9f);
    p.arrow(-0.86f, -0.72f, -0.86f, -0.08f, 5.5f, kDiagramRose, 1.8f);
}

// The off-hand badge, its corner at M.
void offhand_badge(ImDrawList* dl, ImVec2 m, OffhandKind o) {
    // Offsets are pixels from the card's lower right corner, so they are negative and the badge
    // keeps its size on any card. The shapes reach about 37 pixels inwards.
    const auto at = [m](float dx, float dy) { return ImVec2(m.x + dx, m.y + dy); };
    switch (o) {
        case kOffhandRoundShield:
            dl->AddCircle(at(-24, -24), 13.0f, kDiagramBone, 18, 2.0f);
            dl->AddCircleFilled(at(-24, -24), 3.5f, kDiagramCrimson, 10);
            break;
        case kOffhandKiteShield: dl->AddTriangle(at(-35, -36), at(-13, -36), at(-24, -10), kDiagramBone, 2.0f); break;
        case kOffhandElementalGrimoire: dl->AddRect(at(-34, -36), at(-14, -12), kDiagramRose, 2.0f, 0, 1.8f); break;
        case kOffhandSoulLantern:
            dl->AddCircle(at(-24, -33), 3.5f, kDiagramBone, 10, 1.5f);
            dl->AddRect(at(-31, -29), at(-17, -12), kDiagramRose, 1.5f, 0, 1.8f);
            break;
        // An empty hand or a kind without a picture leaves the corner blank.
        default: break;
    }
}

}  // namespace

// Steps back from the tip along the shaft by size, then out to both sides by 0.58 of it. From (0,
// 0) to the tip (10, 0) with size 5, the barbs end at (5, 2.9) and (5, -2.9).
void draw_arrow_head(ImDrawList* list, ImVec2 from, ImVec2 tip, float size, ImU32 colour, float thickness) {
    const float dx = tip.x - from.x, dy = tip.y - from.y, len = std::sqrt(dx * dx + dy * dy);
    // Stops before the division below when the two points coincide. Written with a negation, the
    // test also rejects a length that is not a number.
    if (list == nullptr || !(len >= kHeadSkip)) return;
    const float ux = dx / len, uy = dy / len, h = kBarbShare * size;
    const ImVec2 base(tip.x - size * ux, tip.y - size * uy);
    list->AddLine(tip, ImVec2(base.x - h * uy, base.y + h * ux), colour, thickness);
    list->AddLine(tip, ImVec2(base.x + h * uy, base.y - h * ux), colour, thickness);
}

void draw_stroke_diagram(ImDrawList* list, ImVec2 min, ImVec2 max, StrokeDiagramKind kind, ImU32 line_colour,
                         ImU32 accent_colour) {
    if (list == nullptr) return;
    // Any kind outside the range is drawn as the last one, which keeps the table index valid.
    const int k = kind >= kStrokeSlash && kind <= kStrokeSteed ? static_cast<int>(kind) : static_cast<int>(kStrokeSteed);
    kStrokes[k](pen_for_box(list, min, max, 0.5f), line_colour, accent_colour);
}

// Here s is the pen's radius itself, not a box side, so the picture extends up to about 0.9 s from
// c. A kind that is neither mouse nor gamepad gets the third picture.
void draw_device_badge_icon(ImDrawList* list, ImVec2 c, float s, int kind, ImU32 line, ImU32 acc) {
    if (list == nullptr) return;
    const Pen p{list, c, s};
    if (kind == kDeviceBadgeMouse) {
        list->AddRect(p.at(-0.56f, -0.82f), p.at(0.56f, 0.82f), line, 0.45f * s, 0, 1.5f);
        p.line(-0.54f, -0.12f, 0.54f, -0.12f, line, 1.2f);
        p.line(0, -0.8f, 0, -0.12f, line, 1.2f);
        list->AddRectFilled(p.at(-0.11f, -0.62f), p.at(0.11f, -0.26f), acc, 1.5f);
    } else if (kind == kDeviceBadgeGamepad) {
        list->AddRect(p.at(-0.86f, -0.48f), p.at(0.86f, 0.42f), line, 0.36f * s, 0, 1.5f);
        p.line(-0.68f, 0.35f, -0.82f, 0.74f, line, 2.2f);
        p.line(0.68f, 0.35f, 0.82f, 0.74f, line, 2.2f);
        p.line(-0.56f, -0.04f, -0.28f, -0.04f, line, 1.5f);
        p.line(-0.42f, -0.18f, -0.42f, 0.1f, line, 1.5f);
        list->AddCircleFilled(p.at(0.44f, -0.12f), 0.12f * s, acc, 8);
        list->AddCircleFilled(p.at(0.26f, 0.06f), 0.1f * s, line, 8);
    } else {
        list->AddRect(p.at(-0.82f, -0.46f), p.at(0.42f, 0.24f), line, 3.0f, 0, 1.5f);
        p.line(-0.28f, 0.24f, -0.12f, 0.08f, line, 1.3f);
        p.ring(0.58f, 0.36f, 0.32f, acc, 12, 1.6f);
    }
}

void draw_equipped_weapon_diagram(ImDrawList* list, ImVec2 min, ImVec2 max, WeaponKind weapon, OffhandKind offhand,
                                  uint16_t mode_flags) {
    if (list == nullptr) return;
    // 1-3. The card, its guide circle and crosshair.
    list->AddRectFilled(min, max, kDiagramCardFill, kCardRounding);
    // The edge goes over the fill, and both lie under everything else on the card.
    list->AddRect(min, max, kDiagramCardEdge, kCardRounding, 0, kCardEdgeThickness);
    const Pen p = pen_for_box(list, min, max, kCardCentreDown);
    p.ring(0, 0, 0.95f, kDiagramGuide, 28, 1.0f);
    p.line(-1.08f, 0, 1.08f, 0, kDiagramCross, 1.0f);
    p.line(0, -1.02f, 0, 1.02f, kDiagramCross, 1.0f);
    // 4. The weapon.
    switch (weapon) {
        case kWeaponJoustingLance: weapon_lance(p, mode_flags); break;
        case kWeaponGrapplingHook: weapon_grappling_hook(p); break;
        case kWeaponSoulCenser:
        case kWeaponMorningStarFlail: weapon_flail(p, weapon); break;
        case kWeaponElementalGreatStaff:
        case kWeaponDuelistWand:
        case kWeaponConduitRod:
        case kWeaponNecromancerStaff: weapon_staff(p, weapon); break;
        case kWeaponSkirmishShortbow:
        case kWeaponHeavyYewWarbow: weapon_bow(p); break;
        case kWeaponBalearicBoneSling: weapon_sling(p); break;
        // Takes all kinds without a case, unknown ones included, so the card is never left without
        // a weapon. Apart from the lance, this is the one picture that uses the mode flags.
        default: weapon_long(p, weapon, mode_flags); break;
    }
    // 5. The off-hand badge.
    offhand_badge(list, max, offhand);
}

}  // namespace tw::ui
