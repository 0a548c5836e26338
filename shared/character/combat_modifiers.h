#pragma once
// Armour-scaled spell costs and the underwater melee modifiers, shared by the
// phase machine of both programs.
#include <cstdint>

#include "shared/protocol/combatant_state.h"

namespace tw {

// clamp(1 + 0.045 metal - 0.02 cloth, 0.78, 1.85).
float compute_aether_cost_scale(const CombatantState& state);
// clamp(1 + 0.045 metal - 0.025 cloth, 0.72, 1.85).
float compute_aether_cast_windup_scale(const CombatantState& state);

struct UnderwaterMeleeModifiers {
    uint8_t applies = 0;       // in water
    uint8_t thrust = 0;        // a thrust that water barely slows
    uint8_t thrust_bonus = 0;
    float windup = 1.0f;       // multipliers of the phase lengths
    float release = 1.0f;
    float recovery = 1.0f;
    float effect = 1.0f;       // damage multiplier
};

// `weapon` is a WeaponKind (values above 23 read the row of weapon mod 24),
// `attack_kind` an AttackKind byte.
UnderwaterMeleeModifiers evaluate_underwater_melee_modifiers(bool in_water, uint8_t weapon, uint8_t attack_kind,
                                                             bool extra);

// In water for melee purposes: stance bits 4 (swimming) or 5 (sea floor).
bool melee_in_water(const CombatantState& state);

}  // namespace tw
