// The region's fire step and the bucket: burning warriors, swimming, ship
// decks, dousing and refilling, rain and the arson handler.
#include <gtest/gtest.h>

#include "server/sim/region_test_support.h"
#include "server/sim/world/fire_lighting.h"
#include "server/sim/world/building_hit_test.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/collision/building_wings.h"
#include "shared/collision/building_layout.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/ship_fields.h"
#include "shared/world/building_spec.h"

namespace tw {
namespace {

using region_test::count_events;
using region_test::make_region;
using region_test::place_player;

constexpr uint8_t kRftDoused = static_cast<uint8_t>(CombatEventKind::FireDoused);
constexpr uint8_t kRftSplash = static_cast<uint8_t>(CombatEventKind::WaterSplash);
constexpr uint8_t kRftArson = static_cast<uint8_t>(CombatEventKind::ArsonReported);

TEST(RegionFire, WarriorsBurnSixTenOrFourAndAHalfPerSecond) {
    struct Case {
        const char* name;
        bool tar, structure;
        float hp_lost_per_s;
    } cases[] = {{"grass", false, false, 6.0f}, {"tar", true, false, 10.0f}, {"structure", false, true, 4.5f}};
    for (const Case& c : cases) {
        auto sim = make_region();
        sim->arena = ArenaId::ForestVoid;
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{1.0f, 0.0f, 1.0f});
        s.state.hp = 100.0f;
        if (c.structure) {
            FlammableStructure f;
            f.center = {1.0f, 0.0f, 1.0f};
            f.half_extents = {1.0f, 1.0f, 1.0f};
            f.burning = 1;
            sim->fire.structures.push_back(f);
        } else {
            sim->fire.ignite_cell_direct(0, 0, 0, c.tar ? FireFuelKind::Tar : FireFuelKind::Grass, 0.0f, 1, 0.0f,
                                         c.tar, -1, 0, 0);
        }
        sim->weather_mode = WeatherMode::Clear;
        for (sim->tick = 1; sim->tick <= 60; ++sim->tick) sim->step_fire_and_regrowth();
        EXPECT_NEAR(100.0f - s.state.hp, c.hp_lost_per_s, 1e-3f) << c.name;
        EXPECT_EQ(s.burn, 60) << c.name << ": 12 every 12 ticks";
    }
}

// Water that reaches a blazing skull puts it out with a hiss at the head,
// and a big skeleton carries its head higher: the events stand at the
// position raised by the posture's head height times the body scale
// (clamped to 0.5-3; 0.1 or less counts as 1).
TEST(RegionFire, AQuenchedSkullHissesAtTheScaledHeadHeight) {
    constexpr uint8_t kQuenched = static_cast<uint8_t>(CombatEventKind::BlazingSkullQuenched);
    struct Case { const char* name; float scale; uint8_t posture; float head_m; };
    for (const Case& c : std::initializer_list<Case>{
             {"standing, scale 1.8", 1.8f, 0, 1.56f * 1.8f},
             {"standing, unset scale counts as 1", 0.0f, 0, 1.56f},
             {"standing, scale 0.1 counts as unset", 0.1f, 0, 1.56f},
             {"crouched, scale 2.5", 2.5f, cf::kStatusCrouched, 1.12f * 2.5f},
             {"crawling, scale 4 held at 3", 4.0f, cf::kStatusCrawling, 0.42f * 3.0f},
             {"small, scale 0.3 held at 0.5", 0.3f, 0, 1.56f * 0.5f},
         }) {
        auto sim = make_region();
        sim->arena = ArenaId::GraveyardHub;
        sim->weather_mode = WeatherMode::Clear;
        // On the floor of the highland tarn, the water over every head here.
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{-78.0f, 32.0f, 16.0f});
        s.state.pose_rate = c.scale;   // the body scale
        cf::status_flags(s.state) = c.posture;
        s.blazing_skull_s = 90.0f;
        sf::blazing_skull(s.state) = 64;
        sim->tick = 5;
        sim->step_fire_and_regrowth();
        ASSERT_EQ(count_events(*sim, kQuenched), 1) << c.name;
        for (const CombatEventMsg& e : sim->events) {
            if (e.kind != CombatEventKind::BlazingSkullQuenched && e.kind != CombatEventKind::FireDoused) continue;
            EXPECT_NEAR(e.pos.y, 32.0f + c.head_m, 1e-4f) << c.name;
        }
        EXPECT_EQ(sf::blazing_skull(s.state), 0) << c.name;
    }
}

