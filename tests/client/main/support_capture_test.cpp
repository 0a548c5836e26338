/*
 * Drives the support desk from the request to open it until it is closed, and checks the steward
 * view's mapping from cursor to ground, all without a window. Opening takes two steps:
 * toggle_support_modal only raises open_requested, then support_screenshot_step takes a frame's
 * pixels, keeps the shrunk PNG and runs the callback that calls open_support_desk. The desk
 * therefore stays closed between the two calls, and a second toggle in that gap withdraws the
 * request. The desk tests work on the global g_app, so they set the fields they depend on and put
 * back the device lister and qa_act_drive afterwards.
 */
#include "client/windows/support_capture.h"

#include "client/main/client_app.h"
#include "client/main/feed.h"
#include "client/main/frame.h"
#include "client/platform/png_encode.h"
#include "client/main/input_routing.h"
#include "client/hud/world_finders.h"
#include "shared/base/build_stamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tw {
namespace {

// Uses a short ticket, so the desk opens without a guest session, and gives world, player,
// position and feed known values to find again in the diagnostics.
TEST(SupportCapture, OpeningTheDeskCapturesTheMoment) {
    ClientApp& a = g_app;
    a.qa_act_drive = true;  // no window
    a.support_modal_open = a.support_second_window_open = false;
    a.support = support::SupportUiState{};
    a.support.token_path = ::testing::TempDir() + "support_capture_no_token.json";
    a.world_id = "world-7";
    std::strncpy(a.auth_ticket, "tw1.abc", sizeof a.auth_ticket - 1);
    a.session.player_id = 5;
    a.session.pred.valid = true;
    a.session.pred.state.pos = Vec3{1, 2, 3};
    a.feed.clear();
    push_feed(a, "older", ImVec4{});
    push_feed(a, "newest", ImVec4{});
    // An empty list stands in for the SDL query, so the result does not depend on the machine's
    // microphones.
    a.sfx.list_capture_devices = [] { return std::vector<AudioInputDeviceInfo>{}; };
    toggle_support_modal(a);
    ASSERT_TRUE(a.support.open_requested);
    const uint8_t frame_pixel[4] = {1, 2, 3, 255};
    // The frame's picture opens it.
    support_screenshot_step(a.support, frame_pixel, 1, 1, [&a] { open_support_desk(a); });
    ASSERT_TRUE(a.support_modal_open);
    const support::SupportUiState& d = a.support;
    EXPECT_TRUE(d.diagnostics_captured);
    EXPECT_FALSE(d.guest_session_pending) << "a session ticket needs no guest session";
    EXPECT_EQ(d.diagnostics.world_id, "world-7");
    EXPECT_EQ(d.diagnostics.platform, "Linux-OpenGL") << "this build's own platform";
    EXPECT_EQ(d.diagnostics.version, build_version_text()) << "the stamped version";
    // Only the length of the time text is checked, because its value differs on each run.
    EXPECT_EQ(d.diagnostics.captured_at.size(), 24u) << d.diagnostics.captured_at;
    EXPECT_TRUE(d.diagnostics.registered);
    EXPECT_EQ(d.diagnostics.pos.z, 3.0f);
    // Even with no window the viewport must be at least one pixel and the scale at least 1.
    EXPECT_GE(d.diagnostics.viewport_width, 1u);
    EXPECT_GE(d.diagnostics.dpi_scale, 1.0f);
    EXPECT_TRUE(d.diagnostics.local_sim);
    ASSERT_EQ(d.diagnostics.recent_events.size(), 2u);
    EXPECT_EQ(d.diagnostics.recent_events.front(), "older");
    // A frame already smaller than the picture's usual size is not enlarged: one pixel stays one
    // pixel.
    EXPECT_EQ(d.screenshot_width, 1u);
    toggle_support_modal(a);  // closing takes no new capture
    EXPECT_FALSE(a.support_modal_open);
    // The lister is part of the shared application object, so the real one must return before
    // another test uses it.
    a.sfx.list_capture_devices = audio::list_sdl_capture_devices;
    a.session.pred.valid = false;
    a.auth_ticket[0] = '\0';
    a.feed.clear();
    a.qa_act_drive = false;
}

// With a null last argument the point keeps the height of the focus, here 4.
TEST(StewardView, TheGroundPointUnderTheCursor) {
    const Vec3 focus{10, 4, -20};
    // The window's centre is the focus; its top edge lies 0.72 zoom towards -z.
    Vec3 p = steward_view_ground_point(400, 300, 800, 600, focus, 26.0f, nullptr);
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.z, -20.0f);
    EXPECT_FLOAT_EQ(p.y, 4.0f);
    // The top right corner: x is 10 + 26 * 4/3 * 0.62, about 31.49, and z is -20 - 18.72 = -38.72.
    p = steward_view_ground_point(800, 0, 800, 600, focus, 26.0f, nullptr);
    EXPECT_FLOAT_EQ(p.x, 10.0f + 26.0f * (800.0f / 600.0f) * 0.62f);
    EXPECT_FLOAT_EQ(p.z, -20.0f - 0.72f * 26.0f);
    // A zoom out of range is clamped; a zero-sized window counts as 1 pixel.
    p = steward_view_ground_point(0, 0, 1, 1, focus, 500.0f, nullptr);
    // The zoom of 500 counts as 54, so the top edge lies 38.88 beyond the focus, at z = -58.88.
    EXPECT_FLOAT_EQ(p.z, -20.0f - 0.72f * 54.0f);
    p = steward_view_ground_point(0, 0, 0, 0, focus, 26.0f, nullptr);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
}

