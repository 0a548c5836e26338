#include "server/sim/naval/sea_docks.h"

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/naval/naval_rules.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {
constexpr float kHomePierZ = 78.5f;
// A ship lands its players this close to a dock: well inside the 18 m at
// which it may cash in cargo there, so it can trade before it comes in, and
// short of the 11 m at which a ship put to sea beside the home pier lies.
constexpr float kDockLandingReach_m = 9.0f;
}

int nearest_ocean_dock(const Vec3& pos, float radius, uint64_t ocean_seed) {
    const float d0 = pos.x * pos.x + (pos.z - kHomePierZ) * (pos.z - kHomePierZ);
    const float r2 = radius * radius;
    float best = d0 < r2 ? d0 : r2;
    int dock = kNoDock;
    const ChartedSeaIslands islands = charted_sea_islands(ocean_seed);
    for (int k = 1; k <= kLastIslandDock; ++k) {
        const Vec3& d = islands[static_cast<size_t>(k - 1)].dock;
        const float dk = (pos.x - d.x) * (pos.x - d.x) + (pos.z - d.z) * (pos.z - d.z);
        if (dk <= best) {
            dock = k;
            best = dk;
        }
    }
    if (dock != kNoDock) return dock;
    return d0 <= r2 ? kHomePierDock : kNoDock;
}

const char* ocean_dock_market_id(int dock, uint64_t ocean_seed) {
    if (dock < 1 || dock > kLastIslandDock) return "graveyard";
    return charted_sea_islands(ocean_seed)[static_cast<size_t>(dock - 1)].market_id;
}

// A ship is judged by where it lay at the start of the tick. Only coming in
// counts: a ship first seen at a dock (spawned or carried in there) lands
// nobody, nor does one that stays there, so players put to sea at a pier
// are not sent straight back ashore.
void ArenaSim::queue_dock_landings() {
    for (ShipSlot& ship : ships) {
        const int8_t was = ship.dock_at;
        const int dock = naval::is_sinking(ship.net) ? kNoDock
                                                      : nearest_ocean_dock(ship.net.pos, kDockLandingReach_m, naval::kOceanSeed);
        ship.dock_at = static_cast<int8_t>(dock);
        if (dock == kNoDock || was == kDockNotSeen || was == dock) continue;
        for (const CombatantSlot& s : slots) {
            const CombatantState& st = s.state;
            if (s.active != 1 || sf::is_ai(st) || st.player_id == 0 || st.parent_ship_id != ship.net.ship_id) continue;
            if (st.phase == CombatPhase::Shattered || st.phase == CombatPhase::RisingFromGrave) continue;
            dock_disembarks.push_back(DockDisembarkRequest{st.player_id, static_cast<uint32_t>(dock)});
        }
    }
}

}  // namespace tw
