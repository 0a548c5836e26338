// Chat channels, cross-instance lines, voice relay, player reports and the
// familiar's answers.
#include <gtest/gtest.h>

#include "server/hub/economy_fixture.h"
#include "server/hub/economy/economy_rules.h"
#include "server/hub/speech/familiar_replies.h"
#include "shared/base/utf8_text.h"
#include "shared/protocol/pet_mood_lines.h"
#include "shared/protocol/pet_perch_slot.h"

namespace tw {
namespace {

using test::EconomyHub;

// The range tests add their offset to x alone, so the distance between two players is simply the
// number added.
constexpr Vec3 kHereSocial{10.0f, 0.0f, 10.0f};

// Everything but channel and text is value-initialised. Tests that need a whisper target or a
// number of dice sides set that field on the returned message before sending it.
ChatSendMsg line(ChatChannel c, const std::string& text) {
    ChatSendMsg m{};
    m.channel = c;
    m.text = text;
    return m;
}

// Reads the queued relays without draining them, so a test can look again or clear the queue
// itself. Duplicates are kept: a player who was sent the same line twice appears twice and fails
// an exact comparison.
std::vector<uint64_t> recipients(const RegionManager& hub, ChatChannel c) {
    std::vector<uint64_t> out;
    for (const auto& r : hub.chat_relays) {
        if (r.relay.channel == c) out.push_back(r.player_id);
    }
    // Sorting lets callers compare with a plain ascending list, whatever order the hub queued the
    // relays in.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ChatText, CleaningRules) {
    struct Case { const char* in; size_t max; const char* want; };
    // The limit applies after runs of whitespace are folded, and the cut leaves no trailing space:
    // "ab  cd" folds to "ab cd", three bytes of that are "ab ", and the result is "ab". The
    // literal is split before the b because a hex escape swallows every hex digit that follows it,
    // and b is one.
    for (const Case& c : {Case{"  hello\t\tworld \n", 200, "hello world"}, Case{"a\x01\x7f" "b", 200, "ab"},
                          Case{"abcdef", 3, "abc"}, Case{"ab  cd", 3, "ab"}, Case{"\xC3\xA9t\xC3\xA9", 200, "\xC3\xA9t\xC3\xA9"},
                          Case{" \t\r\n", 200, ""}}) {
        EXPECT_EQ(sanitize_chat_text(c.in, c.max), c.want) << c.in;
    }
}

// What a player types never reaches another player as broken or reversed
// text: the cut keeps a character whole or leaves it out, bytes outside
// well-formed UTF-8 and the bidirectional controls are dropped.
TEST(ChatText, OnlyWellFormedUtf8WithoutBidiControlsComesOut) {
    struct Case { const char* name; std::string in; size_t max; std::string want; };
    // The dash and the override take three bytes each and the skull four. So "ab" plus the dash is
    // five bytes: a limit of 5 keeps it, while 4 would split the dash and leaves "ab".
    const std::string dash = "\xE2\x80\x94", skull = "\xF0\x9F\x92\x80", rlo = "\xE2\x80\xAE";
    // The element type is spelled out because a range-for cannot deduce one from nested braces.
    // Limits count the bytes kept, not the bytes read: two overrides and "abc" are nine bytes of
    // input, yet all of "abc" fits in 3. After a lead byte without its continuation only that byte
    // goes; the space behind it survives.
    for (const Case& c : std::initializer_list<Case>{
             {"a dash across the limit is left out", "ab" + dash, 4, "ab"},
             {"a dash that fits stays", "ab" + dash, 5, "ab" + dash},
             {"four-byte character across the limit", "a" + skull + "b", 4, "a"},
             {"the limit counts bytes of whole characters", "a" + skull, 5, "a" + skull},
             {"a stray continuation byte", "a\x80" "b", 200, "ab"},
             {"a lead byte without its continuation", "a\xC3 b", 200, "a b"},
             {"an overlong line feed", "a\xC0\x8A" "b", 200, "ab"},
             {"a surrogate", "a\xED\xA0\x80" "b", 200, "ab"},
             {"right-to-left override", "gg " + rlo + "reversed", 200, "gg reversed"},
             {"every embedding, override and isolate", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD"
                                                       "x\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", 200, "x"},
             {"dropped characters take no room", rlo + rlo + "abc", 3, "abc"},
             {"a space freed by a dropped override still folds", "a " + rlo + " b", 200, "a b"},
             {"nothing left", rlo + "\xFF", 200, ""},
         }) {
        const std::string out = sanitize_chat_text(c.in, c.max);
        EXPECT_EQ(out, c.want) << c.name;
        // Checked apart from the expected text, so a malformed string in the table's own want
        // column would also fail.
        EXPECT_TRUE(utf8_valid(out)) << c.name;
    }
}

// Six lines fill the window and the seventh is turned away. The window is measured from its start,
// not from the last attempt: the refused try at 3.99 s does not push the opening back, and the
// line at 4.0 s passes.
TEST(Chat, TheSeventhLineWithinFourSecondsIsRefusedWithTheNotice) {
    EconomyHub e;
    e.join(1, kHereSocial);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(e.hub.handle_chat_send(1, line(ChatChannel::Say, "hi")));
    EXPECT_FALSE(e.hub.handle_chat_send(1, line(ChatChannel::Say, "hi")));
    EXPECT_EQ(e.lines(1).back(), "Slow down \xE2\x80\x94 your mandible clacks too quickly.");
    e.hub.hub_clock += 3.99;
    EXPECT_FALSE(e.hub.handle_chat_send(1, line(ChatChannel::Say, "hi")));
    e.hub.hub_clock += 0.01;
    EXPECT_TRUE(e.hub.handle_chat_send(1, line(ChatChannel::Say, "hi"))) << "4.0 s on a new window opens";
    // Six lines from the first window and one from the second. The two refused lines leave no
    // trace in the log.
    EXPECT_EQ(e.session(1).chat_log.size(), 7u);
}

TEST(Chat, EmptyLinesAreNotCountedButRollsAre) {
    EconomyHub e;
    e.join(1, kHereSocial);
    EXPECT_FALSE(e.hub.handle_chat_send(1, line(ChatChannel::Say, " \t ")));
    // Indexing creates a zeroed entry if the player has none yet, so this holds whether or not the
    // refused line made one.
    EXPECT_EQ(e.hub.chat_rate[1].count, 0);
    ChatSendMsg roll = line(ChatChannel::Roll, "");
    // Sides are brought into range before the line is logged: 1 is raised to 2, 65535 is lowered
    // to 10000, and 0 stands for the default of 100. The empty text that gets a Say line refused
    // is no obstacle to a roll.
    for (auto [sides, want] : {std::pair<uint16_t, const char*>{1, "/roll 2"}, {0, "/roll 100"}, {65535, "/roll 10000"}}) {
        roll.roll_sides = sides;
        EXPECT_TRUE(e.hub.handle_chat_send(1, roll));
        EXPECT_EQ(e.session(1).chat_log.back().text, want);
        const ChatRelayMsg& r = e.hub.chat_relays.back().relay;
        // The result is compared with the sides the relay carries, not those that were sent. With
        // 0 sent, the relay must therefore hold the substituted number, or no result from 1
        // upwards could satisfy both checks.
        EXPECT_GE(r.roll_result, 1);
        EXPECT_LE(r.roll_result, r.roll_sides);
    }
}

TEST(Chat, SanctionedPlayersAreRefusedBeforeCounting) {
    EconomyHub e;
    e.join(1, kHereSocial);
    e.hub.sanctioned_players.insert(1);
    for (ChatChannel c : {ChatChannel::Say, ChatChannel::Familiar}) EXPECT_FALSE(e.hub.handle_chat_send(1, line(c, "x")));
    EXPECT_EQ(e.lines(1).back(), "Your jaw is bound by an active Realm Sanction (muted).");
    // Uses count instead of indexing, which would insert an entry. This shows that the refusal
    // came before the rate window was touched at all.
    EXPECT_EQ(e.hub.chat_rate.count(1), 0u);
}

TEST(Chat, SayReachesTwentyFiveMetresAndCrewCarriesTheBubbleToTwentyEight) {
    EconomyHub e;
    e.join(1, kHereSocial, "Ann");
    e.join(2, Vec3{kHereSocial.x + 25.0f, kHereSocial.y, kHereSocial.z});
    e.join(3, Vec3{kHereSocial.x + 25.1f, kHereSocial.y, kHereSocial.z});
    e.join(4, Vec3{kHereSocial.x + 28.1f, kHereSocial.y, kHereSocial.z});
    ASSERT_TRUE(e.hub.handle_chat_send(1, line(ChatChannel::Say, "ahoy")));
    EXPECT_EQ(recipients(e.hub, ChatChannel::Say), (std::vector<uint64_t>{1, 2}));
    e.hub.chat_relays.clear();
    EXPECT_FALSE(e.hub.handle_chat_send(1, line(ChatChannel::Crew, "x")));
    EXPECT_EQ(e.lines(1).back(), "You are not in an active Crew (/p).");
    // Membership is kept in two maps, the crew with its member list and each player's crew id.
    // Filling them by hand means keeping both in step.
    e.hub.crews[5] = RegionManager::CrewGroup{5, "ABCDEF", 1, {1, 3, 4}};
    for (uint64_t p : {1, 3, 4}) e.hub.player_crews[p] = 5;
    e.hub.chat_relays.clear();
    ASSERT_TRUE(e.hub.handle_chat_send(1, line(ChatChannel::Crew, "to the boats")));
    for (const auto& r : e.hub.chat_relays) {
        const bool bubble = (r.relay.flags & kChatRelayBubble) != 0;
        EXPECT_EQ(bubble, r.player_id != 4) << r.player_id;
    }
    auto out = e.hub.drain_cross_instance_chats();
    // Exactly one line waits for other instances although a Say line was accepted earlier: the
    // crew line is queued once, not once per member, and the Say line is not queued there.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].crew_code, "ABCDEF");
}

TEST(Chat, WhisperTradeAndWorldRules) {
    EconomyHub e;
    e.join(1, kHereSocial, "Ann");
    e.join(2, kHereSocial, "Bob");
    ChatSendMsg w = line(ChatChannel::Whisper, "psst");
    // Target names match without regard to case, here and for the sender's own name in "ann"
    // below.
    w.target_name = "bOB";
    ASSERT_TRUE(e.hub.handle_chat_send(1, w));
    EXPECT_EQ(e.hub.chat_relays[0].player_id, 2u);
    // The target's copy is queued first, then the sender's echo. On the echo sender_name holds the
    // other party, so the sender reads whom the whisper went to and not their own name.
    EXPECT_EQ(e.hub.chat_relays[1].relay.flags, kChatRelayEcho);
    EXPECT_EQ(e.hub.chat_relays[1].relay.sender_name, "Bob");
    w.target_name = "ann";
    EXPECT_FALSE(e.hub.handle_chat_send(1, w));
    EXPECT_EQ(e.lines(1).back(), "Whispering to your own skull echoes hollowly.");
    // The name is cleaned before it goes into the notice, so the control byte is not sent back to
    // the player.
    w.target_name = "Nobody\x01";
    EXPECT_FALSE(e.hub.handle_chat_send(1, w));
    EXPECT_EQ(e.lines(1).back(), "No risen warrior named 'Nobody' is online.");

    e.place(1, Vec3{0.0f, 5.0f, 50.0f});
    // The two players differ only in height, 5 against 9. That is enough to stop the second one
    // from both hearing trade lines and sending them, so the trade area is bounded vertically too.
    e.place(2, Vec3{0.0f, 9.0f, 50.0f});
    e.hub.chat_relays.clear();
    EXPECT_TRUE(e.hub.handle_chat_send(1, line(ChatChannel::Trade, "selling")));
    EXPECT_EQ(recipients(e.hub, ChatChannel::Trade), (std::vector<uint64_t>{1}));
    EXPECT_FALSE(e.hub.handle_chat_send(2, line(ChatChannel::Trade, "selling")));
    e.hub.world_chat_enabled = false;
    EXPECT_FALSE(e.hub.handle_chat_send(2, line(ChatChannel::World, "hello")));
    EXPECT_EQ(e.lines(2).back(), "[4. World] Global World chat is disabled on this realm.");
}

// Names are cleaned and cut as chat is, whoever sets them: the hello, the
// backend's guild name; whatever the queue holds leaves the drain clean.
TEST(ChatText, NamesAndEveryDrainedRelayAreWellFormed) {
    EconomyHub e;
    e.join(1, kHereSocial, "Ann");
    e.join(2, kHereSocial, "Bob");
    ClientHelloMsg hello{};
    // 18 ASCII bytes, then a two-byte character across the 19-byte limit.
    hello.name = "\xE2\x80\xAE" "abcdefghijklmnopqr\xC3\xA9";
    e.hub.update_player_identity(1, hello);
    EXPECT_EQ(e.session(1).display_name, "abcdefghijklmnopqr");
    // The name is stored twice, in the session and in the slot's snapshot state, and an identity
    // update must change both. STREQ also needs the fixed-size copy to end in a zero byte.
    EXPECT_STREQ(e.slot(1).state.name, "abcdefghijklmnopqr");
    hello.name = "Ann\xC3\xA9\xFF";
    e.hub.update_player_identity(1, hello);
    EXPECT_EQ(e.session(1).display_name, "Ann\xC3\xA9");
    // After cleaning, the tag is "Rogu" plus a two-byte letter, six bytes in all. The session
    // keeps it whole; the shorter snapshot field must drop the letter entirely and not store its
    // first byte.
    e.hub.set_player_guild_context(1, "g-1", 7, "\xE2\x81\xA6Rogu\xC3\xA9\x80", /*rank: member*/ 2);
    EXPECT_EQ(e.session(1).guild_tag, "Rogu\xC3\xA9");
    EXPECT_STREQ(e.slot(1).state.guild_tag, "Rogu") << "the 5-byte snapshot tag keeps whole characters";

    ASSERT_TRUE(e.hub.handle_chat_send(1, line(ChatChannel::Say, "x")));
    RegionManager::PlayerChatRelay odd{2, {}};
    odd.relay.channel = ChatChannel::System;
    odd.relay.sender_name = "a\xC3";
    odd.relay.sender_tag = "\xE2\x80\xAEtag";
    odd.relay.text = "model says \xE2\x80\xAEhi\xED\xA0\x80";
    // Pushing straight onto the queue bypasses the cleaning that a sent line gets, so only the
    // drain is left to repair these three strings.
    e.hub.chat_relays.push_back(odd);
    const auto out = e.hub.drain_chat_relays();
    ASSERT_FALSE(out.empty());
    for (const auto& r : out) {
        for (const std::string* t : {&r.relay.sender_name, &r.relay.sender_tag, &r.relay.text}) {
            EXPECT_TRUE(utf8_valid(*t)) << *t;
        }
    }
    // The first relay comes from the ordinary Say line and carries the name set by the second
    // hello. Cleaning in the drain must leave text that is already well formed unchanged.
    EXPECT_EQ(out[0].relay.sender_name, "Ann\xC3\xA9");
    EXPECT_EQ(out.back().relay.sender_name, "a");
    EXPECT_EQ(out.back().relay.sender_tag, "tag");
    EXPECT_EQ(out.back().relay.text, "model says hi");
}

TEST(CrossInstanceChat, PolledLinesAreCleanedAndDelivered) {
    EconomyHub e;
    e.join(1, kHereSocial, "Ann");
    // Only the escape byte itself is removed. The printable "[31m" after it stays, since the
    // cleaning works on characters and does not recognise terminal sequences.
    e.hub.ingest_cross_instance_chat(7, "w-9", "Far\x1b[31mAway", "", "", "", "hello\x07 there");
    ASSERT_EQ(e.hub.chat_relays.size(), 1u);
    EXPECT_EQ(e.hub.chat_relays[0].relay.sender_name, "Far[31mAway") << "the escape byte is gone";
    EXPECT_EQ(e.hub.chat_relays[0].relay.text, "hello there");
    // With 8 as the first argument the line goes to the player named in the fourth, matched
    // without regard to case. With 7 it depends on the world chat switch, as the end of this test
    // shows.
    e.hub.ingest_cross_instance_chat(8, "", "Bob", "ANN", "", "", "psst");
    EXPECT_EQ(e.hub.chat_relays.back().player_id, 1u);
    e.hub.chat_relays.clear();
    e.hub.world_chat_enabled = false;
    e.hub.ingest_cross_instance_chat(7, "", "Bob", "", "", "", "hello");
    e.hub.ingest_cross_instance_chat(7, "", "Bob", "", "", "", "\x01\x02");
    EXPECT_TRUE(e.hub.chat_relays.empty());
}

// Only the payload's length and the flags vary between tests; the filler byte has no meaning to
// them.
VoiceFrameMsg frame(size_t bytes, uint8_t flags = 0) {
    VoiceFrameMsg f{};
    f.payload.assign(bytes, 0x7F);
    f.flags = flags;
    f.speaker_id = 999;  // whatever the client claims
    return f;
}

TEST(Voice, RangeCrewSizeAndRate) {
    EconomyHub e;
    e.join(1, kHereSocial);
    e.join(2, Vec3{kHereSocial.x + 28.0f, kHereSocial.y, kHereSocial.z});
    e.join(3, Vec3{kHereSocial.x + 28.5f, kHereSocial.y, kHereSocial.z});
    // A payload of 320 bytes is the largest accepted; 321 and 0 reach nobody. One listener in the
    // result means that the speaker does not hear their own frame and that 28.5 is out of range
    // where 28.0 is not.
    auto heard = e.hub.route_voice_frame(1, frame(320), 1000);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].listener_id, 2u);
    EXPECT_EQ(heard[0].frame.speaker_id, 1u) << "the speaker's own id, whatever the client sent";
    EXPECT_TRUE(e.hub.route_voice_frame(1, frame(321), 1000).empty());
    EXPECT_TRUE(e.hub.route_voice_frame(1, frame(0), 1000).empty());
    EXPECT_TRUE(e.hub.route_voice_frame(1, frame(40, kVoiceFlagCrew), 1000).empty()) << "no crew, nobody";

