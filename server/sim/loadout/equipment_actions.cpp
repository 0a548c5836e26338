// Equip actions of a player (wire kind 12), the equip channel's completion,
// vault swaps and unequips, and the hearth, vanity and jaw-clack setters.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/combat/bone_hits.h"
#include "shared/items/armor_slots.h"
#include "shared/character/skeleton_pose.h"
#include "shared/martial/melee_contacts.h"
#include "shared/items/item_identity.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/weapons.h"
#include "shared/martial/martial_driver.h"
#include "shared/martial/verlet_grapple.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

// Seconds for which the body stays in a gear phase before the change takes effect. The first three
// are passed to start_channel and the last to start_skull_oil. Vault paths skip these waits.
constexpr float kEquipChannel_s = 2.5f;
constexpr float kQuickDaggerDraw_s = 0.35f;
constexpr float kSidearmDraw_s = 0.8f;
constexpr float kSkullOil_s = 1.1f;
constexpr float kMerchantReach_m = 3.6f;
// Readers mask with 0x7F to get the number, so 0x81 still counts as one item; code that takes the
// raw byte would see 129.
constexpr uint8_t kCountOneMarked = 0x81;  // one item, top bit set: came back from the rig
// Sits far above the preset numbers 0 to 4 that share the same message field, so a request to
// return gear cannot be read as a preset.
constexpr uint8_t kMarkerReturnGear = 254;

// Checked once at the top of apply_equip_action, so none of its actions runs in these four phases.
// Actions that also need an idle body test for that themselves.
bool phase_refuses_equip(uint8_t ph) {
    return ph == sf::kPhaseDead || ph == sf::kPhaseRising || ph == sf::kPhaseDowned || ph == sf::kPhaseReviving;
}

InventoryItem weapon_item(uint8_t w, uint8_t count) {
    InventoryItem it;
    it.category = 1;
    it.subtype = w;
    it.count = count;
    it.itemDefId = builtin_weapon_item_def_id(w);
    return it;
}

// With resolve_later the definition id is left at 0 instead of being looked up.
// unequip_to_backpack asks for that; the other callers want the id filled in at once.
InventoryItem offhand_item(uint8_t o, uint8_t count, bool resolve_later) {
    InventoryItem it;
    it.category = 2;
    it.subtype = o;
    it.count = count;
    it.itemDefId = resolve_later ? 0 : builtin_offhand_item_def_id(o);
    return it;
}

// place is written to targetBone. Callers in this file pass the slot form (0x80 plus slot number),
// which armour_place_as_slot reads back when the piece is put on again.
InventoryItem armor_item(uint8_t kind, uint8_t place, uint8_t count, uint16_t def) {
    InventoryItem it;
    it.category = 3;
    it.subtype = kind;
    it.targetBone = place;
    it.count = count;
    it.itemDefId = def;
    return it;
}

// skip is compared by address, not by content, so it must point into the same array to have an
// effect; null excludes nothing. Category 0 is what marks a cell as empty. Returns null when no
// cell is left.
InventoryItem* first_empty_cell(InventoryItem* cells, size_t n, const InventoryItem* skip) {
    for (size_t i = 0; i < n; ++i) {
        if (&cells[i] != skip && cells[i].category == 0) return &cells[i];
    }
    return nullptr;
}

// A preset combatant wears the loadout's weapon and off-hand whatever the
// fields hold; before the build turns custom they are written out, so the
// change shows exactly the pieces that moved.
void make_custom(CombatantState& st) {
    // A second call changes nothing, so callers need not check first. Both effective values are
    // read into locals before any field is written, because they answer for the preset only while
    // custom_loadout is still 0.
    if (cf::custom_loadout(st) != 0) return;
    const uint8_t w = effective_weapon(st);
    const uint8_t o = effective_offhand(st);
    cf::weapon(st) = w;
    st.offhand = o;
    cf::custom_loadout(st) = 1;
}

// The bone sling tolerates an off-hand, except kind 2. The answer for a two-hander is true even
// with an empty off-hand, so callers that want to move a piece also test that there is one.
bool needs_both_hands(uint8_t w, uint8_t offhand) {
    return weapon_is_two_handed(w) || (w == kWeaponBalearicBoneSling && offhand == 2);
}

// Armour goes on and comes off by whole armour slots. A piece named by a bone
// covers that bone's slot: were it to cover one bone, a slot could hold two
// pieces while taking it off returns one (and taking one bone off a slot
// piece would return a second).
uint8_t armour_place_as_slot(uint8_t place) {
    // The top bit tells a slot from a bone, and the remainder keeps either in range. Place 0x87
    // gives 7 % 6 = 1, so 0x81; place 14 has no top bit and is taken as bone 14 % 12 = 2, then
    // mapped to the slot that covers it.
    if ((place & 0x80u) != 0) return static_cast<uint8_t>(0x80u | ((place & 0x7Fu) % 6));
    return static_cast<uint8_t>(0x80u | armor_slot_for_bone(place % 12));
}

}  // namespace

// Three ways to count as being at a vault: anywhere in the personal crypt, close to a friendly
// vault or stand in any phase, or on auto-bank ground, where the body must also be idle. World
// position is used because a fighter aboard a ship has deck coordinates. The answer decides
// whether gear changes are instant or need a channel.
bool ArenaSim::slot_at_vault(int slot) const {
    const CombatantSlot& s = slots[static_cast<size_t>(slot)];
    if (arena == ArenaId::PersonalCrypt) return true;
    const std::vector<ShipState> ship_list = ships_net();
    if (is_near_any_friendly_vault_or_stand(arena, combatant_world_pos(s.state), s.outlaw_state != 0, &ship_list,
                                            s.state.player_id)) {
        return true;
    }
    return sf::phase(s.state) == sf::kPhaseIdle && is_player_on_safe_auto_bank_ground(s.state.player_id);
}

// Maps the wire's cell index: 0 to 11 are the backpack, 100 to 109 the intake, so 103 is intake[3]
// while 12 or 110 gives null. The pointer leads into the slot itself: writing through it changes
// the carried item, and its address serves to exclude the source cell in searches.
InventoryItem* ArenaSim::container_cell(CombatantSlot& s, uint8_t index) {
    if (index < 12) return &s.backpack[index];
    if (index >= 100 && index < 110) return &s.intake[index - 100u];
    return nullptr;
}

