#pragma once
// The social rows of the HUD over the application's pieces: the chat window
// over the two logs, the player context popup with the report dialog, and
// the command tome's SOCIAL tab. What they ask goes to the server at once;
// the chat's requests land in the application for the tooltip and the popup
// later in the frame.
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>

#include "client/session/chat_log.h"

namespace tw {

struct ClientSession;
namespace hud {
struct HudFrame;
}
namespace input {
struct Keymap;
}

// What the chat window reads and keeps of the application.
struct ChatRowRefs {
    const std::deque<ChatLineEntry>& general;
    const std::deque<ChatLineEntry>& combat;  // the forensic lines
    int& tab;                                 // chat::ChatTab
    bool& world_joined;
    double& last_activity;
    // The popup's and the tooltip's requests.
    uint64_t& context_target_player_id;
    std::string& context_target_name;
    bool& context_popup_request;
    bool& item_tooltip_open;
    uint16_t& item_tooltip_def_id;
    uint16_t& item_tooltip_seed;
    const char* input_text = "";  // the chat line
    uint8_t input_channel = 0;
    bool focused = false;
    bool alt_held = false;  // Alt frees the cursor over the chat while the game keeps its lock
    bool tome_open = false, vr_stereo = false, touch_preview = false;
};

// Row 13: the chat window.
void draw_chat_row(const ChatRowRefs& r, const hud::HudFrame& f);

// What the popup, the report dialog and the SOCIAL tab read and change of
// the application, and the shell's steps they take: the chat line's focus
// and the tome's closing.
struct SocialRefs {
    ClientSession& session;
    const input::Keymap& keymap;
    std::set<std::string>& muted_names;
    uint64_t& context_target_player_id;
    std::string& context_target_name;
    bool& context_popup_request;
    bool& report_window_open;
    char* report_reason;  // kReportReasonBytes, kept between reports
    int& merc_role;       // the tab's chosen companion role
    bool& quest_log_open;
    std::function<void(bool focus, const char* prefill)> set_chat_focus;
    std::function<void()> close_tome;  // without capturing the pointer again
};

// The player context popup and the report dialog.
void draw_player_popup_row(const SocialRefs& r, const hud::HudFrame& f);
// The command tome's SOCIAL tab body over the latest snapshot.
void draw_social_tab_for_app(const SocialRefs& r);

}  // namespace tw
