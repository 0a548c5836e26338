/*
 * Covers how a combatant's driver is picked and how the two phase machines, tourney classic and
 * directional, move an attack from wind-up to its end. Many tests force the phase, timer or
 * stamina between steps to reach an edge in one tick, then read the returned bits and the state.
 * Attack requests and rune strokes carry over from tick to tick, so the order of the steps
 * matters.
 */
#include "shared/martial/martial_driver.h"

#include <cmath>

#include <gtest/gtest.h>

#include "shared/protocol/combatant_fields.h"
#include "support/test_values.h"

namespace tw::martial {
namespace {

using ::tw::testing::kDt;

// With custom_class set, the weapon decides the driver; the tests that leave it unset choose by
// loadout instead.
CombatantState custom(WeaponKind w, uint8_t offhand = 0) {
    CombatantState s;
    s.custom_class = 1;
    s.main_weapon = w;
    s.offhand = offhand;
    return s;
}

TEST(DriverSelection, ByWeaponClassOverrideAndRing) {
    // Indexed by weapon number. Weapon 40 lies past the table and gets driver 0.
    const uint8_t want[24] = {0, 11, 0, 13, 0, 5, 3, 2, 4, 5, 1, 1, 1, 6, 7, 8, 9, 9, 10, 10, 12, 14, 15, 16};
    for (int w = 0; w < 24; ++w) EXPECT_EQ(resolve_martial_driver(custom(w), 0, false), want[w]) << w;
    EXPECT_EQ(resolve_martial_driver(custom(40), 0, false), 0);
    const uint8_t by_class[7] = {0, 11, 0, 3, 5, 11, 11};
    for (int c = 0; c < 7; ++c) {
        CombatantState s;
        s.loadout = static_cast<uint8_t>(c);
        EXPECT_EQ(resolve_martial_driver(s, 0, false), by_class[c]) << c;
    }
    CombatantState o = custom(13);
    o.martial_driver = 9;
    EXPECT_EQ(resolve_martial_driver(o, 0, false), 9);
    // An override of 9 wins over the weapon, but 17 is past 16, the highest driver in the table,
    // so it is ignored and the weapon's own driver, want[13] = 6, comes back.
    o.martial_driver = 17;
    EXPECT_EQ(resolve_martial_driver(o, 0, false), 6);
    EXPECT_EQ(resolve_martial_driver(o, 1, true), 1);   // ring law forces tourney classic
    EXPECT_EQ(resolve_martial_driver(o, 1, false), 6);  // only inside the ground
    EXPECT_EQ(resolve_martial_driver(o, 2, true), 6);
    EXPECT_TRUE(in_tourney_ground(ArenaId::GraveyardHub, {16.0f, 9.5f, 12.5f}));
    // The edge at z = 12.5 is still inside and 12.6 is not; the next two points fail by height and
    // by arena.
    EXPECT_FALSE(in_tourney_ground(ArenaId::GraveyardHub, {16.0f, 9.5f, 12.6f}));
    EXPECT_FALSE(in_tourney_ground(ArenaId::GraveyardHub, {16.0f, 12.8f, 4.0f}));
    EXPECT_FALSE(in_tourney_ground(ArenaId::OpenOcean, {16.0f, 9.5f, 4.0f}));
}

TEST(TourneyClassic, SpecChoiceAndAim) {
    const char want[13] = {'L', 'Z', 'M', 'L', 'L', 'L', 'Z', 'L', 'L', 'Z', 'L', 'Z', 'M'};
    for (int w = 0; w <= 12; ++w) {
        const TourneySpec& sp = tourney_spec_for(custom(w));
        const TourneySpec& ex = want[w] == 'Z' ? kTourneyZweihanderSpec : want[w] == 'M' ? kTourneyMaulSpec : kTourneyLongswordSpec;
        // Addresses are compared, so the function must return the shared spec itself and not an
        // equal copy.
        EXPECT_EQ(&sp, &ex) << w;
    }
    CombatantState s;
    s.loadout = 2;
    EXPECT_EQ(&tourney_spec_for(s), &kTourneyMaulSpec);
    s.phase = CombatPhase::Release;
    s.yaw = 0.0f;
    apply_tourney_classic_aim_delta(s, 1.0f, 2.0f, kDt);
    // In Release the turn is capped per tick: 1.12 - 0.045 x 4.6 = 0.913, times 3.2288592 and 1/60
    // s, is about 0.049 rad. The yaw delta of 1.0 is cut to that, the pitch delta of 2.0 to 0.85
    // of it.
    const float c = kDt * 3.2288592f * (1.12f - 0.045f * 4.6f);
    EXPECT_FLOAT_EQ(s.yaw, c);
    EXPECT_FLOAT_EQ(s.pitch, 0.85f * c);
    s.phase = CombatPhase::Ready;
    // In Ready the same pitch delta is not cut to that cap and stops at 1.3089969 rad, which is 75
    // degrees. A NaN yaw delta leaves the yaw at 0, not at its former value and not at NaN.
    apply_tourney_classic_aim_delta(s, NAN, 2.0f, kDt);
    EXPECT_EQ(s.yaw, 0.0f);
    EXPECT_EQ(s.pitch, 1.3089969f);
}

// Keeps the two attack slots next to the state, so a press stored on one tick can still act on a
// later one.
struct TourneyRun {
    CombatantState s = custom(kWeaponTourneyLongsword);
    uint8_t pending = 0, queued = 0;
    uint64_t step(bool parry = false, bool block = false, bool feint = false, bool kick = false, uint8_t special = 0) {
        return step_tourney_classic_phase(s, pending, queued, parry, block, feint, kick, special, false, false, kDt, true);
    }
};

TEST(TourneyClassic, FeintThresholdAndCftp) {
    TourneyRun t;
    t.pending = 1;
    t.step();
    ASSERT_EQ(t.s.phase, CombatPhase::Windup);
    EXPECT_FLOAT_EQ(t.s.phase_duration, 0.34f);
    // Set after the wind-up has started, so that the feint and the guard alone are measured. 13
    // refuses both and the wind-up runs on; 14 pays for the feint and leaves exactly 0.
    t.s.stamina = 13.0f;
    EXPECT_EQ(t.step(false, false, true), 0u);
    EXPECT_EQ(t.step(true), 0u);
    EXPECT_EQ(t.s.phase, CombatPhase::Windup);
    t.s.stamina = 14.0f;
    EXPECT_EQ(t.step(false, false, true), kTourneyFeint);
    EXPECT_EQ(t.s.phase, CombatPhase::Ready);
    EXPECT_EQ(t.s.stamina, 0.0f);
    // A guard from the wind-up costs 14 stamina: one float step less is not enough.
    TourneyRun poor;
    poor.pending = 3;
    poor.step();
    poor.s.stamina = std::nextafter(14.0f, 0.0f);
    EXPECT_EQ(poor.step(true) & kTourneyGuardFromWindup, 0u);
    EXPECT_EQ(poor.s.phase, CombatPhase::Windup);
    TourneyRun u;
    u.pending = 3;
    u.step();
    u.s.stamina = 14.0f;
    EXPECT_EQ(u.step(true) & kTourneyGuardFromWindup, kTourneyGuardFromWindup);
    EXPECT_EQ(u.s.stamina, 0.0f);
    EXPECT_EQ(u.s.phase, CombatPhase::ParryActive);
    EXPECT_FLOAT_EQ(u.s.phase_duration, 0.45f);
}

TEST(TourneyClassic, QueuedChainsAndShieldGuard) {
    // A queued 1 becomes kind 2 after a first slash but stays 1 after kind 3, and a queued 4 stays
    // 4. The stamina limit is strict: 8.0 ends in phase 3 with the old kind, 8.1 chains. A chained
    // wind-up runs 0.34 x 0.88 = 0.299 s.
    struct Case { uint8_t first, queued; float stamina; uint8_t want_phase, want_kind; };
    const Case cases[] = {
        {1, 1, 50.0f, 1, 2}, {3, 1, 50.0f, 1, 1}, {1, 4, 50.0f, 1, 4}, {1, 1, 8.0f, 3, 1}, {1, 1, 8.1f, 1, 2},
    };
    for (const Case& c : cases) {
        TourneyRun t;
        t.pending = c.first;
        t.step();
        t.s.phase = CombatPhase::Release;
        t.s.phase_timer = 0.0f;
        // Shorter than one tick of 1/60 s, so the swing ends on the next step, where the attack
        // put in pending is taken up as the chain.
        t.s.phase_duration = 0.01f;
        t.pending = c.queued;
        t.s.stamina = c.stamina;
        t.step();
        EXPECT_EQ(cf::phase_u8(t.s), c.want_phase);
        EXPECT_EQ(cf::attack_u8(t.s), c.want_kind);
        if (c.want_phase == 1) { EXPECT_FLOAT_EQ(t.s.phase_duration, 0.34f * 0.88f); }
    }
    TourneyRun g;
    g.s = custom(kWeaponArmingSword, 1);
    g.step(false, true);
    ASSERT_EQ(g.s.phase, CombatPhase::ShieldGuard);
    // 700 ticks are about 11.7 s; the guard stays up while block is held and falls on the first
    // step without it.
    for (int i = 0; i < 700; ++i) g.step(false, true);  // past the nominal 10 s
    EXPECT_EQ(g.s.phase, CombatPhase::ShieldGuard);
    g.step();
    EXPECT_EQ(g.s.phase, CombatPhase::Ready);
}

// A swing that ends with no chain leaves nothing queued, and pays its whiff
// once: with 8 stamina or less left after the whiff, or when the weapon was struck from the hand
// during the swing, the queued attack is dropped and the swing recovers.
TEST(SwingEnd, AQueuedAttackThatCannotChainIsDroppedAndTheWhiffPaidOnce) {
    struct Case { const char* name; bool tourney; float stamina; bool disarmed; };
    for (const Case& c : std::initializer_list<Case>{
             {"directional, 8 stamina left", false, 17.0f, false},
             {"directional, disarmed", false, 50.0f, true},
             {"tourney, 8 stamina left", true, 17.0f, false},
             {"tourney, disarmed", true, 50.0f, true},
         }) {
        CombatantState s = custom(c.tourney ? kWeaponTourneyLongsword : kWeaponArmingSword);
        uint8_t pending = 0, queued = 1;
        s.phase = CombatPhase::Release;
        s.phase_timer = 0.0f;
        s.phase_duration = 0.01f;
        s.stamina = c.stamina;
        // The disarmed rows keep 50 - 9 = 41 stamina, plenty to chain, so the empty hand alone
        // stops them. The other rows fall to 17 - 9 = 8, which is just too little.
        if (c.disarmed) s.flags |= cf::kStatusEmptyHanded;
        PhaseContext ctx;
        ctx.whiff_rule = true;
        // The first tick ends the swing; the other four would expose a second whiff or a queued
        // attack that comes back.
        for (int i = 0; i < 5; ++i) {
            if (c.tourney) {
                step_tourney_classic_phase(s, pending, queued, false, false, false, false, 0, false, true, kDt, true);
            } else {
                PhaseRequests req;
                req.queued_attack = queued;
                ctx.stamina_regen_per_s = 0.0f;
                step_directional_phase(s, kDriverDirectional, req, ctx, kDt);
                // The request is built anew each tick, so what the step left in queued_attack is
                // carried over by hand. Without this the dropped attack would be queued again on
                // the next tick.
                queued = req.queued_attack;
            }
        }
        EXPECT_EQ(s.phase, CombatPhase::Recovery) << c.name;
        EXPECT_EQ(queued, 0) << c.name << ": the queued attack is dropped";
        EXPECT_FLOAT_EQ(s.stamina, c.stamina - 9.0f) << c.name << ": one whiff";
    }
}

TEST(Directional, HalfSwordWindupAndSpearBrace) {
    CombatantState s = custom(kWeaponZweihander);
    uint8_t q = 0;
    start_attack(s, kDriverHalfSword, 1, false, false, 0, 0, q);
    const float plain = s.phase_duration;
    EXPECT_FLOAT_EQ(plain, 0.48f);
    s.phase = CombatPhase::Ready;
    // The grip changes from Ready and is refused in the wind-up below. With it the kind 3 wind-up
    // lasts 0.48 x 0.9 = 0.432 s and the blow counts as the mordhau strike.
    ASSERT_TRUE(toggle_halfsword_grip(s, kDriverHalfSword));
    start_attack(s, kDriverHalfSword, 3, false, false, 0, 0, q);
    EXPECT_FLOAT_EQ(s.phase_duration, 0.48f * 0.9f);
    EXPECT_TRUE(is_mordhau_overhead_strike(s));
    EXPECT_FALSE(toggle_halfsword_grip(s, kDriverHalfSword));  // not in a wind-up

    CombatantState sp = custom(kWeaponWarSpear);
    const uint16_t brace = 0x2 | 0x8;
    sp.stamina = 3.9f;
    EXPECT_FALSE(step_spear_brace_state(sp, kDriverPolearm, brace, false, false, false, kDt));
    sp.stamina = 4.0f;
    EXPECT_TRUE(step_spear_brace_state(sp, kDriverPolearm, brace, false, false, false, kDt));
    // Starting a brace needs 4 stamina, while one already set holds until 0.4. A tick costs 5.5 /
    // 60 = 0.092, so 0.492 falls to about 0.4 and the brace drops.
    sp.stamina = 0.4f + 5.5f * kDt;  // lands on 0.4 exactly or just below
    EXPECT_FALSE(step_spear_brace_state(sp, kDriverPolearm, brace, false, false, false, kDt));
    EXPECT_EQ(sp.martial_flags & cf::kStanceSpearBrace, 0);
}

// A spearman clinging to a climbed boss has no footing to set the spear on.
TEST(SpearBrace, NoBraceWhileClimbingABoss) {
    CombatantState sp = custom(kWeaponWarSpear);
    sp.stamina = 50.0f;
    sp.link_id = 77;  // the boss it climbs
    EXPECT_FALSE(step_spear_brace_state(sp, kDriverPolearm, 0x2 | 0x8, false, false, false, kDt));
    EXPECT_EQ(sp.martial_flags & cf::kStanceSpearBrace, 0);
    EXPECT_FLOAT_EQ(sp.stamina, 50.0f);
    // The same buttons now brace, so the link alone refused it before, and the refusal cost no
    // stamina.
    sp.link_id = 0;
    EXPECT_TRUE(step_spear_brace_state(sp, kDriverPolearm, 0x2 | 0x8, false, false, false, kDt));
}

TEST(Directional, RunesAndMiracles) {
    CombatantState s;
    const uint8_t seq[5] = {0, 1, 2, 3, 1};
    for (uint8_t k : seq) append_rune_stroke(s, k);
    EXPECT_EQ(s.rune_stroke_count, 4);
    // Two bits a stroke, oldest lowest. The fifth stroke pushed out the first 0 and left 1, 2, 3,
    // 1, which reads 01 11 10 01 from the top bits down.
    EXPECT_EQ(s.rune_strokes, (1 << 6) | (3 << 4) | (2 << 2) | 1);
    EXPECT_EQ(match_necro_rune_miracle(0b0100, 2), 1);
    EXPECT_EQ(match_necro_rune_miracle(0b001110, 3), 2);
    EXPECT_EQ(match_necro_rune_miracle(0b111001, 3), 3);
    EXPECT_EQ(match_necro_rune_miracle(0b11011000, 4), 4);
    EXPECT_EQ(match_necro_rune_miracle(0b11100001, 4), 5);
    // The length is part of the match: 0b0100 as two strokes is 0, 1 and spells miracle 1, as
    // three it is 0, 1, 0 and spells nothing.
    EXPECT_EQ(match_necro_rune_miracle(0b0100, 3), 0);
}

// The stroke buffer and the cast inside the directional machine: what an
// attack press spells after a run of input strokes (1-4, 5 clears).
TEST(Directional, RuneStrokeRunsThenAnAttack) {
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> inputs;
        uint8_t start_phase;     // 0 Ready, 4 parrying
        bool feint;              // a feint on the casting tick
        bool spelled;
        uint8_t miracle;
        uint8_t phase_after;
        uint8_t strokes_after, count_after;
    };
    // Inputs 1-4 are stored as 0-3. With two or more strokes the attack press is spent on the
    // cast: the buffer empties whether or not a miracle matches, and a match ends in Ready. With
    // one stroke, or after a clear or a feint, the press starts a normal wind-up, phase 1, and the
    // single stroke stays in the buffer.
    for (const Case& c : std::initializer_list<Case>{
             {"strokes 1, 2 cast the ribbon", {1, 2}, 0, false, true, 1, 0, 0, 0},
             {"strokes 1, 2, 3 spell nothing", {1, 2, 3}, 0, false, true, 0, 0, 0, 0},
             {"a fifth stroke drops the first", {2, 1, 3, 4, 3}, 0, false, true, 0, 0, 0, 0},
             {"four strokes raise a thrall", {2, 1, 3, 4}, 0, false, true, 5, 0, 0, 0},
             {"a parrying caster leaves the parry", {1, 2}, 4, false, true, 1, 0, 0, 0},
             {"an unmatched cast keeps the parry", {1, 1}, 4, false, true, 0, 4, 0, 0},
             {"one stroke is too few", {1}, 0, false, false, 0, 1, 0, 1},
             {"a clear stroke empties the buffer", {1, 2, 5}, 0, false, false, 0, 1, 0, 0},
             {"a feint clears the strokes", {1, 2}, 0, true, false, 0, 1, 0, 0},
         }) {
        CombatantState s = custom(9);
        s.stamina = 100.0f;
        PhaseContext ctx;
        for (uint8_t k : c.inputs) {
            PhaseRequests req;
            req.rune_stroke = k;
            step_directional_phase(s, kDriverNecroRuneWeaver, req, ctx, kDt);
        }
        if (c.start_phase == 4) cf::enter_phase(s, 4, 5.0f);
        PhaseRequests req;
        req.attack = 1;
        req.feint = c.feint;
        const DirectionalResult r = step_directional_phase(s, kDriverNecroRuneWeaver, req, ctx, kDt);
        // The bit and the number are checked apart, since an unmatched cast sets the bit with
        // miracle 0.
        EXPECT_EQ((r.bits & kDirMiracleSpelled) != 0, c.spelled) << c.name;
        EXPECT_EQ(r.miracle, c.miracle) << c.name;
        EXPECT_EQ(cf::phase_u8(s), c.phase_after) << c.name;
        EXPECT_EQ(s.rune_strokes, c.strokes_after) << c.name;
        EXPECT_EQ(s.rune_stroke_count, c.count_after) << c.name;
    }
    // The buffer a fifth stroke leaves: (0, 2, 3, 2), first in bits 0-1.
    CombatantState s = custom(9);
    for (uint8_t k : {2, 1, 3, 4, 3}) append_rune_stroke(s, static_cast<uint8_t>(k - 1));
    EXPECT_EQ(s.rune_strokes, (2 << 6) | (3 << 4) | (2 << 2) | 0);
    EXPECT_EQ(match_necro_rune_miracle(s.rune_strokes, s.rune_stroke_count), 0);
}

}  // namespace
}  // namespace tw::martial
