// Ambient wildlife: where flocks and roosts are seeded, what frightens them
// and when they settle.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/fauna/wildlife.h"
#include "server/sim/region_test_support.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/world/great_isle.h"
#include "shared/world/island_content.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

using region_test::count_events;

// Covers wildlife at two levels. The seeding functions are called directly with an arena, a biome,
// a seed and an optional generated layout, and their returned lists are compared with pinned
// places or with figures the test derives from the same island data. The stepping tests run on a
// region holding one flock and one roost at a shared perch: a warrior, shot, fire or trap is put
// within or beyond reach, one step or trigger follows, and the state byte (0 settled, 1 scattered)
// is read beside events 41 for crows and 42 for bats. The last test joins the two levels through
// an arena change and a snapshot.
TEST(WildlifeSeeding, FixedFlocksByArena) {
    struct Case { ArenaId arena; size_t flocks; Vec3 first; uint8_t crows; };
    for (const Case& c : std::initializer_list<Case>{
             {ArenaId::ForestVoid, 3, {-10.5f, 3.6f, -6.5f}, 4},
             {ArenaId::GuildFortress, 4, {-3.0f, 4.55f, 10.0f}, 4},
             {ArenaId::PersonalIsland, 4, {-2.2f, 2.1f, 22.0f}, 4},
             {ArenaId::OpenOcean, 0, {}, 0},
             {ArenaId::WhaleBelly, 0, {}, 0},
         }) {
        SCOPED_TRACE(static_cast<int>(c.arena));
        const std::vector<CrowMurderNet> f = seed_crow_murders(c.arena, IslandBiome::HomeFjord, 7, nullptr);
        ASSERT_EQ(f.size(), c.flocks);
        // Arenas without flocks stop here, because f[0] below would read past an empty list.
        if (f.empty()) continue;
        EXPECT_EQ(f[0].pos, c.first);
        EXPECT_EQ(f[0].count, c.crows);
        // Ids count from 1 in list order, so the flock at index 0 has id 1.
        for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].id, i + 1);
    }
    const std::vector<CrowMurderNet> hub = seed_crow_murders(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, nullptr);
    ASSERT_EQ(hub.size(), kMaxCrowFlocks) << "five fixed perches, then trees to the cap";
    EXPECT_EQ(hub[3].count, 5);
    EXPECT_EQ(hub[2].count, 3);
}

TEST(WildlifeSeeding, BiomeIslandPerchesTreesThenTheTrail) {
    for (uint8_t b = 0; b < 5; ++b) {
        SCOPED_TRACE(static_cast<int>(b));
        const IslandBiome biome = static_cast<IslandBiome>(b);
        // The seeding call below is given seed 0, so the test resolves the effective seed itself;
        // obstacles and heights taken from any other seed would not match the flocks.
        const uint64_t s = island_effective_seed(0, biome);
        const std::vector<IslandObstacle> obs = generate_island_obstacles(s, biome);
        size_t perches = 0;
        // Only every fourth obstacle is a candidate, and a rock among them is passed over without
        // trying its neighbour: if index 4 is a rock, the next one looked at is index 8, not 5.
        for (size_t i = 0; i < obs.size(); i += 4) perches += obs[i].is_rock == 0 ? 1 : 0;
        const std::vector<CrowMurderNet> f = seed_crow_murders(ArenaId::BiomeIsland, biome, 0, nullptr);
        // With 11 perches the trail flock still takes the last place; from 12 on the trees alone
        // fill the list and there is no trail flock to check.
        if (perches >= kMaxCrowFlocks) {
            EXPECT_EQ(f.size(), kMaxCrowFlocks) << "more than 11 perches leave no room for the trail flock";
            continue;
        }
        ASSERT_EQ(f.size(), perches + 1);
        // The trail flock is appended after the tree perches, so it is the last entry whatever
        // their number.
        const Vec3 trail = f.back().pos;
        // The home fjord has a fixed trail perch, at height 13.6 + 3.85 = 17.45. The other biomes
        // take z from their config row and stand 3.85 above the terrain sampled at x = 0.
        if (b == 0) {
            EXPECT_EQ(trail, (Vec3{-6.0f, 13.6f + 3.85f, 38.25f}));
        } else {
            const float z = island_biome_config(biome).trail_start_z;
            EXPECT_EQ(trail.z, z + 0.25f);
            EXPECT_EQ(trail.y, sample_island_height(s, biome, 0.0f, z) + 3.85f);
        }
    }
}

