// The window layer over SDL2 (see app.h).
#include "client/platform/app.h"
#include "client/platform/display_loss.h"
#include "shared/base/sanitizers.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#if TW_ADDRESS_SANITIZER
#include <dlfcn.h>
#include <link.h>

#include <cstring>

// The system libraries' own allocations kept to process exit. The OpenXR
// loader's are reported without a module (it is unloaded by then), so they
// are named by the frame through which the headset host entered it. The
// TLS library keeps per-thread state of a worker thread that has made a
// request until process exit. The ALSA library keeps the error output it
// opens when the sound engine tries a machine without a sound card.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer drops a leak when a frame of its allocation stack matches one of these
    // patterns. The five driver names must stay the same as kDriverModules below: a driver module
    // that is not pinned may be unloaded by exit, and its leaks then carry no module name to
    // match.
    return "leak:libdbus-1.so\nleak:_dri.so\nleak:libgallium\nleak:libGLX_mesa\nleak:libLLVM\nleak:libglapi\n"
           "leak:libcrypto.so\nleak:libasound.so\n"
           "leak:tw::vr::OpenXrHost::init_instance\n";
}

// The sanitizer runtime's record of dynamic TLS blocks (taken by intercepting
// __tls_get_addr) can hold a stale range once the GL driver's threads have
// come and gone, and the leak scan at exit then faults in its tracer
// ("Tracer caught signal 11", "LeakSanitizer has encountered a fatal error").
// The blocks are the C library's own allocations, reachable from each thread's
// vector, so the scan finds their pointers without that record.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace tw::app {
namespace {

// The single state behind the free functions of this layer. run() resets it at the start and fills
// it; outside run() the window and context pointers are null, which the queries test before they
// call SDL.
struct AppState {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    int fb_width = 0, fb_height = 0;
    int win_width = 0, win_height = 0;
    // The first frame reads this start value, since run() measures a duration only from the second
    // frame on.
    double frame_duration_s = 1.0 / 60.0;
    uint64_t frame_count = 0;
    bool quit = false;
    // Opened by poll_gamepad. Wherever it is closed while the loop runs, pad_gyro_on is cleared
    // with it, because that flag describes this one controller.
    SDL_GameController* pad = nullptr;
    bool pad_system = false;
    bool pad_gyro_on = false;
    SDL_Joystick* virtual_pad = nullptr;  // the test hook's controller, attached at its first press
    int virtual_pad_index = -1;
};

AppState g_state;

// One table serves both directions: key_code_from_sdl searches it by `sdl`, sdl_key_from_ours by
// `ours`, so a pair added here works for real keys and for test keys alike.
struct KeyPair {
    int32_t sdl;
    int32_t ours;
};

// SDL key symbols without a printable ASCII value.
constexpr KeyPair kSpecialKeys[] = {
    {SDLK_ESCAPE, kKeyEscape},       {SDLK_RETURN, kKeyEnter},        {SDLK_TAB, kKeyTab},
    {SDLK_BACKSPACE, kKeyBackspace}, {SDLK_INSERT, kKeyInsert},       {SDLK_DELETE, kKeyDelete},
    {SDLK_RIGHT, kKeyRight},         {SDLK_LEFT, kKeyLeft},           {SDLK_DOWN, kKeyDown},
    {SDLK_UP, kKeyUp},               {SDLK_PAGEUP, kKeyPageUp},       {SDLK_PAGEDOWN, kKeyPageDown},
    {SDLK_HOME, kKeyHome},           {SDLK_END, kKeyEnd},             {SDLK_CAPSLOCK, kKeyCapsLock},
    {SDLK_SCROLLLOCK, kKeyScrollLock}, {SDLK_NUMLOCKCLEAR, kKeyNumLock}, {SDLK_PRINTSCREEN, kKeyPrintScreen},
    {SDLK_PAUSE, kKeyPause},         {SDLK_KP_0, kKeyKp0},            {SDLK_KP_1, kKeyKp0 + 1},
    {SDLK_KP_2, kKeyKp0 + 2},        {SDLK_KP_3, kKeyKp0 + 3},        {SDLK_KP_4, kKeyKp0 + 4},
    {SDLK_KP_5, kKeyKp0 + 5},        {SDLK_KP_6, kKeyKp0 + 6},        {SDLK_KP_7, kKeyKp0 + 7},
    {SDLK_KP_8, kKeyKp0 + 8},        {SDLK_KP_9, kKeyKp9},            {SDLK_KP_PERIOD, kKeyKpDecimal},
    {SDLK_KP_DIVIDE, kKeyKpDivide},  {SDLK_KP_MULTIPLY, kKeyKpMultiply}, {SDLK_KP_MINUS, kKeyKpSubtract},
    {SDLK_KP_PLUS, kKeyKpAdd},       {SDLK_KP_ENTER, kKeyKpEnter},    {SDLK_KP_EQUALS, kKeyKpEqual},
    {SDLK_LSHIFT, kKeyLeftShift},    {SDLK_LCTRL, kKeyLeftControl},   {SDLK_LALT, kKeyLeftAlt},
    {SDLK_LGUI, kKeyLeftSuper},      {SDLK_RSHIFT, kKeyRightShift},   {SDLK_RCTRL, kKeyRightControl},
    {SDLK_RALT, kKeyRightAlt},       {SDLK_RGUI, kKeyRightSuper},     {SDLK_APPLICATION, kKeyMenu},
};

// Reads the state SDL holds at the moment of the call, not a state stored in the event being
// translated. The KMOD masks cover the left and the right key of each kind.
uint32_t modifiers_now() {
    const SDL_Keymod km = SDL_GetModState();
    uint32_t m = 0;
    if (km & KMOD_SHIFT) m |= kModShift;
    if (km & KMOD_CTRL) m |= kModCtrl;
    if (km & KMOD_ALT) m |= kModAlt;
    if (km & KMOD_GUI) m |= kModSuper;
    const uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
    // SDL_BUTTON turns a button number into its mask bit (left 1, middle 2, right 4), an order
    // that differs from ours, so each bit is mapped by name instead of shifted.
    if (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) m |= kModLeftButton;
    if (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) m |= kModRightButton;
    if (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) m |= kModMiddleButton;
    return m;
}

// SDL numbers the middle button 2 and the right one 3, while ours are right 1 and middle 2, so
// subtracting one would swap them. A button beyond the fifth gives kMouseInvalid, and its event is
// still delivered.
int32_t mouse_button_from_sdl(uint8_t b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return kMouseLeft;
        case SDL_BUTTON_RIGHT: return kMouseRight;
        case SDL_BUTTON_MIDDLE: return kMouseMiddle;
        case SDL_BUTTON_X1: return kMouseFourth;
        case SDL_BUTTON_X2: return kMouseFifth;
        default: return kMouseInvalid;
    }
}

