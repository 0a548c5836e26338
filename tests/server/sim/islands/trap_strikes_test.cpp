// Shots setting off traps: which traps a strike reaches, what each kind does
// when struck, and the hub's duel-ring plates.
#include <gtest/gtest.h>

#include "server/sim/islands/traps.h"
#include "server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::count_events;
using region_test::make_region;

// Builds small regions, strikes single points in them through try_trigger_trap_at_point, then
// reads what the strike left in the trap, its image, the events, the fire cells and the trigger
// list. add_trap appends straight to both lists without going through place_trap, so no cap,
// layout rule or cost takes part and the test picks the id. The two lists are matched by index, so
// a push to one needs the same push to the other. No step runs after a strike, so the values
// checked are those the strike itself wrote.
void add_trap(ArenaSim& sim, uint16_t id, uint8_t kind, const Vec3& at, const char* backend = "") {
    ArenaSim::TrapSlot t;
    t.net.id = id;
    t.net.kind = kind;
    t.net.pos = at;
    trapf::set_half_extents(t.net, trap_half_extents(static_cast<TrapKind>(kind)));
    t.backend_id = backend;
    sim.traps.push_back(t);
    sim.trap_nets.push_back(t.net);
}

// The reach is the trap's half extents grown by 0.55 m on each ground axis, with a height limit of
// its own between 1.85 and 1.9 m. For the boulder at x = 10 that is 1.2 + 0.55 = 1.75, so 11.74 is
// in and 11.76 is out.
TEST(TrapStrike, WhichTrapsAStrikeReaches) {
    struct Case { const char* name; uint8_t kind; uint8_t state; Vec3 hit; bool fires; };
    const Vec3 at{10.0f, 2.0f, 10.0f};
    for (const Case& c : std::initializer_list<Case>{
             {"boulder, within 1.2 + 0.55 in x", 0, 0, {11.74f, 2.0f, 10.0f}, true},
             {"boulder, beyond in x", 0, 0, {11.76f, 2.0f, 10.0f}, false},
             {"portcullis reaches 1.45 + 0.55", 4, 0, {11.99f, 2.0f, 10.0f}, true},
             {"portcullis, z only 1.15 + 0.55", 4, 0, {10.0f, 2.0f, 11.75f}, false},
             {"1.85 m above", 1, 0, {10.0f, 3.85f, 10.0f}, true},
             {"1.9 m above", 1, 0, {10.0f, 3.9f, 10.0f}, false},
             {"a pendulum is never struck", 2, 0, {10.0f, 2.0f, 10.0f}, false},
             {"the tunnel boulder is never struck", 6, 0, {10.0f, 2.0f, 10.0f}, false},
             {"a sprung trap", 3, 1, {10.0f, 2.0f, 10.0f}, false},
             {"a spent trap", 3, 3, {10.0f, 2.0f, 10.0f}, false},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->set_arena(ArenaId::ForestVoid);
        add_trap(*sim, 5, c.kind, at);
        // The state goes on the slot and the image alike: the last check reads the image even when
        // nothing fires, and a spent trap must still show 3 there.
        sim->traps[0].net.state = c.state;
        sim->trap_nets[0].state = c.state;
        EXPECT_EQ(sim->try_trigger_trap_at_point(c.hit, 0), c.fires);
        EXPECT_EQ(count_events(*sim, 48), c.fires ? 1 : 0);
        EXPECT_EQ(sim->trap_nets[0].state, c.fires ? 1 : c.state) << "the snapshot image follows the trap";
    }
}

TEST(TrapStrike, EachKindShowsItsStrike) {
    struct Case { uint8_t kind; float progress; };
    for (const Case& c : {Case{1, 0.25f}, Case{3, 0.2f}, Case{4, 0.1f}, Case{5, 0.25f}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        auto sim = make_region();
        sim->set_arena(ArenaId::ForestVoid);
        add_trap(*sim, 5, c.kind, Vec3{1, 0, 1});
        ASSERT_TRUE(sim->try_trigger_trap_at_point(Vec3{1, 0.5f, 1}, 0));
        EXPECT_FLOAT_EQ(sim->traps[0].net.trap_values[3], c.progress);
    }
    // The boulder is checked apart because its strike sets it rolling; with yaw 0 the push must
    // point along -z.
    auto sim = make_region();
    sim->set_arena(ArenaId::ForestVoid);
    add_trap(*sim, 5, 0, Vec3{1, 0, 1});
    sim->traps[0].net.yaw = 0.0f;
    ASSERT_TRUE(sim->try_trigger_trap_at_point(Vec3{1, 0.5f, 1}, 0));
    EXPECT_EQ(sim->traps[0].net.linked, 1) << "the boulder rolls";
    EXPECT_NEAR(sim->traps[0].net.trap_extra.z, -6.5f, 1e-5f);
}

TEST(TrapStrike, AStruckTarGrateLightsTarForTheStriker) {
    auto sim = make_region();
    sim->set_arena(ArenaId::ForestVoid);
    ArenaSim::CombatantSlot& archer = region_test::place_player(*sim, 4, Vec3{-5, 0, 0});
    add_trap(*sim, 9, 5, Vec3{2, 0, 2}, "vesk-trap-9");
    // The strike names the shooter by entity id, yet the fire cell is credited by player id, so
    // the region has to look the archer up between the two.
    ASSERT_TRUE(sim->try_trigger_trap_at_point(Vec3{2, 0.3f, 2}, archer.state.entity_id));
    ASSERT_FALSE(sim->fire.cells.empty());
    EXPECT_EQ(sim->fire.cells[0].player_id, archer.state.player_id);
    EXPECT_EQ(sim->fire.cells[0].forced, 1);
    bool tar = false;
    for (const CombatEventMsg& e : sim->events)
        tar |= static_cast<int>(e.kind) == 37 && e.actor_id == archer.state.entity_id && e.value == 2.4f;
    EXPECT_TRUE(tar);
    ASSERT_EQ(sim->trap_triggers.size(), 1u) << "a trap the backend knows reports its trigger";
    EXPECT_EQ(sim->trap_triggers[0].backend_id, "vesk-trap-9");
    EXPECT_EQ(sim->trap_triggers[0].kind, 5);
    // The report carries the trap's own position: y is 0, not the 0.3 of the hit.
    EXPECT_EQ(sim->trap_triggers[0].position, Vec3(2, 0, 2));
    // The first armed trap in reach fires, only one per strike.
    EXPECT_FALSE(sim->try_trigger_trap_at_point(Vec3{2, 0.3f, 2}, archer.state.entity_id));
}

TEST(TrapStrike, AShotOnAHubRingPlateCallsItsDuelist) {
    struct Case { const char* name; Vec3 hit; float cooldown; bool summons; };
    for (const Case& c : std::initializer_list<Case>{
             {"on the first plate", {8.4f, 9.5f, 1.5f}, 0.0f, true},
             {"1.8 m off the second plate", {-65.4f, 0.8f, 33.3f}, 0.0f, true},
             {"2 m off the plate", {8.4f, 9.5f, 3.5f}, 0.0f, false},
             {"1.3 m above the plate", {8.4f, 10.8f, 1.5f}, 0.0f, false},
             {"plate cooling down", {8.4f, 9.5f, 1.5f}, 2.0f, false},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        // Both plates get the same cooldown, so a case need not say which plate it aims at.
        sim->summon_plate_cooldowns_s[0] = c.cooldown;
        sim->summon_plate_cooldowns_s[1] = c.cooldown;
        EXPECT_EQ(sim->try_trigger_trap_at_point(c.hit, 0), c.summons);
    }
    // The point is that of the first case, which summons in the hub, and no trap was added here
    // that could answer instead.
    auto forest = make_region();
    forest->set_arena(ArenaId::ForestVoid);
    EXPECT_FALSE(forest->try_trigger_trap_at_point(Vec3{8.4f, 9.5f, 1.5f}, 0)) << "plates are the hub's";
}

}  // namespace
}  // namespace tw
