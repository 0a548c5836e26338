#pragma once
// Interim form of the spell splash rule of the combat-extras subsystem: the
// least a pillar's eruption needs until that rule is built.
#include <cstdint>

#include "server/sim/core/arena_sim.h"

namespace tw::interim {

// The target loses `damage` health, the caster is credited for it, and a
// target brought to 0 shatters at the point with `strength`.
void apply_spell_splash_damage(ArenaSim& sim, int caster_slot, uint64_t caster_id, int target_slot,
                               const Vec3& point, const Vec3& dir, float damage, float strength);

}  // namespace tw::interim
