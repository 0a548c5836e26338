#pragma once
// Interim form of the naval, sea-monster and ecology sub-simulations the
// region holds (replaced when those are built): empty records whose first
// byte is the active flag where the region reads one.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "server/sim/fire/fire_grid.h"
#include "server/interim/sim/interim_alife.h"
#include "server/sim/fauna/roaming_kraken.h"
#include "shared/base/math.h"
#include "shared/ecology/flammable_structure.h"
#include "shared/protocol/snapshot_projectiles_fire.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw {

// No monster flow fields are built yet, so no cluster covers any point.
struct FlowFieldClusterCache {
    bool sample_steering_for_pos(const Vec3&, Vec3&) const { return false; }
};

}  // namespace tw
