// The wandering packs an arena starts with. The graveyard hub's roam the
// southern highlands, each on its own four-waypoint patrol, far enough from
// the plaza, the harbour and the colosseum that they sleep at tier 3 (or walk
// unseen at tier 2) until a player climbs up to them. In a pod mesh every
// pod's hub seeds the same packs, and each pack stays with one pod only.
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

size_t ArenaSim::release_wandering_packs_owned_elsewhere() {
    if (mesh_pod_id == 0 || mesh_quadtree == nullptr) return 0;
    size_t released = 0;
    for (Tier3PackState& p : alife.packs) {
        // Only seeded packs still at tier 3: nothing of them walks as a member yet.
        if (p.members == 0 || (p.flags & MonsterALifeManager::kPackSpawned) == 0 ||
            (p.flags & MonsterALifeManager::kPackExpanded) != 0)
            continue;
        const size_t route = p.route_cursor / 4u;
        if (route >= alife.routes.size() || route == alife.transfer_route) continue;
        // The pack's home is its route's first waypoint; the pod owning that
        // cell keeps it, every other pod empties its copy (an empty pack is
        // what an adopted monster reuses).
        const MonsterALifeManager::PatrolRoute& r = alife.routes[route];
        const uint16_t owner = mesh_quadtree->evaluate_hysteresis_authority_mm10(
            metres_to_mm10(alife_metres(r.x[0])), metres_to_mm10(alife_metres(r.z[0])), 0, 0.0f);
        if (owner == mesh_pod_id) continue;
        p.members = 0;
        ++released;
    }
    return released;
}

}  // namespace tw
