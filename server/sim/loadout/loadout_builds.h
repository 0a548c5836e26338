#pragma once
// A player's build as the region keeps it: class presets, saved builds (armory
// stands, custom classes, the backend's authoritative build), the built-in
// weapon definitions they may name, the vanity and hearth fields, and the
// record a build travels in between regions.
#include <array>
#include <cstdint>

#include "shared/items/class_shift.h"
#include "shared/martial/ranged_inventory.h"
#include "server/sim/loadout/worn_items.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_doors_stores.h"
#include "shared/scene/arena_stations.h"

namespace tw {

// The worn cosmetics (JSON keys are the field names).
struct VanityLoadout {
    uint8_t crownWireId = 0;       // below 5, else none
    uint8_t mantleWireId = 0;      // below 2, else none
    uint32_t blingMask = 0;        // low 15 bits
    uint8_t hideHelmWhenSafe = 0;  // bit 0
};

// Where a vault piece goes on or comes off: 1 off-hand, 2 armour, 3 belt
// sidearm; any other value is the main weapon (swap) or refused (unequip).
using EquipSlotTarget = uint8_t;

// A player's build as it leaves one region for the next. Optional parts are
// null when not handed over; the pointers are read during the call only.
struct PlayerBuildHandoff {
    const CombatantState* state = nullptr;               // only its loadout fields are taken
    const std::array<InventoryItem, 12>* backpack = nullptr;
    const CombatantState* base_build = nullptr;
    bool has_pre_merchant_build = false;
    bool pre_merchant_flag = false;
    const CombatantState* pre_merchant_build = nullptr;
    const martial::RangedFamilyInventory* ranged_inventory = nullptr;
    const martial::RangedFamilyInventory* pre_merchant_ranged_inventory = nullptr;
    const WornItemIds* worn_ids = nullptr;               // definitions and seeds of the worn pieces
    const WornItemIds* pre_merchant_worn_ids = nullptr;
};

// The Loose-Bone Club: picked up, never part of a build.
inline constexpr uint8_t kLooseBoneClub = 21;
inline constexpr uint8_t kNoSidearm = 24;
// Bones of the sword arm (upper and lower right arm) as severed-mask bits.
inline constexpr uint16_t kSwordArmBones = 0xC0;

// Default weapon and off-hand of a class preset; values above 4 read as 1
// for the weapon and as none for the off-hand.
uint8_t default_weapon_for_loadout(uint8_t loadout);
uint8_t default_offhand_for_loadout(uint8_t loadout);
bool weapon_is_two_handed(uint8_t weapon);
// The weapon kind a built-in weapon definition stands for; false (and `out`
// untouched) for any other id.
bool weapon_for_builtin_def(uint16_t def_id, uint8_t& out);
// Writes a saved build into a state; out-of-range values fall back to the
// documented defaults, never refused.
void apply_saved_build_to_state(CombatantState& state, LoadoutId loadout, const SavedBuildConfig& build);
// Clears the martial scratch of the held weapon (forced driver, stances,
// club hits, rune strokes, cadence, ward sigil).
void clear_weapon_scratch(CombatantState& state);
// The same and the ranged scratch a build change leaves behind.
void clear_build_scratch(CombatantState& state);

// The build, vanity and hearth fields of the record that the wire names
// differently (the record keeps the wire's member names).
namespace lf {
inline uint8_t& hearth_bind(CombatantState& s) { return s.aux_byte_r; }
inline uint8_t hearth_bind(const CombatantState& s) { return s.aux_byte_r; }
using cf::bling_mask;  // the vanity fields are the client's too
using cf::crown_wire_id;
using cf::hide_helm_when_safe;
using cf::mantle_wire_id;
}  // namespace lf

// The equip message's fields by their rule names (the record keeps the
// wire's member names).
namespace eq {
inline uint8_t value(const EquipActionMsg& m) { return m.choice; }
inline uint8_t item_index(const EquipActionMsg& m) { return m.source_slot; }
inline uint8_t mode(const EquipActionMsg& m) { return m.target_kind; }
inline uint8_t target(const EquipActionMsg& m) { return m.target_slot; }
inline uint8_t choice(const EquipActionMsg& m) { return m.store; }
inline uint16_t slot_id(const EquipActionMsg& m) { return m.index; }
}  // namespace eq

}  // namespace tw
