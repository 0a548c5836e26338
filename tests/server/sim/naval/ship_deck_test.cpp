// Deck frames, boarding from the hub, the helm and the interact key aboard.
#include <gtest/gtest.h>

#include "server/sim/naval/naval_test_support.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace {

using naval_test::kOpenSea;
using naval_test::ocean;
using region_test::place_player;

// The deck spins at 0.5 rad/s and the warrior stands 4 m out along x, so detaching adds the deck's
// turning speed at that point: 0.5 x 4 = 2 m/s along -z. Without that term a warrior leaving a
// turning ship would start from rest in the world.
TEST(DeckFrame, DetachCarriesTheDecksTurn) {
    auto sim = ocean();
    const uint64_t id = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, ShipHullClass::ClassicCutter, "");
    ArenaSim::ShipSlot& ship = *sim->find_ship(id);
    shipf::yaw_rate(ship.net) = 0.5f;
    CombatantState c{};
    // From here pos is read in the ship's frame, because parent_ship_id is set; after the detach
    // the same field holds a world position.
    c.parent_ship_id = id;
    c.pos = Vec3{4.0f, 0.0f, 0.0f};
    sim->detach_from_ship_to_world(c, ship);
    EXPECT_EQ(c.parent_ship_id, 0u);
    EXPECT_NEAR(c.vel.x, 0.0f, 1e-6f);
    EXPECT_NEAR(c.vel.z, -2.0f, 1e-6f);
    EXPECT_NEAR(c.pos.x, kOpenSea.x + 4.0f, 1e-3f);
    // And back: the round trip keeps position and heading.
    ship.net.yaw = 0.7f;
    // A roll is added to the yaw so that the round trip has to undo the full rotation, not just
    // the heading.
    ship.net.roll = 0.1f;
    CombatantState w{};
    w.pos = kOpenSea + Vec3{1.0f, 2.0f, 3.0f};
    w.yaw = 0.2f;
    // Attaching takes the ship's yaw off the world heading, 0.2 - 0.7 = -0.5, and detaching adds
    // 0.7 again to give 0.2.
    sim->attach_to_ship_from_world(w, ship.net);
    EXPECT_EQ(w.parent_ship_id, id);
    EXPECT_NEAR(w.yaw, wrap_angle(0.2f - 0.7f), 1e-6f);
    shipf::yaw_rate(ship.net) = 0.0f;
    sim->detach_from_ship_to_world(w, ship);
    EXPECT_NEAR(w.pos.x, kOpenSea.x + 1.0f, 1e-3f);
    EXPECT_NEAR(w.pos.y, 2.0f, 1e-3f);
    EXPECT_NEAR(w.pos.z, kOpenSea.z + 3.0f, 1e-3f);
    EXPECT_NEAR(w.yaw, 0.2f, 1e-5f);
}

// Boarding puts the warrior on the hull's own spawn point in deck coordinates, wherever he stood
// in the world, and stops him. The crates he carried move into the hold: the ship gains 3, he is
// left with 0, and both cargo flags go up.
TEST(Boarding, FromTheHubOntoTheSpawnPointWithCarriedCrates) {
    auto sim = ocean();
    const uint64_t galley = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, ShipHullClass::ArgonautGalley, "");
    ArenaSim::CombatantSlot& p = place_player(*sim, 2, kOpenSea + Vec3{5, 0, 5});
    p.state.vel = Vec3{3, 0, 0};
    cf::carried_cargo(p.state) = 3;
    ASSERT_TRUE(sim->board_ship(p.state.player_id, galley));
    EXPECT_EQ(p.state.parent_ship_id, galley);
    EXPECT_EQ(p.state.pos, (Vec3{0.0f, 4.05f, -6.2f}));
    EXPECT_EQ(p.state.vel, Vec3{});
    const ShipState& n = sim->find_ship(galley)->net;
    EXPECT_EQ(n.cargo_crates, 3);
    EXPECT_NE(n.flags & shipf::kFlagHeavyLoad, 0);
    EXPECT_NE(n.flags & shipf::kFlagCarriedCargo, 0);
    EXPECT_EQ(cf::carried_cargo(p.state), 0);
    EXPECT_TRUE(sim->board_ship(p.state.player_id, galley)) << "already aboard";
    // Moving to another ship frees the helm it held.
    const uint64_t skiff = sim->spawn_ship_of_class(0, kOpenSea + Vec3{30, 0, 0}, 0.0f, ShipHullClass::OarSkiff, "");
    // The helm is given by writing the state directly, which skips the reach check. It holds the
    // entity id, while board_ship is asked by player id, so the release has to match the right one
    // of the two.
    sim->find_ship(galley)->net.helmsman_id = p.state.entity_id;
    ASSERT_TRUE(sim->board_ship(p.state.player_id, skiff));
    EXPECT_EQ(sim->find_ship(galley)->net.helmsman_id, 0u);
    EXPECT_EQ(p.state.pos, (Vec3{0.0f, 0.02f, -0.6f}));
    // An unknown ship and an unknown player are both refused by the return value, with a valid
    // partner in each call.
    EXPECT_FALSE(sim->board_ship(p.state.player_id, 424242));
    EXPECT_FALSE(sim->board_ship(777, skiff));
}