namespace {

// Sets one cell of the hotbar (a rune, a weapon or nothing); a weapon in the active
// cell is drawn at once when the body is free.
bool set_hotbar_cell(ArenaSim& sim, int i, const EquipActionMsg& m, uint8_t ph) {
    ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(i)];
    const CombatantState& st = s.state;
    // The defaults go in before the edit, so the changed cell lands on top of a filled bar instead
    // of an uninitialised one.
    if ((s.hotbar_ready & 1u) == 0) sim.init_default_hotbar(i);
    const uint8_t cell = eq::target(m) % 9;
    switch (eq::value(m)) {
        case 4: {
            // Only the low four bits are kept, which bounds the definition id to 0xF02D through
            // 0xF03C; r = 8 gives 0xF035.
            const uint8_t r = eq::item_index(m) & 15u;
            s.hotbar[cell] = InventoryItem{4, r, 0, 1, static_cast<uint16_t>(0xF02D + r), 0};
            break;
        }
        case 1: {
            s.hotbar[cell] = weapon_item(static_cast<uint8_t>(eq::item_index(m) % 24), 1);
            // Set ahead of the draw because this case returns by itself and never reaches the
            // shared line below the switch.
            s.hotbar_custom = 1;
            // A cell other than the active one, or a busy body, only stores the weapon; nothing is
            // drawn.
            if (cell == sf::active_hotbar_index(st) && ph == sf::kPhaseIdle) sim.activate_hotbar_slot(i, cell);
            return true;
        }
        case 0: s.hotbar[cell] = InventoryItem{}; break;
        // An unknown value leaves the cell and hotbar_custom alone, though the defaults may
        // already have been laid down.
        default: return false;
    }
    s.hotbar_custom = 1;
    return true;
}

}  // namespace

