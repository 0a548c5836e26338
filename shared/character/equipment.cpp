/*
 * Resolves what a combatant holds and wears from one of two sources: the record's own fields when
 * custom_class is set, else the preset row of its loadout. The weapon decides whether the off-hand
 * counts, and those answers feed the shield test and the carried weight. Armour is resolved bone
 * by bone, then summed as kilograms or as metal and cloth counts. Built-in item ids are decoded by
 * arithmetic on id ranges, with a small table for the irregular ones.
 */
#include "shared/character/equipment.h"

#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace {

// Per-bone armour weight, kg, by bone; linen and iron plate. Bronze and gothic
// plate are iron x 0.62 and x 1.28 in single precision.
constexpr float kLinenKg[12] = {0.8f, 1.2f, 0.6f, 0.2f, 0.4f, 0.3f, 0.4f, 0.3f, 0.5f, 0.5f, 0.5f, 0.5f};
constexpr float kIronKg[12] = {3.4f, 6.4f, 2.6f, 0.7f, 1.9f, 1.4f, 1.9f, 1.4f, 2.2f, 2.0f, 2.2f, 2.0f};

// Bones each armour slot covers; -1 ends a list. The head's jaw only for
// gothic plate (handled in armor_slot_weight_kg).
constexpr int8_t kSlotBones[6][3] = {
    {2, -1, -1}, {1, -1, -1}, {4, 6, -1}, {5, 7, -1}, {0, 8, 10}, {9, 11, -1},
};

// The material of bone i under the equipment mode; 0 for an unworn bone.
BoneArmorKind bone_material(const CombatantState& s, int bone) {
    // A custom build takes the stored material as it is, without reading the worn mask. Otherwise
    // the mask decides first, so a material stored on an unworn bone is ignored.
    if (s.custom_class != 0) return s.bone_armor[bone];
    if ((s.worn_armor & (1u << bone)) == 0) return 0;
    const BoneArmorKind k = s.bone_armor[bone];
    return k != 0 ? k : loadout_preset(s.loadout).default_armor;
}

// The slot value is copied into the item's targetBone, where bit 0x80 marks an armour slot rather
// than a single bone: 0x83 is slot 3.
struct SpecialDef { uint16_t id; uint8_t category; uint8_t kind; uint8_t slot; };
constexpr SpecialDef kSpecialDefs[] = {
    {61528, 4, 1, 0},    {61530, 1, 0, 0},  {61531, 3, 1, 0x80}, {61532, 1, 0, 0},  {61533, 3, 2, 0x81},
    {61534, 1, 18, 0},   {61535, 3, 3, 0x83}, {61536, 1, 17, 0}, {61537, 3, 4, 0x80}, {61538, 1, 0, 0},
    {61539, 3, 1, 0x84}, {61540, 2, 1, 0},  {61541, 3, 2, 0x85}, {61542, 4, 0, 0},
};

}  // namespace

// The sixth row repeats row 1, so a loadout above 4 equips the same as loadout 1.
const LoadoutPreset kLoadoutPresets[6] = {
    {0, 1, 2}, {1, 0, 2}, {2, 0, 2}, {6, 0, 1}, {5, 4, 1}, {1, 0, 2},
};

const LoadoutPreset& loadout_preset(uint8_t loadout) { return kLoadoutPresets[loadout > 4 ? 5 : loadout]; }

WeaponKind effective_weapon(const CombatantState& s) {
    return s.custom_class != 0 ? s.main_weapon : loadout_preset(s.loadout).weapon;
}

// A custom weapon goes through weapon_row because its id comes from the record; preset ids are
// constants within the table and index it directly.
const WeaponStats& effective_weapon_stats(const CombatantState& s) {
    return s.custom_class != 0 ? weapon_row(s.main_weapon) : kWeapons[loadout_preset(s.loadout).weapon];
}

// A two-handed weapon hides the off-hand, so its weight and any shield drop out here; held_offhand
// still reports it.
OffhandKind effective_offhand(const CombatantState& s) {
    if (effective_weapon_stats(s).two_handed != 0) return 0;
    return held_offhand(s);
}

