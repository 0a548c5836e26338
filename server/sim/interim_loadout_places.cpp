// Interim form of a place test the loadout rules ask (replaced when the
// swimming rules give it): the water surface over a point.
#include <cmath>

#include "server/sim/arena_sim.h"
#include "server/sim/interim_loadout_places.h"
#include "server/sim/slot_fields.h"
#include "shared/martial/martial_driver.h"
#include "shared/scene/sea_islands.h"

namespace tw {

bool aquatic_water_surface_y(ArenaId arena, IslandBiome biome, float x, float z, float y, float& surface,
                             uint8_t flood) {
    const IslandWaterColumn c = sample_island_water_column(arena, biome, 0, Vec3{x, y, z}, flood);
    if (c.in_water) {
        surface = c.surface_y;
        return true;
    }
    surface = -100000.0f;
    return false;
}

}  // namespace tw
