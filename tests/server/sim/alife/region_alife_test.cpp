// The region's A-Life step: the tier-3 slices, demotion, the promotion
// budget, seating woken monsters, the players' cluster fields, the melee
// ring's candidates, and the RTS fields and custom flow obstacles.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "server/sim/region_test_support.h"
#include "server/sim/alife/rts_flow_fields.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/scene/arena_floor.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::add_test_building;
using region_test::clear_test_buildings;
using region_test::clear_test_building_fires;
using region_test::place_player;

// The pack x positions after one A-Life call on `tick`.
std::vector<int32_t> xs_after(ArenaSim& sim, uint32_t tick) {
    sim.tick = tick;
    sim.step_monster_alife_and_flow_fields();
    std::vector<int32_t> v;
    for (const Tier3PackState& p : sim.alife.packs) v.push_back(p.x);
    return v;
}

TEST(RegionAlife, Tier3SlicesOverThreeHundredTicks) {
    struct Case {
        size_t packs;
        uint32_t tick;
        std::vector<size_t> moved;
    };
    for (const Case& c : std::initializer_list<Case>{
             {10, 600, {0}}, {10, 9, {9}}, {10, 10, {}}, {10, 299, {}}, {301, 0, {0, 1}}, {301, 150, {300}},
             {301, 151, {}}, {301, 299, {}}}) {
        auto sim = make_region();
        for (size_t i = 0; i < c.packs; ++i)
            sim->alife.spawn_tier3_pack(MonsterPackKind::PatrolSkeleton, Vec3{500.0f, 0, 500.0f}, 0, 2);
        std::vector<int32_t> start;
        for (const Tier3PackState& p : sim->alife.packs) start.push_back(p.x);
        const std::vector<int32_t> after = xs_after(*sim, c.tick);
        std::vector<size_t> moved;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != start[i]) moved.push_back(i);
        EXPECT_EQ(moved, c.moved) << c.packs << " packs, tick " << c.tick;
    }
}

// A linked tier-1 monster standing calm in slot 10 at pos.
ArenaSim::CombatantSlot& linked_monster(ArenaSim& sim, const Vec3& pos) {
    const uint16_t pack = sim.alife.spawn_tier3_pack(MonsterPackKind::PatrolSkeleton, Vec3{0, 0, 0}, 0, 1);
    sim.alife.packs.back().flags |= MonsterALifeManager::kPackExpanded;
    ArenaSim::CombatantSlot& s = sim.slots[10];
    s.active = 1;
    s.state = MonsterALifeManager::build_monster_combatant_state(123456, MonsterPackKind::PatrolSkeleton, 0, pos);
    s.last_attacker_age_s = 10.0f;
    s.since_combat_s = 10.0f;
    sim.alife.links[123456] = MonsterALifeManager::PackMemberLink{pack, 0};
    return s;
}

TEST(RegionAlife, DemotionNeedsCalmAndDistance) {
    const Vec3 far_spot{-20.0f, 60.0f, -70.0f};
    struct Case {
        const char* name;
        float player_dx;
        uint8_t skull;
        float hit_age;
        uint8_t phase;
        uint32_t tick;
        bool demoted;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"calm, nobody within 75 m", 80.0f, 0, 10.0f, 0, 600, true},
             {"a player at 74 m", 74.0f, 0, 10.0f, 0, 600, false},
             {"a blazing skull at 200 m", 200.0f, 20, 10.0f, 0, 600, false},
             {"hit 5 s ago", 80.0f, 0, 5.0f, 0, 600, false},
             {"mid-attack", 80.0f, 0, 10.0f, 1, 600, false},
             {"not a sixth tick", 80.0f, 0, 10.0f, 0, 601, false}}) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& m = linked_monster(*sim, far_spot);
        m.last_attacker_age_s = c.hit_age;
        m.state.phase = static_cast<CombatPhase>(c.phase);
        ArenaSim::CombatantSlot& p = place_player(*sim, 0, far_spot + Vec3{c.player_dx, 0, 0});
        p.state.blazing_skull_s = c.skull;
        sim->tick = c.tick;
        sim->step_monster_alife_and_flow_fields();
        EXPECT_EQ(sim->slots[10].active == 0, c.demoted) << c.name;
        EXPECT_EQ(sim->alife.is_tier1_monster(123456), !c.demoted) << c.name;
        if (c.demoted) {
            ASSERT_FALSE(sim->alife.tier2.empty());
            EXPECT_EQ(sim->alife.tier2[0].id, 123456u);
        }
    }
}

