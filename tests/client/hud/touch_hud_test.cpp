// The touch controls: the knob on its travel circle, the controls where the
// layout puts them, and what lights them (sprint, swipes, the parry touch,
// the prompts) with and without a local warrior.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "client/hud/support/hud_harness.h"
#include "client/hud/touch_hud.h"

namespace tw::hud {
namespace {

using test::HudHarness;
using test::Rgba;

// A finger beyond the radius moves the knob to the circle along the same direction; one inside
// leaves it where the finger is.
TEST(TouchHudStick, KnobStaysOnTheTravelCircle) {
    const TouchVec base{100, 100};
    const TouchVec far = stick_knob(base, {300, 100}, 68);
    EXPECT_FLOAT_EQ(far.x, 168.0f) << "200 px out: pulled back to the circle";
    EXPECT_FLOAT_EQ(far.y, 100.0f);
    // 30 across and 40 down is 50 px out, less than the 68 of the circle, so the point comes back
    // unchanged.
    const TouchVec near = stick_knob(base, {130, 140}, 68);
    EXPECT_FLOAT_EQ(near.x, 130.0f) << "inside: under the finger";
    EXPECT_FLOAT_EQ(near.y, 140.0f);
    // Finger on the base and a radius of 0: the distance is zero, so dividing by it must be
    // avoided and the base comes back.
    const TouchVec same = stick_knob(base, base, 0);
    EXPECT_FLOAT_EQ(same.x, 100.0f) << "no direction to pull along";
}

// `in` points at the `touch` and `keymap` beside it, so a test can change those after construction
// and the next draw sees it. A copied scene would still point at the members of the first, so keep
// it in place.
struct TouchScene {
    MobileTouchController touch;
    input::Keymap keymap;
    TouchHudInputs in;
    explicit TouchScene(const HudHarness& h) {
        in.layout = compute_mobile_hud_layout(h.width(), h.height(), SafeAreaInsets{});
        in.touch = &touch;
        in.keymap = &keymap;
        in.third_person = true;
    }
    // The frame stays open afterwards, and the harness's context stays current for the text
    // measuring in expect_centred.
    test::DrawRecord draw(HudHarness& h) {
        h.new_frame();
        draw_touch_hud(ImGui::GetBackgroundDrawList(), in);
        return h.background();
    }
};

// The text centred on a point (within the half of its own size).
void expect_centred(const test::DrawRecord& r, const char* text, TouchVec c, Rgba colour) {
    for (const test::DrawnText& t : r.texts) {
        // Text and colour must both match, so a copy in another colour, such as a shadow, is
        // passed over.
        if (t.text != text || !(t.colour == colour)) continue;
        const ImVec2 sz = ImGui::CalcTextSize(text);
        EXPECT_NEAR(t.pos.x + sz.x / 2.0f, c.x, 2.0f) << text;
        // Vertically a whole text height of slack is allowed, against 2 px across.
        EXPECT_NEAR(t.pos.y + sz.y / 2.0f, c.y, sz.y) << text;
        return;
    }
    // Reached when no text matched; the message lists what was drawn, with colours, to show
    // whether the words or the colour differ.
    ADD_FAILURE() << "no \"" << text << "\" in " << test::to_string(colour) << "\n" << r.all_texts();
}

TEST(TouchHudDraw, IdleControlsSitOnTheirLayout) {
    HudHarness h;
    TouchScene s(h);
    const MobileHudLayout& L = s.in.layout;
    const test::DrawRecord r = s.draw(h);
    // The base disc, the blade pad and the crouch button share one RGB and differ in alpha (108,
    // 126, 158), so the alpha picks the shape.
    const test::DrawnShape* base = r.shape({12, 15, 22, 108});
    ASSERT_NE(base, nullptr);
    EXPECT_NEAR((base->min.x + base->max.x) / 2.0f, L.stick_centre.x, 0.5f);
    EXPECT_NEAR(base->max.x - base->min.x, 2.0f * L.stick_full, 1.0f) << "the base disc";
    const test::DrawnShape* pad = r.shape({12, 15, 22, 126});
    ASSERT_NE(pad, nullptr);
    EXPECT_NEAR((pad->min.y + pad->max.y) / 2.0f, L.action_anchor.y, 0.5f);
    EXPECT_NEAR(pad->max.x - pad->min.x, 2.0f * L.blade_ring_radius, 1.0f);
    expect_centred(r, "FOOTWORK", {L.stick_centre.x, L.stick_centre.y - L.sprint_radius - 28.0f}, {180, 192, 208, 185});
    expect_centred(r, "BLADE", L.action_anchor, {168, 182, 202, 185});
    expect_centred(r, "CROUCH", L.crouch.c, {214, 222, 234, 225});
    expect_centred(r, "FEINT X", L.feint.c, {214, 198, 198, 215});
    expect_centred(r, "PARRY", L.parry.c, {220, 236, 230, 235});
    expect_centred(r, "KICK", L.kick.c, {236, 222, 196, 235});
    expect_centred(r, "JUMP", L.jump.c, {220, 228, 240, 230});
    expect_centred(r, "[G] USE", L.interact.c, {188, 198, 214, 205});  // Interact's default key is G
    expect_centred(r, "[G] HOOK", L.grapple.c, {188, 198, 214, 205});
    // Camera and tome are rectangles in the layout, not circles, so their centres are worked out
    // from the edges.
    expect_centred(r, "CAM: 3P", {(L.camera.x0 + L.camera.x1) / 2, (L.camera.y0 + L.camera.y1) / 2}, {226, 232, 242, 245});
    expect_centred(r, "TOME", {(L.tome.x0 + L.tome.x1) / 2, (L.tome.y0 + L.tome.y1) / 2}, {226, 232, 242, 245});
    EXPECT_EQ(r.shape({255, 224, 138, 255}), nullptr) << "no arrow lit";
    int green_rings = 0;
    // Neighbouring vertices of one colour form one shape, so one ring counts once. It is the
    // camera's, since the scene starts in third person.
    for (const test::DrawnShape& sh : r.shapes)
        if (sh.colour == Rgba{84, 235, 160, 225}) ++green_rings;
    EXPECT_EQ(green_rings, 1) << "only the third-person camera button is lit";
}

TEST(TouchHudDraw, OverheadSwipeSprintAndStickDrag) {
    HudHarness h;
    TouchScene s(h);
    const MobileHudLayout& L = s.in.layout;
    s.touch.right_mode = RightTouchMode::Attack;
    s.touch.attack_dir = kTouchAttackDown;
    // The swipe runs 40 px down from the pad's centre, and attack_dir is set by hand to agree, as
    // no touch events are fed in.
    s.touch.right_start = L.action_anchor;
    s.touch.right_last = {L.action_anchor.x, L.action_anchor.y + 40};
    s.touch.left_id = 7;
    s.touch.left_origin = L.stick_centre;
    // The finger is 200 px to the right, well outside the travel circle, which makes the clamped
    // knob differ from the finger's position.
    s.touch.left_point = {L.stick_centre.x + 200, L.stick_centre.y};
    s.touch.sprint = true;
    const test::DrawRecord r = s.draw(h);
    const test::DrawnShape* head = r.shape({255, 224, 138, 255});
    ASSERT_NE(head, nullptr) << "the lit arrowhead";
    // Screen y grows downwards, so a larger y is lower: the head sits near the lower rim of the
    // ring.
    EXPECT_GT(head->min.y, L.action_anchor.y + L.blade_ring_radius - 20) << "below the pad's centre";
    EXPECT_NEAR((head->min.x + head->max.x) / 2.0f, L.action_anchor.x, 1.0f);
    expect_centred(r, "OVH", {L.action_anchor.x, L.action_anchor.y + L.blade_ring_radius - 22}, {255, 224, 138, 255});
    expect_centred(r, "HOLD-DRAG", {L.action_anchor.x, L.action_anchor.y - 16}, {252, 206, 108, 250});
    expect_centred(r, "FEINT X", L.feint.c, {255, 206, 198, 255});  // a recognised swipe lights the feint
    expect_centred(r, "SPRINTING", {L.stick_centre.x, L.stick_centre.y - L.sprint_radius - 28.0f}, {84, 235, 160, 240});
    const test::DrawnShape* knob = r.shape({84, 235, 160, 205});
    ASSERT_NE(knob, nullptr);
    // While sprinting, the knob turns green and its travel ends at sprint_radius.
    EXPECT_NEAR((knob->min.x + knob->max.x) / 2.0f, L.stick_centre.x + L.sprint_radius, 0.5f)
        << "the knob on the travel circle, not under the finger";
}

TEST(TouchHudDraw, ButtonsLightFromTheWarriorAndThePrompts) {
    struct Case {
        const char* name;
        bool local;
        uint8_t phase;
        bool riposte, parry_held, interact, pickup;
        const char* parry_label;
        Rgba feint_text, parry_text, use_text, hook_text;
    };
    constexpr Rgba kFeintIdle{214, 198, 198, 215}, kFeintLit{255, 206, 198, 255};
    constexpr Rgba kParryIdle{220, 236, 230, 235}, kParryLit{204, 255, 232, 255};
    constexpr Rgba kIdle{188, 198, 214, 205};
    // The phase counts when there is a local warrior: phase 1 lights the feint and phase 6 the
    // parry. Without one the phase is ignored and the held touch lights the parry instead. An
    // armed riposte also changes the parry's label, and the prompts light USE and HOOK.
    for (const Case& c : std::initializer_list<Case>{
             {"windup lights the feint", true, 1, false, false, false, false, "PARRY", kFeintLit, kParryIdle, kIdle, kIdle},
             {"no warrior: windup ignored", false, 1, false, false, false, false, "PARRY", kFeintIdle, kParryIdle, kIdle, kIdle},
             {"no warrior: the held parry touch", false, 4, false, true, false, false, "PARRY", kFeintIdle, kParryLit, kIdle, kIdle},
             {"shield guard", true, 6, false, false, false, false, "PARRY", kFeintIdle, kParryLit, kIdle, kIdle},
             {"riposte armed", true, 0, true, false, false, false, "RIPOSTE!", kFeintIdle, kParryLit, kIdle, kIdle},
             {"prompts shown", true, 0, false, false, true, true, "PARRY", kFeintIdle, kParryIdle, {206, 255, 234, 255},
              {252, 234, 188, 255}},
         }) {
        SCOPED_TRACE(c.name);
        // A new harness and scene for each row, so no touch state or prompt carries over from the
        // row before.
        HudHarness h;
        TouchScene s(h);
        s.in.has_local_combatant = c.local;
        s.in.phase = c.phase;
        s.in.riposte_armed = c.riposte;
        s.touch.parry_held = c.parry_held;
        s.in.interact_prompt_visible = c.interact;
        s.in.pickup_prompt_visible = c.pickup;
        const test::DrawRecord r = s.draw(h);
        const MobileHudLayout& L = s.in.layout;
        expect_centred(r, "FEINT X", L.feint.c, c.feint_text);
        // The label is part of the match, so the riposte row fails if the button is lit but still
        // says PARRY.
        expect_centred(r, c.parry_label, L.parry.c, c.parry_text);
        expect_centred(r, "[G] USE", L.interact.c, c.use_text);
        expect_centred(r, "[G] HOOK", L.grapple.c, c.hook_text);
    }
}

// The crouch toggle is a circle of 28 segments (fill and ring),
// not the 32 of the round action buttons, lit or idle.
TEST(TouchHudDraw, CrouchCircleIsCutInTwentyEightSegments) {
    HudHarness h;
    h.new_frame();
    // ImGui itself draws the reference, with the harness's anti-aliasing settings, so the expected
    // vertex counts need not be written out. Position and radius do not matter, because the
    // segment count is given explicitly.
    ImDrawList* ref = ImGui::GetBackgroundDrawList();
    ref->AddCircleFilled(ImVec2(100, 100), 27, IM_COL32(1, 2, 3, 4), 28);
    ref->AddCircle(ImVec2(100, 100), 27, IM_COL32(5, 6, 7, 8), 28, 1.8f);
    // Copied out before the scene's draw opens a new frame and clears the list.
    const test::DrawRecord want = h.background();
    ASSERT_NE(want.shape({1, 2, 3, 4}), nullptr);
    ASSERT_NE(want.shape({5, 6, 7, 8}), nullptr);
    struct Case {
        bool crouch;
        Rgba fill, ring;
    };
    // Fill and ring change colour with the toggle, so each state brings the colours by which its
    // shapes are found.
    for (const Case& c : {Case{false, {12, 15, 22, 158}, {118, 134, 156, 185}},
                          Case{true, {34, 62, 52, 215}, {84, 235, 160, 240}}}) {
        SCOPED_TRACE(c.crouch ? "crouching" : "standing");
        TouchScene s(h);
        s.touch.crouch = c.crouch;
        const test::DrawRecord r = s.draw(h);
        const test::DrawnShape* fill = r.shape(c.fill);
        const test::DrawnShape* ring = r.shape(c.ring);
        ASSERT_NE(fill, nullptr);
        ASSERT_NE(ring, nullptr);
        // The fill has one vertex per segment, 28 here, so a circle of 32 segments would be told
        // apart.
        EXPECT_EQ(fill->vertices, want.shape({1, 2, 3, 4})->vertices);
        EXPECT_EQ(ring->vertices, want.shape({5, 6, 7, 8})->vertices);
    }
}

TEST(TouchHudDraw, UseFollowsTheInteractKeyHookStaysWritten) {
    HudHarness h;
    TouchScene s(h);
    // Both actions move to the same key, 54, shown as LShift. The USE label must follow its
    // binding, while HOOK keeps its fixed [G] even though Grapple was rebound.
    s.keymap.set_binding(input::GameActionId::Interact, input::BindSlot::Primary, input::key_chord(54));
    s.keymap.set_binding(input::GameActionId::Grapple, input::BindSlot::Primary, input::key_chord(54));
    // Turned off to cover the other camera label, CAM: 1P.
    s.in.third_person = false;
    const test::DrawRecord r = s.draw(h);
    EXPECT_NE(r.text("[LShift] USE"), nullptr) << r.all_texts();
    EXPECT_NE(r.text("[G] HOOK"), nullptr);
    EXPECT_NE(r.text("CAM: 1P"), nullptr);
}

}  // namespace
}  // namespace tw::hud
