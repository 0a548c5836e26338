#pragma once
// The ally rule for a caller that asks about many pairs while the region
// stands still (the snapshot build, once per viewer and candidate): the
// colosseum crew lookup scans the slots for both combatants, so the caller
// asks once whether any slot carries a crew and skips the lookup when none
// does. The answer is ArenaSim::is_allied_combatant's.
#include "server/sim/core/arena_sim.h"

namespace tw {

// Does any active combatant slot carry a colosseum crew?
bool any_colosseum_crew(const ArenaSim& sim);

// ArenaSim::is_allied_combatant(a, b); `colosseum_crews` is
// any_colosseum_crew(sim) of the same state.
bool allied_combatants(const ArenaSim& sim, const CombatantState& a, const CombatantState& b, bool colosseum_crews);

}  // namespace tw
