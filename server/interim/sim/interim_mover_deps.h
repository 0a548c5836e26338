#pragma once
// Interim form of what the mover asks of the hits subsystem, the spells and the
// melee evaluators (replaced when those are built): severing, the ward-sigil
// test and the chase slipstream.
#include <cstdint>

#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"
#include "shared/base/math.h"

namespace tw {
class ArenaSim;
}

namespace tw::interim {

// The bones of mask are lost.
void sever_bones(ArenaSim& sim, int slot, uint16_t mask, const Vec3& direction, const SkeletonPose& pose,
                 float strength);
// Inside an ossuary ward sigil (a ward barrier, variant 1).
bool is_in_ossuary_ward_sigil(const ArenaSim& sim, const CombatantState& state);

}  // namespace tw::interim
