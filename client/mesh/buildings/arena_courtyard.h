// A fixed arena's render scene (MeshBatch::add_arena_courtyard): one builder
// per arena. The temple courtyard and the forest void are drawn here from
// the same static boxes the physics uses, so their walls and floors match
// the collision world exactly.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/math.h"
#include "shared/collision/arena_box.h"

#include <vector>

namespace tw {

// The forest void's terraced ground: eleven ring boundaries (radius,
// height, occlusion), ten rings of 64 segments.
constexpr int kForestRingBounds = 11, kForestRings = 10, kForestRingSegments = 64;
constexpr float kRingR[kForestRingBounds] = {0.0f, 3.0f, 6.2f, 9.0f, 11.4f, 13.8f, 15.8f, 17.3f, 18.15f, 18.55f, 17.9f};
constexpr float kRingY[kForestRingBounds] = {0.0f, 0.0f, 0.0f, 0.0f, -0.02f, 0.03f, -0.03f, -0.1f, -0.42f, -1.55f, -3.4f};
constexpr float kRingAO[kForestRingBounds] = {1.0f, 1.0f, 0.98f, 0.96f, 0.88f, 0.8f, 0.72f, 0.62f, 0.45f, 0.25f, 0.12f};
// Boundaries from 6 carry the rim's bump in radius, from 8 in height too
// and the tilted outward normal.
constexpr int kForestBumpFrom = 6, kForestRimFrom = 8;
constexpr int kForestMaxDressing = 24;
constexpr int kForestStones = 16;
// The physics' static boxes of an arena (build_arena_static_boxes with
// its buildings), kept from the last call while the arena stays: the list
// the dispatcher hands its builders.
const std::vector<ArenaBox>& courtyard_boxes(ArenaId arena);

// A forest-void standing stone's height at time t.
float forest_void_stone_y(int i, float time);

}  // namespace tw
