#pragma once
// Interim: the built-in quest catalogue and its quest NPCs, as far as the
// hub's snapshot reads them, until the quest system defines them. The
// built-in table holds the one starter goal the interim goal tracker knows
// (goal 1: one step, no prerequisites, no NPC), so no NPC shows a marker
// until the real catalogue arrives; tests install their own table.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct QuestStepDef {
    uint8_t kind = 0;           // 1 talk to an NPC
    uint32_t target_tag = 0;    // goal tag of the NPC to talk to
};

struct QuestDef {
    uint32_t id = 0;
    uint8_t step_count = 0;
    std::vector<QuestStepDef> steps;
    uint8_t prerequisite_count = 0;
    uint32_t prerequisites[6] = {};  // goal ids; 0 counts as met
    std::string turnin_npc;          // empty: none
};

struct QuestCatalog {
    // The built-in definition, or null.
    static const QuestDef* find(uint32_t quest_id);
};

// Ids of the built-in quests an NPC of that name offers / takes in, in order.
std::span<const uint32_t> quest_offers_for_npc(std::string_view name);
std::span<const uint32_t> quest_turnins_for_npc(std::string_view name);

namespace interim {

struct QuestNpcRow {
    std::string npc;
    std::vector<uint32_t> offers;
    std::vector<uint32_t> turnins;
};

// Replaces the catalogue and NPC table (tests); an empty call restores the built-in one.
void set_quest_catalog_for_test(std::vector<QuestDef> quests = {}, std::vector<QuestNpcRow> npcs = {});

}  // namespace interim
}  // namespace tw