using support::SupportUiState;

// Gives each name its own folder and deletes what an earlier run left there, so a test never
// starts with a saved guest token. The folder is not created again here.
std::string smt_token_path(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "support_modal" / name;
    std::filesystem::remove_all(dir);
    return (dir / "support_guest.json").string();
}

// The desk that asked to open, driven through the frame's screenshot step.
class SupportOpening : public ::testing::Test {
protected:
    void SetUp() override {
        ClientApp& a = g_app;
        a.qa_act_drive = true;  // no window
        a.support_modal_open = a.support_second_window_open = false;
        a.support = SupportUiState{};
        a.support.token_path = smt_token_path("opening");
        // One named device, so a list of size 1 after opening shows that the desk asked for it.
        a.sfx.list_capture_devices = [] { return std::vector<AudioInputDeviceInfo>{{"Built-in", true}}; };
        // An empty ticket sends the desk down the guest session path.
        a.auth_ticket[0] = '\0';
    }
    // Resets the desk and its windows even when an ASSERT ended the test early.
    void TearDown() override {
        ClientApp& a = g_app;
        a.support_modal_open = false;
        a.support = SupportUiState{};
        a.sfx.list_capture_devices = audio::list_sdl_capture_devices;
        a.qa_act_drive = false;
        a.world_map_open = false;
    }
};

TEST_F(SupportOpening, TheFramesPictureIsAttachedThenTheDeskOpens) {
    ClientApp& a = g_app;
    SupportUiState& d = a.support;
    d.screenshot_png.assign(5, 1);  // a picture from an earlier opening
    d.status_text = "old";
    d.show_submitted = true;
    a.world_map_open = true;
    toggle_support_modal(a);
    EXPECT_TRUE(d.open_requested);
    EXPECT_FALSE(a.support_modal_open) << "the desk waits for the frame's picture";
    EXPECT_TRUE(d.screenshot_png.empty()) << "an old picture is never sent with a new report";
    // A frame of 1280 x 720: half red on the left, blue on the right.
    const int w = 1280, h = 720;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        // i / 4 is the pixel's index and its remainder by w the column, so columns 0 to 639 are
        // red and 640 to 1279 blue.
        const bool left = (i / 4) % w < static_cast<size_t>(w / 2);
        px[i] = left ? 200 : 0;
        px[i + 2] = left ? 0 : 180;
        px[i + 3] = 255;
    }
    support_screenshot_step(a.support, px.data(), w, h, [&a] { open_support_desk(a); });
    EXPECT_TRUE(a.support_modal_open);
    EXPECT_FALSE(d.open_requested);
    EXPECT_FALSE(a.world_map_open) << "the other large windows give way";
    EXPECT_FALSE(d.show_submitted);
    EXPECT_TRUE(d.status_text.empty());
    EXPECT_EQ(d.capture_devices.size(), 1u) << "the microphones are listed on opening";
    EXPECT_TRUE(d.guest_session_pending) << "no ticket: a guest session starts";
    // Both sides are halved, which keeps the 16:9 shape.
    EXPECT_EQ(d.screenshot_width, 640u);
    EXPECT_EQ(d.screenshot_height, 360u);
    // The PNG is the shrunk frame: its header names 640 x 360, and the
    // stored (uncompressed) rows keep the two halves.
    std::vector<uint8_t> small;
    int sw = 0, sh = 0;
    // Each small pixel averages a 2 x 2 block. Column 319 covers 638 and 639, column 320 covers
    // 640 and 641, so no block mixes the colours and 200 and 180 survive exactly.
    qa::downsample_rgba8_box(px.data(), w, h, 640, 360, small, sw, sh);
    std::vector<uint8_t> want;
    ASSERT_TRUE(qa::encode_rgba8_png_bytes(small.data(), sw, sh, want));
    EXPECT_EQ(d.screenshot_png, want);
    EXPECT_EQ(small[0], 200);
    // The last pixel of the first row; offset 2 is its blue byte.
    EXPECT_EQ(small[(639) * 4 + 2], 180);
    // A report sends it.
    const std::string body = support::build_support_submit_payload_json(
        "id", support::SupportIntent::Bug, "x", d.diagnostics, &d.screenshot_png, nullptr);
    // 48 bytes is a multiple of three, so they encode to 64 characters without padding and match
    // the start of the whole picture's encoding. A length such as 50 would end in padding and not
    // be found.
    EXPECT_NE(body.find(support::base64_encode(d.screenshot_png.data(), 48)), std::string::npos);

    // Closing clears the request state; a step without a request does nothing.
    toggle_support_modal(a);
    EXPECT_FALSE(a.support_modal_open);
    // The pixels are good, but open_requested is false, so the callback must not run.
    support_screenshot_step(a.support, px.data(), w, h, [&a] { open_support_desk(a); });
    EXPECT_FALSE(a.support_modal_open);
}

