#pragma once
// Item and text rules shared by the loot, trade, chat and quest services:
// stack counts, intake deposits, item names and collection matches, chat text
// cleaning and the quest actor key.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/math.h"
#include "shared/protocol/records.h"

namespace tw {

constexpr uint8_t kCategoryEmpty = 0;
constexpr uint8_t kCategoryWeapon = 1;
constexpr uint8_t kCategoryOffhand = 2;
constexpr uint8_t kCategoryArmor = 3;
constexpr uint8_t kCategoryStackable = 4;
constexpr uint8_t kStackCountBits = 0x7F;
constexpr uint8_t kStackMax = 127;
constexpr uint16_t kBoneDustDefId = 61485;
constexpr uint16_t kWeaversCragMapDefId = 61528;
constexpr uint16_t kBarrowIronSigilDefId = 61542;
constexpr size_t kIntakePlaces = 10;
constexpr size_t kBackpackPlaces = 12;
// Loot claims and rewards, deliveries, trades and quest rewards go into a vault
// only while it holds fewer than this; the vault itself holds up to
// hub::kSessionVaultCap.
constexpr size_t kVaultCap = 64;
// Vault places whose lock bits the session keeps.
constexpr size_t kLockableVaultSlots = 64;
// Partners further apart than this, or fresh from a fight, end their trade.
constexpr float kTradeKeepRangeM = 5.5f;
constexpr const char* kTradeOutOfRange = "Trade cancelled: out of range or entered combat";
constexpr const char* kTradeSettlingLine = "Trade settlement in progress";

// Quest keepsakes never change hands.
inline bool is_trade_forbidden(const InventoryItem& it) {
    return it.itemDefId == kWeaversCragMapDefId || it.itemDefId == kBarrowIronSigilDefId;
}

inline bool contains_id(const std::vector<uint64_t>& ids, uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The low 7 bits of the count byte; 0 and 1 both mean one.
inline uint8_t stack_count(const InventoryItem& item) {
    const uint8_t n = item.count & kStackCountBits;
    return n == 0 ? 1 : n;
}

// The built-in item of a weapon kind (category 1, count 1).
InventoryItem builtin_weapon_item(uint8_t weapon_kind);

// All or nothing: every item placed into the intake (stackables topping up
// matching stacks first), or the intake left exactly as it was.
bool deposit_items_to_intake(const std::vector<InventoryItem>& items, std::array<InventoryItem, 10>& intake);

// Appends to a vault copy: stackables top up matching stacks first; false
// (the copy may be partly filled) when the vault would pass 64 items.
bool deposit_items_to_vault(const std::vector<InventoryItem>& items, std::vector<InventoryItem>& vault);

// Same resolved definition, or same category and kind (and bone region for armour).
bool loot_items_match_for_collection(const InventoryItem& a, const InventoryItem& b);
// The name a loot notice or roll line gives an item.
std::string loot_item_short_name(const InventoryItem& item);

// Chat cleaning: control bytes dropped (tab and line breaks as a space),
// space runs folded, leading and trailing spaces removed, at most `max`
// bytes. What comes out is always well-formed UTF-8: bytes that are not part
// of a well-formed sequence and the bidirectional embedding, override and
// isolate controls are dropped, and the cut at `max` keeps a character whole
// or leaves it out.
std::string sanitize_chat_text(std::string_view s, size_t max);
// ASCII letters lowered byte by byte, equal lengths.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// Where the Trade channel may be used: Fjord Port Town and Pirate's Cove in
// the hub (arena 2), a personal crypt (4), a homestead (14). Bounds inclusive.
bool is_trade_place(uint8_t arena, const Vec3& p);

// FNV-1a 64 of the warrior key, or the player id when the key is empty.
uint64_t quest_actor_key(const std::string& warrior_key, uint64_t player_id);

}  // namespace tw
