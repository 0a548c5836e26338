/*
 * Typed lines enter through parse_chat_input, which splits off the command word and hands the
 * remaining text to the local send(), the one place that builds a chat message and moves the
 * default channel. ChatInputState links the calls: send() stores the channel later plain lines
 * use, and note_received_relay stores the name a later "/r" answers, so both must be given the
 * same object. The functions after those two keep no state.
 */
#include "shared/protocol/chat_rules.h"

#include <algorithm>

namespace tw {

namespace {

struct SlashWord {
    std::string_view word;
    ChatChannel channel;
};

// Command words that pick a channel; the text is everything after the word.
constexpr SlashWord kSlashWords[] = {
    {"s", ChatChannel::Say},        {"say", ChatChannel::Say},
    {"y", ChatChannel::Yell},       {"yell", ChatChannel::Yell},
    {"p", ChatChannel::Crew},       {"party", ChatChannel::Crew},
    {"crew", ChatChannel::Crew},    {"ra", ChatChannel::Raid},
    {"raid", ChatChannel::Raid},    {"g", ChatChannel::Guild},
    {"guild", ChatChannel::Guild},  {"1", ChatChannel::Isle},
    {"isle", ChatChannel::Isle},    {"2", ChatChannel::Trade},
    {"trade", ChatChannel::Trade},  {"4", ChatChannel::World},
    {"world", ChatChannel::World},  {"cat", ChatChannel::Familiar},
    {"familiar", ChatChannel::Familiar}, {"pet", ChatChannel::Familiar},
    {"parrot", ChatChannel::Familiar},   {"raven", ChatChannel::Familiar},
    {"rat", ChatChannel::Familiar},
};

constexpr std::string_view kWhisperWords[] = {"w", "whisper", "tell"};
constexpr std::string_view kReplyWords[] = {"r", "reply"};

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_spaces(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && is_space(s[i])) ++i;
    return s.substr(i);
}

// Splits off the first word; `rest` starts after the spaces that follow it.
std::string_view first_word(std::string_view s, std::string_view& rest) {
    size_t i = 0;
    while (i < s.size() && !is_space(s[i])) ++i;
    rest = skip_spaces(s.substr(i));
    return s.substr(0, i);
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

template <size_t N>
bool one_of(std::string_view w, const std::string_view (&words)[N]) {
    return std::find(std::begin(words), std::end(words), w) != std::end(words);
}

ChatInputOutcome send(ChatChannel channel, std::string_view text, ChatInputState& state) {
    ChatInputOutcome o;
    // A roll carries no text; its size travels in roll_sides. On every other channel an empty text
    // returns action Nothing before the state is touched, so "/g" alone does not make Guild the
    // default.
    if (text.empty() && channel != ChatChannel::Roll) return o;  // nothing to say
    o.action = ChatInputAction::SendChat;
    o.chat.channel = channel;
    o.chat.text = std::string(text);
    // Without these exceptions a plain line typed after "/w Bob hi" would go out as a whisper with
    // no target.
    if (channel != ChatChannel::Whisper && channel != ChatChannel::Roll &&
        channel != ChatChannel::Familiar) {
        state.default_channel = channel;
    }
    return o;
}

}  // namespace

ChatInputOutcome parse_chat_input(std::string_view line, ChatInputState& state) {
    if (line.empty()) return {};
    if (line.front() != '/') return send(state.default_channel, line, state);

    std::string_view rest;
    // Both views point into line, and send() copies the text it keeps. raw_word holds the typed
    // case for the error text.
    const std::string_view raw_word = first_word(line.substr(1), rest);
    const std::string word = ascii_lower(raw_word);

    if (word == "rattle") {
        ChatInputOutcome o;
        o.action = ChatInputAction::SendEmote;
        o.emote.emote = RattleEmoteKind::JawRattleTaunt;
        return o;
    }
    if (word == "roll") {
        ChatInputOutcome o = send(ChatChannel::Roll, {}, state);
        o.chat.roll_sides = parse_roll_sides(rest);
        return o;
    }
    if (one_of(word, kWhisperWords)) {
        std::string_view text;
        // "/w Bob hi there" gives the target "Bob", in the case typed, and the text "hi there".
        // "/w Bob" alone still fills in the target but leaves the action at Nothing, so callers
        // must go by the action.
        const std::string_view target = first_word(rest, text);
        ChatInputOutcome o = send(ChatChannel::Whisper, text, state);
        o.chat.target_name = std::string(target);
        return o;
    }
    if (one_of(word, kReplyWords)) {
        // With nobody to answer the target stays empty and the server refuses it.
        ChatInputOutcome o = send(ChatChannel::Whisper, rest, state);
        o.chat.target_name = state.last_whisperer;
        return o;
    }
    for (const SlashWord& s : kSlashWords) {
        if (word == s.word) return send(s.channel, rest, state);
    }
    ChatInputOutcome o;
    o.action = ChatInputAction::Error;
    o.error = "Unknown slash command '/" + std::string(raw_word) + "'" + kUnknownSlashHelp;
    return o;
}

void note_received_relay(const ChatRelayMsg& relay, ChatInputState& state) {
    // A whisper without a sender name leaves the previous name in place, so "/r" keeps its last
    // usable target.
    if (relay.channel == ChatChannel::Whisper && (relay.flags & kChatRelayEcho) == 0 &&
        !relay.sender_name.empty()) {
        state.last_whisperer = relay.sender_name;
    }
}

uint16_t parse_roll_sides(std::string_view after_command) {
    const std::string_view s = skip_spaces(after_command);
    uint32_t v = 0;
    size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Capping at each digit keeps v at 10000 or less, so the multiplication cannot overflow
        // however long the number is: "250000" runs 2, 25, 250, 2500, 10000, 10000.
        v = std::min<uint32_t>(v * 10u + static_cast<uint32_t>(s[i] - '0'), kChatRollSidesMax);
    }
    // "d20" has no leading digit, so it gets the default as "0" does. A typed 1 passes here, and
    // server_roll_sides raises it to 2.
    if (i == 0 || v == 0) return kChatDefaultRollSides;
    return static_cast<uint16_t>(v);
}

