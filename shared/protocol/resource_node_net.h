#pragma once
// One harvestable resource node of an island, as island generation places it
// and as the world snapshot carries it (19 bytes on the wire).
#include <cstdint>

#include "shared/base/math.h"

namespace tw {

constexpr uint8_t kResourceNodeKindCount = 13;

struct ResourceNodeNet {
    uint16_t id = 0;        // node id; its yaw and sway phase derive from it
    uint8_t kind = 0;       // node kind 0-12
    Vec3 pos{};             // world metres
    float remaining = 0.0f; // seconds until it can be harvested again; 0 when ready
    bool operator==(const ResourceNodeNet&) const = default;
};

}  // namespace tw