// A woken monster that nobody fights goes back to its pack at the first
// demotion while no player is near: its fresh slot was never struck and never
// struck anyone. One struck stays at tier 1 until six seconds after the blow,
// though its mover forgets the striker after three and a half; the region
// steps whole, so the clocks run as they do in play.
TEST(RegionAlife, AMonsterIsDemotedSixSecondsAfterItsLastBlowOrAtOnceWhenNeverStruck) {
    for (const bool struck : {false, true}) {
        SCOPED_TRACE(struck ? "struck" : "never struck");
        auto sim = make_region();
        const float x = 5.0f, z = -140.0f;
        const Vec3 at{x, arena_floor_height(ArenaId::GraveyardHub, x, z), z};
        // The striker stands 200 m off, beyond the 75 m that keeps a monster awake.
        if (struck) place_player(*sim, 0, Vec3{x, arena_floor_height(ArenaId::GraveyardHub, x, z + 200.0f), z + 200.0f});
        const uint16_t pack = sim->alife.spawn_tier3_pack(MonsterPackKind::PatrolSkeleton, at, 0, 1);
        sim->alife.packs.back().flags |= MonsterALifeManager::kPackExpanded;
        Tier1PromotionEvent e;
        e.id = 777002;
        e.pack_id = pack;
        e.state = MonsterALifeManager::build_monster_combatant_state(e.id, MonsterPackKind::PatrolSkeleton, 0, at);
        sim->alife.links[e.id] = MonsterALifeManager::PackMemberLink{pack, 0};
        const int slot = sim->materialize_tier1_monster(e);
        ASSERT_GE(slot, 0);
        ArenaSim::CombatantSlot& m = sim->slots[static_cast<size_t>(slot)];
        if (struck) {
            // As a landed blow leaves its victim.
            m.last_attacker_slot = 0;
            m.last_attacker_age_s = 0.0f;
        }
        int demoted_at = -1;
        bool forgot = false;
        for (int t = 1; t <= 420 && demoted_at < 0; ++t) {
            sim->step();
            if (!sim->alife.is_tier1_monster(e.id)) demoted_at = t;
            forgot = forgot || m.last_attacker_slot < 0;
        }
        if (struck) {
            EXPECT_TRUE(forgot);
            EXPECT_GE(demoted_at, 355) << "not before six seconds after the blow";
            EXPECT_LE(demoted_at, 372) << "at the first demotion six seconds after it";
        } else {
            EXPECT_GE(demoted_at, 1);
            EXPECT_LE(demoted_at, 6) << "at the first demotion";
        }
        EXPECT_EQ(m.active, 0);
    }
}

TEST(RegionAlife, PromotionBudgetAndSeating) {
    auto sim = make_region();
    const Vec3 spot{-20.0f, 60.0f, -70.0f};
    sim->alife.spawn_tier3_pack(MonsterPackKind::BarrowHound, spot, 0, 3);
    // A region full of players: expansions go on, nobody is promoted.
    for (int i = 0; i < kCombatantSlotCount; ++i) place_player(*sim, i, spot + Vec3{30.0f, 0, static_cast<float>(i)});
    const uint64_t first_id = sim->next_id;
    sim->tick = 600;
    sim->step_monster_alife_and_flow_fields();
    EXPECT_EQ(sim->alife.tier2.size(), 3u);
    EXPECT_TRUE(sim->alife.links.empty());
    // Room for two (and one held for a hand-over): one promotion, seated as a bot.
    sim->slots[50].active = 0;
    sim->slots[51].active = 0;
    sim->mesh_reserved_slots = 1;
    sim->tick = 606;
    sim->step_monster_alife_and_flow_fields();
    ASSERT_EQ(sim->alife.links.size(), 1u);
    EXPECT_EQ(sim->alife.tier2.size(), 2u);
    const ArenaSim::CombatantSlot& s = sim->slots[50];
    EXPECT_EQ(s.active, 1);
    EXPECT_EQ(s.alife_monster, 1);
    EXPECT_EQ(s.state.flags & 0x81, 0x81);
    EXPECT_STREQ(s.state.name, "Barrow Hound");
    EXPECT_EQ(s.state.entity_id, first_id) << "ids come from the region's counter";
    EXPECT_EQ(s.was_grounded, 1);
    EXPECT_FLOAT_EQ(s.fall_peak_y, s.state.pos.y);
}

