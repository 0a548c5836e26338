#pragma once
// Interim form of the pod mesh's ghosts the region keeps (replaced when the
// region's halo side is built): the proxies carry only what the region reads.
#include <cstdint>
#include <vector>

#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw {

struct GhostCombatantProxy {
    CombatantState state{};
    uint32_t last_seen_tick = 0;   // region tick of the last halo snapshot naming it
    uint32_t owner_pod = 0;        // the pod that owns it; 0 unknown
};

struct GhostShipProxy {
    ShipState ship{};
    uint32_t last_seen_tick = 0;
};

}  // namespace tw
