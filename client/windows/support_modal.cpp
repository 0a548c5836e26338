// The support window (see support_modal.h).
#include "client/windows/support_modal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "client/audio/sound_engine.h"
#include "shared/base/ids.h"

namespace tw::support {
namespace {

// Window frame.
const ImVec4 kSmWindowBg{0.039f, 0.039f, 0.055f, 0.97f};
const ImVec4 kSmBorder{0.882f, 0.176f, 0.224f, 0.75f};
constexpr float kSmRounding = 7.0f;
const ImVec2 kSmPadding{14.0f, 12.0f};
// Buttons: the strong red, the dark one and the chosen-category maroon.
const ImVec4 kSmRed{0.882f, 0.176f, 0.224f, 1.0f};
const ImVec4 kSmRedHover{0.949f, 0.267f, 0.314f, 1.0f};
const ImVec4 kSmIdle{0.086f, 0.086f, 0.114f, 0.98f};
const ImVec4 kSmIdleHover{0.165f, 0.169f, 0.22f, 1.0f};
const ImVec4 kSmIdleBorder{0.165f, 0.169f, 0.212f, 1.0f};
const ImVec4 kSmChosen{0.58f, 0.11f, 0.149f, 0.95f};
const ImVec4 kSmChosenBorder{1.0f, 0.478f, 0.51f, 1.0f};
const ImVec4 kSmDark{0.118f, 0.122f, 0.161f, 0.98f};
const ImVec4 kSmRecording{0.82f, 0.16f, 0.22f, 1.0f};
const ImVec4 kSmRecordingHover{0.92f, 0.24f, 0.3f, 1.0f};
// Texts.
const ImVec4 kSmErrorText{1.0f, 0.45f, 0.45f, 1.0f};
const ImVec4 kSmOkText{0.42f, 0.92f, 0.65f, 1.0f};
const ImVec4 kSmSubmittedText{0.45f, 0.92f, 0.68f, 1.0f};
const ImVec4 kSmSupportLabel{0.45f, 0.9f, 0.68f, 1.0f};
const ImVec4 kSmPlayerLabel{0.72f, 0.76f, 0.84f, 1.0f};
const ImVec4 kSmClipText{0.52f, 0.9f, 0.68f, 1.0f};
// Sizes.
constexpr float kSmTabGap = 8.0f, kSmTabHeight = 36.0f;
constexpr float kSmListHeight = 112.0f;
// Vertical space left below the timeline for the reply row, whose button is 34 high; the minimum
// keeps the timeline usable when the window is short.
constexpr float kSmTimelineReserve = 52.0f, kSmTimelineMin = 80.0f;
constexpr float kSmReplyButtonWidth = 96.0f, kSmReplyButtonHeight = 34.0f, kSmGap = 8.0f;
constexpr float kSmRefreshWidth = 120.0f, kSmRefreshHeight = 34.0f;
constexpr float kSmSubmittedScale = 1.22f;
constexpr float kSmWideGap = 10.0f, kSmWideHeight = 46.0f;
constexpr float kSmCategoryWidth = 136.0f, kSmCategoryHeight = 34.0f;
constexpr float kSmStopWidth = 210.0f, kSmTalkWidth = 154.0f, kSmTalkHeight = 38.0f;
constexpr float kSmMeterWidth = 96.0f, kSmMeterHeight = 36.0f, kSmDeviceGap = 6.0f;
constexpr float kSmMicComboMax = 300.0f;
// The reserve is the room kept under the text box for the screenshot and diagnostics line and the
// 44 high Send button.
constexpr float kSmDescriptionReserve = 92.0f, kSmDescriptionMin = 105.0f;
constexpr float kSmSendHeight = 44.0f;
constexpr float kSmScrollShare = 0.25f;  // the selected row sits a quarter down the list
// The level meter's bars.
constexpr float kSmMeterBase = 32.0f, kSmMeterPitch = 9.0f, kSmMeterBarWidth = 6.0f;
constexpr float kSmMeterBarMin = 8.0f, kSmMeterBarGrowth = 2.4f, kSmMeterRounding = 1.5f;
// Highest bar index of each colour: bars 0 to 5 are green, 6 and 7 amber, and those after them
// red.
constexpr int kSmMeterLastGreen = 5, kSmMeterLastAmber = 7;
// Samples per second of the voice note; it has to match the 8 kHz mono rate of voice_samples, or
// the shown recording time would be wrong.
constexpr float kSmVoiceRate = 8000.0f;

// Texts from the backend never carry an ImGui id ("##") into a label.
std::string sm_label_text(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Looks at the last character already written, so a run of any length is split: "a##b"
        // becomes "a# #b" and "###" becomes "# # #". A single '#' passes unchanged.
        if (ch == '#' && !out.empty() && out.back() == '#') out.push_back(' ');
        out.push_back(ch);
    }
    return out;
}

// Leaves three colours on ImGui's style stack; the caller has to pop kSmButtonColours entries once
// its button is drawn.
void sm_push_button_colours(const ImVec4& base, const ImVec4& hovered) {
    ImGui::PushStyleColor(ImGuiCol_Button, base);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, hovered);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, hovered);
}

