/*
 * Sends staging messages to a region through apply_admin and checks the scene that results: where
 * the player stands, which bots, ships and loose props exist, and which rule flags changed. A test
 * builds a region, sets local_sandbox, places a player and then sends the action with its variant.
 * Message 1 is sent first where a bot is needed, so that a scene's clearing of old bots can be
 * seen. Positions are compared exactly where the scene sets them outright, and with a tolerance
 * where they are computed.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

#include "server/sim/region_test_support.h"
#include "server/sim/core/slot_fields.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;
using region_test::admin_msg;

// Tests both active and the AI state, so neither a seated player nor an inactive slot with
// leftover state adds to the count.
size_t bot_count(const ArenaSim& sim) {
    size_t n = 0;
    for (const auto& s : sim.slots)
        if (s.active == 1 && sf::is_ai(s.state)) ++n;
    return n;
}

TEST(AdminScenes, NothingOutsideTheSandbox) {
    for (uint8_t action : {9, 10, 11, 12, 13}) {
        auto sim = make_region();
        sim->local_sandbox = 0;
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{1, 2, 3});
        // Message 1 still adds its bot with the sandbox off. That bot surviving the second message
        // shows the scene was refused before it cleared anything.
        sim->apply_admin(admin_msg(1), 0, true);
        sim->apply_admin(admin_msg(action, 2), 0, true);
        EXPECT_EQ(bot_count(*sim), 1u) << int(action);
        EXPECT_EQ(s.state.pos, (Vec3{1, 2, 3})) << int(action);
        EXPECT_EQ(s.verlet_grapple.phase, 0) << int(action);
    }
}

TEST(AdminScenes, DuelVariants) {
    // Variant 5 expects exactly what variant 0 does, while 62 and 63 have spots of their own. Only
    // variant 1 turns bots_aggressive on.
    struct Case { uint8_t variant; Vec3 player; uint8_t aggressive; uint8_t phase; size_t props; };
    for (const Case& c : std::initializer_list<Case>{
             {0, {15.25f, 9.5f, 4.2f}, 0, 0, 3},
             {5, {15.25f, 9.5f, 4.2f}, 0, 0, 3},
             {1, {16.0f, 9.5f, 5.25f}, 1, 4, 0},
             {2, {15.15f, 9.5f, 4.2f}, 0, 1, 0},
             {62, {16.0f, 9.5f, 5.55f}, 0, 0, 0},
             {63, {15.65f, 9.5f, 3.15f}, 0, 0, 1},
         }) {
        auto sim = make_region();
        sim->local_sandbox = 1;
        // Set to 1 beforehand so that the 0 expected after the scene can only come from the scene.
        sim->pure_tourney_law = 1;
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{1, 2, 3});
        // Two bots go in before the duel, so a final count of one needs both a clear and a spawn:
        // 2, then 0, then 1. A scene that only added its opponent would leave 3.
        sim->apply_admin(admin_msg(1), 0, false);
        sim->apply_admin(admin_msg(1), 0, false);
        sim->apply_admin(admin_msg(9, c.variant), 0, false);
        EXPECT_EQ(s.state.pos, c.player) << int(c.variant);
        EXPECT_EQ(sim->bots_aggressive, c.aggressive) << int(c.variant);
        EXPECT_EQ(static_cast<uint8_t>(s.state.phase), c.phase) << int(c.variant);
        EXPECT_EQ(sim->pure_tourney_law, 0) << int(c.variant);
        EXPECT_EQ(sim->loose_props.size(), c.props) << int(c.variant);
        EXPECT_EQ(bot_count(*sim), 1u) << "the old bots gone, one opponent";
        EXPECT_EQ(s.has_pre_merchant_build, 1);
    }
}

TEST(AdminScenes, GrappleHangOnTheReefWreck) {
    auto sim = make_region();
    sim->local_sandbox = 1;
    // The player sits in slot 5 while the message names 0, so a scene that simply took slot 0
    // would miss.
    ArenaSim::CombatantSlot& s = place_player(*sim, 5, Vec3{1, 2, 3});
    sim->apply_admin(admin_msg(10, 2), 0, false);
    EXPECT_NEAR(s.state.pos.x, -67.35f, 1e-4f);
    EXPECT_NEAR(s.state.pos.y, 6.02f, 1e-4f);
    EXPECT_NEAR(s.state.pos.z, 58.05f, 1e-4f);
    const auto& g = s.verlet_grapple;
    EXPECT_EQ(g.phase, 5);
    EXPECT_EQ(s.state.tethered_rope_id, 9005);
    EXPECT_EQ(s.state.grapple_whirl_u8, 1);
    EXPECT_FLOAT_EQ(g.beam_radius, 0.26f);
    EXPECT_EQ(g.node_pos[22], g.hook_world + Vec3(0, 0.32f, 0));
    // The rope is bent once, at node 22, and its length is the sum of the two straight runs, node
    // 0 to 22 and 22 to 27.
    EXPECT_NEAR(g.rope_length, length(g.node_pos[22] - g.node_pos[0]) + length(g.node_pos[27] - g.node_pos[22]), 1e-4f);
    EXPECT_EQ(sf::first_rise_stage(s.state), 5);
}

TEST(AdminScenes, HarbourShipsSpawnedWhenMissing) {
    auto sim = make_region();
    sim->local_sandbox = 1;
    sim->ships.clear();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{1, 2, 3});
    sim->apply_admin(admin_msg(10, 1), 0, false);
    ASSERT_EQ(sim->ships.size(), 2u);
    EXPECT_EQ(sim->ships[0].net.pos, (Vec3{14.8f, 0.0f, 98.5f}));
    EXPECT_EQ(sim->ships[1].net.pos, (Vec3{-3.8f, 0.0f, 82.5f}));
    EXPECT_EQ(sim->ships[0].net.hull_class, 2);
    EXPECT_EQ(s.state.pos, (Vec3{4.4f, 0.04f, 68.2f}));
    // A skiff at x -20 or less is not the scene's: a second one is spawned.
    sim->ships[1].net.pos.x = -25.0f;
    // The ship in slot 0 still serves, so just one is added and the count goes from 2 to 3.
    sim->apply_admin(admin_msg(10, 1), 0, false);
    EXPECT_EQ(sim->ships.size(), 3u);
}

TEST(AdminScenes, GalleyAtSeaUnderWay) {
    auto sim = make_region();
    sim->local_sandbox = 1;
    sim->ships.clear();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{1, 2, 3});
    // An unrelated skiff takes index 0, so the scene has to move it out of the way and put its own
    // galley at index 1.
    sim->spawn_ship_of_class(0, Vec3{30, 0, 30}, 0.5f, ShipHullClass::OarSkiff, "Other");
    for (uint8_t variant : {uint8_t{0}, uint8_t{7}}) {
        sim->apply_admin(admin_msg(13, variant), 0, false);
        ASSERT_EQ(sim->ships.size(), 2u) << "one galley spawned, then reused";
        // Both references are taken anew after each message, because the message may add a ship to
        // the list they point into.
        const ShipState& other = sim->ships[0].net;
        const ShipState& galley = sim->ships[1].net;
        EXPECT_EQ(other.pos, (Vec3{-56.0f, 0.0f, 148.0f}));
        EXPECT_EQ(other.flags, 8);
        EXPECT_FLOAT_EQ(other.yaw, 0.5f) << "heading kept";
        EXPECT_EQ(galley.hull_class, 2);
        EXPECT_EQ(galley.pos, (Vec3{12.0f, 0.0f, 96.5f}));
        // Only the speed is pinned here; the direction of travel is left open.
        EXPECT_NEAR(length(galley.vel), 2.2f, 1e-5f);
        EXPECT_EQ(galley.sail_state, 3);
        EXPECT_EQ(s.state.pos, (Vec3{4.4f, 0.04f, 75.8f}));
        EXPECT_EQ(s.state.main_weapon, 16);
    }
}

}  // namespace
}  // namespace tw
