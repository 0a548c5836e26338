// The player context popup and the report dialog: the whisper text and the
// default reason, and through the harness the popup's entries (no trade on
// the player's own line), ignoring, and reports sent only when welcomed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/hud/support/hud_harness.h"
#include "client/windows/player_popup.h"

namespace tw::social {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

TEST(PlayerPopupRules, WhisperTextAndReason) {
    // The trailing space lets the player type the message straight after the name.
    EXPECT_EQ(whisper_prefill("Bob"), "/w Bob ");
    EXPECT_EQ(report_reason(""), "Abusive chat");
    EXPECT_EQ(report_reason(nullptr), "Abusive chat");
    EXPECT_EQ(report_reason("spam"), "spam");
}

// The popup and the dialog with the state they share. The state points at this object's members,
// so the drawing code's changes to the flags, the ignore set and the reason show up here, and a
// copied run would still point at the first one. The open request starts set, so the first frame
// opens the popup.
struct PopupRun {
    HudHarness h;
    std::string name = "Bob";
    std::set<std::string> ignored;
    bool request = true, report_open = false, welcomed = true;
    char reason[kReportReasonBytes] = {};
    PopupState st;
    PopupRequests req;

    PopupRun() {
        st.target_id = 77;
        st.target_name = &name;
        st.own_player_id = 5;
        st.open_request = &request;
        st.ignored = &ignored;
        st.report_open = &report_open;
        st.reason = reason;
    }
    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        const hud::HudFrame f = hud::begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0);
        // The requests are cleared before drawing, so they hold what this one frame asked for and
        // an earlier click can't be mistaken for a new one.
        req = PopupRequests{};
        draw_player_context_popup(st, req);
        draw_report_dialog(f, welcomed, st, req);
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
    // Returns the requests of the release frame. A label that is not found sends the click off the
    // display, so the failure shows up in the caller's check of the request.
    PopupRequests click(const DrawRecord& d, const char* label) {
        const hud::test::DrawnText* t = d.text(label);
        const ImVec2 at = t == nullptr ? ImVec2(-100, -100) : ImVec2(t->pos.x + 6, t->pos.y + 6);
        frame(at);
        frame(at, true);
        frame(at);
        return req;
    }
};

TEST(PlayerPopupDraw, EntriesAndTheirRequests) {
    PopupRun r;
    DrawRecord d = r.frame();
    EXPECT_FALSE(r.request) << "the request is consumed";
    // The first frame uses up the request and opens the popup; the second is read for its entries.
    d = r.frame();
    EXPECT_NE(d.text("Bob"), nullptr) << d.all_texts();
    EXPECT_NE(d.text("Request Trade (<= 4m)"), nullptr) << d.all_texts();
    PopupRequests q = r.click(d, "Request Trade (<= 4m)");
    EXPECT_TRUE(q.trade_invite);
    EXPECT_EQ(q.trade_partner, 77u);

    // Choosing an entry ends the popup, so the next one needs a new request and two more frames.
    r.request = true;
    r.frame();
    d = r.frame();
    q = r.click(d, "Whisper (/w)");
    EXPECT_TRUE(q.whisper);
    EXPECT_EQ(q.whisper_text, "/w Bob ");

    r.request = true;
    r.frame();
    d = r.frame();
    r.click(d, "Ignore Player");
    // Ignoring makes no request: the name goes straight into the shared set, and the entry's label
    // follows from it when the popup is next drawn.
    EXPECT_EQ(r.ignored.count("Bob"), 1u);
    r.request = true;
    r.frame();
    d = r.frame();
    EXPECT_NE(d.text("Unignore Player"), nullptr) << d.all_texts();

    // Matches the run's own player id. Trading goes, but the crew entry stays.
    r.st.target_id = 5;  // the player's own line
    r.request = true;
    r.frame();
    d = r.frame();
    EXPECT_EQ(d.text("Request Trade (<= 4m)"), nullptr) << d.all_texts();
    EXPECT_NE(d.text("Invite / Create Crew"), nullptr);
}

TEST(PlayerPopupDraw, ReportsCarryTheReasonOnlyWhenWelcomed) {
    PopupRun r;
    // Without the open request the popup stays shut and the dialog is drawn alone.
    r.request = false;
    r.report_open = true;
    DrawRecord d = r.frame();
    d = r.frame();
    EXPECT_NE(d.text("Target: Bob"), nullptr) << d.all_texts();
    PopupRequests q = r.click(d, "Submit Report");
    ASSERT_TRUE(q.report);
    EXPECT_EQ(q.report_msg.reported_player_id, 77u);
    EXPECT_EQ(q.report_msg.reported_name, "Bob");
    // Nothing was typed, so the default reason is filled in at sending.
    EXPECT_EQ(q.report_msg.reason, "Abusive chat");
    EXPECT_FALSE(r.report_open);

    std::strcpy(r.reason, "spam");
    // Two rounds are needed: the second would fall back to the default reason if sending the first
    // had cleared the buffer.
    for (int i = 0; i < 2; ++i) {
        r.report_open = true;
        r.frame();
        d = r.frame();
        q = r.click(d, "Submit Report");
        ASSERT_TRUE(q.report);
        EXPECT_EQ(q.report_msg.reason, "spam") << "the typed reason stays for the next report";
    }
    // Sending a report leaves the target as it was, so the dialog can be opened on it again.
    EXPECT_EQ(r.name, "Bob");
    EXPECT_EQ(r.st.target_id, 77u);

    r.welcomed = false;
    r.report_open = true;
    r.frame();
    d = r.frame();
    q = r.click(d, "Submit Report");
    EXPECT_FALSE(q.report) << "not welcomed: nothing is sent";
    EXPECT_FALSE(r.report_open) << "the dialog closes either way";
}

}  // namespace
}  // namespace tw::social
