// The brig's cannons, cannon shots, the flotsam winch and the whale's maw.
#include <gtest/gtest.h>

#include "server/sim/naval/naval_test_support.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace {

using naval_test::kOpenSea;
using naval_test::ocean;
using region_test::place_player;

TEST(BrigCannon, ChainShotFromStarboardCannon4AfterSixtyTicks) {
    auto sim = ocean();
    const uint64_t brig = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, ShipHullClass::BroadsideBrig, "");
    ArenaSim::CombatantSlot& p = place_player(*sim, 4, kOpenSea);
    ASSERT_TRUE(sim->board_ship(p.state.player_id, brig));
    ArenaSim::ShipSlot& ship = *sim->find_ship(brig);
    ship.net.vel = Vec3{0.0f, 0.0f, -3.0f};
    cf::carried_ordnance(p.state) = 2;
    p.state.pos = Vec3{2.18f, 0.0f, 0.3f};  // cannon 4 at (2.18, 0, 0)
    p.interact_pressed = 1;
    sim->step_ship_interact_pass();
    EXPECT_EQ(shipf::ordnance(ship.net)[4], 2);
    EXPECT_EQ(cf::carried_ordnance(p.state), 0);
    EXPECT_EQ(sim->events.back().text, "Loaded Deck Cannon!");
    p.interact_pressed = 1;
    sim->step_ship_interact_pass();
    EXPECT_EQ(shipf::fuse(ship.net)[4], 60);
    EXPECT_EQ(sim->events.back().kind, CombatEventKind::ShipCannon) << "the fuse's sparks, not the shot's blast";
    EXPECT_EQ(sim->events.back().detail, 4);
    EXPECT_EQ(sim->events.back().text, "Deck Cannon Fuse Lit!");
    for (int i = 0; i < 10; ++i) sim->step_brig_cannons(ship);
    p.interact_pressed = 1;
    sim->step_ship_interact_pass();
    EXPECT_EQ(shipf::fuse(ship.net)[4], 50) << "a lit fuse is not restarted";
    const size_t shots = sim->projectiles.size();
    for (int i = 0; i < 49; ++i) sim->step_brig_cannons(ship);
    EXPECT_EQ(sim->projectiles.size(), shots);
    sim->step_brig_cannons(ship);
    ASSERT_EQ(sim->projectiles.size(), shots + 1);
    const ArenaSim::ProjectileSlot& shot = sim->projectiles.back();
    EXPECT_EQ(shot.net.kind, 20);
    EXPECT_EQ(shot.damage, 65.0f);
    EXPECT_EQ(shot.launch_ship_id, brig);
    EXPECT_EQ(shot.net.owner_id, p.state.entity_id) << "the nearest crew member fires it";
    EXPECT_NEAR(length(shot.net.vel - ship.net.vel), 44.0f, 1e-3f);
    EXPECT_GT(shot.net.vel.x, 40.0f) << "starboard";
    EXPECT_FLOAT_EQ(ship.recoil_impulse, -0.48f);
    EXPECT_EQ(shipf::ordnance(ship.net)[4], 0);
    EXPECT_EQ(static_cast<int>(sim->events.back().kind), 119);
    EXPECT_EQ(sim->events.back().value, 44.0f);
}

// A cannon shot flies for 4.5 s and passes through the hull that fired it
// only for the first 0.3 s of that flight: a ball lobbed straight up off a
// brig's deck comes down on that same deck and holes it.
TEST(BrigCannon, AShotSparesItsOwnHullOnlyForItsFirst300Milliseconds) {
    auto sim = ocean();
    const uint64_t brig = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, ShipHullClass::BroadsideBrig, "");
    const ArenaSim::ShipSlot& ship = *sim->find_ship(brig);
    ASSERT_FALSE(sim->ship_protected_from_damage(ship));
    sim->spawn_cannon_projectile(brig, brig, 19, kOpenSea + Vec3{0.0f, 1.5f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}, 5.0f,
                                 85.0f, Vec3{});
    ASSERT_EQ(sim->projectiles.size(), 1u);
    EXPECT_FLOAT_EQ(sim->projectiles.back().life, 4.5f);
    sim->drain_events();
    int struck_tick = -1;
    for (int tick = 1; tick <= 120 && struck_tick < 0; ++tick) {
        sim->step_projectiles_and_barriers();
        for (const CombatEventMsg& e : sim->drain_events())
            if (e.kind == CombatEventKind::RamImpact && e.target_id == brig) struck_tick = tick;
    }
    ASSERT_GT(struck_tick, 0) << "the ball falls back onto its own deck";
    // Spared while more than 4.2 s of its flight remain: 0.3 s, 18 ticks (the
    // tick that lands on 4.2 itself may fall either side in float).
    EXPECT_GE(struck_tick, 18);
    EXPECT_LE(struck_tick, 19);
    EXPECT_LT(ship.net.hull_hp, ship.net.hull_max_hp);
}

