// The world-kit asset library's names and numbers (the record and its
// functions are in client/render/world_kit_types.h, which the renderer's
// upload reads).
#pragma once

#include "client/render/world_kit_types.h"

namespace tw {

// A kit's 16-bit indices cap it at 65,535 vertices.
constexpr size_t kMaxKitVertices = 65535;

// Material codes the kits carry in TEXCOORD_0 (u · 255).
enum class GlbMatKind : uint8_t {
    Stone = 0,           // rock, tombstones, arch, sarcophagus; parts of buildings and wildlife
    Metal = 1,           // armour, helmets, shields, relics, ship fittings, the brazier
    Timber = 2,          // trunks, hulls, stumps, building timber
    Hide = 4,            // parts of wildlife, the necronomicon, the market stall
    BoneMount = 5,       // mount skulls and torsos: a negative material value like the bones
    Crow = 6,
    AuthoredFoliage = 7, // authored tree foliage, the fern clump, the flora kits
};

}  // namespace tw