TEST(RegionAlife, RefusedSeatsLeaveNoLink) {
    auto sim = make_region();
    ASSERT_EQ(sim->arena, ArenaId::GraveyardHub);
    // The hub's plaza is refused every time; the monster goes back to tier 2.
    sim->alife.spawn_tier3_pack(MonsterPackKind::PatrolSkeleton, Vec3{-72, 0, -24}, 0, 1);
    Tier2MonsterState t;
    t.id = 99;
    t.pack_id = 1;
    t.state.pos = Vec3{-70.0f, 35.0f, -20.0f};
    sim->alife.tier2.push_back(t);
    Tier1PromotionEvent e;
    ASSERT_TRUE(sim->alife.check_projectile_tier2_promotion(Vec3{-80, 36, -20}, Vec3{-60, 36, -20}, 0.1f, e));
    EXPECT_EQ(sim->materialize_tier1_monster(e), -1);
    EXPECT_FALSE(sim->alife.is_tier1_monster(99));
    ASSERT_EQ(sim->alife.tier2.size(), 1u);
    EXPECT_EQ(sim->alife.tier2[0].id, 99u);
    // Outside the plaza but with no slot left: refused, no link either.
    for (int i = 0; i < kCombatantSlotCount; ++i) place_player(*sim, i, Vec3{0, 0, static_cast<float>(i)});
    e.state.pos = Vec3{40, 0, 40};
    sim->alife.links[99] = MonsterALifeManager::PackMemberLink{1, 0};
    sim->alife.tier2.clear();
    EXPECT_EQ(sim->materialize_tier1_monster(e), -1);
    EXPECT_FALSE(sim->alife.is_tier1_monster(99));
    // A shattered reclaimable combatant makes room before a town NPC is evicted.
    sim->slots[7].reclaim_any = 1;
    sim->slots[9].reclaim_when_dead = 1;
    cf::set_phase(sim->slots[9].state, sf::kPhaseDead);
    sim->alife.links[99] = MonsterALifeManager::PackMemberLink{1, 0};
    EXPECT_EQ(sim->materialize_tier1_monster(e), 9);
    EXPECT_EQ(sim->slots[7].reclaim_any, 1);
    EXPECT_TRUE(sim->alife.is_tier1_monster(99));
}

