#pragma once
// The player context popup a clicked sender name opens (whisper, crew
// invite, trade request, ignore, report) and the report dialog that sends a
// player report; the server attaches the reported player's recent chat.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "client/hud/hud_frame.h"
#include "shared/protocol/social_messages.h"

namespace tw::social {

inline constexpr size_t kReportReasonBytes = 160;
inline constexpr const char* kDefaultReportReason = "Abusive chat";
inline constexpr float kReportWidth_px = 400.0f;

// "/w <name> ", the chat input's text for a whisper.
std::string whisper_prefill(const std::string& name);
// The reason a report carries: the typed one, or "Abusive chat" for none.
std::string report_reason(const char* typed);

// What the popup and the dialog read and change in the application object.
struct PopupState {
    uint64_t target_id = 0;
    const std::string* target_name = nullptr;
    uint64_t own_player_id = 0;
    bool* open_request = nullptr;          // raised by the chat window; consumed here
    std::set<std::string>* ignored = nullptr;
    bool* report_open = nullptr;
    char* reason = nullptr;                // kReportReasonBytes, kept between reports
};

// What a click asks of the shell.
struct PopupRequests {
    bool whisper = false;
    std::string whisper_text;
    bool crew_invite = false;
    bool trade_invite = false;
    uint64_t trade_partner = 0;
    bool report = false;
    PlayerReportMsg report_msg;
};

void draw_player_context_popup(PopupState& st, PopupRequests& out);
// The dialog; a report is asked for only when welcomed, and the dialog closes either way.
void draw_report_dialog(const hud::HudFrame& f, bool welcomed, PopupState& st, PopupRequests& out);

}  // namespace tw::social
