/*
 * Keeps the state of what is held and turns raw device samples into it or into analog motion.
 * Window events and the gamepad bridge write HeldInputState, and the key map then translates it
 * into control flags, so keyboard, mouse and pad share one path to gameplay. The bridge also
 * reports new pad presses as chords and handles rebinding and the crouch latch. The stick mapper
 * and gyro filter work apart from that state and return motion for one time step. Settling taps
 * and counting down wheel notches belong after the frame has read the held state, or short inputs
 * are lost.
 */
#include "client/input/held_input.h"

#include "client/platform/app.h"
#include "shared/base/math.h"

#include <algorithm>
#include <cmath>

namespace tw::input {

void HeldInputState::set_chord(InputChord c, bool down) {
    switch (c.device) {
        case InputDevice::Key:
            // Code 0 is refused because keycode_from_app returns it for an unknown key; storing it
            // would make all unknown keys look like one held key.
            if (c.code > 0 && c.code < kKeyCodeCount) {
                keys[c.code] = down;
                // A release clears only the live flag. The unseen flag stays until settle_taps,
                // which is what keeps a quick tap visible.
                if (down) keys_unseen[c.code] = true;
            }
            break;
        case InputDevice::Mouse:
            if (c.code < kMouseButtonCount) {
                mouse[c.code] = down;
                if (down) mouse_unseen[c.code] = true;
            }
            break;
        case InputDevice::Wheel:
            // A further notch restarts the count at 2 instead of adding to it, so fast scrolling
            // does not extend the hold.
            if (c.code < kWheelDirectionCount) wheel[c.code] = down ? kWheelHoldFrames : 0;
            break;
        case InputDevice::Gamepad:
            if (c.code < kPadButtonCount) pad[c.code] = down;
            break;
        default: break;
    }
}

bool HeldInputState::held(InputChord c) const {
    switch (c.device) {
        case InputDevice::Key: return c.code < kKeyCodeCount && (keys[c.code] || keys_unseen[c.code]);
        case InputDevice::Mouse: return c.code < kMouseButtonCount && (mouse[c.code] || mouse_unseen[c.code]);
        case InputDevice::Wheel: return c.code < kWheelDirectionCount && wheel[c.code] != 0;
        case InputDevice::Gamepad: return c.code < kPadButtonCount && pad[c.code];
        default: return false;
    }
}

bool HeldInputState::action_held(const Keymap& k, GameActionId a) const {
    return held(k.of(a).primary) || held(k.of(a).secondary);
}

// After a notch the first call lowers 2 to 1 and the direction still reads as held; the second
// reaches 0 and returns true.
bool HeldInputState::count_wheel_down() {
    bool reached_zero = false;
    for (uint8_t& w : wheel) {
        // Skipping zero keeps the unsigned counter from wrapping to 255, which would read as a
        // long hold.
        if (w == 0) continue;
        if (--w == 0) reached_zero = true;
    }
    return reached_zero;
}

bool HeldInputState::settle_taps() {
    bool released = false;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Only a press whose key is already up counts as released. A key still down loses its
        // unseen flag but goes on reading as held through the live one.
        released = released || (keys_unseen[i] && !keys[i]);
        keys_unseen[i] = false;
    }
    for (size_t i = 0; i < mouse.size(); ++i) {
        released = released || (mouse_unseen[i] && !mouse[i]);
        mouse_unseen[i] = false;
    }
    return released;
}

HeldControlFlags held_controls_from_keymap(const HeldInputState& h, const Keymap& k, bool steward_view) {
    HeldControlFlags f;
    f.sprint = h.action_held(k, GameActionId::Sprint);
    // Sprint must be read before this return, since it is the one flag the steward view keeps.
    if (steward_view) return f;
    f.forward = h.action_held(k, GameActionId::MoveForward);
    f.left = h.action_held(k, GameActionId::MoveLeft);
    f.back = h.action_held(k, GameActionId::MoveBack);
    f.right = h.action_held(k, GameActionId::MoveRight);
    f.crouch = h.action_held(k, GameActionId::Crouch);
    f.jump = h.action_held(k, GameActionId::Jump);
    f.grapple = h.action_held(k, GameActionId::Interact) || h.action_held(k, GameActionId::Grapple);
    f.slash = h.action_held(k, GameActionId::AttackSlash);
    f.parry = h.action_held(k, GameActionId::Parry);
    return f;
}

