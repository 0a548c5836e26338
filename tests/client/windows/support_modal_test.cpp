/*
 * Checks the support window's helpers, the calls its controls start, voice notes, the choice of
 * microphone and screenshot shrinking, then draws the pages headless. Most tests leave the backend
 * address unset, so a started call lands at once in the engine's finished queue, where
 * smt_take_calls collects it and smt_kinds turns it into a short string to compare. The reply test
 * needs real answers and uses a local HTTP server with polling. SfxEngine gets its device list and
 * capture devices through replaceable functions, so no real microphone is needed.
 */
#include "client/windows/support_modal.h"
#include "client/platform/support/fake_capture_device.h"

#include "client/audio/sound_engine.h"
#include "client/platform/png_encode.h"
#include "support/http_stand_in.h"

#include <gtest/gtest.h>

#include <functional>
#include <imgui_internal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

using support::SupportAsyncKind;
using support::SupportCaller;
using support::SupportCompletedOp;
using support::SupportSubmissionRow;
using support::SupportUiState;

// A session ticket lets calls go out at once; a caller without one has to get a guest session
// first.
constexpr const char* kSessionTicket = "tw1.session";

// Clears the test's own folder and returns a token path inside it, so no token saved by an earlier
// run is picked up.
std::string smt_token_path(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "support_modal" / name;
    std::filesystem::remove_all(dir);
    return (dir / "support_guest.json").string();
}

// With no backend configured every call finishes at once into the queue:
// what a control started can be read back without a thread.
std::vector<SupportCompletedOp> smt_take_calls(SupportUiState& s) {
    // The swap takes the queue and empties it in one step, so each call returns just what was
    // started since the last one. Entries taken here are never applied by a poll, so flags such as
    // detail_loading stay as the trigger set them.
    std::lock_guard<std::mutex> lock(s.engine->done_mutex);
    std::vector<SupportCompletedOp> out;
    out.swap(s.engine->done_ops);
    return out;
}

// Writes each call as its kind's number, a colon and its context if there is one, then a space: a
// list refresh followed by the detail of s2 gives "3 4:s2 ". The numbers are the enum's own
// values, so reordering SupportAsyncKind changes the expected strings.
std::string smt_kinds(const std::vector<SupportCompletedOp>& ops) {
    std::string out;
    for (const SupportCompletedOp& op : ops) {
        out += std::to_string(static_cast<int>(op.kind));
        if (!op.context.empty()) out += ":" + op.context;
        out += ' ';
    }
    return out;
}

// An empty `outbound` means support has not written yet. With the default status such a row is not
// unread.
SupportSubmissionRow smt_row(const char* id, const char* outbound, const char* status = "open") {
    SupportSubmissionRow r;
    r.submission_id = id;
    r.case_number = std::string("C-") + id;
    r.subject = "Stuck";
    r.status = status;
    r.last_activity_at = "t1";
    r.last_outbound_at = outbound;
    return r;
}

