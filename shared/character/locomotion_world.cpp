/*
 * Adapts the ground queries to the argument order of the locomotion table and binds them, with the
 * road, plaza and ring queries, into one shared default.
 */
#include "shared/character/locomotion_world.h"

#include "shared/scene/support_floor.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/ground_queries.h"
#include "shared/world/home_island.h"

namespace tw {

float locomotion_support_floor_y(ArenaId arena, IslandBiome biome, float x, float y, float z) {
    // The raw query takes x, z, then y; all are floats, so a wrong order would still compile.
    return arena_support_floor_y_raw_ext(arena, biome, 0, x, z, y, nullptr, 0, nullptr, 0, 0);
}

bool locomotion_is_continuous_heightmap_terrain(ArenaId arena, IslandBiome biome, float x, float y, float z) {
    return is_continuous_heightmap_terrain(arena, biome, x, z, y);
}

const LocomotionWorld& default_locomotion_world() {
    // Entries bind by position, so they must follow the struct's field order; static storage keeps
    // the returned reference valid after the call.
    static const LocomotionWorld kWorld{&locomotion_support_floor_y, &locomotion_is_continuous_heightmap_terrain,
                                        &overland_road_sprint_weight, &starter_island_road_or_plaza_weight,
                                        &is_in_midhill_dueling_ring};
    return kWorld;
}

}  // namespace tw
