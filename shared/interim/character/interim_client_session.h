#pragma once
// Interim form of the client session's frame conversion that the ship deck
// rules hand an overboard warrior to; replaced when the client session
// subsystem is built. The steed rig evaluation of that subsystem is not
// needed by anything built yet and has no interim form.
#include <cstdint>
#include <vector>

#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw::interim {

// Moves a combatant between ship deck frames (id 0 is the world). Nothing
// happens when the ids are equal. When from_ship_id is found among
// from_ships, position, velocity and yaw are turned into the world (the
// ship's transform, yaw and motion added); when to_ship_id is not 0 and is
// found among to_ships they are turned into that ship's frame; finally the
// combatant's ship id becomes to_ship_id. Either list may be null.
void convert_combatant_ship_frame(CombatantState& state, uint64_t from_ship_id, uint64_t to_ship_id,
                                  const std::vector<ShipState>* from_ships, const std::vector<ShipState>* to_ships);

}  // namespace tw::interim