// Must equal the number of pushes in sm_push_button_colours, otherwise the style stack ends up
// unbalanced and colours leak into later widgets.
constexpr int kSmButtonColours = 3;

// The click is returned after the pop, so whatever the caller does in response runs with the style
// stack already restored.
bool sm_coloured_button(const char* label, ImVec2 size, const ImVec4& base, const ImVec4& hovered) {
    sm_push_button_colours(base, hovered);
    const bool clicked = ImGui::Button(label, size);
    ImGui::PopStyleColor(kSmButtonColours);
    return clicked;
}

void sm_draw_tabs(SupportUiState& s, const SupportCaller& c, double now) {
    // Two equal buttons share the row after the gap is taken out: 400 available gives (400 - 8) *
    // 0.5 = 196 each.
    const float width = (ImGui::GetContentRegionAvail().x - kSmTabGap) * 0.5f;
    // Read once before either button, so a click on the first one cannot change the colours of the
    // second within the same frame; the new highlight shows on the next frame.
    const bool report = s.tab == kSupportTabNewReport;
    if (sm_coloured_button("New Report###support_tab_report", ImVec2(width, kSmTabHeight), report ? kSmRed : kSmIdle,
                           report ? kSmRedHover : kSmIdleHover)) {
        select_support_tab(s, c, kSupportTabNewReport, now);
    }
    ImGui::SameLine(0.0f, kSmTabGap);
    const std::string label = support_requests_tab_label(s);
    if (sm_coloured_button(label.c_str(), ImVec2(width, kSmTabHeight), report ? kSmIdle : kSmRed,
                           report ? kSmIdleHover : kSmRedHover)) {
        select_support_tab(s, c, kSupportTabMyRequests, now);
    }
}

void sm_draw_request_list(SupportUiState& s, const SupportCaller& c) {
    ImGui::BeginChild("##support_req_list", ImVec2(-1.0f, kSmListHeight), true);
    // Holds a copy of the clicked row's id, since the load runs after the loop has finished with
    // its row references. Empty means no click this frame.
    std::string clicked;
    for (const SupportSubmissionRow& row : s.rows) {
        const bool selected = row.submission_id == s.selected_submission_id;
        if (selected) {
            ImGui::PushStyleColor(ImGuiCol_Header, kSmChosen);
            ImGui::PushStyleColor(ImGuiCol_HeaderHovered, kSmRed);
        }
        const std::string label = support_row_label(s, row);
        if (ImGui::Selectable(label.c_str(), selected)) clicked = row.submission_id;
        if (selected) {
            ImGui::PopStyleColor(2);
            // The flag is cleared when the selected row is actually drawn. If that row is not in
            // the list yet, for instance while a refresh is in flight, the request to scroll stays
            // pending until it appears.
            if (s.scroll_to_selected) {
                ImGui::SetScrollHereY(kSmScrollShare);
                s.scroll_to_selected = false;
            }
        }
    }
    ImGui::EndChild();
    // Loading changes the selection and the seen stamps: after the loop.
    if (!clicked.empty()) trigger_support_load_detail(s, c, clicked);
}