// The window size is in points and the drawable size in pixels. dpi_scale divides one by the
// other, so both are always refreshed together.
void refresh_sizes() {
    SDL_GetWindowSize(g_state.window, &g_state.win_width, &g_state.win_height);
    SDL_GL_GetDrawableSize(g_state.window, &g_state.fb_width, &g_state.fb_height);
}

// Fills what every event carries; the rest keeps its defaults, such as kKeyInvalid and
// kMouseInvalid. The sizes come from the cached state, so a resize has to call refresh_sizes
// first.
Event base_event(EventType type) {
    Event e;
    e.type = type;
    e.frame_count = g_state.frame_count;
    e.modifiers = modifiers_now();
    e.window_width = g_state.win_width;
    e.window_height = g_state.win_height;
    e.framebuffer_width = g_state.fb_width;
    e.framebuffer_height = g_state.fb_height;
    return e;
}

// Appends the code points of a UTF-8 text as Char events.
void emit_text(const Desc& desc, const char* text) {
    // Plain char may be signed, and bytes from 0x80 up would then be negative and pass the ASCII
    // test below.
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (s[i] != 0) {
        uint32_t cp = 0;
        int extra = 0;
        // The lead byte tells how many continuation bytes follow and holds the top bits. For C3
        // A9, C3 & 0x1F is 3 with one byte to come, and (3 << 6) | 0x29 gives 0xE9.
        if (s[i] < 0x80) { cp = s[i]; }
        else if ((s[i] & 0xE0) == 0xC0) { cp = s[i] & 0x1F; extra = 1; }
        else if ((s[i] & 0xF0) == 0xE0) { cp = s[i] & 0x0F; extra = 2; }
        else if ((s[i] & 0xF8) == 0xF0) { cp = s[i] & 0x07; extra = 3; }
        else { ++i; continue; }  // stray continuation byte
        ++i;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++i) {
            // The terminating zero is no continuation byte either, so a text cut short inside a
            // character stops here and is not read past its end.
            if ((s[i] & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (s[i] & 0x3F);
        }
        // The broken sequence is dropped and `i` still points at the byte that broke it, which is
        // then read as a new lead byte: C3 41 loses the C3 and yields 'A'.
        if (!ok) continue;
        Event e = base_event(EventType::Char);
        e.char_code = cp;
        desc.event_cb(&e);
    }
}

// Turns one SDL event into calls of event_cb: none for kinds the client does not use, one for
// most, and one per code point for text. event_cb must not be null; run() checks that before
// calling.
void dispatch(const Desc& desc, const SDL_Event& se) {
    const float scale = dpi_scale();
    switch (se.type) {
        case SDL_QUIT: {
            Event e = base_event(EventType::QuitRequested);
            desc.event_cb(&e);
            // Set whatever the callback does, so the client is told of the quit but cannot refuse
            // it.
            g_state.quit = true;
            break;
        }
        case SDL_WINDOWEVENT: {
            EventType t = EventType::Invalid;
            switch (se.window.event) {
                // The sizes are refreshed before base_event copies them, so the Resized event
                // already carries the new size, and later mouse events use the new scale.
                case SDL_WINDOWEVENT_SIZE_CHANGED: refresh_sizes(); t = EventType::Resized; break;
                case SDL_WINDOWEVENT_MINIMIZED: t = EventType::Iconified; break;
                case SDL_WINDOWEVENT_RESTORED: t = EventType::Restored; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: t = EventType::Focused; break;
                case SDL_WINDOWEVENT_FOCUS_LOST: t = EventType::Unfocused; break;
                case SDL_WINDOWEVENT_ENTER: t = EventType::MouseEnter; break;
                case SDL_WINDOWEVENT_LEAVE: t = EventType::MouseLeave; break;
                // SDL may follow the closing of its last window with an SDL_QUIT of its own, and
                // the loop drains the queue before it stops, so the client can receive
                // QuitRequested twice.
                case SDL_WINDOWEVENT_CLOSE: t = EventType::QuitRequested; g_state.quit = true; break;
                default: break;
            }
            if (t != EventType::Invalid) {
                Event e = base_event(t);
                desc.event_cb(&e);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            Event e = base_event(se.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp);
            // The symbol follows the keyboard layout, not the physical key position. A key without
            // a code here is still delivered, with kKeyInvalid.
            e.key_code = key_code_from_sdl(se.key.keysym.sym);
            e.key_repeat = se.key.repeat != 0;
            desc.event_cb(&e);
            break;
        }
        // Typed characters come only this way, apart from the key events; SDL sends them because
        // run() starts text input.
        case SDL_TEXTINPUT: emit_text(desc, se.text.text); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            Event e = base_event(se.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp);
            e.mouse_button = mouse_button_from_sdl(se.button.button);
            // SDL gives points and the client wants framebuffer pixels: at a scale of 2, point 100
            // becomes pixel 200.
            e.mouse_x = static_cast<float>(se.button.x) * scale;
            e.mouse_y = static_cast<float>(se.button.y) * scale;
            // A free pointer clicks where the window system's pointer is; SDL's
            // own point follows only the motion events it has taken in so far.
            if (!SDL_GetRelativeMouseMode()) pointer_position(e.mouse_x, e.mouse_y);
            desc.event_cb(&e);
            break;
        }
        case SDL_MOUSEMOTION: {
            Event e = base_event(EventType::MouseMove);
            e.mouse_x = static_cast<float>(se.motion.x) * scale;
            e.mouse_y = static_cast<float>(se.motion.y) * scale;
            e.mouse_dx = static_cast<float>(se.motion.xrel) * scale;
            e.mouse_dy = static_cast<float>(se.motion.yrel) * scale;
            desc.event_cb(&e);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const EventType t = se.type == SDL_FINGERDOWN ? EventType::TouchesBegan
                                : se.type == SDL_FINGERUP ? EventType::TouchesEnded
                                                          : EventType::TouchesMoved;
            Event e = base_event(t);
            // SDL reports each finger in an event of its own, so one entry is enough; the receiver
            // tells fingers apart by the identifier.
            e.num_touches = 1;
            e.touches[0].identifier = static_cast<uint64_t>(se.tfinger.fingerId);
            // Touch positions arrive as fractions of the window, so they are multiplied by the
            // framebuffer size and need no dpi_scale: 0.5 of 1920 is pixel 960.
            e.touches[0].pos_x = se.tfinger.x * static_cast<float>(g_state.fb_width);
            e.touches[0].pos_y = se.tfinger.y * static_cast<float>(g_state.fb_height);
            e.touches[0].changed = true;
            desc.event_cb(&e);
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            // For a removal `which` is the joystick's instance id, not a device index, so it is
            // compared with the id of the open controller; the removal of another one changes
            // nothing.
            if (g_state.pad != nullptr &&
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(g_state.pad)) == se.cdevice.which) {
                SDL_GameControllerClose(g_state.pad);
                g_state.pad = nullptr;
                g_state.pad_gyro_on = false;
            }
            break;
        case SDL_MOUSEWHEEL: {
            Event e = base_event(EventType::MouseScroll);
            // The precise values keep the fractions of smooth wheels and touchpads. They count
            // notches, not pixels, so the scale is not applied.
            e.scroll_x = se.wheel.preciseX;
            e.scroll_y = se.wheel.preciseY;
            desc.event_cb(&e);
            break;
        }
        default: break;
    }
}

}  // namespace

