#pragma once
// Turns the chamber graph a generator has put into a layout into its solid
// shape and walking graph: floors, chasm walkways, bridge decks, ceilings and
// skylights, corridor floors, ramps and side walls, the entrance throat,
// chamber walls with door openings, lintels and gates, the crypt's corner
// ledge and pillars. Also fills every passage's port points.
#include "shared/collision/procgen_layout.h"
#include "shared/collision/procgen_volumes.h"

namespace tw::procgen {

// Appends to layout.volumes and layout.nav, writes the ports of every edge and
// may lower void_floor_y. Called once per layout.
void build_volumes_from_graph(ProcgenLayout& layout, const Palette& palette, bool with_crypt_ledge);

}  // namespace tw::procgen
