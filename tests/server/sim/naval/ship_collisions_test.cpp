// The ship pass after physics: ramming, the ocean's bounds, the hub pool's
// walls and floor, the waterfall and the harbour defences.
#include <gtest/gtest.h>

#include "server/sim/naval/coastal_collision.h"
#include "server/sim/naval/naval_rules.h"
#include "server/sim/naval/naval_test_support.h"
#include "server/sim/region_test_support.h"
#include "shared/scene/marine_fauna.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

using naval_test::kOpenSea;
using naval_test::ocean;

TEST(Ramming, OnlyAboveFourAndAHalfMetresPerSecond) {
    struct Case { float closing; bool hurts; };
    for (const Case& c : std::initializer_list<Case>{{4.5f, false}, {5.0f, true}}) {
        auto sim = ocean();
        const uint64_t a = sim->spawn_ship_of_class(0, kOpenSea, kPi / 2.0f, ShipHullClass::ClassicCutter, "");
        const uint64_t b = sim->spawn_ship_of_class(0, kOpenSea + Vec3{5.0f, 0, 0}, 0.0f, ShipHullClass::ClassicCutter, "");
        sim->find_ship(a)->net.vel = Vec3{c.closing, 0, 0};  // its bow points at b (yaw pi/2 faces -x... see below)
        sim->collide_ships_with_ships();
        const float gap = length(sim->find_ship(b)->net.pos - sim->find_ship(a)->net.pos);
        EXPECT_NEAR(gap, 2.35f + 2.35f + 1.6f, 1e-3f) << "pushed apart";
        EXPECT_EQ(sim->find_ship(b)->net.hull_hp < 200.0f, c.hurts) << c.closing;
        EXPECT_EQ(sim->find_ship(a)->net.hull_hp < 200.0f, c.hurts) << c.closing;
        if (c.hurts) {
            EXPECT_FLOAT_EQ(sim->find_ship(b)->net.hull_hp, 200.0f - (20.0f + 2.4f * 5.0f));
            EXPECT_FLOAT_EQ(sim->find_ship(a)->net.hull_hp, 200.0f - (12.0f + 1.4f * 5.0f));
            EXPECT_NEAR(sim->find_ship(a)->net.vel.x, 5.0f - 0.45f * 5.0f, 1e-4f);
        }
    }
    // Bow on: yaw -pi/2 points along +x at the other ship.
    auto sim = ocean();
    const uint64_t a = sim->spawn_ship_of_class(0, kOpenSea, -kPi / 2.0f, ShipHullClass::ClassicCutter, "");
    const uint64_t b = sim->spawn_ship_of_class(0, kOpenSea + Vec3{5.0f, 0, 0}, 0.0f, ShipHullClass::ClassicCutter, "");
    sim->find_ship(a)->net.vel = Vec3{10.0f, 0, 0};
    sim->collide_ships_with_ships();
    EXPECT_FLOAT_EQ(sim->find_ship(b)->net.hull_hp, 200.0f - 1.45f * (20.0f + 2.4f * 10.0f));
    // In safe water they only separate.
    auto safe = ocean();
    const uint64_t c = safe->spawn_ship_of_class(0, Vec3{0, 0, 80}, 0.0f, ShipHullClass::ClassicCutter, "");
    safe->spawn_ship_of_class(0, Vec3{3, 0, 80}, 0.0f, ShipHullClass::ClassicCutter, "");
    safe->find_ship(c)->net.vel = Vec3{10.0f, 0, 0};
    safe->collide_ships_with_ships();
    EXPECT_EQ(safe->find_ship(c)->net.hull_hp, 200.0f);
}