void sm_draw_timeline(const SupportUiState& s) {
    // Takes what is left above the reply row: 300 available gives 248, while 100 would give 48 and
    // is raised to 80.
    const float height = std::max(ImGui::GetContentRegionAvail().y - kSmTimelineReserve, kSmTimelineMin);
    ImGui::BeginChild("##support_req_timeline", ImVec2(-1.0f, height), true);
    switch (support_timeline_view(s)) {
        case SupportTimelineView::Loading: ImGui::TextDisabled("Loading messages..."); break;
        case SupportTimelineView::Prompt: ImGui::TextDisabled("Select a request above to view replies."); break;
        case SupportTimelineView::Detail: {
            const SupportSubmissionDetail& d = s.detail;
            ImGui::Text("%s \xC2\xB7 %s", d.case_number.c_str(), friendly_status_label(d.status));
            ImGui::Separator();
            for (const SupportTimelineMsg& m : d.timeline) {
                // Every direction other than "outbound" is shown as the player's own message.
                const bool support = m.direction == "outbound";
                ImGui::TextColored(support ? kSmSupportLabel : kSmPlayerLabel, "%s:", support ? "Support" : "You");
                // The message goes in as an argument and not as the format string, so a percent
                // sign typed by either side is printed as it is.
                ImGui::TextWrapped("%s", m.body.c_str());
                ImGui::Spacing();
            }
            break;
        }
    }
    ImGui::EndChild();
}

void sm_draw_reply_row(SupportUiState& s, const SupportCaller& c) {
    // A reply needs a target request, so the row stays hidden until one is selected.
    if (s.selected_submission_id.empty()) return;
    // The floor of 1 matters because ImGui reads zero as the default width and a negative width as
    // a distance from the right edge. With 400 available the field gets 400 - 96 - 8 = 296.
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - kSmReplyButtonWidth - kSmGap, 1.0f));
    // ImGui edits reply_text in place and keeps a terminating zero inside the given size, so at
    // most 2047 bytes of text fit. With this flag the call returns true when Enter is pressed, not
    // on each edit.
    const bool entered = ImGui::InputTextWithHint("##support_reply_in", "Write a follow-up reply...",
                                                  s.reply_text.data(), s.reply_text.size(),
                                                  ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine(0.0f, kSmGap);
    // Both labels carry the same id after "###", so the button remains one widget when its text
    // changes to "..." during sending.
    const bool clicked = ImGui::Button(s.reply_sending ? "...###support_reply_btn" : "Reply###support_reply_btn",
                                       ImVec2(kSmReplyButtonWidth, kSmReplyButtonHeight));
    // The trigger refuses while a reply is in flight, for an empty text and
    // without a bearer; the text stays until the reply is accepted.
    if (entered || clicked) trigger_support_reply(s, c);
}

void sm_draw_requests_tab(SupportUiState& s, const SupportCaller& c, double now) {
    // With no rows, the timeline and the reply row are left out as well, even if an id is still
    // selected.
    if (s.rows.empty()) {
        ImGui::Spacing();
        ImGui::TextDisabled("No support requests yet.");
        if (ImGui::Button("Refresh###support_refresh_btn", ImVec2(kSmRefreshWidth, kSmRefreshHeight)))
            refresh_support_requests(s, c, now);
        return;
    }
    sm_draw_request_list(s, c);
    sm_draw_timeline(s);
    sm_draw_reply_row(s, c);
}

// keep_open is the flag that draw_support_modal also hands to the title bar's close button, so
// clearing it here closes the window by the same route at the end of the frame.
void sm_draw_submitted_page(SupportUiState& s, const SupportCaller& c, double now, bool& keep_open) {
    ImGui::Spacing();
    ImGui::Spacing();
    // The font scale belongs to the window and lasts until changed, so it is put back to 1 right
    // after the heading.
    ImGui::SetWindowFontScale(kSmSubmittedScale);
    ImGui::TextColored(kSmSubmittedText, "Issue submitted");
    ImGui::SetWindowFontScale(1.0f);
    if (!s.last_case_number.empty()) {
        ImGui::Spacing();
        ImGui::Text("Ticket %s received.", s.last_case_number.c_str());
    }
    ImGui::Spacing();
    ImGui::TextWrapped(
        "We attached your game diagnostics automatically. When we reply, you'll see a badge on the support button "
        "and under My Requests.");
    ImGui::Spacing();
    ImGui::Spacing();
    const ImVec2 size((ImGui::GetContentRegionAvail().x - kSmWideGap) * 0.5f, kSmWideHeight);
    if (sm_coloured_button("Keep Playing###support_keep_playing", size, kSmRed, kSmRedHover)) {
        // Both changes are needed: this one leaves the submitted page, the next one asks for the
        // window to close.
        s.show_submitted = false;
        keep_open = false;
    }
    ImGui::SameLine(0.0f, kSmWideGap);
    if (sm_coloured_button("View Ticket###support_view_ticket", size, kSmDark, kSmIdleHover))
        view_submitted_ticket(s, c, now);
    ImGui::Spacing();
    // Just the page flag changes here; the compose page takes over on the next frame with whatever
    // the draft fields then hold.
    if (ImGui::SmallButton("Submit another report###support_another_btn")) s.show_submitted = false;
}