// Entry point for a player's gear request. Each action either takes effect here, or starts a
// channel that finish_equip_channel completes later, so true can mean no more than that the wait
// has begun. Requests from unknown players or from a body in a refusing phase end before any state
// is touched.
bool ArenaSim::apply_equip_action(uint64_t player_id, const EquipActionMsg& m) {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return false;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    const uint8_t ph = sf::phase(st);
    if (phase_refuses_equip(ph)) return false;
    // Keeps a full copy of the request, since the message is needed again at the end. No item is
    // reserved meanwhile: finish_equip_channel looks the cell up afresh and works with whatever it
    // then holds.
    auto start_channel = [&](float duration) {
        s.equip_pending = 1;
        s.pending_equip = m;
        cf::enter_phase(st, sf::kPhaseEquipChannel, duration);
        return true;
    };
    switch (static_cast<EquipActionKind>(m.action)) {
        case EquipActionKind::SetWarriorMode: {
            // The element goes into both the live body and the base build, and both are made
            // custom first, so that the two agree on it. The mask keeps the value in 0 to 3.
            const uint8_t e = eq::choice(m) & 3u;
            make_custom(st);
            make_custom(s.base_build);
            cf::element(st) = e;
            cf::element(s.base_build) = e;
            s.build_modified = 1;
            return true;
        }
        case EquipActionKind::DropFromSlot: {
            InventoryItem* cell = container_cell(s, eq::item_index(m));
            if (cell == nullptr || cell->category == 0) return false;
            // Ahead of the dropper in the world: aboard, the yaw is the deck's own.
            const Vec3 ahead = combatant_world_dir(st, Vec3{-std::sin(st.yaw), 0.0f, -std::cos(st.yaw)});
            // sn and k are the sine and cosine of the world heading, so every -sn, -k pair below
            // points ahead. On land with yaw 0, sn is 0 and k is 1: the item starts 0.65 m along
            // negative z and 1.05 m up, and its first velocity is 2.4 m/s the same way.
            const float sn = -ahead.x;
            const float k = -ahead.z;
            const ItemDropMotion motion{
                {{0.06f, 0.48f, 0.06f}, {0.2f, 0.22f, 0.08f}, {0.14f, 0.14f, 0.12f}},
                {{-2.4f * sn, 1.5f, -2.4f * k}, {-2.2f * sn, 1.4f, -2.2f * k}, {-2.0f * sn, 1.2f, -2.0f * k},
                 {-2.0f * sn, 1.3f, -2.0f * k}},
                {{2.0f, 3.0f, -2.0f}, {1.5f, -2.5f, 2.0f}, {-2.0f, 3.0f, 1.5f}, {2.0f, 3.0f, -1.5f}},
            };
            const Vec3 at = combatant_world_pos(st) + Vec3{-0.65f * sn, 1.05f, -0.65f * k};
            // A pet (or anything that cannot lie on the ground) stays in its
            // cell rather than vanish.
            if (drop_item_as_prop(i, *cell, at, motion) == 0) return false;
            *cell = InventoryItem{};
            return true;
        }
        case EquipActionKind::TestingArmory: {
            if (ph != sf::kPhaseIdle) return false;
            if (nearest_home_isle_merchant(arena, combatant_world_pos(st), s.outlaw_state != 0, kMerchantReach_m) ==
                nullptr) {
                return false;
            }
            // Must be handled before merchant_try_on, which would first take a copy of the build
            // and then find 254 outside its preset range.
            if (eq::mode(m) == 3 && eq::item_index(m) == 255 && eq::value(m) == kMarkerReturnGear) {
                return restore_player_from_pre_merchant(player_id);
            }
            return merchant_try_on(i, m);
        }
        case EquipActionKind::ConsumeItem: return start_skull_oil(i, m);
        case EquipActionKind::SetRace: {
            if (ph != sf::kPhaseIdle) return false;
            // A lineage change is no heal: severed bones, bone condition and a
            // pending shatter stay as they are and follow reassembly.
            const uint16_t missing = st.missing_bones;
            // Saved because set_player_race rebuilds more of the state than the lineage; the three
            // saved values are written back whether or not it succeeds.
            uint8_t condition[kBoneSlotCount];
            std::memcpy(condition, st.armor_condition, sizeof condition);
            const uint8_t kept_flags = cf::status_flags(st) & 0x30u;
            // A value of 2 or more falls back to 0 rather than being refused.
            const bool ok = set_player_race(player_id, eq::value(m) < 2 ? eq::value(m) : 0);
            st.missing_bones = missing;
            std::memcpy(st.armor_condition, condition, sizeof condition);
            // Only bits 0x30 come from before the change, the rest from after it. With 0x20 kept
            // and new flags 0x13, the result is 0x03 | 0x20 = 0x23.
            cf::status_flags(st) = static_cast<uint8_t>((cf::status_flags(st) & ~0x30u) | kept_flags);
            repose_slot(i);
            return ok;
        }
        case EquipActionKind::SetHotbarSlot: return set_hotbar_cell(*this, i, m, ph);
        case EquipActionKind::ApplyLoadoutPreset:
        case EquipActionKind::ApplyCryptRackPreset: {
            if (eq::value(m) > 4) return false;
            // At a vault both preset actions apply at once, in any phase that got past the first
            // check. Away from one, only ApplyLoadoutPreset goes on, through a channel from idle;
            // the crypt rack is refused.
            if (slot_at_vault(i)) {
                apply_class_preset_at_once(i, eq::value(m));
                return true;
            }
            if (m.action == static_cast<uint8_t>(EquipActionKind::ApplyLoadoutPreset) && ph == sf::kPhaseIdle)
                return start_channel(kEquipChannel_s);
            return false;
        }
        case EquipActionKind::EquipFromSlot: {
            InventoryItem* cell = container_cell(s, eq::item_index(m));
            if (cell == nullptr || cell->category == 0) return false;
            // While merchant gear is being tried on, the kept build is the one that counts,
            // because finish_equip_channel restores it before putting the item on.
            const CombatantState& judged = s.has_pre_merchant_build == 1 ? s.pre_merchant_build : st;
            if (cell->category == 2 && cell->subtype % 5 == 2 && effective_weapon(judged) == kWeaponBalearicBoneSling)
                return false;
            if (cell->category == 1) {
                // A disarmed hand or a loose bone club returns nothing to the pack, so the source
                // cell comes free and can take the off-hand. Only when the old weapon needs that
                // cell must a second one be found. Asking now spares the player a full channel
                // that would end in nothing; the completion asks again, since the pack may have
                // changed by then.
                const bool disarmed = (cf::status_flags(st) & cf::kStatusEmptyHanded) != 0;
                const bool puts_back = s.has_pre_merchant_build == 1 ||
                                       (!disarmed && effective_weapon(st) != kLooseBoneClub);
                const uint8_t w = static_cast<uint8_t>(cell->subtype % 24);
                if (puts_back && needs_both_hands(w, effective_offhand(st)) && effective_offhand(st) != 0 &&
                    free_cell_for_offhand(s, eq::item_index(m)) == nullptr) {
                    return false;
                }
            }
            if (slot_at_vault(i)) {
                // Sets up the same pending state as a channel and finishes it on the spot, so both
                // routes share one piece of code.
                s.equip_pending = 1;
                s.pending_equip = m;
                finish_equip_channel(i);
                return true;
            }
            if (ph == sf::kPhaseIdle) return start_channel(kEquipChannel_s);
            return false;
        }
        case EquipActionKind::UnequipToPack: return unequip_to_backpack(i, m);
        case EquipActionKind::SwapCarriedWeapons: {
            // A sidearm value above 23 is no weapon: ids run from 0 to 23, and anything higher
            // means the belt is empty.
            if (s.has_pre_merchant_build == 1 || ph != sf::kPhaseIdle || cf::secondary_weapon(st) > 23) return false;
            // The ring is a place in the world: a deck's own coordinates say nothing of it.
            const uint8_t driver = martial::resolve_martial_driver(
                st, pure_tourney_law, martial::in_tourney_ground(arena, combatant_world_pos(st)));
            const bool quick = cf::secondary_weapon(st) == kWeaponOssuaryDagger &&
                               driver != martial::kDriverTourneyClassic;
            // The Ossuary Dagger comes out in 0.35 s instead of 0.8 s, unless the tourney's
            // classic driver governs the fighter.
            return start_channel(quick ? kQuickDaggerDraw_s : kSidearmDraw_s);
        }
        case EquipActionKind::SetArmourKind: {
            if (!slot_at_vault(i)) return false;
            // Trial gear goes back first, so that the armour change lands on the player's own
            // build and not on the merchant's.
            if (s.has_pre_merchant_build == 1) restore_slot_from_pre_merchant(i);
            const uint8_t slot = static_cast<uint8_t>(eq::slot_id(m) % 6);
            const uint8_t kind = eq::choice(m) % 5;
            make_custom(st);
            apply_armor_slot_to_state(st, slot, kind);
            // The piece chosen here comes from no item, so the place must not keep the identity of
            // what was worn before.
            s.worn_ids[worn_armour_place(slot)] = WornItemId{};
            if (kind != 0) {
                // Putting something on clears this slot's broken mark and the aborted shift;
                // stripping the slot (kind 0) leaves both. For slot 2 the mask clears bit 0x04.
                s.broken_armor_slots = static_cast<uint8_t>(s.broken_armor_slots & ~(1u << slot));
                s.class_shift_aborted = 0;
            }
            save_slot_base_build(i);
            s.build_modified = 1;
            // Wearing no armour drops the owned-gear mark, but the crypt line after it has the
            // last word and sets the mark even for a bare body. Their order matters.
            if (st.worn_armor == 0) s.wears_owned_gear = 0;
            if (arena == ArenaId::PersonalCrypt) s.wears_owned_gear = 1;
            repose_slot(i);
            return true;
        }
        case EquipActionKind::SetPetPerch: return ph == sf::kPhaseIdle && perch_pet(i, m);
        case EquipActionKind::ClearPetPerch: return ph == sf::kPhaseIdle && unperch_pet(i, m);
        case EquipActionKind::FeedPrimeSpirit: return ph == sf::kPhaseIdle && feed_pet(i, eq::item_index(m));
        case EquipActionKind::GrantStarterFamiliar: return grant_starter_familiar_at_spot(i);
        default: return false;
    }
}

// Finds room for an off-hand pushed out by a two-handed weapon. The source cell is excluded
// because the old weapon goes there. A source in the intake tries the intake first and then the
// backpack; a source in the backpack looks only there. With source 103 and a full intake, the
// first empty backpack cell is returned.
InventoryItem* ArenaSim::free_cell_for_offhand(CombatantSlot& s, uint8_t source_index) {
    InventoryItem* source = container_cell(s, source_index);
    if (source_index >= 100) {
        if (InventoryItem* c = first_empty_cell(s.intake.data(), s.intake.size(), source)) return c;
        return first_empty_cell(s.backpack.data(), s.backpack.size(), nullptr);
    }
    return first_empty_cell(s.backpack.data(), s.backpack.size(), source);
}

