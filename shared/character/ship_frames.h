#pragma once
// Deck frames of ships as the client's own warrior sees them: a warrior
// aboard keeps position, velocity and yaw in its ship's deck frame; these
// re-express them in another ship's frame or the world's, and blend angles
// the short way round.
#include <cstdint>
#include <vector>

#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw {

// Re-expresses state's position, velocity and yaw from the deck frame of
// from_ship (0: the world) into that of to_ship (0: the world). Nothing
// changes when the ids are equal. A from-ship missing from from_ships leaves
// the values as they are (taken as world values); a to-ship missing from
// to_ships leaves the world values in place. Either way the state's ship id
// becomes to_ship, even when that ship was not found. Either list may be null.
// Out of a deck the velocity gains the deck's own at that point, its turn
// (the ship's yaw rate) included; into a deck only the ship's linear
// velocity is taken off.
void convert_combatant_ship_frame(CombatantState& state, uint64_t from_ship, uint64_t to_ship,
                                  const std::vector<ShipState>* from_ships, const std::vector<ShipState>* to_ships);

// a + wrap(b - a) x t, wrapped to [-pi, pi]: the difference is folded the
// short way round. A non-finite difference counts as 0; a non-finite result
// gives 0.
float lerp_angle(float a, float b, float t);

}  // namespace tw
