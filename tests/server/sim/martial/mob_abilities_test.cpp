// Abilities of mobs and bosses and the climb up a boss, stepped directly on
// a real region.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "server/sim/region_test_support.h"
#include "server/sim/movement/ropes_seats.h"
#include "server/sim/core/slot_fields.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// The spawn call hands back an entity id, while the ability step wants a slot index, so the slots
// are searched for that id. The result is -1 if no active slot carries it, and it has to be
// checked before it is used as an index.
int mob_slot(ArenaSim& sim, uint8_t archetype, const Vec3& at) {
    const uint64_t id = sim.spawn_dungeon_mob(static_cast<MobArchetype>(archetype), 0, at, "Test Mob");
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        // The active test comes first so that an id left in an unused slot cannot match.
        if (sim.slots[static_cast<size_t>(i)].active == 1 && sim.slots[static_cast<size_t>(i)].state.entity_id == id) {
            return i;
        }
    }
    return -1;
}

// Events pile up in the sim's list, so a count covers everything since the list was last cleared.
// Tests that want the events of one span clear it first.
int count_events_mob_abilities(const ArenaSim& sim, int kind) {
    int n = 0;
    for (const CombatEventMsg& e : sim.events) n += static_cast<int>(e.kind) == kind ? 1 : 0;
    return n;
}

// Only the ability step of one slot runs, at 60 ticks a second. Movement and the rest of combat
// stand still, so positions set by a test hold, and 5.9 s is exactly 354 steps.
void run_mob_abilities(ArenaSim& sim, int slot, float seconds) {
    const int ticks = static_cast<int>(seconds * 60.0f + 0.5f);
    for (int i = 0; i < ticks; ++i) sim.step_mob_abilities(slot);
}

}  // namespace

// A pulse comes after 6 s and restores up to two missing heads whose bit is not set in the burned
// mask. With 3 heads left and 0x18, bits 3 and 4 are burned, so heads 5 and 6 grow and the count
// becomes 5. With 4 left and 0x70, bits 4 to 6 cover every missing head and nothing grows.
TEST(MobAbilities, HydraRegrowsUnburnedHeads) {
    struct Case { const char* name; uint8_t heads; uint8_t burned; uint8_t heads_after; bool event; };
    for (const Case& c : std::initializer_list<Case>{
             {"heads 3 and 4 burned: 5 and 6 regrow", 3, 0x18, 5, true},
             {"two per pulse", 2, 0x00, 4, true},
             {"every missing head burned: none", 4, 0x70, 4, false},
             {"whole hydra: nothing to do", 7, 0x00, 7, false},
         }) {
        auto sim = make_region();
        const int h = mob_slot(*sim, 6, region_test::kQuietHubSpot);
        ASSERT_GE(h, 0);
        ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(h)];
        cf::hydra_heads(s.state) = c.heads;
        cf::hydra_burned_mask(s.state) = c.burned;
        // The count and the health of each head are separate fields, so the missing heads must be
        // emptied here to agree with the count.
        for (int k = c.heads; k < 7; ++k) s.hydra_head_hp[k] = 0.0f;
        sim->events.clear();
        run_mob_abilities(*sim, h, 5.9f);
        EXPECT_EQ(cf::hydra_heads(s.state), c.heads) << c.name;
        run_mob_abilities(*sim, h, 0.2f);
        EXPECT_EQ(cf::hydra_heads(s.state), c.heads_after) << c.name;
        // A pulse sends a single event, even when it brings back two heads.
        EXPECT_EQ(count_events_mob_abilities(*sim, 10), c.event ? 1 : 0) << c.name;
        if (!c.event) {
            EXPECT_EQ(s.hydra_regrow_s, 0.0f) << c.name;  // nothing can regrow: the timer stays 0
        }
        if (c.heads == 3) {
            // Both heads return with 150 health while the burned head 3 stays at zero. The count
            // of 5 now belongs to heads 0, 1, 2, 5 and 6, so it cannot be read as the index of the
            // next missing head.
            EXPECT_FLOAT_EQ(s.hydra_head_hp[5], 150.0f);
            EXPECT_FLOAT_EQ(s.hydra_head_hp[6], 150.0f);
            EXPECT_FLOAT_EQ(s.hydra_head_hp[3], 0.0f);
        }
    }
}