// The hits land before the hulls trade momentum: a ship sunk by the blow
// throws its crew into the sea with the motion it had when struck, and the
// shove reaches the sinking hull after them.
TEST(Ramming, TheHitsLandBeforeTheHullsTradeMomentum) {
    auto sim = ocean();
    const uint64_t a = sim->spawn_ship_of_class(0, kOpenSea, kPi / 2.0f, ShipHullClass::ClassicCutter, "");
    const uint64_t b = sim->spawn_ship_of_class(0, kOpenSea + Vec3{5.0f, 0, 0}, 0.0f, ShipHullClass::ClassicCutter, "");
    sim->find_ship(a)->net.vel = Vec3{10.0f, 0, 0};
    sim->find_ship(b)->net.hull_hp = 1.0f;
    ArenaSim::CombatantSlot& crew = region_test::place_player(*sim, 3, kOpenSea + Vec3{5.0f, 0, 0});
    crew.state.parent_ship_id = b;
    crew.state.pos = Vec3{};   // at the deck origin
    crew.state.vel = Vec3{};
    sim->collide_ships_with_ships();
    ASSERT_TRUE(naval::is_sinking(sim->find_ship(b)->net));
    EXPECT_EQ(crew.state.parent_ship_id, 0u) << "thrown overboard";
    EXPECT_NEAR(crew.state.vel.x, 0.0f, 1e-4f) << "the struck hull lay still when the blow sank it";
    EXPECT_NEAR(sim->find_ship(b)->net.vel.x, 0.45f * 10.0f, 1e-4f) << "the shove still reaches the hull";
}

TEST(PostStep, TheOceanEndsAt12000AndThePoseIsSynced) {
    auto sim = ocean();
    const uint64_t id = sim->spawn_ship_of_class(0, Vec3{11990.0f, 0, 3000.0f}, 0.0f, ShipHullClass::OarSkiff, "");
    ArenaSim::ShipSlot& s = *sim->find_ship(id);
    phys::body_set_transform(s.body, Vec3{12500.0f, 0.0f, 3000.0f}, Quat{});
    sim->sync_ocean_ships_post_step();
    EXPECT_EQ(s.net.pos.x, 12000.0f);
    EXPECT_EQ(phys::body_get_position(s.body).x, 12000.0f);
    EXPECT_EQ(s.last_sync_pos, s.net.pos);
    EXPECT_EQ(s.net.flags & shipf::kFlagProtected, 0);
}

TEST(PostStep, TheWaterfallPutsOutADeckFire) {
    auto sim = ocean();
    const uint64_t id = sim->spawn_ship_of_class(0, Vec3{-118.0f, 0, 34.0f}, 0.0f, ShipHullClass::ClassicCutter, "");
    shipf::fire_level(sim->find_ship(id)->net) = 40;
    FireCell cell;
    cell.x = 1;
    cell.ship_id = id;
    cell.state = kFireCellBurning;
    sim->fire.cells.push_back(cell);
    ArenaSim::CombatantSlot& crew = region_test::place_player(*sim, 4, Vec3{0.0f, 1.0f, 0.0f});
    crew.state.parent_ship_id = id;
    crew.burn = 60;
    crew.bucket_charges = 0;
    sim->sync_ocean_ships_post_step();
    EXPECT_EQ(shipf::fire_level(sim->find_ship(id)->net), 0);
    EXPECT_EQ(region_test::count_events(*sim, 38), 1);
    EXPECT_NE(sim->fire.cells[0].state, kFireCellBurning) << "the deck's cells are put out";
    EXPECT_EQ(crew.burn, 0);
    EXPECT_EQ(crew.bucket_charges, 2);
    sim->sync_ocean_ships_post_step();
    EXPECT_EQ(region_test::count_events(*sim, 38), 1) << "a doused ship raises no second event";
}

TEST(PostStep, WaterfallCurtainsByArena) {
    const IslandBiome earth = IslandBiome::Earth;
    const float R = island_biome_config(earth).radius;
    const SeaIsland isle = charted_sea_islands(naval::kOceanSeed)[0];
    struct Case { const char* name; ArenaId arena; IslandBiome biome; Vec3 at; bool under; };
    for (const Case& c : std::initializer_list<Case>{
             {"hub curtain", ArenaId::GraveyardHub, IslandBiome::HomeFjord, {-118.0f + 4.1f, 0, 34.0f + 12.7f}, true},
             {"beside it", ArenaId::GraveyardHub, IslandBiome::HomeFjord, {-118.0f + 4.3f, 0, 34.0f}, false},
             {"the hub's curtain at sea", ArenaId::OpenOcean, IslandBiome::HomeFjord, {-118.0f, 0, 34.0f}, true},
             {"a charted isle's fall", ArenaId::OpenOcean, IslandBiome::HomeFjord,
              {isle.pos.x - 0.94f * isle.radius + 2.7f, 0, isle.pos.z + 18.0f - 6.2f}, true},
             {"an isle's fall", ArenaId::BiomeIsland, earth, {-0.94f * R, 0, 18.0f}, true},
             {"the fjord has none", ArenaId::BiomeIsland, IslandBiome::HomeFjord, {-0.94f * R, 0, 18.0f}, false},
             {"no falls at home", ArenaId::PersonalIsland, IslandBiome::HomeFjord, {-118.0f, 0, 34.0f}, false},
         }) {
        SCOPED_TRACE(c.name);
        ShipState s;
        s.pos = c.at;
        EXPECT_EQ(is_ship_in_any_waterfall_curtain(s, c.arena, c.biome, 0), c.under);
    }
}

