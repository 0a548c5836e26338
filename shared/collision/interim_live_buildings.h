#pragma once
// Interim form of the live-building step of the arena collision resolution:
// the body is pushed horizontally out of the solid boxes of each live
// destructible building near it (the solved layout's boxes that are neither
// floors nor ramps), the way the generated-level step pushes out of walls.
// Replaced when the arena collision resolution is built.
#include <cstdint>
#include <vector>

#include "shared/protocol/combatant_state.h"
#include "shared/protocol/structure_records.h"
#include "shared/world/ids.h"

namespace tw {

void resolve_live_buildings_collision(CombatantState& state, ArenaId arena, IslandBiome biome, uint64_t seed,
                                      const std::vector<DestructibleBuildingNet>& buildings);

}  // namespace tw
