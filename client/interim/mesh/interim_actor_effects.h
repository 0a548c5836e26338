// INTERIM: stand-ins for the martial projectile and barrier effects until
// their mesh builders land. Same calls, same answers (a martial kind is
// drawn here and answers true), plain shapes.
#pragma once

#include "client/mesh/mesh_batch.h"

namespace tw {

// Charge glow for a charged projectile that is not a hook; then kinds 5-21
// are drawn as a glowing dart and answer true, the others false.
bool interim_add_martial_projectile_vfx(MeshBatch& batch, const ProjectileNet& p, float time);
// The barrier as a slab of its extents, tinted by kind; always true.
bool interim_add_martial_barrier_vfx(MeshBatch& batch, const TempBarrierNet& barrier, float time);

}  // namespace tw