// The vault's instant preset, ending in finish_fresh_rig and so in a restored body. The ranged
// inventory is seeded from the state before the preset overwrites it and synced with the new
// weapon afterwards; swapped round, the seed would read the preset's values instead of the
// player's.
void ArenaSim::apply_class_preset_at_once(int slot, uint8_t preset) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    if (s.has_pre_merchant_build == 1) restore_slot_from_pre_merchant(slot);
    martial::seed_ranged_family_from_state(st, s.ranged_inventory, false);
    apply_preset_to_state(st, preset, true);
    martial::sync_ranged_family_on_weapon_change(st, s.ranged_inventory, 24, effective_weapon(st));
    finish_fresh_rig(slot);
}

// Shared ending for presets at a vault and for merchant try-ons: bones back, full health and
// stamina, gear not the player's own. Call it once the new gear is in the state, because it also
// saves the base build and poses the body from what it finds.
void ArenaSim::finish_fresh_rig(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    st.missing_bones = 0;
    // 0xE7 clears bits 0x18 and keeps the other six.
    cf::status_flags(st) &= 0xE7;
    st.hp = slot_max_health(slot);
    st.stamina = 100.0f;
    s.build_modified = 1;
    s.wears_owned_gear = 0;
    save_slot_base_build(slot);
    repose_slot(slot);
}

// Moves a worn armour slot (mode 2) or the off-hand (mode 1) into the first empty backpack cell. A
// full pack refuses the move, so no piece is lost. The phase must be idle unless the player is at
// a vault.
bool ArenaSim::unequip_to_backpack(int slot, const EquipActionMsg& m) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    if (sf::phase(st) != sf::kPhaseIdle && !slot_at_vault(slot)) return false;
    if (s.has_pre_merchant_build == 1) {
        // A kept build that still follows a preset is refused here, before the restore, so the
        // trial gear stays on.
        if (cf::custom_loadout(s.pre_merchant_build) == 0) return false;
        restore_slot_from_pre_merchant(slot);
    }
    InventoryItem* cell = first_empty_cell(s.backpack.data(), s.backpack.size(), nullptr);
    const uint8_t t = armour_place_as_slot(eq::target(m));
    // Accepts a slot with the top bit set or a bone from 0 to 11; targets 12 to 127 fall through
    // and are refused.
    if (eq::mode(m) == 2 && ((eq::target(m) & 0x80u) != 0 || eq::target(m) <= 11)) {
        const uint8_t as = static_cast<uint8_t>((t & 0x7Fu) % 6);
        const uint8_t kind = effective_armor_slot(st, as);
        if (kind == 0 || cell == nullptr) return false;
        *cell = armor_item(kind, static_cast<uint8_t>(0x80u | as), kCountOneMarked, builtin_armor_item_def_id(kind, as));
        // The identity moves from the worn place to the packed item, so it has to run after the
        // cell is filled and before anything new is worn there.
        take_item_id(s.worn_ids, worn_armour_place(as), *cell);
        make_custom(st);
        apply_armor_slot_to_state(st, as, 0);
        save_slot_base_build(slot);
        s.build_modified = 1;
        repose_slot(slot);
        return true;
    }
    if (eq::mode(m) == 1) {
        const uint8_t o = effective_offhand(st);
        if (o == 0 || cell == nullptr) return false;
        *cell = offhand_item(o, kCountOneMarked, true);
        take_item_id(s.worn_ids, kWornOffhand, *cell);
        // Body and base build are emptied together. Were the base to keep the off-hand, it would
        // hold a second copy of the piece now in the pack.
        for (CombatantState* b : {&st, &s.base_build}) {
            make_custom(*b);
            b->offhand = 0;
        }
        s.build_modified = 1;
        repose_slot(slot);
        return true;
    }
    return false;
}

