// Projectiles: the fixed-point crossing position, launching under the caps,
// the pass's walk and removal order, chain bolts, skips, cannon shot and its
// own ship, hand-offs at pod borders and their import, hits on combatants,
// and an arrow flown in a real region.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "server/sim/region_test_support.h"
#include "server/sim/combat/projectile_pass.h"
#include "server/sim/combat/projectiles.h"
#include "server/sim/core/slot_fields.h"
#include "shared/scene/sea_islands.h"
#include "support/test_values.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

using ::tw::testing::kInf;
using ::tw::testing::kNaN;

// A plain general-family projectile high above everything.
ArenaSim::ProjectileSlot sky_bolt(uint64_t owner, float x) {
    // Leaves net.id at 0, which makes launch_projectile hand out a fresh one. At 6 m/s it moves
    // 0.1 m a tick, and tests use x as a label to tell bolts apart.
    ArenaSim::ProjectileSlot p;
    p.net.owner_id = owner;
    p.net.kind = 1;
    p.net.pos = Vec3{x, 300.0f, 0.0f};
    p.net.vel = Vec3{6.0f, 0.0f, 0.0f};
    p.net.size = 0.1f;
    p.life = 5.0f;
    p.damage = 10.0f;
    return p;
}

int count_events_projectiles(const ArenaSim& sim, uint8_t kind) {
    int n = 0;
    for (const CombatEventMsg& e : sim.events) n += static_cast<uint8_t>(e.kind) == kind ? 1 : 0;
    return n;
}

// Hits are judged against the cached pose, and an edit of the state does not refresh it. Call this
// after changing yaw, pitch or phase and before the step.
void repose(ArenaSim& sim, int slot) {
    sim.poses[static_cast<size_t>(slot)] = evaluate_skeleton_pose(sim.slots[static_cast<size_t>(slot)].state, sim.tuning);
}

// ---- fixed point ----

TEST(ProjectileFixedPoint, RoundsHalvesAwayAndSaturates) {
    // One unit is a tenth of a millimetre. 0.03125 m is 312.5 units and becomes 313, its negative
    // -313; 300 km would be 3,000,000,000 units, past the 32-bit range, so it stops at the limit.
    struct Case { const char* name; Vec3 in; WorldPosMm10 want; };
    for (const Case& c : std::initializer_list<Case>{
             {"exact halves round away from zero", {0.03125f, -0.03125f, 1.23456f}, {313, -313, 12346}},
             {"300 km saturates", {300000.0f, -300000.0f, 0.0f}, {2147483647, -2147483647, 0}},
             {"not a number is 0 for that coordinate only", {kNaN, 2.0f, -1.0f}, {0, 20000, -10000}},
             {"infinities are 0", {kInf, -kInf, 0.5f}, {0, 0, 5000}},
             {"metres scale by 10000", {1.0f, -2.5f, 1e-4f}, {10000, -25000, 1}},
         }) {
        SCOPED_TRACE(c.name);
        const WorldPosMm10 got = WorldPosMm10::from_vec3(c.in);
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
        EXPECT_EQ(got.z, c.want.z);
    }
    // Saturation below stops at -2147483647, one short of the type's minimum. The range stays
    // symmetric, so negating a stored coordinate cannot overflow.
    EXPECT_NE(metres_to_mm10(-1e30f), std::numeric_limits<int32_t>::min());
}

// The rows sit on the edges of the ranges: 12 and 18 are both martial, 19 and 21 both cannon,
// while 4, 10 and 11 stand alone. A number past the known kinds, such as 22 or 255, still gets an
// answer: General.
TEST(ProjectileFamilies, KindsChooseTheirFamily) {
    struct Case { uint8_t kind; ProjectileFamily fam; };
    for (const Case& c : std::initializer_list<Case>{
             {0, ProjectileFamily::General}, {3, ProjectileFamily::General}, {4, ProjectileFamily::Hook},
             {9, ProjectileFamily::General}, {10, ProjectileFamily::ReturningLimb}, {11, ProjectileFamily::Mending},
             {12, ProjectileFamily::Martial}, {18, ProjectileFamily::Martial}, {19, ProjectileFamily::Cannon},
             {21, ProjectileFamily::Cannon}, {22, ProjectileFamily::General}, {255, ProjectileFamily::General}}) {
        // The cast makes the trace print a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(projectile_family(c.kind), c.fam);
    }
}

// ---- launching under the caps ----

TEST(ProjectileLaunch, RefusesWhatItCannotFly) {
    // The edits are plain function pointers, so the lambdas in the table must not capture
    // anything. Each one spoils a single field of a bolt that would otherwise launch, which ties a
    // refusal to that field.
    struct Case { const char* name; void (*edit)(ArenaSim::ProjectileSlot&); bool ok; };
    for (const Case& c : std::initializer_list<Case>{
             {"a plain bolt", [](ArenaSim::ProjectileSlot&) {}, true},
             {"position not a number", [](ArenaSim::ProjectileSlot& p) { p.net.pos.y = kNaN; }, false},
             {"infinite velocity", [](ArenaSim::ProjectileSlot& p) { p.net.vel.x = kInf; }, false},
             {"life not a number", [](ArenaSim::ProjectileSlot& p) { p.life = kNaN; }, false},
             {"damage infinite", [](ArenaSim::ProjectileSlot& p) { p.damage = kInf; }, false},
             {"kind 22 cannot travel in a snapshot", [](ArenaSim::ProjectileSlot& p) { p.net.kind = 22; }, false},
             {"negative radius", [](ArenaSim::ProjectileSlot& p) { p.net.size = -0.1f; }, false},
             {"kind 21", [](ArenaSim::ProjectileSlot& p) { p.net.kind = 21; }, true},
         }) {
        SCOPED_TRACE(c.name);
        // A fresh region for each row, so the list holds exactly 0 or 1 projectile afterwards and
        // a refused one cannot hide behind an earlier launch.
        auto sim = make_region();
        ArenaSim::ProjectileSlot p = sky_bolt(7, 0.0f);
        c.edit(p);
        EXPECT_EQ(launch_projectile(*sim, p), c.ok);
        EXPECT_EQ(sim->projectiles.size(), c.ok ? 1u : 0u);
        if (c.ok) { EXPECT_NE(sim->projectiles[0].net.id, 0u) << "a fresh entity id"; }
    }
}

