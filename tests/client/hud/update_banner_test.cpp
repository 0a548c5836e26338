/*
 * Tests the update banner at three levels: the pure rules for showing and placing it, a banner
 * drawn from a snapshot the test owns, and one drawn from a whole AutoUpdater. Each drawn frame
 * sits between new_frame and end_frame of a HudHarness, and rendered() then gives the texts and
 * positions to compare. A click takes two more frames, mouse down and then up, aimed at a label
 * found in an earlier frame. draw_update_banner returns what was pressed, while
 * draw_update_banner_of carries the dismissal into the updater's snapshot.
 */
#include "client/hud/update_banner.h"

#include "client/hud/support/hud_harness.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

namespace tw::hud {
namespace {

using platform::AutoUpdaterSnapshot;

TEST(UpdateBanner, StatesPlacementAndButtons) {
    // Shown for available, updating, download opened and failed; never once dismissed.
    const std::pair<uint8_t, bool> states[] = {{platform::kUpdaterIdle, false},       {platform::kUpdaterChecking, false},
                                               {platform::kUpdaterUpToDate, false},   {platform::kUpdaterAvailable, true},
                                               {platform::kUpdaterDownloading, true}, {platform::kUpdaterReady, false},
                                               {platform::kUpdaterBrowser, true},     {platform::kUpdaterFailed, true}};
    // The same snapshot is asked twice, so dismissal is seen to override even the states that show
    // the banner.
    for (const auto& [state, shown] : states) {
        AutoUpdaterSnapshot s;
        s.state = state;
        EXPECT_EQ(update_banner_shown(s), shown) << int(state);
        s.dismissed = true;
        EXPECT_FALSE(update_banner_shown(s)) << int(state);
    }
    // The left edge is the width less 410, but at least 16: 1360 - 410 = 950, while 425 - 410 = 15
    // is raised to 16.
    EXPECT_EQ(update_banner_left(1360.0f), 950.0f);
    EXPECT_EQ(update_banner_left(425.0f), 16.0f) << "narrower than 426 px: at 16";

    test::HudHarness h(1360.0f, 820.0f);
    AutoUpdaterSnapshot s;
    s.state = platform::kUpdaterAvailable;
    s.latest_version = "1.4.2";
    s.can_install_in_place = true;
    for (int i = 0; i < 2; ++i) {  // an auto-sized window shows from its second frame
        h.new_frame();
        EXPECT_FALSE(draw_update_banner(s, 1360.0f).install_or_download);
        h.end_frame();
    }
    const test::DrawRecord r = h.rendered();
    ASSERT_NE(r.text("Update Available: v1.4.2"), nullptr) << "[" << r.all_texts() << "]";
    EXPECT_NE(r.text("Verified SHA-256 package ready to install."), nullptr);
    EXPECT_NE(r.text("Update & Restart"), nullptr);
    EXPECT_NE(r.text("Later"), nullptr);
    // Looking up the window itself needs imgui_internal.h; it gives the real placement, which must
    // agree with update_banner_left(1360) = 950.
    const ImGuiWindow* w = ImGui::FindWindowByName("##client_auto_update_banner");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Pos.x, 950.0f);
    EXPECT_EQ(w->Pos.y, 54.0f);
    // Pressing "Later": the mouse goes down and up over it.
    const ImVec2 later = r.text("Later")->pos;
    const ImVec2 at{later.x + 4.0f, later.y + 4.0f};
    // A Dear ImGui button reports its click on release by default, so the requests of both frames
    // are gathered with |= and neither frame has to be singled out.
    UpdateBannerRequests pressed;
    for (const bool down : {true, false}) {
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, at);
        const UpdateBannerRequests got = draw_update_banner(s, 1360.0f);
        pressed.dismiss |= got.dismiss;
        pressed.install_or_download |= got.install_or_download;
        h.end_frame();
    }
    EXPECT_TRUE(pressed.dismiss);
    EXPECT_FALSE(pressed.install_or_download);

    // Out of place: the browser download; failed: the error and "Dismiss".
    s.can_install_in_place = false;
    // One frame is enough from here on, as the window already has its size from the frames before.
    h.new_frame();
    draw_update_banner(s, 1360.0f);
    h.end_frame();
    EXPECT_NE(h.rendered().text("Download Update"), nullptr) << h.rendered().all_texts();
    s.state = platform::kUpdaterFailed;
    s.message = "Update archive exceeds safety cap";
    h.new_frame();
    draw_update_banner(s, 1360.0f);
    h.end_frame();
    const test::DrawRecord failed = h.rendered();
    EXPECT_NE(failed.text("Update Error"), nullptr) << failed.all_texts();
    EXPECT_NE(failed.text("Dismiss"), nullptr);
    EXPECT_EQ(failed.text("Later"), nullptr);
}

// The running updater's banner: "Later" sets the dismissed flag in the
// updater's own state, so the banner stays away on the frames after.
TEST(UpdateBanner, LaterDismissesTheUpdatersOwnState) {
    test::HudHarness h(1360.0f, 820.0f);
    platform::AutoUpdater u;
    u.snapshot.state = platform::kUpdaterAvailable;
    u.snapshot.latest_version = "1.4.2";
    u.snapshot.can_install_in_place = true;
    for (int i = 0; i < 2; ++i) {  // an auto-sized window shows from its second frame
        h.new_frame();
        draw_update_banner_of(u, 1360.0f);
        h.end_frame();
    }
    const test::DrawRecord r = h.rendered();
    ASSERT_NE(r.text("Later"), nullptr) << "[" << r.all_texts() << "]";
    const ImVec2 later = r.text("Later")->pos;
    for (const bool down : {true, false}) {
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, {later.x + 4.0f, later.y + 4.0f});
        draw_update_banner_of(u, 1360.0f);
        h.end_frame();
    }
    EXPECT_TRUE(u.snapshot.dismissed);
    EXPECT_EQ(u.snapshot.state, platform::kUpdaterAvailable) << "nothing installed";
    // One more frame is drawn after the release, since the frame that handles the click may
    // already have drawn the label.
    h.new_frame();
    draw_update_banner_of(u, 1360.0f);
    h.end_frame();
    EXPECT_EQ(h.rendered().text("Later"), nullptr) << "dismissed: no banner";
}

}  // namespace
}  // namespace tw::hud
