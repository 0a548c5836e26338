// Arena switching and the static world: body counts after rebuilds, the
// no-op switch to the current arena, the forced rebuild of a level switch,
// the brigs, the mounts, the exit portal, the hub's stockpile and the whale.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

struct Counts {
    size_t boxes = 0, metas = 0, trunks = 0, ships = 0, mounts = 0, struts = 0, buildings = 0;
    bool seal = false;
    int bodies = 0;
};
Counts counts(const ArenaSim& sim) {
    Counts c;
    c.boxes = sim.static_bodies.size();
    c.metas = sim.static_shape_metas.size();
    c.trunks = sim.flora_trunk_bodies.size();
    c.ships = sim.ships.size();
    c.struts = sim.weak_strut_bodies.size();
    c.buildings = region_test::building_body_count(sim);
    c.mounts = sim.mounts.size();
    c.seal = phys::body_is_valid(sim.starter_mine_seal_body);
    c.bodies = phys::world_body_count(sim.world);
    return c;
}

TEST(StaticWorld, RebuildingTwiceLeavesOneBodyOfEach) {
    struct Case {
        const char* name;
        ArenaId arena;
        bool island_active;
        bool trunks, seal, brigs;
    };
    const Case cases[] = {
        {"hub", ArenaId::GraveyardHub, false, true, false, true},
        {"personal island", ArenaId::PersonalIsland, true, false, true, false},
        {"courtyard", ArenaId::TempleCourtyard, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        if (c.arena != ArenaId::GraveyardHub) sim->set_arena(c.arena);
        sim->personal_island.active = c.island_active ? 1 : 0;
        sim->rebuild_static_world();
        const Counts once = counts(*sim);
        sim->rebuild_static_world();
        const Counts twice = counts(*sim);
        EXPECT_GT(once.boxes, 0u);
        EXPECT_EQ(once.boxes, once.metas);
        EXPECT_EQ(twice.boxes, once.boxes);
        EXPECT_EQ(twice.trunks, once.trunks);
        EXPECT_EQ(twice.ships, once.ships);
        EXPECT_EQ(twice.mounts, once.mounts);
        EXPECT_EQ(twice.seal, c.seal);
        EXPECT_EQ(twice.trunks > 0, c.trunks);
        EXPECT_EQ(twice.ships, c.brigs ? 2u : 0u);
        // Every body of the world is one of these (ships have one body each).
        EXPECT_EQ(twice.struts, once.struts);
        EXPECT_EQ(twice.buildings, once.buildings);
        EXPECT_EQ(twice.bodies, static_cast<int>(twice.boxes + twice.trunks + twice.ships + twice.struts +
                                                 twice.buildings + (twice.seal ? 1 : 0)));
        EXPECT_EQ(twice.bodies, once.bodies);
    }
}

// The steeds are laid out afresh with the static world: a run under way
// of a steed that is gone is forgotten with it.
TEST(StaticWorld, RebuiltSteedsKeepNoRunOfTheOldOnes) {
    auto sim = make_region();
    ASSERT_FALSE(sim->mounts.empty());
    const uint64_t old_id = sim->mounts.front().mount_id;
    sim->mount_transits[old_id] = MountTransitState{};
    sim->rebuild_static_world();
    EXPECT_EQ(sim->mounts.size(), 4u);
    EXPECT_NE(sim->mounts.front().mount_id, old_id);
    EXPECT_TRUE(sim->mount_transits.empty());
}

// Re-seeding the flora keeps the plants out of the personal island's
// buildings as well as out of the flammable structures: a tree seeded where
// a building stands is moved off its footprint (or gone), never left in it.
TEST(StaticWorld, ReseededPlantsKeepClearOfTheIslandsBuildings) {
    auto sim = make_region();
    const FloraPlantSlot* tree = nullptr;
    for (const FloraPlantSlot& p : sim->flora.plants)
        if (p.alive != 0) {
            tree = &p;
            break;
        }
    ASSERT_NE(tree, nullptr);
    IslandBuildingNet hall;
    hall.id = 1;
    hall.position = tree->position;
    sim->personal_island.buildings.push_back(hall);
    sim->reset_fire_and_wildlife();
    // The flora's clearance of a building: 3.4 m either way and a 1.6 m margin.
    constexpr float kClear_m = 3.4f + 1.6f;
    int inside = 0;
    for (const std::vector<FloraPlantSlot>* list : {&sim->flora.plants, &sim->flora.daughters})
        for (const FloraPlantSlot& p : *list)
            if (p.alive != 0 && std::fabs(p.position.x - hall.position.x) <= kClear_m &&
                std::fabs(p.position.z - hall.position.z) <= kClear_m)
                ++inside;
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(sim->flora.exclusions.size(), sim->fire.structures.size() + 1);
}

TEST(StaticWorld, MetasCarryTheBoxAttributes) {
    auto sim = make_region();
    ASSERT_EQ(sim->static_bodies.size(), sim->static_shape_metas.size());
    for (size_t i = 0; i < sim->static_bodies.size(); ++i) {
        const phys::ShapeId shape{sim->static_bodies[i].index1, sim->static_bodies[i].world1,
                                  sim->static_bodies[i].generation};
        EXPECT_EQ(phys::shape_get_user_data(shape), &sim->static_shape_metas[i]);
        EXPECT_EQ(phys::shape_get_filter(shape).category, kCategoryStatic);
        EXPECT_EQ(phys::shape_get_filter(shape).mask, kMaskStatic);
    }
}

TEST(StaticWorld, OpenOceanHasNoBoxesSetPiecesOrMounts) {
    auto sim = make_region();
    sim->set_arena(ArenaId::OpenOcean);
    EXPECT_TRUE(sim->static_bodies.empty());
    EXPECT_TRUE(sim->mounts.empty());
    EXPECT_TRUE(sim->flora_trunk_bodies.empty());
    EXPECT_TRUE(sim->ships.empty());  // the colosseum brigs belong to the hub
}

TEST(ArenaSwitch, SameArenaIsANoOpAndALevelSwitchAlwaysRebuilds) {
    auto sim = make_region();
    sim->set_arena(ArenaId::TempleCourtyard);
    const std::vector<phys::BodyId> before = sim->static_bodies;
    sim->set_arena(ArenaId::TempleCourtyard);
    EXPECT_EQ(sim->static_bodies, before);  // the very same bodies
    sim->set_arena_procgen(ArenaId::TempleCourtyard, sim->procgen_desc);
    ASSERT_EQ(sim->static_bodies.size(), before.size());
    EXPECT_NE(sim->static_bodies, before);  // built afresh
    for (const phys::BodyId b : before) EXPECT_FALSE(phys::body_is_valid(b));
}

TEST(ArenaSwitch, HubToItselfKeepsSlotsAndLeavingFreesReclaimables) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& kept = place_player(*sim, 0, region_test::kQuietHubSpot);
    ArenaSim::CombatantSlot& summon = place_player(*sim, 1, region_test::kQuietHubSpot);
    summon.reclaim_any = 1;
    sim->set_arena(ArenaId::GraveyardHub);
    EXPECT_EQ(kept.active, 1);
    EXPECT_EQ(summon.active, 1);
    sim->set_arena(ArenaId::TempleCourtyard);
    EXPECT_EQ(kept.active, 1);
    EXPECT_EQ(summon.active, 0);
    EXPECT_EQ(kept.was_grounded, 1);  // respawned on a spawn point
}

