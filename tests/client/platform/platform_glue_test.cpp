#include "client/platform/platform_glue.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformGlue, TheDesktopHasNoSafeAreaAndSkipsNullOutputs) {
    float l = 5, t = 5, r = 5, b = 5;
    tw_platform_get_safe_area_insets(&l, &t, &r, &b);
    EXPECT_EQ(l + t + r + b, 0.0f);
    r = 5;
    tw_platform_get_safe_area_insets(nullptr, nullptr, &r, nullptr);
    EXPECT_EQ(r, 0.0f);
}

}  // namespace