void sm_category_button(SupportUiState& s, const char* label, SupportIntent intent) {
    // Taken before the button is drawn, so its colours stay consistent if the click changes the
    // intent during this call.
    const bool chosen = s.intent == intent;
    ImGui::PushStyleColor(ImGuiCol_Border, chosen ? kSmChosenBorder : kSmIdleBorder);
    if (sm_coloured_button(label, ImVec2(kSmCategoryWidth, kSmCategoryHeight), chosen ? kSmChosen : kSmIdle,
                           chosen ? kSmRed : kSmIdleHover)) {
        s.intent = intent;
    }
    // Pops the border colour alone; sm_coloured_button has already removed its own three, which
    // were pushed later.
    ImGui::PopStyleColor();
}

void sm_draw_level_meter(float level) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // All bars stand on this common base line and grow upwards from it. Bar 4 starts 36 to the
    // right and is 8 + 2.4 * 4 = 17.6 high, so its top lies 14.4 below the cursor.
    const float base = at.y + kSmMeterBase;
    for (int i = 0; i < kSupportMeterBars; ++i) {
        const float x = at.x + kSmMeterPitch * static_cast<float>(i);
        const float h = kSmMeterBarMin + kSmMeterBarGrowth * static_cast<float>(i);
        dl->AddRectFilled(ImVec2(x, base - h), ImVec2(x + kSmMeterBarWidth, base), support_meter_bar_colour(level, i),
                          kSmMeterRounding);
    }
    // Drawing through the draw list does not move ImGui's cursor. This empty item reserves the
    // meter's area; without it the device name placed by SameLine would land on the bars.
    ImGui::Dummy(ImVec2(kSmMeterWidth, kSmMeterHeight));
}

// Draws one of three states: a running recording with stop button and meter, no clip yet with a
// hint, or a finished clip with its length and the play and clear buttons. A null sfx is accepted;
// it hides the device name and the play button.
void sm_draw_voice_row(SupportUiState& s, const SupportCaller& c, SfxEngine* sfx) {
    if (s.recording) {
        char label[96];
        // The seconds in the text change while the button is held down. The fixed id after "###"
        // keeps press and release on the same widget, so the click is not lost.
        std::snprintf(label, sizeof label, "Stop Talking (%.1fs / 60s)###support_stop_talk",
                      static_cast<double>(support_recorded_seconds(s)));
        if (sm_coloured_button(label, ImVec2(kSmStopWidth, kSmTalkHeight), kSmRecording, kSmRecordingHover))
            stop_support_voice_note(s, c);
        ImGui::SameLine(0.0f, kSmWideGap);
        sm_draw_level_meter(s.voice_level);
        if (sfx != nullptr) {
            const std::string name = sfx->active_capture_device_name();
            if (!name.empty()) {
                ImGui::SameLine(0.0f, kSmDeviceGap);
                ImGui::TextDisabled("%s", name.c_str());
            }
        }
        return;
    }
    const char* talk = s.voice_wav.empty() ? "Tap to Talk###support_start_talk" : "Re-record Voice###support_start_talk";
    if (sm_coloured_button(talk, ImVec2(kSmTalkWidth, kSmTalkHeight), kSmDark, kSmRed))
        start_support_voice_note(s, sfx);
    ImGui::SameLine();
    // Tested again after the button: a click on it has just cleared the old clip, so this same
    // frame already shows the hint instead of the clip's controls.
    if (s.voice_wav.empty()) {
        ImGui::TextDisabled("Speak or type below");
        return;
    }
    ImGui::TextColored(kSmClipText, "Voice clip (%.1fs)", static_cast<double>(s.voice_seconds));
    // Playback uses the raw samples and not the WAV bytes, so the button needs both an engine and
    // samples to play.
    if (sfx != nullptr && !s.voice_samples.empty()) {
        ImGui::SameLine();
        if (ImGui::SmallButton(support_preview_button_label(sfx->is_voice_preview_playing())))
            toggle_support_voice_preview(s, *sfx);
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("Clear###clr_voice")) clear_support_voice_note(s, sfx);
}