TEST(RegionFire, SwimmingClearsBurnAndFillsTheBucketWithoutEvents) {
    auto sim = make_region();
    sim->arena = ArenaId::OpenOcean;
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{300.0f, -0.2f, 300.0f});
    s.burn = 50;
    s.bucket_charges = 0;
    sim->tick = 7;
    sim->step_fire_and_regrowth();
    EXPECT_EQ(s.burn, 0);
    EXPECT_EQ(s.bucket_charges, 2);
    EXPECT_TRUE(sim->events.empty());
}

TEST(RegionFire, BucketOnABurningDeckAndAnEmptyDouse) {
    auto sim = make_region();
    const uint64_t ship = region_test::hang_test_ship(*sim, Vec3{0, 200.0f, 0}, 0.0f, ShipHullClass(0));
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{0.5f, 0.0f, 0.5f});
    ASSERT_TRUE(sim->set_combatant_ship_attachment(s.state.entity_id, ship, Vec3{0.5f, 0.0f, 0.5f}, Vec3{}, 0.0f, 0.0f, false));
    sim->fire.ignite_cell_direct(0, 0, ship, FireFuelKind::ShipDeck, 0.0f, 1, 0.0f, false, -1, 0, 0);
    shipf::fire_level(sim->find_ship(ship)->net) = 30;
    shipf::burning_cells(sim->find_ship(ship)->net) = 1;
    EXPECT_TRUE(sim->douse_with_bucket(s.state.player_id));
    EXPECT_EQ(shipf::fire_level(sim->find_ship(ship)->net), 0);
    EXPECT_EQ(shipf::burning_cells(sim->find_ship(ship)->net), 0);
    EXPECT_EQ(sim->fire.burning_cells_on_ship(ship), 0u);
    ASSERT_EQ(count_events(*sim, kRftDoused), 1);
    EXPECT_FLOAT_EQ(sim->events.back().value, 2.0f) << "the cell and the deck";
    EXPECT_EQ(s.bucket_charges, 1);
    // Nothing left to put out: a charge is still used, event value 1, false.
    EXPECT_FALSE(sim->douse_with_bucket(s.state.player_id));
    EXPECT_EQ(s.bucket_charges, 0);
    EXPECT_FLOAT_EQ(sim->events.back().value, 1.0f);
    EXPECT_FALSE(sim->douse_with_bucket(s.state.player_id)) << "an empty bucket";
    EXPECT_EQ(count_events(*sim, kRftDoused), 2);
    // The barrel refills it once; a full bucket is not refilled.
    const Vec3 barrel = ship_hull_spec(0).water_barrel_position;
    s.state.pos = barrel;
    EXPECT_TRUE(sim->refill_bucket_at_barrel_or_water(s.state.player_id));
    EXPECT_EQ(s.bucket_charges, 2);
    EXPECT_EQ(count_events(*sim, kRftSplash), 1);
    EXPECT_FALSE(sim->refill_bucket_at_barrel_or_water(s.state.player_id));
    s.state.pos = barrel + Vec3{2.7f, 0.0f, 0.0f};
    s.bucket_charges = 0;
    EXPECT_FALSE(sim->refill_bucket_at_barrel_or_water(s.state.player_id)) << "out of the barrel's reach";
    EXPECT_FALSE(sim->douse_with_bucket(999)) << "no such player";
}

