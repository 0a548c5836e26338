// Off-hand item meshes: the two shields, the grimoire and the soul-lantern
// (MeshBatch::add_offhand), by off-hand kind.
#pragma once

#include "client/mesh/batch/mesh_batch.h"

namespace tw {

constexpr OffhandKind kOffhandRoundShield = 1;
constexpr OffhandKind kOffhandKiteShield = 2;
constexpr OffhandKind kOffhandElementalGrimoire = 3;
constexpr OffhandKind kOffhandSoulLantern = 4;

// The grimoire sigil's glow for an element; Fire for any value but 0, 1 and 3.
Vec3 grimoire_glow(ElementKind element);

}  // namespace tw
