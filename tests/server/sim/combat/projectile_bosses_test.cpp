// Raid bosses under general-family shots: the colossus that only its shins
// can bring down, and the hydra whose heads keep it alive.
#include <gtest/gtest.h>

#include "server/sim/region_test_support.h"
#include "server/sim/projectile_test_support.h"
#include "server/sim/combat/projectiles.h"
#include "server/sim/core/slot_fields.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::count_events;
using region_test::place_player;

// A boss in slot 3 at the origin and a shooter in slot 0 far down +z.
struct Range {
    std::unique_ptr<ArenaSim> sim = make_region();
    ArenaSim::CombatantSlot* boss = nullptr;
    // Current and maximum hit points both start at 1000, so a test can read a shot's damage
    // straight off the difference. Archetype 5 gives the colossus, 6 the hydra and 0 the plain
    // target of the ward test.
    explicit Range(uint8_t archetype) {
        sim->set_arena(ArenaId::TempleCourtyard);
        ArenaSim::CombatantSlot& shooter = place_player(*sim, 0, Vec3{0.0f, 0.0f, 20.0f});
        shooter.state.team = 1;
        boss = &place_player(*sim, 3, Vec3{});
        boss->state.team = 2;
        boss->state.hp = 1000.0f;
        boss->max_hp = 1000.0f;
        sf::mob_archetype(boss->state) = archetype;
        // The pose is a stored copy computed from the state, so it comes after the archetype is
        // written. chest() and shin() take their aim points from this copy.
        sim->poses[3] = evaluate_skeleton_pose(boss->state, sim->tuning);
    }
    // A shot from slot 0 along -z through the point `at` (x, y).
    void shoot(const Vec3& at, float damage, uint8_t element = 0) {
        // The start lies 0.5 m in front of the point and 60 m/s covers 1 m in a tick of 1/60 s, so
        // one step carries the shot through the point and 0.5 m beyond.
        ArenaSim::ProjectileSlot p =
            region_test::shot_from(*sim, 0, 1, Vec3{at.x, at.y, at.z + 0.5f}, Vec3{0.0f, 0.0f, -60.0f});
        p.net.element = element;
        p.damage = damage;
        // A failed ASSERT leaves this helper but not the test that called it, so the caller's
        // later checks still run.
        ASSERT_TRUE(launch_projectile(*sim, p));
        sim->step_projectiles_and_barriers();
        // A shot that missed would still be in flight here, so a row that expects no damage cannot
        // pass through a miss.
        ASSERT_TRUE(sim->projectiles.empty()) << "the shot struck";
    }
    Vec3 chest() const { return sim->poses[3].chest_point; }
    Vec3 shin() const { return sim->poses[3].bones[9].pos; }
};

// With 20 damage a chest hit costs 20 * 0.25 = 5 hit points and leaves the pool alone. A shin hit
// costs 20 * 1.5 = 30, taken from both the hit points and the pool: 160 becomes 130, while a pool
// of 30 reaches 0 and the boss falls.
TEST(ProjectileColossus, ChestTakesAQuarterShinsHalfAgainAndDrainThePool) {
    struct Case { const char* name; bool shin; float pool; float hp_lost; float pool_after; bool falls; };
    for (const Case& c : std::initializer_list<Case>{
             {"chest: a quarter", false, 160.0f, 5.0f, 160.0f, false},
             {"shin: 1.5 times, from the pool", true, 160.0f, 30.0f, 130.0f, false},
             {"shin: the pool runs out and it falls", true, 30.0f, 30.0f, 0.0f, true},
         }) {
        SCOPED_TRACE(c.name);
        Range r(5);
        r.boss->talos_stagger_budget = c.pool;
        r.shoot(c.shin ? r.shin() : r.chest(), 20.0f);
        EXPECT_NEAR(r.boss->state.hp, 1000.0f - c.hp_lost, 1e-3f);
        EXPECT_NEAR(r.boss->talos_stagger_budget, c.pool_after, 1e-3f);
        EXPECT_EQ(r.boss->state.boss_phase, c.falls ? 1 : 0);
        EXPECT_EQ(count_events(*r.sim, 30), c.falls ? 1 : 0);
        if (c.falls) {
            // Phase 10 is the fall and phase 9 the ordinary stagger, which even the quartered
            // chest hit causes.
            EXPECT_EQ(sf::phase(r.boss->state), 10) << "fallen, not merely staggered";
            EXPECT_FLOAT_EQ(r.boss->state.phase_duration, 5.0f);
            EXPECT_FLOAT_EQ(r.boss->stagger_s, 5.0f);
        } else {
            EXPECT_EQ(sf::phase(r.boss->state), 9);
        }
    }
}

