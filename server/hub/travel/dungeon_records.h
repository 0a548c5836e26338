#pragma once
// The two run records a player session holds: the pinned sea chart, which later
// admits the player to a delve or a raid, and the dungeon satchel, which says
// what kind of run the player is on, where it returns when the run ends and
// what it has gathered. Plain values; copies and moves are member by member.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "shared/base/math.h"

namespace tw::hub {

// A pinned sea chart; also the element of the session's list of held charts.
struct ActiveSeaChartPin {
    uint8_t active = 0;        // 1 while a chart is pinned
    uint8_t tier = 0;          // 0..3
    int32_t island_q = 0;      // sea-chart cell of the island
    int32_t island_r = 0;
    std::string unlock_seed;   // the chart's seed text; feeds the ruins and raid-sanctum ids
    std::string chart_id;      // id of a signed chart ticket; empty otherwise
    int64_t expires_at = 0;    // unix seconds after which the pin lapses; 0 = never
    uint8_t raid = 0;          // 1 raid chart, 0 delve
    uint8_t boss_kind = 0;     // 0 talos, 1 bone hydra, 2 lich emperor
    uint8_t max_players = 0;   // raid 10..20, delve 4
    std::string guild_id;      // guild named by the chart ticket; empty otherwise
};

// Order of the satchel's gathered amounts.
enum class SatchelLoot : uint8_t { Gold = 0, Linen, BoneDust, Iron, Earth, Wind, Fire, Aether, Count };

// The player's dungeon run. A fresh record (value-initialised) is "no run",
// returning to region 2, arena 3, depth 1; resetting means assigning a fresh one.
struct DungeonSatchel {
    uint8_t active = 0;             // 1 while the player is on a run
    uint8_t island_ruins = 0;       // 1 on an island-ruins run
    uint8_t hillside_cave = 0;      // 1 on a run entered through a biome island's hillside cave
    uint8_t megadungeon = 0;        // 1 on a megadungeon depth run
    uint8_t mine_tunnel = 0;        // 1 on a run entered through a starter-mine tunnel
    uint8_t raid = 0;               // 1 on a raid-sanctum run
    uint8_t blood_lever = 0;        // reward amounts are shifted left by it
    uint8_t cleared = 0;            // 1 when the destination was already cleared on arrival
    uint8_t chamber = 0;            // current chamber 1..4 (1 on arrival)
    uint8_t depth = 0;              // megadungeon depth
    uint8_t entry_depth = 1;        // megadungeon depth at which the run began
    uint8_t tier = 0;               // run tier (ruins and raids)
    uint8_t boss_kind = 0;          // raid boss kind of a raid run
    uint64_t seed = 0;              // dungeon seed
    uint32_t quest_id = 0;          // quest of a quest dungeon
    uint8_t cleared_again = 0;      // set once the run's guardians are dead; opens the exit
    uint8_t extraction_pending = 0; // 1 while an extraction of this run waits
    uint64_t return_region = 2;     // region the player returns to when the run ends
    uint8_t return_arena = 3;       // arena of that region
    std::string exit_key;           // region key handed to the transfer when the run ends
    uint8_t has_return_pose = 0;    // 1 when return_pos and return_yaw are set
    Vec3 return_pos{};              // where the player reappears, world metres
    float return_yaw = 0.0f;        // radians
    std::array<uint16_t, static_cast<size_t>(SatchelLoot::Count)> loot{};  // indexed by SatchelLoot
    uint16_t run_kills = 0;
    std::string tier_text;          // the reward's element text
    std::string relic_name;         // the relic won
    std::string relic_element;      // its element
    uint8_t relic_mythic = 0;       // 1 when the relic is mythic
};

// The end of a run: the saved satchel (a ruins run that went into a cave)
// becomes the active one again when there is one and the player returns to a
// region other than 0, the hub or the ocean; otherwise the run is over. The
// saved copy is cleared either way.
inline void restore_or_clear_satchel_on_return(DungeonSatchel& active, DungeonSatchel& saved, bool& saved_present,
                                               uint64_t return_region) {
    if (saved_present && return_region != 0 && return_region != 1 && return_region != 3) active = saved;
    else active = DungeonSatchel{};
    saved = DungeonSatchel{};
    saved_present = false;
}

// The guarded ruins of an island: whether their guardian died, and the
// participants ("w:" warrior key or "p:" player id) who took the exit reward.
struct IslandEncounterState {
    uint8_t cleared = 0;
    std::unordered_set<std::string> claimed;
};

// One raid sanctum region: who may enter, its cap and what it is stocked with.
struct RaidSanctumState {
    uint8_t active = 0;
    uint8_t sealed = 0;             // only admitted players may enter
    uint8_t open = 0;               // anyone may enter; always !sealed
    uint8_t cleared = 0;
    uint8_t max_players = 0;        // 10..20 sealed, 64 open
    uint8_t tier = 0;
    uint8_t boss_kind = 0;          // RaidBossKind
    int32_t q = 0;
    int32_t r = 0;
    uint64_t owner_player_id = 0;
    std::string owner_key;
    uint32_t guild_id = 0;          // 0 = no guild admitted
    std::string chart_id;           // empty = no chart admitted
    std::unordered_set<uint64_t> allowed_players;
    std::unordered_set<std::string> allowed_keys;
    std::unordered_set<std::string> entered_keys;   // participants who claimed the exit reward
};

}  // namespace tw::hub