TEST(RegionAlife, ClusterFieldsAndMeleeRing) {
    auto sim = make_region();
    const Vec3 spot{-20.0f, 60.0f, -70.0f};
    place_player(*sim, 0, spot);
    sim->add_custom_flow_obstacle_box(FlowObstacleBox{spot.x - 8.0f, spot.x - 7.0f, spot.z - 10.0f, spot.z + 10.0f, 255});
    sim->tick = 1;
    sim->step_monster_alife_and_flow_fields();
    ASSERT_EQ(sim->flow_clusters.clusters.size(), 1u);
    const FlowFieldGrid<32>& g = sim->flow_clusters.clusters[0].grid;
    EXPECT_EQ(g.built, 1);
    EXPECT_EQ(g.cost[FlowFieldGrid<32>::index(g.column_of(spot.x - 7.5f), g.row_of(spot.z))], kFlowCostBlocked);
    // A bot behind the wall is steered along it by the cluster field, and its
    // straight line is a flow wall's.
    const Vec3 bot{spot.x - 12.0f, spot.y, spot.z + 0.5f};
    EXPECT_TRUE(sim->is_direct_line_obstructed_by_flow_walls(bot, spot));
    Vec3 out;
    ASSERT_TRUE(sim->flow_clusters.sample_steering_for_pos(bot, out));
    EXPECT_GT(std::fabs(out.z), 0.5f);
    // Without players the clusters stay as they were.
    sim->slots[0].active = 0;
    sim->tick = 100;
    sim->step_monster_alife_and_flow_fields();
    EXPECT_EQ(sim->flow_clusters.clusters.size(), 1u);
    // The ring: a bot facing a player gets its directive; switched off, none.
    place_player(*sim, 0, spot);
    ArenaSim::CombatantSlot& b = place_player(*sim, 1, spot + Vec3{1.5f, 0, 0});
    b.state.player_id = 0;
    b.state.flags |= 0x80;
    sim->tick = 101;
    sim->step_monster_alife_and_flow_fields();
    if (sim->can_combatants_engage(b.state, sim->slots[0].state)) {
        EXPECT_EQ(sim->melee_directives.count(1), 1u);
    }
    // The region's admin tuning switches the ring off and on again.
    AdminTuningMsg tune = region_test::admin_msg(0);
    tune.tuning = sim->tuning;
    tune.tuning.arena = sim->arena;
    tune.anatomy = sim->anatomy;
    tune.tuning.tuning_flag_c = false;
    sim->apply_admin(tune, 0, true);
    EXPECT_EQ(sim->melee_ring.enabled, 0);
    sim->step_monster_alife_and_flow_fields();
    EXPECT_TRUE(sim->melee_directives.empty());
    tune.tuning.tuning_flag_c = true;
    sim->apply_admin(tune, 0, true);
    EXPECT_EQ(sim->melee_ring.enabled, 1);
}

TEST(RegionFlowObstacles, CustomBoxesWallsAndClearing) {
    auto sim = make_region();
    const size_t bodies = sim->static_bodies.size();
    sim->add_custom_flow_obstacle_box(FlowObstacleBox{10, 12, 10, 11, kFlowCostBurning});
    EXPECT_EQ(sim->static_bodies.size(), bodies) << "a costly box changes flow fields only";
    EXPECT_FALSE(sim->is_direct_line_obstructed_by_flow_walls(Vec3{11, 0, 5}, Vec3{11, 0, 15}));
    sim->add_custom_flow_obstacle_box(FlowObstacleBox{20, 22, 10, 11, kFlowCostBlocked});
    EXPECT_EQ(sim->static_bodies.size(), bodies + 1);
    EXPECT_TRUE(sim->is_direct_line_obstructed_by_flow_walls(Vec3{21, 0, 5}, Vec3{21, 0, 15}));
    EXPECT_EQ(sim->custom_flow_boxes.size(), 2u);
    sim->clear_custom_flow_obstacles();
    EXPECT_TRUE(sim->custom_flow_boxes.empty());
    EXPECT_EQ(sim->static_bodies.size(), bodies);
}

TEST(RegionRtsFlow, FramesHashAndRebuilds) {
    auto sim = make_region();
    ASSERT_EQ(sim->arena, ArenaId::GraveyardHub);
    clear_test_buildings(*sim);
    // The hub's east frame: origin (-64, -16); its west frame beyond x -38.
    const Vec3 goal{10.0f, 0.0f, 40.0f};
    const FlowFieldGrid<64>* g = sim->ensure_rts_flow_field_for_goal(goal);
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->origin_x, -64.0f);
    EXPECT_FLOAT_EQ(g->origin_z, -16.0f);
    const FlowFieldGrid<64>* w = sim->ensure_rts_flow_field_for_goal(Vec3{-60.0f, 0.0f, 40.0f});
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->origin_x, -126.0f);
    EXPECT_EQ(sim->rts_flow_fields.size(), 2u);
    const uint64_t rebuilds = sim->rts_flow_fields.rebuilds();
    sim->ensure_rts_flow_field_for_goal(goal);
    EXPECT_EQ(sim->rts_flow_fields.rebuilds(), rebuilds) << "unchanged: a hit";
    // Burning ground changes the hash; the field prices the burning cell at 12.
    FireCell c;
    c.x = 6;
    c.z = 21;
    c.state = kFireCellBurning;
    sim->fire.cells.push_back(c);
    g = sim->ensure_rts_flow_field_for_goal(goal);
    EXPECT_EQ(sim->rts_flow_fields.rebuilds(), rebuilds + 1);
    EXPECT_EQ(g->cost[FlowFieldGrid<64>::index(g->column_of(13.0f), g->row_of(43.0f))], kFlowCostBurning);
    // Put out: the hash changes again.
    sim->fire.cells.back().state = kFireCellBurntOut;
    sim->ensure_rts_flow_field_for_goal(goal);
    EXPECT_EQ(sim->rts_flow_fields.rebuilds(), rebuilds + 2);
    // A goal outside the frame gives null every time.
    EXPECT_EQ(sim->ensure_rts_flow_field_for_goal(Vec3{300, 0, 300}), nullptr);
    EXPECT_EQ(sim->ensure_rts_flow_field_for_goal(Vec3{300, 0, 300}), nullptr);
    EXPECT_EQ(sim->rts_flow_fields.rebuilds(), rebuilds + 4);
    // The sampling form steers toward the goal from 20 m away.
    Vec3 out;
    ASSERT_TRUE(sim->sample_rts_flow_field_for_goal(goal, Vec3{30.0f, 0.0f, 40.0f}, out));
    EXPECT_LT(out.x, -0.5f);
}

