/*
 * Checks the two halves of a landing: which move the fighter makes on touching down, and what the
 * impact does to the body. The landing move is chosen from buttons, tuck window, speed and impact,
 * and it changes velocity and timers in the state. The injury check takes such an outcome as
 * input, since a roll or crouch alters damage, stun and the bone struck, and it also updates
 * health, armour and flags. The tests call each half directly, so an outcome can be paired with
 * any impact.
 */
#include "shared/character/landing.h"

#include <cmath>

#include <gtest/gtest.h>

#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace {

using LPO = LandingParkourOutcome;

TEST(FallImpact, DamageTable) {
    // Between 3 and 8 the upright rows fit 24 + 10.5 per m/s above 3, so 8 gives 76.5. The
    // crouched row is 1.45 times that: at 4, 34.5 x 1.45 = 50.025. A roll takes nothing at 5.8 and
    // 19 at 7.8, but does not save the fighter at 9.
    struct Case { float impact; LPO outcome; float damage; float stun; uint8_t bone; uint8_t lethal; };
    const Case cases[] = {
        {9.0f, LPO::Roll, 150.0f, 0.0f, 11, 1},
        {8.0f, LPO::None, 24.0f + 52.5f, 0.44f + 0.36f, 11, 0},
        {5.8f, LPO::Roll, 0.0f, 0.0f, 11, 0},
        {7.8f, LPO::Roll, 19.0f, 0.0f, 1, 0},
        {2.75f, LPO::None, 4.0f, 0.24f, 11, 0},
        {3.0f, LPO::None, 24.0f, 0.44f, 11, 0},
        {4.0f, LPO::CrouchImpact, 50.025f, 0.44f + 0.08f + 0.22f, 0, 0},
        {2.5f, LPO::None, 0.0f, 0.0f, 11, 0},
    };
    AnatomyProfile prof;
    prof.fall_break_fraction = 0.0f;
    for (const Case& c : cases) {
        // Fresh state for each row, because the call changes health and armour.
        CombatantState s;
        s.hp = 100.0f;
        const FallImpactResult r = evaluate_fall_impact(c.impact, s, prof, 100.0f, 0, c.outcome);
        EXPECT_NEAR(r.damage, c.damage, 1e-4f) << c.impact;
        EXPECT_NEAR(r.stun_seconds, c.stun, 1e-6f) << c.impact;
        EXPECT_EQ(r.bone, c.bone) << c.impact;
        EXPECT_EQ(r.lethal, c.lethal) << c.impact;
    }
    CombatantState frozen;
    frozen.phase = CombatPhase::Downed;
    // A downed fighter takes no impact, even at a speed that kills others.
    EXPECT_EQ(evaluate_fall_impact(9.0f, frozen, prof, 100.0f, 0, LPO::None).impacted, 0);
}

TEST(FallImpact, LegsArmourAndBreaking) {
    AnatomyProfile prof;  // break fraction 0.42
    CombatantState s;
    // Bits are bone numbers: 9 and 11 are the lower legs, 8 and 10 the upper ones.
    s.missing_bones = (1u << 9) | (1u << 11);
    FallImpactResult r = evaluate_fall_impact(3.0f, s, prof, 100.0f, 0, LPO::None);
    EXPECT_EQ(r.bone, 10);  // both lower legs gone: upper right struck

    CombatantState a;  // crouched hard landing: pelvis reported, armour follows the leg
    a.worn_armor = 1u << 11;
    r = evaluate_fall_impact(4.0f, a, prof, 100.0f, 0, LPO::CrouchImpact);
    EXPECT_EQ(r.bone, 0);
    EXPECT_EQ(r.armor_knocked_off, 1);
    EXPECT_EQ(a.worn_armor, 0);
    // The armour piece still cuts the damage to 70% (50.025 becomes 35.02) in the same hit that
    // knocks it off.
    EXPECT_NEAR(r.damage, 50.025f * 0.7f, 1e-4f);

    CombatantState b;  // heavy fall at 6 m/s, low health: both legs break
    b.hp = 60.0f;
    r = evaluate_fall_impact(6.0f, b, prof, 100.0f, 1, LPO::None);
    EXPECT_EQ(r.legs_broken, 1);
    // Bits 8 to 11, both whole legs; the 0x300 below is bits 8 and 9, one leg.
    EXPECT_EQ(r.sever_mask, 0xF00);
    EXPECT_NE(b.flags & cf::kStatusCrawling, 0);

    CombatantState c;  // one leg at 5.2
    c.hp = 60.0f;
    r = evaluate_fall_impact(5.2f, c, prof, 100.0f, 1, LPO::None);
    // Passing 1 as the fifth argument strikes the leg of bone 9, where the table's calls with 0
    // strike bone 11.
    EXPECT_EQ(r.bone, 9);
    EXPECT_EQ(r.sever_mask, 0x300);

    AnatomyProfile hound = prof;
    // For this body kind the fall that broke both legs above kills outright, and no legs are
    // reported broken.
    hound.body_kind = 2;
    CombatantState d;
    d.hp = 60.0f;
    r = evaluate_fall_impact(6.0f, d, hound, 100.0f, 0, LPO::None);
    EXPECT_EQ(r.lethal, 1);
    EXPECT_EQ(d.hp, 0.0f);
    EXPECT_EQ(r.legs_broken, 0);
}

