#pragma once
// The personal island every region carries (active only on a configured
// island): owner, identity, vault, stockpile, tech stage, buildings, workers,
// terrain pads and roads, and the region-level books kept beside it.
#include <cstdint>
#include <string>
#include <vector>

#include "server/sim/islands/island_rules.h"
#include "shared/protocol/snapshot_island.h"

namespace tw {

// Fixed island positions (world metres).
inline constexpr Vec3 kPersonalIslandBellPos{0.0f, 6.0f, -9.0f};
inline constexpr Vec3 kPersonalIslandBunkerPos{0.0f, -4.5f, -19.5f};
inline constexpr Vec3 kPersonalIslandBunkerDoorPos{0.0f, 0.0f, -13.5f};

inline constexpr uint16_t kIslandStockMax = 65535;
inline constexpr int32_t kStarterMineIron = 25;
inline constexpr uint8_t kIslandStatusOnReset = 4;

struct PersonalIslandState {
    uint8_t active = 0;
    uint64_t owner_id = 0;
    uint8_t bunker_sealed = 0;
    uint8_t alarm_raised = 0;
    uint8_t intruder_count = 0;
    uint8_t status = kIslandStatusOnReset;  // travels to clients; no island rule reads it
    uint16_t dock_skull_trophies = 0;
    uint32_t vault_gold = 0;
    std::string name;                     // at most 19 bytes
    uint8_t tech_stage = 1;               // stored; the effective stage is derived
    uint8_t dueling_ring_law = 1;         // 1 melee-only tourney rules, 0 all martial arts
    int32_t starter_mine_charges = kStarterMineIron;  // iron left in the starter mine's vein
    uint32_t mined_ore = 0;               // ore players took from the starter mine
    uint16_t timber = 0;                  // the island stockpile the island's own actions spend
    uint16_t cut_stone = 0;
    uint16_t iron = 0;
    uint8_t worker_count = 0;
    uint8_t worker_supply_cap = 1;
    std::vector<IslandBuildingNet> buildings;  // at most 48
    std::vector<IslandWorkerNet> workers;      // at most 32
    std::vector<IslandTerraformPadNet> terraform_pads;  // at most 48
    std::vector<IslandSlateRoadNet> slate_roads;        // at most 64
};

namespace rts {

// The region's stockpile the RTS command card pays from.
struct RtsResourceStockpile {
    uint32_t timber = 0;
    uint32_t cut_stone = 0;
    uint32_t iron = 0;
    bool operator==(const RtsResourceStockpile&) const = default;
};
inline constexpr RtsResourceStockpile kRtsStockpileOnConfigure{60, 36, 20};

}  // namespace rts

// Saturating additions to the island's stores.
inline uint16_t add_island_stock(uint16_t have, uint32_t add) {
    const uint32_t sum = static_cast<uint32_t>(have) + add;
    return static_cast<uint16_t>(sum > kIslandStockMax ? kIslandStockMax : sum);
}
inline uint32_t add_island_gold(uint32_t have, uint32_t add) {
    return add > UINT32_MAX - have ? UINT32_MAX : have + add;
}

// The id of a new record among `list` (buildings or workers, each with an
// `id`): the largest id + 1, at least `at_least`. The count + 1 would name a
// building still standing once an earlier one is demolished. Ids come from
// the backend too, so the largest may be the last a u16 holds: then the
// lowest id from `at_least` that no record uses (a list of at most 48 always
// leaves one).
template <class List>
uint16_t next_record_id(const List& list, uint16_t at_least = 1) {
    uint16_t top = 0;
    for (const auto& b : list) top = b.id > top ? b.id : top;
    if (top < UINT16_MAX) return static_cast<uint16_t>(top + 1 > at_least ? top + 1 : at_least);
    for (uint32_t id = at_least; id <= UINT16_MAX; ++id) {
        bool taken = false;
        for (const auto& b : list) taken = taken || b.id == id;
        if (!taken) return static_cast<uint16_t>(id);
    }
    return 0;
}

// The island record as the snapshot carries it: the status bytes are the
// bunker, alarm, intruder, status and ring-law bytes; the counters the mine's
// iron, Timber, Cut Stone and Iron. Lists are assigned in place (no allocation once warm).
void fill_personal_island_net(const PersonalIslandState& island, PersonalIslandNet& out);

}  // namespace tw
