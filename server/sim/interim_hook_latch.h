#pragma once
// Interim forms of what a thrown grappling hook asks of the naval and rope
// owners (replaced when they are built): the hook meeting a grapple beam,
// and a new action rope hung from where it caught.
#include <cstdint>
#include <vector>

#include "server/sim/arena_sim.h"
#include "server/sim/interim_grapple_beams.h"

namespace tw::interim {

enum class BeamHitKind : uint8_t { None = 0, Glance = 1, Latch = 2 };

struct GrappleBeamHit {
    BeamHitKind kind = BeamHitKind::None;
    Vec3 contact{};       // world, on the beam
    uint64_t ship_id = 0; // the beam's ship, 0 fixed
    Vec3 attach{};        // the ship's frame (the world for a fixed beam)
    float beam_t = 0.0f;  // 0..1 along the beam
};

// The first beam within 0.26 m of the hook's step: a falling hook drapes its
// line over it (latch), a rising one glances off its underside.
GrappleBeamHit evaluate_grapple_beam_hit(const Vec3& from, const Vec3& to, const Vec3& vel,
                                         const std::vector<GrappleBeamSeg>& beams);

// A rope of `kind` hung at `point` (the ship's frame when ship_id is not 0);
// its id, or 0 when the region already holds 64 ropes.
uint16_t spawn_action_rope(ArenaSim& sim, uint8_t kind, const Vec3& point, float length, uint64_t ship_id,
                           float heading, uint16_t key);

}  // namespace tw::interim