TEST(ArenaSwitch, LeavingTheHubErasesItsBrigs) {
    auto sim = make_region();
    ASSERT_EQ(sim->ships.size(), 2u);
    ProcgenDesc island;
    island.kind = 3;
    island.seed = 77;
    sim->set_arena_procgen(ArenaId::BiomeIsland, island);
    EXPECT_TRUE(sim->ships.empty());
    EXPECT_EQ(sim->colosseum.red_brig_id, 0u);
}

TEST(ArenaSwitch, ExitPortal) {
    struct Case {
        const char* name;
        ArenaId arena;
        uint8_t palette;
        Vec3 p;
        bool at;
    };
    const float t = island_biome_config(IslandBiome::Wind).trail_end_z;
    const Case cases[] = {
        {"biome 0 has none", ArenaId::BiomeIsland, 0, Vec3{0.0f, 0.05f, -37.0f}, false},
        {"wind island portal", ArenaId::BiomeIsland, 2, Vec3{0.0f, 0.65f, t + 3.5f}, true},
        {"wind island short of it", ArenaId::BiomeIsland, 2, Vec3{0.0f, 0.65f, t + 3.1f}, false},
        {"courtyard never", ArenaId::TempleCourtyard, 0, Vec3{0.0f, 0.0f, -8.35f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ProcgenDesc d;
        d.kind = 3;
        d.palette = c.palette;
        if (c.arena == ArenaId::BiomeIsland) sim->set_arena_procgen(c.arena, d);
        else sim->set_arena(c.arena);
        EXPECT_EQ(sim->is_at_exit_portal(c.p), c.at);
    }
}

// Every switch ends a raid's rivalry; a switch into the hub seeds its empty
// strategy stockpile with 120 timber, 80 cut stone and 40 iron and leaves a
// stocked one alone; no other arena is seeded.
TEST(ArenaSwitch, TheHubSeedsAnEmptyStockpileAndEverySwitchEndsTheRivalry) {
    using Stock = rts::RtsResourceStockpile;
    struct Case {
        const char* name;
        ArenaId to;
        bool procgen;
        Stock before, after;
    };
    const Case cases[] = {
        {"into the hub, empty", ArenaId::GraveyardHub, false, {0, 0, 0}, {120, 80, 40}},
        {"into the hub, some iron left", ArenaId::GraveyardHub, false, {0, 0, 5}, {0, 0, 5}},
        {"into the hub by a level", ArenaId::GraveyardHub, true, {0, 0, 0}, {0, 0, 0}},
        {"into a courtyard", ArenaId::TempleCourtyard, false, {0, 0, 0}, {0, 0, 0}},
        {"into a dungeon by a level", ArenaId::DungeonFire, true, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->set_arena(ArenaId::RaidSanctum);
        sim->raid_rivalry = 1;
        sim->rts_stockpile = c.before;
        if (c.procgen) sim->set_arena_procgen(c.to, default_procgen_for_arena(c.to, 0, ProcgenKind::CryptDungeon));
        else sim->set_arena(c.to);
        EXPECT_EQ(sim->raid_rivalry, 0);
        EXPECT_EQ(sim->rts_stockpile, c.after);
    }
}

// At sea the elder whale starts its loop at -0.6998929 rad, from its home
// point and heading, its first flotsam due in 4.5 s.
TEST(ArenaSwitch, TheOpenOceanWakesTheWhaleAtItsStartingAngle) {
    auto sim = make_region();
    sim->elder_whale.path_phase = 2.0f;
    sim->set_arena(ArenaId::OpenOcean);
    EXPECT_EQ(sim->elder_whale.state, 1);
    EXPECT_EQ(std::bit_cast<uint32_t>(sim->elder_whale.path_phase), std::bit_cast<uint32_t>(-0.6998929f));
    EXPECT_EQ(sim->elder_whale.heading, -0.78f);
    EXPECT_EQ(sim->elder_whale.position, (Vec3{380.0f, 0.0f, -320.0f}));
    EXPECT_EQ(sim->elder_whale.drop_timer, 4.5f);
    EXPECT_EQ(sim->elder_whale.age_s, 0.0f);
    sim->set_arena(ArenaId::TempleCourtyard);
    EXPECT_EQ(sim->elder_whale.state, 0) << "anywhere else it sleeps";
    EXPECT_EQ(sim->elder_whale.path_phase, 0.85f);
}

// A level switch starts the island afresh: no bunker bell still counting down
// from the old level, no offender still marked as a criminal.
TEST(ArenaSwitch, ALevelSwitchEndsTheBunkerCountdownAndTheCrimeMarks) {
    const ArenaId arenas[] = {ArenaId::PersonalIsland, ArenaId::GuildFortress, ArenaId::TempleCourtyard};
    for (const ArenaId to : arenas) {
        SCOPED_TRACE(static_cast<int>(to));
        auto sim = make_region();
        sim->bunker_seal_countdown = 12.0f;
        sim->island_crime_timers[42] = 30.0f;
        sim->set_arena_procgen(to, default_procgen_for_arena(to, 5, ProcgenKind::CryptDungeon));
        EXPECT_EQ(sim->bunker_seal_countdown, -1.0f);
        EXPECT_TRUE(sim->island_crime_timers.empty());
    }
}

// The sea-monster swing record names the arms struck by the old arena's
// kraken; every switch resets the kraken, and the record goes with it. The
// blade tracers' cooldowns belong to the old arena's fights and go too.
TEST(ArenaSwitch, EverySwitchForgetsTheKrakenSwingRecordAndTheTracerCooldowns) {
    struct Case { const char* name; ArenaId to; bool procgen; };
    const Case cases[] = {
        {"to the ocean", ArenaId::OpenOcean, false},
        {"to a courtyard", ArenaId::TempleCourtyard, false},
        {"by a level", ArenaId::DungeonFire, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->kraken_swing_hits[7] = 0x0101;
        sim->tracer_cooldowns[7] = 0.5f;
        if (c.procgen) sim->set_arena_procgen(c.to, default_procgen_for_arena(c.to, 0, ProcgenKind::CryptDungeon));
        else sim->set_arena(c.to);
        EXPECT_TRUE(sim->kraken_swing_hits.empty());
        EXPECT_TRUE(sim->tracer_cooldowns.empty());
    }
}

}  // namespace
}  // namespace tw
