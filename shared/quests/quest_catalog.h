#pragma once
// The game's built-in quests, compiled into both programs: the quest record,
// its goal head (the part the server's goal tracker reads), the catalogue in
// its fixed order and the lookups by id and by NPC name.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "shared/base/math.h"

namespace tw {

namespace goals {

constexpr uint8_t kGoalStepsMax = 8;
constexpr uint8_t kGoalPrerequisitesMax = 6;
constexpr uint8_t kNoInkBit = 255;

// Step orders of a goal.
constexpr uint8_t kGoalModeSequential = 0;
constexpr uint8_t kGoalModeAllSteps = 1;   // any other value acts as this
constexpr uint8_t kGoalModeAnyStep = 2;

// Goal event kinds the quests wait for (the first target is the tag named).
constexpr uint8_t kEventTalk = 1;           // an NPC's goal tag
constexpr uint8_t kEventPlaceReached = 2;   // a place tag; the only kind tested against the radius
constexpr uint8_t kEventBasecampLit = 3;
constexpr uint8_t kEventCircuitFired = 4;
constexpr uint8_t kEventCaptiveFreed = 5;
constexpr uint8_t kEventFoeSlain = 6;
constexpr uint8_t kEventQuestToken = 7;     // a quest item id looted from a corpse

// Goal tags: the hub's quest NPCs and the quest events the steps wait for.
constexpr uint32_t kTagMorrow = 1001;
constexpr uint32_t kTagBriggs = 1002;
constexpr uint32_t kTagQuestOneSecondary = 1003;
constexpr uint32_t kTagBasecampLit = 1004;
constexpr uint32_t kTagCircuitFired = 1005;
constexpr uint32_t kTagCaptiveFreed = 1006;
constexpr uint32_t kTagSkitterMawSlain = 1007;
constexpr uint32_t kTagReturnHome = 1008;
constexpr uint32_t kTagVance = 1009;
constexpr uint32_t kTagRizezir = 1010;
constexpr uint32_t kTagFerryman = 1011;
constexpr uint32_t kTagHostileSlain = 1012;
constexpr uint32_t kTagBarrowSigil = 1013;

// One step of a goal.
struct GoalStep {
    uint8_t kind = 0;           // event kind it waits for; 0 marks an empty slot
    uint32_t target_a = 0;      // required first target; 0 = any
    uint32_t target_b = 0;      // required second target; 0 = any
    uint16_t required = 1;      // count to reach; 0 counts as 1
    uint8_t ink_bit = kNoInkBit;  // ink bit revealed when finished; 8 or more = none
    uint32_t marker = 0;        // map marker shown when the step becomes current; 0 = none
    Vec3 position{};            // metres; place of a kind-2 step
    float radius = 0.0f;        // metres; 0 or less = anywhere
};

// The goal part of a quest: what the server's goal tracker keeps and reads.
struct GoalDef {
    uint32_t id = 0;            // never 0 in the catalogue
    uint8_t reserved = 0;
    uint8_t mode = kGoalModeSequential;
    uint8_t step_count = 0;     // 1..8 in the catalogue
    uint8_t reserved2 = 0;      // 0 in every built-in quest
    std::array<GoalStep, kGoalStepsMax> steps{};
    uint8_t prerequisite_count = 0;  // 0..6
    std::array<uint32_t, kGoalPrerequisitesMax> prerequisites{};  // 0 = empty slot
    uint32_t time_limit_s = 0;  // 0 = no limit
    uint32_t start_marker = 0;  // 0 = none
    uint8_t has_turn_in = 0;    // 1 = a finished goal waits for a turn-in at an NPC
};

}  // namespace goals

// One reward option of a quest.
struct QuestReward {
    uint16_t item_def_id = 0;   // built-in id above 61440; 0 = no item
    uint8_t category = 0;
    uint8_t kind = 0;
    const char* name = "";
    const char* short_text = "";
};

constexpr uint8_t kQuestRewardsMax = 3;

// One built-in quest. All texts are static.
struct QuestDef {
    goals::GoalDef goal{};
    const char* title = "";
    const char* subtitle = "";
    const char* description = "";
    const char* giver_name = "";
    uint32_t giver_tag = 0;
    const char* turnin_name = "";   // may be empty
    uint32_t turnin_tag = 0;
    uint16_t reward_gold = 0;
    uint16_t reward_bone_dust = 0;
    std::array<const char*, goals::kGoalStepsMax> step_texts{};  // null or empty: the title stands in
    uint8_t reward_count = 0;
    std::array<QuestReward, kQuestRewardsMax> rewards{};
};

// The seven quests in catalogue order, built once (thread-safe) and never changed.
const std::vector<QuestDef>& builtin_quest_catalog_defs();

struct QuestCatalog {
    // The first definition with the id, or null.
    static const QuestDef* find(uint32_t quest_id);
};

// Ids of the catalogue quests whose giver is the NPC, in catalogue order.
// The lists of every NPC are built with the catalogue, once: the span stays
// valid for the program's life and a lookup allocates nothing (the snapshot
// asks for every NPC in view of every player each tick).
std::span<const uint32_t> quest_offers_for_npc(std::string_view npc_name);
// Ids of the quests handed in at the NPC (turn-in flag set, turn-in name equal), in catalogue order.
std::span<const uint32_t> quest_turnins_for_npc(std::string_view npc_name);

// The five hub quest NPCs and their goal tags (the target of a talk event).
uint32_t npc_goal_tag_for_name(std::string_view npc_name);
bool is_hub_quest_npc_name(std::string_view npc_name);

// The name of a quest reward item by definition id; empty for other ids.
const char* quest_reward_item_name(uint16_t item_def_id);

// The one-line objective the HUD shows for a quest in a step and status.
const char* quest_step_short_description(uint32_t quest_id, uint8_t step, uint8_t status);

}  // namespace tw
