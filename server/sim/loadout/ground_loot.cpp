// Picking up one loose prop near a combatant: ordnance into the hands, a
// branded skull filed, a weapon straight into empty hands, a free off-hand
// put on, anything else stored in the intake or the backpack.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "shared/items/item_identity.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/weapons.h"

namespace tw {

namespace {

// Both reaches are kept squared so that near can compare them with length_sq and take no root. The
// test is strict, so a prop at exactly 2.6 m stays out of reach.
constexpr float kReachFirst2 = 6.7599993f;   // (2.6 m)^2, ordnance and skulls
constexpr float kReachSecond2 = 6.5024996f;  // (2.55 m)^2, everything else
constexpr PropKind kPropOrdnance = 40;
constexpr PropKind kPropBrandedSkull = 19;
constexpr PropKind kPropReagentPouchGroundLoot = 27;
constexpr const char* kOrdnanceNames[4] = {"None", "Iron Cannonball", "Chain-Shot", "Pitch Fire-Pot"};

// The three kind tests share no number, so a prop falls into one branch of the second pass
// whatever order the branches stand in.
bool is_weapon_prop(PropKind k) {
    return k == 4 || k == 5 || k == 6 || (k >= 10 && k <= 13) || (k >= 21 && k <= 26) || (k >= 28 && k <= 30) ||
           (k >= 32 && k <= 36) || k == 38 || k == 39;
}
bool is_offhand_prop(PropKind k) { return k == 3 || k == 14 || k == 15; }
bool is_armor_prop(PropKind k) { return k == 8 || k == 9 || k == 16; }

// Builds the bag or worn form of a prop. The definition id and seed come from the prop itself, so
// the item keeps its identity once the prop is removed. Categories used here are 1 weapon, 2
// off-hand, 3 armour and 4 reagent.
InventoryItem prop_item(uint8_t category, uint8_t subtype, uint8_t bone, uint8_t count, const ArenaSim::LooseProp& p) {
    InventoryItem it;
    it.category = category;
    it.subtype = subtype;
    it.targetBone = bone;
    it.count = count;
    it.itemDefId = p.item_def_id;
    it.itemSeed = p.item_seed;
    return it;
}

// Category 0 marks a free cell. Returns null when the cells are full, which callers must test
// before writing.
InventoryItem* first_empty(InventoryItem* cells, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (cells[i].category == 0) return &cells[i];
    }
    return nullptr;
}

}  // namespace

namespace {

// Intake first, then the backpack; a weapon also lands in the first free
// hotbar cell. Full bags refuse, so the prop (and its definition and
// seed) stays on the ground.
bool store_picked_item(ArenaSim& sim, int slot, bool player, InventoryItem it, bool also_to_hotbar) {
    ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(slot)];
    // Combatants that are not players store nothing, so they can gain only what goes straight into
    // the hands.
    if (!player) return false;
    // The id is resolved before the first copy, so the bag cell and the hotbar cell carry the same
    // one.
    it.itemDefId = resolve_intrinsic_item_def_id(it);
    InventoryItem* cell = first_empty(s.intake.data(), s.intake.size());
    if (cell == nullptr) cell = first_empty(s.backpack.data(), s.backpack.size());
    if (cell == nullptr) return false;
    *cell = it;
    // The bag already holds the item here, so a hotbar without a free cell does not turn the
    // pickup into a failure.
    if (also_to_hotbar && it.category == 1) {
        // The default hotbar is set up first when bit 0 is clear, so the free cell is looked for
        // after that call and not before it.
        if ((s.hotbar_ready & 1u) == 0) sim.init_default_hotbar(slot);
        if (InventoryItem* h = first_empty(s.hotbar.data(), s.hotbar.size())) {
            *h = it;
            s.hotbar_custom = 1;
        }
    }
    return true;
}

}  // namespace

