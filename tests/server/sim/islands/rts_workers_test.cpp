// RTS workers: the arenas' nodes and depots, paying material, the nearest
// node and depot, the repair order, and the worker step's gathering,
// delivering, fire fighting and repairs; a player's turn-in.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "server/sim/fire/building_fires.h"
#include "shared/collision/building_wings.h"
#include "server/sim/islands/rts_workers.h"
#include "server/sim/region_test_support.h"
#include "server/sim/world/building_damage.h"
#include "server/sim/world/destructible_buildings.h"
#include "support/test_values.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::add_test_building;
using region_test::place_player;
using tw::testing::kDt;

// Base for the test workers' entity ids; worker_region adds the slot number, so the worker in slot
// 10 is entity 7110 and the next one 7111.
constexpr uint64_t kRtsWorkerEntity = 7100;
// Task codes as the worker records hold them. A unit order's order_kind takes the same codes, so
// the tests use these constants for both.
constexpr uint8_t kTaskIdle = 0, kTaskMove = 1, kTaskTimber = 2, kTaskStone = 3, kTaskDeliver = 5, kTaskRepair = 6,
                  kTaskDouse = 7;
// Material codes shared by a worker's cargo, the gather candidates and the paying function. Zero
// stands for no cargo, or for any material when a node is chosen. Water is cargo only while a fire
// is fought.
constexpr uint8_t kTimber = 1, kStone = 2, kIron = 3, kWater = 4;

TEST(RtsWorkerTables, NodesAndDepotsOfTheWorkerArenas) {
    const auto fortress = generate_rts_arena_resource_nodes(ArenaId::GuildFortress, nullptr);
    // The ids run from 1 in list order, so a node's index is its id minus one; the gathering test
    // relies on this when it reads island_nodes[1] for node 2.
    const std::vector<ResourceNodeNet> fortress_want = {
        {1, 7, {-5.8f, 0, -8.8f}, 0}, {2, 12, {5.8f, 0, 3.5f}, 0},  {3, 1, {-5.8f, 0, 3.5f}, 0},
        {4, 7, {-5.2f, 0, 18.5f}, 0}, {5, 12, {5.2f, 0, 18.5f}, 0}, {6, 1, {-11.5f, 4.2f, -6.8f}, 0}};
    EXPECT_EQ(fortress, fortress_want);
    const auto island = generate_rts_arena_resource_nodes(ArenaId::PersonalIsland, nullptr);
    const std::vector<ResourceNodeNet> island_want = {
        {1, 7, {-5.0f, 0, 21.5f}, 0}, {2, 12, {5.0f, 0, 21.5f}, 0},    {3, 1, {5.6f, 0, 4.5f}, 0},
        {4, 7, {12.8f, 3.5f, 1.8f}, 0}, {5, 12, {-12.8f, 3.5f, 1.8f}, 0}, {6, 1, {-12.8f, 3.5f, -5.2f}, 0}};
    EXPECT_EQ(island, island_want);
    EXPECT_TRUE(generate_rts_arena_resource_nodes(ArenaId::GraveyardHub, nullptr).empty());

    // A whole storehouse-style building is a depot too; a rebuilding or burning one is not.
    std::vector<DestructibleBuildingNet> buildings(3);
    // Three equal buildings that differ only in the fields set afterwards, so a missing depot can
    // only come from the build byte or the flag.
    for (size_t i = 0; i < buildings.size(); ++i) {
        buildings[i].id = static_cast<uint16_t>(i + 1);
        buildings[i].spec_kind = 4;
        buildings[i].destructible_byte = 255;
        buildings[i].position = Vec3{10.0f, 1.0f, 20.0f};
        buildings[i].half_extents = Vec3{2, 2, 1.5f};
    }
    buildings[1].destructible_byte = 200;
    buildings[2].flags = 1;
    std::vector<rts::PeonDepotCandidate> depots{{1, Vec3{}}};  // a stale entry the call clears
    collect_arena_dropoff_depots(ArenaId::PersonalIsland, IslandBiome{}, 0, nullptr, buildings, depots);
    // Three fixed depots of the island plus one for building 1; the stale entry and buildings 2
    // and 3 add nothing.
    ASSERT_EQ(depots.size(), 4u);
    EXPECT_EQ(depots[0].position, (Vec3{3.4f, 0, 8.5f}));
    EXPECT_EQ(depots[2].position, (Vec3{0, 0, 24.0f}));
    // A building's depot id is its building id plus 100, here 1 + 100, which keeps it apart from
    // the small ids of the fixed depots.
    EXPECT_EQ(depots[3].id, 101);
    // The depot lies in front of the building, not at its centre: 20 + 1.5 half depth + 1 m gives
    // z = 22.5, at the building's own height.
    EXPECT_EQ(depots[3].position, (Vec3{10.0f, 1.0f, 22.5f}));
    std::vector<rts::PeonDepotCandidate> hub;
    collect_arena_dropoff_depots(ArenaId::GraveyardHub, IslandBiome{}, 0, nullptr, {}, hub);
    ASSERT_EQ(hub.size(), 4u);
    EXPECT_EQ(hub[3].position, (Vec3{28.0f, 9.5f, -2.5f}));
}

