// Broken hulls on the sea floor: every wreck site of the arena within 210 m
// of the viewpoint, each a shadow range of its own with its object frame in
// the hull's own axes — keel, end posts, ribs, gapped planking, a broken
// mast with a torn sail, an anchor and a treasure chest beside it.
#pragma once

#include "client/mesh/coral_mesh.h"
#include "client/mesh/mesh_batch.h"
#include "shared/base/ids.h"
#include "shared/scene/sunken_wrecks.h"

namespace tw {

constexpr float kWreckDrawRange_m = 210.0f;
// The rib of hull index i on side k (0 left, 1 right) is broken short.
bool wreck_rib_short(int i, int k);
// Whether plank row r of strake v on side k is still there.
bool wreck_plank_present(int v, int k, int r);
// The rib's top height in the site frame (scale s).
float wreck_rib_top_y(int i, int k, float s);

// One site's hull, mast, sail, anchor and chest.
void add_sunken_wreck(MeshBatch& b, const procgen::SunkenWreckSite& site);
// The coral round view (copied from `coral` where it drew the same
// features), then the arena's sites within range of it; returns how many
// sites were drawn.
int append_sunken_wrecks_to_mesh(MeshBatch& b, ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& view,
                                 CoralMeshKeep* coral = nullptr);

}  // namespace tw