TEST(WildlifeSeeding, RoostsByArena) {
    const std::vector<CaveBatRoostNet> hub = seed_cave_bat_roosts(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, nullptr);
    ASSERT_EQ(hub.size(), 3u);
    EXPECT_EQ(hub[0].pos, (Vec3{-72.0f, 37.78f, -10.35f}));
    EXPECT_EQ(hub[2].count, 8);
    EXPECT_EQ(hub[2].heading, 1.57f);
    // The other two hub roosts are held only to a finite height, not to a pinned one.
    for (int k = 1; k < 3; ++k) EXPECT_TRUE(std::isfinite(hub[static_cast<size_t>(k)].pos.y));

    const std::vector<CaveBatRoostNet> fjord = seed_cave_bat_roosts(ArenaId::BiomeIsland, IslandBiome::HomeFjord, 0, nullptr);
    ASSERT_EQ(fjord.size(), 1u);
    EXPECT_EQ(fjord[0].pos, (Vec3{-6.0f, 16.25f, 36.8f}));
    EXPECT_EQ(fjord[0].count, 7);

    // Without a layout, a dungeon arena gets the same single fixed roost as the crypt cell; with
    // one, as further down, its chambers decide.
    for (ArenaId a : {ArenaId::EmptyCryptCell, ArenaId::DungeonAether}) {
        const std::vector<CaveBatRoostNet> cell = seed_cave_bat_roosts(a, IslandBiome::HomeFjord, 0, nullptr);
        ASSERT_EQ(cell.size(), 1u);
        EXPECT_EQ(cell[0].pos, (Vec3{0.0f, 3.3f, -2.5f}));
    }
    EXPECT_TRUE(seed_cave_bat_roosts(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, nullptr).empty());

    // A generated level: one roost per chamber under its ceiling, bridges and
    // chambers open to the sky left out, at most eight. Chambers on the main
    // loop have ceilings like any other and keep their bats.
    ProcgenLayout level;
    // Of twelve chambers, number 1 is a bridge and number 2 has a skylight. That leaves ten
    // candidates for eight places, so chambers 0 and 3 to 9 get the roosts and the cap is really
    // reached.
    for (int i = 0; i < 12; ++i) {
        ChamberNode c;
        c.kind = i == 1 ? 2 : 1;
        c.has_skylight = i == 2 ? 1 : 0;
        c.on_main_loop = i == 0 || i == 3 ? 1 : 0;
        c.center = Vec3{static_cast<float>(i), 0.0f, 2.0f};
        c.ceiling_y = 6.0f;
        level.chambers.push_back(c);
    }
    const std::vector<CaveBatRoostNet> rooms = seed_cave_bat_roosts(ArenaId::DungeonFire, IslandBiome::HomeFjord, 0, &level);
    ASSERT_EQ(rooms.size(), kMaxBatRoosts);
    // The roost hangs 0.65 below the ceiling, so a ceiling at 6 gives a height of 5.35.
    EXPECT_EQ(rooms[0].pos, (Vec3{0.0f, 5.35f, 2.0f})) << "a main-loop chamber has its roost";
    EXPECT_EQ(rooms[1].pos.x, 3.0f) << "the bridge and the open-sky chamber have none";
    // Ids follow the roost list and not the chamber index: this roost belongs to chamber 9 but has
    // id 8.
    EXPECT_EQ(rooms[7].id, 8);
    for (const CaveBatRoostNet& r : rooms) EXPECT_NE(r.pos.x, 2.0f) << "no bats hang under an open sky";
}

