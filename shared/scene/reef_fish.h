#pragma once
// Schools of small reef fish circling in balls over the sunken wrecks and
// around the islands, with one or two predators patrolling near them; the
// fish flee swimmers and predators. Every fish of a frame is a pure function
// of the world, the time, the camera and the swimmers: nothing is kept.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw::procgen {

// Species of a reef fish.
enum : uint8_t {
    kReefFishCommon = 0,
    kReefFishBlue = 1,
    kReefFishYellow = 2,
    kReefFishGreen = 3,
    kReefFishPredator = 4,
};

// One fish of the frame.
struct ReefFishInstance {
    Vec3 position{};        // body centre, world metres
    Quat rotation{};        // the head points along local -z
    float size = 0.0f;      // body size factor
    Vec3 colour{};          // body colour, RGB
    float tail_phase = 0.0f;  // radians added to the tail beat
    uint8_t species = kReefFishCommon;
};

// Balls and fish farther than this from the camera are not placed.
inline constexpr float kReefFishDrawRange_m = 135.0f;

// Balls per tier: 2 at Low or in VR, else 4, 6 or 8.
int reef_fish_ball_count(GraphicsTier tier, bool vr_mode);
// Fish per ball: 12 in VR, else 10, 18, 26 or 34 by tier.
int reef_fish_per_ball(GraphicsTier tier, bool vr_mode);
// Predators: one, two above Low without VR.
int reef_fish_predator_count(GraphicsTier tier, bool vr_mode);

// Clears out and fills it with the frame's fish: every ball's fish in ball
// order, then the predators. Nothing outside the sea-bearing arenas (the
// hub, the open ocean, the biome islands, the guild fortress and the
// personal islands). Seed 0 stands for the sunken wrecks' default seed.
void evaluate_reef_fish_baitballs(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                                  const std::vector<Vec3>& swimmers, GraphicsTier tier, bool vr_mode,
                                  std::vector<ReefFishInstance>& out);

}  // namespace tw::procgen