    // A second hub starts with an unused rate window, so the frames sent above do not affect the
    // count.
    EconomyHub r;
    r.join(1, kHereSocial);
    r.join(2, kHereSocial);
    size_t relayed = 0;
    // With a single listener each relayed frame adds exactly one, so the sum is the number of
    // frames let through. The frames run from 5000 to 5055, all inside the window that the first
    // one opened.
    for (int i = 0; i < 56; ++i) relayed += r.hub.route_voice_frame(1, frame(40), 5000 + static_cast<uint64_t>(i)).size();
    EXPECT_EQ(relayed, 55u) << "the 56th frame in the window is dropped";
    EXPECT_EQ(r.hub.route_voice_frame(1, frame(40), 6000).size(), 1u) << "1000 ms later a new window opens";
    r.hub.sanctioned_players.insert(1);
    EXPECT_TRUE(r.hub.route_voice_frame(1, frame(40), 6001).empty());
    // The one counted frame is the one at 6000 that opened the new window; the refused frame at
    // 6001 adds nothing.
    EXPECT_EQ(r.hub.voice_rate[1].count, 1) << "a sanctioned speaker's frames are not counted";
}

TEST(Reports, TranscriptIsTheTargetsOwnVerifiedLines) {
    EconomyHub e;
    e.join(1, kHereSocial, "Ann");
    e.join(2, kHereSocial, "Bob");
    e.hub.hub_clock = 12.5;
    ASSERT_TRUE(e.hub.handle_chat_send(2, line(ChatChannel::Say, "rude words")));
    ASSERT_TRUE(e.hub.handle_chat_send(1, line(ChatChannel::Say, "not me")));
    PlayerReportMsg rep{};
    rep.reported_name = "BOB";
    ASSERT_TRUE(e.hub.handle_player_report(1, rep));
    auto reports = e.hub.drain_moderation_reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].target_name, "Bob");
    EXPECT_EQ(reports[0].reason, "chat_conduct");
    // The report's own text fields play no part: the line comes from what the hub logged when Bob
    // spoke, stamped with the hub clock of 12.5. Ann's line is left out although it was said in
    // the same place.
    EXPECT_EQ(reports[0].verified_chat_log, (std::vector<std::string>{"[t=12.5s [Say]] Bob: rude words"}));
    EXPECT_EQ(e.lines(1).back(), "Report submitted against Bob with server-verified chat transcript.");
    EXPECT_FALSE(e.hub.handle_player_report(1, rep)) << "within 5 s of the last";
    e.hub.hub_clock += 5.0;
    // The id names the reporter. The report is still accepted, but it carries neither a transcript
    // nor a warrior id, although Ann has a logged line that could have been attached.
    rep.reported_player_id = 1;
    rep.reported_name = "Ann";
    ASSERT_TRUE(e.hub.handle_player_report(1, rep)) << "not oneself: queued against the name alone";
    reports = e.hub.drain_moderation_reports();
    EXPECT_TRUE(reports[0].verified_chat_log.empty());
    EXPECT_TRUE(reports[0].target_warrior_id.empty());
}

