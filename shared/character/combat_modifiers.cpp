/*
 * Scales spell cost and cast windup by worn armour, and melee phases and damage by water. Both
 * armour scales start from the weighted counts of count_armor_materials_weighted, then apply their
 * own cloth factor and limits. The underwater rules read no combatant: the caller passes the water
 * test, the weapon and the attack kind.
 */
#include "shared/character/combat_modifiers.h"

#include <algorithm>

#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/character/equipment.h"

namespace tw {

// Twelve linen bones give 1 - 0.24 = 0.76, raised to 0.78; twelve iron bones give 1.54.
float compute_aether_cost_scale(const CombatantState& s) {
    float metal = 0.0f, cloth = 0.0f;
    count_armor_materials_weighted(s, metal, cloth);
    return std::clamp(1.0f + 0.045f * metal - 0.02f * cloth, 0.78f, 1.85f);
}

float compute_aether_cast_windup_scale(const CombatantState& s) {
    float metal = 0.0f, cloth = 0.0f;
    count_armor_materials_weighted(s, metal, cloth);
    return std::clamp(1.0f + 0.045f * metal - 0.025f * cloth, 0.72f, 1.85f);
}

UnderwaterMeleeModifiers evaluate_underwater_melee_modifiers(bool in_water, uint8_t weapon, uint8_t kind,
                                                             bool extra) {
    UnderwaterMeleeModifiers m;
    if (!in_water) return m;
    m.applies = 1;
    const bool dagger_or_spear = weapon == kWeaponOssuaryDagger || weapon == kWeaponWarSpear;
    const bool stab_weapon = weapon == kWeaponArmingSword || weapon == kWeaponZweihander ||
                             weapon == kWeaponDuelistWand || weapon == kWeaponHalberd;
    // Daggers and spears keep near-dry timing for kinds 3 to 5, the stab weapons below for kind 5
    // alone. Both cases return before the general slowdown.
    if (dagger_or_spear && kind >= 3 && kind <= 5) {
        m.thrust = 1; m.thrust_bonus = 1;
        m.windup = 1.0f; m.release = 1.0f; m.recovery = 1.02f; m.effect = 1.0f;
        return m;
    }
    if (kind == 5 && stab_weapon) {
        m.thrust = 1; m.thrust_bonus = 1;
        m.windup = 1.05f; m.release = 1.06f; m.recovery = 1.08f; m.effect = 0.95f;
        return m;
    }
    // Kind 1 with a blunt weapon and no extra gives windup 1.42 + 0.08 + 0.12 = 1.62 and effect
    // 0.56 - 0.06 - 0.06 = 0.44.
    const float s = (kind == 1 || kind == 2) ? 0.08f : 0.0f;
    const float b = weapon_row(weapon).blunt != 0 ? 0.12f : 0.0f;
    const float x = extra ? 0.08f : 0.0f;
    m.windup = 1.42f + s + b - x / 2.0f;
    m.release = 1.48f + s + b - x / 2.0f;
    m.recovery = 1.28f + b / 2.0f;
    m.effect = std::clamp(0.56f - b / 2.0f - 0.75f * s + x, 0.42f, 0.68f);
    return m;
}

bool melee_in_water(const CombatantState& s) {
    return (s.martial_flags & (cf::kStanceSwimming | cf::kStanceSeaFloor)) != 0;
}

}  // namespace tw
