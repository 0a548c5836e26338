// Interim form of the mover's hits, spell and melee dependencies (replaced
// when those subsystems are built).
#include "server/sim/interim_mover_deps.h"

#include "server/sim/arena_sim.h"
#include "shared/character/combatant_fields.h"

namespace tw::interim {

void sever_bones(ArenaSim& sim, int slot, uint16_t mask, const Vec3&, const SkeletonPose&, float) {
    if (slot < 0 || slot >= kRegionSlotCount) return;
    CombatantState& st = sim.slots[static_cast<size_t>(slot)].state;
    st.missing_bones = static_cast<uint16_t>(st.missing_bones | mask);
}

void interrupt_active_channels(ArenaSim&, int, uint64_t, const Vec3&) {}

bool is_in_ossuary_ward_sigil(const ArenaSim&, const CombatantState&) { return false; }

float compute_chase_slipstream_scale(const CombatantState&, const Vec3&, uint16_t, float, const CombatantState&,
                                     const Vec3&) {
    return 1.0f;
}

}  // namespace tw::interim
