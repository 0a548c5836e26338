// Interim: the held weapon and off-hand item meshes are not part of the
// client yet. Until they are, the body draws a weapon as one blade box along
// its frame's +y and an off-hand item as one box at its frame.
#pragma once

#include "client/mesh/mesh_batch.h"

#include <cstdint>

namespace tw {

void interim_add_weapon(MeshBatch& batch, const Transform& frame, uint8_t kind, float length, float sheen);
void interim_add_offhand(MeshBatch& batch, const Transform& frame, uint8_t kind, const Vec3& half_extents);

}  // namespace tw
