/*
 * Checks how typed chat lines, roll sizes, relayed messages, crew codes and report reasons turn
 * into results, mostly through tables of input and expected output. parse_chat_input returns an
 * outcome and also updates the ChatInputState passed to it, which carries the default channel and
 * the last whisperer from line to line. Tests use a fresh state where lines must not affect each
 * other, and a shared one where their order is what is checked.
 */
#include "shared/protocol/chat_rules.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(ChatInput, SlashCommandsPickChannels) {
    struct Case {
        const char* line;
        ChatInputAction action;
        ChatChannel channel;
        const char* target;
        const char* text;
    };
    // A command must match as a whole word: /raven and /rat are not /ra, and /rattle is an emote,
    // not /rat. /y with no text does nothing, while /roll is complete without any. The two spaces
    // after Marrow show that the whole gap before the text is dropped.
    const Case cases[] = {
        {"hello", ChatInputAction::SendChat, ChatChannel::Say, "", "hello"},
        {"/y ahoy", ChatInputAction::SendChat, ChatChannel::Yell, "", "ahoy"},
        {"/YELL ahoy", ChatInputAction::SendChat, ChatChannel::Yell, "", "ahoy"},
        {"/p to me", ChatInputAction::SendChat, ChatChannel::Crew, "", "to me"},
        {"/party x", ChatInputAction::SendChat, ChatChannel::Crew, "", "x"},
        {"/ra go", ChatInputAction::SendChat, ChatChannel::Raid, "", "go"},
        {"/g hi", ChatInputAction::SendChat, ChatChannel::Guild, "", "hi"},
        {"/1 isle", ChatInputAction::SendChat, ChatChannel::Isle, "", "isle"},
        {"/2 wts", ChatInputAction::SendChat, ChatChannel::Trade, "", "wts"},
        {"/4 all", ChatInputAction::SendChat, ChatChannel::World, "", "all"},
        {"/world all", ChatInputAction::SendChat, ChatChannel::World, "", "all"},
        {"/w Marrow see you", ChatInputAction::SendChat, ChatChannel::Whisper, "Marrow", "see you"},
        {"/tell Marrow  hi", ChatInputAction::SendChat, ChatChannel::Whisper, "Marrow", "hi"},
        {"/raven caw", ChatInputAction::SendChat, ChatChannel::Familiar, "", "caw"},
        {"/rat squeak", ChatInputAction::SendChat, ChatChannel::Familiar, "", "squeak"},
        {"/roll", ChatInputAction::SendChat, ChatChannel::Roll, "", ""},
        {"/rattle", ChatInputAction::SendEmote, ChatChannel::Say, "", ""},
        {"/y", ChatInputAction::Nothing, ChatChannel::Say, "", ""},
        {"", ChatInputAction::Nothing, ChatChannel::Say, "", ""},
        {"/dance now", ChatInputAction::Error, ChatChannel::Say, "", ""},
    };
    for (const Case& c : cases) {
        // A new state for each row, or a default channel set by one row would carry over to the
        // next.
        ChatInputState st;
        const ChatInputOutcome o = parse_chat_input(c.line, st);
        EXPECT_EQ(o.action, c.action) << c.line;
        if (o.action == ChatInputAction::SendChat) {
            EXPECT_EQ(o.chat.channel, c.channel) << c.line;
            EXPECT_EQ(o.chat.target_name, c.target) << c.line;
            EXPECT_EQ(o.chat.text, c.text) << c.line;
        }
        if (o.action == ChatInputAction::SendEmote) {
            EXPECT_EQ(o.emote.emote, RattleEmoteKind::JawRattleTaunt);
        }
    }
    ChatInputState st;
    EXPECT_EQ(parse_chat_input("/dance now", st).error,
              "Unknown slash command '/dance'. Try /s /y /p /g /1 /2 /4 /w /roll /rattle /cat.");
}

TEST(ChatInput, DefaultChannelAndReply) {
    ChatInputState st;
    parse_chat_input("/g guild line", st);
    EXPECT_EQ(st.default_channel, ChatChannel::Guild);
    EXPECT_EQ(parse_chat_input("plain", st).chat.channel, ChatChannel::Guild);
    // Whisper, roll and familiar lines leave the default alone.
    parse_chat_input("/w Bob hi", st);
    parse_chat_input("/roll 6", st);
    parse_chat_input("/cat meow", st);
    EXPECT_EQ(st.default_channel, ChatChannel::Guild);

    ChatRelayMsg whisper;
    whisper.channel = ChatChannel::Whisper;
    whisper.sender_name = "Gravedigger";
    note_received_relay(whisper, st);
    whisper.sender_name = "Me";
    whisper.flags = kChatRelayEcho;  // our own echo is not a whisperer
    // Coming after Gravedigger's line, this echo would make /r answer "Me" if it were counted.
    note_received_relay(whisper, st);
    const ChatInputOutcome r = parse_chat_input("/r on my way", st);
    EXPECT_EQ(r.chat.channel, ChatChannel::Whisper);
    EXPECT_EQ(r.chat.target_name, "Gravedigger");
    EXPECT_EQ(r.chat.text, "on my way");
}

