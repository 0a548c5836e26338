// The command tome's window: its geometry in the normal and stereo layouts,
// the tab widths, and through the harness the strip with and without the
// close button, the mismatch notice over the solo-arena button, a tab press
// (highlight next frame, rebinding capture cleared) and the close request.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "client/hud/support/hud_harness.h"
#include "client/hud/pill_style.h"
#include "client/tome/command_tome.h"
#include "shared/protocol/wire.h"

namespace tw::tome {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

// The layout test calls the size and tab functions directly, while the window tests run
// draw_command_tome through whole frames. TomeRun keeps the view, tab, capture flag and gathered
// requests between frames, because a click spans several of them. The window tests draw first,
// look up a label's position in the returned record and feed it back as the mouse position, so a
// click relies on a frame already drawn in the same state.
TEST(CommandTomeLayout, WindowSizesAndTabWidths) {
    struct Case { const char* name; ImVec2 display; TomeInsets in; bool vr; ImVec2 size; float rounding, alpha; };
    // In stereo a small display loses 28 of its width and 56 of its height, so 500 x 400 gives 472
    // x 344, while a large one stops at 960 x 708. Both modes keep at least 340 x 300, even on a
    // smaller display. In the insets row 10 + 30 come off the width and 20 + 40 off the height.
    for (const Case& c : std::initializer_list<Case>{
             {"normal", {2000, 1200}, {}, false, {2000, 1200}, 0.0f, 1.0f},
             {"stereo", {2000, 1200}, {}, true, {960, 708}, 6.0f, 0.96f},
             {"stereo, small", {500, 400}, {}, true, {472, 344}, 6.0f, 0.96f},
             {"stereo floor", {300, 200}, {}, true, {340, 300}, 6.0f, 0.96f},
             {"insets", {1360, 820}, {10, 20, 30, 40}, false, {1320, 760}, 0.0f, 1.0f},
             {"tiny", {200, 250}, {}, false, {340, 300}, 0.0f, 1.0f},
             {"exactly 300 high", {800, 300}, {}, false, {800, 300}, 0.0f, 1.0f},
         }) {
        const TomeWindowLayout l = tome_window_layout(c.display, c.in, c.vr);
        EXPECT_FLOAT_EQ(l.size.x, c.size.x) << c.name;
        EXPECT_FLOAT_EQ(l.size.y, c.size.y) << c.name;
        EXPECT_FLOAT_EQ(l.rounding, c.rounding) << c.name;
        EXPECT_FLOAT_EQ(l.bg_alpha, c.alpha) << c.name;
    }
    EXPECT_FLOAT_EQ(tome_tab_width(1032, false), 200.0f);
    // The close button costs the strip 52, which is 10.4 from each of the five tabs.
    EXPECT_FLOAT_EQ(tome_tab_width(1032, true), 189.6f);
    EXPECT_FLOAT_EQ(tome_tab_width(300, false), 56.0f);  // overflows rather than shrinks
    for (const int t : {-3, 0, 4, 9}) EXPECT_EQ(clamp_tome_tab(t), t < 0 ? 0 : t > 4 ? 4 : t);
}

struct TomeRun {
    HudHarness h;
    TomeView v;
    int tab = 0;
    // Starts true so that a tab press has something to clear.
    bool capture = true;
    int character_drawn = 0;
    TomeRequests req;  // every request since the last reset

    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        // Set before the frame opens, because ImGui derives presses and releases from it there.
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        TomeBodies b;
        b.character = [this] {
            ++character_drawn;
            ImGui::TextUnformatted("character body");
        };
        b.controls = [] { ImGui::TextUnformatted("controls body"); };
        const TomeRequests now = draw_command_tome(v, tab, capture, b);
        // The result covers one frame, so it is ORed in; keeping the latest alone could lose a
        // request when a later frame of the same click raises none.
        req.close = req.close || now.close;
        req.enter_solo = req.enter_solo || now.enter_solo;
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
    // The first frame lets ImGui settle what the mouse is over; press and release then need a
    // frame each to count as a click.
    void click(ImVec2 at) {
        frame(at);
        frame(at, true);
        frame(at);
    }
};

// Gives a point 8 right of and 6 below the position of the label's text. A missing label gives a
// point off the display, so the click lands on nothing and the expectations after it fail, with no
// null pointer read.
ImVec2 centre_of(const DrawRecord& d, const char* label) {
    const hud::test::DrawnText* t = d.text_containing(label);
    return t == nullptr ? ImVec2(-100, -100) : ImVec2(t->pos.x + 8, t->pos.y + 6);
}

TEST(CommandTomeWindow, StripCloseButtonNoticeAndSoloButton) {
    TomeRun r;
    r.v.version_mismatch = true;
    r.v.server_protocol_version = 31;
    DrawRecord d = r.frame();
    for (const char* label : {"CONTROLS", "CHARACTER", "SOCIAL", "MANUAL", "SETTINGS"})
        EXPECT_NE(d.text_containing(label), nullptr) << label << "\n" << d.all_texts();
    EXPECT_EQ(d.text("X"), nullptr) << "no close button before the welcome";
    const hud::test::DrawnText* notice =
        d.text_containing(("PROTOCOL VERSION MISMATCH (Client v" + std::to_string(kProtocolVersion) +
                           " != Server v31) - Reload https://tarnwick.net")
                              .c_str());
    const hud::test::DrawnText* solo = d.text("[ ENTER SOLO ARENA ]");
    ASSERT_NE(notice, nullptr) << d.all_texts();
    ASSERT_NE(solo, nullptr) << d.all_texts();
    EXPECT_LT(notice->pos.y, solo->pos.y);
    EXPECT_EQ(notice->colour, (hud::test::Rgba{242, 87, 92, 255}));
    // The strip fills the width before the welcome: SETTINGS sits further right without the close button.
    const float settings_x = d.text_containing("SETTINGS")->pos.x;

    EXPECT_FALSE(r.req.enter_solo);
    r.click(centre_of(d, "ENTER SOLO ARENA"));
    EXPECT_TRUE(r.req.enter_solo);
    EXPECT_FALSE(r.req.close);

    r.v.welcomed = true;
    r.v.version_mismatch = false;
    d = r.frame();
    EXPECT_NE(d.text("X"), nullptr) << d.all_texts();
    EXPECT_EQ(d.text("[ ENTER SOLO ARENA ]"), nullptr);
    EXPECT_LT(d.text_containing("SETTINGS")->pos.x, settings_x);
    // The requests accumulate, so without this reset enter_solo would still be true from the first
    // click and the last check would fail.
    r.req = {};
    r.click(centre_of(d, "X"));
    EXPECT_TRUE(r.req.close);
    EXPECT_FALSE(r.req.enter_solo);
}

TEST(CommandTomeWindow, ATabPressSelectsNextFrameAndClearsTheCapture) {
    TomeRun r;
    r.tab = 7;  // clamped before drawing
    DrawRecord d = r.frame();
    EXPECT_EQ(r.tab, 4);
    r.tab = 0;
    d = r.frame();
    EXPECT_NE(d.text("controls body"), nullptr);
    const ImVec2 at = centre_of(d, "CHARACTER");
    r.click(at);
    EXPECT_EQ(r.tab, 1);
    EXPECT_FALSE(r.capture);
    EXPECT_GT(r.character_drawn, 0);
    // One more frame, with the mouse off the window, shows the strip with the new tab already
    // selected when drawing starts.
    d = r.frame();
    EXPECT_NE(d.text("character body"), nullptr);
    EXPECT_EQ(d.text("controls body"), nullptr);
    // The selected tab's icon is the light one.
    EXPECT_NE(d.shape(hud::test::unpack(ui::kTabIconSelected)), nullptr);
}

}  // namespace
}  // namespace tw::tome
