#pragma once
// Records of the region's economy and social services: corpse loot
// containers, party loot rolls, trades with their commit copies, and the
// per-player views and rate windows the hub keeps for them.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/base/math.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/records.h"

namespace tw::hub {

// One item of a corpse container. A personal slot is one copy per listed
// player; a shared slot is taken once.
struct CorpseLootSlot {
    InventoryItem item{};
    uint8_t personal = 0;             // 1: only the players in visible_to see it
    uint32_t quest_id = 0;            // personal slots: the quest that asked for the token
    uint32_t quest_item_id = 0;       // personal slots: the quest item the token stands for
    std::vector<uint64_t> visible_to;
    std::vector<uint64_t> claimed_by;
    uint8_t taken = 0;                // shared slot gone, or held by a roll
    uint32_t roll_id = 0;             // the roll deciding this slot; 0 = none
};

// Loot left at a slain combatant; lives 60 s.
struct CorpseLootContainer {
    uint32_t container_id = 0;
    uint64_t region_id = 0;
    Vec3 position{};
    std::string name;
    float lifetime_s = 60.0f;         // seconds left
    uint16_t gold = 0;
    uint64_t killer_id = 0;
    std::vector<uint64_t> eligible;   // ascending player ids, at most 8
    std::vector<CorpseLootSlot> slots;  // at most 8
};

// A Need / Greed / Salvage / Pass roll over a corpse's gear.
struct PartyLootRoll {
    uint32_t roll_id = 0;
    uint64_t region_id = 0;
    uint32_t container_id = 0;
    InventoryItem item{};
    float vote_timer_s = 18.0f;       // seconds left to vote
    float linger_s = 10.0f;           // seconds a decided roll stays listed
    uint8_t resolved = 0;
    uint64_t seed = 0;
    std::vector<uint64_t> participants;           // ascending, at most 8
    std::map<uint64_t, std::string> warrior_keys;  // backed participants
    std::map<uint64_t, bool> owned;                // held a matching item when the roll was made
    std::vector<LootRollVoteNet> votes;            // in arrival order
    uint64_t winner_id = 0;
    std::string winner_name;
    uint8_t winner_choice = 0;
    uint8_t winner_roll = 0;
    uint16_t salvage_dust = 0;
    uint16_t salvage_iron = 0;
};

struct TradeOfferSlot {
    uint8_t used = 0;
    uint8_t store = 0;                // 0 vault, 1 intake, 2 backpack
    uint16_t store_slot = 0;
    uint8_t requested_count = 0;      // part of a stack; 0 = the whole stack
    InventoryItem item{};             // as offered
};

struct TradeSideState {
    uint64_t player_id = 0;
    uint8_t locked = 0;
    uint8_t confirmed = 0;
    uint32_t gold = 0;                // gold offered
    std::array<TradeOfferSlot, kTradeOfferSlots> offers{};
    InventoryItem showcase{};         // shown to the partner, never traded
};

// One side's stores as the commit works on them.
struct TradeCommitSide {
    std::vector<InventoryItem> vault;
    std::array<InventoryItem, 10> intake_snapshot{};
    std::array<InventoryItem, 10> intake{};
    std::array<InventoryItem, 12> backpack{};
    uint32_t wallet = 0;
    uint8_t offline = 0;              // the party left while the trade settles
    std::vector<InventoryItem> outgoing;        // taken out at commit; held by the trade while it settles
    std::vector<uint8_t> outgoing_store;        // the store each outgoing item came from
    std::vector<InventoryItem> removed_intake;
    std::vector<InventoryItem> incoming;
    uint64_t vault_lock_mask = 0;
    uint16_t intake_lock_mask = 0;
    uint16_t backpack_lock_mask = 0;
};

struct TradeSession {
    uint32_t trade_id = 0;
    uint64_t region_id = 0;
    uint8_t invite_pending = 1;
    uint8_t settling = 0;
    uint32_t revision = 1;
    uint16_t cooldown_ticks = 0;
    uint8_t vault_delivery = 0;
    uint32_t committed_revision = 0;
    std::string idempotency_key;
    std::string warrior_a;
    std::string warrior_b;
    int32_t gold_a = 0;
    int32_t gold_b = 0;
    TradeCommitSide commit_a;
    TradeCommitSide commit_b;
    TradeSideState side_a;
    TradeSideState side_b;
    std::string status_text;
};

struct PlayerLootRollSync {
    uint64_t player_id = 0;
    LootRollSyncMsg msg{};
};

struct PlayerTradeSync {
    uint64_t player_id = 0;
    TradeSyncMsg msg{};
};

struct ChatRateState {
    double window_start_s = -1000.0;  // hub clock
    uint16_t count = 0;
};

struct VoiceRateState {
    uint64_t window_start_ms = 0;     // steady-clock ms; 0 = no window
    uint16_t count = 0;
};

}  // namespace tw::hub
