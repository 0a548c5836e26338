// The temporary barriers martial skills raise: a ring ward of bone posts
// with pulsing seams (kind 1), a glowing floor sigil with swaying shards
// (kind 2), a bone fence ring (kind 3), and a stone wall banded with glowing
// seams (any other kind).
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/protocol/snapshot_projectiles_fire.h"

#include <cstdint>

namespace tw::vfx {

constexpr uint8_t kBarrierStoneWall = 0;  // and any kind without a look of its own
constexpr uint8_t kBarrierRingWard = 1;
constexpr uint8_t kBarrierFloorSigil = 2;
constexpr uint8_t kBarrierBoneFence = 3;

// Smallest sizes the rings are drawn at (metres).
constexpr float kRingWardMinRadius_m = 1.2f;
constexpr float kBoneFenceMinExtent_m = 0.95f;

// age: seconds. Always true.
bool add_martial_barrier_vfx(MeshBatch& batch, const TempBarrierNet& barrier, float age);

}  // namespace tw::vfx
