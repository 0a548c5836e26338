/*
 * Strikes buildings, ship cannon touch-holes and the starter mine, and checks the island crime
 * records that blows by strangers leave. Most building tests follow one path: island_with sets up
 * a personal island with a single building, part_point finds a point in a chosen part,
 * damage_building_at_point strikes there, and level_of reads what is left of the part. part_point
 * has to come after the building and the arena are set, because it builds the part layout from
 * both. The later tests call the ship, mine and crime methods directly on a region's state.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "server/sim/region_test_support.h"
#include "server/sim/world/building_hit_test.h"
#include "shared/collision/building_wings.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::add_test_building;
using region_test::place_player;

// A finished timber building (state 0) of id 7 at the origin, every part intact.
DestructibleBuildingNet timber_building() {
    DestructibleBuildingNet b;
    b.id = 7;
    b.kind = 3;
    b.material = 0;
    b.position = Vec3{0.0f, 0.0f, 0.0f};
    b.half_extents = Vec3{3.0f, 2.0f, 2.6f};
    // Sixteen part slots of two bits each, all at level 3, which is intact. A part at level 0 is
    // gone.
    b.destructible_value = 0xFFFFFFFFu;
    // For a building under construction this word is its integrity and the byte below is its
    // progress. The values here are well above the limits at which a barely begun site is knocked
    // down.
    b.destructible_word = 1000;
    b.destructible_byte = 255;
    b.hit_points = 1000;
    return b;
}

// The centre of a part slot of the region's first building and the slot the
// hit test gives for it.
Vec3 part_point(const ArenaSim& sim, uint8_t want_slot, int& slot) {
    const DestructibleBuildingNet& b = sim.buildings[0].net;
    // The part layout is generated from the record, the arena and the world seed, so the point
    // fits only the state the region has at the time of this call.
    const procgen::BuildingSpec spec =
        make_destructible_building_spec(b, sim.arena, static_cast<IslandBiome>(0), sim.world_seed(), 0.0f);
    const Vec3 c = procgen::building_part_world_center(spec, want_slot, b.position, b.yaw);
    // Parts can overlap, so the centre of the wanted part may be given to another slot. Tests
    // therefore read levels through the slot returned here and not through want_slot.
    slot = procgen::hit_test_building_part_slot(spec, c, b.position, b.yaw);
    return c;
}

// Slot k holds bits 2k and 2k + 1. For slot 15 the shift is 30, which leaves the top two bits.
int level_of(const ArenaSim& sim, int slot) {
    return static_cast<int>((sim.buildings[0].net.destructible_value >> (2 * slot)) & 3u);
}

std::unique_ptr<ArenaSim> island_with(const DestructibleBuildingNet& b) {
    auto sim = make_region();
    // The helpers read buildings[0], so the hub's buildings must go before the test's own is
    // added.
    sim->clear_destructible_buildings();   // not the hub's
    // On a personal island the hub's building damage switch does not apply, so a plain blow can
    // land.
    sim->arena = ArenaId::PersonalIsland;
    add_test_building(*sim, b);
    return sim;
}

// Timber loses three levels from 68 damage, two from 46 and one below that; stone needs 95 and 52
// for the same. An explosive blow takes all three levels whatever its damage, here just 1.
TEST(StruckBuildings, LevelsRemovedByDamageAndKind) {
    struct Case { const char* name; uint8_t material; float damage; bool explosive; int removed; };
    for (const Case& c : std::initializer_list<Case>{
             {"state 0 at 68", 0, 68.0f, false, 3},  {"state 0 at 67.9", 0, 67.9f, false, 2},
             {"state 0 at 46", 0, 46.0f, false, 2},  {"state 0 at 45.9", 0, 45.9f, false, 1},
             {"stone at 95", 1, 95.0f, false, 3},    {"stone at 94.9", 1, 94.9f, false, 2},
             {"stone at 52", 1, 52.0f, false, 2},    {"stone at 51.9", 1, 51.9f, false, 1},
             {"explosive small", 0, 1.0f, true, 3},
         }) {
        DestructibleBuildingNet b = timber_building();
        b.material = c.material;
        auto sim = island_with(b);
        int slot = -1;
        // Slot 0 is never flammable in state 1, always in state 0.
        const Vec3 p = part_point(*sim, 0, slot);
        ASSERT_GE(slot, 0) << c.name;
        ASSERT_TRUE(sim->damage_building_at_point(p, c.damage, true, false, c.explosive, false, 1, 0)) << c.name;
        // The part starts at level 3, so 3 minus what is left is the number of levels removed.
        EXPECT_EQ(3 - level_of(*sim, slot), std::min(c.removed, 3)) << c.name;
    }
}

// A false result means that the building lost nothing, not that nothing happened: a plain blow on
// stone returns false and still raises an impact event. Each block has its own region, so its
// event list starts empty.
TEST(StruckBuildings, BlowsThatDoNotBite) {
    {   // A damage of exactly 0 never touches a building, whatever its flags.
        auto sim = island_with(timber_building());
        int slot = -1;
        const Vec3 p = part_point(*sim, 0, slot);
        EXPECT_FALSE(sim->damage_building_at_point(p, 0.0f, true, true, true, true, 1, 0));
        EXPECT_TRUE(sim->events.empty());
        EXPECT_EQ(sim->buildings[0].net.destructible_value, 0xFFFFFFFFu);
    }
    {   // A flagless blow on a stone part raises the impact event on the building only.
        DestructibleBuildingNet b = timber_building();
        b.material = 1;
        auto sim = island_with(b);
        int slot = -1;
        const Vec3 p = part_point(*sim, 0, slot);
        EXPECT_FALSE(sim->damage_building_at_point(p, 50.0f, false, false, false, false, 42, 0));
        ASSERT_EQ(sim->events.size(), 1u);
        EXPECT_EQ(sim->events[0].kind, CombatEventKind::WorldImpact);
        // The actor given to the call, 42, comes back as the event's actor, and the building's id
        // 7 as its target.
        EXPECT_EQ(sim->events[0].actor_id, 42u);
        EXPECT_EQ(sim->events[0].target_id, 7u);
        // Incendiary only: silent.
        sim->events.clear();
        EXPECT_FALSE(sim->damage_building_at_point(p, 50.0f, false, false, false, true, 42, 0));
        EXPECT_TRUE(sim->events.empty());
    }
    {   // The same flagless blow on a timber building raises nothing.
        auto sim = island_with(timber_building());
        int slot = -1;
        const Vec3 p = part_point(*sim, 0, slot);
        EXPECT_FALSE(sim->damage_building_at_point(p, 50.0f, false, false, false, false, 42, 0));
        EXPECT_TRUE(sim->events.empty());
    }
    {   // The hub's buildings stand while the damage switch is off.
        auto sim = island_with(timber_building());
        // The arena changes after the building is in place and before part_point, so the point is
        // worked out for the arena in which the blow is struck.
        sim->arena = ArenaId::GraveyardHub;
        sim->hub_building_damage = 0;
        int slot = -1;
        const Vec3 p = part_point(*sim, 0, slot);
        EXPECT_FALSE(sim->damage_building_at_point(p, 80.0f, true, false, false, false, 1, 0));
        sim->hub_building_damage = 1;
        // The same blow at the same point now lands, so the switch alone held the first one back.
        EXPECT_TRUE(sim->damage_building_at_point(p, 80.0f, true, false, false, false, 1, 0));
    }
}

TEST(StruckBuildings, ExplosiveOnAFallenPartTakesTheFirstStandingBase) {
    DestructibleBuildingNet b = timber_building();
    // Clears bits 30 and 31 for slot 15 and bits 0 and 1 for slot 0, leaving the other fourteen
    // parts at level 3.
    b.destructible_value = 0xFFFFFFFFu & ~(3u << 30) & ~3u;   // chimney 15 and base 0 down
    auto sim = island_with(b);
    int slot = -1;
    const Vec3 p = part_point(*sim, 15, slot);
    // The hit test still reports the chimney though it is down: it goes by the layout, not by the
    // levels. That is how a blow can meet a part with nothing left to lose.
    ASSERT_EQ(slot, 15);
    // The blast passes from the fallen chimney to the base parts, skips base 0 because it is down
    // too, and takes slot 1 from 3 to 0. Slot 2 stays whole, so a single base part pays for it.
    ASSERT_TRUE(sim->damage_building_at_point(p, 10.0f, false, false, true, false, 1, 0));
    EXPECT_EQ(level_of(*sim, 1), 0);
    EXPECT_EQ(level_of(*sim, 2), 3);
}

// Both limits must hold for the site to vanish: progress of at most 10 and integrity of at most
// 80. In the other two rows the blow still lands, but the building stays and no crime is recorded.
TEST(StruckBuildings, BarelyBegunConstructionIsKnockedDownWhole) {
    struct Case { const char* name; uint8_t progress; uint16_t integrity; bool removed; };
    for (const Case& c : std::initializer_list<Case>{
             {"progress 10, integrity 80", 10, 80, true},
             {"progress 11", 11, 80, false},
             {"integrity 81", 10, 81, false},
         }) {
        DestructibleBuildingNet b = timber_building();
        // Flag 0x08 marks a building still under construction; without it progress and integrity
        // would not matter here.
        b.flags = 0x08;
        b.destructible_byte = c.progress;
        b.destructible_word = c.integrity;
        auto sim = island_with(b);
        // The owner is 9 and the striker 77, so knocking the site down counts as a stranger's
        // crime.
        sim->personal_island.owner_id = 9;
        int slot = -1;
        const Vec3 p = part_point(*sim, 0, slot);
        EXPECT_TRUE(sim->damage_building_at_point(p, 20.0f, true, false, false, false, 1, 77)) << c.name;
        EXPECT_EQ(sim->building_nets.empty(), c.removed) << c.name;
        EXPECT_EQ(sim->island_crimes.size(), c.removed ? 1u : 0u) << c.name;
    }
}

// The three blows are alike, and one field changes between them: first the siege starts, then the
// striker's guild goes from 55 to 56. The second refusal is thus due to the guild alone, and the
// last blow shows that a siege lets an outsider through.
TEST(StruckBuildings, FortressDefendersCannotDamageTheirOwn) {
    DestructibleBuildingNet b = timber_building();
    auto sim = island_with(b);
    sim->arena = ArenaId::GuildFortress;
    sim->fortress.guild_id = 55;
    // The striker is recognised by player id, so the guild must be set on a combatant that is
    // really in the region.
    ArenaSim::CombatantSlot& s = place_player(*sim, 3, Vec3{});
    s.state.guild_id = 55;
    int slot = -1;
    const Vec3 p = part_point(*sim, 0, slot);
    EXPECT_FALSE(sim->damage_building_at_point(p, 80.0f, true, false, false, false, 1, s.state.player_id))
        << "no siege";
    sim->fortress.siege_active = 1;
    EXPECT_FALSE(sim->damage_building_at_point(p, 80.0f, true, false, false, false, 1, s.state.player_id));
    s.state.guild_id = 56;
    EXPECT_TRUE(sim->damage_building_at_point(p, 80.0f, true, false, false, false, 1, s.state.player_id));
}

// The record's material byte picks the rule: an underground building is never
// struck, a ruin still has parts to lose.
TEST(StruckBuildings, TheMaterialByteDecidesWhatIsStruck) {
    struct Case { const char* name; uint8_t material; uint8_t flags; bool struck; };
    for (const Case& c : std::initializer_list<Case>{
             {"timber", 0, 0, true}, {"cut stone", 1, 0, true}, {"underground", 2, 0, false},
             {"a timber ruin", 0, 0x10, true},
         }) {
        DestructibleBuildingNet b = timber_building();
        b.material = c.material;
        // Flag 0x10 makes the building a ruin.
        b.flags = c.flags;
        auto sim = island_with(b);
        int slot = -1;
        const Vec3 p = part_point(*sim, 0, slot);
        // 80 damage is past timber's top limit of 68 but under stone's 95, so timber loses three
        // levels and cut stone two. The test only asks whether anything was lost.
        EXPECT_EQ(sim->damage_building_at_point(p, 80.0f, true, false, false, false, 1, 0), c.struck) << c.name;
        EXPECT_EQ(sim->buildings[0].net.destructible_value != 0xFFFFFFFFu, c.struck) << c.name;
    }
}

// A blow on an island building reaches the island's own record.
TEST(StruckBuildings, AVisitorsBlowOnAnIslandBuildingReachesTheIslandRecord) {
    auto sim = make_region();
    sim->arena = ArenaId::PersonalIsland;
    // The island belongs to player 9, so the blow by player 77 below is a visitor's.
    sim->configure_personal_island(9, "Cay", 0, 0);
    IslandBuildingNet ib;
    ib.id = 7;
    ib.kind = 3;
    ib.construction_stage = 1;
    ib.destructible_value = 0xFFFFFFFFu;
    ib.destructible_byte = 255;
    ib.half_extents = Vec3{3.0f, 2.0f, 2.6f};
    ASSERT_TRUE(sim->add_island_building(ib));
    int slot = -1;
    const Vec3 p = part_point(*sim, 0, slot);
    ASSERT_TRUE(sim->damage_building_at_point(p, 80.0f, true, false, false, false, 1, 77));
    // The island keeps its own copy of the part levels beside the region's building, and a blow
    // must write both. Equality alone would also hold if neither had changed, hence the next
    // check.
    EXPECT_EQ(sim->personal_island.buildings[0].destructible_value, sim->buildings[0].net.destructible_value);
    EXPECT_NE(sim->personal_island.buildings[0].destructible_value, 0xFFFFFFFFu);
    ASSERT_EQ(sim->island_crimes.size(), 1u);
    EXPECT_EQ(sim->island_crimes[0].player_id, 77u);
}

// A blade lights a touch-hole when it carries fire: a fire element, a
// blazing skull, or a striker that is itself burning.
TEST(ShipTouchholes, ABurningStrikersBladeLightsTheHole) {
    struct Case {
        const char* name;
        uint8_t element;
        uint8_t skull;
        uint8_t burn;
        bool lit;
    };
    for (const Case& c : {Case{"cold blade", 0, 0, 0, false}, Case{"fire element", 2, 0, 0, true},
                          Case{"blazing skull", 0, 90, 0, true}, Case{"burning striker", 0, 0, 40, true}}) {
        auto sim = make_region();
        ArenaSim::ShipSlot ship;
        ship.net.ship_id = 900;
        ship.net.hull_class = 3;
        // Loads all six cannons, so a blow that lights nothing was refused for want of fire and
        // not for want of a charge.
        for (int k = 0; k < 6; ++k) shipf::ordnance(ship.net)[k] = 1;
        sim->ships.push_back(ship);
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, region_test::kQuietHubSpot);
        // Each row has at most one source of fire set, so each of the three is shown to be enough
        // alone.
        s.state.spell_element = c.element;
        s.state.blazing_skull_s = c.skull;
        s.burn = c.burn;
        // The point lies 1.5 m from cannon 1's hole, just within reach.
        EXPECT_EQ(sim->strike_ship_touchholes(0, Vec3{-2.18f, 0.42f, -1.5f}), c.lit) << c.name;
    }
}

// On an unturned ship the holes of cannons 0 and 1 are at x -2.18, z -4.2 and 0, and cannon 5 is
// at x 2.18, z 4.2. The reach lies between 1.5 m, which lights, and 1.56 m, which does not. The
// ship is passed in directly and is never added to the region.
TEST(ShipTouchholes, LightsTheFirstLoadedCannonInReach) {
    auto sim = make_region();
    ArenaSim::ShipSlot ship;
    ship.net.ship_id = 900;
    ship.net.hull_class = 3;
    for (int c = 0; c < 6; ++c) shipf::ordnance(ship.net)[c] = 1;
    // Cannons 0 and 1 lie 4.2 m apart; the midpoint lies 2.1 m from each: out of reach.
    EXPECT_FALSE(sim->try_ignite_ship_cannon_touchhole(ship, Vec3{-2.18f, 0.42f, -2.1f}, 5));
    // 1.5 m from cannon 1's hole and within reach of nothing else.
    ASSERT_TRUE(sim->try_ignite_ship_cannon_touchhole(ship, Vec3{-2.18f, 0.42f, -1.5f}, 5));
    // Lighting sets the fuse to 60; a fuse above 0 counts as burning and cannot be lit again.
    EXPECT_EQ(shipf::fuse(ship.net)[1], 60);
    ASSERT_EQ(sim->events.size(), 1u);
    EXPECT_EQ(sim->events[0].detail, 1);
    EXPECT_EQ(sim->events[0].target_id, 900u);
    EXPECT_EQ(sim->events[0].text, "Touchhole Ignited - Cannon Fuse Burning!");
    // A burning fuse is skipped.
    EXPECT_FALSE(sim->try_ignite_ship_cannon_touchhole(ship, Vec3{-2.18f, 0.42f, -1.5f}, 5));
    // 1.56 m: out of reach.
    EXPECT_FALSE(sim->try_ignite_ship_cannon_touchhole(ship, Vec3{2.18f, 0.42f, 1.56f}, 5));
    // The ship's turn carries the holes: a half turn brings cannon 5 to (-2.18, -4.2).
    ship.net.yaw = 3.14159265f;
    EXPECT_TRUE(sim->try_ignite_ship_cannon_touchhole(ship, Vec3{-2.18f, 0.42f, -4.2f}, 5));
    EXPECT_EQ(shipf::fuse(ship.net)[5], 60);
    // Sinking or another hull: nothing.
    shipf::fuse(ship.net)[0] = 0;
    // With the turn undone the point lies right on cannon 0's hole, loaded and with its fuse
    // cleared. Only the sinking flag, and then the hull class, can be why nothing lights.
    ship.net.yaw = 0.0f;
    ship.net.flags = 0x04;
    EXPECT_FALSE(sim->try_ignite_ship_cannon_touchhole(ship, Vec3{-2.18f, 0.42f, -4.2f}, 5));
    ship.net.flags = 0;
    ship.net.hull_class = 2;
    EXPECT_FALSE(sim->try_ignite_ship_cannon_touchhole(ship, Vec3{-2.18f, 0.42f, -4.2f}, 5));
}

// The first call comes before the region is an active personal island and must leave no breach.
// The second does the whole collapse: the iron is gone, the ground is changed, two foes appear, a
// roost of bats is roused and one breach record carries the ids the region was given.
TEST(StarterMine, BreachCollapsesTheMineOnce) {
    auto sim = make_region();
    sim->trigger_starter_mine_breach(10, 20);
    EXPECT_TRUE(sim->starter_mine_breaches.empty()) << "not an active island";
    sim->arena = ArenaId::PersonalIsland;
    sim->personal_island.active = 1;
    sim->landmass_id = "land";
    sim->island_id = "isle";
    sim->owner_warrior_id = "key";
    sim->breach_mob = 1;
    sim->cave_bat_roosts.clear();  // the hub's roosts, seeded when the region was made
    sim->island_nodes.clear();
    sim->island_nodes.push_back(ResourceNodeNet{1, 1, Vec3{}, 0.0f});
    sim->island_nodes.push_back(ResourceNodeNet{2, 7, Vec3{}, 0.0f});
    // The region may already hold terrain changes, so the test checks for one more rather than for
    // a fixed number.
    const size_t ops = sim->terraform.ops.size();
    sim->trigger_starter_mine_breach(10, 20);
    EXPECT_EQ(sim->personal_island.starter_mine_iron, 0);
    // The iron node, kind 1, is put out for 86400 s, a full day. The timber node, kind 7, stays
    // ready at 0.
    EXPECT_EQ(sim->island_nodes[0].remaining, 86400.0f);
    EXPECT_EQ(sim->island_nodes[1].remaining, 0.0f);
    EXPECT_EQ(sim->terraform.ops.size(), ops + 1);
    ASSERT_EQ(sim->starter_mine_breaches.size(), 1u);
    const auto& ev = sim->starter_mine_breaches[0];
    EXPECT_EQ(ev.player_id, 20u);
    EXPECT_EQ(ev.landmass_id, "land");
    EXPECT_EQ(ev.owner_warrior_key, "key");
    EXPECT_EQ(ev.position, (Vec3{-11.0f, 3.5f, -7.5f}));
    // The roosts were cleared, so the breach makes one of its own: nine bats, already roused.
    ASSERT_EQ(sim->cave_bat_roosts.size(), 1u);
    EXPECT_EQ(sim->cave_bat_roosts[0].count, 9);
    EXPECT_EQ(sim->cave_bat_roosts[0].state, 1);
    int foes = 0, sprung = 0, bats = 0;
    struct Foe { const char* name; LoadoutId loadout; Vec3 pos; };
    const Foe kFoes[2] = {{"Breach Shambler", 0, Vec3{-11.75f, 3.55f, -6.15f}},
                          {"Tunnel Marauder", 1, Vec3{-10.25f, 3.55f, -5.95f}}};
    for (const auto& s : sim->slots) {
        if (s.active != 1) continue;
        // Stops the test before a third active slot could read past the end of kFoes. No player
        // was placed, so the active slots are the foes, met in slot order.
        ASSERT_LT(foes, 2);
        const Foe& f = kFoes[foes++];
        EXPECT_STREQ(s.state.name, f.name);
        EXPECT_EQ(s.state.loadout, f.loadout);
        EXPECT_EQ(sf::mob_archetype(s.state), 0) << "Deadite Guardians";
        EXPECT_TRUE(sf::is_ai(s.state));
        EXPECT_EQ(s.disposition, 2);
        EXPECT_NEAR(s.state.pos.x, f.pos.x, 1e-4f);
        EXPECT_NEAR(s.state.pos.z, f.pos.z, 1e-4f);
    }
    for (const auto& e : sim->events) {
        sprung += e.kind == CombatEventKind::TrapSprung ? 1 : 0;
        bats += e.kind == CombatEventKind::WildlifeDisturbed ? 1 : 0;
    }
    EXPECT_EQ(foes, 2);
    EXPECT_EQ(sprung, 1);
    EXPECT_EQ(bats, 1);
    // The mine face depends on the arena: a guild fortress has its own, apart from the one on a
    // personal island.
    EXPECT_EQ(starter_mine_face(ArenaId::GuildFortress), (Vec3{11.5f, 4.2f, -11.0f}));
}

// The face is at z -7.5, so z 1.0 is 8.5 m off and z 0.4 is 7.9 m off. Only the nearer roost is
// roused, and since there is one in range the breach adds no new roost.
TEST(StarterMine, AnExistingRoostNearTheFaceIsScattered) {
    auto sim = make_region();
    sim->arena = ArenaId::PersonalIsland;
    sim->personal_island.active = 1;
    CaveBatRoostNet far, near;
    far.id = 1;
    far.pos = Vec3{-11.0f, 3.5f, 1.0f};   // 8.5 m
    near.id = 2;
    near.pos = Vec3{-11.0f, 3.5f, 0.4f};  // 7.9 m
    sim->cave_bat_roosts = {far, near};
    sim->trigger_starter_mine_breach(10, 20);
    ASSERT_EQ(sim->cave_bat_roosts.size(), 2u);
    EXPECT_EQ(sim->cave_bat_roosts[0].state, 0);
    EXPECT_EQ(sim->cave_bat_roosts[1].state, 1);
}

// The arguments are offender, owner, kind and place. Offender 0 and the owner himself leave no
// record. The throttle is kept per offender, so player 5 is recorded while player 4 is still held
// back.
TEST(IslandCrimes, OneRecordPerOffenderPerTwelveSeconds) {
    auto sim = make_region();
    sim->record_personal_island_crime(0, 9, 0, Vec3{});
    sim->record_personal_island_crime(9, 9, 0, Vec3{});
    EXPECT_TRUE(sim->island_crimes.empty());
    sim->record_personal_island_crime(4, 9, 0, Vec3{1.0f, 2.0f, 3.0f});
    sim->record_personal_island_crime(4, 9, 0, Vec3{});   // same 12 s: dropped
    sim->record_personal_island_crime(5, 9, 1, Vec3{});   // another offender: kept
    ASSERT_EQ(sim->island_crimes.size(), 2u);
    EXPECT_EQ(sim->island_crimes[0].position, (Vec3{1.0f, 2.0f, 3.0f}));
    sim->island_crime_timers[4] = 0.0f;                    // the island step ran the 12 s down
    sim->record_personal_island_crime(4, 9, 2, Vec3{});
    ASSERT_EQ(sim->island_crimes.size(), 3u);
    EXPECT_EQ(sim->island_crimes[2].kind, 2);
    // Accepting a record sets the offender's timer back to 12 s.
    EXPECT_EQ(sim->island_crime_timers[4], 12.0f);
}

// The island step runs the throttle down: one record per offender per 12 s of
// island time, whatever the crime.
TEST(IslandCrimes, TheIslandStepRunsTheThrottleDown) {
    struct Case { const char* name; ArenaId arena; uint8_t active; float later_s; size_t records; };
    for (const Case& c : std::initializer_list<Case>{
             {"arson 13 s later", ArenaId::PersonalIsland, 1, 13.0f, 2},
             {"a blow 11.9 s later", ArenaId::PersonalIsland, 1, 11.9f, 1},
             {"a fortress", ArenaId::GuildFortress, 1, 13.0f, 2},
             {"an island not in force", ArenaId::PersonalIsland, 0, 13.0f, 1},
             {"another arena", ArenaId::TempleCourtyard, 1, 13.0f, 1},
         }) {
        auto sim = make_region();
        sim->arena = c.arena;
        sim->personal_island.active = c.active;
        // Recording does not look at the arena or at whether the island is in force, so the first
        // crime counts in all five rows. Those settings decide only whether the step runs the
        // timer down.
        sim->record_personal_island_crime(4, 9, 0, Vec3{});
        // Adding 0.5 rounds to the nearest tick: 11.9 s is 714 ticks and 13 s is 780. The first
        // leaves about 0.1 s on the 12 s timer, the second passes it by a second.
        const int ticks = static_cast<int>(c.later_s * 60.0f + 0.5f);
        for (int i = 0; i < ticks; ++i) sim->step_personal_island(1.0f / 60.0f);
        // This crime has another kind than the first and is still dropped after 11.9 s, so the
        // throttle does not ask what the crime was.
        sim->record_personal_island_crime(4, 9, 2, Vec3{});
        ASSERT_EQ(sim->island_crimes.size(), c.records) << c.name;
        // Place 1 exists only when the second crime was kept.
        if (c.records == 2) { EXPECT_EQ(sim->island_crimes[1].kind, 2) << c.name; }
    }
}

}  // namespace
}  // namespace tw