uint16_t keycode_from_app(int32_t key) {
    struct Pair {
        int32_t app;
        uint16_t code;
    };
    // These entries fill codes 37 to 69, once each, between the letter and digit codes and the
    // function keys. Left and right modifiers, and the two Enter keys, stay distinct.
    static constexpr Pair kSingles[] = {
        {app::kKeySpace, 37},        {app::kKeyApostrophe, 51},   {app::kKeyComma, 52},       {app::kKeyMinus, 45},
        {app::kKeyPeriod, 53},       {app::kKeySlash, 43},        {app::kKeySemicolon, 50},   {app::kKeyEqual, 46},
        {app::kKeyLeftBracket, 47},  {app::kKeyBackslash, 49},    {app::kKeyRightBracket, 48}, {app::kKeyGraveAccent, 44},
        {app::kKeyEscape, 41},       {app::kKeyEnter, 39},        {app::kKeyTab, 38},         {app::kKeyBackspace, 42},
        {app::kKeyInsert, 64},       {app::kKeyDelete, 65},       {app::kKeyRight, 63},       {app::kKeyLeft, 62},
        {app::kKeyDown, 61},         {app::kKeyUp, 60},           {app::kKeyPageUp, 68},      {app::kKeyPageDown, 69},
        {app::kKeyHome, 66},         {app::kKeyEnd, 67},          {app::kKeyKpEnter, 40},     {app::kKeyLeftShift, 54},
        {app::kKeyLeftControl, 56},  {app::kKeyLeftAlt, 58},      {app::kKeyRightShift, 55},  {app::kKeyRightControl, 57},
        {app::kKeyRightAlt, 59},
    };
    // The range conversions rely on consecutive window codes. F1 to F12 become 70 to 81 and keypad
    // 0 to 9 become 82 to 91, so F3 is 70 + 2 = 72.
    if (key >= app::kKey0 && key <= app::kKey9) return static_cast<uint16_t>(kKeyCodeDigit0 + (key - app::kKey0));
    if (key >= app::kKeyA && key <= app::kKeyZ) return static_cast<uint16_t>(kKeyCodeA + (key - app::kKeyA));
    if (key >= app::kKeyF1 && key <= app::kKeyF12) return static_cast<uint16_t>(70 + (key - app::kKeyF1));
    if (key >= app::kKeyKp0 && key <= app::kKeyKp9) return static_cast<uint16_t>(82 + (key - app::kKeyKp0));
    for (const Pair& p : kSingles) {
        if (p.app == key) return p.code;
    }
    return 0;
}

}  // namespace tw::input