// A region with one flock and one roost placed by hand, far from everything.
struct WildField {
    std::unique_ptr<ArenaSim> sim = region_test::make_region();
    // Flock and roost share this point, so one distance in a test row applies to both.
    static constexpr Vec3 kPerch{40.0f, 2.0f, 40.0f};
    WildField() {
        // This has to come first: changing the arena reseeds crows and bats and would overwrite
        // the hand-placed lists below.
        sim->set_arena(ArenaId::ForestVoid);
        // Frees the slots that make_region left occupied, so that the only warrior able to
        // frighten anything is the one a test places.
        for (int i = 0; i < kCombatantSlotCount; ++i)
            if (sim->slots[static_cast<size_t>(i)].active == 1) sim->free_slot(i);
        sim->crow_flocks.assign(1, CrowMurderNet{});
        sim->crow_flocks[0].id = 1;
        sim->crow_flocks[0].pos = kPerch;
        sim->crow_flocks[0].count = 4;
        sim->cave_bat_roosts.assign(1, CaveBatRoostNet{});
        sim->cave_bat_roosts[0].id = 1;
        sim->cave_bat_roosts[0].pos = kPerch;
        sim->cave_bat_roosts[0].count = 7;
        // Cleared last, so that event counts and events[0] in the tests refer to the wildlife step
        // alone.
        sim->events.clear();
    }
    // Uses slot 3 and sets the velocity after placing. The tests call step_wildlife by itself, so
    // the walker keeps its spot and speed from step to step. The reference points into sim and
    // must not outlive the WildField.
    ArenaSim::CombatantSlot& walker(const Vec3& at, float speed) {
        ArenaSim::CombatantSlot& s = region_test::place_player(*sim, 3, at);
        s.state.vel = Vec3{speed, 0.0f, 0.0f};
        return s;
    }
};

// The rows bracket the limits. Haste scares crows above 2.5 m/s and within 8.5 m, noise within 12
// m. Bats need a nearer source: they stir at 7.4 m from a runner and at 7 m from a kick, but not
// at 11 m from a bark. Crouching cancels haste but not noise, which is why sliding at 6 m/s scares
// nothing until a swing is added.
TEST(WildlifeStep, WarriorsScareByNoiseOrHaste) {
    struct Case { const char* name; float dist; float speed; uint8_t phase; uint8_t flags; bool crows; bool bats; };
    for (const Case& c : std::initializer_list<Case>{
             {"slow walker", 5.0f, 2.5f, 0, 0, false, false},
             {"hurrying", 8.4f, 2.6f, 0, 0, true, false},
             {"hurrying beyond 8.5 m", 8.6f, 3.5f, 0, 0, false, false},
             {"running past the bats", 7.4f, 3.0f, 0, 0, true, true},
             {"sliding", 5.0f, 6.0f, 0, cf::kStatusCrouched, false, false},
             {"swinging at 11.9 m", 11.9f, 0.0f, sf::kPhaseRelease, 0, true, false},
             {"kicking", 7.0f, 0.0f, combat_phase::kKickAlt, 0, true, true},
             {"channelling", 7.0f, 0.0f, combat_phase::kChannellingAether, 0, true, true},
             {"barking", 11.0f, 0.0f, 0, cf::kStatusGestureRaise, true, false},
             {"sliding and swinging", 6.0f, 6.0f, sf::kPhaseRelease, cf::kStatusCrouched, true, true},
             {"swinging at 12.1 m", 12.1f, 0.0f, sf::kPhaseRelease, 0, false, false},
         }) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh field, since a flock scattered by one row could not be scattered
        // again by the next.
        WildField w;
        ArenaSim::CombatantSlot& s = w.walker(WildField::kPerch + Vec3{c.dist, 0.0f, 0.0f}, c.speed);
        cf::enter_phase(s.state, c.phase, 1.0f);
        // The flag is added to whatever placing the player has set; a plain assignment would drop
        // those bits.
        cf::status_flags(s.state) = static_cast<uint8_t>(cf::status_flags(s.state) | c.flags);
        w.sim->step_wildlife();
        EXPECT_EQ(w.sim->crow_flocks[0].state, c.crows ? 1 : 0);
        EXPECT_EQ(w.sim->cave_bat_roosts[0].state, c.bats ? 1 : 0);
        EXPECT_EQ(count_events(*w.sim, 41), c.crows ? 1 : 0);
        EXPECT_EQ(count_events(*w.sim, 42), c.bats ? 1 : 0);
    }
    // At 5 m and 4 m/s this walker would scare the crows by haste, so the dead phase is the only
    // thing that keeps them settled.
    WildField w;
    ArenaSim::CombatantSlot& s = w.walker(WildField::kPerch + Vec3{5.0f, 0.0f, 0.0f}, 4.0f);
    cf::enter_phase(s.state, sf::kPhaseDead, 1.0f);
    w.sim->step_wildlife();
    EXPECT_EQ(w.sim->crow_flocks[0].state, 0) << "the shattered frighten nothing";
}

