#pragma once
// The whale-belly level's layout: hand-placed chambers, passages, deck and
// beam volumes, walls, torches, spawns and a single nav chain from the
// gullet to the blowhole. Its true walking surface is the whale-belly
// triangle mesh; these volumes describe the same decks as boxes.
#include "shared/collision/whale_belly_mesh.h"
#include "shared/collision/procgen_layout.h"

namespace tw {

inline constexpr Vec3 kWhaleBellySpawnPos{0.0f, 2.45f, 25.5f};

// Pure: two calls differ only in the descriptor copied into desc.
ProcgenLayout build_whale_belly_procgen_layout(const ProcgenDesc& desc);

}  // namespace tw
