// The ship step before physics: the helm and sails, the hydrodynamic model,
// buoyancy over the physics sub-steps, teleports and sinking, and the
// colosseum pool (its waves, parking, station holding and the sinking settle).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "server/sim/naval/naval_rules.h"
#include "server/sim/naval/naval_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

using naval_test::kOpenSea;

// One ship at sea, with or without a helmsman. The helm pointer stays null on an unmanned ship, so
// input() may be called on a manned one only; the ship itself is looked up by id at each use.
struct Sea {
    std::unique_ptr<ArenaSim> sim = make_region();
    uint64_t ship = 0;
    ArenaSim::CombatantSlot* helm = nullptr;
    explicit Sea(ShipHullClass hull, bool manned = true) {
        // The arena is set before the spawn because spawning looks at it: in the hub the ship
        // would come out protected everywhere.
        sim->set_arena(ArenaId::OpenOcean);
        ship = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, hull, "");
        if (!manned) return;
        helm = &place_player(*sim, 0, ship_hull_spec(static_cast<uint8_t>(hull)).helm_position);
        // Crew and helm are written straight into the state, without boarding or the interact key.
        // The position given above thereby counts as a deck position, and both sides of the link
        // have to agree.
        helm->state.parent_ship_id = ship;
        s().net.helmsman_id = helm->state.entity_id;
    }
    ArenaSim::ShipSlot& s() { return *sim->find_ship(ship); }
    void input(float forward, float right = 0.0f, uint16_t buttons = 0) {
        helm->last_input.move_forward = forward;
        helm->last_input.move_right = right;
        helm->last_input.buttons = buttons;
    }
    // Runs the whole simulation step with physics. Tests that call step_ocean_ships instead see
    // the ship pass alone, where the body doesn't move on by itself.
    void tick() { sim->step(); }
};

TEST(SailControl, TheLevelFollowsTheHelmByTheTable) {
    struct Case { const char* name; ShipHullClass hull; uint8_t level; float prev; float throttle; uint16_t buttons;
                  int8_t press; uint8_t want; };
    for (const Case& c : std::initializer_list<Case>{
             {"cutter throttle from rest raises one", ShipHullClass::ClassicCutter, 0, 0.0f, 1.0f, 0, 0, 1},
             {"held throttle raises no more", ShipHullClass::ClassicCutter, 1, 1.0f, 1.0f, 0, 0, 1},
             {"throttle back over 0.25 raises again", ShipHullClass::ClassicCutter, 1, 0.25f, 1.0f, 0, 0, 2},
             {"boost goes straight to full", ShipHullClass::ClassicCutter, 0, 0.0f, 1.0f, kButtonSprint, 0, 2},
             {"a skiff keeps its sails furled", ShipHullClass::OarSkiff, 0, 0.0f, 1.0f, 0, 0, 0},
             {"a skiff with boost sets full", ShipHullClass::OarSkiff, 0, 0.0f, 1.0f, kButtonSprint, 0, 2},
             {"raise press", ShipHullClass::OarSkiff, 1, 0.0f, 0.0f, 0, 1, 2},
             {"raise press stops at full", ShipHullClass::BroadsideBrig, 2, 0.0f, 0.0f, 0, 1, 2},
             {"lower press", ShipHullClass::ArgonautGalley, 2, 0.0f, 0.0f, 0, -1, 1},
             {"lower press stops at furled", ShipHullClass::ArgonautGalley, 0, 0.0f, 0.0f, 0, -1, 0},
             {"pulling back lowers once", ShipHullClass::BroadsideBrig, 2, 0.0f, -1.0f, 0, 0, 1},
             {"held back lowers no more", ShipHullClass::BroadsideBrig, 2, -1.0f, -1.0f, 0, 0, 2},
             {"boost below full with a held throttle", ShipHullClass::OarSkiff, 1, 1.0f, 1.0f, kButtonSprint, 0, 2},
         }) {
        SCOPED_TRACE(c.name);
        Sea sea(c.hull);
        shipf::sail_level(sea.s().net) = c.level;
        // Level and sail state say the same thing in two fields, the state being kSailFurled plus
        // the level. Both are set so that the step starts from a consistent ship.
        sea.s().net.sail_state = static_cast<uint8_t>(shipf::kSailFurled + c.level);
        // Stands in for the last tick's throttle and so decides whether this tick counts as a
        // fresh push.
        sea.s().prev_throttle = c.prev;
        sea.input(c.throttle, 0.0f, c.buttons);
        sea.helm->sail_step_request = c.press;
        sea.sim->step_ocean_ships();
        EXPECT_EQ(shipf::sail_level(sea.s().net), c.want);
        EXPECT_EQ(sea.s().net.sail_state, shipf::kSailFurled + c.want);
        EXPECT_EQ(sea.helm->sail_step_request, 0) << "the press is read once";
        // The throttle must be stored for the next tick, or a held one would look like a new push
        // every time and run the sails up to full.
        EXPECT_EQ(sea.s().prev_throttle, c.throttle);
    }
}