TEST(SupportModal, TabLabelRowMarksAndWhatTheBoxesShow) {
    SupportUiState s;
    // ImGui takes an item's id from the part starting at "###", so the count in front can change
    // without the tab becoming a different one.
    EXPECT_EQ(support::support_requests_tab_label(s), "My Requests###support_tab_requests");
    for (const char* id : {"a", "b", "c", "d", "e"}) s.rows.push_back(smt_row(id, ""));
    s.recompute_unread();
    EXPECT_EQ(support::support_requests_tab_label(s), "My Requests (5)###support_tab_requests");
    // Three unread: two replies never seen and a row waiting on the player.
    s.rows[0].last_outbound_at = "t2";
    s.rows[1].last_outbound_at = "t2";
    s.rows[2].status = "waiting_on_you";
    s.recompute_unread();
    EXPECT_EQ(support::support_requests_tab_label(s), "My Requests (3 new)###support_tab_requests");
    // The waiting row counts but carries no mark; a seen reply loses it.
    EXPECT_FALSE(support::support_row_marked_unread(s, s.rows[2]));
    EXPECT_TRUE(support::support_row_marked_unread(s, s.rows[0]));
    // Stamps are kept per row id; a stamp equal to the row's last message means it has been seen.
    s.seen_stamps["a"] = "t2";
    EXPECT_FALSE(support::support_row_marked_unread(s, s.rows[0]));
    s.seen_stamps["a"] = "t1";
    EXPECT_TRUE(support::support_row_marked_unread(s, s.rows[0])) << "an older stamp seen";

    s.rows[1].category = "feature_request";
    s.rows[1].status = "resolved";
    // The star shows that b's message is still unseen, even though the request is resolved. The
    // three bytes in the middle are a UTF-8 dash.
    EXPECT_EQ(support::support_row_label(s, s.rows[1]), "* C-b [Idea] \xE2\x80\x94 Stuck (Resolved)###sub_b");
    s.rows[3].subject = "x###evil";
    // The subject's "###" is broken up with spaces, so the only one left is the label's own and
    // the id stays sub_d. A row without a category is shown as a bug.
    EXPECT_EQ(support::support_row_label(s, s.rows[3]), "C-d [Bug] \xE2\x80\x94 x# # #evil (" +
                                                             std::string(support::friendly_status_label("open")) +
                                                             ")###sub_d")
        << "a backend text cannot set the row's id";

    // The status line: always on My Requests, hidden by the confirmation page.
    struct StatusCase {
        const char* text;
        int32_t tab;
        bool submitted, shown;
    };
    // An empty text hides the line even on My Requests. With a text, only New Report together with
    // the confirmation page hides it.
    for (const StatusCase& c : {StatusCase{"", 1, false, false}, StatusCase{"x", 0, false, true},
                                StatusCase{"x", 0, true, false}, StatusCase{"x", 1, true, true}}) {
        s.status_text = c.text;
        s.tab = c.tab;
        s.show_submitted = c.submitted;
        EXPECT_EQ(support::support_status_line_shown(s), c.shown) << c.text << c.tab << c.submitted;
    }

    // The timeline box.
    using View = support::SupportTimelineView;
    // A selection alone is not enough: the messages are shown once a detail is loaded and its id
    // matches the selected row.
    s.selected_submission_id = "a";
    EXPECT_EQ(support::support_timeline_view(s), View::Prompt);
    s.detail.loaded = true;
    s.detail.submission_id = "b";
    EXPECT_EQ(support::support_timeline_view(s), View::Prompt) << "another request's messages";
    s.detail.submission_id = "a";
    EXPECT_EQ(support::support_timeline_view(s), View::Detail);
    // Loading takes precedence even over a matching detail that is already there.
    s.detail_loading = true;
    EXPECT_EQ(support::support_timeline_view(s), View::Loading);
}