int32_t key_code_from_sdl(int32_t sym) {
    // SDL names letter keys by their lower-case character and ours are upper case: 'a' (97)
    // becomes 65.
    if (sym >= 'a' && sym <= 'z') return sym - 'a' + kKeyA;
    if (sym >= '0' && sym <= '9') return sym - '0' + kKey0;
    switch (sym) {
        // For these keys SDL's symbol and our code are both the ASCII value.
        case ' ': case '\'': case ',': case '-': case '.': case '/': case ';': case '=':
        case '[': case '\\': case ']': case '`':
            return sym;
        default: break;
    }
    // F1 to F12 are consecutive in both numberings, so the distance from F1 carries over: F5 is
    // 290 + 4 = 294.
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return kKeyF1 + (sym - SDLK_F1);
    for (const KeyPair& p : kSpecialKeys) {
        if (p.sdl == sym) return p.ours;
    }
    return kKeyInvalid;
}

namespace {

// SDL's axes run -32768..32767: the far negative end is held to -1.
float pad_axis(SDL_GameControllerAxis a) {
    // -32768 / 32767 is slightly below -1, hence the max. Triggers run from 0 to 32767 and come
    // out as 0..1. The controller must be open.
    return std::max(static_cast<float>(SDL_GameControllerGetAxis(g_state.pad, a)) / 32767.0f, -1.0f);
}

// The inverse of key_code_from_sdl, for the test hooks.
int32_t sdl_key_from_ours(int32_t key) {
    if (key >= kKeyA && key <= kKeyZ) return 'a' + (key - kKeyA);
    if (key >= kKey0 && key <= kKey9) return '0' + (key - kKey0);
    if (key >= kKeyF1 && key <= kKeyF12) return SDLK_F1 + (key - kKeyF1);
    for (const KeyPair& p : kSpecialKeys) {
        if (p.ours == key) return p.sdl;
    }
    // Punctuation and space are left over here and stand for themselves. A code with no match
    // gives SDLK_UNKNOWN, which push_key_for_test refuses.
    if (key > 0 && key < 128) return key;
    return SDLK_UNKNOWN;
}

}  // namespace