// A field stands for the buildings as the region's building revision last
// counted them: the revision moving on (the buildings' bodies were rebuilt)
// rebuilds it, and a record touched without the revision moving does not.
TEST(RegionRtsFlow, TheBuildingRevisionDecidesWhenBuildingsAreRedrawn) {
    auto sim = make_region();
    clear_test_buildings(*sim);
    clear_test_building_fires(*sim);
    DestructibleBuildingNet b;
    b.id = 41;
    b.kind = 2;
    b.position = Vec3{20.0f, 0.0f, 40.0f};
    b.half_extents = Vec3{4.0f, 3.0f, 4.0f};
    b.destructible_value = 0xFFFFFFFFu;
    b.destructible_byte = 255;
    add_test_building(*sim, b);
    const Vec3 goal{0.0f, 0.0f, 40.0f};
    ASSERT_NE(sim->ensure_rts_flow_field_for_goal(goal), nullptr);
    ASSERT_EQ(sim->rts_flow_fields.entries().front().building_revision, sim->destructible_building_revision);
    const uint64_t rebuilds = sim->rts_flow_fields.rebuilds();
    // The scorch byte creeps up between two body rebuilds: no new field.
    sim->buildings[0].net.layout_fraction = 40;
    sim->ensure_rts_flow_field_for_goal(goal);
    EXPECT_EQ(sim->rts_flow_fields.rebuilds(), rebuilds) << "the revision did not move";
    // The bodies are rebuilt and the revision moves on: a new field.
    ++sim->destructible_building_revision;
    sim->ensure_rts_flow_field_for_goal(goal);
    EXPECT_EQ(sim->rts_flow_fields.rebuilds(), rebuilds + 1);
    EXPECT_EQ(sim->rts_flow_fields.entries().front().building_revision, sim->destructible_building_revision);
}

TEST(RegionRtsFlow, BuildingsBlockTheirWallsAndBurningPartsCost) {
    auto sim = make_region();
    clear_test_buildings(*sim);
    clear_test_building_fires(*sim);
    DestructibleBuildingNet b;
    b.id = 41;
    b.kind = 2;
    b.position = Vec3{20.0f, 0.0f, 40.0f};
    b.half_extents = Vec3{4.0f, 3.0f, 4.0f};
    b.destructible_value = 0xFFFFFFFFu;
    b.destructible_byte = 255;
    b.hit_points = 1000;
    add_test_building(*sim, b);
    const Vec3 goal{0.0f, 0.0f, 40.0f};
    const FlowFieldGrid<64>* g = sim->ensure_rts_flow_field_for_goal(goal);
    ASSERT_NE(g, nullptr);
    int blocked = 0;
    for (uint8_t c : g->cost) blocked += c == kFlowCostBlocked ? 1 : 0;
    EXPECT_GT(blocked, 8) << "the building's ground walls";
    // Its parts catching fire change the hash and add costly circles.
    const uint64_t rebuilds = sim->rts_flow_fields.rebuilds();
    sim->building_slot_of(41)->net.burning_parts = 1u << 10;   // a roof half, over the open floor inside
    sim->refresh_building_nets();
    g = sim->ensure_rts_flow_field_for_goal(goal);
    EXPECT_EQ(sim->rts_flow_fields.rebuilds(), rebuilds + 1);
    int costly = 0;
    for (uint8_t c : g->cost) costly += c == kFlowCostBurning ? 1 : 0;
    EXPECT_GT(costly, 0);
    // An underground building draws nothing: it has no walls above ground.
    sim->buildings[0].net.material = 2;
    sim->refresh_building_nets();
    clear_test_building_fires(*sim);
    g = sim->ensure_rts_flow_field_for_goal(goal);
    for (uint8_t c : g->cost) ASSERT_EQ(c, kFlowCostOpen);
}

