// Shots against action ropes and thrown grapple lines: which family cuts
// which rope, which shot flies on through a cut, and what a cut line does
// to the combatant who threw it.
#include <gtest/gtest.h>

#include "server/sim/region_test_support.h"
#include "server/sim/projectile_test_support.h"
#include "server/sim/combat/projectile_pass.h"
#include "server/sim/combat/projectiles.h"
#include "shared/martial/verlet_grapple.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::count_events;
using region_test::place_player;

// Far above the courtyard and the players standing in it, so a shot in the lane meets the ropes
// and lines a test hangs there and no floor or body.
constexpr float kSkyY = 300.0f;
// A shot starts at z 0 with 60 m/s along -z and a tick is 1/60 s, so one tick covers z 0 to -1. At
// -0.5 a rope lies in the middle of that step.
constexpr float kRopeZ = -0.5f;

// Fixture for the one-tick tests: a region with the shooter in slot 0, parked 30 m off the lane. A
// test hangs ropes or throws out lines, launches a shot, steps once and looks at what was cut.
struct Sky {
    std::unique_ptr<ArenaSim> sim = make_region();
    Sky() {
        sim->set_arena(ArenaId::TempleCourtyard);
        place_player(*sim, 0, Vec3{30.0f, 0.0f, 30.0f});
    }
    // A hanging rope crossing the shot lane at x, its payload 2 m under the anchor.
    ActionRopeNet& rope(uint16_t id, float x, uint8_t kind = 1, uint16_t key = 0) {
        ActionRopeNet r;
        r.id = id;
        r.kind = kind;
        r.anchor = Vec3{x, kSkyY + 2.0f, kRopeZ};
        r.payload = Vec3{x, kSkyY - 2.0f, kRopeZ};
        r.length = 4.0f;
        r.load_counter = key;
        r.payload_half_extents = Vec3{0.3f, 0.3f, 0.3f};
        sim->action_ropes.push_back(r);
        // The reference points into the vector, so the next rope() call may leave it dangling.
        // Keep it only for the last rope hung.
        return sim->action_ropes.back();
    }
    // The cut mark lives in the runtime map, keyed by rope id, not in the rope itself. A rope
    // without a runtime entry counts as uncut.
    bool cut(uint16_t id) const {
        const auto it = sim->action_rope_runtime.find(id);
        return it != sim->action_rope_runtime.end() && it->second.cut != 0;
    }
    // A shot from slot 0 down the lane (-z) through z 0 .. -1 at x.
    ArenaSim::ProjectileSlot shot(uint8_t kind, float x = 0.0f) {
        return region_test::shot_from(*sim, 0, kind, Vec3{x, kSkyY, 0.0f}, Vec3{0.0f, 0.0f, -60.0f});
    }
    // Slot i with its grapple line thrown out across the lane at height y.
    ArenaSim::CombatantSlot& line_out(int i, float y, uint8_t shortcut) {
        // The body stands on the ground 30 m to the side, so the shot can reach the line but not
        // its owner.
        ArenaSim::CombatantSlot& c = place_player(*sim, i, Vec3{-30.0f, 0.0f, static_cast<float>(i)});
        martial::VerletGrappleRuntime& g = c.verlet_grapple;
        g.phase = static_cast<uint8_t>(martial::VerletGrapplePhase::Thrown);
        g.shortcut_draw = shortcut;
        // Spreads the nodes evenly from x -2 to x 2, so the line crosses the lane at x 0. In a
        // Verlet chain a previous position equal to the current one means no speed, so the line
        // starts at rest.
        for (int k = 0; k < kGrappleNodeCount; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(kGrappleNodeCount - 1);
            g.node_pos[k] = Vec3{-2.0f + 4.0f * t, y, kRopeZ};
            g.node_prev[k] = g.node_pos[k];
        }
        // Both ids name the combatant's own line, so a cut that forgets to clear one of them shows
        // up as a value other than 0.
        c.state.attached_rope_id = static_cast<uint16_t>(martial::kGrappleRopeIdBase + i);
        c.state.tethered_rope_id = static_cast<uint16_t>(martial::kGrappleRopeIdBase + i);
        return c;
    }
};

