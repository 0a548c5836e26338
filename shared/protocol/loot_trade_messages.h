#pragma once
// Loot messages (notice 10, action 28, party loot-roll sync 29) and
// player-to-player trade messages (action 30, sync 31). Items travel in their
// 8-byte form; both sync decoders refuse an item category above 5.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/protocol/records.h"

namespace tw {

// ---- Loot ------------------------------------------------------------------

constexpr size_t kLootChartNameMax = 32;
constexpr size_t kLootRelicNameMax = 64;
constexpr size_t kLootTitleMax = 40;
constexpr size_t kLootNameMax = 32;
constexpr size_t kLootListMax = 8;         // slots, cards, participants and votes
constexpr uint8_t kLootClaimGoldSlot = 255;
constexpr float kLootContainerReach_m = 3.5f;

constexpr uint8_t kLootNoticeExitUnlocked = 1;
constexpr uint8_t kLootNoticeExtracted = 2;
constexpr uint8_t kLootNoticeSpoilsLost = 4;

// What one player has just gained.
struct LootNoticeMsg {
    uint64_t region_id = 1;      // where it was gained
    uint8_t chamber = 0;         // crypt chamber 1-4; 0 keeps the client's current chamber
    bool exit_unlocked = false;  // flag bit 0
    bool extracted = false;      // flag bit 1
    bool spoils_lost = false;    // flag bit 2
    uint16_t gold = 0;
    uint16_t linen = 0;
    uint16_t bone_dust = 0;
    uint16_t iron = 0;
    uint16_t earth = 0;
    uint16_t wind = 0;
    uint16_t fire = 0;
    uint16_t aether = 0;
    uint16_t timber = 0;
    uint16_t cut_stone = 0;
    std::string chart_name;      // sea chart gained, at most 32 bytes; empty for none
    std::string relic_name;      // relic gained, at most 64 bytes; empty for none
};

enum class LootActionKind : uint8_t { Open = 0, Claim = 1, TakeAll = 2, Vote = 3, Close = 4 };
enum class LootVote : uint8_t { Pass = 0, Salvage = 1, Greed = 2, Need = 3 };

constexpr uint8_t kLootActionMax = 4;  // a byte above is refused
constexpr uint8_t kLootVoteMax = 3;    // a byte above is refused
constexpr size_t kLootActionBytes = kMsgHeaderSize + 12;

// One request about a corpse container, or one vote in a party roll.
struct LootActionMsg {
    LootActionKind action = LootActionKind::Open;
    uint32_t container_id = 0;  // Open, Claim, TakeAll, Close
    uint8_t slot = 0;           // Claim: slot index, kLootClaimGoldSlot for the gold
    uint32_t roll_id = 0;       // Vote
    LootVote vote = LootVote::Pass;  // Vote
    bool take_all = false;      // with Open: take everything at once
};

// One slot of a corpse container; 12 bytes on the wire.
struct CorpseLootSlotNet {
    InventoryItem item{};
    uint8_t slot_index = 0;     // sent back in Claim
    bool per_crewmate = false;  // quest item: every eligible crewmate claims its own copy
    bool claimed = false;       // taken (per-crewmate: by the receiving player)
    uint8_t crew_mask = 0;      // bit k: the k-th of the first eight eligible players may claim
};

// One vote cast in a party roll.
struct LootRollVoteNet {
    uint64_t player_id = 0;
    std::string name;           // at most 32 bytes
    LootVote vote = LootVote::Pass;
    uint8_t roll = 0;           // 1-100, 0 for Pass
    bool already_owned = false;
};

// One party loot roll.
struct LootRollCardNet {
    uint32_t roll_id = 0;
    InventoryItem item{};
    float time_left = 0.0f;               // seconds left for voting (bar full at 18 s)
    std::vector<uint64_t> participants;   // at most 8 travel
    bool already_owned = false;           // the receiver owns the item: its Need ranks lower
    std::vector<LootRollVoteNet> votes;   // at most 8 travel
    uint64_t winner_id = 0;               // 0 when nobody won
    std::string winner_name;              // at most 32 bytes
    LootVote winning_vote = LootVote::Pass;
    uint8_t winning_roll = 0;
    uint16_t salvage_bone_dust = 0;       // credited when Salvage won
    uint16_t salvage_iron = 0;
    bool resolved = false;
};

// The receiver's open corpse container and every roll it takes part in.
struct LootRollSyncMsg {
    bool window_open = false;
    uint32_t container_id = 0;
    std::string title;                     // at most 40 bytes; empty shows "Corpse Spoils"
    float time_left = 0.0f;                // seconds before the container closes (bar full at 60 s)
    uint16_t gold = 0;                     // gold the crew may still claim
    std::vector<CorpseLootSlotNet> slots;  // at most 8 travel
    std::vector<LootRollCardNet> rolls;    // at most 8 travel
};

std::vector<uint8_t> serialize_loot_notice(const LootNoticeMsg& m);
bool deserialize_loot_notice(const uint8_t* data, size_t len, LootNoticeMsg& out);

std::vector<uint8_t> serialize_loot_action(const LootActionMsg& m);
bool deserialize_loot_action(const uint8_t* data, size_t len, LootActionMsg& out);

std::vector<uint8_t> serialize_loot_roll_sync(const LootRollSyncMsg& m);
// Clears `out` after the header check, then fills it; on false it may be partly filled.
bool deserialize_loot_roll_sync(const uint8_t* data, size_t len, LootRollSyncMsg& out);

// ---- Trade -----------------------------------------------------------------

enum class TradeActionKind : uint8_t {
    Invite = 0,   // partner_id
    Accept = 1,   // session_id (0: the pending invite), partner_id
    Decline = 2,  // session_id, partner_id
    Offer = 3,    // offer_slot, store, store_slot, count (0 whole stack), revision
    Remove = 4,   // offer_slot, revision
    Gold = 5,     // gold, revision
    Preview = 6,  // store, store_slot, revision
    Lock = 7,     // revision
    Unlock = 8,   // revision
    Confirm = 9,  // revision
    Cancel = 10,  // session_id
};

enum class TradeStore : uint8_t { Vault = 0, Intake = 1, Pack = 2 };

constexpr uint8_t kTradeActionMax = 10;   // a byte above is refused
constexpr uint8_t kTradeOfferSlots = 6;
constexpr uint8_t kTradeOfferSlotMax = 5; // clamped on both sides
constexpr uint8_t kTradeStoreMax = 2;     // clamped on both sides
constexpr uint8_t kTradeCountMask = 0x7F; // masked on both sides
constexpr size_t kTradeActionBytes = kMsgHeaderSize + 26;
constexpr size_t kTradePartnerNameMax = 32;
constexpr size_t kTradeStatusTextMax = 96;
constexpr float kTradeMassDeltaLimit_kg = 500.0f;
constexpr float kTradeRange_m = 4.0f;
// Item definitions that never trade; the client does not offer them and the server refuses them.
constexpr uint16_t kTradeForbiddenItemDefIds[] = {61528, 61542};
bool trade_item_def_allowed(uint16_t item_def_id);

// Status lines of the trade sync.
constexpr const char* kTradeStatusInviteSent = "Trade invite sent";
constexpr const char* kTradeStatusIncomingInvite = "Incoming trade invite";
constexpr const char* kTradeStatusDeclined = "Trade invite declined";
constexpr const char* kTradeStatusExpired = "Trade invite expired: out of range or in combat";
constexpr const char* kTradeStatusCancelled = "Trade cancelled";
constexpr const char* kTradeStatusRegisteredOnly = "Registered accounts can only trade with registered accounts";
constexpr const char* kTradeStatusGuestGold = "Guest Gold cannot transfer to registered accounts";

// One step of a trade.
struct TradeActionMsg {
    TradeActionKind action = TradeActionKind::Invite;
    uint32_t session_id = 0;
    uint64_t partner_id = 0;
    uint8_t offer_slot = 0;  // 0-5
    uint8_t store = 0;       // TradeStore, 0-2
    uint16_t store_slot = 0;
    uint8_t count = 0;       // low 7 bits; 0 offers the whole stack
    uint32_t gold = 0;
    uint32_t revision = 0;   // offers revision the client last saw
};

// The whole state of the receiver's trade, seen from its side.
struct TradeSyncMsg {
    bool trade_open = false;
    bool incoming_invite = false;
    uint32_t session_id = 0;
    uint32_t revision = 0;
    uint16_t review_cooldown = 0;      // 60 Hz ticks before Confirm is allowed
    bool safe_ground = false;          // settles into the vault rather than the unbanked intake
    uint64_t partner_id = 0;
    std::string partner_name;          // at most 32 bytes
    bool my_locked = false;
    bool partner_locked = false;
    bool my_confirmed = false;
    bool partner_confirmed = false;
    uint32_t my_gold = 0;
    uint32_t partner_gold = 0;
    std::array<InventoryItem, kTradeOfferSlots> my_offer{};       // category 0: empty slot
    std::array<InventoryItem, kTradeOfferSlots> partner_offer{};
    InventoryItem my_preview{};        // shown, never traded
    InventoryItem partner_preview{};
    float mass_delta_kg = 0.0f;        // partner's offered weight minus ours, within +-500
    uint64_t vault_locked_mask = 0;    // bit n: vault slot n locked against trade
    uint16_t intake_locked_mask = 0;   // bit n: intake slot n (0-9)
    uint16_t pack_locked_mask = 0;     // bit n: pack slot n (0-11)
    std::string status_text;           // at most 96 bytes
};

std::vector<uint8_t> serialize_trade_action(const TradeActionMsg& m);
bool deserialize_trade_action(const uint8_t* data, size_t len, TradeActionMsg& out);

std::vector<uint8_t> serialize_trade_sync(const TradeSyncMsg& m);
// Clears `out` after the header check, then fills it; on false it may be partly filled.
bool deserialize_trade_sync(const uint8_t* data, size_t len, TradeSyncMsg& out);

}  // namespace tw