// Puts merchant gear on the body while the player's own build waits in pre_merchant_build. Mode 3
// is a whole preset, 2 armour, 0 a weapon, 1 an off-hand. After the chosen branch, a common tail
// clears weapon state, reseeds the ranged inventory, sets the element and restores the body.
bool ArenaSim::merchant_try_on(int slot, const EquipActionMsg& m) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    // Has to come before any change to st, because later restores read this copy.
    take_pre_merchant_copy(slot);
    const uint8_t v = eq::value(m);
    if (eq::mode(m) == 3 && eq::item_index(m) == 255 && v <= 4) {
        // Something worth giving back, a custom build or the flag, makes the preset a trial, and
        // the sidearm and mend charges are carried over from the kept copy. Otherwise there is
        // nothing to return to: the preset becomes the actual build and every pre-merchant field
        // is emptied.
        if (cf::custom_loadout(s.pre_merchant_build) != 0 || s.pre_merchant_flag != 0) {
            apply_preset_to_state(st, v, false);
            cf::secondary_weapon(st) = cf::secondary_weapon(s.pre_merchant_build);
            cf::mend_charges(st) = cf::mend_charges(s.pre_merchant_build);
            s.has_pre_merchant_build = 1;
        } else {
            martial::seed_ranged_family_from_state(st, s.ranged_inventory, false);
            apply_preset_to_state(st, v, true);
            martial::sync_ranged_family_on_weapon_change(st, s.ranged_inventory, 24, effective_weapon(st));
            s.has_pre_merchant_build = 0;
            s.pre_merchant_flag = 0;
            s.pre_merchant_build = CombatantState{};
            s.pre_merchant_ranged_inventory = martial::RangedFamilyInventory{};
            s.pre_merchant_worn_ids = WornItemIds{};
        }
    } else if (eq::mode(m) == 2) {
        const uint8_t kind = v % 5;
        const uint8_t t = eq::target(m);
        make_custom(st);
        // Three readings of the target: top bit set is one slot, 12 to 127 is the whole body, 0 to
        // 11 is a single bone. So 0x83 dresses slot 3, 20 dresses every slot and 5 only bone 5.
        if ((t & 0x80u) != 0) {
            apply_armor_slot_to_state(st, static_cast<uint8_t>((t & 0x7Fu) % 6), kind);
        } else if (t > 11) {
            for (uint8_t as = 0; as < kArmorSlotCount; ++as) apply_armor_slot_to_state(st, as, kind);
        } else {
            st.bone_armor[t] = kind;
        }
        // Rebuilt from the bones, since the single-bone case writes bone_armor directly. Armour on
        // bones 0 and 3 alone gives 1 | 8 = 9.
        st.worn_armor = 0;
        for (int b = 0; b < kBoneSlotCount; ++b) {
            if (st.bone_armor[b] != 0) st.worn_armor = static_cast<uint16_t>(st.worn_armor | (1u << b));
        }
        s.has_pre_merchant_build = 1;
    } else if (eq::mode(m) == 0) {
        const uint8_t w = v % 24;
        make_custom(st);
        cf::weapon(st) = w;
        s.has_pre_merchant_build = 1;
        // The off-hand gives way to the weapon: a two-hander empties it, and the sling turns kind
        // 2 into kind 1. The off-hand branch below settles the same clash the other way, refusing
        // kind 2 under a sling and replacing a two-hander with weapon 0.
        if (weapon_is_two_handed(w)) st.offhand = 0;
        if (w == kWeaponBalearicBoneSling && st.offhand == 2) st.offhand = 1;
        st.ranged_state_flags &= 0x80;
        st.ranged_ammo_kind = 0;
        st.sling_plane = 0;
        sf::whirl_phase(st) = 0;
        const bool bow = w == kWeaponSkirmishShortbow || w == kWeaponHeavyYewWarbow;
        // Trial ammunition: a bow gets 16 in the quiver and 16 spare, the sling 24 and 3, other
        // weapons none. Set before the reseed further down, which reads these counts from the
        // state.
        st.ranged_quiver_count = bow ? 16 : (w == kWeaponBalearicBoneSling ? 24 : 0);
        st.ranged_spare_bundles = bow ? 16 : (w == kWeaponBalearicBoneSling ? 3 : 0);
    } else if (eq::mode(m) == 1) {
        const uint8_t o = v % 5;
        if (o == 2 && effective_weapon(st) == kWeaponBalearicBoneSling) return false;
        make_custom(st);
        if (weapon_is_two_handed(effective_weapon(st))) {
            cf::weapon(st) = 0;
            st.ranged_quiver_count = 0;
            st.ranged_spare_bundles = 0;
            st.ranged_ammo_kind = 0;
            st.sling_plane = 0;
        }
        st.offhand = o;
        s.has_pre_merchant_build = 1;
    } else {
        return false;
    }
    clear_weapon_scratch(st);
    // A loose bone club starts with three hits; any other weapon must show none.
    sf::club_hits_left(st) = effective_weapon(st) == kLooseBoneClub ? 3 : 0;
    s.bow_runtime = martial::BowRuntimeState{};
    s.sling_runtime = martial::SlingRuntimeState{};
    st.ranged_state_flags &= 0x80;
    sf::whirl_phase(st) = 0;
    // Runs only for a trial; the branch that made the preset permanent has already seeded and
    // synced the inventory.
    if (s.has_pre_merchant_build == 1) martial::seed_ranged_family_from_state(st, s.ranged_inventory, true);
    // Choice 0 keeps the current element and the others are shifted by one: 1 gives 0, 4 gives 3,
    // and 5 wraps to 0.
    if (eq::choice(m) != 0) cf::element(st) = static_cast<uint8_t>((eq::choice(m) - 1) & 3u);
    const uint8_t e = effective_weapon(st);
    // A floor, not a refill: 1 charge becomes 3, while 5 stays 5.
    if ((e == 9 || e == 5) && cf::mend_charges(st) < 3) cf::mend_charges(st) = 3;
    finish_fresh_rig(slot);
    return true;
}

// Starts the oiling phase if the fighter may use the oil. All refusals come before the flask is
// counted down, so a refused attempt costs nothing.
bool ArenaSim::start_skull_oil(int slot, const EquipActionMsg& m) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    // The tourney ring fights without the oil; a deck's own coordinates say
    // nothing of the ring, so only a fighter on the hub's ground is asked.
    if (arena == ArenaId::GraveyardHub && st.parent_ship_id == 0 && is_in_midhill_dueling_ring(st.pos) &&
        pure_tourney_law == 1) {
        return false;
    }
    if (skull_quenched(slot)) return false;
    if (sf::phase(st) != sf::kPhaseIdle) return false;
    // Bone 2 missing is enough to refuse. Of bones 4 to 7 all four must be gone: a mask of 0x70
    // still passes, 0xF0 does not.
    if ((st.missing_bones & (1u << 2)) != 0 || (st.missing_bones & 0xF0u) == 0xF0u) return false;
    if (sf::climbed_boss_id(st) != 0 || st.attached_rope_id != 0) return false;
    const uint8_t idx = eq::item_index(m);
    InventoryItem* cell = nullptr;
    // A backpack cell is used only with choice 1, an intake cell with any choice. An index outside
    // both ranges leaves cell null, and then nothing is counted down.
    if (idx < 12 && eq::choice(m) == 1) cell = &s.backpack[idx];
    if (idx >= 100 && idx < 110) cell = &s.intake[idx - 100u];
    // The last flask of a stack is never used up.
    if (cell != nullptr && cell->category == 4 && (cell->subtype & 15u) == 8 && (cell->count & 0x7Fu) > 1) {
        // Plain subtraction keeps the mark in the top bit, because the low seven bits are at least
        // 2 here: 0x83 becomes 0x82.
        cell->count = static_cast<uint8_t>(cell->count - 1);
    }
    // Whatever else occupies the hands ends before the phase begins: the instrument, a half-drawn
    // rune and a grapple that is out.
    sf::shanty_instrument(st) = 0;
    if (st.rune_stroke_count != 0) {
        st.rune_strokes = 0;
        st.rune_stroke_count = 0;
    }
    if (s.verlet_grapple.phase != martial::kGrappleStowed) stow_own_grapple(slot);
    cf::enter_phase(st, combat_phase::kOilingBlazingSkull, kSkullOil_s);
    st.attack_kind = AttackKind::None;
    return true;
}

namespace {

// Puts weapon w in the main hand, for the body and its saved build, with the old
// weapon's driver state cleared.
void take_weapon(ArenaSim::CombatantSlot& s, uint8_t w) {
    CombatantState& st = s.state;
    // Read before the weapon field changes, since the ranged sync below needs both the old and the
    // new weapon.
    const uint8_t e0 = effective_weapon(st);
    cf::weapon(st) = w;
    clear_weapon_scratch(st);
    s.bow_runtime = martial::BowRuntimeState{};
    s.sling_runtime = martial::SlingRuntimeState{};
    s.conduit_runtime = martial::ConduitRuntimeState{};
    martial::sync_ranged_family_on_weapon_change(st, s.ranged_inventory, e0, w);
    cf::custom_loadout(st) = 1;
    // The hand counts as filled only when no sword-arm bone is missing. Otherwise the weapon is
    // recorded but the empty-handed flag stays.
    if ((st.missing_bones & kSwordArmBones) == 0) {
        cf::status_flags(st) &= static_cast<uint8_t>(~cf::kStatusEmptyHanded);
    }
    // Only the main weapon, its driver override and the custom flag reach the base build here;
    // callers that also move a sidearm or off-hand must write those to the base themselves.
    make_custom(s.base_build);
    cf::weapon(s.base_build) = w;
    sf::driver_override(s.base_build) = 255;
    s.build_modified = 1;
    s.wears_owned_gear = 1;
}

}  // namespace

