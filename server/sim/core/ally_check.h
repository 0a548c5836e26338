#pragma once
// The ally rule for a caller that asks about many pairs while the region
// stands still (the snapshot build, once per viewer and candidate): the
// colosseum crew lookup scans the slots for both combatants, so the caller
// asks once whether any slot carries a crew and skips the lookup when none
// does. The answer is ArenaSim::is_allied_combatant's. The snapshot share
// goes further: it gathers each combatant's ally facts once per batch and
// decides every viewer and candidate pair from them.
#include "server/sim/core/arena_sim.h"

namespace tw {

// Does any active combatant slot carry a colosseum crew?
bool any_colosseum_crew(const ArenaSim& sim);

// ArenaSim::is_allied_combatant(a, b); `colosseum_crews` is
// any_colosseum_crew(sim) of the same state.
bool allied_combatants(const ArenaSim& sim, const CombatantState& a, const CombatantState& b, bool colosseum_crews);

// Fills the ally facts of the share's entries (one per occupied slot, in
// slot order, the rest of each entry set) and the share's rule flags from
// the region state; share.colosseum_crews is any_colosseum_crew of it.
void gather_ally_facts(const ArenaSim& sim, SnapshotShare& share);

// allied_combatants of the two entries' combatants, from the gathered facts
// alone (the same state, unchanged since they were gathered).
bool allied_share_entries(const SnapshotShare& share, const SnapshotShare::Entry& a, const SnapshotShare::Entry& b);

}  // namespace tw