// The limit is tested from both sides: with 23 barriers present the web becomes the 24th, and with
// 24 present neither a barrier nor an event appears. The 4.7 s run is long enough for one web and
// too short for a second.
TEST(MobAbilities, BroodmotherWebsUpTo23Barriers) {
    for (size_t existing : {size_t{0}, size_t{23}, size_t{24}}) {
        auto sim = make_region();
        const Vec3 at = region_test::kQuietHubSpot;
        const int b = mob_slot(*sim, 9, at);
        ASSERT_GE(b, 0);
        ArenaSim::CombatantSlot& prey = place_player(*sim, 90, at + Vec3{6.0f, 0.0f, 0.0f});
        sim->barriers.resize(existing);
        // The long lifetime keeps the filler barriers from running out during the test, so they
        // count towards the limit throughout.
        for (ArenaSim::TempBarrierSlot& x : sim->barriers) x.ttl_s = 100.0f;
        sim->events.clear();
        run_mob_abilities(*sim, b, 4.7f);
        const bool webbed = existing < 24;
        EXPECT_EQ(sim->barriers.size(), existing + (webbed ? 1 : 0)) << existing;
        EXPECT_EQ(count_events_mob_abilities(*sim, 116), webbed ? 1 : 0) << existing;
        if (webbed) {
            const TempBarrierNet& w = sim->barriers.back().net;
            EXPECT_EQ(w.variant, 3);
            EXPECT_FLOAT_EQ(w.half_extents.x, 1.85f);
            // The web is laid where the prey stands, 6 m from the broodmother, and not at her own
            // feet.
            EXPECT_FLOAT_EQ(w.pos.x, prey.state.pos.x);
            EXPECT_FLOAT_EQ(sim->barriers.back().ttl_s, 9.0f);
            EXPECT_EQ(sim->events.back().text, "Sticky Brood-Silk Web!");
        }
    }
}

// The stagger timer alone ends the state. After 0.45 s of the 0.5 s the boss is still staggered,
// and at 0.55 s its boss byte is cleared, its phase is ready again and its stagger budget is back
// at the full value for its kind.
TEST(MobAbilities, StaggersEnd) {
    struct Case { uint8_t archetype; float budget; };
    for (const Case& c : {Case{9, 95.0f}, Case{5, 160.0f}}) {
        auto sim = make_region();
        const int m = mob_slot(*sim, c.archetype, region_test::kQuietHubSpot);
        ASSERT_GE(m, 0);
        ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(m)];
        s.state.boss_phase = 1;
        s.stagger_s = 0.5f;
        // The phase itself is set to last 3.5 s, far longer than the test runs, so a return to
        // ready can only come from the stagger timer.
        cf::enter_phase(s.state, 10, 3.5f);
        run_mob_abilities(*sim, m, 0.45f);
        EXPECT_EQ(s.state.boss_phase, 1);
        run_mob_abilities(*sim, m, 0.1f);
        EXPECT_EQ(s.state.boss_phase, 0);
        EXPECT_EQ(s.state.phase, CombatPhase::Ready);
        // Each of the two bosses keeps its budget in a field of its own, so the right one has to
        // be picked by archetype: 95 for 9 and 160 for 5.
        EXPECT_FLOAT_EQ(c.archetype == 9 ? s.brood_stagger_budget : s.talos_stagger_budget, c.budget);
    }
}