void sm_draw_mic_row(SupportUiState& s, SfxEngine* sfx) {
    if (sfx == nullptr || s.capture_devices.empty()) return;
    const std::vector<AudioInputDeviceInfo>& devices = s.capture_devices;
    const std::string closed =
        support_mic_combo_label(devices, sfx->capture_device_index, sfx->active_capture_device_name());
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("Mic:");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::min(ImGui::GetContentRegionAvail().x, kSmMicComboMax));
    // BeginCombo returns false while the list is closed, and EndCombo may be called only after it
    // returned true, hence the early return.
    if (!ImGui::BeginCombo("##support_mic_combo", closed.c_str())) return;
    // Starts at the current device, so a frame without a pick leaves it equal and
    // select_capture_device is not called. A pick is applied after EndCombo, once the whole list
    // is drawn.
    int choose = sfx->capture_device_index;
    const std::string first = support_mic_default_item(devices);
    // Any negative index means the system default microphone; picking this entry stores -1.
    if (ImGui::Selectable(first.c_str(), sfx->capture_device_index < 0)) choose = -1;
    char label[320];
    for (size_t i = 0; i < devices.size(); ++i) {
        // The index in the id keeps two microphones with the same name apart.
        std::snprintf(label, sizeof label, "%s###mic_opt_%zu", sm_label_text(devices[i].name).c_str(), i);
        if (ImGui::Selectable(label, sfx->capture_device_index == static_cast<int>(i))) choose = static_cast<int>(i);
    }
    ImGui::EndCombo();
    if (choose != sfx->capture_device_index) sfx->select_capture_device(choose);
}

void sm_draw_compose_page(SupportUiState& s, const SupportCaller& c, SfxEngine* sfx) {
    // 1. Category.
    ImGui::TextDisabled("Type:");
    sm_category_button(s, "Bug", SupportIntent::Bug);
    ImGui::SameLine(0.0f, kSmGap);
    sm_category_button(s, "Suggestion", SupportIntent::FeatureRequest);
    // 2-3. The voice note; 4. the microphone.
    sm_draw_voice_row(s, c, sfx);
    sm_draw_mic_row(s, sfx);
    // 5. Description.
    const float height = std::max(ImGui::GetContentRegionAvail().y - kSmDescriptionReserve, kSmDescriptionMin);
    // The player types straight into the draft buffer, whose 4096 bytes include the terminating
    // zero.
    ImGui::InputTextMultiline("##support_desc", s.description.data(), s.description.size(), ImVec2(-1.0f, height));
    // 6-7. Screenshot choice and where the diagnostics place the player.
    if (!s.screenshot_png.empty()) {
        char label[96];
        std::snprintf(label, sizeof label, "Include frame screenshot (%dx%d)###support_inc_ss",
                      static_cast<int>(s.screenshot_width), static_cast<int>(s.screenshot_height));
        // The image size is part of the visible text; the fixed id keeps the checkbox the same
        // widget if another screenshot has other dimensions. The tick is written directly into the
        // draft.
        ImGui::Checkbox(label, &s.include_screenshot);
    } else {
        ImGui::TextDisabled("Diagnostics attached automatically");
    }
    if (s.diagnostics_captured) {
        const SupportDiagnosticSnapshot& d = s.diagnostics;
        // Continues on the line of the checkbox or of the text that stands in for it, whichever
        // was drawn above.
        ImGui::SameLine();
        ImGui::TextDisabled(" \xC2\xB7 %s (%.0f, %.0f, %.0f)", arena_name(d.arena), static_cast<double>(d.pos.x),
                            static_cast<double>(d.pos.y), static_cast<double>(d.pos.z));
    }
    // 8. Send.
    if (sm_coloured_button(s.submitting ? "Sending...###support_send_btn" : "Send###support_send_btn",
                           ImVec2(-1.0f, kSmSendHeight), kSmRed, kSmRedHover) &&
        !s.submitting) {
        // The button is still drawn while a report is in flight, with its "Sending..." text, but
        // the test beside the click drops the press, so one report is not sent twice.
        send_support_report(s, c, sfx);
    }
}

void sm_draw_body(SupportUiState& s, const SupportCaller& c, double now, SfxEngine* sfx, bool& keep_open) {
    sm_draw_tabs(s, c, now);
    ImGui::Spacing();
    if (support_status_line_shown(s))
        ImGui::TextColored(s.status_is_error ? kSmErrorText : kSmOkText, "%s", s.status_text.c_str());
    // The tab is read after sm_draw_tabs, so a click on a tab shows its page in the same frame.
    // The submitted page can appear only on the New Report tab.
    if (s.tab == kSupportTabMyRequests) sm_draw_requests_tab(s, c, now);
    else if (s.show_submitted) sm_draw_submitted_page(s, c, now, keep_open);
    else sm_draw_compose_page(s, c, sfx);
}

