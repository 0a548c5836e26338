#pragma once
// The definition and seed of each piece a combatant wears. The rig itself
// holds only kinds; without this record a seeded or non-built-in item put on
// would come back off as the plain built-in piece of its kind.
#include <array>
#include <cstdint>

#include "shared/protocol/records.h"

namespace tw {

// Places in the order of a saved build's item definitions: main weapon,
// off-hand, belt sidearm, then the armour slots head, chest, shoulders,
// arms, hips, legs.
inline constexpr int kWornPlaceCount = 9;
inline constexpr uint8_t kWornMainWeapon = 0;
inline constexpr uint8_t kWornOffhand = 1;
inline constexpr uint8_t kWornSidearm = 2;
inline constexpr uint8_t kWornFirstArmour = 3;

struct WornItemId {
    uint8_t category = 0;  // 0: nothing recorded, the piece is its kind's built-in item
    uint8_t kind = 0;      // weapon mod 24, off-hand or armour kind mod 5
    uint16_t def = 0;
    uint16_t seed = 0;
};
using WornItemIds = std::array<WornItemId, kWornPlaceCount>;

inline uint8_t worn_armour_place(uint8_t armour_slot) {
    return static_cast<uint8_t>(kWornFirstArmour + armour_slot % 6);
}

// The item goes onto the place: its definition and seed are kept (an item
// with neither leaves the place unrecorded).
void wear_item_id(WornItemIds& ids, uint8_t place, const InventoryItem& item);
// The place's piece comes off as `item`: when the record is of the same
// category and kind, the item takes its definition and seed. The record is
// forgotten either way (a record of another kind is stale).
void take_item_id(WornItemIds& ids, uint8_t place, InventoryItem& item);
// The definition and seed the place's piece of `category` and `kind` leaves
// with (a prop dropped from the rig); 0 and 0 for a built-in piece. Forgets
// the record.
void take_item_id(WornItemIds& ids, uint8_t place, uint8_t category, uint8_t kind, uint16_t& def, uint16_t& seed);
// A record from elsewhere (another region's hand-off): a place keeps only a
// record of its own category (weapon, off-hand, weapon, armour).
WornItemIds sanitize_worn_ids(const WornItemIds& ids);
// Two places trade pieces (the belt sidearm drawn into the hand).
void swap_item_ids(WornItemIds& ids, uint8_t a, uint8_t b);

}  // namespace tw