// The first volley falls due at about 4 s and the second at about 8 s. With no player placed
// nothing is fired, yet the volley still counts and the first one brings two guards.
TEST(MobAbilities, LichCallsGuardsWithoutATarget) {
    auto sim = make_region();
    const int l = mob_slot(*sim, 7, region_test::kQuietHubSpot);
    ASSERT_GE(l, 0);
    ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(l)];
    // Guards are recognised by their name in an active slot, whatever phase they are in.
    auto guards = [&] {
        int n = 0;
        for (const ArenaSim::CombatantSlot& c : sim->slots) {
            n += c.active == 1 && std::string(c.state.name) == "Phalanx Guard" ? 1 : 0;
        }
        return n;
    };
    run_mob_abilities(*sim, l, 4.05f);
    EXPECT_EQ(s.lich_volleys, 1u);
    EXPECT_EQ(guards(), 2);
    EXPECT_TRUE(sim->projectiles.empty());
    run_mob_abilities(*sim, l, 4.0f);
    EXPECT_EQ(guards(), 2);  // odd volley: no guards
    // Enrage at half health shortens the volley period.
    s.state.hp = 0.5f * (s.max_hp > 0.0f ? s.max_hp : sim->anatomy.anatomy_scalar_a);
    sim->events.clear();
    // A single step must notice the lost health, without waiting for the next volley.
    sim->step_mob_abilities(l);
    EXPECT_EQ(s.state.boss_phase, 1);
    EXPECT_EQ(count_events_mob_abilities(*sim, 10), 1);
}

// The player stands 10 m away along z, so a bolt aimed at him must have a positive z velocity. Its
// speed is compared by length, which leaves the small vertical part of the aim open.
TEST(MobAbilities, LichVolleyAtTheNearestPlayer) {
    auto sim = make_region();
    const Vec3 at = region_test::kQuietHubSpot;
    const int l = mob_slot(*sim, 7, at);
    place_player(*sim, 90, at + Vec3{0.0f, 0.0f, 10.0f});
    run_mob_abilities(*sim, l, 4.05f);
    ASSERT_EQ(sim->projectiles.size(), 1u);
    const ProjectileNet& p = sim->projectiles[0].net;
    EXPECT_EQ(p.kind, 3);
    EXPECT_NEAR(length(p.vel), 16.5f, 1e-3f);
    EXPECT_GT(p.vel.z, 0.0f);
    // The volley rides the same resting limb box as a caster's bolt.
    const Vec3 limb = sim->projectiles[0].limb_half_extents;
    EXPECT_EQ(limb.x, 0.08f);
    EXPECT_EQ(limb.y, 0.16f);
    EXPECT_EQ(limb.z, 0.08f);
    EXPECT_EQ(sim->projectiles[0].limb_bone, kNoBone);
    EXPECT_EQ(sim->projectiles[0].home_limb_bone, kNoBone);
}

// The grip has its own input byte: holding fast drains 0.42 of the stamina,
// and the summon-mount byte beside it is no grip.
TEST(BossClimb, OnlyTheClimbGripSlowsTheDrain) {
    auto sim = make_region();
    const Vec3 at = region_test::kQuietHubSpot;
    const int t = mob_slot(*sim, 5, at);
    ASSERT_GE(t, 0);
    ArenaSim::CombatantSlot& c = place_player(*sim, 90, at + Vec3{0.0f, 0.0f, 1.0f});
    // Each call attaches the climber again, clears the input and refills the stamina to 50 before
    // one step. The drains it returns therefore do not depend on the calls made before.
    auto drop = [&](uint8_t grip, uint8_t whistle) {
        sf::climbed_boss_id(c.state) = sim->slots[static_cast<size_t>(t)].state.entity_id;
        c.last_input = ClientInputMsg{};
        c.last_input.climb_grip = grip;
        c.last_input.*kInputSummonMount = whistle;
        c.state.stamina = 50.0f;
        EXPECT_TRUE(sim->step_boss_climb(90));
        return 50.0f - c.state.stamina;
    };
    const float free_hands = drop(0, 0);
    // The drain is a divisor in the next check, so it has to be above zero first.
    ASSERT_GT(free_hands, 0.0f);
    EXPECT_NEAR(drop(1, 0) / free_hands, 0.42f, 1e-4f);
    EXPECT_FLOAT_EQ(drop(0, 1), free_hands);
}

