#pragma once
// The beams a thrown grappling hook can catch on: the yard, the two rails and
// the galley's crow's nest of every ship afloat, the fixed beams of the
// graveyard hub and the whale belly, and a hook's path meeting one of them.
#include <cstdint>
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

// Fixed beams of every arena, this many at most; ships give at most six each.
constexpr size_t kMaxFixedGrappleBeams = 14;
constexpr size_t kMaxGrappleBeamsPerShip = 6;

// Clears `out` and fills it: the ships' beams in list order, then the arena's fixed beams.
void collect_grapple_beams(ArenaId arena, const std::vector<ShipState>& ships, std::vector<GrappleBeamSeg>& out);

enum class BeamHitKind : uint8_t { None = 0, Glance = 1, Latch = 2 };

struct GrappleBeamHit {
    BeamHitKind kind = BeamHitKind::None;
    Vec3 contact{};       // world, on the beam
    uint64_t ship_id = 0; // the beam's ship, 0 fixed
    Vec3 attach{};        // the ship's frame (the world for a fixed beam)
    float floor_y = 0.0f; // the beam's standing surface
    float beam_t = 0.0f;  // 0..1 along the beam
};

// The nearest beam within 0.52 m of the hook's path (sampled at fifths of
// the step; later beams win ties). A hook rising fast past a beam from below
// glances off it; any other touch latches.
GrappleBeamHit evaluate_grapple_beam_hit(const Vec3& from, const Vec3& to, const Vec3& vel,
                                         const std::vector<GrappleBeamSeg>& beams);

}  // namespace tw
