#pragma once
// The region operations the hub's makers call that the region simulation does
// not have yet: bot, monster and NPC spawning and the island,
// fortress and quest set-up. Each stands for the region member of the same
// name and keeps what the makers set in the region where the region has a
// field for it, else in RegionExtras.
#include <cstdint>
#include <string>
#include <vector>

#include "server/hub/interim_hub_records.h"
#include "server/sim/arena_sim.h"

namespace tw::interim {

// One combatant the interim spawners placed.
struct SpawnRecord {
    uint64_t entity_id = 0;
    uint8_t kind = 0;          // 0 bot, 1 dungeon mob, 2 raid boss, 3 town NPC
    uint8_t archetype = 0;     // mobs; raid boss kind for bosses
    LoadoutId loadout = 0;
    std::string name;
    Vec3 pos{};
};

// Interim: region state the region record has no field for yet.
struct RegionExtras {
    std::vector<SpawnRecord> spawns;
    std::string island_name;
    std::string island_id;
    std::string owner_warrior_key;
    std::string landmass_id;
    uint64_t landmass_dungeon_seed = 0;
    uint8_t cleared_stratum = 0;
    uint16_t starter_mine_iron = 0;
    uint8_t wild_ecology_seeded = 0;
    uint8_t tech_stage = 0;
    uint8_t attacker_cap = 0;
    uint16_t stock_timber = 0;
    uint16_t stock_cut_stone = 0;
    uint16_t stock_iron = 0;
    uint8_t worker_cap = 0;
    uint16_t gate_hp = 0;
    uint16_t gate_max_hp = 0;
    uint8_t quest_island_configured = 0;
    uint8_t delve_complete = 0;
    uint8_t sky_beacon_shown = 0;
    uint8_t procgen_loads = 0;   // how often the arena was loaded with a level
};

// Interim: spawn_bot; 0 when no slot is free.
uint64_t spawn_bot(ArenaSim& sim, RegionExtras& x, LoadoutId loadout);
// Interim: spawn_dungeon_mob; 0 when no slot is free.
uint64_t spawn_dungeon_mob(ArenaSim& sim, RegionExtras& x, uint8_t archetype, LoadoutId loadout, const Vec3& pos,
                           const char* name);
// Interim: spawn_raid_boss; 0 when no slot is free.
uint64_t spawn_raid_boss(ArenaSim& sim, RegionExtras& x, uint8_t kind, const Vec3& pos);
// Interim: spawn_hub_town_npcs (the five quest NPCs only).
void spawn_hub_town_npcs(ArenaSim& sim, RegionExtras& x);
// Interim: configure_personal_island.
void configure_personal_island(ArenaSim& sim, RegionExtras& x, uint64_t owner, const std::string& name);
// Interim: configure_guild_fortress.
void configure_guild_fortress(ArenaSim& sim, RegionExtras& x, uint32_t guild_hash, bool window_open,
                              uint16_t gate_hp, uint16_t gate_max_hp);
// Interim: seed_wild_island_ecology.
void seed_wild_island_ecology(RegionExtras& x);
// Interim: set_personal_island_identity.
void set_personal_island_identity(RegionExtras& x, const std::string& island_id, const std::string& owner_key);
// Interim: set_starter_mine_iron_remaining.
void set_starter_mine_iron_remaining(RegionExtras& x, uint16_t iron);
// Interim: configure_quest_island.
void configure_quest_island(RegionExtras& x, const QuestIslandSpec& spec);

}  // namespace tw::interim
