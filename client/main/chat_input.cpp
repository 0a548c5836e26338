/*
 * Moves the chat line between typing and sending, working on the state in g_app. Gaining focus
 * drops the held controls, so that keys pressed before typing do not keep acting. Submitting takes
 * the line out of its buffer and gives up focus before parsing, so every outcome leaves the input
 * closed: an error notice, a rattle emote or a chat message. A callout is only stored here as a
 * request and nothing is sent.
 */
#include "client/main/chat_input.h"

#include "client/input/chat_commands.h"
#include "client/input/chat_line.h"
#include "client/main/client_app.h"
#include "client/main/command_line.h"
#include "client/main/input_routing.h"
#include "client/world/world_requests.h"

namespace tw {

void set_chat_focus(bool focus, const char* prefill) {
    ClientApp& a = g_app;
    a.chat_focused = focus;
    a.last_chat_activity = a.client_clock;
    if (!focus) {
        a.chat_history_cursor = -1;
        return;
    }
    a.held_input.clear();
    a.push_to_talk_held = false;
    a.pad_bridge.crouch_latch = false;
    a.pad_back_held = false;
    a.sprint_held = false;
    a.alt_held = false;
    sync_held_controls_from_keymap(a);
    // A null prefill leaves the text already in the line untouched.
    if (prefill != nullptr) copy_cut(a.chat_line, sizeof a.chat_line, prefill);
}

void submit_chat_input() {
    ClientApp& a = g_app;
    // 1.
    const std::string line = a.chat_line;
    a.chat_line[0] = '\0';
    a.chat_focused = false;
    a.last_chat_activity = a.client_clock;
    a.chat_history_cursor = -1;
    // 2.
    if (!a.tome_open && !a.alt_held && a.session.connected) set_mouse_lock(true);
    // 3-4.
    if (line.empty()) return;
    // Stored before parsing, so a mistyped command can be recalled too. One entry is added per
    // submission, so removing one is enough to hold the cap.
    a.chat_history.push_back(line);
    if (a.chat_history.size() > kChatHistoryCap) a.chat_history.erase(a.chat_history.begin());
    // 5-7.
    ChatSendMsg msg;
    bool rattle = false;
    std::string error;
    if (!input::parse_chat_slash_input(line, a.chat_channel, a.chat_log.last_whisper_sender, msg, rattle, &error)) {
        if (!error.empty()) push_local_notice(a.chat_log, error, a.client_clock);
        return;
    }
    if (rattle) {
        send_rattle_emote(a.session, a.hud_centre.rattle_mode, static_cast<RattleEmoteKind>(input::kChatRattleEmote));
        return;
    }
    // Reached only by a parsed chat message; errors and rattles leave the current channel as it
    // was.
    if (input::chat_channel_is_sticky(msg.channel)) a.chat_channel = msg.channel;
    send_message(a.session, serialize_chat_send(msg), true);
}

void trigger_tactical_callout(ClientApp& a, uint8_t kind) {
    a.requests.callout = kind;
    // Cleared first so that no earlier target lingers; without a valid prediction and a held
    // snapshot, a focus callout keeps target 0.
    a.requests.callout_target = 0;
    const ClientSession& s = a.session;
    if (kind == input::kCalloutFocusTarget && s.pred.valid && s.current.held)
        a.requests.callout_target = input::tactical_callout_target(s.current.snapshot, s.pred.state, s.player_id);
    a.hud_centre.callout_mode = false;
}

}  // namespace tw
