// Interim form of the summon plates and the engagement rules (replaced when
// they are built): two combatants are allies exactly when they share a
// non-zero team.
#include "server/sim/arena_sim.h"

namespace tw {

void ArenaSim::step_summon_plates(float) {}

bool ArenaSim::is_allied_combatant(const CombatantState& a, const CombatantState& b) const {
    return a.team != 0 && a.team == b.team;
}

bool ArenaSim::can_combatants_engage(const CombatantState& a, const CombatantState& b) const {
    return !is_allied_combatant(a, b);
}

}  // namespace tw
