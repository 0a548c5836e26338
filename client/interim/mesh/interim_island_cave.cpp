// INTERIM: see interim_island_cave.h.
#include "client/interim/mesh/interim_island_cave.h"

namespace tw {

const CaveMesh& cached_island_subterranean_mesh(uint64_t, IslandBiome) {
    static const CaveMesh s_empty;
    return s_empty;
}

}  // namespace tw
