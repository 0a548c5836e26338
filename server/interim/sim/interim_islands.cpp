// Interim form of the island, RTS, building, trap and quest steppers and
// handlers (replaced when those features are built): no-op steppers and
// handlers that decline.
#include "server/sim/core/arena_sim.h"

namespace tw {

void ArenaSim::step_action_physics(float) {}
void ArenaSim::init_action_physics_for_arena() {
    if (arena == ArenaId::GraveyardHub) arm_spiral_tunnel_boulder();
}

}  // namespace tw
