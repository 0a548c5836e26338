// The touch controls (see touch_hud.h).
#include "client/hud/touch_hud.h"

#include <cmath>

#include "client/input/hud_glyphs.h"
#include "shared/protocol/combat_kinds.h"

namespace tw::hud {
namespace {

constexpr float kPi = 3.14159265358979f;
// Guards the division in stick_knob: a pull shorter than this has no usable direction, so the
// touch point is returned as it is, even if the travel radius is zero.
constexpr float kMinPull_px = 0.0001f;
// Each arc spans twice the half arc, 1.12 rad or about 64 degrees. With the four arrows a quarter
// turn apart, that leaves a gap of about 26 degrees between neighbouring arcs.
constexpr float kArrowHalfArc_rad = 0.56f, kArrowArcInset_px = 4.0f, kArrowTipInset_px = 7.5f;
constexpr float kArrowBack_px = 6.0f, kArrowHalfWidth_px = 4.2f;
constexpr int kArrowSegments = 14;
constexpr int kButtonSegments = 32;
constexpr int kCrouchSegments = 28;  // the crouch toggle, a little coarser than the action buttons
constexpr float kSprintLabelUp_px = 28.0f;
constexpr float kSlashLabelIn_px = 36.0f, kVerticalLabelIn_px = 22.0f, kSlashLabelDown_px = 14.0f;
constexpr float kPadInnerRing_px = 22.0f, kTouchDot_px = 15.0f, kHoldLabelUp_px = 16.0f;
constexpr float kRectRounding = 6.0f;

constexpr ImU32 kShadow = IM_COL32(0, 0, 0, 200);
constexpr ImU32 kGreenRing = IM_COL32(84, 235, 160, 225);

// Blade touch phases as the controller keeps them.
bool blade_drag_shown(RightTouchMode m) { return m == RightTouchMode::Pending || m == RightTouchMode::Attack; }

// The colours and ring stroke of one round button state. The call sites fill it by position, so
// the field order must stay fill, ring, text, width.
struct ButtonLook {
    ImU32 fill, ring, text;
    float width;
};

// Centres the text on (x, y) by measuring it with the current ImGui font. The shadow goes in
// first, one pixel right and down, so that the coloured text lies on top of it.
void shadowed_label(ImDrawList* dl, float x, float y, const char* text, ImU32 col) {
    const ImVec2 ts = ImGui::CalcTextSize(text);
    const ImVec2 p(x - ts.x / 2.0f, y - ts.y / 2.0f);
    dl->AddText(ImVec2(p.x + 1.0f, p.y + 1.0f), kShadow, text);
    dl->AddText(p, col, text);
}

// Paints fill, ring and label in that order, since later draw-list entries cover earlier ones. The
// label is neither scaled nor clipped to the circle, so a longer text can run past the rim.
void circle_button(ImDrawList* dl, const TouchCircle& c, const char* label, const ButtonLook& look,
                   int segments = kButtonSegments) {
    dl->AddCircleFilled(ImVec2(c.c.x, c.c.y), c.r, look.fill, segments);
    dl->AddCircle(ImVec2(c.c.x, c.c.y), c.r, look.ring, segments, look.width);
    shadowed_label(dl, c.c.x, c.c.y, label, look.text);
}

// The active state changes only the outline colour; fill and text stay the same.
void rect_button(ImDrawList* dl, const TouchRect& r, const char* label, bool active) {
    dl->AddRectFilled(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), IM_COL32(12, 15, 22, 192), kRectRounding);
    dl->AddRect(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), active ? kGreenRing : IM_COL32(96, 112, 136, 185),
                kRectRounding, 0, 1.5f);
    shadowed_label(dl, (r.x0 + r.x1) / 2.0f, (r.y0 + r.y1) / 2.0f, label, IM_COL32(226, 232, 242, 245));
}

// One swipe arrow on the pad: an arc around the rim, an arrowhead and its label.
struct BladeArrow {
    // Matched against the controller's attack_dir to light the arrow, and used again to place the
    // label.
    uint8_t code;
    const char* label;
    // The angle places the arc and the direction vector places the head. Both must describe the
    // same direction, or the head leaves its arc.
    float angle;
    float dir_x, dir_y;
};

