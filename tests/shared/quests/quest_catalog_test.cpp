/*
 * Pins the content of the built-in quest catalogue and the lookups on top of it: quests by id,
 * quest ids by NPC name, tags and item names, and the text shown for a step. Fixed expectations
 * cover chosen entries, while the NPC lists are also compared with a plain scan of the
 * definitions, so they follow catalogue edits. Lookups that find nothing must give a null pointer,
 * an empty list, 0 or an empty string, depending on the function.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "shared/quests/quest_catalog.h"

namespace tw {
namespace {

TEST(QuestCatalog, SevenQuestsFoundById) {
    EXPECT_EQ(builtin_quest_catalog_defs().size(), 7u);
    EXPECT_EQ(QuestCatalog::find(0), nullptr);
    EXPECT_EQ(QuestCatalog::find(8), nullptr);
    // Stops the test if quest 7 is absent, because the next line dereferences the result.
    ASSERT_NE(QuestCatalog::find(7), nullptr);
    EXPECT_STREQ(QuestCatalog::find(7)->title, "Barrow Iron Sigils");
    const QuestDef& one = *QuestCatalog::find(1);
    EXPECT_EQ(one.goal.step_count, 6);
    EXPECT_EQ(one.goal.steps[1].marker, 1003u);
    EXPECT_EQ(one.reward_gold, 120);
    EXPECT_EQ(one.goal.has_turn_in, 0);
    for (const QuestDef& q : builtin_quest_catalog_defs()) {
        EXPECT_EQ(q.reward_count, 2) << q.goal.id;
        EXPECT_EQ(q.goal.prerequisite_count, 0) << q.goal.id;
        // Only quest 1 is expected to have no turn-in; each of the others must have one.
        EXPECT_EQ(q.goal.has_turn_in, q.goal.id == 1 ? 0 : 1) << q.goal.id;
    }
}

// std::span has no operator==, so the ids are copied into a vector that can be compared and
// printed on failure.
std::vector<uint32_t> quest_id_list(std::span<const uint32_t> ids) { return {ids.begin(), ids.end()}; }

TEST(QuestCatalog, OffersTurnInsAndNpcTags) {
    EXPECT_EQ(quest_id_list(quest_offers_for_npc("Cartographer Morrow")), (std::vector<uint32_t>{1, 6}));
    EXPECT_EQ(quest_id_list(quest_turnins_for_npc("Cartographer Morrow")), (std::vector<uint32_t>{}))
        << "quest 1 has no NPC turn-in";
    EXPECT_EQ(quest_id_list(quest_turnins_for_npc("Harbor Master Vance")), (std::vector<uint32_t>{2, 6}));
    EXPECT_EQ(quest_id_list(quest_offers_for_npc("cartographer morrow")), (std::vector<uint32_t>{})) << "whole byte strings";
    // Every name the catalogue knows (and names it does not) gets the lists a
    // scan of the catalogue gives.
    std::vector<std::string> names = {"", "Risen Ferryman ", "Nobody"};
    for (const QuestDef& q : builtin_quest_catalog_defs()) {
        names.push_back(q.giver_name);
        names.push_back(q.turnin_name);
    }
    for (const std::string& n : names) {
        std::vector<uint32_t> offers, turnins;
        for (const QuestDef& q : builtin_quest_catalog_defs()) {
            // Ids are collected in catalogue order, so the lookup must return them in that order
            // too, not just the same set.
            if (n == q.giver_name) offers.push_back(q.goal.id);
            // A turn-in name alone does not count. has_turn_in must be 1 as well, and the empty
            // name never matches, so a quest without an NPC turn-in cannot show up under "".
            if (q.goal.has_turn_in == 1 && !n.empty() && n == q.turnin_name) turnins.push_back(q.goal.id);
        }
        EXPECT_EQ(quest_id_list(quest_offers_for_npc(n)), offers) << n;
        EXPECT_EQ(quest_id_list(quest_turnins_for_npc(n)), turnins) << n;
    }
    EXPECT_EQ(npc_goal_tag_for_name("Risen Ferryman"), 1011u);
    EXPECT_EQ(npc_goal_tag_for_name("Risen Ferryman "), 0u);
    EXPECT_TRUE(is_hub_quest_npc_name("Rizezir Bones"));
    EXPECT_STREQ(quest_reward_item_name(61542), "Barrow Iron Sigil");
    // EXPECT_STREQ tells "" from a null pointer, so an item id without a name must still yield a
    // usable string.
    EXPECT_STREQ(quest_reward_item_name(61529), "");
}

TEST(QuestCatalog, StepDescriptions) {
    struct Case { uint32_t id; uint8_t step; uint8_t status; const char* want; };
    // step is a zero-based index and matters while status is 2: quest 1 at step 2 shows its third
    // text. Status 5 gives a return line and status 3 a completion line, both tried at step 0.
    // Quest 1 has its own completion line, and the unknown quest 9 gives "".
    for (const Case& c : {Case{1, 1, 2, "The Weaver's Crag"},
                          Case{1, 2, 2, "Sail SSE to Weaver's Crag (3,-4) [M] & Light Basecamp [E]"},
                          Case{2, 5, 2, "Harbor Customs & Timber Tally"},
                          Case{6, 0, 5, "Return to Harbor Master Vance at Port Exchange Pier [E]"},
                          Case{1, 0, 5, "Return to Cartographer Morrow at Graveyard Gate [E]"},
                          Case{1, 0, 3, "Weaver's Crag Complete \xE2\x80\x94 Spoils Claimed!"},
                          Case{2, 0, 3, "Quest Complete \xE2\x80\x94 Spoils Claimed!"},
                          Case{9, 0, 2, ""}}) {
        // The cast makes the step print as a number; a uint8_t would be streamed as a character.
        EXPECT_STREQ(quest_step_short_description(c.id, c.step, c.status), c.want) << c.id << "/" << int(c.step);
    }
}

}  // namespace
}  // namespace tw
