#pragma once
// Pieces of the game-master actions that the test scenes share.
#include "server/sim/arena_sim.h"

namespace tw {

// Lets go of every rope and climb: rope ids, the grapple stowed with its
// pending toggle, the climbed boss and zone.
void release_ropes_and_climb(ArenaSim::CombatantSlot& s);

}  // namespace tw
