// Interim form of the melee passes not built yet (replaced when those rules
// are built): no-op steppers.
#include "server/sim/arena_sim.h"

namespace tw {

void ArenaSim::step_blade_clashes() {}
void ArenaSim::step_spear_brace_impales() {}
void ArenaSim::step_jousting_lance_impacts() {}
void ArenaSim::check_blade_against_kraken_and_whale(int, const SkeletonPose&) {}
void ArenaSim::step_kick_check(int, const SkeletonPose&) {}

}  // namespace tw
