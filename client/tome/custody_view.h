#pragma once
// The unbound custody stores as the bag pane shows them: one store at a
// time with its slot and mass capacity, and whether the selected item may
// move to another store. Pure; the pane draws from these.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/tome/inventory_rules.h"
#include "shared/protocol/custody_records.h"
#include "shared/protocol/records.h"

namespace tw::inv {

struct CustodyStore {
    const char* name;      // in the capacity line
    const char* tab;       // the store button's label; null for a store without one
    uint32_t slots;
    float limit_kg;        // the line's limit
    float transfer_limit_kg;  // what a transfer checks against
    const char* suffix;
};
inline constexpr CustodyStore kCustodyStores[kUnboundCustodyStoreCount] = {
    {"Unbound Backpack", "Backpack", 24, 48.0f, 48.0001f, "  [100% RAID IMMUNE]"},
    {"Ship Cargo Hold", "Ship Hold", 64, 1600.0f, 1600.0001f, ""},
    {"Island Storehouse", "Storehouse", 96, 2400.0f, 2400.0f, ""},
    {"Island Bank", "Island Bank", 128, 3200.0f, 3200.0f, "  [100% RAID IMMUNE]"},
    {"Guild Warehouse", nullptr, 256, 8000.0f, 8000.0f, "  [100% RAID IMMUNE]"},
};
inline constexpr uint8_t kCustodyTabCount = 4;  // the guild warehouse has no tab
inline constexpr uint8_t kCustodyShipHold = 1;
inline constexpr float kCargoCrate_kg = 22.0f;
inline constexpr uint8_t kShipWarpLockedBit = 1u << 1;

struct CustodyCapacity {
    uint32_t count = 0;
    float kg = 0.0f;
    bool warp_locked = false;
    float fill = 0.0f;  // the bar's fraction, at least 0.02
    std::string line;
};

// The list a store shows: its own items; for the unbound backpack also the
// carried backpack's and the intake's non-empty places.
std::vector<InventoryItem> custody_list(uint8_t kind, const std::vector<InventoryItem>& own,
                                        const std::array<InventoryItem, 12>* backpack,
                                        const std::array<InventoryItem, 10>& intake);
// One cell of a store's grid: the item and where it really lies. The unbound
// backpack's carried items keep their backpack or intake place, so a drag,
// a lock or a trade offer from the custody grid names that place; a store's
// own items lie in no place the lock, trade and equip requests can name
// (origin None: they are selected and moved between stores only).
struct CustodyCell {
    InventoryItem item{};
    DragOriginKind origin = DragOriginKind::None;
    uint16_t place = 0;
};
// The cells of `custody_list`, in the same order.
std::vector<CustodyCell> custody_cells(uint8_t kind, const std::vector<InventoryItem>& own,
                                       const std::array<InventoryItem, 12>* backpack,
                                       const std::array<InventoryItem, 10>& intake);
CustodyCapacity custody_capacity(uint8_t kind, const std::vector<InventoryItem>& list, uint16_t ship_crates,
                                 uint8_t ship_flags);
// Whether the selected custody item may move from store `from` to `to`: a
// custody item is selected, the stores differ, the warrior is ready, and
// the target's own list keeps within its slots and mass.
bool custody_transfer_enabled(const InventoryItem& selected, bool selection_is_bound, uint8_t from, uint8_t to,
                              bool ready, const std::vector<InventoryItem>& target_own);

// The bag and custody grids: columns of about 70 pixels (4 to 7) with gaps
// of 6, and the tile size that fills the width.
inline constexpr float kGridGap_px = 6.0f;
int grid_columns(float width);
float grid_tile(float width, int columns);

}  // namespace tw::inv