// The desk takes the screen for itself: the station windows and the account
// panel close as it opens, and a voice note kept from an earlier opening is
// not carried into the new report.
TEST_F(SupportOpening, TheDeskOpensOverNoStationAndWithoutAnOldVoiceNote) {
    ClientApp& a = g_app;
    SupportUiState& d = a.support;
    // A pointer to member lets one loop body set and check a different window flag in each case.
    struct Case {
        const char* name;
        bool ClientApp::*open;
    };
    for (const Case& c : {Case{"merchant", &ClientApp::merchant_open}, Case{"stratum lift", &ClientApp::stratum_lift_open},
                          Case{"sea registrar", &ClientApp::sea_registrar_open},
                          Case{"account panel", &ClientApp::account_auth_open}}) {
        SCOPED_TRACE(c.name);
        a.*c.open = true;
        // This flag sits inside a nested struct, which a bool ClientApp::* cannot name, so it is
        // raised beside each case instead.
        a.auction_house.open = true;
        // The note recorded for the report the player closed without sending.
        d.voice_samples.assign(800, 0.25f);
        d.voice_wav.assign(64, 7);
        // 800 samples at 8 kHz last 0.1 seconds.
        d.voice_seconds = 0.1f;
        d.voice_level = 0.4f;
        toggle_support_modal(a);
        ASSERT_TRUE(d.open_requested);
        const uint8_t px[4] = {9, 9, 9, 255};
        support_screenshot_step(d, px, 1, 1, [&a] { open_support_desk(a); });
        ASSERT_TRUE(a.support_modal_open);
        EXPECT_FALSE(a.*c.open);
        EXPECT_FALSE(a.auction_house.open);
        EXPECT_FALSE(d.recording);
        EXPECT_TRUE(d.voice_samples.empty());
        EXPECT_TRUE(d.voice_wav.empty()) << "no old note goes out with the new report";
        EXPECT_EQ(d.voice_seconds, 0.0f);
        EXPECT_EQ(d.voice_level, 0.0f);
        toggle_support_modal(a);
        EXPECT_FALSE(a.support_modal_open);
        // Lowered by hand, because a failed EXPECT lets the loop go on and the flag would leak
        // into the next case.
        a.*c.open = false;
        a.auction_house.open = false;
    }
}

// A null pixel pointer is a failed read-back. Attempts 1 to 3 leave the request waiting, and the
// fourth gives up on the picture so that the player still gets the desk.
TEST_F(SupportOpening, FailedReadBacksRetryThenTheDeskOpensWithoutAPicture) {
    ClientApp& a = g_app;
    SupportUiState& d = a.support;
    toggle_support_modal(a);
    for (int frame = 1; frame <= 3; ++frame) {
        support_screenshot_step(a.support, nullptr, 1280, 720, [&a] { open_support_desk(a); });
        EXPECT_FALSE(a.support_modal_open) << frame;
        EXPECT_EQ(d.capture_attempts, frame);
    }
    support_screenshot_step(a.support, nullptr, 1280, 720, [&a] { open_support_desk(a); });
    EXPECT_TRUE(a.support_modal_open) << "the fourth failure opens it";
    // The count returns to zero, so a later request starts with all its tries.
    EXPECT_EQ(d.capture_attempts, 0);
    EXPECT_TRUE(d.screenshot_png.empty());
    EXPECT_EQ(d.screenshot_width, 0u);
    // Toggling while it waits cancels the request.
    toggle_support_modal(a);
    // The call above closed the open desk, so this one raises a new request and the next one
    // withdraws it.
    toggle_support_modal(a);
    EXPECT_TRUE(d.open_requested);
    toggle_support_modal(a);
    EXPECT_FALSE(d.open_requested);
    EXPECT_FALSE(a.support_modal_open);
}

}  // namespace
}  // namespace tw