TEST(PostStep, AGreatWhalePushesAShipOutOfItsBody) {
    auto sim = ocean();
    sim->tick = 600;
    std::vector<procgen::GreatWhaleInstance> whales;
    procgen::evaluate_great_whales(ArenaId::OpenOcean, IslandBiome::HomeFjord, kHubWorldSeed, 10.0f, Vec3{},
                                   static_cast<GraphicsTier>(3), false, whales, nullptr, nullptr, false);
    ASSERT_FALSE(whales.empty());
    const Vec3 whale = whales[0].pos;
    const uint64_t id = sim->spawn_ship_of_class(0, Vec3{whale.x, 0.0f, whale.z}, 0.0f, ShipHullClass::BroadsideBrig, "");
    ShipState& n = sim->find_ship(id)->net;
    n.pos = Vec3{whale.x, whale.y, whale.z};
    sim->push_ship_out_of_great_whales(n);
    const Vec3 out = n.pos;
    EXPECT_GT(length(out - whale), 1.0f) << "pushed clear of the body";
    sim->push_ship_out_of_great_whales(n);
    EXPECT_LT(length(n.pos - out), 1e-3f) << "once clear it stays put";
    // The same spot in an arena without great whales is left alone.
    auto dungeon = region_test::make_region();
    dungeon->set_arena(ArenaId::ForestVoid);
    ShipState lone = n;
    lone.pos = whale;
    dungeon->push_ship_out_of_great_whales(lone);
    EXPECT_EQ(lone.pos, whale);
}

