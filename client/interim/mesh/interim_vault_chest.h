// Interim vault chest: a plain lidded chest standing where its definition
// puts it (in the parent's frame when one is given), until the stations'
// own sculpted chest is built.
#pragma once

#include "client/mesh/mesh_batch.h"
#include "shared/scene/arena_stations.h"

namespace tw {

void interim_add_friendly_vault_chest(MeshBatch& b, const FriendlyVaultChestDef& def, float time,
                                      const Transform* parent);

}  // namespace tw
