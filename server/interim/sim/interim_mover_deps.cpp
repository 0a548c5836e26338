// Interim form of the mover's hits, spell and melee dependencies (replaced
// when those subsystems are built).
#include "server/interim/sim/interim_mover_deps.h"

#include "server/sim/core/arena_sim.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::interim {

void sever_bones(ArenaSim& sim, int slot, uint16_t mask, const Vec3&, const SkeletonPose&, float) {
    if (slot < 0 || slot >= kRegionSlotCount) return;
    CombatantState& st = sim.slots[static_cast<size_t>(slot)].state;
    st.missing_bones = static_cast<uint16_t>(st.missing_bones | mask);
}

bool is_in_ossuary_ward_sigil(const ArenaSim& sim, const CombatantState& state) {
    return sim.inside_ward_barrier(sim.combatant_world_pos(state));
}

}  // namespace tw::interim
