#include "server/sim/movement/grapple_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "server/sim/region_test_support.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

using martial::VerletGrapplePhase;
using region_test::make_region;
using region_test::place_player;

constexpr uint16_t kBlock = 1u << 3;
constexpr uint16_t kJump = 1u << 2;

uint8_t ph(VerletGrapplePhase p) { return static_cast<uint8_t>(p); }

std::vector<CombatEventKind> kinds_of(const ArenaSim& sim) {
    std::vector<CombatEventKind> out;
    for (const CombatEventMsg& e : sim.events) out.push_back(e.kind);
    return out;
}

TEST(GrappleStage, WinchedRopeIsMadeFastWithTwoEventsAndTethers) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 3, region_test::kQuietHubSpot);
    martial::VerletGrappleRuntime& g = s.verlet_grapple;
    Vec3 L, R;
    martial::compute_grapple_hand_anchors(s.state.pos, s.state.yaw, L, R);
    g.phase = ph(VerletGrapplePhase::Caught);
    g.hook_world = L + Vec3{0, 5, -5};
    g.beam_radius = 0.26f;
    g.beam_floor_y = s.state.pos.y;
    g.rope_length = 9.0f;
    g.reset_rope_to_hands(L, g.hook_world);
    g.rope_length = 9.0f;
    s.last_input.buttons = kBlock;
    int ticks = 0;
    while (g.phase == ph(VerletGrapplePhase::Caught) && ticks < 120) {
        sim->events.clear();
        sim->step_mover_and_combat(3);
        ++ticks;
        if (g.phase == ph(VerletGrapplePhase::Caught)) {
            EXPECT_EQ(s.state.tethered_rope_id, 9003);
        }
    }
    ASSERT_EQ(g.phase, ph(VerletGrapplePhase::Anchored));
    ASSERT_EQ(kinds_of(*sim), (std::vector<CombatEventKind>{CombatEventKind::GrappleCueC, CombatEventKind::RopeSwingGrab}));
    EXPECT_EQ(sim->events[1].detail, 0);
    EXPECT_EQ(sim->events[0].actor_id, s.state.entity_id);
    EXPECT_EQ(sim->events[0].pos, g.hook_world);
    EXPECT_EQ(s.state.tethered_rope_id, 9003);
}

TEST(GrappleStage, SwingReplacesTheMoverAndAJumpLetsGo) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 2, region_test::kQuietHubSpot);
    cf::status_flags(s.state) = 0;
    martial::VerletGrappleRuntime& g = s.verlet_grapple;
    g.phase = ph(VerletGrapplePhase::Swinging);
    g.hook_world = s.state.pos + Vec3{0, 8, 0};
    g.rope_length = 5.0f;
    g.swing_angle = 0.4f;
    sim->step_mover_and_combat(2);
    ASSERT_EQ(g.phase, ph(VerletGrapplePhase::Swinging));
    EXPECT_EQ(s.state.attached_rope_id, 9002);
    EXPECT_EQ(s.state.tethered_rope_id, 0);
    // Only the pendulum placed the body: the hand point hangs rope_length under the hook.
    const Vec3 hand = s.state.pos + Vec3{0, 1.16f, 0};
    EXPECT_NEAR(length(hand - g.hook_world), 5.0f, 1e-4f);
    EXPECT_TRUE(sim->events.empty());

    sim->events.clear();
    s.last_input.buttons = kJump;
    sim->step_mover_and_combat(2);
    EXPECT_EQ(g.phase, ph(VerletGrapplePhase::Stowed));
    EXPECT_EQ(s.state.attached_rope_id, 0);
    bool released = false;
    for (const CombatEventMsg& e : sim->events) {
        if (e.kind != CombatEventKind::RopeSwingRelease) continue;
        released = true;
        EXPECT_GT(e.value, 0.0f);
    }
    EXPECT_TRUE(released);
    EXPECT_GT(s.swing_fling_s, 1.5f);
}

