#include "client/main/support_capture.h"

#include "client/main/client_app.h"
#include "client/main/feed.h"
#include "client/main/input_routing.h"
#include "client/hud/world_finders.h"
#include "shared/base/build_stamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace tw {
namespace {

TEST(SupportCapture, OpeningTheDeskCapturesTheMoment) {
    ClientApp& a = g_app;
    a.qa_act_drive = true;  // no window
    a.support_modal_open = a.support_second_window_open = false;
    a.support_ui = support::SupportUiState{};
    a.support_ui.token_path = ::testing::TempDir() + "support_capture_no_token.json";
    a.world_id = "world-7";
    std::strncpy(a.auth_ticket, "tw1.abc", sizeof a.auth_ticket - 1);
    a.session.player_id = 5;
    a.session.pred.valid = true;
    a.session.pred.state.pos = Vec3{1, 2, 3};
    a.feed.clear();
    push_feed(a, "older", ImVec4{});
    push_feed(a, "newest", ImVec4{});
    a.sfx.list_capture_devices = [] { return std::vector<AudioInputDeviceInfo>{}; };
    toggle_support_modal(a);
    ASSERT_TRUE(a.support_ui.open_requested);
    const uint8_t frame_pixel[4] = {1, 2, 3, 255};
    support_screenshot_step(a, frame_pixel, 1, 1);  // the frame's picture opens it
    ASSERT_TRUE(a.support_modal_open);
    const support::SupportUiState& d = a.support_ui;
    EXPECT_TRUE(d.diagnostics_captured);
    EXPECT_FALSE(d.guest_session_pending) << "a session ticket needs no guest session";
    EXPECT_EQ(d.diagnostics.world_id, "world-7");
    EXPECT_EQ(d.diagnostics.platform, "Linux-OpenGL") << "this build's own platform";
    EXPECT_EQ(d.diagnostics.version, build_version_text()) << "the stamped version";
    EXPECT_EQ(d.diagnostics.captured_at.size(), 24u) << d.diagnostics.captured_at;
    EXPECT_TRUE(d.diagnostics.registered);
    EXPECT_EQ(d.diagnostics.pos.z, 3.0f);
    EXPECT_GE(d.diagnostics.viewport_width, 1u);
    EXPECT_GE(d.diagnostics.dpi_scale, 1.0f);
    EXPECT_TRUE(d.diagnostics.local_sim);
    ASSERT_EQ(d.diagnostics.recent_events.size(), 2u);
    EXPECT_EQ(d.diagnostics.recent_events.front(), "older");
    EXPECT_EQ(d.screenshot_width, 1u);
    toggle_support_modal(a);  // closing takes no new capture
    EXPECT_FALSE(a.support_modal_open);
    a.sfx.list_capture_devices = audio::list_sdl_capture_devices;
    a.session.pred.valid = false;
    a.auth_ticket[0] = '\0';
    a.feed.clear();
    a.qa_act_drive = false;
}

TEST(StewardView, TheGroundPointUnderTheCursor) {
    const Vec3 focus{10, 4, -20};
    // The window's centre is the focus; its top edge lies 0.72 zoom towards -z.
    Vec3 p = steward_view_ground_point(400, 300, 800, 600, focus, 26.0f, nullptr);
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.z, -20.0f);
    EXPECT_FLOAT_EQ(p.y, 4.0f);
    p = steward_view_ground_point(800, 0, 800, 600, focus, 26.0f, nullptr);
    EXPECT_FLOAT_EQ(p.x, 10.0f + 26.0f * (800.0f / 600.0f) * 0.62f);
    EXPECT_FLOAT_EQ(p.z, -20.0f - 0.72f * 26.0f);
    // A zoom out of range is clamped; a zero-sized window counts as 1 pixel.
    p = steward_view_ground_point(0, 0, 1, 1, focus, 500.0f, nullptr);
    EXPECT_FLOAT_EQ(p.z, -20.0f - 0.72f * 54.0f);
    p = steward_view_ground_point(0, 0, 0, 0, focus, 26.0f, nullptr);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
}

}  // namespace
}  // namespace tw
