#include "client/platform/platform_glue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace {

TEST(PlatformGlue, TheDesktopHasNoSafeAreaAndSkipsNullOutputs) {
    float l = 5, t = 5, r = 5, b = 5;
    tw_platform_get_safe_area_insets(&l, &t, &r, &b);
    EXPECT_EQ(l + t + r + b, 0.0f);
    r = 5;
    tw_platform_get_safe_area_insets(nullptr, nullptr, &r, nullptr);
    EXPECT_EQ(r, 0.0f);
}

// Without a controller, turning the gyro on and polling yields no rotation,
// so the gyro look never runs.
TEST(PlatformGlue, WithoutAControllerTheGyroTurnsNothing) {
    tw_platform_set_gyro_enabled(true);
    float x = 1, y = 1, z = 1;
    EXPECT_FALSE(tw_platform_poll_gyro_rad_s(&x, &y, &z));
    EXPECT_EQ(x + y + z, 0.0f);
    EXPECT_FALSE(tw_platform_poll_gyro_rad_s(nullptr, nullptr, nullptr));
    tw_platform_trigger_haptic(1, 40, 1.0f, 1.0f);  // nothing to pulse on the desktop
}

TEST(PlatformGlue, ThirtyOrLessPresentsEverySecondBlank) {
    struct Case { int fps; int interval; };
    for (const Case& c : std::initializer_list<Case>{
             {30, 2}, {31, 1}, {45, 1}, {60, 1}, {240, 1}, {5, 2}, {0, 2}, {-7, 2}}) {
        EXPECT_EQ(tw::glue::presentation_swap_interval(c.fps), c.interval) << c.fps;
    }
}

// Before a context exists: named placeholders and an empty error queue.
TEST(PlatformGlue, WithoutAContextTheNamesArePlaceholders) {
    EXPECT_STREQ(tw_gfx_get_renderer_name(), "OpenGL");
    EXPECT_STREQ(tw_gfx_get_vendor_name(), "unknown");
    EXPECT_FALSE(tw_gfx_drain_or_check_gl_error());
}

}  // namespace