TEST(WildlifeStep, TheScareNamesItsSourceAndTheFlockSettles) {
    WildField w;
    // 5 m at 3 m/s is near and fast enough for both kinds, hence two events below, the crows'
    // first.
    ArenaSim::CombatantSlot& s = w.walker(WildField::kPerch + Vec3{0.0f, 0.0f, 5.0f}, 3.0f);
    w.sim->step_wildlife();
    ASSERT_EQ(w.sim->events.size(), 2u);
    const CombatEventMsg& e = w.sim->events[0];
    EXPECT_EQ(static_cast<int>(e.kind), 41);
    EXPECT_EQ(e.actor_id, s.state.entity_id);
    EXPECT_EQ(e.pos, WildField::kPerch);
    // The detail carries the size of the flock, 4 as set by WildField.
    EXPECT_EQ(e.detail, 4);
    // The angle is taken from +z: an offset of (0, 5) in x and z gives atan2(0, 5) = 0, while
    // swapped arguments would give about 1.57.
    EXPECT_NEAR(e.value, 0.0f, 1e-6f) << "atan2(source - flock): the source lies at +z";
    // Scattered, it cannot be scattered again until it settles at 14 s;
    // the bats return at 12 s.
    int crow_ticks = 0, bat_ticks = 0;
    // At 60 steps a second, 14 s are 840 steps and 12 s are 720; 900 leaves room to fail without
    // looping forever.
    for (int i = 1; i <= 900; ++i) {
        w.sim->step_wildlife();
        if (crow_ticks == 0 && w.sim->crow_flocks[0].state == 0) crow_ticks = i;
        // Only the first return is kept. The walker still stands there, so the bats can be
        // scattered again before the crows settle, and a later return must not replace the figure.
        if (bat_ticks == 0 && w.sim->cave_bat_roosts[0].state == 0) bat_ticks = i;
        if (crow_ticks != 0) break;
    }
    EXPECT_NEAR(crow_ticks, 840, 1);
    EXPECT_NEAR(bat_ticks, 720, 1);
    // The step that settles the flock does not also scare it; that takes the next step, even
    // though the walker has been in reach all the time.
    EXPECT_EQ(count_events(*w.sim, 41), 1);
    w.sim->step_wildlife();
    EXPECT_EQ(count_events(*w.sim, 41), 2) << "settled, the walker still there scares it again";
}

TEST(WildlifeStep, ShotsAndFiresOffShips) {
    {
        WildField w;
        ArenaSim::ProjectileSlot p;
        p.net.owner_id = 77;
        // The shot is 6.9 m straight overhead, so the reach is measured in height too and not only
        // across the ground.
        p.net.pos = WildField::kPerch + Vec3{0.0f, 6.9f, 0.0f};
        w.sim->projectiles.push_back(p);
        w.sim->step_wildlife();
        EXPECT_EQ(w.sim->crow_flocks[0].state, 1);
        // The event names the shot's owner, as the fire case below names the cell's igniter.
        EXPECT_EQ(w.sim->events[0].actor_id, 77u);
        EXPECT_EQ(w.sim->cave_bat_roosts[0].state, 0) << "shots leave the bats be";
    }
    // Both rounds use the same cell coordinates. With ship 5 they belong to that ship, so the fire
    // must not count as burning beside the perch.
    for (uint64_t ship : {0u, 5u}) {
        SCOPED_TRACE(ship);
        WildField w;
        FireCell c;
        c.x = 20;  // centre (41, 41): 1.4 m away
        c.z = 20;
        c.ship_id = ship;
        c.state = kFireCellBurning;
        c.igniter_id = 66;
        w.sim->fire.cells.push_back(c);
        w.sim->step_wildlife();
        EXPECT_EQ(w.sim->crow_flocks[0].state, ship == 0 ? 1 : 0);
        EXPECT_EQ(w.sim->cave_bat_roosts[0].state, ship == 0 ? 1 : 0);
        // Read only in the ground round, because in the ship round nothing is scared and events[0]
        // would index an empty list.
        if (ship == 0) { EXPECT_EQ(w.sim->events[0].actor_id, 66u); }
    }
}