ImU32 sm_rgba(int r, int g, int b, int a) { return IM_COL32(r, g, b, a); }

}  // namespace

// Takes a share of the display and clamps it to the allowed range. Non-finite sizes are turned
// into 0 first, because std::clamp would pass a NaN through; they end up at the minimum size.
SupportModalSize support_modal_size(float display_width, float display_height) {
    const float w = std::isfinite(display_width) ? display_width : 0.0f;
    const float h = std::isfinite(display_height) ? display_height : 0.0f;
    return SupportModalSize{std::clamp(w * kSupportModalWidthShare, kSupportModalMinWidth, kSupportModalMaxWidth),
                            std::clamp(h * kSupportModalHeightShare, kSupportModalMinHeight, kSupportModalMaxHeight)};
}

// Unread replies take precedence over the total: 2 unread among 7 rows gives "(2 new)", none
// unread gives "(7)", and an empty list gives no number. The id after "###" is the same in all
// three, so the tab survives a changing count.
std::string support_requests_tab_label(const SupportUiState& s) {
    char text[96];
    if (s.unread_count > 0) {
        std::snprintf(text, sizeof text, "My Requests (%u new)###support_tab_requests", s.unread_count);
    } else if (!s.rows.empty()) {
        std::snprintf(text, sizeof text, "My Requests (%zu)###support_tab_requests", s.rows.size());
    } else {
        return "My Requests###support_tab_requests";
    }
    return text;
}

// A request without a support reply is not unread, and one with a reply but no seen stamp is.
// Otherwise the stamps are compared as text, which follows time only while both share one sortable
// format; equal stamps count as read.
bool support_row_marked_unread(const SupportUiState& s, const SupportSubmissionRow& row) {
    if (row.last_outbound_at.empty()) return false;
    const auto seen = s.seen_stamps.find(row.submission_id);
    return seen == s.seen_stamps.end() || seen->second < row.last_outbound_at;
}

// Builds for example "* 12 [Bug] — Stuck (status)###sub_" followed by the submission id. The star,
// subject and status may change with a refresh, while the id part keeps the row's identity. Any
// category other than the feature one is labelled Bug.
std::string support_row_label(const SupportUiState& s, const SupportSubmissionRow& row) {
    std::string out = support_row_marked_unread(s, row) ? "* " : "";
    out += sm_label_text(row.case_number);
    out += row.category == kSupportCategoryFeature ? " [Idea] \xE2\x80\x94 " : " [Bug] \xE2\x80\x94 ";
    out += sm_label_text(row.subject);
    out += " (";
    out += friendly_status_label(row.status);
    out += ")###sub_";
    out += row.submission_id;
    return out;
}

// Besides an empty text, the one case that hides the line is the submitted page on the New Report
// tab.
bool support_status_line_shown(const SupportUiState& s) {
    return !s.status_text.empty() && (s.tab == kSupportTabMyRequests || !s.show_submitted);
}

// The order matters: a load in flight wins over the detail still held from before. The id
// comparison keeps an older conversation from appearing under a newly selected request.
SupportTimelineView support_timeline_view(const SupportUiState& s) {
    if (s.detail_loading) return SupportTimelineView::Loading;
    if (s.detail.loaded && s.detail.submission_id == s.selected_submission_id) return SupportTimelineView::Detail;
    return SupportTimelineView::Prompt;
}

float support_recorded_seconds(const SupportUiState& s) {
    return static_cast<float>(s.voice_samples.size()) / kSmVoiceRate;
}

// The + 1 means bar 0 needs a full step, so silence lights nothing, and bar 3 needs four steps. A
// NaN or infinite level leaves every bar dark.
bool support_meter_bar_lit(float level, int bar) {
    return std::isfinite(level) && level >= kSupportMeterStep * static_cast<float>(bar + 1);
}

// The colour of a lit bar follows its position, not the level, so a loud signal shows green, amber
// and red side by side.
ImU32 support_meter_bar_colour(float level, int bar) {
    if (!support_meter_bar_lit(level, bar)) return sm_rgba(52, 56, 70, 180);
    if (bar <= kSmMeterLastGreen) return sm_rgba(72, 224, 148, 255);
    if (bar <= kSmMeterLastAmber) return sm_rgba(242, 198, 72, 255);
    return sm_rgba(238, 64, 78, 255);
}

