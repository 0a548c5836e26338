// The support window: the "New Report" tab (category, voice note with its
// level meter, description, screenshot choice, Send, and the confirmation
// page after a report is accepted) and the "My Requests" tab (the player's
// requests, the selected request's messages and the follow-up reply row).
// All network work starts through the desk's triggers (support_desk.h).
//
// The window keeps nothing of its own across frames beyond Dear ImGui's
// widget state: what it shows and what its buttons do are the functions
// below over the desk state, so they can be checked without drawing. The
// drawing itself needs an ImGui frame and runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/windows/support_desk.h"
#include "client/platform/imgui_compat.h"

namespace tw {
struct SfxEngine;
}

namespace tw::support {

inline constexpr int32_t kSupportTabNewReport = 0;
inline constexpr int32_t kSupportTabMyRequests = 1;

// The window's size: a share of the display, clamped.
inline constexpr float kSupportModalWidthShare = 0.52f, kSupportModalHeightShare = 0.70f;
inline constexpr float kSupportModalMinWidth = 360.0f, kSupportModalMaxWidth = 580.0f;
inline constexpr float kSupportModalMinHeight = 380.0f, kSupportModalMaxHeight = 560.0f;

// The level meter: ten bars, bar i lit from a level of 0.092 (i + 1).
inline constexpr int kSupportMeterBars = 10;
inline constexpr float kSupportMeterStep = 0.092f;

inline constexpr const char* kSupportListening = "Listening... click Stop to preview text, or Send right away.";
inline constexpr const char* kSupportSystemDefaultMic = "System Default";
inline constexpr const char* kSupportCategoryFeature = "feature_request";

struct SupportModalSize {
    float width = 0.0f, height = 0.0f;
};

// What the timeline box of My Requests shows.
enum class SupportTimelineView : uint8_t {
    Loading = 0,  // "Loading messages..."
    Detail = 1,   // the selected request's messages
    Prompt = 2,   // "Select a request above to view replies."
};

SupportModalSize support_modal_size(float display_width, float display_height);
// The second tab's label: the unread count when some are unread, else the
// row count when there are rows, else the bare name.
std::string support_requests_tab_label(const SupportUiState& s);
// A row carries the unread mark when support wrote last and the player has
// not seen that stamp (a "waiting_on_you" status alone marks no row).
bool support_row_marked_unread(const SupportUiState& s, const SupportSubmissionRow& row);
// "* C-7 [Bug] Subject — Received###sub_<id>"; backend texts cannot add an
// ImGui id of their own.
std::string support_row_label(const SupportUiState& s, const SupportSubmissionRow& row);
bool support_status_line_shown(const SupportUiState& s);
SupportTimelineView support_timeline_view(const SupportUiState& s);
// Seconds shown on the Stop Talking button: the samples recorded so far.
float support_recorded_seconds(const SupportUiState& s);
// Meter bar i (0-9) at a level, and its colour (lit: green, amber, red).
bool support_meter_bar_lit(float level, int bar);
ImU32 support_meter_bar_colour(float level, int bar);
// The microphone combo's closed label and its first item.
std::string support_mic_combo_label(const std::vector<AudioInputDeviceInfo>& devices, int chosen_index,
                                    const std::string& active_device_name);
std::string support_mic_default_item(const std::vector<AudioInputDeviceInfo>& devices);

// ---- What the window's controls do ----

// A tab button: My Requests refreshes the list and reloads the selected
// request; New Report leaves the confirmation page.
void select_support_tab(SupportUiState& s, const SupportCaller& c, int32_t tab, double now);
// "Refresh" on an empty list: a guest session when needed, then the list.
void refresh_support_requests(SupportUiState& s, const SupportCaller& c, double now);
// "View Ticket" on the confirmation page.
void view_submitted_ticket(SupportUiState& s, const SupportCaller& c, double now);
// The recorded clip's button: "Stop" while its preview plays, else "Play".
const char* support_preview_button_label(bool playing);
// That button: stops the preview that plays, else plays the recorded samples.
void toggle_support_voice_preview(const SupportUiState& s, SfxEngine& sfx);
// "Send": the preview stops and the report goes.
void send_support_report(SupportUiState& s, const SupportCaller& c, SfxEngine* sfx);
// "Tap to Talk" / "Re-record Voice": the preview stops and a fresh note
// records; the microphones are listed first when none are known yet
// (nothing of the engine's without one).
void start_support_voice_note(SupportUiState& s, SfxEngine* sfx);
// "Stop Talking": the note becomes its WAV and goes for transcription.
void stop_support_voice_note(SupportUiState& s, const SupportCaller& c);
// "Clear" beside a recorded clip: the preview stops, the clip goes.
void clear_support_voice_note(SupportUiState& s, SfxEngine* sfx);
// Closing through the window (its close button or Keep Playing): the
// preview stops, a note still recording is kept as its WAV but not
// transcribed; `open` clears.
void close_support_window(SupportUiState& s, bool& open, SfxEngine* sfx);

// Draws the window for one frame while `open` is set; closing through the
// window clears `open`. `sfx` may be null: no device list or device name.
void draw_support_modal(float display_width, float display_height, SupportUiState& s, bool& open,
                        const SupportCaller& c, double now, SfxEngine* sfx);
// The ant on the HUD's support button; nothing without a draw list or for
// a size of 1 or less.
void draw_support_ant_icon(ImDrawList* draw_list, ImVec2 centre, float size, ImU32 body_colour, ImU32 leg_colour);

}  // namespace tw::support
