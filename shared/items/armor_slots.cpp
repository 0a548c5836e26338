// Armour slots (see armor_slots.h).
#include "shared/items/armor_slots.h"

#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace {

// Translates between armour slots and the bones they cover, using the rows of kArmorSlotBones for
// stripping, dressing and reading. Dressing a slot marks the loadout as customised, and that flag
// decides whether a later read trusts the bone kinds directly or goes through the worn mask. Bone
// masks hold one bit per bone.
constexpr uint8_t kAsRowEnd = 255;
constexpr uint8_t kAsBoneCount = 12;

// Rows follow the material ids and columns the slot ids, so a new material or slot needs its names
// in the same order.
constexpr const char* kAsPieceNames[kArmorMaterialCount][kArmorSlotCount] = {
    {"Bare Bone", "Bare Bone", "Bare Bone", "Bare Bone", "Bare Bone", "Bare Bone"},
    {"Deep Cowled Shroud Hood", "Linen Necromancer Robes", "Linen Mantle", "Linen Handwraps", "Linen Robe Skirt",
     "Linen Footwraps"},
    {"Iron Kettle Helm", "Iron Rib Cuirass", "Iron Pauldrons", "Iron Vambraces", "Iron Tassets", "Iron Shin Greaves"},
    {"Argonaut Corinthian Crest-Helm", "Strapped Bronze Pectoral", "Strapped Bronze Pauldrons", "Bronze Bracer Straps",
     "Bronze Pteruges Belt", "Argonaut Bronze Greaves"},
    {"Visored Gothic Greathelm", "Fluted Gothic Breastplate", "Fluted Gothic Besagews", "Articulated Gothic Gauntlets",
     "Fluted Gothic Cuisses", "Pointed Gothic Sabatons"},
};
constexpr const char* kAsMaterialNames[kArmorMaterialCount] = {"Bare Bone", "Linen Vestment", "Iron Plate",
                                                               "Argonaut Bronze", "Gothic Knight Plate"};

uint16_t as_bit(uint8_t bone) { return static_cast<uint16_t>(1u << bone); }

}  // namespace

ArmorSlotId armor_slot_for_bone(uint8_t bone) {
    // The inverse of kArmorSlotBones; a bone moved in one table must be moved in the other.
    static constexpr ArmorSlotId kSlot[kAsBoneCount] = {kArmorSlotHips, kArmorSlotChest,     kArmorSlotHead,
                                                        kArmorSlotHead, kArmorSlotShoulders, kArmorSlotArms,
                                                        kArmorSlotShoulders, kArmorSlotArms, kArmorSlotHips,
                                                        kArmorSlotLegs, kArmorSlotHips,      kArmorSlotLegs};
    return bone < kAsBoneCount ? kSlot[bone] : kArmorSlotChest;
}

uint16_t armor_slot_dress_mask(ArmorSlotId slot, BoneArmorKind material) {
    if (slot >= kArmorSlotCount) return 0;
    uint16_t mask = 0;
    for (uint8_t b : kArmorSlotBones[slot]) {
        // For the head, iron gives only bit 2 (mask 4), while gothic knight plate adds the jaw,
        // bit 3 (mask 12).
        if (b == kAsRowEnd || (b == kJawBone && material != kArmorGothicKnightPlate)) continue;
        mask = static_cast<uint16_t>(mask | as_bit(b));
    }
    return mask;
}

BoneArmorKind effective_armor_slot(const CombatantState& s, ArmorSlotId slot) {
    if (slot >= kArmorSlotCount) return kArmorBareBone;
    const bool customised = cf::custom_loadout(s) != 0;
    for (uint8_t b : kArmorSlotBones[slot]) {
        if (b == kAsRowEnd || b == kJawBone) continue;  // the jaw is never read
        if (customised) {
            // The first armoured bone in row order speaks for the slot, so a slot with mixed
            // materials reports just one of them.
            if (s.bone_armor[b] != kArmorBareBone) return s.bone_armor[b];
        } else if ((s.worn_armor & as_bit(b)) != 0) {
            return effective_bone_armor(s, b);
        }
    }
    return kArmorBareBone;
}

void apply_armor_slot_to_state(CombatantState& s, ArmorSlotId slot, BoneArmorKind material) {
    // Set before the slot check, so even an invalid slot leaves the warrior customised.
    cf::custom_loadout(s) = 1;
    if (slot >= kArmorSlotCount) return;
    // Strips the jaw too, whatever the new material. Changing gothic plate for iron would
    // otherwise leave the old jaw piece on, because the iron mask does not include bone 3.
    for (uint8_t b : kArmorSlotBones[slot]) {
        if (b == kAsRowEnd) continue;
        s.bone_armor[b] = kArmorBareBone;
        s.worn_armor = static_cast<uint16_t>(s.worn_armor & ~as_bit(b));
    }
    if (material == kArmorBareBone) return;
    const uint16_t dress = armor_slot_dress_mask(slot, material);
    for (uint8_t b = 0; b < kAsBoneCount; ++b) {
        // A severed bone was stripped above and stays bare.
        if ((dress & as_bit(b)) == 0 || (s.missing_bones & as_bit(b)) != 0) continue;
        s.bone_armor[b] = material;
        s.worn_armor = static_cast<uint16_t>(s.worn_armor | as_bit(b));
    }
}

const char* rpg_armor_piece_name(ArmorSlotId slot, BoneArmorKind material) {
    // The material is checked first because both later lookups index by it; bare and unknown kinds
    // share one name, and an unknown slot falls back to the material's name.
    if (material == kArmorBareBone || material >= kArmorMaterialCount) return kAsPieceNames[0][0];
    if (slot >= kArmorSlotCount) return kAsMaterialNames[material];
    return kAsPieceNames[material][slot];
}

}  // namespace tw
