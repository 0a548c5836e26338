/*
 * Stores the iron count in the hub's copy even when a null sim means no region receives it.
 */
#include "server/interim/hub/interim_region_ops.h"

namespace tw {

namespace interim {

void set_starter_mine_iron_remaining(ArenaSim* sim, RegionExtras& x, uint16_t iron) {
    x.starter_mine_iron = iron;
    if (sim != nullptr) sim->set_starter_mine_iron_remaining(iron);
}

}  // namespace interim
}  // namespace tw