OffhandKind held_offhand(const CombatantState& s) {
    return s.custom_class != 0 ? s.offhand : loadout_preset(s.loadout).offhand;
}

// The bone check comes first because the bone indexes a twelve-entry array. The fallback at the
// end gives the same materials as the preset rows: linen for loadouts 3 and 4, iron for the rest.
BoneArmorKind effective_bone_armor(const CombatantState& s, uint8_t bone) {
    if (bone > 11) return 0;
    if (cf::custom_loadout(s) != 0) return s.bone_armor[bone];
    if ((s.worn_armor >> bone & 1u) == 0) return 0;
    if (s.bone_armor[bone] != 0) return s.bone_armor[bone];
    return (s.loadout == 3 || s.loadout == 4) ? 1 : 2;
}

// Only off-hand kinds 1 and 2 count as shields. Losing either bone of the shield arm is enough to
// fail, and a two-handed weapon fails through effective_offhand returning 0.
bool combatant_has_live_shield(const CombatantState& s) {
    if (cf::weapons_sheathed(s) != 0) return false;
    const OffhandKind o = effective_offhand(s);
    if (o != 1 && o != 2) return false;
    if ((s.missing_bones & kShieldArmBones) != 0) return false;
    return (s.flags & cf::kStatusEmptyHanded) == 0;
}

float bone_armor_weight_kg(uint8_t bone, BoneArmorKind material) {
    if (bone > 11) return 0.0f;
    switch (material) {
        case 1: return kLinenKg[bone];
        case 2: return kIronKg[bone];
        case 3: return kIronKg[bone] * 0.62f;
        case 4: return kIronKg[bone] * 1.28f;
        default: return 0.0f;
    }
}

// Sums the bones of the slot: iron hips cover bones 0, 8 and 10, so 3.4 + 2.2 + 2.2 = 7.8 kg. A
// gothic head adds bone 3, giving (2.6 + 0.7) x 1.28 = 4.224 kg.
float armor_slot_weight_kg(ArmorSlotId slot, BoneArmorKind material) {
    if (material == 0 || material > 4 || slot > 5) return 0.0f;
    float sum = 0.0f;
    for (int8_t b : kSlotBones[slot]) {
        if (b < 0) break;
        sum += bone_armor_weight_kg(static_cast<uint8_t>(b), material);
    }
    if (slot == 0 && material == 4) sum += bone_armor_weight_kg(3, material);
    return sum;
}

float item_weight_kg(const InventoryItem& item) {
    // The low seven bits are the quantity and bit 0x80 is a separate mark, so 0x85 means five.
    // Quantities 0 and 1 both weigh as one item.
    float n = static_cast<float>(item.count & 0x7F);
    if ((item.count & 0x7E) == 0) n = 1.0f;
    float base = 0.0f;
    switch (item.category) {
        case 1: base = weapon_row(item.subtype).weight_kg; break;
        case 2: base = offhand_weight_kg(item.subtype % 5); break;
        case 3: {
            const BoneArmorKind material = item.subtype % 5;
            // With bit 0x80 the low bits name a whole slot, else the value names one bone. The
            // remainders keep out-of-range values inside the tables.
            if ((item.targetBone & 0x80) != 0) {
                base = armor_slot_weight_kg((item.targetBone & 0x7F) % 6, material);
            } else {
                base = bone_armor_weight_kg(item.targetBone % 12, material);
            }
            break;
        }
        default: break;
    }
    return base * n;
}

