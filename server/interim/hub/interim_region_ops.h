#pragma once
// Region state the hub's makers set that the region record has no field for
// yet, kept in RegionExtras, and the starter mine's iron with its hub copy.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/sim/core/arena_sim.h"

namespace tw::interim {

// Interim: region state the region record has no field for yet.
struct RegionExtras {
    uint64_t landmass_dungeon_seed = 0;
    uint8_t cleared_stratum = 0;
    uint16_t starter_mine_iron = 0;
    uint8_t attacker_cap = 0;
    uint8_t quest_cave_shut = 0;  // the quest island keeps its hillside cave shut ...
    uint8_t quest_cave_open = 0;  // ... until its quest opens it
    uint8_t procgen_loads = 0;   // how often the arena was loaded with a level
    uint8_t hydrated = 0;        // 1 once the backend's island record was applied
};

// The starter mine's iron: the region's own (when there is a region) and the
// hub's copy in RegionExtras.
void set_starter_mine_iron_remaining(ArenaSim* sim, RegionExtras& x, uint16_t iron);

}  // namespace tw::interim
