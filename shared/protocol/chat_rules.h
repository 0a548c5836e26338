#pragma once
// Rules around the social messages that both programs share: the chat
// input's slash commands, the "/roll" die size on either side, crew join-code
// cleaning and invite-code letters, the report reason default, speech-bubble
// time and the ignore list.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/protocol/social_messages.h"

namespace tw {

constexpr size_t kChatLogLines = 160;             // the client's chat log keeps its last 160 lines
constexpr uint16_t kChatRollSidesMax = 10000;
constexpr uint16_t kChatRollSidesMin = 2;         // server side
constexpr const char* kUnknownSlashHelp = ". Try /s /y /p /g /1 /2 /4 /w /roll /rattle /cat.";

// What the chat input remembers between lines.
struct ChatInputState {
    ChatChannel default_channel = ChatChannel::Say;  // never Whisper, Roll or Familiar
    std::string last_whisperer;                       // target of "/r"
};

enum class ChatInputAction : uint8_t {
    Nothing = 0,  // empty line, or a command without text
    SendChat,     // `chat` is ready to send
    SendEmote,    // "/rattle": `emote` is ready to send
    Error,        // `error` is the line the chat log shows
};

struct ChatInputOutcome {
    ChatInputAction action = ChatInputAction::Nothing;
    ChatSendMsg chat{};
    EmoteWheelMsg emote{};
    std::string error;
};

// Turns one typed line into what the client sends. The command word after
// "/" is compared case-insensitively; a line without a command goes to the
// default channel. A sent line's channel becomes the default unless it is
// Whisper, Roll or Familiar.
ChatInputOutcome parse_chat_input(std::string_view line, ChatInputState& state);

// Remembers the sender of a received whisper (not our own echo) for "/r".
void note_received_relay(const ChatRelayMsg& relay, ChatInputState& state);

// The die size typed after "/roll": its leading digits capped at 10000; none
// or 0 gives 100.
uint16_t parse_roll_sides(std::string_view after_command);
// The server's reading of a sent die size: 0 is 100, the rest clamped to 2..10000.
uint16_t server_roll_sides(uint16_t sent);

// Seconds a speech bubble stays: 3 + 0.045 per text byte, within 3.2..7.5.
float chat_bubble_seconds(size_t text_len);
// False when the sender's name is on the ignore list, unless the line is a system line.
bool chat_relay_visible(const ChatRelayMsg& relay, const std::vector<std::string>& ignored_names);

// Crew invite codes: six letters from this alphabet (no I, O, 0 or 1).
constexpr std::string_view kCrewCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr size_t kCrewCodeLength = 6;
// One code from six random draws (the server draws from the system random
// device); each draw picks alphabet[draw % 32].
std::string crew_invite_code_from_draws(const std::array<uint32_t, kCrewCodeLength>& draws);
// A typed join code: every character that is not an ASCII letter or digit is
// removed and the rest upper-cased; accepted only when exactly six remain.
bool clean_crew_join_code(std::string_view typed, std::string& out);
// "Crew Code Active: <code> (?crew=<code>)".
std::string crew_code_banner(std::string_view code);

constexpr const char* kReportDefaultReason = "Abusive chat";
constexpr const char* kReportDefaultCategory = "chat_conduct";
// The reason the client sends: the typed words, or "Abusive chat" for none.
std::string report_reason_or_default(std::string_view typed);

}  // namespace tw
