// Flat platform calls the game code makes by name; each platform build
// supplies its own bodies. On the Linux desktop the screen has no safe-area
// insets and no haptics, which callers take as the normal desktop case; the
// game controller and its gyroscope (SDL), the presentation rate, the GPU's
// names and the graphics error check are real (GL).
#pragma once

#include <cstdint>

namespace tw::glue {

// The swap interval for a frame-rate target: every second vertical blank at
// 30 frames per second or less (0 and below included), else every one.
inline constexpr int32_t kHalfRateFps = 30;
inline constexpr int kFullRateSwapInterval = 1, kHalfRateSwapInterval = 2;
constexpr int presentation_swap_interval(int32_t fps) {
    return fps <= kHalfRateFps ? kHalfRateSwapInterval : kFullRateSwapInterval;
}

// Given for a renderer or vendor the context does not name (or before it exists).
inline constexpr const char* kUnnamedRenderer = "OpenGL";
inline constexpr const char* kUnnamedVendor = "unknown";

// The last target given to tw_set_presentation_fps (0 before any).
inline int32_t g_presentation_fps = 0;

}  // namespace tw::glue

extern "C" {

// The screen's safe-area insets in points; each output may be null.
void tw_platform_get_safe_area_insets(float* left, float* top, float* right, float* bottom);
// The first connected game controller (a device with a gamepad mapping; a
// bare joystick before it is passed over): the left and right sticks' x and
// y (-1..1, up positive), the left and right triggers (0..1) and the button
// mask (app::GamepadButtonBit; a button the controller lacks never sets its
// bit). False with the outputs untouched when there is none; null outputs
// are skipped. The frame calls it once per frame, before the key-map bridge.
bool tw_platform_poll_gamepad(float* left_x, float* left_y, float* right_x, float* right_y, float* left_trigger,
                              float* right_trigger, uint32_t* buttons);
// A controller pulse (a haptic profile code, length and two strengths 0..1): nothing on the desktop.
void tw_platform_trigger_haptic(int32_t profile, int32_t length, float low, float high);
// Turns the first controller's gyroscope on or off (nothing without one).
void tw_platform_set_gyro_enabled(bool enabled);
// The controller gyroscope's rotation rates in rad/s (null outputs skipped);
// false with 0 each when no controller with a gyroscope that is on reports.
bool tw_platform_poll_gyro_rad_s(float* x, float* y, float* z);
// Drains the GL error queue: true when it held an error (before creating a
// GPU buffer to drain, after it to judge the upload).
bool tw_gfx_drain_or_check_gl_error();
// Sets the window's swap interval for a frame-rate target (presentation_swap_interval).
void tw_set_presentation_fps(int32_t fps);
// The GPU's renderer and vendor names as the GL context gives them; the
// texts stay the platform's and change with the next call: copy them at once.
const char* tw_gfx_get_renderer_name();
const char* tw_gfx_get_vendor_name();

}