TEST(ProjectileLaunch, OwnerCapDropsTheOwnersOldest) {
    auto sim = make_region();
    // Owner 8's bolt goes in first and is the oldest in the region. If the owner cap dropped the
    // region's oldest instead of the owner's own, this bolt would vanish.
    ASSERT_TRUE(launch_projectile(*sim, sky_bolt(8, -1.0f)));
    for (size_t i = 0; i < kMaxOwnerProjectiles; ++i) ASSERT_TRUE(launch_projectile(*sim, sky_bolt(7, float(i))));
    ASSERT_EQ(sim->projectiles.size(), kMaxOwnerProjectiles + 1);
    // Index 0 is owner 8's bolt, so index 1 is the first one owner 7 launched.
    const uint64_t oldest = sim->projectiles[1].net.id;
    ASSERT_TRUE(launch_projectile(*sim, sky_bolt(7, 99.0f)));
    EXPECT_EQ(sim->projectiles.size(), kMaxOwnerProjectiles + 1);
    EXPECT_EQ(sim->projectiles[0].net.owner_id, 8u) << "another owner's projectile stays";
    EXPECT_NE(sim->projectiles[1].net.id, oldest) << "the owner's oldest went";
    EXPECT_FLOAT_EQ(sim->projectiles.back().net.pos.x, 99.0f);
}

TEST(ProjectileLaunch, RegionCapDropsTheOwnersOldestElseTheRegionsOldest) {
    auto sim = make_region();
    // Enough owners, each filled to its own cap, to fill the region exactly. This needs the region
    // cap to be a multiple of the owner cap, which the size check below confirms.
    const size_t owners = kMaxRegionProjectiles / kMaxOwnerProjectiles;
    for (size_t o = 0; o < owners; ++o)
        for (size_t i = 0; i < kMaxOwnerProjectiles; ++i) ASSERT_TRUE(launch_projectile(*sim, sky_bolt(100 + o, 0)));
    ASSERT_EQ(sim->projectiles.size(), kMaxRegionProjectiles);
    const uint64_t region_oldest = sim->projectiles[0].net.id;
    // Owner 5 has nothing to give up, so the projectile at the front of the whole list makes room.
    ASSERT_TRUE(launch_projectile(*sim, sky_bolt(5, 1.0f)));  // an owner with none here
    EXPECT_EQ(sim->projectiles.size(), kMaxRegionProjectiles);
    EXPECT_NE(sim->projectiles[0].net.id, region_oldest);
    // Now owner 5 has one: its next launch drops its own, not the region's oldest.
    const uint64_t front = sim->projectiles[0].net.id;
    ASSERT_TRUE(launch_projectile(*sim, sky_bolt(5, 2.0f)));
    EXPECT_EQ(sim->projectiles[0].net.id, front);
    EXPECT_FLOAT_EQ(sim->projectiles.back().net.pos.x, 2.0f);
    // The filler bolts have x 0 and owner 5's first had x 1. Finding 0 next to last shows that
    // owner 5's first bolt went, although that owner was nowhere near its own cap.
    EXPECT_FLOAT_EQ(sim->projectiles[sim->projectiles.size() - 2].net.pos.x, 0.0f);
}

TEST(BarrierLaunch, CapsAndRefusals) {
    auto sim = make_region();
    ArenaSim::TempBarrierSlot b;
    b.owner_id = 3;
    b.ttl_s = 5.0f;
    b.net.half_extents = Vec3{1, 1, 1};
    // The x position records the order of spawning, so after one barrier too many the front of the
    // list should be the one with x 1.
    for (size_t i = 0; i < kMaxOwnerBarriers; ++i) {
        b.net.pos.x = float(i);
        ASSERT_TRUE(spawn_temp_barrier(*sim, b));
    }
    b.net.pos.x = 50.0f;
    ASSERT_TRUE(spawn_temp_barrier(*sim, b));
    EXPECT_EQ(sim->barriers.size(), kMaxOwnerBarriers);
    EXPECT_FLOAT_EQ(sim->barriers[0].net.pos.x, 1.0f) << "the owner's oldest went";
    b.ttl_s = kNaN;
    EXPECT_FALSE(spawn_temp_barrier(*sim, b));
    // Puts back a valid lifetime, so the negative half extent is the one thing left to refuse.
    b.ttl_s = 1.0f;
    b.net.half_extents.y = -1.0f;
    EXPECT_FALSE(spawn_temp_barrier(*sim, b));
    // A refused barrier must not push out an old one: the list is still full.
    EXPECT_EQ(sim->barriers.size(), kMaxOwnerBarriers);
}

// ---- the walk ----

TEST(ProjectilePass, RemovalKeepsOrderAndStillHandlesTheNext) {
    auto sim = make_region();
    // life at or below one tick ends on the first pass without moving.
    struct Rec { float x; float life; bool stays; };
    // A tick is 1/60 s, about 0.0167. The lives of 0.01 end below it, and the row with exactly
    // 1/60 shows that equal ends too. Two doomed neighbours open the list because a walk that
    // steps on after removing would skip the second.
    const Rec recs[] = {{0, 0.01f, false}, {10, 0.01f, false}, {20, 5.0f, true}, {30, 1.0f / 60.0f, false},
                        {40, 5.0f, true}};
    for (const Rec& r : recs) {
        ArenaSim::ProjectileSlot p = sky_bolt(7, r.x);
        p.life = r.life;
        ASSERT_TRUE(launch_projectile(*sim, p));
    }
    sim->step_projectiles_and_barriers();
    ASSERT_EQ(sim->projectiles.size(), 2u);
    // Both survivors have moved exactly one step of 0.1 m, so a removal before them made the walk
    // neither miss them nor handle them twice.
    EXPECT_FLOAT_EQ(sim->projectiles[0].net.pos.x, 20.0f + 6.0f / 60.0f) << "handled after two removals";
    EXPECT_FLOAT_EQ(sim->projectiles[1].net.pos.x, 40.0f + 6.0f / 60.0f);
}

TEST(ProjectilePass, ExpiryDropsTheCarriedLimb) {
    auto sim = make_region();
    ArenaSim::ProjectileSlot p = sky_bolt(7, 0);
    p.net.kind = 12;
    // Shorter than one tick, so the arrow ends by running out of life, without striking anything.
    // The limb must still become a loose prop rather than vanish with the arrow.
    p.life = 0.01f;
    p.carries_limb = 1;
    p.limb_prop_kind = 0;
    p.limb_bone = 6;
    p.limb_half_extents = Vec3{0.03f, 0.09f, 0.03f};
    ASSERT_TRUE(launch_projectile(*sim, p));
    // Counted after the launch, so the difference comes from the step alone.
    const size_t props = sim->loose_props.size();
    sim->step_projectiles_and_barriers();
    EXPECT_TRUE(sim->projectiles.empty());
    EXPECT_EQ(sim->loose_props.size(), props + 1);
}