TEST(RtsWorkerTables, PayingOneUnit) {
    struct Case {
        uint8_t want;
        rts::RtsResourceStockpile stock;
        bool fallback;
        bool ok;
        uint8_t taken;
        rts::RtsResourceStockpile after;
    };
    // Stocks are written timber, stone, iron. With the fallback allowed, a missing material is
    // replaced by the first one in stock in that order: wanted timber with {0, 5, 2} takes stone,
    // and with {0, 0, 2} takes iron. Without the fallback, {5, 0, 0} can't pay iron and stays
    // whole.
    const Case cases[] = {
        {kIron, {0, 0, 0}, true, false, 0, {0, 0, 0}},
        {kIron, {5, 0, 0}, false, false, 0, {5, 0, 0}},
        {kIron, {5, 0, 2}, false, true, kIron, {5, 0, 1}},
        {kTimber, {0, 5, 2}, true, true, kStone, {0, 4, 2}},
        {kStone, {3, 0, 2}, true, true, kTimber, {2, 0, 2}},
        {kTimber, {0, 0, 2}, true, true, kIron, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        rts::RtsResourceStockpile s = c.stock;
        // Starts at zero because the two refused cases also expect zero: a refusal must not report
        // a material.
        uint8_t taken = 0;
        EXPECT_EQ(rts::consume_peon_step_material(c.want, s, c.fallback, &taken), c.ok);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(s, c.after);
    }
}

TEST(RtsWorkerTables, NearestNodeAndDepotTies) {
    // The last number tells whether a node can be worked. Node 3 is nearer than both other timber
    // nodes but has 0 there, so it must be passed over.
    const std::vector<rts::PeonGatherCandidate> nodes = {
        {1, kTimber, {3, 0, 0}, 1}, {2, kTimber, {0, 0, 3}, 1}, {3, kTimber, {1, 0, 0}, 0}, {4, kStone, {1, 0, 0}, 1}};
    // The function returns an index into the list, not a node id: 1 is the node with id 2. Nodes 1
    // and 2 are both 3 m away.
    EXPECT_EQ(rts::select_nearest_gather_node({}, kTimber, nodes, 220.0f), 1) << "the later of two equals";
    // Material 0 accepts any kind, so the stone node at 1 m wins; the timber node at the same spot
    // is still left out because it can't be worked.
    EXPECT_EQ(rts::select_nearest_gather_node({}, 0, nodes, 220.0f), 3);
    // Both usable timber nodes are 3 m away, just past the 2.9 m limit, and -1 means none.
    EXPECT_EQ(rts::select_nearest_gather_node({}, kTimber, nodes, 2.9f), -1);
    // 5.8 m of height counts as 2.9 m, which equals the limit, so a node exactly at the limit is
    // still in reach.
    EXPECT_EQ(rts::select_nearest_gather_node({}, kTimber, {{1, kTimber, {0, 5.8f, 0}, 1}}, 2.9f), 0)
        << "height counts half";
    const std::vector<rts::PeonDepotCandidate> depots = {{1, {3, 0, 0}}, {2, {0, 0, 3}}};
    // Depots settle a tie the opposite way from nodes. Changing either comparison between strict
    // and non-strict would send workers elsewhere when two targets are equally far.
    EXPECT_EQ(rts::select_nearest_depot({}, depots), 0) << "the earlier of two equals";
}


TEST(RtsWorkerTables, RepairOrder) {
    // Each of the 16 parts has a level from 0 to 3, and 3 is whole; this value has them all at 3,
    // and then there is no slot to mend.
    const uint32_t whole = kBuildingAllPartsIntact;
    EXPECT_EQ(rts::select_next_repair_part_slot(whole), -1);
    EXPECT_EQ(rts::select_next_repair_part_slot(building_with_part_level(whole, 13, 2)), 13);
    // Both parts are at level 1, so the slot alone decides, and 9 goes before 5: the order is not
    // simply by slot number.
    EXPECT_EQ(rts::select_next_repair_part_slot(building_with_part_level(building_with_part_level(whole, 5, 1), 9, 1)), 9);
    // Between these two ground walls the worse one goes first: slot 1 at level 1 before slot 0 at
    // level 2.
    EXPECT_EQ(rts::select_next_repair_part_slot(building_with_part_level(building_with_part_level(whole, 0, 2), 1, 1)), 1);
    // A part's place in the building counts for more than its damage: slot 4, barely hurt at level
    // 2, goes before slot 15 at level 0. The next check shows the same for 6 and 11.
    EXPECT_EQ(rts::select_next_repair_part_slot(building_with_part_level(building_with_part_level(whole, 15, 0), 4, 2)), 4);
    EXPECT_EQ(rts::select_next_repair_part_slot(building_with_part_level(building_with_part_level(whole, 11, 0), 6, 2)), 6);
}

// A fortress region (no layout) with its nodes and one worker bot per entry
// of `at`, all idle.
std::unique_ptr<ArenaSim> worker_region(ArenaId arena, std::initializer_list<Vec3> at) {
    auto sim = make_region();
    sim->clear_destructible_buildings();   // not the hub's
    sim->arena = arena;
    sim->island_nodes = generate_rts_arena_resource_nodes(arena, nullptr);
    sim->rts_stockpile = {};
    int slot = 10;
    for (const Vec3& p : at) {
        ArenaSim::CombatantSlot& s = place_player(*sim, slot, p);
        // place_player sets up a player's slot; the player id is cleared and the bot flag set so
        // that the body counts as a worker's.
        s.state.player_id = 0;
        s.state.entity_id = kRtsWorkerEntity + static_cast<uint64_t>(slot);
        cf::status_flags(s.state) = static_cast<uint8_t>(cf::kStatusGrounded | cf::kStatusBot);
        // The entity id ties the worker record to its body in the slot. The workers are then
        // numbered from 1, so the first one's runtime entry is found under key 1 and not under its
        // slot or list index.
        sim->register_or_sync_rts_worker(0, s.state.entity_id, 3, p);
        ++slot;
    }
    return sim;
}

void run_workers(ArenaSim& sim, float seconds) {
    // Only the worker step runs here, so fires and other systems stand still unless a test steps
    // them. The 0.5 rounds to the nearest count of 60 Hz steps: 1.2 s gives 72 steps, and kDt
    // gives one.
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) sim.step_rts_workers(kDt);
}

