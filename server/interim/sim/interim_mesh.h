#pragma once
// Interim form of the pod mesh's records the region keeps (replaced when the
// mesh is built): the halo proxies carry only what the region reads.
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

// The mesh's cells as the projectile border test reads them: leaf rectangles
// of the world plane (x, z), each owned by one pod.
struct ElasticQuadtreeMesh {
    struct Cell {
        float min_x = 0.0f, min_z = 0.0f, max_x = 0.0f, max_z = 0.0f;  // metres, max exclusive
        uint16_t owner_pod = 0;
    };
    std::vector<Cell> cells;

    // True when `to` lies in a cell of another pod and in no cell of
    // `own_pod`; that pod and the crossing point (`to` itself) are written.
    bool check_projectile_border_crossing(const Vec3& from, const Vec3& to, uint16_t own_pod, uint16_t& target_pod,
                                          Vec3& crossing) const;
};

}  // namespace tw
