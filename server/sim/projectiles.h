/*
 * Declares free functions that take a mutable sim and a read-only slot.
 */
#pragma once
#include "server/sim/arena_sim.h"

namespace tw {

bool launch_projectile(ArenaSim& sim, const ArenaSim::ProjectileSlot& p);
bool spawn_temp_barrier(ArenaSim& sim, const ArenaSim::TempBarrierSlot& b);

}  // namespace tw
