#pragma once
// Interim: the castaway seeding of a wild island. It stands for the ArenaSim
// member of the same name.
#include <cstdint>
#include <string>
#include <vector>

#include "server/interim/hub/interim_region_ops.h"
#include "server/sim/core/arena_sim.h"

namespace tw::interim {

void seed_wild_castaway_island(RegionExtras& x);

}  // namespace tw::interim
