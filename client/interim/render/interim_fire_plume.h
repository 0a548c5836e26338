// Interim: the black-body fire plume of the environment meshes, until that
// library draws it: two crossed flame quads (u 2 to 3) phased by the seed.
#pragma once

#include "client/render/fx_batch.h"

namespace tw {

void interim_add_blackbody_fire_plume(FxBatch& fx, const Vec3& centre, const Vec3& right, const Vec3& up, float size,
                                      float time, int seed, float palette, bool large);

}  // namespace tw