// An index outside the current list, such as 3 with two devices left, is treated like the default
// instead of being used for access. The generic text remains for when no active device name is
// known either.
std::string support_mic_combo_label(const std::vector<AudioInputDeviceInfo>& devices, int chosen_index,
                                    const std::string& active_device_name) {
    if (chosen_index >= 0 && static_cast<size_t>(chosen_index) < devices.size()) return devices[chosen_index].name;
    if (!active_device_name.empty()) return active_device_name + " (Default)";
    return kSupportSystemDefaultMic;
}

// Adds the name of the first device marked as default, in brackets; later ones are ignored, and
// with none marked the plain text is returned.
std::string support_mic_default_item(const std::vector<AudioInputDeviceInfo>& devices) {
    std::string out = kSupportSystemDefaultMic;
    for (const AudioInputDeviceInfo& d : devices) {
        if (!d.is_default) continue;
        out += " (" + sm_label_text(d.name) + ")";
        break;
    }
    return out;
}

// Any value other than the My Requests tab falls back to New Report. Choosing New Report also
// leaves the submitted page, so the tab leads back to the compose form.
void select_support_tab(SupportUiState& s, const SupportCaller& c, int32_t tab, double now) {
    s.tab = tab == kSupportTabMyRequests ? kSupportTabMyRequests : kSupportTabNewReport;
    if (s.tab == kSupportTabNewReport) {
        s.show_submitted = false;
        return;
    }
    trigger_support_list_refresh(s, c, now);
    // The selected conversation is fetched again along with the list, so replies that came in
    // since it was last opened show up.
    if (!s.selected_submission_id.empty()) trigger_support_load_detail(s, c, s.selected_submission_id);
}

// Asks for a guest session before the list, since listing requests depends on having a bearer.
void refresh_support_requests(SupportUiState& s, const SupportCaller& c, double now) {
    ensure_guest_session_if_needed(s, c);
    trigger_support_list_refresh(s, c, now);
}

// Sets the tab directly instead of calling select_support_tab, which would reload the previously
// selected request. Here the new report's id has to become the selection first. Without such an id
// the earlier selection stays.
void view_submitted_ticket(SupportUiState& s, const SupportCaller& c, double now) {
    s.show_submitted = false;
    // Set ahead of the list request because the new row may arrive some frames later;
    // sm_draw_request_list uses the flag up once it draws that row.
    s.scroll_to_selected = true;
    s.tab = kSupportTabMyRequests;
    if (!s.last_submission_id.empty()) {
        s.selected_submission_id = s.last_submission_id;
        trigger_support_load_detail(s, c, s.last_submission_id);
    }
    trigger_support_list_refresh(s, c, now);
}

const char* support_preview_button_label(bool playing) {
    return playing ? "Stop###play_voice_clip" : "Play###play_voice_clip";
}

// Asks the engine for its state on each press instead of keeping a flag here, so a clip that has
// ended by itself starts again with the next press.
void toggle_support_voice_preview(const SupportUiState& s, SfxEngine& sfx) {
    if (sfx.is_voice_preview_playing()) sfx.stop_voice_preview();
    else sfx.play_voice_preview_8khz(s.voice_samples.data(), s.voice_samples.size());
}

void send_support_report(SupportUiState& s, const SupportCaller& c, SfxEngine* sfx) {
    if (sfx != nullptr) sfx->stop_voice_preview();
    trigger_support_submit(s, c);
}

// Begins from an empty note. The recording time is counted from voice_samples, so 16000 samples
// left from an earlier take would make the display start at 2.0 seconds.
void start_support_voice_note(SupportUiState& s, SfxEngine* sfx) {
    if (sfx != nullptr) sfx->stop_voice_preview();
    // Lists the microphones again only if none are known, which gives one plugged in later a
    // chance to appear.
    if (sfx != nullptr && s.capture_devices.empty()) s.capture_devices = sfx->refresh_capture_devices();
    s.voice_samples.clear();
    s.voice_wav.clear();
    s.voice_seconds = 0.0f;
    s.voice_level = 0.0f;
    s.recording = true;
    s.status_text = kSupportListening;
    s.status_is_error = false;
}

// The recording is finalized before the transcribe call is started. That call runs on a request
// thread, so this returns without waiting for the text.
void stop_support_voice_note(SupportUiState& s, const SupportCaller& c) {
    finalize_voice_recording(s);
    trigger_support_transcribe(s, c);
}

