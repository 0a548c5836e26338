#pragma once
// The region's water rules for one combatant: the environment sample the
// mover reads, breath by lineage and the deep's marrow pressure. The swim
// velocity and the vertical bounds are the shared character rules'.
#include <array>
#include <cstdint>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/character/equipment.h"
#include "shared/character/swimming.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combatant_state.h"
#include "shared/scene/water_column.h"

namespace tw {

// Seed of the open ocean's floor and its safe zones.
inline constexpr uint64_t kOpenOceanSeed = 0x7E5EA1420001ull;
// The open ocean has no static world; bodies are held inside this square.
inline constexpr float kOpenOceanBound_m = 12000.0f;
// Under water for breath: in swimmable water this far under the surface.
inline constexpr float kBreathHoldDepth_m = 1.35f;
// Breath comes back this many seconds per second out of the water.
inline constexpr float kBreathRefillRate = 14.0f;
// The deep's pressure pulse goes out as a hard-landing event (kind 13) with
// this byte and the depth in metres as its value; a landing's byte is the
// struck bone.
inline constexpr uint8_t kMarrowPulseDetail = 1;

// The shared sample for a bare body of `lineage` standing at point (so the
// early exits for ships, ropes and boss climbs never apply). time is unused.
AquaticEnvSample evaluate_aquatic_environment(ArenaId arena, IslandBiome biome, uint64_t seed,
                                              const ProcgenLayout* layout, const Vec3& point, float time,
                                              uint8_t lineage, uint8_t flood);

// True with surface := the water surface when the arena has water at
// (x, y, z); else surface := the no-water height.
bool aquatic_water_surface_y(ArenaId arena, float x, float z, float y, float& surface, uint8_t flood);

// Advances breath (seconds in breath_s, 0..255 share in the state's o2 byte)
// and returns the drowning damage per second for this tick (0 while breath lasts).
float step_aquatic_lineage_o2(CombatantState& state, const AquaticEnvSample& env, float& breath_s, float dt);

}  // namespace tw
