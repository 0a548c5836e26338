#pragma once
// Interim form of the loadout's carried-ordnance drop (replaced, as a region
// operation, when the loadout code carries it): a death or a dropped load
// tosses the carried shot to the ground.
#include "server/sim/arena_sim.h"

namespace tw::interim {

// Nothing for a slot above 95 or without ordnance; otherwise the load becomes
// a loose kind-40 prop before the combatant's chest, thrown with `velocity`.
void drop_carried_ordnance(ArenaSim& sim, int slot, const Vec3& velocity);

}  // namespace tw::interim
