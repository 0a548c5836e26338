// A fixed hub scene for the world frame's window tests and benchmark: the
// own warrior at a chosen spot and others in a fan in front of it walking
// across the view, as a pair of snapshots the frame plays between.
#pragma once

#include "client/session/jitter_buffer.h"
#include "client/session/playout.h"
#include "client/world/world_frame.h"

namespace tw::hub_scene {

constexpr uint64_t kOwnEntity = 1;

struct HubScene {
    Vec3 spawn{-62.0f, 0.0f, -26.0f};  // the own warrior (y from the floor)
    // The hub, or a biome island (its default seed) for the same scene.
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome = IslandBiome::HomeFjord;
    int warriors = 96;
    bool extras = false;               // a burning skull, a carried torch, a projectile and a barrier
    bool records = true;               // with the extras: the projectile and the barrier
    bool dressed = false;              // every warrior armed, armoured and wearing cosmetics (dress_warrior)
    TimedSnapshot previous, drawn;
    PlayoutFrame playout;
};

// Arms and dresses the k-th warrior of a crowd as a custom build: a weapon
// and off-hand by k, every bone marked worn (a custom build wears the armour
// kinds of its record, which the hub scene sets to iron), a crown, mantle
// and two bling pieces, rune strokes,
// the head bar on half, a pet on each shoulder and carried goods (crates,
// cannon shot, an instrument, a grapple) on some.
void dress_warrior(CombatantState& s, uint8_t k);

// The scene's floor height at (x, z) (0 where there is none).
float floor_at(const HubScene& s, float x, float z);

// The hub's five live timber buildings, whole, as the server seeds them.
const std::vector<DestructibleBuildingNet>& hub_buildings();

// The pair for time t (seconds): both snapshots and the playout frame.
void place(HubScene& s, double t);

// The frame's inputs for the scene at a tier.
WorldFrameInputs inputs(const HubScene& s, int tier, double t, int width, int height, int dynamic_capacity,
                        int sample_count);

}  // namespace tw::hub_scene