bool poll_gamepad(GamepadPoll& out) {
    // Cleared before any early return, so a failed poll leaves centred sticks and no buttons
    // rather than the last reading.
    out = GamepadPoll{};
    if (!g_state.pad_system) return false;
    // A controller that went away is let go here too (not only by its
    // removal event), so that the next connected one is found.
    if (g_state.pad != nullptr && !SDL_GameControllerGetAttached(g_state.pad)) {
        SDL_GameControllerClose(g_state.pad);
        g_state.pad = nullptr;
        // A newly opened controller has its gyroscope off. If the flag stayed set,
        // set_gamepad_gyro_enabled(true) would take it for switched on already and return early.
        g_state.pad_gyro_on = false;
    }
    if (g_state.pad == nullptr) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            // A controller that fails to open leaves the pointer null, and the search goes on to
            // the next device.
            if (SDL_IsGameController(i) && (g_state.pad = SDL_GameControllerOpen(i)) != nullptr) break;
        }
        if (g_state.pad == nullptr) return false;
    }
    out.left_x = pad_axis(SDL_CONTROLLER_AXIS_LEFTX);
    out.left_y = -pad_axis(SDL_CONTROLLER_AXIS_LEFTY);  // SDL's y grows downward
    out.right_x = pad_axis(SDL_CONTROLLER_AXIS_RIGHTX);
    out.right_y = -pad_axis(SDL_CONTROLLER_AXIS_RIGHTY);
    out.left_trigger = pad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    out.right_trigger = pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    // The position in this list is the bit number in GamepadButtonBit: A at index 0 sets
    // kPadBitSouth, START at 12 kPadBitMenu and BACK at 13 kPadBitOptions. The list and the enum
    // must change together.
    static constexpr SDL_GameControllerButton kOrder[] = {
        SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,         SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
        SDL_CONTROLLER_BUTTON_LEFTSTICK,  SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_DPAD_UP,
        SDL_CONTROLLER_BUTTON_DPAD_DOWN,  SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
        SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_BACK,
    };
    for (size_t i = 0; i < sizeof kOrder / sizeof kOrder[0]; ++i) {
        if (SDL_GameControllerGetButton(g_state.pad, kOrder[i])) out.buttons |= 1u << i;
    }
    return true;
}

