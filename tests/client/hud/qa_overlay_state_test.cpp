#include "client/hud/qa_overlay_state.h"

#include <gtest/gtest.h>

namespace tw::qa_hud {
namespace {

TEST(QaOverlayState, StartsOffAtMarkerOneAndTheBannerCountsDownToZero) {
    QaOverlayState s;
    EXPECT_FALSE(s.qa_hud);
    EXPECT_FALSE(s.qa_physics_debug);
    EXPECT_EQ(s.next_marker_number, 1u);
    EXPECT_EQ(s.blade_trail_count, 0u);
    s.banner_seconds = kMarkerBanner_s;
    step_marker_banner(s, 1.0f);
    EXPECT_FLOAT_EQ(s.banner_seconds, 2.0f);
    step_marker_banner(s, 2.5f);
    EXPECT_EQ(s.banner_seconds, 0.0f);
    step_marker_banner(s, 0.1f);
    EXPECT_EQ(s.banner_seconds, 0.0f);
}

}  // namespace
}  // namespace tw::qa_hud
