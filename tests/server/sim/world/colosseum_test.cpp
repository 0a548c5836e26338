/*
 * Drives the hub's arena through its flood, its brig match, its spinning quintains and its bell,
 * then checks the ring law and the forfeit of a fallen player. One flood timer governs the horn,
 * doors and water: it runs up to 18 s while the sluice is closed and back down while it is open,
 * and the bytes sent to clients are worked out from it in the flood step. The brigs' fade holds
 * the doors on the way down, and the match reads the brigs and crews for its outcome. Each test
 * builds its own region, sets state directly and calls a single step or the hub's combined one, so
 * a step must run before derived values are read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "server/sim/region_test_support.h"
#include "server/sim/world/colosseum.h"
#include "shared/protocol/ship_fields.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// One tick at 60 Hz. The tick counts expected below are seconds times 60, with a tick of slack
// where the timer is a sum of rounded steps.
constexpr float kColTestDt = 1.0f / 60.0f;

// Finds the brig by the id the colosseum holds, afresh on each call, so a changed id is followed.
// The result can be null, which is why the first test asserts both before others rely on them.
ArenaSim::ShipSlot* brig(ArenaSim& sim, bool red) {
    return sim.find_ship(red ? sim.colosseum.red_brig_id : sim.colosseum.blue_brig_id);
}

TEST(Colosseum, HubHoldsBothBrigs) {
    auto sim = make_region();
    ASSERT_EQ(sim->arena, ArenaId::GraveyardHub);
    ASSERT_NE(brig(*sim, true), nullptr);
    ASSERT_NE(brig(*sim, false), nullptr);
}

// The flood sequence at fixed timer values (a step of 0 s leaves the timer
// where it is): horn for 2 s, doors over the next 6 s, flood over 10 s.
TEST(Colosseum, FloodSequenceBytesFollowTheTimer) {
    struct Row {
        float t;
        uint8_t horn, doors, water;
    };
    // Each byte is 255 times its share, rounded. At 1.9 s the horn has 0.1 of 2 s left: 12.75, so
    // 13. At 5 s the doors are (5 - 2) / 6 = half shut: 127.5, so 128. At 16 s the water is (16 -
    // 8) / 10 = 0.8 full: 204. The row at 25 s lies past the end and must read as 18 s does.
    const Row rows[] = {
        {0.0f, 255, 0, 0},   {1.0f, 128, 0, 0},    {1.9f, 13, 0, 0},      {2.0f, 0, 0, 0},
        {5.0f, 0, 128, 0},   {7.9f, 0, 251, 0},   {8.0f, 0, 255, 0},     {13.0f, 0, 255, 128},
        {16.0f, 0, 255, 204}, {18.0f, 0, 255, 255}, {25.0f, 0, 255, 255},
    };
    for (const Row& r : rows) {
        auto sim = make_region();
        // The direction comes from the sluice: closed means filling. With it open the same timer
        // would belong to a draining arena, which has no horn to sound.
        sim->colosseum.sluice_closed = 1;
        sim->colosseum.flood_timer_s = r.t;
        sim->step_colosseum_flood(0.0f);
        EXPECT_EQ(sim->colosseum.horn_byte, r.horn) << r.t;
        EXPECT_EQ(sim->colosseum.hypogeum_door, r.doors) << r.t;
        EXPECT_EQ(sim->colosseum.flood_level, r.water) << r.t;
        EXPECT_LE(sim->colosseum.flood_timer_s, 18.0f);
    }
}

// The colosseum and the lift reach the client through the wire's structure values.
TEST(Colosseum, TheSnapshotCarriesItsBytesThroughTheWire) {
    auto sim = make_region();
    ColosseumState& c = sim->colosseum;
    c.sluice_closed = 1;
    c.flood_timer_s = 13.0f;
    // A step of 0 s turns the timer into the water, door and horn bytes without moving it; the
    // snapshot needs them worked out first. At 13 s that is water 128, doors 255, horn 0.
    sim->step_colosseum_flood(0.0f);
    c.wave_mode = 2;
    c.match_state = kMatchRunning;
    c.red_wins = 3;
    c.blue_wins = 250;
    c.match_time_s = 42.5f;
    c.lift_level = 77;
    WorldSnapshotMsg got;
    const std::vector<uint8_t> bytes = serialize_snapshot(sim->build_snapshot(0, 8));
    ASSERT_TRUE(deserialize_snapshot(bytes.data(), bytes.size(), got));
    const ColosseumSnapshotView v = unpack_colosseum_view(got.structure_values);
    EXPECT_EQ(v, (ColosseumSnapshotView{128, 1, 255, 0, 2, kMatchRunning, 3, 250, 42.5f, 77}));
}

TEST(Colosseum, ClosingOnADryArenaFloodsInEighteenSeconds) {
    auto sim = make_region();
    ColosseumState& c = sim->colosseum;
    c.sluice_closed = 1;
    // -1 stands for not reached, so a flood that never completes fails the tick checks below. The
    // 1100 ticks are 18.3 s, just past the full 18 s.
    int doors_shut_tick = -1;
    int full_tick = -1;
    for (int t = 1; t <= 1100; ++t) {
        sim->step_hub_colosseum_and_forest_trap(kColTestDt);
        if (doors_shut_tick < 0 && c.hypogeum_door == 255) doors_shut_tick = t;
        if (full_tick < 0 && c.flood_level == 255) full_tick = t;
    }
    // The doors shut after 2 s of horn and 6 s of closing, 8 x 60 = 480 ticks; 10 s of flooding
    // more make 1080.
    EXPECT_NEAR(doors_shut_tick, 480, 1);
    EXPECT_NEAR(full_tick, 1080, 1);
    EXPECT_EQ(c.horn_byte, 0);
    EXPECT_EQ(c.flood_timer_s, 18.0f);
    // Above a quarter of water the brigs fade in.
    EXPECT_EQ(shipf::sink_fade(brig(*sim, true)->net), 0);
    EXPECT_EQ(shipf::sink_fade(brig(*sim, false)->net), 0);
}

TEST(Colosseum, DrainingWaitsForTheBrigsThenOpensTheDoors) {
    auto sim = make_region();
    ColosseumState& c = sim->colosseum;
    c.sluice_closed = 0;
    c.flood_timer_s = 18.0f;
    // Both brigs start fully visible (0 is shown, 255 is faded out), so the drain has to wait for
    // them rather than find them already gone.
    shipf::sink_fade(brig(*sim, true)->net) = 0;
    shipf::sink_fade(brig(*sim, false)->net) = 0;
    // Ten seconds of draining take the timer from 18 to 8, the point where the water is out and
    // the doors have yet to move.
    for (int t = 0; t < 600; ++t) sim->step_hub_colosseum_and_forest_trap(kColTestDt);
    EXPECT_NEAR(c.flood_timer_s, 8.0f, 1e-3f);
    EXPECT_EQ(c.flood_level, 0);
    // Hold one brig visible: the doors stay shut.
    for (int t = 0; t < 60; ++t) {
        // The fade is set again before each step, so the step reads 219 whatever else may change
        // it. One brig at 219 is enough to hold the timer at exactly 8; at 220 and above it counts
        // as gone.
        shipf::sink_fade(brig(*sim, false)->net) = 219;
        sim->step_colosseum_flood(kColTestDt);
    }
    EXPECT_EQ(c.flood_timer_s, 8.0f);
    EXPECT_EQ(c.hypogeum_door, 255);
    // Both faded out: the doors open over 6 s and the timer rests at 0.
    shipf::sink_fade(brig(*sim, false)->net) = 220;
    shipf::sink_fade(brig(*sim, true)->net) = 255;
    for (int t = 0; t < 180; ++t) sim->step_colosseum_flood(kColTestDt);
    // Three seconds on, the timer is at 5 and the doors are (5 - 2) / 6 = half shut.
    EXPECT_NEAR(c.floor_doors, 0.5f, 0.01f);
    for (int t = 0; t < 180; ++t) sim->step_colosseum_flood(kColTestDt);
    // Six seconds from 8 would leave 2, the end of the horn's span. The timer must rest at 0
    // instead: the horn's two seconds are not run backwards, and the next flood starts from its
    // beginning.
    EXPECT_EQ(c.flood_timer_s, 0.0f);
    EXPECT_EQ(c.hypogeum_door, 0);
}

TEST(Colosseum, ClosingDoorsPushWalkersToTheWalkway) {
    auto sim = make_region();
    sim->colosseum.sluice_closed = 1;
    // At 3 s the doors are (3 - 2) / 6, a sixth of the way shut, so they are moving and must clear
    // whoever stands on them.
    sim->colosseum.flood_timer_s = 3.0f;
    ArenaSim::CombatantSlot& north = place_player(*sim, 0, Vec3{60.0f, 6.4f, 15.0f});
    ArenaSim::CombatantSlot& south = place_player(*sim, 1, Vec3{60.0f, 6.4f, 33.0f});
    ArenaSim::CombatantSlot& near = place_player(*sim, 2, Vec3{60.0f, 6.4f, 20.85f});
    ArenaSim::CombatantSlot& low = place_player(*sim, 3, Vec3{60.0f, 2.0f, 15.0f});
    ArenaSim::CombatantSlot& walkway = place_player(*sim, 4, Vec3{60.0f, 6.4f, 24.0f});
    sim->clear_colosseum_floor_doors(kColTestDt);
    // Walkers on either side are moved towards the walkway at z = 24 by 0.075 m a tick, 4.5 m/s.
    // The height matters as well: the player at y = 2 is under the doors and stays, as does the
    // one already on the walkway.
    EXPECT_NEAR(north.state.pos.z, 15.075f, 1e-5f);
    EXPECT_NEAR(south.state.pos.z, 32.925f, 1e-5f);
    EXPECT_NEAR(near.state.pos.z, 20.925f, 1e-5f);
    EXPECT_EQ(low.state.pos.z, 15.0f);
    EXPECT_EQ(walkway.state.pos.z, 24.0f);
    // Once the doors are nearly shut nobody is moved.
    sim->colosseum.flood_timer_s = 7.5f;
    sim->clear_colosseum_floor_doors(kColTestDt);
    EXPECT_NEAR(north.state.pos.z, 15.075f, 1e-5f);
}

TEST(Colosseum, LeavingTheGroundsDropsTheCrewExceptAboardABrig) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& sailor = place_player(*sim, 0, Vec3{});
    // A sailor's position is in the deck's frame, so the test puts both it and the brig outside
    // the grounds: the crew is kept because of the ship boarded, not by a lucky position.
    sailor.state.parent_ship_id = sim->colosseum.red_brig_id;
    sf::colosseum_crew(sailor.state) = kCrewRed;
    // A deck frame far outside the ellipse.
    brig(*sim, true)->net.pos = Vec3{200.0f, 0.0f, 200.0f};
    ArenaSim::CombatantSlot& swimmer = place_player(*sim, 1, Vec3{120.0f, 0.0f, 24.0f});
    sf::colosseum_crew(swimmer.state) = kCrewBlue;
    ArenaSim::CombatantSlot& inside = place_player(*sim, 2, Vec3{68.0f, 6.4f, 24.0f});
    sf::colosseum_crew(inside.state) = kCrewBlue;
    sim->release_colosseum_leavers();
    EXPECT_EQ(sf::colosseum_crew(sailor.state), kCrewRed);
    EXPECT_EQ(sf::colosseum_crew(swimmer.state), kCrewNone);
    EXPECT_EQ(sf::colosseum_crew(inside.state), kCrewBlue);
}

// The match outcome, first rule that applies wins.
TEST(Colosseum, MatchOutcomeTable) {
    struct Row {
        bool red_sinks, blue_sinks, red_wiped, blue_wiped;
        uint8_t state;
    };
    // Red's win is tested first: blue's brig out or blue's crew gone gives it to red, whatever has
    // happened to red. Blue wins when red alone is out or wiped, so each double loss in the table
    // goes to red.
    const Row rows[] = {
        {false, false, false, false, kMatchRunning},
        {true, false, false, true, kMatchRedWon},    // red sinking, blue crew gone: red
        {true, true, false, false, kMatchRedWon},    // both brigs out: red
        {true, false, false, false, kMatchBlueWon},
        {false, true, true, false, kMatchRedWon},
        {false, false, false, true, kMatchRedWon},
        {false, false, true, false, kMatchBlueWon},
        {false, false, true, true, kMatchRedWon},
    };
    for (const Row& r : rows) {
        auto sim = make_region();
        sim->colosseum.match_state = kMatchRunning;
        // The two brigs are put out in different ways, red by its flag and blue by a hull at 0, so
        // that both ways are seen to count.
        if (r.red_sinks) brig(*sim, true)->net.flags |= 0x04;
        if (r.blue_sinks) brig(*sim, false)->net.hull_hp = 0.0f;
        ArenaSim::CombatantSlot& red = place_player(*sim, 0, kColosseumCenter);
        sf::colosseum_crew(red.state) = kCrewRed;
        ArenaSim::CombatantSlot& blue = place_player(*sim, 1, kColosseumCenter);
        sf::colosseum_crew(blue.state) = kCrewBlue;
        // Each crew has one member, so a single fall wipes it. Dead and downed both count as
        // fallen.
        if (r.red_wiped) cf::enter_phase(red.state, sf::kPhaseDead, 0.0f);
        if (r.blue_wiped) cf::enter_phase(blue.state, sf::kPhaseDowned, 0.0f);
        sim->step_colosseum_match(kColTestDt);
        EXPECT_EQ(sim->colosseum.match_state, r.state)
            << r.red_sinks << r.blue_sinks << r.red_wiped << r.blue_wiped;
        EXPECT_EQ(sim->colosseum.red_wins, r.state == kMatchRedWon ? 1 : 0);
        EXPECT_EQ(sim->colosseum.blue_wins, r.state == kMatchBlueWon ? 1 : 0);
    }
}

TEST(Colosseum, AMissingBlueBrigEndsTheMatchForRedAndTheVesselsResetLater) {
    auto sim = make_region();
    ColosseumState& c = sim->colosseum;
    c.sluice_closed = 1;
    c.flood_timer_s = 18.0f;
    c.match_state = kMatchRunning;
    const uint64_t blue = c.blue_brig_id;
    // With id 0 no ship is found, and a brig that cannot be found counts as lost. The id is put
    // back below, before the vessels are reset.
    c.blue_brig_id = 0;
    sim->step_colosseum_match(kColTestDt);
    ASSERT_EQ(c.match_state, kMatchRedWon);
    ASSERT_FALSE(sim->events.empty());
    EXPECT_EQ(sim->events.back().text, "RED BRIG VICTORY!");
    EXPECT_EQ(sim->events.back().detail, 4);
    EXPECT_EQ(sim->events.back().value, 1.0f);
    c.blue_brig_id = blue;
    sim->drain_events();
    int ticks = 0;
    // The arena is full and the sluice closed, so the wait cannot be cut short and runs its 4 s,
    // 240 ticks. The bound of 1000 ends the loop if the match never goes idle.
    while (c.match_state != kMatchIdle && ticks < 1000) {
        sim->step_hub_colosseum_and_forest_trap(kColTestDt);
        ++ticks;
    }
    EXPECT_NEAR(ticks, 240, 1);
    ASSERT_FALSE(sim->events.empty());
    EXPECT_EQ(sim->events.back().text, "Naumachia Vessels Repaired & Ready!");
    EXPECT_EQ(sim->events.back().detail, 6);
    // A drained, open arena ends the wait at once.
    c.match_state = kMatchBlueWon;
    // The whole wait is still to run, yet one tick ends it, since the sluice is open, the water is
    // out and the timer is at 0.
    c.post_match_s = 4.0f;
    c.sluice_closed = 0;
    c.flood_level = 0;
    c.water_level = 0.0f;
    c.flood_timer_s = 0.0f;
    sim->step_colosseum_match(kColTestDt);
    EXPECT_EQ(c.match_state, kMatchIdle);
}

TEST(Colosseum, ResetPlacesTheBrigsByTheWaterAndReturnsFallenCrews) {
    for (const uint8_t level : {uint8_t{35}, uint8_t{36}, uint8_t{255}}) {
        auto sim = make_region();
        sim->colosseum.flood_level = level;
        ArenaSim::ShipSlot* red = brig(*sim, true);
        red->net.pos = Vec3{10.0f, 3.0f, 10.0f};
        red->net.hull_hp = 1.0f;
        red->net.flags = 0x04 | 0x10;
        shipf::ordnance(red->net)[2] = 1;
        shipf::sink_fade(red->net) = 100;
        sim->reset_colosseum_match_vessels();
        // 36 is the first water level that floats the brigs. At 35 they lie at y = -1.6 and faded
        // out; at 36 they ride at -1.6 + 7.8 x 36/255 = -0.5, and at 255 at 6.2, in full view.
        const bool raised = level >= 36;
        EXPECT_FLOAT_EQ(red->net.pos.y, raised ? -1.6f + 7.8f * level / 255.0f : -1.6f) << int(level);
        EXPECT_EQ(red->net.pos.x, 68.0f);
        EXPECT_EQ(red->net.pos.z, 17.2f);
        EXPECT_EQ(brig(*sim, false)->net.pos.z, 30.8f);
        EXPECT_EQ(shipf::sink_fade(red->net), raised ? 0 : 255);
        EXPECT_EQ(red->net.hull_hp, red->net.hull_max_hp);
        // The flags are replaced as a whole: 0x14 becomes 0x08, with neither old bit left.
        EXPECT_EQ(red->net.flags, 0x08);
        EXPECT_EQ(shipf::ordnance(red->net)[2], 0);
        EXPECT_EQ(shipf::side(red->net), kCrewRed);
    }
    auto sim = make_region();
    ArenaSim::CombatantSlot& fallen = place_player(*sim, 0, Vec3{68.0f, 2.0f, 20.0f});
    sf::colosseum_crew(fallen.state) = kCrewBlue;
    cf::enter_phase(fallen.state, sf::kPhaseDowned, 0.0f);
    ArenaSim::CombatantSlot& standing = place_player(*sim, 1, Vec3{68.0f, 2.0f, 20.0f});
    sf::colosseum_crew(standing.state) = kCrewRed;
    sim->reset_colosseum_match_vessels();
    // The fallen player is moved out of the pit and keeps the crew; the one on their feet in the
    // same spot is left there.
    EXPECT_EQ(fallen.state.pos.x, 63.5f);
    EXPECT_EQ(fallen.state.pos.z, 41.7f);
    EXPECT_EQ(sf::colosseum_crew(fallen.state), kCrewBlue);
    EXPECT_EQ(standing.state.pos.x, 68.0f);
}

// A brig reset after it sank comes back still: no turn left in it, sail
// and sail level furled, no burning deck cells counted, its sinking clock and
// any pending cannon recoil gone. Otherwise it would spin, list or sink on at
// its station.
TEST(Colosseum, ResetLeavesTheBrigStill) {
    auto sim = make_region();
    ArenaSim::ShipSlot* red = brig(*sim, true);
    shipf::yaw_rate(red->net) = 0.8f;
    shipf::sail_level(red->net) = shipf::kLevelFull;
    // The sail is held in two places, a level and a state, and both must be furled or the two
    // would disagree.
    red->net.sail_state = shipf::kSailFull;
    shipf::burning_cells(red->net) = 5;
    shipf::fire_level(red->net) = 40;
    red->sinking_time_s = 3.5f;
    red->recoil_impulse = 0.3f;
    sim->reset_colosseum_match_vessels();
    EXPECT_EQ(shipf::yaw_rate(red->net), 0.0f);
    EXPECT_EQ(shipf::sail_level(red->net), shipf::kLevelFurled);
    EXPECT_EQ(red->net.sail_state, shipf::kSailFurled);
    EXPECT_EQ(shipf::burning_cells(red->net), 0);
    EXPECT_EQ(shipf::fire_level(red->net), 0);
    EXPECT_EQ(red->sinking_time_s, 0.0f);
    EXPECT_EQ(red->recoil_impulse, 0.0f);
}

TEST(Colosseum, QuintainsSlowByTheDragAndStop) {
    auto sim = make_region();
    sim->quintain_spins[0] = kQuintainShotSpin;
    sim->quintain_spins[1] = -kQuintainBladeSpin;
    sim->step_quintains(kColTestDt);
    EXPECT_NEAR(sim->quintain_spins[0], 7.5f * 0.96f, 1e-5f);
    // The angle turns by the spin as it was before the drag: 7.5 / 60, not 7.2 / 60. The order
    // within the step matters to this check.
    EXPECT_NEAR(sim->colosseum.quintain_angle[0], 7.5f / 60.0f, 1e-6f);
    EXPECT_NEAR(sim->colosseum.quintain_angle[1], -9.5f / 60.0f, 1e-6f);
    int ticks = 1;
    while (sim->quintain_spins[0] != 0.0f && ticks < 1000) {
        sim->step_quintains(kColTestDt);
        ++ticks;
    }
    // 7.5 x 0.96^n falls to 0.001 after about 219 ticks; the next one stops it.
    EXPECT_NEAR(ticks, 220, 2);
    // Angles are kept within half a turn either way. The first quintain turns 0.125 / 0.04 = 3.125
    // rad in all and just fits; the second turns -3.958 and must come round to about 2.325.
    for (float a : sim->colosseum.quintain_angle) {
        EXPECT_LE(a, 3.1415927f);
        EXPECT_GE(a, -3.1415927f);
    }
}

// A spell bolt into a quintain's shield sets the spin that the colosseum
// step turns and slows: the same spin a blade sets, not a value kept apart.
TEST(Colosseum, AShotQuintainSpinsInTheColosseumStep) {
    auto sim = make_region();
    const Vec3 q0{48.5f, 8.4f, 57.7f};
    ArenaSim::ProjectileSlot p;
    p.net.id = 4242;
    p.net.kind = 1;
    // The bolt starts 1.2 m in front of the shield and flies straight at it, so a single
    // projectile step has to land the hit.
    p.net.pos = q0 + Vec3{0.0f, 0.0f, 1.2f};
    p.net.vel = Vec3{0.0f, 0.0f, -40.0f};
    p.net.size = 0.05f;
    p.life = 1.0f;
    p.damage = 10.0f;
    sim->projectiles.push_back(p);
    sim->step_projectiles_and_barriers();
    EXPECT_EQ(sim->quintain_spins[0], kQuintainShotSpin);
    EXPECT_EQ(sim->quintain_spins[1], 0.0f);
    sim->step_hub_colosseum_and_forest_trap(kColTestDt);
    EXPECT_NEAR(sim->colosseum.quintain_angle[0], 7.5f / 60.0f, 1e-6f);
}

TEST(Colosseum, TheMatchBellMustersCrewsClosesTheSluiceAndStarts) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& ringer = place_player(*sim, 0, Vec3{77.0f, 6.4f, 40.2f});
    ArenaSim::CombatantSlot& a = place_player(*sim, 1, Vec3{68.0f, 6.4f, 24.0f});
    ArenaSim::CombatantSlot& b = place_player(*sim, 2, Vec3{70.0f, 6.4f, 24.0f});
    ArenaSim::CombatantSlot& far = place_player(*sim, 3, Vec3{130.0f, 6.4f, 24.0f});
    sf::colosseum_crew(ringer.state) = kCrewRed;
    ringer.interact_pressed = 1;
    sim->press_colosseum_controls();
    const ColosseumState& c = sim->colosseum;
    EXPECT_EQ(c.match_state, kMatchRunning);
    EXPECT_EQ(c.sluice_closed, 1);
    EXPECT_EQ(c.horn_s, 2.0f);
    // The ringer is already red, so the count is 1 to 0 and the first unassigned player goes to
    // blue. At 1 to 1 the next goes to red. The fourth stands 62 m from the centre and is not
    // mustered.
    EXPECT_EQ(sf::colosseum_crew(a.state), kCrewBlue);  // the smaller crew first
    EXPECT_EQ(sf::colosseum_crew(b.state), kCrewRed);   // then red on a tie
    EXPECT_EQ(sf::colosseum_crew(far.state), kCrewNone);
    ASSERT_FALSE(sim->events.empty());
    EXPECT_EQ(sim->events.back().text, "NAUMACHIA MATCH BEGUN - Sink the Rival Brig!");
    // The winch is locked while it runs.
    sim->drain_events();
    ringer.state.pos = Vec3{68.0f, 6.4f, 40.2f};
    ringer.interact_pressed = 1;
    sim->press_colosseum_controls();
    EXPECT_EQ(c.sluice_closed, 1);
    // The winch answers with one event and does nothing else; the events were drained first so
    // that it can be counted alone.
    ASSERT_EQ(sim->events.size(), 1u);
    EXPECT_EQ(sim->events[0].detail, 243);
}

TEST(RingLaw, ToggleAnnouncesTheNewLaw) {
    auto sim = make_region();
    EXPECT_EQ(sim->toggle_midhill_ring_law(77), 1);
    ASSERT_EQ(sim->events.size(), 1u);
    EXPECT_EQ(sim->events[0].text, "Pure Tourney Rera (Melee Only)");
    EXPECT_EQ(sim->events[0].actor_id, 77u);
    EXPECT_EQ(sim->events[0].detail, 1);
    EXPECT_EQ(sim->toggle_midhill_ring_law(77), 0);
    EXPECT_EQ(sim->events[1].text, "Open Crossroads (All Martial Arts)");
    // Setting the law directly is silent: the law changes but the count of events stays at the two
    // from the toggles.
    sim->set_midhill_ring_law(kRingLawPureTourney);
    EXPECT_EQ(sim->pure_tourney_law, 1);
    EXPECT_EQ(sim->events.size(), 2u);
}

TEST(Forfeit, DeadInADungeonRespawnedInTheHub) {
    {
        auto sim = make_region();
        // An id of 0, an unknown id and a player still on their feet are each refused; the last
        // keeps its phase.
        EXPECT_FALSE(sim->forfeit_downed_player(0));
        EXPECT_FALSE(sim->forfeit_downed_player(123456));
        ArenaSim::CombatantSlot& up = place_player(*sim, 0, region_test::kQuietHubSpot);
        EXPECT_FALSE(sim->forfeit_downed_player(up.state.player_id));
        EXPECT_EQ(sf::phase(up.state), sf::kPhaseIdle);
        ArenaSim::CombatantSlot& down = place_player(*sim, 1, region_test::kQuietHubSpot);
        cf::enter_phase(down.state, sf::kPhaseDowned, 0.0f);
        down.reviver_id = 99;
        // A fixed respawn point is where the player is sent, so the position shows that the
        // respawn took place. The reviver must be let go too, or the record would still name one
        // for a player who is up.
        down.fixed_respawn = 1;
        down.fixed_respawn_pos = Vec3{1.0f, 2.0f, 3.0f};
        EXPECT_TRUE(sim->forfeit_downed_player(down.state.player_id));
        EXPECT_EQ(down.reviver_id, 0u);
        EXPECT_NE(sf::phase(down.state), sf::kPhaseDowned);
        EXPECT_EQ(down.state.pos.x, 1.0f);
        EXPECT_EQ(down.state.pos.z, 3.0f);
    }
    auto sim = make_region();
    sim->arena = ArenaId::DungeonFire;  // only the rule reads it
    ArenaSim::CombatantSlot& down = place_player(*sim, 0, Vec3{});
    // Being revived counts as down, so a player in that phase can give up as well. In a dungeon
    // this leads to death with a 1 s respawn timer, not to an immediate return.
    cf::enter_phase(down.state, sf::kPhaseReviving, 0.0f);
    EXPECT_TRUE(sim->forfeit_downed_player(down.state.player_id));
    EXPECT_EQ(sf::phase(down.state), sf::kPhaseDead);
    EXPECT_EQ(down.respawn_timer_s, 1.0f);
}

}  // namespace
}  // namespace tw
