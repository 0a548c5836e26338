// Interim: the ghost-rider flame head is not part of the client yet. Until
// it is, a severed burning skull's flame head is one glowing box above the
// skull in the thermal state's flame colour.
#pragma once

#include "client/interim/render/interim_blazing_skull_thermal.h"
#include "client/mesh/mesh_batch.h"

namespace tw {

void interim_add_ghost_rider_skull(MeshBatch& batch, const Transform& head, float scale,
                                   const martial::BlazingSkullThermal& thermal);

}  // namespace tw
