// Definitions and seeds of worn pieces (see the header).
#include "server/sim/loadout/worn_items.h"

#include <utility>

namespace tw {

namespace {
// Records and lookups both reduce through here, so a raw subtype matches its stored kind: weapon
// 27 gives 3, armour 7 gives 2.
uint8_t kind_of(uint8_t category, uint8_t subtype) {
    return static_cast<uint8_t>(category == 1 ? subtype % 24 : subtype % 5);
}
}  // namespace

void wear_item_id(WornItemIds& ids, uint8_t place, const InventoryItem& item) {
    if (place >= kWornPlaceCount) return;
    WornItemId& r = ids[place];
    // Cleared before the checks, so a rejected item also wipes the previous piece's record.
    r = WornItemId{};
    if (item.category < 1 || item.category > 3 || (item.itemDefId == 0 && item.itemSeed == 0)) return;
    r.category = item.category;
    r.kind = kind_of(item.category, item.subtype);
    r.def = item.itemDefId;
    r.seed = item.itemSeed;
}

void take_item_id(WornItemIds& ids, uint8_t place, uint8_t category, uint8_t kind, uint16_t& def, uint16_t& seed) {
    // Zeroed first, so a bad place or a mismatch reports 0 and 0.
    def = 0;
    seed = 0;
    if (place >= kWornPlaceCount) return;
    WornItemId& r = ids[place];
    if (r.category != 0 && r.category == category && r.kind == kind_of(category, kind)) {
        def = r.def;
        seed = r.seed;
    }
    r = WornItemId{};
}

void take_item_id(WornItemIds& ids, uint8_t place, InventoryItem& item) {
    uint16_t def = 0;
    uint16_t seed = 0;
    take_item_id(ids, place, item.category, item.subtype, def, seed);
    if (def == 0 && seed == 0) return;
    // A record with only a seed keeps the item's own definition; one with only a definition sets
    // the seed to 0.
    if (def != 0) item.itemDefId = def;
    item.itemSeed = seed;
}

WornItemIds sanitize_worn_ids(const WornItemIds& ids) {
    WornItemIds out{};
    for (uint8_t p = 0; p < kWornPlaceCount; ++p) {
        // Place 1 wants category 2, places 0 and 2 want 1, and 3 to 8 want 3.
        const uint8_t want = p == kWornOffhand ? 2 : (p < kWornFirstArmour ? 1 : 3);
        if (ids[p].category != want) continue;
        out[p] = ids[p];
        // Reduced again, since an incoming kind may be out of range: weapon 30 becomes 6.
        out[p].kind = kind_of(want, ids[p].kind);
    }
    return out;
}

void swap_item_ids(WornItemIds& ids, uint8_t a, uint8_t b) {
    if (a >= kWornPlaceCount || b >= kWornPlaceCount) return;
    std::swap(ids[a], ids[b]);
}

}  // namespace tw
