// The wild ecology of a personal island or guild fortress (its trees, stone
// outcrops, starter iron vein, the mine's bat roost, living flora and the
// mine seal), and the castaway start of a new personal island: a driftwood
// shack on its pad, a slate road to the landing and one peon.
#include <algorithm>
#include <array>

#include "server/sim/core/arena_sim.h"
#include "server/sim/fauna/wildlife.h"
#include "server/sim/islands/island_rules.h"
#include "server/sim/islands/personal_island.h"
#include "server/sim/world/building_damage.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/world/island_content.h"

namespace tw {

namespace {

constexpr float kWeTreeRadius_m = 0.65f;
constexpr float kWeTreeHeight_m = 5.4f;
constexpr std::array<Vec3, 12> kWeTrees{{{8.5f, 0.0f, 14.5f},
                                         {13.0f, 0.0f, 10.0f},
                                         {-13.5f, 0.0f, 13.5f},
                                         {-15.0f, 0.0f, 6.5f},
                                         {15.5f, 0.0f, 4.0f},
                                         {-16.0f, 3.5f, -3.5f},
                                         {16.0f, 3.5f, -3.5f},
                                         {-9.5f, 6.0f, -12.5f},
                                         {9.5f, 6.0f, -12.5f},
                                         {-14.0f, 0.0f, 19.0f},
                                         {14.0f, 0.0f, 19.0f},
                                         {7.5f, 0.0f, 7.0f}}};
constexpr std::array<Vec3, 4> kWeOutcrops{{{11.5f, 3.5f, 2.0f},
                                           {-11.5f, 3.5f, 2.0f},
                                           {12.5f, 6.0f, -8.5f},
                                           {-12.5f, 6.0f, -8.5f}}};
constexpr float kWePointProbe_m = 1.0f;       // a point's floor is probed this far above it
constexpr uint16_t kWeIronVeinId = 5;
constexpr Vec3 kWeIslandIronVein{-11.0f, 4.5f, -6.55f};
constexpr Vec3 kWeFortressIronVein{11.5f, 5.2f, -10.05f};
constexpr float kWeExhaustedVeinRegrow_s = 86400.0f;
constexpr Vec3 kWeMineRoostOffset{0.0f, 2.75f, -0.75f};
constexpr uint8_t kWeMineRoostBats = 9;
constexpr uint64_t kWeWildFloraSeed = 0x7E810329ull;   // a wild island seeded with 0

// The castaway start.
constexpr Vec3 kWeShackProbe{-7.5f, 1.5f, 10.5f};
constexpr Vec3 kWeShackHalf{2.8f, 2.0f, 2.6f};
constexpr uint8_t kWeShackUnits = 3;
constexpr float kWePadHalfX_m = 3.6f, kWePadHalfZ_m = 3.4f, kWePadHeight_m = 2.0f, kWePadFalloff_m = 18.0f;
constexpr float kWeRoadStartX_m = -5.3f;
constexpr Vec3 kWeRoadEnd{0.0f, 0.0f, 8.5f};
constexpr float kWeRampWidth = 1.2f, kWeRampExtra = 1.0f, kWeRampHeight = 4.2f;
constexpr float kWeRoadWidth_m = 2.2f;
constexpr uint8_t kWeRepairIdle = 255;
constexpr uint8_t kWeCastawayTechStage = 1;
constexpr uint8_t kWeCastawayRingLaw = 1;
constexpr uint16_t kWeCastawayTimber = 45, kWeCastawayStone = 20, kWeCastawayIron = 0;

bool we_island_arena(ArenaId a) { return a == ArenaId::GuildFortress || a == ArenaId::PersonalIsland; }

}  // namespace

void ArenaSim::seed_wild_island_ecology() {
    if (!we_island_arena(arena)) return;
    const bool fortress_arena = arena == ArenaId::GuildFortress;
    const bool level = layout_active == 1;
    // 4. A point's height: the level's floor a metre above it (0 when it falls
    // to the level's base), or without a level the point raised a metre.
    auto ground = [&](const Vec3& p) {
        return level ? island_floor_under(p, kWePointProbe_m) : std::max(p.y + kWePointProbe_m, 0.0f);
    };
    // 1.
    island_obstacles.clear();
    island_nodes.clear();
    // 2. The trees.
    for (const Vec3& t : kWeTrees) {
        IslandObstacle o;
        o.pos = Vec3{t.x, ground(t), t.z};
        o.radius = kWeTreeRadius_m;
        o.height = kWeTreeHeight_m;
        o.is_rock = 0;
        island_obstacles.push_back(o);
    }
    // 3. The stone outcrops, ids 1-4.
    for (size_t i = 0; i < kWeOutcrops.size(); ++i) {
        ResourceNodeNet n;
        n.id = static_cast<uint16_t>(i + 1);
        n.kind = kNodeKindCutStone;
        n.pos = Vec3{kWeOutcrops[i].x, ground(kWeOutcrops[i]), kWeOutcrops[i].z};
        n.remaining = 0.0f;
        island_nodes.push_back(n);
    }
    // 5. The starter iron vein; an exhausted mine's vein waits a day.
    const bool mine_exhausted = personal_island.active != 0 && personal_island.starter_mine_iron == 0;
    {
        ResourceNodeNet vein;
        vein.id = kWeIronVeinId;
        vein.kind = kNodeKindIronVein;
        vein.pos = fortress_arena ? kWeFortressIronVein : kWeIslandIronVein;
        if (level) vein.pos.y = island_floor_under(vein.pos, 0.0f);
        vein.remaining = mine_exhausted ? kWeExhaustedVeinRegrow_s : 0.0f;
        island_nodes.push_back(vein);
    }
    // 6. The mine's own roost, unless one already hangs there.
    const Vec3 mine = fortress_arena ? kFortressStarterMinePoint : kIslandStarterMinePoint;
    const bool roost_near_mine = std::any_of(cave_bat_roosts.begin(), cave_bat_roosts.end(), [&](const CaveBatRoostNet& r) {
        const Vec3 d = r.pos - mine;
        return d.x * d.x + d.y * d.y + d.z * d.z <= kMineRoostGuard_m * kMineRoostGuard_m;
    });
    if (cave_bat_roosts.size() < kMaxBatRoosts && !roost_near_mine) {
        uint16_t top = 0;
        for (const CaveBatRoostNet& r : cave_bat_roosts) top = std::max(top, r.id);
        CaveBatRoostNet r;
        r.id = static_cast<uint16_t>(top + 1);
        r.pos = mine + kWeMineRoostOffset;
        r.heading = 0.0f;
        r.count = kWeMineRoostBats;
        cave_bat_roosts.push_back(r);
    }
    // 7. The living flora among the new trees and nodes, clear of the buildings.
    const uint64_t seed = world_seed();
    flora.init_island(arena, IslandBiome::HomeFjord, seed != 0 ? seed : kWeWildFloraSeed, false, island_obstacles,
                      island_nodes);
    flora.sync_building_exclusions(fire.structures, personal_island.buildings);
    sync_flora_trunk_bodies();
    // 8.
    sync_starter_mine_seal_body();
}

void ArenaSim::seed_wild_castaway_island() {
    if (personal_island.active == 0) return;
    // 1.
    seed_wild_island_ecology();
    // 2.
    const float y0 = layout_active == 1 ? island_floor_under(kWeShackProbe, 0.0f) : 0.0f;
    const Vec3 at{kWeShackProbe.x, y0, kWeShackProbe.z};
    // 3. The driftwood shack, built and whole.
    IslandBuildingNet shack;
    shack.id = 1;
    shack.kind = static_cast<uint8_t>(IslandBuildingKind::DriftwoodShack);
    shack.material = 0;
    shack.construction_stage = kIslandStageConstructed;
    shack.status_flags = 0;
    shack.integrity_pct = 100;
    shack.building_byte_7 = kWeShackUnits;   // delivered
    shack.building_level = kWeShackUnits;    // required
    shack.position = at;
    shack.half_extents = kWeShackHalf;
    shack.yaw = 0.0f;
    shack.destructible_value = kBuildingAllPartsIntact;
    shack.destructible_word = 0;
    shack.destructible_byte = kWeRepairIdle;
    shack.hit_points = kBuildingMaxHp;
    (void)add_island_building(shack);
    PersonalIslandNet& p = personal_island;
    // 4. Its pad.
    terraform.add_flatten_box(at, kWePadHalfX_m, kWePadHalfZ_m, 0.0f, kWePadHeight_m, false, kWePadFalloff_m);
    if (p.terraform_pads.size() < kMaxIslandTerraformPads)
        p.terraform_pads.push_back(IslandTerraformPadNet{at, kWePadHalfX_m, kWePadHalfZ_m, 0.0f, kWePadHeight_m});
    // 5. The slate road down to the landing.
    const Vec3 road_from{kWeRoadStartX_m, y0, kWeShackProbe.z};
    terraform.add_smooth_ramp({road_from, kWeRoadEnd}, kWeRampWidth, kWeRampExtra, false, kWeRampHeight, 0.0f);
    if (p.slate_roads.size() < kMaxIslandSlateRoads)
        p.slate_roads.push_back(IslandSlateRoadNet{road_from, kWeRoadEnd, kWeRoadWidth_m});
    // The shack may have cleared plants away; their trunks go with them.
    sync_flora_trunk_bodies();
    // 6.
    (void)hire_island_worker(static_cast<uint8_t>(IslandWorkerRole::SkeletonPeon), "SkeletonPeon");
    // 7. The castaway's record.
    p.tech_stage = kWeCastawayTechStage;
    p.dueling_ring_law = kWeCastawayRingLaw;
    p.starter_mine_iron = kStarterMineIron;
    p.timber = kWeCastawayTimber;
    p.cut_stone = kWeCastawayStone;
    p.iron = kWeCastawayIron;
    p.worker_supply_cap = compute_island_worker_supply_cap(p.buildings);
    p.worker_count = static_cast<uint8_t>(p.workers.size());
    sync_starter_mine_seal_body();
}

}  // namespace tw
