// The client's window layer: one window with a GL 4.3 core context, an event
// loop that hands window events to the client between frames, and the few
// queries the frame needs (size, high-DPI scale, frame duration, mouse lock).
// It runs on SDL2; key codes, modifier bits and event kinds are our own
// (the values the client's input tables use), translated from SDL here.
#pragma once

#include <cstdint>
#include <string>

namespace tw::app {

enum class EventType : uint8_t {
    Invalid = 0,
    KeyDown,
    KeyUp,
    Char,
    MouseDown,
    MouseUp,
    MouseScroll,
    MouseMove,
    MouseEnter,
    MouseLeave,
    TouchesBegan,
    TouchesMoved,
    TouchesEnded,
    TouchesCancelled,
    Resized,
    Iconified,
    Restored,
    Focused,
    Unfocused,
    QuitRequested,
};

// Key codes (0 = none). Printable keys use their ASCII upper-case value.
enum KeyCode : int32_t {
    kKeyInvalid = 0,
    kKeySpace = 32,
    kKeyApostrophe = 39,
    kKeyComma = 44,
    kKeyMinus = 45,
    kKeyPeriod = 46,
    kKeySlash = 47,
    kKey0 = 48,
    kKey1 = 49,
    kKey9 = 57,
    kKeySemicolon = 59,
    kKeyEqual = 61,
    kKeyA = 65,
    kKeyZ = 90,
    kKeyLeftBracket = 91,
    kKeyBackslash = 92,
    kKeyRightBracket = 93,
    kKeyGraveAccent = 96,
    kKeyEscape = 256,
    kKeyEnter = 257,
    kKeyTab = 258,
    kKeyBackspace = 259,
    kKeyInsert = 260,
    kKeyDelete = 261,
    kKeyRight = 262,
    kKeyLeft = 263,
    kKeyDown = 264,
    kKeyUp = 265,
    kKeyPageUp = 266,
    kKeyPageDown = 267,
    kKeyHome = 268,
    kKeyEnd = 269,
    kKeyCapsLock = 280,
    kKeyScrollLock = 281,
    kKeyNumLock = 282,
    kKeyPrintScreen = 283,
    kKeyPause = 284,
    kKeyF1 = 290,
    kKeyF2 = 291,
    kKeyF5 = 294,
    kKeyF12 = 301,
    kKeyKp0 = 320,
    kKeyKp9 = 329,
    kKeyKpDecimal = 330,
    kKeyKpDivide = 331,
    kKeyKpMultiply = 332,
    kKeyKpSubtract = 333,
    kKeyKpAdd = 334,
    kKeyKpEnter = 335,
    kKeyKpEqual = 336,
    kKeyLeftShift = 340,
    kKeyLeftControl = 341,
    kKeyLeftAlt = 342,
    kKeyLeftSuper = 343,
    kKeyRightShift = 344,
    kKeyRightControl = 345,
    kKeyRightAlt = 346,
    kKeyRightSuper = 347,
    kKeyMenu = 348,
    kKeyCodeCount = 349,  // every code is below this
};

// Modifier bits of an event.
enum ModifierBits : uint32_t {
    kModShift = 1u << 0,
    kModCtrl = 1u << 1,
    kModAlt = 1u << 2,
    kModSuper = 1u << 3,
    kModLeftButton = 1u << 8,
    kModRightButton = 1u << 9,
    kModMiddleButton = 1u << 10,
};

enum MouseButton : int32_t { kMouseLeft = 0, kMouseRight = 1, kMouseMiddle = 2, kMouseFourth = 3, kMouseFifth = 4,
                             kMouseInvalid = 0x100 };

constexpr int kMaxTouchPoints = 8;

struct TouchPoint {
    uint64_t identifier = 0;
    float pos_x = 0, pos_y = 0;  // framebuffer pixels
    bool changed = false;
};

struct Event {
    EventType type = EventType::Invalid;
    uint64_t frame_count = 0;
    int32_t key_code = kKeyInvalid;
    uint32_t char_code = 0;  // Unicode code point of a Char event
    bool key_repeat = false;
    uint32_t modifiers = 0;  // ModifierBits
    int32_t mouse_button = kMouseInvalid;
    float mouse_x = 0, mouse_y = 0;  // framebuffer pixels, top-left origin
    float mouse_dx = 0, mouse_dy = 0;
    float scroll_x = 0, scroll_y = 0;
    int num_touches = 0;
    TouchPoint touches[kMaxTouchPoints];
    int window_width = 0, window_height = 0;              // points
    int framebuffer_width = 0, framebuffer_height = 0;    // pixels
};

// What the client asks for: the window and its four callbacks.
struct Desc {
    void (*init_cb)() = nullptr;
    void (*frame_cb)() = nullptr;
    void (*cleanup_cb)() = nullptr;
    void (*event_cb)(const Event*) = nullptr;
    // Once the window is open: called instead of cleanup when the display
    // is lost under the running program (the window and its GL context are
    // gone and must not be touched); the process then ends with
    // kDisplayLostStatus.
    void (*display_lost_cb)() = nullptr;
    int width = 0;   // points
    int height = 0;  // points
    int sample_count = 1;
    int swap_interval = 1;
    bool high_dpi = false;
    std::string window_title;
};

// A rectangle of the desktop in points (screen coordinates).
struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where the first window opens: the size asked for, cut to the display's
// usable area (the desktop less its panels) when that is smaller, and
// centred in that area. A window larger than the display would open partly
// off screen where no window manager moves it back, and the HUD's edges
// (feed, chat, hotbar, vitals) would fall outside what the player sees. An
// area that reports no size leaves the size alone and centres nothing.
ScreenRect fit_window_to_display(int width, int height, const ScreenRect& usable, bool& centred);

constexpr int kDisplayLostStatus = 1;

// Opens the window, runs init, the event and frame loop until quit, then
// cleanup. Returns the process exit status: 0, or 1 when the window or its
// GL context cannot be created (one "[app]" line on stderr says why).
int run(const Desc& desc);

// Queries and requests, valid between init and cleanup on the main thread.
int width();            // framebuffer pixels
int height();
float widthf();
float heightf();
float dpi_scale();      // framebuffer pixels per point (1 without high-DPI)
double frame_duration();  // seconds the last frame took, measured on the steady clock
void lock_mouse(bool lock);
// Where the window system's pointer is, from the window's top-left corner in
// framebuffer pixels (it may lie outside the window): asked of the window
// system itself, so a pointer moved by a tablet, a remote desktop or another
// program counts even before its motion events arrive. False without a window.
bool pointer_position(float& x, float& y);
void set_swap_interval(int interval);
void request_quit();
// Presents the frame drawn so far. The loop does this after every frame
// callback; a benchmark that drives frames itself calls it.
void present();

// Translation from SDL's key symbol, exposed for tests (0 when unknown).
int32_t key_code_from_sdl(int32_t sdl_keycode);

// One poll of the first game controller: sticks -1..1 with up positive,
// triggers 0..1, and the buttons as GamepadButtonBit.
struct GamepadPoll {
    float left_x = 0, left_y = 0, right_x = 0, right_y = 0;
    float left_trigger = 0, right_trigger = 0;
    uint32_t buttons = 0;
};
enum GamepadButtonBit : uint32_t {
    kPadBitSouth = 1u << 0, kPadBitEast = 1u << 1, kPadBitWest = 1u << 2, kPadBitNorth = 1u << 3,
    kPadBitLeftShoulder = 1u << 4, kPadBitRightShoulder = 1u << 5, kPadBitLeftStick = 1u << 6,
    kPadBitRightStick = 1u << 7, kPadBitDPadUp = 1u << 8, kPadBitDPadDown = 1u << 9, kPadBitDPadLeft = 1u << 10,
    kPadBitDPadRight = 1u << 11, kPadBitMenu = 1u << 12, kPadBitOptions = 1u << 13,
};
// False when no game controller is attached (the first one found is opened
// on demand and closed when it goes away).
bool poll_gamepad(GamepadPoll& out);
// The controller's gyroscope, where it has one: switched on and off by the
// caller; the rates are radians per second about x (pitch), y (yaw) and z
// (roll). False without a controller, a gyroscope or while switched off.
void set_gamepad_gyro_enabled(bool on);
bool poll_gamepad_gyro(float& rate_x, float& rate_y, float& rate_z);
// Starts SDL's game controller support (the window start does it too);
// false when the machine has none, and the gamepad then reads as absent.
bool start_gamepad_support();
// A rumble pulse of the open controller: the low- and high-frequency motors
// at 0..1 for `ms` milliseconds. False without a controller or rumble motors.
bool rumble_gamepad(float low, float high, uint32_t ms);

// Test hooks: queue a window event the way the system would deliver it
// (a key by our key code, a mouse button, a wheel notch); the loop hands it
// to the event callback before the next frame.
bool push_key_for_test(int32_t key_code, bool down);
// Holds (or lets go of) Shift for the events that follow.
void set_shift_for_test(bool held);
bool push_mouse_button_for_test(int32_t button, bool down);
// Moves the pointer to (x, y) window pixels, the window system's pointer
// with it while the mouse is free; later test buttons press there.
bool push_mouse_move_for_test(float x, float y);
// Moves only the window system's pointer to (x, y) window pixels, as a
// tablet or another program would: no event is queued here (the window
// system's own motion event, if any, comes later).
bool move_system_pointer_for_test(float x, float y);
// A button press or release as the window system reports it: at the
// position SDL last knew, not the test pointer's.
bool push_system_mouse_button_for_test(int32_t button, bool down);
bool push_wheel_for_test(float dy);
// Presses (or lets go of) a button of a virtual game controller attached at
// the first call, by SDL's name of the button ("a", "y", "start", ...); the
// next gamepad poll reads it as a real controller's. False for an unknown
// name or where the machine has no controller support.
bool set_virtual_pad_button_for_test(const char* button, bool down);
// Typed text as one text-input event (at most 31 bytes are taken).
bool push_text_for_test(const char* utf8);
// A finger put on (or lifted from) the glass at (x, y) window pixels, as a
// touch screen reports it (one finger; false off the window).
bool push_touch_for_test(float x, float y, bool down);

}  // namespace tw::app
