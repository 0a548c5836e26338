// Wind warp, its steering round islands, and the hex-parcel zones.
#include <gtest/gtest.h>

#include "server/sim/naval/naval_rules.h"
#include "server/sim/naval/naval_test_support.h"
#include "shared/protocol/session_messages.h"
#include "shared/quests/quest_package.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

using naval_test::kOpenSea;
using naval_test::ocean;
using region_test::place_player;

// The table pairs axial cells with zone numbers. Both cells expected in zone 4, (7, 4) and (2, 9),
// have q + r = 11, one past ring 10, while (10, 0) on the ring itself is still zone 2. The
// opposite cells (3, -3) and (-3, 3) share zone 1, so the sign of a coordinate must not matter.
TEST(HexParcels, ZonesAndCentres) {
    struct Case { int32_t q, r; uint8_t zone; };
    for (const Case& c : std::initializer_list<Case>{
             {0, 0, 0}, {1, 0, 0}, {0, 4, 1}, {0, 3, 2}, {1, 1, 3}, {7, 4, 4}, {3, -3, 1}, {-3, 3, 1}, {4, 2, 2},
             {4, 1, 3}, {10, 0, 2}, {2, 9, 4}}) {
        EXPECT_EQ(classify_hex_parcel_zone(c.q, c.r), c.zone) << c.q << "," << c.r;
    }
    // The expected values follow x = 1000 * (q + r / 2) and z = 1000 * r * sqrt(3) / 2: for (4, 1)
    // that is 4500 and 866.03.
    const Vec3 c = hex_parcel_centre(4, 1);
    EXPECT_NEAR(c.x, 4500.0f, 1e-3f);
    EXPECT_NEAR(c.z, 866.03f, 0.01f);
    // Without any check: a reserve cell beyond ring 10 is its own centre.
    const Vec3 reserve = hex_parcel_centre(20, 0);
    // Neighbouring floats near 20000 lie about 0.002 apart, so this tolerance accepts 20000
    // exactly and nothing else.
    EXPECT_NEAR(reserve.x, 20000.0f, 1e-3f);
    EXPECT_NEAR(reserve.z, 0.0f, 1e-3f);
    // Each coordinate fits in int32_t, but q + r / 2 is 3000000000, which does not. The sum has to
    // be formed in a wider type, or x would wrap instead of reaching 3.0e12.
    const Vec3 far = hex_parcel_centre(2000000000, 2000000000);
    EXPECT_TRUE(std::isfinite(far.x) && std::isfinite(far.z));
    // Floats of this size are 262144 apart, hence the wide tolerance.
    EXPECT_NEAR(far.x, 3.0e12f, 1.0e7f) << "far cells keep their place";
}

// An ocean region with one cutter and player 0 aboard at its helm. The sim is a member
// initialiser, so it exists before the constructor body uses it, and it owns both the ship and the
// slot that p points into.
struct Warp {
    std::unique_ptr<ArenaSim> sim = ocean();
    uint64_t ship = 0;
    ArenaSim::CombatantSlot* p = nullptr;
    Warp() {
        ship = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, ShipHullClass::ClassicCutter, "");
        p = &place_player(*sim, 0, kOpenSea);
        sim->board_ship(p->state.player_id, ship);
        // The position is set after boarding and before the helm is toggled, so that the toggle
        // finds the player standing at this spot.
        p->state.pos = Vec3{0.0f, 0.72f, 4.45f};
        sim->toggle_ship_helm(p->state.player_id);
    }
    // Looks the ship up by id on each call instead of keeping a pointer. The result is
    // dereferenced unchecked, so the ship must still be in the sim.
    ArenaSim::ShipSlot& s() { return *sim->find_ship(ship); }
};

