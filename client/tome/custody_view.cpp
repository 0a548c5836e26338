/*
 * Works out what the bag pane shows for one custody store: its items, where each lies, how full it
 * is, whether an item may move in, and the grid's measures. Store kind 0 also takes in the carried
 * backpack and the intake, and the list and the cells must add them in the same order, own items
 * first. Nothing is kept between calls.
 */
#include "client/tome/custody_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "shared/character/equipment.h"
#include "shared/items/item_identity.h"

namespace tw::inv {

namespace {
constexpr float kGridCell_px = 70.0f;
constexpr int kGridMinColumns = 4, kGridMaxColumns = 7;
constexpr float kMinFill = 0.02f, kEmptyMass_kg = 0.0001f;
constexpr size_t kCustodyPackPlaces = 12;

// Counts occupied entries, not units in a stack, and overwrites kg with their total weight.
uint32_t filled_count(const std::vector<InventoryItem>& list, float& kg) {
    uint32_t n = 0;
    kg = 0.0f;
    for (const InventoryItem& it : list) {
        if (it.category == kItemCategoryEmpty) continue;
        ++n;
        kg += item_weight_kg(it);
    }
    return n;
}
}  // namespace

std::vector<InventoryItem> custody_list(uint8_t kind, const std::vector<InventoryItem>& own,
                                        const std::array<InventoryItem, 12>* backpack,
                                        const std::array<InventoryItem, 10>& intake) {
    std::vector<InventoryItem> list = own;
    if (kind != 0) return list;
    if (backpack != nullptr)
        for (const InventoryItem& it : *backpack)
            if (it.category != kItemCategoryEmpty) list.push_back(it);
    for (const InventoryItem& it : intake)
        if (it.category != kItemCategoryEmpty) list.push_back(it);
    return list;
}

std::vector<CustodyCell> custody_cells(uint8_t kind, const std::vector<InventoryItem>& own,
                                       const std::array<InventoryItem, 12>* backpack,
                                       const std::array<InventoryItem, 10>& intake) {
    std::vector<CustodyCell> cells;
    cells.reserve(own.size() + (kind == 0 ? kCustodyPackPlaces + intake.size() : 0));
    // For carried items the place is the index in their source array, not in the grid: with three
    // own items and backpack places 0 and 5 filled, cells 3 and 4 hold places 0 and 5.
    for (size_t j = 0; j < own.size(); ++j) cells.push_back({own[j], DragOriginKind::None, static_cast<uint16_t>(j)});
    if (kind != 0) return cells;
    if (backpack != nullptr)
        for (size_t i = 0; i < backpack->size(); ++i)
            if ((*backpack)[i].category != kItemCategoryEmpty)
                cells.push_back({(*backpack)[i], DragOriginKind::Backpack, static_cast<uint16_t>(i)});
    for (size_t i = 0; i < intake.size(); ++i)
        if (intake[i].category != kItemCategoryEmpty)
            cells.push_back({intake[i], DragOriginKind::Intake, static_cast<uint16_t>(i)});
    return cells;
}

CustodyCapacity custody_capacity(uint8_t kind, const std::vector<InventoryItem>& list, uint16_t crates,
                                 uint8_t ship_flags) {
    // The remainder keeps an out-of-range kind inside the table.
    const CustodyStore& st = kCustodyStores[kind % kUnboundCustodyStoreCount];
    CustodyCapacity c;
    c.count = filled_count(list, c.kg);
    if (kind == kCustodyShipHold) {
        // Each crate takes one slot and 22 kg, so three add 3 slots and 66 kg.
        c.count += crates;
        c.kg += kCargoCrate_kg * crates;
        c.warp_locked = c.count != 0 || (ship_flags & kShipWarpLockedBit) != 0 || c.kg > kEmptyMass_kg;
    }
    const float by_slots = std::min(static_cast<float>(c.count) / static_cast<float>(st.slots), 1.0f);
    // The fuller of slots and mass sets the bar: 16 of 64 slots and 800 of 1600 kg give 0.5.
    c.fill = std::max(std::max(by_slots, std::clamp(c.kg / st.limit_kg, 0.0f, 1.0f)), kMinFill);
    char line[192];
    std::snprintf(line, sizeof line, "%s: %u/%u slots  |  %.1f/%.1f kg%s%s", st.name, c.count, st.slots, c.kg,
                  st.limit_kg, c.warp_locked ? "  [WARP-LOCKED]" : "", st.suffix);
    c.line = line;
    return c;
}

bool custody_transfer_enabled(const InventoryItem& selected, bool selection_is_bound, uint8_t from, uint8_t to,
                              bool ready, const std::vector<InventoryItem>& target_own) {
    if (selection_is_bound || selected.category == kItemCategoryEmpty || from == to || !ready) return false;
    const CustodyStore& st = kCustodyStores[to % kUnboundCustodyStoreCount];
    float kg = 0.0f;
    const uint32_t n = filled_count(target_own, kg);
    // The backpack's transfer limit lies just above 48 kg, so a sum that float rounding puts
    // slightly over still passes.
    return n + 1 <= st.slots && kg + item_weight_kg(selected) <= st.transfer_limit_kg;
}

int grid_columns(float width) {
    // Adding one gap makes up for the last column having none: 400 wide gives 406 / 70, so 5
    // columns, and grid_tile then gives floor(376 / 5) = 75.
    return std::clamp(static_cast<int>((width + kGridGap_px) / kGridCell_px), kGridMinColumns, kGridMaxColumns);
}

float grid_tile(float width, int columns) { return std::floor((width - kGridGap_px * (columns - 1)) / columns); }

}  // namespace tw::inv
