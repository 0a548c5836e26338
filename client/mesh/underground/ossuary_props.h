// Bone and crystal props of the crypts and islands (ossuary_props.cpp): the
// pedestal skull, the bone pile and the ossuary geode node, drawn through
// MeshBatch methods; the counts their tests name.
#pragma once

#include "client/mesh/batch/mesh_batch.h"

#include <cstddef>

namespace tw {

// A sculpted skull needs this many vertices of room under the budget, else
// the procedural skull stands in.
constexpr size_t kSculptedSkullHeadroom = 3600;
// Bones of a bone pile (beside its three cobbles and its skull).
constexpr int kBonePileBones = 5;
// Crystals of a geode node: one upright, six leaning out.
constexpr int kGeodeCrystals = 7;

}  // namespace tw