uint16_t server_roll_sides(uint16_t sent) {
    // Tested before the clamp, which would otherwise turn 0 into 2.
    if (sent == 0) return kChatDefaultRollSides;
    return std::clamp(sent, kChatRollSidesMin, kChatRollSidesMax);
}

float chat_bubble_seconds(size_t text_len) {
    // Four bytes give 3.18 and are raised to 3.2, 20 bytes give 3.9, and from 100 bytes on the
    // limit of 7.5 holds.
    const float s = 3.0f + 0.045f * static_cast<float>(text_len);
    return std::clamp(s, 3.2f, 7.5f);
}

bool chat_relay_visible(const ChatRelayMsg& relay, const std::vector<std::string>& ignored_names) {
    if (relay.channel == ChatChannel::System) return true;
    return std::find(ignored_names.begin(), ignored_names.end(), relay.sender_name) ==
           ignored_names.end();
}

std::string crew_invite_code_from_draws(const std::array<uint32_t, kCrewCodeLength>& draws) {
    std::string code(kCrewCodeLength, ' ');
    for (size_t i = 0; i < kCrewCodeLength; ++i) {
        // The alphabet's 32 characters divide the 2^32 possible draws evenly, so uniform draws
        // favour no character. A draw of 33 picks index 1, 'B'.
        code[i] = kCrewCodeAlphabet[draws[i] % kCrewCodeAlphabet.size()];
    }
    return code;
}

// "ab-12 cd" gives "AB12CD". On refusal out keeps its old value, because the code is built in a
// local string first.
bool clean_crew_join_code(std::string_view typed, std::string& out) {
    std::string code;
    for (char c : typed) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            continue;
        }
        if (code.size() == kCrewCodeLength) return false;  // seven or more: refused
        code.push_back(c);
    }
    if (code.size() != kCrewCodeLength) return false;
    out = std::move(code);
    return true;
}

std::string crew_code_banner(std::string_view code) {
    std::string s = "Crew Code Active: ";
    s += code;
    s += " (?crew=";
    s += code;
    s += ")";
    return s;
}

std::string report_reason_or_default(std::string_view typed) {
    // Spaces and tabs alone count as no reason; anything else is returned untrimmed.
    if (skip_spaces(typed).empty()) return kReportDefaultReason;
    return std::string(typed);
}

}  // namespace tw
