#pragma once
// Whether a combatant's blazing skull burns, and whether water puts out a
// skull being oiled: falling water on the head, or standing water over it.
// The client shows the same verdicts it predicts.
#include <cstdint>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw::martial {

// The flame is out while the combatant lies shattered, downed or reviving.
// Otherwise it burns on the skull, and for a lineage whose flame outlives the
// skull (lineage table) even with the skull severed.
bool is_blazing_skull_active(const CombatantState& state);

// position: the combatant's world position; ship: the deck it stands on, or
// null. Non-finite positions never quench.
bool should_quench_blazing_skull(const CombatantState& state, const Vec3& position, ArenaId arena,
                                 IslandBiome biome, uint64_t seed, const ShipState* ship);

}  // namespace tw::martial
