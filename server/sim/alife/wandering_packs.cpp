// The wandering packs an arena starts with. The graveyard hub's roam the
// southern highlands, each on its own four-waypoint patrol, far enough from
// the plaza, the harbour and the colosseum that they sleep at tier 3 (or walk
// unseen at tier 2) until a player climbs up to them.
#include <array>

#include "server/sim/core/arena_sim.h"

namespace tw {

namespace {

struct WpPack {
    MonsterPackKind kind;
    uint8_t members;
    std::array<Vec3, 4> route;   // y is unused: the ground decides
};

// The upper plateau west of the ledge at x -30, and the lower one east of it;
// each route keeps to its own level.
constexpr std::array<WpPack, 3> kWpHubPacks{{
    {MonsterPackKind::BarrowHound, 4, {{{-85.0f, 0.0f, -150.0f}, {-45.0f, 0.0f, -150.0f}, {-45.0f, 0.0f, -110.0f},
                                        {-85.0f, 0.0f, -110.0f}}}},
    {MonsterPackKind::PatrolSkeleton, 3, {{{-15.0f, 0.0f, -170.0f}, {25.0f, 0.0f, -170.0f}, {25.0f, 0.0f, -130.0f},
                                           {-15.0f, 0.0f, -130.0f}}}},
    {MonsterPackKind::CinderRaider, 2, {{{20.0f, 0.0f, -120.0f}, {55.0f, 0.0f, -120.0f}, {55.0f, 0.0f, -95.0f},
                                         {20.0f, 0.0f, -95.0f}}}},
}};

}  // namespace

size_t ArenaSim::seed_wandering_monster_packs() {
    if (arena != ArenaId::GraveyardHub) return 0;
    size_t seeded = 0;
    for (const WpPack& p : kWpHubPacks) {
        const uint16_t route = alife.add_patrol_route(p.route);
        seeded += alife.spawn_tier3_pack(p.kind, p.route[0], route, p.members) != 0 ? 1 : 0;
    }
    return seeded;
}

}  // namespace tw