TEST(SupportModal, WindowSizeMeterAndMicrophoneLabels) {
    struct SizeCase {
        float dw, dh, w, h;
    };
    // On 1000 x 700 the window takes 52% of the width and 70% of the height: 520 x 490. Small
    // displays get the minimum of 360 x 380, even where that is taller than the display, and large
    // ones stop at 580 x 560. A width or height that isn't finite gives the minimum, infinity
    // included.
    for (const SizeCase& c : {SizeCase{1000, 700, 520, 490}, SizeCase{400, 300, 360, 380},
                              SizeCase{3000, 2000, 580, 560}, SizeCase{NAN, INFINITY, 360, 380}}) {
        const support::SupportModalSize z = support::support_modal_size(c.dw, c.dh);
        EXPECT_FLOAT_EQ(z.width, c.w) << c.dw;
        EXPECT_FLOAT_EQ(z.height, c.h) << c.dh;
    }
    // 0.5 lights bars 0-4; 1.0 all ten; colours by group.
    for (int i = 0; i < support::kSupportMeterBars; ++i) {
        EXPECT_EQ(support::support_meter_bar_lit(0.5f, i), i <= 4) << i;
        EXPECT_TRUE(support::support_meter_bar_lit(1.0f, i)) << i;
    }
    // Just below the level at which the first bar lights, so quiet input shows an empty meter. NaN
    // lights nothing either.
    EXPECT_FALSE(support::support_meter_bar_lit(0.0919f, 0));
    EXPECT_FALSE(support::support_meter_bar_lit(NAN, 0));
    // Bar 5 is still green and bar 6 already amber; bar 8 is red. A bar that isn't lit has one dim
    // colour whatever its group.
    EXPECT_EQ(support::support_meter_bar_colour(1.0f, 5), IM_COL32(72, 224, 148, 255));
    EXPECT_EQ(support::support_meter_bar_colour(1.0f, 6), IM_COL32(242, 198, 72, 255));
    EXPECT_EQ(support::support_meter_bar_colour(1.0f, 8), IM_COL32(238, 64, 78, 255));
    EXPECT_EQ(support::support_meter_bar_colour(0.0f, 8), IM_COL32(52, 56, 70, 180));

    const std::vector<AudioInputDeviceInfo> mics = {{"USB Mic", false}, {"Built-in", true}};
    EXPECT_EQ(support::support_mic_combo_label(mics, 0, "Built-in"), "USB Mic");
    // Index -1 stands for the system default, labelled with the name of the device in use. An
    // index past the end of the list is treated the same way, and with no name to show the plain
    // text remains.
    EXPECT_EQ(support::support_mic_combo_label(mics, -1, "Built-in"), "Built-in (Default)");
    EXPECT_EQ(support::support_mic_combo_label(mics, 7, ""), "System Default") << "an index off the list";
    EXPECT_EQ(support::support_mic_default_item(mics), "System Default (Built-in)");
    // With no device marked as the default there is no name to put in brackets.
    EXPECT_EQ(support::support_mic_default_item({{"USB Mic", false}}), "System Default");
}

TEST(SupportModal, TabsAndTicketButtonsStartTheirCalls) {
    SupportUiState s;
    s.token_path = smt_token_path("tabs");
    const SupportCaller c{"", "world-1", kSessionTicket, "Ann"};
    s.rows = {smt_row("s2", "t5")};
    s.recompute_unread();

    // My Requests: the list, and the selected request again.
    support::select_support_tab(s, c, support::kSupportTabMyRequests, 10.0);
    EXPECT_EQ(smt_kinds(smt_take_calls(s)), "3 ") << "nothing selected yet";
    // The time passed in is stored as the moment of the last list refresh.
    EXPECT_EQ(s.last_list_refresh_at, 10.0);
    s.selected_submission_id = "s2";
    support::select_support_tab(s, c, support::kSupportTabMyRequests, 11.0);
    EXPECT_EQ(smt_kinds(smt_take_calls(s)), "3 4:s2 ");
    // Stays set because the queued result was taken out and never polled.
    EXPECT_TRUE(s.detail_loading);
    EXPECT_EQ(s.unread_count, 0u) << "opening the request marks its reply seen";

    // New Report leaves the confirmation page and calls nothing.
    s.show_submitted = true;
    support::select_support_tab(s, c, support::kSupportTabNewReport, 12.0);
    EXPECT_EQ(s.tab, support::kSupportTabNewReport);
    EXPECT_FALSE(s.show_submitted);
    EXPECT_TRUE(smt_take_calls(s).empty());

    // View Ticket: My Requests on the report just sent, scrolled to it.
    s.show_submitted = true;
    s.last_submission_id = "s9";
    support::view_submitted_ticket(s, c, 13.0);
    EXPECT_EQ(s.tab, support::kSupportTabMyRequests);
    EXPECT_FALSE(s.show_submitted);
    EXPECT_TRUE(s.scroll_to_selected);
    EXPECT_EQ(s.selected_submission_id, "s9");
    // Here the detail is asked for before the list, the other way round from opening the tab. The
    // earlier load of s2 still counts as running and doesn't hold this one back.
    EXPECT_EQ(smt_kinds(smt_take_calls(s)), "4:s9 3 ");

    // Refresh for a guest without a token: the guest session comes first; the
    // list waits for it.
    SupportUiState g;
    g.token_path = smt_token_path("tabs_guest");
    support::refresh_support_requests(g, SupportCaller{"", "world-1", "", "Ann"}, 1.0);
    EXPECT_EQ(smt_kinds(smt_take_calls(g)), "0 ");
    EXPECT_TRUE(g.guest_session_pending);
}

