// The custom class's action slots behind the hotbar cells (weapons, reagent
// uses, commands and class shifts), the grapple rope laid into the hands,
// and the hub's way in to a hotbar cell.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/weapons.h"
#include "shared/martial/martial_driver.h"
#include "shared/scene/arena_stations.h"

namespace tw {

namespace {
constexpr float kGripCueHeight_m = 1.32f;
constexpr uint8_t kReagentCryptCrumbs = 14;
constexpr uint8_t kReagentSardineTin = 15;
constexpr uint8_t kActionFeedPet = 19;
constexpr uint8_t kPrimeSpiritStock = 251;
}  // namespace

// Finds the first cell holding the reagent, intake before backpack, and hands the feeding to
// apply_equip_action with that cell as its source. The slot index is used unchecked, so callers
// must pass a valid one.
bool ArenaSim::feed_pet_from_cells(int slot, uint8_t reagent_kind, bool stock_fallback) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    auto holds = [&](const InventoryItem& it) {
        // Compares the low four bits of subtype and the low seven of count, so the bits above them
        // do not affect the match and a cell with count 0 is passed over.
        return it.category == 4 && (it.subtype & 15u) == reagent_kind && (it.count & 0x7Fu) != 0;
    };
    EquipActionMsg feed;
    feed.action = kActionFeedPet;
    feed.source_slot = kPrimeSpiritStock;
    bool found = false;
    for (uint8_t c = 0; c < s.intake.size() && !found; ++c) {
        if (holds(s.intake[c])) {
            // Source slots share one byte: backpack cells go in as they are and intake cells from
            // 100 up, so intake cell 3 is sent as 103.
            feed.source_slot = static_cast<uint8_t>(100 + c);
            found = true;
        }
    }
    for (uint8_t c = 0; c < s.backpack.size() && !found; ++c) {
        if (holds(s.backpack[c])) {
            feed.source_slot = c;
            found = true;
        }
    }
    // With nothing found, the call either ends here without sending an action or goes on with
    // kPrimeSpiritStock still set as the source.
    if (!found && !stock_fallback) return false;
    return apply_equip_action(s.state.player_id, feed);
}

bool ArenaSim::activate_player_hotbar_slot(uint64_t player_id, uint8_t cell) {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return false;
    return activate_hotbar_slot(i, cell);
}

void ArenaSim::lay_grapple_rope_in_hands(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    Vec3 a, b;
    martial::compute_grapple_hand_anchors(combatant_world_pos(st), st.yaw, a, b);
    // The rope is built from a fresh runtime and stored whole, so nothing of an earlier throw
    // stays in the slot.
    martial::VerletGrappleRuntime g{};
    g.reset_rope_to_hands(a, b);
    g.phase = 1;
    s.verlet_grapple = g;
    st.grapple_whirl_u8 = 1;
}

// Runs the active class's action for one cell. handled tells an empty cell from a refused action:
// it is true for a nonzero kind even when the result is false. Neither the slot nor the cell is
// checked here.
bool ArenaSim::run_class_action(int slot, uint8_t cell, bool& handled) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const CustomClassConfig& klass = s.custom_classes[s.active_class_index];
    const ActionSlotSpec& a = klass.actions[cell];
    handled = a.kind != 0;
    switch (a.kind) {
        case 0: return false;
        case 1: {
            // 24 lies just past the last weapon, 23, and the check below refuses what is above
            // that. paramA 5 with paramB 30 gives 5 % 3 = 2, the default case, and weapon 30 % 24
            // = 6.
            uint8_t w = 24;
            switch (a.paramA % 3) {
                case 0: w = klass.build.mainWeapon; break;
                case 1: w = klass.build.beltSidearm < 24 ? klass.build.beltSidearm : cf::secondary_weapon(st); break;
                default: w = static_cast<uint8_t>(a.paramB % 24); break;
            }
            if (w > 23) return false;
            take_up_weapon(slot, cell, w, klass.build.offhand <= 4 ? klass.build.offhand : 0);
            return true;
        }
        case 2:
            switch (a.paramA % 5) {
                // Setting special_action only files a request in the slot; the action itself is
                // not carried out here.
                case 0: s.special_action = 6; return true;
                case 1:
                    if (cf::mend_charges(st) == 0) return false;
                    s.special_action = 2;
                    return true;
                case 2: return douse_with_bucket(st.player_id);
                // Crumbs must be in a cell to be fed, while the sardine tin below falls back to
                // the stock.
                case 3: return feed_pet_from_cells(slot, kReagentCryptCrumbs, false);
                default: return feed_pet_from_cells(slot, kReagentSardineTin, true);
            }
        case 3: return run_class_command(slot, static_cast<uint8_t>(a.paramA % 20));
        case 4: return start_player_class_shift(st.player_id, a.paramA, false);
        default: return false;
    }
}

