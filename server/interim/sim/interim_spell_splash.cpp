/*
 * Takes splash damage straight off one combatant's health, restarts the combat timers on both
 * sides, and passes a target that reaches zero on to be shattered.
 */
#include "server/interim/sim/interim_spell_splash.h"

#include <algorithm>
#include <cmath>

#include "server/sim/core/slot_fields.h"

namespace tw::interim {

void apply_spell_splash_damage(ArenaSim& sim, int caster_slot, uint64_t, int target_slot, const Vec3& point,
                               const Vec3& dir, float damage, float strength) {
    // NaN would slip past the <= 0 test and end up in hp, so finiteness is checked first.
    if (target_slot < 0 || target_slot >= kCombatantSlotCount || !std::isfinite(damage) || damage <= 0.0f) return;
    ArenaSim::CombatantSlot& t = sim.slots[static_cast<size_t>(target_slot)];
    if (t.active != 1) return;
    const uint8_t ph = sf::phase(t.state);
    if (ph == sf::kPhaseDead || ph == sf::kPhaseRising) return;
    t.state.hp = std::max(t.state.hp - damage, 0.0f);
    t.last_attacker_slot = caster_slot;
    t.last_attacker_age_s = 0.0f;
    t.since_combat_s = 0.0f;
    // An out-of-range caster is still recorded as last attacker above; only this slot access needs
    // the bound.
    if (caster_slot >= 0 && caster_slot < kCombatantSlotCount) {
        sim.slots[static_cast<size_t>(caster_slot)].since_combat_s = 0.0f;
    }
    if (t.state.hp <= 0.0f) sim.shatter_skeleton(target_slot, point, dir, strength);
}

}  // namespace tw::interim
