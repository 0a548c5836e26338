// Interim: see interim_island_actions.h.
#include "server/interim/hub/interim_island_actions.h"

#include <algorithm>
#include <cmath>

namespace tw::interim {

void seed_wild_castaway_island(RegionExtras& x) { x.wild_ecology_seeded = 1; }

bool turn_in_branded_skull(ArenaSim&, uint64_t) { return false; }

}  // namespace tw::interim
