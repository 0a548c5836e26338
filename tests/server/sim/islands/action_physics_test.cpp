// Action ropes, slicks, weak struts and loose props: caps and id counters,
// each arena's layout, the falling payload's single blow and its landing,
// the swing rope's free pendulum, struts rebuilt, tar caught from a burning
// cell, and walkers pushed along a slick.
#include <gtest/gtest.h>

#include <memory>

#include "server/sim/islands/action_physics.h"
#include "server/sim/support/region_hooks.h"
#include "server/sim/region_test_support.h"
#include "shared/protocol/session_messages.h"
#include "support/test_values.h"

namespace tw {
namespace {

using region_test::count_events;
using region_test::make_region;
using region_test::place_player;
using tw::testing::kDt;

// Narrowed to uint8_t because count_events is given the kind in that form; the cast is made once
// here for all the tests.
constexpr uint8_t kApEvBrazier = static_cast<uint8_t>(CombatEventKind::BrazierCrushed);
constexpr uint8_t kApEvSlick = static_cast<uint8_t>(CombatEventKind::SlickSpawned);
constexpr uint8_t kApEvSlip = static_cast<uint8_t>(CombatEventKind::Slipping);
constexpr uint8_t kApEvFire = static_cast<uint8_t>(CombatEventKind::FireIgnited);

// Adding 0.5 before the cut to int rounds seconds / kDt to the nearest step, so a quotient just
// under a whole number loses none. Only the action step runs, so no other part of the region tick
// can alter the values checked afterwards.
void ap_run(ArenaSim& sim, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) sim.step_action_physics(kDt);
}

TEST(ActionPhysicsSpawn, CapsCountersAndClearing) {
    auto sim = make_region();
    sim->clear_action_physics();
    // Ids count up from 1, which leaves 0 free to mean that a spawn was refused.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(sim->spawn_action_rope(0, Vec3{float(i), 10, 0}, 2, 0, 0, 0), i + 1);
    ::testing::internal::CaptureStderr();
    // The capture begins just before this 65th rope, so the comparison covers the text of this one
    // refusal.
    EXPECT_EQ(sim->spawn_action_rope(0, Vec3{0, 10, 0}, 2, 0, 0, 0), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[action] action rope cap (64) reached\n");
    const ActionRopeNet& r = sim->action_ropes.front();
    // With no swing the payload hangs straight under its anchor: 10 - 2 = 8.
    EXPECT_EQ(r.payload, (Vec3{0, 8, 0}));
    EXPECT_EQ(sim->action_ropes[1].length, 2.0f);
    const uint16_t short_rope = sim->spawn_action_rope(1, Vec3{}, 0.2f, 0, 0, 0);
    EXPECT_EQ(short_rope, 0) << "still at the cap";
    sim->clear_action_physics();
    EXPECT_EQ(sim->spawn_action_rope(1, Vec3{0, 5, 0}, 0.2f, 0, 0, 0), 1) << "ids start at 1 again";
    // The requested 0.2 m is raised to 1.4 m.
    EXPECT_EQ(sim->action_ropes[0].length, 1.4f);
    EXPECT_EQ(sim->action_ropes[0].payload_half_extents, kRopePayloadHalfHeavy);
    // A single rope exists by now, so the cap cannot be the cause of this refusal.
    EXPECT_EQ(sim->spawn_action_rope(5, Vec3{}, 2, 0, 0, 0), 0) << "no such payload kind";

    for (int i = 0; i < 16; ++i) ASSERT_EQ(sim->spawn_weak_strut(Vec3{float(i), 0, 40}, Vec3{float(i), 2.6f, 40}), i + 1);
    EXPECT_EQ(sim->spawn_weak_strut(Vec3{}, Vec3{}), 0);
    // The body list runs parallel to the struts, so the refused 17th must not have added a body.
    EXPECT_EQ(sim->weak_strut_bodies.size(), 16u);
    EXPECT_TRUE(phys::body_is_valid(sim->weak_strut_bodies[3]));

    // Emptied so that the slick counts below start from zero.
    sim->events.clear();
    EXPECT_EQ(sim->spawn_surface_slick(0, Vec3{}, 2, Vec3{1, 0, 0}, 1), 0);
    EXPECT_EQ(count_events(*sim, kApEvSlick), 0);
    // A full slick list refuses nothing: each newcomer drops the oldest. Ids 1 to 25 are given
    // out, so 2 to 25 remain; the refused kind 0 above used up no id.
    for (int i = 0; i < 25; ++i) sim->spawn_surface_slick(2, Vec3{float(i), 0, 0}, 9.0f, Vec3{}, 3.0f);
    ASSERT_EQ(sim->surface_slicks.size(), 24u);
    EXPECT_EQ(sim->surface_slicks.front().id, 2) << "the 25th pushed out the first";
    // The newest slick shows the upper limits: radius 9 is cut to 6 and strength 3 to 1.
    const SurfaceSlickNet& s = sim->surface_slicks.back();
    EXPECT_EQ(s.radius, 6.0f);
    EXPECT_EQ(s.strength, 1.0f);
    EXPECT_EQ(s.spread_dir[0], 0.0f);
    EXPECT_EQ(s.spread_dir[1], 1.0f) << "no drift drifts along +z";
    EXPECT_EQ(s.lifetime_s, 28.0f);
    EXPECT_EQ(count_events(*sim, kApEvSlick), 25);
    // The drift is flattened to x and z and brought to unit length: (3, -4) has length 5, giving
    // 0.6 and -0.8, and the y of 5 plays no part. The radius of 0.2 is raised to 1. The checks
    // call back() afresh because s was bound before this spawn changed the list.
    sim->spawn_surface_slick(1, Vec3{}, 0.2f, Vec3{3, 5, -4}, 0.5f);
    EXPECT_FLOAT_EQ(sim->surface_slicks.back().spread_dir[0], 0.6f);
    EXPECT_FLOAT_EQ(sim->surface_slicks.back().spread_dir[1], -0.8f);
    EXPECT_EQ(sim->surface_slicks.back().radius, 1.0f);

    sim->clear_action_physics();
    EXPECT_TRUE(sim->action_ropes.empty() && sim->weak_struts.empty() && sim->surface_slicks.empty() &&
                sim->weak_strut_bodies.empty());
}

TEST(ActionPhysicsSpawn, ArenaLayouts) {
    // slick_kind is read only for arenas with a slick, so its 0 in the other rows stands for
    // nothing.
    struct Case {
        ArenaId arena;
        size_t ropes, struts, slicks;
        uint8_t slick_kind;
    };
    const Case cases[] = {
        {ArenaId::GraveyardHub, 2, 1, 1, 2}, {ArenaId::DungeonEarth, 2, 1, 1, 2}, {ArenaId::DungeonWind, 2, 1, 1, 1},
        {ArenaId::BiomeIsland, 3, 1, 1, 2},  {ArenaId::RaidSanctum, 2, 0, 0, 0},  {ArenaId::OpenOcean, 0, 0, 0, 0},
        {ArenaId::PersonalIsland, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto sim = make_region();
        sim->set_arena(c.arena);
        SCOPED_TRACE(static_cast<int>(c.arena));
        size_t world_ropes = 0;
        // Ropes with a carrier are no part of the arena's layout and are left out of the count.
        for (const ActionRopeNet& r : sim->action_ropes) world_ropes += r.carrier_id == 0 ? 1 : 0;
        EXPECT_EQ(world_ropes, c.ropes);
        EXPECT_EQ(sim->weak_struts.size(), c.struts);
        ASSERT_EQ(sim->surface_slicks.size(), c.slicks);
        if (c.slicks != 0) { EXPECT_EQ(sim->surface_slicks[0].kind, c.slick_kind); }
    }
    // The hub's pieces exactly, and its tunnel boulder once however often it is laid out.
    auto hub = make_region();
    // make_region already delivers a laid-out hub, so this is a second layout. Two ropes with ids
    // from 1 show that it replaces the first one's pieces and does not add to them.
    hub->rebuild_static_world();
    ASSERT_EQ(hub->action_ropes.size(), 2u);
    EXPECT_EQ(hub->action_ropes[0].id, 1);
    EXPECT_EQ(hub->action_ropes[0].anchor, (Vec3{18.8f, 14.7f, 4}));
    EXPECT_EQ(hub->action_ropes[1].kind, 4);
    EXPECT_FLOAT_EQ(hub->action_ropes[1].payload.y, 7.6f - 5.6f);
    EXPECT_EQ(hub->weak_struts[0].body_position, (Vec3{-50.5f, 3.92f, 26.5f}));
    EXPECT_EQ(hub->surface_slicks[0].radius, 2.2f);
    EXPECT_EQ(hub->surface_slicks[0].strength, 0.55f);
    int boulders = 0;
    // Counted by id, so the number of other traps in the hub does not matter.
    for (const ArenaSim::TrapSlot& t : hub->traps) boulders += t.net.id == kSpiralBoulderTrapId ? 1 : 0;
    EXPECT_EQ(boulders, 1);
    EXPECT_EQ(hub->trap_nets.size(), hub->traps.size());
}

// A rope hung 8 m over a combatant standing on the hub's ground.
struct ApDrop {
    // Declared first, so the region exists before the constructor body measures its floor and
    // places anything in it.
    std::unique_ptr<ArenaSim> sim = make_region();
    Vec3 foot{};
    uint16_t rope = 0;
    explicit ApDrop(uint8_t kind) {
        const Vec3 spot = region_test::kQuietHubSpot;
        // The floor is looked up from 200 m above, which puts the combatant's feet on the real
        // ground and lets the tests state landing heights exactly.
        foot = Vec3{spot.x, sim->struck_floor_y(spot.x, 200.0f, spot.z, true), spot.z};
        place_player(*sim, 0, foot);
        // With 1.4 m of rope the payload starts 8 - 1.4 = 6.6 m above the feet, straight overhead.
        rope = sim->spawn_action_rope(kind, foot + Vec3{0, 8, 0}, 1.4f, 0, 0, 0);
    }
};

TEST(ActionPhysicsRopes, HeavyPayloadStrikesOnceLandsAndHangsAgain) {
    ApDrop d(1);
    ArenaSim& sim = *d.sim;
    sim.events.clear();
    // Cutter id 0 means nobody cut it, and the payload still wounds whoever is below.
    ASSERT_TRUE(sim.sever_action_rope(d.rope, 0));
    ap_run(sim, 2.0f);
    const ArenaSim::CombatantSlot& v = sim.slots[0];
    EXPECT_EQ(v.state.hp, 100.0f - 76.0f) << "one blow, though it lies on the victim";
    EXPECT_EQ(count_events(sim, kApEvBrazier), 1);
    EXPECT_EQ(cf::phase_u8(v.state), combat_phase::kFlinched);
    const ActionRopeNet* r = nullptr;
    // Looked up by id because the hub has ropes of its own. The pointer is kept across the later
    // runs, which holds only while no rope is added to or removed from the list.
    for (const ActionRopeNet& x : sim.action_ropes) r = x.id == d.rope ? &x : r;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->rearming, 1) << "landed";
    // The payload's centre rests half its height above the ground, not on top of the victim.
    EXPECT_FLOAT_EQ(r->payload.y, d.foot.y + kRopePayloadHalfHeavy.y);
    // By now 24.5 s have passed since the cut, about 23.6 s of them on the ground. The next 2 s
    // bring that to about 25.6 s, just past the 25 s it lies.
    ap_run(sim, 22.5f);   // landed about 0.85 s after the cut
    EXPECT_EQ(r->rearming, 1) << "lies 25 s";
    ap_run(sim, 2.0f);
    EXPECT_EQ(r->released, 0) << "hangs again";
    EXPECT_EQ(r->payload, (d.foot + Vec3{0, 8 - 1.4f, 0}));
    // The entry that tracks a fall is dropped once the rope hangs again, so the next cut starts
    // afresh.
    EXPECT_EQ(sim.action_rope_runtime.count(d.rope), 0u);
    EXPECT_TRUE(sim.sever_action_rope(d.rope, 0)) << "and can be cut again";
}

TEST(ActionPhysicsRopes, CutterRules) {
    {   // A cutter who has left the region: nobody is struck, the payload still lands.
        ApDrop d(0);
        ArenaSim& sim = *d.sim;
        // The cutter stands 30 m aside, far from where the payload comes down.
        place_player(sim, 1, d.foot + Vec3{30, 0, 0});
        ASSERT_TRUE(sim.sever_action_rope(d.rope, sim.slots[1].state.entity_id));
        // The cutter vanishes after the cut but before the landing, so the blow finds no one to be
        // credited to.
        sim.slots[1].active = 0;
        ap_run(sim, 2.0f);
        EXPECT_EQ(sim.slots[0].state.hp, 100.0f);
        // The rope was spawned after the hub's own, so it is the last in the list.
        EXPECT_EQ(sim.action_ropes.back().rearming, 1);
    }
    {   // A cutter present: the payload (68 for a fire pot) spares nobody it may engage; credit goes to the cutter.
        ApDrop d(0);
        ArenaSim& sim = *d.sim;
        ArenaSim::CombatantSlot& c = place_player(sim, 1, d.foot + Vec3{30, 0, 0});
        // Set well away from zero so that a reset by the blow can be seen. No timer runs in
        // ap_run, so the value is exactly 0 afterwards.
        c.since_combat_s = 50.0f;
        ASSERT_TRUE(sim.sever_action_rope(d.rope, c.state.entity_id));
        ap_run(sim, 2.0f);
        // The region itself is asked whether the two may fight, so the expected health follows its
        // rule: 100 - 68 = 32 if they may, 100 if not.
        const bool engage = sim.can_combatants_engage(c.state, sim.slots[0].state);
        EXPECT_EQ(sim.slots[0].state.hp, engage ? 100.0f - 68.0f : 100.0f);
        if (engage) {
            EXPECT_EQ(sim.slots[0].last_attacker_slot, 1);
            EXPECT_EQ(c.since_combat_s, 0.0f);
        }
    }
    EXPECT_TRUE(is_in_hub_fighting_area(Vec3{16, 9.5f, 4}));
    // This point and the next share x = 91 and z = 24; the height alone, 0 against 9, decides
    // between them.
    EXPECT_TRUE(is_in_hub_fighting_area(Vec3{68 + 23, 0, 24}));
    EXPECT_FALSE(is_in_hub_fighting_area(Vec3{68 + 23, 9, 24}));
    EXPECT_FALSE(is_in_hub_fighting_area(Vec3{-59 + 7.6f, 0.8f, 31.5f}));
}

TEST(ActionPhysicsRopes, SwingRopeSwingsFreeOnlyWhenNobodyHangs) {
    auto sim = make_region();
    const uint16_t id = sim->spawn_action_rope(4, Vec3{0, 60, -70}, 3.0f, 0, 0, 0.0f);
    // This reference is not used after the second rope is spawned below, since growing the list
    // may move its elements.
    ActionRopeNet& r = sim->action_ropes.back();
    ASSERT_EQ(r.id, id);
    // Starting at 1.0 to one side, a free pendulum must pass through zero to a negative angle. The
    // limit of 1.18 leaves a little room above the start but catches a swing that keeps growing.
    r.swing_angle = 1.0f;
    bool crossed = false;
    float widest = 0.0f;
    for (int i = 0; i < 600; ++i) {
        sim->step_action_physics(kDt);
        crossed = crossed || r.swing_angle < 0.0f;
        widest = std::max(widest, std::fabs(r.swing_angle));
    }
    EXPECT_TRUE(crossed);
    EXPECT_LE(widest, 1.18f);
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{0, 58, -70});
    // One hanger is enough to stop the free swing: the step must leave angle and rate exactly as
    // they were, hence the comparison without tolerance.
    s.state.attached_rope_id = id;
    const float angle = r.swing_angle, rate = r.swing_rate;
    sim->step_action_physics(kDt);
    EXPECT_EQ(r.swing_angle, angle);
    EXPECT_EQ(r.swing_rate, rate);

    // A one-use swing rope goes 3 s after its cut.
    const uint16_t once = sim->spawn_action_rope(4, Vec3{4, 60, -70}, 3.0f, 0, 1000, 0.0f);
    ASSERT_TRUE(sim->sever_action_rope(once, 0));
    // 2.9 s and then 3.1 s enclose the 3 s limit. The first swing rope is still in the list, so
    // back() has an element to return after the removal.
    ap_run(*sim, 2.9f);
    EXPECT_EQ(sim->action_ropes.back().id, once);
    ap_run(*sim, 0.2f);
    EXPECT_NE(sim->action_ropes.back().id, once);
    EXPECT_EQ(sim->action_rope_runtime.count(once), 0u);
}

TEST(ActionPhysicsStruts, RebuiltAfterTheirTime) {
    auto sim = make_region();
    ASSERT_EQ(sim->weak_struts.size(), 1u);
    ASSERT_TRUE(sim->shatter_weak_strut(sim->weak_struts[0].id, 0));
    // The broken strut loses its body but keeps its place in both lists, so the same index finds
    // the new body later.
    EXPECT_FALSE(phys::body_is_valid(sim->weak_strut_bodies[0]));
    // 21.9 s and then 22.1 s enclose the rebuild time of 22 s.
    ap_run(*sim, 21.9f);
    EXPECT_EQ(sim->weak_struts[0].shattered, 1);
    ap_run(*sim, 0.2f);
    EXPECT_EQ(sim->weak_struts[0].shattered, 0);
    EXPECT_TRUE(phys::body_is_valid(sim->weak_strut_bodies[0]));
}

TEST(ActionPhysicsSlicks, TarCatchesFromABurningCellOnce) {
    auto sim = make_region();
    sim->set_arena(ArenaId::ForestVoid);
    // Clears whatever the arena laid out, so the two slicks below are at indices 0 and 1.
    sim->clear_action_physics();
    sim->spawn_surface_slick(2, Vec3{10, 0, 10}, 2.0f, Vec3{}, 0.5f);
    sim->spawn_surface_slick(2, Vec3{40, 0, 10}, 2.0f, Vec3{}, 0.5f);
    FireCell c;
    c.x = 7;   // the cell at 14 m: 4 m from the first slick's centre
    c.z = 5;
    c.state = kFireCellBurning;
    c.igniter_id = 77;
    // The cell is put in by hand and the fire step never runs here, so it stays burning where the
    // test places it.
    sim->fire.cells.push_back(c);
    sim->step_action_physics(kDt);
    EXPECT_EQ(sim->surface_slicks[0].ignited, 0) << "4 m from the centre is beyond 2 + 1.5";
    sim->fire.cells[0].x = 6;   // 12 m: 2 m from the centre
    sim->events.clear();
    sim->step_action_physics(kDt);
    EXPECT_EQ(sim->surface_slicks[0].ignited, 1);
    EXPECT_EQ(sim->surface_slicks[1].ignited, 0);
    // Catching fire shortens the life of the tar, which is 28 s when a slick of this kind is
    // spawned.
    EXPECT_LE(sim->surface_slicks[0].lifetime_s, 8.0f);
    // The count is taken as found and compared after another step with the cell still burning
    // beside the lit slick.
    const int lit = count_events(*sim, kApEvFire);
    sim->step_action_physics(kDt);
    EXPECT_EQ(count_events(*sim, kApEvFire), lit) << "once";
    ap_run(*sim, 8.0f);
    ASSERT_EQ(sim->surface_slicks.size(), 1u) << "the lit slick burnt away within 8 s";
    EXPECT_EQ(sim->surface_slicks[0].center.x, 40.0f);
}

TEST(ActionPhysicsSlicks, WalkersSlideAndSlip) {
    auto sim = make_region();
    // Removes the hub's own slick, so the one below is the sole source of any push.
    sim->clear_action_physics();
    const Vec3 at = region_test::kQuietHubSpot;
    sim->spawn_surface_slick(1, at, 3.0f, Vec3{1, 0, 0}, 1.0f);
    // The first three stand 1 m from the centre of a 3 m slick; the fourth, at 3.5 m, is just off
    // it.
    ArenaSim::CombatantSlot& runner = place_player(*sim, 0, at + Vec3{1, 0, 0});
    ArenaSim::CombatantSlot& walker = place_player(*sim, 1, at + Vec3{0, 0, 1});
    ArenaSim::CombatantSlot& croucher = place_player(*sim, 2, at + Vec3{0, 0, -1});
    ArenaSim::CombatantSlot& outside = place_player(*sim, 3, at + Vec3{3.5f, 0, 0});
    runner.last_input.buttons = kButtonSprint;
    cf::status_flags(croucher.state) |= cf::kStatusCrouched;
    sim->events.clear();
    sim->step_action_physics(kDt);
    // Everyone starts at rest, so one step's velocity is the push times kDt: 15 for a sprinter,
    // 10.5 for a walker. A croucher is on the slick but is not pushed.
    EXPECT_FLOAT_EQ(runner.state.vel.x, 15.0f * kDt);
    EXPECT_FLOAT_EQ(walker.state.vel.x, 10.5f * kDt);
    EXPECT_EQ(croucher.state.vel.x, 0.0f);
    EXPECT_EQ(cf::slick_kind(croucher.state), 1) << "still on it";
    EXPECT_EQ(cf::slick_kind(outside.state), 0);
    // Three stand on the slick, yet the one sprinting is the only one to slip.
    EXPECT_EQ(count_events(*sim, kApEvSlip), 1);
    EXPECT_EQ(runner.slip_cooldown_s, 1.4f);
    sim->step_action_physics(kDt);
    EXPECT_EQ(count_events(*sim, kApEvSlip), 1) << "not again while the cooldown runs";
}

TEST(ActionPhysicsProps, OldestMakesRoomAndPinsAreCounted) {
    auto sim = make_region();
    const Vec3 at = region_test::kQuietHubSpot + Vec3{0, 2, 0};
    const uint64_t first = spawn_loose_prop_for_test(*sim, 4, at, 1, 0, 12);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(sim->loose_props[0].net.half_extents, (Vec3{0.06f, 0.42f, 0.06f}));
    // The body id is copied now, because the prop that holds it is about to be removed.
    const phys::BodyId first_body = sim->loose_props[0].body;
    // Starts at 1 because the first prop is already there, which makes 72 in all.
    for (int i = 1; i < 72; ++i) spawn_loose_prop_for_test(*sim, 2, at + Vec3{0, float(i), 0}, 0, 0, 12);
    EXPECT_EQ(sim->loose_props.size(), 72u);
    // The pin is on a prop other than the oldest, so it does not bear on which one gives way
    // below.
    sim->loose_props[5].pinned = 1;
    EXPECT_EQ(sim->pinned_prop_count(), 1u);
    // The 73rd prop is accepted at the price of the oldest, whose physics body must go with it or
    // it would stay behind in the world.
    spawn_loose_prop_for_test(*sim, 1, at, 0, 0, 12);
    EXPECT_EQ(sim->loose_props.size(), 72u);
    EXPECT_NE(sim->loose_props[0].net.id, first);
    EXPECT_FALSE(phys::body_is_valid(first_body));
    EXPECT_EQ(sim->loose_props.back().net.half_extents, (Vec3{0.12f, 0.13f, 0.13f}));
}

}  // namespace
}  // namespace tw
