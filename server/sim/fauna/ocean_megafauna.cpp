// The open ocean's great beasts, once per tick.
#include "server/sim/core/arena_sim.h"
#include "server/sim/fauna/kraken_region.h"

namespace tw {

void ArenaSim::step_ocean_megafauna() { step_kraken_in_region(*this); }

}  // namespace tw
