#pragma once
// Placement footprints of the live buildings of an island, for the RTS
// building-placement rules (client preview and server validation): each
// building's layout is solved to find the ground it blocks.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/protocol/structure_records.h"
#include "shared/world/placement_obstacle.h"

namespace tw {

// One placement footprint per live building, in input order, skipping the
// building whose id is ignore_id (callers pass 0), underground buildings
// (material 2) and buildings sunk below y = -2.
std::vector<rts::PlacementObstacle2D> collect_island_building_obstacles(
    ArenaId arena, uint64_t seed, const std::vector<DestructibleBuildingNet>& buildings, uint16_t ignore_id);

namespace island_detail {

// The placement box of one building standing at position with yaw, from the
// bounds of its layout solved at the local origin and its spec's footprint
// half extents and storey height. A degenerate layout (either half extent at
// most 0.25, or no parts at all) gives a box centred on the building with
// half extents of at least 1.5.
rts::PlacementObstacle2D building_footprint_obstacle(const Vec3& position, float yaw, const Vec3& bounds_min,
                                                      const Vec3& bounds_max, float spec_half_x, float spec_half_z,
                                                      float storey_height);

}  // namespace island_detail
}  // namespace tw
