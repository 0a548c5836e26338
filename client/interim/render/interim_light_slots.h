// Interim: the point-shadow slot record of the light culling, with the
// fields the caster drawing reads, until the light manager exists. No slot
// is ever filled yet, so the point-shadow pass draws nothing.
#pragma once

#include "client/render/render_math.h"

#include <cstdint>

namespace tw {

struct ShadowAtlasSlot {
    int32_t light_index = -1;  // negative: unused
    Vec3 light_pos;
    float light_range = 0.0f;
    uint8_t dirty = 0;
    TorchCubeVps faces;
};

}  // namespace tw
