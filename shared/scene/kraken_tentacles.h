#pragma once
// The joint chain of one kraken tentacle. The client draws the arm along these
// joints and the server strikes, cuts and reports the tip at the very same
// points, so both programs call this one function.
#include <array>
#include <cstdint>

#include "shared/base/math.h"
#include "shared/protocol/snapshot_flora_creatures.h"

namespace tw {

struct ShipState;

inline constexpr int kKrakenMaxJoints = 9;          // eight segments and the root
inline constexpr int kKrakenWholeSegments = 8;
// A tentacle record's mode byte: 0 or any other value sways free.
inline constexpr uint8_t kKrakenArmDeckSweep = 1;
inline constexpr uint8_t kKrakenArmHullClamp = 2;
inline constexpr uint8_t kKrakenArmCrewSnatch = 3;

// Writes joints 0..count-1 (count 2..9) in world metres; joints past count
// are left as they were. `ship` is the ship the tentacle works on, or null:
// a sweep, clamp or hold (modes 1-3) bends toward it, anything else sways
// free. A cut tentacle stops part-way along the whole arm's curve.
void compute_kraken_tentacle_joints(const Vec3& kraken_pos, float heading, float depth, int tentacle,
                                    const KrakenTentacleNet& arm, const ShipState* ship, float time,
                                    std::array<Vec3, kKrakenMaxJoints>& joints, int& count);

}  // namespace tw