TEST(ProjectilePass, GeneralBoltWithoutElementFliesOnPastTheGround) {
    auto sim = make_region();
    sim->set_arena(ArenaId::TempleCourtyard);
    ArenaSim::ProjectileSlot p = sky_bolt(7, 0);
    p.net.pos = Vec3{0, -3.0f, 0};  // under the courtyard floor
    p.net.vel = Vec3{0, -1.0f, 0};
    ASSERT_TRUE(launch_projectile(*sim, p));
    // The same bolt again with an element, and with id 0 so that it gets an id of its own. Element
    // is the one property in which the two differ, so it decides which of them the floor stops.
    p.net.element = 1;
    p.net.id = 0;
    ASSERT_TRUE(launch_projectile(*sim, p));
    sim->step_projectiles_and_barriers();
    ASSERT_EQ(sim->projectiles.size(), 1u) << "the water bolt lands on the floor; the plain one flies on";
    EXPECT_EQ(sim->projectiles[0].net.element, 0);
}

// The rope is paid out from the owner's anchor 1.25 m above the feet. The near hook is about 3.5 m
// from it, the far one more than 16. Running out of reach raises an event, while losing the owner
// ends the hook silently.
TEST(ProjectilePass, GrapplingHookEndsWithoutItsOwnerOrBeyondItsReach) {
    struct Case { const char* name; bool owner_here; float dz; bool flies; int reach_events; };
    for (const Case& c : std::initializer_list<Case>{
             {"owner here, hook near", true, -3.0f, true, 0},
             {"owner left the region", false, -3.0f, false, 0},
             {"more than 16 m from the anchor", true, -16.5f, false, 1},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->set_arena(ArenaId::TempleCourtyard);
        ArenaSim::CombatantSlot& o = place_player(*sim, 0, Vec3{0, 0, 0});
        ArenaSim::ProjectileSlot p;
        p.net.kind = 4;
        // Slot 0 is occupied in every row. With id 4242 the occupant is somebody else, so the
        // owner must be recognised by entity id and not by slot number.
        p.net.owner_id = c.owner_here ? o.state.entity_id : 4242;
        p.owner_slot = 0;
        p.net.pos = Vec3{0.0f, 3.0f, c.dz};
        p.net.vel = Vec3{0.0f, 2.0f, 0.0f};
        p.life = 2.0f;
        ASSERT_TRUE(launch_projectile(*sim, p));
        sim->step_projectiles_and_barriers();
        EXPECT_EQ(sim->projectiles.size(), c.flies ? 1u : 0u);
        EXPECT_EQ(count_events_projectiles(*sim, 4), c.reach_events);
        // One tick of gravity: 9.81 / 60 = 0.1635 m/s, taken off the upward speed.
        if (c.flies) { EXPECT_FLOAT_EQ(sim->projectiles[0].net.vel.y, 2.0f - 0.1635f); }
    }
}

// A hook rising past a rib of the whale belly glances off it; the wall it
// then flies into in the same tick, on the way it actually went, ends it.
TEST(ProjectilePass, AHookThatGlancesEndsOnTheWallItMovesInto) {
    auto sim = make_region();
    sim->set_arena(ArenaId::WhaleBelly);
    ArenaSim::CombatantSlot& o = place_player(*sim, 0, Vec3{0.0f, 5.0f, -1.5f});
    // A thin slab across the hook's way, above the line a glanced hook falls along.
    ArenaSim::TempBarrierSlot slab;
    // The slab covers y 13.45 to 13.70 around z -1.3. The hook rises 0.3 m while it flies 0.5 m
    // along -z, so it is at about 13.53 there and hits.
    slab.net.pos = Vec3{0.0f, 13.575f, -1.3f};
    slab.net.half_extents = Vec3{1.0f, 0.125f, 0.05f};
    slab.ttl_s = 5.0f;
    sim->raise_pillar_barrier(slab);
    ASSERT_EQ(sim->barriers.size(), 1u);
    ArenaSim::ProjectileSlot p;
    p.net.kind = static_cast<uint8_t>(ProjectileKind::GrapplingHook);
    p.net.owner_id = o.state.entity_id;
    p.owner_slot = 0;
    p.net.pos = Vec3{0.0f, 13.35f, -1.0f};
    // The glance turns 18 m/s up into 8.1 m/s down. A wall test that used this new speed for the
    // same tick would look along a line at about 13.27 at the slab, pass beneath it and miss the
    // strike.
    p.net.vel = Vec3{0.0f, 18.0f + 0.1635f, -30.0f};  // 18 m/s up once this tick's fall is taken
    p.life = 2.0f;
    ASSERT_TRUE(launch_projectile(*sim, p));
    sim->step_projectiles_and_barriers();
    EXPECT_EQ(count_events_projectiles(*sim, 4), 1) << "it glanced off the rib";
    EXPECT_EQ(count_events_projectiles(*sim, 5), 1) << "and struck the slab";
    EXPECT_TRUE(sim->projectiles.empty()) << "a spent hook ends on the wall";
}

TEST(ProjectilePass, WaterBoltLeavesASlickOnlyInWetWeatherOrDungeons) {
    struct Case { const char* name; float weather; bool slick; };
    for (const Case& c : std::initializer_list<Case>{{"dry", 0.0f, false}, {"just wet enough", 0.25f, true},
                                                     {"drizzle", 0.24f, false}}) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->set_arena(ArenaId::TempleCourtyard);
        // Wetness counts from 0.25 inclusive: the 0.24 row stays dry and the 0.25 row leaves a
        // slick. The bolt itself ends in all three rows.
        sim->fire.weather = c.weather;
        const float f = sim->eval_support_floor_y(0.0f, 1.0f, 0.0f);
        ArenaSim::ProjectileSlot p = sky_bolt(7, 0);
        p.net.element = 1;
        // Half a metre up and sinking 3 m/s, the bolt drops 0.05 m in the tick and arrives at the
        // 0.45 m landing height.
        p.net.pos = Vec3{0.0f, f + 0.5f, 0.0f};
        p.net.vel = Vec3{0.0f, -3.0f, 0.0f};
        ASSERT_TRUE(launch_projectile(*sim, p));
        const size_t slicks = sim->surface_slicks.size();
        sim->step_projectiles_and_barriers();
        EXPECT_TRUE(sim->projectiles.empty()) << "it lands within 0.45 m of the floor";
        EXPECT_EQ(sim->surface_slicks.size(), slicks + (c.slick ? 1u : 0u));
    }
}

// ---- a skip, once ----

