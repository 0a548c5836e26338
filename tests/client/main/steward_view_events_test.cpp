// The steward view's events as the shell routes them to the overhead input.
#include "client/rts/overhead_input.h"

#include "client/main/callbacks.h"
#include "client/main/client_app.h"
#include "client/hud/world_finders.h"
#include "client/main/input_routing.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// The view's handling of events on the application object (no window, no
// connection: the orders are built but not sent).
class StewardViewEvents : public ::testing::Test {
protected:
    void SetUp() override {
        ClientApp& a = g_app;
        a.steward_view = true;
        a.steward = StewardViewInput{};
        a.steward_zoom = 26.0f;
        a.held_input.clear();
        a.held = HeldControls{};
        a.mouse_locked = false;
        a.tome_open = a.chat_focused = false;
        a.session.welcomed = true;
        a.qa_act_drive = true;  // no window: the pointer calls stay off
    }
    void TearDown() override {
        ClientApp& a = g_app;
        a.steward_view = false;
        a.steward = StewardViewInput{};
        a.held_input.clear();
        a.session.welcomed = false;
        a.tome_open = true;
        a.qa_act_drive = false;
    }
    static void send_ov(const app::Event& e) { event_cb(&e); }
    static app::Event ev(app::EventType t) {
        app::Event e;
        e.type = t;
        return e;
    }
    static app::Event key(int32_t code, bool repeat = false) {
        app::Event e = ev(app::EventType::KeyDown);
        e.key_code = code;
        e.key_repeat = repeat;
        return e;
    }
    static app::Event button(app::EventType t, int32_t b, uint32_t mods = 0) {
        app::Event e = ev(t);
        e.mouse_button = b;
        e.modifiers = mods;
        return e;
    }
    static app::Event scroll(float y, uint32_t mods = 0) {
        app::Event e = ev(app::EventType::MouseScroll);
        e.scroll_y = y;
        e.modifiers = mods;
        return e;
    }
};

TEST_F(StewardViewEvents, EscapeCancelsFirstAndTheToggleKeyLeavesOnlyWhenNotARepeat) {
    ClientApp& a = g_app;
    a.steward.placement_kind = 3;
    a.steward.pave_mode = true;
    send_ov(key(app::kKeyEscape));
    EXPECT_TRUE(a.steward_view);
    EXPECT_EQ(a.steward.placement_kind, kStewardNoPlacement);
    EXPECT_FALSE(a.steward.pave_mode);
    send_ov(key(app::kKeyEscape));
    EXPECT_FALSE(a.steward_view) << "nothing left to cancel: Escape leaves";
    EXPECT_FALSE(a.tome_open) << "and does not open the tome";

    a.steward_view = true;
    a.mouse_locked = false;  // leaving locked the pointer; the view frees it
    const input::InputChord toggle = a.keymap.of(input::GameActionId::ToggleStewardView).primary;
    ASSERT_EQ(toggle.device, input::InputDevice::Key);
    int32_t toggle_key = app::kKeyInvalid;
    for (int32_t k = 0; k < 512 && toggle_key == app::kKeyInvalid; ++k)
        if (input::keycode_from_app(k) == toggle.code) toggle_key = k;
    ASSERT_NE(toggle_key, app::kKeyInvalid);
    send_ov(key(toggle_key, true));
    EXPECT_TRUE(a.steward_view) << "a repeat stops before the toggle";
    EXPECT_TRUE(a.held_input.held(toggle)) << "the key is still held for the view";
    send_ov(key(toggle_key));
    EXPECT_FALSE(a.steward_view);
}

TEST_F(StewardViewEvents, ScrollZoomsOrTurnsThePlacementAndClicksPlacePaveAndSelect) {
    ClientApp& a = g_app;
    StewardViewInput& v = a.steward;
    send_ov(scroll(1.0f, app::kModShift));
    EXPECT_FLOAT_EQ(a.steward_zoom, 23.6f) << "Shift+scroll without a placement zooms";
    send_ov(scroll(0.01f));
    EXPECT_FLOAT_EQ(a.steward_zoom, 23.6f) << "a tiny scroll is ignored";
    send_ov(scroll(-20.0f));
    EXPECT_FLOAT_EQ(a.steward_zoom, kStewardZoomMax);
    v.placement_kind = 5;
    send_ov(scroll(1.0f, app::kModShift));
    EXPECT_NEAR(v.placement_yaw, kStewardPlacementYawStep_rad, 1e-6f);
    EXPECT_FLOAT_EQ(a.steward_zoom, kStewardZoomMax);

    // A placement click keeps the kind with Shift and clears it without.
    send_ov(button(app::EventType::MouseDown, app::kMouseLeft, app::kModShift));
    EXPECT_EQ(v.placement_kind, 5);
    send_ov(button(app::EventType::MouseDown, app::kMouseLeft));
    EXPECT_EQ(v.placement_kind, kStewardNoPlacement);
    EXPECT_FALSE(v.marquee.active);

    // A road: the first click stores its start, the second sends and forgets it.
    v.pave_mode = true;
    send_ov(button(app::EventType::MouseDown, app::kMouseLeft));
    EXPECT_TRUE(v.pave_first_set);
    send_ov(button(app::EventType::MouseDown, app::kMouseLeft));
    EXPECT_FALSE(v.pave_first_set);
    EXPECT_TRUE(v.pave_mode);
    send_ov(button(app::EventType::MouseDown, app::kMouseRight));
    EXPECT_FALSE(v.pave_mode) << "a right click cancels the road";

    // With nothing to place, the left button draws a marquee that the pointer moves.
    send_ov(button(app::EventType::MouseDown, app::kMouseLeft));
    EXPECT_TRUE(v.marquee.active);
    app::Event move = ev(app::EventType::MouseMove);
    move.mouse_x = 40;
    move.mouse_y = 30;
    event_cb(&move);
    EXPECT_FLOAT_EQ(v.marquee.x1, 40.0f);
    EXPECT_FLOAT_EQ(v.marquee.y1, 30.0f);
    EXPECT_EQ(a.held.attack_request, 0) << "the clicks never reach the gameplay chords";

    // Taking command at a table starts with no placement, road or drag.
    v.placement_kind = 2;
    v.pave_mode = true;
    set_steward_view(a, true);
    EXPECT_EQ(v.placement_kind, kStewardNoPlacement);
    EXPECT_FALSE(v.pave_mode);
    EXPECT_FALSE(v.marquee.active);
}

}  // namespace
}  // namespace tw