TEST(WindWarp, EngagingAndItsRefusals) {
    Warp w;
    // Kind 9 takes (4, 1) as a parcel cell: x = 4500 is the value hex_parcel_centre gives for it.
    ASSERT_TRUE(w.sim->engage_wind_warp(w.p->state.player_id, 9, 4, 1));
    EXPECT_EQ(w.s().net.sail_state, shipf::kSailWindWarp);
    EXPECT_NEAR(w.s().warp_target.x, 4500.0f, 1e-3f);
    EXPECT_EQ(w.s().warp_target_kind, 9);
    // The ship is already in a warp here, so engaging again is allowed and replaces the course.
    ASSERT_TRUE(w.sim->engage_wind_warp(w.p->state.player_id, 8, 4, 2));
    EXPECT_EQ(w.s().warp_target, seachart_island_pos(4, 2)) << "(4, 2) is a lane: treated as a chart cell";
    EXPECT_FALSE(w.sim->engage_wind_warp(w.p->state.player_id, 0, 0, 0));
    // A parcel course (kind 8) to a deedable cell runs to the parcel's centre.
    bool found = false;
    // Both loop conditions test found, so the search ends at the first deedable cell and just one
    // course is tried. The check after the loops keeps the case from passing when no such cell
    // turns up.
    for (int32_t a = -6; a <= 6 && !found; ++a)
        for (int32_t b = -6; b <= 6 && !found; ++b) {
            if (classify_hex_parcel_zone(a, b) != kZoneDeedable) continue;
            found = true;
            ASSERT_TRUE(w.sim->engage_wind_warp(w.p->state.player_id, naval::kNavHexParcel, a, b));
            EXPECT_EQ(w.s().warp_target, hex_parcel_centre(a, b)) << a << ", " << b;
        }
    EXPECT_TRUE(found) << "a deedable cell near the centre";
    // Being at the helm is not required: a passenger who neither steers nor
    // owns it may call the wind (the chart pick of the input asks for the helm).
    ArenaSim::CombatantSlot& q = place_player(*w.sim, 1, kOpenSea);
    w.sim->board_ship(q.state.player_id, w.ship);
    EXPECT_TRUE(w.sim->engage_wind_warp(q.state.player_id, 5, 0, 0));
    EXPECT_EQ(w.s().warp_target, (Vec3{0.0f, 0.0f, 84.5f}));
    // One crate aboard: refused, the ship locked.
    Warp laden;
    laden.s().net.cargo_crates = 1;
    EXPECT_FALSE(laden.sim->engage_wind_warp(laden.p->state.player_id, 5, 0, 0));
    EXPECT_NE(laden.s().net.flags & shipf::kFlagHeavyLoad, 0);
}

// Sends one input with the given sea-chart destination.
void warp_chart_pick(Warp& w, ArenaSim::CombatantSlot& who, uint32_t seq, uint8_t chart) {
    ClientInputMsg m;
    m.seq = seq;
    // The chart field is reached through a pointer to member. Callers raise seq from 1 for each
    // player separately, so a passenger's inputs do not use up the helmsman's numbers.
    m.*kInputChartTarget = chart;
    w.sim->apply_player_input(who.state.player_id, m);
}

// Each row gets a new Warp, so no pin, beacon or held pick carries over. The chart number of the
// pick is also what the ship must store as its warp_target_kind. The field at is left zero where
// it is not compared: for the Wind island and for picks that must not engage.
TEST(WindWarp, APickOnTheChartAtTheHelmEngagesTowardIt) {
    const ChartedSeaIslands isles = charted_sea_islands(naval::kOceanSeed);
    // Chart number 2 belongs to index 1 of the charted islands.
    const Vec3 wind_dock = isles[1].dock;
    const QuestIslandSpec& quest = weavers_crag_quest_package().island;
    struct Case {
        const char* name;
        uint8_t chart;
        bool pin, beacon;
        bool engages;
        Vec3 at;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"Wind island, by its dock", 2, false, false, true, Vec3{}},
             {"home harbour", 5, false, false, true, Vec3{0.0f, 0.0f, 84.5f}},
             {"chart X at the pin", 6, true, false, true, seachart_island_pos(-7, 12)},
             {"chart X without a pin: the Weaver's Crag", 6, false, false, true,
              seachart_island_pos(quest.chart_q, quest.chart_r)},
             {"sky beacon raised", 7, false, true, true, seachart_island_pos(30, -20)},
             {"sky beacon not raised", 7, false, false, false, Vec3{}},
             {"no such destination", 9, false, false, false, Vec3{}},
         }) {
        Warp w;
        if (c.pin) w.sim->set_player_chart_pin(w.p->state.player_id, true, 1, -7, 12);
        if (c.beacon) w.sim->set_sky_beacon_visual(true, 0, 0, 30, -20, 60);
        // The first input carries no pick and sets the state to compare with. Only then does the
        // second input count as a change; a pick in the very first input would be taken as already
        // held.
        warp_chart_pick(w, *w.p, 1, 0);
        warp_chart_pick(w, *w.p, 2, c.chart);
        EXPECT_EQ(w.s().net.sail_state == shipf::kSailWindWarp, c.engages) << c.name;
        if (!c.engages) continue;
        EXPECT_EQ(w.s().warp_target_kind, c.chart) << c.name;
        if (c.chart == 2) {
            // The course may end up to 8 m from the dock itself; the extra 0.01 absorbs float
            // rounding.
            EXPECT_LT(length(w.s().warp_target - wind_dock), 8.01f) << c.name;
        } else {
            EXPECT_EQ(w.s().warp_target, c.at) << c.name;
        }
    }
}