// Tracked hands drag the body up the rope; a hand sent from far away is held
// within arm's reach, so it cannot carry the body off.
TEST(GrappleStage, FarOffTrackedHandsCannotDragTheBody) {
    for (float far : {0.0f, 1e6f}) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 1, region_test::kQuietHubSpot);
        const Vec3 start = s.state.pos;
        martial::VerletGrappleRuntime& g = s.verlet_grapple;
        g.phase = ph(VerletGrapplePhase::Anchored);
        g.hook_world = start + Vec3{0, 6, 0};
        g.beam_floor_y = start.y - 30.0f;
        g.rope_length = 6.0f;
        ClientInputMsg& in = s.last_input;
        in.hands_present = 1;
        in.hand1_grip = 1.0f;  // one hand pulls; the body stands, so nothing hangs
        in.hand2_grip = 0.0f;
        in.hand1_pos = start + Vec3{-0.3f, 1.2f, 0};
        in.hand2_pos = start + Vec3{0.3f, 1.2f, 0};
        sim->step_mover_and_combat(1);  // the hand takes hold
        in.hand1_pos = in.hand1_pos + Vec3{0, -far, far};
        in.hand2_pos = in.hand2_pos + Vec3{0, -far, far};
        sim->step_mover_and_combat(1);
        EXPECT_LT(length(s.state.pos - start), 8.0f) << far;
        EXPECT_TRUE(std::isfinite(s.state.pos.x)) << far;
    }
}

// Hands that take hold of an anchored rope over a deck lift the body off it
// into a swing in the same tick: the swing places the body in the world, so
// the body leaves the deck then, facing the way it faced on the deck, and
// hangs the rope's length under the hook rather than somewhere off the ship.
TEST(GrappleStage, TrackedSwingFromADeckHangsUnderTheHook) {
    auto sim = make_region();
    const float ship_yaw = 0.7f;
    const uint64_t ship_id =
        region_test::hang_test_ship(*sim, Vec3{-40.0f, 30.0f, -90.0f}, ship_yaw, ShipHullClass::ClassicCutter);
    ASSERT_NE(ship_id, 0u);
    const ArenaSim::ShipSlot* ship = sim->find_ship(ship_id);
    ASSERT_NE(ship, nullptr);
    ArenaSim::CombatantSlot& s = place_player(*sim, 4, Vec3{0.5f, 1.0f, -0.4f});  // deck-local
    s.state.parent_ship_id = ship_id;
    s.state.yaw = 0.3f;
    const Transform deck = ship_world_transform(ship->net);
    martial::VerletGrappleRuntime& g = s.verlet_grapple;
    g.phase = ph(VerletGrapplePhase::Anchored);
    const Vec3 hands_mid_world = deck.transform_point(s.state.pos + Vec3{0.0f, 1.2f, 0.0f});
    g.hook_world = hands_mid_world + Vec3{0.0f, 3.5f, 0.0f};
    g.beam_floor_y = g.hook_world.y - 30.0f;
    g.rope_length = 4.0f;
    ClientInputMsg& in = s.last_input;
    in.yaw = s.state.yaw;  // the aim holds the deck-local facing
    in.hands_present = 1;
    in.hand1_grip = 1.0f;
    in.hand2_grip = 1.0f;
    in.hand1_pos = s.state.pos + Vec3{-0.3f, 1.2f, 0.0f};  // deck-local, as the client sends them
    in.hand2_pos = s.state.pos + Vec3{0.3f, 1.2f, 0.0f};
    sim->step_mover_and_combat(4);
    ASSERT_EQ(g.phase, ph(VerletGrapplePhase::Swinging));
    EXPECT_EQ(s.state.parent_ship_id, 0u);
    EXPECT_NEAR(wrap_angle(s.state.yaw - (0.3f + ship_yaw)), 0.0f, 1e-5f);
    const Vec3 hand = sim->combatant_world_pos(s.state) + Vec3{0.0f, 1.16f, 0.0f};
    EXPECT_NEAR(length(hand - g.hook_world), g.rope_length, 1e-3f);
    // The next tick swings on from there instead of carrying the body off again.
    sim->step_mover_and_combat(4);
    const Vec3 hand2 = sim->combatant_world_pos(s.state) + Vec3{0.0f, 1.16f, 0.0f};
    EXPECT_NEAR(length(hand2 - g.hook_world), g.rope_length, 1e-3f);
}

