/*
 * Picks the floor height under a point by arena and maps a lineage to its buoyancy byte, keeping
 * no state between calls.
 */
#include "shared/world/interim_sea_deps.h"

#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

namespace tw::interim {

float arena_support_floor_y_raw_ext(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z, float y,
                                    float* ceiling_out, uint8_t /*state_a*/,
                                    const std::vector<DestructibleBuildingNet>* /*buildings*/, uint8_t /*state_b*/,
                                    uint8_t /*state_c*/) {
    // Written before the switch so that every arena reports it; a null pointer skips it.
    if (ceiling_out != nullptr) *ceiling_out = 1000.0f;
    switch (arena) {
        case ArenaId::GraveyardHub:
        case ArenaId::OpenOcean:
            return tw::support_floor_y(x, z, y, nullptr, false);
        case ArenaId::BiomeIsland: {
            const float h = sample_lattice_2m(
                [&](float vx, float vz) { return sample_island_height(seed, biome, vx, vz); }, x, z);
            // A sea bed at -3 gives -0.65, while 0.4 passes unchanged.
            return h < -0.65f ? -0.65f : h;
        }
        default:
            return 0.0f;
    }
}

uint8_t lineage_buoyant(uint8_t lineage) { return lineage == 1 ? 1 : 0; }

}  // namespace tw::interim