namespace tw {

using input::GameActionId;
using input::InputChord;

namespace {

// Raw left-stick height, before any dead zone, above which sprinting ends a latched crouch.
constexpr float kSprintStandUpStickY = 0.35f;

// Mask bits 0-5 are codes 0-5; the triggers codes 6-7; mask bits 6-13 codes 8-15.
uint16_t button_word(const GamepadRawState& raw, bool left_trigger, bool right_trigger) {
    // Triggers have no mask bit, so they are inserted at codes 6 and 7 and the rest moves up by
    // two. DPadUp, mask bit 8, becomes code 10.
    uint16_t w = static_cast<uint16_t>(raw.buttons & 0x3Fu);
    if (left_trigger) w |= 1u << input::kPadLeftTrigger;
    if (right_trigger) w |= 1u << input::kPadRightTrigger;
    w |= static_cast<uint16_t>(((raw.buttons >> 6) & 0xFFu) << input::kPadLeftStick);
    return w;
}

bool clear_pad(input::HeldInputState& held) {
    bool any = false;
    for (bool& b : held.pad) {
        any = any || b;
        b = false;
    }
    return any;
}

// Two thresholds stop a trigger resting near one value from flickering. With 0.28 and 0.18, a pull
// to 0.30 presses, easing to 0.20 stays down and 0.17 releases; from rest, 0.20 does nothing.
bool trigger_down(float v, bool was_down, float press, float release) {
    if (!std::isfinite(v)) v = 0.0f;
    return v >= press || (was_down && v >= release);
}

// A crouch toggle is a chord of Crouch that no held action shares.
bool is_crouch_toggle(const input::Keymap& k, InputChord c) {
    if (!k.bound_to(GameActionId::Crouch, c)) return false;
    // A Crouch button that also serves one of these actions must follow the finger, because
    // latching it would leave the other action held too.
    for (GameActionId a : {GameActionId::MoveForward, GameActionId::MoveBack, GameActionId::MoveLeft,
                           GameActionId::MoveRight, GameActionId::Sprint, GameActionId::Jump, GameActionId::AttackSlash,
                           GameActionId::Parry, GameActionId::Grapple}) {
        if (k.bound_to(a, c)) return false;
    }
    return true;
}

}  // namespace

// Call once per poll: presses are found by comparing with the previous call's word. Disconnection
// and a running capture return early; modal and gameplay frames both go on to report new presses
// at the end.
GamepadBridgeResult GamepadKeymapBridge::step(const GamepadRawState& raw, input::HeldInputState& held,
                                              input::Keymap& keymap, bool& capturing, input::GameActionId action,
                                              input::BindSlot slot, bool modal) {
    GamepadBridgeResult r;
    // 2. Unplugged: nothing stays held.
    if (!raw.connected) {
        // Only the first unplugged poll clears the pad and reports a change; later ones find
        // nothing left to do.
        if (was_connected || previous != 0) {
            clear_pad(held);
            r.held_changed = true;
        }
        // Zeroing the previous word means a button already down on reconnection counts as a new
        // press.
        previous = suppressed = 0;
        left_trigger_down = right_trigger_down = crouch_latch = was_connected = false;
        return r;
    }
    // 3-4. Triggers with hysteresis, the button word and its new presses.
    r.connected = true;
    was_connected = true;
    left_trigger_down = trigger_down(raw.left_trigger, left_trigger_down, trigger_press, trigger_release);
    right_trigger_down = trigger_down(raw.right_trigger, right_trigger_down, trigger_press, trigger_release);
    const uint16_t word = button_word(raw, left_trigger_down, right_trigger_down);
    // Bits set now but not before: previous 0011 and word 0110 leave 0100.
    const auto pressed_new = static_cast<uint16_t>(word & ~previous);
    // Stored before the early returns below, so a press taken by a capture is not new again on the
    // next poll.
    previous = word;
    // 5. A rebind capture takes the lowest new press.
    if (capturing) {
        // While the capture waits, the pad's held state is left as it was and no chords are
        // reported.
        if (pressed_new == 0) return r;
        int lowest = 0;
        while ((pressed_new & (1u << lowest)) == 0) ++lowest;
        if (static_cast<size_t>(action) < input::kActionCount) {
            keymap.set_binding(action, slot, input::pad_chord(static_cast<uint16_t>(lowest)));
        }
        capturing = false;
        crouch_latch = false;
        // Suppresses everything now down, so the button just bound does not at once perform its
        // new action.
        suppressed = word;
        clear_pad(held);
        r.held_changed = r.keymap_changed = true;
        return r;
    }
    if (modal) {
        // 6. A modal frame: what is pressed now must be released first.
        crouch_latch = false;
        // Refreshed on each modal frame, so a button still down when the modal closes stays inert
        // until it is let go.
        suppressed = word;
        if (clear_pad(held)) r.held_changed = true;
    } else {
        // 7. Gameplay.
        suppressed &= word;
        // The latch may live only while Crouch has a pad binding. Without one, no pad button could
        // switch it off.
        bool crouch_on_pad = false;
        for (InputChord c : {keymap.of(GameActionId::Crouch).primary, keymap.of(GameActionId::Crouch).secondary}) {
            crouch_on_pad = crouch_on_pad || c.device == input::InputDevice::Gamepad;
        }
        // Rebuilt from the key map on each call, so a rebinding changes which buttons latch
        // without further bookkeeping.
        uint16_t toggles = 0;
        for (uint16_t b = 0; b < input::kPadButtonCount; ++b) {
            if (is_crouch_toggle(keymap, input::pad_chord(b))) toggles |= static_cast<uint16_t>(1u << b);
        }
        if (!crouch_on_pad) {
            crouch_latch = false;
        } else {
            const auto flips = static_cast<uint16_t>(pressed_new & ~suppressed & toggles);
            for (uint16_t b = 0; b < input::kPadButtonCount; ++b) {
                // Two toggle buttons newly pressed in the same poll flip the latch twice and leave
                // it unchanged.
                if (flips & (1u << b)) crouch_latch = !crouch_latch;
            }
        }
        const std::array<bool, input::kPadButtonCount> before = held.pad;
        const auto live = static_cast<uint16_t>(word & ~suppressed);
        for (uint16_t b = 0; b < input::kPadButtonCount; ++b) {
            // Ordinary buttons are written before the sprint test below, which reads them through
            // held. Toggle buttons wait until the latch is final.
            if (!(toggles & (1u << b))) held.pad[b] = (live & (1u << b)) != 0;
        }
        const float ly = std::isfinite(raw.left_y) ? raw.left_y : 0.0f;
        // Sprint may come from any device, but the push must come from the left stick: at 0.5 the
        // warrior stands up, at 0.2 the crouch stays.
        if (crouch_latch && held.action_held(keymap, GameActionId::Sprint) && ly > kSprintStandUpStickY) {
            crouch_latch = false;
        }
        for (uint16_t b = 0; b < input::kPadButtonCount; ++b) {
            // Each toggle button mirrors the latch, not the finger, so Crouch reads as held after
            // the button is released.
            if (toggles & (1u << b)) held.pad[b] = crouch_latch;
        }
        r.held_changed = before != held.pad;
        r.back_held = (live & (1u << input::kPadBack)) != 0 && !keymap.matches_any_action(input::pad_chord(input::kPadBack));
    }
    // 8. The new presses as chords; unbound Start and DPadUp have their own meaning.
    for (uint16_t b = 0; b < input::kPadButtonCount; ++b) {
        // Uses the new presses without the suppression mask, so modal frames report chords and the
        // unbound Start press as well.
        if (!(pressed_new & (1u << b))) continue;
        const InputChord c = input::pad_chord(b);
        if (b == input::kPadStart && !keymap.matches_any_action(c)) r.menu_pressed = true;
        if (b == input::kPadDPadUp && !keymap.matches_any_action(c)) r.dpad_up_pressed = true;
        r.chords[static_cast<size_t>(r.chord_count++)] = c;
    }
    return r;
}

namespace {

float finite_clamped(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }

// The radial dead zone: the stick's direction, with a length t of 0..1.
float radial_t(float x, float y, float dead, float& m) {
    // The unscaled length goes back through m, because the caller divides by it to get the
    // direction.
    m = std::sqrt(x * x + y * y);
    // The tiny floor protects that division when the dead zone is set to 0.
    if (m <= dead || m < 0.00001f) return 0.0f;
    // Rescales so that motion starts from 0 at the dead zone's edge. With 0.14, a length of 0.57
    // gives 0.43 / 0.86 = 0.5. The 0.05 floor keeps the divisor positive for a dead zone near 1.
    return std::clamp((m - dead) / std::max(1.0f - dead, 0.05f), 0.0f, 1.0f);
}

}  // namespace

GamepadMapperFrame GamepadMapper::step(const GamepadRawState& raw, float dt) {
    GamepadMapperFrame f;
    if (!raw.connected) {
        previous_buttons = 0;
        previous_connected = false;
        return f;
    }
    f.connected = true;
    previous_connected = true;
    previous_buttons = raw.buttons;
    const float lx = finite_clamped(raw.left_x, -1, 1), ly = finite_clamped(raw.left_y, -1, 1);
    const float rx = finite_clamped(raw.right_x, -1, 1), ry = finite_clamped(raw.right_y, -1, 1);
    float m = 0;
    const float t = radial_t(lx, ly, dead_zone, m);
    if (t > 0.0f) {
        f.move_x = lx * t / m;
        f.move_y = ly * t / m;
    }
    // Overwrites m with the right stick's length, so the left stick's move must already be
    // computed. Here lt is the right stick's travel, not a trigger.
    const float lt = radial_t(rx, ry, dead_zone, m);
    if (lt > 0.0f) {
        // Softens small deflections while keeping full speed: 0.5 becomes 0.175 + 0.1625 = 0.3375,
        // and 1 stays 1.
        const float shaped = 0.35f * lt + 0.65f * lt * lt;
        const float sx = rx * shaped / m, sy = ry * shaped / m;
        // The cap limits the jump after a stalled frame: at 205 degrees a second, 0.1 s turns at
        // most 20.5 degrees.
        const float step_s = std::isfinite(dt) ? std::clamp(dt, 0.0f, 0.1f) : 0.01667f;
        // Pushing right gives negative yaw, and pushing up gives positive pitch.
        f.look_yaw = -sx * yaw_rate_deg_s * (kPi / 180.0f) * step_s;
        f.look_pitch = sy * pitch_rate_deg_s * (kPi / 180.0f) * step_s;
    }
    f.left_trigger = finite_clamped(raw.left_trigger, 0, 1);
    f.right_trigger = finite_clamped(raw.right_trigger, 0, 1);
    return f;
}

GyroDelta GyroProcessor::step(float rx, float ry, float rz, float dt, bool aim) const {
    GyroDelta d;
    // Returns with valid false, which tells an inactive gyro from an active one that is not
    // moving.
    if (mode == 0 || (mode == 1 && !aim)) return d;
    const float step_s = std::isfinite(dt) ? std::clamp(dt, 0.0f, 0.05f) : 1.0f / 120.0f;
    const float sens = std::isfinite(sensitivity) ? std::clamp(sensitivity, 0.1f, 4.0f) : 1.0f;
    auto rate = [](float v, float bias) { return (std::isfinite(v) ? v : 0.0f) - bias; };
    auto dz = [this](float v) {
        const float a = std::fabs(v);
        if (a <= dead_zone_rad_s) return 0.0f;
        // Subtracting the threshold avoids a jump at the edge: with 0.02, a rate of 0.05 gives
        // 0.03 and -0.05 gives -0.03.
        return v > 0 ? v - dead_zone_rad_s : v + dead_zone_rad_s;
    };
    const float x = dz(rate(rx, bias_x)), y = dz(rate(ry, bias_y)), z = dz(rate(rz, bias_z));
    // Roll adds to the turn: y 0.10 and z 0.50 give 0.10 + 0.22 * 0.50 = 0.21 before sensitivity
    // and time.
    d.yaw = -(y + roll_mix * z) * sens * step_s;
    d.pitch = x * sens * step_s;
    d.valid = true;
    return d;
}

}  // namespace tw
