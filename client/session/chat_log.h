#pragma once
// The chat window's log and the speech bubbles: lines the server relays
// (and the client's own local notices) taken in, with the mute list and
// the last whisper sender that "/r" answers.
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <unordered_map>

#include "shared/protocol/social_messages.h"

namespace tw {

inline constexpr size_t kChatLogCap = 160;

// One line of the chat log (and of the combat forensic log).
struct ChatLineEntry {
    uint8_t channel = 0;            // a ChatChannel value
    bool outgoing_whisper = false;  // a whisper the player sent: shown as "To [name]"
    uint64_t sender_player_id = 0;  // 0: no sender
    std::string sender_name;
    std::string sender_tag;         // crew or guild tag, shown in angle brackets
    std::string text;               // the line itself, item links in it
    double time = 0.0;              // the client clock when the line arrived
    bool has_custom_color = false;  // the colour below replaces the channel's and the line has no prefix
    float custom_color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
inline constexpr float kBubbleBaseS = 3.0f;
inline constexpr float kBubblePerByteS = 0.045f;
inline constexpr float kBubbleMinS = 3.2f;
inline constexpr float kBubbleMaxS = 7.5f;
// Speakers are entity ids the server picks: at most this many bubbles are
// kept, and a new speaker past it replaces the bubble closest to its end.
inline constexpr size_t kSpeechBubbleCap = 64;

struct SpeechBubble {
    std::string text;
    float seconds = 0.0f;
    float duration = 0.0f;
    bool yell = false;
    bool styled = false;  // channel 12
    ChatChannel channel = ChatChannel::Say;
};

struct ChatLog {
    std::deque<ChatLineEntry> lines;
    std::unordered_map<uint64_t, SpeechBubble> bubbles;  // by speaker entity
    std::set<std::string> muted_names;
    std::string last_whisper_sender;
};

// Takes one relayed line: a muted sender's line is dropped (local notices
// never are), an incoming whisper remembers its sender, a bubble line sets
// the speaker's bubble (64 speakers kept), and the line joins the log (160 kept).
void push_chat_relay(ChatLog& log, const ChatRelayMsg& m, double clock);
// A line the client shows to itself (channel 11).
void push_local_notice(ChatLog& log, const std::string& text, double clock);
// Counts the bubbles down and drops the ones that ran out.
void step_speech_bubbles(ChatLog& log, float dt);

}  // namespace tw