bool start_gamepad_support() {
    // SDL counts subsystem starts, so a second call must not start it again. A failed start leaves
    // the flag false, and the next call tries anew.
    if (!g_state.pad_system) g_state.pad_system = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return g_state.pad_system;
}

bool rumble_gamepad(float low, float high, uint32_t ms) {
    // Does not look for a controller itself: until poll_gamepad has opened one, there is nothing
    // to rumble.
    if (g_state.pad == nullptr) return false;
    auto motor = [](float v) {
        // std::clamp hands a NaN back unchanged, and converting that to an integer is undefined,
        // so non-finite strengths become 0 first. A strength of 0.5 gives 32767 after truncation.
        return static_cast<Uint16>(std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) * 65535.0f : 0.0f);
    };
    return SDL_GameControllerRumble(g_state.pad, motor(low), motor(high), ms) == 0;
}

void set_gamepad_gyro_enabled(bool on) {
    // Without an open controller the request is not remembered; the caller has to repeat it once
    // one is open, and again after a change of controller.
    if (g_state.pad == nullptr || !SDL_GameControllerHasSensor(g_state.pad, SDL_SENSOR_GYRO)) return;
    if (on == g_state.pad_gyro_on) return;
    // The flag changes only when SDL accepts the switch, so it tells poll_gamepad_gyro the
    // sensor's real state.
    if (SDL_GameControllerSetSensorEnabled(g_state.pad, SDL_SENSOR_GYRO, on ? SDL_TRUE : SDL_FALSE) == 0) {
        g_state.pad_gyro_on = on;
    }
}

bool poll_gamepad_gyro(float& rate_x, float& rate_y, float& rate_z) {
    if (g_state.pad == nullptr || !g_state.pad_gyro_on) return false;
    float data[3] = {0, 0, 0};
    // On failure the caller's three rates are left as they were.
    if (SDL_GameControllerGetSensorData(g_state.pad, SDL_SENSOR_GYRO, data, 3) != 0) return false;
    rate_x = data[0];
    rate_y = data[1];
    rate_z = data[2];
    return true;
}

bool push_key_for_test(int32_t key_code, bool down) {
    SDL_Event se{};
    se.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    se.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    se.key.keysym.sym = sdl_key_from_ours(key_code);
    if (se.key.keysym.sym == SDLK_UNKNOWN) return false;
    se.key.windowID = g_state.window != nullptr ? SDL_GetWindowID(g_state.window) : 0;
    // The event goes through SDL's own queue, so it takes the same path through dispatch as a real
    // key. SDL_PushEvent returns 1 only when the event was queued.
    return SDL_PushEvent(&se) == 1;
}

// Replaces the whole modifier state, so letting go clears Ctrl and Alt too. modifiers_now reads it
// when an event is dispatched, not when it is pushed: Shift has to stay held until the loop has
// taken the events that need it.
void set_shift_for_test(bool held) { SDL_SetModState(held ? KMOD_LSHIFT : KMOD_NONE); }

namespace {
// Where the test pointer is: test buttons press there.
int g_test_mouse_x = 0, g_test_mouse_y = 0;
}  // namespace

bool move_system_pointer_for_test(float x, float y) {
    if (g_state.window == nullptr || !std::isfinite(x) || !std::isfinite(y)) return false;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(g_state.window, &wx, &wy);
    const float scale = dpi_scale();
    // The inverse of pointer_position: pixels are divided by the scale to get desktop points. With
    // the window at 100 and a scale of 2, x = 300 warps the pointer to 100 + 150 = 250.
    return SDL_WarpMouseGlobal(wx + static_cast<int>(x / scale), wy + static_cast<int>(y / scale)) == 0;
}

