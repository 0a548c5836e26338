// Interim: the harbour crate and the ghost-rider flame head are not part of
// the client yet. Until they are, a loose crate is one box of its half size
// and colour, and a severed burning skull's flame head one glowing box above
// the skull in the thermal state's flame colour.
#pragma once

#include "client/render/blazing_skull_thermal.h"
#include "client/mesh/mesh_batch.h"

namespace tw {

void interim_add_harbour_crate(MeshBatch& batch, const Transform& frame, const Vec3& half_size, const Vec3& colour);
void interim_add_ghost_rider_skull(MeshBatch& batch, const Transform& head, float scale,
                                   const martial::BlazingSkullThermal& thermal);

}  // namespace tw
