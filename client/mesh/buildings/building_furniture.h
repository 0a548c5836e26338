// Furniture that buildings and the hub place inside or beside their rooms:
// the smith's anvil on its hooped stump with a hammer, beside a quench
// barrel, and the plank trestle table, optionally laid with a tankard, a
// plate and a lit candle. Both stand in the frame of a position turned by
// yaw about +y.
#pragma once

#include "client/mesh/props/harbor_crate_hook.h"
#include "client/mesh/batch/mesh_batch.h"

#include <cstdint>

namespace tw::procgen {

void emit_smithy_anvil_and_barrel(MeshBatch& batch, const Vec3& position, float yaw, const BuildingMatCodes& codes);

// half_length along local x, half_width along local z; the top is 0.78 m up.
void emit_trestle_table(MeshBatch& batch, const Vec3& position, float yaw, float half_length, float half_width,
                        const Vec3& colour, const BuildingMatCodes& codes, uint32_t seed, bool laid);

// A tavern chair, its back at local +z; only the timber code is read.
void emit_tavern_chair(MeshBatch& batch, const Vec3& position, float yaw, const Vec3& colour,
                       const BuildingMatCodes& codes);

}  // namespace tw::procgen
