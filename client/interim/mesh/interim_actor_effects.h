// INTERIM: a stand-in for the grappling-hook head until its mesh builder
// lands: the same call, plain shapes.
#pragma once

#include "client/mesh/mesh_batch.h"

namespace tw {

// The hook head in its frame (flight along local -z), sized by k.
void interim_add_grappling_hook_head(MeshBatch& batch, const Transform& frame, float k);

}  // namespace tw