// Press and throttle arrive in the same tick. The anchor still drops, and the throttle weighs it
// one tick later; if the throttle won at once, the anchor could not be dropped under way.
TEST(SailControl, AnchorPressTogglesAndHelmInputWeighsIt) {
    Sea sea(ShipHullClass::ClassicCutter);
    sea.helm->anchor_request = 1;
    sea.input(1.0f);
    sea.sim->step_ocean_ships();
    EXPECT_NE(sea.s().net.flags & shipf::kFlagAnchored, 0) << "not weighed on the tick it drops";
    EXPECT_EQ(sea.helm->anchor_request, 0);
    sea.sim->step_ocean_ships();
    EXPECT_EQ(sea.s().net.flags & shipf::kFlagAnchored, 0) << "throttle weighs it";
    // Unmanned: the level comes from the state.
    Sea drift(ShipHullClass::ClassicCutter, false);
    // Just the state is written here, not the level. With nobody at the helm the step derives the
    // level from it.
    drift.s().net.sail_state = shipf::kSailFull;
    drift.sim->step_ocean_ships();
    EXPECT_EQ(shipf::sail_level(drift.s().net), shipf::kLevelFull);
}

// The efficiency runs in straight lines between fixed points of the cosine between heading and
// wind, with 1 for wind from astern. Halfway from 0 to 0.55 it is (0.82 + 1.14) / 2 = 0.98, and at
// -0.5, halfway between -0.35 and -0.65, (0.38 + 0.04) / 2 = 0.21. The best value is at 0.55, not
// dead astern, and below -0.65 it stays at 0.04.
TEST(SailEfficiency, PointsOfSail) {
    struct Case { float c; float e; };
    for (const Case& c : std::initializer_list<Case>{
             {1.0f, 0.96f}, {0.55f, 1.14f}, {0.0f, 0.82f}, {-0.35f, 0.38f}, {-0.65f, 0.04f}, {-0.66f, 0.04f},
             {-1.0f, 0.04f}, {0.275f, 0.98f}, {-0.5f, 0.21f}}) {
        EXPECT_NEAR(ship_sail_efficiency(c.c), c.e, 1e-5f) << c.c;
    }
}

TEST(HydroModel, SpeedLimitsOfOarsAndSails) {
    // Run the model alone until the speed settles.
    struct Case { const char* name; ShipHullClass hull; uint8_t sail; float throttle; bool rows; float limit; };
    for (const Case& c : std::initializer_list<Case>{
             {"skiff rows ahead", ShipHullClass::OarSkiff, 1, 1.0f, true, 6.6f},
             {"skiff rows astern", ShipHullClass::OarSkiff, 1, -1.0f, true, -4.85f},
             {"cutter rows ahead", ShipHullClass::ClassicCutter, 1, 1.0f, true, 6.8f},
             {"brig astern", ShipHullClass::BroadsideBrig, 1, -1.0f, true, -3.6f},
         }) {
        SCOPED_TRACE(c.name);
        ShipState s{};
        s.hull_class = static_cast<uint8_t>(c.hull);
        s.sail_state = c.sail;
        // Any id but 0 makes the ship manned for the model, which needs no real warrior behind it.
        s.helmsman_id = 1;
        Vec3 v{};
        const OceanWindState wind = ocean_wind_at(0.0f);
        float top = 0.0f;
        for (int i = 0; i < 1200; ++i) {
            // The returned velocity is fed back as the next input, and the model also writes to
            // the state, as the oars flag read below shows. The last argument is a speed cap, with
            // -1 for none.
            v = compute_ship_hydro_velocity(s, v, 0.0f, c.throttle, 1.0f / 60.0f, wind, nullptr, -1.0f);
            // The bow points to -z, so -v.z is the speed ahead. The value of greatest size is kept
            // with its sign, which makes an astern limit come out negative.
            top = std::fabs(v.z) > std::fabs(top) ? -v.z : top;
        }
        EXPECT_EQ((s.flags & shipf::kFlagOarsOut) != 0, c.rows);
        EXPECT_NEAR(top, c.limit, 1e-4f) << "the top speed is the limit";
        // The settled speed may sit a little under the limit, because drag acts in the same tick
        // as the oars; hence the wider tolerance than for the top speed.
        EXPECT_NEAR(-v.z, c.limit, 0.05f) << "drag takes at most one tick's worth below it";
    }
}

