// Interim form of the ranged-interaction handlers (replaced when the
// movement subsystem is built): handlers that decline.
#include "server/sim/core/arena_sim.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/support_floor.h"

namespace tw {

bool ArenaSim::try_sling_fallback_stone_scoop(int slot) { return interim_accepts(slot, InteractHandler::SlingStoneScoop); }
bool ArenaSim::try_ranged_contextual_interact(int slot) { return interim_accepts(slot, InteractHandler::RangedContextual); }

}  // namespace tw