TEST(RegionFire, DryDecksHeatAtMostFourPerTenTicksWithinTheDeck) {
    auto sim = make_region();
    const uint64_t ship = region_test::hang_test_ship(*sim, Vec3{0, 200.0f, 0}, 0.0f, ShipHullClass(0));
    sim->weather_mode = WeatherMode::Clear;
    for (int16_t z = -1; z <= 2; ++z)
        sim->fire.ignite_cell_direct(0, z, ship, FireFuelKind::ShipDeck, 0.0f, 1, 0.0f, false, -1, 0, 0);
    for (sim->tick = 1; sim->tick <= 60; ++sim->tick) sim->step_fire_and_regrowth();
    // At most 4 per 10 ticks.
    EXPECT_EQ(shipf::fire_level(sim->find_ship(ship)->net), 24);
    for (const FireCell& c : sim->fire.cells) {
        EXPECT_LE(std::abs(c.x), 1);
        EXPECT_LE(std::abs(c.z), 3);
    }
}

TEST(RegionFire, StormPutsGrassFireOutAndRaisesOneDousedEvent) {
    auto sim = make_region();
    sim->arena = ArenaId::ForestVoid;
    sim->weather_mode = WeatherMode::Storm;
    sim->weather_tracker.wetness = 1.0f;
    sim->fire.ignite_cell_direct(0, 0, 0, FireFuelKind::Grass, 0.0f, 1, 0.0f, false, -1, 0, 0);
    for (sim->tick = 1; sim->tick <= 120; ++sim->tick) sim->step_fire_and_regrowth();
    ASSERT_EQ(sim->fire.cells.size(), 1u);
    EXPECT_EQ(sim->fire.cells[0].state, kFireCellBurntOut);
    EXPECT_EQ(count_events(*sim, kRftDoused), 1);
    EXPECT_GT(sim->fire.weather, 0.9f);
}

TEST(RegionFire, ArsonOnAnotherPlayersStructureRaisesEvent39) {
    auto sim = make_region();
    sim->arena = ArenaId::ForestVoid;
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{30.0f, 0.0f, 30.0f});
    FlammableStructure f;
    f.id = 0x0107;
    f.center = {2.0f, 0.0f, 2.0f};
    f.half_extents = {1.0f, 1.0f, 1.0f};
    f.owner_id = 1;
    sim->fire.structures.push_back(f);
    ASSERT_TRUE(sim->fire.ignite_world_point(fire_location(*sim), Vec3{2.0f, 0.5f, 2.0f}, 1, 0.0f,
                                             s.state.entity_id, s.state.player_id, false, true));
    ASSERT_EQ(count_events(*sim, kRftArson), 1);
    EXPECT_EQ(sim->events.back().actor_id, s.state.entity_id);
    EXPECT_EQ(sim->events.back().detail, 0x07);
}

// Tar set alight at a point burns every cell within its reach, in rain too,
// and says so once (event 37: the igniter, byte 1, the radius); where fire
// may never burn nothing catches and nothing is said.
TEST(RegionFire, TarAtAPointCatchesEvenInRainAndIsToldOnce) {
    constexpr uint8_t kLit = static_cast<uint8_t>(CombatEventKind::FireIgnited);
    auto sim = make_region();
    sim->arena = ArenaId::ForestVoid;
    sim->fire.weather = 0.9f;
    sim->tick = 30;
    ASSERT_TRUE(sim->ignite_tar_patch_at(Vec3{1.0f, 0.2f, 1.0f}, 1.2f, 55, 0));
    EXPECT_FALSE(sim->fire.cells.empty());
    for (const FireCell& c : sim->fire.cells) EXPECT_EQ(c.fuel, FireFuelKind::Tar);
    ASSERT_EQ(count_events(*sim, kLit), 1);
    const CombatEventMsg& e = sim->events.back();
    EXPECT_EQ(e.actor_id, 55u);
    EXPECT_EQ(e.detail, 1);
    EXPECT_EQ(e.value, 1.2f);
    EXPECT_EQ(e.pos.x, 1.0f);

    auto crypt = make_region();
    crypt->arena = ArenaId::PersonalCrypt;
    EXPECT_FALSE(crypt->ignite_tar_patch_at(Vec3{1.0f, 0.2f, 1.0f}, 1.2f, 55, 0));
    EXPECT_TRUE(crypt->fire.cells.empty());
    EXPECT_EQ(count_events(*crypt, kLit), 0);
}

