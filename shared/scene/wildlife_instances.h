#pragma once
// Ambient animals from the few records the server sends per flock or roost:
// each crow of a flock and each bat of a roost as one record for the
// wildlife builder to draw, and a ground-roaming pet blended between two
// snapshots. Pure functions of their arguments: the same records and clock
// give the same animals in the same order.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/snapshot_pets_viewer.h"
#include "shared/protocol/snapshot_wildlife_traps.h"

namespace tw {

enum class WildlifeInstanceKind : uint8_t { Crow = 0, Seagull = 1, CaveBat = 2, CoastalCrab = 3, CoveFish = 4, Jelly = 5 };
constexpr int kWildlifeKinds = 6;
constexpr uint8_t kWildlifeGlows = 1;  // flag bit 0: a glow quad goes with it

// One animal.
struct WildlifeEvalInstance {
    WildlifeInstanceKind kind = WildlifeInstanceKind::Crow;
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

// Gulls: two (VR or tier Low) or four circling each of the first 16
// crates; otherwise also two following each ship, for at most half the
// tier's budget (6 Balanced, 12 High and up), and the rest of the budget
// wheeling over fixed spots of the hub, the open ocean, the biome islands
// and the guild fortresses. None in the forest void, the crypt cells and
// the dungeons. Only the wind's x and z are read.
constexpr size_t kGullCrateLimit = 16;
void evaluate_seagull_instances(ArenaId arena, const std::vector<FlotsamCrateNet>& crates,
                                const std::vector<ShipState>& ships, const Vec3& wind, float time, GraphicsTier tier,
                                bool vr_mode, std::vector<WildlifeEvalInstance>& out);

// Crabs on a biome island's beach, fish schools and jellies in the shallows
// round the camera, from the seeds and the clock (tick / 60 + offset) alone;
// nothing at tier Low, in VR, or outside the hub, the open ocean, the biome
// islands and the guild fortresses. A fish is added only while the whole
// list, whatever other evaluators put there first, holds fewer than
// 24 m + 28 records (m = tier - 1, at most 2).
void evaluate_coastal_microlife(uint64_t world_seed, ArenaId arena, IslandBiome biome, uint64_t island_seed,
                                uint32_t tick, float offset, const Vec3& camera, GraphicsTier tier, bool vr_mode,
                                std::vector<WildlifeEvalInstance>& out);
// The list size at which fish stop being added, by tier.
size_t coastal_fish_list_limit(GraphicsTier tier);

// The current record blended from the previous by alpha (clamped to 0..1):
// position, velocity and the heading the short way round. No blend across a
// change of id, of the ship whose deck frame the position is in, or a jump
// of more than 8 m; a non-finite heading difference counts as none.
GroundPetRoamerNet interpolate_ground_roamer(const GroundPetRoamerNet& previous, const GroundPetRoamerNet& current,
                                             float alpha);

}  // namespace tw