// The hub's pool (inside the 27.5 x 17.5 ellipse) keeps a hull inside its
// rectangle, x 68 +- (24 - min(|sin yaw| L + |cos yaw| B + 0.35, 23)) and
// z 24 +- (14 - min(|cos yaw| L + |sin yaw| B + 0.35, 13)), a hull moving out
// at a wall turned back at a quarter of its speed; and above its floor: -1.52
// for a brig in a dock slip once the water byte exceeds 15, else -1.6 there,
// 2.68 elsewhere. The colosseum's brigs are brought back wherever they drift.
TEST(PostStep, TheHubPoolKeepsAHullInsideItsWallsAndAboveItsFloor) {
    const float cutter_ex = 24.0f - (2.35f + 0.35f), cutter_ez = 14.0f - (6.0f + 0.35f);
    const float side_ex = 24.0f - (6.0f + 0.35f);                  // a cutter turned broadside
    const float brig_ez = 14.0f - (2.8f + 0.35f);                  // the red brig, yaw pi/2
    struct Case {
        const char* name;
        bool red_brig;     // else a cutter spawned for the case
        float yaw;
        uint8_t water;
        Vec3 at, vel, want, want_vel;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"inside: left alone", false, 0.0f, 100, {50, 3, 24}, {1, 0, 0}, {50, 3, 24}, {1, 0, 0}},
             {"past the east wall, moving out", false, 0.0f, 100, {89.8f, 3, 24}, {2, 0, 0},
              {68 + cutter_ex, 3, 24}, {-0.5f, 0, 0}},
             {"past the east wall, moving in", false, 0.0f, 100, {89.8f, 3, 24}, {-2, 0, 0},
              {68 + cutter_ex, 3, 24}, {-2, 0, 0}},
             {"past the north wall, moving out", false, 0.0f, 100, {50, 3, 15.85f}, {0, 0, -3},
              {50, 3, 24 - cutter_ez}, {0, 0, 0.75f}},
             {"broadside, the walls swap", false, kPi / 2.0f, 100, {86, 3, 24}, {}, {68 + side_ex, 3, 24}, {}},
             {"below the floor", false, 0.0f, 100, {50, 1, 24}, {0, -2, 0}, {50, 2.68f, 24}, {}},
             {"a cutter over a slip keeps 2.68", false, 0.0f, 100, {58, 1, 16.5f}, {}, {58, 2.68f, 16.5f}, {}},
             {"a brig in its slip, water at 16", true, kPi / 2.0f, 16, {68, -2.5f, 17.2f}, {0, -1, 0},
              {68, -1.52f, 17.2f}, {}},
             {"a brig in its slip, water at 15", true, kPi / 2.0f, 15, {68, -2.5f, 17.2f}, {0, -1, 0},
              {68, -1.6f, 17.2f}, {}},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = region_test::make_region();
        sim->set_arena(ArenaId::GraveyardHub);
        sim->colosseum.flood_level = c.water;
        const uint64_t id = c.red_brig ? sim->colosseum.red_brig_id
                                       : sim->spawn_ship_of_class(0, c.at, c.yaw, ShipHullClass::ClassicCutter, "");
        ArenaSim::ShipSlot& s = *sim->find_ship(id);
        phys::body_set_transform(s.body, c.at, naval::ship_rotation(c.yaw, 0.0f, 0.0f));
        phys::body_set_linear_velocity(s.body, c.vel);
        sim->sync_ocean_ships_post_step();
        EXPECT_NEAR(s.net.pos.x, c.want.x, 1e-4f);
        EXPECT_NEAR(s.net.pos.y, c.want.y, 1e-4f);
        EXPECT_NEAR(s.net.pos.z, c.want.z, 1e-4f);
        EXPECT_NEAR(s.net.vel.x, c.want_vel.x, 1e-4f);
        EXPECT_NEAR(s.net.vel.y, c.want_vel.y, 1e-4f);
        EXPECT_NEAR(s.net.vel.z, c.want_vel.z, 1e-4f);
    }
    auto sim = region_test::make_region();
    sim->set_arena(ArenaId::GraveyardHub);
    ArenaSim::ShipSlot& red = *sim->find_ship(sim->colosseum.red_brig_id);
    phys::body_set_transform(red.body, Vec3{68, 0, 50}, naval::ship_rotation(kPi / 2.0f, 0.0f, 0.0f));
    sim->sync_ocean_ships_post_step();
    EXPECT_NEAR(red.net.pos.z, 24 + brig_ez, 1e-4f) << "a brig that drifted out is brought back into the pool";
}

TEST(CoastalCollision, AnAnchoredIdleShipIsLeftAloneAManagedOneIsPushed) {
    struct Case { ArenaId arena; Vec3 at; };
    for (const Case& c : std::initializer_list<Case>{{ArenaId::GraveyardHub, {4.4f, 0.0f, 75.5f}},
                                                     {ArenaId::PersonalIsland, {0.0f, 0.0f, 22.0f}}}) {
        SCOPED_TRACE(static_cast<int>(c.arena));
        ShipState s;
        s.hull_class = static_cast<uint8_t>(ShipHullClass::ClassicCutter);
        s.pos = c.at;
        s.vel = Vec3{0.1f, 0.0f, 0.0f};
        s.flags = shipf::kFlagAnchored;
        collide_ship_with_coastal_island(s, c.arena, IslandBiome::HomeFjord, 0);
        EXPECT_EQ(s.pos, c.at) << "anchored, nobody at the helm, 0.1 m/s";
        s.helmsman_id = 7;
        collide_ship_with_coastal_island(s, c.arena, IslandBiome::HomeFjord, 0);
        EXPECT_GT(length(s.pos - c.at), 1.0f) << "with a helmsman the pier pushes it out";
    }
}

TEST(CoastalCollision, ASmallIslandsShoreSlidesAShipBackToSea) {
    ShipState s;
    s.hull_class = static_cast<uint8_t>(ShipHullClass::ClassicCutter);
    s.pos = Vec3{40.0f, 0.0f, -6.0f};  // its bow probe on the slope, 2 m up the plateau's edge
    s.yaw = kPi / 2.0f;                // bow toward -x, the island
    s.vel = Vec3{-2.0f, 0.0f, 0.0f};
    collide_ship_with_coastal_island(s, ArenaId::GuildFortress, IslandBiome::HomeFjord, 0);
    EXPECT_GT(s.pos.x, 40.0f) << "pushed down the slope, away from the island";
    EXPECT_GE(s.vel.x, 0.0f) << "its speed up the slope removed";
    ShipState far;
    far.pos = Vec3{90.0f, 0.0f, -6.0f};
    far.vel = Vec3{-2.0f, 0.0f, 0.0f};
    collide_ship_with_coastal_island(far, ArenaId::GuildFortress, IslandBiome::HomeFjord, 0);
    EXPECT_EQ(far.pos, (Vec3{90.0f, 0.0f, -6.0f})) << "deep water";
}