TEST(HydroModel, SailsDriveByWindAndLoad) {
    ShipState s{};
    s.hull_class = 0;
    s.sail_state = shipf::kSailFull;
    shipf::sail_level(s) = shipf::kLevelFull;
    s.helmsman_id = 1;
    OceanWindState wind;
    wind.dir = Vec3{0.0f, 0.0f, -1.0f};  // behind the ship: c = 1
    wind.factor = 1.0f;
    Vec3 v{};
    for (int i = 0; i < 2400; ++i) v = compute_ship_hydro_velocity(s, v, 0.0f, 0.0f, 1.0f / 60.0f, wind, nullptr, -1.0f);
    // Wind from astern gives the efficiency 0.96, so full sail reaches 0.96 x 17.5 = 16.8 m/s.
    EXPECT_NEAR(-v.z, 0.96f * 17.5f, 0.03f) << "full sail, wind astern";
    // The load divides the speed by 1 + 0.065 per crate. Twenty crates count as 12, a divisor of
    // 1.78, so 16.8 falls to about 9.44 m/s. The run goes on from the faster speed, so the ship
    // has to slow down to the new limit.
    s.cargo_crates = 20;  // counted up to 12
    for (int i = 0; i < 2400; ++i) v = compute_ship_hydro_velocity(s, v, 0.0f, 0.0f, 1.0f / 60.0f, wind, nullptr, -1.0f);
    EXPECT_NEAR(-v.z, 0.96f * 17.5f / (1.0f + 0.065f * 12.0f), 0.05f);
    // Into the wind the sails give 0.04; throttle ahead rows instead.
    wind.dir = Vec3{0.0f, 0.0f, 1.0f};
    s.cargo_crates = 0;
    // A single tick from rest is enough, since the oars flag is set by the choice of drive and not
    // by the speed reached.
    v = compute_ship_hydro_velocity(s, Vec3{}, 0.0f, 1.0f, 1.0f / 60.0f, wind, nullptr, -1.0f);
    EXPECT_NE(s.flags & shipf::kFlagOarsOut, 0);
}

TEST(HydroModel, AnAnchoredShipLosesAtLeast9_5DtPerTick) {
    ShipState s{};
    s.flags = shipf::kFlagAnchored;
    const float dt = 1.0f / 60.0f;
    const Vec3 v = compute_ship_hydro_velocity(s, Vec3{0, 0, -5.0f}, 0.0f, 1.0f, dt, ocean_wind_at(0), nullptr, -1.0f);
    EXPECT_NEAR(-v.z, 5.0f - std::max(2.5f * dt + (0.0038f * 25.0f + 0.42f) * dt, 9.5f * dt), 1e-5f);
    // At 0.05 m/s the same 0.158 would turn the ship around, so the loss has to stop at zero.
    const Vec3 slow = compute_ship_hydro_velocity(s, Vec3{0, 0, -0.05f}, 0.0f, 0.0f, dt, ocean_wind_at(0), nullptr, -1.0f);
    EXPECT_EQ(slow.z, 0.0f) << "never past rest";
}

// Wind warp gains 180 / 60 = 3 m/s per tick and so needs 70 ticks to reach 210; 200 leave room to
// show that it stays there. A last argument of 40 instead of -1 holds the ship to 40 m/s.
TEST(HydroModel, WindWarpRunsAt210UnlessLadenOrCapped) {
    ShipState s{};
    s.sail_state = shipf::kSailWindWarp;
    Vec3 v{};
    for (int i = 0; i < 200; ++i) v = compute_ship_hydro_velocity(s, v, 0, 1, 1.0f / 60.0f, ocean_wind_at(0), nullptr, -1);
    EXPECT_NEAR(-v.z, 210.0f, 1e-3f);
    v = compute_ship_hydro_velocity(s, Vec3{}, 0, 1, 1.0f / 60.0f, ocean_wind_at(0), nullptr, -1);
    EXPECT_NEAR(-v.z, 3.0f, 1e-5f) << "180 m/s^2";
    for (int i = 0; i < 200; ++i) v = compute_ship_hydro_velocity(s, v, 0, 1, 1.0f / 60.0f, ocean_wind_at(0), nullptr, 40);
    EXPECT_NEAR(-v.z, 40.0f, 1e-3f);
}