DestructibleBuildingNet& add_building(ArenaSim& sim, uint16_t id, const Vec3& at, uint8_t material = 0) {
    // A finished, undamaged building: all parts whole, integrity 1000 and build byte 255. Material
    // 0 is timber and 1 is stone. Tests spoil single fields afterwards to get the state they need.
    DestructibleBuildingNet b;
    b.id = id;
    b.kind = 209;
    b.spec_kind = 2;
    b.material = material;
    b.position = at;
    b.half_extents = Vec3{2.2f, 1.5f, 2.2f};
    b.destructible_value = kBuildingAllPartsIntact;
    b.destructible_word = 1000;
    b.destructible_byte = 255;
    b.hit_points = 1000;
    add_test_building(sim, b);
    // Returns the record inside the region, not the local copy, so what a test writes through the
    // reference is what the worker step works on.
    return sim.buildings.back().net;
}

TEST(RtsWorkerStep, ADeadWorkerLeavesAndTheNextIsStillStepped) {
    auto sim = worker_region(ArenaId::GuildFortress, {Vec3{0, 0, 0}, Vec3{0, 0, -11.0f}});
    sim->slots[10].state.phase = CombatPhase::Shattered;
    // The second worker is set up with a load next to a depot, so a single step is enough for it
    // to deliver. If removing the dead worker made the pass skip the one after it, the stockpile
    // would still be empty.
    sim->rts_workers[1].task = kTaskDeliver;
    sim->rts_workers[1].cargo = kStone;
    sim->rts_workers[1].worker_byte = 3;
    run_workers(*sim, kDt);
    ASSERT_EQ(sim->rts_workers.size(), 1u);
    // The runtime entry is keyed by worker id and has to go together with the record.
    EXPECT_EQ(sim->rts_worker_runtime.count(1), 0u);
    EXPECT_EQ(sim->rts_stockpile.cut_stone, 3u) << "the second worker delivered in the same pass";
}

TEST(RtsWorkerStep, GatherAtANodeThenDeliverAndGoBack) {
    // Worker at the fortress's stone node 2 (5.8, 0, 3.5).
    auto sim = worker_region(ArenaId::GuildFortress, {Vec3{5.8f, 0, 2.0f}});
    // The reference is read after each run, which works because this region's one worker neither
    // dies nor is joined by another.
    RtsWorkerSnapshotNet& w = sim->rts_workers[0];
    // Only the task is set; the step has to find the node itself. The worker already stands 1.5 m
    // from it, so the time below is all work and no walking.
    w.task = kTaskStone;
    run_workers(*sim, 1.2f);
    // worker_word names the current target, and its meaning follows the task: a node id while
    // gathering, a depot id while delivering, a building id while repairing or dousing.
    EXPECT_EQ(w.worker_word, 2);
    EXPECT_EQ(w.cargo, 0) << "1.25 s of work before the load";
    // 72 steps so far and 6 more make 78, just past the 75 that 1.25 s takes.
    run_workers(*sim, 0.1f);
    EXPECT_EQ(w.cargo, kStone);
    EXPECT_EQ(w.worker_byte, 3);
    EXPECT_EQ(w.task, kTaskDeliver);
    // The generated tables end each node with 0, so the harvest sets this value rather than
    // lowering a store of material.
    EXPECT_EQ(sim->island_nodes[1].remaining, 12.0f);
    ASSERT_EQ(region_test::count_events(*sim, static_cast<uint8_t>(CombatEventKind::Harvest)), 1);
    EXPECT_EQ(sim->events.back().detail, 12);
    EXPECT_EQ(sim->events.back().value, 3.0f);
    EXPECT_EQ(w.worker_word, 2) << "the nearest depot, (0, 0, -4)";

    // At the depot the stone goes into the stockpile and the worker goes back.
    sim->slots[10].state.pos = Vec3{0.5f, 0, -4.0f};
    // The body was moved through its slot, because that is where the worker really stands; the
    // position in the worker record is where it is heading.
    run_workers(*sim, kDt);
    EXPECT_EQ(sim->rts_stockpile.cut_stone, 3u);
    EXPECT_EQ(w.cargo, 0);
    // The stone task comes back from the runtime's gather_task, which outlives the change to
    // delivering.
    EXPECT_EQ(w.task, kTaskStone);
}

TEST(RtsWorkerStep, AFullLoadGoesStraightToTheDepot) {
    auto sim = worker_region(ArenaId::GuildFortress, {Vec3{20, 0, 20}});
    RtsWorkerSnapshotNet& w = sim->rts_workers[0];
    // The task asks for timber while the worker already holds a full load of 3 stone. It must drop
    // that off first, and the timber task is kept in gather_task for afterwards.
    w.task = kTaskTimber;
    w.cargo = kStone;
    w.worker_byte = 3;
    run_workers(*sim, kDt);
    EXPECT_EQ(w.task, kTaskDeliver);
    EXPECT_EQ(sim->rts_worker_runtime[w.id].gather_task, kTaskTimber);
}

