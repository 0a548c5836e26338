// Interim form of the melee passes not built yet (replaced when those rules
// are built): the lance and the blade against sea monsters do nothing.
#include "server/sim/arena_sim.h"

namespace tw {

void ArenaSim::step_jousting_lance_impacts() {}
void ArenaSim::check_blade_against_kraken_and_whale(int, const SkeletonPose&) {}

}  // namespace tw
