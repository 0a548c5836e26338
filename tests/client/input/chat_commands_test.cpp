// The slash-command parser table and the focus callout's aim.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "client/input/chat_commands.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::input {
namespace {

// One row per typed line. current and last_whisper are inputs that the line itself does not carry;
// the later fields are what must come out. Failing rows expect the current channel, 100 sides and
// an empty target and text, so a failed parse leaves no half-filled message.
struct ParseCase {
    const char* line;
    ChatChannel current;
    const char* last_whisper;
    bool ok;
    ChatChannel channel;
    uint16_t sides;
    const char* target;
    const char* text;
    bool rattle;
    const char* error;
};

constexpr ChatChannel S = ChatChannel::Say;

// Command words ignore case, and blanks around the text and between the words are dropped. A roll
// reads the leading digits: 12ab gives 12, 0 or no digits give 100, and 99999 is held at 10000. A
// blank line or a bare /g fails without an error text, while an incomplete /w or /r explains its
// usage. /rattle succeeds with an empty text, as its result is the flag.
const ParseCase kParseCases[] = {
    {"hello", ChatChannel::Guild, "", true, ChatChannel::Guild, 100, "", "hello", false, ""},
    {"  \thi there \r\n", S, "", true, S, 100, "", "hi there", false, ""},
    {"   ", S, "", false, S, 100, "", "", false, ""},
    {"/G hello", S, "", true, ChatChannel::Guild, 100, "", "hello", false, ""},
    {"/g", ChatChannel::Trade, "", false, ChatChannel::Trade, 100, "", "", false, ""},
    {"/s a", ChatChannel::Guild, "", true, S, 100, "", "a", false, ""},
    {"/yell a", S, "", true, ChatChannel::Yell, 100, "", "a", false, ""},
    {"/crew a", S, "", true, ChatChannel::Crew, 100, "", "a", false, ""},
    {"/ra a", S, "", true, ChatChannel::Raid, 100, "", "a", false, ""},
    {"/1 a", S, "", true, ChatChannel::Isle, 100, "", "a", false, ""},
    {"/2 a", S, "", true, ChatChannel::Trade, 100, "", "a", false, ""},
    {"/world a", S, "", true, ChatChannel::World, 100, "", "a", false, ""},
    {"/w Bob", S, "", false, S, 100, "", "", false, "Usage: /w <name> <message>"},
    {"/w Bob  hi", S, "", true, ChatChannel::Whisper, 100, "Bob", "hi", false, ""},
    {"/TELL Bob\tyo ho ", S, "", true, ChatChannel::Whisper, 100, "Bob", "yo ho", false, ""},
    {"/r hi", S, "", false, S, 100, "", "", false, "No recent whisper to reply to."},
    {"/r", S, "Ann", false, S, 100, "", "", false, "Usage: /r <message>"},
    {"/reply hi", S, "Ann", true, ChatChannel::Whisper, 100, "Ann", "hi", false, ""},
    {"/roll 20", S, "", true, ChatChannel::Roll, 20, "", "", false, ""},
    {"/roll 0", S, "", true, ChatChannel::Roll, 100, "", "", false, ""},
    {"/roll x", S, "", true, ChatChannel::Roll, 100, "", "", false, ""},
    {"/roll 99999", S, "", true, ChatChannel::Roll, 10000, "", "", false, ""},
    {"/roll 10000", S, "", true, ChatChannel::Roll, 10000, "", "", false, ""},
    {"/roll 12ab", S, "", true, ChatChannel::Roll, 12, "", "", false, ""},
    {"/rattle", S, "", true, S, 100, "", "", true, ""},
    {"/cat", S, "", true, ChatChannel::Familiar, 100, "", "*pspsps*", false, ""},
    {"/raven caw", S, "", true, ChatChannel::Familiar, 100, "", "caw", false, ""},
    {"/Dance now", S, "", false, S, 100, "", "", false,
     "Unknown slash command '/dance'. Try /s /y /p /g /1 /2 /4 /w /roll /rattle /cat."},
};

TEST(ChatCommands, ParserTable) {
    for (const ParseCase& c : kParseCases) {
        ChatSendMsg m;
        // The text and the flag start with stale values, so the rows also show that the parser
        // resets what a line does not set.
        m.text = "stale";
        bool rattle = true;
        std::string error;
        EXPECT_EQ(parse_chat_slash_input(c.line, c.current, c.last_whisper, m, rattle, &error), c.ok) << c.line;
        EXPECT_EQ(m.channel, c.channel) << c.line;
        EXPECT_EQ(m.roll_sides, c.sides) << c.line;
        EXPECT_EQ(m.target_name, c.target) << c.line;
        EXPECT_EQ(m.text, c.text) << c.line;
        EXPECT_EQ(rattle, c.rattle) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
    EXPECT_TRUE(chat_channel_is_sticky(ChatChannel::Guild));
    EXPECT_FALSE(chat_channel_is_sticky(ChatChannel::Whisper));
    EXPECT_FALSE(chat_channel_is_sticky(ChatChannel::Roll));
    EXPECT_FALSE(chat_channel_is_sticky(ChatChannel::Familiar));
}

// The text limit is 220 bytes, not characters. In wide, 'a' and 109 two-byte characters make 1 +
// 218 = 219; one more would end at 221, so the cut falls back to 219. The name limit is 32 bytes,
// here 16 of the 20 characters. A null error pointer is accepted.
TEST(ChatCommands, TextsAreCutOnCharacterBoundaries) {
    ChatSendMsg m;
    bool rattle = false;
    EXPECT_TRUE(parse_chat_slash_input(std::string(300, 'a'), ChatChannel::Say, "", m, rattle, nullptr));
    EXPECT_EQ(m.text.size(), 220u);
    std::string wide = "a";
    for (int i = 0; i < 150; ++i) wide += "\xC3\xA9";  // 1 + 300 bytes: byte 220 falls inside a character
    EXPECT_TRUE(parse_chat_slash_input(wide, ChatChannel::Say, "", m, rattle, nullptr));
    EXPECT_EQ(m.text.size(), 219u);
    std::string name;
    for (int i = 0; i < 20; ++i) name += "\xC3\xA9";
    EXPECT_TRUE(parse_chat_slash_input("/w " + name + " hi", ChatChannel::Say, "", m, rattle, nullptr));
    EXPECT_EQ(m.target_name.size(), 32u);
}

// The test below passes player 0 for the enemies and 7 for the caller's own bodies.
CombatantState cc_body(uint64_t id, uint64_t player, Vec3 pos) {
    CombatantState c;
    c.entity_id = id;
    c.player_id = player;
    c.pos = pos;
    return c;
}

TEST(ChatCommands, FocusCalloutPicksTheEnemyAhead) {
    WorldSnapshotMsg snap;
    const CombatantState self = cc_body(1, 7, {0, 0, 0});  // yaw 0 looks down -z
    snap.combatants = {self, cc_body(2, 0, {0, 0, 3}), cc_body(3, 0, {0, 0, -5})};
    EXPECT_EQ(tactical_callout_target(snap, self, 7), 3u) << "5 x 0.6 = 3 beats 3 x 2.6 = 7.8";
    // Another body of the same player, the dead and the far are skipped.
    snap.combatants[2].player_id = 7;
    // With body 3 skipped, the one behind is still picked: its direction costs score but does not
    // rule it out.
    EXPECT_EQ(tactical_callout_target(snap, self, 7), 2u);
    cf::set_phase(snap.combatants[1], kMoveStateDead);
    EXPECT_EQ(tactical_callout_target(snap, self, 7), 0u);
    // This body is alive and straight ahead, so distance alone rules it out.
    snap.combatants.push_back(cc_body(4, 0, {0, 0, -28.5f}));
    EXPECT_EQ(tactical_callout_target(snap, self, 7), 0u);
    // Turned half round (yaw pi), the one behind is ahead.
    CombatantState turned = self;
    turned.yaw = 3.14159265f;
    // The fresh list also brings body 2 back to life. It now scores 3 x 0.6 = 1.8 against 5 x 2.6
    // = 13 for body 3.
    snap.combatants = {turned, cc_body(2, 0, {0, 0, 3}), cc_body(3, 0, {0, 0, -5})};
    EXPECT_EQ(tactical_callout_target(snap, turned, 7), 2u);
}

}  // namespace
}  // namespace tw::input