TEST(RegionFire, FortressResetAddsItsThreeStructures) {
    auto sim = make_region();
    sim->arena = ArenaId::GuildFortress;
    sim->fortress.guild_id = 44;
    sim->reset_fire_and_wildlife();
    int timber = 0;
    for (const FlammableStructure& f : sim->fire.structures) {
        if (f.id > 3) continue;
        EXPECT_EQ(f.owner_guild, 44u);
        timber += f.material == 0 ? 1 : 0;
    }
    EXPECT_EQ(timber, 2);
    EXPECT_TRUE(static_cast<bool>(sim->fire.on_arson)) << "the reset keeps the arson handler";
}


// A timber smithy of a personal island at the origin, owned by player 777.
std::unique_ptr<ArenaSim> rft_island_with_smithy(uint8_t material) {
    auto sim = make_region();
    sim->arena = ArenaId::PersonalIsland;
    sim->configure_personal_island(777, "Cay", 0, 0);
    IslandBuildingNet b;
    b.id = 0;
    b.kind = 12;
    b.material = material;
    b.construction_stage = 1;
    b.destructible_value = 0xFFFFFFFFu;
    b.destructible_byte = 255;
    b.half_extents = Vec3{2.8f, 2.0f, 2.4f};
    EXPECT_TRUE(sim->add_island_building(b));
    sim->weather_mode = WeatherMode::Clear;
    return sim;
}

TEST(BuildingFires, APartCatchesSpreadsEveryTwoPointEightSecondsAndCostsLevels) {
    auto sim = rft_island_with_smithy(0);
    ASSERT_EQ(sim->buildings.size(), 1u);
    const DestructibleBuildingNet& b = sim->buildings[0].net;
    const Vec3 wall = b.position + Vec3{0.5f, 1.0f, 2.7f};   // the back wall, slot 1
    ArenaSim::CombatantSlot& arsonist = place_player(*sim, 0, Vec3{40.0f, 0.0f, 40.0f});
    sim->tick = 1;
    ASSERT_TRUE(sim->ignite_building_part_at(wall, 11, arsonist.state.player_id, false));
    EXPECT_EQ(b.burning_parts, 1u << 1);
    EXPECT_EQ(b.flags & kBuildingFlagOnFire, kBuildingFlagOnFire);
    EXPECT_EQ(sim->island_crimes.size(), 1u) << "a visitor's fire on the owner's building is arson";
    // 2.8 s: one more part; 3.6 s: a part loses a level.
    for (int i = 0; i < 170; ++i) {
        ++sim->tick;
        sim->step_destructible_building_fires(1.0f / 60.0f);
    }
    EXPECT_EQ(std::popcount(b.burning_parts), 2);
    EXPECT_EQ(sim->buildings[0].net.destructible_value, 0xFFFFFFFFu);
    for (int i = 0; i < 50; ++i) {
        ++sim->tick;
        sim->step_destructible_building_fires(1.0f / 60.0f);
    }
    EXPECT_NE(sim->buildings[0].net.destructible_value, 0xFFFFFFFFu);
    // Rain at 0.59 keeps it burning, at 0.6 puts it out.
    sim->fire.weather = 0.59f;
    sim->step_destructible_building_fires(1.0f / 60.0f);
    EXPECT_NE(b.burning_parts, 0u);
    sim->fire.weather = 0.6f;
    sim->step_destructible_building_fires(1.0f / 60.0f);
    EXPECT_EQ(b.burning_parts, 0u);
    EXPECT_EQ(sim->buildings[0].net.flags & kBuildingFlagOnFire, 0);
}