// Draws one arrow of the pad centred on c with radius R. With R = 100 the arc runs at 96 px from
// the centre, the tip sits at 92.5 and the base of the head at 86.5.
void blade_arrow(ImDrawList* dl, TouchVec c, float R, const BladeArrow& a, bool active) {
    dl->PathArcTo(ImVec2(c.x, c.y), R - kArrowArcInset_px, a.angle - kArrowHalfArc_rad, a.angle + kArrowHalfArc_rad,
                  kArrowSegments);
    // PathStroke draws the points PathArcTo has gathered and clears the path. The two must stay
    // paired, or the next shape would inherit this arc's points.
    dl->PathStroke(active ? IM_COL32(246, 186, 78, 250) : IM_COL32(201, 64, 56, 145), 0, active ? 4.4f : 2.2f);
    const ImVec2 tip(c.x + a.dir_x * (R - kArrowTipInset_px), c.y + a.dir_y * (R - kArrowTipInset_px));
    const ImVec2 back(tip.x - a.dir_x * kArrowBack_px, tip.y - a.dir_y * kArrowBack_px);
    // The direction turned by a quarter turn and scaled to half the head's width, so the base of
    // the triangle is 8.4 px wide.
    const ImVec2 side(-a.dir_y * kArrowHalfWidth_px, a.dir_x * kArrowHalfWidth_px);
    dl->AddTriangleFilled(tip, ImVec2(back.x + side.x, back.y + side.y), ImVec2(back.x - side.x, back.y - side.y),
                          active ? IM_COL32(255, 224, 138, 255) : IM_COL32(216, 224, 236, 195));
    // Label offsets: the slashes sit in from the sides and a little low, the overhead and stab in from the rim.
    ImVec2 off(0.0f, 0.0f);
    // Offsets are relative to the pad's centre. With R = 100 the left slash label lands 64 px left
    // and 14 px down, and the overhead label 78 px down. The last branch takes every other code,
    // which in the table is only the stab.
    if (a.code == kTouchAttackLeft) off = ImVec2(kSlashLabelIn_px - R, kSlashLabelDown_px);
    else if (a.code == kTouchAttackRight) off = ImVec2(R - kSlashLabelIn_px, kSlashLabelDown_px);
    else if (a.code == kTouchAttackDown) off = ImVec2(0.0f, R - kVerticalLabelIn_px);
    else off = ImVec2(0.0f, kVerticalLabelIn_px - R);
    shadowed_label(dl, c.x + off.x, c.y + off.y, a.label,
                   active ? IM_COL32(255, 224, 138, 255) : IM_COL32(216, 224, 236, 220));
}

// ImGui angles grow clockwise on screen because y points down, so a positive quarter turn is the
// bottom of the pad. A new entry also needs a label offset in blade_arrow, or it shares the
// stab's.
constexpr BladeArrow kBladeArrows[] = {
    {kTouchAttackLeft, "SLASH", kPi, -1.0f, 0.0f},
    {kTouchAttackRight, "SLASH", 0.0f, 1.0f, 0.0f},
    {kTouchAttackDown, "OVH", kPi / 2.0f, 0.0f, 1.0f},  // screen y grows down: the overhead points down
    {kTouchAttackUp, "STAB", -kPi / 2.0f, 0.0f, -1.0f},
};

