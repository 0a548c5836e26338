// Rope swings (the pendulum, the ride, the jump off), tavern seats (holding
// still, standing up, the head turn) and boss climb holds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "server/sim/region_test_support.h"
#include "server/sim/movement/ropes_seats.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combatant_fields.h"
#include "support/test_values.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

using ::tw::testing::kDt;

// Builds the rope these tests share. Tests refer to it by id 12 in attached_rope_id and as the key
// of action_rope_runtime, so changing the id here breaks those links. The anchor height of 8 is
// the base for the expected bob heights: 8 - 3 = 5 for a 3 m rope at rest.
ActionRopeNet swing_rope(float length, float angle, float rate) {
    ActionRopeNet r;
    r.id = 12;
    r.kind = 4;
    r.anchor = Vec3{100.0f, 8.0f, 100.0f};
    r.length = length;
    r.swing_angle = angle;
    r.swing_rate = rate;
    return r;
}

// The step itself has to keep angle and rate in range on every tick. The row that starts at 3 rad
// and 40 rad/s must therefore be pulled inside 1.18 and 4.5 by its first step.
TEST(Pendulum, DecaysWithoutInputAndNeverPassesItsLimits) {
    struct Case {
        const char* name;
        float angle, rate, drive;
        int ticks;
    };
    // A drive of 1 pushes along the current motion and -1 pushes against it, because the loop
    // multiplies it by the sign of the swing rate. A rate of exactly 0 counts as positive, so the
    // pumped row can start from rest at angle 0.
    const Case cases[] = {
        {"free from 1 rad", 1.0f, 0.0f, 0.0f, 600},
        {"pumped hard", 0.0f, 0.0f, 1.0f, 1200},
        {"pumped against", 0.5f, 4.0f, -1.0f, 1200},
        {"wild start", 3.0f, 40.0f, 1.0f, 600},
        {"broken drive", 0.3f, 0.0f, NAN, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionRopeNet r = swing_rope(3.0f, c.angle, c.rate);
        float peak_late = 0.0f;
        for (int i = 0; i < c.ticks; ++i) {
            // Pump with the swing, as a player would.
            const float drive = c.drive * (r.swing_rate >= 0.0f ? 1.0f : -1.0f);
            step_pendulum_swing(r, std::isnan(c.drive) ? c.drive : drive, kDt);
            ASSERT_LE(std::fabs(r.swing_angle), 1.18f);
            ASSERT_LE(std::fabs(r.swing_rate), 4.5f);
            ASSERT_TRUE(std::isfinite(r.swing_angle));
            // Peaks are taken over the last 120 ticks, so the starting angle of a long run does
            // not count. A 600-tick run is measured from tick 480 on.
            if (i >= c.ticks - 120) peak_late = std::max(peak_late, std::fabs(r.swing_angle));
        }
        // The NAN row matches neither this condition nor the next, since NAN compares unequal to
        // everything. That row is held just to the limits and finiteness checked in the loop.
        if (c.drive == 0.0f) { EXPECT_LT(peak_late, 1.0f); }  // damped
        if (c.drive == 1.0f && c.angle == 0.0f) { EXPECT_GT(peak_late, 1.1f); }  // pumping climbs to the stop
    }
}

TEST(Pendulum, OneStepByHand) {
    ActionRopeNet r = swing_rope(3.0f, 1.0f, 0.0f);
    r.swing_yaw = 0.5f;
    step_pendulum_swing(r, 0.0f, kDt);
    // The order of the step matters: gravity changes the rate first, damping then scales the new
    // rate, and the angle moves by that result. At 1 rad on 3 m the pull is -sin(1) * 14.5 / 3,
    // about -4.07 rad/s². Moving the angle by the old rate, 0 here, would leave it at 1 rad for
    // this tick.
    const float w = (1.0f - 0.14f * kDt) * (0.0f + (-std::sin(1.0f) * 14.5f / 3.0f) * kDt);
    EXPECT_FLOAT_EQ(r.swing_rate, w);
    EXPECT_FLOAT_EQ(r.swing_angle, 1.0f + w * kDt);
    Vec3 p, v;
    evaluate_pendulum_bob_state(r, p, v);
    // The step leaves the bob position in payload, and it must equal what the evaluation derives
    // from angle, yaw and length.
    EXPECT_EQ(p, r.payload);
    EXPECT_NEAR(p.y, 8.0f - 3.0f * std::cos(r.swing_angle), 1e-5f);
    EXPECT_NEAR(p.x, 100.0f - std::sin(0.5f) * 3.0f * std::sin(r.swing_angle), 1e-5f);
    // A short rope swings as 1.5 m.
    ActionRopeNet s = swing_rope(0.2f, 0.0f, 1.0f);
    // At angle 0 the bob hangs at 8 - 1.5 = 6.5. A rate of 1 rad/s on the raised length gives 1.5
    // m/s, and with yaw 0 a positive rate moves the bob towards -z.
    evaluate_pendulum_bob_state(s, p, v);
    EXPECT_FLOAT_EQ(p.y, 8.0f - 1.5f);
    EXPECT_FLOAT_EQ(v.z, -1.5f);
}

// A region with one rope and a player already hanging on it. The pointer s refers to a slot inside
// the region that sim owns, so it must not outlive this struct.
struct Swing {
    std::unique_ptr<ArenaSim> sim = make_region();
    ArenaSim::CombatantSlot* s = nullptr;
    explicit Swing(float rate) {
        sim->set_arena(ArenaId::TempleCourtyard);
        sim->action_ropes.push_back(swing_rope(3.0f, 0.0f, rate));
        // The height is the resting hang point: anchor 8, minus 3 m of rope, minus the 1.15 m the
        // body hangs below the bob, gives 3.85.
        s = &place_player(*sim, 0, Vec3{100.0f, 3.85f, 100.0f});
        s->state.attached_rope_id = 12;
        // Set well away from the hang height, so that a later match with pos.y shows that the step
        // wrote it.
        s->fall_peak_y = 0.0f;
    }
};

TEST(RopeSwing, HangsUnderTheBobAndJumpsOffForwardAndUp) {
    Swing w(2.0f);
    w.s->state.yaw = 0.0f;  // facing -z, along the swing plane
    w.s->last_input.buttons = 1u << 2;
    // The tick of the jump still returns true although the rope is let go in it. The rope swings
    // first, so the release uses this tick's bob position and velocity.
    EXPECT_TRUE(step_action_rope_swing(*w.sim, 0));
    const ActionRopeNet& r = w.sim->action_ropes[0];
    Vec3 p, v;
    evaluate_pendulum_bob_state(r, p, v);
    EXPECT_EQ(w.s->state.pos, (p - Vec3{0.0f, 1.15f, 0.0f}));
    EXPECT_EQ(w.s->state.attached_rope_id, 0);
    // The launch adds 2.8 up and 2.4 along the facing to the bob's velocity. Here the bob does
    // about 2 rad/s * 3 m = 6 m/s towards -z, so the player leaves at roughly 8.4 m/s that way.
    EXPECT_EQ(w.s->state.vel, (v + Vec3{0.0f, 2.8f, -2.4f}));
    EXPECT_NEAR(length(v), 3.0f * std::fabs(r.swing_rate), 1e-4f);
    EXPECT_EQ(w.s->swing_fling_s, 1.6f);
    EXPECT_EQ(w.s->was_grounded, 0);
    EXPECT_EQ(w.s->fall_peak_y, w.s->state.pos.y);
    ASSERT_FALSE(w.sim->events.empty());
    EXPECT_EQ(w.sim->events.back().kind, CombatEventKind::RopeSwingRelease);
    // The event carries the full launch speed, jump push included, not the speed of the bob.
    EXPECT_FLOAT_EQ(w.sim->events.back().value, length(w.s->state.vel));
}

// Losing the rope differs from jumping off it: the step returns false, clears the attachment and
// raises no event.
TEST(RopeSwing, CutMissingOrWrongKindLetsGo) {
    struct Case {
        const char* name;
        uint8_t kind;
        bool cut;
        uint16_t id;
        bool holds;
    };
    const Case cases[] = {
        {"swing rope", 4, false, 12, true},
        {"cut", 4, true, 12, false},
        {"not a swing rope", 2, false, 12, false},
        {"unknown id", 4, false, 13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Swing w(0.0f);
        w.sim->action_ropes[0].kind = c.kind;
        // Runtime records are looked up by rope id, not by position in action_ropes, hence 12 here
        // and 0 on the line before.
        if (c.cut) w.sim->action_rope_runtime[12].cut = 1;
        w.s->state.attached_rope_id = c.id;
        EXPECT_EQ(step_action_rope_swing(*w.sim, 0), c.holds);
        EXPECT_EQ(w.s->state.attached_rope_id != 0, c.holds);
        EXPECT_TRUE(w.sim->events.empty());
    }
}

TEST(RopeSwing, JumpingOffATemporaryRopeRemovesEveryRecordOfIt) {
    struct Case {
        const char* name;
        uint16_t tag;
        bool removed;
    };
    // The rows pin the boundary for load_counter: 999 still counts as a fixed rope, 1000 and above
    // as a temporary one that goes when its rider jumps off.
    const Case cases[] = {{"fixed rope", 0, false}, {"tag 999", 999, false}, {"tag 1000", 1000, true},
                          {"grapple tie-off of slot 5", 1005, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Swing w(2.0f);
        w.sim->action_ropes[0].load_counter = c.tag;
        ActionRopeNet twin = w.sim->action_ropes[0];  // a second record under the same id
        w.sim->action_ropes.push_back(twin);
        // Carries the same tag under another id, so the test fails if removal goes by tag instead
        // of by id.
        ActionRopeNet other = swing_rope(3.0f, 0.0f, 0.0f);
        other.id = 13;
        other.load_counter = c.tag;
        w.sim->action_ropes.push_back(other);
        w.sim->action_rope_runtime[12].hit_ids.push_back(7);

        // Swinging alone never removes the rope.
        EXPECT_TRUE(step_action_rope_swing(*w.sim, 0));
        EXPECT_EQ(w.sim->action_ropes.size(), 3u);

        w.s->last_input.buttons = 1u << 2;
        EXPECT_TRUE(step_action_rope_swing(*w.sim, 0));
        EXPECT_EQ(w.s->state.attached_rope_id, 0);
        // Removal takes both records with id 12 and leaves id 13, so 3 become 1. A fixed rope
        // keeps all 3.
        const size_t left = c.removed ? 1u : 3u;
        ASSERT_EQ(w.sim->action_ropes.size(), left);
        EXPECT_EQ(w.sim->action_ropes.back().id, 13);  // another rope stays
        // The runtime record has to go with the rope, or its cut mark and hit list would remain
        // under an id that no longer has a rope.
        EXPECT_EQ(w.sim->action_rope_runtime.count(12), c.removed ? 0u : 1u);
        ASSERT_FALSE(w.sim->events.empty());
        EXPECT_EQ(w.sim->events.back().kind, CombatEventKind::RopeSwingRelease);
    }
}

// Covers the fixed seats of the hub. Ids are looked up per arena, so id 5 exists in the hub and
// not in the courtyard.
TEST(TavernSeat, StaysStandsUpAndTurnsTheHead) {
    const WorldTavernSeatDef* seat = find_world_tavern_seat_by_id(ArenaId::GraveyardHub, 5);
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(find_world_tavern_seat_by_id(ArenaId::TempleCourtyard, 5), nullptr);
    EXPECT_EQ(find_world_tavern_seat_by_id(ArenaId::GraveyardHub, 7), nullptr);
    struct Case {
        const char* name;
        float stick;
        uint16_t buttons;
        float look;  // off the seat's facing
        bool seated;
        float want_off;
    };
    // The stick rows bracket the threshold for standing up: 0.2 stays seated, 0.25 stands. The
    // look rows show the head limit: 2 rad aside is cut to 1.15, while -1 lies within it and is
    // kept.
    const Case cases[] = {
        {"stick 0.2", 0.2f, 0, 0.0f, true, 0.0f},
        {"stick 0.25", 0.25f, 0, 0.0f, false, 0.0f},
        {"jump", 0.0f, 1u << 2, 0.0f, false, 0.0f},
        {"looking 2 rad aside", 0.0f, 0, 2.0f, true, 1.15f},
        {"looking 1 rad the other way", 0.0f, 0, -1.0f, true, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        // Placed 0.3 m beside the seat, so the position check below proves that sitting pulls the
        // player onto it.
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, seat->position + Vec3{0.3f, 0.0f, 0.0f});
        pose_fields::set_seat(s.state, 5);
        s.state.yaw = seat->yaw + c.look;
        s.state.stamina = 10.0f;
        s.last_input.move_forward = c.stick;
        s.last_input.buttons = c.buttons;
        EXPECT_EQ(step_tavern_seat(*sim, 0), c.seated);
        EXPECT_EQ(pose_fields::seat(s.state), c.seated ? 5 : 0);
        if (c.seated) {
            EXPECT_EQ(s.state.pos, seat->position);
            EXPECT_NEAR(wrap_angle(s.state.yaw - seat->yaw), c.want_off, 1e-5f);
            // Sitting regenerates stamina at 1.35 times the normal rate.
            EXPECT_FLOAT_EQ(s.state.stamina, 10.0f + sim->tuning.stamina_regen_per_s * 1.35f * kDt);
        } else {
            // Standing up puts the player 0.34 m out along the seat's facing, measured from the
            // seat and not from where the player was placed. Yaw 0 faces -z, hence the minus
            // signs.
            EXPECT_NEAR(s.state.pos.x, seat->position.x - 0.34f * std::sin(seat->yaw), 1e-5f);
            EXPECT_NEAR(s.state.pos.z, seat->position.z - 0.34f * std::cos(seat->yaw), 1e-5f);
        }
    }
}

// A personal island region with one finished inn (id 70: bench seat 126).
struct BenchIsland {
    std::unique_ptr<ArenaSim> sim = make_region();
    Vec3 inn_pos{12.0f, 3.0f, -6.0f};
    explicit BenchIsland(ArenaId arena = ArenaId::PersonalIsland) {
        sim->arena = arena;
        sim->personal_island.active = 1;
        IslandBuildingNet inn;
        inn.id = 70;
        inn.kind = static_cast<uint8_t>(IslandBuildingKind::TavernInn);
        inn.construction_stage = 1;
        inn.position = inn_pos;
        inn.yaw = 0.5f;
        sim->personal_island.buildings.push_back(inn);
    }
    // Refers into the buildings vector, so do not hold the result across adding another building.
    IslandBuildingNet& inn() { return sim->personal_island.buildings[0]; }
};

TEST(BenchSeat, TheRegionKnowsAnInnAsABenchSeat) {
    struct Case {
        const char* name;
        ArenaId arena;
        bool active;
        uint8_t kind, stage, flags;
        uint8_t seat_id;
        bool found;
    };
    const uint8_t inn = static_cast<uint8_t>(IslandBuildingKind::TavernInn);
    // Each refused row differs from the first row in a single field, so every condition is tested
    // on its own. Keep that when adding rows, or one refusal can hide another. In the flags, bit 4
    // marks a ruin and bit 3 an unfinished building, which is refused even at stage 1.
    const Case cases[] = {
        {"personal island", ArenaId::PersonalIsland, true, inn, 1, 0, 126, true},
        {"guild fortress", ArenaId::GuildFortress, true, inn, 1, 0, 126, true},
        {"another bench number", ArenaId::PersonalIsland, true, inn, 1, 0, 127, false},
        {"below the bench numbers", ArenaId::PersonalIsland, true, inn, 1, 0, 119, false},
        {"island not active", ArenaId::PersonalIsland, false, inn, 1, 0, 126, false},
        {"in the hub", ArenaId::GraveyardHub, true, inn, 1, 0, 126, false},
        {"ruined", ArenaId::PersonalIsland, true, inn, 1, 1u << 4, 126, false},
        {"not finished", ArenaId::PersonalIsland, true, inn, 1, 1u << 3, 126, false},
        {"not yet built", ArenaId::PersonalIsland, true, inn, 0, 0, 126, false},
        {"not an inn", ArenaId::PersonalIsland, true, 16, 1, 0, 126, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BenchIsland b(c.arena);
        b.sim->personal_island.active = c.active ? 1 : 0;
        b.inn().kind = c.kind;
        b.inn().construction_stage = c.stage;
        b.inn().status_flags = c.flags;
        RegionSeat seat;
        EXPECT_EQ(find_region_seat(*b.sim, c.seat_id, seat), c.found);
        if (c.found) {
            EXPECT_TRUE(seat.bench);
            EXPECT_EQ(seat.position, b.inn_pos);
            EXPECT_EQ(seat.yaw, 0.5f);
        }
    }
    // The hub's tavern seats are still found, and are not benches.
    auto hub = make_region();
    RegionSeat seat;
    ASSERT_TRUE(find_region_seat(*hub, 5, seat));
    EXPECT_FALSE(seat.bench);
    EXPECT_EQ(seat.position, find_world_tavern_seat_by_id(ArenaId::GraveyardHub, 5)->position);
}

// Unlike a tavern seat, a bench does not pull its sitter to the seat position. The inn supplies
// just the heading that limits the head turn.
TEST(BenchSeat, ABenchHoldsItsSitterWhereItSat) {
    struct Case {
        const char* name;
        float stick;
        float look;  // off the inn's heading
        bool seated;
        float want_off;
    };
    const Case cases[] = {
        {"still", 0.0f, 0.3f, true, 0.3f},
        {"stick 0.2", 0.2f, 0.0f, true, 0.0f},
        {"looking 2 rad aside", 0.0f, -2.0f, true, -1.15f},
        {"stick 0.25 stands up", 0.25f, 0.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BenchIsland b;
        // Lies 1.5 m, 0.2 m and 1 m off the inn's position on the three axes, so any snap to the
        // inn would show.
        const Vec3 sat{13.5f, 3.2f, -5.0f};
        ArenaSim::CombatantSlot& s = place_player(*b.sim, 0, sat);
        pose_fields::set_seat(s.state, 126);
        s.state.vel = Vec3{1.0f, 0.0f, 0.0f};
        s.state.yaw = 0.5f + c.look;
        s.state.stamina = 10.0f;
        s.last_input.move_forward = c.stick;
        EXPECT_EQ(step_tavern_seat(*b.sim, 0), c.seated);
        if (c.seated) {
            EXPECT_EQ(pose_fields::seat(s.state), 126);
            EXPECT_EQ(s.state.pos, sat) << "not moved onto the inn";
            EXPECT_EQ(s.state.vel, Vec3{});
            // For the row looking -2 rad aside, the yaw starts at 0.5 - 2 = -1.5 and is brought
            // back to 0.5 - 1.15 = -0.65.
            EXPECT_NEAR(wrap_angle(s.state.yaw - 0.5f), c.want_off, 1e-5f);
            EXPECT_FLOAT_EQ(s.state.stamina, 10.0f + b.sim->tuning.stamina_regen_per_s * 1.35f * kDt);
        } else {
            EXPECT_EQ(pose_fields::seat(s.state), 0);
            // The step out starts from where the player sat but follows the inn's heading: x goes
            // from 13.5 to about 13.34 and z from -5 to about -5.30.
            EXPECT_NEAR(s.state.pos.x, sat.x - 0.34f * std::sin(0.5f), 1e-5f);
            EXPECT_NEAR(s.state.pos.z, sat.z - 0.34f * std::cos(0.5f), 1e-5f);
        }
    }
}

// Losing the seat is not the same as standing up: the sitter is released without the 0.34 m step
// out. The first call proves that the seat held before the inn was ruined.
TEST(BenchSeat, ARuinedInnClearsTheSeatWhereTheSitterIs) {
    BenchIsland b;
    const Vec3 sat{13.5f, 3.2f, -5.0f};
    ArenaSim::CombatantSlot& s = place_player(*b.sim, 0, sat);
    pose_fields::set_seat(s.state, 126);
    EXPECT_TRUE(step_tavern_seat(*b.sim, 0));
    b.inn().status_flags = 1u << 4;
    EXPECT_FALSE(step_tavern_seat(*b.sim, 0));
    EXPECT_EQ(pose_fields::seat(s.state), 0);
    EXPECT_EQ(s.state.pos, sat);
}

TEST(BossClimb, BackHoldRisesWithTheClimb) {
    CombatantState boss;
    boss.pose_rate = 2.0f;  // body scale
    SkeletonPose pose;
    // Bone i sits at height i with no sideways offset, so the height of a hold tells which bone it
    // hangs on.
    for (int i = 0; i < kBoneCount; ++i) pose.bones[i].pos = Vec3{0.0f, static_cast<float>(i), 0.0f};
    const Vec3 half = evaluate_boss_climb_world_pos(boss, pose, 3, 0.5f, nullptr);
    Vec3 n;
    const Vec3 top = evaluate_boss_climb_world_pos(boss, pose, 3, 1.0f, &n);
    // Half of the climb range raises the hold by 0.225 m times the body scale, here 0.45 m.
    EXPECT_NEAR(top.y - half.y, 0.225f * 2.0f, 1e-5f);
    EXPECT_NEAR(half.z, 1.0f * 0.0f - 0.44f * 2.0f, 1e-5f);
    EXPECT_NEAR(length(n), 1.0f, 1e-5f);
    // Zone 1 holds on bone 7, with the scale below 1 read as 1.
    boss.pose_rate = 0.5f;
    const Vec3 z1 = evaluate_boss_climb_world_pos(boss, pose, 1, 0.0f, nullptr);
    // With the scale of 0.5 applied as it is, the 0.22 offsets would come out as 0.11.
    EXPECT_EQ(z1, (Vec3{0.22f, 7.0f, 0.22f}));
    // An unknown zone still yields a hold, with the same -0.44 offset in z that zone 3 has at
    // scale 1.
    EXPECT_EQ(evaluate_boss_climb_world_pos(boss, pose, 9, 0.5f, nullptr), (Vec3{0.0f, 1.0f, -0.44f}));
}

// The climber holds on to the boss where the region poses it, in the world:
// on the ground, and on a turned ship's deck (not at its deck-local point).
TEST(BossClimb, TheClimbStageHoldsTheClimberOnTheZonesBone) {
    for (bool on_deck : {false, true}) {
        SCOPED_TRACE(on_deck ? "on a ship's deck" : "on the ground");
        auto sim = make_region();
        const Vec3 at = region_test::kQuietHubSpot;
        const uint64_t id = sim->spawn_dungeon_mob(static_cast<MobArchetype>(5), 0, at, "Talos");
        int boss = -1;
        // Spawning returns an entity id, not a slot index, so the boss's slot has to be searched
        // for.
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            if (sim->slots[static_cast<size_t>(i)].active == 1 &&
                sim->slots[static_cast<size_t>(i)].state.entity_id == id) {
                boss = i;
            }
        }
        ASSERT_GE(boss, 0);
        CombatantState& b = sim->slots[static_cast<size_t>(boss)].state;
        if (on_deck) {
            b.parent_ship_id = region_test::hang_test_ship(*sim, at + Vec3{0.0f, 0.5f, 0.0f}, 1.9f,
                                                           ShipHullClass::ArgonautGalley);
            // With a parent ship set, pos is read in the deck's own frame. World positions must
            // then come from combatant_world_pos, as in the climber's placement below.
            b.pos = Vec3{0.5f, 1.0f, -2.0f};
            b.yaw = 0.4f;
            sim->poses[static_cast<size_t>(boss)] = sim->combatant_world_pose(b);  // as the pose pass leaves it
        }
        ArenaSim::CombatantSlot& c = place_player(*sim, 90, sim->combatant_world_pos(b) + Vec3{0.0f, 0.0f, 1.0f});
        sf::climbed_boss_id(c.state) = id;
        sf::climb_progress(c.state) = 0.4f;  // zone 2: the bone-6 hold
        // No stick input keeps the progress at 0.4, the value the expected hold is computed with.
        c.last_input.move_forward = 0.0f;
        ASSERT_TRUE(sim->step_boss_climb(90));
        EXPECT_EQ(sf::climb_zone(c.state), 2);
        Vec3 n;
        const Vec3 want = evaluate_boss_climb_world_pos(b, sim->combatant_world_pose(b), 2, 0.4f, &n);
        EXPECT_EQ(c.state.pos, want);
        // A guard apart from the exact match above: a hold computed at the deck-local point would
        // lie far from the boss in the world.
        EXPECT_LT(length(c.state.pos - sim->combatant_world_pos(b)), 8.0f) << "on the boss";
        // A jump flings the climber out along the hold's direction.
        c.last_input.buttons = 1u << 2;
        // The jump tick also returns true. The boss has not moved since the last step, so n is
        // still the direction of the current hold: 5 m/s along it plus 4.2 m/s up.
        ASSERT_TRUE(sim->step_boss_climb(90));
        EXPECT_EQ(c.state.vel, (n * 5.0f + Vec3{0.0f, 4.2f, 0.0f}));
    }
}

}  // namespace
}  // namespace tw