// A hand pulling hand over hand on an anchored rope draws a body standing on
// a deck toward the hook in the world, on a ship turned a quarter round: the
// body keeps its place and its velocity in the deck's frame, so the reel's
// world offset is turned into that frame rather than added to it as it is.
TEST(GrappleStage, AReelOnADeckDrawsTheBodyTowardTheHook) {
    auto sim = make_region();
    const uint64_t ship_id =
        region_test::hang_test_ship(*sim, Vec3{-40.0f, 30.0f, -90.0f}, 1.5707964f, ShipHullClass::ArgonautGalley);
    ASSERT_NE(ship_id, 0u);
    const ArenaSim::ShipSlot* ship = sim->find_ship(ship_id);
    ASSERT_NE(ship, nullptr);
    ArenaSim::CombatantSlot& s = place_player(*sim, 4, Vec3{0.0f, 1.0f, 0.0f});  // deck-local
    s.state.parent_ship_id = ship_id;
    cf::status_flags(s.state) |= cf::kStatusGrounded;
    const Transform deck = ship_world_transform(ship->net);
    const Vec3 chest = sim->combatant_world_pos(s.state) + Vec3{0.0f, 1.05f, 0.0f};
    martial::VerletGrappleRuntime& g = s.verlet_grapple;
    g.phase = ph(VerletGrapplePhase::Anchored);
    g.hook_world = chest + Vec3{2.5f, 0.4f, 0.0f};
    g.beam_floor_y = g.hook_world.y - 30.0f;
    ClientInputMsg& in = s.last_input;
    in.hands_present = 1;
    in.hand1_grip = 1.0f;  // one hand pulls: the body stands, nothing hangs
    in.hand2_grip = 0.0f;
    in.hand1_pos = s.state.pos + Vec3{-0.3f, 1.2f, 0.0f};  // deck-local, as the client sends them
    in.hand2_pos = s.state.pos + Vec3{0.3f, 1.2f, 0.0f};
    g.rope_length = length((deck.transform_point(in.hand1_pos) + deck.transform_point(in.hand2_pos)) * 0.5f -
                           g.hook_world);
    sim->step_mover_and_combat(4);  // the hand takes hold
    ASSERT_EQ(g.phase, ph(VerletGrapplePhase::Anchored));
    ASSERT_EQ(s.state.parent_ship_id, ship_id);
    const Vec3 before = sim->combatant_world_pos(s.state);
    // The hand draws 0.1 m of rope in, along the rope from the hook.
    const Vec3 from_hook = normalize_or_zero(before + Vec3{0.0f, 1.05f, 0.0f} - g.hook_world);
    in.hand1_pos = in.hand1_pos + deck.rot.conjugate().rotate(from_hook * 0.1f);
    sim->step_mover_and_combat(4);
    const Vec3 moved = sim->combatant_world_pos(s.state) - before;
    const Vec3 flat{moved.x, 0.0f, moved.z};
    const Vec3 toward{-from_hook.x, 0.0f, -from_hook.z};
    ASSERT_GT(length(flat), 0.05f);
    EXPECT_GT(dot(normalize_or_zero(flat), normalize_or_zero(toward)), 0.9f);
}

TEST(GrappleStage, BeamsOfTheHubBecomeCylinders) {
    std::vector<GrappleBeamSeg> segs;
    std::vector<martial::GrappleBeamCylinder> cyl;
    collect_verlet_grapple_cylinders(ArenaId::GraveyardHub, {}, segs, cyl);
    ASSERT_EQ(cyl.size(), 9u);
    EXPECT_TRUE(segs.empty());
    for (const auto& c : cyl) {
        EXPECT_FLOAT_EQ(c.radius, 0.26f);
        EXPECT_EQ(c.owner_ship_id, 0u);
    }
    EXPECT_EQ(cyl[6].end_a, (Vec3{-84.35f, 1.26f, 49.0f}));
    collect_verlet_grapple_cylinders(ArenaId::WhaleBelly, {}, segs, cyl);
    EXPECT_EQ(cyl.size(), 4u);
    EXPECT_FLOAT_EQ(cyl[3].beam_floor_y, 10.4f);
    collect_verlet_grapple_cylinders(ArenaId::TempleCourtyard, {}, segs, cyl);
    EXPECT_TRUE(cyl.empty());
}

}  // namespace
}  // namespace tw
