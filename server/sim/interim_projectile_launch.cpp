/*
 * Both calls append a copy to the sim's own list and then report success.
 */
#include "server/sim/projectiles.h"

namespace tw {

bool launch_projectile(ArenaSim& sim, const ArenaSim::ProjectileSlot& p) {
    sim.projectiles.push_back(p);
    return true;
}

bool spawn_temp_barrier(ArenaSim& sim, const ArenaSim::TempBarrierSlot& b) {
    sim.barriers.push_back(b);
    return true;
}

}  // namespace tw