TEST(BuildingFires, TheSnapshotCarriesEachBuildingsBurningPartsAndHeat) {
    auto sim = rft_island_with_smithy(0);
    const DestructibleBuildingNet& b = sim->buildings[0].net;
    const Vec3 wall = b.position + Vec3{0.5f, 1.0f, 2.7f};   // the back wall, slot 1
    const auto sent = [&] {
        WorldSnapshotMsg snap;
        sim->build_snapshot_into(0, 64, snap);
        EXPECT_EQ(snap.destructible_buildings.size(), 1u);
        return snap.destructible_buildings.empty() ? DestructibleBuildingNet{} : snap.destructible_buildings[0];
    };
    EXPECT_EQ(sent().burning_parts, 0u);
    EXPECT_EQ(sent().fire_heat, 0u);
    sim->tick = 1;
    ASSERT_TRUE(sim->ignite_building_part_at(wall, 11, 0, false));
    EXPECT_EQ(sent().burning_parts, 1u << 1);
    EXPECT_EQ(sent().fire_heat, 16u) << "a part catching starts the heat at 16";
    // 170 ticks: a second part and 28 steps of +2 (every 6th tick).
    for (int i = 0; i < 170; ++i) {
        ++sim->tick;
        sim->step_destructible_building_fires(1.0f / 60.0f);
    }
    EXPECT_EQ(std::popcount(sent().burning_parts), 2);
    EXPECT_EQ(sent().burning_parts, b.burning_parts);
    EXPECT_EQ(sent().fire_heat, sim->buildings[0].net.layout_fraction);
    EXPECT_EQ(sent().fire_heat, 16u + 2u * 28u);
    // Put out by rain: no part burns, the heat stays for the smoulder.
    sim->fire.weather = 0.6f;
    sim->step_destructible_building_fires(1.0f / 60.0f);
    EXPECT_EQ(sent().burning_parts, 0u);
    EXPECT_EQ(sent().fire_heat, 16u + 2u * 28u);
    EXPECT_EQ(sent().fire_heat, sim->buildings[0].net.layout_fraction);
}

// The fire chars the building's own record: the scorch byte the repairs
// lower and the look reads. A flame at a part starts it at 16, a burning
// frame at 18; every sixth tick of fire adds 2 up to 244 and then the last
// step to 245. The island building follows the record, and the spec a
// client makes from the record it is sent is charred by the same byte.
TEST(BuildingFires, TheFireRaisesTheRecordsOwnScorchAndTheClientsSpecReadsIt) {
    auto sim = rft_island_with_smithy(0);
    const DestructibleBuildingNet& b = sim->buildings[0].net;
    const Vec3 wall = b.position + Vec3{0.5f, 1.0f, 2.7f};   // the back wall, slot 1
    sim->tick = 1;
    ASSERT_TRUE(sim->ignite_building_part_at(wall, 11, 0, false));
    EXPECT_EQ(b.layout_fraction, 16) << "a part catching chars the record at once";
    EXPECT_EQ(sim->personal_island.buildings[0].layout_fraction, 16);
    // 170 ticks: 28 sixth ticks of +2.
    for (int i = 0; i < 170; ++i) {
        ++sim->tick;
        sim->step_destructible_building_fires(1.0f / 60.0f);
    }
    EXPECT_EQ(sim->buildings[0].net.layout_fraction, 16 + 2 * 28);
    EXPECT_EQ(sim->personal_island.buildings[0].layout_fraction, 16 + 2 * 28);
    WorldSnapshotMsg snap;
    sim->build_snapshot_into(0, 64, snap);
    ASSERT_EQ(snap.destructible_buildings.size(), 1u);
    const DestructibleBuildingNet& sent = snap.destructible_buildings[0];
    EXPECT_EQ(sent.layout_fraction, 16 + 2 * 28);
    EXPECT_EQ(sent.fire_heat, sent.layout_fraction) << "one byte: the smoulder's heat is the scorch";
    const procgen::BuildingSpec seen =
        make_destructible_building_spec(sent, ArenaId::PersonalIsland, IslandBiome{}, sim->world_seed(), 0.0f);
    EXPECT_EQ(seen.damage.weathering_byte, 16 + 2 * 28);
    EXPECT_GE(seen.weathering, (16.0f + 2.0f * 28.0f) / 255.0f);

    // Near the top: 240, 242, 244, then 245, and there it stays.
    struct Case { uint8_t from; uint8_t after_one_step; };
    for (const Case& c : {Case{0, 18 + 2}, Case{17, 18 + 2}, Case{240, 242}, Case{243, 245}, Case{244, 245},
                          Case{245, 245}}) {
        auto hot = rft_island_with_smithy(0);
        hot->buildings[0].net.layout_fraction = c.from;
        FlammableStructure fs;
        fs.id = hot->buildings[0].net.id;
        fs.burning = 1;
        hot->fire.structures = {fs};
        hot->tick = 6;   // a sixth tick: caught from the frame (at least 18) and charred once
        hot->step_destructible_building_fires(1.0f / 60.0f);
        EXPECT_EQ(hot->buildings[0].net.layout_fraction, c.after_one_step) << "from " << int(c.from);
    }
}