TEST(CoastalCollision, TheIslandArchStopsTallMastsAndPassesShortOnes) {
    const IslandBiome earth = IslandBiome::Earth;
    const float R = island_biome_config(earth).radius;
    const float g = -0.6f * R;
    struct Case { ShipHullClass hull; float mast_x; float want_x; };
    for (const Case& c : std::initializer_list<Case>{
             {ShipHullClass::ArgonautGalley, g - 5.0f, -2.0f - 0.94f * R},   // stopped at the inner line
             {ShipHullClass::ClassicCutter, g - 5.0f, g - 5.0f},        // under the 13.5 m crown
         }) {
        SCOPED_TRACE(static_cast<int>(c.hull));
        const ShipHullSpec& spec = ship_hull_spec(static_cast<uint8_t>(c.hull));
        ShipState s;
        s.hull_class = static_cast<uint8_t>(c.hull);
        s.yaw = kPi / 2.0f;  // sailing toward -x: the mast point lies at +x of the origin by mast z
        s.pos = Vec3{c.mast_x - spec.mast_z, 0.0f, 18.0f};
        s.vel = Vec3{1.0f, 0.0f, 0.0f};
        s.helmsman_id = 1;
        // Keep the shore out of it: only the arch decides here.
        const float mast_x_before = s.pos.x + spec.mast_z;
        collide_ship_with_coastal_island(s, ArenaId::BiomeIsland, earth, island_effective_seed(0, earth));
        const float mast_x = s.pos.x + spec.mast_z;
        if (c.want_x == mast_x_before) {
            EXPECT_NEAR(mast_x, mast_x_before, 2.0f) << "not held at the arch";
        } else {
            EXPECT_LE(mast_x, c.want_x + 1e-3f);
            EXPECT_LE(s.vel.x, 0.0f);
        }
    }
}

// A biome island's pier stands where its dock is drawn, at the row's trail end
// (Earth: z = 116): the hull's centre circle beside it is pushed out along x,
// and open water 18 m further out holds no pier.
TEST(CoastalCollision, ABiomeIslandsPierStandsAtItsDock) {
    const IslandBiome earth = IslandBiome::Earth;
    const float dock_z = island_biome_config(earth).trail_end_z;
    const uint64_t seed = island_effective_seed(0, earth);
    struct Case { const char* name; float z; bool pushed; };
    for (const Case& c : std::initializer_list<Case>{
             {"beside the drawn pier", dock_z, true},
             {"open water beyond the pier's end", dock_z + 18.0f, false},
         }) {
        SCOPED_TRACE(c.name);
        ShipState s;
        s.hull_class = static_cast<uint8_t>(ShipHullClass::ClassicCutter);
        s.pos = Vec3{3.5f, 0.0f, c.z};
        s.yaw = 0.0f;  // bow toward -z, along the pier
        s.vel = Vec3{-1.0f, 0.0f, 0.0f};
        s.helmsman_id = 1;
        collide_ship_with_coastal_island(s, ArenaId::BiomeIsland, earth, seed);
        if (c.pushed) {
            EXPECT_GE(s.pos.x, 2.45f + 2.65f - 1e-3f) << "the centre circle is pushed clear of the pier";
            EXPECT_GE(s.vel.x, 0.0f) << "its speed into the pier removed";
        } else {
            EXPECT_EQ(s.pos.x, 3.5f);
            EXPECT_EQ(s.vel.x, -1.0f);
        }
    }
}

