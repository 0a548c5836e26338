#pragma once
// Moving through a finished generated level: the one-step collision of a
// combatant against the level's volumes (or the whale belly's triangle mesh)
// and live buildings. The waypoint search is ProcgenLayout::find_next_nav_waypoint.
#include <vector>

#include "shared/collision/building_layout_cache.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combatant_state.h"

namespace tw {

// Advances one combatant by dt seconds (callers pass 1/60): integrates the
// position, snaps the feet to the support floor, pushes the body out of
// walls, stops a rising head under ceilings and decks, then resolves live
// buildings, whose layouts are solved through the caller's cache. The
// body's size is the record's body scale (0.1 or less reads as 1; clamped to
// 0.8..2.8), as the live buildings read it.
void predict_procgen_collision(const ProcgenLayout& layout, CombatantState& state, float dt, bool gates_open,
                               const std::vector<DestructibleBuildingNet>* buildings, BuildingLayoutCache& layouts);

}  // namespace tw
