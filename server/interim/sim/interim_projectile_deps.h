#pragma once
// Interim forms of what the projectile pass asks of islands and naval
// (replaced when their owners build them): surface slicks and hull damage.
#include <cstdint>

#include "server/sim/core/arena_sim.h"
#include "server/interim/sim/interim_hit_deps.h"

namespace tw::interim {

// Kind 0 does nothing; at most 24 slicks (the oldest goes); radius 1-6, strength 0-1.
void spawn_surface_slick(ArenaSim& sim, uint8_t kind, const Vec3& point, float radius, const Vec3& dir,
                         float strength);
// Lowers the hull points of a ship that is not sinking (event 14); at 0 it sinks.

}  // namespace tw::interim
