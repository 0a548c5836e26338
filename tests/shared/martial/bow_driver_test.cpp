/*
 * Drives the archery bow stepper one fixed tick at a time and checks the discharge it returns
 * together with the changes it makes to the combatant record and the bow runtime state. Those two
 * objects live side by side in a small fixture and carry over between steps, so a draw started in
 * one step is what the next step continues, releases, eases or drops. Tests reach a draw either by
 * stepping with the button held or by writing the draw time directly when an exact threshold
 * matters. Tracked-hand input replaces the button with grip and hand distance. The last tests
 * check the draw gauge, the shot seed and the sight geometry as plain functions without the
 * fixture.
 */
#include "shared/martial/bow_driver.h"

#include <cmath>
#include <initializer_list>

#include <gtest/gtest.h>

#include "shared/base/float_math.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"
#include "support/test_values.h"

namespace tw::martial {
namespace {

using ::tw::testing::kDt;

// The quiver and the spares both start at 16, so one spent arrow shows as 15. Stamina stays at the
// record's default, and the 91 and 94.5 expected after a shot in ReleaseByDrawTime depend on that
// default.
CombatantState archer(WeaponKind w = kWeaponHeavyYewWarbow) {
    CombatantState s;
    s.custom_class = 1;
    s.main_weapon = w;
    s.flags = cf::kStatusGrounded;
    s.ranged_quiver_count = 16;
    s.ranged_spare_bundles = 16;
    return s;
}

// Owns both halves of the state that the driver mutates. The weapon in the record is picked from
// the driver id, so the two agree from the start; a test that changes one must change the other.
struct Bow {
    CombatantState s;
    BowRuntimeState rt = idle_bow_runtime();
    MartialDriverId driver;
    explicit Bow(MartialDriverId d) : s(archer(d == kDriverWarbow ? kWeaponHeavyYewWarbow : kWeaponSkirmishShortbow)),
                                      driver(d) {}
    // Advances exactly one tick of kDt. Without hands the button flags steer the draw; with hands
    // the tests leave the buttons false and let grip and span decide. The block flag goes last in
    // the driver call, after the hands, which is not its place in this parameter list.
    BowShotDischarge step(bool held, bool pressed = false, bool feint = false, bool parry = false, bool block = false,
                          const BowHandInput* hands = nullptr, uint32_t seed = 0) {
        return step_archery_bow_driver(s, rt, driver, held, pressed, feint, parry, seed, kDt, hands, block);
    }
    // A draw held for `ticks` ticks, then let go; returns the release step.
    BowShotDischarge hold_and_release(int ticks) {
        // The state is kept between these calls, so the draw time builds up over the loop and the
        // final step without the hold acts as the let-go.
        for (int i = 0; i < ticks; ++i) step(true);
        return step(false);
    }
};

}  // namespace

// Expected values follow c = draw time / full draw time. For the warbow at 0.24 s, c is about
// 0.282, so speed is 23 + 15c, about 27.2, and damage is (0.48 + 0.52c) * 58, about 36.4. From
// 0.55 s c is raised to at least 0.92, which gives 23 + 13.8 = 36.8 even at 0.60 s, where the
// plain ratio would be about 0.71. The shortbow has no such raise in its rows and uses 20 + 14c
// and (0.52 + 0.48c) * 32.
TEST(BowDriver, ReleaseByDrawTime) {
    struct Case { const char* name; MartialDriverId driver; float t; bool fired; float speed; float damage; };
    const float wc50 = 0.5f / 0.85f;
    const float wc549 = 0.549f / 0.85f;
    const float sb14 = 0.14f / 0.38f;
    for (const Case& c : std::initializer_list<Case>{
             {"warbow under 0.24 s is dry", kDriverWarbow, 0.239f, false, 0, 0},
             {"warbow at 0.24 s flies", kDriverWarbow, 0.24f, true, 23.0f + 15.0f * (0.24f / 0.85f),
              (0.48f + 0.52f * (0.24f / 0.85f)) * 58.0f},
             {"warbow 0.50 s before the sweet window", kDriverWarbow, 0.5f, true, 23.0f + 15.0f * wc50,
              (0.48f + 0.52f * wc50) * 58.0f},
             {"warbow 0.549 s just short of it", kDriverWarbow, 0.549f, true, 23.0f + 15.0f * wc549,
              (0.48f + 0.52f * wc549) * 58.0f},
             {"warbow 0.55 s sweet", kDriverWarbow, 0.55f, true, 36.8f, (0.48f + 0.52f * 0.92f) * 58.0f},
             {"warbow 0.60 s sweet", kDriverWarbow, 0.6f, true, 36.8f, (0.48f + 0.52f * 0.92f) * 58.0f},
             {"warbow full draw", kDriverWarbow, 0.85f, true, 38.0f, 58.0f},
             {"warbow 1.35 s still sweet, C already 1", kDriverWarbow, 1.35f, true, 38.0f, 58.0f},
             {"shortbow 0.10 s is dry", kDriverShortbow, 0.1f, false, 0, 0},
             {"shortbow 0.139 s is dry", kDriverShortbow, 0.139f, false, 0, 0},
             {"shortbow 0.14 s flies", kDriverShortbow, 0.14f, true, 20.0f + 14.0f * sb14,
              (0.52f + 0.48f * sb14) * 32.0f},
             {"shortbow full at 0.38 s", kDriverShortbow, 0.38f, true, 34.0f, 32.0f},
         }) {
        Bow b(c.driver);
        b.rt.drawing = 1;
        // Writing the time directly hits the thresholds without summing ticks. It also pins that
        // the release step judges the stored time as it is: adding a tick first would shift every
        // expected speed below full draw.
        b.rt.draw_time = c.t;
        const BowShotDischarge d = b.step(false);
        EXPECT_EQ(d.fired, c.fired ? 1 : 0) << c.name;
        EXPECT_EQ(d.dry_release, c.fired ? 0 : 1) << c.name;
        EXPECT_EQ(b.rt.drawing, 0) << c.name;
        // A dry release costs no arrow, so the count stays at 16; a shot takes one and leaves 15.
        EXPECT_EQ(b.s.ranged_quiver_count, c.fired ? 15 : 16) << c.name;
        // Speed, damage and the other arrow values are compared for real shots only; a dry row
        // carries zeros as placeholders.
        if (!c.fired) continue;
        EXPECT_FLOAT_EQ(d.speed, c.speed) << c.name;
        EXPECT_FLOAT_EQ(d.damage, c.damage) << c.name;
        EXPECT_EQ(d.projectile_kind, 12) << c.name;
        EXPECT_EQ(d.arrow_flags, c.driver == kDriverWarbow ? 8 : 16) << c.name;
        EXPECT_FLOAT_EQ(d.drag, c.driver == kDriverWarbow ? 0.024f : 0.055f) << c.name;
        EXPECT_FLOAT_EQ(d.radius, c.driver == kDriverWarbow ? 0.1f : 0.085f) << c.name;
        // The cost is taken at release: 9 for the warbow and 5.5 for the shortbow, counted down
        // from 100.
        EXPECT_FLOAT_EQ(b.s.stamina, c.driver == kDriverWarbow ? 91.0f : 94.5f) << c.name;
    }
}

// Bit 8 of the state flags comes on at 0.55 s for the warbow, well before its full draw of 0.85 s,
// while for the shortbow it coincides with full draw at 0.38 s.
TEST(BowDriver, FullDrawTimesSetTheReadyBit) {
    struct Case { MartialDriverId driver; float full_s; };
    for (const Case& c : {Case{kDriverWarbow, 0.55f}, Case{kDriverShortbow, 0.38f}}) {
        Bow b(c.driver);
        int ticks = 0;
        // The limit of 200 ticks ends the loop even if the bit never appears.
        while ((b.s.ranged_state_flags & 8u) == 0 && ticks < 200) {
            b.step(true);
            ++ticks;
        }
        // These two bounds together pin the tick: the time has reached the threshold now and had
        // not one tick earlier, so the bit may be neither early nor late.
        EXPECT_GE(b.rt.draw_time, c.full_s);
        EXPECT_LT(b.rt.draw_time - kDt, c.full_s);
    }
    EXPECT_FLOAT_EQ(kWarbowFullDrawS, 0.85f);
    EXPECT_FLOAT_EQ(kShortbowFullDrawS, 0.38f);
}

// Holds one draw through all its stages until stamina gives out. Bit 8 marks the sweet window from
// 0.55 to 1.35 s, bit 4 the tremor after it, and the two are never expected together.
TEST(BowDriver, WarbowSweetWindowTremorAndCollapse) {
    Bow b(kDriverWarbow);
    int sweet_events = 0;
    float sweet_at = -1.0f;
    bool collapsed = false;
    // The bound keeps a draw that never collapses from looping on; the flag check after the loop
    // then reports it.
    for (int i = 0; i < 60 * 20 && !collapsed; ++i) {
        const float stamina_before = b.s.stamina;
        const BowShotDischarge d = b.step(true);
        const float t = b.rt.draw_time;
        if (d.sweet_spot_entered) {
            ++sweet_events;
            sweet_at = t;
        }
        // Running out of stamina ends the draw as a dry release although the button is still held.
        // It is handled before the stage checks because the low four flag bits are already cleared
        // and would match neither the sweet window nor the tremor.
        if (d.dry_release) {
            collapsed = true;
            EXPECT_LE(b.s.stamina, 0.1f);
            EXPECT_EQ(b.rt.drawing, 0);
            EXPECT_EQ(b.s.ranged_state_flags & 0x0F, 0);
            EXPECT_EQ(cf::driver_charge(b.s), 0);
            break;
        }
        const uint8_t f = b.s.ranged_state_flags;
        if (t < 0.55f) {
            EXPECT_EQ(f & 12u, 0u) << t;
            EXPECT_NEAR(stamina_before - b.s.stamina, 4.5f * kDt, 1e-4f);
        } else if (t <= 1.35f) {
            EXPECT_EQ(f & 12u, 8u) << t;
        } else {
            EXPECT_EQ(f & 12u, 4u) << t;
            // 4.5 + 14 = 18.5 per second over the tremor.
            if (b.s.stamina > 0.0f) {
                EXPECT_NEAR(stamina_before - b.s.stamina, 18.5f * kDt, 1e-4f);
            }
        }
    }
    EXPECT_EQ(sweet_events, 1);
    // The event must fall on the first tick at or past 0.55 s: the time is there now and was still
    // short of it one tick before.
    EXPECT_GE(sweet_at, 0.55f);
    EXPECT_LT(sweet_at - kDt, 0.55f);
    EXPECT_TRUE(collapsed);
    EXPECT_EQ(b.s.ranged_quiver_count, 16);  // no arrow spent
}

// Past the steady time (1.35 s warbow, 1.85 s shortbow) a shot sways by 1.6 degrees plus 1.8 for
// each second over, converted to radians. The warbow at 1.6 s is 0.25 s over, so the amplitude is
// 2.05 degrees. Only the warbow also loses speed: 38 * 0.92 = 34.96.
TEST(BowDriver, TremorReleaseSlowsWarbowAndSwaysFromTheSeed) {
    for (MartialDriverId drv : {kDriverWarbow, kDriverShortbow}) {
        Bow b(drv);
        const float t = drv == kDriverWarbow ? 1.6f : 2.0f;
        b.rt.drawing = 1;
        b.rt.draw_time = t;
        b.s.ranged_state_flags = 4u | 1u;
        // The two low bytes differ on purpose of the check below: 0x34 feeds the yaw phase and
        // 0x12 the pitch phase, so swapping them changes the result.
        const uint32_t seed = 0x1234u;
        const BowShotDischarge d = b.step(false, false, false, false, false, nullptr, seed);
        ASSERT_EQ(d.fired, 1);
        EXPECT_FLOAT_EQ(d.speed, drv == kDriverWarbow ? 38.0f * 0.92f : 34.0f);
        const float over = t - (drv == kDriverWarbow ? 1.35f : 1.85f);
        const float amp = (1.6f + 1.8f * over) * 0.017453292f;
        EXPECT_FLOAT_EQ(d.sway_yaw, sin_f(static_cast<float>(0x34) * 0.37f + t * 19.0f) * amp);
        EXPECT_FLOAT_EQ(d.sway_pitch, 0.8f * cos_f(static_cast<float>(0x12) * 0.29f + t * 23.0f) * amp);
    }
    // At 1.0 s the draw is still steady, so even a seed with its low 16 bits all set must give
    // exactly zero sway.
    Bow calm(kDriverWarbow);
    calm.rt.drawing = 1;
    calm.rt.draw_time = 1.0f;
    const BowShotDischarge d = calm.step(false, false, false, false, false, nullptr, 0xFFFFu);
    EXPECT_EQ(d.sway_yaw, 0.0f);
    EXPECT_EQ(d.sway_pitch, 0.0f);
}

// The projectile kind is 12 plus the ammo kind modulo 3, so ammo 5 becomes 14 just like ammo 2.
// The lit bit in the state flags turns into +2 on the arrow flags for that kind alone: 8 becomes
// 10 on the warbow and 16 becomes 18 on the shortbow.
TEST(BowDriver, ArrowKinds) {
    struct Case { uint8_t ammo; uint8_t lit; uint8_t kind; float speed_factor; float damage_factor; uint8_t flags; };
    for (MartialDriverId drv : {kDriverWarbow, kDriverShortbow}) {
        const uint8_t base = drv == kDriverWarbow ? 8 : 16;
        for (const Case& c : std::initializer_list<Case>{
                 {0, 0, 12, 1.0f, 1.0f, base},
                 {1, 0, 13, 0.94f, 0.92f, base},
                 {2, 0, 14, 0.95f, 1.0f, base},
                 {2, 1, 14, 0.95f, 1.0f, static_cast<uint8_t>(base + 2)},
                 {5, 1, 14, 0.95f, 1.0f, static_cast<uint8_t>(base + 2)},  // kind used modulo 3
                 {3, 1, 12, 1.0f, 1.0f, base},                            // lit bit means nothing on a broadhead
             }) {
            Bow b(drv);
            b.s.ranged_ammo_kind = c.ammo;
            b.rt.drawing = 1;
            // One second is past full draw for both bows and before either tremor, so the ammo
            // factors apply to the plain full values.
            b.rt.draw_time = 1.0f;
            b.s.ranged_state_flags = static_cast<uint8_t>(1u | (c.lit ? 2u : 0u));
            const BowShotDischarge d = b.step(false);
            const float full_speed = drv == kDriverWarbow ? 38.0f : 34.0f;
            const float full_damage = drv == kDriverWarbow ? 58.0f : 32.0f;
            EXPECT_EQ(d.projectile_kind, c.kind);
            EXPECT_FLOAT_EQ(d.speed, c.speed_factor * full_speed);
            EXPECT_FLOAT_EQ(d.damage, c.damage_factor * full_damage);
            EXPECT_EQ(d.arrow_flags, c.flags);
            EXPECT_EQ(b.s.ranged_state_flags & 2u, 0u);  // the release puts the flame out with bits 0-3
        }
    }
}

TEST(BowDriver, LastArrowRefillsFromSparesAndKeepsBit7) {
    Bow b(kDriverShortbow);
    b.s.ranged_quiver_count = 1;
    // Bit 7 shares the byte with the spare count and must survive the refill. Firing the last
    // arrow empties the quiver, 16 of the 20 spares move in, and 4 remain beside the bit.
    b.s.ranged_spare_bundles = 0x80 | 20;
    b.rt.drawing = 1;
    b.rt.draw_time = 0.3f;
    ASSERT_EQ(b.step(false).fired, 1);
    EXPECT_EQ(b.s.ranged_quiver_count, 16);
    EXPECT_EQ(b.s.ranged_spare_bundles, 0x80 | 4);

    // An empty quiver refills when a draw starts; no arrows at all: no draw.
    Bow e(kDriverShortbow);
    e.s.ranged_quiver_count = 0;
    // With fewer spares than a full quiver holds, all five move over and the count part drops to
    // zero.
    e.s.ranged_spare_bundles = 0x80 | 5;
    EXPECT_EQ(e.step(true).quiver_refilled, 1);
    EXPECT_EQ(e.s.ranged_quiver_count, 5);
    EXPECT_EQ(e.s.ranged_spare_bundles, 0x80);
    Bow none(kDriverShortbow);
    none.s.ranged_quiver_count = 0;
    // The raw byte is nonzero here although no spares are left; reading it without masking bit 7
    // would find 128 arrows and start a draw.
    none.s.ranged_spare_bundles = 0x80;
    none.step(true);
    EXPECT_EQ(none.rt.drawing, 0);
}

TEST(BowDriver, PressesHoldsFeintsAndGuards) {
    // A press without the hold: releases while drawing, starts while idle.
    Bow b(kDriverShortbow);
    b.step(false, true);
    EXPECT_EQ(b.rt.drawing, 1);
    // Twenty held ticks carry the shortbow past its 0.14 s minimum, so the press that follows
    // looses an arrow instead of ending dry.
    for (int i = 0; i < 20; ++i) b.step(true);
    EXPECT_EQ(b.step(false, true).fired, 1);

    // Feint while drawing: dry, nothing spent; feint while idle: nothing.
    Bow f(kDriverWarbow);
    f.step(true);
    f.step(true);
    // The button is still held on this step, so the feint has to win over the hold.
    BowShotDischarge d = f.step(true, false, true);
    EXPECT_EQ(d.dry_release, 1);
    EXPECT_EQ(f.rt.drawing, 0);
    EXPECT_EQ(f.s.ranged_quiver_count, 16);
    d = f.step(false, false, true);
    EXPECT_EQ(d.dry_release, 0);
    EXPECT_EQ(d.fired, 0);

    // Too little stamina: no draw starts.
    Bow tired(kDriverWarbow);
    tired.s.stamina = 3.9f;
    tired.step(true);
    EXPECT_EQ(tired.rt.drawing, 0);

    // A parry, a phase other than Idle, a lost arm or a disarm drop the draw
    // silently; a lit arrow stays lit.
    struct Guard { const char* name; bool parry; bool block; uint8_t phase; uint16_t missing; uint8_t flags; bool drops; };
    for (const Guard& g : std::initializer_list<Guard>{
             {"parry", true, false, 0, 0, cf::kStatusGrounded, true},
             {"parry with the block held is a let-down", true, true, 0, 0, cf::kStatusGrounded, false},
             {"windup", false, false, 1, 0, cf::kStatusGrounded, true},
             {"shield forearm lost", false, false, 0, 1u << 5, cf::kStatusGrounded, true},
             {"sword hand lost", false, false, 0, 1u << 7, cf::kStatusGrounded, true},
             {"head lost is fine", false, false, 0, 1u << 2, cf::kStatusGrounded, false},
             {"disarmed", false, false, 0, 0, cf::kStatusGrounded | cf::kStatusEmptyHanded, true},
             {"crawling", false, false, 0, 0, cf::kStatusGrounded | cf::kStatusCrawling, true},
         }) {
        Bow g2(kDriverWarbow);
        g2.s.ranged_ammo_kind = 2;
        // The draw is built up first and the guard condition is applied afterwards, so the test
        // covers dropping a running draw, not refusing to start one.
        for (int i = 0; i < 40; ++i) g2.step(true);
        g2.s.ranged_state_flags |= 2u;
        g2.s.phase = static_cast<CombatPhase>(g.phase);
        g2.s.missing_bones = g.missing;
        g2.s.flags = g.flags;
        // The hold stays on, so nothing but the guard under test can end the draw.
        const BowShotDischarge r = g2.step(true, false, false, g.parry, g.block);
        EXPECT_EQ(r.dry_release, 0) << g.name;
        EXPECT_EQ(g2.rt.drawing, g.drops ? 0 : 1) << g.name;
        if (g.drops) {
            // Bits 1, 4 and 8 go with the draw while bit 2, the flame, stays. A normal release
            // differs in that it clears all four.
            EXPECT_EQ(g2.s.ranged_state_flags & 0x0F, 2u) << g.name;
            EXPECT_EQ(cf::driver_charge(g2.s), 0) << g.name;
        }
    }
}

TEST(BowDriver, LetDownEasesTheStringAndKeepsTheArrowNocked) {
    Bow b(kDriverWarbow);
    for (int i = 0; i < 60; ++i) b.step(true);
    const float t0 = b.rt.draw_time;
    b.step(true, false, false, false, true);
    EXPECT_EQ(b.rt.letting_down, 1);
    EXPECT_FLOAT_EQ(b.rt.draw_time, t0 - 2.6f * 0.85f * kDt);
    for (int i = 0; i < 120; ++i) b.step(true, false, false, false, true);
    EXPECT_EQ(b.rt.draw_time, 0.0f);
    EXPECT_EQ(b.rt.drawing, 1);
    EXPECT_EQ(b.s.ranged_state_flags & 8u, 0u);
    EXPECT_EQ(cf::driver_charge(b.s), 0);
    // The draw is still active at zero time, so letting go now counts as too short and ends dry.
    EXPECT_EQ(b.step(false).dry_release, 1);
}

// With tracked hands the strength comes from distance, not time: fraction = (span - 0.18) / 0.54,
// capped at 1. A span of 0.72 m gives 1 and 0.9 m is capped to it. The shortbow at 0.45 m gives
// 0.5, hence speed 8.5 + 12.75 = 21.25 and damage 0.625 * 32 = 20. One tick of draw is therefore
// enough for a full shot.
TEST(BowDriver, TrackedHands) {
    struct Case { const char* name; MartialDriverId driver; float span_m; bool fired; float speed; float damage; };
    for (const Case& c : std::initializer_list<Case>{
             {"warbow fraction 0.11 is dry", kDriverWarbow, 0.18f + 0.11f * 0.54f, false, 0, 0},
             {"warbow full draw", kDriverWarbow, 0.72f, true, 38.0f, 58.0f},
             {"warbow past full clamps", kDriverWarbow, 0.9f, true, 38.0f, 58.0f},
             {"shortbow half", kDriverShortbow, 0.18f + 0.5f * 0.54f, true, 8.5f + 25.5f * 0.5f,
              (0.25f + 0.75f * 0.5f) * 32.0f},
         }) {
        Bow b(c.driver);
        BowHandInput h;
        h.string_hand = Vec3{0.0f, 1.5f, 0.0f};
        h.bow_hand = Vec3{0.0f, 1.5f, -c.span_m};
        h.grip = 0.6f;
        b.step(false, false, false, false, false, &h);
        ASSERT_EQ(b.rt.drawing, 1) << c.name;
        // Opening the hand to 0.1 is the release; no button takes part.
        h.grip = 0.1f;
        const BowShotDischarge d = b.step(false, false, false, false, false, &h);
        EXPECT_EQ(d.fired, c.fired ? 1 : 0) << c.name;
        EXPECT_EQ(d.dry_release, c.fired ? 0 : 1) << c.name;
        if (!c.fired) continue;
        EXPECT_NEAR(d.speed, c.speed, 1e-4f) << c.name;
        EXPECT_NEAR(d.damage, c.damage, 1e-4f) << c.name;
        EXPECT_EQ(d.hand_aimed, 1);
        // The shot points from the string hand towards the bow hand, here straight along -z, and
        // starts at the bow hand.
        EXPECT_FLOAT_EQ(d.hand_dir.z, -1.0f);
        EXPECT_FLOAT_EQ(d.hand_origin.z, -c.span_m);
    }
    // A grip of 0.3 keeps a draw going but does not start one.
    Bow b(kDriverWarbow);
    BowHandInput h;
    h.bow_hand = Vec3{0.0f, 0.0f, -0.4f};
    h.grip = 0.3f;
    b.step(false, false, false, false, false, &h);
    EXPECT_EQ(b.rt.drawing, 0);
    h.grip = 0.5f;
    b.step(false, false, false, false, false, &h);
    // Starting takes a firmer grip than holding: 0.3 did not start a draw, 0.5 does, and 0.2 keeps
    // it. The gap stops a wavering grip from flickering between draw and release.
    h.grip = 0.2f;
    b.step(false, false, false, false, false, &h);
    EXPECT_EQ(b.rt.drawing, 1);
    // A warbow hand draw at 0.65 and above is in the sweet spot, reported once.
    h.bow_hand = Vec3{0.0f, 0.0f, -(0.18f + 0.7f * 0.54f)};
    // The fraction of 0.7 is past the 0.65 mark. The event marks the crossing and appears on this
    // tick alone, while bit 8 is a level.
    EXPECT_EQ(b.step(false, false, false, false, false, &h).sweet_spot_entered, 1);
    EXPECT_EQ(b.s.ranged_state_flags & 8u, 8u);
    EXPECT_EQ(b.step(false, false, false, false, false, &h).sweet_spot_entered, 0);
}

// The gauge maps 0 to 2.2 s onto 0 to 255 and rounds: 1.1 s gives 127.5, stored as 128. A tiny
// positive draw still reads 1, so zero means no draw at all. Negative times give 0 and long ones
// stay at 255.
TEST(BowDriver, DrawGaugeAndSeed) {
    struct Case { float t; uint8_t gauge; };
    for (const Case& c : std::initializer_list<Case>{
             {0.0f, 0}, {-1.0f, 0}, {1e-6f, 1}, {1.1f, 128}, {2.2f, 255}, {9.0f, 255}}) {
        EXPECT_EQ(quantise_draw_gauge(c.t), c.gauge) << c.t;
    }
    // NaN must be caught before the conversion, since turning it into an integer is undefined
    // behaviour in C++.
    EXPECT_EQ(quantise_draw_gauge(std::nanf("")), 0);
    // The high word of the 64-bit value has no effect: 0x100000003 counts as 3. The product wraps
    // in 32 bits before it is combined with 7.
    EXPECT_EQ(bow_step_seed(7, 0x100000003ull), 7u ^ (3u * 0x9E3779B1u));
}

// The expected numbers are offsets from the position passed in: the nock lies 0.08 + 0.28 behind z
// = 2, at 1.64, and the tip is one arrow length of 0.92 from it on the -z side.
TEST(BowSightFrame, FullDrawGeometry) {
    const BowSightFrame f = compute_bow_sight_frame(Vec3{1.0f, 0.0f, 2.0f}, 0.0f, 0.0f, 1.0f, true, 0.85f, false, 0.0f);
    EXPECT_FLOAT_EQ(f.draw_fraction, 1.0f);
    EXPECT_FLOAT_EQ(f.arrow_length, 0.92f);
    EXPECT_NEAR(f.anchor.y, 1.54f + 0.014f, 1e-6f);
    EXPECT_NEAR(f.nock.z, 2.0f - 0.08f - 0.28f, 1e-5f);
    EXPECT_LT(f.tip.z, f.nock.z);
    EXPECT_NEAR(length(f.tip - f.nock), 0.92f, 1e-5f);
}

}  // namespace tw::martial
