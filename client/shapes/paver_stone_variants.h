// The eight paving-stone meshes of the road pavers: low, bevelled, slightly
// irregular cobbles about 0.6 m by 0.48 m. Each variant has its own seeded
// noise and jitter, one strongly chamfered and dipped corner, a crack
// across the top (variants 5-7) and its own colour.
#pragma once

#include "client/render/world_kit_types.h"

#include <cstdint>

namespace tw {

constexpr uint8_t kPaverStoneMaterialKind = 17;
constexpr uint8_t kFirstCrackedPaverVariant = 5;
constexpr float kPaverShapeMin = 0.2f;
constexpr float kPaverShapeMax = 2.0f;

struct RoadPaverMeshLibrary {
    // Clears `out` and fills it with variant `variant`'s stone (sequential
    // indices, three new vertices a triangle). The shape values are clamped
    // to 0.2..2; the renderer passes 1 and 1.
    static void build_single_variant(uint8_t variant, float jitter_scale, float sink_scale, WorldKitLodSubMesh& out);
};

}  // namespace tw
