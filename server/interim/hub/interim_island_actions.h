#pragma once
// Interim: the castaway seeding of a wild island, and the branded-skull
// turn-in, which refuses until the hub's outlaw law is built. Each stands for
// the ArenaSim member of the same name.
#include <cstdint>
#include <string>
#include <vector>

#include "server/interim/hub/interim_region_ops.h"
#include "server/sim/core/arena_sim.h"

namespace tw::interim {

void seed_wild_castaway_island(RegionExtras& x);
// Refuses (false) and changes nothing.
bool turn_in_branded_skull(ArenaSim& sim, uint64_t player_id);

}  // namespace tw::interim
