/*
 * Drives the client's input layer step by step and checks what gameplay would read from it. Chords
 * go into a HeldInputState, a Keymap turns them into actions, and held_controls_from_keymap folds
 * the result into control flags. The gamepad bridge writes into that same state from raw pad
 * snapshots and also edits the keymap during a capture. State carries over between calls within a
 * test, so the order of steps is part of what is checked.
 */
#include "client/input/held_input.h"

#include "client/platform/app.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace tw {
namespace {

using input::GameActionId;
using input::HeldInputState;
using input::Keymap;

TEST(HeldInput, ChordsOfEveryDeviceAndRanges) {
    HeldInputState h;
    h.set_chord(input::key_chord(23), true);
    h.set_chord(input::mouse_chord(4), true);
    h.set_chord(input::pad_chord(15), true);
    h.set_chord(input::key_chord(92), true);    // out of range
    h.set_chord(input::mouse_chord(5), true);   // out of range
    h.set_chord(input::InputChord{input::InputDevice::None, 3}, true);
    EXPECT_TRUE(h.held(input::key_chord(23)));
    EXPECT_TRUE(h.held(input::mouse_chord(4)));
    EXPECT_TRUE(h.held(input::pad_chord(15)));
    EXPECT_FALSE(h.held(input::key_chord(92)));
    EXPECT_FALSE(h.held(input::InputChord{input::InputDevice::None, 3}));
    EXPECT_FALSE(h.keys[0]);
    h.set_chord(input::key_chord(0), true);
    EXPECT_FALSE(h.keys[0]) << "key code 0 is never set";
}

// The notch is never released through set_chord; count_wheel_down has to end it. The first call
// returns false and leaves the notch held, the second releases it and returns true, and a third
// returns false because nothing is left to end.
TEST(HeldInput, WheelNotchIsHeldForExactlyTwoFrames) {
    const Keymap k;
    HeldInputState h;
    h.set_chord(input::wheel_chord(input::kWheelDown), true);
    EXPECT_TRUE(h.action_held(k, GameActionId::AttackOverhead));
    EXPECT_FALSE(h.count_wheel_down());
    EXPECT_TRUE(h.action_held(k, GameActionId::AttackOverhead)) << "second frame";
    EXPECT_TRUE(h.count_wheel_down());
    EXPECT_FALSE(h.action_held(k, GameActionId::AttackOverhead));
    EXPECT_FALSE(h.count_wheel_down());
}

// A key or button pressed and released before the next frame still reads as
// held for that frame (it would otherwise never reach gameplay); once the
// frame has seen it, it reads as released. A key still down stays held.
TEST(HeldInput, ATapBetweenFramesIsHeldUntilAFrameHasSeenIt) {
    const Keymap k;
    HeldInputState h;
    const input::InputChord g = input::key_chord(input::kKeyCodeG), w = input::key_chord(23);
    const input::InputChord lmb = input::mouse_chord(input::kMouseLeft);
    h.set_chord(g, true);
    h.set_chord(g, false);
    h.set_chord(lmb, true);
    h.set_chord(lmb, false);
    h.set_chord(w, true);
    EXPECT_TRUE(h.held(g));
    EXPECT_TRUE(h.action_held(k, GameActionId::Interact));
    EXPECT_TRUE(h.action_held(k, GameActionId::AttackSlash));
    EXPECT_TRUE(input::held_controls_from_keymap(h, k, false).grapple);
    // This must run after the frame has read the state, since it is what ends a tap. Its result
    // says whether some chord stopped reading as held: G and the left button do, W does not
    // because no release has come.
    EXPECT_TRUE(h.settle_taps()) << "the taps stop reading as held";
    EXPECT_FALSE(h.held(g));
    EXPECT_FALSE(h.held(lmb));
    EXPECT_TRUE(h.held(w)) << "a key still down stays held";
    EXPECT_FALSE(h.settle_taps()) << "nothing left to release";
    // A press seen by a frame and released later is released at once.
    h.set_chord(w, false);
    EXPECT_FALSE(h.held(w));
    // Two taps before one frame count as one press.
    h.set_chord(g, true);
    h.set_chord(g, false);
    h.set_chord(g, true);
    h.set_chord(g, false);
    EXPECT_TRUE(h.held(g));
    EXPECT_TRUE(h.settle_taps());
    EXPECT_FALSE(h.held(g));
    h.set_chord(g, true);
    h.set_chord(g, false);
    h.clear();
    EXPECT_FALSE(h.held(g)) << "releasing all input drops a tap too";
}

TEST(HeldInput, ControlsFromTheKeymapAndTheStewardView) {
    const Keymap k;
    HeldInputState h;
    for (uint16_t code : {uint16_t{23}, uint16_t{54}, uint16_t{7}}) h.set_chord(input::key_chord(code), true);  // W, LShift, G
    h.set_chord(input::mouse_chord(input::kMouseRight), true);
    input::HeldControlFlags f = input::held_controls_from_keymap(h, k, false);
    EXPECT_TRUE(f.forward && f.sprint && f.grapple && f.parry);
    EXPECT_FALSE(f.back || f.left || f.right || f.jump || f.crouch || f.slash);
    // The last argument selects the steward view, which drops forward, grapple and parry though W,
    // G and the right button are still held. Sprint passes through.
    f = input::held_controls_from_keymap(h, k, true);
    EXPECT_TRUE(f.sprint);
    EXPECT_FALSE(f.forward || f.grapple || f.parry);
}

// A and Z land on 1 and 26, the digits 0 and 9 on 27 and 36. Keys without a code, and zero or
// negative input, give 0, which set_chord never marks as held, so an unmapped key cannot turn into
// a control.
TEST(HeldInput, WindowKeyCodes) {
    struct Case {
        int32_t app;
        uint16_t code;
    };
    for (const Case& c : std::initializer_list<Case>{
             {app::kKeySpace, 37}, {app::kKeyApostrophe, 51}, {app::kKeySlash, 43}, {app::kKey0, 27}, {app::kKey9, 36},
             {app::kKeyA, 1}, {app::kKeyZ, 26}, {app::kKeyGraveAccent, 44}, {app::kKeyEscape, 41}, {app::kKeyUp, 60},
             {app::kKeyF1, 70}, {app::kKeyF12, 81}, {app::kKeyKp0, 82}, {app::kKeyKp9, 91}, {app::kKeyKpEnter, 40},
             {app::kKeyLeftShift, 54}, {app::kKeyRightAlt, 59}, {app::kKeyF12 + 1, 0}, {app::kKeyKpAdd, 0},
             {app::kKeyKpDecimal, 0}, {app::kKeyKpEqual, 0}, {app::kKeyCapsLock, 0}, {app::kKeyLeftSuper, 0},
             {app::kKeyMenu, 0}, {0, 0}, {-5, 0},
         }) {
        EXPECT_EQ(input::keycode_from_app(c.app), c.code) << c.app;
    }
}

// Keeps one bridge, held state and keymap across steps, so each step call acts as the next frame
// and a new press is judged against the step before. The bridge switches capturing off once it has
// taken a button.
struct Pad {
    GamepadKeymapBridge bridge;
    HeldInputState held;
    Keymap keymap;
    bool capturing = false;
    GamepadBridgeResult step(uint32_t buttons, float lt = 0, float rt = 0, bool modal = false, float ly = 0) {
        GamepadRawState raw;
        raw.connected = true;
        raw.buttons = buttons;
        raw.left_trigger = lt;
        raw.right_trigger = rt;
        raw.left_y = ly;
        return bridge.step(raw, held, keymap, capturing, GameActionId::Jump, input::BindSlot::Secondary, modal);
    }
    bool crouch() const { return held.action_held(keymap, GameActionId::Crouch); }
};

// Crouch on D-pad down is a toggle: the first press latches it, release leaves it, the second
// press clears it. Once Jump is bound to the same button, crouch follows the button and ends on
// release.
TEST(GamepadBridge, DPadDownLatchesCrouchUnlessSharedWithAHeldAction) {
    Pad p;
    p.step(kMaskDPadDown);
    EXPECT_TRUE(p.crouch());
    p.step(0);
    EXPECT_TRUE(p.crouch()) << "latched after release";
    p.step(kMaskDPadDown);
    EXPECT_FALSE(p.crouch());
    p.keymap.set_binding(GameActionId::Jump, input::BindSlot::Primary, input::pad_chord(input::kPadDPadDown));
    p.step(0);
    p.step(kMaskDPadDown);
    EXPECT_TRUE(p.crouch());
    p.step(0);
    EXPECT_FALSE(p.crouch()) << "a shared button is held, not toggled";
}

TEST(GamepadBridge, SprintingForwardStandsUp) {
    Pad p;
    p.step(kMaskDPadDown);
    p.step(0);
    ASSERT_TRUE(p.crouch());
    p.step(kMaskLeftStick, 0, 0, false, 0.3f);
    EXPECT_TRUE(p.crouch()) << "0.3 is not past 0.35";
    p.step(kMaskLeftStick, 0, 0, false, 0.4f);
    EXPECT_FALSE(p.crouch());
}

// The press threshold lies above 0.27 and at or below 0.28, and the release threshold lies below
// 0.19. A trigger between the two keeps its last state: 0.19 still reads as pressed here because
// 0.28 came first.
TEST(GamepadBridge, TriggerHysteresisAndModalSuppression) {
    Pad p;
    p.step(0, 0, 0.27f);
    EXPECT_FALSE(p.held.pad[input::kPadRightTrigger]);
    p.step(0, 0, 0.28f);
    EXPECT_TRUE(p.held.action_held(p.keymap, GameActionId::AttackSlash));
    p.step(0, 0, 0.19f);
    EXPECT_TRUE(p.held.pad[input::kPadRightTrigger]) << "above the release threshold";
    // A modal opens while the trigger is held: slash clears.
    GamepadBridgeResult r = p.step(0, 0, 0.9f, true);
    EXPECT_TRUE(r.held_changed);
    EXPECT_FALSE(p.held.pad[input::kPadRightTrigger]);
    // Closed again: the held trigger does not count until released.
    p.step(0, 0, 0.9f);
    EXPECT_FALSE(p.held.pad[input::kPadRightTrigger]);
    p.step(0, 0, 0.0f);
    r = p.step(0, 0, 0.9f);
    EXPECT_TRUE(p.held.pad[input::kPadRightTrigger]);
    ASSERT_EQ(r.chord_count, 1);
    EXPECT_EQ(r.chords[0].code, input::kPadRightTrigger);
}

TEST(GamepadBridge, CaptureTakesTheLowestNewButton) {
    Pad p;
    p.capturing = true;
    GamepadBridgeResult r = p.step(0);
    EXPECT_TRUE(p.capturing) << "nothing pressed, nothing happens";
    // Two buttons go down in one step, and East wins because its index is lower than North's. The
    // capture uses up the press: it sets Jump's secondary but reports no chord, so the press
    // cannot also trigger an action.
    r = p.step(kMaskNorth | kMaskEast);
    EXPECT_FALSE(p.capturing);
    EXPECT_TRUE(r.keymap_changed && r.held_changed);
    EXPECT_EQ(r.chord_count, 0);
    EXPECT_EQ(p.keymap.of(GameActionId::Jump).secondary.value(), input::pad_chord(input::kPadEast).value());
    // Still held after the capture: suppressed until released.
    p.step(kMaskNorth | kMaskEast);
    EXPECT_FALSE(p.held.pad[input::kPadEast]);
    // Capturing into the primary with the secondary's chord clears the secondary.
    p.step(0);
    p.capturing = true;
    GamepadRawState raw;
    raw.connected = true;
    raw.buttons = kMaskEast;
    // East was let go one step earlier, so it counts as a new press. Moving it into the primary
    // slot must empty the secondary, or Jump would carry one chord twice.
    p.bridge.step(raw, p.held, p.keymap, p.capturing, GameActionId::Jump, input::BindSlot::Primary, false);
    EXPECT_EQ(p.keymap.of(GameActionId::Jump).primary.value(), input::pad_chord(input::kPadEast).value());
    EXPECT_FALSE(p.keymap.of(GameActionId::Jump).secondary.bound());
}

TEST(GamepadBridge, StartBackAndDPadUpWhileUnbound) {
    Pad p;
    GamepadBridgeResult r = p.step(kMaskMenu | kMaskDPadUp);
    EXPECT_TRUE(r.menu_pressed);
    EXPECT_FALSE(r.dpad_up_pressed) << "DPadUp is bound to ToggleSheathe by default";
    EXPECT_EQ(r.chord_count, 2);
    r = p.step(kMaskOptions);
    EXPECT_TRUE(r.back_held);
    p.keymap.set_binding(GameActionId::Kick, input::BindSlot::Primary, input::pad_chord(input::kPadBack));
    p.keymap.set_binding(GameActionId::ToggleSheathe, input::BindSlot::Secondary, {});
    r = p.step(kMaskOptions);
    EXPECT_FALSE(r.back_held) << "a bound Back is no modifier";
    p.step(0);
    r = p.step(kMaskDPadUp);
    EXPECT_TRUE(r.dpad_up_pressed);
}

TEST(GamepadBridge, UnplugClearsEverything) {
    Pad p;
    p.step(kMaskSouth | kMaskDPadDown);
    // A default raw state is a disconnected pad. Crouch was latched, so clearing the buttons is
    // not enough: the latch must go too, or crouch would stay on with no pad to end it.
    GamepadBridgeResult r = p.bridge.step(GamepadRawState{}, p.held, p.keymap, p.capturing, GameActionId::Jump,
                                          input::BindSlot::Primary, false);
    EXPECT_TRUE(r.held_changed);
    EXPECT_FALSE(r.connected);
    EXPECT_FALSE(p.crouch());
    EXPECT_FALSE(p.held.pad[input::kPadSouth]);
    EXPECT_FALSE(p.bridge.crouch_latch);
}

TEST(GamepadMapper, DeadZoneCurveAndNonFinite) {
    GamepadMapper m;
    GamepadRawState raw;
    raw.connected = true;
    raw.left_y = 0.14f;
    GamepadMapperFrame f = m.step(raw, 0.016f);
    EXPECT_EQ(f.move_y, 0.0f);
    raw.left_y = 1.0f;
    f = m.step(raw, 0.016f);
    EXPECT_NEAR(std::hypot(f.move_x, f.move_y), 1.0f, 1e-6);
    // t = 0.5 after the dead zone turns at 0.3375 of the full rate.
    raw.right_x = 0.14f + 0.5f * 0.86f;
    // Half of the 0.86 of travel beyond the 0.14 dead zone gives t = 0.5. The full rate is 205
    // degrees, about 3.578 radians, per second, so 0.1 seconds at 0.3375 of it turns about 0.1208
    // radians. Pushing right gives negative yaw.
    f = m.step(raw, 0.1f);
    const float full = 205.0f * 3.14159265f / 180.0f * 0.1f;
    EXPECT_NEAR(-f.look_yaw / full, 0.3375f, 1e-4);
    raw.right_x = std::numeric_limits<float>::quiet_NaN();
    raw.left_trigger = 7;
    f = m.step(raw, std::numeric_limits<float>::infinity());
    EXPECT_EQ(f.look_yaw, 0.0f);
    EXPECT_EQ(f.left_trigger, 1.0f);
    EXPECT_FALSE(m.step(GamepadRawState{}, 0.016f).connected);
}

// Mode 0 gives no output, mode 1 works while aiming, and mode 2 works without aiming.
TEST(Gyro, ModesDeadZoneAndRates) {
    GyroProcessor g;
    EXPECT_FALSE(g.step(1, 1, 1, 0.01f, false).valid) << "mode 1 needs aim";
    GyroDelta d = g.step(0.02f, -0.02f, 0.0f, 0.01f, true);
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.yaw, 0.0f);
    EXPECT_EQ(d.pitch, 0.0f);
    // The 0.02 dead zone is subtracted, leaving 1.0, 0.5 and 1.0. Pitch is 1.0 * 1.15 * 0.01 =
    // 0.0115. Yaw adds 0.22 of the third rate, so 0.72 * 1.15 * 0.01, negated, gives -0.00828.
    d = g.step(1.02f, 0.52f, 1.02f, 0.01f, true);
    EXPECT_NEAR(d.pitch, 1.0f * 1.15f * 0.01f, 1e-6);
    EXPECT_NEAR(d.yaw, -(0.5f + 0.22f * 1.0f) * 1.15f * 0.01f, 1e-6);
    g.mode = 0;
    EXPECT_FALSE(g.step(1, 1, 1, 0.01f, true).valid);
    g.mode = 2;
    EXPECT_TRUE(g.step(1, 1, 1, 0.01f, false).valid);
    g.sensitivity = std::numeric_limits<float>::quiet_NaN();
    d = g.step(std::numeric_limits<float>::infinity(), 0, 0, 1.0f, false);
    EXPECT_EQ(d.pitch, 0.0f);
}

}  // namespace
}  // namespace tw
