#pragma once
// Dolphins riding the bow waves of moving ships near the camera, and a small
// pod circling a fixed point of the sea when no ship draws them. Each pod's
// behaviour comes from a sea creature's memory of players; every dolphin of
// a frame is a pure function of the world, the time, the camera and the
// ships: nothing is kept between frames.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/ecology/fauna_memory.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw {

// Dolphin pod moods.
enum : uint8_t {
    kDolphinIdle = 0,
    kDolphinBowRide = 1,
    kDolphinGuide = 2,   // leads towards a wreck
    kDolphinEscort = 3,
    kDolphinWary = 4,    // no dolphins
};

// One pod's situation as the mood reads it.
struct DolphinMoodContext {
    uint64_t player_key = 0;     // 0: a pod of no ship (the bank-wide maxima stand in)
    bool ship_moving = false;
    bool no_grudge = false;      // adds 0.25 to the trust
    bool escort = false;         // an escort was asked for
    float player_distance = 0.0f;  // metres, in plan
    bool wreck_known = false;
    Vec3 wreck_point{};
    float wreck_distance = 0.0f;   // metres, in plan
};

struct DolphinMoodDecision {
    uint8_t mood = kDolphinIdle;
    Vec3 target{};
    float leap = 0.0f;  // scales the height of the leaps
};

DolphinMoodDecision evaluate_dolphin_mood(const FaunaMemoryBank16& memory, const DolphinMoodContext& context);

namespace procgen {

struct DolphinInstance {
    Vec3 position{};        // body centre, world metres
    Quat rotation{};        // snout along local -z, up local +y
    float size = 0.0f;      // ship pods 1.08 / 0.95, the free pod 1.05 / 0.96
    float fluke_phase = 0.0f;  // -1..1, the tail beat
    uint8_t airborne = 0;   // more than 0.12 above the water surface
    uint8_t mood = kDolphinIdle;
    Vec3 target{};          // the wreck for a guiding pod, else zero
};

// Pods: two at tiers High and Ultra without VR, else one.
int dolphin_pod_limit(GraphicsTier tier, bool vr_mode);
// A ship draws bow riders while under way: 1.2 m/s across the water, half
// or full sail, or its oars out.
bool dolphin_ship_moving(const ShipState& ship);

// Clears out and fills it with the frame's dolphins, ship pods first. memory
// and player may be null (an empty bank stands in for no memory). Seed 0
// stands for the sunken wrecks' default seed.
void evaluate_bow_riding_dolphins(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                                  const std::vector<ShipState>& ships, GraphicsTier tier, bool vr_mode,
                                  std::vector<DolphinInstance>& out, const FaunaMemoryBank16* memory,
                                  const Vec3* player, bool escort);

}  // namespace procgen
}  // namespace tw