// The parts that burn are the building record's own: the list the snapshot
// copies and the island building carry them as the fire sets and spreads
// them. What a client sees change raises the revision there and then: a
// part catching, and the char deepening step by step while it burns.
TEST(BuildingFires, TheRecordKeepsTheBurningPartsAndEachVisibleStepRaisesTheRevision) {
    auto sim = rft_island_with_smithy(0);
    const Vec3 wall = sim->buildings[0].net.position + Vec3{0.5f, 1.0f, 2.7f};   // the back wall, slot 1
    sim->tick = 1;
    uint32_t revision = sim->destructible_building_revision;
    ASSERT_TRUE(sim->ignite_building_part_at(wall, 11, 0, false));
    EXPECT_EQ(sim->building_nets[0].burning_parts, 1u << 1);
    EXPECT_EQ(sim->personal_island.buildings[0].destructible_word, 1u << 1);
    EXPECT_NE(sim->destructible_building_revision, revision) << "the part catching";
    // Each time the char crosses a step of 8 the revision follows in that tick.
    int steps = 0;
    for (int i = 0; i < 60; ++i) {
        ++sim->tick;
        revision = sim->destructible_building_revision;
        const uint8_t before = sim->buildings[0].net.layout_fraction;
        sim->step_destructible_building_fires(1.0f / 60.0f);
        if (before / 8 == sim->buildings[0].net.layout_fraction / 8) continue;
        ++steps;
        EXPECT_NE(sim->destructible_building_revision, revision) << "tick " << sim->tick;
    }
    EXPECT_GE(steps, 2);
    EXPECT_EQ(sim->building_nets[0].burning_parts, 1u << 1) << "no spread before 2.8 s";
}