// A ruin keeps the stumps of its walls, and they stand as bodies in the
// region: a worker's field goes round them as round a whole building's walls.
TEST(RegionRtsFlow, ARuinsStandingWallsStillBlockTheField) {
    auto sim = make_region();
    clear_test_buildings(*sim);
    clear_test_building_fires(*sim);
    DestructibleBuildingNet b;
    b.id = 41;
    b.kind = 2;
    b.flags = 0x10;   // ruined
    b.position = Vec3{20.0f, 0.0f, 40.0f};
    b.half_extents = Vec3{4.0f, 3.0f, 4.0f};
    b.destructible_value = 0xFFFFFFFFu;
    b.destructible_byte = 255;
    b.hit_points = 1000;
    add_test_building(*sim, b);
    // The ruin's collision parts: some of them span a walker's body band.
    const procgen::BuildingSpec spec = region_building_spec(*sim, b);
    const procgen::GeneratedBuildingLayout layout = procgen::solve_building_layout(spec);
    int standing = 0;
    for (const procgen::BuildingColliderBox& p : layout.boxes) {
        if (((p.post | p.walkable | p.ramp) & 1u) != 0 || p.storey != 0) continue;
        if (p.center.y - p.half.y < spec.origin.y + 1.8f && p.center.y + p.half.y > spec.origin.y + 0.42f) ++standing;
    }
    ASSERT_GT(standing, 0) << "a ruin keeps walls a walker meets";
    const FlowFieldGrid<64>* g = sim->ensure_rts_flow_field_for_goal(Vec3{0.0f, 0.0f, 40.0f});
    ASSERT_NE(g, nullptr);
    int blocked = 0;
    for (uint8_t c : g->cost) blocked += c == kFlowCostBlocked ? 1 : 0;
    EXPECT_GT(blocked, 8) << "the ruin's standing walls";
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A woken Patrol Skeleton seated in the hub's southern highlands, `gap` m
// south of a player and facing them, with a kind-0 barrier wall `wall_half` m
// wide (half) across the line between them when wall_half > 0, nearer its
// western end. Returns the world
// direction of the skeleton's move after one A-Life call and one bot step.
struct HighlandChase {
    Vec3 move{};       // unit world direction of the bot's move; zero when it stands
    Vec3 to_player{};  // unit direction straight at the player
    Vec3 field{};      // the cluster field's steering where the bot stands
    bool sampled = false;
};

HighlandChase highland_chase(float wall_half) {
    auto sim = make_region();
    const float px = 5.0f, pz = -140.0f, gap = 10.0f;
    const Vec3 player{px, arena_floor_height(ArenaId::GraveyardHub, px, pz), pz};
    place_player(*sim, 0, player);
    const Vec3 at{px - 1.6f, arena_floor_height(ArenaId::GraveyardHub, px - 1.6f, pz - gap), pz - gap};
    Tier1PromotionEvent e;
    e.id = 777001;
    e.state = MonsterALifeManager::build_monster_combatant_state(e.id, MonsterPackKind::PatrolSkeleton, 0, at);
    e.state.yaw = std::atan2(-(player.x - at.x), -(player.z - at.z));   // facing the player
    const int slot = sim->materialize_tier1_monster(e);
    HighlandChase r;
    if (slot < 0) return r;
    if (wall_half > 0.0f) {
        ArenaSim::TempBarrierSlot wall;
        wall.net.kind = 0;
        wall.net.pos = Vec3{px, player.y + 1.35f, pz - gap * 0.5f};
        wall.net.half_extents = Vec3{wall_half, 1.35f, 0.6f};
        wall.ttl_s = 5.0f;
        sim->barriers.push_back(wall);
    }
    sim->tick = 1;
    sim->step_monster_alife_and_flow_fields();
    ArenaSim::CombatantSlot& m = sim->slots[static_cast<size_t>(slot)];
    r.sampled = sim->flow_clusters.sample_steering_for_pos(m.state.pos, r.field);
    sim->step_ai_bot(slot);
    const ClientInputMsg& in = m.last_input;
    const float sn = std::sin(in.yaw), c = std::cos(in.yaw);
    const Vec3 w{-sn * in.move_forward + c * in.move_right, 0.0f, -c * in.move_forward - sn * in.move_right};
    const float wl = std::hypot(w.x, w.z);
    if (wl > 1e-4f) r.move = Vec3{w.x / wl, 0.0f, w.z / wl};
    const float dl = std::hypot(player.x - m.state.pos.x, player.z - m.state.pos.z);
    r.to_player = Vec3{(player.x - m.state.pos.x) / dl, 0.0f, (player.z - m.state.pos.z) / dl};
    return r;
}

TEST(RegionAlife, AWokenHubMonsterChasesItsPlayerAlongTheClusterField) {
    // Open ground: at the player (north, with the strafe), not off to the hub's pit.
    const HighlandChase open = highland_chase(0.0f);
    EXPECT_GT(open.move.x * open.to_player.x + open.move.z * open.to_player.z, 0.8f)
        << "move " << open.move.x << "," << open.move.z;
    // A wall across the line: the move is the field's, round the wall's end.
    const HighlandChase walled = highland_chase(3.0f);
    ASSERT_TRUE(walled.sampled);
    const float fl = std::hypot(walled.field.x, walled.field.z);
    ASSERT_GT(fl, 0.1f);
    EXPECT_GT(walled.move.x * walled.field.x / fl + walled.move.z * walled.field.z / fl, 0.95f)
        << "move " << walled.move.x << "," << walled.move.z << " field " << walled.field.x << "," << walled.field.z;
    EXPECT_LT(walled.move.x, -0.5f) << "west, round the wall's nearer end, not into it";
}

// The cluster fields wait while no flow wall stands (no bot reads them then)
// and are built, before the bots run, on the first tick a wall stands: from
// the obstacles of the regrouping tick, so they are bit for bit the fields
// built at once then. Both kinds of wall wake them: a blocking custom box and
// a temporary barrier.
TEST(RegionAlife, ClusterFieldsWaitForAWallAndAreThoseOfTheRegroupingTick) {
    struct Wall {
        const char* what;
        void (*raise)(ArenaSim&, const Vec3&);
    };
    const Wall walls[] = {
        {"custom box",
         [](ArenaSim& s, const Vec3& p) {
             s.add_custom_flow_obstacle_box(FlowObstacleBox{p.x + 4.0f, p.x + 5.0f, p.z - 6.0f, p.z + 6.0f, kFlowCostBlocked});
         }},
        {"barrier",
         [](ArenaSim& s, const Vec3& p) {
             ArenaSim::TempBarrierSlot b;
             b.net.kind = 0;
             b.net.pos = Vec3{p.x + 4.5f, p.y + 1.0f, p.z};
             b.net.half_extents = Vec3{0.5f, 1.0f, 6.0f};
             b.ttl_s = 5.0f;
             s.barriers.push_back(b);
         }},
    };
    const Vec3 spot = region_test::kQuietHubSpot;
    for (const Wall& w : walls) {
        auto lazy = make_region();
        auto eager = make_region();
        for (ArenaSim* s : {lazy.get(), eager.get()}) {
            place_player(*s, 0, spot);
            place_player(*s, 1, spot + Vec3{3.0f, 0.0f, 2.0f});
            s->tick = 1;
            s->step_monster_alife_and_flow_fields();
        }
        ASSERT_FALSE(lazy->flow_walls_stand()) << w.what;
        ASSERT_EQ(lazy->flow_clusters.clusters.size(), 1u) << w.what;
        EXPECT_TRUE(lazy->flow_clusters.fields_pending()) << w.what;
        EXPECT_EQ(lazy->flow_clusters.clusters[0].grid.built, 0) << w.what << ": no field before a wall";
        // The reference: the regrouping tick's fields built at once.
        eager->flow_clusters.build_pending_fields();
        // Two ticks on (no regrouping), the wall rises.
        w.raise(*lazy, spot);
        lazy->tick = 3;
        lazy->step_monster_alife_and_flow_fields();
        EXPECT_FALSE(lazy->flow_clusters.fields_pending()) << w.what;
        EXPECT_EQ(lazy->flow_clusters.last_rebuild_tick, 1u) << w.what;
        const FlowFieldGrid<32>& got = lazy->flow_clusters.clusters[0].grid;
        const FlowFieldGrid<32>& want = eager->flow_clusters.clusters[0].grid;
        ASSERT_EQ(got.built, 1) << w.what;
        EXPECT_EQ(got.built, want.built) << w.what;
        EXPECT_EQ(std::bit_cast<uint32_t>(got.origin_x), std::bit_cast<uint32_t>(want.origin_x)) << w.what;
        EXPECT_EQ(std::bit_cast<uint32_t>(got.origin_z), std::bit_cast<uint32_t>(want.origin_z)) << w.what;
        EXPECT_TRUE(got.cost == want.cost) << w.what << ": the wall raised later is not in the field";
        EXPECT_TRUE(got.dist == want.dist) << w.what;
        EXPECT_EQ(lazy->flow_clusters.clusters[0].built_tick, 1u) << w.what;
    }
}

// A bot's straight line can meet a flow wall only while one stands, so the
// fields may wait whenever none does: over a dense fan of lines, any line a
// wall obstructs comes with flow_walls_stand(), and obstacles that are no
// walls (a costly box, a removed barrier) neither obstruct nor stand.
TEST(RegionAlife, FlowWallsStandWheneverALineIsObstructed) {
    struct Setup {
        const char* what;
        void (*make)(ArenaSim&);
        bool stands;
    };
    const Setup setups[] = {
        {"nothing", [](ArenaSim&) {}, false},
        {"a costly box", [](ArenaSim& s) { s.add_custom_flow_obstacle_box(FlowObstacleBox{-1, 1, -1, 1, kFlowCostBurning}); },
         false},
        {"a removed barrier",
         [](ArenaSim& s) {
             ArenaSim::TempBarrierSlot b;
             b.net.half_extents = Vec3{1, 1, 1};
             b.removed = 1;
             s.barriers.push_back(b);
         },
         false},
        {"a blocking box", [](ArenaSim& s) { s.add_custom_flow_obstacle_box(FlowObstacleBox{-1, 1, -1, 1, kFlowCostBlocked}); },
         true},
        {"a barrier of another kind",
         [](ArenaSim& s) {
             ArenaSim::TempBarrierSlot b;
             b.net.kind = 1;
             b.net.half_extents = Vec3{1, 1, 1};
             s.barriers.push_back(b);
         },
         true},
    };
    for (const Setup& su : setups) {
        auto sim = make_region();
        sim->custom_flow_boxes.clear();
        sim->barriers.clear();
        su.make(*sim);
        EXPECT_EQ(sim->flow_walls_stand(), su.stands) << su.what;
        int obstructed = 0;
        for (int i = -8; i <= 8; ++i) {
            for (int j = -8; j <= 8; ++j) {
                const Vec3 from{static_cast<float>(i) * 0.75f, 0.0f, -6.0f};
                const Vec3 to{static_cast<float>(j) * 0.75f, 0.0f, 6.0f};
                obstructed += sim->is_direct_line_obstructed_by_flow_walls(from, to) ? 1 : 0;
            }
        }
        EXPECT_EQ(obstructed > 0, su.stands) << su.what << ": " << obstructed << " lines";
    }
}

}  // namespace
}  // namespace tw
