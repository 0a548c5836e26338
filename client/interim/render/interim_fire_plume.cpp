/*
 * Adds two upright flame quads that share a centre and a phase, one along right and one across it;
 * the smaller variant is scaled by 0.7.
 */
#include "client/interim/render/interim_fire_plume.h"

#include <cmath>

namespace tw {

void interim_add_blackbody_fire_plume(FxBatch& fx, const Vec3& centre, const Vec3& right, const Vec3& up, float size,
                                      float time, int seed, float palette, bool large) {
    const float h = size * (large ? 1.0f : 0.7f);
    // Seed 3 at time 10 gives 5.19 + 2 = 7.19; fmod keeps long times below 64.
    const float phase = std::fmod(1.73f * static_cast<float>(seed) + 0.2f * time, 64.0f);
    const Vec3 side = normalize_or_zero(cross(up, right));
    for (const Vec3& axis : {right, side})
        fx.add_quad_uv_range(centre + up * h, axis * (0.45f * h), up * h, kFxFlameU0, kFxFlameU1, {phase, 0.3f, palette},
                             0.96f);
}

}  // namespace tw