// A douse counts the parts it puts out: a building on fire by its flag alone
// loses its flag and counts none; one with two burning parts counts two.
TEST(BuildingFires, ADouseCountsThePartsPutOut) {
    struct Case { const char* name; uint16_t parts; int counted; };
    for (const Case& c : std::initializer_list<Case>{
             {"the flag alone", 0, 0},
             {"two walls", (1u << 1) | (1u << 2), 2},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = rft_island_with_smithy(0);
        DestructibleBuildingNet& b = sim->buildings[0].net;
        b.burning_parts = c.parts;
        b.flags = static_cast<uint8_t>(b.flags | kBuildingFlagOnFire);
        sim->refresh_building_nets();
        EXPECT_EQ(sim->douse_building_fires_near(b.position, 5.4f), c.counted);
        EXPECT_EQ(b.flags & kBuildingFlagOnFire, 0);
        EXPECT_EQ(sim->building_nets[0].burning_parts, 0u);
    }
    // From farther off a splash reaches only the parts within its radius:
    // the wall it lands on goes out, the far one burns on.
    auto sim = rft_island_with_smithy(0);
    DestructibleBuildingNet& b = sim->buildings[0].net;
    b.burning_parts = (1u << 1) | (1u << 2);
    b.flags = static_cast<uint8_t>(b.flags | kBuildingFlagOnFire);
    sim->refresh_building_nets();
    const procgen::BuildingSpec spec = region_building_spec(*sim, b);
    const Vec3 wall = procgen::building_part_world_center(spec, 1, b.position, b.yaw);
    const Vec3 other = procgen::building_part_world_center(spec, 2, b.position, b.yaw);
    const Vec3 out = b.position + (wall - b.position) * 3.0f;  // beyond the wall, away from the middle
    const float radius = length(out - wall) + 0.01f;
    ASSERT_GT(length(out - other), radius) << "the far wall lies beyond the splash";
    EXPECT_EQ(sim->douse_building_fires_near(out, radius), 1);
    EXPECT_EQ(sim->building_nets[0].burning_parts, 1u << 2) << "only the wall the splash reached";
}

// A fire whose last burning part can no longer burn (it fell) goes out at
// the next step, but only rain or water sets its two timers back: the
// building's fire keeps the time it had burnt toward the next part and the
// next level lost.
TEST(BuildingFires, AFireLeftWithNothingToBurnGoesOutKeepingItsTimers) {
    auto sim = rft_island_with_smithy(0);
    DestructibleBuildingNet& b = sim->buildings[0].net;
    b.destructible_value &= ~(3u << (2 * 1));   // the back wall, slot 1, is down
    BuildingFireState* f = &sim->buildings[0].fire;
    b.burning_parts = 1u << 1;
    f->spread_s = 2.0f;
    f->damage_s = 3.0f;
    b.flags = static_cast<uint8_t>(b.flags | kBuildingFlagOnFire);
    sim->step_destructible_building_fires(1.0f / 60.0f);
    EXPECT_EQ(b.burning_parts, 0u);
    EXPECT_EQ(b.flags & kBuildingFlagOnFire, 0);
    EXPECT_EQ(f->spread_s, 2.0f);
    EXPECT_EQ(f->damage_s, 3.0f);
    // Rain is another matter: both timers go back to 0.
    b.burning_parts = 1u << 0;
    sim->fire.weather = 0.6f;
    sim->step_destructible_building_fires(1.0f / 60.0f);
    EXPECT_EQ(f->spread_s, 0.0f);
    EXPECT_EQ(f->damage_s, 0.0f);
}

// A flame at the centre of any part that may burn sets that part alight:
// the roof halves and the gable above the second storey as well as the walls.
// A flame reaches a building within the box of what stands, grown 1.55 m
// across, 1 m below and 1.75 m above: not the air a storey over a low roof,
// but the foundation where the ground falls away beneath it.
TEST(BuildingFires, AFlameCatchesWithinTheStandingBuildingsBoxOnly) {
    auto smithy = rft_island_with_smithy(0);
    const DestructibleBuildingNet& b = smithy->buildings[0].net;
    const procgen::GeneratedBuildingLayout layout = procgen::solve_building_layout(region_building_spec(*smithy, b));
    struct Case { const char* name; float y; bool lit; };
    for (const Case& c : std::initializer_list<Case>{
             {"on the ridge", layout.bounds_max.y, true},
             {"just within 1.75 m over the ridge", layout.bounds_max.y + 1.7f, true},
             {"a storey over the roof", layout.bounds_max.y + 2.5f, false},
             {"just within 1 m under the floor", layout.bounds_min.y - 0.95f, true},
             {"deeper under the floor", layout.bounds_min.y - 1.1f, false},
         }) {
        auto sim = rft_island_with_smithy(0);
        sim->tick = 1;
        EXPECT_EQ(sim->ignite_building_part_at(Vec3{0.3f, c.y, 0.2f}, 11, 0, false), c.lit) << c.name;
    }
}

TEST(BuildingFires, AFlameAtEachFlammablePartsCentreLightsThatPart) {
    int roofs = 0;
    for (uint8_t slot = 0; slot < 16; ++slot) {
        auto sim = rft_island_with_smithy(0);
        const DestructibleBuildingNet& b = sim->buildings[0].net;
        const procgen::BuildingSpec spec = region_building_spec(*sim, b);
        if (!sim->is_building_slot_flammable(b, spec, slot)) continue;
        const Vec3 at = procgen::building_part_world_center(spec, slot, b.position, b.yaw);
        if (procgen::hit_test_building_part_slot(spec, at, b.position, b.yaw) != slot) continue;
        roofs += slot == 10 || slot == 11 ? 1 : 0;
        sim->tick = 1;
        ASSERT_TRUE(sim->ignite_building_part_at(at, 11, 0, false)) << "slot " << int(slot) << " at y " << at.y;
        EXPECT_EQ(b.burning_parts, 1u << slot) << int(slot);
    }
    EXPECT_EQ(roofs, 2) << "both roof halves were tried";
}

TEST(BuildingFires, RainRefusesAndABucketPutsItOut) {
    auto sim = rft_island_with_smithy(0);
    const Vec3 wall = sim->buildings[0].net.position + Vec3{0.5f, 1.0f, 2.7f};
    sim->fire.weather = 0.55f;
    EXPECT_FALSE(sim->ignite_building_part_at(wall, 1, 0, false));
    EXPECT_TRUE(sim->ignite_building_part_at(wall, 1, 0, true)) << "forced";
    sim->fire.weather = 0.0f;
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{0.0f, 0.0f, 4.0f});
    EXPECT_TRUE(sim->douse_with_bucket(s.state.player_id));
    EXPECT_EQ(sim->buildings[0].net.burning_parts, 0u);
    EXPECT_EQ(sim->buildings[0].net.flags & kBuildingFlagOnFire, 0);
}