// The step's depots include the region's whole storehouse-style buildings:
// a loaded worker beside one delivers there, not to a fixed depot.
TEST(RtsWorkerStep, AWholeStorehouseIsTheNearestDepot) {
    auto sim = worker_region(ArenaId::GuildFortress, {Vec3{55, 0, 55}});
    DestructibleBuildingNet& store = add_building(*sim, 7, Vec3{40.0f, 0.0f, 40.0f});
    store.spec_kind = 4;
    // The kind was changed after the building had been added, so the nets are refreshed before the
    // step collects its depots.
    sim->refresh_building_nets();
    RtsWorkerSnapshotNet& w = sim->rts_workers[0];
    w.task = kTaskDeliver;
    w.cargo = kStone;
    w.worker_byte = 3;
    run_workers(*sim, kDt);
    EXPECT_EQ(w.worker_word, 107) << "the storehouse's depot id is its building id + 100";
}

TEST(RtsWorkerStep, AFireIsTakenAfterASightingAndADamagedBuildingAtOnce) {
    auto sim = worker_region(ArenaId::GuildFortress, {Vec3{0, 0, 40}});
    DestructibleBuildingNet& far = add_building(*sim, 1, Vec3{0, 0, -10});
    far.flags = kBuildingFlagOnFire;
    // 0.4 s is too short for an idle worker to answer a fire; after 0.5 s in all it has taken it,
    // with the water in hand from the start.
    run_workers(*sim, 0.4f);
    EXPECT_EQ(sim->rts_workers[0].task, kTaskIdle);
    run_workers(*sim, 0.1f);
    EXPECT_EQ(sim->rts_workers[0].task, kTaskDouse);
    EXPECT_EQ(sim->rts_workers[0].cargo, kWater);

    // A burning part without the flag is a fire as well.
    auto parts = worker_region(ArenaId::GuildFortress, {Vec3{0, 0, 40}});
    add_building(*parts, 1, Vec3{0, 0, -10}).burning_parts = 1u << 5;
    parts->refresh_building_nets();
    run_workers(*parts, 0.5f);
    EXPECT_EQ(parts->rts_workers[0].task, kTaskDouse);

    auto other = worker_region(ArenaId::GuildFortress, {Vec3{0, 0, 40}});
    DestructibleBuildingNet& hurt = add_building(*other, 1, Vec3{0, 0, -10});
    hurt.destructible_value = building_with_part_level(kBuildingAllPartsIntact, 9, 1);
    // A single step is enough here: damage has no waiting time, unlike a fire.
    run_workers(*other, kDt);
    EXPECT_EQ(other->rts_workers[0].task, kTaskRepair);
    EXPECT_EQ(other->rts_workers[0].worker_word, 1);
}

TEST(RtsWorkerStep, DousingPutsTheFireOutAndTurnsToRepair) {
    auto sim = worker_region(ArenaId::GuildFortress, {Vec3{0, 0, -6.5f}});
    DestructibleBuildingNet& b = add_building(*sim, 1, Vec3{0, 0, -10});
    // The building burns and has a broken wall. The damage is what gives the worker something to
    // turn to once the fire is out.
    b.flags = kBuildingFlagOnFire | kBuildingFlagDamaged;
    b.destructible_value = building_with_part_level(kBuildingAllPartsIntact, 3, 1);
    run_workers(*sim, 0.5f);
    EXPECT_EQ(sim->buildings[0].net.flags & kBuildingFlagOnFire, 0);
    EXPECT_EQ(region_test::count_events(*sim, static_cast<uint8_t>(CombatEventKind::FireDoused)), 1);
    EXPECT_EQ(sim->rts_workers[0].task, kTaskRepair) << "a wall is still down";
    // The water is gone when the repair starts, so the worker's hands are free for a later load.
    EXPECT_EQ(sim->rts_workers[0].cargo, 0);
}

// A worker sent to a fire stands by the part that burns: the lowest-numbered
// burning part, the first part when the building burns by its flag alone.
TEST(RtsWorkerStep, AFireIsFoughtAtItsLowestBurningPart) {
    struct Case {
        const char* name;
        uint16_t burning;  // the record's burning parts (0: none)
        int part;          // where the worker should stand
    };
    // With parts 2 and 9 burning the lowest set bit gives 2. With no bit set there is no lowest
    // part, and part 0 stands in for it.
    for (const Case& c : {Case{"ground wall 2 and the upper floor", (1u << 2) | (1u << 9), 2},
                          Case{"wall 3 alone", 1u << 3, 3}, Case{"the flag alone", 0, 0}}) {
        SCOPED_TRACE(c.name);
        auto sim = worker_region(ArenaId::GuildFortress, {Vec3{0, 0, 40}});
        DestructibleBuildingNet& b = add_building(*sim, 1, Vec3{0, 0, -10});
        b.flags = kBuildingFlagOnFire;
        b.burning_parts = c.burning;
        sim->refresh_building_nets();
        RtsWorkerSnapshotNet& w = sim->rts_workers[0];
        // Task and target are given directly, which skips the wait before an idle worker answers a
        // fire.
        w.task = kTaskDouse;
        w.worker_word = 1;
        run_workers(*sim, kDt);
        ASSERT_EQ(w.task, kTaskDouse) << "still on its way";
        const procgen::BuildingSpec plan = region_building_spec(*sim, sim->buildings[0].net);
        const Vec3 part = procgen::building_part_world_center(plan, static_cast<uint8_t>(c.part), b.position, b.yaw);
        // A second part to compare with; it has to differ from the expected one, so it is part 3
        // when part 0 is expected and part 0 otherwise.
        const Vec3 other = procgen::building_part_world_center(plan, c.part == 0 ? 3 : 0, b.position, b.yaw);
        // After one step from 50 m away the body has hardly moved, so w.position is the place the
        // worker is sent to, not the place where it stands.
        const float to_part = std::hypot(w.position.x - part.x, w.position.z - part.z);
        EXPECT_NEAR(to_part, 1.25f, 1e-3f) << "1.25 m outside the burning part";
        // The distance alone could also fit a spot between two parts; the other part must be
        // clearly farther away.
        EXPECT_GT(std::hypot(w.position.x - other.x, w.position.z - other.z), to_part + 0.5f);
    }
}