bool push_mouse_move_for_test(float x, float y) {
    // The window system's pointer goes along (a free pointer is read from it).
    if (!SDL_GetRelativeMouseMode()) move_system_pointer_for_test(x, y);
    SDL_Event se{};
    se.type = SDL_MOUSEMOTION;
    se.motion.x = static_cast<int>(x);
    se.motion.y = static_cast<int>(y);
    // The step from the previous test position, taken before that position is overwritten below: a
    // move from 100 to 130 reports 30.
    se.motion.xrel = se.motion.x - g_test_mouse_x;
    se.motion.yrel = se.motion.y - g_test_mouse_y;
    se.motion.windowID = g_state.window != nullptr ? SDL_GetWindowID(g_state.window) : 0;
    g_test_mouse_x = se.motion.x;
    g_test_mouse_y = se.motion.y;
    return SDL_PushEvent(&se) == 1;
}

bool push_mouse_button_for_test(int32_t button, bool down) {
    static constexpr uint8_t kSdlButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                              SDL_BUTTON_X2};
    // The button indexes kSdlButtons, which is in the order of MouseButton, so anything outside
    // 0..4 is refused, kMouseInvalid included.
    if (button < 0 || button > kMouseFifth) return false;
    // The window system's pointer stands where the test pointer is.
    if (!SDL_GetRelativeMouseMode())
        move_system_pointer_for_test(static_cast<float>(g_test_mouse_x), static_cast<float>(g_test_mouse_y));
    SDL_Event se{};
    se.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    se.button.button = kSdlButtons[button];
    se.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    se.button.clicks = 1;
    se.button.x = g_test_mouse_x;
    se.button.y = g_test_mouse_y;
    se.button.windowID = g_state.window != nullptr ? SDL_GetWindowID(g_state.window) : 0;
    return SDL_PushEvent(&se) == 1;
}

bool push_system_mouse_button_for_test(int32_t button, bool down) {
    static constexpr uint8_t kSdlButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                              SDL_BUTTON_X2};
    if (button < 0 || button > kMouseFifth) return false;
    SDL_Event se{};
    se.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    se.button.button = kSdlButtons[button];
    se.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    se.button.clicks = 1;
    // SDL's cached position, which can lag behind the real pointer. While the mouse is free,
    // dispatch replaces it with what pointer_position reports.
    SDL_GetMouseState(&se.button.x, &se.button.y);
    se.button.windowID = g_state.window != nullptr ? SDL_GetWindowID(g_state.window) : 0;
    return SDL_PushEvent(&se) == 1;
}

bool push_text_for_test(const char* utf8) {
    SDL_Event se{};
    se.type = SDL_TEXTINPUT;
    // Cuts the text to the event's buffer and always ends it with a zero. If the cut falls inside
    // a character, emit_text drops the incomplete tail.
    std::snprintf(se.text.text, sizeof se.text.text, "%s", utf8);
    se.text.windowID = g_state.window != nullptr ? SDL_GetWindowID(g_state.window) : 0;
    return SDL_PushEvent(&se) == 1;
}

bool push_touch_for_test(float x, float y, bool down) {
    // Before the window opens the sizes are 0 and cannot be divided by.
    if (g_state.fb_width <= 0 || g_state.fb_height <= 0 || !std::isfinite(x) || !std::isfinite(y)) return false;
    // Touch events carry fractions of the window, which dispatch multiplies by the same
    // framebuffer size to get the pixels back.
    const float nx = x / static_cast<float>(g_state.fb_width), ny = y / static_cast<float>(g_state.fb_height);
    if (nx < 0.0f || nx > 1.0f || ny < 0.0f || ny > 1.0f) return false;
    SDL_Event se{};
    se.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    se.tfinger.touchId = 1;
    // A fixed id, so that the lift belongs to the same finger as the press.
    se.tfinger.fingerId = 1;
    se.tfinger.x = nx;
    se.tfinger.y = ny;
    se.tfinger.pressure = down ? 1.0f : 0.0f;
    se.tfinger.windowID = g_state.window != nullptr ? SDL_GetWindowID(g_state.window) : 0;
    return SDL_PushEvent(&se) == 1;
}