// Codes 0 to 3 set the element, 4 to 9 the ammunition, 10 to 15 single commands, and the rest go
// out as callouts. run_class_action keeps the code below 20.
bool ArenaSim::run_class_command(int slot, uint8_t code) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    if (code <= 3) {
        // The element is written to the live state and to base_build alike. Setting custom_loadout
        // makes the stored weapon and off-hand count, so the effective ones are copied in first;
        // otherwise stale fields would change what is held.
        for (CombatantState* b : {&st, &s.base_build}) {
            if (cf::custom_loadout(*b) == 0) {
                cf::weapon(*b) = effective_weapon(*b);
                b->offhand = effective_offhand(*b);
            }
            cf::element(*b) = code;
            cf::custom_loadout(*b) = 1;
        }
        return true;
    }
    if (code <= 6) {
        // Codes 4 to 6 and 7 to 9 pick the same ammunition kinds, 0 to 2; the first group also
        // puts out the doused flag.
        st.ranged_ammo_kind = static_cast<uint8_t>(code - 4);
        st.ranged_state_flags &= static_cast<uint8_t>(~cf::kDriverDoused);
        return true;
    }
    if (code <= 9) {
        st.ranged_ammo_kind = static_cast<uint8_t>(code - 7);
        return true;
    }
    switch (code) {
        case 10:
            // Ammunition kind 3 needs the top bit of ranged_spare_bundles.
            if ((st.ranged_spare_bundles & 0x80u) == 0) return false;
            st.ranged_ammo_kind = 3;
            return true;
        case 11:
            // The chosen plane holds against sidearm presses as a pressed one would.
            st.sling_plane = static_cast<uint8_t>((st.sling_plane + 1) % 3);
            s.sling_runtime.plane_hold_s = 3.0f;
            return true;
        case 12: {
            const Vec3 p = combatant_world_pos(st);
            const bool ring = arena == ArenaId::GraveyardHub && is_in_midhill_dueling_ring(p);
            const uint8_t driver = martial::resolve_martial_driver(st, pure_tourney_law, ring);
            if (!martial::toggle_halfsword_grip(st, driver)) return false;
            // Read after the toggle, so the cue reports the grip now in force.
            const bool half = (cf::stance_flags(st) & cf::kStanceHalfSword) != 0 &&
                              effective_weapon(st) == kWeaponZweihander;
            emit(CombatEventKind::GripToggled, st.entity_id, 0,
                 p + Vec3{0.0f, kGripCueHeight_m, 0.0f}, half ? 1 : 0, 0.0f,
                 half ? "Half-Sword / Mordhau Grip (1.35m)" : "Standard Cleave Grip (1.52m)");
            return true;
        }
        case 13: {
            const uint8_t w = effective_weapon(st);
            // Bracing needs the idle phase, feet on the ground and a war spear or halberd. The
            // flag is flipped, so a second press under the same conditions lowers the spear.
            if (sf::phase(st) != sf::kPhaseIdle || (cf::status_flags(st) & cf::kStatusGrounded) == 0 ||
                (w != kWeaponWarSpear && w != kWeaponHalberd)) {
                return false;
            }
            cf::stance_flags(st) ^= cf::kStanceSpearBrace;
            return true;
        }
        case 14: s.special_action = 1; return true;
        case 15: s.special_action = 2; return true;
        // Code 16 becomes callout 1 and code 19 becomes callout 4.
        default: return issue_tactical_callout(st.player_id, static_cast<uint8_t>(code - 15), 0);
    }
}

}  // namespace tw
