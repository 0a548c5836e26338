/*
 * Holds two independent helpers that keep no state between calls. The parser trims a line, splits
 * a leading slash word from its argument and tries channel words, whispers, replies, rolls, the
 * rattle and pet words in turn, filling a message for the caller to send. The callout search
 * scores the snapshot's combatants by distance and by how far they lie off the aim, and returns
 * the best entity id.
 */
#include "client/input/chat_commands.h"

#include <algorithm>
#include <cmath>

#include "shared/base/utf8_text.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw::input {

namespace {

struct ChatWord {
    const char* word;
    ChatChannel channel;
};

// Words must be lower case, since the parser folds the typed word before comparing. Several words
// may share a channel.
constexpr ChatWord kChatChannelWords[] = {
    {"s", ChatChannel::Say},     {"say", ChatChannel::Say},     {"y", ChatChannel::Yell},
    {"yell", ChatChannel::Yell}, {"p", ChatChannel::Crew},     {"party", ChatChannel::Crew},
    {"crew", ChatChannel::Crew}, {"ra", ChatChannel::Raid},    {"raid", ChatChannel::Raid},
    {"g", ChatChannel::Guild},   {"guild", ChatChannel::Guild}, {"1", ChatChannel::Isle},
    {"isle", ChatChannel::Isle}, {"2", ChatChannel::Trade},     {"trade", ChatChannel::Trade},
    {"4", ChatChannel::World},   {"world", ChatChannel::World},
};
constexpr const char* kChatPetWords[] = {"cat", "familiar", "pet", "parrot", "raven", "rat"};

bool chat_is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string chat_trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && chat_is_space(s[a])) ++a;
    while (b > a && chat_is_space(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// Reads leading digits and stops at the first other character: "20" gives 20 and "12x" gives 12.
// No digits, or zero, gives the default.
uint16_t chat_roll_sides(const std::string& arg) {
    uint32_t v = 0;
    for (char c : arg) {
        // Stopping once v passes the maximum keeps it from overflowing: "9999999" stops at 99999
        // and is then clamped to 10000.
        if (c < '0' || c > '9' || v > kChatRollMax) break;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    v = std::min<uint32_t>(v, kChatRollMax);
    return v > 0 ? static_cast<uint16_t>(v) : kChatDefaultRollSides;
}

}  // namespace

bool chat_channel_is_sticky(ChatChannel c) {
    return c != ChatChannel::Whisper && c != ChatChannel::Roll && c != ChatChannel::Familiar;
}

// The return value alone does not say what to send: on true, test rattle before using out. The
// error pointer may be null, and on false its text is written only for a bad command.
bool parse_chat_slash_input(const std::string& line, ChatChannel current, const std::string& last_whisper_sender,
                            ChatSendMsg& out, bool& rattle, std::string* error) {
    // Clears what an earlier call left and presets the current channel, which plain text then
    // keeps.
    out = ChatSendMsg{};
    out.channel = current;
    rattle = false;
    auto fail = [&](std::string text) {
        if (error != nullptr) *error = std::move(text);
        return false;
    };
    const std::string t = chat_trim(line);
    if (t.empty()) return false;
    if (t[0] != '/') {
        out.text = utf8_cut(t, kChatSendTextMax);
        return true;
    }
    size_t end = 1;
    while (end < t.size() && t[end] != ' ' && t[end] != '\t') ++end;
    std::string word = t.substr(1, end - 1);
    // Folds ASCII letters only, so "/S hi" works as "/s hi"; the argument keeps its case.
    for (char& c : word) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const std::string arg = chat_trim(t.substr(end));
    for (const ChatWord& w : kChatChannelWords) {
        if (word != w.word) continue;
        // A bare channel word fails without an error text, so the caller has nothing to show.
        if (arg.empty()) return false;
        out.channel = w.channel;
        out.text = utf8_cut(arg, kChatSendTextMax);
        return true;
    }
    if (word == "w" || word == "whisper" || word == "tell") {
        size_t split = 0;
        while (split < arg.size() && arg[split] != ' ' && arg[split] != '\t') ++split;
        // The name ends at the first space or tab, so a name cannot contain one: "/w Ana hi there"
        // gives "Ana" and "hi there".
        const std::string name = arg.substr(0, split);
        const std::string message = chat_trim(arg.substr(split));
        if (name.empty() || message.empty()) return fail(kChatWhisperUsage);
        out.channel = ChatChannel::Whisper;
        out.target_name = utf8_cut(name, kChatTargetBytes);
        out.text = utf8_cut(message, kChatSendTextMax);
        return true;
    }
    if (word == "r" || word == "reply") {
        // Tested before the text, so a bare "/r" with nobody to answer reports the missing whisper
        // and not the usage.
        if (last_whisper_sender.empty()) return fail(kChatNoWhisper);
        if (arg.empty()) return fail(kChatReplyUsage);
        out.channel = ChatChannel::Whisper;
        out.target_name = utf8_cut(last_whisper_sender, kChatTargetBytes);
        out.text = utf8_cut(arg, kChatSendTextMax);
        return true;
    }
    if (word == "roll") {
        out.channel = ChatChannel::Roll;
        out.roll_sides = chat_roll_sides(arg);
        return true;
    }
    if (word == "rattle") {
        // Leaves out without text, on the current channel; only the flag carries the request.
        rattle = true;
        return true;
    }
    for (const char* pet : kChatPetWords) {
        if (word != pet) continue;
        out.channel = ChatChannel::Familiar;
        out.text = arg.empty() ? std::string(kChatPetDefault) : utf8_cut(arg, kChatSendTextMax);
        return true;
    }
    return fail("Unknown slash command '/" + word + "'. Try /s /y /p /g /1 /2 /4 /w /roll /rattle /cat.");
}

// Returns 0 when nobody qualifies. A player_id of 0 turns off the test for the player's other
// bodies, while the own entity is still skipped.
uint64_t tactical_callout_target(const WorldSnapshotMsg& snap, const CombatantState& self, uint64_t player_id) {
    auto ship_of = [&](uint64_t id) -> const ShipState* {
        if (id == 0) return nullptr;
        for (const ShipState& s : snap.ships) {
            if (s.ship_id == id) return &s;
        }
        return nullptr;
    };
    // The aim: -z turned by the yaw about the vertical, then by the pitch.
    const float cy = std::cos(self.yaw), sy = std::sin(self.yaw);
    const float cp = std::cos(self.pitch), sp = std::sin(self.pitch);
    // With yaw and pitch 0 this is (0, 0, -1); a positive pitch raises y.
    Vec3 aim{-sy * cp, sp, -cy * cp};
    Vec3 eye = self.pos;
    // Positions aboard a ship are relative to it, so eye and aim are both moved to the world.
    // Candidates get the same treatment below, which lets warriors on different ships be compared.
    if (const ShipState* ship = ship_of(cf::ship_id(self)); ship != nullptr) {
        const Transform t = ship_world_transform(*ship);
        eye = t.transform_point(eye);
        aim = t.transform_vector(aim);
    }
    uint64_t best = 0;
    float best_score = 0.0f;
    for (const CombatantState& c : snap.combatants) {
        if (c.entity_id == self.entity_id) continue;
        if (player_id != 0 && c.player_id == player_id) continue;
        if (cf::phase_u8(c) == kMoveStateDead) continue;
        Vec3 p = c.pos;
        if (const ShipState* ship = ship_of(cf::ship_id(c)); ship != nullptr) p = ship_world_transform(*ship).transform_point(p);
        const Vec3 d = p - eye;
        const float dist = length(d);
        // The lower bound also keeps dist from being zero in the division below.
        if (dist < kCalloutMinRange_m || dist > kCalloutMaxRange_m) continue;
        const float cosine = std::clamp(dot(d, aim) / (dist * std::max(length(aim), 1e-6f)), -1.0f, 1.0f);
        // Lower is better. An enemy 10 m dead ahead scores 10 x 0.6 = 6 and beats one 5 m to the
        // side, 5 x 1.6 = 8. With a bias above 1 the factor stays positive, so the nearer of two
        // in the same direction wins.
        const float score = dist * (kCalloutFacingBias - cosine);
        // While best is 0 the first candidate is taken whatever its score; on a tie the earlier
        // one stays.
        if (best == 0 || score < best_score) {
            best = c.entity_id;
            best_score = score;
        }
    }
    return best;
}

}  // namespace tw::input
