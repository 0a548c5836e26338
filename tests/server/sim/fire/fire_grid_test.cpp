// The fire grid on its own: spread figures, weather, tar, structures,
// dousing, groves, the full list and the snapshot export.
#include <gtest/gtest.h>

#include <cmath>

#include "server/sim/fire/fire_grid.h"

namespace tw {
namespace {

// ForestVoid: grass within 15.5 m of the origin, no terrain or obstacles.
FireLocation fgt_forest() {
    // Only the arena is set and the rest keeps its defaults; a test that needs a barrier adds it
    // to its own copy.
    FireLocation at;
    at.arena = ArenaId::ForestVoid;
    return at;
}

// Finds a cell by grid place and ship, where ship 0 means the ground. The pointer leads into
// g.cells, so it must be looked up again after a call that may add or remove cells.
const FireCell* fgt_cell_at(const FireGridSim& g, int16_t x, int16_t z, uint64_t ship = 0) {
    for (const FireCell& c : g.cells)
        if (c.x == x && c.z == z && c.ship_id == ship) return &c;
    // Null means the cell is not listed at all. A burnt-out cell stays in the list and is still
    // found.
    return nullptr;
}

constexpr float kFgtDt = 1.0f / 60.0f;
// Blows toward +x, which makes the neighbour at x + 1 the downwind one.
constexpr FireWind kFgtEastWind{1.0f, 0.0f, 1.0f};

// The fuel rule starts its outputs afresh: no grove and a height of 0, which
// only an arena that reads its terrain overwrites.
TEST(FireGridFuel, TheOutputsStartAtNoGroveAndHeightZero) {
    struct Case { const char* name; ArenaId arena; float x, z; FireFuelKind fuel; };
    const std::vector<IslandObstacle> none;
    for (const Case& c : std::initializer_list<Case>{
             {"forest grass", ArenaId::ForestVoid, 3.0f, 3.0f, FireFuelKind::Grass},
             {"fortress yard", ArenaId::GuildFortress, 10.0f, 0.0f, FireFuelKind::Grass},
             {"beyond the forest", ArenaId::ForestVoid, 30.0f, 0.0f, FireFuelKind::None},
             {"hub, off the starter island", ArenaId::GraveyardHub, 0.0f, 0.0f, FireFuelKind::None},
             {"an arena without fuel", ArenaId::OpenOcean, 0.0f, 0.0f, FireFuelKind::None},
         }) {
        // Both outputs begin with values no row expects, so a path that returns early without
        // resetting them is caught, including the rows without fuel.
        int16_t grove = 7;
        float height = 42.0f;
        EXPECT_EQ(classify_terrain_fire_fuel(c.arena, IslandBiome::HomeFjord, 0, c.x, c.z, none, grove, &height),
                  c.fuel)
            << c.name;
        EXPECT_EQ(grove, -1) << c.name;
        EXPECT_EQ(height, 0.0f) << c.name;
    }
}

// The home fjord never burns; on the great isles only the ground within 18 m
// of the exit portal at (0, z) is spared, z the biome row's trail end.
TEST(FireGridSanctuary, TheExitPortalOfEachGreatIsleNeverBurns) {
    EXPECT_TRUE(is_fire_sanctuary_blocked(ArenaId::BiomeIsland, IslandBiome::HomeFjord, 0, Vec3{60.0f, 0.0f, 60.0f}));
    struct Case { IslandBiome biome; float portal_z; };
    for (const Case& c : std::initializer_list<Case>{{IslandBiome::Earth, 116.0f},
                                                     {IslandBiome::Wind, 111.0f},
                                                     {IslandBiome::Fire, 126.0f},
                                                     {IslandBiome::Aether, 136.0f}}) {
        const int b = static_cast<int>(c.biome);
        EXPECT_TRUE(is_fire_sanctuary_blocked(ArenaId::BiomeIsland, c.biome, 0, Vec3{0.0f, 5.0f, c.portal_z - 17.9f}))
            << "biome " << b;
        // The same distance sideways along x: the spared ground is a circle around the portal and
        // not a band along z.
        EXPECT_TRUE(is_fire_sanctuary_blocked(ArenaId::BiomeIsland, c.biome, 0, Vec3{17.9f, 5.0f, c.portal_z}))
            << "biome " << b;
        EXPECT_FALSE(is_fire_sanctuary_blocked(ArenaId::BiomeIsland, c.biome, 0, Vec3{0.0f, 5.0f, c.portal_z - 18.1f}))
            << "biome " << b;
        // A biome value past the table reads the row of biome mod 5.
        EXPECT_TRUE(is_fire_sanctuary_blocked(ArenaId::BiomeIsland, static_cast<IslandBiome>(b + 5), 0,
                                              Vec3{0.0f, 5.0f, c.portal_z}))
            << "biome " << b + 5;
    }
}

TEST(FireGridSpread, DownwindFiguresAndCatchAfterFourSpreadingSteps) {
    FireGridSim g;
    const uint32_t t0 = 600;   // a spreading tick (divisible by 6)
    ASSERT_TRUE(g.ignite_cell_direct(0, 0, 0, FireFuelKind::Grass, 0.0f, t0, 0.0f, false, -1, 7, 9));
    g.step(fgt_forest(), t0, kFgtDt, kFgtEastWind, 0.0f, 0.0f);
    const FireCell* east = fgt_cell_at(g, 1, 0);
    ASSERT_NE(east, nullptr);
    // The factor 3.4 is 1.25 + 2.15 for a neighbour lying exactly downwind, so one spreading step
    // adds 0.048 x 3.4 = 0.1632.
    EXPECT_NEAR(east->heat, 0.048f * 3.4f, 1e-4f);
    EXPECT_EQ(east->state, kFireCellHeating);
    // The new cell inherits the origin of the fire that heated it, 0, and not its own x of 1; the
    // player id is passed on in the same way.
    EXPECT_EQ(east->origin_x, 0);
    EXPECT_EQ(east->player_id, 9u);
    const FireCell* diag = fgt_cell_at(g, 1, 1);
    ASSERT_NE(diag, nullptr);
    // At 45 degrees to the wind the factor is 1.25 + 2.15 x 0.7071 = 2.77, and diagonal neighbours
    // get only 0.65 of the result, about 0.086.
    EXPECT_NEAR(diag->heat, 0.65f * 0.048f * (1.25f + 2.15f * 0.70710678f), 1e-4f);
    // Sideways (0.0216) and upwind (0.0072) stay below the 0.03 floor.
    EXPECT_EQ(fgt_cell_at(g, 0, 1), nullptr);
    EXPECT_EQ(fgt_cell_at(g, -1, 0), nullptr);
    uint32_t caught = 0;
    // Spreading happens at t0, t0 + 6, t0 + 12 and t0 + 18. Leaving cooling aside, three gains of
    // 0.1632 make 0.49 and four make 0.65, which is where the cell catches.
    for (uint32_t t = t0 + 1; t <= t0 + 30 && caught == 0; ++t) {
        g.step(fgt_forest(), t, kFgtDt, kFgtEastWind, 0.0f, 0.0f);
        const FireCell* e = fgt_cell_at(g, 1, 0);
        if (e != nullptr && e->state == kFireCellBurning) caught = t;
    }
    EXPECT_EQ(caught, t0 + 18) << "the fourth spreading step lights the downwind neighbour";
}

TEST(FireGridSpread, CalmWindAndRainGiveNoSpread) {
    struct Case {
        const char* name;
        FireWind wind;
        float wetness, storm;
    } cases[] = {
        {"calm", {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f},
        {"wet", {1.0f, 0.0f, 1.8f}, 0.45f, 0.0f},
        {"storm", {1.0f, 0.0f, 1.8f}, 0.0f, 0.35f},
    };
    // Each row breaks one condition only: no wind, or a strong wind with wetness 0.45 or storm
    // 0.35, the other figure staying at 0.
    for (const Case& c : cases) {
        FireGridSim g;
        g.ignite_cell_direct(0, 0, 0, FireFuelKind::Grass, 0.0f, 6, 0.0f, false, -1, 0, 0);
        for (uint32_t t = 6; t < 300; ++t) g.step(fgt_forest(), t, kFgtDt, c.wind, c.wetness, c.storm);
        // A neighbour that had merely begun to heat would be in the list too, so this rules out
        // warming as well as burning. The run contains 49 spreading ticks.
        for (const FireCell& f : g.cells) EXPECT_TRUE(f.x == 0 && f.z == 0) << c.name;
    }
}

// A gust carries a burning cell's fire 2 m and 4 m downwind; the new cells
// belong to the fire the gust fanned. Calm air fans nothing.
TEST(FireGridFan, AGustLightsTwoAndFourMetresDownwindUnderTheSameFire) {
    FireGridSim g;
    ASSERT_TRUE(g.ignite_cell_direct(0, 0, 0, FireFuelKind::Grass, 0.0f, 10, 0.0f, false, -1, 7, 9));
    // Moved by hand so that an inherited origin of -2 can be told apart from the cells' own places
    // at 0, 1 and 2.
    g.cells[0].origin_x = -2;   // this fire started two cells upwind
    EXPECT_EQ(g.fan_flames_with_wind(fgt_forest(), Vec3{1.0f, 0.0f, 1.0f}, Vec3{}, 8.0f, 11, 0.0f, 5, 6, true), 0)
        << "calm air";
    EXPECT_EQ(g.fan_flames_with_wind(fgt_forest(), Vec3{1.0f, 0.0f, 1.0f}, Vec3{3.0f, 0.0f, 0.0f}, 8.0f, 12, 0.0f, 5,
                                     6, true),
              2);
    // Cells are 2 m wide, so from the centre at x = 1 the two leaps land on the centres at 3 and
    // 5, which are cells 1 and 2.
    for (int16_t x : {int16_t{1}, int16_t{2}}) {
        const FireCell* c = fgt_cell_at(g, x, 0);
        ASSERT_NE(c, nullptr) << x;
        EXPECT_EQ(c->state, kFireCellBurning) << x;
        EXPECT_EQ(c->origin_x, -2) << x;
        EXPECT_EQ(c->origin_z, 0) << x;
        // The player is the one given to the gust, 6, and not the 9 who lit the first cell; only
        // the origin comes from the old fire.
        EXPECT_EQ(c->player_id, 6u) << x;
    }
    // The gust starts about 41 m from the burning cell, far beyond its reach of 8 m.
    EXPECT_EQ(g.fan_flames_with_wind(fgt_forest(), Vec3{30.0f, 0.0f, 30.0f}, Vec3{3.0f, 0.0f, 0.0f}, 8.0f, 13, 0.0f,
                                     5, 6, true),
              0)
        << "no burning cell within the gust's reach";
}

// Where spread is limited, a gust whose first leap lands beyond 9.5 m of the
// fire's origin does not try the second, even when that one lies nearer.
TEST(FireGridFan, ALimitedGustRefusedAtTwoMetresDoesNotLeapFour) {
    FireGridSim g;
    g.spread_limit_mode = 1;
    ASSERT_TRUE(g.ignite_cell_direct(0, 0, 0, FireFuelKind::Grass, 0.0f, 10, 0.0f, false, -1, 0, 0));
    g.cells[0].origin_x = 6;   // origin centre (13, 1): the 2 m leap lands 10 m off, the 4 m one 8 m
    EXPECT_EQ(g.fan_flames_with_wind(fgt_forest(), Vec3{1.0f, 0.0f, 1.0f}, Vec3{1.0f, 0.0f, 0.0f}, 8.0f, 11, 0.0f, 0,
                                     0, true),
              0);
    EXPECT_EQ(g.cells.size(), 1u);
    // The same grid and the same gust with the limit lifted, which shows that the limit alone
    // caused the refusal above.
    g.spread_limit_mode = 0;
    EXPECT_EQ(g.fan_flames_with_wind(fgt_forest(), Vec3{1.0f, 0.0f, 1.0f}, Vec3{1.0f, 0.0f, 0.0f}, 8.0f, 12, 0.0f, 0,
                                     0, true),
              2)
        << "unlimited, both leaps light";
}

TEST(FireGridWeather, RainQuenchesOrdinaryCellsButNotTar) {
    FireGridSim g;
    g.ignite_cell_direct(0, 0, 0, FireFuelKind::Grass, 0.0f, 1, 0.0f, false, -1, 0, 0);
    // Forced tar is lit although the wetness given is 0.9, which would refuse an ordinary cell.
    g.ignite_cell_direct(3, 3, 0, FireFuelKind::Tar, 0.0f, 1, 0.9f, true, -1, 0, 0);
    uint32_t quenched = 0, at = 0;
    for (uint32_t t = 1; t < 200; ++t) {
        const FireGridSim::StepResult r = g.step(fgt_forest(), t, kFgtDt, kFgtEastWind, 0.5f, 0.0f);
        if (r.quenched > 0 && at == 0) at = t;
        quenched += r.quenched;
    }
    // Wetness 0.5 also stops spreading, so the list holds just these two cells and the grass is
    // the only one that can be quenched.
    EXPECT_EQ(quenched, 1u);
    // Heat 1 falls by 0.45 + 0.85 x 0.5 = 0.875 per second to 0.2: about 55 ticks.
    EXPECT_NEAR(static_cast<double>(at), 56.0, 2.0);
    // Quenching leaves the cell listed as burnt out. That is why the grass cannot be relit below,
    // while forced tar can do it.
    EXPECT_EQ(fgt_cell_at(g, 0, 0)->state, kFireCellBurntOut);
    EXPECT_EQ(fgt_cell_at(g, 3, 3)->state, kFireCellBurning) << "tar burns on in rain";
    // Unforced ignition is refused in heavy rain, and a burnt-out cell cannot be relit but by tar.
    EXPECT_FALSE(g.ignite_cell_direct(5, 5, 0, FireFuelKind::Grass, 0.0f, 300, 0.65f, false, -1, 0, 0));
    // Together with the line above this pins the limit: 0.65 itself is refused and 0.64 still
    // lights.
    EXPECT_TRUE(g.ignite_cell_direct(5, 5, 0, FireFuelKind::Grass, 0.0f, 300, 0.64f, false, -1, 0, 0));
    EXPECT_FALSE(g.ignite_cell_direct(0, 0, 0, FireFuelKind::Grass, 0.0f, 300, 0.0f, false, -1, 0, 0));
    EXPECT_TRUE(g.ignite_cell_direct(0, 0, 0, FireFuelKind::Tar, 0.0f, 300, 0.0f, true, -1, 0, 0));
    EXPECT_EQ(fgt_cell_at(g, 0, 0)->fuel, FireFuelKind::Grass) << "a relit cell keeps its fuel";
}

TEST(FireGridTar, RadiusFiveCoversSevenBySevenOnlyWithinReach) {
    struct Case {
        float radius;
        size_t cells;
    } cases[] = {{5.0f, 25}, {5.2f, 29}, {0.0f, 1}, {40.0f, 49}};
    // The patch reaches a little past its radius. Radius 5 takes the 25 cells up to two steps away
    // on each axis, the corners being 5.66 m off; 5.2 adds the four cells 6 m away along the axes.
    // Radius 0 still lights the cell under the point, and 40 is cut to the 7 x 7 block of 49.
    for (const Case& c : cases) {
        FireGridSim g;
        EXPECT_TRUE(g.ignite_tar_patch(ArenaId::ForestVoid, IslandBiome::HomeFjord, 0, Vec3{1.0f, 0.0f, 1.0f},
                                       c.radius, 10, 0.9f, 1, 2));
        EXPECT_EQ(g.cells.size(), c.cells) << c.radius;
        for (const FireCell& f : g.cells) {
            EXPECT_LE(std::abs(f.x), 3);
            EXPECT_LE(std::abs(f.z), 3);
            EXPECT_EQ(f.forced, 1);
        }
    }
    // An arena where tar finds no place to burn: the call reports false instead of listing cells.
    FireGridSim crypt;
    EXPECT_FALSE(crypt.ignite_tar_patch(ArenaId::PersonalCrypt, IslandBiome::HomeFjord, 0, Vec3{}, 5.0f, 1, 0, 0, 0));
}

TEST(FireGridList, FullListEvictsOldestScorchOrRefuses) {
    FireGridSim g;
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(g.ignite_cell_direct(static_cast<int16_t>(i), 50, 0, FireFuelKind::Grass, 0, 10, 0, false, -1, 0, 0));
    // All 128 cells are burning, so there is no scorch mark to give up and the new cell is
    // refused.
    EXPECT_FALSE(g.ignite_cell_direct(0, 60, 0, FireFuelKind::Grass, 0, 11, 0, false, -1, 0, 0));
    g.cells[7].state = kFireCellBurntOut;
    g.cells[7].state_tick = 5;
    // Cell 9 comes later in the list but burnt out earlier, at tick 3 against 5, so the age and
    // not the position decides which one goes.
    g.cells[9].state = kFireCellBurntOut;
    g.cells[9].state_tick = 3;
    EXPECT_TRUE(g.ignite_cell_direct(0, 60, 0, FireFuelKind::Grass, 0, 11, 0, false, -1, 0, 0));
    EXPECT_EQ(g.cells.size(), 128u);
    EXPECT_EQ(fgt_cell_at(g, 9, 50), nullptr) << "the oldest scorch mark goes";
    EXPECT_NE(fgt_cell_at(g, 7, 50), nullptr);
    // The newcomer is appended at the end and does not take over the evicted cell's index.
    EXPECT_EQ(g.cells.back().z, 60);
}

TEST(FireGridGroves, GrowthAndForgetting) {
    FireGridSim g;
    g.mark_grove_felled(4, 1000);
    EXPECT_FLOAT_EQ(g.grove_growth(4, 1000), 0.0f);
    // 9,000 of 36,000 ticks have passed, a quarter of the regrowth.
    EXPECT_FLOAT_EQ(g.grove_growth(4, 10000), 0.25f);
    EXPECT_FLOAT_EQ(g.grove_growth(4, 37000), 1.0f);
    EXPECT_FLOAT_EQ(g.grove_growth(5, 10), 1.0f);
    g.ignite_cell_direct(0, 0, 0, FireFuelKind::Grass, 0, 36999, 0, false, -1, 0, 0);
    // At 36,999 the grove is one tick short of full growth and stays listed; the step at 37,000
    // removes it.
    g.step(fgt_forest(), 36999, kFgtDt, kFgtEastWind, 0, 0);
    EXPECT_EQ(g.felled_groves.size(), 1u);
    g.step(fgt_forest(), 37000, kFgtDt, kFgtEastWind, 0, 0);
    EXPECT_TRUE(g.felled_groves.empty()) << "a grove regrown in full is forgotten";
    // Seventy different groves are more than the list takes, so it must stop at its cap. Which of
    // them are kept is not checked.
    for (uint16_t i = 0; i < 70; ++i) g.mark_grove_felled(i, 5);
    EXPECT_EQ(g.felled_groves.size(), kMaxFelledGroves);
}

TEST(FireGridGroves, AGroveBurnsOutOverEighteenSecondsAndIsFelled) {
    // A grove cell burns out over about 18.2 s and is recorded as felled.
    FireGridSim g;
    g.ignite_cell_direct(0, 0, 0, FireFuelKind::Grove, 0, 1, 0, false, 3, 0, 0);
    uint32_t out = 0;
    for (uint32_t t = 1; t < 1300 && out == 0; ++t) {
        g.step(fgt_forest(), t, kFgtDt, FireWind{}, 0, 0);
        if (fgt_cell_at(g, 0, 0)->state == kFireCellBurntOut) out = t;
    }
    // 18.2 s at 60 steps a second are 1,092 steps.
    EXPECT_NEAR(static_cast<double>(out), 1092.0, 2.0);
    // The grove is marked at the tick its cell burns out, so its growth starts again from almost
    // nothing. Without an entry it would read as 1.
    EXPECT_LT(g.grove_growth(3, out), 0.01f);
}

TEST(FireGridStructures, WorldPointLightsTimberStopsAtStoneAndRecordsArson) {
    FireGridSim g;
    FlammableStructure timber;
    timber.id = 4;
    timber.center = {0.0f, 0.0f, 0.0f};
    timber.half_extents = {2.0f, 2.0f, 2.0f};
    timber.owner_id = 77;
    g.structures.push_back(timber);
    FlammableStructure stone = timber;
    stone.id = 5;
    stone.material = 1;
    stone.center = {12.0f, 0.0f, 0.0f};
    g.structures.push_back(stone);
    int calls = 0;
    // The handler runs beside the arson_events list, and both must see the fire exactly once. Only
    // the timber can pass its checks, since the stone has id 5.
    g.on_arson = [&](const ArsonEvent& e) {
        ++calls;
        EXPECT_EQ(e.structure_id, 4);
        EXPECT_EQ(e.owner_id, 77u);
    };
    // A barrier over the point: the structure lights, no ground cell.
    FireLocation at = fgt_forest();
    // Covers every point, which rules out a ground cell, so the true result below can come only
    // from the structure.
    at.barriers.covers = [](const void*, float, float, float) { return true; };
    EXPECT_TRUE(g.ignite_world_point(at, Vec3{1.0f, 0.5f, 1.0f}, 10, 0.0f, 1, 9, false, true));
    EXPECT_EQ(g.structures[0].burning, 1);
    EXPECT_TRUE(g.cells.empty());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(g.arson_events.size(), 1u);
    // Lighting it again is no new arson; the owner's own fire is none either.
    EXPECT_TRUE(g.ignite_world_point(fgt_forest(), Vec3{1.0f, 0.5f, 1.0f}, 11, 0.0f, 1, 9, false, true));
    EXPECT_EQ(calls, 1);
    // The point lies on forest grass, yet the stone box around it refuses the fire, and the ground
    // inside is not lit in its place.
    EXPECT_FALSE(g.ignite_world_point(fgt_forest(), Vec3{12.0f, 0.5f, 0.0f}, 12, 0.0f, 1, 9, false, true));
    // Heavy rain or a player who may not set structures alight: nothing inside a box.
    FireGridSim wet = g;
    // A copy with the timber put out, so a refusal can be seen in its burning flag while g goes on
    // burning for the wear test below.
    wet.structures[0].burning = 0;
    EXPECT_FALSE(wet.ignite_world_point(fgt_forest(), Vec3{1.0f, 0.5f, 1.0f}, 12, 0.72f, 1, 9, false, true));
    EXPECT_FALSE(wet.ignite_world_point(fgt_forest(), Vec3{1.0f, 0.5f, 1.0f}, 12, 0.0f, 1, 9, false, false));
    EXPECT_EQ(wet.structures[0].burning, 0);
    // Burning in dry weather wears the timber down, never below 0.1.
    for (uint32_t t = 20; t < 20 + 60 * 30; ++t) g.step(fgt_forest(), t, kFgtDt, FireWind{}, 0, 0);
    EXPECT_FLOAT_EQ(g.structures[0].integrity, 0.1f);
    EXPECT_GT(g.structures[0].burn_time, 29.0f);
    // Heavy rain puts it out and counts it.
    const FireGridSim::StepResult r = g.step(fgt_forest(), 3000, kFgtDt, FireWind{}, 0.65f, 0);
    EXPECT_EQ(g.structures[0].burning, 0);
    // The count takes in quenched cells as well as structures, so only a lower bound is asserted.
    EXPECT_GE(r.quenched, 1u);
}

TEST(FireGridDouse, ShipDouseTouchesOnlyThatShip) {
    FireGridSim g;
    FlammableStructure s;
    s.center = {0, 0, 0};
    s.half_extents = {2, 2, 2};
    s.burning = 1;
    g.structures.push_back(s);
    g.ignite_cell_direct(0, 0, 0, FireFuelKind::Grass, 0, 1, 0, false, -1, 0, 0);
    // The same grid place as the ground cell above. Only the ship id keeps the two apart.
    g.ignite_cell_direct(0, 0, 42, FireFuelKind::ShipDeck, 0, 1, 0, false, -1, 0, 0);
    EXPECT_EQ(g.douse_area(Vec3{0, 0, 0}, 4.8f, 42, 5), 1u);
    EXPECT_EQ(fgt_cell_at(g, 0, 0, 42)->state, kFireCellBurntOut) << "flame 0.2 is above 0.15";
    EXPECT_EQ(fgt_cell_at(g, 0, 0)->state, kFireCellBurning);
    EXPECT_EQ(g.structures[0].burning, 1);
    // Dousing for ship 0 acts on the ground, where the burning cell and the burning structure
    // count together as 2.
    EXPECT_EQ(g.douse_area(Vec3{0, 0, 0}, 4.8f, 0, 6), 2u);
    EXPECT_EQ(g.structures[0].burning, 0);
}

TEST(FireGridExport, LeavesOutMissingShipsAndPacksBits) {
    FireGridSim g;
    // Grove 0 is a real grove, since -1 stands for none; a test for a number above 0 would lose
    // its bit.
    g.ignite_cell_direct(1, 2, 0, FireFuelKind::Grove, 0, 1, 0, false, 0, 0, 0);
    // Ship 42 is not in the ship list below, so this cell has no slot to refer to and is left out:
    // three cells go in and two come out.
    g.ignite_cell_direct(0, 0, 42, FireFuelKind::ShipDeck, 0, 1, 0, false, -1, 0, 0);
    g.ignite_cell_direct(0, 1, 43, FireFuelKind::ShipDeck, 0, 1, 0, false, -1, 0, 0);
    FlammableStructure s;
    s.id = 9;
    s.heat = 0.5f;
    s.integrity = 0.01f;
    g.structures.push_back(s);
    std::vector<ShipState> ships(2);
    ships[0].ship_id = 7;
    ships[1].ship_id = 43;
    std::vector<FireCellNet> cells;
    std::vector<FelledGroveNet> groves;
    std::vector<StructureFireNet> structures;
    g.export_snapshot_data(ships, cells, groves, structures);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].fire_bits & 0x80, 0x80) << "grove bit";
    EXPECT_EQ(cells[0].fire_bits & 3, kFireCellBurning);
    EXPECT_EQ(cells[0].ship_slot, 0);
    // Slot 0 means the ground, so a ship's slot is its index plus one: ship 43 at index 1 becomes
    // 2.
    EXPECT_EQ(cells[1].ship_slot, 2);
    EXPECT_EQ(cells[1].fire_bits & 0x40, 0x40);
    ASSERT_EQ(structures.size(), 1u);
    // The structure is not burning but is exported all the same. Heat 0.5 becomes 50 percent, and
    // integrity 0.01 is raised to the floor of 0.1 and sent as 10.
    EXPECT_EQ(structures[0].share_pct, 50);
    EXPECT_EQ(structures[0].level_pct, 10);
}

}  // namespace
}  // namespace tw