// Cutting and flying on are separate columns because they do not go together: chain shot does
// both, while the incendiary shot, the broadhead and the sling stone fly on because they left the
// rope whole.
TEST(ProjectileRopes, WhichShotCutsAndWhichFliesOn) {
    struct Case { const char* name; uint8_t kind; bool cuts; bool flies_on; };
    for (const Case& c : std::initializer_list<Case>{
             {"round shot ends on the rope", 19, true, false},
             {"chain shot cuts and flies on", 20, true, true},
             {"incendiary shot passes ropes by", 21, false, true},
             {"a general bolt ends on the rope", 1, true, false},
             {"an arrow ends on the rope", 12, true, false},
             {"a fire arrow ends on the rope", 14, true, false},
             {"a broadhead does not cut ropes", 13, false, true},
             {"a sling stone does not cut ropes", 18, false, true},
         }) {
        SCOPED_TRACE(c.name);
        Sky sky;
        sky.rope(7, 0.0f);
        ASSERT_TRUE(launch_projectile(*sky.sim, sky.shot(c.kind)));
        sky.sim->step_projectiles_and_barriers();
        EXPECT_EQ(sky.cut(7), c.cuts);
        EXPECT_EQ(sky.sim->projectiles.size(), c.flies_on ? 1u : 0u);
        EXPECT_EQ(count_events(*sky.sim, 50), c.cuts ? 1 : 0);
    }
}

TEST(ProjectileRopes, OnlyTheFirstRopeMetIsCutAndReachIsRadiusPlusMargin) {
    Sky sky;
    // Rope 1 hangs 0.64 m to the side and rope 2 right in the path. Rope 1 is listed first, so a
    // pass that chose the nearest rope would cut rope 2 and fail here.
    sky.rope(1, 0.55f + 0.1f - 0.01f);   // just inside radius + 0.55 of the lane
    sky.rope(2, 0.0f);
    ASSERT_TRUE(launch_projectile(*sky.sim, sky.shot(1)));
    sky.sim->step_projectiles_and_barriers();
    EXPECT_TRUE(sky.cut(1));
    EXPECT_FALSE(sky.cut(2)) << "the first rope in list order is the one cut";

    Sky wide;
    wide.rope(1, 0.55f + 0.1f + 0.02f);  // just outside
    ASSERT_TRUE(launch_projectile(*wide.sim, wide.shot(1)));
    wide.sim->step_projectiles_and_barriers();
    EXPECT_FALSE(wide.cut(1));
    EXPECT_EQ(wide.sim->projectiles.size(), 1u);
}

// A grapple rope has kind 4 and is keyed 1000 plus its owner's slot, so for a shot from slot 0 key
// 1000 is its own rope and 1003 belongs to slot 3. Key 999 names no slot: the general family
// spares such a rope, the martial family cuts it.
TEST(ProjectileRopes, GrappleRopesSparedByKeyAndFamily) {
    struct Case { const char* name; uint8_t kind; uint16_t key; bool cuts; };
    for (const Case& c : std::initializer_list<Case>{
             {"general: a grapple rope keyed below 1000 is spared", 1, 999, false},
             {"general: the owner's own grapple rope is spared", 1, 1000, false},
             {"general: another slot's grapple rope is cut", 1, 1003, true},
             {"martial: the live owner's own grapple rope is spared", 12, 1000, false},
             {"martial: a grapple rope keyed below 1000 is cut", 12, 999, true},
             {"cannon: even the owner's own grapple rope is cut", 19, 1000, true},
         }) {
        SCOPED_TRACE(c.name);
        Sky sky;
        ActionRopeNet& r = sky.rope(9, 0.0f, 4, c.key);
        r.swing_angle = 0.0f;   // the martial test hangs it straight down from its anchor
        ASSERT_TRUE(launch_projectile(*sky.sim, sky.shot(c.kind)));
        sky.sim->step_projectiles_and_barriers();
        EXPECT_EQ(sky.cut(9), c.cuts);
    }
}

