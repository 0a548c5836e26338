#pragma once
// The bag and vault grid's lists: which entries a category tab, a quick
// filter and a search text keep, in which order a sort mode puts them, and
// the gold an item is estimated at. Pure; rebuilt from scratch every frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "client/tome/inventory_rules.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/custody_records.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/records.h"

namespace tw::inv {

struct BagGridEntry {
    InventoryItem item{};
    DragOriginKind origin = DragOriginKind::None;  // intake, vault or backpack
    uint16_t index = 0;                            // within that store
    uint8_t unbanked = 0;                          // 1 for intake entries
    uint8_t locked = 0;
};

enum class BagQuickFilter : uint8_t { All = 0, Tradable = 1, Unbanked = 2, Upgrades = 3, Locked = 4 };
inline constexpr int kBagQuickFilterCount = 5;
inline constexpr const char* kBagQuickFilterLabels[kBagQuickFilterCount] = {"All", "Tradable", "Unbanked",
                                                                            "Upgrades ^", "Locked"};
enum class BagSortMode : uint8_t { Default = 0, Rarity = 1, Gold = 2, Mass = 3 };
inline constexpr int kBagSortModeCount = 4;
inline constexpr const char* kBagSortModeNames[kBagSortModeCount] = {"Default", "Rarity", "Gold", "Mass"};

// Built-in items that never leave their owner.
inline constexpr uint16_t kUntradableMapId = 0xF058, kUntradableKeyId = 0xF066;

bool bag_search_matches(const InventoryItem& item, std::string_view query);
// The gold an item is estimated at (0 for an empty item).
uint32_t item_gold_value(const InventoryItem& item);
// Whether an item would be an upgrade over what the warrior wears.
bool is_upgrade_over_equipped(const CombatantState& warrior, const std::array<InventoryItem, 12>* backpack,
                              const InventoryItem& item);

// `backpack` and `extra` may be null; a category of 1-5 keeps that category only.
std::vector<BagGridEntry> build_filtered_sorted_bag_entries(
    const CombatantState& warrior, const std::array<InventoryItem, 12>* backpack,
    const std::array<InventoryItem, 10>& intake, const std::vector<InventoryItem>& vault, uint64_t vault_locks,
    uint16_t intake_locks, uint16_t backpack_locks, int category, BagQuickFilter filter, BagSortMode sort,
    std::string_view query, const std::array<InventoryItem, 2>* extra);

// Indexes of the ossuary entries that pass, in list order; `query` may be null.
std::vector<size_t> filter_bound_ossuary_entries(const std::vector<BoundOssuaryEntry>& entries, int category,
                                                 const char* query);

// One cell of the bound view: a bag, intake or vault entry, or an entry of
// the bound ossuary (origin vault, its ossuary index, never unbanked).
struct BoundGridEntry {
    InventoryItem item{};
    DragOriginKind origin = DragOriginKind::None;
    uint16_t index = 0;
    uint8_t unbanked = 0;
    uint8_t from_ossuary = 0;
    uint8_t one_of_one = 0;
};
struct BoundViewQuery {
    int category = 0;
    BagQuickFilter filter = BagQuickFilter::All;
    BagSortMode sort = BagSortMode::Default;
    const char* search = nullptr;  // may be null
};
// The bound view's list: the bag's filtered, sorted entries, then (unless the
// quick filter is Tradable, Unbanked or Locked) the ossuary entries that the
// tab and search keep, under Upgrades only those that are upgrades.
std::vector<BoundGridEntry> build_bound_view_entries(const std::vector<BagGridEntry>& bag,
                                                     const std::vector<BoundOssuaryEntry>& ossuary,
                                                     const CombatantState& warrior,
                                                     const std::array<InventoryItem, 12>* backpack,
                                                     const BoundViewQuery& q);

// The right-click quick-equip of an ossuary entry (action 35): only while
// ready, on safe ground and for a non-empty item. The target kind is 1 for an
// off-hand, 2 for armour, else 0; for armour the target index is the slot
// form (kItemSlotFormBit + its slot); the index is the ossuary place and the item id its
// definition.
inline constexpr uint8_t kOssuaryTargetOffhand = 1, kOssuaryTargetArmor = 2;
bool ossuary_quick_equip_request(const BoundGridEntry& e, CombatPhase phase, bool on_safe_ground,
                                 EquipActionMsg& out);

}  // namespace tw::inv