// A heavy stone that may skip, 5 cm over the courtyard floor, flying along -z.
ArenaSim::ProjectileSlot skipping_stone(ArenaSim& sim, float vy) {
    // Sets the arena before asking for the floor height, because the floor depends on it. Callers
    // pass a bare region.
    sim.set_arena(ArenaId::TempleCourtyard);
    const float f = projectile_pass::floor_height(sim, 0.0f, 0.5f, 0.0f);
    ArenaSim::ProjectileSlot p = sky_bolt(7, 0);
    p.net.kind = 18;
    // Permission to skip travels as a flag on the projectile; the skip then sets a second flag,
    // kProjSkipped, which marks it as used up.
    p.net.flags = kProjMaySkip;
    p.net.pos = Vec3{0.0f, f + 0.05f, 0.0f};
    p.net.vel = Vec3{0.0f, vy, -18.0f};
    p.gravity = 9.81f;
    return p;
}

// The stone comes down at about 1.16 m/s against 18 m/s forward, a ratio near 0.065 and well under
// the 0.3746 limit. So slow a touch would give a feeble bounce, which is why the least bounce
// speed of 1.6 applies.
TEST(ProjectilePass, SkippingStoneSkipsOnce) {
    auto sim = make_region();
    ASSERT_TRUE(launch_projectile(*sim, skipping_stone(*sim, -1.0f)));
    sim->step_projectiles_and_barriers();
    ASSERT_EQ(sim->projectiles.size(), 1u);
    EXPECT_NE(sim->projectiles[0].net.flags & kProjSkipped, 0);
    EXPECT_FLOAT_EQ(sim->projectiles[0].net.vel.y, 1.6f) << "the bounce is at least 1.6 m/s";
    // 120 ticks are 2 s, less than the stone's life of 5 s, so an empty list means that it landed
    // and not that it expired. The hop takes about 0.33 s, so the loop normally ends much sooner.
    for (int t = 0; t < 120 && !sim->projectiles.empty(); ++t) sim->step_projectiles_and_barriers();
    EXPECT_TRUE(sim->projectiles.empty()) << "the second touch ends it";
    // Event 79 is the skip and event 5 the final impact. One of each shows that the second touch
    // did not skip again.
    EXPECT_EQ(count_events_projectiles(*sim, 79), 1);
    EXPECT_EQ(count_events_projectiles(*sim, 5), 1);
}

TEST(ProjectilePass, SteepStoneDoesNotSkip) {
    auto sim = make_region();
    ASSERT_TRUE(launch_projectile(*sim, skipping_stone(*sim, -8.0f)));  // |vy| / speed 0.406 > 0.3746
    sim->step_projectiles_and_barriers();
    EXPECT_TRUE(sim->projectiles.empty());
    EXPECT_EQ(count_events_projectiles(*sim, 79), 0);
}

// ---- cannon shot and its own ship ----

