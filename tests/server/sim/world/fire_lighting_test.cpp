// Fire in a region: the sanctuaries, cells lit directly, by tar and fanned by
// a gust, a flame held to tar slicks or the whale belly's powder, and a
// burning arrow landing by a tar slick.
#include <cmath>

#include <gtest/gtest.h>

#include "server/sim/projectile_test_support.h"
#include "server/sim/region_test_support.h"
#include "server/sim/world/fire_lighting.h"
#include "server/sim/combat/projectiles.h"

namespace tw {
namespace {

// Sets only the arena and the barrier test and leaves every other field of the location at its
// default. The wind tests need a fresh location per call because the barriers differ between them.
FireLocation fire_loc(ArenaId arena, FireBarrierTest barriers) {
    FireLocation at;
    at.arena = arena;
    at.barriers = barriers;
    return at;
}

using region_test::count_events;
using region_test::make_region;

// Counts the cells that are alight and of the given fuel at once. A burnt-out cell stays in the
// grid as a scorch mark, so the size of the cell list alone would overstate what still burns.
size_t burning(const FireGridSim& f, FireFuelKind fuel) {
    size_t n = 0;
    for (const FireCell& c : f.cells) n += c.state == kFireCellBurning && c.fuel == fuel ? 1 : 0;
    return n;
}

// Kind 2 is the slick that takes fire in these tests, while kind 1 is used as the water that must
// not. The lifetime and the ignited mark keep their defaults, so a change in either comes from the
// flame.
SurfaceSlickNet tar_at(const Vec3& p, float radius) {
    SurfaceSlickNet s;
    s.kind = 2;
    s.center = p;
    s.radius = radius;
    return s;
}

// The portal rows bracket a limit of 18 m: with the earth portal at z 116, a point at z 98.1 is
// blocked and one at z 97.9 is free. The hub rows pair a place where fire is allowed with a height
// or spot just outside it, since in the hub both the ground position and the height decide.
TEST(FireSanctuary, WhereFireMayNeverBurn) {
    struct Case { const char* name; ArenaId arena; uint8_t biome; Vec3 p; bool blocked; };
    for (const Case& c : std::initializer_list<Case>{
             {"a crypt cell", ArenaId::EmptyCryptCell, 0, {5, 0, 5}, true},
             {"the personal crypt", ArenaId::PersonalCrypt, 0, {5, 0, 5}, true},
             {"the home fjord", ArenaId::BiomeIsland, 0, {50, 2, 50}, true},
             {"17.9 m from the earth portal", ArenaId::BiomeIsland, 1, {0, 2, 116.0f - 17.9f}, true},
             {"18.1 m from the earth portal", ArenaId::BiomeIsland, 1, {0, 2, 116.0f - 18.1f}, false},
             {"18.1 m from the aether portal", ArenaId::BiomeIsland, 4, {0, 2, 136.0f - 18.1f}, false},
             {"hub plaza", ArenaId::GraveyardHub, 0, {0, 1, 0}, true},
             {"hub starter island", ArenaId::GraveyardHub, 0, {0, 3, -60}, false},
             {"hub colosseum pool, low", ArenaId::GraveyardHub, 0, {68, 0, 24}, false},
             {"hub colosseum, above 8.2", ArenaId::GraveyardHub, 0, {68, 8.3f, 24}, true},
             {"hub first ring", ArenaId::GraveyardHub, 0, {16, 9.5f, 12.4f}, false},
             {"hub cove ring, too high", ArenaId::GraveyardHub, 0, {-59, 4.1f, 31.5f}, true},
             {"forest void", ArenaId::ForestVoid, 0, {0, 0, 0}, false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_fire_sanctuary_blocked(c.arena, IslandBiome(c.biome), 0, c.p), c.blocked);
    }
}

// Rain of 0.65 already refuses an unforced cell and 0.64 still lets it catch, so the limit itself
// counts as too wet. A forced cell ignores rain, here 0.95, and keeps a mark that it was forced.
TEST(FireCells, DirectIgnitionRefusesRainUnlessForcedAndRelightsOnlyWhenForced) {
    FireGridSim f;
    EXPECT_FALSE(f.ignite_cell_direct(1, 1, 0, FireFuelKind::Grass, 0, 10, 0.65f, false, -1, 7, 8));
    EXPECT_TRUE(f.ignite_cell_direct(1, 1, 0, FireFuelKind::Grass, 0, 10, 0.64f, false, -1, 7, 8));
    EXPECT_TRUE(f.ignite_cell_direct(2, 1, 0, FireFuelKind::Tar, 0, 10, 0.95f, true, -1, 7, 8));
    ASSERT_EQ(f.cells.size(), 2u);
    EXPECT_EQ(f.cells[1].forced, 1);
    // The cell is put out by hand so that the next two calls meet a scorch mark at the same
    // coordinates. Rain is now 0, which leaves the missing force as the only reason for the
    // refusal.
    f.cells[0].state = kFireCellBurntOut;
    EXPECT_FALSE(f.ignite_cell_direct(1, 1, 0, FireFuelKind::Grass, 0, 20, 0.0f, false, -1, 7, 8));
    EXPECT_TRUE(f.ignite_cell_direct(1, 1, 0, FireFuelKind::Tar, 0, 20, 0.0f, true, -1, 7, 8));
    EXPECT_EQ(f.cells[0].state, kFireCellBurning);
    EXPECT_EQ(f.cells.size(), 2u) << "a relit cell is the same cell";
    // The same coordinates on a ship are another cell.
    EXPECT_TRUE(f.ignite_cell_direct(1, 1, 55, FireFuelKind::ShipDeck, 0, 20, 0.0f, false, -1, 7, 8));
    EXPECT_EQ(f.cells.size(), 3u);
}

// A full grid makes room only by dropping a burnt-out cell, never a burning one. The new cell at x
// 500 must lie outside the filled range, which starts at 0 and has kMaxFireCells entries, or the
// call would meet an existing cell instead of needing room.
TEST(FireCells, AFullGridForgetsItsOldestScorchMarkOrRefuses) {
    FireGridSim f;
    for (int i = 0; i < static_cast<int>(kMaxFireCells); ++i)
        ASSERT_TRUE(f.ignite_cell_direct(static_cast<int16_t>(i), 0, 0, FireFuelKind::Grass, 0, 5, 0, false, -1, 1, 1));
    EXPECT_FALSE(f.ignite_cell_direct(500, 0, 0, FireFuelKind::Grass, 0, 6, 0, false, -1, 1, 1)) << "all burning";
    // Cell 9 burnt out at tick 3 and cell 4 at tick 4, so the choice must follow the tick and not
    // the place in the list. Dropping index 9 leaves index 4 where it was, which is why cells[4]
    // can still be checked by index afterwards.
    f.cells[9].state = kFireCellBurntOut;
    f.cells[9].state_tick = 3;
    f.cells[4].state = kFireCellBurntOut;
    f.cells[4].state_tick = 4;
    EXPECT_TRUE(f.ignite_cell_direct(500, 0, 0, FireFuelKind::Grass, 0, 6, 0, false, -1, 1, 1));
    EXPECT_EQ(f.cells.size(), kMaxFireCells);
    EXPECT_EQ(f.cells[4].x, 4) << "the younger scorch mark stays";
    EXPECT_EQ(f.cells.back().x, 500);
}

TEST(TarPatch, LightsTheCellsUnderItEvenInRainButNotInASanctuary) {
    struct Case { const char* name; float radius; size_t cells; };
    for (const Case& c : std::initializer_list<Case>{
             {"radius 1 (3 x 3 cells, within 1.9 m)", 1.0f, 4},
             {"radius 2.4 (centres within 3.3 m)", 2.4f, 12},
             {"radius 9 is held to 7 x 7 cells", 9.0f, 49},
         }) {
        SCOPED_TRACE(c.name);
        FireGridSim f;
        EXPECT_TRUE(f.ignite_tar_patch(ArenaId::ForestVoid, IslandBiome(0), 0, Vec3{2.0f, 0.5f, 2.0f}, c.radius, 9,
                                       0.9f, 4, 5));
        EXPECT_EQ(burning(f, FireFuelKind::Tar), c.cells);
    }
    // Both refusals must come before any cell is added: one for the arena, one for a centre that
    // is not a number. The shared grid is checked only once, at the end, so a cell left behind by
    // either call would show.
    FireGridSim f;
    EXPECT_FALSE(f.ignite_tar_patch(ArenaId::PersonalCrypt, IslandBiome(0), 0, Vec3{}, 2.0f, 9, 0, 4, 5));
    EXPECT_FALSE(f.ignite_tar_patch(ArenaId::ForestVoid, IslandBiome(0), 0, Vec3{NAN, 0, 0}, 2.0f, 9, 0, 4, 5));
    EXPECT_TRUE(f.cells.empty());
}

TEST(TarPatch, BurnsOutAfterItsFuelAndLeavesAScorchMarkForTenMinutes) {
    FireGridSim f;
    ASSERT_TRUE(f.ignite_tar_patch(ArenaId::ForestVoid, IslandBiome(0), 0, Vec3{2, 0, 2}, 1.0f, 1, 0, 4, 5));
    // The tick runs on through both loops without a gap. The first ends after tick 780, with 13 s
    // stepped and all four cells alight; the second ends after tick 840, by when the fuel must be
    // gone.
    uint32_t tick = 1;
    for (; tick < 1 + 13 * 60; ++tick) f.step(FireLocation{}, tick, 1.0f / 60.0f, FireWind{}, 0.0f, 0.0f);
    EXPECT_EQ(burning(f, FireFuelKind::Tar), 4u) << "13 s of tar fuel is not yet gone";
    for (; tick < 1 + 14 * 60; ++tick) f.step(FireLocation{}, tick, 1.0f / 60.0f, FireWind{}, 0.0f, 0.0f);
    EXPECT_EQ(burning(f, FireFuelKind::Tar), 0u);
    ASSERT_EQ(f.cells.size(), 4u);
    // One step at a far later tick stands in for ten minutes of stepping, because a scorch mark's
    // age is measured from its burnt_tick. The four cells were lit together and burn alike, so the
    // tick taken from the first clears them all.
    f.step(FireLocation{}, f.cells[0].burnt_tick + kFireScorchTicks, 1.0f / 60.0f, FireWind{}, 0.0f, 0.0f);
    EXPECT_TRUE(f.cells.empty());
}

TEST(FanFlames, AGustCarriesFireDownwindAndTheHubHoldsItNearItsStart) {
    // A burning grass cell at the forest void's heart; the wind blows along +x.
    FireGridSim f;
    ASSERT_TRUE(f.ignite_world_point(fire_loc(ArenaId::ForestVoid, {}), Vec3{1, 0, 1}, 1, 0, 3, 4, false, true));
    EXPECT_EQ(f.fan_flames_with_wind(fire_loc(ArenaId::ForestVoid, {}), Vec3{0, 0, 0}, Vec3{5, 0, 0}, 8.0f, 2, 0, 3, 4, true),
              2);
    // The seed at (1, 0, 1) is cell 0, with its centre at x 1. The gust lights the next two cells
    // downwind, x 1 and x 2, and both inherit the origin of the seed. The hub's limit on spread
    // depends on that inheritance.
    ASSERT_EQ(f.cells.size(), 3u);
    EXPECT_EQ(f.cells[1].x, 1);
    EXPECT_EQ(f.cells[2].x, 2);
    EXPECT_EQ(f.cells[2].origin_x, 0) << "a fanned cell keeps the fire's start";
    EXPECT_EQ(f.fan_flames_with_wind(fire_loc(ArenaId::ForestVoid, {}), Vec3{}, Vec3{0, 5, 0}, 8.0f, 2, 0, 3, 4, true),
              0)
        << "no wind across the ground";
    // The gust stands at x 9.5 and the burning cell's centre at x 1, so they are 8.5 m apart and
    // just past the 8 m range. The wind is the same as in the call that spread, which leaves
    // distance as the cause.
    FireGridSim far;
    ASSERT_TRUE(far.ignite_world_point(fire_loc(ArenaId::ForestVoid, {}), Vec3{1, 0, 1}, 1, 0, 3, 4, false, true));
    EXPECT_EQ(far.fan_flames_with_wind(fire_loc(ArenaId::ForestVoid, {}), Vec3{9.5f, 0, 1}, Vec3{5, 0, 0}, 8.0f, 2, 0, 3, 4, true),
              0)
        << "fire beyond 8 m of the gust";

    // In the hub the fire runs no farther than 9.5 m from where it started.
    FireGridSim hub;
    // The cell is built by hand because its origin must differ from its own place, as if the fire
    // had already travelled. The gust tries the centres at x 7 and x 9, which are 8 m and 10 m
    // from the origin at x -1, so only the first is within 9.5 m. The reference c must not be used
    // after the gust, since adding cells may move the list.
    hub.cells.push_back(FireCell{});
    FireCell& c = hub.cells.back();
    c.x = 2;   // centre x 5
    c.z = -31; // centre z -61
    c.origin_x = -1;  // centre x -1
    c.origin_z = -31;
    c.state = kFireCellBurning;
    EXPECT_EQ(hub.fan_flames_with_wind(fire_loc(ArenaId::GraveyardHub, {}), Vec3{5, 3, -61}, Vec3{1, 0, 0}, 8.0f, 2, 0, 3, 4, true),
              1)
        << "8 m from the start reaches, 10 m does not";
}

TEST(FanFlames, AStandableBarrierStopsTheFire) {
    // The wall stands at x 4, is 0.4 m thick and runs along the whole z axis; the caller's margin
    // widens it on both sides. It needs no context, so a null pointer is passed with it. A result
    // of 0 means that the cell before the wall is refused as well as the one beyond, and that the
    // gust does not jump over.
    struct Wall {
        static bool covers(const void*, float x, float, float margin) { return std::fabs(x - 4.0f) <= 0.2f + margin; }
    };
    FireGridSim f;
    ASSERT_TRUE(f.ignite_world_point(fire_loc(ArenaId::ForestVoid, {}), Vec3{1, 0, 1}, 1, 0, 3, 4, false, true));
    EXPECT_EQ(f.fan_flames_with_wind(fire_loc(ArenaId::ForestVoid, FireBarrierTest{nullptr, &Wall::covers}), Vec3{}, Vec3{1, 0, 0}, 8.0f, 2, 0, 3, 4, true),
              0);
}

// The slick's radius of 1.8 plus 1.4 gives a reach of 3.2 m, so 3.1 catches and 3.3 does not.
// Height is limited on its own: a slick straight below catches at 2.3 m but not at 2.5 m. The
// return value cannot tell the cases apart, because the ground catches in each of them.
TEST(IgniteFireAt, AFlameCatchesTarWithinReachOnce) {
    struct Case { const char* name; Vec3 slick; bool lit; };
    for (const Case& c : std::initializer_list<Case>{
             {"within radius + 1.4", {3.1f, 0.0f, 0.0f}, true},
             {"beyond radius + 1.4", {3.3f, 0.0f, 0.0f}, false},
             {"2.3 m below", {0.0f, -2.3f, 0.0f}, true},
             {"2.5 m below", {0.0f, -2.5f, 0.0f}, false},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->set_arena(ArenaId::ForestVoid);
        sim->surface_slicks.push_back(tar_at(c.slick, 1.8f));
        SurfaceSlickNet wet = tar_at(Vec3{}, 2.0f);
        wet.kind = 1;
        sim->surface_slicks.push_back(wet);
        // Emptied so that the event found further down can only come from the flame.
        sim->events.clear();
        const bool caught = sim->ignite_fire_at(Vec3{0, 0, 0}, 11, 12);
        EXPECT_EQ(sim->surface_slicks[0].ignited != 0, c.lit);
        EXPECT_EQ(sim->surface_slicks[1].ignited, 0) << "water does not burn";
        EXPECT_EQ(caught, true) << "the forest floor catches regardless";
        EXPECT_EQ(burning(sim->fire, FireFuelKind::Tar) > 0, c.lit);
        if (c.lit) {
            EXPECT_FLOAT_EQ(sim->surface_slicks[0].lifetime_s, 8.0f);
            bool tar_event = false;
            for (const CombatEventMsg& e : sim->events)
                tar_event |= static_cast<int>(e.kind) == 37 && e.detail == 1 && e.value == 1.8f;
            EXPECT_TRUE(tar_event);
        }
    }
}

TEST(IgniteFireAt, NothingBurnsWhereFireIsRefused) {
    auto sim = make_region();
    sim->set_arena(ArenaId::PersonalCrypt);
    EXPECT_FALSE(sim->ignite_fire_at(Vec3{1, 0, 1}, 11, 12));
    EXPECT_FALSE(sim->ignite_fire_at(Vec3{NAN, 0, 1}, 11, 12));
    EXPECT_TRUE(sim->fire.cells.empty());
    // A guild fortress burns only under siege.
    auto fort = make_region();
    fort->set_arena(ArenaId::GuildFortress);
    // The same region is asked twice with only the siege flag changed between the calls, so the
    // flag alone explains the different answers.
    fort->fortress.siege_active = 0;
    EXPECT_FALSE(fort->ignite_fire_at(Vec3{1, 0, 1}, 11, 12));
    fort->fortress.siege_active = 1;
    EXPECT_TRUE(fort->ignite_fire_at(Vec3{1, 0, 1}, 11, 12));
}

TEST(IgniteFireAt, TheWhaleBellysPowderStartsOneBurn) {
    auto sim = make_region();
    sim->set_arena(ArenaId::WhaleBelly);
    sim->whale_belly.state = 1;
    // The flame is 3.5 m from the barrel, not on it, so this also covers the barrel's reach. The
    // powder then counts down from 15 s and raises one event of each kind.
    EXPECT_TRUE(sim->ignite_fire_at(kWhaleBellyPowderBarrelLPos + Vec3{3.5f, 0, 0}, 11, 12));
    EXPECT_EQ(sim->whale_belly.powder_lit, 1);
    EXPECT_FLOAT_EQ(sim->whale_belly.reaction_s, 15.0f);
    EXPECT_EQ(count_events(*sim, 101), 1);
    EXPECT_EQ(count_events(*sim, 37), 1);
    // Moved to a value that a restart would overwrite with 15. The second barrel still answers
    // true, yet the countdown and the number of 101 events stay as they were.
    sim->whale_belly.reaction_s = 4.0f;
    EXPECT_TRUE(sim->ignite_fire_at(kWhaleBellyPowderBarrelRPos, 11, 12));
    EXPECT_FLOAT_EQ(sim->whale_belly.reaction_s, 4.0f) << "a running burn is not restarted";
    EXPECT_EQ(count_events(*sim, 101), 1);
}

// A burning arrow shot in a real region comes down beside a tar slick and sets it alight.
TEST(BurningArrow, LandingBesideTarSetsItAlight) {
    auto sim = make_region();
    sim->set_arena(ArenaId::ForestVoid);
    ArenaSim::CombatantSlot& archer = region_test::place_player(*sim, 0, Vec3{-6.0f, 0.0f, 0.0f});
    // The slicks and the shot are all placed relative to the real floor here, so height plays no
    // part in which slick catches.
    const float floor = sim->eval_support_floor_y(4.0f, 5.0f, 0.0f);
    sim->surface_slicks.push_back(tar_at(Vec3{6.5f, floor, 0.0f}, 2.2f));
    SurfaceSlickNet far = tar_at(Vec3{12.5f, floor, 0.0f}, 2.2f);
    sim->surface_slicks.push_back(far);
    ArenaSim::ProjectileSlot p =
        region_test::shot_from(*sim, 0, 14, Vec3{4.0f, floor + 0.2f, 0.0f}, Vec3{6.0f, -15.0f, 0.0f});
    p.net.flags |= kProjBurning;
    p.gravity = 9.8f;
    ASSERT_TRUE(launch_projectile(*sim, p));
    // Ten steps are far more than the short fall needs, and the bound makes an arrow that never
    // lands fail the next check instead of looping forever.
    for (int i = 0; i < 10 && !sim->projectiles.empty(); ++i) sim->step_projectiles_and_barriers();
    EXPECT_TRUE(sim->projectiles.empty()) << "the arrow lands";
    EXPECT_EQ(sim->surface_slicks[0].ignited, 1);
    EXPECT_EQ(sim->surface_slicks[1].ignited, 0) << "too far from the arrow";
    EXPECT_GT(burning(sim->fire, FireFuelKind::Tar), 0u);
    bool tar_event = false;
    // The event must carry the archer's id, so a fire started by an arrow is credited to whoever
    // shot it.
    for (const CombatEventMsg& e : sim->events)
        tar_event |= static_cast<int>(e.kind) == 37 && e.detail == 1 && e.actor_id == archer.state.entity_id;
    EXPECT_TRUE(tar_event);
}

// Burning cells reach the viewers: a deck cell names its ship's place in the snapshot.
TEST(FireSnapshot, ViewersSeeTheBurningCellsAndWhichShipTheyBurnOn) {
    auto sim = make_region();
    sim->set_arena(ArenaId::ForestVoid);
    sim->spawn_ship_of_class(0, Vec3{40, 0, 40}, 0.0f, ShipHullClass(0), "First");
    const uint64_t second = sim->spawn_ship_of_class(0, Vec3{60, 0, 40}, 0.0f, ShipHullClass(0), "Second");
    sim->find_ship(second)->net.flags &= static_cast<uint8_t>(~shipf::kFlagProtected);  // out of safe water
    ASSERT_TRUE(sim->ignite_ship_fire(second, Vec3{0.5f, 0.1f, 0.5f}, 1, 0));
    // A radius of 1 centred on a cell's own centre reaches 1.9 m, short of its neighbours at 2 m,
    // so this adds exactly one ground cell.
    ASSERT_TRUE(sim->fire.ignite_tar_patch(ArenaId::ForestVoid, IslandBiome(0), 0, Vec3{1, 0, 1}, 1.0f, 1, 0, 1, 0));
    sim->fire.cells.push_back(sim->fire.cells[0]);
    sim->fire.cells.back().ship_id = 999;  // a ship no longer in the region
    // Of the three cells, the one on the unknown ship is left out. Places count from 1, so the
    // second ship is 2 and 0 means the ground; bit 64 is set only for the deck cell, and the low
    // two bits hold the state.
    const WorldSnapshotMsg snap = sim->build_snapshot(0, 8);
    ASSERT_EQ(snap.fire_cells.size(), 2u);
    EXPECT_EQ(snap.fire_cells[0].ship_slot, 2) << "the second ship of the snapshot";
    EXPECT_NE(snap.fire_cells[0].fire_bits & 64, 0);
    EXPECT_EQ(snap.fire_cells[0].fire_bits & 3, kFireCellBurning);
    EXPECT_EQ(snap.fire_cells[1].ship_slot, 0);
    EXPECT_EQ(snap.fire_cells[1].fire_bits & 64, 0);
}

}  // namespace
}  // namespace tw
