#pragma once
// The ally rule for a caller that asks about many pairs while the region
// stands still (the snapshot build, once per viewer and candidate): the
// snapshot share gathers each combatant's ally facts once per batch and
// decides every viewer and candidate pair from them. The answer is
// ArenaSim::is_allied_combatant's.
#include "server/sim/core/arena_sim.h"

namespace tw {

// Fills the ally facts of the share's entries (one per occupied slot, in
// slot order, the rest of each entry set) and the share's rule flags from
// the region state.
void gather_ally_facts(const ArenaSim& sim, SnapshotShare& share);

// ArenaSim::is_allied_combatant of the two entries' combatants, from the
// gathered facts alone (the same state, unchanged since they were gathered).
bool allied_share_entries(const SnapshotShare& share, const SnapshotShare::Entry& a, const SnapshotShare::Entry& b);

}  // namespace tw