// A warrior whose skull blazes lights a loaded cannon's touch-hole by
// standing at it, as a burning one does.
TEST(BrigCannon, ABlazingSkullAtTheTouchHoleLightsTheFuse) {
    auto sim = ocean();
    const uint64_t brig = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, ShipHullClass::BroadsideBrig, "");
    ArenaSim::CombatantSlot& p = place_player(*sim, 4, kOpenSea);
    ASSERT_TRUE(sim->board_ship(p.state.player_id, brig));
    ArenaSim::ShipSlot& ship = *sim->find_ship(brig);
    shipf::ordnance(ship.net)[1] = 1;  // port cannon 1 at (-2.18, 0, 0)
    p.state.pos = Vec3{-2.18f, 0.0f, 0.2f};
    ASSERT_EQ(p.burn, 0);
    sim->step_brig_cannons(ship);
    ASSERT_EQ(shipf::fuse(ship.net)[1], 0) << "neither burning nor blazing";
    sf::blazing_skull(p.state) = 40;
    sim->step_brig_cannons(ship);
    EXPECT_EQ(shipf::fuse(ship.net)[1], 59) << "lit, and burning down from this tick";
    EXPECT_EQ(sim->events.back().kind, CombatEventKind::ShipCannon);
}

TEST(CannonShot, DirectionFallsBackAndVelocityAddsTheShips) {
    auto sim = ocean();
    const uint64_t id = sim->spawn_cannon_projectile(5, 0, 21, Vec3{}, Vec3{0, 0, 0.001f}, 40.0f, 45.0f, Vec3{1, 0, 0});
    ASSERT_NE(id, 0u);
    const ArenaSim::ProjectileSlot& p = sim->projectiles.back();
    EXPECT_EQ(p.net.vel, (Vec3{1.0f, 0.0f, -40.0f}));
    EXPECT_EQ(p.net.flags, 2) << "the fire-pot burns";
    EXPECT_EQ(p.owner_slot, -1);
    EXPECT_EQ(p.gravity, 9.81f);
}

TEST(Winch, ACrateOfKind12With20LootGivesCargoAndAnIntakeItemOf16) {
    auto sim = ocean();
    const uint64_t id = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, ShipHullClass::ClassicCutter, "");
    ArenaSim::CombatantSlot& p = place_player(*sim, 1, kOpenSea);
    ASSERT_TRUE(sim->board_ship(p.state.player_id, id));
    sim->spawn_megafauna_flotsam_crate(kOpenSea + Vec3{12.6f, 0, 0}, 1, 1);  // out of reach
    EXPECT_FALSE(sim->winch_nearest_flotsam(p.state.player_id));
    sim->spawn_megafauna_flotsam_crate(kOpenSea + Vec3{0, 0, 12.4f}, 12, 20);
    ASSERT_TRUE(sim->winch_nearest_flotsam(p.state.player_id));
    EXPECT_EQ(sim->flotsam.size(), 1u);
    EXPECT_EQ(sim->find_ship(id)->net.cargo_crates, 20);
    EXPECT_NE(sim->find_ship(id)->net.flags & shipf::kFlagHeavyLoad, 0);
    const auto* intake = sim->find_player_intake(p.state.player_id);
    ASSERT_NE(intake, nullptr);
    bool found = false;
    for (const InventoryItem& it : *intake) {
        if (it.category != 4) continue;
        found = true;
        EXPECT_EQ(it.subtype, 11);
        EXPECT_EQ(it.count & 0x7F, 16);
        EXPECT_EQ(it.itemDefId, 0xF02D + 11);
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(static_cast<int>(sim->events.back().kind), 16);
}

TEST(WhaleMaw, AShip10mAwayEnds30mAwayAnchoredAndStill) {
    auto sim = ocean();
    const uint64_t id = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, ShipHullClass::ClassicCutter, "");
    ArenaSim::ShipSlot& s = *sim->find_ship(id);
    s.net.vel = Vec3{4, 0, 0};
    Vec3 surface{};
    ASSERT_TRUE(sim->stage_ship_clear_of_whale_maw(id, kOpenSea - Vec3{10, 0, 0}, &surface));
    EXPECT_NEAR(s.net.pos.x, kOpenSea.x + 20.0f, 1e-3f);
    EXPECT_EQ(s.net.vel, Vec3{});
    EXPECT_NE(s.net.flags & shipf::kFlagAnchored, 0);
    EXPECT_EQ(s.last_sync_pos, s.net.pos);
    EXPECT_NEAR(surface.x, s.net.pos.x + 6.5f, 1e-3f);
    const Vec3 before = s.net.pos;
    ASSERT_TRUE(sim->stage_ship_clear_of_whale_maw(id, before - Vec3{25, 0, 0}, nullptr));
    EXPECT_EQ(s.net.pos, before) << "25 m away is left alone";
    EXPECT_FALSE(sim->stage_ship_clear_of_whale_maw(99999, Vec3{}, nullptr));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Salvage walks the very sites the shared generator lists for the region's