TEST(ChatRoll, ClientAndServerDieSize) {
    struct Case {
        const char* typed;
        uint16_t sides;
    };
    // Blank, zero and non-numeric input give 100, and large values stop at 10000, even twenty
    // digits that overflow 64 bits. " 6 sided" gives 6: the leading space is skipped and reading
    // ends at the first non-digit.
    for (const Case& c : {Case{"", 100}, Case{"0", 100}, Case{"20", 20}, Case{"50000", 10000},
                          Case{"99999999999999999999", 10000}, Case{"abc", 100}, Case{" 6 sided", 6},
                          Case{"10000", 10000}, Case{"1", 1}}) {
        EXPECT_EQ(parse_roll_sides(c.typed), c.sides) << c.typed;
    }
    ChatInputState st;
    EXPECT_EQ(parse_chat_input("/roll 50000", st).chat.roll_sides, 10000);
    EXPECT_EQ(parse_chat_input("/roll", st).chat.roll_sides, 100);
    EXPECT_EQ(parse_chat_input("/roll 0", st).chat.roll_sides, 100);

    EXPECT_EQ(server_roll_sides(0), 100);
    // The server raises a one-sided die to 2, though parse_roll_sides lets 1 through.
    EXPECT_EQ(server_roll_sides(1), 2);
    EXPECT_EQ(server_roll_sides(6), 6);
    EXPECT_EQ(server_roll_sides(65535), 10000);
}

TEST(ChatRelayRules, BubbleTimeAndIgnoreList) {
    // The rule 3.0 + 0.045 * n is held between 3.2 and 7.5: 0 would give 3.0 and 240 would give
    // 13.8.
    EXPECT_EQ(chat_bubble_seconds(0), 3.2f);
    EXPECT_EQ(chat_bubble_seconds(10), 3.0f + 0.045f * 10.0f);
    EXPECT_EQ(chat_bubble_seconds(240), 7.5f);
    ChatRelayMsg r;
    r.sender_name = "Troll";
    const std::vector<std::string> ignored = {"Troll"};
    EXPECT_FALSE(chat_relay_visible(r, ignored));
    // The sender is still the ignored Troll, so it is the System channel alone that lets this
    // through.
    r.channel = ChatChannel::System;
    EXPECT_TRUE(chat_relay_visible(r, ignored));
    r.channel = ChatChannel::Say;
    r.sender_name = "Friend";
    EXPECT_TRUE(chat_relay_visible(r, ignored));
}

TEST(CrewCodes, CleaningAndInviteLetters) {
    struct Case {
        const char* typed;
        bool ok;
        const char* code;
    };
    for (const Case& c : {Case{"ab-c2 3d", true, "ABC23D"}, Case{"K7QX2M", true, "K7QX2M"},
                          Case{"ab-c2 3", false, ""}, Case{"abc-234x", false, ""},
                          Case{"  ", false, ""}, Case{"a.b.c.d.e.f", true, "ABCDEF"}}) {
        // A refused code must leave out as it was, which the preset shows. "ab-c2 3" keeps five
        // characters and "abc-234x" seven, where six are needed.
        std::string out = "prev";
        EXPECT_EQ(clean_crew_join_code(c.typed, out), c.ok) << c.typed;
        EXPECT_EQ(out, c.ok ? c.code : "prev") << c.typed;
    }
    EXPECT_EQ(kCrewCodeAlphabet.size(), 32u);
    // Each draw picks the letter at its remainder by 32: 32 wraps to 0, giving A, and 0xFFFFFFFF
    // to 31, giving 9. Since 32 divides 2^32, uniform draws favour no letter.
    EXPECT_EQ(crew_invite_code_from_draws({0, 1, 31, 32, 8, 0xFFFFFFFFu}), "AB9AJ9");
    EXPECT_EQ(crew_code_banner("ABC234"), "Crew Code Active: ABC234 (?crew=ABC234)");
}

TEST(PlayerReportRules, DefaultReason) {
    EXPECT_EQ(report_reason_or_default(""), "Abusive chat");
    // Blanks alone count as no reason.
    EXPECT_EQ(report_reason_or_default("   "), "Abusive chat");
    EXPECT_EQ(report_reason_or_default("spam"), "spam");
}

}  // namespace
}  // namespace tw
