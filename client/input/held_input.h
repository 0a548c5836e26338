// What is held now: keys, mouse buttons, wheel notches and gamepad buttons by
// chord; the held-control flags the key map makes of them; the window key
// codes; the gamepad key-map bridge, the analog stick mapper and the gyro
// filter.
#pragma once

#include "client/input/keymap.h"

#include <array>
#include <cstdint>

namespace tw::input {

// A wheel notch reads as held for this many frames.
inline constexpr uint8_t kWheelHoldFrames = 2;
// A scroll smaller than this is not a notch.
inline constexpr float kWheelNotchMin = 0.05f;

struct HeldInputState {
    std::array<bool, kKeyCodeCount> keys{};  // by key code; 0 is never set
    std::array<bool, kMouseButtonCount> mouse{};
    std::array<uint8_t, kWheelDirectionCount> wheel{};  // frames left held
    std::array<bool, kPadButtonCount> pad{};
    // Keys and buttons pressed since the frame last read the state. Window
    // events arrive between frames, so at a low frame rate a tap's press and
    // release can both land before the next frame: the press still reads as
    // held until a frame has seen it, or the tap would never reach gameplay.
    std::array<bool, kKeyCodeCount> keys_unseen{};
    std::array<bool, kMouseButtonCount> mouse_unseen{};

    // Key, mouse and pad entries take `down`; a wheel entry becomes 2 or 0.
    // Unbound chords and codes out of range change nothing.
    void set_chord(InputChord c, bool down);
    bool held(InputChord c) const;
    bool action_held(const Keymap& k, GameActionId a) const;
    // Lowers each wheel counter by one; true when one reached zero.
    bool count_wheel_down();
    // The frame has seen every press: a tap released since then now reads
    // as released. True when some chord stopped reading as held.
    bool settle_taps();
    void clear() { *this = HeldInputState{}; }
};

// The held-control flags gameplay reads each frame.
struct HeldControlFlags {
    bool forward = false, left = false, back = false, right = false;
    bool sprint = false, crouch = false, jump = false;
    bool grapple = false;  // Interact or Grapple held
    bool slash = false, parry = false;
};

// In the steward view only sprint stays; everything else reads as released.
HeldControlFlags held_controls_from_keymap(const HeldInputState& h, const Keymap& k, bool steward_view);

// The key-map key code (1-91) of a window key code (client/platform/app.h), or 0.
uint16_t keycode_from_app(int32_t app_key);

}  // namespace tw::input

namespace tw {

// One poll of the first game controller.
struct GamepadRawState {
    bool connected = false;
    float left_x = 0, left_y = 0, right_x = 0, right_y = 0;  // -1..1, up is +y
    float left_trigger = 0, right_trigger = 0;               // 0..1
    uint32_t buttons = 0;                                    // GamepadMaskBit
};

enum GamepadMaskBit : uint32_t {
    kMaskSouth = 1u << 0, kMaskEast = 1u << 1, kMaskWest = 1u << 2, kMaskNorth = 1u << 3,
    kMaskLeftShoulder = 1u << 4, kMaskRightShoulder = 1u << 5, kMaskLeftStick = 1u << 6, kMaskRightStick = 1u << 7,
    kMaskDPadUp = 1u << 8, kMaskDPadDown = 1u << 9, kMaskDPadLeft = 1u << 10, kMaskDPadRight = 1u << 11,
    kMaskMenu = 1u << 12, kMaskOptions = 1u << 13,
};

struct GamepadBridgeResult {
    bool connected = false;
    bool held_changed = false;     // the held-input state was modified
    bool keymap_changed = false;   // a gamepad rebinding was stored
    bool menu_pressed = false;     // Start newly pressed and bound to nothing
    bool dpad_up_pressed = false;  // DPadUp newly pressed and bound to nothing
    bool back_held = false;        // Back held, not suppressed, bound to nothing
    std::array<input::InputChord, input::kPadButtonCount> chords{};  // newly pressed, by increasing code
    int chord_count = 0;
};

struct GamepadKeymapBridge {
    float trigger_press = 0.28f;
    float trigger_release = 0.18f;
    uint16_t previous = 0;    // one bit per gamepad code
    uint16_t suppressed = 0;  // must be released before they count again
    bool left_trigger_down = false, right_trigger_down = false;
    bool crouch_latch = false;
    bool was_connected = false;

    // `modal`: pocket mode, a gameplay modal open or the chat focused. A
    // capture stores the lowest newly pressed button in (action, slot) and ends.
    GamepadBridgeResult step(const GamepadRawState& raw, input::HeldInputState& held, input::Keymap& keymap,
                             bool& capturing, input::GameActionId action, input::BindSlot slot, bool modal);
};

struct GamepadMapperFrame {
    bool connected = false;
    float move_x = 0, move_y = 0;       // after the dead zone, length 0..1
    float look_yaw = 0, look_pitch = 0; // radians this frame
    float left_trigger = 0, right_trigger = 0;
};

struct GamepadMapper {
    float dead_zone = 0.14f;
    float yaw_rate_deg_s = 205.0f;
    float pitch_rate_deg_s = 150.0f;
    uint32_t previous_buttons = 0;
    bool previous_connected = false;

    GamepadMapperFrame step(const GamepadRawState& raw, float dt);
};

struct GyroDelta {
    float yaw = 0, pitch = 0;  // radians
    bool valid = false;
};

struct GyroProcessor {
    uint8_t mode = 1;  // 0 off, 1 only while aiming, else always
    float sensitivity = 1.15f;
    float dead_zone_rad_s = 0.02f;
    float roll_mix = 0.22f;  // share of the roll rate added to yaw
    float bias_x = 0, bias_y = 0, bias_z = 0;

    GyroDelta step(float rate_x, float rate_y, float rate_z, float dt, bool aim) const;
};

// The camera's pitch limit (75 degrees either way).
inline constexpr float kLookPitchLimit_rad = 1.3089969f;

}  // namespace tw