TEST(Familiar, GovernorBurstAndHourCaps) {
    PetMoodGovernor g;
    // Four calls at the same moment are within the burst allowance, with results of 0 or 1; the
    // fifth returns 2. The 3 and the 6 below come from a governor whose burst is already spent, so
    // those two conditions are decided ahead of the burst cap.
    for (int i = 0; i < 4; ++i) EXPECT_LE(g.evaluate_and_consume(100, true, 2, 0), 1);
    EXPECT_EQ(g.evaluate_and_consume(100, true, 2, 0), 2);
    EXPECT_EQ(g.evaluate_and_consume(100, true, 2, 1), 3);
    EXPECT_EQ(g.evaluate_and_consume(100, false, 2, 0), 6);
    PetMoodGovernor h;
    // Calls spaced 61 apart stay clear of the burst cap. The last one comes at 36 * 61 = 2196,
    // still under 3600, so all 36 earlier calls count against it and the result is 5, not the
    // burst code 2.
    for (int64_t t = 0; t < 36; ++t) h.evaluate_and_consume(t * 61, true, 2, 0);
    EXPECT_EQ(h.evaluate_and_consume(36 * 61, true, 2, 0), 5);
}

TEST(Familiar, PackTurnAndMemoryRetrieval) {
    PackTurnCoordinator pack;
    const std::vector<PackCandidatePet> pets = {{0, kPetRibcageCat, 1, 0, 0}, {1, kPetGraveyardRaven, 1, 0, 0}};
    EXPECT_EQ(pack.coordinate_event(pets, 2, true).speaker_index, 0) << "the cat: 145 against 100";
    // The coordinator remembers who spoke: the cat's score falls by 25, from 145 to 120, on the
    // second event, which is not enough to hand the turn to the raven.
    EXPECT_EQ(pack.coordinate_event(pets, 2, true).speaker_index, 0) << "120 still beats 100";
    ConsolidatedPetDream dream;
    dream.kept = {{2, "", "Barrow", 20, 1, 5}, {0, "", "boulder pass", 40, 1, 3}, {1, "", "falls", 20, 1, 9}};
    auto best = retrieve_top_k_pet_episodes(dream, "Crushed by a BOULDER, ok", 1);
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0].kind, 0);
    auto none = retrieve_top_k_pet_episodes(dream, "\xC3\xA9\xC3\xA9", 1);
    EXPECT_EQ(none[0].kind, 0) << "no tokens: salience, then time";
    // The two episodes are alike except for the time in their last field, so only the final
    // tie-break, later first, can choose between them.
    dream.kept = {{2, "", "a", 20, 1, 5}, {2, "", "a", 20, 1, 9}};
    EXPECT_EQ(retrieve_top_k_pet_episodes(dream, "", 1)[0].time_s, 9);
}

