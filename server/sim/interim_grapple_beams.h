#pragma once
// Interim form of the grapple beams of the naval set pieces (replaced when
// the ships' spars are built): the fixed beams of the graveyard hub and the
// whale belly only; ships give no beams yet.
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw {

// One beam a grapple can catch on.
struct GrappleBeamSeg {
    uint64_t ship_id = 0;   // carrying ship, 0 fixed
    Vec3 a{}, b{};          // world
    Vec3 a_local{}, b_local{};  // the ship's frame (the world for a fixed beam)
    float floor_y = 0.0f;   // standing surface under the beam
};

// Fixed beams of every arena, this many at most.
constexpr size_t kMaxFixedGrappleBeams = 14;

void collect_grapple_beams(ArenaId arena, const std::vector<ShipState>& ships, std::vector<GrappleBeamSeg>& out);

}  // namespace tw