// A negative left_id means no finger is on the stick: it then rests at the layout's centre with
// the knob in the middle. While touched, the whole stick moves to where that touch began.
void draw_stick(ImDrawList* dl, const MobileHudLayout& L, const MobileTouchController& t) {
    const bool touched = t.left_id >= 0;
    const TouchVec base = touched ? t.left_origin : L.stick_centre;
    // The knob's travel ends at the sprint ring, not at the stick_full circle. The sprint look
    // comes from the controller's flag and is not worked out from the knob's position here.
    const TouchVec knob = touched ? stick_knob(base, t.left_point, L.sprint_radius) : base;
    const ImVec2 b(base.x, base.y), k(knob.x, knob.y);
    dl->AddCircleFilled(b, L.stick_full, IM_COL32(12, 15, 22, 108), 40);
    dl->AddCircle(b, L.sprint_radius, t.sprint ? kGreenRing : IM_COL32(94, 110, 132, 92), 44, t.sprint ? 2.4f : 1.2f);
    dl->AddCircle(b, L.stick_full, IM_COL32(162, 178, 202, 155), 36, 1.6f);
    // Drawn before the knob so that the knob covers the end of the line.
    if (touched) dl->AddLine(b, k, IM_COL32(220, 228, 240, 165), 2.2f);
    dl->AddCircleFilled(k, kTouchKnobRadius_px, t.sprint ? IM_COL32(84, 235, 160, 205) : IM_COL32(216, 224, 236, 178), 28);
    dl->AddCircle(k, kTouchKnobRadius_px, IM_COL32(246, 250, 255, 230), 28, 1.6f);
    shadowed_label(dl, base.x, base.y - L.sprint_radius - kSprintLabelUp_px, t.sprint ? "SPRINTING" : "FOOTWORK",
                   t.sprint ? IM_COL32(84, 235, 160, 240) : IM_COL32(180, 192, 208, 185));
}

// Paints the pad from the back forward: disc, drag trace, arrows, then the centre label. The drag
// trace therefore passes under the arrows.
void draw_blade_pad(ImDrawList* dl, const MobileHudLayout& L, const MobileTouchController& t) {
    const TouchVec c = L.action_anchor;
    const float R = L.blade_ring_radius;
    dl->AddCircleFilled(ImVec2(c.x, c.y), R, IM_COL32(12, 15, 22, 126), 48);
    dl->AddCircle(ImVec2(c.x, c.y), R, IM_COL32(156, 172, 196, 158), 48, 1.8f);
    dl->AddCircle(ImVec2(c.x, c.y), kPadInnerRing_px, IM_COL32(112, 126, 148, 110), 24, 1.1f);
    const bool drag = blade_drag_shown(t.right_mode);
    if (drag) {
        const ImVec2 p(t.right_last.x, t.right_last.y);
        // The trace starts where the finger went down, which need not be the centre of the pad.
        dl->AddLine(ImVec2(t.right_start.x, t.right_start.y), p, IM_COL32(250, 194, 88, 225), 2.8f);
        dl->AddCircleFilled(p, kTouchDot_px, IM_COL32(236, 92, 68, 220), 24);
        dl->AddCircle(p, kTouchDot_px, IM_COL32(255, 228, 152, 248), 24, 1.8f);
    }
    // An arrow lights on attack_dir alone, whether or not a drag is being shown.
    for (const BladeArrow& a : kBladeArrows) blade_arrow(dl, c, R, a, t.attack_dir == a.code);
    // During a drag the centre label changes and moves up by 16 px.
    if (drag) shadowed_label(dl, c.x, c.y - kHoldLabelUp_px, "HOLD-DRAG", IM_COL32(252, 206, 108, 250));
    else shadowed_label(dl, c.x, c.y, "BLADE", IM_COL32(168, 182, 202, 185));
}

}  // namespace

// Scales the pull to the travel length and keeps its direction. With base (0, 0), touch (30, 40)
// and travel 25 the distance is 50, so the knob lands at (15, 20). A touch exactly on the circle
// is returned unchanged.
TouchVec stick_knob(TouchVec base, TouchVec touch, float travel) {
    const float dx = touch.x - base.x, dy = touch.y - base.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // The negated comparisons are also true for NaN, so a distance that is not a number takes the
    // early return as well.
    if (!(d > travel) || !(d > kMinPull_px)) return touch;
    return TouchVec{base.x + dx / d * travel, base.y + dy / d * travel};
}

