#pragma once
// Region operations the hub step, the snapshot overlay and the player
// services call that the region simulation does not have yet. Each stands for
// the ArenaSim member of the same name; interim forms replaced when the
// region's loadout, quest and island services are built. They keep what they
// set in the region's own fields where it has one.
#include <cstdint>
#include <string>
#include <vector>

#include "server/hub/player_session.h"
#include "server/interim/hub/interim_region_ops.h"
#include "server/sim/core/arena_sim.h"

namespace tw::interim {


// The player's live slot, or null.
ArenaSim::CombatantSlot* player_slot(ArenaSim& sim, uint64_t player_id);
const ArenaSim::CombatantSlot* player_slot(const ArenaSim& sim, uint64_t player_id);

void set_player_chart_pin(ArenaSim& sim, uint64_t player_id, bool active, uint8_t tier, int32_t q, int32_t r);
bool is_player_in_recent_combat(const ArenaSim& sim, uint64_t player_id, float seconds);
bool has_sealed_tomb(const ArenaSim& sim);
// A new siege window: the region's capture reset, the vault shut and the gate standing whole.
void reset_fortress_siege_capture(ArenaSim& sim);
// Interim: the fortress's already-plundered flag.
void set_fortress_already_plundered(ArenaSim& sim);
// Interim: set_fortress_siege_window_open.
void set_fortress_siege_window_open(ArenaSim& sim, bool open);

}  // namespace tw::interim
