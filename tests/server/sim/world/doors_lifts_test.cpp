/*
 * Drives a region's doors, gates, lift, boss climbs and rope swings through the simulation's own
 * calls and checks the state they leave behind. A typical test builds a fresh region, puts players
 * into numbered slots, writes the fields that matter straight into the state, then makes an
 * interaction or runs steps. For doors and the lift, an interaction records an intent (open flag
 * and target angle, or moving and descending), and the step calls turn it into motion over many
 * ticks. Results are read back from the door, lift, rope or player, and from the newest entry in
 * the region's event list.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "server/sim/region_test_support.h"
#include "server/sim/movement/ropes_seats.h"
#include "server/sim/world/doors_lifts.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Has the same value as the targets the door code sets, so the tests can compare angles with exact
// equality.
constexpr float kHalfPi = 1.5707964f;

// One toggle door hinged at the origin of a flat stretch, 1.2 m wide along +x.
HingedDoorRuntime hand_door(uint8_t flags = 0) {
    HingedDoorRuntime d;
    d.def.hinge = Vec3{10.0f, 5.0f, 20.0f};
    d.def.width = 1.2f;
    d.def.height = 2.2f;
    d.def.thickness = 0.1f;
    d.def.swing = 1.0f;
    d.flags = flags;
    return d;
}

// Replaces whatever hinged doors the region came with, so index 0 is the door under test and no
// other door can answer a press.
std::unique_ptr<ArenaSim> door_region(uint8_t flags = 0) {
    auto sim = make_region();
    sim->hinged_doors = {hand_door(flags)};
    return sim;
}

TEST(HingedDoorToggle, ReachHeightAndRefusals) {
    struct Case {
        const char* name;
        Vec3 offset;  // from the door's middle (hinge + half width)
        bool ship, mounted, gate;
        bool acts;
    };
    // Pairs of cases bracket each limit from both sides. The height limit is 2.2 + 0.55 = 2.75
    // above the hinge, so 2.74 acts and 2.76 does not; those two stand 1 m away, well within
    // reach, so height alone decides. The last three also stand within reach and are refused for
    // their state.
    const Case cases[] = {
        {"in front", {0.0f, 0.0f, 1.0f}, false, false, false, true},
        {"just inside 2.65 m", {0.0f, 0.0f, 2.64f}, false, false, false, true},
        {"just past 2.65 m", {0.0f, 0.0f, 2.66f}, false, false, false, false},
        {"height + 0.55 above", {0.0f, 2.74f, 1.0f}, false, false, false, true},
        {"too far above", {0.0f, 2.76f, 1.0f}, false, false, false, false},
        {"aboard a ship", {0.0f, 0.0f, 1.0f}, true, false, false, false},
        {"mounted", {0.0f, 0.0f, 1.0f}, false, true, false, false},
        {"a gate is never toggled", {0.0f, 0.0f, 1.0f}, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = door_region(c.gate ? kDoorFlagGate : 0);
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{10.6f, 5.0f, 20.0f} + c.offset);
        if (c.ship) s.state.parent_ship_id = 77;
        if (c.mounted) s.state.mount_id = 900001;
        EXPECT_EQ(sim->try_toggle_hinged_door_interact(0), c.acts);
        // A refused press must leave no trace: the door stays shut and no event is sent. An
        // accepted one opens the door and sends exactly one.
        EXPECT_EQ(sim->hinged_doors[0].open, c.acts ? 1 : 0);
        EXPECT_EQ(region_test::count_events(*sim, 5), c.acts ? 1 : 0);
    }
}

TEST(HingedDoorToggle, OpensAwayFromTheActorAndCloses) {
    // The sign of the target is opposite to the actor's side: standing at z = 21 gives -1.5707964
    // and at z = 19 gives +1.5707964, so the panel swings away from whoever presses.
    for (float side : {1.0f, -1.0f}) {
        auto sim = door_region();
        place_player(*sim, 0, Vec3{10.6f, 5.0f, 20.0f + side});
        ASSERT_TRUE(sim->try_toggle_hinged_door_interact(0));
        EXPECT_EQ(sim->hinged_doors[0].target_angle, -side * kHalfPi);
        // Event at the panel's centre, half the height up.
        EXPECT_NEAR(sim->events.back().pos.y, 6.1f, 1e-5f);
        EXPECT_NEAR(sim->events.back().pos.x, 10.6f, 1e-5f);
        // A second press closes it.
        ASSERT_TRUE(sim->try_toggle_hinged_door_interact(0));
        EXPECT_EQ(sim->hinged_doors[0].open, 0);
        EXPECT_EQ(sim->hinged_doors[0].target_angle, 0.0f);
    }
    // A door left swung past 0.45 closes even with the open flag clear.
    auto sim = door_region();
    // The flag says closed but the panel stands at 0.46, so a press that looked at the flag alone
    // would open the door and set it to 1. Staying at 0 shows that the angle counts as well.
    sim->hinged_doors[0].door_angle = 0.46f;
    place_player(*sim, 0, Vec3{10.6f, 5.0f, 21.0f});
    ASSERT_TRUE(sim->try_toggle_hinged_door_interact(0));
    EXPECT_EQ(sim->hinged_doors[0].open, 0);
}

TEST(HingedDoorToggle, OnEqualDistanceTheLaterDoorWins) {
    auto sim = door_region();
    // Both doors have the same hinge and so exactly the same distance. A tie goes to the higher
    // index, and one press acts on a single door; a search that kept the first match would open
    // index 0 instead.
    sim->hinged_doors.push_back(hand_door());
    place_player(*sim, 0, Vec3{10.6f, 5.0f, 21.0f});
    ASSERT_TRUE(sim->try_toggle_hinged_door_interact(0));
    EXPECT_EQ(sim->hinged_doors[0].open, 0);
    EXPECT_EQ(sim->hinged_doors[1].open, 1);
}

TEST(HingedDoorStep, BotsOpenPlayersAreHeldBack) {
    {
        SCOPED_TRACE("a bot facing the closed door opens it");
        auto sim = door_region();
        // The bot stands 1.1 m from the panel on the +z side. A single step has to notice it, open
        // the door away from it and already start the swing, which is why the angle is checked
        // straight after.
        ArenaSim::CombatantSlot& b = place_player(*sim, 0, Vec3{10.6f, 5.0f, 21.1f});
        cf::status_flags(b.state) |= cf::kStatusBot;
        sim->step_hinged_doors();
        EXPECT_EQ(sim->hinged_doors[0].open, 1);
        EXPECT_EQ(sim->hinged_doors[0].target_angle, -kHalfPi);
        EXPECT_GT(std::fabs(sim->hinged_doors[0].door_angle), 0.0f);
    }
    {
        SCOPED_TRACE("a player walking into the closed door is put back and stopped");
        auto sim = door_region();
        ArenaSim::CombatantSlot& p = place_player(*sim, 0, Vec3{10.6f, 5.0f, 20.2f});
        p.state.vel = Vec3{1.0f, 0.0f, -3.0f};
        sim->step_hinged_doors();
        EXPECT_EQ(sim->hinged_doors[0].open, 0);
        // The player is pushed out to 20.42, on the side it came from. Just the velocity into the
        // panel is cleared; the x part is kept, so the player can go on sliding along the door.
        EXPECT_NEAR(p.state.pos.z, 20.0f + 0.05f + 0.34f + 0.03f, 1e-5f);
        EXPECT_EQ(p.state.vel.z, 0.0f);
        EXPECT_EQ(p.state.vel.x, 1.0f);
    }
    {
        SCOPED_TRACE("an open door stops nobody");
        auto sim = door_region();
        // One step runs right after the flag is set, so the panel has had no time to swing clear.
        // The player is left alone because the door counts as open, not because the panel has
        // moved out of the way.
        sim->hinged_doors[0].open = 1;
        sim->hinged_doors[0].target_angle = kHalfPi;
        ArenaSim::CombatantSlot& p = place_player(*sim, 0, Vec3{10.6f, 5.0f, 20.2f});
        sim->step_hinged_doors();
        EXPECT_EQ(p.state.pos.z, 20.2f);
    }
}

TEST(HingedDoorStep, PanelSpringsToItsTargetAndSnaps) {
    auto sim = door_region();
    sim->hinged_doors[0].open = 1;
    sim->hinged_doors[0].target_angle = kHalfPi;
    int ticks = 0;
    // The loop waits for exact equality, which a spring creeping towards its target might never
    // reach; it ends because the step snaps the angle and zeroes the rate. The cap of 600 keeps a
    // door that never settles from hanging the test.
    while (sim->hinged_doors[0].door_angle != kHalfPi && ticks < 600) {
        sim->step_hinged_doors();
        ++ticks;
    }
    EXPECT_EQ(sim->hinged_doors[0].door_angle, kHalfPi);
    EXPECT_EQ(sim->hinged_doors[0].swing_rate, 0.0f);
    EXPECT_GT(ticks, 10);
    EXPECT_LT(ticks, 120);
}

TEST(HubGate, OutlawsAndFightersAreKeptBackTheFerrymansBlowIsNoFight) {
    struct Case {
        const char* name;
        uint8_t outlaw;
        bool struck_by_ferryman;
        bool struck_by_player;
        bool kept_back;
    };
    const Case cases[] = {
        {"a plain walker pushes it", 0, false, false, false},
        {"a marked outlaw", 1, false, false, true},
        {"struck by a player within 6 s", 0, false, true, true},
        {"struck only by the Risen Ferryman", 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = door_region(kDoorFlagGate);
        ArenaSim::CombatantSlot& p = place_player(*sim, 0, Vec3{10.6f, 5.0f, 19.7f});
        p.outlaw_state = c.outlaw;
        // Set high so that the walker's own fighting cannot be what holds it back; the outlaw mark
        // and the last attacker are then the things that differ between cases.
        p.since_combat_s = 30.0f;  // struck nobody lately
        p.state.vel = Vec3{0.0f, 0.0f, 2.0f};
        if (c.struck_by_ferryman || c.struck_by_player) {
            ArenaSim::CombatantSlot& a = place_player(*sim, 1, Vec3{40.0f, 5.0f, 40.0f});
            if (c.struck_by_ferryman) {
                // The attacker is set up with both the bot flag and this exact name. The blow is 2
                // s old, as recent as the player's in the case above, so the different outcome
                // comes from who struck and not from when.
                cf::status_flags(a.state) |= cf::kStatusBot;
                std::snprintf(a.state.name, sizeof(a.state.name), "%s", "Risen Ferryman");
            }
            p.last_attacker_slot = 1;
            p.last_attacker_age_s = 2.0f;
        }
        sim->step_hinged_doors();
        const HingedDoorRuntime& g = sim->hinged_doors[0];
        if (c.kept_back) {
            // The walker started at 19.7, already too close, and is moved back to 20 - 0.43 =
            // 19.57. The last margin is 0.04 here, against 0.03 for the ordinary door.
            EXPECT_NEAR(p.state.pos.z, 20.0f - (0.05f + 0.34f + 0.04f), 1e-5f);
            EXPECT_EQ(p.state.vel.z, 0.0f);
            EXPECT_EQ(g.push_timer_s, 0.0f);
        } else {
            // Somebody let through is not moved by the step. The gate gives way instead: its push
            // timer is set to 2.5 s and it starts to swing at 1.44 * 7.5 = 10.8.
            EXPECT_EQ(p.state.pos.z, 19.7f);
            EXPECT_EQ(g.push_timer_s, 2.5f);
            EXPECT_NEAR(g.swing_rate, 1.44f * 7.5f, 1e-4f);  // pushed toward +1.44 from the near side
        }
    }
}

TEST(HubGate, AWaitingWalkerLetsTheGateSwingShut) {
    auto sim = door_region(kDoorFlagGate);
    sim->hinged_doors[0].door_angle = 1.0f;
    sim->hinged_doors[0].push_timer_s = 2.0f;
    place_player(*sim, 0, Vec3{10.6f, 5.0f, 22.0f}).since_combat_s = 30.0f;  // 2 m behind: waiting
    sim->step_hinged_doors();
    // The timer goes from 2.0 to 0 in a single step, where plain counting down would take off just
    // 1/60 s. A walker waiting there cancels the remaining time, so the gate begins to close at
    // once.
    EXPECT_EQ(sim->hinged_doors[0].push_timer_s, 0.0f);
    EXPECT_LT(sim->hinged_doors[0].door_angle, 1.0f);
}

// ------------------------------------------------------------------ the lift

ArenaSim::CombatantSlot& lift_player(ArenaSim& sim, float y, float dx = 0.0f) {
    return place_player(sim, 0, Vec3{-72.0f + dx, y, -9.5f});
}

TEST(MausoleumLift, InteractionReachAndDirection) {
    struct Case {
        const char* name;
        float travel, y, dx;
        uint8_t hold;
        bool acts;
        uint8_t descending;
    };
    // Travel runs from 0 at the top to 1 at the bottom. From the platform a press sends the lift
    // to the other end, while from a landing it calls the lift to that landing: travel 0 with the
    // player at 30.8 and 2.5 m away gives descending = 1. For refused cases the last column is not
    // checked.
    const Case cases[] = {
        {"on the platform at the top: goes down", 0.0f, 34.0f, 0.0f, 0, true, 1},
        {"on the platform at the bottom: goes up", 1.0f, 30.8f, 0.0f, 0, true, 0},
        {"calls it down to the bottom landing", 0.0f, 30.8f, 2.5f, 0, true, 1},
        {"calls it up to the top landing", 1.0f, 34.0f, 2.5f, 0, true, 0},
        {"just inside 3.15 m", 0.0f, 34.0f, 3.14f, 0, true, 1},
        {"past 3.15 m", 0.0f, 34.0f, 3.16f, 0, false, 0},
        {"below 29.6", 1.0f, 29.5f, 0.0f, 0, false, 0},
        {"held", 0.0f, 34.0f, 0.0f, 3, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        // The lift positions used in these tests are fixed world coordinates in this arena, so a
        // region built for another one would make the cases meaningless.
        ASSERT_EQ(sim->arena, ArenaId::GraveyardHub);
        sim->mausoleum_lift.travel = c.travel;
        sim->mausoleum_lift.hold = c.hold;
        // The travel was written by hand, so the level derived from it has to be brought into line
        // as well; otherwise the lift would start with two positions that disagree.
        sim->colosseum.lift_level = mausoleum_lift_level(c.travel);
        lift_player(*sim, c.y, c.dx);
        EXPECT_EQ(sim->trigger_mausoleum_kinematic_lift_interact(0), c.acts);
        EXPECT_EQ(sim->mausoleum_lift.moving, c.acts ? 1 : 0);
        if (!c.acts) continue;
        EXPECT_EQ(sim->mausoleum_lift.descending, c.descending);
        ASSERT_FALSE(sim->events.empty());
        EXPECT_EQ(sim->events.back().detail, 250);
        EXPECT_EQ(sim->events.back().text,
                  c.descending ? "Mausoleum Lift Descending..." : "Mausoleum Lift Ascending...");
    }
}

TEST(MausoleumLift, PressWhileMovingReversesAtOnce) {
    auto sim = make_region();
    lift_player(*sim, 34.0f);
    ASSERT_TRUE(sim->trigger_mausoleum_kinematic_lift_interact(0));
    // A cooldown is forced in while the lift is moving to show that it does not block the second
    // press. The reversal also clears it, so no old wait is left over.
    sim->mausoleum_lift.cooldown_s = 3.0f;
    ASSERT_TRUE(sim->trigger_mausoleum_kinematic_lift_interact(0));
    EXPECT_EQ(sim->mausoleum_lift.descending, 0);
    EXPECT_EQ(sim->mausoleum_lift.moving, 1);
    EXPECT_EQ(sim->mausoleum_lift.cooldown_s, 0.0f);
}

TEST(MausoleumLift, TravelTakesThreeAndAHalfSecondsThenCoolsDown) {
    auto sim = make_region();
    MausoleumLiftState& L = sim->mausoleum_lift;
    L.moving = 1;
    L.descending = 1;
    int ticks = 0;
    while (L.moving != 0 && ticks < 1000) {
        sim->step_mausoleum_kinematic_lift(1.0f / 60.0f);
        ++ticks;
    }
    // 3.5 s at 60 ticks a second is 210 ticks, and one tick either way allows for rounding as the
    // small steps add up. Travel must still end on exactly 1, not slightly past it.
    EXPECT_GE(ticks, 209);
    EXPECT_LE(ticks, 211);
    EXPECT_EQ(L.travel, 1.0f);
    EXPECT_EQ(sim->colosseum.lift_level, 255);
    EXPECT_EQ(L.cooldown_s, 4.0f);
    // The level follows the smoothstep of the travel, halves away from zero.
    EXPECT_EQ(mausoleum_lift_level(0.5f), 128);
    EXPECT_EQ(mausoleum_lift_level(0.0f), 0);
    EXPECT_NEAR(mausoleum_lift_floor_y(255), 30.8f, 1e-5f);
}

TEST(MausoleumLift, ARiderStartsItAfterTheCooldownAndTheDwell) {
    auto sim = make_region();
    MausoleumLiftState& L = sim->mausoleum_lift;
    L.cooldown_s = 1.0f;
    lift_player(*sim, 34.0f);
    int ticks = 0;
    while (L.moving == 0 && ticks < 600) {
        sim->step_mausoleum_kinematic_lift(1.0f / 60.0f);
        ++ticks;
    }
    EXPECT_EQ(L.descending, 1);
    // 60 ticks of cooldown, then 0.65 s of dwell (39 ticks).
    EXPECT_GE(ticks, 60 + 38);
    EXPECT_LE(ticks, 60 + 40);
    // The rider pressed nothing, so the start is announced with actor 0 rather than with the
    // rider's id.
    EXPECT_EQ(sim->events.back().actor_id, 0u);
    // Nobody on it: the dwell stays at 0 and nothing starts.
    auto empty = make_region();
    for (int i = 0; i < 120; ++i) empty->step_mausoleum_kinematic_lift(1.0f / 60.0f);
    EXPECT_EQ(empty->mausoleum_lift.moving, 0);
    EXPECT_EQ(empty->mausoleum_lift.dwell_s, 0.0f);
}

// ------------------------------------------------------------------- climbing

ArenaSim::CombatantSlot& boss(ArenaSim& sim, int slot, uint8_t archetype, const Vec3& at) {
    ArenaSim::CombatantSlot& b = place_player(sim, slot, at);
    b.state.player_id = 0;
    cf::status_flags(b.state) |= cf::kStatusBot;
    sf::mob_archetype(b.state) = archetype;
    return b;
}

TEST(BossClimb, WhoCanBeClimbed) {
    struct Case {
        const char* name;
        uint8_t archetype;
        uint8_t boss_phase;
        CombatPhase phase;
        float stagger_s;
        bool grabs;
    };
    // The boss is 2 m away in all cases, so distance is never the reason for a refusal. Archetype
    // 5 depends on its boss phase and is refused even when stunned and staggered; 6 is climbable
    // here through the stun and 7 through remaining stagger time. Archetype 4 is refused despite
    // having both a phase and stagger.
    const Case cases[] = {
        {"Talos before its seal breaks", 5, 0, CombatPhase::ParryStunned, 1.0f, false},
        {"Talos exposed", 5, 1, CombatPhase::Ready, 0.0f, true},
        {"the hydra stunned", 6, 0, CombatPhase::ParryStunned, 0.0f, true},
        {"the lich staggered", 7, 0, CombatPhase::Ready, 0.5f, true},
        {"the lich at rest", 7, 0, CombatPhase::Ready, 0.0f, false},
        {"not a raid boss", 4, 1, CombatPhase::Ready, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& p = place_player(*sim, 0, Vec3{0.0f, 40.0f, 0.0f});
        ArenaSim::CombatantSlot& b = boss(*sim, 1, c.archetype, Vec3{2.0f, 40.0f, 0.0f});
        b.state.boss_phase = c.boss_phase;
        b.state.phase = c.phase;
        b.stagger_s = c.stagger_s;
        EXPECT_EQ(sim->grab_boss_climb(p.state.player_id), c.grabs);
        EXPECT_EQ(sf::climbed_boss_id(p.state), c.grabs ? b.state.entity_id : 0u);
    }
}

TEST(BossClimb, LowGrabOnTalosAndTheFlingOnRelease) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& p = place_player(*sim, 0, Vec3{0.0f, 40.0f, 0.0f});
    // The player begins on a rope, and grabbing the boss has to let go of it, since one player
    // cannot follow a rope and a boss at the same time.
    p.state.attached_rope_id = 3;
    ArenaSim::CombatantSlot& b = boss(*sim, 1, 5, Vec3{4.4f, 39.0f, 0.0f});  // 4.51 m: within 4.6
    b.state.boss_phase = 1;
    ASSERT_TRUE(sim->grab_boss_climb(p.state.player_id));
    EXPECT_EQ(sf::climb_zone(p.state), 5);
    EXPECT_EQ(sf::climb_progress(p.state), 0.08f);
    EXPECT_EQ(p.climb_low_flag, 1);
    EXPECT_EQ(p.state.attached_rope_id, 0);
    EXPECT_FALSE(sim->grab_boss_climb(p.state.player_id)) << "already climbing";

    p.state.yaw = 0.0f;
    p.state.vel = Vec3{};
    ASSERT_TRUE(sim->release_boss_climb(p.state.player_id, true));
    EXPECT_EQ(sf::climbed_boss_id(p.state), 0u);
    // At yaw 0 the fling goes along +z, the opposite way to the rope leap tested below, which goes
    // along -z at the same yaw.
    EXPECT_NEAR(p.state.vel.z, 6.0f, 1e-5f);
    EXPECT_EQ(p.state.vel.y, 5.5f);
    // The recorded peak is at least 4.2 above the height of 40 where the player was placed, so the
    // fall is measured from up there.
    EXPECT_GE(p.fall_peak_y, 44.2f);
    EXPECT_EQ(sim->events.back().kind, CombatEventKind::BossClimbFlung);
    EXPECT_FALSE(sim->release_boss_climb(p.state.player_id, false));
}

// ---------------------------------------------------------------------- ropes

ActionRopeNet lift_test_rope(uint16_t id, const Vec3& payload) {
    ActionRopeNet r;
    r.id = id;
    r.kind = kSwingRopeKind;
    // The anchor is exactly one rope length above the payload, so the rope hangs straight down and
    // taut.
    r.anchor = payload + Vec3{0.0f, 3.0f, 0.0f};
    r.payload = payload;
    r.length = 3.0f;
    return r;
}

TEST(RopeSwing, GrabTheNearestFreeRope) {
    auto sim = make_region();
    // Any ropes the region already has are dropped, so the indexes and distances below depend just
    // on the three added here.
    sim->action_ropes.clear();
    ArenaSim::CombatantSlot& p = place_player(*sim, 0, Vec3{0.0f, 40.0f, 0.0f});
    sim->action_ropes.push_back(lift_test_rope(7, Vec3{2.0f, 41.1f, 0.0f}));
    sim->action_ropes.push_back(lift_test_rope(8, Vec3{-2.0f, 41.1f, 0.0f}));
    sim->action_ropes.push_back(lift_test_rope(9, Vec3{1.0f, 41.1f, 0.0f}));
    ArenaSim::CombatantSlot& other = place_player(*sim, 1, Vec3{30.0f, 40.0f, 0.0f});
    // A rope counts as taken because some player's state names it; nothing is written on the rope
    // itself. That leaves ropes 7 and 8, both 2 m to the side.
    other.state.attached_rope_id = 9;  // the nearest is held by another
    // An id of 0 asks for the nearest free rope, while a real id, as in the last check, asks for
    // that one rope and does not fall back to another.
    ASSERT_TRUE(sim->grab_rope_swing(p.state.player_id, 0));
    EXPECT_EQ(p.state.attached_rope_id, 8) << "equal distance: the later rope";
    EXPECT_EQ(sim->action_ropes[1].swing_rate, 2.0f) << "a slow rope is kicked to 2 rad/s";
    EXPECT_EQ(cf::status_flags(p.state) & cf::kStatusGrounded, 0);
    EXPECT_FALSE(sim->grab_rope_swing(p.state.player_id, 0)) << "already holding one";
    // Asking for the held rope by id fails too.
    ArenaSim::CombatantSlot& q = place_player(*sim, 2, Vec3{1.0f, 40.0f, 0.0f});
    EXPECT_FALSE(sim->grab_rope_swing(q.state.player_id, 9));
}

TEST(RopeSwing, ReleaseLeapsForwardEvenWhenTheRopeIsGone) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& p = place_player(*sim, 0, Vec3{0.0f, 40.0f, 0.0f});
    p.state.attached_rope_id = 55;  // no such rope any more
    p.state.vel = Vec3{1.0f, -1.0f, 0.0f};
    p.state.yaw = 0.0f;
    ASSERT_TRUE(sim->release_rope_swing(p.state.player_id));
    EXPECT_EQ(p.state.attached_rope_id, 0);
    // With no rope to take a speed from, the player's own velocity is kept and the leap is added:
    // y becomes -1 + 2.8 = 1.8 and z becomes 0 - 2.4.
    EXPECT_NEAR(p.state.vel.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.state.vel.y, 1.8f, 1e-5f);
    EXPECT_NEAR(p.state.vel.z, -2.4f, 1e-5f);
    EXPECT_EQ(p.swing_fling_s, 1.6f);
    EXPECT_EQ(sim->events.back().kind, CombatEventKind::RopeSwingRelease);
    EXPECT_FALSE(sim->release_rope_swing(p.state.player_id));
}

TEST(RopeSwing, ReleaseTakesTheRopeTipsVelocity) {
    auto sim = make_region();
    sim->action_ropes = {lift_test_rope(7, Vec3{0.0f, 41.1f, 0.0f})};
    sim->action_ropes[0].swing_rate = 2.0f;  // at the bottom, swinging along -z
    ArenaSim::CombatantSlot& p = place_player(*sim, 0, Vec3{0.0f, 40.0f, 0.0f});
    p.state.attached_rope_id = 7;
    p.state.yaw = 0.0f;
    ASSERT_TRUE(sim->release_rope_swing(p.state.player_id));
    // The tip moves at 2 rad/s * 3 m = 6 m/s along -z, and the forward leap adds 2.4 the same way,
    // giving -8.4. At the bottom of the swing the tip has no upward speed, so y is the leap's 2.8
    // alone.
    EXPECT_NEAR(p.state.vel.z, -6.0f - 2.4f, 1e-4f);
    EXPECT_NEAR(p.state.vel.y, 2.8f, 1e-4f);
}

}  // namespace
}  // namespace tw
