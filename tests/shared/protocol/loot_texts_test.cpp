/*
 * Pins the exact wording of three text builders for loot: the feed line, the roll outcome and the
 * waiting line. Each test changes one record step by step, so values set earlier still count in
 * later checks.
 */
#include "shared/protocol/loot_texts.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(LootNoticeTexts, FeedLine) {
    LootNoticeMsg m;
    EXPECT_EQ(loot_notice_feed_line(m), "");
    m.gold = 12;
    m.bone_dust = 3;
    m.cut_stone = 1;
    m.chart_name = "Drowned Reach";
    m.relic_name = "Ninth Lantern";
    EXPECT_EQ(loot_notice_feed_line(m),
              "+12 Gold  +3 Bone-Dust  +1 Cut Stone  SeaChart(Drowned Reach)  Relic: Ninth Lantern");
}

TEST(LootRollTexts, OutcomeAndWaitingLines) {
    LootRollCardNet c;
    c.winner_id = 5;
    c.winner_name = "Marrow";
    c.winning_roll = 88;
    c.salvage_bone_dust = 4;
    c.salvage_iron = 2;
    c.winning_vote = LootVote::Salvage;
    EXPECT_EQ(loot_roll_outcome_line(c), "Marrow won Salvage (88) -> +4 Bone-Dust, +2 Iron");
    c.winning_vote = LootVote::Need;
    EXPECT_EQ(loot_roll_outcome_line(c), "Marrow won (Need: 88)");
    c.winning_vote = LootVote::Greed;
    EXPECT_EQ(loot_roll_outcome_line(c), "Marrow won (Greed: 88)");
    // Either a winning vote of Pass or a winner_id of 0 gives the passed line, even with a name
    // and roll still set.
    c.winning_vote = LootVote::Pass;
    EXPECT_EQ(loot_roll_outcome_line(c), "All crewmates passed.");
    c.winning_vote = LootVote::Need;
    c.winner_id = 0;
    EXPECT_EQ(loot_roll_outcome_line(c), "All crewmates passed.");

    // One vote among three participants gives 1/3. The escaped bytes are a dash in UTF-8.
    c.participants = {1, 2, 3};
    c.votes.resize(1);
    EXPECT_EQ(loot_roll_waiting_line(c, LootVote::Greed, 41),
              "Voted: Greed (Roll 41) \xE2\x80\x94 Waiting for crew (1/3)");
}

}  // namespace
}  // namespace tw