// Carries out the request stored in pending_equip, at the end of a channel or directly at a vault.
// Conditions are tested again, because cells, bones and weapons may have changed during the wait;
// a failed test returns without putting the item on.
void ArenaSim::finish_equip_channel(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    if (s.equip_pending != 1) return;
    // Cleared before the work, so each early return below also ends the request and a second call
    // does nothing.
    s.equip_pending = 0;
    CombatantState& st = s.state;
    // Tells a finished channel from a direct call made in another phase. Only the former is queued
    // in completed_equips, and only for a player with an id who is not an AI.
    const bool ran_to_end = sf::phase(st) == sf::kPhaseEquipChannel;
    const EquipActionMsg m = s.pending_equip;
    auto push_completed = [&]() {
        if (ran_to_end && st.player_id != 0 && !sf::is_ai(st)) completed_equips.push_back({st.player_id, m});
    };
    switch (static_cast<EquipActionKind>(m.action)) {
        case EquipActionKind::SwapCarriedWeapons: {
            if (s.has_pre_merchant_build == 1) return;
            // A drawn sidearm needs the hands: carried shot falls ahead, also
            // when the belt turns out to be empty.
            drop_carried_ordnance(slot, combatant_world_dir(st, Vec3{-std::sin(st.yaw), 0.0f, -std::cos(st.yaw)}));
            if (cf::secondary_weapon(st) > 23) return;
            // These values are read before any write, since the swap overwrites both weapon
            // fields. With weapon 3 in hand and 7 on the belt, the hand ends with 7 and the belt
            // with 3. A disarmed hand or a bone club has nothing to stow, so the belt ends empty.
            const bool disarmed = (cf::status_flags(st) & cf::kStatusEmptyHanded) != 0;
            const uint8_t old = effective_weapon(st);
            const uint8_t side = cf::secondary_weapon(st);
            make_custom(st);
            cf::secondary_weapon(st) = (disarmed || old == kLooseBoneClub) ? kNoSidearm : old;
            swap_item_ids(s.worn_ids, kWornMainWeapon, kWornSidearm);
            // The swap has just moved the main hand's identity to the belt. With no weapon there,
            // it must not linger and attach itself to the next sidearm.
            if (cf::secondary_weapon(st) == kNoSidearm) s.worn_ids[kWornSidearm] = WornItemId{};
            take_weapon(s, side);
            // take_weapon saves only the main hand to the base build, so the belt is copied
            // separately.
            cf::secondary_weapon(s.base_build) = cf::secondary_weapon(st);
            emit(CombatEventKind::EquipDone, st.entity_id, 0, combatant_world_pos(st) + Vec3{0.0f, 1.1f, 0.0f},
                 side, 0.0f, {});
            push_completed();
            return;
        }
        case EquipActionKind::EquipFromSlot: {
            const uint8_t idx = eq::item_index(m);
            InventoryItem* cell = container_cell(s, idx);
            if (cell == nullptr) return;
            if (s.has_pre_merchant_build == 1) restore_slot_from_pre_merchant(slot);
            // A copy, because the cell is overwritten with the old piece before the new item's
            // identity is worn.
            const InventoryItem item = *cell;
            if (item.category == 3) {
                const uint8_t a = item.subtype % 5;
                // A piece goes on the slot it is made for, whatever the request
                // names: a helmet put on the legs would come back as greaves.
                const uint8_t as = static_cast<uint8_t>(armour_place_as_slot(item.targetBone) & 0x7Fu);
                // Taken before the new armour is applied; afterwards the slot would answer with
                // the new kind and the cell would receive a duplicate of it.
                const uint8_t old = effective_armor_slot(st, as);
                make_custom(st);
                apply_armor_slot_to_state(st, as, a);
                s.broken_armor_slots = static_cast<uint8_t>(s.broken_armor_slots & ~(1u << as));
                s.class_shift_aborted = 0;
                save_slot_base_build(slot);
                *cell = old != 0 ? armor_item(old, static_cast<uint8_t>(0x80u | as), kCountOneMarked,
                                              builtin_armor_item_def_id(old, as))
                                 : InventoryItem{};
                // The old identity has to leave the place before the new one is written over it.
                // The same order holds in the off-hand and weapon branches.
                take_item_id(s.worn_ids, worn_armour_place(as), *cell);
                wear_item_id(s.worn_ids, worn_armour_place(as), item);
                s.build_modified = 1;
                s.wears_owned_gear = 1;
                repose_slot(slot);
                push_completed();
                return;
            }
            if (item.category == 2) {
                // An off-hand never pushes a two-hander out here, as it does in
                // apply_vault_item_swap: the source cell has room for one returning piece only.
                if (weapon_is_two_handed(effective_weapon(st)) || (st.missing_bones & kShieldArmBones) != 0) return;
                const uint8_t o = item.subtype % 5;
                if (o == 2 && effective_weapon(st) == kWeaponBalearicBoneSling) return;
                const uint8_t old = effective_offhand(st);
                for (CombatantState* b : {&st, &s.base_build}) {
                    make_custom(*b);
                    b->offhand = o;
                }
                s.build_modified = 1;
                s.wears_owned_gear = 1;
                *cell = old != 0 ? offhand_item(old, kCountOneMarked, false) : InventoryItem{};
                take_item_id(s.worn_ids, kWornOffhand, *cell);
                wear_item_id(s.worn_ids, kWornOffhand, item);
                repose_slot(slot);
                push_completed();
                return;
            }
            if (item.category == 1) {
                const uint8_t w = item.subtype % 24;
                const bool disarmed = (cf::status_flags(st) & cf::kStatusEmptyHanded) != 0;
                const uint8_t old = effective_weapon(st);
                const bool puts_back = !disarmed && old != kLooseBoneClub;
                // Read before take_weapon, because a two-hander hides the off-hand from
                // effective_offhand, and the displaced piece would then look like none.
                const uint8_t held_off = effective_offhand(st);
                const bool displaces = needs_both_hands(w, held_off) && held_off != 0;
                InventoryItem* free_cell = nullptr;
                // The last point at which the swap can be refused. With a sword and shield worn
                // and a two-hander in cell 3, the sword goes to cell 3 and the shield needs
                // another empty cell; without one nothing changes. If no old weapon returns, the
                // shield takes cell 3 itself.
                if (puts_back && displaces) {
                    free_cell = free_cell_for_offhand(s, idx);
                    if (free_cell == nullptr) return;
                }
                make_custom(st);
                take_weapon(s, w);
                make_custom(s.base_build);
                if (displaces) {
                    st.offhand = 0;
                    s.base_build.offhand = 0;
                }
                InventoryItem off = offhand_item(held_off, kCountOneMarked, false);
                if (displaces) take_item_id(s.worn_ids, kWornOffhand, off);
                if (free_cell != nullptr) *free_cell = off;
                if (puts_back) {
                    *cell = weapon_item(old, kCountOneMarked);
                    take_item_id(s.worn_ids, kWornMainWeapon, *cell);
                } else {
                    *cell = (displaces && free_cell == nullptr) ? off : InventoryItem{};
                }
                wear_item_id(s.worn_ids, kWornMainWeapon, item);
                repose_slot(slot);
                push_completed();
            }
            return;
        }
        case EquipActionKind::ApplyLoadoutPreset: {
            const uint8_t v = eq::value(m);
            if (v > 4) return;
            // Carried shot is dropped ahead in world directions, before the preset replaces the
            // gear.
            drop_carried_ordnance(slot, combatant_world_dir(st, Vec3{-std::sin(st.yaw), 0.0f, -std::cos(st.yaw)}));
            if (s.has_pre_merchant_build == 1) restore_slot_from_pre_merchant(slot);
            martial::seed_ranged_family_from_state(st, s.ranged_inventory, false);
            uint8_t condition[kBoneSlotCount];
            // Unlike apply_class_preset_at_once, this route does not end in finish_fresh_rig.
            // Changing class in the field is therefore no way to get health, stamina or bones
            // refilled by it.
            std::memcpy(condition, st.armor_condition, sizeof condition);
            apply_preset_to_state(st, v, true);
            std::memcpy(st.armor_condition, condition, sizeof condition);  // conditions untouched
            sf::in_ward_sigil(st) = 0;
            // A preset holds no bow: the quiver shows the arrows picked up loose.
            st.ranged_quiver_count = std::min<uint8_t>(s.ranged_inventory.loose_arrows, martial::kQuiverCap);
            st.ranged_spare_bundles = 0;
            st.ranged_ammo_kind = 0;
            st.sling_plane = 0;
            if ((st.missing_bones & kSwordArmBones) == 0) {
                cf::status_flags(st) &= static_cast<uint8_t>(~cf::kStatusEmptyHanded);
            }
            s.build_modified = 1;
            s.wears_owned_gear = 0;
            save_slot_base_build(slot);
            repose_slot(slot);
            push_completed();
            return;
        }
        default: return;
    }
}

