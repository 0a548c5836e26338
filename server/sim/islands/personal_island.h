#pragma once
// The island's fixed positions, the saturating additions to its stores, the
// RTS stockpile kept beside the island record and the id of a new building
// or worker. The record itself is PersonalIslandNet (snapshot_island.h).
#include <cstdint>

#include "server/sim/islands/island_rules.h"
#include "shared/protocol/snapshot_island.h"

namespace tw {

// Fixed island positions (world metres).
inline constexpr Vec3 kPersonalIslandBellPos{0.0f, 6.0f, -9.0f};
inline constexpr Vec3 kPersonalIslandBunkerPos{0.0f, -4.5f, -19.5f};
inline constexpr Vec3 kPersonalIslandBunkerDoorPos{0.0f, 0.0f, -13.5f};

inline constexpr uint16_t kIslandStockMax = 65535;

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

}  // namespace tw
