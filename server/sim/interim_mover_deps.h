#pragma once
// Interim form of what the mover asks of the hits subsystem, the spells and the
// melee evaluators (replaced when those are built): severing and
// channel interruption, the ward-sigil test and the chase slipstream.
#include <cstdint>

#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"
#include "shared/world/math.h"

namespace tw {
class ArenaSim;
}

namespace tw::interim {

// The bones of mask are lost.
void sever_bones(ArenaSim& sim, int slot, uint16_t mask, const Vec3& direction, const SkeletonPose& pose,
                 float strength);
// No channels exist yet: nothing to interrupt.
void interrupt_active_channels(ArenaSim& sim, int slot, uint64_t attacker_id, const Vec3& point);
// No ward sigils exist yet.
bool is_in_ossuary_ward_sigil(const ArenaSim& sim, const CombatantState& state);
// No slipstream yet: always 1.
float compute_chase_slipstream_scale(const CombatantState& self, const Vec3& self_pos, uint16_t buttons, float move_z,
                                     const CombatantState& other, const Vec3& other_pos);

}  // namespace tw::interim
