// Interim form of the melee passes not built yet (replaced when those rules
// are built): the blade against sea monsters does nothing.
#include "server/sim/arena_sim.h"

namespace tw {

void ArenaSim::check_blade_against_kraken_and_whale(int, const SkeletonPose&) {}

}  // namespace tw
