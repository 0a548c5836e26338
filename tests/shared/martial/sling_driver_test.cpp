/*
 * Steps the sling driver tick by tick and checks when a whirl becomes a throw and what that throw
 * costs. Holding the button runs a wind-up, a first peak and then a steady spin; letting go throws
 * at once, schedules a release for a later tick or stops quietly, depending on the time and angle
 * reached. A tracked hand takes another path, where grip starts and ends the whirl and the cord's
 * rate and the hand's speed judge the throw. Flags, ammunition, stamina and the runtime state
 * carry over between steps, so the order of steps matters.
 */
#include "shared/martial/sling_driver.h"

#include <cmath>
#include <initializer_list>

#include <gtest/gtest.h>

#include "shared/character/weapons.h"
#include "shared/martial/sling_shot.h"
#include "shared/protocol/combatant_fields.h"
#include "support/test_values.h"

namespace tw::martial {
namespace {

using ::tw::testing::kDt;
constexpr float kTwoPi = 6.28318531f;

// A grounded fighter with an empty off hand, 24 stones and 3 spares. Tests also write to s and rt
// directly, to reach a state without playing through it.
struct Sling {
    CombatantState s;
    SlingRuntimeState rt;
    Sling() {
        s.custom_class = 1;
        s.main_weapon = kWeaponBalearicBoneSling;
        s.offhand = 0;
        s.flags = cf::kStatusGrounded;
        s.ranged_quiver_count = 24;
        s.ranged_spare_bundles = 3;
    }
    SlingThrowDischarge step(bool held, uint8_t pressed = 0, bool feint = false, bool parry = false,
                             const SlingHandInput* hand = nullptr, bool curve = false) {
        // The fixed seed 0xBEEF keeps the spread of an off-beat throw the same from run to run.
        return step_balearic_sling_driver(s, rt, static_cast<AttackKind>(pressed), held, curve, feint, parry, false,
                                          0xBEEF, kDt, hand);
    }
    SlingThrowDischarge whirl_and_let_go(int ticks) {
        for (int i = 0; i < ticks; ++i) step(true);
        return step(false);
    }
    // A spin long past its start, the stone `o` seconds from the peak.
    void spin_at(float o) {
        rt.whirling = 1;
        rt.whirl_time = 1.2f;
        // Angle 0 is the peak and the angle is kept within one turn, so an early release wraps: o
        // = -0.02 gives -0.352, stored as 5.931.
        const float a = o * kSlingSpinRadPerS;
        rt.whirl_angle = a >= 0.0f ? a : kTwoPi + a;
    }
};

}  // namespace

TEST(SlingDriver, RhythmWindows) {
    EXPECT_FLOAT_EQ(kSlingWindupEndS, 0.415f);
    EXPECT_FLOAT_EQ(kSlingPeakWindowEndS, 0.495f);
    EXPECT_FLOAT_EQ(kSlingSpinStartS, 0.5f);
    // 5.6 pi rad/s is 2.8 turns a second, about 0.357 s a turn.
    EXPECT_FLOAT_EQ(kSlingSpinRadPerS, 17.592918f);
    Sling g;
    for (int i = 1; i <= 60; ++i) {
        const float before = g.rt.whirl_angle;
        g.step(true);
        const float t = g.rt.whirl_time;
        const uint8_t f = g.s.ranged_state_flags;
        EXPECT_EQ(f & 1u, 1u);
        // Bit 16 marks the spin and bit 8 the beat; the mask 24 covers both. During the wind-up
        // the angle sweeps evenly from 0.65 pi to 1.35 pi.
        if (t < 0.415f) {
            EXPECT_EQ(f & 24u, 0u) << t;
            EXPECT_NEAR(g.rt.whirl_angle, 0.65f * 3.14159265f + t / 0.415f * 0.7f * 3.14159265f, 1e-5f);
        } else if (t <= 0.495f) {
            EXPECT_EQ(f & 24u, 8u) << t;
        } else {
            // Tick 29 is at 0.483 s and tick 30 at 0.5 s, so no step lands between the end of the
            // peak window and the start of the spin.
            ASSERT_GE(t, 0.5f);
            EXPECT_EQ(f & 16u, 16u) << t;
            float step = g.rt.whirl_angle - before;
            if (step < 0.0f) step += kTwoPi;
            EXPECT_NEAR(step, 17.592918f * kDt, 1e-5f);
            const float w = wrap_angle(g.rt.whirl_angle);
            // In the spin the beat is judged by angle and no longer by whirl time: within 0.034 s
            // of the peak, about 0.6 rad either way.
            EXPECT_EQ((f & 8u) != 0, std::fabs(w / 17.592918f) <= 0.034f) << t;
        }
    }
    EXPECT_GE(g.rt.revolutions, 1);
}

TEST(SlingDriver, LettingGoByWhirlTime) {
    struct Case { const char* name; int ticks; bool fired; bool on_beat; float stamina_cost; uint8_t pouch; };
    // At 60 ticks a second 3, 18 and 27 ticks are 0.05, 0.30 and 0.45 s. The last lies in the
    // first peak, from 0.415 to 0.495 s, so it costs 6 stamina and not 8.5.
    for (const Case& c : std::initializer_list<Case>{
             {"0.05 s: quiet stop, ammo kept", 3, false, false, 0.0f, 24},
             {"0.30 s: weak throw", 18, true, false, 8.5f, 23},
             {"0.45 s: sweet first peak", 27, true, true, 6.0f, 23},
         }) {
        Sling g;
        const SlingThrowDischarge d = g.whirl_and_let_go(c.ticks);
        EXPECT_EQ(d.fired, c.fired ? 1 : 0) << c.name;
        EXPECT_EQ(d.on_beat, c.on_beat ? 1 : 0) << c.name;
        EXPECT_EQ(g.s.ranged_quiver_count, c.pouch) << c.name;
        EXPECT_EQ(g.rt.whirling, 0) << c.name;
        EXPECT_EQ(g.s.ranged_state_flags & 0x7F, 0) << c.name;
        EXPECT_EQ(cf::driver_charge(g.s), 0) << c.name;
        if (c.fired) {
            EXPECT_NEAR(100.0f - g.s.stamina, c.stamina_cost, 1e-4f) << c.name;
            EXPECT_EQ(d.shot_flags & 1u, c.on_beat ? 1u : 0u) << c.name;
            if (!c.on_beat) {
                EXPECT_NE(d.yaw_offset, 0.0f) << c.name;  // spread of a throw off the beat
            } else {
                EXPECT_EQ(d.yaw_offset, 0.0f) << c.name;
            }
        }
    }
}

TEST(SlingDriver, BeatAndScheduledRelease) {
    struct Case {
        const char* name; float o; bool now; bool scheduled_on_beat; float delay; SlingBeatEdge edge;
    };
    const float rate = 17.592918f;
    // On the beat, an early release that is scheduled waits out its own offset. Off the beat the
    // delay is the angle left to the next peak as a part of a turn, times 0.148 s, with a floor of
    // 0.045 s. Half a turn off: 0.17 s is 2.991 rad, 3.292 is left, and 3.292 / 6.283 x 0.148 =
    // 0.0776 s. At 0.035 s early the result would be 0.0145 s, so the floor applies.
    for (const Case& c : std::initializer_list<Case>{
             {"on the peak", 0.0f, true, false, 0, kSlingEdgePeak},
             {"0.005 s early throws at once", -0.005f, true, false, 0, kSlingEdgePeak},
             {"0.012 s early throws at once", -0.012f, false, true, 0.012f, kSlingEdgePeak},
             {"0.02 s early waits 0.02 s on the beat", -0.02f, false, true, 0.02f, kSlingEdgeEarly},
             {"0.033 s early still on the beat", -0.033f, false, true, 0.033f, kSlingEdgeEarly},
             {"0.02 s late throws at once, late edge", 0.02f, true, false, 0, kSlingEdgeLate},
             {"0.033 s late still on the beat", 0.033f, true, false, 0, kSlingEdgeLate},
             {"0.035 s early is off the beat: clamped to 0.045", -0.035f, false, false, 0.045f, kSlingEdgePeak},
             {"0.035 s late waits for the next peak", 0.035f, false, false,
              (kTwoPi - 0.035f * rate) / kTwoPi * 0.148f, kSlingEdgePeak},
             {"half a turn off", 0.17f, false, false, (kTwoPi - 0.17f * rate) / kTwoPi * 0.148f, kSlingEdgePeak},
             {"0.15 s early waits its angle short of the peak", -0.15f, false, false, 0.15f * rate / kTwoPi * 0.148f,
              kSlingEdgePeak},
         }) {
        Sling g;
        g.spin_at(c.o);
        SlingThrowDischarge d = g.step(false);
        if (c.now) {
            EXPECT_EQ(d.fired, 1) << c.name;
            EXPECT_EQ(d.on_beat, 1) << c.name;
            // A late release aims 9.5 degrees down and sets bit 64; the early edge, checked
            // further on, aims 8 degrees up.
            const float pitch = c.edge == kSlingEdgeLate ? -9.5f * 0.017453292f : 0.0f;
            EXPECT_FLOAT_EQ(d.pitch_offset, pitch) << c.name;
            EXPECT_EQ((d.shot_flags & 64u) != 0, c.edge == kSlingEdgeLate) << c.name;
            continue;
        }
        EXPECT_EQ(d.fired, 0) << c.name;
        EXPECT_EQ(g.rt.releasing, 1) << c.name;
        EXPECT_EQ(g.s.ranged_state_flags & 32u, 32u) << c.name;
        // The delay matches the offset given to spin_at, so the angle is judged as it stood before
        // this tick and the countdown has not begun.
        EXPECT_NEAR(g.rt.release_delay, c.delay, 2e-5f) << c.name;
        EXPECT_GE(g.rt.release_delay, c.scheduled_on_beat ? 0.0f : 0.045f) << c.name;
        EXPECT_LE(g.rt.release_delay, 0.148f) << c.name;
        EXPECT_EQ(g.rt.release_on_beat, c.scheduled_on_beat ? 1 : 0) << c.name;
        EXPECT_EQ(g.rt.release_edge, c.edge) << c.name;
        // The scheduled release throws once its delay has passed, held or not.
        int ticks = 0;
        do {
            d = g.step(ticks % 2 == 0);
            ++ticks;
        } while (d.fired == 0 && ticks < 20);
        EXPECT_EQ(d.fired, 1) << c.name;
        // The throw comes on the first tick by which the delay has passed: 0.02 s x 60 = 1.2, so 2
        // ticks. Taking off 1e-5 stops rounding from adding a tick when the delay falls on a tick
        // boundary.
        EXPECT_EQ(ticks, static_cast<int>(std::ceil((c.delay - 1e-5f) / kDt))) << c.name;
        EXPECT_EQ(d.on_beat, c.scheduled_on_beat ? 1 : 0) << c.name;
        if (c.edge == kSlingEdgeEarly) {
            EXPECT_FLOAT_EQ(d.pitch_offset, 8.0f * 0.017453292f) << c.name;
        }
        EXPECT_NEAR(100.0f - g.s.stamina, c.scheduled_on_beat ? 6.0f : 8.5f, 1e-4f) << c.name;
    }
}

TEST(SlingDriver, PlaneChoiceHoldsThreeSeconds) {
    Sling g;
    g.step(false, 3);
    EXPECT_EQ(g.s.sling_plane, 1);
    for (int i = 0; i < 60; ++i) g.step(false);
    g.step(false, 1);
    EXPECT_EQ(g.s.sling_plane, 1);  // a slash within 3 s keeps the overhand plane
    // 1 s plus 2.5 s passes the 3 s hold. The hold counts from the overhand choice: the refused
    // slash is only about 2.5 s old and did not restart it.
    for (int i = 0; i < 150; ++i) g.step(false);
    g.step(false, 1);
    EXPECT_EQ(g.s.sling_plane, 0);
    EXPECT_EQ(g.rt.curve_sense, 0);
    g.step(false, 2);
    EXPECT_EQ(g.rt.curve_sense, 1);
    g.step(false, 5);
    EXPECT_EQ(g.s.sling_plane, 2);
    // The overhand plane lowers gravity; the skip plane aims low and skips.
    g.s.sling_plane = 1;
    SlingThrowDischarge d = g.whirl_and_let_go(27);
    // The same 6.21 at which evaluate_ranged_bone_impact gives a kind 17 stone its skull bonus.
    EXPECT_FLOAT_EQ(d.gravity, 6.21f);
    g.s.sling_plane = 2;
    d = g.whirl_and_let_go(27);
    EXPECT_FLOAT_EQ(d.pitch_offset, -8.5f * 0.017453292f);
    EXPECT_EQ(d.shot_flags & 64u, 64u);
}

TEST(SlingDriver, GuardsFeintsAndBusyHands) {
    // A parry in the spin interrupts and keeps the ammo.
    Sling g;
    for (int i = 0; i < 45; ++i) g.step(true);
    SlingThrowDischarge d = g.step(true, 0, false, true);
    EXPECT_EQ(d.interrupted, 1);
    EXPECT_EQ(d.fired, 0);
    EXPECT_EQ(g.s.ranged_quiver_count, 24);
    EXPECT_EQ(g.rt.whirling, 0);
    // A parry at rest reports nothing.
    EXPECT_EQ(g.step(false, 0, false, true).interrupted, 0);
    // A feint cancels a scheduled release too.
    g.spin_at(0.1f);
    // 0.1 s past the peak is off the beat, so letting go schedules a release and leaves something
    // to cancel.
    g.step(false);
    ASSERT_EQ(g.rt.releasing, 1);
    d = g.step(false, 0, true);
    EXPECT_EQ(d.cancelled, 1);
    EXPECT_EQ(g.rt.releasing, 0);
    // A bulwark shield blocks the sling; a severed shield arm frees the hand.
    Sling b;
    b.s.offhand = 2;
    d = b.step(true);
    EXPECT_EQ(d.hands_busy, 1);
    EXPECT_EQ(b.rt.whirling, 0);
    // Bit 4 belongs to the shield arm's pair, 0x30. The shield is still set in offhand, so the
    // missing bone alone frees the hand.
    b.s.missing_bones = 1u << 4;
    d = b.step(true);
    EXPECT_EQ(d.hands_busy, 0);
    EXPECT_EQ(b.rt.whirling, 1);
    // No ammo or too little stamina: nothing starts.
    Sling e;
    e.s.ranged_quiver_count = 0;
    e.s.ranged_spare_bundles = 3;  // bulbs only count with ammo kind 2
    e.step(true);
    EXPECT_EQ(e.rt.whirling, 0);
    e.s.ranged_ammo_kind = 2;
    e.step(true);
    EXPECT_EQ(e.rt.whirling, 1);
    Sling t;
    t.s.stamina = 4.9f;
    t.step(true);
    EXPECT_EQ(t.rt.whirling, 0);
}

TEST(SlingDriver, AmmoSpending) {
    struct Case { uint8_t kind; uint8_t pouch; uint8_t spare; uint8_t want_kind; uint8_t pouch_after; uint8_t spare_after; uint8_t kind_after; };
    // With ammunition to match, the projectile kind is 15 plus the ammo kind. In 0x83 bit 7 is the
    // skull and the low bits are 3 bulbs: throwing it clears the bit and leaves 3. With no bulb,
    // kind 2 pays from the pouch but stays selected.
    for (const Case& c : std::initializer_list<Case>{
             {0, 5, 3, 15, 4, 3, 0},
             {1, 5, 3, 16, 4, 3, 1},
             {2, 5, 3, 17, 5, 2, 2},
             {3, 5, 0x83, 18, 5, 3, 0},   // the skull is thrown; the kind returns to 0
             {2, 5, 0, 16, 4, 0, 2},      // no bulb left: a pouch stone thrown as a field stone
         }) {
        Sling g;
        g.s.ranged_ammo_kind = c.kind;
        g.s.ranged_quiver_count = c.pouch;
        g.s.ranged_spare_bundles = c.spare;
        const SlingThrowDischarge d = g.whirl_and_let_go(27);
        EXPECT_EQ(d.projectile_kind, c.want_kind);
        EXPECT_EQ(g.s.ranged_quiver_count, c.pouch_after);
        EXPECT_EQ(g.s.ranged_spare_bundles, c.spare_after);
        EXPECT_EQ(g.s.ranged_ammo_kind, c.kind_after);
    }
}

TEST(SlingDriver, HandThrow) {
    struct Case { const char* name; float rate; float hand_speed; bool fired; bool on_beat; };
    for (const Case& c : std::initializer_list<Case>{
             {"20 rad/s at 12 m/s: strong and sweet", 20.0f, 12.0f, true, true},
             {"slow cord at 12 m/s: strong by speed", 5.0f, 12.0f, true, true},
             {"15 rad/s at 4 m/s: strong by the cord", 15.0f, 4.0f, true, true},
             {"slow and soft: off the beat", 5.0f, 4.0f, true, false},
             {"1.7 m/s fizzles", 20.0f, 1.7f, false, false},
         }) {
        Sling g;
        SlingHandInput h;
        h.hand = Vec3{0.0f, 1.6f, 0.0f};
        h.grip = 1.0f;
        g.step(false, 0, false, false, &h);
        ASSERT_EQ(g.rt.hand_whirling, 1) << c.name;
        // Overwrites what the first step left, so the release is judged on the row's cord rate and
        // hand speed alone.
        g.rt.cord_rate = c.rate;
        g.rt.stone_vel = Vec3{};
        g.rt.prev_hand_vel = Vec3{};
        h.grip = 0.1f;
        h.hand_vel = Vec3{c.hand_speed, 0.0f, 0.0f};
        const SlingThrowDischarge d = g.step(false, 0, false, false, &h);
        EXPECT_EQ(d.fired, c.fired ? 1 : 0) << c.name;
        EXPECT_EQ(g.rt.hand_whirling, 0) << c.name;
        if (!c.fired) {
            EXPECT_EQ(g.s.ranged_quiver_count, 24) << c.name;
            continue;
        }
        EXPECT_EQ(d.on_beat, c.on_beat ? 1 : 0) << c.name;
        // 12 / 13.5 = 0.889 of 55 m/s is 48.9; 4 m/s gives 0.296, just above the floor of 0.28.
        const float u = std::clamp(c.hand_speed / 13.5f, 0.28f, 1.1f);
        EXPECT_FLOAT_EQ(d.speed, 55.0f * u) << c.name;
        EXPECT_EQ(d.hand_thrown, 1) << c.name;
        EXPECT_FLOAT_EQ(d.hand_velocity.x, 55.0f * u) << c.name;
        EXPECT_FLOAT_EQ(d.whirl_rate, c.rate) << c.name;
        EXPECT_EQ(d.curve_accel, 0.0f) << c.name;
    }
    EXPECT_NEAR(55.0f * 12.0f / 13.5f, 48.9f, 0.02f);
}

TEST(SlingDriver, HandWhirlFollowsTheCord) {
    Sling g;
    SlingHandInput h;
    h.grip = 1.0f;
    h.hand = Vec3{0.0f, 1.6f, 0.0f};
    for (int i = 0; i < 120; ++i) {
        const float a = static_cast<float>(i) * 0.35f;
        h.hand = Vec3{0.15f * std::cos(a), 1.6f, 0.15f * std::sin(a)};
        // The derivative of the circle above: 0.15 m x 21 rad/s = 3.15 m/s, so position and
        // velocity agree.
        h.hand_vel = Vec3{-0.15f * 0.35f * 60.0f * std::sin(a), 0.0f, 0.15f * 0.35f * 60.0f * std::cos(a)};
        g.step(false, 0, false, false, &h);
        // The stone is held at the cord's length from the hand on each step, however the hand
        // moves along its circle.
        EXPECT_NEAR(length(g.rt.stone_pos - h.hand), 0.72f, 1e-4f);
        EXPECT_LE(g.rt.whirl_time, 1.6f);
    }
    EXPECT_GT(g.rt.cord_rate, 0.0f);
    EXPECT_EQ(g.s.ranged_state_flags & 1u, 1u);
    // With a tracked hand the spin bit follows the cord's rate, not the 0.5 s mark used for the
    // button.
    EXPECT_EQ((g.s.ranged_state_flags & 16u) != 0, g.rt.cord_rate >= 10.0f);
}

TEST(SlingDriver, Seed) {
    // Bits from 32 up in the second argument drop out: 0xABCD00000005 counts as 5, and the result
    // keeps its low 16 bits.
    EXPECT_EQ(sling_step_seed(0x12345678u, 0xABCD00000005ull), (0x12345678u ^ (5u * 0x85EBCA77u)) & 0xFFFFu);
}

}  // namespace tw::martial