// A boss that fights drains its climber at 24 a second, a staggered one at
// 10: the Talos and the broodmother are staggered by their boss byte, while
// the Lich-Emperor's same byte only says that it is enraged.
TEST(BossClimb, AnEnragedLichIsNoStaggeredBoss) {
    // The expected drain is for one tick: at 60 ticks a second, 24 a second takes 0.4 and 10 takes
    // about 0.167. For the Lich-Emperor the phase decides instead of the boss byte: phase 3 gives
    // the slower drain, phases 0 and 1 do not.
    struct Case {
        const char* name;
        uint8_t archetype;
        uint8_t boss_phase;
        uint8_t phase;
        float drain_per_s;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"a Talos standing", 5, 0, 0, 24.0f},
             {"a Talos staggered", 5, 1, 0, 10.0f},
             {"a broodmother staggered", 9, 1, 0, 10.0f},
             {"a Lich-Emperor enraged, idle", 7, 1, 0, 24.0f},
             {"a Lich-Emperor enraged, winding up", 7, 1, 1, 24.0f},
             {"a Lich-Emperor enraged, recovering", 7, 1, 3, 10.0f},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        const Vec3 at = region_test::kQuietHubSpot;
        const int t = mob_slot(*sim, c.archetype, at);
        ASSERT_GE(t, 0);
        CombatantState& boss = sim->slots[static_cast<size_t>(t)].state;
        cf::enter_phase(boss, c.phase, 5.0f);
        // The boss byte is written after the phase is entered, so the row's value is the one the
        // climb step reads.
        boss.boss_phase = c.boss_phase;
        ArenaSim::CombatantSlot& climber = place_player(*sim, 90, at + Vec3{0.0f, 0.0f, 1.0f});
        sf::climbed_boss_id(climber.state) = boss.entity_id;
        climber.last_input = ClientInputMsg{};
        climber.state.stamina = 50.0f;
        ASSERT_TRUE(sim->step_boss_climb(90));
        EXPECT_NEAR(50.0f - climber.state.stamina, c.drain_per_s * kRegionDt, 1e-4f);
    }
}

TEST(BossClimb, ClimbsAndIsFlungOffWhenSpent) {
    auto sim = make_region();
    const Vec3 at = region_test::kQuietHubSpot;
    const int t = mob_slot(*sim, 5, at);
    ASSERT_GE(t, 0);
    ArenaSim::CombatantSlot& c = place_player(*sim, 90, at + Vec3{0.0f, 0.0f, 1.0f});
    sf::climbed_boss_id(c.state) = sim->slots[static_cast<size_t>(t)].state.entity_id;
    c.last_input.move_forward = 1.0f;
    c.last_input.climb_grip = 1;  // gripping: the drain is 0.42 of 24 a second
    int ticks = 0;
    // The tick limit ends the loop if the progress ever stops growing. At 0.44 a second the top
    // needs about 137 ticks, far below 400.
    while (sf::climb_progress(c.state) < 1.0f && ticks < 400) {
        ASSERT_TRUE(sim->step_boss_climb(90));
        ++ticks;
    }
    EXPECT_NEAR(static_cast<float>(ticks) / 60.0f, 1.0f / 0.44f, 0.02f);
    EXPECT_EQ(sf::climb_zone(c.state), 4);
    c.last_input.climb_grip = 0;
    // One tick without the grip costs 0.4, more than the 0.2 left, so the climber is spent at
    // once. With the grip held it would cost only 0.168 and he would still hang on, which is why
    // the grip is released first.
    c.state.stamina = 0.2f;
    sim->events.clear();
    const float peak_before = c.fall_peak_y;
    // The step that flings the climber off still returns true. False is kept for a tick in which
    // there was no boss to hang on to.
    ASSERT_TRUE(sim->step_boss_climb(90));
    EXPECT_EQ(sf::climbed_boss_id(c.state), 0u);
    // Flung out along the top hold's direction and up.
    const CombatantState& boss = sim->slots[static_cast<size_t>(t)].state;
    Vec3 out;
    // The same pose and the top hold, zone 4 at progress 1, are worked out again here to get the
    // outward direction that the fling must have used.
    evaluate_boss_climb_world_pos(boss, evaluate_skeleton_pose(boss, sim->tuning, nullptr, nullptr), 4, 1.0f, &out);
    EXPECT_EQ(c.state.vel, (out * 7.2f + Vec3{0.0f, 5.8f, 0.0f}));
    EXPECT_GE(c.fall_peak_y, c.state.pos.y + 4.2f - 1e-4f);
    // The fall peak may be raised by the fling but not lowered, since a lower peak would shorten
    // the fall that is measured from it.
    EXPECT_GE(c.fall_peak_y, peak_before);
    EXPECT_EQ(count_events_mob_abilities(*sim, 56), 1);
    // A boss gone: the climb is dropped and the tick goes on.
    sf::climbed_boss_id(c.state) = 999999;
    EXPECT_FALSE(sim->step_boss_climb(90));
    EXPECT_EQ(sf::climbed_boss_id(c.state), 0u);
}