// Draws nothing without a draw list or a controller. A null keymap is allowed and only leaves the
// use button's text as written.
void draw_touch_hud(ImDrawList* dl, const TouchHudInputs& in) {
    if (dl == nullptr || in.touch == nullptr) return;
    const MobileHudLayout& L = in.layout;
    const MobileTouchController& t = *in.touch;
    namespace cp = combat_phase;
    // 1-3. Stick, crouch circle, blade pad.
    draw_stick(dl, L, t);
    circle_button(dl, L.crouch, "CROUCH",
                  t.crouch ? ButtonLook{IM_COL32(34, 62, 52, 215), IM_COL32(84, 235, 160, 240), IM_COL32(180, 255, 220, 250), 1.8f}
                           : ButtonLook{IM_COL32(12, 15, 22, 158), IM_COL32(118, 134, 156, 185), IM_COL32(214, 222, 234, 225), 1.8f},
                  kCrouchSegments);
    draw_blade_pad(dl, L, t);
    // 4. The round buttons.
    const uint8_t phase = in.has_local_combatant ? in.phase : cp::kReady;
    const bool riposte = in.has_local_combatant && in.riposte_armed;
    // Lit during the windup or while the right touch is in Attack mode; a touch that is still
    // Pending does not light it.
    const bool feint = phase == cp::kWindup || t.right_mode == RightTouchMode::Attack;
    circle_button(dl, L.feint, "FEINT X",
                  feint ? ButtonLook{IM_COL32(58, 20, 22, 218), IM_COL32(238, 92, 78, 250), IM_COL32(255, 206, 198, 255), 2.4f}
                        : ButtonLook{IM_COL32(14, 17, 24, 155), IM_COL32(158, 96, 96, 175), IM_COL32(214, 198, 198, 215), 1.6f});
    // The fill shows an actual parry or guard, while ring and text also light for an armed
    // riposte. With a riposte armed and no parry held in the ready state, the button keeps its
    // dark fill but gets the green 2.6 px ring and the label RIPOSTE!.
    const bool parry_fill = t.parry_held || phase == cp::kParryActive || phase == cp::kShieldGuard;
    const bool parry_ring = parry_fill || riposte;
    ButtonLook parry{parry_fill ? IM_COL32(20, 56, 42, 225) : IM_COL32(14, 18, 26, 172),
                     parry_ring ? IM_COL32(84, 235, 160, 250) : IM_COL32(102, 186, 158, 205),
                     parry_ring ? IM_COL32(204, 255, 232, 255) : IM_COL32(220, 236, 230, 235), parry_ring ? 2.6f : 2.0f};
    circle_button(dl, L.parry, riposte ? "RIPOSTE!" : "PARRY", parry);
    circle_button(dl, L.kick, "KICK",
                  ButtonLook{IM_COL32(14, 17, 24, 162), IM_COL32(214, 162, 78, 195), IM_COL32(236, 222, 196, 235), 1.8f});
    // A held jump touch, with jump_id at 0 or above, changes only the fill.
    circle_button(dl, L.jump, "JUMP",
                  ButtonLook{t.jump_id >= 0 ? IM_COL32(34, 52, 72, 215) : IM_COL32(14, 17, 24, 155),
                             IM_COL32(128, 152, 184, 185), IM_COL32(220, 228, 240, 230), 1.8f});
    // Shared by the use and hook buttons while their prompts are hidden. They are dimmed but still
    // drawn.
    const ButtonLook idle{IM_COL32(14, 17, 24, 145), IM_COL32(98, 114, 136, 165), IM_COL32(188, 198, 214, 205), 1.5f};
    // Kept in a named string because circle_button receives only a pointer into it, which must
    // stay valid during the call.
    const std::string use = in.keymap != nullptr ? input::apply_dynamic_hud_glyphs(kTouchUseLabel, *in.keymap)
                                                 : std::string(kTouchUseLabel);
    circle_button(dl, L.interact, use.c_str(),
                  in.interact_prompt_visible
                      ? ButtonLook{IM_COL32(20, 54, 40, 222), IM_COL32(84, 235, 160, 248), IM_COL32(206, 255, 234, 255), 2.4f}
                      : idle);
    circle_button(dl, L.grapple, kTouchHookLabel,
                  in.pickup_prompt_visible
                      ? ButtonLook{IM_COL32(52, 40, 18, 220), IM_COL32(238, 186, 78, 245), IM_COL32(252, 234, 188, 255), 2.3f}
                      : idle);
    // 5. Camera and tome.
    rect_button(dl, L.camera, in.third_person ? "CAM: 3P" : "CAM: 1P", in.third_person);
    // The tome button has no lit state, unlike the camera button, which is outlined in green in
    // third person.
    rect_button(dl, L.tome, "TOME", false);
}

}  // namespace tw::hud