// One repair step on building 1 standing at the worker.
std::unique_ptr<ArenaSim> repairing(ArenaId arena, uint32_t levels, uint8_t material = 0) {
    // The worker stands 3 m from the centre of a building with a half depth of 2.2 m, so it is 0.8
    // m from the wall and starts work without walking.
    auto sim = worker_region(arena, {Vec3{0, 0, -7.0f}});
    DestructibleBuildingNet& b = add_building(*sim, 1, Vec3{0, 0, -10}, material);
    b.destructible_value = levels;
    // The integrity is taken from the part levels, so the record agrees with itself before the
    // first repair.
    b.destructible_word = struck_building_integrity_hp(levels);
    b.flags = kBuildingFlagDamaged;
    sim->rts_workers[0].task = kTaskRepair;
    sim->rts_workers[0].worker_word = 1;
    return sim;
}

TEST(RtsWorkerStep, RepairStepsMendThePartsInOrderWithOneIntegrityFormula) {
    // Slot 9 the only damage: one step makes the building whole.
    auto sim = repairing(ArenaId::GuildFortress, building_with_part_level(kBuildingAllPartsIntact, 9, 1));
    sim->rts_stockpile = {4, 0, 0};
    // 36 steps, short of the 39 that one repair of 0.65 s takes, so nothing may have changed; the
    // 6 steps after that carry it over.
    run_workers(*sim, 0.6f);
    EXPECT_EQ(sim->buildings[0].net.destructible_value, building_with_part_level(kBuildingAllPartsIntact, 9, 1));
    run_workers(*sim, 0.1f);
    const DestructibleBuildingNet& b = sim->buildings[0].net;
    EXPECT_EQ(b.destructible_value, kBuildingAllPartsIntact);
    EXPECT_EQ(b.destructible_word, 1000);
    EXPECT_EQ(b.flags & kBuildingFlagDamaged, 0);
    EXPECT_EQ(sim->rts_stockpile.timber, 3u) << "the upper floor takes Timber";
    EXPECT_EQ(region_test::count_events(*sim, static_cast<uint8_t>(CombatEventKind::TimberRepaired)), 1);
    // The event's detail is the slot of the mended part.
    EXPECT_EQ(sim->events.back().detail, 9);

    // Two walls down on a stone building: each step mends one and the
    // integrity follows the same formula blows use (no drift).
    auto two = repairing(ArenaId::GuildFortress, building_with_part_level(building_with_part_level(kBuildingAllPartsIntact, 0, 0), 2, 1), 1);
    two->rts_stockpile = {0, 5, 2};
    run_workers(*two, 0.7f);
    // Slot 0 went from level 0 to whole in one step: a repair restores the whole part, not one
    // level of it.
    EXPECT_EQ(two->buildings[0].net.destructible_value, building_with_part_level(kBuildingAllPartsIntact, 2, 1)) << "lowest first";
    // Whole is 16 parts of 3 levels, 48 in all. Slot 2 at level 1 lacks two, so 46 * 900 / 48 =
    // 862 in whole numbers, and the integrity is 962.
    EXPECT_EQ(two->buildings[0].net.destructible_word, 100 + 46 * 900 / 48);
    EXPECT_EQ(two->rts_stockpile.cut_stone, 4u);
}

// A mended part stands again at once: the building's solid parts are
// rebuilt from the record in the repair step itself, and the revision moves.
TEST(RtsWorkerStep, ARepairStepRebuildsTheSolidPartsAtOnce) {
    auto sim = repairing(ArenaId::GuildFortress, building_with_part_level(kBuildingAllPartsIntact, 0, 1));
    sim->rts_stockpile = {4, 4, 4};
    // Builds the bodies of the damaged building first. Otherwise the revision could move just
    // because they were built for the first time, and the last check would prove nothing about the
    // repair.
    sim->sync_dirty_destructible_buildings(true);
    const uint32_t revision = sim->destructible_building_revision;
    run_workers(*sim, 0.7f);
    ASSERT_EQ(sim->buildings[0].net.destructible_value, kBuildingAllPartsIntact) << "one step mended the wall";
    // No sync is called after the workers ran, so the new bodies can only come from the repair
    // step.
    EXPECT_EQ(sim->buildings[0].key.part_levels, kBuildingAllPartsIntact) << "bodies of the mended building";
    EXPECT_NE(sim->destructible_building_revision, revision);
}

