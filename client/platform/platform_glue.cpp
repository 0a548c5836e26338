#include "client/platform/platform_glue.h"

#include "client/platform/app.h"
#include "client/platform/gfx.h"

#include <string>

namespace {

// The last names handed out, kept alive until the next call.
std::string g_renderer_name, g_vendor_name;

}  // namespace

extern "C" {

void tw_platform_get_safe_area_insets(float* left, float* top, float* right, float* bottom) {
    for (float* out : {left, top, right, bottom})
        if (out != nullptr) *out = 0.0f;
}

void tw_platform_trigger_haptic(int32_t, int32_t, float, float) {}

void tw_platform_set_gyro_enabled(bool) {}

bool tw_platform_poll_gyro_rad_s(float* x, float* y, float* z) {
    for (float* out : {x, y, z})
        if (out != nullptr) *out = 0.0f;
    return false;
}

bool tw_gfx_drain_or_check_gl_error() { return tw::gfx::drain_errors(); }

void tw_set_presentation_fps(int32_t fps) { tw::app::set_swap_interval(tw::glue::presentation_swap_interval(fps)); }

const char* tw_gfx_get_renderer_name() {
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
