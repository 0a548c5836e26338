// The melee passes over all slots and the kick: blade clashes, braced-spear
// impales, and what a kick meets first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "server/sim/projectile_test_support.h"
#include "server/sim/region_test_support.h"
#include "server/sim/combat/melee_passes.h"
#include "server/sim/combat/projectiles.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/walker_world.h"
#include "shared/martial/melee_contacts.h"
#include "shared/character/mount_rig.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;
using region_test::count_events;

// ---- clashes ----

TEST(BladeClash, RecoilFollowsTheHeavierBlow) {
    // The expected values fit one ratio r = mb / max(ma, 1), held between 0.7 and 1.42, with ra =
    // 0.22 * r and rb = 0.22 / r. For 46 against 6.5, r is 0.14, raised to 0.7, giving 0.154 and
    // 0.3142857. The floor of 1 applies to the first blow alone: 0.2 against 1.1 gives r = 1.1,
    // but 1.1 against 0.2 gives 0.18, raised to 0.7. That is why swapping the slots does not swap
    // the results.
    struct Case { const char* name; float ma, mb, ra, rb; };
    for (const Case& c : std::initializer_list<Case>{
             {"maul 46 against dagger 6.5", 46.0f, 6.5f, 0.154f, 0.3142857f},
             {"dagger against maul", 6.5f, 46.0f, 0.3124f, 0.1549296f},
             {"equal blows", 13.0f, 13.0f, 0.22f, 0.22f},
             {"momentum below 1 counts as 1", 0.2f, 1.1f, 0.242f, 0.2f},
             {"the same blows in the other slot order are not mirrored", 1.1f, 0.2f, 0.154f, 0.3142857f},
         }) {
        SCOPED_TRACE(c.name);
        float ra = 0.0f;
        float rb = 0.0f;
        blade_clash_recoils(c.ma, c.mb, ra, rb);
        EXPECT_NEAR(ra, c.ra, 1e-4f);
        EXPECT_NEAR(rb, c.rb, 1e-4f);
    }
}

