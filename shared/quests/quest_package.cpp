/*
 * Builds the first quest's package from constant tables and literal values. The build function
 * copies the step, circuit and legend tables into the fixed-size arrays of one QuestPackage,
 * taking each count from its table, and fills in the island, the instance and the rewards
 * directly. The accessor at the end runs that build once and then hands out the same constant
 * object, so readers share it without locking.
 */
#include "shared/quests/quest_package.h"

#include <iterator>

namespace tw {

namespace {

struct PkgStep {
    uint8_t kind;
    uint32_t target;
    // Ends up as the step's map marker, not as its second target; 0 shows no marker.
    uint32_t secondary;
};

// The six steps of the Weaver's Crag, in order.
constexpr PkgStep kPkgSteps[] = {
    {goals::kEventTalk, goals::kTagMorrow, 0},
    {goals::kEventTalk, goals::kTagBriggs, goals::kTagQuestOneSecondary},
    {goals::kEventBasecampLit, goals::kTagBasecampLit, 0},
    {goals::kEventCircuitFired, goals::kTagCircuitFired, 0},
    {goals::kEventFoeSlain, goals::kTagSkitterMawSlain, 0},
    {goals::kEventPlaceReached, goals::kTagReturnHome, 0},
};

// The barrow's circuit: the slick rope (0) sets the slick burning (1), which
// releases the boulder (2); the bridge (3) and the boulder on the mark (4)
// feed the output gate (5).
struct PkgNode {
    uint8_t kind;
    uint8_t input;   // kNoNode: none
    float threshold;
    float delay_s;
};
// Each input is the index of the row before it, so row order is part of the wiring: inserting or
// moving a row means renumbering the inputs and kPkgOutputNode. Only the slick (0.45 s) and the
// bridge (0.65 s) carry a delay.
constexpr PkgNode kPkgCircuit[] = {
    {1, goals::kNoNode, 0.0f, 0.0f},
    {2, 0, 0.0f, 0.45f},
    {1, 1, 0.0f, 0.0f},
    {3, 2, 0.0f, 0.65f},
    {4, 3, 180.0f, 0.0f},
    {7, 4, 0.0f, 0.0f},
};
constexpr uint8_t kPkgOutputNode = 5;

constexpr QuestMapLegendEntry kPkgLegend[] = {
    {0, kLegendAlwaysShown, 0, 0.0f, 0.86f, "South Landing Pier"},
    {0, kLegendAlwaysShown, 1, -0.06f, 0.76f, "Safe Camp Clearing"},
    {0, kLegendAlwaysShown, 2, 0.08f, 0.18f, "Webbed Pine Trail"},
    {0, kLegendAlwaysShown, 5, 0.0f, -0.45f, "Sealed Barrow X"},
    {1, kLegendInked, 3, 0.0f, -0.58f, "Pelleas: Crack Legs & Burn Webs!"},
    {2, kLegendNearFire, 4, -0.04f, -0.38f, "Fire-Ink: Drop Brazier -> Oil -> Gong"},
};

QuestPackage build_weavers_crag() {
    QuestPackage p;
    // 1. The goal head.
    goals::GoalDef& g = p.goal;
    g.id = 1;
    g.mode = goals::kGoalModeSequential;
    g.step_count = static_cast<uint8_t>(std::size(kPkgSteps));
    // Fields the table lacks keep their GoalStep defaults: a count of 1, any second target, and
    // radius 0, so the closing place step is not bound to a distance. The table may hold at most
    // kGoalStepsMax rows.
    for (size_t i = 0; i < std::size(kPkgSteps); ++i) {
        g.steps[i].kind = kPkgSteps[i].kind;
        g.steps[i].target_a = kPkgSteps[i].target;
        g.steps[i].marker = kPkgSteps[i].secondary;
    }
    g.has_turn_in = 0;
    p.title = "The Weaver's Crag";
    p.subtitle = "First Adventure \u2014 Uncharted Spider Barrow";

    // 2. The island.
    QuestIslandSpec& is = p.island;
    // By the chart scale, column 3 and row -4 put the island at world x = 125 x 3 = 375 and z =
    // -125 x -4 = 500.
    is.chart_q = 3;
    is.chart_r = -4;
    is.island_seed = 0x05EA77EA7EC9A601ull;
    is.biome = IslandBiome::Earth;
    is.basecamp = 1;
    is.basecamp_x = -8.5f;
    is.basecamp_z = -38.0f;
    is.mob_archetype = MobArchetype::BroodSpiderling;
    is.mob_count = 3;
    is.island_name = "Weaver's Crag";
    is.contraption = 1;
    is.rope_x = -4.2f;
    is.rope_height = 6.4f;
    is.slick_x = -4.2f;
    is.slick_y = 0.1f;
    is.trap_x = -4.2f;
    is.trap_y = 1.8f;
    is.mark_x = 2.8f;
    is.portcullis_z = 2.2f;
    goals::TriggerCircuitLayout& c = is.circuit;
    c.tag = goals::kTagCircuitFired;
    c.node_count = static_cast<uint8_t>(std::size(kPkgCircuit));
    c.output_node = kPkgOutputNode;
    for (size_t i = 0; i < std::size(kPkgCircuit); ++i) {
        goals::TriggerNode& n = c.nodes[i];
        n.kind = kPkgCircuit[i].kind;
        n.require_all = 0;
        n.latch = 1;
        // The rope starts the chain: its count is 0 and its first slot stays kNoNode. Every other
        // node counts one input.
        n.input_count = kPkgCircuit[i].input == goals::kNoNode ? 0 : 1;
        n.inputs[0] = kPkgCircuit[i].input;
        n.threshold = kPkgCircuit[i].threshold;
        n.delay_s = kPkgCircuit[i].delay_s;
        n.count_needed = 1;
        n.counter_mask = 1;
    }

    // 3. The instance.
    QuestInstanceSpec& in = p.instance;
    // The seed given here counts only if fresh_seed, set below, is cleared.
    in.level = ProcgenDesc{0, 5, 2, 0, 0, 0x00511CB00D055A41ull};
    in.captive = 1;
    in.fresh_seed = 1;
    in.captive_name = "Scout Pelleas";
    in.thanks_text = "Thank the bones! Crack her front legs and burn her webs!";
    in.mob_archetype = MobArchetype::BroodSpiderling;
    in.mob_count = 3;
    in.guardian_archetype = MobArchetype::Broodmother;
    in.guardian_loadout = 0;
    in.guardian_scale = 2.15f;
    in.guardian_health = 340.0f;
    in.guardian_name = "Skitter-Maw, Broodmother";
    in.guardian_taunt = "Fresh marrow for the brood-silk!";
    in.guardian_hurt_line = "Hssss\u2014my chitin cracks!";

    // 4. Rewards and the map legend.
    p.rewards[0] = QuestPackageReward{61530, 1, 0, "Weaver's Fang-Sabre",
                                      "Curved chitin-and-ivory sabre pried from Skitter-Maw's dorsal carapace."};
    p.rewards[1] = QuestPackageReward{61531, 3, 1, "Venom-Silk Hood",
                                      "Light spider-silk cowl spun in the Ossuary depths (+Aether & Mending)."};
    p.reward_gold = 120;
    p.reward_bone_dust = 6;
    p.legend_count = static_cast<uint8_t>(std::size(kPkgLegend));
    for (size_t i = 0; i < std::size(kPkgLegend); ++i) p.legend[i] = kPkgLegend[i];
    return p;
}

}  // namespace

const QuestPackage& weavers_crag_quest_package() {
    // If several threads make the first call together, one builds and the others wait. The texts
    // are string literals, so a copy of the package stays valid too.
    static const QuestPackage package = build_weavers_crag();
    return package;
}

}  // namespace tw