// A warrior set on a deck stands on it and lets go of whatever it clung to,
// as a warrior put anywhere else does: the boss it climbed stays behind.
TEST(Boarding, AWarriorSetOnADeckStandsThereAndClimbsNoMore) {
    auto sim = ocean();
    const uint64_t cutter = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, ShipHullClass::ClassicCutter, "");
    ArenaSim::CombatantSlot& p = place_player(*sim, 2, kOpenSea + Vec3{5, -1, 5});
    // The mask is computed as int, hence the cast back to the byte. The bit is cleared by hand so
    // that finding it set later proves boarding did it.
    cf::status_flags(p.state) = static_cast<uint8_t>(cf::status_flags(p.state) & ~cf::kStatusGrounded);
    sf::climbed_boss_id(p.state) = 77;
    sf::climb_zone(p.state) = 2;
    ASSERT_TRUE(sim->board_ship(p.state.player_id, cutter));
    EXPECT_NE(cf::status_flags(p.state) & cf::kStatusGrounded, 0) << "standing on the deck";
    EXPECT_EQ(sf::climbed_boss_id(p.state), 0u);
    EXPECT_EQ(sf::climb_zone(p.state), 0);
    // The coastal hand-off's attachment sets the same bit.
    ArenaSim::CombatantSlot& q = place_player(*sim, 3, kOpenSea + Vec3{-5, -1, 5});
    cf::status_flags(q.state) = static_cast<uint8_t>(cf::status_flags(q.state) & ~cf::kStatusGrounded);
    // This second way onto a deck goes by entity id and takes the deck position from the caller
    // instead of using the spawn point, so it has to set the grounded bit for itself.
    ASSERT_TRUE(sim->set_combatant_ship_attachment(q.state.entity_id, cutter, Vec3{0.0f, 0.05f, 1.0f}, Vec3{}, 0.0f,
                                                   0.0f, false));
    EXPECT_NE(cf::status_flags(q.state) & cf::kStatusGrounded, 0) << "handed over onto the deck";
}

// The basin brig floats at y 0 in the middle of the colosseum and is refused for its height there;
// the other brig is refused for its sinking flag.
TEST(Boarding, RefusedInTheColosseumBasinAndOnASinkingShip) {
    auto sim = ocean();
    const uint64_t basin = sim->spawn_ship_of_class(0, Vec3{68, 0, 24}, 0.0f, ShipHullClass::BroadsideBrig, "");
    const uint64_t sinking = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, ShipHullClass::BroadsideBrig, "");
    // sink_ship takes an index into the ship list, not a ship id: 1 is the second ship spawned.
    sim->sink_ship(1);
    ArenaSim::CombatantSlot& p = place_player(*sim, 2, kOpenSea);
    EXPECT_FALSE(sim->board_ship(p.state.player_id, basin));
    EXPECT_FALSE(sim->board_ship(p.state.player_id, sinking));
    // Raising the state alone is enough, so the height rule reads the ship's net position and not
    // its physics body.
    sim->find_ship(basin)->net.pos.y = 2.2f;
    EXPECT_TRUE(sim->board_ship(p.state.player_id, basin)) << "above the rim";
}