TEST(ShipStep, AShipFloatsOnItsBuoyancyThroughEverySubStep) {
    Sea sea(ShipHullClass::ClassicCutter, false);
    for (int i = 0; i < 600; ++i) sea.tick();
    const ShipState& n = sea.s().net;
    // Six points at 17142.857 N/m each hold 2400 kg near 0.23 m of immersion (-0.35 m points).
    EXPECT_GT(n.pos.y, -0.9f);
    EXPECT_LT(n.pos.y, 0.6f);
    EXPECT_LT(std::fabs(n.vel.y), 1.0f);
    EXPECT_LE(std::fabs(n.pitch), 0.32f);
    EXPECT_LE(std::fabs(n.roll), 0.35f);
}

// Ten seconds through the full step, so sails, buoyancy and physics have to work together.
// Distance and speed are taken in the horizontal plane, or heaving on the waves would count as
// sailing.
TEST(ShipStep, AMannedShipSailsOnTheWaves) {
    Sea sea(ShipHullClass::ClassicCutter);
    sea.input(1.0f, 0.0f, kButtonSprint);
    for (int i = 0; i < 600; ++i) sea.tick();
    const ShipState& n = sea.s().net;
    EXPECT_EQ(n.sail_state, shipf::kSailFull);
    const float moved = length(Vec3{n.pos.x - kOpenSea.x, 0.0f, n.pos.z - kOpenSea.z});
    EXPECT_GT(moved, 30.0f);
    EXPECT_GT(length(Vec3{n.vel.x, 0.0f, n.vel.z}), 5.0f);
    EXPECT_EQ(sea.helm->state.parent_ship_id, sea.ship) << "the helmsman rides along";
}

