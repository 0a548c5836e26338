// The guild fortress's gate: its hit points, breach and the passage it opens.
#include "server/sim/core/arena_sim.h"

namespace tw {

void ArenaSim::restore_fortress_gate_whole() {
    fortress_gate_hp_value = fortress_gate_max_hp_value;
    fortress.gate_fallen = 0;
    set_passage_open(0);
}

}  // namespace tw
