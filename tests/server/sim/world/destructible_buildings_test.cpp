// The island's buildings as live records, and what part damage and removal
// do to the record, the island, doors and those standing on top.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "server/sim/fire/building_fires.h"
#include "server/sim/region_test_support.h"
#include "server/sim/world/building_damage.h"
#include "server/sim/world/building_hit_test.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/collision/building_layout.h"
#include "shared/collision/building_wings.h"
#include "shared/world/building_settlement.h"

namespace tw {
namespace {

using region_test::count_events;
using region_test::make_region;
using region_test::clear_test_building_fires;
using region_test::place_player;

constexpr uint64_t kOwner = 777;

// A finished building at the origin, unturned, with all sixteen parts at level 3. An id of 0 asks
// the island to number it. Since it stands at the origin, its own frame and the world's agree, and
// several tests below rely on that.
IslandBuildingNet smithy(uint16_t id = 0) {
    IslandBuildingNet b;
    b.id = id;
    b.kind = 12;
    b.construction_stage = 1;
    b.destructible_value = 0xFFFFFFFFu;
    b.destructible_byte = 255;
    b.position = Vec3{0.0f, 0.0f, 0.0f};
    b.half_extents = Vec3{2.8f, 2.0f, 2.4f};
    return b;
}

// A region starts as the hub with five buildings of its own. The arena is written directly,
// without set_arena, and configuring the island clears those buildings, so tests can count from an
// empty list.
std::unique_ptr<ArenaSim> island() {
    auto sim = make_region();
    sim->arena = ArenaId::PersonalIsland;
    sim->configure_personal_island(kOwner, "Cay", 0, 0);
    return sim;
}

TEST(IslandBuildings, EachBuildingStandsAsALiveRecordOfTheSameId) {
    struct Case {
        const char* name;
        uint8_t kind;
        uint8_t material;
        uint8_t stage;
        uint8_t live_material;
        uint8_t live_flags;
        uint8_t live_progress;
    };
    // The building's stage becomes flags: 0 sets 0x08 and starts progress at 40, 1 sets none, 2
    // sets 0x10. Kind 7 overrides the material asked for, so stone (1) comes out as 2,
    // underground.
    for (const Case& c : std::initializer_list<Case>{
             {"a finished timber smithy", 12, 0, 1, 0, 0x00, 255},
             {"a stone keep", 16, 1, 1, 1, 0x00, 255},
             {"a fresh foundation starts its rebuild at 40", 12, 0, 0, 0, 0x08, 40},
             {"a ruin", 12, 0, 2, 0, 0x10, 255},
             {"the bunker lies underground", 7, 1, 1, 2, 0x00, 255},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = island();
        IslandBuildingNet b = smithy(9);
        b.kind = c.kind;
        b.material = c.material;
        b.construction_stage = c.stage;
        // Neither 870 nor the yaw of 0.5 is a default of the helper, so finding them in the live
        // record shows that they were carried over.
        b.hit_points = 870;
        b.yaw = 0.5f;
        ASSERT_TRUE(sim->add_island_building(b));
        ASSERT_EQ(sim->buildings.size(), 1u);
        const DestructibleBuildingNet& r = sim->buildings[0].net;
        EXPECT_EQ(r.id, 9);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.material, c.live_material);
        EXPECT_EQ(r.flags, c.live_flags);
        EXPECT_EQ(r.destructible_byte, c.live_progress);
        EXPECT_EQ(r.destructible_word, 870) << "the island's integrity";
        EXPECT_EQ(r.destructible_value, 0xFFFFFFFFu);
        EXPECT_EQ(r.yaw, 0.5f);
        // The record's style must be the one the island's generator gives for the same kind,
        // material, stage, size, id and yaw; otherwise the layout solved from the record would
        // belong to another house.
        EXPECT_EQ(r.spec_kind,
                  procgen::make_personal_island_building_spec(c.kind, c.material == 1, c.stage == 0, b.position,
                                                              b.half_extents, 0, 0, 9, 0.5f)
                      .style);
        EXPECT_EQ(sim->personal_island.buildings.size(), 1u);
        // The bunker never burns; the others register as flammable structures.
        EXPECT_EQ(sim->fire.structures.size(), c.kind == 7 ? 0u : 1u);
    }
}

TEST(IslandBuildings, TheIslandHoldsAtMost48AndNoneWithoutAPlace) {
    auto sim = island();
    // Each smithy comes with id 0, so the ids run from 1 to 48. The 49th is refused whole: neither
    // the island nor the live list grows. Flammable structures have a limit of their own, which is
    // reached here as well.
    for (int i = 0; i < 48; ++i) ASSERT_TRUE(sim->add_island_building(smithy()));
    EXPECT_EQ(sim->personal_island.buildings.back().id, 48) << "an id of 0 becomes the count + 1";
    EXPECT_FALSE(sim->add_island_building(smithy()));
    EXPECT_EQ(sim->personal_island.buildings.size(), 48u);
    EXPECT_EQ(sim->buildings.size(), 48u);
    EXPECT_EQ(sim->fire.structures.size(), kMaxIslandFlammableStructures);

    auto fresh = island();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One value at a time is not finite: a position, a half extent, then the yaw. The refusal must
    // come before anything is stored, so both lists are still empty after the three tries.
    for (int field = 0; field < 3; ++field) {
        IslandBuildingNet b = smithy();
        if (field == 0) b.position.x = nan;
        if (field == 1) b.half_extents.z = std::numeric_limits<float>::infinity();
        if (field == 2) b.yaw = nan;
        EXPECT_FALSE(fresh->add_island_building(b)) << field;
    }
    EXPECT_TRUE(fresh->personal_island.buildings.empty());
    EXPECT_TRUE(fresh->building_nets.empty());
}

TEST(IslandBuildings, ConfiguringTheIslandStartsItAfresh) {
    auto sim = island();
    ASSERT_TRUE(sim->add_island_building(smithy()));
    // A crime timer left from the earlier owner must not carry over, so one is planted here to be
    // cleared.
    sim->island_crime_timers[5] = 4.0f;
    sim->configure_personal_island(778, "Twenty-Five Letter Island", 300, 2);
    EXPECT_EQ(sim->personal_island.active, 1);
    EXPECT_EQ(sim->personal_island.owner_id, 778u);
    // The name is cut to 19 characters and its terminator. The 25 letters given lose the final
    // word and keep the space before it.
    EXPECT_STREQ(sim->personal_island.name, "Twenty-Five Letter ");
    EXPECT_EQ(sim->personal_island.vault_gold, 300u);
    EXPECT_EQ(sim->personal_island.dock_skull_trophies, 2);
    // The starting iron is part of the configuration itself; no argument of the call gives it.
    EXPECT_EQ(sim->personal_island.starter_mine_iron, 25);
    EXPECT_TRUE(sim->personal_island.buildings.empty());
    EXPECT_TRUE(sim->building_nets.empty());
    EXPECT_TRUE(sim->fire.structures.empty());
    EXPECT_TRUE(sim->island_crime_timers.empty());
}

TEST(BuildingPartDamage, AHitThatFellsNothingRaisesOneImpactAndTellsTheIsland) {
    auto sim = island();
    ASSERT_TRUE(sim->add_island_building(smithy(4)));
    // The arguments are building, part, levels, the entity that strikes and the player to blame.
    // Entity 42 is named in the event, while player 0 means that no crime can be charged.
    ASSERT_TRUE(sim->damage_building_part_by_id(4, 0, 1, 42, 0));
    const DestructibleBuildingNet& r = sim->buildings[0].net;
    EXPECT_EQ(building_part_level_of(r.destructible_value, 0), 2);
    // One of 48 levels is gone: 100 + 900 x 47/48 = 981, which the island also shows as 98%.
    EXPECT_EQ(r.destructible_word, 981);
    EXPECT_EQ(r.flags, kBuildingFlagDamaged);
    ASSERT_EQ(sim->events.size(), 1u);
    EXPECT_EQ(static_cast<int>(sim->events[0].kind), 5);
    EXPECT_EQ(sim->events[0].actor_id, 42u);
    EXPECT_EQ(sim->events[0].target_id, 4u);
    EXPECT_EQ(sim->events[0].detail, 1);
    EXPECT_EQ(sim->events[0].value, 1.5f);
    const IslandBuildingNet& ib = sim->personal_island.buildings[0];
    EXPECT_EQ(ib.destructible_value, r.destructible_value);
    EXPECT_EQ(ib.hit_points, 981);
    EXPECT_EQ(ib.integrity_pct, 98);
    EXPECT_EQ(ib.status_flags, kBuildingFlagDamaged);
    EXPECT_EQ(ib.construction_stage, 1);
    // The blow reaches the fire's own record of the building too: its integrity drops below 1 and
    // it is marked scorched.
    EXPECT_LT(sim->fire.structures[0].integrity, 1.0f);
    EXPECT_EQ(sim->fire.structures[0].scorched, 1);
    EXPECT_TRUE(sim->island_crimes.empty()) << "no player named";
}

// The island building keeps its live record's damage state in its own
// order: the part levels, the burning parts, the build progress, the scorch
// and the integrity (its hit points).
TEST(BuildingPartDamage, TheIslandBuildingCopiesTheLiveRecordsDamageState) {
    auto sim = island();
    ASSERT_TRUE(sim->add_island_building(smithy(6)));
    // Written on the live record alone, so the island can only show 77 if the blow copies the
    // scorch across.
    sim->buildings[0].net.layout_fraction = 77;
    ASSERT_TRUE(sim->damage_building_part_by_id(6, 2, 1, 0, 0));
    const DestructibleBuildingNet& r = sim->buildings[0].net;
    const IslandBuildingNet& ib = sim->personal_island.buildings[0];
    EXPECT_EQ(ib.destructible_value, r.destructible_value);
    // The two records use the same field name for different things: destructible_word is the
    // burning parts on the island building and the integrity on the live one. Copying it straight
    // across would turn an integrity of 981 into a set of fires.
    EXPECT_EQ(ib.destructible_word, 0) << "no part burns";
    EXPECT_EQ(ib.destructible_byte, r.destructible_byte);
    EXPECT_EQ(ib.layout_fraction, r.layout_fraction);
    EXPECT_EQ(ib.material, r.material);
    EXPECT_EQ(ib.status_flags, r.flags);
    EXPECT_EQ(ib.hit_points, r.destructible_word) << "the island reads its integrity as its hit points";
    EXPECT_LT(r.destructible_word, 1000);
}

// The island building's burning parts are the live building's, part for
// part, while the fire spreads, when a burning part falls and when it is
// put out; its integrity stays in its hit points meanwhile.
TEST(BuildingPartDamage, TheIslandBuildingCarriesTheBurningPartsBesideItsIntegrity) {
    auto sim = island();
    ASSERT_TRUE(sim->add_island_building(smithy(6)));
    // The building is damaged first so that its integrity is no longer the full 1000 and a mix-up
    // between integrity and burning parts would show.
    ASSERT_TRUE(sim->damage_building_part_by_id(6, 0, 2, 0, 0));
    // This reference and the one to the live record are read throughout the test, so nothing may
    // be added to or removed from either list meanwhile.
    const IslandBuildingNet& ib = sim->personal_island.buildings[0];
    const auto burning = [&] { return sim->buildings[0].net.burning_parts; };
    const DestructibleBuildingNet& r = sim->buildings[0].net;
    const procgen::BuildingSpec plan = region_building_spec(*sim, r);
    // The fire is lit at the world centre of part 1, and the next check expects bit 1 alone. The
    // plan is built from the live record, as the region would build it.
    ASSERT_TRUE(sim->ignite_building_part_at(procgen::building_part_world_center(plan, 1, r.position, r.yaw), 0, 0, false));
    EXPECT_EQ(ib.destructible_word, 1u << 1);
    EXPECT_EQ(ib.hit_points, sim->buildings[0].net.destructible_word) << "the integrity, not the fire";
    // Spread for a while: the island follows every part that catches.
    for (int i = 0; i < 200; ++i) {
        // The fire step is called by itself here, so the tick is moved on by hand. The 200 steps
        // make up 3.3 s.
        ++sim->tick;
        sim->step_destructible_building_fires(1.0f / 60.0f);
    }
    ASSERT_NE(burning() & ~(1u << 1), 0) << "the fire spread";
    EXPECT_EQ(ib.destructible_word, burning());
    // A blow fells a burning part: it leaves the island's mask at once.
    const int down = std::countr_zero(burning());
    // Three levels fell a part from whatever level it has, so the test need not know which part
    // was chosen.
    ASSERT_TRUE(sim->damage_building_part_by_id(6, static_cast<uint8_t>(down), 3, 0, 0));
    EXPECT_EQ(ib.destructible_word & (1u << down), 0);
    EXPECT_EQ(ib.destructible_word, burning());
    EXPECT_EQ(ib.hit_points, sim->buildings[0].net.destructible_word);
    // Put out: nothing burns on the island either.
    sim->douse_building_fires_near(sim->buildings[0].net.position, 6.0f);
    EXPECT_EQ(burning(), 0);
    EXPECT_EQ(ib.destructible_word, 0);
}

// A building the island records as burning goes on burning when it is laid
// out: as it is added, and when the arena's buildings are seeded afresh.
TEST(IslandBuildings, ABuildingRecordedBurningGoesOnBurning) {
    auto sim = island();
    IslandBuildingNet hot = smithy(6);
    // Parts 2 and 10 burn in the island's record. The mask has to survive the trip to the live
    // record, where it goes into burning_parts and not into the field of the same name.
    hot.destructible_word = (1u << 2) | (1u << 10);
    hot.status_flags = kBuildingFlagOnFire;
    ASSERT_TRUE(sim->add_island_building(hot));
    EXPECT_EQ(sim->buildings[0].net.burning_parts, hot.destructible_word);
    EXPECT_EQ(sim->personal_island.buildings[0].destructible_word, hot.destructible_word);

    // The live fires are cleared first, so the burning parts seen after the seeding can only come
    // from what the island has recorded.
    clear_test_building_fires(*sim);
    sim->seed_destructible_buildings_for_arena();
    EXPECT_EQ(sim->buildings[0].net.burning_parts, hot.destructible_word);

    // A record that burns nowhere lights nothing.
    auto calm = island();
    ASSERT_TRUE(calm->add_island_building(smithy(7)));
    EXPECT_EQ(calm->buildings[0].net.burning_parts, 0u);
}

TEST(BuildingPartDamage, FallenPartsThrowDebrisAndTheSixthRuinsTheBuilding) {
    auto sim = island();
    ASSERT_TRUE(sim->add_island_building(smithy(4)));
    // Wall 0 is the only ground wall in the list that counts towards the collapse, so the upper
    // storey holds and each blow fells exactly one part. That lets the test count one event and
    // two pieces of debris a blow, and pin the ruin to the sixth part.
    const uint8_t parts[6] = {4, 12, 13, 14, 15, 0};
    for (int i = 0; i < 6; ++i) {
        sim->events.clear();
        const size_t props = sim->loose_props.size();
        ASSERT_TRUE(sim->damage_building_part_by_id(4, parts[i], 3, 42, 0));
        EXPECT_EQ(count_events(*sim, 54), 1) << "one event per fallen part";
        EXPECT_EQ(count_events(*sim, 5), 0) << "and no impact";
        EXPECT_EQ(sim->loose_props.size(), props + 2) << "two pieces of debris";
        const bool ruined = (sim->buildings[0].net.flags & kBuildingFlagRuined) != 0;
        EXPECT_EQ(ruined, i == 5) << i;
        // The ruin also moves the island building from stage 1, finished, to stage 2; five fallen
        // parts leave it at 1.
        EXPECT_EQ(sim->personal_island.buildings[0].construction_stage, i == 5 ? 2 : 1) << i;
    }
    EXPECT_FALSE(sim->damage_building_part_by_id(4, 0, 3, 42, 0)) << "a fallen part cannot fall again";
}

TEST(BuildingPartDamage, RefusedHitsChangeNothing) {
    struct Case { const char* name; uint16_t id; uint8_t part; uint8_t levels; uint8_t kind; };
    for (const Case& c : std::initializer_list<Case>{
             {"no such building", 5, 0, 1, 12},
             {"part 16", 4, 16, 1, 12},
             {"no levels", 4, 0, 0, 12},
             {"the bunker underground", 4, 0, 3, 7},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = island();
        IslandBuildingNet b = smithy(4);
        b.kind = c.kind;
        ASSERT_TRUE(sim->add_island_building(b));
        // Player 9 is not the owner, so a hit that counted would be a crime. The refusal must
        // therefore come before the event and the charge, not just before the damage. The bunker
        // is refused although its part and levels are valid.
        EXPECT_FALSE(sim->damage_building_part_by_id(c.id, c.part, c.levels, 42, 9));
        EXPECT_EQ(sim->buildings[0].net.destructible_value, 0xFFFFFFFFu);
        EXPECT_EQ(sim->buildings[0].net.flags, 0);
        EXPECT_TRUE(sim->events.empty());
        EXPECT_TRUE(sim->island_crimes.empty());
    }
}

TEST(BuildingPartDamage, AVisitorDamagingTheOwnersBuildingCommitsACrime) {
    struct Case { const char* name; uint64_t player; size_t crimes; };
    // A crime needs a named player who is not the owner. The hit itself succeeds in all three
    // cases.
    for (const Case& c : std::initializer_list<Case>{
             {"a visitor", 9, 1}, {"the owner", kOwner, 0}, {"no player", 0, 0}}) {
        SCOPED_TRACE(c.name);
        auto sim = island();
        ASSERT_TRUE(sim->add_island_building(smithy(4)));
        ASSERT_TRUE(sim->damage_building_part_by_id(4, 0, 1, 42, c.player));
        ASSERT_EQ(sim->island_crimes.size(), c.crimes);
        if (c.crimes == 1) {
            EXPECT_EQ(sim->island_crimes[0].player_id, 9u);
            EXPECT_EQ(sim->island_crimes[0].owner_id, kOwner);
            EXPECT_EQ(sim->island_crimes[0].kind, 0);
        }
    }
}

TEST(BuildingPartDamage, AFallenGroundWallTakesItsDoorsButNotTheGates) {
    auto sim = island();
    ASSERT_TRUE(sim->add_island_building(smithy(4)));
    const procgen::BuildingSpec plan = region_building_spec(*sim, sim->buildings[0].net);
    // The smithy stands at the origin unturned, so an empty position and a yaw of 0 give the
    // wall's true place in the world.
    const Vec3 wall = procgen::building_part_world_center(plan, 0, Vec3{}, 0.0f);
    HingedDoorRuntime near_door, gate, far_door;
    // The fallen wall takes doors hinged 2.3 m from its centre and leaves those at 2.4 m. The gate
    // is hinged at the very centre, so only its flag can save it.
    near_door.def.hinge = wall + Vec3{2.3f, 0.0f, 0.0f};
    gate.def.hinge = wall;
    gate.flags = kDoorFlagGate;
    far_door.def.hinge = wall + Vec3{2.4f, 0.0f, 0.0f};
    sim->hinged_doors = {near_door, gate, far_door};
    ASSERT_TRUE(sim->damage_building_part_by_id(4, 0, 3, 42, 0));
    ASSERT_EQ(sim->hinged_doors.size(), 2u);
    // The doors that remain keep their order: the gate moves up to first place and the far door
    // follows it.
    EXPECT_EQ(sim->hinged_doors[0].flags, kDoorFlagGate);
    EXPECT_EQ(sim->hinged_doors[1].def.hinge.x, far_door.def.hinge.x);
}

TEST(BuildingPartDamage, WhenTheUpperStoreyFallsThoseOnTopFallWithIt) {
    auto sim = island();
    ASSERT_TRUE(sim->add_island_building(smithy(4)));
    // The two players stand 0.05 m above and below the 1.45 m line, in the same spot otherwise, so
    // height alone decides who falls.
    ArenaSim::CombatantSlot& roof = place_player(*sim, 1, Vec3{0.0f, 1.5f, 0.0f});
    ArenaSim::CombatantSlot& floor = place_player(*sim, 2, Vec3{0.0f, 1.4f, 0.0f});
    ASSERT_TRUE(sim->damage_building_part_by_id(4, 0, 3, 0, 0));
    ASSERT_TRUE(sim->damage_building_part_by_id(4, 1, 3, 0, 0));
    EXPECT_EQ(roof.state.vel.y, 0.0f) << "two walls down: the storey holds";
    // The third of walls 0, 1 and 2 brings the upper storey down, and with it those who stand on
    // it.
    ASSERT_TRUE(sim->damage_building_part_by_id(4, 2, 3, 0, 0));
    EXPECT_EQ(roof.state.vel.y, -2.2f);
    EXPECT_EQ(roof.state.flags & 1u, 0u) << "no longer grounded";
    // The fall is measured from 0.6 m above where the player stood: 1.5 + 0.6 = 2.1.
    EXPECT_FLOAT_EQ(roof.fall_peak_y, 2.1f);
    EXPECT_EQ(floor.state.vel.y, 0.0f) << "below 1.45 m nobody falls";
}

TEST(BuildingPartDamage, OnlyThoseWithinTheBuildingFallWithItsStorey) {
    auto sim = island();
    ASSERT_TRUE(sim->add_island_building(smithy(4)));
    // The layout is solved before the blows, while the building is whole, as fallen parts could
    // lower its top. Its bounds are in the building's frame and serve as world heights because the
    // smithy stands at 0.
    const procgen::GeneratedBuildingLayout layout =
        procgen::solve_building_layout(region_building_spec(*sim, sim->buildings[0].net));
    ArenaSim::CombatantSlot& roof = place_player(*sim, 1, Vec3{0.0f, layout.bounds_max.y, 0.0f});
    // Six metres over the top is well past the height line but not on this building, so the line
    // alone must not decide. The player keeps both a speed of 0 and the grounded flag.
    ArenaSim::CombatantSlot& ledge = place_player(*sim, 2, Vec3{0.0f, layout.bounds_max.y + 6.0f, 0.0f});
    for (uint8_t wall : {0, 1, 2}) ASSERT_TRUE(sim->damage_building_part_by_id(4, wall, 3, 0, 0));
    EXPECT_EQ(roof.state.vel.y, -2.2f) << "on its top, it falls";
    EXPECT_EQ(ledge.state.vel.y, 0.0f) << "high over the building, it stands";
    EXPECT_NE(ledge.state.flags & 1u, 0u);
}

TEST(BuildingPartDamage, TheBreakerIsCreditedWithEveryFallButItsOwn) {
    auto sim = island();
    ASSERT_TRUE(sim->add_island_building(smithy(4)));
    ArenaSim::CombatantSlot& breaker = place_player(*sim, 3, Vec3{0.4f, 1.6f, 0.0f});
    ArenaSim::CombatantSlot& captive = place_player(*sim, 1, Vec3{0.0f, 1.5f, 0.0f});
    // The two cannot fight each other, as the assertion below confirms. Credit for the fall must
    // not depend on that rule, or the captive's fall would be nobody's doing.
    captive.reclaim_any = 1;  // a freed captive: nobody may fight it
    ASSERT_FALSE(sim->can_combatants_engage(breaker.state, captive.state));
    // An earlier blow from slot 7, two seconds old, is planted on the breaker. If its own fall
    // were credited to it, the slot would read 3 and the age 0.
    breaker.last_attacker_slot = 7;
    breaker.last_attacker_age_s = 2.0f;
    // The breaker's entity id goes in as the striker; that is how the fall finds its way back to
    // slot 3. No player is named, so no crime comes into it.
    for (uint8_t wall : {0, 1, 2}) ASSERT_TRUE(sim->damage_building_part_by_id(4, wall, 3, breaker.state.entity_id, 0));
    ASSERT_EQ(captive.state.vel.y, -2.2f) << "the upper storey fell";
    EXPECT_EQ(captive.last_attacker_slot, 3) << "the fall is the breaker's doing";
    EXPECT_EQ(captive.last_attacker_age_s, 0.0f);
    EXPECT_EQ(breaker.state.vel.y, -2.2f) << "the breaker stood on top and falls too";
    EXPECT_EQ(breaker.last_attacker_slot, 7) << "its own fall keeps the blow it took";
    EXPECT_EQ(breaker.last_attacker_age_s, 2.0f);
}

TEST(BuildingPartDamage, AFallenBurningPartGoesOut) {
    auto sim = island();
    ASSERT_TRUE(sim->add_island_building(smithy(3)));
    DestructibleBuildingNet& b = sim->buildings[0].net;
    // The fires are written straight into the live record. Two walls burn and fall in turn, one
    // short of the three that would bring down the upper storey and blur the count.
    b.burning_parts = (1u << 1) | (1u << 2);
    b.flags = static_cast<uint8_t>(b.flags | kBuildingFlagOnFire);
    // One of two burning walls falls: the other still burns.
    ASSERT_TRUE(sim->damage_building_part_by_id(3, 1, 3, 0, 0));
    EXPECT_EQ(b.burning_parts, 1u << 2);
    // The building's fire flag stands as long as any part burns, and a full repair is refused for
    // that time.
    EXPECT_NE(b.flags & kBuildingFlagOnFire, 0);
    EXPECT_FALSE(sim->repair_destructible_building(3));
    // The last burning wall falls: the building is out and may be mended.
    ASSERT_TRUE(sim->damage_building_part_by_id(3, 2, 3, 0, 0));
    EXPECT_EQ(b.burning_parts, 0u);
    EXPECT_EQ(b.flags & kBuildingFlagOnFire, 0);
    EXPECT_EQ(sim->personal_island.buildings[0].status_flags & kBuildingFlagOnFire, 0);
    // Two walls are down, but with the last fire gone the repair is accepted: damage does not stop
    // it.
    EXPECT_TRUE(sim->repair_destructible_building(3));

    // On fire by its flag alone (no part burns): any part that falls leaves
    // nothing burning, and the flag goes with it.
    auto flagged = island();
    IslandBuildingNet hot = smithy(3);
    // The flag comes with the island's record while its mask of burning parts is empty, so the
    // building counts as on fire with no part to show for it.
    hot.status_flags = kBuildingFlagOnFire;
    ASSERT_TRUE(flagged->add_island_building(hot));
    ASSERT_NE(flagged->buildings[0].net.flags & kBuildingFlagOnFire, 0);
    ASSERT_TRUE(flagged->damage_building_part_by_id(3, 0, 1, 0, 0));
    EXPECT_NE(flagged->buildings[0].net.flags & kBuildingFlagOnFire, 0) << "nothing fell";
    // The first blow took part 0 from 3 to 1 and the flag stayed. This one takes it from 1 to 0;
    // the fall looks at the burning parts, finds none and clears the flag.
    ASSERT_TRUE(flagged->damage_building_part_by_id(3, 0, 2, 0, 0));
    EXPECT_EQ(flagged->buildings[0].net.flags & kBuildingFlagOnFire, 0);
    EXPECT_EQ(flagged->personal_island.buildings[0].status_flags & kBuildingFlagOnFire, 0);
}

TEST(BuildingRemoval, ARemovedBuildingLeavesTheIslandWithItsTimbersFlying) {
    auto sim = island();
    ASSERT_TRUE(sim->add_island_building(smithy(4)));
    ASSERT_TRUE(sim->add_island_building(smithy(5)));
    // Both smithies stand in the same place, so the removal has to go by id. The building must
    // leave three lists together, the live ones, the island's and the flammable structures, or one
    // would keep a building the others have lost.
    ASSERT_TRUE(sim->remove_destructible_building_by_id(4, true, 42));
    EXPECT_EQ(sim->loose_props.size(), 4u);
    EXPECT_EQ(count_events(*sim, 54), 1);
    ASSERT_EQ(sim->buildings.size(), 1u);
    EXPECT_EQ(sim->buildings[0].net.id, 5);
    ASSERT_EQ(sim->personal_island.buildings.size(), 1u);
    EXPECT_EQ(sim->personal_island.buildings[0].id, 5);
    ASSERT_EQ(sim->fire.structures.size(), 1u);
    EXPECT_EQ(sim->fire.structures[0].id, 5);
    // The four timbers start 0.35 m up and 0.65 m out round the origin.
    const Vec3 out[4] = {{0.6106f, 0.0f, 0.2229f}, {-0.2229f, 0.0f, 0.6106f}, {-0.6106f, 0.0f, -0.2229f},
                         {0.2229f, 0.0f, -0.6106f}};
    for (size_t k = 0; k < 4; ++k) {
        const Vec3 at = sim->loose_props[k].net.pos;
        EXPECT_NEAR(at.x, out[k].x, 1e-4f) << k;
        EXPECT_NEAR(at.y, 0.35f, 1e-4f) << k;
        EXPECT_NEAR(at.z, out[k].z, 1e-4f) << k;
    }
    // Without debris nothing flies; an unknown id is refused.
    EXPECT_TRUE(sim->remove_destructible_building_by_id(5, false, 42));
    EXPECT_EQ(sim->loose_props.size(), 4u);
    EXPECT_FALSE(sim->remove_destructible_building_by_id(5, true, 42));
    EXPECT_TRUE(sim->personal_island.buildings.empty());
}


TEST(BuildingRepair, AFullRepairRefusesABurningBuildingAndMendsTheIsland) {
    auto sim = island();
    ASSERT_TRUE(sim->add_island_building(smithy(3)));
    ASSERT_TRUE(sim->damage_building_part_by_id(3, 1, 3, 0, 0));
    ASSERT_TRUE(sim->damage_building_part_by_id(3, 0, 3, 0, 0));
    DestructibleBuildingNet& b = sim->buildings[0].net;
    b.burning_parts = 1u << 2;
    b.flags = static_cast<uint8_t>(b.flags | kBuildingFlagOnFire);
    // Refused because wall 2 still burns; the next call is refused because there is no building
    // 99.
    EXPECT_FALSE(sim->repair_destructible_building(3));
    EXPECT_FALSE(sim->repair_destructible_building(99));
    b.burning_parts = 0;
    b.flags = static_cast<uint8_t>(b.flags & ~kBuildingFlagOnFire);
    // Some char is left on the record once the fire is out, so that the repair has something to
    // clear besides the fallen walls.
    b.layout_fraction = 120;
    ASSERT_TRUE(sim->repair_destructible_building(3));
    EXPECT_EQ(b.destructible_value, kBuildingAllPartsIntact);
    EXPECT_EQ(b.destructible_word, 1000);
    EXPECT_EQ(b.layout_fraction, 0);
    // Both flags go together with the damage they stand for; the island's share returns to 100 in
    // the same call.
    EXPECT_EQ(b.flags & (kBuildingFlagDamaged | kBuildingFlagRuined), 0);
    EXPECT_EQ(sim->personal_island.buildings[0].integrity_pct, 100);
}

// Only a part still burning stops a full repair. A building that shows fire
// by its flag alone, or whose flammable frame burns while none of its parts
// does, is mended whole, and the repair puts that fire out.
TEST(BuildingRepair, OnlyABurningPartStopsAFullRepair) {
    struct Case {
        const char* what;
        bool flag, frame;
    };
    for (const Case& c : {Case{"on fire by its flag alone", true, false}, Case{"its frame burning", false, true},
                          Case{"both", true, true}}) {
        SCOPED_TRACE(c.what);
        auto sim = island();
        ASSERT_TRUE(sim->add_island_building(smithy(3)));
        ASSERT_TRUE(sim->damage_building_part_by_id(3, 1, 3, 0, 0));
        DestructibleBuildingNet& b = sim->buildings[0].net;
        // No part burns in any of the three cases. That is what allows the repair, whatever the
        // flag or the frame shows.
        ASSERT_EQ(b.burning_parts, 0u);
        if (c.flag) b.flags = static_cast<uint8_t>(b.flags | kBuildingFlagOnFire);
        ASSERT_EQ(sim->fire.structures.size(), 1u);
        // The test reads this same structure after the repair, so the repair has to put it out in
        // place rather than drop it and register another.
        FlammableStructure& frame = sim->fire.structures[0];
        ASSERT_EQ(frame.id, 3);
        if (c.frame) {
            frame.burning = 1;
            frame.heat = 0.8f;
        }
        ASSERT_TRUE(sim->repair_destructible_building(3));
        EXPECT_EQ(b.destructible_value, kBuildingAllPartsIntact);
        EXPECT_EQ(b.flags & kBuildingFlagOnFire, 0);
        EXPECT_EQ(frame.burning, 0) << "the repair puts the frame out";
        EXPECT_EQ(frame.heat, 0.0f);
    }
}

// A building's fire goes with it: one demolished or left behind by the
// island's reconfiguration while it burnt sets nothing alight in the next
// building that takes its id.
TEST(IslandBuildings, AGoneBuildingsFireDoesNotPassToTheNextOfItsId) {
    for (const bool demolished : {true, false}) {
        SCOPED_TRACE(demolished ? "demolished" : "island configured afresh");
        auto sim = island();
        IslandBuildingNet hot = smithy(6);
        // Wall 2 burns in the record, so the live building is alight from the moment it is added;
        // the assertion below makes sure of it before the building goes.
        hot.destructible_word = 1u << 2;
        ASSERT_TRUE(sim->add_island_building(hot));
        ASSERT_NE(sim->buildings[0].net.burning_parts, 0u);
        if (demolished) ASSERT_TRUE(sim->remove_destructible_building_by_id(6, false, 0));
        else sim->configure_personal_island(kOwner, "Cay", 0, 0);
        ASSERT_TRUE(sim->add_island_building(smithy(6)));
        EXPECT_EQ(sim->buildings[0].net.burning_parts, 0u);
        // The snapshot is checked as well as the live record, since it is what clients see and a
        // leftover fire could show in one and not in the other.
        const WorldSnapshotMsg snap = sim->build_snapshot(0, kMaxSnapshotCombatants);
        ASSERT_EQ(snap.destructible_buildings.size(), 1u);
        EXPECT_EQ(snap.destructible_buildings[0].burning_parts, 0) << "the new building does not burn";
    }
}

TEST(BuildingRepair, AFullRepairReadsAndClearsTheFireBesideTheRecord) {
    auto sim = island();
    ASSERT_TRUE(sim->add_island_building(smithy(3)));
    ASSERT_TRUE(sim->damage_building_part_by_id(3, 0, 2, 0, 0));
    sim->buildings[0].net.burning_parts = 1u << 6;
    sim->buildings[0].net.layout_fraction = 90;   // the char of that fire
    // The live record was written directly, so the list of records that snapshots carry is brought
    // up to date by hand. After the repair below no such call is made, and the snapshot must still
    // read 0.
    sim->refresh_building_nets();
    EXPECT_FALSE(sim->repair_destructible_building(3)) << "a part still burns";
    EXPECT_EQ(sim->build_snapshot(0, kMaxSnapshotCombatants).destructible_buildings[0].fire_heat, 90)
        << "the heat sent is the record's scorch";
    sim->buildings[0].net.burning_parts = 0;
    ASSERT_TRUE(sim->repair_destructible_building(3));
    EXPECT_EQ(sim->buildings[0].net.layout_fraction, 0) << "the char goes with the repair";
    EXPECT_EQ(sim->personal_island.buildings[0].layout_fraction, 0);
    EXPECT_EQ(sim->build_snapshot(0, kMaxSnapshotCombatants).destructible_buildings[0].fire_heat, 0);
}

TEST(BuildingRepair, WhatMayBurn) {
    auto sim = island();
    // This record never joins the region: the question of what burns is answered from the record
    // and the plan handed in.
    DestructibleBuildingNet b;
    b.kind = 12;
    b.spec_kind = 3;
    b.half_extents = Vec3{2.8f, 2.0f, 2.4f};
    b.destructible_value = kBuildingAllPartsIntact;
    b.destructible_byte = 255;
    // The plan is built anew on each call, because the test changes the material and the levels
    // between calls and an old plan would answer for the building as it was.
    const auto flammable = [&](uint8_t part) {
        return sim->is_building_slot_flammable(b, region_building_spec(*sim, b), part);
    };
    b.material = 0;
    // In timber everything burns but part 15, the chimney. Part 16 does not exist and must be
    // answered with no, not read past the levels.
    for (uint8_t part = 0; part < 16; ++part) EXPECT_EQ(flammable(part), part != 15) << int(part);
    EXPECT_FALSE(flammable(16));
    b.destructible_value = building_with_part_level(kBuildingAllPartsIntact, 5, 0);
    EXPECT_FALSE(flammable(5)) << "a fallen part no longer burns";
    b.destructible_value = kBuildingAllPartsIntact;
    b.material = 1;
    const procgen::BuildingSpec stone = region_building_spec(*sim, b);
    EXPECT_TRUE(flammable(4)) << "a timber door on cut stone";
    EXPECT_FALSE(flammable(0));
    EXPECT_FALSE(flammable(9));
    const uint8_t roof = procgen::building_roof_material_code(stone);
    // On a stone building the roof is decided by its covering: a flat roof or none does not burn,
    // another one does. The expected answer is taken from the plan, as the covering depends on it.
    EXPECT_EQ(flammable(10), roof != procgen::kFlatRoofCode && roof != procgen::kNoRoofCode);
    b.material = kUndergroundMaterial;
    EXPECT_FALSE(flammable(0));
}

TEST(BuildingHitTest, PointsFindTheirParts) {
    procgen::BuildingSpec spec;
    spec.style = 3;
    spec.storeys = 2;
    spec.half_width = 3.0f;
    spec.half_depth = 2.6f;
    spec.door_height = 2.44f;
    const Vec3 origin{10.0f, 2.0f, -4.0f};
    // A storey counts as at least 3.15 m high here, so a plan with a lower one still has its upper
    // parts found from that height on.
    const float h = std::max(spec.storey_height, 3.15f);
    // A point that is not a number belongs to no part and gives -1, the answer for no hit.
    EXPECT_EQ(procgen::hit_test_building_part_slot(spec, Vec3{NAN, 0, 0}, origin, 0.0f), -1);
    struct Case {
        const char* name;
        Vec3 local;   // building frame, y from the origin
        int slot;
    };
    // The wall points lie 0.1 m outside the plan, as a blow from outside would: 2.7 against a half
    // depth of 2.6, and 3.1 against a half width of 3. Adding h to the height moves the same point
    // to the upper storey.
    const Case cases[] = {
        {"back wall", {0.5f, 1.0f, 2.7f}, 1},
        {"left wall", {-3.1f, 1.0f, 0.5f}, 2},
        {"right wall", {3.1f, 1.0f, 0.5f}, 3},
        {"upper left wall", {-3.1f, h + 1.0f, 0.5f}, 7},
        {"upper back wall", {0.5f, h + 1.0f, 2.7f}, 6},
        {"upper floor inside", {0.0f, h, 0.0f}, 9},
    };
    for (float yaw : {0.0f, 0.7f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const float s = std::sin(yaw), co = std::cos(yaw);
            // Turns the point with the building and moves it to the origin, the reverse of what
            // the hit test must do. The right wall at yaw 0.7 comes to (12.69, 3.0, -5.61) and
            // must still be slot 3.
            const Vec3 world{origin.x + co * c.local.x + s * c.local.z, origin.y + c.local.y,
                             origin.z - s * c.local.x + co * c.local.z};
            EXPECT_EQ(procgen::hit_test_building_part_slot(spec, world, origin, yaw), c.slot) << yaw;
        }
    }
    // A part's own centre is found as that part (the second roof half's centre
    // lies within the chimney's reach on this plan).
    for (uint8_t slot : {0, 1, 2, 3, 4, 9, 10, 15}) {
        const Vec3 c = procgen::building_part_world_center(spec, slot, origin, 0.3f);
        EXPECT_EQ(procgen::hit_test_building_part_slot(spec, c, origin, 0.3f), slot) << int(slot);
    }
    // Where a plan has no chimney, the blow at its place strikes the roof.
    const Vec3 stack = procgen::building_part_world_center(spec, 15, origin, 0.3f);
    spec.chimneys = 0;
    const int struck = procgen::hit_test_building_part_slot(spec, stack, origin, 0.3f);
    EXPECT_TRUE(struck == 10 || struck == 11) << struck;
}

// Bodies a building has now, and how many parts its layout solves into.
size_t db_body_count(const ArenaSim& sim, uint16_t id) {
    const ArenaSim::DestructibleBuildingSlot* slot = sim.building_slot_of(id);
    if (slot == nullptr) return 0;
    size_t n = 0;
    for (const phys::BodyId& b : slot->bodies) n += phys::body_is_valid(b) ? 1 : 0;
    return n;
}

// Solves the layout afresh from the record, so the count follows its present damage. Comparing it
// with the bodies shows whether the physics has kept up, at one body for each box.
size_t db_layout_parts(const ArenaSim& sim, const DestructibleBuildingNet& b) {
    return procgen::solve_building_layout(region_building_spec(sim, b)).boxes.size();
}

TEST(BuildingSeeding, TheHubStandsItsFiveTimberBuildingsWithTheirBodies) {
    auto sim = make_region();   // a region starts as the hub
    struct Row { uint8_t kind, style; Vec3 at, size; float yaw; };
    const Row rows[] = {
        {240, 0, {-10.0f, 0.8f, 58.0f}, {3.5f, 1.98f, 2.8f}, 0.0f},
        {241, 2, {-19.5f, 0.8f, 58.0f}, {3.0f, 2.13f, 2.6f}, 0.0f},
        {242, 3, {14.5f, 0.8f, 58.0f}, {3.2f, 1.95f, 2.6f}, 0.0f},
        {243, 1, {-54.0f, 0.8f, 49.5f}, {5.4f, 2.13f, 4.4f}, 0.0f},
        {244, 1, {-44.6f, 0.8f, 45.4f}, {2.1f, 1.92f, 1.85f}, -0.35f},
    };
    ASSERT_EQ(sim->buildings.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const DestructibleBuildingNet& b = sim->buildings[i].net;
        SCOPED_TRACE(static_cast<int>(rows[i].kind));
        // Ids follow the order of the list from 1, and later tests address these buildings by
        // them.
        EXPECT_EQ(b.id, i + 1);
        EXPECT_EQ(b.kind, rows[i].kind);
        EXPECT_EQ(b.spec_kind, rows[i].style);
        EXPECT_EQ(b.material, 0);
        EXPECT_EQ(b.flags, 0);
        EXPECT_EQ(b.position, rows[i].at);
        EXPECT_EQ(b.half_extents, rows[i].size);
        EXPECT_EQ(b.yaw, rows[i].yaw);
        EXPECT_EQ(b.destructible_value, kBuildingAllPartsIntact);
        EXPECT_EQ(b.destructible_word, 1000);
        EXPECT_EQ(b.destructible_byte, 255);
        // Checked first, since two counts of 0 would also be equal and the next line would prove
        // nothing.
        EXPECT_GT(db_layout_parts(*sim, b), 0u);
        EXPECT_EQ(db_body_count(*sim, b.id), db_layout_parts(*sim, b));
    }
    // Every viewer's snapshot carries the five records the client draws them from.
    const WorldSnapshotMsg snap = sim->build_snapshot(0, kMaxSnapshotCombatants);
    EXPECT_EQ(snap.destructible_buildings, sim->building_nets);
    // The hub's buildings take blows from the start.
    EXPECT_TRUE(sim->damage_building_part_by_id(1, 0, 1, 0, 0));
    // The hub has a switch of its own for damage. With it off the same blow that has just landed
    // is refused.
    sim->hub_building_damage = 0;
    EXPECT_FALSE(sim->damage_building_part_by_id(1, 0, 1, 0, 0));
    // Another arena takes them all away with their bodies.
    sim->set_arena(ArenaId::TempleCourtyard);
    EXPECT_TRUE(sim->building_nets.empty());
    EXPECT_TRUE(sim->buildings.empty());
}

TEST(BuildingSeeding, ABiomeIslandStandsItsSettlement) {
    auto sim = make_region();
    size_t seeded = 0;
    for (const uint64_t seed : {uint64_t{0}, uint64_t{0x5EED1234ull}}) {
        for (uint8_t biome = 1; biome < 5; ++biome) {
            ProcgenDesc desc{};
            desc.kind = 3;
            desc.palette = biome;
            desc.seed = seed;
            // The same region is used for all eight settlements, so each call also has to clear
            // away the one before it; the sizes and ids below would not match otherwise.
            sim->set_arena_procgen(ArenaId::BiomeIsland, desc);
            // A seed of 0 asks for one made from the biome: biome 1 gives 977 + 0x7E860001 =
            // 0x7E8603D2. The test has to work out the same seed to get the same settlement.
            const uint64_t used = seed != 0 ? seed : biome * 977ull + 0x7E860001ull;
            const auto specs = generate_biome_island_buildings(used, static_cast<IslandBiome>(biome), 0.0f);
            SCOPED_TRACE(::testing::Message() << "biome " << int(biome) << " seed " << seed);
            // At most 16 buildings are stood, however many the generator gives. They are its first
            // ones in order, so specs[i] matches building i.
            ASSERT_EQ(sim->buildings.size(), std::min<size_t>(specs.size(), 16));
            for (size_t i = 0; i < sim->buildings.size(); ++i) {
                const DestructibleBuildingNet& b = sim->buildings[i].net;
                const procgen::BuildingSpec& sp = specs[i];
                EXPECT_EQ(b.id, i + 1);
                EXPECT_EQ(b.kind, 224 + i);
                EXPECT_EQ(b.spec_kind, sp.style);
                EXPECT_EQ(b.material, sp.wall_style == 2 ? 1 : 0);
                // The generator's condition becomes flags as on the personal island: 2 is a ruin,
                // 0 is still being built, anything else sets neither.
                EXPECT_EQ(b.flags, (sp.condition == 2 ? 0x10 : 0) | (sp.condition == 0 ? 0x08 : 0));
                EXPECT_EQ(b.position, sp.origin);
                EXPECT_EQ(b.yaw, sp.yaw);
                // The half height is 0.6 of a storey, but at least 1.5 m: a storey of 3.15 gives
                // 1.89, while one of 2.0 would give 1.2 and is raised.
                EXPECT_EQ(b.half_extents, (Vec3{sp.half_width, std::max(0.6f * sp.storey_height, 1.5f), sp.half_depth}));
                EXPECT_EQ(b.destructible_value, sp.damage.part_levels);
                EXPECT_EQ(db_body_count(*sim, b.id), db_layout_parts(*sim, b));
            }
            seeded += sim->buildings.size();
        }
    }
    // Without this the test would pass even if no settlement had a single building, as the inner
    // loop would never run.
    EXPECT_GT(seeded, 0u);
}

TEST(BuildingBodies, OnlyAChangedLayoutRebuildsAndScorchMovesOnlyTheRevision) {
    auto sim = make_region();
    // Returns a copy of the body ids, so the lists taken now can be compared with those after a
    // change.
    const auto bodies_of = [&](uint16_t id) { return sim->building_slot_of(id)->bodies; };
    const auto tavern = bodies_of(1), smithy = bodies_of(2);
    uint32_t rev = sim->destructible_building_revision;
    // A fallen wall: the struck building's bodies are made again, no other's.
    ASSERT_TRUE(sim->damage_building_part_by_id(1, 0, 3, 0, 0));
    // New ids mean new bodies. The neighbour's ids must stay the same: rebuilding it too would be
    // waste and would break anything that refers to its bodies.
    EXPECT_NE(bodies_of(1), tavern);
    EXPECT_EQ(db_body_count(*sim, 1), db_layout_parts(*sim, sim->buildings[0].net));
    EXPECT_EQ(bodies_of(2), smithy);
    EXPECT_EQ(sim->destructible_building_revision, rev + 1);
    // Charring in steps below 8 changes nothing; a step of 8 moves the revision only.
    rev = sim->destructible_building_revision;
    // Char is compared in steps of 8, so 7 still falls in the same step as 0 and 8 is the first
    // value of the next. Clients are told of it through the revision, while the bodies stay, since
    // char does not alter the layout.
    sim->buildings[1].net.layout_fraction = 7;
    sim->sync_dirty_destructible_buildings(true);
    EXPECT_EQ(sim->destructible_building_revision, rev);
    sim->buildings[1].net.layout_fraction = 8;
    sim->sync_dirty_destructible_buildings(true);
    EXPECT_EQ(sim->destructible_building_revision, rev + 1);
    EXPECT_EQ(bodies_of(2), smithy);
    // Gone underground: no bodies at the next sync.
    sim->buildings[2].net.material = kUndergroundMaterial;
    sim->sync_dirty_destructible_buildings(true);
    EXPECT_EQ(db_body_count(*sim, 3), 0u);
    // A removed building takes its bodies; the last one leaves an empty list, one revision on.
    for (uint16_t id = 1; id <= 4; ++id) ASSERT_TRUE(sim->remove_destructible_building_by_id(id, false, 0));
    // The revision is read again after four removals, so the last one is measured alone. Emptying
    // the list must move it too, or a viewer could not tell that the last building has gone.
    rev = sim->destructible_building_revision;
    ASSERT_TRUE(sim->remove_destructible_building_by_id(5, false, 0));
    EXPECT_TRUE(sim->building_nets.empty());
    EXPECT_TRUE(sim->buildings.empty());
    EXPECT_EQ(sim->destructible_building_revision, rev + 1);
}

// Called for what a ray meets; it sets the bool passed as context. Where the hit was and what was
// struck do not matter to the count below.
float db_any_hit(phys::ShapeId, Vec3, Vec3, float, void* context) {
    *static_cast<bool*>(context) = true;
    return 0.0f;
}

TEST(BuildingBodies, AStandingWallStopsARayAndItsFallLetsItThrough) {
    auto sim = make_region();
    // A copy, so the rays keep their place when the blow changes the live record.
    const DestructibleBuildingNet tavern = sim->buildings[0].net;
    const procgen::BuildingSpec spec = region_building_spec(*sim, tavern);
    const Vec3 wall = procgen::building_part_world_center(spec, 0, tavern.position, tavern.yaw);
    // Rays along z at chest height across the wall's width, ending at its middle.
    auto rays_stopped = [&] {
        int n = 0;
        // Thirteen rays, 0.45 m apart, cover 2.7 m to either side of the wall's middle. Each
        // starts 3 m in front and is 3 m long, so it ends at the wall and does not reach the far
        // side of the house.
        for (int k = -6; k <= 6; ++k) {
            bool hit = false;
            const Vec3 from{wall.x + 0.45f * static_cast<float>(k), tavern.position.y + 1.2f, wall.z - 3.0f};
            phys::world_cast_ray(sim->world, from, Vec3{0.0f, 0.0f, 3.0f}, phys::QueryFilter{}, db_any_hit, &hit);
            n += hit ? 1 : 0;
        }
        return n;
    };
    const int standing = rays_stopped();
    EXPECT_GT(standing, 0);
    ASSERT_TRUE(sim->damage_building_part_by_id(tavern.id, 0, 3, 0, 0));
    // Fewer rays need to stop, not none, because neighbouring parts may still stand in the way of
    // some.
    EXPECT_LT(rays_stopped(), standing);
}

}  // namespace
}  // namespace tw