// Two bones are missing, bit 7 and bit 2. The timer has not run out after 4.4 s and has by 4.55 s.
// Only bit 7 comes back then, status bit 3 is cleared with it, and the timer rests at zero
// although the skull is still missing.
TEST(MobAbilities, VoidArchonRegrowsLimbs) {
    auto sim = make_region();
    const int a = mob_slot(*sim, 4, region_test::kQuietHubSpot);
    ASSERT_GE(a, 0);
    ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(a)];
    s.state.missing_bones = (1u << 7) | (1u << 2);
    cf::status_flags(s.state) |= 1u << 3;
    run_mob_abilities(*sim, a, 4.4f);
    EXPECT_NE(s.state.missing_bones & (1u << 7), 0);
    run_mob_abilities(*sim, a, 0.15f);
    EXPECT_EQ(s.state.missing_bones, 1u << 2);  // the skull stays lost
    EXPECT_EQ(cf::status_flags(s.state) & (1u << 3), 0);
    EXPECT_EQ(s.regrow_timer_s, 0.0f);
}

}  // namespace tw

namespace tw {
namespace {

// The Lich-Emperor calls guards while fewer than four are alive. A guard
// getting up from the ground is alive and counts; a downed one does not.
TEST(MobAbilities, LichCountsRisingGuardsAsAliveAndDownedOnesAsNot) {
    // Three guards stay idle and only the fourth changes phase, so it alone tips the count.
    // Rising, it makes four living guards and none are called. Downed, it leaves three, and the
    // volley adds two.
    struct Case {
        const char* name;
        uint8_t fourth_guard_phase;
        int guards_after;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"rising", sf::kPhaseRising, 4},
             {"downed", sf::kPhaseDowned, 6},
             {"idle", sf::kPhaseIdle, 4},
         }) {
        auto sim = make_region();
        const int l = mob_slot(*sim, 7, region_test::kQuietHubSpot);
        ASSERT_GE(l, 0) << c.name;
        int last = -1;
        for (int i = 0; i < 4; ++i) {
            last = mob_slot(*sim, 0, region_test::kQuietHubSpot + Vec3{3.0f + i, 0.0f, 0.0f});
            ASSERT_GE(last, 0) << c.name;
            // The size of the state's name field bounds the copy. The mob was spawned under
            // another name and has to carry this exact one to be counted as a guard.
            std::snprintf(sim->slots[static_cast<size_t>(last)].state.name, sizeof(CombatantState{}.name), "%s",
                          "Phalanx Guard");
        }
        cf::enter_phase(sim->slots[static_cast<size_t>(last)].state, c.fourth_guard_phase, 3.0f);
        // This counts downed guards too, as they keep their slot, so the downed row ends at 4 + 2
        // = 6 and not at 5.
        auto guards = [&] {
            int n = 0;
            for (const ArenaSim::CombatantSlot& s : sim->slots)
                n += s.active == 1 && std::string(s.state.name) == "Phalanx Guard" ? 1 : 0;
            return n;
        };
        ASSERT_EQ(guards(), 4) << c.name;
        run_mob_abilities(*sim, l, 4.05f);
        EXPECT_EQ(guards(), c.guards_after) << c.name;
    }
}

}  // namespace
}  // namespace tw