TEST(CannonShot, SparesItsOwnShipWhileLifeIsAbove4_2) {
    // A fresh shot starts inside or close to the ship that fired it, so its own hull is ignored
    // while the remaining life is above 4.2 s. The limit is strict: 4.21 is spared and 4.2
    // strikes. Another ship's hull gets no such grace.
    struct Case { const char* name; float life_after_tick; bool own; bool hits; };
    for (const Case& c : std::initializer_list<Case>{
             {"own ship, fresh shot", 4.5f, true, false},
             {"own ship, just above 4.2", 4.21f, true, false},
             {"own ship at 4.2", 4.2f, true, true},
             {"another ship, fresh shot", 4.5f, false, true},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        const uint64_t ship = region_test::hang_test_ship(*sim, Vec3{0, 200.0f, 0}, 0.0f, ShipHullClass(0));
        ASSERT_NE(ship, 0u);
        ArenaSim::ProjectileSlot p = sky_bolt(0, 0);
        p.net.kind = 19;
        p.net.pos = Vec3{0.0f, 200.8f, 1.0f};
        p.net.vel = Vec3{0.0f, 0.0f, -30.0f};
        // The pass takes the tick off the life before it compares, so one tick is added here to
        // make the table's value the one that is judged.
        p.life = c.life_after_tick + 1.0f / 60.0f;
        p.damage = 40.0f;
        // An id that is not this ship's, which makes the hull in the path a foreign one.
        p.launch_ship_id = c.own ? ship : ship + 1000;
        ASSERT_TRUE(launch_projectile(*sim, p));
        const float hp = sim->find_ship(ship)->net.hull_hp;
        sim->step_projectiles_and_barriers();
        EXPECT_EQ(sim->projectiles.empty(), c.hits);
        EXPECT_EQ(sim->find_ship(ship)->net.hull_hp < hp, c.hits);
    }
}

// ---- hand-off at pod borders ----

TEST(ProjectileHandoff, OnlyWithAMeshAndAPodId) {
    // The mesh lives outside the loop because each region keeps a bare pointer to it; it has to
    // outlive them.
    ElasticQuadtreeMesh mesh;
    mesh.configure_two_pod_vertical_split(1, 2);
    struct Case { const char* name; bool with_mesh; uint16_t pod; bool hands_off; };
    for (const Case& c : std::initializer_list<Case>{
             {"mesh and pod 1", true, 1, true},
             {"no mesh", false, 1, false},
             {"pod id 0", true, 0, false},
             {"pod 2 owns the cell it enters", true, 2, false},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->mesh_quadtree = c.with_mesh ? &mesh : nullptr;
        sim->mesh_pod_id = c.pod;
        // At 30 m/s the bolt covers 0.5 m in the tick, from x -0.05 to 0.45, and crosses the pod
        // border at x 0 after a tenth of the step.
        ArenaSim::ProjectileSlot p = sky_bolt(7, -0.05f);
        p.net.vel = Vec3{30.0f, 0, 0};
        p.carries_limb = 1;
        p.limb_bone = 6;
        p.aux8 = 9;
        ASSERT_TRUE(launch_projectile(*sim, p));
        const size_t props = sim->loose_props.size();
        sim->step_projectiles_and_barriers();
        EXPECT_EQ(sim->outbound_projectile_handoffs.size(), c.hands_off ? 1u : 0u);
        EXPECT_EQ(sim->projectiles.empty(), c.hands_off);
        // The limb travels in the message. Dropping it here as well would leave a second copy on
        // this side, so the prop count must not change.
        EXPECT_EQ(sim->loose_props.size(), props) << "a crossing limb is not dropped here";
        // Without a hand-off the list is empty and there is no message to read.
        if (!c.hands_off) continue;
        const ProjectileHandoffMsg& h = sim->outbound_projectile_handoffs[0];
        EXPECT_EQ(h.source_pod, 1);
        EXPECT_EQ(h.target_pod, 2);
        EXPECT_EQ(h.message_id, 0u) << "the bus numbers it";
        EXPECT_GE(h.crossing_pos.x, 0) << "the first point in pod 2's cell";
        // The tick's travel of 0.5 m divided by 65536 is under a tenth of a fixed-point unit and
        // rounds to 0; the extra 1 allows for rounding. The crossing point must thus lie at the
        // border, just inside the new cell.
        EXPECT_LE(h.crossing_pos.x, metres_to_mm10(0.5f / 65536.0f) + 1);
        EXPECT_EQ(h.crossing_pos.y, 3000000);
        EXPECT_FLOAT_EQ(h.crossing_point.y, 300.0f);
        // Life after this tick plus half a tick: 5 - 0.01667 + 0.00833 = 4.99167 s.
        EXPECT_FLOAT_EQ(h.timer_s, 5.0f - 1.0f / 60.0f + 1.0f / 120.0f);
        EXPECT_TRUE(h.extra_flag_4) << "carries its limb";
        EXPECT_EQ(h.extra_u8_4, 6);
        EXPECT_TRUE(h.extra_flag_1);
        // The id crosses with the projectile, which lets the receiving side refuse a second copy
        // of the same hand-off.
        EXPECT_NE(h.projectile_id, 0u);
    }
}

// Every number that is finite but out of range is pulled back to its limit instead of refusing the
// message: speed, radius, life and damage to their maximum, negative gravity to 0. Values that are
// not finite are refused, as the table further down shows.
TEST(ProjectileHandoff, ImportClampsToWhatALaunchCouldProduce) {
    auto sim = make_region();
    ProjectileHandoffMsg h;
    h.projectile_id = 777;
    h.owner_entity_id = 5;
    h.projectile_kind = 12;
    h.velocity = Vec3{1000.0f, 0, 0};
    h.extra_f32_1 = 40.0f;
    h.crossing_pos.x = 2147483647;
    h.timer_s = 1000.0f;
    h.extra_f32_2 = 1e9f;
    h.gravity = -50.0f;
    const char* why = nullptr;
    ASSERT_TRUE(import_handed_off_projectile(*sim, h, &why));
    const ArenaSim::ProjectileSlot& p = sim->projectiles.back();
    EXPECT_EQ(p.net.id, 777u);
    EXPECT_FLOAT_EQ(p.damage, kMaxProjectileDamage);
    // The length is clamped, so the direction of flight is kept and the speed comes down to the
    // limit.
    EXPECT_NEAR(length(p.net.vel), kMaxProjectileSpeed_mps, 1e-3f);
    EXPECT_FLOAT_EQ(p.life, kMaxProjectileLife_s);
    EXPECT_FLOAT_EQ(p.net.size, kMaxProjectileRadius_m);
    EXPECT_FLOAT_EQ(p.gravity, 0.0f);
    // The largest fixed-point value is 214748.3647 m. Floats of that size are about 0.016 m apart,
    // hence the wide tolerance.
    EXPECT_NEAR(p.net.pos.x, 214748.3647f, 0.05f);
    EXPECT_EQ(p.owner_slot, -1) << "no owner here: judged by the carried state";
    EXPECT_EQ(p.launch_ship_id, 0u);

    struct Case { const char* name; void (*edit)(ProjectileHandoffMsg&); };
    // Each row but the first takes an id not used here, so it is refused for its own fault. The
    // first keeps id 777, which the import above already brought in.
    for (const Case& c : std::initializer_list<Case>{
             {"an id already here (the hand-off arrived twice)", [](ProjectileHandoffMsg&) {}},
             {"a grappling hook never crosses", [](ProjectileHandoffMsg& x) { x.projectile_id = 1; x.projectile_kind = 4; }},
             {"cannon shot never crosses", [](ProjectileHandoffMsg& x) { x.projectile_id = 2; x.projectile_kind = 19; }},
             {"damage not a number", [](ProjectileHandoffMsg& x) { x.projectile_id = 3; x.extra_f32_2 = kNaN; }},
             {"velocity infinite", [](ProjectileHandoffMsg& x) { x.projectile_id = 4; x.velocity.y = kInf; }},
         }) {
        SCOPED_TRACE(c.name);
        ProjectileHandoffMsg x = h;
        c.edit(x);
        const size_t n = sim->projectiles.size();
        EXPECT_FALSE(import_handed_off_projectile(*sim, x, &why));
        EXPECT_EQ(sim->projectiles.size(), n);
    }
    ProjectileHandoffMsg shortlived = h;
    shortlived.projectile_id = 778;
    // A life of 0.01 s is under one tick, and a projectile with so little left ends on its first
    // pass without moving. The import raises it to a minimum.
    shortlived.timer_s = 0.01f;
    ASSERT_TRUE(import_handed_off_projectile(*sim, shortlived, &why));
    EXPECT_FLOAT_EQ(sim->projectiles.back().life, kMinImportedLife_s);
    // Without an id the projectile takes the region's next entity id.
    ProjectileHandoffMsg fresh = h;
    fresh.projectile_id = 0;
    fresh.timer_s = 3.0f;
    // Read before the import: the projectile must take exactly this id and move the counter on by
    // one.
    const uint64_t next = sim->next_id;
    sim->import_handed_off_projectile(fresh);
    EXPECT_EQ(sim->projectiles.back().net.id, next);
    EXPECT_EQ(sim->next_id, next + 1);
    EXPECT_FLOAT_EQ(sim->projectiles.back().life, 3.0f);
}

// ---- combatants ----

// Chest height of a standing skeleton of scale 1 (bone 1 sits at about 1.2 m).
constexpr float kChestY_m = 1.2f;

// Fixture for hits on bodies: combatants stand along x 0 in the courtyard and shots fly down -z at
// chest height, covering 1 m in the tick. Put the owner in place before calling shot(), which
// reads that slot's id and state.
struct Lane {
    std::unique_ptr<ArenaSim> sim = make_region();
    Lane() { sim->set_arena(ArenaId::TempleCourtyard); }
    ArenaSim::CombatantSlot& put(int slot, float z, uint8_t team = 0) {
        ArenaSim::CombatantSlot& s = place_player(*sim, slot, Vec3{0.0f, 0.0f, z});
        s.state.team = team;
        s.state.yaw = 0.0f;  // facing -z, away from the shots below
        // The hit test needs bones that match the new place and yaw, so this comes last. A test
        // that changes the state afterwards has to repose again.
        repose(*sim, slot);
        return s;
    }
    // A shot down the lane (-z) at chest height through z0 .. z0 - 1.
    ArenaSim::ProjectileSlot shot(int owner_slot, float z0, uint8_t kind = 1) {
        ArenaSim::ProjectileSlot p;
        p.owner_slot = owner_slot;
        p.net.owner_id = sim->slots[static_cast<size_t>(owner_slot)].state.entity_id;
        // A copy taken now, which the shot carries with it. It still describes the shooter when
        // the slot later holds somebody else.
        p.owner_state = sim->slots[static_cast<size_t>(owner_slot)].state;
        p.net.kind = kind;
        p.net.pos = Vec3{0.0f, kChestY_m, z0};
        p.net.vel = Vec3{0.0f, 0.0f, -60.0f};
        p.net.size = 0.1f;
        p.life = 2.0f;
        p.damage = 20.0f;
        return p;
    }
};

TEST(ProjectileCombatants, TheLowerSlotIsStruckEvenWhenFarther) {
    Lane l;
    l.put(0, 20.0f);
    // Both targets stand within the metre flown in this tick, and slot 2 is the farther one. That
    // it takes the hit shows that slots are tried in order, not by distance.
    ArenaSim::CombatantSlot& far = l.put(2, -0.9f);
    ArenaSim::CombatantSlot& near = l.put(4, -0.2f);
    ASSERT_TRUE(launch_projectile(*l.sim, l.shot(0, 0.0f)));
    l.sim->step_projectiles_and_barriers();
    EXPECT_TRUE(l.sim->projectiles.empty());
    EXPECT_LT(far.state.hp, 100.0f);
    EXPECT_FLOAT_EQ(near.state.hp, 100.0f);
    EXPECT_EQ(sf::phase(far.state), 9) << "staggered";
}

TEST(ProjectileCombatants, ChainBoltJoinsAfterTheWalkUnmoved) {
    Lane l;
    l.put(0, 20.0f);
    ArenaSim::CombatantSlot& first = l.put(3, -0.5f);
    // Beyond the first bolt's reach in this tick, so this target can be met by the chained bolt
    // alone.
    l.put(5, -3.0f);
    ArenaSim::ProjectileSlot p = l.shot(0, 0.0f, 5);
    p.chains = 1;
    ASSERT_TRUE(launch_projectile(*l.sim, p));
    // The walk handles this bolt after the one that chains. The chained bolt must end up behind it
    // in the list, which shows that it is queued and joined once the walk is over.
    ASSERT_TRUE(launch_projectile(*l.sim, sky_bolt(99, 0)));  // behind it in the list
    l.sim->step_projectiles_and_barriers();
    ASSERT_EQ(l.sim->projectiles.size(), 2u);
    const ArenaSim::ProjectileSlot& c = l.sim->projectiles.back();
    EXPECT_EQ(c.net.kind, 9);
    // The struck combatant is named as the one to ignore; the new bolt starts right at that chest
    // and would otherwise hit it again.
    EXPECT_EQ(c.ignore_id, first.state.entity_id);
    EXPECT_FLOAT_EQ(c.damage, 0.65f * 20.0f);
    // Still the full 0.65 s: the tick that made the bolt takes nothing off its life.
    EXPECT_FLOAT_EQ(c.life, 0.65f);
    const Vec3 from = l.sim->poses[3].chest_point;
    const Vec3 dir = (l.sim->poses[5].chest_point - from).normalized();
    // The bolt starts 0.25 m from the struck chest towards the next target's chest. A bolt already
    // stepped would be farther along.
    EXPECT_NEAR(c.net.pos.z, (from + dir * 0.25f).z, 1e-4f) << "not moved in the tick it was queued";
    EXPECT_EQ(l.sim->projectiles.front().net.owner_id, 99u);
}

// A parry, phase 4, turns the shot round instead of ending it. The shot changes owner, goes up a
// tier and gains a fifth in damage, 20 to 24, so from now on it counts as the defender's.
TEST(ProjectileCombatants, ParryAtTheFaceSendsItBack) {
    Lane l;
    l.put(0, 20.0f);
    ArenaSim::CombatantSlot& d = l.put(2, -0.5f);
    d.state.yaw = 3.14159265f;  // facing +z, into the shot
    cf::enter_phase(d.state, 4, 0.4f);
    // Set to a small value on purpose: if the deflection restarted the window, it would read
    // longer than 0.1 afterwards.
    d.riposte_window_s = 0.1f;  // a clash combo about to run out
    repose(*l.sim, 2);
    ASSERT_TRUE(launch_projectile(*l.sim, l.shot(0, 0.0f)));
    l.sim->step_projectiles_and_barriers();
    ASSERT_EQ(l.sim->projectiles.size(), 1u);
    EXPECT_FLOAT_EQ(d.riposte_window_s, 0.1f) << "sending a shot back does not lengthen a clash combo";
    EXPECT_NE(d.state.flags & (1u << 2), 0) << "it readies a riposte";
    EXPECT_FLOAT_EQ(d.guard_cooldown_s, 0.65f);
    const ArenaSim::ProjectileSlot& p = l.sim->projectiles[0];
    EXPECT_EQ(p.net.owner_id, d.state.entity_id) << "it belongs to the deflector";
    EXPECT_EQ(p.net.tier, 1);
    EXPECT_GT(p.net.vel.z, 0.0f);
    EXPECT_FLOAT_EQ(p.damage, 24.0f);
    EXPECT_FLOAT_EQ(d.state.hp, 100.0f);
    EXPECT_EQ(count_events_projectiles(*l.sim, 20), 1);
}

// A guard meets a shot where the warrior looks, its pitch included: a shield
// held up at the sky leaves the chest open, and a parried shot flies back the
// way the parrying warrior looks.
TEST(ProjectileCombatants, AGuardMeetsTheShotWhereTheWarriorLooks) {
    // Phase 6 is the shield and phase 4 the parry. With a pitch of 1.4 rad, about 80 degrees, the
    // shield points almost straight up and no longer covers a shot that arrives level.
    struct Case { const char* name; uint8_t phase; float pitch; bool struck; };
    for (const Case& c : std::initializer_list<Case>{
             {"shield level at the shot", 6, 0.0f, false},
             {"shield raised at the sky", 6, 1.4f, true},
             {"parry looking a little up", 4, 0.3f, false},
         }) {
        Lane l;
        l.put(0, 20.0f);
        ArenaSim::CombatantSlot& d = l.put(2, -0.5f);
        d.state.yaw = 3.14159265f;  // facing +z, into the shot
        d.state.pitch = c.pitch;
        cf::enter_phase(d.state, c.phase, 0.4f);
        repose(*l.sim, 2);
        ASSERT_TRUE(launch_projectile(*l.sim, l.shot(0, 0.0f)));
        l.sim->step_projectiles_and_barriers();
        EXPECT_EQ(d.state.hp < 100.0f, c.struck) << c.name;
        // The returned flight is checked for the parry alone; a shield does not send the shot
        // back.
        if (c.phase != 4) continue;
        ASSERT_EQ(l.sim->projectiles.size(), 1u) << c.name;
        const Vec3 v = l.sim->projectiles[0].net.vel;
        // For a direction of length 1 the height part is the sine of the pitch. With 0.3 rad the
        // shot should climb at sin 0.3, about 0.296 of its speed.
        EXPECT_NEAR(v.y / length(v), std::sin(c.pitch), 1e-4f) << c.name << ": it flies back up the warrior's look";
    }
}

TEST(ProjectileCombatants, MendingBoltHealsEveryAllyOnItsPathThenEnds) {
    Lane l;
    l.put(0, 20.0f, 1);
    for (int s : {2, 3, 4}) {
        // Places the allies at z -0.1, -0.4 and -0.7, all within the metre flown in this tick.
        // Each goes from 40 to 55, so the 15 points are not shared out among them.
        ArenaSim::CombatantSlot& a = l.put(s, -0.1f - 0.3f * float(s - 2), 1);
        a.state.hp = 40.0f;
    }
    ArenaSim::ProjectileSlot p = l.shot(0, 0.0f, 11);
    p.damage = 15.0f;
    ASSERT_TRUE(launch_projectile(*l.sim, p));
    ArenaSim::ProjectileSlot none = l.shot(0, 0.0f, 11);
    // Far over everyone's head: a bolt that heals nobody must not end.
    none.net.pos.y = 40.0f;
    ASSERT_TRUE(launch_projectile(*l.sim, none));
    l.sim->step_projectiles_and_barriers();
    for (int s : {2, 3, 4}) EXPECT_FLOAT_EQ(l.sim->slots[static_cast<size_t>(s)].state.hp, 55.0f) << s;
    ASSERT_EQ(l.sim->projectiles.size(), 1u) << "the one that passed nobody flies on";
    EXPECT_FLOAT_EQ(l.sim->projectiles[0].net.pos.y, 40.0f);
}

// A heavy stone leaves a stone where it struck: off a wall it springs back
// along the wall's normal, whichever way that faces (a flat top included);
// on the ground it hops up and rolls on a little the way it flew.
TEST(ProjectileLanding, AStoneOffAWallSpringsAlongItsNormalOnTheGroundItHops) {
    struct Case { const char* name; bool wall; Vec3 n; Vec3 at; Vec3 vel; };
    const Vec3 q{2.0f, 1.0f, -3.0f};
    // Off a wall the stone appears 0.18 m out along the normal, with 3.2 m/s along it plus 2.2 m/s
    // up. For the +x wall that gives (3.2, 2.2, 0); for the flat top both parts point up and add
    // to 5.4.
    for (const Case& c : std::initializer_list<Case>{
             {"wall facing +x", true, {1, 0, 0}, {2.18f, 1.0f, -3.0f}, {3.2f, 2.2f, 0.0f}},
             {"flat top struck as a wall", true, {0, 1, 0}, {2.0f, 1.18f, -3.0f}, {0.0f, 5.4f, 0.0f}},
             {"ground", false, {0, 1, 0}, {2.0f, 1.16f, -3.0f}, {2.2f, 2.4f, -4.4f}},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->set_arena(ArenaId::TempleCourtyard);
        ArenaSim::ProjectileSlot p = sky_bolt(7, 0);
        p.net.kind = static_cast<uint8_t>(ProjectileKind::HeavyStone);
        p.net.vel = Vec3{10.0f, -3.0f, -20.0f};
        const size_t props = sim->loose_props.size();
        if (c.wall) {
            // The effect functions are called directly, without a flight, so the strike point and
            // the normal are exact.
            projectile_pass::martial_impact_effects(*sim, p, q, c.n);
        } else {
            // On the ground the stone appears 0.16 m up with 2.4 m/s upwards and keeps 0.22 of its
            // level speed: 10 and -20 become 2.2 and -4.4. The downward part of the flight plays
            // no role.
            projectile_pass::martial_ground_impact_effects(*sim, p, q);
        }
        ASSERT_EQ(sim->loose_props.size(), props + 1);
        const ArenaSim::LooseProp& stone = sim->loose_props.back();
        EXPECT_EQ(stone.net.kind, 1);
        EXPECT_NEAR(length(stone.net.pos - c.at), 0.0f, 1e-4f);
        // Read from the physics body, since that is what moves the stone from here on.
        EXPECT_NEAR(length(phys::body_get_linear_velocity(stone.body) - c.vel), 0.0f, 1e-3f);
    }
}

// A fire bomb that comes down burns and splashes every foe within 2.8 m of
// where it lands, the nearer the harder; its owner and the shattered are spared.
TEST(ProjectileLanding, FireBombSplashesFoesAroundWhereItLands) {
    Lane l;
    // The owner lands about 1.8 m from the blast and the shattered foe about 1.4 m, both inside
    // 2.8 m. They are spared for who they are, not for their distance.
    ArenaSim::CombatantSlot& owner = l.put(0, 1.5f, 1);
    ArenaSim::CombatantSlot& shattered = l.put(1, -1.0f);
    cf::enter_phase(shattered.state, combat_phase::kShattered, 5.0f);
    ArenaSim::CombatantSlot& near = l.put(2, 0.0f);
    ArenaSim::CombatantSlot& edge = l.put(3, -2.5f);
    ArenaSim::CombatantSlot& beyond = l.put(4, -3.2f);
    const float f = l.sim->eval_support_floor_y(1.0f, 0.5f, 0.0f);
    ArenaSim::ProjectileSlot p = l.shot(0, 0.0f, static_cast<uint8_t>(ProjectileKind::FireBomb));
    p.net.element = 2;
    // Comes down a metre beside the lane, so the bomb meets the floor and not a body. From 0.3 m
    // it sinks to 0.25 m in the tick, inside the landing height.
    p.net.pos = Vec3{1.0f, f + 0.3f, 0.0f};
    p.net.vel = Vec3{0.0f, -3.0f, 0.0f};
    ASSERT_TRUE(launch_projectile(*l.sim, p));
    l.sim->step_projectiles_and_barriers();
    ASSERT_TRUE(l.sim->projectiles.empty()) << "it lands within 0.45 m of the floor";
    const Vec3 q{1.0f, f, 0.0f};
    for (ArenaSim::CombatantSlot* t : {&near, &edge}) {
        const float d = length(l.sim->combatant_world_pos(t->state) - q);
        // Damage falls in a straight line from full at the centre to 0.55 of it at 2.8 m. At about
        // 1 m that is 0.84 of 20, near 16.8; at about 2.7 m it is 0.57, near 11.3.
        EXPECT_NEAR(t->state.hp, 100.0f - (1.0f - 0.45f * d / 2.8f) * 20.0f, 1e-3f);
        // Burning does not depend on the distance: both foes get the same 28.
        EXPECT_EQ(t->burn, 28);
    }
    EXPECT_LT(near.state.hp, edge.state.hp) << "the nearer foe takes more";
    for (ArenaSim::CombatantSlot* t : {&owner, &shattered, &beyond}) {
        EXPECT_FLOAT_EQ(t->state.hp, 100.0f);
        EXPECT_EQ(t->burn, 0);
    }
}

// A shot outlives its owner and does full damage by the state it carries. What needs a living
// owner is left out: the 10 stamina gained for the hit and the record of who attacked.
TEST(ProjectileCombatants, GoneOwnerFliesOnWithoutProvocationOrStamina) {
    struct Case { const char* name; int owner_slot; bool reused; bool live; };
    for (const Case& c : std::initializer_list<Case>{
             {"live owner", 0, false, true},
             {"slot 96 or more", 96, false, false},
             {"slot now holds another entity", 0, true, false},
         }) {
        SCOPED_TRACE(c.name);
        Lane l;
        ArenaSim::CombatantSlot& o = l.put(0, 20.0f);
        o.state.stamina = 50.0f;
        ArenaSim::CombatantSlot& t = l.put(2, -0.5f);
        ArenaSim::ProjectileSlot p = l.shot(0, 0.0f);
        p.owner_slot = c.owner_slot;
        // Slot 0 is still filled, but not by the entity that fired. Rewarding it would credit a
        // stranger.
        if (c.reused) p.net.owner_id = 4242;
        ASSERT_TRUE(launch_projectile(*l.sim, p));
        l.sim->step_projectiles_and_barriers();
        EXPECT_FLOAT_EQ(t.state.hp, 80.0f) << "it still strikes";
        EXPECT_FLOAT_EQ(o.state.stamina, c.live ? 60.0f : 50.0f);
        EXPECT_EQ(t.last_attacker_slot, c.live ? 0 : -1);
    }
}

// ---- an arrow in a real region ----

TEST(ArrowFlight, FliesDropsAndStrikesABoneShownInTheTargetsSnapshot) {
    auto sim = make_region();
    sim->set_arena(ArenaId::TempleCourtyard);
    ASSERT_NE(sim->add_player_at(1, 0, "Archer", Vec3{0, 0, 0}, 0.0f, false), nullptr);
    ASSERT_NE(sim->add_player_at(2, 0, "Target", Vec3{0, 0, -12.0f}, 3.14159265f, false), nullptr);
    // A few ticks first, so that both players have been through the full step before the arrow is
    // placed.
    for (int t = 0; t < 3; ++t) sim->step();
    const CombatantState* archer = sim->find_player_combatant(1);
    const CombatantState* target = sim->find_player_combatant(2);
    ASSERT_NE(archer, nullptr);
    ASSERT_NE(target, nullptr);
    int archer_slot = -1;
    // The lookup by player gives a state and not a slot number, so the slot is found again by
    // entity id.
    for (int i = 0; i < kCombatantSlotCount; ++i)
        if (sim->slots[static_cast<size_t>(i)].state.entity_id == archer->entity_id) archer_slot = i;
    ArenaSim::ProjectileSlot arrow;
    arrow.net.kind = 12;
    arrow.net.owner_id = archer->entity_id;
    arrow.owner_slot = archer_slot;
    arrow.owner_state = *archer;
    arrow.net.pos = Vec3{0.0f, 1.45f, -0.6f};
    // From z -0.6 to the target at -12 takes about 0.27 s, some 16 ticks. Gravity takes about 2.7
    // m/s off by then, which turns 1.5 up into a descent.
    arrow.net.vel = Vec3{0.0f, 1.5f, -42.0f};
    arrow.net.size = 0.03f;
    arrow.gravity = 9.81f;
    arrow.life = 3.0f;
    arrow.damage = 30.0f;
    ASSERT_TRUE(launch_projectile(*sim, arrow));
    const uint64_t arrow_id = sim->projectiles.back().net.id;
    const float hp0 = target->hp;
    bool hit = false;
    // One past the highest bone number, so the final check fails if no hit ever wrote a bone.
    uint8_t bone = 12;
    float lowest_vy = 1.5f;
    for (int t = 0; t < 60 && !hit; ++t) {
        sim->step();
        // Sampled after each tick, because the arrow leaves the list when it strikes and its speed
        // cannot be read afterwards.
        for (const ArenaSim::ProjectileSlot& p : sim->projectiles)
            if (p.net.id == arrow_id) lowest_vy = std::min(lowest_vy, p.net.vel.y);
        for (const CombatEventMsg& e : sim->events)
            if (e.kind == CombatEventKind::Hit && e.target_id == target->entity_id) {
                hit = true;
                bone = e.detail;
            }
    }
    ASSERT_TRUE(hit) << "the arrow never reached the target's bones";
    EXPECT_LT(lowest_vy, 0.0f) << "it dropped on the way";
    EXPECT_LT(bone, 12);
    const WorldSnapshotMsg snap = sim->build_snapshot(2, 64);
    const CombatantState* seen = nullptr;
    for (const CombatantState& c : snap.combatants)
        if (c.entity_id == target->entity_id) seen = &c;
    // The pointer looks into the snapshot, not into the region, so the lower health is what a
    // receiver gets to see.
    ASSERT_NE(seen, nullptr);
    EXPECT_LT(seen->hp, hp0);
}

// A shot over the cutter's raised after deck finds that deck under it, not the
// lower deck of the column its height would name.
TEST(ProjectileDeck, TheDeckUnderAShotIsTheOneBelowIt) {
    ArenaSim::ShipSlot ship;
    ship.net.pos = Vec3{40, 0, 0};
    // The point is 0.08 m above the raised after deck, whose local height here is 0.72.
    const Vec3 local_over_aft{0.0f, 0.8f, 5.0f};
    const Vec3 world = ship_world_transform(ship.net).transform_point(local_over_aft);
    // The expected height goes through the same ship transform as the shot's position, so whatever
    // offset the transform adds falls on both alike.
    const float want = ship_world_transform(ship.net).transform_point(Vec3{0.0f, 0.72f, 5.0f}).y;
    EXPECT_NEAR(projectile_pass::ship_deck_under(ship, world), want, 1e-3f);
}

}  // namespace
}  // namespace tw
