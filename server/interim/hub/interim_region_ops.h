#pragma once
// The region operations the hub's makers call that the region simulation does
// not have yet: the island and fortress set-up.
// Each stands for the region member of the same
// name and keeps what the makers set in the region where the region has a
// field for it, else in RegionExtras.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/sim/core/arena_sim.h"

namespace tw::interim {

// Interim: region state the region record has no field for yet.
struct RegionExtras {
    std::string island_name;
    uint64_t landmass_dungeon_seed = 0;
    uint8_t cleared_stratum = 0;
    uint16_t starter_mine_iron = 0;
    uint8_t tech_stage = 0;
    uint8_t attacker_cap = 0;
    uint16_t stock_timber = 0;
    uint16_t stock_cut_stone = 0;
    uint16_t stock_iron = 0;
    uint8_t worker_cap = 0;
    uint16_t gate_hp = 0;
    uint16_t gate_max_hp = 0;
    uint8_t quest_cave_shut = 0;  // the quest island keeps its hillside cave shut ...
    uint8_t quest_cave_open = 0;  // ... until its quest opens it
    uint8_t sky_beacon_shown = 0;
    uint8_t procgen_loads = 0;   // how often the arena was loaded with a level
    uint8_t sky_beacon_seconds = 0;
    uint8_t hydrated = 0;        // 1 once the backend's island record was applied
};

// Interim: configure_personal_island.
void configure_personal_island(ArenaSim& sim, RegionExtras& x, uint64_t owner, const std::string& name);
// Interim: configure_guild_fortress.
void configure_guild_fortress(ArenaSim& sim, RegionExtras& x, uint32_t guild_hash, bool window_open,
                              uint16_t gate_hp, uint16_t gate_max_hp);
// The starter mine's iron: the region's own (when there is a region) and the
// hub's copy in RegionExtras.
void set_starter_mine_iron_remaining(ArenaSim* sim, RegionExtras& x, uint16_t iron);

}  // namespace tw::interim
