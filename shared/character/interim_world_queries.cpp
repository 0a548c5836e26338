/*
 * Supplies the world queries as a table of function pointers: four constant answers for terrain
 * and roads, plus the dueling ring test from the arena stations.
 */
#include "shared/character/interim_world_queries.h"

#include "shared/world/arena_stations.h"

namespace tw {
namespace interim {

// Far below the playable heights, so it reads as no support.
float support_floor_y(ArenaId, IslandBiome, float, float, float) { return -100000.0f; }
bool is_continuous_heightmap_terrain(ArenaId, IslandBiome, float, float, float) { return false; }
float overland_road_sprint_weight(ArenaId, IslandBiome, const Vec3&) { return 0.0f; }
float starter_island_road_or_plaza_weight(float, float) { return 0.0f; }

}  // namespace interim

const LocomotionWorld& interim_locomotion_world() {
    // Built once on the first call and shared afterwards, so the returned reference stays valid.
    // Entries must follow the field order of LocomotionWorld.
    static const LocomotionWorld kWorld{&interim::support_floor_y, &interim::is_continuous_heightmap_terrain,
                                        &interim::overland_road_sprint_weight,
                                        &interim::starter_island_road_or_plaza_weight,
                                        &tw::is_in_midhill_dueling_ring};
    return kWorld;
}

}  // namespace tw
