// Interim form of the naval, sea-monster and ecology steppers and handlers
// (replaced when that subsystem is built): no-op steppers, handlers that decline.
#include "server/sim/core/arena_sim.h"

namespace tw {

void ArenaSim::step_monster_alife_and_flow_fields() {}
bool ArenaSim::harvest_living_flora_or_charcoal(uint64_t player_id) {
    return interim_accepts(slot_of_player(player_id), InteractHandler::HarvestFloraOrCharcoal);
}

}  // namespace tw