TEST(WildlifeStep, TheStarterMineKeepsItsRoostWhileItHoldsIron) {
    WildField w;
    w.sim->cave_bat_roosts[0].pos = kIslandStarterMinePoint + Vec3{0.0f, 2.75f, -0.75f};
    // The arena is still ForestVoid, so what protects the roost here comes from the island record
    // and not from the arena.
    w.sim->personal_island.active = 1;
    w.sim->personal_island.starter_mine_iron = 5;
    // A swing at 2 m would normally stir the bats. The warrior keeps swinging through both steps,
    // so the iron count is the only thing that changes between them.
    ArenaSim::CombatantSlot& s = w.walker(w.sim->cave_bat_roosts[0].pos + Vec3{2.0f, 0.0f, 0.0f}, 0.0f);
    cf::enter_phase(s.state, sf::kPhaseRelease, 1.0f);
    w.sim->step_wildlife();
    EXPECT_EQ(w.sim->cave_bat_roosts[0].state, 0);
    w.sim->personal_island.starter_mine_iron = 0;
    w.sim->step_wildlife();
    EXPECT_EQ(w.sim->cave_bat_roosts[0].state, 1) << "an exhausted mine's bats can be disturbed";
}

TEST(WildlifeStep, TrapsDisturbOnlySettledRoostsInReach) {
    WildField w;
    // Both extra roosts are copied while the first is still settled. One lies 0.05 m outside the
    // 11.25 m reach; the other is at the very centre but already scattered.
    CaveBatRoostNet far = w.sim->cave_bat_roosts[0];
    far.id = 2;
    far.pos = WildField::kPerch + Vec3{0.0f, 0.0f, 11.3f};
    CaveBatRoostNet gone = w.sim->cave_bat_roosts[0];
    gone.id = 3;
    gone.state = 1;
    w.sim->cave_bat_roosts.push_back(far);
    w.sim->cave_bat_roosts.push_back(gone);
    // The return value counts the roosts newly scattered, here one of three, and the last argument
    // becomes the event's actor.
    EXPECT_EQ(w.sim->trigger_bat_disturbance(WildField::kPerch, 11.25f, 9), 1u);
    EXPECT_EQ(w.sim->cave_bat_roosts[0].state, 1);
    EXPECT_EQ(w.sim->cave_bat_roosts[1].state, 0);
    ASSERT_EQ(count_events(*w.sim, 42), 1);
    EXPECT_EQ(w.sim->events[0].actor_id, 9u);
    // A reach of 15 m covers all three, but two are scattered by now, so only the one at 11.3 m
    // counts.
    EXPECT_EQ(w.sim->trigger_bat_disturbance(WildField::kPerch, 15.0f, 9), 1u) << "only the far one is left";
}

TEST(WildlifeRegion, SeededOnArenaChangeAndSent) {
    auto sim = region_test::make_region();
    sim->set_arena(ArenaId::GraveyardHub);
    EXPECT_EQ(sim->crow_flocks.size(), kMaxCrowFlocks);
    EXPECT_EQ(sim->cave_bat_roosts.size(), 3u);
    const WorldSnapshotMsg m = sim->build_snapshot(0, 1);
    EXPECT_EQ(m.crow_murders.size(), kMaxCrowFlocks);
    EXPECT_EQ(m.bat_roosts.size(), 3u);
    // Moving to an arena without wildlife must empty both lists; otherwise the hub's crows and
    // bats would be carried along.
    sim->set_arena(ArenaId::OpenOcean);
    EXPECT_TRUE(sim->crow_flocks.empty());
    EXPECT_TRUE(sim->cave_bat_roosts.empty());
}

}  // namespace
}  // namespace tw
