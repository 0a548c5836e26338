#pragma once
// Ambient wildlife: where the crow flocks perch and the cave bats roost in an
// arena (wildlife_seeding.cpp), and the figures of the step that frightens
// them (wildlife_step.cpp). The records are the snapshot's: a flock's
// `state` 1 is scattered, a roost's `state` 1 disturbed, and `state_time`
// the seconds since.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/base/math.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/snapshot_wildlife_traps.h"
#include "shared/base/ids.h"

namespace tw {

inline constexpr size_t kMaxCrowFlocks = 12;
inline constexpr size_t kMaxBatRoosts = 8;
inline constexpr uint8_t kWildlifeSettled = 0;
inline constexpr uint8_t kWildlifeScattered = 1;
inline constexpr float kCrowScatter_s = 14.0f;   // a scattered flock is gone this long
inline constexpr float kBatScatter_s = 12.0f;
inline constexpr float kMineRoostGuard_m = 6.5f; // the starter mine's own roost
inline constexpr Vec3 kIslandStarterMinePoint{-11.0f, 3.5f, -7.5f};
inline constexpr Vec3 kFortressStarterMinePoint{11.5f, 4.2f, -11.0f};

// The arena's flocks, ids 1, 2, 3 ... in seeding order, at most 12.
std::vector<CrowMurderNet> seed_crow_murders(ArenaId arena, IslandBiome biome, uint64_t seed,
                                             const ProcgenLayout* layout);
// The arena's roosts, ids 1, 2, 3 ..., at most 8.
std::vector<CaveBatRoostNet> seed_cave_bat_roosts(ArenaId arena, IslandBiome biome, uint64_t seed,
                                                  const ProcgenLayout* layout);

}  // namespace tw
