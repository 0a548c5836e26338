#pragma once
// Records of the region economy and social services (corpse loot, loot rolls,
// trades, crews) that the hub step and the snapshot read. Interim: only the
// fields the hub reads, replaced when those services are built.
#include <cstdint>
#include <string>
#include <vector>

#include "shared/base/math.h"
#include "shared/protocol/records.h"

namespace tw::hub {

// One slot of a corpse loot container.
struct CorpseLootSlot {
    InventoryItem item{};
    uint8_t per_player = 0;                 // 1 = each entitled player may take its own copy
    uint8_t flags = 0;                      // bit 0: taken (shared slots)
    uint32_t roll_id = 0;                   // 0 = not held by a party loot roll
    std::vector<uint64_t> entitled;         // per-player slots: who may take it
    std::vector<uint64_t> takers;           // per-player slots: who has taken it
};

// Loot left by a slain monster; lives 60 s.
struct CorpseLootContainer {
    uint32_t id = 0;
    uint64_t region_id = 0;
    std::string name;
    float lifetime_s = 60.0f;
    Vec3 position{};
    uint16_t gold = 0;
    std::vector<uint64_t> viewers;          // players allowed to see it
    std::vector<CorpseLootSlot> slots;
};

// A Need-or-Greed roll over one slot.
struct PartyLootRoll {
    uint32_t id = 0;
    float countdown_s = 0.0f;
    uint8_t resolved = 0;                   // bit 0
    float linger_s = 0.0f;
    std::vector<uint64_t> party;
    std::vector<uint64_t> voters;
    uint64_t winner = 0;
};

// A trade between two players; a settlement may be pending with the backend.
struct TradeSession {
    uint32_t id = 0;
    uint64_t player_a = 0;
    uint64_t player_b = 0;
    std::string warrior_key_a;
    std::string warrior_key_b;
    uint8_t settlement_pending = 0;
};


}  // namespace tw::hub