// The step compares the state with what it last synced. A shift of 0.019, in metres or radians,
// counts as noise and leaves the body alone, while 0.03 is taken as game code moving the ship. A
// threshold of zero would make rounding a teleport.
TEST(ShipStep, GameCodeMovingTheStateTeleportsTheBody) {
    struct Case { float dx; float dyaw; bool teleports; };
    for (const Case& c : std::initializer_list<Case>{
             {0.019f, 0.0f, false}, {0.03f, 0.0f, true}, {0.0f, 0.019f, false}, {0.0f, 0.03f, true}}) {
        Sea sea(ShipHullClass::ClassicCutter, false);
        ArenaSim::ShipSlot& s = sea.s();
        const Vec3 body0 = phys::body_get_position(s.body);
        s.net.pos.x += c.dx;
        s.net.yaw += c.dyaw;
        sea.sim->step_ocean_ships();
        // Position and rotation are both examined because a pure yaw change leaves x as it was.
        // The ship was spawned level with yaw 0, so that is the rotation an untouched body still
        // has.
        const bool moved = phys::body_get_position(s.body).x != body0.x ||
                           !(phys::body_get_rotation(s.body) == naval::ship_rotation(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(moved, c.teleports) << c.dx << " " << c.dyaw;
        // The sync position follows the state when a teleport was made. With a small shift it
        // keeps its old value, so the two stay apart; in the yaw rows x never differed.
        EXPECT_EQ(s.last_sync_pos.x == s.net.pos.x, c.teleports || c.dx == 0.0f);
    }
}

// At 60 ticks a second 2.2 s are 132 ticks. After 131 the ship is still sinking, and two more pass
// the mark with one tick to spare for rounding in the summed time.
TEST(ShipStep, ASunkShipIsRaisedInTheHarbourAfter2_2Seconds) {
    Sea sea(ShipHullClass::ClassicCutter, false);
    sea.s().net.cargo_crates = 4;
    sea.sim->sink_ship(0);
    for (int i = 0; i < 131; ++i) sea.sim->step_ocean_ships();
    EXPECT_NE(sea.s().net.flags & shipf::kFlagSinking, 0) << "still going down at 2.18 s";
    for (int i = 0; i < 2; ++i) sea.sim->step_ocean_ships();
    const ShipState& n = sea.s().net;
    // Compared as a whole, so sinking and every other flag must be gone, leaving protection alone.
    EXPECT_EQ(n.flags, shipf::kFlagProtected);
    EXPECT_EQ(n.pos, (Vec3{-1.5f * 9.5f, 0.0f, 88.5f}));
    EXPECT_EQ(n.yaw, kPi);
    EXPECT_EQ(n.hull_hp, n.hull_max_hp);
    EXPECT_EQ(n.cargo_crates, 0);
}

// A leak rate of 3 costs 3 x 1.4 = 4.2 points a second, or 0.07 in one tick. In safe water the
// rate itself is reset to 0, so the leak doesn't return when the ship sails out again.
TEST(ShipStep, LeaksDrainOutsideSafeWaterAndFlotsamAges) {
    Sea sea(ShipHullClass::OarSkiff, false);
    shipf::leak_rate(sea.s().net) = 3;
    sea.sim->step_ocean_ships();
    EXPECT_NEAR(sea.s().net.hull_hp, 120.0f - 3.0f * 1.4f / 60.0f, 1e-4f);
    sea.s().net.pos = Vec3{0.0f, 0.0f, 80.0f};
    sea.sim->step_ocean_ships();
    EXPECT_EQ(shipf::leak_rate(sea.s().net), 0) << "safe water stops the leak";
    sea.sim->spawn_megafauna_flotsam_crate(Vec3{10, 0, 10}, 1, 1);
    // One tick adds about 0.0167 s and takes the age from 299.99 past 300, where the crate is
    // removed.
    sea.sim->flotsam[0].age_s = 299.99f;
    sea.sim->step_ocean_ships();
    EXPECT_TRUE(sea.sim->flotsam.empty());
}

// The hub's colosseum pool at a water-level byte and wave pattern, with its two brigs.
struct Pool {
    std::unique_ptr<ArenaSim> sim = make_region();
    // Water and pattern are written after set_arena, so nothing the arena's set-up puts there can
    // replace them.
    explicit Pool(uint8_t water, uint8_t pattern = 0) {
        sim->set_arena(ArenaId::GraveyardHub);
        sim->colosseum.flood_level = water;
        sim->colosseum.wave_mode = pattern;
    }
    ArenaSim::ShipSlot& red() { return *sim->find_ship(sim->colosseum.red_brig_id); }
    ArenaSim::ShipSlot& blue() { return *sim->find_ship(sim->colosseum.blue_brig_id); }
    // Puts a ship (state and body) at p, still.
    static void put(ArenaSim::ShipSlot& s, const Vec3& p) {
        // State, body and sync record are moved together. If the record were left behind, the next
        // ship step would see a jump and treat it as a teleport. The body is set level with the
        // state's yaw; the state's pitch and roll are left to the caller.
        s.net.pos = p;
        s.net.vel = Vec3{};
        phys::body_set_transform(s.body, p, naval::ship_rotation(s.net.yaw, 0.0f, 0.0f));
        phys::body_set_linear_velocity(s.body, Vec3{});
        s.last_sync_pos = p;
        s.last_sync_yaw = s.net.yaw;
    }
};

// Waves need both a water byte of at least 160 and a ship at 2.85 m or higher; if either is
// missing, all the amounts are zero. The second brig gets a phase of pi, so it sinks while the
// first one rises.
TEST(ColosseumPool, WavesRunByThePatternFrom160ForAShipRidingHigh) {
    struct Case { const char* name; uint8_t water, counter; bool second; float y; bool running; float amp, swing, speed, phase; };
    for (const Case& c : std::initializer_list<Case>{
             {"calm below 160", 159, 1, false, 5.0f, false, 0, 0, 0, 0},
             {"pattern 0 at 160", 160, 0, false, 2.85f, true, 0.035f, 0.026f, 1.1f, 0.0f},
             {"riding below 2.85", 160, 1, false, 2.84f, false, 0, 0, 0, 0},
             {"pattern 1, the second brig half a period on", 255, 1, true, 4.0f, true, 0.26f, 0.14f, 1.8f, kPi},
             {"pattern 2", 255, 2, false, 4.0f, true, 0.48f, 0.244f, 2.4f, 0.0f},
             {"the counter is read modulo 3", 255, 5, false, 4.0f, true, 0.48f, 0.244f, 2.4f, 0.0f},
         }) {
        SCOPED_TRACE(c.name);
        const naval::PoolWave w = naval::colosseum_pool_wave(c.water, c.counter, c.second, c.y);
        EXPECT_EQ(w.running, c.running);
        EXPECT_EQ(w.amplitude_m, c.amp);
        EXPECT_EQ(w.swing_rad, c.swing);
        EXPECT_EQ(w.speed, c.speed);
        EXPECT_EQ(w.phase, c.phase);
    }
}

// Level, heave and ripple, the tilt about the beam axis (the surface rises
// ahead of the bow with the swing), and the floor: -1.6 for a brig in a dock
// slip, 2.6 elsewhere, 0.16 higher while waves run.
TEST(ColosseumPool, TheWaterUnderAHullPoint) {
    const float yaw = 1.5707964f;  // bow toward -x
    const Vec3 o{68.0f, 5.0f, 17.2f};
    const naval::PoolWave calm{};
    const naval::PoolWave big = naval::colosseum_pool_wave(255, 2, false, 5.0f);
    const naval::PoolWave big2 = naval::colosseum_pool_wave(255, 2, true, 5.0f);
    // The wave is judged at a quarter period, t = pi / (2 x 2.4), about 0.65 s, where the sine is
    // 1 and both heave and tilt are at their greatest.
    const float crest_t = kPi / (2.0f * 2.4f);   // sin(speed t) = 1
    // The water byte maps onto 7.8 m above the floor at -1.6. So 255 gives 6.2 m and 100 gives
    // about 1.46 m, which lies under the general floor of 2.6 and shows just inside a slip.
    const float level255 = -1.6f + 7.8f;
    // The heave is 0.72 of a sine shared by the whole hull plus 0.28 of a ripple travelling along
    // x from the pool's centre at 68, so two points of one hull get slightly different heights.
    // Here the point is at x 64, and for ripple2 at the centre.
    const float ripple = 0.28f * std::cos(0.16f * (64.0f - 68.0f) - 0.72f * kPi / 2.0f);
    const float ripple2 = 0.28f * std::cos(0.16f * (68.0f - 68.0f) - 0.72f * kPi / 2.0f);
    // The swing of 0.244 rad lifts the surface by its tangent times the distance ahead, about 1.0
    // m at 4 m; the same amount is taken off 4 m astern.
    const float tilt = std::tan(0.244f) * 4.0f;  // the point 4 m ahead of the bow
    struct Case { const char* name; uint8_t water; const naval::PoolWave* w; float t; Vec3 p; bool slip; float want; };
    for (const Case& c : std::initializer_list<Case>{
             {"calm: the level", 200, &calm, 0.0f, o, false, -1.6f + 7.8f * 200.0f / 255.0f},
             {"calm and shallow: the floor", 100, &calm, 0.0f, o, false, 2.6f},
             {"a brig in its slip: the slip's floor", 100, &calm, 0.0f, o, true, -1.6f + 7.8f * 100.0f / 255.0f},
             {"a drained slip", 0, &calm, 0.0f, o, true, -1.6f},
             {"the crest, 4 m ahead of the bow", 255, &big, crest_t, o + Vec3{-4.0f, 0, 0}, false,
              level255 + 0.48f * (0.72f + ripple) + tilt},
             {"the crest at the stern", 255, &big, crest_t, o + Vec3{4.0f, 0, 0}, false,
              level255 + 0.48f * (0.72f + 0.28f * std::cos(0.16f * 4.0f - 0.72f * kPi / 2.0f)) - tilt},
             {"the second brig in the trough", 255, &big2, crest_t, o, false, level255 + 0.48f * (-0.72f + ripple2)},
             {"never below the raised floor", 160, &big, crest_t, o + Vec3{40.0f, 0, 0}, false, 2.6f + 0.16f},
         }) {
        SCOPED_TRACE(c.name);
        // In the last row the level for 160 is about 3.29 m, but 40 m astern the tilt takes off
        // nearly 10 m, so the floor of 2.6 + 0.16 decides. In the trough row the phase of pi turns
        // the sine to -1 and leaves the ripple as it was.
        EXPECT_NEAR(naval::colosseum_pool_water_height(c.water, *c.w, c.t, c.p, o, yaw, c.slip), c.want, 2e-4f);
    }
    const Vec3 up = naval::colosseum_pool_surface_up(big, crest_t, yaw);
    EXPECT_NEAR(up.x, std::sin(0.244f), 1e-5f) << "tilted back toward the stern (+x)";
    EXPECT_NEAR(up.y, std::cos(0.244f), 1e-5f);
    EXPECT_NEAR(up.z, 0.0f, 1e-5f);
    EXPECT_EQ(naval::colosseum_pool_surface_up(calm, crest_t, yaw), (Vec3{0.0f, 1.0f, 0.0f}));
}

// The rocked surface pitches a brig riding in the waves; the gentlest pattern
// hardly does.
TEST(ColosseumPool, TheWavesRockABrigByTheirSwing) {
    // The lambda returns a value, so it uses EXPECT checks: gtest's ASSERT macros return without
    // one and work in void functions only.
    auto max_pitch = [](uint8_t pattern) {
        Pool pool(255, pattern);
        pool.sim->colosseum.sluice_closed = 1;   // the flood stays full through the steps
        pool.sim->colosseum.flood_timer_s = 18.0f;
        pool.put(pool.red(), Vec3{68.0f, 5.4f, 17.2f});
        float most = 0.0f;
        for (int i = 0; i < 300; ++i) {
            pool.sim->step();
            // The first second is left out, because the brig is dropped in at 5.4 m and needs time
            // to settle onto the water.
            if (i >= 60) most = std::max(most, std::fabs(pool.red().net.pitch));
        }
        EXPECT_EQ(pool.sim->colosseum.flood_level, 255);
        // Below 2.85 m the waves would stop for this brig, and a small pitch would then prove
        // nothing about the pattern.
        EXPECT_GT(pool.red().net.pos.y, 2.85f) << "riding in the waves";
        return most;
    };
    EXPECT_GT(max_pitch(2), 0.15f);
    EXPECT_LT(max_pitch(0), 0.08f);
}

TEST(ColosseumPool, ADrainedPoolParksItsBrigs) {
    struct Case { const char* name; bool blue; Vec3 want; };
    for (const Case& c : std::initializer_list<Case>{
             {"the red brig", false, {68.0f, -1.6f, 17.2f}},
             {"the blue brig, the second", true, {68.0f, -1.6f, 30.8f}},
         }) {
        SCOPED_TRACE(c.name);
        Pool pool(0);
        ArenaSim::ShipSlot& s = c.blue ? pool.blue() : pool.red();
        // The brig starts away from its slip, and the lines below give it tilt, turn and oars out,
        // so that each value checked afterwards has really been changed by the parking.
        pool.put(s, Vec3{62.0f, 0.5f, 24.0f});
        s.net.pitch = 0.1f;
        s.net.roll = -0.2f;
        shipf::yaw_rate(s.net) = 0.4f;
        s.net.flags |= shipf::kFlagOarsOut;
        pool.sim->step_ocean_ships();
        EXPECT_EQ(s.net.pos, c.want);
        EXPECT_EQ(s.net.vel, Vec3{});
        EXPECT_EQ(s.net.pitch, 0.0f);
        EXPECT_EQ(s.net.roll, 0.0f);
        EXPECT_EQ(shipf::yaw_rate(s.net), 0.0f);
        EXPECT_EQ(s.net.flags & shipf::kFlagOarsOut, 0);
        // Sync record and body must land in the slip along with the state, or the next step would
        // find them apart and move the ship again.
        EXPECT_EQ(s.last_sync_pos, c.want);
        EXPECT_EQ(phys::body_get_position(s.body), c.want);
    }
    Pool pool(0);
    // The cutter floats in the same drained pool at z 24, between the two slips. Had the rule gone
    // by place instead of hull, it would have been moved to one of them.
    const uint64_t cutter = pool.sim->spawn_ship_of_class(0, Vec3{60.0f, 2.6f, 24.0f}, 0.0f, ShipHullClass::ClassicCutter, "");
    ArenaSim::ShipSlot& s = *pool.sim->find_ship(cutter);
    pool.sim->step_ocean_ships();
    EXPECT_NE(s.net.pos.z, 17.2f) << "only a brig is parked";
}

// A calm pool holds a ship on its station even against its helm; in waves
// only an anchored, unmanned one is held, swaying along z with the wave.
TEST(ColosseumPool, TheStationHoldsACalmShip) {
    // The pull is 2.2 times the offset, limited to 1.2 m/s. From x 60 the 8 m to the station would
    // give 17.6, so the limit applies; from 67.8 the 0.2 m give 0.44. Stations lie at z 17.2 and
    // 30.8, so the second brig at 31.0 is drawn back at 0.44.
    struct Case { const char* name; uint8_t water; bool blue; bool manned; Vec3 at; Vec3 want; bool held; };
    const float t = 1.0f;  // tick 60
    for (const Case& c : std::initializer_list<Case>{
             {"far from the station: 1.2 m/s at most", 100, false, true, {60.0f, 2.7f, 17.2f}, {1.2f, 0, 0}, true},
             {"near it: 2.2 x the offset", 100, false, false, {67.8f, 2.7f, 17.5f}, {0.44f, 0, -0.66f}, true},
             {"the second brig's station", 100, true, false, {68.0f, 2.7f, 31.0f}, {0.0f, 0, -0.44f}, true},
             {"waves, anchored and unmanned: the sway", 255, false, false, {67.8f, 5.4f, 17.2f},
              {0.44f, 0, 0.65f * 0.26f * std::sin(0.85f * 1.8f * t)}, true},
             {"waves with a helmsman: not held", 255, false, true, {60.0f, 5.4f, 17.2f}, {}, false},
         }) {
        SCOPED_TRACE(c.name);
        Pool pool(c.water, 1);
        // The wave takes its time from the tick counter; 60 ticks make t = 1 s. The sway row then
        // expects 0.65 x 0.26 x sin(1.53), about 0.169 m/s along z.
        pool.sim->tick = 60;
        ArenaSim::ShipSlot& s = c.blue ? pool.blue() : pool.red();
        pool.put(s, c.at);
        // Every row starts with the anchor down and the oars out. In waves the anchor is a
        // condition for being held, and the oars show that holding stows them.
        s.net.flags |= shipf::kFlagAnchored | shipf::kFlagOarsOut;
        if (c.manned) {
            ArenaSim::CombatantSlot& helm = place_player(*pool.sim, 0, ship_hull_spec(s.net.hull_class).helm_position);
            helm.state.parent_ship_id = s.net.ship_id;
            s.net.helmsman_id = helm.state.entity_id;
            // Full throttle works against the station in the manned rows. Calm water holds the
            // ship all the same; in waves the helmsman sets it free.
            helm.last_input.move_forward = 1.0f;
        }
        pool.sim->step_ocean_ships();
        // Read from the body, because the ship step hands its velocity to the physics there and no
        // physics has run yet.
        const Vec3 v = phys::body_get_linear_velocity(s.body);
        if (!c.held) {
            // Eight metres off, a held ship would be drawn at the full 1.2 m/s, so staying under
            // half of that shows there is no pull.
            EXPECT_LT(v.x, 0.6f) << "no pull toward the station";
            continue;
        }
        EXPECT_NEAR(v.x, c.want.x, 1e-4f);
        EXPECT_NEAR(v.z, c.want.z, 1e-4f);
        EXPECT_EQ(shipf::yaw_rate(s.net), 0.0f);
        EXPECT_EQ(s.net.flags & shipf::kFlagOarsOut, 0);
    }
}

// Sinking inside the colosseum (28 x 18 around (68, 24)) the hull settles
// 1.45 m/s to the pool floor, easing to pitch 0 and roll 0.14; outside it the
// hull goes down under its lift.
TEST(ColosseumPool, ASinkingShipSettlesOnThePoolFloor) {
    // Both points lie on the long axis, where the ellipse ends 28 m from x 68: 95 is 27 m away and
    // inside, 96.5 is 28.5 m away and outside.
    struct Case { const char* name; Vec3 at; bool settles; };
    for (const Case& c : std::initializer_list<Case>{
             {"inside the ellipse", {95.0f, 2.0f, 24.0f}, true},
             {"just outside it", {96.5f, 2.0f, 24.0f}, false},
         }) {
        SCOPED_TRACE(c.name);
        Pool pool(200);
        const uint64_t id = pool.sim->spawn_ship_of_class(0, c.at, 0.0f, ShipHullClass::ClassicCutter, "");
        ArenaSim::ShipSlot& s = *pool.sim->find_ship(id);
        // Spawning puts a ship at y 0 whatever height is asked for, so it has to be lifted to 2 m
        // afterwards.
        Pool::put(s, c.at);
        s.net.pitch = 0.3f;
        s.net.roll = 0.0f;
        s.net.vel = Vec3{2.0f, 0.0f, 0.0f};
        // The pool's two brigs are already in the list, so the new cutter is the last entry and
        // not number 0.
        pool.sim->sink_ship(pool.sim->ships.size() - 1);
        pool.sim->step_ocean_ships();
        if (!c.settles) {
            EXPECT_EQ(s.net.pos.y, c.at.y) << "left to its lift and the physics";
            continue;
        }
        // One tick lowers the hull by 1.45 / 60 = 0.0241667 m. Pitch and roll each close a
        // thirtieth of the gap to their target: 0.3 becomes 0.29, and roll goes from 0 to 0.14 /
        // 30. The sideways speed is dropped at once.
        EXPECT_FLOAT_EQ(s.net.pos.y, 2.0f - 0.024166668f);
        EXPECT_FLOAT_EQ(s.net.pitch, 0.3f - 0.3f / 30.0f);
        EXPECT_FLOAT_EQ(s.net.roll, 0.14f / 30.0f);
        EXPECT_EQ(s.net.vel, Vec3{});
        // Five more seconds would be 7.25 m of sinking for a drop of 3.6, so the hull must stop at
        // the floor. It also stays there beyond the 2.2 s after which a ship sunk at sea is raised
        // in the harbour.
        for (int i = 0; i < 300; ++i) pool.sim->step_ocean_ships();
        EXPECT_EQ(s.net.pos.y, -1.6f);
        EXPECT_NEAR(s.net.roll, 0.14f, 1e-3f);
    }
}

}  // namespace
}  // namespace tw