TEST(SupportModal, TheReplyRowSendsOnceAndKeepsTheTextUntilAccepted) {
    // Starts with a failure and is switched to success halfway through; atomic because the
    // server's handler reads it.
    std::atomic<int> status{500};
    test::HttpStandIn http([&](const test::HttpStandInRequest&) {
        return test::HttpStandInReply{status.load(), "{}"};
    });
    SupportUiState s;
    s.token_path = smt_token_path("reply");
    const SupportCaller c{http.base_url(), "world-1", kSessionTicket, "Ann"};
    // Polls until the reply in flight has been applied or 5 s pass, and returns whether it was, so
    // a reply that never ends fails the assert instead of hanging the test.
    const auto settle = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (s.reply_sending && std::chrono::steady_clock::now() < deadline) {
            support::poll_support_async(s, c, 1.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return !s.reply_sending;
    };
    s.selected_submission_id = "s/1";
    support::trigger_support_reply(s, c);  // Enter in an empty field
    EXPECT_FALSE(s.reply_sending);
    std::snprintf(s.reply_text.data(), s.reply_text.size(), "%s", "still stuck");
    support::trigger_support_reply(s, c);
    // The second call finds reply_sending set and does nothing; the count of 1 below confirms it.
    support::trigger_support_reply(s, c);  // Enter twice quickly
    ASSERT_TRUE(settle());
    // The slash in "s/1" must arrive as %2F, or the id would turn into two path segments.
    EXPECT_EQ(http.count("/api/support/requests/s%2F1/messages"), 1u);
    EXPECT_STREQ(s.reply_text.data(), "still stuck") << "a refused reply keeps its text";
    EXPECT_TRUE(s.status_is_error);
    status = 201;
    support::trigger_support_reply(s, c);
    ASSERT_TRUE(settle());
    EXPECT_EQ(s.reply_text[0], '\0') << "an accepted reply empties the field";
    EXPECT_EQ(s.status_text, support::kSupportReplySent);
    std::vector<std::string> ids;
    for (const test::HttpStandInRequest& r : http.requests()) {
        if (r.path != "/api/support/requests/s%2F1/messages") continue;
        EXPECT_NE(r.body.find("\"body\":\"still stuck\""), std::string::npos);
        // Cuts the body at its first comma, which leaves just the messageId member for comparison.
        ids.push_back(r.body.substr(0, r.body.find(',')));
    }
    ASSERT_EQ(ids.size(), 2u);
    // The second send repeats the same text after a refusal and still gets a new id, unlike a
    // report draft, which keeps its id until it is accepted.
    EXPECT_NE(ids[0], ids[1]) << "each send is a new message";
    EXPECT_EQ(ids[0].rfind("{\"messageId\":\"msg-", 0), 0u);
    // Without a bearer nothing is sent.
    SupportUiState guest;
    guest.token_path = smt_token_path("reply_guest");
    guest.selected_submission_id = "s1";
    std::snprintf(guest.reply_text.data(), guest.reply_text.size(), "%s", "hi");
    // There is no ticket and no saved token, so the reply is turned away even though the text and
    // selection are in place.
    support::trigger_support_reply(guest, SupportCaller{http.base_url(), "world-1", "", "Ann"});
    EXPECT_FALSE(guest.reply_sending);
}

TEST(SupportModal, VoiceNoteControlsAndClosingWhileRecording) {
    SfxEngine sfx;
    // Counts how often the system's device list is asked for.
    int listed = 0;
    sfx.list_capture_devices = [&] {
        ++listed;
        return std::vector<AudioInputDeviceInfo>{{"USB Mic", false}, {"Built-in", true}};
    };
    SupportUiState s;
    s.token_path = smt_token_path("voice");
    const SupportCaller c{"", "world-1", kSessionTicket, "Ann"};
    // Leaves an earlier clip in place, so the next call has something to discard.
    s.voice_wav.assign(100, 1);
    s.voice_seconds = 2.0f;
    support::start_support_voice_note(s, &sfx);
    EXPECT_TRUE(s.recording);
    EXPECT_TRUE(s.voice_wav.empty()) << "a new note replaces the clip";
    EXPECT_EQ(s.voice_seconds, 0.0f);
    EXPECT_EQ(s.status_text, support::kSupportListening);
    EXPECT_FALSE(s.status_is_error);
    EXPECT_EQ(listed, 1);
    ASSERT_EQ(s.capture_devices.size(), 2u);
    // Starting again with the devices already listed must not ask for them once more.
    support::start_support_voice_note(s, &sfx);
    EXPECT_EQ(listed, 1) << "a known list is not taken again";
    // Without an engine the button still records.
    SupportUiState bare;
    support::start_support_voice_note(bare, nullptr);
    EXPECT_TRUE(bare.recording);
    EXPECT_TRUE(bare.capture_devices.empty());

    // Stop Talking: the note becomes its WAV and goes for transcription.
    s.voice_samples.assign(12000, 0.2f);
    EXPECT_FLOAT_EQ(support::support_recorded_seconds(s), 1.5f);
    support::stop_support_voice_note(s, c);
    EXPECT_FALSE(s.recording);
    EXPECT_FLOAT_EQ(s.voice_seconds, 1.5f);
    // One transcription and nothing else was started.
    EXPECT_EQ(smt_kinds(smt_take_calls(s)), "1 ");

    // Closing through the window while recording keeps the clip, untranscribed.
    support::start_support_voice_note(s, &sfx);
    s.voice_samples.assign(8000, 0.2f);
    bool open = true;
    support::close_support_window(s, open, &sfx);
    EXPECT_FALSE(open);
    EXPECT_FALSE(s.recording);
    // A WAV header of 44 bytes followed by 8000 samples of 2 bytes each, 16044 in all.
    EXPECT_EQ(s.voice_wav.size(), 44u + 2 * 8000);
    EXPECT_FLOAT_EQ(s.voice_seconds, 1.0f);
    // This is where closing differs from Stop Talking: the clip is finished the same way, but no
    // call follows.
    EXPECT_TRUE(smt_take_calls(s).empty()) << "no transcription";
    support::clear_support_voice_note(s, &sfx);
    EXPECT_TRUE(s.voice_wav.empty() && s.voice_samples.empty());
    EXPECT_EQ(s.voice_seconds, 0.0f);
}

// The recorded clip's Play / Stop, and every control the preview gives way to.
TEST(SupportModal, TheVoicePreviewPlaysAndStopsWhereItShould) {
    SfxEngine sfx;
    sfx.list_capture_devices = [] { return std::vector<AudioInputDeviceInfo>{}; };
    const SupportCaller c{"", "world-1", kSessionTicket, "Ann"};
    // Both labels have the same text after "###", so ImGui sees one button while its caption
    // changes.
    EXPECT_STREQ(support::support_preview_button_label(false), "Play###play_voice_clip");
    EXPECT_STREQ(support::support_preview_button_label(true), "Stop###play_voice_clip");
    // Builds a state with a finished clip of 800 samples, 0.1 s, so that there is something to
    // play.
    const auto with_clip = [] {
        SupportUiState s;
        s.token_path = smt_token_path("preview");
        s.voice_samples.assign(800, 0.1f);
        support::finalize_voice_recording(s);
        return s;
    };
    SupportUiState s = with_clip();
    support::toggle_support_voice_preview(s, sfx);
    EXPECT_TRUE(sfx.is_voice_preview_playing()) << "Play";
    // The same call starts and stops the preview, depending on whether one is playing.
    support::toggle_support_voice_preview(s, sfx);
    EXPECT_FALSE(sfx.is_voice_preview_playing()) << "Stop";
    struct Case {
        const char* what;
        std::function<void(SupportUiState&)> act;
    };
    for (const Case& k : std::initializer_list<Case>{
             {"Tap to Talk", [&](SupportUiState& d) { support::start_support_voice_note(d, &sfx); }},
             {"Clear", [&](SupportUiState& d) { support::clear_support_voice_note(d, &sfx); }},
             {"Send", [&](SupportUiState& d) { support::send_support_report(d, c, &sfx); }},
             {"closing the window", [&](SupportUiState& d) {
                  bool open = true;
                  support::close_support_window(d, open, &sfx);
              }},
         }) {
        // Each round has a fresh clip but shares the engine. A preview left running by the round
        // before would be stopped by this toggle instead of started, and the assert would catch
        // it.
        SupportUiState d = with_clip();
        support::toggle_support_voice_preview(d, sfx);
        ASSERT_TRUE(sfx.is_voice_preview_playing()) << k.what;
        k.act(d);
        EXPECT_FALSE(sfx.is_voice_preview_playing()) << k.what << " stops the preview";
    }
}

TEST(SupportModal, TheEngineChoosesAMicrophone) {
    SfxEngine sfx;
    // Records the name each capture device is created with, in order, so the test sees both which
    // one was asked for and when none was.
    std::vector<std::string> made;
    sfx.list_capture_devices = [] {
        return std::vector<AudioInputDeviceInfo>{{"USB Mic", false}, {"Built-in", true}};
    };
    sfx.make_capture_device = [&](const std::string& name) {
        made.push_back(name);
        return std::make_unique<audio::FakeCaptureDevice>();
    };
    EXPECT_EQ(sfx.refresh_capture_devices().size(), 2u);
    EXPECT_EQ(sfx.active_capture_device_name(), "Built-in") << "the system default";
    // Put in by hand so that a capture is already running before any device has been chosen.
    sfx.voice.set_device(std::make_unique<audio::FakeCaptureDevice>());
    sfx.set_voice_capture_active(true);
    ASSERT_TRUE(sfx.voice.active());
    sfx.select_capture_device(0);
    EXPECT_EQ(sfx.capture_device_index, 0);
    EXPECT_EQ(sfx.active_capture_device_name(), "USB Mic");
    ASSERT_EQ(made, std::vector<std::string>{"USB Mic"});
    // The choice replaces the device and starts the capture again on the new one, so a recording
    // in progress isn't ended by it.
    EXPECT_TRUE(sfx.voice.active()) << "a running capture moves to the new device";
    sfx.select_capture_device(0);
    EXPECT_EQ(made.size(), 1u) << "the same choice changes nothing";
    // Any negative index means the system default and is stored as -1; the device is then created
    // with an empty name.
    sfx.select_capture_device(-5);
    EXPECT_EQ(sfx.capture_device_index, -1);
    EXPECT_EQ(made.back(), "") << "the system default";
    EXPECT_EQ(sfx.active_capture_device_name(), "Built-in");
    // A device that refused is tried again after a new choice.
    sfx.set_voice_capture_active(false);
    auto refusing = std::make_unique<audio::FakeCaptureDevice>();
    refusing->refuse = true;
    sfx.voice.set_device(std::move(refusing));
    sfx.set_voice_capture_active(true);
    EXPECT_TRUE(sfx.voice.refused());
    // Choosing another entry replaces the device that refused and clears the refusal; the next
    // switch-on then opens the new one.
    sfx.select_capture_device(1);
    sfx.set_voice_capture_active(true);
    EXPECT_TRUE(sfx.voice.active());
    sfx.set_voice_capture_active(false);
}

// The engine's own capture flags say what the microphone did: switched on,
// tried, opened (or refused), and a new choice of device tries again.
TEST(SupportModal, TheEngineCaptureFlagsFollowTheMicrophone) {
    SfxEngine sfx;
    // Captured by reference and read when a device is created, so changing it affects only devices
    // made afterwards.
    bool refuse = true;
    sfx.list_capture_devices = [] { return std::vector<AudioInputDeviceInfo>{{"USB Mic", true}}; };
    sfx.make_capture_device = [&](const std::string&) {
        auto d = std::make_unique<audio::FakeCaptureDevice>();
        d->refuse = refuse;
        return d;
    };
    sfx.refresh_capture_devices();
    sfx.select_capture_device(0);
    sfx.set_voice_capture_active(true);
    // Wanted, tried and opened are separate flags: a refusal leaves the first two set and only the
    // third clear.
    EXPECT_TRUE(sfx.capture_active);
    EXPECT_TRUE(sfx.capture_init_attempted);
    EXPECT_FALSE(sfx.capture_opened) << "the device refused";
    refuse = false;
    // The index has to differ from the current 0, because choosing the same device again changes
    // nothing and would create no new one.
    sfx.select_capture_device(-1);
    EXPECT_TRUE(sfx.capture_active) << "the capture stays wanted across the new choice";
    EXPECT_TRUE(sfx.capture_opened) << "the new device opened";
    sfx.set_voice_capture_active(false);
    EXPECT_FALSE(sfx.capture_active);
    EXPECT_TRUE(sfx.capture_opened) << "once opened, the flag stays";
}

// The panel names the microphone that is recording, even when the system's
// list has moved on under it (a device plugged in ahead of it).
TEST(SupportModal, TheOpenMicrophoneKeepsItsNameAcrossARefresh) {
    SfxEngine sfx;
    // Captured by reference below, so assigning to it later changes what the next refresh returns.
    std::vector<AudioInputDeviceInfo> listed{{"USB Mic", false}, {"Built-in", true}};
    sfx.list_capture_devices = [&] { return listed; };
    sfx.make_capture_device = [](const std::string&) { return std::make_unique<audio::FakeCaptureDevice>(); };
    sfx.refresh_capture_devices();
    sfx.select_capture_device(0);
    sfx.set_voice_capture_active(true);
    ASSERT_TRUE(sfx.voice.active());
    // The headset takes index 0, which moves the recording microphone to index 1 while the chosen
    // index stays at 0.
    listed = {{"Headset", false}, {"USB Mic", false}, {"Built-in", true}};
    sfx.refresh_capture_devices();
    // While the capture is open the name is that of the device in use; looking it up by index
    // would now say "Headset".
    EXPECT_EQ(sfx.active_capture_device_name(), "USB Mic");
    sfx.set_voice_capture_active(false);
    sfx.refresh_capture_devices();
    EXPECT_EQ(sfx.active_capture_device_name(), "Headset") << "closed: the chosen entry of the new list";
}

TEST(SupportModal, BoxDownsampling) {
    std::vector<uint8_t> out;
    // Start at -1, so sizes that were never written would show up.
    int w = -1, h = -1;
    // 4 x 2 into 2 x 2: each output pixel is the mean of two, rounded down.
    const std::vector<uint8_t> img = {0, 10, 255, 255, 3, 11, 0, 255, 7, 7, 7, 7, 8, 8, 8, 8,
                                      1, 1, 1, 1,      2, 2, 2, 2,    9, 9, 9, 9, 9, 9, 9, 9};
    qa::downsample_rgba8_box(img.data(), 4, 2, 2, 2, out, w, h);
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 1) << "the shape is kept: 4 x 2 at scale 0.5";
    // The scale is the smaller of 2/4 and 2/2, so each output pixel covers a block of 2 x 2. For
    // the first, red is (0+3+1+2)/4 = 1.5, cut to 1; green is 24/4 = 6, blue 258/4 gives 64 and
    // alpha 513/4 gives 128.
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{1, 6, 64, 128}));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4, out.end()), (std::vector<uint8_t>{8, 8, 8, 8}));
    // A frame shrinks to fit 640 x 360 in both ways; one that fits is copied.
    struct FitCase {
        int w, h, want_w, want_h;
    };
    // The tighter side sets the scale: 1360 x 820 is held by 360/820, and 1360 times that is 597.
    // At 5000 x 1 the height would fall to 0.128, so it is kept at 1. A frame that already fits is
    // never enlarged.
    for (const FitCase& c : {FitCase{1280, 720, 640, 360}, FitCase{1360, 820, 597, 360}, FitCase{2000, 400, 640, 128},
                             FitCase{320, 200, 320, 200}, FitCase{5000, 1, 640, 1}}) {
        const std::vector<uint8_t> px(static_cast<size_t>(c.w) * c.h * 4, 77);
        qa::downsample_rgba8_box(px.data(), c.w, c.h, 640, 360, out, w, h);
        EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
        ASSERT_EQ(out.size(), static_cast<size_t>(w) * h * 4);
        // A mean of equal bytes is that same byte, so the last one also shows that the output was
        // filled to its end.
        EXPECT_EQ(out.back(), 77);
    }
    // A null image or a target side of 0 empties the output, so the pixels of the call before
    // can't be mistaken for a result.
    qa::downsample_rgba8_box(nullptr, 4, 4, 2, 2, out, w, h);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(w, 0);
    qa::downsample_rgba8_box(img.data(), 4, 2, 0, 2, out, w, h);
    EXPECT_TRUE(out.empty());
}