// The two ids differ in kind: helmsman_id keeps the entity id, owner_id the player id. Ownership
// is taken here because the ship was spawned with owner 0.
TEST(Helm, TakingItMakesAnOwnerlessShipYoursAndIsOneWarriorsAtATime) {
    auto sim = ocean();
    const uint64_t id = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, ShipHullClass::ClassicCutter, "");
    ArenaSim::CombatantSlot& a = place_player(*sim, 1, kOpenSea);
    ArenaSim::CombatantSlot& b = place_player(*sim, 2, kOpenSea);
    for (ArenaSim::CombatantSlot* s : {&a, &b}) ASSERT_TRUE(sim->board_ship(s->state.player_id, id));
    EXPECT_FALSE(sim->toggle_ship_helm(a.state.player_id)) << "out of reach at the spawn point";
    // The cutter's helm is at (0, 0.72, 4.45) on the deck. Standing 2.2 m behind it is still
    // within reach.
    a.state.pos = Vec3{0.0f, 0.72f, 4.45f + 2.2f};
    ASSERT_TRUE(sim->toggle_ship_helm(a.state.player_id));
    const ShipState& n = sim->find_ship(id)->net;
    EXPECT_EQ(n.helmsman_id, a.state.entity_id);
    EXPECT_EQ(n.owner_id, a.state.player_id);
    // The second warrior stands right on the helm, so the refusal can come from nothing but the
    // first one holding it.
    b.state.pos = Vec3{0.0f, 0.72f, 4.45f};
    EXPECT_FALSE(sim->toggle_ship_helm(b.state.player_id));
    // At 2.26 m a warrior is placed past the reach used for taking the helm; letting go isn't
    // bound by it.
    a.state.pos = Vec3{0.0f, 0.72f, 4.45f + 2.26f};
    sim->find_ship(id)->net.sail_state = shipf::kSailWindWarp;
    EXPECT_TRUE(sim->toggle_ship_helm(a.state.player_id)) << "the holder lets go from anywhere";
    EXPECT_EQ(n.helmsman_id, 0u);
    EXPECT_EQ(n.sail_state, shipf::kSailFurled) << "leaving the helm ends the wind warp";
    // The helm is free again and the horizontal distance is zero, which leaves the height as the
    // one reason to refuse: a difference of exactly 1.35 is already too much.
    a.state.pos = Vec3{0.0f, 0.72f + 1.35f, 4.45f};
    EXPECT_FALSE(sim->toggle_ship_helm(a.state.player_id)) << "|dy| must be below 1.35";
}

TEST(Interact, TheHelmByTheKeyAndTheBrigsOrdnanceRack) {
    auto sim = ocean();
    const uint64_t brig = sim->spawn_ship_of_class(0, kOpenSea, 0.0f, ShipHullClass::BroadsideBrig, "");
    ArenaSim::CombatantSlot& p = place_player(*sim, 4, kOpenSea);
    ASSERT_TRUE(sim->board_ship(p.state.player_id, brig));
    // 1.0 m from the rack, 1.6 m from the nearest cannon: the ordnance cycles.
    p.state.pos = Vec3{-1.0f, 0.0f, 0.0f};
    // The carried ordnance runs 1, 2, 3 and wraps to 1, not to 0. The press has to be set anew for
    // each round because the step consumes it.
    for (uint8_t want : {1, 2, 3, 1}) {
        p.interact_pressed = 1;
        sim->step_ocean_ships();
        EXPECT_EQ(p.interact_pressed, 0);
        EXPECT_EQ(cf::carried_ordnance(p.state), want);
    }
    EXPECT_EQ(sim->events.back().text, "Iron Cannonball");
    // Now he stands at the brig's helm, and the same key takes the helm instead of cycling the
    // rack.
    p.state.pos = Vec3{0.0f, 0.68f, 7.6f};
    p.interact_pressed = 1;
    sim->step_ocean_ships();
    EXPECT_EQ(sim->find_ship(brig)->net.helmsman_id, p.state.entity_id);
    EXPECT_EQ(cf::carried_ordnance(p.state), 0) << "dropped at the helm";
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// This runs the interact pass by itself. No ship was spawned, so there is nothing to catch and the
// press must stay at 1; clearing it here would take it away from the later users of the key.
TEST(Interact, ASwimmerWhoCatchesNoRopeKeepsThePress) {
    auto sim = naval_test::ocean();
    ArenaSim::CombatantSlot& p = region_test::place_player(*sim, 3, naval_test::kOpenSea + Vec3{0, -2, 0});
    p.interact_pressed = 1;
    sim->step_ship_interact_pass();
    EXPECT_EQ(p.interact_pressed, 1) << "left for salvage and the rest";
}

}  // namespace
}  // namespace tw
