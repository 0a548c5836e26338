/*
 * Feeds made-up touch events to the mobile controller and checks the stick, attack, parry, look
 * and button state it leaves behind. The layout is computed first from screen size and insets, and
 * the controller uses it to decide what a new touch lands on. A touch is followed by its id from
 * Began to Ended or Cancelled, so each gesture here sends its phases in that order.
 */
#include "client/input/touch_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tw {
namespace {

struct Touch {
    MobileHudLayout L = compute_mobile_hud_layout(960, 540, {});
    MobileTouchController c;
    // Sends one event holding a single sample; dt is in seconds and feeds the speed-dependent
    // gestures, while gate decides what a flick from the parry pad does.
    void ev(TouchEventPhase ph, uint64_t id, float x, float y, float dt = 0, bool gate = false, bool changed = true) {
        TouchPointSample s{id, x, y, changed};
        c.handle_touch_event(ph, &s, 1, L, dt, gate);
    }
};

TEST(TouchLayout, ScaleAndInsets) {
    EXPECT_FLOAT_EQ(compute_mobile_hud_layout(1280, 720, {}).scale, 1.12f);
    EXPECT_FLOAT_EQ(compute_mobile_hud_layout(480, 280, {}).scale, 0.85f);
    // A screen below the minimum is laid out as if it were 480 by 280.
    const MobileHudLayout small = compute_mobile_hud_layout(100, 100, {});
    EXPECT_EQ(small.width, 480);
    EXPECT_EQ(small.height, 280);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The insets run left, top, right, bottom. A left inset that is not a number becomes 0, and a
    // top inset of 500 is cut to 12% of the height, 64.8; the right 20 and bottom 10 are used as
    // given, as in the stick's y of 540 - 10 - 134 = 396.
    const MobileHudLayout L = compute_mobile_hud_layout(960, 540, {nan, 500, 20, 10});
    EXPECT_EQ(L.inset_left, 0);
    EXPECT_FLOAT_EQ(L.inset_top, 0.12f * 540);
    EXPECT_FLOAT_EQ(L.stick_centre.x, 118);
    EXPECT_FLOAT_EQ(L.stick_centre.y, 540 - 10 - 134);
    EXPECT_FLOAT_EQ(L.parry.c.x, 960 - 20 - 144 - 124);
    EXPECT_FLOAT_EQ(L.parry.r, 33);
    EXPECT_FLOAT_EQ(L.tome.x1, 960 - 20 - 134);
    EXPECT_FLOAT_EQ(L.camera.x0, 960 - 20 - 134 - 190);
}

TEST(TouchStick, DragsSprintAndCrouchFlick) {
    Touch t;
    t.ev(TouchEventPhase::Began, 1, 100, 300);
    t.ev(TouchEventPhase::Moved, 1, 100, 270, 0.2f);
    // Screen y grows downward, so dragging up gives a positive stick. The first 8 px are a dead
    // zone and the next 44 cover the full range: 30 px gives 22 / 44 = 0.5.
    EXPECT_NEAR(t.c.stick_y, (30.0f - 8) / 44, 1e-5);
    EXPECT_FALSE(t.c.sprint);
    t.ev(TouchEventPhase::Moved, 1, 100, 230, 0.05f);
    // At 70 px the formula gives 62 / 44, about 1.41, which is held at 1; this full push sprints
    // where the half push did not.
    EXPECT_FLOAT_EQ(t.c.stick_y, 1.0f);
    EXPECT_TRUE(t.c.sprint);
    t.ev(TouchEventPhase::Ended, 1, 100, 230);
    EXPECT_EQ(t.c.stick_y, 0);
    EXPECT_FALSE(t.c.sprint);
    // A quick 45 px downward flick toggles crouch once.
    t.ev(TouchEventPhase::Began, 2, 100, 200);
    t.ev(TouchEventPhase::Moved, 2, 100, 245, 0.1f);
    EXPECT_TRUE(t.c.crouch);
    t.ev(TouchEventPhase::Moved, 2, 100, 250, 0.01f);
    t.ev(TouchEventPhase::Moved, 2, 101, 246, 0.01f);
    EXPECT_TRUE(t.c.crouch) << "the rest of the drag does not toggle again";
}

TEST(TouchSwipe, QuickSwipeAttacksSlowOneLooks) {
    Touch t;
    t.ev(TouchEventPhase::Began, 5, 700, 200);
    t.ev(TouchEventPhase::Moved, 5, 675, 200, 0.2f);
    EXPECT_EQ(t.c.press_attack, kTouchAttackLeft);
    EXPECT_TRUE(t.c.attack_held);
    t.ev(TouchEventPhase::Ended, 5, 675, 200);
    EXPECT_FALSE(t.c.attack_held);
    // Zeroed by hand so that the later check for 0 can only mean that the slow swipe made no
    // attack.
    t.c.press_attack = 0;
    t.ev(TouchEventPhase::Began, 6, 700, 200);
    // Three steps of 0.1 s make the touch 0.3 s old before it moves, so the same 25 px that
    // attacked at 0.2 s now turns the view.
    for (int frame = 0; frame < 3; ++frame) t.c.age(0.1f, false);  // the frames age the touch
    t.ev(TouchEventPhase::Moved, 6, 675, 200, 0.0f);
    EXPECT_EQ(t.c.press_attack, 0);
    EXPECT_EQ(t.c.right_mode, RightTouchMode::Look);
    // A drag to the left gives a positive look_dx, here 25 * 0.0052 = 0.13.
    EXPECT_NEAR(t.c.look_dx, 25 * 0.0052f, 1e-6);
}

TEST(TouchParry, PadParriesAndGatedFlickStabs) {
    for (bool gate : {true, false}) {
        Touch t;
        const TouchVec pad = t.L.parry.c;
        t.ev(TouchEventPhase::Began, 9, pad.x, pad.y, 0, gate);
        EXPECT_TRUE(t.c.press_parry);
        EXPECT_TRUE(t.c.parry_held);
        // The same 50 px upward flick is sent in both passes: gated, it becomes an attack and lets
        // go of the parry; ungated, it moves the view by 50 * 0.0036 = 0.18.
        t.ev(TouchEventPhase::Moved, 9, pad.x, pad.y - 50, 0.05f, gate);
        if (gate) {
            EXPECT_EQ(t.c.press_attack, kTouchAttackUp);
            EXPECT_TRUE(t.c.flicked_attack);
            EXPECT_FALSE(t.c.parry_held);
        } else {
            EXPECT_EQ(t.c.press_attack, 0);
            EXPECT_NEAR(t.c.look_dy, 50 * 0.0036f, 1e-6);
        }
    }
}

TEST(TouchButtons, ChainsOfButtonsJumpAndCancel) {
    Touch t;
    t.ev(TouchEventPhase::Began, 1, t.L.jump.c.x, t.L.jump.c.y);
    EXPECT_EQ(t.c.jump_id, 1);
    t.ev(TouchEventPhase::Ended, 1, t.L.jump.c.x, t.L.jump.c.y);
    EXPECT_EQ(t.c.jump_id, -1);
    t.ev(TouchEventPhase::Began, 2, t.L.kick.c.x, t.L.kick.c.y);
    t.ev(TouchEventPhase::Began, 3, t.L.interact.c.x + t.L.interact.r + 3, t.L.interact.c.y);  // within the 4 px slack
    // Touches the exact corner of the tome button, so its edges must count as inside.
    t.ev(TouchEventPhase::Began, 4, t.L.tome.x0, t.L.tome.y1);
    t.ev(TouchEventPhase::Began, 5, t.L.crouch.c.x, t.L.crouch.c.y);
    EXPECT_TRUE(t.c.press_kick && t.c.press_interact && t.c.press_tome && t.c.crouch);
    // A cancelled event releases every listed touch, changed or not.
    TouchPointSample s[2] = {{10, 100, 300, false}, {11, 700, 200, false}};
    t.c.handle_touch_event(TouchEventPhase::Began, s, 2, t.L, 0, false);
    EXPECT_EQ(t.c.left_id, -1) << "a began sample without the changed flag is ignored";
    s[0].changed = s[1].changed = true;
    t.c.handle_touch_event(TouchEventPhase::Began, s, 2, t.L, 0, false);
    EXPECT_EQ(t.c.left_id, 10);
    EXPECT_EQ(t.c.right_id, 11);
    s[0].changed = s[1].changed = false;
    t.c.handle_touch_event(TouchEventPhase::Cancelled, s, 2, t.L, 0, false);
    EXPECT_EQ(t.c.left_id, -1);
    EXPECT_EQ(t.c.right_id, -1);
    EXPECT_TRUE(t.c.crouch) << "crouch stays toggled";
}

}  // namespace
}  // namespace tw