// Engaging by chart depends on a change between two inputs of the same player, on that player
// being at the helm, and on the arena. The steps run on one ship, so each relies on the sail state
// left by the one before.
TEST(WindWarp, OnlyAFreshPickAtTheHelmEngages) {
    // A passenger's pick does nothing.
    Warp w;
    ArenaSim::CombatantSlot& q = place_player(*w.sim, 1, kOpenSea);
    w.sim->board_ship(q.state.player_id, w.ship);
    warp_chart_pick(w, q, 1, 0);
    warp_chart_pick(w, q, 2, 5);
    EXPECT_NE(w.s().net.sail_state, shipf::kSailWindWarp) << "a passenger";
    // A pick already held in the first input here is no new pick.
    warp_chart_pick(w, *w.p, 1, 5);
    EXPECT_NE(w.s().net.sail_state, shipf::kSailWindWarp) << "held on coming in";
    // A new pick is; once the warp has ended, holding it does not restart it.
    warp_chart_pick(w, *w.p, 2, 2);
    ASSERT_EQ(w.s().net.sail_state, shipf::kSailWindWarp);
    // The warp is ended directly, without an input, so the last pick seen from the helmsman is
    // still 2 when the next input repeats it.
    w.sim->disengage_ship_wind_warp(w.s(), shipf::kSailFurled, shipf::kLevelFurled, 16.0f);
    warp_chart_pick(w, *w.p, 3, 2);
    EXPECT_EQ(w.s().net.sail_state, shipf::kSailFurled) << "the held pick";
    warp_chart_pick(w, *w.p, 4, 5);
    EXPECT_EQ(w.s().net.sail_state, shipf::kSailWindWarp) << "another pick";
    // Away from the open ocean the chart steers nothing.
    Warp harbour;
    harbour.sim->arena = ArenaId::GraveyardHub;  // the ship kept, only the region's kind changed
    warp_chart_pick(harbour, *harbour.p, 1, 0);
    // The same change from 0 to 5 engages on the open ocean, so only the arena can be what stops
    // it here.
    warp_chart_pick(harbour, *harbour.p, 2, 5);
    EXPECT_NE(harbour.s().net.sail_state, shipf::kSailWindWarp) << "in the hub";
}

TEST(ChartPins, ACellIsKeptExactlyAndAPinIsUpdatedInPlace) {
    Warp w;
    const uint64_t me = w.p->state.player_id;
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold: passing through one would
    // give 16777216. The other coordinate is one above the int32_t minimum and would be rounded as
    // well.
    w.sim->set_player_chart_pin(me, true, 2, 16777217, -2147483647);
    WorldSnapshotMsg snap = w.sim->build_snapshot(me, 8);
    EXPECT_EQ(snap.chart_pin_active, 1);
    EXPECT_EQ(snap.chart_pin_kind, 2);
    EXPECT_EQ(snap.chart_pin_x, 16777217) << "a 32-bit cell as pinned";
    EXPECT_EQ(snap.chart_pin_z, -2147483647);
    w.sim->set_player_chart_pin(me, false, 3, 4, 5);
    EXPECT_EQ(w.sim->chart_pins.size(), 1u) << "the player's pin updated, not a second one";
    // A snapshot is a value built at the time of the call, so it has to be built again to show the
    // changed pin.
    snap = w.sim->build_snapshot(me, 8);
    EXPECT_EQ(snap.chart_pin_active, 0) << "an inactive pin is not shown";
}

