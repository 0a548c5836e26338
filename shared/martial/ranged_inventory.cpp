/*
 * Swaps a combatant's live ammunition fields with the saved bow and sling records when the weapon
 * in hand changes. A change stores the outgoing family first, clears the whirl and charge, then
 * loads the incoming family or its starting stock. Collected arrows go to the live fields with a
 * bow in hand, to the saved bow with a sling, and otherwise to loose_arrows, which the next bow
 * takes in.
 */
#include "shared/martial/ranged_inventory.h"

#include <algorithm>

#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::martial {
namespace {

bool is_bow(WeaponKind w) { return w == 13 || w == 14; }
bool is_sling(WeaponKind w) { return w == 15; }

// A weapon that is neither bow nor sling leaves the record untouched. Counts are clamped and kinds
// reduced here, so out-of-range state never reaches the record.
void save_family(const CombatantState& s, RangedFamilyInventory& inv, WeaponKind w) {
    if (is_bow(w)) {
        inv.bow_valid = 1;
        inv.bow_quiver = std::min<uint8_t>(s.ranged_quiver_count, kQuiverCap);
        // Bit 7 is not part of a bow's count, so 0x85 is saved as 5. The sling branch copies the
        // whole byte because there bit 7 has its own meaning.
        inv.bow_spare = std::min<uint8_t>(s.ranged_spare_bundles & 0x7F, kBowSpareCap);
        inv.bow_ammo_kind = s.ranged_ammo_kind % 3;
    } else if (is_sling(w)) {
        inv.sling_valid = 1;
        inv.sling_pouch = std::min<uint8_t>(s.ranged_quiver_count, kSlingPouchCap);
        inv.sling_spare = s.ranged_spare_bundles;
        inv.sling_ammo_kind = s.ranged_ammo_kind & 3u;
        inv.sling_plane = s.sling_plane % 3;
    }
}

void give_default_bow(RangedFamilyInventory& inv) {
    inv.bow_valid = 1;
    inv.bow_quiver = kQuiverCap;
    inv.bow_spare = 16;
    inv.bow_ammo_kind = 0;
}

// Puts n arrows into the saved bow family: the quiver first, the rest spare.
void stow_arrows(RangedFamilyInventory& inv, int n) {
    // With 10 in the quiver and n = 20, 6 fill the quiver and 14 go spare. Arrows beyond 120 spare
    // are dropped.
    const int room = inv.bow_quiver >= kQuiverCap ? 0 : kQuiverCap - inv.bow_quiver;
    const int add = std::min(room, n);
    inv.bow_quiver = static_cast<uint8_t>(inv.bow_quiver + add);
    inv.bow_spare = static_cast<uint8_t>(std::min(inv.bow_spare + (n - add), static_cast<int>(kBowSpareCap)));
}

}  // namespace

void seed_ranged_family_from_state(const CombatantState& s, RangedFamilyInventory& inv, bool reset) {
    // Without a reset, the family not in hand keeps what was saved earlier.
    if (reset) inv = RangedFamilyInventory{};
    if (s.custom_class != 0) save_family(s, inv, s.main_weapon);
}

void sync_ranged_family_on_weapon_change(CombatantState& s, RangedFamilyInventory& inv, WeaponKind from,
                                         WeaponKind to) {
    // Must come before the live fields are overwritten below, or the outgoing weapon's ammunition
    // is lost.
    if (from != kNoWeapon) save_family(s, inv, from);
    s.ranged_state_flags &= 0x80;
    cf::sling_whirl(s) = 0;
    cf::driver_charge(s) = 0;
    if (is_bow(to)) {
        if (inv.bow_valid == 0) give_default_bow(inv);
        // Loose arrows are zeroed as they are stowed so they count once. A first bow with 20 loose
        // arrows starts with 16 in the quiver and 36 spare.
        const int loose = inv.loose_arrows;
        inv.loose_arrows = 0;
        stow_arrows(inv, loose);
        s.ranged_quiver_count = inv.bow_quiver;
        s.ranged_spare_bundles = static_cast<uint8_t>(inv.bow_spare & 0x7F);
        s.ranged_ammo_kind = inv.bow_ammo_kind;
    } else if (is_sling(to)) {
        if (inv.sling_valid != 0) {
            s.ranged_quiver_count = inv.sling_pouch;
            s.ranged_spare_bundles = inv.sling_spare;
            s.ranged_ammo_kind = inv.sling_ammo_kind;
            s.sling_plane = inv.sling_plane;
            // Returning here keeps the restored plane from being cleared by the last line.
            return;
        }
        inv.sling_valid = 1;
        inv.sling_pouch = kSlingPouchCap;
        inv.sling_spare = 3;
        inv.sling_ammo_kind = 0;
        inv.sling_plane = 0;
        s.ranged_quiver_count = kSlingPouchCap;
        s.ranged_spare_bundles = 3;
        s.ranged_ammo_kind = 0;
    } else {
        // Shows at most 16 of the loose arrows; the record keeps the full number.
        s.ranged_quiver_count = std::min<uint8_t>(inv.loose_arrows, kQuiverCap);
        s.ranged_spare_bundles = 0;
        s.ranged_ammo_kind = 0;
    }
    s.sling_plane = 0;
}

void claim_quiver_bundle_arrows(CombatantState& s, RangedFamilyInventory& inv, uint8_t count) {
    // A count of 0 still gives one arrow. The cap of 136 equals a full quiver plus full spares.
    const int n = count == 0 ? 1 : std::min<int>(count, kLooseArrowCap);
    if (s.custom_class != 0 && is_bow(s.main_weapon)) {
        const int room = s.ranged_quiver_count > kQuiverCap ? 0 : kQuiverCap - s.ranged_quiver_count;
        const int add = std::min(room, n);
        s.ranged_quiver_count = static_cast<uint8_t>(s.ranged_quiver_count + add);
        const int spare = std::min((s.ranged_spare_bundles & 0x7F) + (n - add), static_cast<int>(kBowSpareCap));
        // Bit 7 of the live byte survives the addition, and the save that follows masks it out of
        // the record.
        s.ranged_spare_bundles = static_cast<uint8_t>((s.ranged_spare_bundles & 0x80) | spare);
        save_family(s, inv, s.main_weapon);
    } else if (s.custom_class != 0 && is_sling(s.main_weapon)) {
        // The starting stock must be given before stowing: while bow_valid is 0, the next switch
        // to a bow would overwrite the added arrows with the default.
        if (inv.bow_valid == 0) give_default_bow(inv);
        stow_arrows(inv, n);
    } else {
        const int total = std::min(inv.loose_arrows + n, static_cast<int>(kLooseArrowCap));
        // 10 loose arrows plus 10 more show as 16 but are recorded as 20.
        s.ranged_quiver_count = static_cast<uint8_t>(std::min(inv.loose_arrows + n, static_cast<int>(kQuiverCap)));
        inv.loose_arrows = static_cast<uint8_t>(total);
    }
}

}  // namespace tw::martial