// A fire chars the building's own record; each part a worker mends takes 64
// of that char away and the last part the rest, and the heat the snapshot
// sends for the building's smoulder goes down with it: one byte, not two.
TEST(RtsWorkerStep, ARepairLowersTheOneScorchTheFireRaised) {
    auto sim = repairing(ArenaId::GuildFortress,
                         building_with_part_level(building_with_part_level(kBuildingAllPartsIntact, 9, 1), 0, 1));
    sim->fortress.siege_active = 1;   // a fortress burns only under siege
    sim->rts_stockpile = {10, 10, 10};
    sim->rts_workers[0].task = kTaskIdle;
    const DestructibleBuildingNet& b = sim->buildings[0].net;
    const procgen::BuildingSpec plan = region_building_spec(*sim, b);
    ASSERT_TRUE(sim->ignite_building_part_at(procgen::building_part_world_center(plan, 1, b.position, b.yaw), 0, 0, false));
    sim->tick = 1;
    // About 2.8 s of burning, enough for a char of 72. The wall that burns must keep its level, as
    // the levels expected after the first repair show only slot 9 still damaged.
    for (int i = 0; i < 170; ++i) {
        ++sim->tick;
        sim->step_destructible_building_fires(kDt);
    }
    sim->fire.weather = 0.6f;   // rain puts it out; the char stays
    sim->step_destructible_building_fires(kDt);
    ASSERT_EQ(sim->buildings[0].net.flags & kBuildingFlagOnFire, 0);
    const auto heat_sent = [&] {
        WorldSnapshotMsg snap;
        sim->build_snapshot_into(0, 64, snap);
        // -1 stands for a snapshot without the building, so a record that was never sent can't
        // pass for a heat of 0.
        return snap.destructible_buildings.empty() ? -1 : int(snap.destructible_buildings[0].fire_heat);
    };
    EXPECT_EQ(sim->buildings[0].net.layout_fraction, 16 + 2 * 28) << "the fire charred the record itself";
    EXPECT_EQ(heat_sent(), 16 + 2 * 28);
    // The first part mended: 64 less char; the heat sent is that char.
    sim->rts_workers[0].task = kTaskRepair;
    sim->rts_workers[0].worker_word = 1;
    run_workers(*sim, 0.7f);
    ASSERT_EQ(sim->buildings[0].net.destructible_value, building_with_part_level(kBuildingAllPartsIntact, 9, 1))
        << "the ground wall first";
    // 72 - 64 leaves 8, and the second repair, being the last, takes those 8 and not another 64.
    EXPECT_EQ(sim->buildings[0].net.layout_fraction, 16 + 2 * 28 - 64);
    EXPECT_EQ(heat_sent(), 16 + 2 * 28 - 64);
    // The last part: whole, no char, no heat.
    run_workers(*sim, 0.7f);
    ASSERT_EQ(sim->buildings[0].net.destructible_value, kBuildingAllPartsIntact);
    EXPECT_EQ(sim->buildings[0].net.layout_fraction, 0);
    EXPECT_EQ(heat_sent(), 0);
}

TEST(RtsWorkerStep, TimberRepairPaysCutStoneAndTheHubRefills) {
    auto sim = repairing(ArenaId::GuildFortress, building_with_part_level(kBuildingAllPartsIntact, 10, 2));
    sim->rts_stockpile = {0, 5, 2};
    run_workers(*sim, 0.7f);
    // The timber building has no timber to draw on, so the fallback pays with stone and leaves the
    // iron alone.
    EXPECT_EQ(sim->rts_stockpile, (rts::RtsResourceStockpile{0, 4, 2}));

    auto hub = repairing(ArenaId::GraveyardHub, building_with_part_level(kBuildingAllPartsIntact, 10, 2));
    hub->rts_stockpile = {7, 30, 10};
    run_workers(*hub, 0.7f);
    // The hub fills the timber up to 60 before paying: 7 becomes 60, and the one unit for this
    // repair leaves 59.
    EXPECT_EQ(hub->rts_stockpile, (rts::RtsResourceStockpile{59, 30, 10}));
}

TEST(RtsWorkerStep, AnEmptyStockpileSendsTheWorkerForMaterial) {
    auto sim = repairing(ArenaId::GuildFortress, building_with_part_level(kBuildingAllPartsIntact, 0, 1));
    // An older gathering task is planted here; if it survived, the worker would go back to stone
    // after delivering instead of to the repair.
    sim->rts_worker_runtime[1].gather_task = kTaskStone;
    run_workers(*sim, 0.7f);
    EXPECT_EQ(sim->rts_workers[0].task, kTaskTimber);
    EXPECT_EQ(sim->rts_worker_runtime[1].gather_task, kTaskTimber) << "the old gathering is forgotten";
    EXPECT_EQ(sim->buildings[0].net.destructible_value, building_with_part_level(kBuildingAllPartsIntact, 0, 1)) << "skipped";
    // It fells at the fortress's timber node, delivers at the nearest depot
    // and goes back to the repair that sent it, which now finishes.
    sim->slots[10].state.pos = Vec3{-5.8f, 0, -8.0f};
    // 78 steps, past the 75 that one load takes. The body was put beside the timber node by hand,
    // so no time goes into walking.
    run_workers(*sim, 1.3f);
    ASSERT_EQ(sim->rts_workers[0].task, kTaskDeliver);
    sim->slots[10].state.pos = Vec3{0, 0, -11.5f};
    run_workers(*sim, kDt);
    EXPECT_EQ(sim->rts_stockpile.timber, 3u);
    EXPECT_EQ(sim->rts_workers[0].task, kTaskRepair) << "not on to gathering for good";
    EXPECT_EQ(sim->rts_workers[0].worker_word, 1);
    run_workers(*sim, 0.7f);
    EXPECT_EQ(sim->buildings[0].net.destructible_value, kBuildingAllPartsIntact);
    // The load brought 3 timber, and the finished repair used one of them.
    EXPECT_EQ(sim->rts_stockpile.timber, 2u);

    // Without a node in reach the repair goes ahead unpaid.
    auto bare = repairing(ArenaId::GuildFortress, building_with_part_level(kBuildingAllPartsIntact, 0, 1));
    bare->island_nodes.clear();
    run_workers(*bare, 0.7f);
    EXPECT_EQ(bare->buildings[0].net.destructible_value, kBuildingAllPartsIntact);
}

