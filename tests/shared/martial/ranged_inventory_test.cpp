/*
 * Checks how ammunition is carried through weapon changes. The combatant state holds the counts
 * for the weapon in hand, while the inventory keeps the saved bow and sling families and the
 * arrows picked up before there is a bow. A change saves the family being left and loads the one
 * being taken up, so the state must still hold the old weapon's counts when the sync runs.
 */
#include "shared/martial/ranged_inventory.h"

#include <gtest/gtest.h>

#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::martial {
namespace {

// A custom build is required: a preset one seeds nothing, as the last test shows.
CombatantState holding(WeaponKind w) {
    CombatantState s;
    s.custom_class = 1;
    s.main_weapon = w;
    return s;
}

// Syncs first and swaps main_weapon afterwards, since the old weapon is still needed as the one
// being left.
void change(CombatantState& s, RangedFamilyInventory& inv, WeaponKind to) {
    sync_ranged_family_on_weapon_change(s, inv, s.main_weapon, to);
    s.main_weapon = to;
}

}  // namespace

TEST(RangedInventory, BowSlingBowKeepsEachFamily) {
    CombatantState s = holding(kWeaponHeavyYewWarbow);
    RangedFamilyInventory inv;
    s.ranged_quiver_count = 7;
    // Bit 7 is not part of the count: the bow comes back with 33.
    s.ranged_spare_bundles = 0x80 | 33;
    s.ranged_ammo_kind = 1;
    seed_ranged_family_from_state(s, inv, true);
    change(s, inv, kWeaponBalearicBoneSling);
    // A sling with nothing saved starts with 24 stones and 3 spares.
    EXPECT_EQ(s.ranged_quiver_count, 24);
    EXPECT_EQ(s.ranged_spare_bundles, 3);
    EXPECT_EQ(s.ranged_ammo_kind, 0);
    s.ranged_quiver_count = 20;
    s.sling_plane = 2;
    change(s, inv, kWeaponSkirmishShortbow);
    EXPECT_EQ(s.ranged_quiver_count, 7);
    EXPECT_EQ(s.ranged_spare_bundles, 33);
    EXPECT_EQ(s.ranged_ammo_kind, 1);
    EXPECT_EQ(s.sling_plane, 0);
    change(s, inv, kWeaponBalearicBoneSling);
    EXPECT_EQ(s.ranged_quiver_count, 20);
    EXPECT_EQ(s.sling_plane, 2);  // a saved sling keeps its plane
}

TEST(RangedInventory, ClaimingArrows) {
    struct Case { const char* name; uint8_t quiver; uint8_t spare; uint8_t count; uint8_t want_quiver; uint8_t want_spare; };
    // The quiver fills to 16 and the spares to 120, with bit 7 kept apart: 100 + 30 is cut to 120.
    // In the third row 6 of the 8 fill the quiver and 2 join the spares.
    for (const Case& c : std::initializer_list<Case>{
             {"full quiver, 100 spares, 30 arrows: 10 lost", 16, 0x80 | 100, 30, 16, 0x80 | 120},
             {"zero counts as one", 3, 0, 0, 4, 0},
             {"quiver fills first", 10, 5, 8, 16, 7},
             {"an overfull quiver takes none", 20, 5, 2, 20, 7},
         }) {
        CombatantState s = holding(kWeaponHeavyYewWarbow);
        s.ranged_quiver_count = c.quiver;
        s.ranged_spare_bundles = c.spare;
        RangedFamilyInventory inv;
        claim_quiver_bundle_arrows(s, inv, c.count);
        EXPECT_EQ(s.ranged_quiver_count, c.want_quiver) << c.name;
        EXPECT_EQ(s.ranged_spare_bundles, c.want_spare) << c.name;
        EXPECT_EQ(inv.bow_valid, 1) << c.name;
    }
}

TEST(RangedInventory, LooseArrowsJoinTheFirstBow) {
    CombatantState s = holding(kWeaponArmingSword);
    RangedFamilyInventory inv;
    claim_quiver_bundle_arrows(s, inv, 20);
    EXPECT_EQ(s.ranged_quiver_count, 16);
    EXPECT_EQ(inv.loose_arrows, 20);
    claim_quiver_bundle_arrows(s, inv, 200);
    // 20 + 200 is capped at 136, a full bow's 16 + 120.
    EXPECT_EQ(inv.loose_arrows, 136);
    inv.loose_arrows = 20;
    change(s, inv, kWeaponHeavyYewWarbow);
    EXPECT_EQ(s.ranged_quiver_count, 16);
    // The new bow's own 16 spares plus the 20 loose arrows.
    EXPECT_EQ(s.ranged_spare_bundles, 36);
    EXPECT_EQ(inv.loose_arrows, 0);

    // Arrows claimed with the sling in hand go to the saved bow family.
    CombatantState g = holding(kWeaponBalearicBoneSling);
    RangedFamilyInventory ginv;
    claim_quiver_bundle_arrows(g, ginv, 5);
    EXPECT_EQ(ginv.bow_valid, 1);
    EXPECT_EQ(ginv.bow_quiver, 16);
    EXPECT_EQ(ginv.bow_spare, 21);
}

TEST(RangedInventory, ChangeToMeleeKeepsOnlyBit7) {
    CombatantState s = holding(kWeaponBalearicBoneSling);
    RangedFamilyInventory inv;
    s.ranged_state_flags = 0xFF;
    cf::sling_whirl(s) = 77;
    cf::driver_charge(s) = 99;
    change(s, inv, kWeaponArmingSword);
    EXPECT_EQ(s.ranged_state_flags, 0x80);
    EXPECT_EQ(cf::sling_whirl(s), 0);
    EXPECT_EQ(cf::driver_charge(s), 0);
    // A preset (non-custom) build seeds nothing.
    CombatantState p;
    RangedFamilyInventory pinv;
    seed_ranged_family_from_state(p, pinv, true);
    EXPECT_EQ(pinv, RangedFamilyInventory{});
}

}  // namespace tw::martial
