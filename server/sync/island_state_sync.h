#pragma once
// A personal island's stored record as the server saves it to the backend:
// vault, trophies, bunker, the island's Timber, Cut Stone and Iron, the mine,
// its buildings, workers and traps, and a gold deduction from the purse of the
// player whose command paid (applied once by its idempotency key). The body
// uses the keys the backend's island hydrate answer is read with, so a saved
// island hydrates back the same.
#include <cstdint>
#include <string>
#include <vector>

#include "server/sync/sync_jobs.h"

namespace tw {

struct PersonalIslandStateSave {
    std::string island_id;
    std::string owner_warrior_id;
    uint32_t vault_gold = 0;
    uint16_t dock_skull_trophies = 0;
    bool bunker_sealed = false;
    uint32_t timber = 0, cut_stone = 0, iron = 0;
    uint16_t starter_mine_iron = 0;
    std::vector<IslandBuildingRecord> buildings;
    std::vector<IslandWorkerRecord> workers;
    std::vector<IslandTrapRecord> traps;
    // The purse deduction this save carries (0: none) and whose purse paid.
    std::string payer_warrior_id;
    uint32_t purse_gold_spent = 0;
    bool operator==(const PersonalIslandStateSave&) const = default;
};

// The JSON body of a save: {"id", "islandId", "ownerWarriorId", "vaultGold",
// "dockSkullTrophies", "bunkerStatus", "timber", "cutStone", "iron",
// "starterMineIronRemaining", "buildings": [...], "workers": [...], "traps":
// [...]} and, with a deduction, "payerWarriorId" and "purseGoldSpent". At most
// kIslandListCap buildings, workers and traps are written. A trap is {"id"
// (its backend id, left out when it has none), "trapKind", "posX", "posY",
// "posZ", "yaw", "armed"}.
std::string personal_island_state_body(const PersonalIslandStateSave& save);

}  // namespace tw
