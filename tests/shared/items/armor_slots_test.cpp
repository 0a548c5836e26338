/*
 * Maps twelve bones onto six armour slots, and reads, dresses and names what each slot wears. A
 * combatant is read in one of two ways. Without the custom flag, the worn_armor mask says which
 * bones are covered, and kind 0 there means the default of the loadout; with the flag, only the
 * kinds in bone_armor count and 0 is bare. Dressing a slot sets the flag, so it also changes how
 * the other slots are read.
 */
#include "shared/items/armor_slots.h"

#include "shared/protocol/combatant_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

// The kinds all start at 0, so an uncustomised warrior wears the default of its loadout wherever
// the mask has a bit.
CombatantState ast_warrior(uint8_t loadout, bool customised, uint16_t worn) {
    CombatantState s{};
    s.loadout = loadout;
    cf::custom_loadout(s) = customised ? 1 : 0;
    s.worn_armor = worn;
    return s;
}

TEST(ArmorSlots, WhatASlotWears) {
    struct Case {
        const char* what;
        uint8_t loadout;
        bool customised;
        uint16_t worn;
        std::array<uint8_t, 12> kinds;
        ArmorSlotId slot;
        BoneArmorKind want;
    };
    // Mask bit n is bone n, and a slot's bones are tried in rising order. With mask 0x400 only
    // bone 10 is worn: the bronze on bone 8 is passed over, and kind 0 on bone 10 gives linen for
    // loadout 3. Customised hips take the first kind that is not 0 among bones 0, 8 and 10. The
    // jaw never decides the head.
    const Case cases[] = {
        {"worn chest, loadout 3: linen", 3, false, 0x002, {}, kArmorSlotChest, kArmorLinenVestment},
        {"worn chest, loadout 4: linen", 4, false, 0x002, {}, kArmorSlotChest, kArmorLinenVestment},
        {"worn chest, loadout 0: iron", 0, false, 0x002, {}, kArmorSlotChest, kArmorIronPlate},
        {"worn chest keeps its own kind", 3, false, 0x002, {0, 3}, kArmorSlotChest, kArmorBronze},
        {"only the jaw worn: bare head", 0, false, 0x008, {0, 0, 0, 4}, kArmorSlotHead, kArmorBareBone},
        {"nothing worn: bare", 0, false, 0x000, {0, 2}, kArmorSlotChest, kArmorBareBone},
        {"the first worn bone decides", 3, false, 0x400, {0, 0, 0, 0, 0, 0, 0, 0, 3}, kArmorSlotHips,
         kArmorLinenVestment},
        {"customised hips: pelvis", 0, true, 0, {2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 4}, kArmorSlotHips, kArmorIronPlate},
        {"customised hips: left thigh", 0, true, 0, {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 4}, kArmorSlotHips, kArmorBronze},
        {"customised hips: right thigh", 0, true, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}, kArmorSlotHips,
         kArmorGothicKnightPlate},
        {"customised: the worn mask is not read", 0, true, 0xFFF, {}, kArmorSlotLegs, kArmorBareBone},
        {"customised jaw alone: bare head", 0, true, 0, {0, 0, 0, 4}, kArmorSlotHead, kArmorBareBone},
        {"slot 6 reads bare", 0, true, 0xFFF, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 6, kArmorBareBone},
    };
    for (const Case& c : cases) {
        CombatantState s = ast_warrior(c.loadout, c.customised, c.worn);
        for (size_t b = 0; b < c.kinds.size(); ++b) s.bone_armor[b] = c.kinds[b];
        EXPECT_EQ(effective_armor_slot(s, c.slot), c.want) << c.what;
    }
    // Every bone's slot; a bone past the skeleton reads chest.
    const ArmorSlotId want[12] = {4, 1, 0, 0, 2, 3, 2, 3, 4, 5, 4, 5};
    for (uint8_t b = 0; b < 12; ++b) EXPECT_EQ(armor_slot_for_bone(b), want[b]) << int(b);
    EXPECT_EQ(armor_slot_for_bone(12), kArmorSlotChest);
    EXPECT_EQ(armor_slot_for_bone(255), kArmorSlotChest);
}

