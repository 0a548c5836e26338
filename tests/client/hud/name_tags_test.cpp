// Name tags over heads: relations and their colours' rule, the ranking that
// limits hostile bots' tags, the tag text, and when the typing marker shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "client/hud/name_tags.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::hud {
namespace {

// Feeds hand-built combatants and plain numbers to the tag rules and compares what comes back,
// without opening a frame. nt_body makes the combatants for the relation and typing tests; its
// social value goes unmasked into appearance_packed, which carries a bot's attitude as well as the
// typing bit. The hostile bot limit needs its calls in order: bot_rank_entry scores each bot,
// rank_hostile_bots orders the list, bot_rank_of finds a bot's place by id, and hostile_bot_tag
// turns that place into a full tag, a bar or nothing.
CombatantState nt_body(uint64_t id, bool bot, uint8_t social = 0) {
    CombatantState c;
    c.entity_id = id;
    if (bot) c.flags |= cf::kStatusBot;
    c.appearance_packed = social;
    return c;
}

TEST(NameTags, RelationOfMineAlliesBotsAndPlayers) {
    CombatantState self = nt_body(1, false);
    self.player_id = 77;
    self.crew_id = 5;
    struct Case {
        const char* what;
        CombatantState c;
        bool outlaw, coop, safe;
        TagRelation want;
    };
    // The social value 2 alone would make this bot hostile, so a friendly result proves that
    // ownership is looked at before the attitude bits.
    CombatantState pet = nt_body(2, true, 2);
    pet.owner_id = 77;
    CombatantState crewmate = nt_body(3, false);
    crewmate.crew_id = 5;
    CombatantState other_crew = nt_body(4, false);
    other_crew.crew_id = 6;
    CombatantState guildless_bot = nt_body(5, true, 2);
    guildless_bot.guild_id = 0;
    // The rows pin which rule wins. For bots the attitude decides, 0 friendly, 1 neutral, 2
    // hostile, and the unused value 3 falls back to neutral even with the typing bit set. For
    // players outside the crew, a co-op or safe zone makes them friendly, outlaw overrides both
    // zones, and a shared crew overrides outlaw.
    const Case cases[] = {
        {"own pet, hostile bits", pet, false, false, false, kTagFriendly},
        {"crewmate", crewmate, false, false, false, kTagFriendly},
        {"bot friendly", nt_body(6, true, 0), false, false, false, kTagFriendly},
        {"bot neutral", nt_body(7, true, 1), false, false, false, kTagNeutral},
        {"bot hostile", guildless_bot, false, false, false, kTagHostile},
        {"bot 3 reads neutral", nt_body(8, true, 3 | kSocialTyping), false, false, false, kTagNeutral},
        {"bot hostile in a dungeon", nt_body(9, true, 2), false, true, false, kTagHostile},
        {"player in a dungeon", other_crew, false, true, false, kTagFriendly},
        {"player in a safe zone", other_crew, false, false, true, kTagFriendly},
        {"player in the open", other_crew, false, false, false, kTagHostile},
        {"outlaw in a harbour safe zone", other_crew, true, false, true, kTagHostile},
        {"outlaw in a dungeon", other_crew, true, true, false, kTagHostile},
        {"outlaw crewmate stays a crewmate", crewmate, true, false, false, kTagFriendly},
    };
    for (const Case& c : cases) EXPECT_EQ(tag_relation(c.c, &self, 77, c.outlaw, c.coop, c.safe), c.want) << c.what;
    // Without an own warrior nobody is allied (only the own pets stay friendly).
    EXPECT_EQ(tag_relation(crewmate, nullptr, 77, false, false, false), kTagHostile);
    // The pet is recognised by the player id passed as 77, not through the own combatant, so it
    // stays friendly with a null self.
    EXPECT_EQ(tag_relation(pet, nullptr, 77, false, false, false), kTagFriendly);
    // A dungeon is co-op without a snapshot flag, the raid sanctum needs the fortress flag, and
    // the graveyard hub stays non-co-op even with it.
    EXPECT_TRUE(coop_zone(ArenaId::DungeonFire, 0));
    EXPECT_FALSE(coop_zone(ArenaId::RaidSanctum, 0));
    EXPECT_TRUE(coop_zone(ArenaId::RaidSanctum, kSnapshotFortressCoopRaid));
    EXPECT_FALSE(coop_zone(ArenaId::GraveyardHub, kSnapshotFortressCoopRaid));
}

TEST(NameTags, TwentyHostileBotsGetAtMostThreeFullTagsAndEightInAll) {
    std::vector<BotTagRank> ranks;
    // Distance falls from 5.0 m to 3.1 m, and the score is pixels off centre plus 14 per metre.
    // Bot 100 gets 10 + 70 = 80 and bot 119 gets 10 + 43.4 = 53.4, so the last one added must come
    // out first. Even i are wounded, odd i unhurt.
    for (int i = 0; i < 20; ++i)  // all near and on the centre line; later ones nearer
        ranks.push_back(bot_rank_entry(100 + i, 5.0f - 0.1f * i, 10.0f, i % 2 == 0 ? 40.0f : 100.0f, 100.0f));
    rank_hostile_bots(ranks);
    EXPECT_EQ(ranks.front().entity_id, 119u);
    int full = 0, any = 0;
    for (int i = 0; i < 20; ++i) {
        // Ranking reordered the list, so i no longer matches a position. The rank found here also
        // indexes ranks below, so each id must be present: a negative rank cast to size_t would
        // read out of bounds.
        const int rank = bot_rank_of(ranks, 100 + i);
        const TagShow s = hostile_bot_tag(rank, ranks[static_cast<size_t>(rank)].distance, 10.0f,
                                          ranks[static_cast<size_t>(rank)].wounded);
        // A comparison adds 0 or 1. Ranks 0 to 2 give the three full tags and ranks 3 to 7 give
        // bars, wounded or not, because these bots are near.
        full += s == TagShow::Full;
        any += s != TagShow::None;
    }
    EXPECT_EQ(full, 3);
    EXPECT_EQ(any, 8);
    // A far, wounded one out of the first eight shows nothing; one within shows its bar.
    EXPECT_EQ(hostile_bot_tag(8, 12.0f, 0.0f, true), TagShow::None);
    // Rank 7 is the eighth and last place. At 12 m it earns a bar by being wounded, while the
    // unhurt one below gets nothing.
    EXPECT_EQ(hostile_bot_tag(7, 12.0f, 0.0f, true), TagShow::BarOnly);
    EXPECT_EQ(hostile_bot_tag(7, 12.0f, 0.0f, false), TagShow::None);
    // A negative rank means unranked and shows nothing, even for a wounded bot 1 m away on the
    // centre line.
    EXPECT_EQ(hostile_bot_tag(-1, 1.0f, 0.0f, true), TagShow::None);
    // Ranked first, 7 m away, 200 px off centre: the bar only; at 5.9 m the full tag.
    EXPECT_EQ(hostile_bot_tag(0, 7.0f, 200.0f, false), TagShow::BarOnly);
    EXPECT_EQ(hostile_bot_tag(0, 5.9f, 200.0f, false), TagShow::Full);
    // Third place still gets a full tag at 16.5 m and 175 px off centre. The next check has a
    // better distance and angle but is fourth, so it gets a bar.
    EXPECT_EQ(hostile_bot_tag(2, 16.5f, 175.0f, false), TagShow::Full);
    EXPECT_EQ(hostile_bot_tag(3, 5.0f, 0.0f, false), TagShow::BarOnly);
    // A small loss does not count as wounded: 0.6 below the maximum does, 0.4 below does not.
    EXPECT_TRUE(bot_rank_entry(1, 3.0f, 0.0f, 99.4f, 100.0f).wounded);
    EXPECT_FALSE(bot_rank_entry(1, 3.0f, 0.0f, 99.6f, 100.0f).wounded);
    EXPECT_FLOAT_EQ(bot_rank_entry(1, 3.0f, 20.0f, 100.0f, 100.0f).score, 20.0f + 14.0f * 3.0f);
}

// Wounded and the bar's fill are measured against the own warrior's maximum,
// not a fixed 100.
TEST(NameTags, HealthAgainstTheOwnWarriorsMaximum) {
    // With a fixed 100 the next two would come out wrong: 100 of 140 would look unhurt and 79.8 of
    // 80 wounded.
    EXPECT_FALSE(bot_rank_entry(1, 3.0f, 0.0f, 139.6f, 140.0f).wounded);
    EXPECT_TRUE(bot_rank_entry(1, 3.0f, 0.0f, 100.0f, 140.0f).wounded);
    EXPECT_FALSE(bot_rank_entry(1, 3.0f, 0.0f, 79.8f, 80.0f).wounded);
    struct Case {
        float health, max_health, want;
    };
    // The fill stays within 0 to 1: 90 of 80 gives 1 and -5 gives 0. A maximum of 0 or NaN acts
    // like 1, so 0.5 of 0 gives 0.5 and 50 of NaN is capped at 1. NaN health gives 0, and since
    // NaN never equals a number, these rows also prove that none leaks out.
    for (const Case& c : {Case{70.0f, 140.0f, 0.5f}, Case{100.0f, 140.0f, 100.0f / 140.0f}, Case{90.0f, 80.0f, 1.0f},
                          Case{-5.0f, 100.0f, 0.0f}, Case{0.5f, 0.0f, 0.5f}, Case{NAN, 100.0f, 0.0f},
                          Case{50.0f, NAN, 1.0f}})
        EXPECT_FLOAT_EQ(tag_health_fraction(c.health, c.max_health), c.want) << c.health << " of " << c.max_health;
}

TEST(NameTags, TagTextIsDataAndNeverReadsPastTheName) {
    CombatantState c;
    // The percent signs must come back unchanged, which fails if the name is ever used as a format
    // string.
    std::strcpy(c.name, "Grim%s%n");
    EXPECT_EQ(full_tag_text(c), "Grim%s%n");
    std::strcpy(c.guild_tag, "OAR");
    EXPECT_EQ(full_tag_text(c), "[OAR] Grim%s%n");
    c.name[0] = '\0';
    // An empty name is replaced by a fallback word, while the guild tag in front is kept.
    EXPECT_EQ(full_tag_text(c), "[OAR] Skeleton");
    std::memset(c.name, 'x', sizeof c.name);        // no terminator: cut at the field
    std::memset(c.guild_tag, 'y', sizeof c.guild_tag);
    EXPECT_EQ(full_tag_text(c), "[" + std::string(sizeof c.guild_tag, 'y') + "] " + std::string(sizeof c.name, 'x'));
    std::strcpy(c.name, "Risen Ferryman");
    // The guild tag is still full of y here, so the tutor title replaces it. Just the name changed
    // since the last check, so the name is what makes this a tutor.
    EXPECT_EQ(full_tag_text(c), "[Sparring Tutor] Risen Ferryman");
    EXPECT_TRUE(is_tutor(c));
}

TEST(NameTags, TypingMarkerOnlyWithoutABubbleForAPlayerNotIgnored) {
    const CombatantState typing = nt_body(1, false, kSocialTyping);
    const CombatantState bot_typing = nt_body(2, true, kSocialTyping);
    const CombatantState quiet = nt_body(3, false, 0);
    // The flags are, in order, bubbles enabled, sender ignored and bubble present. Each later
    // check changes one input or a pair, to show which one suppresses the marker.
    EXPECT_EQ(overhead_mark(true, false, false, typing), OverheadMark::Typing);
    EXPECT_EQ(overhead_mark(true, false, true, typing), OverheadMark::Bubble) << "a bubble hides the marker";
    EXPECT_EQ(overhead_mark(true, true, false, typing), OverheadMark::None) << "ignored";
    EXPECT_EQ(overhead_mark(false, false, false, typing), OverheadMark::None) << "bubbles off";
    EXPECT_EQ(overhead_mark(false, false, true, typing), OverheadMark::None);
    // The typing bit is set on this bot too, but it is honoured for players alone.
    EXPECT_EQ(overhead_mark(true, false, false, bot_typing), OverheadMark::None);
    EXPECT_EQ(overhead_mark(true, false, false, quiet), OverheadMark::None);
    // The dots bob one after another: s = 0.5 + 0.5 sin(5.2 t - 0.75 i).
    EXPECT_NEAR(typing_dot_lift(0.0, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(typing_dot_lift(0.0, 2), 0.5f + 0.5f * std::sin(-1.5f), 1e-6f);
    // At t = pi / 10.4 the phase 5.2 t is pi / 2, the sine is 1 and the first dot is at its top.
    EXPECT_NEAR(typing_dot_lift(M_PI / 10.4, 0), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace tw::hud