// The pets that answer on the Familiar channel are the menagerie's: its
// perch sockets, not the combatant's copy of them, which the region refreshes
// only when it syncs the slot. Here the two disagree, and nobody is awake.
TEST(Familiar, TheMenagerieSocketsChooseWhoAnswers) {
    // One byte holds both the species and the flag that marks the perch as occupied.
    constexpr uint8_t kParrotPerched = kPetPirateParrot | kPerchPresent;
    struct Case {
        const char* name;
        uint8_t menagerie_first, combatant_first;
        const char* sender;
        uint8_t species;  // whose sleeping line answers
    };
    const Case cases[] = {
        {"a parrot in the menagerie's socket, none on the combatant", kParrotPerched, kPerchEmpty, "Pirate Parrot",
         kPetPirateParrot},
        {"a parrot only on the combatant's copy", kPerchEmpty, kParrotPerched, "Ribcage Cat", kPetRibcageCat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EconomyHub e;
        e.join(1, kHereSocial);
        // The first socket is written after the join, on the reference the menagerie hands out,
        // and the combatant's copy is then set separately. No sync runs in between to make the two
        // agree.
        auto& men = e.home().ensure_player_menagerie(1).first;
        men.perches[0].first = c.menagerie_first;
        e.slot(1).state.companion_bytes[0] = c.combatant_first;
        ASSERT_TRUE(e.hub.handle_chat_send(1, line(ChatChannel::Familiar, "hello there")));
        ASSERT_FALSE(e.hub.chat_relays.empty());
        const ChatRelayMsg& reply = e.hub.chat_relays.back().relay;
        EXPECT_EQ(reply.channel, ChatChannel::Familiar);
        EXPECT_EQ(reply.sender_name, c.sender);
        // The sender's name and the text are checked separately: the line is looked up by species,
        // so a right name over another pet's line would fail.
        EXPECT_EQ(reply.text, diegetic_pet_mood_line(c.species, kMoodAway));
    }
}

}  // namespace
}  // namespace tw