TEST(WindWarp, ArrivalWithin20mFurlsWithSpeedCappedAt16) {
    Warp w;
    ASSERT_TRUE(w.sim->engage_wind_warp(w.p->state.player_id, 9, 2, -1));
    // The ship is put 15 m from the target on the +x side, inside the 20 m limit, and the velocity
    // along -x carries it towards the target.
    w.s().net.pos = w.s().warp_target + Vec3{15.0f, 0.0f, 0.0f};
    w.s().net.vel = Vec3{-100.0f, 0.0f, 0.0f};
    // Velocity is held both in the net state and in the physics body. Both are set, so the step
    // starts from 100 m/s whichever of them it reads.
    phys::body_set_linear_velocity(w.s().body, w.s().net.vel);
    w.sim->step_ocean_ships();
    EXPECT_EQ(w.s().net.sail_state, shipf::kSailFurled);
    EXPECT_EQ(w.s().warp_target_kind, 0);
    EXPECT_NEAR(length(w.s().net.vel), 16.0f, 1e-3f);
}

TEST(WindWarp, TheHelmsmansReverseOrAnchorEndsIt) {
    Warp w;
    ASSERT_TRUE(w.sim->engage_wind_warp(w.p->state.player_id, 9, 3, -2));
    // The input is written straight into the slot, and the ocean step is what acts on it. Reverse
    // leaves half sail, whereas the anchor below furls the sail and sets the anchored flag.
    w.p->last_input.move_forward = -1.0f;
    w.sim->step_ocean_ships();
    EXPECT_EQ(w.s().net.sail_state, shipf::kSailHalf);
    ASSERT_TRUE(w.sim->engage_wind_warp(w.p->state.player_id, 9, 3, -2));
    // The reverse is cleared first, or it could end the second warp before the anchor request is
    // tested.
    w.p->last_input.move_forward = 0.0f;
    w.p->anchor_request = 1;
    w.sim->step_ocean_ships();
    EXPECT_EQ(w.s().net.sail_state, shipf::kSailFurled);
    EXPECT_NE(w.s().net.flags & shipf::kFlagAnchored, 0);
}

TEST(WindWarp, TheHelmsmansJumpDropsOutUnderFullSailAt54) {
    Warp w;
    ASSERT_TRUE(w.sim->engage_wind_warp(w.p->state.player_id, 9, 3, -2));
    w.s().net.vel = Vec3{0.0f, 0.0f, -200.0f};
    phys::body_set_linear_velocity(w.s().body, w.s().net.vel);
    ClientInputMsg m;
    m.seq = 1;
    m.buttons = kButtonJump;
    w.sim->apply_player_input(w.p->state.player_id, m);
    EXPECT_EQ(w.s().net.sail_state, shipf::kSailFull);
    EXPECT_EQ(shipf::sail_level(w.s().net), shipf::kLevelFull);
    EXPECT_EQ(w.s().warp_target_kind, 0) << "the warp itself ends, not only the sail";
    EXPECT_NEAR(length(w.s().net.vel), 54.0f, 1e-3f);
    // The body needs the cap too: if only the net state were cut to 54, the body would go on at
    // 200.
    EXPECT_NEAR(length(phys::body_get_linear_velocity(w.s().body)), 54.0f, 1e-3f);
    // A held jump is no fresh press: a second warp is not left by it.
    ASSERT_TRUE(w.sim->engage_wind_warp(w.p->state.player_id, 9, 3, -2));
    m.seq = 2;
    w.sim->apply_player_input(w.p->state.player_id, m);
    EXPECT_EQ(w.s().net.sail_state, shipf::kSailWindWarp);
}

// The straight course along x = 0 passes 8 m from the point (-8, -18), far inside a circle of
// radius 176 around it. The steering point must therefore lie on that circle; adding 8 and 18
// measures its distance from the centre. With no island in the way, the target comes back
// unchanged, which is why the second check is exact.
TEST(WindWarp, SteersAroundTheHomeIsland) {
    ShipState s{};
    s.pos = Vec3{0.0f, 0.0f, -600.0f};
    const Vec3 target{0.0f, 0.0f, 600.0f};
    const Vec3 p = compute_wind_warp_steer_target(s, target, false, 0, 0);
    EXPECT_NEAR(length(Vec3{p.x + 8.0f, 0.0f, p.z + 18.0f}), 176.0f, 0.05f);
    ShipState clear{};
    clear.pos = Vec3{5000.0f, 0.0f, 5000.0f};
    EXPECT_EQ(compute_wind_warp_steer_target(clear, Vec3{5000.0f, 0.0f, 5500.0f}, false, 0, 0),
              (Vec3{5000.0f, 0.0f, 5500.0f}));
}

}  // namespace
}  // namespace tw
