#pragma once
// The aim rule: yaw and pitch follow the aim target, limited while a swing or
// kick is released; tourney classic and ring play use the tourney rule.
#include <cstdint>

#include "shared/character/locomotion_world.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"

namespace tw {

void apply_rera_aim_delta(CombatantState& state, float target_yaw, float target_pitch, float dt,
                          const ReraTuning& tuning, uint8_t ring_law,
                          const LocomotionWorld& world = default_locomotion_world());

}  // namespace tw
