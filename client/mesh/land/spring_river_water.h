// The biome island's spring, river and boil domes (spring_river_water.cpp,
// through MeshBatch methods): the values their tests name.
#pragma once

#include "client/mesh/batch/mesh_batch.h"

#include <cstdint>

namespace tw {

// The boil dome's water band (the ocean triangles take 6.5).
constexpr float kBoilDomeMaterial = 6.64f;
// The seed bit that bends the river the other way.
constexpr uint64_t kRiverBendSeedBit = 4;

}  // namespace tw