TEST(ArmorSlots, DressingASlot) {
    // Gothic plate covers skull and jaw; iron afterwards leaves the jaw bare.
    CombatantState s = ast_warrior(0, false, 0);
    apply_armor_slot_to_state(s, kArmorSlotHead, kArmorGothicKnightPlate);
    EXPECT_EQ(cf::custom_loadout(s), 1);
    EXPECT_EQ(s.bone_armor[2], 4);
    EXPECT_EQ(s.bone_armor[3], 4);
    // Skull and jaw are bones 2 and 3: 0x004 + 0x008 = 0x00C.
    EXPECT_EQ(s.worn_armor, 0x00C);
    // Iron has no jaw piece, so the jaw's old kind and mask bit must both be cleared or the Gothic
    // jaw would remain under the new helmet.
    apply_armor_slot_to_state(s, kArmorSlotHead, kArmorIronPlate);
    EXPECT_EQ(s.bone_armor[2], 2);
    EXPECT_EQ(s.bone_armor[3], 0);
    EXPECT_EQ(s.worn_armor, 0x004);
    EXPECT_EQ(effective_armor_slot(s, kArmorSlotHead), kArmorIronPlate);

    // A severed shin is skipped.
    CombatantState legs = ast_warrior(0, false, 0);
    // The legs slot is bones 9 and 11. With 9 missing, only bit 11 is set, which is 0x800.
    legs.missing_bones = 1u << 9;
    apply_armor_slot_to_state(legs, kArmorSlotLegs, kArmorBronze);
    EXPECT_EQ(legs.bone_armor[9], 0);
    EXPECT_EQ(legs.bone_armor[11], 3);
    EXPECT_EQ(legs.worn_armor, 0x800);

    // Bare bone strips the slot and still customises; other slots' bones
    // that wore the default through the worn mask read bare afterwards.
    CombatantState d = ast_warrior(0, false, 0x503);  // pelvis, ribcage, thighs worn with kind 0
    EXPECT_EQ(effective_armor_slot(d, kArmorSlotHips), kArmorIronPlate);
    apply_armor_slot_to_state(d, kArmorSlotChest, kArmorBareBone);
    EXPECT_EQ(cf::custom_loadout(d), 1);
    // Only the ribcage bit goes: 0x503 - 0x002 = 0x501. The hip bits stay, but the flag is now
    // set, so their kind 0 no longer stands for iron.
    EXPECT_EQ(d.worn_armor, 0x501);
    EXPECT_EQ(effective_armor_slot(d, kArmorSlotHips), kArmorBareBone);

    // Every slot strips exactly its own bones and dresses them.
    for (ArmorSlotId slot = 0; slot < kArmorSlotCount; ++slot) {
        // Every bone starts in linen with its bit set, so a write to a bone of another slot would
        // show in either field.
        CombatantState all = ast_warrior(0, true, 0xFFF);
        for (uint8_t& k : all.bone_armor) k = kArmorLinenVestment;
        apply_armor_slot_to_state(all, slot, kArmorBronze);
        for (uint8_t b = 0; b < 12; ++b) {
            const bool own = armor_slot_for_bone(b) == slot;
            // The jaw belongs to the head slot but bronze does not cover it, so it is stripped and
            // left bare. The head still reads bronze below, because the skull decides.
            const uint8_t want = !own ? kArmorLinenVestment : (b == kJawBone ? 0 : kArmorBronze);
            EXPECT_EQ(all.bone_armor[b], want) << "slot " << int(slot) << " bone " << int(b);
            EXPECT_EQ((all.worn_armor >> b & 1u) != 0, want != 0) << "slot " << int(slot) << " bone " << int(b);
        }
        EXPECT_EQ(effective_armor_slot(all, slot), kArmorBronze);
    }
    // A slot past the six changes only the flag.
    CombatantState past = ast_warrior(0, false, 0x002);
    // Slot 6 owns no bones, so there is nothing to strip or dress and the mask stays.
    apply_armor_slot_to_state(past, 6, kArmorIronPlate);
    EXPECT_EQ(cf::custom_loadout(past), 1);
    EXPECT_EQ(past.worn_armor, 0x002);
}

TEST(ArmorSlots, PieceNames) {
    EXPECT_STREQ(rpg_armor_piece_name(kArmorSlotHead, kArmorGothicKnightPlate), "Visored Gothic Greathelm");
    EXPECT_STREQ(rpg_armor_piece_name(kArmorSlotLegs, kArmorLinenVestment), "Linen Footwraps");
    EXPECT_STREQ(rpg_armor_piece_name(kArmorSlotArms, kArmorBronze), "Bronze Bracer Straps");
    EXPECT_STREQ(rpg_armor_piece_name(kArmorSlotChest, kArmorIronPlate), "Iron Rib Cuirass");
    EXPECT_STREQ(rpg_armor_piece_name(kArmorSlotHips, kArmorBareBone), "Bare Bone");
    // Outside the six slots there is no piece to name, so the name of the material itself is
    // returned.
    EXPECT_STREQ(rpg_armor_piece_name(6, kArmorIronPlate), "Iron Plate");
    EXPECT_STREQ(rpg_armor_piece_name(9, kArmorBronze), "Argonaut Bronze");
    // Kind 5 is past the last armour kind and reads as bare bone, in the six slots and beyond
    // them.
    for (ArmorSlotId slot = 0; slot < 8; ++slot) EXPECT_STREQ(rpg_armor_piece_name(slot, 5), "Bare Bone");
}

}  // namespace
}  // namespace tw
