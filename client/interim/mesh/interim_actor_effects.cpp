// INTERIM hook head and martial effects (see interim_actor_effects.h).
#include "client/interim/mesh/interim_actor_effects.h"

#include "client/mesh/projectile_meshes.h"
#include "shared/base/float_math.h"

#include <algorithm>

namespace tw {
namespace {
constexpr float kHookIronMaterial = 2.96f;
constexpr float kHookEyeMaterial = 38.94f;
constexpr Vec3 kHookIronColour{0.36f, 0.36f, 0.38f};
}  // namespace

void interim_add_grappling_hook_head(MeshBatch& batch, const Transform& f, float k) {
    batch.add_local_tube(f, {0, 0, 0.2f * k}, {0, 0, -0.12f * k}, 0.018f * k, 0.018f * k, kHookIronColour, 6, kHookIronMaterial, 0.0f,
                         true);
    batch.add_local_tube(f, {0, 0, 0.2f * k}, {0, 0, 0.26f * k}, 0.03f * k, 0.03f * k, kHempColour, 6,
                         kHookEyeMaterial, 0.0f, true);
    for (int t = 0; t < 3; ++t) {
        float s = 0.0f, c = 0.0f;
        sincos_f(kTwoPi * static_cast<float>(t) / 3.0f, s, c);
        const Vec3 root{0, 0, -0.12f * k}, bend{0.09f * k * c, 0.09f * k * s, -0.06f * k},
            tip{0.1f * k * c, 0.1f * k * s, 0.04f * k};
        batch.add_local_tube(f, root, bend, 0.014f * k, 0.012f * k, kHookIronColour, 5, kHookIronMaterial, 0.0f, false);
        batch.add_local_tube(f, bend, tip, 0.012f * k, 0.006f * k, kHookIronColour, 5, kHookIronMaterial, 0.0f, false);
    }
}

}  // namespace tw
