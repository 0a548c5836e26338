#pragma once
// Records of the quest content that the region makers read. Only the fields
// the makers read.
#include <cstdint>
#include <string>

#include "server/sim/quests/quest_instance.h"

namespace tw {


// Interim: the quest island's placement, until the quest content defines it.
struct QuestIslandSpec {
    int32_t chart_q = 0;
    int32_t chart_r = 0;
    uint64_t island_seed = 0;
    uint8_t biome = 0;
};

// Interim: one reward item of a quest package.
struct QuestRewardItem {
    uint16_t item_def_id = 0;
    uint8_t category = 0;
    uint8_t kind = 0;
    std::string name;
};

// Interim: the built-in quest package, until the quest content defines it.
struct QuestPackage {
    QuestIslandSpec island;
    QuestInstanceSpec instance;   // the quest dungeon below the island's hillside cave
    uint8_t instance_procgen_kind = 0;
    uint8_t instance_fresh_seed = 1;  // 1: each instance gets a new seed, else instance_seed
    uint64_t instance_seed = 0;
    QuestRewardItem rewards[2];   // the weapon, then the hood
    uint8_t hood_slot = 1;
    uint16_t reward_gold = 0;
    uint16_t reward_bone_dust = 0;
};

// Interim: the Weaver's Crag package, until the quest content defines it.
const QuestPackage& weavers_crag_quest_package();

}  // namespace tw
