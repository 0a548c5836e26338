/*
 * Moves the chat line in and out of focus, submits it and records callout requests, working on the
 * shell's state through references. Submitting takes the line, clears it, stores it in the history
 * and then parses it, so a mistyped command can still be recalled.
 */
#include "client/input/chat_input.h"

#include "client/input/chat_commands.h"
#include "client/input/chat_line.h"
#include "client/platform/text_buffer.h"

namespace tw {

void set_chat_focus(const ChatInputRefs& a, bool focus, const char* prefill) {
    a.chat_focused = focus;
    a.last_chat_activity = a.client_clock;
    if (!focus) {
        a.chat_history_cursor = -1;
        return;
    }
    // Typing must not leave a control held down, so the held state and its flags are dropped
    // before the key map sync runs.
    a.held_input.clear();
    a.push_to_talk_held = false;
    a.crouch_latch = false;
    a.pad_back_held = false;
    a.sprint_held = false;
    a.alt_held = false;
    a.sync_held_controls_from_keymap();
    if (prefill != nullptr) copy_cut(a.chat_line, a.chat_line_bytes, prefill);
}

void submit_chat_input(const ChatInputRefs& a) {
    // 1.
    const std::string line = a.chat_line;
    a.chat_line[0] = '\0';
    a.chat_focused = false;
    a.last_chat_activity = a.client_clock;
    a.chat_history_cursor = -1;
    // 2.
    if (!a.tome_open && !a.alt_held && a.connected) a.set_mouse_lock(true);
    // 3-4.
    if (line.empty()) return;
    a.chat_history.push_back(line);
    if (a.chat_history.size() > kChatHistoryCap) a.chat_history.erase(a.chat_history.begin());
    // 5-7.
    ChatSendMsg msg;
    bool rattle = false;
    std::string error;
    if (!input::parse_chat_slash_input(line, a.chat_channel, a.last_whisper_sender, msg, rattle, &error)) {
        // A channel word without text has no error and ends silently.
        if (!error.empty()) a.push_local_notice(error);
        return;
    }
    if (rattle) {
        a.send_rattle_emote();
        return;
    }
    // A whisper, roll or pet line leaves the channel for later plain text as it was.
    if (input::chat_channel_is_sticky(msg.channel)) a.chat_channel = msg.channel;
    a.send_chat(msg);
}

void trigger_tactical_callout(const CalloutRefs& a, uint8_t kind) {
    a.callout = kind;
    // Cleared first so that another kind of callout does not carry an old target.
    a.callout_target = 0;
    if (kind == input::kCalloutFocusTarget) a.callout_target = a.focus_target();
    a.callout_mode = false;
}

}  // namespace tw