TEST(ProjectileRopes, CannonAndMartialCutsLetGoOfTheRope) {
    Sky sky;
    sky.rope(5, 0.0f);
    // Neither combatant is near the shot; the rope id alone ties them to rope 5. Attached and
    // tethered are separate fields, and a cut has to clear both kinds of hold.
    ArenaSim::CombatantSlot& rider = place_player(*sky.sim, 3, Vec3{-30.0f, 0.0f, 3.0f});
    rider.state.attached_rope_id = 5;
    ArenaSim::CombatantSlot& tied = place_player(*sky.sim, 4, Vec3{-30.0f, 0.0f, 4.0f});
    tied.state.tethered_rope_id = 5;
    ASSERT_TRUE(launch_projectile(*sky.sim, sky.shot(12)));
    sky.sim->step_projectiles_and_barriers();
    ASSERT_TRUE(sky.cut(5));
    EXPECT_EQ(rider.state.attached_rope_id, 0);
    EXPECT_EQ(tied.state.tethered_rope_id, 0);
}

// Two lines lie at the same place in the lane, and one shot cuts both in a single tick, with one
// event for each. The two owners differ in shortcut_draw, which decides where a cut line goes.
TEST(ProjectileGrappleLines, ChainShotCutsEveryLineAndFliesOn) {
    Sky sky;
    ArenaSim::CombatantSlot& a = sky.line_out(2, kSkyY, 0);
    ArenaSim::CombatantSlot& b = sky.line_out(5, kSkyY, 1);
    ASSERT_TRUE(launch_projectile(*sky.sim, sky.shot(20)));
    sky.sim->step_projectiles_and_barriers();
    EXPECT_EQ(sky.sim->projectiles.size(), 1u);
    EXPECT_EQ(count_events(*sky.sim, 50), 2);
    // Drawn as a weapon: the line comes back to the hands.
    EXPECT_EQ(a.verlet_grapple.phase, static_cast<uint8_t>(martial::VerletGrapplePhase::Held));
    Vec3 left, right;
    // The expected hand positions come from the combatant's position and yaw. After the cut, node
    // 0 must sit at the left hand and the last node at the right.
    martial::compute_grapple_hand_anchors(a.state.pos, a.state.yaw, left, right);
    EXPECT_NEAR(a.verlet_grapple.node_pos[0].y, left.y, 1e-4f);
    EXPECT_NEAR(a.verlet_grapple.node_pos[kGrappleNodeCount - 1].x, right.x, 1e-4f);
    EXPECT_EQ(a.verlet_grapple.beam_index, -1);
    // Drawn with the grapple button: it is put away.
    EXPECT_EQ(b.verlet_grapple.phase, static_cast<uint8_t>(martial::VerletGrapplePhase::Stowed));
    EXPECT_EQ(b.state.grapple_whirl_u8, 0);
    for (const ArenaSim::CombatantSlot* c : {&a, &b}) {
        EXPECT_EQ(c->state.attached_rope_id, 0);
        EXPECT_EQ(c->state.tethered_rope_id, 0);
    }
    // The count of 2 above keeps this loop from passing on a list without cut events. Detail 4 is
    // the same number that grapple ropes carry as their kind.
    for (const CombatEventMsg& e : sky.sim->events) {
        if (static_cast<uint8_t>(e.kind) == 50) {
            EXPECT_EQ(e.detail, 4);
        }
    }
}

TEST(ProjectileGrappleLines, AnArrowCutsTheFirstOtherLineAndEnds) {
    Sky sky;
    // Slot 0 comes first in slot order, so the archer's line survives because it is recognised as
    // his own, not because the scan stopped before it.
    ArenaSim::CombatantSlot& own = sky.line_out(0, kSkyY, 0);   // the archer's own line is spared
    ArenaSim::CombatantSlot& first = sky.line_out(2, kSkyY, 0);
    ArenaSim::CombatantSlot& second = sky.line_out(5, kSkyY, 0);
    // Kind 13, the broadhead, leaves action ropes alone but does cut a thrown line.
    ArenaSim::ProjectileSlot p = sky.shot(13);
    p.net.owner_id = own.state.entity_id;
    p.owner_state = own.state;
    ASSERT_TRUE(launch_projectile(*sky.sim, p));
    sky.sim->step_projectiles_and_barriers();
    EXPECT_TRUE(sky.sim->projectiles.empty());
    EXPECT_EQ(own.verlet_grapple.phase, static_cast<uint8_t>(martial::VerletGrapplePhase::Thrown));
    EXPECT_EQ(first.verlet_grapple.phase, static_cast<uint8_t>(martial::VerletGrapplePhase::Held));
    EXPECT_EQ(second.verlet_grapple.phase, static_cast<uint8_t>(martial::VerletGrapplePhase::Thrown));
}