TEST(Landing, Outcomes) {
    // Button bits: 0x1 sprint, 0x2 crouch, 0x8 guard. A hard roll raises speed to at least 5.4 and
    // keeps a faster run, so 2 becomes 5.4 and 7 stays 7.
    struct Case { const char* name; uint16_t buttons; uint8_t tuck; float speed; float impact; LPO want; float want_speed; };
    const Case cases[] = {
        {"sprint+crouch hard roll", 0x3, 0, 2.0f, 3.0f, LPO::Roll, 5.4f},
        {"guard, no tuck: nothing", 0xB, 0, 2.0f, 3.0f, LPO::None, 2.0f},
        {"tuck window hard roll", 0x0, 40, 7.0f, 3.0f, LPO::Roll, 7.0f},
        {"crouch hard landing", 0x2, 0, 4.0f, 3.0f, LPO::CrouchImpact, 1.0f},
        {"soft crouch slide", 0x2, 0, 4.0f, 0.3f, LPO::Slide, 6.4f},
        {"soft roll", 0x3, 0, 4.0f, 1.0f, LPO::Roll, 5.5f},
        {"soft roll intent below 0.55 slides", 0x3, 0, 4.0f, 0.5f, LPO::Slide, 6.4f},
        {"deadly", 0x3, 0, 4.0f, 8.5f, LPO::None, 4.0f},
        // Each threshold hit exactly and missed by one float step.
        {"soft roll at impact exactly 0.55", 0x3, 0, 4.0f, 0.55f, LPO::Roll, 5.5f},
        {"one step under 0.55 slides", 0x3, 0, 4.0f, std::nextafter(0.55f, 0.0f), LPO::Slide, 6.4f},
        {"soft roll from exactly 2 m/s", 0x3, 0, 2.0f, 1.0f, LPO::Roll, 5.5f},
        {"one step under 2 m/s: nothing", 0x3, 0, std::nextafter(2.0f, 0.0f), 1.0f, LPO::None,
         std::nextafter(2.0f, 0.0f)},
        {"slide from exactly 3.3 m/s", 0x2, 0, 3.3f, 0.3f, LPO::Slide, 6.4f},
        {"one step under 3.3 m/s: nothing", 0x2, 0, std::nextafter(3.3f, 0.0f), 0.3f, LPO::None,
         std::nextafter(3.3f, 0.0f)},
        {"impact exactly 2.5 is soft", 0x2, 0, 4.0f, 2.5f, LPO::Slide, 6.4f},
        {"one step over 2.5 is hard", 0x2, 0, 4.0f, std::nextafter(2.5f, 9.0f), LPO::CrouchImpact, 1.0f},
        {"impact exactly 8 still rolls", 0x3, 0, 4.0f, 8.0f, LPO::Roll, 5.4f},
        {"one step over 8 is deadly", 0x3, 0, 4.0f, std::nextafter(8.0f, 9.0f), LPO::None, 4.0f},
    };
    for (const Case& c : cases) {
        CombatantState s;
        // Facing yaw 0 is -z, so forward speed is read back as -vel.z. The impact is passed
        // separately and is not taken from the -5 fall speed.
        s.vel = {0.0f, -5.0f, -c.speed};
        cf::tuck_window(s) = c.tuck;
        // A leftover value, so the 255 expected after a roll shows that the timer was restarted.
        cf::roll_timer(s) = 9;
        const LPO o = resolve_landing_parkour_kinematics(s, 0.0f, 0.0f, c.buttons, c.impact, false);
        EXPECT_EQ(o, c.want) << c.name;
        EXPECT_NEAR(-s.vel.z, c.want_speed, 1e-5f) << c.name;
        // The tuck window is used up by the landing whatever the outcome, including none.
        EXPECT_EQ(cf::tuck_window(s), 0) << c.name;
        if (o == LPO::Roll) { EXPECT_EQ(cf::roll_timer(s), 255); EXPECT_EQ(cf::slide_cooldown(s), 200); }
        if (o == LPO::Slide) { EXPECT_EQ(cf::slide_level(s), 255); EXPECT_NE(s.flags & cf::kStatusCrouched, 0); }
    }
    CombatantState ring;
    cf::slide_level(ring) = 40;
    // With the last argument true, a press and impact that give a hard roll in the table do
    // nothing, and the slide in progress ends.
    EXPECT_EQ(resolve_landing_parkour_kinematics(ring, 0, 0, 0x3, 3.0f, true), LPO::None);
    EXPECT_EQ(cf::slide_level(ring), 0);
}

}  // namespace
}  // namespace tw