// The return value is the squared distance: gaps of 1, 2 and 3 come back as 1, 4 and 9. The
// nearest points are written to the last two arguments.
TEST(BladeClash, ClosestPointsOfSegments) {
    Vec3 c1;
    Vec3 c2;
    EXPECT_NEAR(segment_closest_points({-1, 0, 0}, {1, 0, 0}, {0, 1, -1}, {0, 1, 1}, c1, c2), 1.0f, 1e-6f);
    EXPECT_NEAR(c1.x, 0.0f, 1e-6f);
    // On parallel segments many pairs of points are equally near, so the tie has to be settled by
    // rule: the start of the first segment is taken, hence x = 0.
    EXPECT_NEAR(segment_closest_points({0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {1, 2, 0}, c1, c2), 4.0f, 1e-6f)
        << "parallel: parameter 0 on the first";
    EXPECT_NEAR(c1.x, 0.0f, 1e-6f);
    // The first segment has no length. It is treated as a point, and the division by its squared
    // length must not spoil the result.
    EXPECT_NEAR(segment_closest_points({0, 0, 0}, {0, 0, 0}, {3, 0, -1}, {3, 0, 1}, c1, c2), 9.0f, 1e-6f);
}

// Three swordsmen whose blades all sweep through one point this tick.
struct Clash {
    std::unique_ptr<ArenaSim> sim = make_region();
    Clash() { sim->set_arena(ArenaId::TempleCourtyard); }
    // A blade along `along` through (0, 1, 0), moving from -sweep to +sweep.
    void swing(int slot, const Vec3& at, const Vec3& along, const Vec3& sweep) {
        // Placing the player comes first, since the phase and the blade history are then written
        // into the slot it returns.
        ArenaSim::CombatantSlot& s = place_player(*sim, slot, at);
        cf::enter_phase(s.state, sf::kPhaseRelease, 0.3f);
        SkeletonPose& p = sim->poses[static_cast<size_t>(slot)];
        p.weapon_attached = true;
        const Vec3 c{0, 1, 0};
        // Points 1 and 5 stand for the two ends of the blade in these tests; the other points are
        // left as they were. The pose holds where the blade ends the tick, the slot's prev_blade
        // where it began.
        p.blade_points[1] = c - along + sweep;
        p.blade_points[5] = c + along + sweep;
        s.prev_blade[1] = c - along - sweep;
        s.prev_blade[5] = c + along - sweep;
        // Marks the start-of-tick points as usable. A clash clears this again, which the first
        // clash test checks.
        s.prev_blade_valid = 1;
    }
};

// The three blades meet at (0, 1, 0) halfway through the tick, so each pair could clash. Pairs are
// taken in slot order: 0 and 1 meet first, and both are then out of the running, which leaves slot
// 2 still in its release.
TEST(BladeClash, LowerPairClashesFirstAndNotAgain) {
    Clash c;
    c.swing(0, {0, 0, 1.0f}, {0.5f, 0, 0}, {0, 0, 0.2f});
    c.swing(1, {1.0f, 0, 0}, {0, 0, 0.5f}, {0.2f, 0, 0});
    c.swing(2, {-1.0f, 0, 0}, {0, 0, 0.5f}, {-0.2f, 0, 0});
    c.sim->step_blade_clashes();
    EXPECT_EQ(sf::phase(c.sim->slots[0].state), 16);
    EXPECT_EQ(sf::phase(c.sim->slots[1].state), 16);
    EXPECT_EQ(sf::phase(c.sim->slots[2].state), sf::kPhaseRelease) << "slot 0 clashed once, with slot 1";
    // Each of the two notes the other in its own hit mask, while slot 2 stays out of slot 0's
    // mask.
    EXPECT_TRUE(c.sim->slots[0].swing_hit_mask.test(1));
    EXPECT_TRUE(c.sim->slots[1].swing_hit_mask.test(0));
    EXPECT_FALSE(c.sim->slots[0].swing_hit_mask.test(2));
    // A clash costs 8 of the full 100 stamina.
    EXPECT_FLOAT_EQ(c.sim->slots[0].state.stamina, 92.0f);
    EXPECT_EQ(c.sim->slots[0].prev_blade_valid, 0);
    // One event covers the pair, with the lower slot as its actor. The assert stops the test
    // before an empty event list is indexed.
    ASSERT_EQ(count_events(*c.sim, 26), 1);
    EXPECT_EQ(c.sim->events[0].actor_id, c.sim->slots[0].state.entity_id);
    // Slot 1 stands at x = 1 and the blades met at x = 0, so away from the clash means +x.
    EXPECT_GT(c.sim->slots[1].state.vel.x, 0.0f) << "shoved away from the clash point";
}

TEST(BladeClash, CrossingOnlyAtTheStartOfTheTickIsMissed) {
    Clash c;
    // The blades meet at h = 0 and part by 0.25.
    c.swing(0, {0, 0, 1.0f}, {0.5f, 0, 0}, {0, 0, 0.0f});
    // The end pose is raised by 2 m over the start, so the gap grows as 2h and is already 0.5 m at
    // h = 0.25. This has to follow swing, which writes the same two points.
    c.sim->poses[0].blade_points[1] = c.sim->slots[0].prev_blade[1] + Vec3{0, 2.0f, 0};
    c.sim->poses[0].blade_points[5] = c.sim->slots[0].prev_blade[5] + Vec3{0, 2.0f, 0};
    c.swing(1, {1.0f, 0, 0}, {0, 0, 0.5f}, {0, 0, 0});
    c.sim->step_blade_clashes();
    // The blades touch at h = 0 exactly, and no clash comes of it: the pass does not count a
    // contact at the very start of the sweep.
    EXPECT_EQ(count_events(*c.sim, 26), 0);
}

// ---- braced-spear impales ----

struct Brace {
    std::unique_ptr<ArenaSim> sim = make_region();
    ArenaSim::CombatantSlot* bracer = nullptr;
    ArenaSim::CombatantSlot* runner = nullptr;
    // The bracer stands at the origin facing -z with the runner 1.5 m ahead. Stamina is the one
    // thing callers choose, because it decides whether the brace outlives the impale. Both
    // pointers lead into slots owned by sim and are good for as long as it lives.
    explicit Brace(float stamina) {
        sim->set_arena(ArenaId::TempleCourtyard);
        bracer = &place_player(*sim, 0, {0, 0, 0});
        bracer->state.custom_class = 1;
        bracer->state.main_weapon = 16;  // War Spear
        // The brace is a bit in the martial flags, set here directly. Class and weapon are set
        // along with it so that the bracer holds a matching spear.
        bracer->state.martial_flags = cf::kStanceSpearBrace;
        bracer->state.stamina = stamina;
        runner = &place_player(*sim, 1, {0, 0, -1.5f});
        runner->state.vel = Vec3{0, 0, 6.0f};  // running onto the point
        runner->state.worn_armor = 0;
    }
};

TEST(SpearBrace, StaminaPaysForEachImpaleAndTheBraceDropsWhenSpent) {
    struct Case { float stamina; float left; bool braced; };
    // An impale costs 18 stamina and the result does not go below zero: 30 leaves 12, 10 leaves 0.
    // With 18.5 a rest of 0.5 remains and the brace still drops, so being spent does not mean
    // exactly zero.
    for (const Case& c : std::initializer_list<Case>{{30.0f, 12.0f, true}, {10.0f, 0.0f, false}, {18.5f, 0.5f, false}}) {
        SCOPED_TRACE(c.stamina);
        Brace b(c.stamina);
        b.sim->step_spear_brace_impales();
        EXPECT_LT(b.runner->state.hp, 100.0f) << "impaled";
        EXPECT_EQ(sf::phase(b.runner->state), 9);
        // The cooldown sits on the victim, not on the bracer.
        EXPECT_FLOAT_EQ(b.runner->brace_impale_cooldown_s, 0.48f);
        EXPECT_FLOAT_EQ(b.bracer->state.stamina, c.left);
        EXPECT_EQ((b.bracer->state.martial_flags & cf::kStanceSpearBrace) != 0, c.braced);
        EXPECT_EQ(count_events(*b.sim, 81), 1);
        // The runner came in at +6 along z and leaves at -6.4: the blow replaces its run instead
        // of merely slowing it.
        EXPECT_FLOAT_EQ(b.runner->state.vel.z, -6.4f) << "thrown on along the spear, away from the bracer";
    }
}

TEST(SpearBrace, DoorsCooldownAndTheFerrymansFloor) {
    {
        Brace b(100.0f);
        HingedDoorRuntime door;
        // The door stands at z = -0.75, halfway between the two, with its hinge a metre to the
        // side of the line.
        door.def.hinge = Vec3{-1.0f, 0.0f, -0.75f};
        door.def.width = 2.0f;
        door.def.height = 2.4f;
        door.def.thickness = 0.1f;
        b.sim->hinged_doors.push_back(door);
        b.sim->step_spear_brace_impales();
        EXPECT_FLOAT_EQ(b.runner->state.hp, 100.0f) << "a closed door between them blocks it";
        // A quarter turn swings the panel out of the line. The blocked attempt before must have
        // left no cooldown on the runner, or this second step could not strike.
        b.sim->hinged_doors[0].door_angle = 1.5707964f;  // swung out of the line
        b.sim->step_spear_brace_impales();
        EXPECT_LT(b.runner->state.hp, 100.0f);
    }
    {
        Brace b(100.0f);
        // A rest of just 0.1 s is enough to hold the spear off for this step.
        b.runner->brace_impale_cooldown_s = 0.1f;
        b.sim->step_spear_brace_impales();
        EXPECT_FLOAT_EQ(b.runner->state.hp, 100.0f) << "a running cooldown spares it";
    }
    {
        Brace b(100.0f);
        // He is known by his name together with flag bit 7. snprintf keeps the name within its
        // buffer and ends it with a zero.
        std::snprintf(b.runner->state.name, sizeof b.runner->state.name, "Risen Ferryman");
        b.runner->state.flags |= 1u << 7;
        b.runner->state.hp = 30.0f;
        b.sim->step_spear_brace_impales();
        // The blow would carry him from 30 below 25, but his health stops at 25. The armour value
        // checked next has the same lower bound.
        EXPECT_FLOAT_EQ(b.runner->state.hp, 25.0f);
        EXPECT_GE(b.runner->state.armor_condition[1], 25);
    }
}

TEST(SpearBrace, AWallBetweenTheChestsBlocksButABystanderDoesNot) {
    for (const bool wall : {true, false}) {
        SCOPED_TRACE(wall ? "a wall" : "a bystander");
        Brace b(100.0f);
        constexpr float kFloor_m = 0.42f;  // the courtyard's paving: both stand on it
        b.bracer->state.pos.y = kFloor_m;
        b.runner->state.pos.y = kFloor_m;
        if (wall) {
            phys::BodyDef bd = phys::default_body_def();
            // The wall is centred 1.05 above the floor and halfway along z, on the line between
            // the two chests.
            bd.position = Vec3{0.0f, kFloor_m + 1.05f, -0.75f};
            const phys::BodyId body = phys::create_body(b.sim->world, bd);
            phys::ShapeDef sd = phys::default_shape_def();
            // The wall is filed under the static category. The bystander's bone bodies lie on the
            // same line in the other run and are expected not to block, so it is the kind of body
            // that counts, not whether something is there.
            sd.filter.category = kCategoryStatic;
            sd.filter.mask = kMaskStatic;
            phys::create_hull_shape(body, sd, phys::make_box_hull(1.0f, 0.6f, 0.05f));
        } else {
            ArenaSim::CombatantSlot& by = place_player(*b.sim, 2, {0.0f, kFloor_m, -0.75f});
            by.state.yaw = 1.5707964f;
            // The bodies have to exist before sync_bone_bodies can move them. They are made first,
            // then the slot is raised, posed again and synced, so that bodies and pose agree when
            // the pass runs.
            b.sim->create_bone_bodies(2);
            // Its ribcage right on the line between the two chests.
            const float rib_y = evaluate_skeleton_pose(by.state, b.sim->tuning).bones[1].pos.y;
            by.state.pos.y += kFloor_m + 1.05f - rib_y;
            // The pose is evaluated afresh because the height has just changed. The earlier
            // evaluation served to measure where the ribcage sits.
            b.sim->poses[2] = evaluate_skeleton_pose(by.state, b.sim->tuning);
            b.sim->sync_bone_bodies(2, b.sim->poses[2]);
        }
        b.sim->step_spear_brace_impales();
        // One event means the runner alone was impaled. The bystander stands still at 0.75 m, and
        // a hit on him as well would make it two.
        EXPECT_EQ(count_events(*b.sim, 81), wall ? 0 : 1);
        EXPECT_EQ(b.runner->state.hp < 100.0f, !wall);
    }
}

// The last case has a swing value but no rope. It must be cleared too, so the reset cannot hang on
// a rope being attached.
TEST(SpearBrace, AnImpaleTakesTheVictimOffItsRopeAndStopsItsSwing) {
    struct Case { const char* name; uint16_t rope; float swing; };
    for (const Case& c : std::initializer_list<Case>{
             {"swinging on a rope", 7, 0.4f},
             {"swinging back", 7, -0.3f},
             {"a swing value alone", 0, 0.4f},
         }) {
        SCOPED_TRACE(c.name);
        Brace b(100.0f);
        b.runner->state.attached_rope_id = c.rope;
        // rope_swing_angle returns a reference into the state, which is why it can stand on the
        // left of the assignment.
        cf::rope_swing_angle(b.runner->state) = c.swing;
        b.sim->step_spear_brace_impales();
        ASSERT_EQ(count_events(*b.sim, 81), 1);
        EXPECT_EQ(b.runner->state.attached_rope_id, 0);
        // The comparison is exact because the angle is set to zero outright, not damped toward it;
        // the sign it had before makes no difference.
        EXPECT_EQ(cf::rope_swing_angle(b.runner->state), 0.0f);
    }
}

TEST(SpearBrace, EvaluatorReachAndClosing) {
    struct Case { const char* name; Vec3 victim_pos; Vec3 victim_vel; bool hit; };
    CombatantState bracer;
    bracer.custom_class = 1;
    bracer.main_weapon = 16;
    bracer.martial_flags = cf::kStanceSpearBrace;
    // Each miss differs from the first row in one value: distance, speed, side offset or height. A
    // failure therefore points at the one test inside the evaluator that changed.
    for (const Case& c : std::initializer_list<Case>{
             {"running in at 6", {0, 0, -1.5f}, {0, 0, 6.0f}, true},
             {"too close", {0, 0, -0.8f}, {0, 0, 6.0f}, false},
             {"walking in at 2", {0, 0, -1.5f}, {0, 0, 2.0f}, false},
             {"off to the side", {1.2f, 0, -1.5f}, {0, 0, 6.0f}, false},
             {"far above", {0, 3.0f, -1.5f}, {0, 0, 6.0f}, false},
         }) {
        SCOPED_TRACE(c.name);
        CombatantState victim;
        const martial::SpearImpaleResult r = martial::evaluate_spear_brace_impale(
            bracer, {0, 0, 0}, {0, 0, -1}, {}, victim, c.victim_pos, c.victim_vel, false);
        EXPECT_EQ(r.hit != 0, c.hit);
        // The bracer stands still, so the impact speed is simply the victim's 6 toward it.
        if (c.hit) { EXPECT_NEAR(r.impact_speed, 6.0f, 1e-5f); }
    }
}

// ---- kicks ----

struct Kick {
    std::unique_ptr<ArenaSim> sim = make_region();
    ArenaSim::CombatantSlot* kicker = nullptr;
    ArenaSim::CombatantSlot* foe = nullptr;
    // The kicker is placed in the kick's release with the foe 0.7 m ahead. Both poses are
    // evaluated once, here, so a phase a test sets later changes the rules applied but not the
    // limbs' positions.
    Kick() {
        sim->set_arena(ArenaId::TempleCourtyard);
        kicker = &place_player(*sim, 0, {0, 0, 0});
        cf::enter_phase(kicker->state, sf::kPhaseKickRelease, 0.3f);
        foe = &place_player(*sim, 1, {0, 0, -0.7f});
        for (int i = 0; i < 2; ++i)
            sim->poses[static_cast<size_t>(i)] = evaluate_skeleton_pose(sim->slots[static_cast<size_t>(i)].state, sim->tuning);
    }
    void kick() { sim->step_kick_check(0, sim->poses[0]); }
};

TEST(KickCheck, GuardingFoesLoseMoreAndStayLonger) {
    struct Case { const char* name; uint8_t phase; float stamina; float stun_s; uint8_t byte; };
    // The kick costs an idle foe 12 stamina and a guarding one 28, shield and parry alike. The
    // stun grows from 0.42 to 0.72 s, and the event's detail byte is 1 when a guard was met.
    for (const Case& c : std::initializer_list<Case>{
             {"idle", 0, 88.0f, 0.42f, 0},
             {"shield guard", 6, 72.0f, 0.72f, 1},
             {"parry", 4, 72.0f, 0.72f, 1},
         }) {
        SCOPED_TRACE(c.name);
        Kick k;
        cf::set_phase(k.foe->state, c.phase);
        k.kick();
        EXPECT_TRUE(k.kicker->swing_hit_mask.test(1));
        EXPECT_FLOAT_EQ(k.foe->state.stamina, c.stamina);
        EXPECT_EQ(sf::phase(k.foe->state), 9);
        EXPECT_FLOAT_EQ(k.foe->state.phase_duration, c.stun_s);
        EXPECT_LT(k.foe->state.vel.z, -7.0f) << "pushed along the kicker's forward";
        ASSERT_EQ(count_events(*k.sim, 6), 1);
        EXPECT_EQ(k.sim->events.back().detail, c.byte);
        // The first kick left a bit in the mask, and a kick with a non-empty mask strikes nothing
        // further until the mask is emptied.
        k.kick();
        EXPECT_EQ(count_events(*k.sim, 6), 1) << "one kick strikes one thing";
    }
}

TEST(KickCheck, ADoorTakesTheKickAndNothingElse) {
    Kick k;
    // The door is placed from bone 11 of the kicker's pose, not from fixed coordinates, so it
    // stays in the kick's way if the pose shifts.
    const Vec3 K = k.sim->poses[0].bones[11].pos;
    HingedDoorRuntime door;
    door.def.hinge = Vec3{K.x + 0.4f, 0.0f, K.z - 1.0f};
    door.def.width = 1.2f;
    door.def.height = 2.2f;
    door.def.thickness = 0.1f;
    k.sim->hinged_doors.push_back(door);
    k.kick();
    // Bit 125 stands for a door in the hit mask, apart from the low bits that name combatant slots
    // such as the foe's 1.
    EXPECT_TRUE(k.kicker->swing_hit_mask.test(125));
    EXPECT_FALSE(k.kicker->swing_hit_mask.test(1)) << "the foe is not kicked";
    // 88 is what a plain kick leaves an idle foe with, so any other value shows that he did not
    // take one.
    EXPECT_NE(k.foe->state.stamina, 88.0f);
    EXPECT_NE(k.sim->hinged_doors[0].door_angle, 0.0f) << "the door burst open";
    EXPECT_EQ(count_events(*k.sim, 5), 1);
}

// The door that bursts open throws whoever stands at its swung edge: the
// corner of its box, thickness and all, not the middle of its face.
TEST(KickCheck, ABurstDoorThrowsThoseAtItsSwungEdge) {
    Kick k;
    const Vec3 K = k.sim->poses[0].bones[11].pos;
    HingedDoorRuntime door;
    door.def.hinge = Vec3{K.x + 0.4f, 0.0f, K.z - 1.0f};
    door.def.width = 1.2f;
    door.def.height = 2.2f;
    door.def.thickness = 1.0f;  // a thick door shows the corner plainly
    door.def.swing = 1.0f;
    k.sim->hinged_doors.push_back(door);
    // The kicker stands on the hinge's far side: the door swings by -1.82.
    const float a = door.def.yaw + 1.82f;
    const float c = std::cos(a), s = std::sin(a);
    // Half of each door dimension: 1.2, 2.2 and 1.0 become 0.6, 1.1 and 0.5. Both points below are
    // turned about the hinge by the same angle and differ only in the thickness term h.z.
    const Vec3 h{0.6f, 1.1f, 0.5f};
    const Vec3 corner = door.def.hinge + Vec3{h.x * c + h.z * s, h.y, -h.x * s + h.z * c};
    const Vec3 face = door.def.hinge + Vec3{h.x * c, h.y, -h.x * s};
    Vec3 away = corner - face;
    away.y = 0.0f;
    away = away.normalized();
    // The bystander stands straight out from the corner along the thickness: 1.6 m from the corner
    // but 2.1 m from the face point. Measuring from the face would put him half a metre farther
    // off, and that difference is what the test rests on.
    ArenaSim::CombatantSlot& by = place_player(*k.sim, 2, Vec3{corner.x + 1.6f * away.x, 0.0f, corner.z + 1.6f * away.z});
    k.kick();
    ASSERT_TRUE(k.kicker->swing_hit_mask.test(125));
    EXPECT_EQ(sf::phase(by.state), 9) << "1.6 m from the corner: thrown";
    // A bystander thrown by the door is stunned for 0.72 s, as long as a foe kicked out of his
    // guard.
    EXPECT_FLOAT_EQ(by.state.phase_duration, 0.72f);
}

// The axe is the same in both runs; the foe's phase decides. Without a guard to hook, the attack
// falls through to the ordinary kick.
TEST(KickCheck, BeardHookTakesGuardingFoesOnly) {
    struct Case { const char* name; uint8_t foe_phase; bool hooked; };
    for (const Case& c : std::initializer_list<Case>{{"guarding foe", 6, true}, {"idle foe", 0, false}}) {
        SCOPED_TRACE(c.name);
        Kick k;
        k.kicker->state.custom_class = 1;
        k.kicker->state.main_weapon = 18;  // Boarding Axe, the rigging breaker
        cf::set_phase(k.foe->state, c.foe_phase);
        k.kick();
        EXPECT_EQ(count_events(*k.sim, 83), c.hooked ? 1 : 0);
        if (c.hooked) {
            // The hook has its own, shorter stun: 0.38 s against the 0.72 s of a kick into a
            // guard.
            EXPECT_FLOAT_EQ(k.foe->state.phase_duration, 0.38f);
            EXPECT_NE(k.foe->state.martial_flags & (1u << 2), 0) << "guard open";
            EXPECT_FLOAT_EQ(k.foe->kick_stagger_s, 0.38f) << "and held open for 0.38 s";
            // The hook ends the kicker's own move at once and puts him back to phase 0.
            EXPECT_EQ(sf::phase(k.kicker->state), 0);
            // The kicker stands at z = 0 and the foe at -0.7, so a pull gives +z where a plain
            // kick gives -z.
            EXPECT_GT(k.foe->state.vel.z, 0.0f) << "pulled toward the kicker";
        } else {
            EXPECT_TRUE(k.kicker->swing_hit_mask.test(1)) << "kicked at chest height instead";
        }
    }
}

TEST(KickCheck, OnlyInTheKickReleaseWithAnEmptyMask) {
    Kick k;
    cf::set_phase(k.kicker->state, 7);
    k.kick();
    EXPECT_FLOAT_EQ(k.foe->state.stamina, 100.0f);
    cf::set_phase(k.kicker->state, 8);
    // Bit 40 belongs neither to the foe (1) nor to a door (125), yet it stops the kick. Any bit in
    // the mask counts, not just the target's own.
    k.kicker->swing_hit_mask.set(40);
    k.kick();
    EXPECT_FLOAT_EQ(k.foe->state.stamina, 100.0f);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A rider in slot `slot` on a mount running down -z at `speed`, its couched
// lance gripped at `grip` and aimed along -z.
ArenaSim::CombatantSlot& couch_lance(ArenaSim& sim, int slot, const Vec3& at, float speed, const Vec3& grip) {
    // Rider and mount have to name each other: mount_id in the rider's state and rider_id in the
    // mount. The id is fixed, so one region should get at most one rider from this helper; a
    // second would share the first one's mount id.
    ArenaSim::CombatantSlot& rider = region_test::place_player(sim, slot, at);
    rider.state.custom_class = 1;
    rider.state.main_weapon = 23;
    rider.state.martial_flags = cf::kStanceCouchedLance;
    rider.state.mount_id = 990001;
    rider.lance_runtime.lance_dir = Vec3{0, 0, -1};
    // Set apart from the stance flag above, because the lance pass goes by this field.
    rider.lance_runtime.couched = 1;
    SkeletalMountNet m;
    m.mount_id = 990001;
    m.rider_id = rider.state.entity_id;
    m.mount_value = 180.0f;
    // The speed is given before the rig is evaluated, since the saddle's offset changes with the
    // gait.
    m.velocity = Vec3{0, 0, -speed};
    // grip = saddle + (0.28, 0.4, -0.08); the saddle's offset from the mount
    // depends on the mount's gait, not on where it stands.
    const Vec3 saddle = evaluate_skeletal_mount_rig(m, ArenaId(0), IslandBiome(0), 0).saddle_position;
    // Solves grip = position + saddle + (0.28, 0.4, -0.08) for the position. The hand's offset is
    // left unturned here, which holds for a mount that neither leans nor rears.
    m.position = grip - saddle - Vec3{0.28f, 0.4f, -0.08f};
    // The list stores its own copy, so a test that wants to change the mount must go through
    // sim.mounts.
    sim.mounts.push_back(m);
    return rider;
}

// A couched lance whose tip sits on the hub's first quintain.
struct Joust {
    std::unique_ptr<ArenaSim> sim = region_test::make_region();
    ArenaSim::CombatantSlot* rider = nullptr;
    Joust(float speed) {
        const Vec3 quintain{48.5f, 8.4f, 57.7f};
        // The grip lies 3.4 m behind the quintain, which is the lance's length, so the tip lands
        // exactly on it.
        rider = &couch_lance(*sim, 0, Vec3{48.5f, 8.0f, 62.0f}, speed, quintain + Vec3{0, 0, 3.4f});
    }
};

// The lance strikes while the rider's lance state holds it couched; the
// stance bit the record shows is not what the pass asks.
TEST(LanceImpact, OnlyALanceItsRiderHoldsCouchedStrikes) {
    // The helper sets the stance flag in both runs, and just the runtime field changes. A pass
    // that read the flag would strike in both and fail the first.
    for (uint8_t couched : {uint8_t{0}, uint8_t{1}}) {
        Joust j(10.0f);
        j.rider->lance_runtime.couched = couched;
        j.sim->step_jousting_lance_impacts();
        EXPECT_FLOAT_EQ(j.sim->quintain_spins[0], couched != 0 ? 17.5f : 0.0f) << int(couched);
        EXPECT_EQ(count_events(*j.sim, 4), couched != 0 ? 1 : 0) << int(couched);
    }
}

TEST(LanceImpact, AQuintainSpinsFrom3MetresPerSecond) {
    struct Case { float speed; bool spins; float spin; int splinters; };
    // The spins fit 1.75 times the speed, held between 6.5 and 24: 3 gives 5.25, raised to 6.5; 10
    // gives 17.5; 20 gives 35, cut to 24. At 2.9 the lance does not strike at all, and the slow
    // hit at 3 throws no splinters.
    for (const Case& c : std::initializer_list<Case>{{2.9f, false, 0.0f, 0}, {3.0f, true, 6.5f, 0},
                                                     {10.0f, true, 17.5f, 2}, {20.0f, true, 24.0f, 2}}) {
        SCOPED_TRACE(c.speed);
        Joust j(c.speed);
        // Props are counted before the blow, so the check holds whatever the region already
        // contains.
        const size_t props = j.sim->loose_props.size();
        j.sim->step_jousting_lance_impacts();
        EXPECT_FLOAT_EQ(j.sim->quintain_spins[0], c.spin);
        EXPECT_FLOAT_EQ(j.rider->lance_runtime.impact_cooldown, c.spins ? 0.85f : 0.0f);
        EXPECT_EQ(j.sim->loose_props.size(), props + static_cast<size_t>(c.splinters));
        EXPECT_EQ(count_events(*j.sim, 4), c.spins ? 1 : 0);
        // The spin is wiped so that a second hit would show. After a strike the 0.85 s cooldown
        // holds the lance back; below 3 m/s it does not strike in either step.
        j.sim->quintain_spins[0] = 0.0f;
        j.sim->step_jousting_lance_impacts();
        EXPECT_FLOAT_EQ(j.sim->quintain_spins[0], 0.0f) << "the lance rests after a hit or never struck";
    }
}

TEST(LanceImpact, BodyHitDamageAndUnhorsing) {
    struct Case { const char* name; float speed; bool mounted; bool unhorse; };
    CombatantState target;
    SkeletonPose pose = evaluate_skeleton_pose(target, ReraTuning{});
    const Vec3 chest = pose.chest_point;
    // The slowest case lies just under the 4.2 needed for a hit. Unhorsing needs both a mounted
    // target and enough speed: 10 does it, 9 does not, and a target on foot is hit without being
    // unhorsed.
    for (const Case& c : std::initializer_list<Case>{
             {"too slow", 4.1f, false, false},
             {"on foot at 10", 10.0f, false, false},
             {"mounted at 10 on the chest", 10.0f, true, true},
             {"mounted at 9", 9.0f, true, false},
         }) {
        SCOPED_TRACE(c.name);
        // The chest is 3.3 m ahead of the grip, just inside the 3.4 m reach.
        const Vec3 grip = chest + Vec3{0, 0, 3.3f};
        const martial::LanceImpactResult r = martial::evaluate_jousting_lance_impact(
            Vec3{0, 0, -c.speed}, Vec3{}, grip, Vec3{0, 0, -1}, grip + Vec3{0, 0, -2.55f}, target, pose, c.mounted);
        EXPECT_EQ(r.hit != 0, c.speed >= 4.2f);
        // A miss has no damage or knock to compare.
        if (r.hit == 0) continue;
        // At 10 m/s this gives 5.8 * 10 + 28 = 86, and at 9 m/s 80.2, both inside the limits.
        EXPECT_FLOAT_EQ(r.damage, std::clamp(5.8f * c.speed + 28.0f, 35.0f, 125.0f));
        EXPECT_EQ(r.unhorse != 0, c.unhorse);
        if (c.unhorse) {
            EXPECT_FLOAT_EQ(r.knock_velocity.y, 5.6f);
        }
    }
}

// A rider charging down -z at a foe on foot who faces it with a raised shield.
struct ShieldJoust {
    std::unique_ptr<ArenaSim> sim = region_test::make_region();
    ArenaSim::CombatantSlot* rider = nullptr;
    ArenaSim::CombatantSlot* foe = nullptr;
    // The foe's phase is the caller's choice and the shield is put up either way, so tests can
    // tell a shield that is merely held from one that is guarding.
    ShieldJoust(float speed, uint8_t foe_phase) {
        sim->set_arena(ArenaId::TempleCourtyard);
        foe = &region_test::place_player(*sim, 3, Vec3{0, 0, 0});
        foe->state.team = 2;
        foe->state.yaw = 3.14159265f;   // facing +z, toward the rider
        foe->state.hp = 100.0f;
        foe->state.stamina = 100.0f;
        cf::set_phase(foe->state, foe_phase);
        // The shield is written over the evaluated pose by hand, so its place does not depend on
        // the foe's gear. Evaluating the pose again afterwards would lose it.
        sim->poses[3] = evaluate_skeleton_pose(foe->state, sim->tuning);
        SkeletonPose& pose = sim->poses[3];
        pose.offhand_is_shield = true;
        pose.offhand_attached = true;
        pose.offhand_frame = Transform{};
        pose.offhand_frame.pos = Vec3{0.0f, 1.25f, 0.45f};
        // With a lance of 3.4 m the tip ends at z = 0.40, which is 0.05 past the shield's centre
        // at 0.45.
        rider = &couch_lance(*sim, 0, Vec3{0, 0, 10.0f}, speed, Vec3{0.0f, 1.25f, 0.40f + 3.4f});
        rider->state.team = 1;
        // The lance's far end rests just inside the shield's face.
    }
};

// A lance that lands on a non-player which tracks its attackers credits the
// lancer once, as a blade or an impale would; one that does not track stays empty.
TEST(LanceImpact, ATrackingNonPlayerCreditsTheLancer) {
    for (uint8_t tracking : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(static_cast<int>(tracking));
        // At 6 m/s the shield holds, so the credit is tested on a blow that does no damage.
        ShieldJoust j(6.0f, 6);
        j.foe->state.flags |= 1u << 7;
        j.foe->credit_tracking = tracking;
        j.sim->step_jousting_lance_impacts();
        // The slot number is the rider's distance from the start of the slot array. The last
        // attacker is recorded with or without tracking; the credit list depends on it.
        EXPECT_EQ(j.foe->last_attacker_slot, static_cast<int>(j.rider - j.sim->slots.data()));
        ASSERT_EQ(j.foe->kill_credit.size(), tracking == 1 ? 1u : 0u);
        if (tracking == 1) { EXPECT_EQ(j.foe->kill_credit[0], j.rider->state.entity_id); }
    }
}

TEST(LanceImpact, ARaisedShieldHoldsBelow8AndBreaksFrom8) {
    struct Case { const char* name; float speed; uint8_t phase; float stamina; float hp; uint8_t after; int splinters; };
    // A holding shield drains 2.5 * speed + 18 stamina: 33 at 6 m/s, 37.75 at 7.9, with no health
    // lost. At 10 m/s stamina falls to 0, the foe loses 2.4 * 10 + 22 = 46 health and enters phase
    // 10, and the lance throws 3 splinters.
    for (const Case& c : std::initializer_list<Case>{
             {"6 m/s only drains 33 stamina", 6.0f, 6, 67.0f, 100.0f, 6, 0},
             {"7.9 m/s still holds", 7.9f, 6, 100.0f - (2.5f * 7.9f + 18.0f), 100.0f, 6, 0},
             {"10 m/s breaks the guard and the lance", 10.0f, 6, 0.0f, 100.0f - (2.4f * 10.0f + 22.0f), 10, 3},
         }) {
        SCOPED_TRACE(c.name);
        ShieldJoust j(c.speed, c.phase);
        const size_t props = j.sim->loose_props.size();
        j.sim->step_jousting_lance_impacts();
        EXPECT_NEAR(j.foe->state.stamina, c.stamina, 1e-3f);
        EXPECT_NEAR(j.foe->state.hp, c.hp, 1e-3f);
        EXPECT_EQ(sf::phase(j.foe->state), c.after);
        EXPECT_EQ(j.sim->loose_props.size(), props + static_cast<size_t>(c.splinters));
        // The lance rests for 0.85 s whether the shield held or broke.
        EXPECT_FLOAT_EQ(j.rider->lance_runtime.impact_cooldown, 0.85f);
        EXPECT_EQ(count_events(*j.sim, 4), 1);
        EXPECT_EQ(count_events(*j.sim, 6), c.splinters > 0 ? 1 : 0);
        EXPECT_EQ(count_events(*j.sim, 2), 0) << "a shield meeting is not a body hit";
        if (c.after == 10) {
            EXPECT_FLOAT_EQ(j.foe->state.phase_duration, 0.95f);
        }
    }
}

// A foe standing in an ossuary ward sigil takes four fifths of the lance.
TEST(LanceImpact, AWardSigilTakesAFifthOffTheBodyHit) {
    float lost[2] = {};
    for (int in_sigil = 0; in_sigil < 2; ++in_sigil) {
        // Phase 23 does not guard, so the lance reaches the body past the shield. A guarding foe
        // would give no body hit to compare.
        ShieldJoust j(10.0f, 23);
        if (in_sigil == 1) {
            ArenaSim::TempBarrierSlot b;
            b.net.id = 77;
            b.net.variant = kBarrierWardSigil;
            b.net.pos = j.foe->state.pos;
            b.net.half_extents = Vec3{2.6f, 0.06f, 2.6f};
            b.ttl_s = 8.0f;
            j.sim->barriers.push_back(b);
            // Confirms that the sigil covers the foe; otherwise the two runs would be alike and
            // the final ratio would fail for the wrong reason.
            ASSERT_TRUE(j.sim->is_in_ossuary_ward_sigil(j.foe->state));
        }
        j.sim->step_jousting_lance_impacts();
        ASSERT_EQ(count_events(*j.sim, 2), 1);
        lost[in_sigil] = 100.0f - j.foe->state.hp;
    }
    // If both losses were zero, the ratio below would hold without proving anything.
    ASSERT_GT(lost[0], 0.0f);
    EXPECT_NEAR(lost[1], 0.8f * lost[0], 1e-3f);
}

// A rearing or leaning mount tips its saddle, and the couched lance with it:
// the grip sits where the tilted saddle holds it, not where a level one would.
TEST(LanceImpact, TheLanceRidesTheSaddlesTilt) {
    auto sim = make_region();
    sim->set_arena(ArenaId::TempleCourtyard);
    ArenaSim::CombatantSlot& rider = couch_lance(*sim, 0, Vec3{0, 0, 10.0f}, 6.0f, Vec3{0.0f, 1.6f, 10.0f});
    SkeletalMountNet& m = sim->mounts.back();
    // The lean is added after the helper has placed the mount for a level saddle, so the grip
    // moves away from the point that was asked for. The expected tip is worked out again from the
    // tilted rig.
    m.lean = 0.6f;
    const SkeletalMountRigAnchors rig = evaluate_skeletal_mount_rig(m, ArenaId(0), IslandBiome(0), kHubSeed);
    // The hand's offset turns with the saddle, while the lance keeps its own aim along -z for 3.4
    // m. No foe is placed, so the tip has to be recorded even when nothing is struck.
    const Vec3 tip = rig.saddle_position + rig.saddle_rotation.rotate(Vec3{0.28f, 0.4f, -0.08f}) + Vec3{0, 0, -3.4f};
    sim->step_jousting_lance_impacts();
    EXPECT_NEAR(rider.lance_runtime.last_tip.x, tip.x, 1e-4f);
    EXPECT_NEAR(rider.lance_runtime.last_tip.y, tip.y, 1e-4f);
    EXPECT_NEAR(rider.lance_runtime.last_tip.z, tip.z, 1e-4f);
}

// A rider thrown from the saddle leaves it the way every dismount does (its
// riding stance and lance state go with the mount), and its fall is measured
// from where the blow lifted it.
TEST(LanceImpact, AnUnhorsedRiderLeavesTheSaddleLikeAnyDismount) {
    auto sim = make_region();
    sim->set_arena(ArenaId::TempleCourtyard);
    ArenaSim::CombatantSlot& foe = place_player(*sim, 3, Vec3{0, 0, 0});
    foe.state.team = 2;
    foe.state.hp = 100.0f;
    foe.state.mount_id = 990002;
    foe.state.martial_flags = cf::kStanceCouchedLance;  // the riding bit
    foe.lance_runtime.couched = 1;
    // An unlikely point, so that the reset to zero can be seen.
    foe.lance_runtime.last_tip = Vec3{5, 5, 5};
    foe.was_grounded = 1;
    // A stale peak that differs from the expected one: left in place, the fall would be measured
    // from 0.3 and not from the height the blow gave.
    foe.fall_peak_y = 0.3f;
    SkeletalMountNet steed;
    steed.mount_id = 990002;
    steed.rider_id = foe.state.entity_id;
    steed.mount_value = 180.0f;
    steed.position = Vec3{0, 0, 40.0f};  // out of the lance's way
    // The foe's steed goes in before the rider's mount, which couch_lance appends. The check on
    // mounts[0] depends on this order.
    sim->mounts.push_back(steed);
    // Posed while the foe is still mounted, because the lance is aimed at the chest where it sits
    // in the saddle.
    sim->poses[3] = evaluate_skeleton_pose(foe.state, sim->tuning);
    const Vec3 chest = sim->poses[3].chest_point;
    ArenaSim::CombatantSlot& rider = couch_lance(*sim, 0, Vec3{0, 0, 10.0f}, 10.0f, chest + Vec3{0, 0, 3.3f});
    rider.state.team = 1;
    sim->step_jousting_lance_impacts();
    ASSERT_EQ(count_events(*sim, 110), 1) << "unhorsed";
    EXPECT_EQ(foe.state.mount_id, 0u);
    EXPECT_EQ(sim->mounts[0].rider_id, 0u);
    EXPECT_EQ(foe.state.martial_flags & cf::kStanceCouchedLance, 0) << "no riding stance left on foot";
    EXPECT_EQ(foe.lance_runtime.couched, 0);
    EXPECT_EQ(foe.lance_runtime.last_tip, Vec3{});
    // The blow lifts the foe to 0.55 and marks it as off the ground, and the fall peak starts over
    // from that height.
    EXPECT_FLOAT_EQ(foe.state.pos.y, 0.55f);
    EXPECT_EQ(foe.was_grounded, 0);
    EXPECT_FLOAT_EQ(foe.fall_peak_y, foe.state.pos.y);
    EXPECT_GE(foe.state.vel.y, 5.8f);
}

// A foe on a deck comes at the lance with its ship: the deck's way adds to
// the closing speed, so a slow rider still strikes a foe carried toward it.
TEST(LanceImpact, AFoeOnADeckClosesWithItsShip) {
    // With the ship at 2 the closing speed is 3 + 2 = 5, above the 4.2 needed. With the ship at
    // rest it is 3 and the lance must miss.
    for (const float deck_speed : {0.0f, 2.0f}) {
        SCOPED_TRACE(deck_speed);
        auto sim = make_region();
        sim->set_arena(ArenaId::TempleCourtyard);
        const uint64_t ship = region_test::hang_test_ship(*sim, Vec3{0, 0, 0}, 0.0f, ShipHullClass::ClassicCutter);
        ASSERT_NE(ship, 0u);
        sim->find_ship(ship)->net.vel = Vec3{0, 0, deck_speed};  // toward the rider
        ArenaSim::CombatantSlot& foe = place_player(*sim, 3, Vec3{0, 0, 0});
        foe.state.team = 2;
        // From here on the foe's position is counted from the ship, not from the world.
        foe.state.parent_ship_id = ship;
        sim->poses[3] = evaluate_skeleton_pose(foe.state, sim->tuning);
        // The chest's offset from the feet is added to the foe's world position, because the lance
        // is placed in world coordinates.
        const Vec3 chest = sim->combatant_world_pos(foe.state) + (sim->poses[3].chest_point - foe.state.pos);
        ArenaSim::CombatantSlot& rider = couch_lance(*sim, 0, Vec3{0, 0, 10.0f}, 3.0f, chest + Vec3{0, 0, 3.3f});
        rider.state.team = 1;
        sim->step_jousting_lance_impacts();
        EXPECT_EQ(count_events(*sim, 2), deck_speed > 0.0f ? 1 : 0) << "3 m/s alone is below the lance's 4.2";
    }
}

// The same shield and speed break a guard in phase 6. Here the stamina stays at 100, no shield
// event comes, and the foe is left in phase 9 like any body hit.
TEST(LanceImpact, Phase23IsStruckInTheBodyBehindItsShield) {
    ShieldJoust j(10.0f, 23);
    j.sim->step_jousting_lance_impacts();
    EXPECT_EQ(sf::phase(j.foe->state), 9);
    EXPECT_EQ(count_events(*j.sim, 2), 1);
    EXPECT_EQ(count_events(*j.sim, 6), 0);
    EXPECT_FLOAT_EQ(j.foe->state.stamina, 100.0f);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A swordsman in the whale belly whose blade lies on a given segment.
struct Belly {
    std::unique_ptr<ArenaSim> sim = region_test::make_region();
    ArenaSim::CombatantSlot* s = nullptr;
    SkeletonPose pose{};
    Belly() {
        // The arena is assigned directly instead of through set_arena, so the rest of the belly is
        // not set up.
        sim->arena = ArenaId::WhaleBelly;  // the throat rules read only the arena and the delve
        sim->whale_belly.state = 1;
        s = &region_test::place_player(*sim, 0, Vec3{0, 10.4f, -22.0f});
        s->state.custom_class = 1;
        s->state.main_weapon = 1;
        cf::enter_phase(s->state, sf::kPhaseRelease, 0.3f);
        cf::set_attack(s->state, 1);
    }
    void blade(const Vec3& a, const Vec3& b) {
        // Spreads the points evenly from a, a fifth of the way apart, so point 5 lies on b.
        for (int k = 0; k < kBladePointCount; ++k) pose.blade_points[k] = a + (b - a) * (0.2f * float(k));
        sim->check_blade_against_kraken_and_whale(0, pose);
    }
};

TEST(WhaleBellyBlade, UvulaBeforeBarrelsAndTheFuseOnce) {
    {
        Belly b;  // touching the uvula and the left barrel: only the uvula
        const float hp = b.sim->whale_belly.uvula_hp;
        // The segment starts at the left barrel and ends at the uvula, so both are within reach of
        // one stroke. The powder staying unlit shows that the uvula was tested first and ended the
        // search.
        b.blade(Vec3{-1.95f, 10.9f, -24.2f}, Vec3{0.0f, 12.0f, -24.2f});
        EXPECT_LT(b.sim->whale_belly.uvula_hp, hp);
        EXPECT_EQ(b.sim->whale_belly.powder_lit, 0);
        EXPECT_EQ(b.sim->whale_belly.reaction_armed, 1) << "a blade strikes the uvula at least 30";
        EXPECT_EQ(count_events(*b.sim, 101), 1);
    }
    {
        Belly b;  // a barrel alone lights the fuse, once
        b.blade(Vec3{1.0f, 10.8f, -24.2f}, Vec3{1.9f, 10.8f, -24.2f});
        EXPECT_EQ(b.sim->whale_belly.reaction_armed, 1);
        EXPECT_FLOAT_EQ(b.sim->whale_belly.reaction_s, 15.0f);
        // The same stroke again, with the reaction already armed: no second event may come.
        b.blade(Vec3{1.0f, 10.8f, -24.2f}, Vec3{1.9f, 10.8f, -24.2f});
        EXPECT_EQ(count_events(*b.sim, 101), 1) << "a lit fuse stops every further test";
    }
    {
        Belly b;  // a weapon byte past the table strikes nothing
        b.s->state.main_weapon = 200;
        const float hp = b.sim->whale_belly.uvula_hp;
        // This segment runs through the uvula, so with a known weapon it would strike. The weapon
        // number is checked before anything is read by it.
        b.blade(Vec3{0.0f, 11.0f, -24.2f}, Vec3{0.0f, 13.0f, -24.2f});
        EXPECT_FLOAT_EQ(b.sim->whale_belly.uvula_hp, hp);
    }
}

TEST(WhaleBellyShot, TonsilsGagWithoutCostingTheUvula) {
    struct Case { const char* name; Vec3 from; Vec3 vel; bool tonsil; };
    for (const Case& c : std::initializer_list<Case>{
             {"uvula", {0.0f, 13.0f, -20.0f}, {0, 0, -240.0f}, false},
             {"tonsil", {-1.95f, 10.4f, -22.0f}, {0, 0, -120.0f}, true},
         }) {
        SCOPED_TRACE(c.name);
        Belly b;
        ArenaSim::ProjectileSlot p;
        p.net.kind = 1;
        p.net.pos = c.from;
        p.net.vel = c.vel;
        p.life = 1.0f;
        // The damage of 10 lies below the 30 that a hit on the uvula takes at least, so the loss
        // of 30 shows the floor at work.
        p.damage = 10.0f;
        ASSERT_TRUE(launch_projectile(*b.sim, p));
        const float hp = b.sim->whale_belly.uvula_hp;
        b.sim->step_projectiles_and_barriers();
        EXPECT_TRUE(b.sim->projectiles.empty());
        EXPECT_FLOAT_EQ(b.sim->whale_belly.uvula_hp, c.tonsil ? hp : hp - 30.0f) << "at least 30";
        EXPECT_EQ(b.sim->whale_belly.powder_lit, c.tonsil ? 1 : 0);
        EXPECT_EQ(b.sim->whale_belly.reaction_armed, 1);
        // The same slot value is launched again from its first position. The reaction is still
        // running, so the second hit adds no event.
        ASSERT_TRUE(launch_projectile(*b.sim, p));
        b.sim->step_projectiles_and_barriers();
        EXPECT_EQ(count_events(*b.sim, 101), 1) << "a running gag is not raised again";
    }
}

TEST(KickCheck, KickingTheFerrymanInTheTrialMakesHimSpeakWhenRested) {
    struct Case { const char* name; uint8_t stage; float rest; bool npc; bool advances; bool speaks; };
    // The trial moves on at stage 3 when the one kicked has the name and the non-player flag. His
    // rest decides about the speech alone: while it runs he stays silent and the stage still
    // advances.
    for (const Case& c : std::initializer_list<Case>{
             {"stage 3, rested", 3, 0.0f, true, true, true},
             {"stage 3, still resting", 3, 0.5f, true, true, false},
             {"stage 2", 2, 0.0f, true, false, false},
             {"stage 3, a player who took his name", 3, 0.0f, false, false, false},
         }) {
        SCOPED_TRACE(c.name);
        Kick k;
        std::snprintf(k.foe->state.name, sizeof k.foe->state.name, "Risen Ferryman");
        if (c.npc) k.foe->state.flags |= 1u << 7;
        k.foe->speech_cooldown_s = c.rest;
        sf::first_rise_stage(k.kicker->state) = c.stage;
        k.kick();
        // The kick lands in each case, so the differences below come from the stage, the flag and
        // the rest, not from a miss.
        ASSERT_TRUE(k.kicker->swing_hit_mask.test(1)) << "the kick landed";
        EXPECT_EQ(sf::first_rise_stage(k.kicker->state), c.advances ? 4 : c.stage);
        EXPECT_FLOAT_EQ(k.kicker->trial_timer_s, c.advances ? 12.0f : 0.0f);
        EXPECT_EQ(count_events(*k.sim, 61), c.advances ? 1 : 0);
        EXPECT_EQ(count_events(*k.sim, 10), c.speaks ? 1 : 0);
        // Speaking starts a new rest of 1.15 s. When he keeps silent the old value is left
        // untouched.
        EXPECT_FLOAT_EQ(k.foe->speech_cooldown_s, c.speaks ? 1.15f : c.rest);
        if (!c.speaks) continue;
        const CombatEventMsg* said = nullptr;
        for (const CombatEventMsg& e : k.sim->events)
            if (static_cast<uint8_t>(e.kind) == 10) said = &e;
        ASSERT_NE(said, nullptr);
        EXPECT_EQ(said->text, "Well struck, warrior - step into the Ring!");
        EXPECT_EQ(said->actor_id, k.foe->state.entity_id);
        EXPECT_EQ(said->target_id, k.kicker->state.entity_id);
        EXPECT_NEAR(said->pos.y, 1.85f, 1e-4f);
        // The speech is pushed before the stage event, so the latter must be the last in the list.
        EXPECT_EQ(static_cast<uint8_t>(k.sim->events.back().kind), 61) << "the stage follows the speech";
    }
}

// The axe's hook on the guarding Ferryman is the trial's kick as much as a
// plain kick is: the stage moves on, with the trial's event.
TEST(KickCheck, AnAxeHookOnTheGuardingFerrymanAdvancesTheTrial) {
    Kick k;
    k.kicker->state.custom_class = 1;
    k.kicker->state.main_weapon = 18;  // Boarding Axe, the rigging breaker
    std::snprintf(k.foe->state.name, sizeof k.foe->state.name, "Risen Ferryman");
    k.foe->state.flags |= 1u << 7;
    // The hook needs a guarding foe; against an idle one the axe gives a plain kick, and this path
    // would not be tested.
    cf::set_phase(k.foe->state, 6);
    sf::first_rise_stage(k.kicker->state) = 3;
    k.kick();
    ASSERT_EQ(count_events(*k.sim, 83), 1) << "hooked";
    EXPECT_EQ(sf::first_rise_stage(k.kicker->state), 4);
    EXPECT_FLOAT_EQ(k.kicker->trial_timer_s, 12.0f);
    ASSERT_EQ(count_events(*k.sim, 61), 1);
    EXPECT_EQ(static_cast<uint8_t>(k.sim->events.back().kind), 61);
    // The event carries the stage just reached, 4, and names the Ferryman as its target.
    EXPECT_EQ(k.sim->events.back().detail, 4);
    EXPECT_EQ(k.sim->events.back().target_id, k.foe->state.entity_id);
}

// The Ferryman keeps his praise while another player near him is still in
// his trial: he is talking to that one.
TEST(KickCheck, TheFerrymanKeepsQuietWhileAnotherChargeIsNear) {
    struct Case { const char* name; Vec3 other_at; uint8_t other_stage; bool speaks; };
    // The other player counts while near and still in the trial: 5 m at stage 2 keeps him silent,
    // 12 m does not, and neither does stage 5 at 5 m.
    for (const Case& c : std::initializer_list<Case>{
             {"another charge 5 m off", Vec3{5, 0, 0}, 2, false},
             {"another charge 12 m off", Vec3{12, 0, 0}, 2, true},
             {"a player 5 m off done with the trial", Vec3{5, 0, 0}, 5, true},
         }) {
        SCOPED_TRACE(c.name);
        Kick k;
        std::snprintf(k.foe->state.name, sizeof k.foe->state.name, "Risen Ferryman");
        k.foe->state.flags |= 1u << 7;
        sf::first_rise_stage(k.kicker->state) = 3;
        ArenaSim::CombatantSlot& other = place_player(*k.sim, 2, c.other_at);
        // The escort id ties the other player to this Ferryman.
        other.escort_id = k.foe->state.entity_id;
        sf::first_rise_stage(other.state) = c.other_stage;
        k.kick();
        EXPECT_EQ(sf::first_rise_stage(k.kicker->state), 4) << "the trial moves on either way";
        EXPECT_EQ(count_events(*k.sim, 61), 1);
        EXPECT_EQ(count_events(*k.sim, 10), c.speaks ? 1 : 0);
    }
}

// The kicked door holds open 4 s toward its target; a hub gate stays shut to
// an outlaw's kick, and the kick then goes on to the foe.
TEST(KickCheck, AKickedDoorHoldsOpenButAHubGateSparesAnOutlaw) {
    struct Case { const char* name; bool gate_in_hub; bool opened; };
    for (const Case& c : std::initializer_list<Case>{{"door", false, true}, {"hub gate, outlaw", true, false}}) {
        SCOPED_TRACE(c.name);
        Kick k;
        const Vec3 K = k.sim->poses[0].bones[11].pos;
        HingedDoorRuntime door;
        door.def.hinge = Vec3{K.x + 0.4f, 0.0f, K.z - 1.0f};
        door.def.width = 1.2f;
        door.def.height = 2.2f;
        door.def.swing = 1.0f;
        // The refusal needs the hub, the gate flag and an outlaw, so the three are set together.
        if (c.gate_in_hub) {
            k.sim->arena = ArenaId::GraveyardHub;
            door.flags = kDoorFlagGate;
            k.kicker->outlaw_state = 1;
        }
        k.sim->hinged_doors.push_back(door);
        k.kick();
        const HingedDoorRuntime& d = k.sim->hinged_doors[0];
        EXPECT_EQ(k.kicker->swing_hit_mask.test(125), c.opened);
        if (!c.opened) {
            EXPECT_EQ(d.door_angle, 0.0f);
            continue;
        }
        EXPECT_EQ(d.open, 1);
        // The door is held open for 4 s.
        EXPECT_EQ(d.hold_s, 4.0f);
        EXPECT_EQ(std::fabs(d.target_angle), 1.5707964f);
        // The burst throws the door to 1.82, about 0.25 rad past its target of a quarter turn. The
        // sign depends on the side the kicker stands on, so sizes are compared.
        EXPECT_EQ(std::fabs(d.door_angle), 1.82f);
    }
}

// ---- who struck whom: the striker's combat clock ----

// Every kind of blow that lands (or a shield holds) restarts the striker's
// combat clock, `since_combat_s`, which the hub's barred gates, the safe
// ground and the zone rules read; a player's blow on the Risen Ferryman and
// a non-player's blade leave it running, as the blade rules have it.
TEST(HitCredit, EveryKindOfBlowRestartsTheStrikersCombatClock) {
    // strike is a plain function pointer, so the row lambdas may capture nothing. The helper
    // lambdas below are static for that reason: a static can be named without being captured.
    struct Row {
        const char* name;
        // Sets up a region, strikes, and returns the striker's slot.
        int (*strike)(ArenaSim& sim);
        bool restarts;
    };
    // The first two slots posed where they stand.
    static auto pose_both = [](ArenaSim& sim) {
        for (int i = 0; i < 2; ++i)
            sim.poses[static_cast<size_t>(i)] = sim.combatant_world_pose(sim.slots[static_cast<size_t>(i)].state);
    };
    // Two players 1.5 m apart facing each other; a blade strikes the
    // second's ribcage.
    static auto duel = [](ArenaSim& sim) {
        ArenaSim::CombatantSlot& a = place_player(sim, 0, Vec3{});
        ArenaSim::CombatantSlot& v = place_player(sim, 1, Vec3{0.0f, 0.0f, -1.5f});
        v.state.yaw = 3.14159265f;
        cf::enter_phase(a.state, sf::kPhaseRelease, 0.3f);
        cf::set_attack(a.state, 1);
        // Sets the timer to the middle of the 0.3 s release.
        a.state.phase_timer = 0.15f;
        pose_both(sim);
    };
    static auto cut = [](ArenaSim& sim) {
        bool glanced = false;
        // The blow is aimed at the victim's own ribcage position from its pose, so pose_both must
        // have run before.
        sim.resolve_bone_hit(0, 1, BoneId::Spine, sim.poses[1].bones[1].pos, Vec3{0, 0, -1}, 1.0f, Vec3{0, 0, -9.0f},
                             glanced);
        return 0;
    };
    // A kick (with the boarding axe: its beard hook) at a foe 0.7 m ahead.
    static auto kick = [](ArenaSim& sim, bool axe, uint8_t foe_phase) {
        ArenaSim::CombatantSlot& kicker = place_player(sim, 0, {0, 0, 0});
        cf::enter_phase(kicker.state, sf::kPhaseKickRelease, 0.3f);
        if (axe) {
            kicker.state.custom_class = 1;
            kicker.state.main_weapon = 18;
        }
        cf::set_phase(place_player(sim, 1, {0, 0, -0.7f}).state, foe_phase);
        // Posed after the phases are set, so that the poses match the states the kick is tested
        // against.
        pose_both(sim);
        sim.step_kick_check(0, sim.poses[0]);
        return 0;
    };
    const Row rows[] = {
        {"a landed cut", [](ArenaSim& sim) { duel(sim); return cut(sim); }, true},
        {"a cut a raised shield holds", [](ArenaSim& sim) {
             duel(sim);
             cf::enter_phase(sim.slots[1].state, combat_phase::kShieldGuard, 1.0f);
             return cut(sim);
         }, true},
        {"a player's cut on the Risen Ferryman", [](ArenaSim& sim) {
             duel(sim);
             // The name and the non-player flag together make him the Ferryman; the striker stays
             // a player.
             std::snprintf(sim.slots[1].state.name, kCombatantNameCapacity, "Risen Ferryman");
             cf::status_flags(sim.slots[1].state) |= cf::kStatusBot;
             return cut(sim);
         }, false},
        {"a non-player's cut", [](ArenaSim& sim) {
             duel(sim);
             cf::status_flags(sim.slots[0].state) |= cf::kStatusBot;
             return cut(sim);
         }, false},
        {"an impale on a braced spear", [](ArenaSim& sim) {
             // The bracer stands still and still counts as the striker, although the runner does
             // the moving. Its 60 stamina covers the 18 an impale costs.
             ArenaSim::CombatantSlot& bracer = place_player(sim, 0, {0, 0, 0});
             bracer.state.custom_class = 1;
             bracer.state.main_weapon = 16;
             bracer.state.martial_flags = cf::kStanceSpearBrace;
             bracer.state.stamina = 60.0f;
             place_player(sim, 1, {0, 0, -1.5f}).state.vel = Vec3{0, 0, 6.0f};
             sim.step_spear_brace_impales();
             return 0;
         }, true},
        {"a kick", [](ArenaSim& sim) { return kick(sim, false, combat_phase::kReady); }, true},
        {"an axe's beard hook", [](ArenaSim& sim) { return kick(sim, true, combat_phase::kShieldGuard); }, true},
        {"a couched lance", [](ArenaSim& sim) {
             ArenaSim::CombatantSlot& foe = place_player(sim, 3, Vec3{0, 0, 0});
             foe.state.yaw = 3.14159265f;
             sim.poses[3] = sim.combatant_world_pose(foe.state);
             // The foe is put in slot 3 without a shield, and the grip lies 3.3 m from its chest,
             // within the lance's reach.
             couch_lance(sim, 0, Vec3{0, 0, 10.0f}, 6.0f, sim.poses[3].chest_point + Vec3{0.0f, 0.0f, 3.3f});
             sim.step_jousting_lance_impacts();
             return 0;
         }, true},
        {"an arrow", [](ArenaSim& sim) {
             place_player(sim, 0, Vec3{0, 0, 4.0f});
             ArenaSim::CombatantSlot& v = place_player(sim, 1, Vec3{});
             sim.poses[1] = sim.combatant_world_pose(v.state);
             const Vec3 chest = sim.poses[1].chest_point;
             // EXPECT is used because ASSERT returns without a value and cannot stand in a lambda
             // that returns int. The arrow starts half a metre from the chest, so one step brings
             // it home.
             EXPECT_TRUE(launch_projectile(sim, region_test::shot_from(sim, 0, 12, chest + Vec3{0, 0, 0.5f},
                                                                       Vec3{0, 0, -60.0f})));
             sim.step_projectiles_and_barriers();
             return 0;
         }, true},
        {"a spell's splash", [](ArenaSim& sim) {
             place_player(sim, 0, Vec3{0, 0, 4.0f});
             place_player(sim, 1, Vec3{});
             sim.apply_spell_splash_damage(0, sim.slots[0].state.entity_id, 1, 10.0f, Vec3{0, 1, 0}, Vec3{0, 0, -1},
                                           3.0f);
             return 0;
         }, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto sim = make_region();
        sim->set_arena(ArenaId::TempleCourtyard);
        // Set before the players are placed, so the rows that leave the clock running also rely on
        // place_player keeping this value.
        for (ArenaSim::CombatantSlot& s : sim->slots) s.since_combat_s = 50.0f;
        const int striker = r.strike(*sim);
        const ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(striker)];
        bool struck = false;
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            const ArenaSim::CombatantSlot& t = sim->slots[static_cast<size_t>(i)];
            // A blow that missed would leave the clock at 50 and let the rows without a restart
            // pass for nothing. The target must therefore name the striker as its last attacker;
            // empty slots are passed over.
            struck |= i != striker && t.active == 1 && t.last_attacker_slot == striker;
        }
        EXPECT_TRUE(struck) << "the blow did not reach its target";
        // The comparison is exact because no time passes for the clock here: it is either set to 0
        // or left at 50.
        EXPECT_EQ(s.since_combat_s, r.restarts ? 0.0f : 50.0f);
    }
}

}  // namespace
}  // namespace tw