// Both lines cross the lane at x 0, each failing one condition. The first is in reach but whirling
// rather than thrown; the second is thrown but 0.57 m above the lane, past radius 0.1 plus reach
// 0.45.
TEST(ProjectileGrappleLines, LinesNotOutAndLinesOutOfReachStay) {
    Sky sky;
    ArenaSim::CombatantSlot& held = sky.line_out(2, kSkyY, 0);
    held.verlet_grapple.phase = static_cast<uint8_t>(martial::VerletGrapplePhase::Whirling);
    ArenaSim::CombatantSlot& high = sky.line_out(3, kSkyY + 0.1f + 0.45f + 0.02f, 0);  // martial reach 0.45
    ASSERT_TRUE(launch_projectile(*sky.sim, sky.shot(12)));
    sky.sim->step_projectiles_and_barriers();
    EXPECT_EQ(sky.sim->projectiles.size(), 1u);
    EXPECT_EQ(held.verlet_grapple.phase, static_cast<uint8_t>(martial::VerletGrapplePhase::Whirling));
    EXPECT_EQ(high.verlet_grapple.phase, static_cast<uint8_t>(martial::VerletGrapplePhase::Thrown));
}

TEST(ProjectileGrappleLines, AnArrowCarryingALimbCutsAndFliesOn) {
    Sky sky;
    ArenaSim::CombatantSlot& c = sky.line_out(2, kSkyY, 0);
    ArenaSim::ProjectileSlot p = sky.shot(12);
    // The carried limb is what changes the outcome: an arrow without one ends on the line it cuts,
    // this one cuts and stays in the list.
    p.carries_limb = 1;
    p.limb_half_extents = Vec3{0.05f, 0.15f, 0.05f};
    ASSERT_TRUE(launch_projectile(*sky.sim, p));
    sky.sim->step_projectiles_and_barriers();
    EXPECT_EQ(c.verlet_grapple.phase, static_cast<uint8_t>(martial::VerletGrapplePhase::Held));
    EXPECT_EQ(sky.sim->projectiles.size(), 1u);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A hook thrown by slot 2 in the hub at the fixed beam from (-84.8, 7.8, 52.6) to (-79.2, 7.8, 52.6).
struct HookThrow {
    std::unique_ptr<ArenaSim> sim = region_test::make_region();
    ArenaSim::CombatantSlot* owner = nullptr;
    HookThrow() {
        sim->set_arena(ArenaId::GraveyardHub);
        sim->clear_action_physics();  // the hub's own ropes, slick and strut
        // The rope is measured from 1.25 m above the feet, here (-82, 2.05, 56). The beam is about
        // 6.7 m from there, inside the 2.6 to 16 m range, so the length is not clamped in the
        // latching test.
        owner = &region_test::place_player(*sim, 2, Vec3{-82.0f, 0.8f, 56.0f});
    }
    // Starts at the middle of the beam's length, at its z, and moves straight up or down. The sign
    // of vy therefore decides between latching from above and glancing from below.
    ArenaSim::ProjectileSlot hook(float y, float vy) {
        ArenaSim::ProjectileSlot p;
        p.owner_slot = 2;
        p.net.owner_id = owner->state.entity_id;
        p.owner_state = owner->state;
        p.net.kind = 4;
        p.net.pos = Vec3{-82.0f, y, 52.6f};
        p.net.vel = Vec3{0.0f, vy, 0.0f};
        p.net.size = 0.1f;
        p.life = 3.0f;
        return p;
    }
};

// Key 1002 is the thrower's own rope from slot 2 and 1005 is slot 5's. Latching removes the first
// and appends the new rope at the end, so the foreign rope moves up to index 0.
TEST(GrapplingHook, AFallingHookLatchesAndReplacesTheOwnersRope) {
    HookThrow h;
    ActionRopeNet old;
    old.id = 3;
    old.kind = 4;
    old.load_counter = 1002;
    h.sim->action_ropes.push_back(old);
    ActionRopeNet other;
    other.id = 4;
    other.kind = 4;
    other.load_counter = 1005;
    h.sim->action_ropes.push_back(other);
    // In one tick the hook sinks only about 5 cm, to roughly 7.95, so it catches the beam at 7.8
    // without having to pass through it.
    ASSERT_TRUE(launch_projectile(*h.sim, h.hook(8.0f, -3.0f)));
    h.sim->step_projectiles_and_barriers();
    EXPECT_TRUE(h.sim->projectiles.empty()) << "a latched hook ends";
    ASSERT_EQ(h.sim->action_ropes.size(), 2u);
    EXPECT_EQ(h.sim->action_ropes[0].id, 4) << "the other owner's rope keeps its place";
    const ActionRopeNet& r = h.sim->action_ropes[1];
    EXPECT_EQ(r.kind, 4);
    EXPECT_EQ(r.load_counter, 1002);
    EXPECT_NEAR(r.anchor.y, 7.8f, 1e-4f);
    const Vec3 anchor = h.owner->state.pos + Vec3{0.0f, 1.25f, 0.0f};
    EXPECT_NEAR(r.length, length(anchor - r.anchor), 1e-3f);
    EXPECT_EQ(h.owner->state.attached_rope_id, r.id);
    EXPECT_EQ(region_test::count_events(*h.sim, 57), 1);
}

TEST(GrapplingHook, RopeLengthIsHeldTo2_6Through16) {
    HookThrow h;
    // The measuring point is at y 7.25, about 0.63 m from the beam, so the length is raised to the
    // lower bound of 2.6.
    h.owner->state.pos = Vec3{-82.0f, 6.0f, 52.9f};   // close under the beam
    ASSERT_TRUE(launch_projectile(*h.sim, h.hook(8.0f, -3.0f)));
    h.sim->step_projectiles_and_barriers();
    ASSERT_EQ(h.sim->action_ropes.size(), 1u);
    EXPECT_FLOAT_EQ(h.sim->action_ropes[0].length, 2.6f);
}

TEST(GrapplingHook, ARisingHookGlancesOnceAndASpentHookPassesBeams) {
    HookThrow h;
    ASSERT_TRUE(launch_projectile(*h.sim, h.hook(7.6f, 3.0f)));
    h.sim->step_projectiles_and_barriers();
    ASSERT_EQ(h.sim->projectiles.size(), 1u);
    const ArenaSim::ProjectileSlot& p = h.sim->projectiles[0];
    EXPECT_EQ(p.hook_spent, 1);
    EXPECT_EQ(p.net.tier, 1);
    // The tick's fall, 0.1635 m/s, is taken first and the rest is turned round and damped: 3 -
    // 0.1635 = 2.8365, times -0.45 gives about -1.276.
    EXPECT_NEAR(p.net.vel.y, -0.45f * (3.0f - 0.1635f), 1e-4f);
    EXPECT_EQ(region_test::count_events(*h.sim, 4), 1);
    EXPECT_TRUE(h.sim->action_ropes.empty());

    HookThrow spent;
    ArenaSim::ProjectileSlot q = spent.hook(8.0f, -3.0f);
    // The throw is the same one that latches in the first test, so the flag alone keeps it from
    // catching.
    q.hook_spent = 1;
    ASSERT_TRUE(launch_projectile(*spent.sim, q));
    spent.sim->step_projectiles_and_barriers();
    EXPECT_TRUE(spent.sim->action_ropes.empty());
    EXPECT_EQ(spent.sim->projectiles.size(), 1u);
}

}  // namespace
}  // namespace tw