// A flame held to a building hands its force on: in the wet only a forced
// flame (a contraption's fire-pot) sets the building alight.
TEST(BuildingFires, AForcedFlameSetsABuildingAlightInTheWet) {
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "plain");
        auto sim = rft_island_with_smithy(0);
        const Vec3 wall = sim->buildings[0].net.position + Vec3{0.5f, 1.0f, 2.7f};
        sim->fire.weather = 0.55f;
        sim->ignite_fire_at(wall, 1, 0, force);
        EXPECT_EQ(sim->buildings[0].net.burning_parts != 0, force);
    }
}

// A building doused by a bucket or a worker stays out: its frame goes out
// with it, so the next fire step finds nothing burning to catch from.
TEST(BuildingFires, ADousedBuildingDoesNotCatchAgainFromItsOwnFrame) {
    auto sim = rft_island_with_smithy(0);
    FlammableStructure fs;
    fs.id = sim->buildings[0].net.id;
    fs.center = sim->buildings[0].net.position;
    fs.half_extents = sim->buildings[0].net.half_extents;
    fs.burning = 1;
    sim->fire.structures = {fs};
    sim->step_destructible_building_fires(1.0f / 60.0f);
    ASSERT_NE(sim->buildings[0].net.burning_parts, 0u) << "caught from its frame";
    // A worker's douse beside the building.
    EXPECT_GT(sim->douse_building_fires_near(fs.center + Vec3{4.5f, 0.0f, 0.0f}, 2.0f), 0);
    EXPECT_EQ(sim->fire.structures[0].burning, 0);
    sim->step_destructible_building_fires(1.0f / 60.0f);
    EXPECT_EQ(sim->buildings[0].net.burning_parts, 0u);
    EXPECT_EQ(sim->buildings[0].net.flags & kBuildingFlagOnFire, 0);
}

TEST(BuildingFires, OnlyTimberCatchesFromABurningStructure) {
    for (uint8_t material : {uint8_t{0}, uint8_t{1}}) {
        auto sim = rft_island_with_smithy(material);
        FlammableStructure fs;
        fs.id = sim->buildings[0].net.id;
        fs.burning = 1;
        sim->fire.structures = {fs};
        sim->step_destructible_building_fires(1.0f / 60.0f);
        EXPECT_EQ(sim->buildings[0].net.burning_parts != 0, material == 0) << int(material);
    }
}

TEST(BuildingFires, NobodySetsTheFortressAlightOutsideASiegeNorTheDefendersDuringOne) {
    auto sim = make_region();
    sim->arena = ArenaId::GuildFortress;
    sim->fortress.guild_id = 9;
    ArenaSim::CombatantSlot& defender = place_player(*sim, 0, Vec3{});
    defender.state.guild_id = 9;
    ArenaSim::CombatantSlot& raider = place_player(*sim, 1, Vec3{});
    raider.state.guild_id = 3;
    EXPECT_FALSE(sim->can_ignite_structure_for(raider.state.player_id));
    sim->fortress.siege_active = 1;
    EXPECT_TRUE(sim->can_ignite_structure_for(raider.state.player_id));
    EXPECT_FALSE(sim->can_ignite_structure_for(defender.state.player_id));
    DestructibleBuildingNet under;
    under.material = kUndergroundMaterial;
    EXPECT_FALSE(sim->can_damage_or_ignite_building(under, raider.state.player_id));
}

}  // namespace
}  // namespace tw