TEST(RtsWorkerStep, ARepeatedRepairOrderKeepsTheWorkGoing) {
    auto sim = repairing(ArenaId::GuildFortress, building_with_part_level(kBuildingAllPartsIntact, 9, 1));
    sim->rts_stockpile = {4, 0, 0};
    IslandRtsCommandMsg order;
    order.command = static_cast<uint8_t>(IslandRtsCommand::UnitOrder);
    order.order_kind = kTaskRepair;
    order.building_id = 1;
    // Orders name workers by their worker id, not by entity id or slot.
    order.unit_ids = {sim->rts_workers[0].id};
    // The owner repeats the order every half second; each step takes 0.65 s.
    for (int i = 0; i < 3; ++i) {
        // If a repeated order set the work back to zero, the worker would never get past 0.5 s of
        // the 0.65 s it needs, and the building would stay broken however long the owner waited.
        ASSERT_TRUE(sim->rts_unit_order(order, nullptr));
        run_workers(*sim, 0.5f);
    }
    EXPECT_EQ(sim->buildings[0].net.destructible_value, kBuildingAllPartsIntact);
    // Another order starts its work afresh.
    sim->buildings[0].net.destructible_value = building_with_part_level(kBuildingAllPartsIntact, 9, 1);
    run_workers(*sim, 0.5f);
    order.order_kind = kTaskTimber;
    order.building_id = 0;
    // No step runs between the two orders, so taking the timber order must itself drop the half
    // second of repair already done.
    ASSERT_TRUE(sim->rts_unit_order(order, nullptr));
    order.order_kind = kTaskRepair;
    order.building_id = 1;
    ASSERT_TRUE(sim->rts_unit_order(order, nullptr));
    run_workers(*sim, 0.5f);
    // Had that work been kept, 60 steps would have been more than the 39 needed. Only 30 count
    // now, and the 12 that follow finish the repair.
    EXPECT_NE(sim->buildings[0].net.destructible_value, kBuildingAllPartsIntact);
    run_workers(*sim, 0.2f);
    EXPECT_EQ(sim->buildings[0].net.destructible_value, kBuildingAllPartsIntact);
}

TEST(RtsWorkerStep, ARebuildAdvancesBy34AndCompletesAbove220) {
    auto sim = repairing(ArenaId::GuildFortress, kBuildingAllPartsIntact);
    DestructibleBuildingNet& b = sim->buildings[0].net;
    b.destructible_byte = 200;
    b.destructible_word = 300;
    b.flags = kBuildingFlagUnfinished;
    sim->rts_stockpile = {10, 10, 10};
    run_workers(*sim, 0.7f);
    // 200 + 34 = 234. The building is still unfinished although 234 is above 220, because the
    // limit is compared with the value a step starts from; the next step starts at 234 and
    // completes it at 255.
    EXPECT_EQ(b.destructible_byte, 234);
    // Integrity follows the build byte on the way up: 234 * 900 / 255 is 825 in whole numbers, so
    // 925 in all.
    EXPECT_EQ(b.destructible_word, 100 + 234 * 900 / 255);
    EXPECT_NE(b.flags & kBuildingFlagUnfinished, 0);
    run_workers(*sim, 0.65f);
    EXPECT_EQ(b.destructible_byte, 255);
    EXPECT_EQ(b.destructible_word, 1000);
    EXPECT_EQ(b.flags & kBuildingFlagUnfinished, 0);
    run_workers(*sim, kDt);
    EXPECT_EQ(sim->rts_workers[0].task, kTaskIdle) << "nothing left to mend";
}

