// What shot does to a ship beyond its hull points: leaks and the yaw kick of
// round shot, torn rigging, the crew's own guns, deck fire lit by fire-pots,
// bolts and burning arrows, and water and wind beating a deck fire down.
#include <gtest/gtest.h>

#include "server/sim/projectile_test_support.h"
#include "server/sim/region_test_support.h"
#include "server/sim/world/fire_lighting.h"
#include "server/sim/combat/projectiles.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/ship_decks.h"

namespace tw {
namespace {

using region_test::count_events;
using region_test::make_region;
using region_test::place_player;

// A cutter high over the hub (nothing else in reach) and a shooter in slot 0.
struct ShipRange {
    std::unique_ptr<ArenaSim> sim = make_region();
    uint64_t ship = 0;
    ArenaSim::CombatantSlot* shooter = nullptr;
    // The ship hangs at a height of 200 with a yaw of 0, so ship-local and world axes agree and a
    // world height is simply 200 plus the local one.
    explicit ShipRange(ShipHullClass hull = ShipHullClass(0)) {
        ship = region_test::hang_test_ship(*sim, Vec3{0, 200.0f, 0}, 0.0f, hull);
        shooter = &place_player(*sim, 0, region_test::kQuietHubSpot);
    }
    // Looks the ship up by id at every call, so the tests keep no pointer into the ship list. The
    // ship must exist, as the result is dereferenced at once.
    ArenaSim::ShipSlot& s() { return *sim->find_ship(ship); }
    // A shot of `kind` that reaches ship-local (x, y, 1) this tick, flying towards the bow.
    ArenaSim::ProjectileSlot shot(uint8_t kind, float x, float y) {
        // The shot starts at z 1.5 and covers 30 m/s, which is 0.5 m in a tick of 1/60 second and
        // brings it to z 1.
        ArenaSim::ProjectileSlot p = region_test::shot_from(*sim, 0, kind, Vec3{x, 200.0f + y, 1.5f}, Vec3{0, 0, -30.0f});
        // Long enough that a shot which misses is still in the list after the tick, so an empty
        // list means that it struck something.
        p.life = 4.0f;
        // The base for all hull figures below: round shot takes the full 40, the other kinds a
        // fraction of it.
        p.damage = 40.0f;
        return p;
    }
    void fire(const ArenaSim::ProjectileSlot& p) {
        // In a void helper a failed ASSERT leaves only the helper, and the calling test runs on
        // with its own checks.
        ASSERT_TRUE(launch_projectile(*sim, p));
        sim->step_projectiles_and_barriers();
    }
};

TEST(RoundShot, EveryHitKicksTheHullAwayAndLowHitsLeak) {
    struct Case { const char* name; float x, y; uint8_t leaks_before; uint8_t leaks; float kick; };
    // Height alone decides the leak, with its limit 0.65 over the deck, and side alone decides the
    // turn: x of 0 or more gives -0.35, below 0 gives +0.35. At eight leaks the count stops, but
    // the kick still comes.
    for (const Case& c : std::initializer_list<Case>{
             {"starboard at the waterline", 1.0f, 0.0f, 0, 1, -0.35f},
             {"port at the waterline", -1.0f, 0.0f, 0, 1, 0.35f},
             {"dead centre counts as starboard", 0.0f, 0.3f, 0, 1, -0.35f},
             {"just below deck + 0.65", 1.0f, 0.64f, 0, 1, -0.35f},
             {"just above deck + 0.65 turns the hull without a leak", 1.0f, 0.66f, 0, 0, -0.35f},
             {"high to port turns it the other way", -1.0f, 1.2f, 0, 0, 0.35f},
             {"eight leaks are the most", 1.0f, 0.0f, 8, 8, -0.35f},
         }) {
        SCOPED_TRACE(c.name);
        ShipRange r;
        shipf::leak_rate(r.s().net) = c.leaks_before;
        r.fire(r.shot(19, c.x, c.y));
        EXPECT_LT(r.s().net.hull_hp, 200.0f);
        EXPECT_EQ(shipf::leak_rate(r.s().net), c.leaks);
        EXPECT_FLOAT_EQ(r.s().yaw_kick, c.kick);
    }
}

TEST(RoundShot, AHullThatRefusesTheDamageNeitherLeaksNorTurns) {
    ShipRange r;
    // A ship that is already sinking takes no damage from the shot, and both leak and kick hang on
    // the damage being taken.
    r.s().net.flags |= kShipFlagSinking;
    shipf::sink_fade(r.s().net) = 0;
    r.fire(r.shot(19, 1.0f, 0.0f));
    EXPECT_EQ(shipf::leak_rate(r.s().net), 0);
    EXPECT_FLOAT_EQ(r.s().yaw_kick, 0.0f);
}

// A cannon ball through a real region: the ship leaks, turns once, and bleeds hull points.
TEST(RoundShot, ACannonBallLeavesALeakTheShipStepFeels) {
    ShipRange r;
    const float yaw0 = r.s().net.yaw;
    r.fire(r.shot(19, 1.0f, 0.0f));
    ASSERT_TRUE(r.sim->projectiles.empty()) << "the shot ends in the hull";
    ASSERT_EQ(shipf::leak_rate(r.s().net), 1);
    const float hp = r.s().net.hull_hp;
    // The full 40 comes off a hull of 200. The leak costs nothing until the ship step runs.
    EXPECT_FLOAT_EQ(hp, 160.0f);
    // The kick waits in yaw_kick until this step turns the hull by it and sets it back to zero.
    r.sim->step_ocean_ships();
    EXPECT_NEAR(r.s().net.yaw, wrap_angle(yaw0 - 0.35f), 1e-6f);
    EXPECT_FLOAT_EQ(r.s().yaw_kick, 0.0f) << "the kick is applied once";
    // Counts from 1 because one step has already run. The sixty together make one second, in which
    // the single leak brings the hull from 160 to 158.6. The yaw must not move any further.
    for (int i = 1; i < 60; ++i) r.sim->step_ocean_ships();
    EXPECT_NEAR(r.s().net.yaw, wrap_angle(yaw0 - 0.35f), 1e-6f);
    EXPECT_NEAR(r.s().net.hull_hp, hp - 1.4f, 1e-3f) << "one leak lets in 1.4 hull points a second";
}

// A ship is struck inside its class's own hull figures: from 0.35 m under
// its keel to 0.65 m over its masthead, and a bolt on the owner's own deck
// only up to 0.65 m over the rail.
TEST(ShipHullBox, ShotMeetsTheHullItsClassDescribes) {
    struct Case { const char* name; ShipHullClass hull; uint8_t kind; float y; bool own; bool struck; };
    // The rows close in on each limit from both sides: the cutter's lower edge lies between -1.3
    // and -1.19, its upper edge between 9.2 and 9.3, and the edge for its own crew's bolt between
    // 1.02 and 1.12. The brig is struck at 12 and at 1.22, heights at which the cutter would be
    // missed.
    for (const Case& c : std::initializer_list<Case>{
             {"cutter: just above keel - 0.35", ShipHullClass(0), 19, -1.19f, false, true},
             {"cutter: under keel - 0.35", ShipHullClass(0), 19, -1.3f, false, false},
             {"cutter: just under masthead + 0.65", ShipHullClass(0), 19, 9.2f, false, true},
             {"cutter: over masthead + 0.65", ShipHullClass(0), 19, 9.3f, false, false},
             {"brig: its taller mast", ShipHullClass(3), 19, 12.0f, false, true},
             {"own cutter: fire bolt just over rail + 0.65", ShipHullClass(0), 2, 1.12f, true, false},
             {"own cutter: fire bolt just under rail + 0.65", ShipHullClass(0), 2, 1.02f, true, true},
             {"own brig: its higher rail", ShipHullClass(3), 2, 1.22f, true, true},
         }) {
        SCOPED_TRACE(c.name);
        ShipRange r(c.hull);
        ArenaSim::ProjectileSlot p = r.shot(c.kind, 0.5f, c.y);
        if (c.kind == 2) {
            p.net.element = 2;
            r.shooter->state.parent_ship_id = c.own ? r.ship : 0;
            // The shot carries its own copy of the owner's state, made before the shooter was put
            // on the deck, so the ship has to be set in both places.
            p.owner_state.parent_ship_id = r.shooter->state.parent_ship_id;
        }
        r.fire(p);
        EXPECT_EQ(r.sim->projectiles.empty(), c.struck);
    }
}

TEST(ChainShot, HighShotTearsTheRiggingLowShotOnlyTheHull) {
    struct Case { const char* name; float y; uint8_t rigging; float hp; int torn_events; };
    // The height decides between two shares of the 40: above the limit 0.45, leaving 182 with one
    // tear in the rigging, and below it 0.65, leaving 174 with the rigging whole. Neither shot
    // causes a leak.
    for (const Case& c : std::initializer_list<Case>{
             {"just above deck + 0.45", 0.46f, 1, 200.0f - 0.45f * 40.0f, 1},
             {"just below deck + 0.45", 0.44f, 0, 200.0f - 0.65f * 40.0f, 0},
         }) {
        SCOPED_TRACE(c.name);
        ShipRange r;
        r.fire(r.shot(20, 0.5f, c.y));
        EXPECT_EQ(r.s().rigging, c.rigging);
        EXPECT_FLOAT_EQ(r.s().net.hull_hp, c.hp);
        EXPECT_EQ(count_events(*r.sim, 50), c.torn_events);
        EXPECT_EQ(shipf::leak_rate(r.s().net), 0);
    }
}

TEST(CannonShot, ACrewsGunsSpareTheShipThatCrewSails) {
    struct Case { const char* name; uint32_t owner_crew, ship_crew; bool hits; };
    // Crew 0 means no crew, so two zeros do not count as the same crew and the shot strikes.
    for (const Case& c : std::initializer_list<Case>{
             {"same crew", 7, 7, false},
             {"other crew", 7, 8, true},
             {"no crew on either", 0, 0, true},
             {"crewless shooter, crewed ship", 0, 7, true},
         }) {
        SCOPED_TRACE(c.name);
        ShipRange r;
        r.shooter->state.crew_id = c.owner_crew;
        r.s().crew_id = c.ship_crew;
        r.fire(r.shot(19, 1.0f, 0.0f));
        EXPECT_EQ(r.s().net.hull_hp < 200.0f, c.hits);
        // The ship's own crew's shot is not merely harmless: it passes through and flies on.
        EXPECT_EQ(r.sim->projectiles.empty(), c.hits);
    }
}

TEST(IncendiaryShot, SetsTheDeckAlightUnlessRainPoursDown) {
    struct Case { const char* name; float wetness; uint8_t fire; int lit_events; };
    // The limit itself belongs to the heavy rain: at 0.72 nothing catches.
    for (const Case& c : std::initializer_list<Case>{
             {"dry", 0.0f, 18, 1},
             {"rain just below 0.72", 0.64f, 18, 1},
             {"heavy rain", 0.72f, 0, 0},
         }) {
        SCOPED_TRACE(c.name);
        ShipRange r;
        r.sim->fire.weather = c.wetness;
        r.fire(r.shot(21, 1.0f, 0.6f));
        // The blow to the hull does not depend on the weather: 0.35 * 40 = 14 is lost in every
        // row, leaving 186.
        EXPECT_FLOAT_EQ(r.s().net.hull_hp, 200.0f - 0.35f * 40.0f);
        EXPECT_EQ(shipf::fire_level(r.s().net), c.fire);
        EXPECT_EQ(count_events(*r.sim, 37), c.lit_events);
        EXPECT_EQ(r.sim->fire.burning_cells_on_ship(r.ship), static_cast<size_t>(c.lit_events));
    }
}

TEST(ShipFire, LightingKeepsTheLevelWithin18And100AndRefusesProtectedShips) {
    ShipRange r;
    shipf::fire_level(r.s().net) = 40;
    // The point lies well outside the deck, so a cell on the deck proves that it was clamped and
    // not refused. Lighting a cold deck gives level 18, and a level of 40 already exceeds that.
    EXPECT_TRUE(r.sim->ignite_ship_fire(r.ship, Vec3{9.0f, 0.1f, -20.0f}, 1, 2));
    EXPECT_EQ(shipf::fire_level(r.s().net), 40) << "a fiercer fire is not lowered";
    ASSERT_EQ(r.sim->fire.cells.size(), 1u);
    EXPECT_EQ(r.sim->fire.cells[0].x, 1) << "the cell is clamped to the deck's 2.35 m half-width";
    EXPECT_EQ(r.sim->fire.cells[0].z, -3) << "and its 6 m half-length";
    const CombatEventMsg& e = r.sim->events.back();
    EXPECT_EQ(static_cast<int>(e.kind), 37);
    // The event's detail repeats the last argument of the call.
    EXPECT_EQ(e.detail, 2);
    r.s().net.flags |= shipf::kFlagProtected;  // safe water
    // Back to zero, so that a refused lighting can be seen to leave no trace in the level.
    shipf::fire_level(r.s().net) = 0;
    EXPECT_FALSE(r.sim->ignite_ship_fire(r.ship, Vec3{0, 0, 0}, 1, 2));
    EXPECT_EQ(shipf::fire_level(r.s().net), 0);
    EXPECT_FALSE(r.sim->ignite_ship_fire(r.ship + 99, Vec3{0, 0, 0}, 1, 2));
    EXPECT_FALSE(r.sim->ignite_ship_fire(r.ship, Vec3{NAN, 0, 0}, 1, 2));
}

TEST(WaterBolt, BeatsADeckFireDownAndFliesOn) {
    struct Case { const char* name; uint8_t before, after; int quench_events; };
    // The bolt takes 18 off and stops at zero: 40 becomes 22, 19 becomes 1 and 5 becomes 0. The
    // event comes only when there was a fire to beat down.
    for (const Case& c : std::initializer_list<Case>{
             {"a fierce fire loses 18", 40, 22, 1},
             {"19 keeps 1", 19, 1, 1},
             {"18 goes out", 18, 0, 1},
             {"a small fire goes out", 5, 0, 1},
             {"no fire, nothing to quench", 0, 0, 0},
         }) {
        SCOPED_TRACE(c.name);
        ShipRange r;
        shipf::fire_level(r.s().net) = c.before;
        ArenaSim::ProjectileSlot p = r.shot(1, 0.5f, 1.0f);
        p.net.element = 1;
        r.fire(p);
        EXPECT_EQ(shipf::fire_level(r.s().net), c.after);
        EXPECT_EQ(count_events(*r.sim, 38), c.quench_events);
        EXPECT_EQ(r.sim->projectiles.size(), 1u) << "the bolt goes on to the next ship";
    }
}

TEST(FireBolt, GrazingItsOwnShipAboveTheRailLightsOnlyAnotherShip) {
    struct Case { const char* name; bool own; uint8_t fire; };
    // At a height of 2 the bolt is above the band in which it meets its owner's ship but well
    // under the masthead, so only a ship that is not the owner's is struck and lit, to level 18.
    for (const Case& c : std::initializer_list<Case>{{"owner's ship", true, 0}, {"another ship", false, 18}}) {
        SCOPED_TRACE(c.name);
        ShipRange r;
        r.shooter->state.parent_ship_id = c.own ? r.ship : 0;
        ArenaSim::ProjectileSlot p = r.shot(2, 0.5f, 2.0f);  // the own ship's band ends at rail + 0.65
        p.owner_state.parent_ship_id = r.shooter->state.parent_ship_id;
        p.net.element = 2;
        r.fire(p);
        EXPECT_EQ(shipf::fire_level(r.s().net), c.fire);
    }
}

TEST(BurningArrow, SetsADeckAlightAndEnds) {
    ShipRange r;
    ArenaSim::ProjectileSlot p = r.shot(14, 0.5f, 1.0f);
    p.net.flags |= kProjBurning;
    // Without gravity the arrow keeps its height through the tick, so only the burning flag
    // differs between the two shots.
    p.gravity = 0.0f;
    r.fire(p);
    EXPECT_TRUE(r.sim->projectiles.empty());
    EXPECT_EQ(shipf::fire_level(r.s().net), 18);
    // An arrow that is not burning passes over the deck.
    ShipRange cold;
    ArenaSim::ProjectileSlot q = cold.shot(14, 0.5f, 1.0f);
    q.gravity = 0.0f;
    cold.fire(q);
    EXPECT_EQ(shipf::fire_level(cold.s().net), 0);
}

TEST(WindGust, BeatsDownTheFireOnTheCastersDeck) {
    ShipRange r;
    // With a parent ship set, this position counts from the deck, so the caster stands near the
    // middle of the ship and not at the world's origin.
    ArenaSim::CombatantSlot& c = place_player(*r.sim, 3, Vec3{0.0f, 0.1f, 0.0f});
    c.state.parent_ship_id = r.ship;
    c.state.custom_class = 1;
    c.state.main_weapon = kWeaponElementalGreatStaff;
    c.state.spell_element = 1;
    c.state.stamina = 100.0f;
    // Weapon, element and channel are set by hand, as if the casting had already begun, so the
    // release below can follow at once.
    cf::channel_kind(c.state) = 1;
    shipf::fire_level(r.s().net) = 30;
    r.sim->release_spell_or_ward(3);
    // The gust takes off the same 18 as a water bolt: 30 becomes 12.
    EXPECT_EQ(shipf::fire_level(r.s().net), 12);
    ASSERT_EQ(count_events(*r.sim, 38), 1);
    for (const CombatEventMsg& e : r.sim->events) {
        if (static_cast<int>(e.kind) != 38) continue;
        EXPECT_EQ(e.target_id, r.ship);
        EXPECT_EQ(e.detail, 1);
        // The event is placed in the world, 3 m above the ship's own height of 200, and not in
        // deck coordinates.
        EXPECT_NEAR(e.pos.y, 203.0f, 1e-4f);
    }
}

}  // namespace
}  // namespace tw
