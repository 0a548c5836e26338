#pragma once
// Interim form of what a thrown grappling hook asks of the rope owner
// (replaced when it is built): a new action rope hung from where it caught.
#include <cstdint>
#include <vector>

#include "server/sim/core/arena_sim.h"
#include "server/interim/sim/interim_grapple_beams.h"

namespace tw::interim {

// A rope of `kind` hung at `point` (the ship's frame when ship_id is not 0);
// its id, or 0 when the region already holds 64 ropes.
uint16_t spawn_action_rope(ArenaSim& sim, uint8_t kind, const Vec3& point, float length, uint64_t ship_id,
                           float heading, uint16_t key);

}  // namespace tw::interim
