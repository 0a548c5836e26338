#pragma once
// The chat line's focus and submission: a submitted line is parsed for
// slash commands and sent as a chat message (or shown as a local error
// line), and the tactical callout request.
#include "client/input/held_input.h"
#include "shared/protocol/social_messages.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tw {

// What the chat line's focus and sending read and write: the line, its
// history and sticky channel, the held controls focus lets go of, and the
// shell's mouse lock, key map sync, chat log and sends.
struct ChatInputRefs {
    bool& chat_focused;
    double& last_chat_activity;
    int& chat_history_cursor;
    char* chat_line;
    size_t chat_line_bytes;
    std::vector<std::string>& chat_history;
    ChatChannel& chat_channel;
    const std::string& last_whisper_sender;
    input::HeldInputState& held_input;
    bool& push_to_talk_held;
    bool& crouch_latch;
    bool& pad_back_held;
    bool& sprint_held;
    bool& alt_held;
    double client_clock = 0.0;
    bool tome_open = false;
    bool connected = false;
    std::function<void()> sync_held_controls_from_keymap;
    std::function<void(bool lock)> set_mouse_lock;
    std::function<void(const std::string& text)> push_local_notice;
    std::function<void()> send_rattle_emote;
    std::function<void(const ChatSendMsg& msg)> send_chat;
};

// What a tactical callout writes: the next input's callout request and the
// callout wheel's mode. focus_target names the enemy in front (0 none).
struct CalloutRefs {
    uint8_t& callout;
    uint64_t& callout_target;
    bool& callout_mode;
    std::function<uint64_t()> focus_target;
};

// Gives the chat line focus (releasing held input, writing the prefill cut
// to 239 bytes) or takes it away (clearing the history cursor); stamps the
// chat activity.
void set_chat_focus(const ChatInputRefs& a, bool focus, const char* prefill);
// Sends the current line (see chat_commands.h) and clears it.
void submit_chat_input(const ChatInputRefs& a);
// Stores a callout request for the next input (a focus callout names the
// enemy in front) and leaves callout mode.
void trigger_tactical_callout(const CalloutRefs& a, uint8_t kind);

}  // namespace tw