// Takes at most one prop per call and returns true when it did. took_weapon is cleared before the
// slot check, so an early return leaves it false; it turns true only when a weapon goes into the
// hands, not when one is bagged.
bool ArenaSim::try_pickup_ground_loot_for_slot(int slot, bool* took_weapon) {
    if (took_weapon != nullptr) *took_weapon = false;
    if (slot < 0 || slot >= kCombatantSlotCount) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const bool player = !sf::is_ai(st) && st.player_id != 0;
    const Vec3 P = combatant_world_pos(st);
    auto near = [&](const LooseProp& p, float reach2) {
        // A prop without a valid body counts as out of reach, and its position is not asked for.
        if (!phys::body_is_valid(p.body)) return false;
        const Vec3 d = phys::body_get_position(p.body) - P;
        return length_sq(d) < reach2;
    };

    // First pass: ordnance and branded skulls.
    for (size_t k = 0; k < loose_props.size(); ++k) {
        const LooseProp& p = loose_props[k];
        // Carrying ordnance already leaves the prop where it is: the second pass does not accept
        // this kind either.
        if (p.net.kind == kPropOrdnance && cf::carried_ordnance(st) == 0 && near(p, kReachFirst2)) {
            // Brings the kind into 1 to 3, which also keeps the kOrdnanceNames index in range: 0
            // becomes 1, 2 stays 2 and 7 becomes 3.
            const uint8_t kind = p.ordnance_kind == 0 ? 1 : std::min<uint8_t>(p.ordnance_kind, 3);
            cf::carried_ordnance(st) = kind;
            remove_prop_at(k);
            emit(CombatEventKind::EquipDone, st.entity_id, 0, P, kind, 1.0f, kOrdnanceNames[kind]);
            return true;
        }
        if (p.net.kind == kPropBrandedSkull && p.brand_player_id != 0 && player && near(p, kReachFirst2)) {
            // The claim itself lives in held_skulls under the player's id. The item written below
            // is its token: category 4, subtype 2 is the pair drop_reagent_item_prop looks for
            // when it moves the claim back onto a prop. With both bags full the claim is still
            // filed.
            held_skulls.emplace_back(st.player_id, HeldBrandedSkull{p.brand_player_id, branded_skull_value(p.brand_value)});
            InventoryItem skull;
            skull.category = 4;
            skull.subtype = 2;
            skull.count = 1;
            skull.itemDefId = 0xF02F;
            InventoryItem* cell = first_empty(s.intake.data(), s.intake.size());
            if (cell == nullptr) cell = first_empty(s.backpack.data(), s.backpack.size());
            if (cell != nullptr) *cell = skull;
            remove_prop_at(k);
            return true;
        }
    }

    // Second pass: the first near prop that can be taken.
    const bool disarmed = (cf::status_flags(st) & cf::kStatusEmptyHanded) != 0;
    // False while disarmed, so a combatant with empty hands drops no club when taking up a weapon.
    const bool holds_club = !disarmed && effective_weapon(st) == kLooseBoneClub;
    for (size_t k = 0; k < loose_props.size(); ++k) {
        // A copy, not a reference: remove_prop_at and spawn_prop change loose_props, and the
        // fields of p are still read after both.
        const LooseProp p = loose_props[k];
        const PropKind kind = p.net.kind;
        if (!(is_weapon_prop(kind) || is_offhand_prop(kind) || is_armor_prop(kind) ||
              (kind == kPropReagentPouchGroundLoot && p.ordnance_count != 0))) {
            continue;
        }
        if (!near(p, kReachSecond2)) continue;
        if (is_weapon_prop(kind)) {
            const uint8_t w = static_cast<uint8_t>(p.weapon % 24);
            if (disarmed || holds_club) {
                // The old weapon is read before the field is overwritten, because the ranged sync
                // at the end needs both the old and the new one.
                const uint8_t e = effective_weapon(st);
                // Thrown ahead in the world: aboard, the yaw is the deck's own.
                const Vec3 ahead = combatant_world_dir(st, Vec3{-std::sin(st.yaw), 0.0f, -std::cos(st.yaw)});
                remove_prop_at(k);
                if (holds_club) {
                    // Bits 3 and 4 of club_hits_left tell which bone the club was. For 18, 18 >> 3
                    // is 2, giving kind 0 and bone 11; for 26 it is 3, giving kind 1 and bone 10.
                    // This must run before the field is zeroed below, and the spawn must read
                    // st.loadout before the new weapon replaces it.
                    const uint8_t bits = static_cast<uint8_t>(sf::club_hits_left(st) >> 3 & 3u);
                    const PropKind club_kind = bits == 3 ? 1 : 0;
                    const uint8_t bone = bits == 1 ? 6 : (bits == 2 ? 11 : 10);
                    const Vec3 half = club_kind == 1 ? Vec3{0.15f, 0.15f, 0.15f} : Vec3{0.08f, 0.22f, 0.08f};
                    spawn_prop(club_kind, Transform{P + Vec3{0.0f, 0.85f, 0.0f}, Quat{0.0f, 0.0f, 0.0f, 1.0f}}, half,
                               Vec3{1.6f * ahead.x, 1.2f, 1.6f * ahead.z}, Vec3{2.0f, 3.0f, -2.0f},
                               st.loadout, 0, 0, bone, 2, 0, 0);
                }
                cf::weapon(st) = w;
                wear_item_id(s.worn_ids, kWornMainWeapon, prop_item(1, w, 0, 1, p));
                st.loadout = p.loadout < 5 ? p.loadout : 1;
                sf::driver_override(st) = 255;
                sf::club_hits_left(st) = 0;
                // Clears bits 0, 1, 3 and 8 of the stance and keeps the rest, so those stances do
                // not pass to the new weapon.
                cf::stance_flags(st) &= 0xFEF4;
                cf::custom_loadout(st) = 1;
                cf::status_flags(st) &= static_cast<uint8_t>(~cf::kStatusEmptyHanded);
                // Weapon 15 is not held together with off-hand 2; the off-hand branch below
                // refuses the same pair. The shield goes to the bags, or is thrown down when it
                // cannot be stored and has_pre_merchant_build is 0.
                if (w == 15 && st.offhand == 2) {
                    InventoryItem shield;
                    shield.category = 2;
                    shield.subtype = 2;
                    shield.count = 1;
                    shield.itemDefId = 0xF00B;
                    take_item_id(s.worn_ids, kWornOffhand, shield);
                    if (!store_picked_item(*this, slot, player, shield, false) && s.has_pre_merchant_build == 0) {
                        spawn_prop(3, Transform{P + Vec3{0.0f, 1.0f, 0.0f}, Quat{0.0f, 0.0f, 0.0f, 1.0f}},
                                   Vec3{0.26f, 0.44f, 0.06f},
                                   Vec3{2.0f * ahead.x, 1.4f, 2.0f * ahead.z},
                                   Vec3{-2.0f, 3.0f, 1.5f}, st.loadout, w, 2, kNoBone, 0, shield.itemDefId,
                                   shield.itemSeed);
                    }
                    st.offhand = 0;
                }
                // Bow and sling progress belongs to the weapon just given up, so it is reset
                // before the ranged counts are synced.
                s.bow_runtime = martial::BowRuntimeState{};
                s.sling_runtime = martial::SlingRuntimeState{};
                martial::sync_ranged_family_on_weapon_change(st, s.ranged_inventory, e, w);
                if (took_weapon != nullptr) *took_weapon = true;
                return true;
            }
            // With a real weapon in hand the prop is bagged. If that is refused the scan goes on,
            // so a later prop in reach can still be taken.
            if (store_picked_item(*this, slot, player, prop_item(1, w, 0, 1, p), true)) {
                remove_prop_at(k);
                emit(CombatEventKind::EquipDone, st.entity_id, 0, P + Vec3{0.0f, 1.05f, 0.0f}, w, 1.0f,
                     weapon_row(w).name);
                return true;
            }
            continue;
        }
        if (is_offhand_prop(kind)) {
            const uint8_t o = static_cast<uint8_t>(p.offhand % 5);
            const uint8_t e = effective_weapon(st);
            // An off-hand goes on only with the shield arm's bones present, a one-handed weapon,
            // no off-hand in effect and not as the 15 and 2 pair. Otherwise it is offered to the
            // bags.
            if ((st.missing_bones & kShieldArmBones) == 0 && !weapon_is_two_handed(e) && !(e == 15 && o == 2) &&
                effective_offhand(st) == 0) {
                if (cf::custom_loadout(st) == 0) cf::weapon(st) = e;  // the held weapon stays the held weapon
                st.offhand = o;
                wear_item_id(s.worn_ids, kWornOffhand, prop_item(2, o, 0, 1, p));
                cf::custom_loadout(st) = 1;
                remove_prop_at(k);
                return true;
            }
            if (store_picked_item(*this, slot, player, prop_item(2, o, 0, 1, p), false)) {
                remove_prop_at(k);
                return true;
            }
            continue;
        }
        if (is_armor_prop(kind)) {
            // Kind 16 is armour 1 whatever the prop says; for the others 0 reads as 2 and 7 as 7 %
            // 5 = 2. A bone of 12 or more falls back to 2 for kind 8 and to 1 otherwise, in step
            // with the kinds drop_item_as_prop picks.
            const uint8_t a = kind == 16 ? 1 : (p.armor_kind == 0 ? 2 : static_cast<uint8_t>(p.armor_kind % 5));
            const uint8_t bone = p.bone < 12 ? p.bone : (kind == 8 ? 2 : 1);
            if (store_picked_item(*this, slot, player, prop_item(3, a, bone, 1, p), false)) {
                remove_prop_at(k);
                return true;
            }
            continue;
        }
        // The low seven bits are the count, with a floor of one. 0x85 gives 5, while 0x80 passes
        // the nonzero filter above, masks to 0 and so gives 1.
        const uint8_t count = static_cast<uint8_t>(std::max(1, p.ordnance_count & 0x7F));
        if (store_picked_item(*this, slot, player, prop_item(4, p.ordnance_kind, 0, count, p), false)) {
            remove_prop_at(k);
            return true;
        }
    }
    return false;
}

}  // namespace tw