bool set_virtual_pad_button_for_test(const char* button, bool down) {
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(button);
    // The name is checked first, so an unknown one does not start controller support.
    if (b == SDL_CONTROLLER_BUTTON_INVALID || !start_gamepad_support()) return false;
    if (g_state.virtual_pad == nullptr) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        g_state.virtual_pad_index = SDL_JoystickAttachVirtualEx(&desc);
        if (g_state.virtual_pad_index < 0) return false;
        g_state.virtual_pad = SDL_JoystickOpen(g_state.virtual_pad_index);
        if (g_state.virtual_pad == nullptr) {
            // Takes the half-made device away again, so the next call starts from the beginning
            // instead of adding a second one.
            SDL_JoystickDetachVirtual(g_state.virtual_pad_index);
            g_state.virtual_pad_index = -1;
            return false;
        }
    }
    const bool set = SDL_JoystickSetVirtualButton(g_state.virtual_pad, b, down ? 1 : 0) == 0;
    // Brings the new button state into the joystick and then into the controller mapped from it,
    // so the next poll_gamepad sees it without waiting for the event loop.
    SDL_JoystickUpdate();
    SDL_GameControllerUpdate();
    return set;
}

bool push_wheel_for_test(float dy) {
    SDL_Event se{};
    se.type = SDL_MOUSEWHEEL;
    se.wheel.y = dy > 0 ? 1 : -1;
    se.wheel.preciseY = dy;
    se.wheel.windowID = g_state.window != nullptr ? SDL_GetWindowID(g_state.window) : 0;
    return SDL_PushEvent(&se) == 1;
}

int width() { return g_state.fb_width; }
int height() { return g_state.fb_height; }
float widthf() { return static_cast<float>(g_state.fb_width); }
float heightf() { return static_cast<float>(g_state.fb_height); }
float dpi_scale() {
    // Before the window opens there are no sizes, and 1 keeps callers that divide by the scale
    // working. Otherwise it is the ratio of the widths, used for both axes: 1600 pixels over 800
    // points is 2.
    if (g_state.win_width <= 0 || g_state.fb_width <= 0) return 1.0f;
    return static_cast<float>(g_state.fb_width) / static_cast<float>(g_state.win_width);
}
double frame_duration() { return g_state.frame_duration_s; }
// Only sets the flag. Asked for in the frame callback, that frame is still presented; asked for in
// the init callback, no frame runs and cleanup follows.
void request_quit() { g_state.quit = true; }
void present() {
    if (g_state.window != nullptr) SDL_GL_SwapWindow(g_state.window);
}
void lock_mouse(bool lock) {
    // Relative mode is also what dispatch and the test hooks check: while it is on, clicks keep
    // the event's own position and the system pointer is left alone.
    if (g_state.window != nullptr) SDL_SetRelativeMouseMode(lock ? SDL_TRUE : SDL_FALSE);
}

bool pointer_position(float& x, float& y) {
    // x and y stay untouched here, so dispatch keeps the position from the event.
    if (g_state.window == nullptr) return false;
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(g_state.window, &wx, &wy);
    const float scale = dpi_scale();
    // Both positions are desktop points, so the difference is scaled to pixels: pointer 250,
    // window 100 and scale 2 give 300. Left of or above the window it is negative.
    x = static_cast<float>(gx - wx) * scale;
    y = static_cast<float>(gy - wy) * scale;
    return true;
}

void set_swap_interval(int interval) {
    if (g_state.gl != nullptr) SDL_GL_SetSwapInterval(interval);
}