// A foundation that burned keeps its char through the rebuild (completing
// it clears the marks, not the char): a worker, the one that rebuilt it or
// an idle one nearby, then scrubs the charred frame clean with one more step.
TEST(RtsWorkerStep, ACharredBuildingIsMendedUntilItsCharIsGone) {
    auto sim = repairing(ArenaId::GuildFortress, kBuildingAllPartsIntact);
    DestructibleBuildingNet& b = sim->buildings[0].net;
    b.destructible_byte = 200;
    b.destructible_word = 300;
    b.flags = kBuildingFlagUnfinished | kBuildingFlagDamaged;
    b.layout_fraction = 70;
    sim->rts_stockpile = {10, 10, 10};
    // 81 steps hold the two rebuild steps of 39 each but not a third, so the char can be checked
    // before the scrubbing is done.
    run_workers(*sim, 1.35f);
    ASSERT_EQ(b.destructible_byte, 255);
    ASSERT_EQ(b.flags & (kBuildingFlagUnfinished | kBuildingFlagDamaged), 0) << "the rebuild is done";
    EXPECT_EQ(b.layout_fraction, 70) << "the rebuild itself leaves the char";
    run_workers(*sim, 0.7f);
    // 70 is more than the 64 a mended part takes away. With no damaged part left, this step clears
    // all of it.
    EXPECT_EQ(b.layout_fraction, 0) << "the worker stays on and scrubs it";
    EXPECT_EQ(sim->rts_stockpile.timber, 7u) << "the whole timber building, one unit a step";
    run_workers(*sim, kDt);
    EXPECT_EQ(sim->rts_workers[0].task, kTaskIdle);

    // An idle worker takes a building that is only charred, and leaves a
    // clean one alone.
    auto idle = worker_region(ArenaId::GuildFortress, {Vec3{0, 0, -7.0f}});
    add_building(*idle, 1, Vec3{0, 0, -10}).layout_fraction = 40;
    idle->rts_stockpile = {10, 10, 10};
    run_workers(*idle, kDt);
    EXPECT_EQ(idle->rts_workers[0].task, kTaskRepair);
    run_workers(*idle, 0.7f);
    EXPECT_EQ(idle->buildings[0].net.layout_fraction, 0);
    run_workers(*idle, kDt);
    EXPECT_EQ(idle->rts_workers[0].task, kTaskIdle);
}

TEST(RtsWorkerStep, AWorkerInTheHubWalksHomeWhenIdle) {
    auto sim = worker_region(ArenaId::GraveyardHub, {Vec3{-20, 60, -70}});
    // Home is set 10 m from where the worker stands, so the idle step has somewhere to send it.
    sim->rts_worker_runtime[1].home = Vec3{-20, 60, -60};
    run_workers(*sim, kDt);
    EXPECT_EQ(sim->rts_workers[0].task, kTaskMove);
    // The record shows the destination after one step, long before the body could have covered the
    // 10 m.
    EXPECT_EQ(sim->rts_workers[0].position, (Vec3{-20, 60, -60}));
}

TEST(RtsTurnIn, CarriedResourcesBecomeStockAndGold) {
    auto sim = make_region();
    sim->arena = ArenaId::GuildFortress;
    sim->fortress.guild_id = 5;
    sim->rts_stockpile = {};
    ArenaSim::CombatantSlot& s = place_player(*sim, 2, Vec3{3.4f, 0, -8.2f});
    s.state.guild_id = 5;
    s.resource_counts.timber = 2;
    s.resource_counts.stone = 1;
    s.resource_counts.ore = 1;
    const uint64_t pid = s.state.player_id;
    sim->set_player_wallet_gold(pid, 10);

    // The refusals come first, on a player who does carry something, each with one condition
    // spoiled and then restored, so each check has a single cause.
    s.state.guild_id = 6;
    EXPECT_FALSE(sim->try_turn_in_carried_resources(pid)) << "another guild's fortress";
    s.state.guild_id = 5;
    s.state.pos = Vec3{3.4f, 0, -2.0f};
    EXPECT_FALSE(sim->try_turn_in_carried_resources(pid)) << "away from a station";
    s.state.pos = Vec3{3.4f, 0, -8.2f};
    s.state.phase = CombatPhase::Downed;
    EXPECT_FALSE(sim->try_turn_in_carried_resources(pid));
    s.state.phase = CombatPhase::Ready;
    // A refused turn-in must leave the stockpile alone; the exact wallet sum and the single notice
    // further down show that it paid and announced nothing either.
    EXPECT_EQ(sim->rts_stockpile, (rts::RtsResourceStockpile{}));

    ASSERT_TRUE(sim->try_turn_in_carried_resources(pid));
    EXPECT_EQ(sim->rts_stockpile, (rts::RtsResourceStockpile{2, 1, 1}));
    EXPECT_EQ(sim->player_wallet_gold(pid), 10u + 67u);
    // The carried counts are emptied by the turn-in, and that is what stops a second call from
    // paying twice.
    EXPECT_EQ(s.resource_counts.timber, 0);
    const auto notices = sim->drain_loot_notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].second.gold, 67);
    EXPECT_EQ(notices[0].second.timber, 2);
    EXPECT_FALSE(sim->try_turn_in_carried_resources(pid)) << "carries nothing now";
}

TEST(RtsDefaultWorkers, TheFortressStartsWithAPeonAndAMason) {
    auto sim = make_region();
    sim->arena = ArenaId::GuildFortress;
    sim->fortress.guild_id = 77;
    sim->spawn_default_rts_workers();
    ASSERT_EQ(sim->rts_workers.size(), 2u);
    EXPECT_EQ(sim->rts_workers[0].id, 1);
    EXPECT_EQ(sim->rts_workers[1].id, 2);
    EXPECT_EQ(sim->rts_worker_runtime[2].home, (Vec3{2.2f, 0.05f, -6.2f}));
    // The worker's body is found through the entity id in its record; it has to carry the guild
    // that owns the fortress.
    for (const ArenaSim::CombatantSlot& s : sim->slots) {
        if (s.active != 1 || s.state.entity_id != sim->rts_workers[0].entity_id) continue;
        EXPECT_EQ(s.state.guild_id, 77u);
        EXPECT_EQ(s.state.team, 2);
    }
    // A second call must add nobody, so the default workers don't double when the region asks for
    // them again.
    sim->spawn_default_rts_workers();
    EXPECT_EQ(sim->rts_workers.size(), 2u) << "only when it has none";
}

}  // namespace
}  // namespace tw