// Empty hands drop both weapon and off-hand, while a severed shield arm drops the off-hand alone.
// Sidearm and armour count in either case, and a null bag adds nothing.
float compute_carried_weight_kg(const CombatantState& s, const CombatantBag* bag) {
    float w = 0.0f;
    if ((s.flags & cf::kStatusEmptyHanded) == 0) {
        w += effective_weapon_stats(s).weight_kg;
        if ((s.missing_bones & kShieldArmBones) == 0) w += offhand_weight_kg(effective_offhand(s));
    }
    // A value above 23 adds no sidearm weight, which also keeps the index inside the weapon table.
    if (s.belt_sidearm <= 23) w += 0.65f * kWeapons[s.belt_sidearm].weight_kg;
    for (int b = 0; b < 12; ++b) w += bone_armor_weight_kg(static_cast<uint8_t>(b), bone_material(s, b));
    if (bag != nullptr) {
        for (const InventoryItem& it : *bag) {
            // Only entries with bit 0x80 of the count set are weighed, at half weight; unmarked
            // ones add nothing.
            if (it.category != 0 && (it.count & 0x80) != 0) w += 0.5f * item_weight_kg(it);
        }
    }
    if (s.carry_kind != 0) w += 10.0f;
    return w;
}

// Overwrites both outputs rather than adding to them. Bronze counts as half a metal bone and
// gothic as 1.35, so twelve gothic bones give 16.2.
void count_armor_materials_weighted(const CombatantState& s, float& metal, float& cloth) {
    metal = 0.0f;
    cloth = 0.0f;
    for (int b = 0; b < 12; ++b) {
        switch (bone_material(s, b)) {
            case 1: cloth += 1.0f; break;
            case 2: metal += 1.0f; break;
            case 3: metal += 0.5f; break;
            case 4: metal += 1.35f; break;
            default: break;
        }
    }
}

bool decode_builtin_item_def_id(uint16_t id, InventoryItem& out) {
    if (id <= 61440) return false;
    InventoryItem it;
    it.count = 1;
    it.itemDefId = id;
    it.targetBone = 0;
    it.itemSeed = 0;
    if (id >= 61441 && id <= 61447) {
        it.category = 1; it.subtype = static_cast<uint8_t>(id - 61441);
    } else if (id >= 61450 && id <= 61453) {
        it.category = 2; it.subtype = static_cast<uint8_t>(id - 61449);
    } else if (id >= 61457 && id <= 61480) {
        // Ids run through four materials per slot. Id 61470 gives e = 13: material 13 % 4 + 1 = 2
        // and slot 13 / 4 = 3, stored as 0x83.
        const int e = id - 61457;
        it.category = 3; it.subtype = static_cast<uint8_t>(e % 4 + 1);
        it.targetBone = static_cast<uint8_t>(0x80 + e / 4);
    } else if (id >= 61485 && id <= 61500) {
        it.category = 4; it.subtype = static_cast<uint8_t>(id - 61485);
    } else if (id >= 61501 && id <= 61517) {
        // Continues the weapon ids where the first range stopped: 61501 is weapon 7 and 61517 is
        // weapon 23.
        it.category = 1; it.subtype = static_cast<uint8_t>(id - 61494);
    } else if (id >= 61521 && id <= 61526) {
        it.category = 5; it.subtype = static_cast<uint8_t>(id - 61521);
    } else {
        const SpecialDef* hit = nullptr;
        for (const SpecialDef& d : kSpecialDefs) {
            if (d.id == id) { hit = &d; break; }
        }
        if (hit == nullptr) return false;
        it.category = hit->category; it.subtype = hit->kind; it.targetBone = hit->slot;
        it.itemSeed = id == 61528 ? 0 : 1;
    }
    // Written only once every branch has succeeded, so an unknown id leaves the caller's item as
    // it was.
    out = it;
    return true;
}

namespace martial {

bool is_mordhau_overhead_strike(const CombatantState& s) {
    // Without a custom build, loadouts above 4 count too, because their preset row also holds
    // weapon 1.
    const bool zweihander = cf::custom_loadout(s) != 0 ? cf::weapon(s) == kWeaponZweihander : (s.loadout == 1 || s.loadout > 4);
    if ((cf::stance_flags(s) & cf::kStanceHalfSword) == 0 || !zweihander) return false;
    return s.attack_kind == AttackKind::Overhead || s.attack_kind == AttackKind::AltOverhead;
}

}  // namespace martial

}  // namespace tw
