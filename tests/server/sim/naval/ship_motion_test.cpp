// The ship step before physics: the helm and sails, the hydrodynamic model,
// buoyancy over the physics sub-steps, teleports and sinking.
#include <gtest/gtest.h>

#include <cmath>

#include "server/sim/naval/naval_rules.h"
#include "server/sim/naval/naval_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

using naval_test::kOpenSea;

struct Sea {
    std::unique_ptr<ArenaSim> sim = make_region();
    uint64_t ship = 0;
    ArenaSim::CombatantSlot* helm = nullptr;
    explicit Sea(ShipHullClass hull, bool manned = true) {
        sim->set_arena(ArenaId::OpenOcean);
        ship = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, hull, "");
        if (!manned) return;
        helm = &place_player(*sim, 0, ship_hull_spec(static_cast<uint8_t>(hull)).helm_position);
        helm->state.parent_ship_id = ship;
        s().net.helmsman_id = helm->state.entity_id;
    }
    ArenaSim::ShipSlot& s() { return *sim->find_ship(ship); }
    void input(float forward, float right = 0.0f, uint16_t buttons = 0) {
        helm->last_input.move_forward = forward;
        helm->last_input.move_right = right;
        helm->last_input.buttons = buttons;
    }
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
        sea.s().net.sail_state = static_cast<uint8_t>(shipf::kSailFurled + c.level);
        sea.s().prev_throttle = c.prev;
        sea.input(c.throttle, 0.0f, c.buttons);
        sea.helm->sail_step_request = c.press;
        sea.sim->step_ocean_ships();
        EXPECT_EQ(shipf::sail_level(sea.s().net), c.want);
        EXPECT_EQ(sea.s().net.sail_state, shipf::kSailFurled + c.want);
        EXPECT_EQ(sea.helm->sail_step_request, 0) << "the press is read once";
        EXPECT_EQ(sea.s().prev_throttle, c.throttle);
    }
}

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
    drift.s().net.sail_state = shipf::kSailFull;
    drift.sim->step_ocean_ships();
    EXPECT_EQ(shipf::sail_level(drift.s().net), shipf::kLevelFull);
}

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
        s.helmsman_id = 1;
        Vec3 v{};
        const OceanWindState wind = ocean_wind_at(0.0f);
        float top = 0.0f;
        for (int i = 0; i < 1200; ++i) {
            v = compute_ship_hydro_velocity(s, v, 0.0f, c.throttle, 1.0f / 60.0f, wind, nullptr, -1.0f);
            top = std::fabs(v.z) > std::fabs(top) ? -v.z : top;
        }
        EXPECT_EQ((s.flags & shipf::kFlagOarsOut) != 0, c.rows);
        EXPECT_NEAR(top, c.limit, 1e-4f) << "the top speed is the limit";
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
    EXPECT_NEAR(-v.z, 0.96f * 17.5f, 0.03f) << "full sail, wind astern";
    s.cargo_crates = 20;  // counted up to 12
    for (int i = 0; i < 2400; ++i) v = compute_ship_hydro_velocity(s, v, 0.0f, 0.0f, 1.0f / 60.0f, wind, nullptr, -1.0f);
    EXPECT_NEAR(-v.z, 0.96f * 17.5f / (1.0f + 0.065f * 12.0f), 0.05f);
    // Into the wind the sails give 0.04; throttle ahead rows instead.
    wind.dir = Vec3{0.0f, 0.0f, 1.0f};
    s.cargo_crates = 0;
    v = compute_ship_hydro_velocity(s, Vec3{}, 0.0f, 1.0f, 1.0f / 60.0f, wind, nullptr, -1.0f);
    EXPECT_NE(s.flags & shipf::kFlagOarsOut, 0);
}

TEST(HydroModel, AnAnchoredShipLosesAtLeast9_5DtPerTick) {
    ShipState s{};
    s.flags = shipf::kFlagAnchored;
    const float dt = 1.0f / 60.0f;
    const Vec3 v = compute_ship_hydro_velocity(s, Vec3{0, 0, -5.0f}, 0.0f, 1.0f, dt, ocean_wind_at(0), nullptr, -1.0f);
    EXPECT_NEAR(-v.z, 5.0f - std::max(2.5f * dt + (0.0038f * 25.0f + 0.42f) * dt, 9.5f * dt), 1e-5f);
    const Vec3 slow = compute_ship_hydro_velocity(s, Vec3{0, 0, -0.05f}, 0.0f, 0.0f, dt, ocean_wind_at(0), nullptr, -1.0f);
    EXPECT_EQ(slow.z, 0.0f) << "never past rest";
}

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
        const bool moved = phys::body_get_position(s.body).x != body0.x ||
                           !(phys::body_get_rotation(s.body) == naval::ship_rotation(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(moved, c.teleports) << c.dx << " " << c.dyaw;
        EXPECT_EQ(s.last_sync_pos.x == s.net.pos.x, c.teleports || c.dx == 0.0f);
    }
}

TEST(ShipStep, ASunkShipIsRaisedInTheHarbourAfter2_2Seconds) {
    Sea sea(ShipHullClass::ClassicCutter, false);
    sea.s().net.cargo_crates = 4;
    sea.sim->sink_ship(0);
    for (int i = 0; i < 131; ++i) sea.sim->step_ocean_ships();
    EXPECT_NE(sea.s().net.flags & shipf::kFlagSinking, 0) << "still going down at 2.18 s";
    for (int i = 0; i < 2; ++i) sea.sim->step_ocean_ships();
    const ShipState& n = sea.s().net;
    EXPECT_EQ(n.flags, shipf::kFlagProtected);
    EXPECT_EQ(n.pos, (Vec3{-1.5f * 9.5f, 0.0f, 88.5f}));
    EXPECT_EQ(n.yaw, kPi);
    EXPECT_EQ(n.hull_hp, n.hull_max_hp);
    EXPECT_EQ(n.cargo_crates, 0);
}

TEST(ShipStep, LeaksDrainOutsideSafeWaterAndFlotsamAges) {
    Sea sea(ShipHullClass::OarSkiff, false);
    shipf::leak_rate(sea.s().net) = 3;
    sea.sim->step_ocean_ships();
    EXPECT_NEAR(sea.s().net.hull_hp, 120.0f - 3.0f * 1.4f / 60.0f, 1e-4f);
    sea.s().net.pos = Vec3{0.0f, 0.0f, 80.0f};
    sea.sim->step_ocean_ships();
    EXPECT_EQ(shipf::leak_rate(sea.s().net), 0) << "safe water stops the leak";
    sea.sim->spawn_megafauna_flotsam_crate(Vec3{10, 0, 10}, 1, 1);
    sea.sim->flotsam[0].age_s = 299.99f;
    sea.sim->step_ocean_ships();
    EXPECT_TRUE(sea.sim->flotsam.empty());
}

}  // namespace
}  // namespace tw
