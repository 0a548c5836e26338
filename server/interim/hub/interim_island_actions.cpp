// Interim: see interim_island_actions.h.
#include "server/interim/hub/interim_island_actions.h"

#include <algorithm>
#include <cmath>

namespace tw::interim {

void seed_wild_castaway_island(RegionExtras& x) { x.wild_ecology_seeded = 1; }


}  // namespace tw::interim