// A working ward soaks up to 18 and drops by 2: at ward 7, 20 damage leaves 2 to lose and ward 5,
// while 12 damage at ward 3 is soaked whole. Wards of 1 and 2 soak nothing and keep their value.
TEST(ProjectileWard, ABoneWardTakesUpToEighteenOfAShot) {
    struct Case { uint8_t ward; float damage; float lost; uint8_t after; };
    for (const Case& c : std::initializer_list<Case>{
             {7, 20.0f, 2.0f, 5}, {9, 20.0f, 2.0f, 7}, {3, 12.0f, 0.0f, 1}, {1, 20.0f, 20.0f, 1}, {2, 20.0f, 20.0f, 2}}) {
        SCOPED_TRACE(int(c.ward));
        Range r(0);
        r.boss->bone_ward = c.ward;
        r.shoot(r.chest(), c.damage);
        EXPECT_NEAR(r.boss->state.hp, 1000.0f - c.lost, 1e-3f);
        EXPECT_EQ(r.boss->bone_ward, c.after);
    }
}

TEST(ProjectileColossus, AFallenColossusTakesFullDamageAndStaysDown) {
    Range r(5);
    r.boss->state.boss_phase = 1;
    cf::enter_phase(r.boss->state, 10, 5.0f);
    // Starting partway through the fall lets the timer check tell a fall left running from one
    // begun again.
    r.boss->state.phase_timer = 1.0f;
    r.shoot(r.chest(), 20.0f);
    EXPECT_NEAR(r.boss->state.hp, 980.0f, 1e-3f);
    EXPECT_EQ(sf::phase(r.boss->state), 10);
    EXPECT_FLOAT_EQ(r.boss->state.phase_timer, 1.0f) << "no stagger restarts the fall";
}

// A hit costs the body and the newest head, at index heads - 1, 20 points alike. Seared stumps are
// bits of the mask by head index: the seventh head is bit 6, or 0x40, and with four heads left the
// stumps 4, 5 and 6 make 0x70.
TEST(ProjectileHydra, HeadsTakeTheHitsAndKeepItAlive) {
    struct Case {
        const char* name; uint8_t heads; float head_hp; float hp; uint8_t element;
        uint8_t heads_after; float hp_after; uint8_t burned_after; int lost_events; int seared_events;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"the newest head takes the hit", 7, 150.0f, 1000.0f, 0, 7, 980.0f, 0x00, 0, 0},
             {"a head falls", 7, 10.0f, 1000.0f, 0, 6, 980.0f, 0x00, 1, 0},
             {"fire sears the fallen head", 7, 10.0f, 1000.0f, 2, 6, 980.0f, 0x40, 1, 1},
             {"fire sears every open stump", 4, 150.0f, 1000.0f, 2, 4, 980.0f, 0x70, 0, 3},
             {"heads left: it cannot die", 2, 150.0f, 5.0f, 0, 2, 1.0f, 0x00, 0, 0},
             {"no heads left: the next hit kills", 0, 150.0f, 900.0f, 0, 0, 0.0f, 0x00, 0, 0},
         }) {
        SCOPED_TRACE(c.name);
        Range r(6);
        r.boss->state.hp = c.hp;
        cf::hydra_heads(r.boss->state) = c.heads;
        r.boss->hydra_burned_mask = 0;
        // The countdown starts above zero so that its reset by fire shows.
        r.boss->hydra_regrow_s = 3.0f;
        for (float& h : r.boss->hydra_head_hp) h = c.head_hp;
        r.shoot(r.chest(), 20.0f, c.element);
        EXPECT_EQ(cf::hydra_heads(r.boss->state), c.heads_after);
        // For the killing hit the test fixes no exact remainder, just that nothing above zero is
        // left.
        if (c.hp_after > 0.0f) {
            EXPECT_NEAR(r.boss->state.hp, c.hp_after, 1e-3f);
        } else {
            EXPECT_LE(r.boss->state.hp, 0.0f);
        }
        EXPECT_EQ(r.boss->hydra_burned_mask, c.burned_after);
        EXPECT_EQ(count_events(*r.sim, 31), c.lost_events);
        EXPECT_EQ(count_events(*r.sim, 32), c.seared_events);
        if (c.element == 2) {
            EXPECT_FLOAT_EQ(r.boss->hydra_regrow_s, 0.0f);
        }
        // With no heads the index would be -1, and after a head has fallen the newest one is
        // another, so the check runs when the count is unchanged and above zero.
        if (c.heads > 0 && c.heads_after == c.heads) {
            EXPECT_NEAR(r.boss->hydra_head_hp[c.heads - 1], c.head_hp - 20.0f, 1e-3f);
        }
    }
}

}  // namespace
}  // namespace tw
