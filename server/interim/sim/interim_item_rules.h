#pragma once
// Interim forms of the item and class-shift rules of the tome panels and of
// the ranged family inventory that the loadout rules call (replaced when
// their owners build them): intrinsic item definitions, the class shift
// timetable, the hotbar image of a class action, and
// the ranged family hooks (the inventory carries no counts yet).
#include <array>
#include <cstdint>
#include <vector>

#include "server/interim/sim/interim_slot_tick.h"
#include "shared/character/armor_slots.h"
#include "shared/character/equipment.h"
#include "shared/martial/martial_geometry.h"
#include "shared/martial/ranged_inventory.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_extensions.h"

namespace tw {

// Built-in definitions of the kinds the rules hand back.
uint16_t builtin_weapon_def(uint8_t weapon_kind);
uint16_t builtin_offhand_def(uint8_t offhand_kind);   // 0 for off-hand 0
uint16_t builtin_armor_def(uint8_t armor_kind, ArmorSlotId slot);
// The item's own definition, else the one its category and kind imply (0 when none).
uint16_t resolve_intrinsic_item_def_id(const InventoryItem& item);
// The hotbar cell that shows a class action slot.
InventoryItem project_action_slot_to_hotbar_item(const ActionSlotSpec& action, const CustomClassConfig& klass,
                                                 const std::vector<CustomClassConfig>& classes);
// The timetable of a shift from the live armour to a build's, slots in
// `excluded` staying bare.
ClassShiftSchedule compute_class_shift_schedule_from_live(const uint8_t (&live)[kBoneSlotCount],
                                                          const uint16_t* live_defs, const SavedBuildConfig& build,
                                                          uint8_t excluded);


}  // namespace tw
