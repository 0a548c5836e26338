#pragma once
// Records of the quest content that the region makers read. Only the fields
// the makers read.
#include <cstdint>
#include <string>

namespace tw {


// Interim: the quest island's placement, until the quest content defines it.
struct QuestIslandSpec {
    int32_t chart_q = 0;
    int32_t chart_r = 0;
    uint64_t island_seed = 0;
    uint8_t biome = 0;
};

// Interim: the built-in quest package, until the quest content defines it.
struct QuestPackage {
    QuestIslandSpec island;
};

// Interim: the Weaver's Crag package, until the quest content defines it.
const QuestPackage& weavers_crag_quest_package();

}  // namespace tw