// Wears the vault item v and hands the old piece back through v, which ends up empty if there was
// none. A swap that pushes out a second piece puts it in displaced, so the caller must store both.
// On false v still holds the item it came with, since it is overwritten only at the very end.
bool ArenaSim::apply_vault_item_swap(uint64_t player_id, InventoryItem& v, EquipSlotTarget target, uint8_t /*place*/,
                                     std::vector<InventoryItem>& displaced) {
    displaced.clear();
    const int i = slot_of_player(player_id);
    if (v.category == 0 || i < 0 || i >= kCombatantSlotCount) return false;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    if (sf::phase(st) != sf::kPhaseIdle) return false;
    // Comes before the old pieces are read, so that trial gear is not handed to the vault as the
    // player's own.
    if (s.has_pre_merchant_build == 1) restore_slot_from_pre_merchant(i);
    InventoryItem back{};
    switch (v.category) {
        case 3: {
            const uint8_t a = v.subtype % 5;
            if (a == 0) return false;
            // The slot the piece is made for (see finish_equip_channel).
            const uint8_t where = armour_place_as_slot(v.targetBone);
            make_custom(st);
            const uint8_t as = static_cast<uint8_t>(where & 0x7Fu);
            const uint8_t old = effective_armor_slot(st, as);
            apply_armor_slot_to_state(st, as, a);
            s.broken_armor_slots = static_cast<uint8_t>(s.broken_armor_slots & ~(1u << as));
            // Plain count 1, without the top-bit mark that pieces returned to the pack carry.
            if (old != 0) back = armor_item(old, where, 1, builtin_armor_item_def_id(old, as));
            take_item_id(s.worn_ids, worn_armour_place(as), back);
            wear_item_id(s.worn_ids, worn_armour_place(as), v);
            s.class_shift_aborted = 0;
            break;
        }
        case 2: {
            const uint8_t o = v.subtype % 5;
            // An empty kind, a missing shield-arm bone, or kind 2 under the sling refuses before
            // anything is written.
            if (o == 0 || (st.missing_bones & kShieldArmBones) != 0 ||
                (o == 2 && effective_weapon(st) == kWeaponBalearicBoneSling)) {
                return false;
            }
            make_custom(st);
            // The field, not the effective off-hand: a shield kept under a
            // two-hander is still the player's and comes back to the vault.
            const uint8_t old = st.offhand % 5;
            const uint8_t held = effective_weapon(st);
            if (weapon_is_two_handed(held)) {
                const bool disarmed = (cf::status_flags(st) & cf::kStatusEmptyHanded) != 0;
                // Weapon 0 is only a placeholder in the field; the empty-handed flag set below is
                // what keeps the hand bare. disarmed is read first, because that same flag decides
                // whether there was a weapon to return.
                cf::weapon(st) = 0;
                sf::driver_override(st) = 255;
                s.bow_runtime = martial::BowRuntimeState{};
                s.sling_runtime = martial::SlingRuntimeState{};
                martial::sync_ranged_family_on_weapon_change(st, s.ranged_inventory, held, 0);
                // The two-hander goes to the vault and the hand stays empty:
                // an Arming Sword out of nowhere could be banked again and again.
                if (!disarmed && held != kLooseBoneClub) {
                    displaced.push_back(weapon_item(held, 1));
                    take_item_id(s.worn_ids, kWornMainWeapon, displaced.back());
                }
                cf::status_flags(st) |= cf::kStatusEmptyHanded;
            }
            st.offhand = o;
            if (old != 0) back = offhand_item(old, 1, false);
            take_item_id(s.worn_ids, kWornOffhand, back);
            wear_item_id(s.worn_ids, kWornOffhand, v);
            break;
        }
        case 1: {
            const uint8_t w = v.subtype % 24;
            // Target 3 is the belt, which takes no two-hander. Any other target puts the weapon in
            // the main hand.
            if (target == 3 && weapon_is_two_handed(w)) return false;
            make_custom(st);
            if (target == 3) {
                const uint8_t old = cf::secondary_weapon(st);
                cf::secondary_weapon(st) = w;
                if (old <= 23) back = weapon_item(old, 1);
                take_item_id(s.worn_ids, kWornSidearm, back);
                wear_item_id(s.worn_ids, kWornSidearm, v);
                // Leaves the switch, so a sidearm change touches neither the main hand nor its
                // ammunition and runtime state.
                break;
            }
            const bool disarmed = (cf::status_flags(st) & cf::kStatusEmptyHanded) != 0;
            const uint8_t old = effective_weapon(st);
            // Both old pieces are noted before the weapon field is written, since the effective
            // off-hand depends on the weapon held.
            const uint8_t held_off = effective_offhand(st);
            cf::weapon(st) = w;
            clear_weapon_scratch(st);
            s.bow_runtime = martial::BowRuntimeState{};
            s.sling_runtime = martial::SlingRuntimeState{};
            s.conduit_runtime = martial::ConduitRuntimeState{};
            martial::sync_ranged_family_on_weapon_change(st, s.ranged_inventory, old, w);
            if ((st.missing_bones & kSwordArmBones) == 0) {
                cf::status_flags(st) &= static_cast<uint8_t>(~cf::kStatusEmptyHanded);
            }
            // The off-hand goes out through displaced because back is reserved for the old weapon:
            // a sword and shield traded for a two-hander return the shield in displaced and the
            // sword in v.
            if (needs_both_hands(w, held_off) && held_off != 0) {
                st.offhand = 0;
                displaced.push_back(offhand_item(held_off, 1, false));
                take_item_id(s.worn_ids, kWornOffhand, displaced.back());
            }
            if (!disarmed && old != kLooseBoneClub) back = weapon_item(old, 1);
            take_item_id(s.worn_ids, kWornMainWeapon, back);
            wear_item_id(s.worn_ids, kWornMainWeapon, v);
            break;
        }
        default: return false;
    }
    save_slot_base_build(i);
    s.build_modified = 1;
    s.wears_owned_gear = 1;
    repose_slot(i);
    v = back;
    return true;
}

