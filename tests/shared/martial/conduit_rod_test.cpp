/*
 * Drives the rod's cast step one fixed tick at a time and checks the discharge it returns together
 * with the stamina, charge and runtime fields it leaves behind. A small fixture carries the state
 * between ticks, so a gap or a hold is made by counting steps. The last table calls the swing-cast
 * evaluation directly, with no ticks in between.
 */
#include "shared/martial/conduit_rod.h"

#include <initializer_list>

#include <gtest/gtest.h>

#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"
#include "support/test_values.h"

namespace tw::martial {
namespace {

using ::tw::testing::kDt;

// Holds both halves of the state the driver carries from tick to tick, so the steps on one Rod
// form one timeline. The table tests build a new Rod per row to start with no charge, timer or
// spent stamina.
struct Rod {
    CombatantState s;
    ConduitRuntimeState rt;
    Rod() {
        s.custom_class = 1;
        s.main_weapon = kWeaponConduitRod;
        s.flags = cf::kStatusGrounded;
    }
    MageCastDischarge step(bool pressed, bool held = false, bool feint = false) {
        return step_conduit_rod_driver(s, rt, pressed, held, feint, kDt);
    }
    // Steps with every button up and returns the last tick's discharge, or a default one for zero
    // ticks.
    MageCastDischarge wait(int ticks) {
        MageCastDischarge d;
        for (int i = 0; i < ticks; ++i) d = step(false);
        return d;
    }
};

}  // namespace

TEST(ConduitRod, CadenceOfThreeBolts) {
    Rod r;
    const float c = cast_armor_factor(r.s);
    EXPECT_FLOAT_EQ(c, 1.0f);
    struct Beat { float damage; float speed; float radius; float lifetime; float cost; uint8_t beat_after; uint8_t empowered; };
    const Beat beats[3] = {
        {20.0f, 28.0f, 0.17f, 1.6f, 6.0f, 1, 0},
        {25.0f, 34.0f, 0.2f, 1.7f, 0.0f, 2, 0},
        {36.0f, 40.0f, 0.24f, 1.85f, 0.0f, 0, 1},
    };
    // The second round proves the wrap: the third bolt sets conduit_charge back to 0, so the
    // fourth press is a first beat again and pays 6 stamina.
    for (int round = 0; round < 2; ++round) {
        for (const Beat& b : beats) {
            const float before = r.s.stamina;
            const MageCastDischarge d = r.step(true);
            ASSERT_EQ(d.fired, 1);
            EXPECT_EQ(d.projectile_kind, 9);
            EXPECT_FLOAT_EQ(d.damage, b.damage);
            EXPECT_FLOAT_EQ(d.speed, b.speed);
            EXPECT_FLOAT_EQ(d.radius, b.radius);
            EXPECT_FLOAT_EQ(d.lifetime_s, b.lifetime);
            EXPECT_FLOAT_EQ(d.stamina_cost, b.cost);
            EXPECT_FLOAT_EQ(before - r.s.stamina, b.cost);
            EXPECT_EQ(r.s.conduit_charge, b.beat_after);
            EXPECT_EQ(d.empowered, b.empowered);
            r.wait(17);  // the next press lands 0.3 s later
        }
    }
}

// A press is judged by the ticks since the last cast. At 60 ticks a second, 11 ticks break the
// cadence and 12 continue it; 40 still continue it and 41 start over, which shows as beat_after 1
// instead of 2.
TEST(ConduitRod, CadenceTimingEdges) {
    struct Case { const char* name; int gap_ticks; bool bolt; bool broken; uint8_t beat_after; };
    for (const Case& c : std::initializer_list<Case>{
             {"0.1 s breaks the cadence", 6, false, true, 0},
             {"0.183 s still too soon", 11, false, true, 0},
             {"0.2 s is the second beat", 12, true, false, 2},
             {"0.667 s is still the second beat", 40, true, false, 2},
             {"0.683 s: the cadence lapsed, beat 1 again", 41, true, false, 1},
         }) {
        Rod r;
        r.step(true);
        // One tick less than the gap, because the press below is itself a tick: a gap of 12 is 11
        // idle steps and then the press.
        r.wait(c.gap_ticks - 1);
        const float before = r.s.stamina;
        const MageCastDischarge d = r.step(true);
        EXPECT_EQ(d.fired, c.bolt ? 1 : 0) << c.name;
        EXPECT_EQ(d.cadence_broken, c.broken ? 1 : 0) << c.name;
        EXPECT_EQ(r.s.conduit_charge, c.beat_after) << c.name;
        if (c.broken) {
            EXPECT_FLOAT_EQ(before - r.s.stamina, 10.0f) << c.name;
            // A broken cadence parks the timer at 99 s, far beyond the 0.667 s that still counts
            // as a follow-up.
            EXPECT_FLOAT_EQ(r.rt.since_cast_s, 99.0f) << c.name;
        }
    }
    // A first beat needs 6 x c stamina.
    Rod tired;
    tired.s.stamina = 5.9f;
    EXPECT_EQ(tired.step(true).fired, 0);
    EXPECT_FLOAT_EQ(tired.s.stamina, 5.9f);
}

// Holding builds the charge and letting go casts it. The sweet rows, 0.5 to 1.05 s, give 48 damage
// for 14 stamina, against 22 for 18 at 0.3 s or 1.1 s, so good timing is both stronger and
// cheaper.
TEST(ConduitRod, OverchargeReleaseAndBackfire) {
    struct Case { const char* name; int hold_ticks; bool fired; bool sweet; bool backfire; };
    for (const Case& c : std::initializer_list<Case>{
             {"0.2 s is no overcharge", 12, false, false, false},
             {"0.3 s plain", 18, true, false, false},
             {"0.5 s sweet", 30, true, true, false},
             {"0.8 s sweet", 48, true, true, false},
             {"1.05 s sweet", 63, true, true, false},
             {"1.1 s plain", 66, true, false, false},
             {"1.2 s backfires", 72, false, false, true},
         }) {
        Rod r;
        MageCastDischarge d;
        bool backfired = false;
        for (int i = 0; i < c.hold_ticks; ++i) {
            d = r.step(false, true);
            if (d.backfire) {
                backfired = true;
                // A backfire comes on a held tick, without a release. Tick 70 is the first past
                // 1.16 s (70 / 60 = 1.167), so a hold of 66 ticks gets through and one of 72 does
                // not.
                EXPECT_GE(static_cast<float>(i + 1) * kDt, 1.16f - 1e-4f) << c.name;
                break;
            }
        }
        EXPECT_EQ(backfired, c.backfire) << c.name;
        if (backfired) {
            EXPECT_EQ(r.rt.overcharging, 0);
            EXPECT_EQ(cf::driver_charge(r.s), 0);
            continue;
        }
        // Charge already shows after 12 ticks, a hold too short to cast, so the release below must
        // clear it in the unfired case too.
        EXPECT_GT(cf::driver_charge(r.s), 0) << c.name;
        const float before = r.s.stamina;
        d = r.step(false, false);
        EXPECT_EQ(d.fired, c.fired ? 1 : 0) << c.name;
        EXPECT_EQ(cf::driver_charge(r.s), 0) << c.name;
        if (!c.fired) continue;
        EXPECT_FLOAT_EQ(d.damage, c.sweet ? 48.0f : 22.0f) << c.name;
        EXPECT_FLOAT_EQ(d.speed, c.sweet ? 44.0f : 26.0f) << c.name;
        EXPECT_FLOAT_EQ(before - r.s.stamina, c.sweet ? 14.0f : 18.0f) << c.name;
        EXPECT_EQ(d.empowered, c.sweet ? 1 : 0) << c.name;
    }
    // A feint ends an overcharge for 8 x c stamina.
    Rod f;
    for (int i = 0; i < 20; ++i) f.step(false, true);
    // The button is still held on the feint tick, so the feint has to win over the hold.
    const MageCastDischarge d = f.step(false, true, true);
    EXPECT_EQ(d.fired, 0);
    EXPECT_FLOAT_EQ(f.s.stamina, 92.0f);
    EXPECT_EQ(f.rt.overcharging, 0);
}

TEST(ConduitRod, PlateMakesCastingDearer) {
    Rod r;
    for (int b = 0; b < 12; ++b) r.s.bone_armor[b] = 4;
    r.s.worn_armor = 0x0FFF;
    const float c = cast_armor_factor(r.s);
    EXPECT_GT(c, 1.0f);
    // With the factor held to 1.85, a first beat costs at most 6 x 1.85 = 11.1 stamina.
    EXPECT_LE(c, 1.85f);
    const MageCastDischarge d = r.step(true);
    EXPECT_FLOAT_EQ(d.stamina_cost, 6.0f * c);
}

TEST(ConduitRod, FlinchedOrDisarmedClearsTheRod) {
    for (uint8_t phase : {9, 10, 11, 12}) {
        Rod r;
        r.step(true);
        for (int i = 0; i < 20; ++i) r.step(false, true);
        // The phase is forced from outside after a cast and a hold. The next step keeps the button
        // down and must still clear everything in that one tick.
        r.s.phase = static_cast<CombatPhase>(phase);
        r.step(false, true);
        EXPECT_EQ(r.rt.overcharging, 0);
        EXPECT_EQ(r.s.conduit_charge, 0);
        EXPECT_EQ(cf::driver_charge(r.s), 0);
    }
}

// Slashes (kinds 1 and 2) curve to opposite sides. At 5 rad/s the wand's bend is 18 instead of
// 11.5, and the staff gets 0.65 of it: 18 x 0.65 = 11.7. A barrier cast reports fired 0 with
// raise_barrier 1 and still has a cost, so fired alone does not tell whether a cast happened.
TEST(SwingCast, TableOfDischarges) {
    struct Case {
        const char* name; MartialDriverId driver; uint8_t kind; uint8_t element; float yaw_rate;
        uint8_t fired; uint8_t proj; float damage; float curve; uint8_t barrier; uint8_t gale; float cost;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"wand slash 1 at +5 rad/s", kDriverSwingCastFencer, 1, 2, 5.0f, 1, 5, 24.0f, -18.0f, 0, 0, 7.5f},
             {"staff slash 1 at +5 rad/s", kDriverBattleStaff, 1, 2, 5.0f, 1, 5, 32.0f, -11.7f, 0, 0, 14.0f},
             {"wand slash 2 still", kDriverSwingCastFencer, 2, 0, 0.0f, 1, 5, 24.0f, 11.5f, 0, 0, 7.5f},
             {"staff wind slash pushes", kDriverBattleStaff, 2, 1, 0.0f, 1, 5, 32.0f, 11.5f * 0.65f, 0, 1, 14.0f},
             {"wand earth overhead: pillar", kDriverSwingCastFencer, 3, 0, 0.0f, 0, 2, 20.0f, 0.0f, 1, 0, 11.5f},
             {"staff earth overhead: pillar", kDriverBattleStaff, 4, 0, 0.0f, 0, 2, 28.0f, 0.0f, 1, 0, 18.0f},
             {"staff wind overhead: gust", kDriverBattleStaff, 3, 1, 0.0f, 1, 1, 22.0f, 0.0f, 0, 1, 18.0f},
             {"wand fire overhead: cinder", kDriverSwingCastFencer, 3, 2, 0.0f, 1, 6, 32.0f, 0.0f, 0, 0, 11.5f},
             {"staff aether overhead: decoy", kDriverBattleStaff, 4, 3, 0.0f, 0, 2, 20.0f, 0.0f, 1, 0, 18.0f},
             {"wand earth stab", kDriverSwingCastFencer, 5, 0, 0.0f, 1, 7, 28.0f, 0.0f, 0, 0, 7.0f},
             {"staff fire stab", kDriverBattleStaff, 5, 2, 0.0f, 1, 7, 34.0f, 0.0f, 0, 0, 13.0f},
         }) {
        CombatantState s;
        s.spell_element = c.element;
        const MageCastDischarge d = evaluate_swing_cast_discharge(s, c.driver, static_cast<AttackKind>(c.kind), c.yaw_rate);
        EXPECT_EQ(d.fired, c.fired) << c.name;
        EXPECT_EQ(d.projectile_kind, c.proj) << c.name;
        EXPECT_FLOAT_EQ(d.damage, c.damage) << c.name;
        EXPECT_NEAR(d.curve_accel, c.curve, 1e-5f) << c.name;
        EXPECT_EQ(d.raise_barrier, c.barrier) << c.name;
        EXPECT_EQ(d.gale_push, c.gale) << c.name;
        EXPECT_FLOAT_EQ(d.stamina_cost, c.cost) << c.name;
        EXPECT_EQ(d.element, c.element) << c.name;
    }
    CombatantState s;
    s.spell_element = 0;
    const MageCastDischarge p = evaluate_swing_cast_discharge(s, kDriverBattleStaff, AttackKind::Overhead, 0.0f);
    EXPECT_FLOAT_EQ(p.barrier_lift, 8.4f);
    EXPECT_FLOAT_EQ(p.barrier_half_extent.y, 1.65f);
    EXPECT_EQ(p.barrier_variant, 0);
    // A NaN yaw rate counts as no turn: the slash keeps its plain 11.5 bend instead of passing NaN
    // on to the projectile.
    const MageCastDischarge n = evaluate_swing_cast_discharge(s, kDriverSwingCastFencer, AttackKind::Slash,
                                                              std::nanf(""));
    EXPECT_FLOAT_EQ(n.curve_accel, -11.5f);
}

}  // namespace tw::martial
