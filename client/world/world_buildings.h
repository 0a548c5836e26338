// The live destructible buildings of a region, drawn from the same specs
// the layout solver turns into their colliders.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/ids.h"

namespace tw {

// Every live building record bound on the batch (those underground left
// out) as a destructible building, at the batch's clock. Returns how many
// were drawn.
int add_live_buildings(MeshBatch& batch, ArenaId arena);

}  // namespace tw
