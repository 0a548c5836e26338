// What a viewer's snapshot carries of the island: the island record whole,
// the live buildings (with the parts that burn and the heat of their char),
// the RTS workers and the traps, each list to its cap.
#include <algorithm>

#include "server/sim/core/arena_sim.h"
#include "server/sim/islands/personal_island.h"

namespace tw {

namespace {

template <class T>
void copy_capped(const std::vector<T>& from, std::vector<T>& to, size_t cap) {
    to.assign(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(std::min(from.size(), cap)));
}

}  // namespace

void ArenaSim::snap_island_and_buildings(WorldSnapshotMsg& out) const {
    out.has_personal_island = personal_island.active != 0 ? 1 : 0;
    if (out.has_personal_island != 0) out.personal_island = personal_island;  // lists reuse their room
    copy_capped(building_nets, out.destructible_buildings, kMaxSnapshotDestructibleBuildings);
    // The heat its smoulder reads is its record's scorch, the one byte the
    // fire raises and repairs lower.
    for (DestructibleBuildingNet& d : out.destructible_buildings)
        d.fire_heat = std::min(d.layout_fraction, kMaxBuildingFireHeat);
    copy_capped(rts_workers, out.rts_workers, kMaxIslandWorkers);
    copy_capped(trap_nets, out.traps, kMaxSnapshotTraps);
}

}  // namespace tw