// arena and seed: in the hub and on the open sea a diver at a listed wreck
// takes it, once; beside it, above it or in the wrong arena nothing happens.
TEST(Salvage, ADiverAtAGeneratedWreckTakesItOnce) {
    for (ArenaId arena : {ArenaId::GraveyardHub, ArenaId::OpenOcean}) {
        SCOPED_TRACE(static_cast<int>(arena));
        auto sim = region_test::make_region();
        sim->set_arena(arena);
        std::vector<procgen::SunkenWreckSite> sites;
        procgen::generate_sunken_wrecks(arena, IslandBiome(0), sim->world_seed(), sites);
        ASSERT_GE(sites.size(), 2u);
        const procgen::SunkenWreckSite& w = sites.back();
        // Reach is measured from the site's salvage point, the cache a diver
        // swims to, not from the hull's origin 3.3 m away from it.
        ArenaSim::CombatantSlot& a = region_test::place_player(*sim, 1, w.salvage_position + Vec3{3.3f, 0.0f, 0.0f});
        ArenaSim::CombatantSlot& b = region_test::place_player(*sim, 2, w.salvage_position + Vec3{0.0f, 0.0f, 3.2f});
        EXPECT_FALSE(sim->try_salvage_sunken_wreck(1)) << "3.3 m from the salvage point is out of reach";
        ASSERT_TRUE(sim->try_salvage_sunken_wreck(2));
        EXPECT_EQ(sim->events.back().text, "Sunken Barnacle Salvage");
        EXPECT_EQ(sim->events.back().pos, w.position);
        EXPECT_EQ(sim->salvaged_wrecks.count(w.id), 1u);
        a.state.pos = w.salvage_position;
        EXPECT_FALSE(sim->try_salvage_sunken_wreck(1)) << "already salvaged";
        b.state.pos = sites.front().salvage_position;
        b.state.pos.y = -1.1f;
        EXPECT_FALSE(sim->try_salvage_sunken_wreck(2)) << "not diving";
        b.state.pos = sites.front().salvage_position;
        EXPECT_TRUE(sim->try_salvage_sunken_wreck(2)) << "the other wreck is still there";
        EXPECT_FALSE(sim->try_salvage_sunken_wreck(96)) << "the scratch slot";
    }
    // Where the generator lists no wreck, a diver at the ocean's wreck finds nothing.
    std::vector<procgen::SunkenWreckSite> sea;
    procgen::generate_sunken_wrecks(ArenaId::OpenOcean, IslandBiome(0), 0, sea);
    auto fort = region_test::make_region();
    fort->set_arena(ArenaId::GuildFortress);
    region_test::place_player(*fort, 1, sea.front().position);
    EXPECT_FALSE(fort->try_salvage_sunken_wreck(1));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The region's last combatant slot (95) is a slot like any other: a diver
// there salvages, a gunner there is the shot's owner, and a warrior there can
// be put aboard a ship.
TEST(NavalActions, TheLastCombatantSlotIsNoExile) {
    constexpr int kLast = kCombatantSlotCount - 1;
    auto sim = region_test::make_region();
    std::vector<procgen::SunkenWreckSite> sites;
    procgen::generate_sunken_wrecks(sim->arena, IslandBiome(0), sim->world_seed(), sites);
    ASSERT_FALSE(sites.empty());
    ArenaSim::CombatantSlot& diver = place_player(*sim, kLast, sites.front().salvage_position);
    EXPECT_TRUE(sim->try_salvage_sunken_wreck(kLast)) << "a diver in slot 95";

    const uint64_t ship = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, ShipHullClass::ClassicCutter, "");
    sim->spawn_cannon_projectile(diver.state.entity_id, ship, 0, kOpenSea, Vec3{0, 0, -1}, 40.0f, 10.0f, Vec3{});
    ASSERT_FALSE(sim->projectiles.empty());
    EXPECT_EQ(sim->projectiles.back().owner_slot, kLast) << "the gunner in slot 95 owns its shot";

    EXPECT_TRUE(sim->set_combatant_ship_attachment(diver.state.entity_id, ship, Vec3{0.3f, 0.05f, 0.0f}, Vec3{}, 0.0f,
                                                   0.0f, false));
    EXPECT_EQ(diver.state.parent_ship_id, ship);
}

}  // namespace
}  // namespace tw
