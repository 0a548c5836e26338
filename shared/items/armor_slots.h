#pragma once
// Armour slots: the player handles armour per slot (head, chest, shoulders,
// arms, hips, legs) while a warrior wears it per bone. These rules translate
// between the two views and name the pieces; server and client share them.
// Pure functions of their arguments; nothing allocates or fails.
#include <cstdint>

#include "shared/character/equipment.h"
#include "shared/protocol/combatant_state.h"

namespace tw {

inline constexpr uint8_t kArmorSlotCount = 6;
inline constexpr ArmorSlotId kArmorSlotHead = 0, kArmorSlotChest = 1, kArmorSlotShoulders = 2, kArmorSlotArms = 3,
                             kArmorSlotHips = 4, kArmorSlotLegs = 5;
inline constexpr BoneArmorKind kArmorBareBone = 0, kArmorLinenVestment = 1, kArmorIronPlate = 2,
                               kArmorBronze = 3, kArmorGothicKnightPlate = 4;
inline constexpr uint8_t kArmorMaterialCount = 5;
inline constexpr uint8_t kJawBone = 3;

// The bones each slot strips, in bone order; 255 ends a row. The head's jaw
// is dressed only by gothic knight plate and never read for the slot.
inline constexpr uint8_t kArmorSlotBones[kArmorSlotCount][3] = {
    {2, 3, 255}, {1, 255, 255}, {4, 6, 255}, {5, 7, 255}, {0, 8, 10}, {9, 11, 255},
};

// The slot that owns a bone; a bone above 11 reads chest.
ArmorSlotId armor_slot_for_bone(uint8_t bone);
// The bones (bit b: bone b) a slot dresses in a material; 0 for a slot above 5.
uint16_t armor_slot_dress_mask(ArmorSlotId slot, BoneArmorKind material);
// The material a slot wears now: with the armour-customised flag the first
// armoured bone of the slot; else the first worn bone, its own kind or the
// loadout's default material. A slot above 5 reads bare.
BoneArmorKind effective_armor_slot(const CombatantState& state, ArmorSlotId slot);
// Dresses a slot in a material (0 strips it): the warrior becomes
// armour-customised, the slot's bones are stripped, then every bone of the
// slot not severed takes the material (stored as given). Bones of other
// slots that wore the loadout's default through the worn mask alone read
// bare afterwards.
void apply_armor_slot_to_state(CombatantState& state, ArmorSlotId slot, BoneArmorKind material);
// The display name of a piece; never null.
const char* rpg_armor_piece_name(ArmorSlotId slot, BoneArmorKind material);

}  // namespace tw
