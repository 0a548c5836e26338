/*
 * Checks the one quest that is defined as a package, and that the catalogue's quest 1 agrees with
 * it. The first test compares the goal steps in both places against one table, so an edit to only
 * one of them fails. The second pins the package's own data: island, trigger circuit, instance,
 * rewards and legend.
 */
#include <gtest/gtest.h>

#include "shared/quests/quest_catalog.h"
#include "shared/quests/quest_package.h"

namespace tw {
namespace {

TEST(QuestPackage, TheCatalogsFirstQuestTakesItsGoalHeadFromThePackage) {
    const QuestPackage& p = weavers_crag_quest_package();
    // Comparing addresses, not contents, shows that both calls return a reference to the same
    // object.
    EXPECT_EQ(&p, &weavers_crag_quest_package()) << "built once";
    const QuestDef& one = *QuestCatalog::find(1);
    EXPECT_EQ(one.goal.id, 1u);
    EXPECT_EQ(one.goal.step_count, p.goal.step_count);
    EXPECT_EQ(one.goal.has_turn_in, 0);
    EXPECT_STREQ(one.title, "The Weaver's Crag");
    EXPECT_STREQ(one.subtitle, p.subtitle);
    EXPECT_EQ(one.reward_gold, 120);
    EXPECT_EQ(one.reward_bone_dust, 6);
    // The six steps: talk, talk, basecamp, circuit, slay, home.
    struct Step { uint8_t kind; uint32_t target; };
    const Step want[] = {{1, 1001}, {1, 1002}, {3, 1004}, {4, 1005}, {6, 1007}, {2, 1008}};
    // Fatal on purpose: the loop below runs over a fixed six steps and should not start on a goal
    // of another length.
    ASSERT_EQ(p.goal.step_count, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(p.goal.steps[i].kind, want[i].kind) << i;
        EXPECT_EQ(p.goal.steps[i].target_a, want[i].target) << i;
        // None of the six steps is tied to an ink bit.
        EXPECT_EQ(p.goal.steps[i].ink_bit, goals::kNoInkBit) << i;
        EXPECT_EQ(one.goal.steps[i].kind, want[i].kind) << i;
        EXPECT_EQ(one.goal.steps[i].target_a, want[i].target) << i;
    }
    EXPECT_EQ(p.goal.steps[1].marker, 1003u);
    // Index 2 is the third step, the basecamp one in the table above, so the texts line up with
    // the steps by position.
    EXPECT_STREQ(QuestCatalog::find(1)->step_texts[2], "Sail SSE to Weaver's Crag (3,-4) [M] & Light Basecamp [E]");
}

TEST(QuestPackage, IslandInstanceRewardsAndLegend) {
    const QuestPackage& p = weavers_crag_quest_package();
    const QuestIslandSpec& is = p.island;
    EXPECT_EQ(is.chart_q, 3);
    EXPECT_EQ(is.chart_r, -4);
    EXPECT_EQ(is.island_seed, 0x05EA77EA7EC9A601ull);
    EXPECT_EQ(is.biome, IslandBiome::Earth);
    EXPECT_EQ(is.mob_count, 3);
    EXPECT_EQ(is.contraption, 1);
    // The barrow circuit: kind, first input, threshold, delay; every node "any input" and latched.
    struct Node { uint8_t kind, input; float threshold, delay; };
    // An input of 255 stands for no input and goes with an input_count of 0. Only node 0 has it;
    // each later node reads the one before, so the circuit is a chain 0 to 5 that ends at
    // output_node 5.
    const Node nodes[] = {{1, 255, 0, 0}, {2, 0, 0, 0.45f}, {1, 1, 0, 0}, {3, 2, 0, 0.65f}, {4, 3, 180, 0}, {7, 4, 0, 0}};
    EXPECT_EQ(is.circuit.tag, 1005u);
    EXPECT_EQ(is.circuit.node_count, 6);
    EXPECT_EQ(is.circuit.output_node, 5);
    for (int i = 0; i < 6; ++i) {
        const goals::TriggerNode& n = is.circuit.nodes[i];
        EXPECT_EQ(n.kind, nodes[i].kind) << i;
        EXPECT_EQ(n.inputs[0], nodes[i].input) << i;
        EXPECT_EQ(n.input_count, nodes[i].input == 255 ? 0 : 1) << i;
        // Exact float comparison works here as long as the package stores the same literals
        // without arithmetic on them.
        EXPECT_EQ(n.threshold, nodes[i].threshold) << i;
        EXPECT_EQ(n.delay_s, nodes[i].delay) << i;
        EXPECT_EQ(n.require_all, 0) << i;
    }
    // Index 6 is the first slot past node_count. Unused slots have kind 0, and their require_all
    // default of 1 differs from the 0 set on all six nodes in use.
    EXPECT_EQ(is.circuit.nodes[6].kind, 0);
    EXPECT_EQ(is.circuit.nodes[15].require_all, 1) << "unused nodes keep the defaults";
    const QuestInstanceSpec& in = p.instance;
    EXPECT_EQ(in.level.depth, 5);
    EXPECT_EQ(in.level.seed, 0x00511CB00D055A41ull);
    EXPECT_EQ(in.guardian_archetype, MobArchetype::Broodmother);
    EXPECT_EQ(in.guardian_health, 340.0f);
    EXPECT_EQ(p.rewards[1].item_def_id, 61531);
    EXPECT_EQ(p.rewards[1].category, 3);
    // Fatal so that entries 4 and 5 are read only when the legend really has six.
    ASSERT_EQ(p.legend_count, 6);
    EXPECT_EQ(p.legend[4].reveal_rule, kLegendInked);
    EXPECT_EQ(p.legend[5].reveal_rule, kLegendNearFire);
    EXPECT_STREQ(p.legend[5].label, "Fire-Ink: Drop Brazier -> Oil -> Gong");
}

}  // namespace
}  // namespace tw
