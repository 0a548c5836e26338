// The mesh builders' build and sample counts, read by the tests of their caches.
#pragma once

#include "client/mesh/land/biome_island_mesh.h"
#include "client/mesh/buildings/graveyard_hub_mesh.h"
#include "client/mesh/land/island_scatter_nodes.h"
#include "client/mesh/underground/procgen_dungeon_mesh.h"

#include <atomic>
#include <cstdint>

namespace tw {

// Island heights the builder has sampled since the program started.
inline uint64_t biome_island_height_samples_for_test() {
    return biome_island_detail::g_height_samples.load(std::memory_order_relaxed);
}

// How many times the process built the monument.
inline int colosseum_monument_builds_for_test() { return hub_colosseum_detail::g_monument_builds; }

// How many times the process built the ground, the monument and the sea.
inline HubBuildCounts graveyard_hub_build_counts_for_test() {
    HubBuildCounts c = graveyard_hub_detail::g_counts;
    c.monument = colosseum_monument_builds_for_test();
    return c;
}

// Ground heights this thread has sampled anew.
inline uint64_t hub_ground_heights_sampled_for_test() { return hub_fresh_water_detail::t_ground_heights_sampled; }

// How many times the scatter cache has been filled.
inline int island_scatter_builds_for_test() { return island_scatter_detail::g_scatter_builds; }

// How many times the fortress water has been built.
inline int fortress_water_builds_for_test() { return procgen_dungeon_detail::g_fortress_water_builds; }

}  // namespace tw
