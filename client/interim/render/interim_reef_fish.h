// Interim: the reef fish bait balls of the sea-world meshes, until that
// library evaluates them. The least the underwater batch needs: a few balls
// of fish circling seeded centres near the camera under water, per fish a
// position, an orientation, a size, a tint, a material value and a kind 0-4.
#pragma once

#include "shared/base/ids.h"
#include "shared/base/math.h"

#include <cstdint>
#include <vector>

namespace tw {

struct ReefFishInstance {
    Vec3 position;
    Quat orientation;
    float size = 0.0f;
    Vec3 tint;
    float material = 0.0f;
    uint8_t kind = 0;
};
static_assert(sizeof(ReefFishInstance) == 52);

namespace procgen {

void evaluate_reef_fish_baitballs(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                                  const std::vector<Vec3>& swimmers, GraphicsTier tier, bool vr_mode,
                                  std::vector<ReefFishInstance>& out);

}  // namespace procgen
}  // namespace tw