// The protected flag after the pass: every ship of the hub outside the pool
// (inside it the colosseum's brigs must take fire),
// a biome island's ships within 18 m of its drawn dock (everywhere on the
// fjord), the ocean's in safe water; in any other arena the flag is cleared,
// whatever the ship brought with it.
TEST(PostStep, TheProtectedFlagByArena) {
    const float dock_z = island_biome_config(IslandBiome::Earth).trail_end_z;
    struct Case { const char* name; ArenaId arena; uint8_t palette; Vec3 at; bool want; };
    for (const Case& c : std::initializer_list<Case>{
             {"Earth: 16 m off its dock", ArenaId::BiomeIsland, 1, {0.0f, 0.0f, dock_z - 16.0f}, true},
             {"Earth: 24 m off its dock", ArenaId::BiomeIsland, 1, {0.0f, 0.0f, dock_z + 24.0f}, false},
             {"the fjord: everywhere", ArenaId::BiomeIsland, 5, {0.0f, 0.0f, 300.0f}, true},
             {"the hub's harbour", ArenaId::GraveyardHub, 0, {-100.0f, 0.0f, 40.0f}, true},
             {"the hub's pool, where the naumachia's brigs burn", ArenaId::GraveyardHub, 0, {60.0f, 0.0f, 24.0f}, false},
             {"a guild fortress: never", ArenaId::GuildFortress, 0, {0.0f, 0.0f, 120.0f}, false},
             {"a personal island: never", ArenaId::PersonalIsland, 0, {0.0f, 0.0f, 120.0f}, false},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = region_test::make_region();
        sim->set_arena(c.arena);
        sim->procgen_desc.palette = c.palette;
        const uint64_t id = sim->spawn_ship_of_class(0, c.at, 0.0f, ShipHullClass::ClassicCutter, "");
        ArenaSim::ShipSlot& s = *sim->find_ship(id);
        // Anchored with nobody at the helm: no coast moves it, only the flag is in question.
        s.net.flags |= shipf::kFlagProtected | shipf::kFlagAnchored;  // protected, as it came out of safe water
        phys::body_set_transform(s.body, c.at, naval::ship_rotation(0.0f, 0.0f, 0.0f));
        sim->sync_ocean_ships_post_step();
        EXPECT_EQ((s.net.flags & shipf::kFlagProtected) != 0, c.want);
        // And the other way: an unprotected ship where the place protects.
        s.net.flags = static_cast<uint8_t>(s.net.flags & ~shipf::kFlagProtected);
        phys::body_set_transform(s.body, c.at, naval::ship_rotation(0.0f, 0.0f, 0.0f));
        sim->sync_ocean_ships_post_step();
        EXPECT_EQ((s.net.flags & shipf::kFlagProtected) != 0, c.want);
    }
}

// Plunder aboard (a crew member carrying crates, or crates stowed from a
// carried load) takes a ship's protection by place away. In the hub's harbour
// waters outside the pool two ships that meet at 10 m/s only separate while
// either of them is still protected. The outlaw mark alone (plunder carried
// once, none aboard now) does not: ramming asks the place and the plunder.
TEST(Ramming, PlunderAboardIsNeverProtected) {
    enum Plunder { kNone, kCarried, kStowed, kMarked };
    struct Case { const char* name; Plunder a, b; bool hurts; };
    for (const Case& c : std::initializer_list<Case>{
             {"no plunder: they only separate", kNone, kNone, false},
             {"plunder on one: the other is still protected", kCarried, kNone, false},
             {"crews carrying plunder on both", kCarried, kCarried, true},
             {"plunder stowed on both", kStowed, kStowed, true},
             {"outlaw marks but no plunder: the place still protects", kMarked, kMarked, false},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = region_test::make_region();
        sim->set_arena(ArenaId::GraveyardHub);
        const Vec3 at{-100.0f, 0.0f, 40.0f};  // outside the pool and out of the ocean's safe water
        const uint64_t a = sim->spawn_ship_of_class(0, at, kPi / 2.0f, ShipHullClass::ClassicCutter, "");
        const uint64_t b = sim->spawn_ship_of_class(0, at + Vec3{5.0f, 0, 0}, 0.0f, ShipHullClass::ClassicCutter, "");
        sim->find_ship(a)->net.vel = Vec3{10.0f, 0, 0};
        int crew_slot = 3;
        for (const auto& [id, p] : {std::pair{a, c.a}, std::pair{b, c.b}}) {
            if (p == kCarried) {
                ArenaSim::CombatantSlot& crew = region_test::place_player(*sim, crew_slot++, at);
                crew.state.parent_ship_id = id;
                cf::carried_cargo(crew.state) = 1;
            } else if (p == kStowed) {
                sim->find_ship(id)->net.flags |= shipf::kFlagCarriedCargo;
            } else if (p == kMarked) {
                shipf::outlaw_crew(sim->find_ship(id)->net) = 1;   // an earlier haul; nothing aboard now
            }
        }
        sim->collide_ships_with_ships();
        EXPECT_EQ(sim->find_ship(a)->net.hull_hp < 200.0f, c.hurts);
        EXPECT_EQ(sim->find_ship(b)->net.hull_hp < 200.0f, c.hurts);
    }
}

TEST(HarbourDefences, AnOutlawShipNearTheHarbourIsShelledEverySecond) {
    auto sim = ocean();
    const uint64_t id = sim->spawn_ship_of_class(0, Vec3{0, 0, 178.0f}, 0.0f, ShipHullClass::BroadsideBrig, "");
    shipf::outlaw_crew(sim->find_ship(id)->net) = 1;
    sim->tick = 60;
    sim->sync_ocean_ships_post_step();
    EXPECT_FLOAT_EQ(sim->find_ship(id)->net.hull_hp, 360.0f - 28.0f);
    EXPECT_EQ(sim->find_ship(id)->net.flags & shipf::kFlagProtected, 0);
    EXPECT_EQ(region_test::count_events(*sim, 47), 1);
    sim->tick = 61;
    sim->sync_ocean_ships_post_step();
    EXPECT_FLOAT_EQ(sim->find_ship(id)->net.hull_hp, 360.0f - 28.0f);
}

TEST(HarbourDefences, PlunderAboardMarksTheShipAndASwimmerWithPlunderIsShelled) {
    auto sim = ocean();
    const uint64_t id = sim->spawn_ship_of_class(0, Vec3{0, 0, 178.0f}, 0.0f, ShipHullClass::BroadsideBrig, "");
    ArenaSim::CombatantSlot& crew = region_test::place_player(*sim, 0, Vec3{0, 0, 178.0f});
    crew.state.parent_ship_id = id;
    // In safe water, 60 m off the harbour: a swimmer with plunder, and one without.
    ArenaSim::CombatantSlot& swimmer = region_test::place_player(*sim, 1, Vec3{10.0f, -0.5f, 60.0f});
    cf::carried_cargo(swimmer.state) = 2;
    region_test::place_player(*sim, 2, Vec3{14.0f, -0.5f, 60.0f});
    ASSERT_TRUE(is_in_ocean_safe_zone(swimmer.state.pos, naval::kOceanSeed));
    sim->tick = 60;
    sim->fire_harbour_defences();
    EXPECT_EQ(shipf::outlaw_crew(sim->find_ship(id)->net), 0) << "no plunder aboard";
    EXPECT_FLOAT_EQ(swimmer.state.hp, 100.0f - 22.0f);
    EXPECT_FLOAT_EQ(sim->slots[2].state.hp, 100.0f) << "nothing carried, nothing fired";
    ASSERT_EQ(region_test::count_events(*sim, 47), 1);
    EXPECT_EQ(sim->events.back().target_id, swimmer.state.entity_id);
    EXPECT_EQ(sim->events.back().detail, 1);

    cf::carried_cargo(crew.state) = 1;
    sim->events.clear();
    sim->fire_harbour_defences();
    EXPECT_EQ(shipf::outlaw_crew(sim->find_ship(id)->net), 1) << "marked once a crew member carries plunder";
    EXPECT_FLOAT_EQ(sim->find_ship(id)->net.hull_hp, 360.0f - 28.0f) << "and shelled in the same volley";
    // The fifth volley takes the swimmer's last health: shattered (a player goes down first).
    for (int volley = 0; volley < 2; ++volley) sim->fire_harbour_defences();
    EXPECT_FLOAT_EQ(swimmer.state.hp, 100.0f - 4 * 22.0f);
    EXPECT_EQ(sf::phase(swimmer.state), sf::kPhaseIdle);
    sim->fire_harbour_defences();
    EXPECT_EQ(swimmer.state.hp, 0.0f);
    const uint8_t broken = sf::phase(swimmer.state);
    EXPECT_TRUE(broken == sf::kPhaseDead || broken == combat_phase::kDowned) << static_cast<int>(broken);
}

}  // namespace
}  // namespace tw
