// INTERIM: the biome island's subterranean cave, until the isosurface cave
// generator arrives. The hook has its final shape (a cached cave mesh per
// seed and biome) but returns an empty mesh, so the island's ground keeps
// its shaft opening with nothing beneath it yet.
#pragma once

#include "client/mesh/cave_mesh.h"
#include "shared/base/ids.h"

#include <cstdint>

namespace tw {

// The island's cave as an isosurface mesh (interim: always empty).
const CaveMesh& cached_island_subterranean_mesh(uint64_t seed, IslandBiome biome);

}  // namespace tw