namespace {

#if TW_ADDRESS_SANITIZER
// The windowing system's libraries (the session bus, the GL driver) keep
// allocations for the life of the process; some are freed after the leak
// check, some belong to a driver unloaded before it. The driver's modules
// are pinned (never unloaded) so that its allocations carry its module's
// name, and the leak check leaves exactly those modules out.
int pin_driver_module(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    if (name == nullptr || name[0] == '\0') return 0;
    static constexpr const char* kDriverModules[] = {"_dri.so", "libgallium", "libGLX_mesa", "libLLVM", "libglapi"};
    for (const char* m : kDriverModules) {
        // RTLD_NOLOAD loads nothing new and only finds a module already present; RTLD_NODELETE
        // then keeps it mapped even after its last close.
        if (std::strstr(name, m) != nullptr) dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    // Zero lets the walk go on to the next module; any other value would end it.
    return 0;
}
#endif

void pin_driver_modules() {
#if TW_ADDRESS_SANITIZER
    dl_iterate_phdr(pin_driver_module, nullptr);
#endif
}

}  // namespace

ScreenRect fit_window_to_display(int width, int height, const ScreenRect& usable, bool& centred) {
    ScreenRect r;
    r.w = std::max(width, 1);
    r.h = std::max(height, 1);
    // When this is false, x and y stay 0 and are no position; the caller has to place the window
    // by other means, as run() does with SDL_WINDOWPOS_CENTERED.
    centred = usable.w > 0 && usable.h > 0;
    if (!centred) return r;
    r.w = std::min(r.w, usable.w);
    r.h = std::min(r.h, usable.h);
    // The size was cut first, so the margin is never negative. For 1280x720 in a usable area of
    // 1920x1040 at (0, 40), x is 320 and y is 40 + 160 = 200.
    r.x = usable.x + (usable.w - r.w) / 2;
    r.y = usable.y + (usable.h - r.h) / 2;
    return r;
}

int run(const Desc& desc) {
    g_state = AppState{};
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "[app] cannot open the video system: %s\n", SDL_GetError());
        return 1;
    }
    // These attributes shape the window's pixel format as well as the context, so they have to be
    // set before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    if (desc.sample_count > 1) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, desc.sample_count);
    }
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    if (desc.high_dpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    // The first window fits the first display's usable area: on a desktop
    // smaller than the window asked for, it opens smaller instead of past
    // the screen's edges.
    SDL_Rect bounds{};
    ScreenRect usable;
    // If the query fails, `usable` stays empty, and the window opens at the size asked for with
    // SDL centring it.
    if (SDL_GetDisplayUsableBounds(0, &bounds) == 0) usable = ScreenRect{bounds.x, bounds.y, bounds.w, bounds.h};
    bool centred = false;
    const ScreenRect place = fit_window_to_display(desc.width, desc.height, usable, centred);
    g_state.window = SDL_CreateWindow(desc.window_title.c_str(), centred ? place.x : SDL_WINDOWPOS_CENTERED,
                                      centred ? place.y : SDL_WINDOWPOS_CENTERED, place.w, place.h, flags);
    if (g_state.window == nullptr) {
        std::fprintf(stderr, "[app] cannot open the window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    g_state.gl = SDL_GL_CreateContext(g_state.window);
    if (g_state.gl == nullptr) {
        std::fprintf(stderr, "[app] cannot create a GL 4.3 core context: %s\n", SDL_GetError());
        SDL_DestroyWindow(g_state.window);
        SDL_Quit();
        return 1;
    }
    SDL_GL_MakeCurrent(g_state.window, g_state.gl);
    // Set up only once window and context exist; a failure before this point returns 1 without
    // calling display_lost_cb.
    if (desc.display_lost_cb) watch_display_loss(desc.display_lost_cb, kDisplayLostStatus);
    SDL_GL_SetSwapInterval(desc.swap_interval);
    // Needed before init_cb, which may already ask for width() or dpi_scale().
    refresh_sizes();
    SDL_StartTextInput();
    // A machine without controller support still runs: the gamepad reads as absent.
    start_gamepad_support();

    // Comes after the context is created, because only modules already loaded can be pinned.
    pin_driver_modules();

    if (desc.init_cb) desc.init_cb();
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    while (!g_state.quit) {
        SDL_Event se;
        while (SDL_PollEvent(&se)) {
            // Without an event callback events are taken from the queue and dropped, quit events
            // included, so only request_quit ends the loop.
            if (desc.event_cb) dispatch(desc, se);
        }
        // A quit found among the events ends the loop at once, without drawing another frame.
        if (g_state.quit) break;
        const Clock::time_point now = Clock::now();
        // Measures from the start of one frame to the start of the next, so it includes the wait
        // in present() and the event handling.
        if (g_state.frame_count > 0) g_state.frame_duration_s = std::chrono::duration<double>(now - last).count();
        last = now;
        if (desc.frame_cb) desc.frame_cb();
        present();
        // Counted after presenting, so events handled before a frame carry that frame's own
        // number, starting at 0.
        ++g_state.frame_count;
    }
    // Runs while the GL context is still current, so the client can delete its GL objects here.
    if (desc.cleanup_cb) desc.cleanup_cb();
    if (g_state.pad != nullptr) SDL_GameControllerClose(g_state.pad);
    g_state.pad = nullptr;
    if (g_state.virtual_pad != nullptr) {
        SDL_JoystickClose(g_state.virtual_pad);
        // The device is detached only after its handle is closed, and both before SDL_Quit shuts
        // the joystick system down.
        SDL_JoystickDetachVirtual(g_state.virtual_pad_index);
        g_state.virtual_pad = nullptr;
    }
    SDL_GL_DeleteContext(g_state.gl);
    SDL_DestroyWindow(g_state.window);
    // Cleared so that queries made after run() find no window and return early instead of using a
    // destroyed one.
    g_state.gl = nullptr;
    g_state.window = nullptr;
    SDL_Quit();
    return 0;
}

}  // namespace tw::app