void clear_support_voice_note(SupportUiState& s, SfxEngine* sfx) {
    if (sfx != nullptr) sfx->stop_voice_preview();
    s.voice_samples.clear();
    // The empty WAV is what takes sm_draw_voice_row back to its "Tap to Talk" state.
    s.voice_wav.clear();
    s.voice_seconds = 0.0f;
}

// Ends playback and recording so that neither goes on behind a closed window. A note cut off here
// is finalized but not sent for transcription, and the draft itself is not cleared.
void close_support_window(SupportUiState& s, bool& open, SfxEngine* sfx) {
    if (sfx != nullptr) sfx->stop_voice_preview();
    if (s.recording) finalize_voice_recording(s);
    open = false;
}

void draw_support_modal(float display_width, float display_height, SupportUiState& s, bool& open,
                        const SupportCaller& c, double now, SfxEngine* sfx) {
    if (!open) return;
    const SupportModalSize size = support_modal_size(display_width, display_height);
    // The window is centred when it appears and can be dragged afterwards, while its size is set
    // every frame and so follows the display. The 0.5 pivot places the window's middle, not its
    // corner, on the given point.
    ImGui::SetNextWindowPos(ImVec2(display_width * 0.5f, display_height * 0.5f), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(size.width, size.height), ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kSmWindowBg);
    ImGui::PushStyleColor(ImGuiCol_Border, kSmBorder);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, kSmRounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, kSmPadding);
    bool keep_open = true;
    if (ImGui::Begin("Support##tw_support_modal", &keep_open,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        sm_draw_body(s, c, now, sfx, keep_open);
    }
    // End is required even when Begin returned false, and the two pops below match the two style
    // variables and two colours pushed above.
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(2);
    // Runs after End and the pops, so closing happens with ImGui's stacks balanced. Both the title
    // bar's button and Keep Playing arrive here.
    if (!keep_open && open) close_support_window(s, open, sfx);
}

void draw_support_ant_icon(ImDrawList* dl, ImVec2 centre, float size, ImU32 body, ImU32 leg) {
    // Written as a negated comparison so that a NaN size is rejected too.
    if (dl == nullptr || !(size > 1.0f)) return;
    // The shape is laid out in units around the centre, with size 12 giving scale 1; the feelers
    // then reach 10.6 above the centre and the legs 9.4 to each side.
    const float s = size / 12.0f;
    const float cx = centre.x, cy = centre.y;
    // The lower bounds keep strokes visible in small icons: at size 6 the scale is 0.5, and 0.575
    // is raised to 1.0. The circles below have floors for the same reason.
    const float thin = std::max(1.15f * s, 1.0f), thick = std::max(1.25f * s, 1.1f);
    for (const float side : {-1.0f, 1.0f}) {
        // Maps layout units to the screen and mirrors them through side, so a single set of points
        // draws both halves.
        const auto p = [&](float dx, float dy) { return ImVec2(cx + side * dx * s, cy + dy * s); };
        dl->AddLine(p(1.1f, -8.0f), p(3.6f, -9.6f), leg, thick);
        dl->AddLine(p(3.6f, -9.6f), p(5.8f, -10.6f), leg, thin);
        // Front, middle and back legs: two strokes each.
        const float legs[3][6] = {{1.6f, -2.6f, 6.2f, -4.4f, 8.4f, -6.8f},
                                  {1.8f, -1.2f, 7.2f, -0.6f, 9.4f, 1.8f},
                                  {1.5f, 0.2f, 6.4f, 4.4f, 8.8f, 8.6f}};
        // Each row holds three points as x, y pairs; the two strokes share the middle one, which
        // forms the joint.
        for (const auto& l : legs) {
            dl->AddLine(p(l[0], l[1]), p(l[2], l[3]), leg, thick);
            dl->AddLine(p(l[2], l[3]), p(l[4], l[5]), leg, thick);
        }
    }
    // The circles come after the lines so that they cover the inner ends of the legs. The last two
    // overlap and read as one long rear part.
    dl->AddCircleFilled(ImVec2(cx, cy - 6.2f * s), std::max(2.35f * s, 1.8f), body, 14);
    dl->AddCircleFilled(ImVec2(cx, cy - 1.4f * s), std::max(1.95f * s, 1.5f), body, 12);
    dl->AddCircleFilled(ImVec2(cx, cy + 4.1f * s), std::max(2.95f * s, 2.2f), body, 16);
    dl->AddCircleFilled(ImVec2(cx, cy + 6.3f * s), std::max(2.65f * s, 2.0f), body, 16);
}

}  // namespace tw::support
