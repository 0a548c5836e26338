#pragma once
// Ambient animals from the few records the server sends per flock or roost:
// each crow of a flock and each bat of a roost as one record for the
// wildlife builder to draw, and a ground-roaming pet blended between two
// snapshots. Pure functions of their arguments: the same records and clock
// give the same animals in the same order.
#include <cstdint>
#include <vector>

#include "shared/base/math.h"
#include "shared/protocol/snapshot_pets_viewer.h"
#include "shared/protocol/snapshot_wildlife_traps.h"

namespace tw {

enum class WildlifeKind : uint8_t { Crow = 0, Seagull = 1, CaveBat = 2, CoastalCrab = 3, CoveFish = 4, Jelly = 5 };
constexpr int kWildlifeKinds = 6;
constexpr uint8_t kWildlifeGlows = 1;  // flag bit 0: a glow quad goes with it

// One animal.
struct WildlifeEvalInstance {
    WildlifeKind kind = WildlifeKind::Crow;
    Vec3 position{};                // world metres
    Quat rotation{};
    Vec3 scale{1.0f, 1.0f, 1.0f};   // per axis, of the kit mesh
    Vec3 tint{1.0f, 1.0f, 1.0f};    // RGB multiplier
    float phase = 0.0f;             // animation phase; perched and roosting animals negative
    uint8_t flags = 0;
};

// Room the frame reserves before the evaluators append.
constexpr size_t kWildlifeReserve = 96;
// Flock and roost states that take off; any other value sits.
constexpr uint8_t kCrowScattered = 1;
constexpr uint8_t kBatsDisturbed = 1;
// A roamer blends only within this distance of its previous place.
constexpr float kRoamerBlendReach_m = 8.0f;

// The crows of one flock (2-8 of them), perched in a ring or scattering by
// the flock's age; `time` sways the perched ones.
void evaluate_crow_murder_instances(const CrowMurderNet& flock, float time, std::vector<WildlifeEvalInstance>& out);
// The bats of one roost (3-10), hanging upside down or fleeing along the
// roost's heading; the clock is accepted and not used.
void evaluate_cave_bat_instances(const CaveBatRoostNet& roost, float time, std::vector<WildlifeEvalInstance>& out);

// The current record blended from the previous by alpha (clamped to 0..1):
// position, velocity and the heading the short way round. No blend across a
// change of id, of the ship whose deck frame the position is in, or a jump
// of more than 8 m; a non-finite heading difference counts as none.
GroundPetRoamerNet interpolate_ground_roamer(const GroundPetRoamerNet& previous, const GroundPetRoamerNet& current,
                                             float alpha);

}  // namespace tw