// Takes one piece off into out, which is emptied first and so holds no item on an early refusal.
// Target 3 is the sidearm, 1 the off-hand and 2 armour; other targets, the main hand among them,
// are refused. In each branch the item is built and given its identity before the field is
// cleared, as it is made from the worn value.
bool ArenaSim::unequip_slot_to_vault(uint64_t player_id, EquipSlotTarget target, uint8_t place, InventoryItem& out) {
    out = InventoryItem{};
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return false;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    if (sf::phase(st) != sf::kPhaseIdle) return false;
    if (s.has_pre_merchant_build == 1) {
        if (cf::custom_loadout(s.pre_merchant_build) == 0) return false;
        restore_slot_from_pre_merchant(i);
    }
    if (target == 3) {
        const uint8_t side = cf::secondary_weapon(st);
        if (side > 23) return false;
        out = weapon_item(side, 1);
        take_item_id(s.worn_ids, kWornSidearm, out);
        make_custom(st);
        cf::secondary_weapon(st) = kNoSidearm;
    } else if (target == 1) {
        const uint8_t o = effective_offhand(st);
        if (o == 0) return false;
        out = offhand_item(o, 1, false);
        take_item_id(s.worn_ids, kWornOffhand, out);
        make_custom(st);
        st.offhand = 0;
    } else if (target == 2 && ((place & 0x80u) != 0 || place <= 11)) {
        const uint8_t as = static_cast<uint8_t>(armour_place_as_slot(place) & 0x7Fu);
        const uint8_t kind = effective_armor_slot(st, as);
        if (kind == 0) return false;
        out = armor_item(kind, static_cast<uint8_t>(0x80u | as), 1, builtin_armor_item_def_id(kind, as));
        take_item_id(s.worn_ids, worn_armour_place(as), out);
        make_custom(st);
        apply_armor_slot_to_state(st, as, 0);
    } else {
        return false;
    }
    save_slot_base_build(i);
    s.build_modified = 1;
    repose_slot(i);
    return true;
}

// Written to the base build as well as the live state, so the two never disagree about the bind.
// An unknown player is ignored.
void ArenaSim::set_player_hearth_bind(uint64_t player_id, HearthBindKind kind) {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    lf::hearth_bind(s.state) = static_cast<uint8_t>(kind);
    lf::hearth_bind(s.base_build) = static_cast<uint8_t>(kind);
}

void ArenaSim::set_player_vanity(uint64_t player_id, const VanityLoadout& v) {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    for (CombatantState* b : {&s.state, &s.base_build}) {
        // Ids outside the known range become 0 instead of being refused: crown 4 stays, crown 5
        // turns into 0. The bling mask keeps its low 15 bits and the helm switch only bit 0.
        lf::crown_wire_id(*b) = v.crownWireId < 5 ? v.crownWireId : 0;
        lf::mantle_wire_id(*b) = v.mantleWireId < 2 ? v.mantleWireId : 0;
        lf::bling_mask(*b) = v.blingMask & 0x7FFFu;
        lf::hide_helm_when_safe(*b) = v.hideHelmWhenSafe & 1u;
    }
}

// Looks up by entity id rather than player id, so it can reach any active combatant. The first
// match ends the search; no match does nothing.
void ArenaSim::trigger_jaw_clack(uint64_t entity_id, float seconds) {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || s.state.entity_id != entity_id) continue;
        const float t = clampf(seconds, 0.25f, 8.0f);
        s.jaw_clack_s = t;
        // The state carries the time in twelfths of a second, rounded up so that a short clack
        // never becomes 0. A request of 0.1 s is raised to 0.25 s and gives 3; the longest, 8 s,
        // gives 96, well within a byte.
        sf::jaw_clack_u8(s.state) = static_cast<uint8_t>(std::clamp(std::ceil(12.0f * t), 1.0f, 255.0f));
        return;
    }
}

}  // namespace tw
