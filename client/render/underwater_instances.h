// Kelp forests and reef fish under the water around the camera, as kit
// instances in one list: kelp first, then fish. Kelp bends away from nearby
// swimmers. The fourth tint value of each instance is the phase the lit
// programs' wildlife motion reads: a stalk's sway phase, a fish's tail
// phase, so a forest does not sway and a school does not beat in step.
// The batch is rebuilt every call; the kelp stalks come from the
// caller's kept cells when it gives them (the same stalks, generated once
// per cell), else they are generated afresh.
#pragma once

#include "client/render/gpu_types.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

#include <cstdint>
#include <vector>

namespace tw {

namespace procgen {
struct CuttableKelpField;
class KeptKelpStalks;
}

constexpr uint32_t kMaxKelpInstances = 640;
constexpr uint32_t kMaxFishInstances = 768;
constexpr float kKelpPushReach_m = 2.65f;
constexpr float kKelpMaxPush_m = 1.35f;

struct UnderwaterInstanceBatch {
    std::vector<GpuInstanceData> instances;
    uint32_t kelp_first = 0;
    uint32_t kelp_count = 0;
    uint32_t fish_first = 0;
    uint32_t fish_count = 0;
};

// The kelp budget before the cap: 224 in VR, else 192, 320, 480 or 640 by tier.
uint32_t kelp_budget(GraphicsTier tier, bool vr_mode);
// Scale factors (x, y, z) of a fish species; other species 1.
Vec3 reef_fish_kind_scale(uint8_t kind);

void build_underwater_instance_batch(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                                     GraphicsTier tier, bool vr_mode, const std::vector<Vec3>& swimmers,
                                     UnderwaterInstanceBatch& out, const procgen::CuttableKelpField* cuts,
                                     procgen::KeptKelpStalks* kept = nullptr);

}  // namespace tw
