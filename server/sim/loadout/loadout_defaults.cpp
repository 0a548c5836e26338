// Saving the base build, the starting backpack and the default hotbar, and
// using a hotbar cell (weapon take-up, the flask and bone dust, or the custom
// class's action slot for the cell).
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "shared/items/item_identity.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "shared/martial/verlet_grapple.h"
#include "shared/protocol/combat_kinds.h"

namespace tw {

namespace {

InventoryItem weapon_cell(uint8_t k) {
    InventoryItem it;
    it.category = 1;
    it.subtype = k;
    it.count = 1;
    it.itemDefId = builtin_weapon_item_def_id(k);
    return it;
}

InventoryItem item(uint8_t category, uint8_t subtype, uint8_t bone, uint16_t def) {
    InventoryItem it;
    it.category = category;
    it.subtype = subtype;
    it.targetBone = bone;
    it.count = 1;
    it.itemDefId = def;
    return it;
}

}  // namespace

void ArenaSim::save_slot_base_build(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const CombatantState& st = s.state;
    CombatantState& b = s.base_build;
    b.loadout = st.loadout;
    // A club in hand is not saved; the base build keeps its earlier weapon, since the club is
    // never part of a build.
    if (cf::weapon(st) != kWeaponLooseBoneClub) cf::weapon(b) = cf::weapon(st);
    b.offhand = st.offhand;
    cf::element(b) = cf::element(st);
    cf::secondary_weapon(b) = cf::secondary_weapon(st);
    cf::mend_charges(b) = cf::mend_charges(st);
    sf::driver_override(b) = sf::driver_override(st);
    cf::custom_loadout(b) = cf::custom_loadout(st);
    std::memcpy(b.bone_armor, st.bone_armor, sizeof b.bone_armor);
    b.worn_armor = st.worn_armor;
    // A lineage of 2 or more is stored as 0.
    sf::lineage(b) = sf::lineage(st) < 2 ? sf::lineage(st) : 0;
    // A hotbar never set up is built now. One still at its defaults is rebuilt to follow the new
    // weapon, but only while cell 0 is active, because the rebuild resets the active cell to 0. A
    // customised hotbar is left alone.
    if ((s.hotbar_ready & 1u) == 0) {
        init_default_hotbar(slot);
    } else if ((s.hotbar_custom & 1u) == 0 && sf::active_hotbar_index(st) == 0) {
        // init_default_hotbar writes plain 1, so the old value is put back to keep its other bits.
        const uint8_t ready = s.hotbar_ready;
        init_default_hotbar(slot);
        s.hotbar_ready = ready;
    }
}

void ArenaSim::init_default_hotbar(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const CombatantState& st = s.state;
    // A custom build uses the weapon in the state, wrapped into 0 to 23; a preset uses its own
    // table entry.
    const uint8_t m = cf::custom_loadout(st) != 0 ? static_cast<uint8_t>(cf::weapon(st) % 24)
                                                  : loadout_preset(st.loadout).weapon;
    const uint8_t x = cf::custom_loadout(st) != 0 && m == 3 ? 0 : 3;
    const uint8_t side = cf::secondary_weapon(st);
    s.hotbar[0] = weapon_cell(m);
    // Each fixed weapon is swapped for another when it equals the main weapon, so cell 0 is not
    // repeated. With main 22 and no sidearm the weapon cells are 22, 23, 3, 1, 13, 15 and 14.
    s.hotbar[1] = weapon_cell(m == 23 ? 17 : 23);
    s.hotbar[2] = weapon_cell(side > 23 || side == m ? x : side);
    s.hotbar[3] = weapon_cell(m == 22 ? 1 : 22);
    s.hotbar[4] = weapon_cell(m == 13 ? 16 : 13);
    s.hotbar[5] = weapon_cell(m == 15 ? 18 : 15);
    // Category 4, subtype 8 is the cell that activate_hotbar_slot turns into special action 6.
    s.hotbar[6] = item(4, 8, 0, 0xF035);
    s.hotbar[7] = weapon_cell(m == 14 ? 2 : 14);
    s.hotbar[8] = InventoryItem{};
    s.hotbar_ready = 1;
    sf::active_hotbar_index(s.state) = 0;
}

void ArenaSim::init_default_backpack(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const uint8_t weapons[5] = {0, 1, 6, 5, 4};
    for (size_t i = 0; i < 5; ++i) s.backpack[i] = weapon_cell(weapons[i]);
    // Off-hand subtypes 1, 3 and 4 pair with 0xF00A, 0xF00C and 0xF00D, the same numbering
    // apply_saved_build_to_state reads back.
    s.backpack[5] = item(2, 1, 0, 0xF00A);
    s.backpack[6] = item(2, 3, 0, 0xF00C);
    s.backpack[7] = item(2, 4, 0, 0xF00D);
    s.backpack[8] = item(3, 2, 2, 0xF012);
    s.backpack[9] = item(3, 1, 2, 0xF011);
    s.backpack[10] = InventoryItem{};
    s.backpack[11] = InventoryItem{};
    init_default_hotbar(slot);
}

bool ArenaSim::activate_hotbar_slot(int slot, uint8_t cell) {
    if (slot < 0 || slot >= kCombatantSlotCount || cell > 8) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const uint8_t ph = sf::phase(st);
    if (s.active != 1 || ph == sf::kPhaseDead || ph == sf::kPhaseRising || ph == sf::kPhaseDowned ||
        ph == sf::kPhaseReviving || sf::climbed_boss_id(st) != 0) {
        return false;
    }
    if ((s.hotbar_ready & 1u) == 0) init_default_hotbar(slot);
    // A grapple that is out opens the hotbar in phases that otherwise refuse it, so the player can
    // still change weapon while on the rope.
    const bool grapple_out = s.verlet_grapple.phase != martial::kGrappleStowed;
    if (!(ph == combat_phase::kReady || ph == combat_phase::kWindup || ph == combat_phase::kParryActive ||
          ph == combat_phase::kShieldGuard || grapple_out))
        return false;
    // An enabled custom class gets the cell first unless the player has customised the hotbar. If
    // run_class_action leaves `handled` false, the ordinary cell below applies.
    if (s.custom_class_active == 1 && (s.hotbar_custom & 1u) == 0 && s.active_class_index < s.custom_classes.size() &&
        s.custom_classes[s.active_class_index].enabled != 0) {
        bool handled = false;
        const bool done = run_class_action(slot, cell, handled);
        if (handled) return done;
    }
    const InventoryItem& c = s.hotbar[cell];
    if (c.category == 4) {
        // The low four bits choose the use. Kind 0 needs a mend charge left; both kinds only post
        // a special action here and spend nothing.
        const uint8_t r = c.subtype & 15u;
        if (r == 0 && cf::mend_charges(st) != 0) {
            s.special_action = 2;
            return true;
        }
        if (r == 8) {
            s.special_action = 6;
            return true;
        }
        return false;
    }
    if (c.category != 1) return false;
    // The off-hand comes from the base build because a two-handed weapon zeroes the live one;
    // swapping back to a one-handed weapon then restores it.
    take_up_weapon(slot, cell, static_cast<uint8_t>(c.subtype % 24), s.base_build.offhand);
    return true;
}

// `w` indexes kWeapons directly and must be a valid kind; activate_hotbar_slot ensures this with %
// 24.
void ArenaSim::take_up_weapon(int slot, uint8_t cell, uint8_t w, uint8_t o) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const uint8_t ph = sf::phase(st);
    // Read before the weapon is overwritten, so the sync further down knows whose counts to lay
    // aside.
    const uint8_t e0 = effective_weapon(st);
    if (w != kWeaponGrapplingHook && s.verlet_grapple.phase != martial::kGrappleStowed) {
        stow_own_grapple(slot);
        // A swing angle left behind would still read as hanging on a rope.
        cf::rope_swing_angle(st) = 0.0f;
    }
    cf::weapons_sheathed(st) = 0;
    // A windup, parry or guard belongs to the old weapon and is broken off before the change.
    if (ph == combat_phase::kWindup || ph == combat_phase::kParryActive || ph == combat_phase::kShieldGuard)
        cf::clear_to_ready(st);
    s.pending_attack = 0;
    s.queued_attack = 0;
    s.parry_request = 0;
    s.bow_runtime = martial::BowRuntimeState{};
    s.sling_runtime = martial::SlingRuntimeState{};
    s.conduit_runtime = martial::ConduitRuntimeState{};
    s.lance_runtime = martial::JoustingLanceRuntime{};
    sf::in_ward_sigil(st) = 0;
    // Clears stance bits 0, 1, 3 and 8 and leaves the others standing.
    cf::stance_flags(st) &= 0xFEF4;
    const bool two_handed = (kWeapons[w].two_handed & 1u) != 0;
    // With bone 4 or 5 missing, or a two-handed weapon, nothing can be held in the off-hand.
    if ((st.missing_bones & 0x30u) != 0 || two_handed) {
        st.offhand = 0;
    } else {
        // The sling does not go with off-hand 2 and takes 1 in its place.
        st.offhand = (o == 2 && w == kWeaponBalearicBoneSling) ? 1 : o;
    }
    cf::custom_loadout(st) = 1;
    sf::driver_override(st) = 255;
    st.rune_strokes = 0;
    st.rune_stroke_count = 0;
    sf::cadence_beat(st) = 0;
    cf::weapon(st) = w;
    sf::active_hotbar_index(st) = cell;
    // The club is good for 3 hits; any other weapon resets the count.
    sf::club_hits_left(st) = w == kWeaponLooseBoneClub ? 3 : 0;
    // The empty-handed mark goes only when both sword-arm bones are present.
    if ((st.missing_bones & 0xC0u) == 0) cf::status_flags(st) &= static_cast<uint8_t>(~cf::kStatusEmptyHanded);
    martial::sync_ranged_family_on_weapon_change(st, s.ranged_inventory, e0, w);
    // Read again because clear_to_ready may have changed the phase since `ph` was taken.
    const uint8_t now = sf::phase(st);
    // The rope is laid in hand only if it is stowed, so choosing the hook again while it is out
    // does not restart it.
    if (w == kWeaponGrapplingHook && s.verlet_grapple.phase == martial::kGrappleStowed &&
        (now == 0 || now == 1 || now == 4 || now == 6)) {
        lay_grapple_rope_in_hands(slot);
    }
}

}  // namespace tw
