/*
 * Answers the game's flat C calls by forwarding them to the app and graphics layers, with neutral
 * results where the desktop has nothing to report. Poll results pass through locals before they
 * reach the caller's pointers, which are checked for null one by one. The renderer and vendor
 * names live in file-level strings, so the returned pointers outlast the call.
 */
#include "client/platform/platform_glue.h"

#include "client/platform/app.h"
#include "client/platform/gfx.h"

#include <string>
#include <utility>

namespace {

// The last names handed out, kept alive until the next call.
std::string g_renderer_name, g_vendor_name;

}  // namespace

extern "C" {

void tw_platform_get_safe_area_insets(float* left, float* top, float* right, float* bottom) {
    for (float* out : {left, top, right, bottom})
        if (out != nullptr) *out = 0.0f;
}

bool tw_platform_poll_gamepad(float* left_x, float* left_y, float* right_x, float* right_y, float* left_trigger,
                              float* right_trigger, uint32_t* buttons) {
    tw::app::GamepadPoll p;
    if (!tw::app::poll_gamepad(p)) return false;
    const std::pair<float*, float> axes[] = {{left_x, p.left_x},   {left_y, p.left_y},
                                             {right_x, p.right_x}, {right_y, p.right_y},
                                             {left_trigger, p.left_trigger}, {right_trigger, p.right_trigger}};
    for (const auto& [out, v] : axes)
        if (out != nullptr) *out = v;
    if (buttons != nullptr) *buttons = p.buttons;
    return true;
}

void tw_platform_trigger_haptic(int32_t, int32_t, float, float) {}

void tw_platform_set_gyro_enabled(bool enabled) { tw::app::set_gamepad_gyro_enabled(enabled); }

bool tw_platform_poll_gyro_rad_s(float* x, float* y, float* z) {
    float rate[3] = {0.0f, 0.0f, 0.0f};
    const bool got = tw::app::poll_gamepad_gyro(rate[0], rate[1], rate[2]);
    // Cleared again after a failed poll, so the outputs get zeros whatever the call left in rate;
    // the gamepad poll instead returns before writing.
    if (!got) rate[0] = rate[1] = rate[2] = 0.0f;
    float* outs[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        if (outs[i] != nullptr) *outs[i] = rate[i];
    return got;
}

bool tw_gfx_drain_or_check_gl_error() { return tw::gfx::drain_errors(); }

void tw_set_presentation_fps(int32_t fps) {
    tw::glue::g_presentation_fps = fps;
    // A target of 30 gives interval 2, and 31 or 60 gives 1. The global keeps the target itself,
    // not the interval.
    tw::app::set_swap_interval(tw::glue::presentation_swap_interval(fps));
}

const char* tw_gfx_get_renderer_name() {
    // This assignment can invalidate the pointer returned last time. The vendor name has its own
    // string, so asking for one leaves the other valid.
    g_renderer_name = tw::gfx::renderer_name();
    if (g_renderer_name.empty()) g_renderer_name = tw::glue::kUnnamedRenderer;
    return g_renderer_name.c_str();
}

const char* tw_gfx_get_vendor_name() {
    g_vendor_name = tw::gfx::vendor_name();
    if (g_vendor_name.empty()) g_vendor_name = tw::glue::kUnnamedVendor;
    return g_vendor_name.c_str();
}

}
