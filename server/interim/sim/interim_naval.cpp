// Interim form of the naval, sea-monster and ecology steppers and handlers
// (replaced when that subsystem is built): no-op steppers, handlers that decline.
#include "server/sim/core/arena_sim.h"

namespace tw {

void ArenaSim::step_whale_belly_hazards() {}
void ArenaSim::step_wildlife() {}

}  // namespace tw
