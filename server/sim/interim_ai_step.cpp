// Interim form of the bots' AI step (replaced when the AI step is built):
// bots stand still.
#include "server/sim/arena_sim.h"

namespace tw {

void ArenaSim::step_ai_bot(int) {}

}  // namespace tw
