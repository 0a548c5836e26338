// Interim form of the naval, sea-monster and ecology steppers and handlers
// (replaced when that subsystem is built): no-op steppers, handlers that decline.
#include "server/sim/core/arena_sim.h"

namespace tw {

void ArenaSim::step_whale_belly_hazards() {}
void ArenaSim::step_monster_alife_and_flow_fields() {}
void ArenaSim::step_wildlife() {}
void ArenaSim::step_fire_and_regrowth() { fire.step_cells(tick, kRegionDt); }

bool ArenaSim::douse_with_bucket(uint64_t player_id) {
    return interim_accepts(slot_of_player(player_id), InteractHandler::DouseBucket);
}
bool ArenaSim::refill_bucket_at_barrel_or_water(uint64_t player_id) {
    return interim_accepts(slot_of_player(player_id), InteractHandler::RefillBucket);
}
bool ArenaSim::harvest_living_flora_or_charcoal(uint64_t player_id) {
    return interim_accepts(slot_of_player(player_id), InteractHandler::HarvestFloraOrCharcoal);
}

}  // namespace tw
