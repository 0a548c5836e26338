// INTERIM: stand-ins for the grappling-hook head and the martial projectile
// and barrier effects until their mesh builders land. Same calls, same
// answers (a martial kind is drawn here and answers true), plain shapes.
#pragma once

#include "client/mesh/mesh_batch.h"

namespace tw {

// The hook head in its frame (flight along local -z), sized by k.
void interim_add_grappling_hook_head(MeshBatch& batch, const Transform& frame, float k);
// Charge glow for a charged projectile that is not a hook; then kinds 5-21
// are drawn as a glowing dart and answer true, the others false.
bool interim_add_martial_projectile_vfx(MeshBatch& batch, const ProjectileNet& p, float time);

}  // namespace tw