// The window drawn headless in each of its pages: every style push is
// popped and every child ended, and its size follows the display.
TEST(SupportModal, EveryPageDrawsABalancedFrame) {
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1000, 700);
    io.DeltaTime = 1.0f / 60.0f;
    // Without a file name ImGui neither loads nor saves window settings, so the sizes checked
    // below don't depend on an earlier run.
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int tw = 0, th = 0;
    // Builds the font atlas, which a renderer would normally do; ImGui needs it before the first
    // NewFrame.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &tw, &th);
    SfxEngine sfx;
    sfx.list_capture_devices = [] { return std::vector<AudioInputDeviceInfo>{{"USB Mic", false}, {"Built-in", true}}; };
    SupportUiState s;
    s.token_path = smt_token_path("draw");
    const SupportCaller c{"", "world-1", kSessionTicket, "Ann"};
    s.capture_devices = sfx.refresh_capture_devices();
    const auto frame = [&](bool& open) {
        ImGui::NewFrame();
        support::draw_support_modal(io.DisplaySize.x, io.DisplaySize.y, s, open, c, 1.0, &sfx);
        // The library's own checks may be compiled out: count what is left.
        EXPECT_EQ(ctx->ColorStack.Size, 0);
        EXPECT_EQ(ctx->StyleVarStack.Size, 0);
        EXPECT_EQ(ctx->CurrentWindowStack.Size, 1) << "only the implicit window: every child ended";
        ImGui::Render();
    };
    bool open = true;
    frame(open);  // compose page
    s.recording = true;
    s.voice_samples.assign(800, 0.1f);
    s.voice_level = 0.5f;
    frame(open);
    s.recording = false;
    s.voice_wav.assign(10, 1);
    s.screenshot_png.assign(10, 1);
    s.diagnostics_captured = true;
    frame(open);
    s.show_submitted = true;
    s.last_case_number = "C-1";
    frame(open);
    s.tab = support::kSupportTabMyRequests;
    frame(open);  // no rows
    s.rows = {smt_row("s1", "t2"), smt_row("s2", "")};
    s.selected_submission_id = "s1";
    // A request for one frame only: drawing the list must clear it, or the list would jump back to
    // the selection each time.
    s.scroll_to_selected = true;
    s.detail.loaded = true;
    s.detail.submission_id = "s1";
    // One message in each direction, so the timeline draws both kinds.
    s.detail.timeline = {{"m1", "outbound", "We are on it", "t2"}, {"m2", "inbound", "Thanks", "t3"}};
    frame(open);
    EXPECT_FALSE(s.scroll_to_selected) << "the list scrolled to the selection";
    // With a double "##" the id covers the whole string, so the lookup needs the full name and not
    // just the visible title.
    ImGuiWindow* win = ImGui::FindWindowByName("Support##tw_support_modal");
    ASSERT_NE(win, nullptr);
    // 52% of 1000 and 70% of 700, the same figures as in the size test.
    EXPECT_FLOAT_EQ(win->Size.x, 520.0f);
    EXPECT_FLOAT_EQ(win->Size.y, 490.0f);
    EXPECT_TRUE(open);
    bool closed = false;
    // The stacks are checked for this frame too, so the early way out must also leave them
    // balanced.
    frame(closed);  // nothing drawn while closed
    ImGui::DestroyContext(ctx);
    // Without a backend address any call would have landed in the queue, so an empty queue covers
    // all the frames above.
    EXPECT_TRUE(smt_take_calls(s).empty()) << "drawing alone starts no call";
}

}  // namespace
}  // namespace tw
