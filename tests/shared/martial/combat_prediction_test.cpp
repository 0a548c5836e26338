/*
 * Checks the client's combat phase prediction by feeding it inputs tick by tick and reading the
 * combatant record afterwards. Many cases write the phase, timer, duration or stamina straight
 * into the record, so that one step lands exactly on a boundary. The queued attack lives outside
 * the record and must be carried from step to step along with it; a longer overload also carries
 * the ranged driver states. The final test replays a recorded random stream through both the
 * prediction and the server's martial steps and demands bit-equal results, so a change to the
 * order or form of the arithmetic on one side shows up there.
 */
#include "shared/martial/combat_prediction.h"

#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "shared/protocol/combatant_fields.h"
#include "shared/character/locomotion.h"
#include "shared/character/weapons.h"
#include "shared/martial/martial_driver.h"
#include "support/test_values.h"

namespace tw {
namespace {

using ::tw::testing::kDt;

// Baseline fighter on the ground with one weapon and no sidearm. It sets custom_class, so the
// class change cases clear it again before they use loadout.
CombatantState sword() {
    CombatantState s;
    s.custom_class = 1;
    s.main_weapon = kWeaponArmingSword;
    s.belt_sidearm = kNoWeapon;
    s.flags = cf::kStatusGrounded;
    return s;
}

ReraTuning arena(ArenaId a = ArenaId::TempleCourtyard) {
    ReraTuning t;
    t.arena = a;
    return t;
}

// Holds what must persist between ticks: the record, the queued attack and the tuning. A test may
// edit any of them between steps, and the next step works from the edited values.
struct Pred {
    CombatantState s = sword();
    uint8_t queued = 0;
    ReraTuning t = arena();
    void step(const CombatInput& in) { predict_combat_phase_step(s, queued, in, kDt, t, nullptr, 0); }
};

CombatInput attack(uint8_t k) { CombatInput in; in.attack_request = k; return in; }

// Raw message values are made usable before the phase code sees them: NaN becomes 0, a move of 3
// is limited to 1, attack 9 comes in as 3 and slot 255 as no switch. Tests that build a
// CombatInput by hand bypass this conversion.
TEST(CombatPrediction, InputEntersSanitised) {
    ClientInputMsg m;
    m.move_right = std::numeric_limits<float>::quiet_NaN();
    m.move_forward = 3.0f;
    m.attack = 9;
    m.hotbar_slot = 255;
    const CombatInput in = combat_input_from_message(m);
    EXPECT_EQ(in.strafe, 0.0f);
    EXPECT_EQ(in.forward, 1.0f);
    EXPECT_EQ(in.attack_request, 3);
    EXPECT_EQ(in.hotbar_switch, 0);
}

TEST(CombatPrediction, FrozenPhasesIgnoreEverything) {
    for (CombatPhase p : {CombatPhase::Shattered, CombatPhase::Downed, CombatPhase::Reassembling}) {
        Pred r;
        r.s.phase = p;
        cf::emote_kind(r.s) = 3;
        r.s.stamina = 50.0f;
        CombatInput in = attack(1);
        in.kick_request = 1;
        r.step(in);
        EXPECT_EQ(r.s.phase, p);
        EXPECT_EQ(cf::emote_kind(r.s), 3);
        // The exact comparison shows that stamina does not refill in these phases either.
        EXPECT_EQ(r.s.stamina, 50.0f);
    }
}

// Asking for the class already worn restores missing bones at once in the crypt but does nothing
// elsewhere. A different class outside the crypt has to go through a timed re-equip of 2.5 s.
TEST(CombatPrediction, ClassChangeInCryptAndElsewhere) {
    Pred r;
    r.t = arena(ArenaId::PersonalCrypt);
    r.s.custom_class = 0;
    r.s.loadout = 2;
    r.s.missing_bones = 0x30;
    CombatInput in;
    in.class_request = 2;
    r.step(in);
    EXPECT_EQ(r.s.main_weapon, 2);
    EXPECT_EQ(r.s.missing_bones, 0);
    EXPECT_EQ(r.s.phase, CombatPhase::Ready);
    Pred e;
    e.s.custom_class = 0;
    e.s.loadout = 2;
    e.step(in);
    EXPECT_EQ(e.s.phase, CombatPhase::Ready);  // same class elsewhere: nothing
    in.class_request = 3;
    e.step(in);
    EXPECT_EQ(e.s.phase, CombatPhase::Reequipping);
    EXPECT_FLOAT_EQ(e.s.phase_duration, 2.5f);
}

TEST(CombatPrediction, FeintAndCftpThresholds) {
    // The middle value is the largest float below 14, so it proves that the comparison accepts
    // exactly 14 and nothing less.
    for (float st : {13.0f, std::nextafter(14.0f, 0.0f), 14.0f}) {
        Pred r;
        r.step(attack(1));
        ASSERT_EQ(r.s.phase, CombatPhase::Windup);
        r.s.stamina = st;
        CombatInput f;
        f.feint_request = 1;
        r.step(f);
        EXPECT_EQ(r.s.phase, st < 14.0f ? CombatPhase::Windup : CombatPhase::Ready);
        // The cost is taken first and leaves 0; the same tick then already refills, because the
        // phase is Ready again. With 1.3 kg carried the rate is 16 * (1.18 - 0.0169), about 18.61
        // per second.
        if (st == 14.0f) { EXPECT_EQ(r.s.stamina, 0.0f + 16.0f * (1.18f - 0.013f * 1.3f) * kDt); }
    }
    Pred c;
    // With this switch off, a parry cannot break out of the wind-up even though stamina is ample.
    c.t.cftp_enabled = false;
    c.step(attack(1));
    CombatInput parry;
    parry.parry_request = 1;
    c.step(parry);
    EXPECT_EQ(c.s.phase, CombatPhase::Windup);
}

// A parry out of the wind-up costs the feint stamina (14 by default): exactly
// that much is enough, one float step less is not.
TEST(CombatPrediction, ParryFromWindupAtItsStaminaCost) {
    for (const float st : {std::nextafter(14.0f, 0.0f), 14.0f}) {
        Pred r;
        r.step(attack(1));
        ASSERT_EQ(r.s.phase, CombatPhase::Windup);
        r.s.stamina = st;
        CombatInput parry;
        parry.parry_request = 1;
        r.step(parry);
        if (st < 14.0f) {
            EXPECT_EQ(r.s.phase, CombatPhase::Windup) << st;
        } else {
            EXPECT_EQ(r.s.phase, CombatPhase::ParryActive) << st;
            // Paying 14 out of 14 leaves next to nothing; a bound is used here instead of an exact
            // value.
            EXPECT_LT(r.s.stamina, 1.0f);
        }
    }
}

// The sack hearth (into the sack, out of the exit chest), the skull oiling
// and the sack shift run on their own timers: each ends on the tick its time
// is reached, not one before, and nothing else acts meanwhile.
TEST(CombatPrediction, HearthAndChannelPhasesRunOnTheirTimers) {
    // Entry from Ready on the ground, free, with no cooldown.
    struct Entry { const char* name; uint8_t cooldown; uint8_t flags; bool enters; };
    for (const Entry& e : std::initializer_list<Entry>{
             {"grounded, ready", 0, cf::kStatusGrounded, true},
             {"on cooldown", 3, cf::kStatusGrounded, false},
             {"airborne", 0, 0, false},
             {"crawling", 0, cf::kStatusGrounded | cf::kStatusCrawling, false},
         }) {
        Pred r;
        r.s.flags = e.flags;
        cf::hearth_cooldown(r.s) = e.cooldown;
        CombatInput in;
        in.hearth_request = 1;
        r.step(in);
        EXPECT_EQ(r.s.phase, e.enters ? CombatPhase::EnteringWormholeSack : CombatPhase::Ready) << e.name;
        if (e.enters) {
            EXPECT_FLOAT_EQ(r.s.phase_duration, 4.5f) << e.name;
        }
    }
    Pred a;
    CombatInput by_action;
    // Action code 5 is a second way into the same phase, without the hearth request.
    by_action.action_code = 5;
    a.step(by_action);
    EXPECT_EQ(a.s.phase, CombatPhase::EnteringWormholeSack);

    struct Timed { const char* name; CombatPhase phase; CombatPhase next; float next_duration; };
    for (const Timed& c : std::initializer_list<Timed>{
             {"into the sack", CombatPhase::EnteringWormholeSack, CombatPhase::BurstingFromExitChest, 1.15f},
             {"out of the chest", CombatPhase::BurstingFromExitChest, CombatPhase::Ready, 0.0f},
             {"oiling the skull", CombatPhase::OilingBlazingSkull, CombatPhase::Ready, 0.0f},
             {"sack shift", CombatPhase::SackShift, CombatPhase::Ready, 0.0f},
         }) {
        // One float step short of the duration after this tick: the phase holds,
        // and an attack is not queued.
        Pred r;
        r.s.phase = c.phase;
        r.s.phase_timer = 0.0f;
        // After one tick the timer equals kDt, which is one float step below this duration, so the
        // phase has to hold.
        r.s.phase_duration = std::nextafter(kDt, 1.0f);
        // An attack queued earlier is planted here as well: the step must both ignore the new
        // press and drop the old one.
        r.queued = 2;
        r.step(attack(1));
        EXPECT_EQ(r.s.phase, c.phase) << c.name;
        EXPECT_EQ(r.s.phase_timer, kDt) << c.name;
        EXPECT_EQ(r.queued, 0) << c.name;
        // Exactly at the duration: the next phase.
        Pred q;
        q.s.phase = c.phase;
        q.s.phase_timer = 0.0f;
        // Timer and duration are equal after this tick, which pins that a phase ends on reaching
        // its time and not only on passing it.
        q.s.phase_duration = kDt;
        q.step(CombatInput{});
        EXPECT_EQ(q.s.phase, c.next) << c.name;
        if (c.next != CombatPhase::Ready) {
            EXPECT_FLOAT_EQ(q.s.phase_duration, c.next_duration) << c.name;
        }
        // Finishing the oiling is what grants the burning time, so it is checked on the tick that
        // ends the phase.
        if (c.phase == CombatPhase::OilingBlazingSkull) {
            EXPECT_EQ(q.s.blazing_skull_s, 127) << c.name;
        }
    }
    // The sack shift also ends early on a feint or a jump.
    for (const bool feint : {true, false}) {
        Pred r;
        r.s.phase = CombatPhase::SackShift;
        // The long duration rules out the timer, so the feint or the jump must be what ends the
        // shift.
        r.s.phase_duration = 10.0f;
        CombatInput in;
        if (feint) in.feint_request = 1;
        else in.buttons = kBtnJump;
        r.step(in);
        EXPECT_EQ(r.s.phase, CombatPhase::Ready) << feint;
    }
}

TEST(CombatPrediction, QueuedSlashChainsOnStamina) {
    for (float st : {8.0f, 8.1f}) {
        Pred r;
        r.step(attack(1));
        // The release is set by hand to skip the wind-up. Its 0.1 s has to outlast the tick with
        // the second press, otherwise that press would not be queued during the swing.
        r.s.phase = CombatPhase::Release;
        r.s.phase_timer = 0.0f;
        r.s.phase_duration = 0.1f;
        r.s.stamina = st;
        r.step(attack(1));  // queued during Release
        // Pushes the timer past the duration, so the next step ends the release and decides on the
        // chain.
        r.s.phase_timer = 0.2f;
        r.step(CombatInput{});
        if (st == 8.0f) {
            EXPECT_EQ(r.s.phase, CombatPhase::Recovery);
        } else {
            EXPECT_EQ(r.s.phase, CombatPhase::Windup);
            EXPECT_EQ(r.s.attack_kind, AttackKind::AltSlash);
            EXPECT_FLOAT_EQ(r.s.phase_duration, 0.34f * 0.88f);
        }
    }
}

// A press during the release is held back for after the swing: the record
// says so (its queued action) until the chained swing takes it.
TEST(CombatPrediction, TheRecordShowsTheQueuedAttack) {
    Pred r;
    r.step(attack(1));
    // The first press starts the swing straight from Ready, so there is nothing to hold back yet.
    EXPECT_EQ(r.s.queued_action, 0);
    r.s.phase = CombatPhase::Release;
    r.s.phase_timer = 0.0f;
    r.s.phase_duration = 0.1f;
    r.step(attack(1));
    ASSERT_NE(r.queued, 0);
    // The caller's variable and the record's field must agree, both while an attack waits and
    // after the chained swing has used it up.
    EXPECT_EQ(r.s.queued_action, r.queued);
    r.s.phase_timer = 0.2f;
    r.step(CombatInput{});
    ASSERT_EQ(r.s.phase, CombatPhase::Windup);
    EXPECT_EQ(r.queued, 0);
    EXPECT_EQ(r.s.queued_action, 0);
}

TEST(CombatPrediction, ShieldKickAndSheath) {
    Pred r;
    r.s.offhand = 1;
    CombatInput guard;
    guard.buttons = kBtnGuard;
    r.step(guard);
    ASSERT_EQ(r.s.phase, CombatPhase::ShieldGuard);
    r.s.phase_timer = 0.01f;
    // No guard button on this step, so the shield comes down.
    r.step(CombatInput{});
    EXPECT_EQ(r.s.phase, CombatPhase::Ready);

    CombatInput kick;
    kick.kick_request = 1;
    Pred c;
    c.s.flags |= cf::kStatusCrawling;
    // Crawling refuses the kick, while sheathed weapons do not; a sheathed attack, by contrast,
    // leaves the phase at Ready.
    c.step(kick);
    EXPECT_EQ(c.s.phase, CombatPhase::Ready);
    Pred sh;
    cf::weapons_sheathed(sh.s) = 1;
    sh.step(kick);
    EXPECT_EQ(sh.s.phase, CombatPhase::Kick);
    Pred a;
    cf::weapons_sheathed(a.s) = 1;
    a.step(attack(1));
    EXPECT_EQ(a.s.phase, CombatPhase::Ready);
}

// Putting the weapons away lets a drawn bow, a whirling sling or a charging
// rod go back to rest, as the server does: the sheathing tick looses no
// predicted arrow, and the next draw starts from nothing.
TEST(CombatPrediction, SheathingRestsTheRangedDrivers) {
    CombatantState s = sword();
    s.main_weapon = kWeaponHeavyYewWarbow;
    s.ranged_quiver_count = 12;
    s.stamina = 100.0f;
    uint8_t queued = 0;
    PredictedDriverState drivers;
    const ReraTuning t = arena();
    CombatInput draw = attack(1);
    draw.buttons = kBtnPrimary;
    martial::RangedStepResult shot;
    for (int i = 0; i < 40; ++i) {
        predict_combat_phase_step(s, queued, drivers, draw, kDt, t, nullptr, 0, shot);
        // The attack request lasts one tick; after that the held primary button alone keeps the
        // draw going.
        draw.attack_request = 0;
    }
    // Without a draw in progress the checks after sheathing would pass trivially, so it is
    // asserted first.
    ASSERT_NE(drivers.bow.drawing, 0);
    ASSERT_GT(drivers.bow.draw_time, 0.0f);
    // The bow in hand does not run these two drivers, so active values are planted to show that
    // sheathing rests all three, whichever weapon is held. At rest since_cast_s reads 99.
    drivers.conduit.since_cast_s = 1.0f;
    drivers.sling.whirling = 1;

    // This input also lacks the primary button, which on a drawn bow would count as letting go.
    // The reset therefore has to come before the release, or an arrow would fly.
    CombatInput sheathe;
    sheathe.sheathe_toggle = 1;
    predict_combat_phase_step(s, queued, drivers, sheathe, kDt, t, nullptr, 0, shot);
    EXPECT_EQ(cf::weapons_sheathed(s), 1);
    EXPECT_EQ(shot.bow.fired, 0);
    EXPECT_EQ(drivers.bow.drawing, 0);
    EXPECT_EQ(drivers.bow.draw_time, 0.0f);
    EXPECT_EQ(drivers.conduit.since_cast_s, 99.0f);
    EXPECT_EQ(drivers.sling.whirling, 0);
}

TEST(CombatPrediction, GrappleWhirlAndHookRegen) {
    Pred r;
    r.step(attack(1));
    ASSERT_EQ(r.s.phase, CombatPhase::Windup);
    CombatInput hold;
    hold.grapple_hold = 1;
    // Holding the grapple cancels the wind-up, and the whirl value is 1 on that tick only; the
    // next held tick reads 0 again.
    r.step(hold);
    EXPECT_EQ(r.s.phase, CombatPhase::Ready);
    EXPECT_EQ(r.s.grapple_whirl_u8, 1);
    r.step(hold);
    EXPECT_EQ(r.s.grapple_whirl_u8, 0);

    Pred h;
    h.s.main_weapon = kWeaponGrapplingHook;
    h.s.stamina = 50.0f;
    CombatInput sprint;
    sprint.buttons = kBtnSprint;
    // With the hook in hand, sprinting stops the refill but idling in Ready does not. Recovery
    // stops it as well, and its 5 s duration keeps the phase from ending within the step.
    h.step(sprint);
    EXPECT_EQ(h.s.stamina, 50.0f);
    h.step(CombatInput{});
    EXPECT_GT(h.s.stamina, 50.0f);
    h.s.phase = CombatPhase::Recovery;
    h.s.phase_duration = 5.0f;
    const float before = h.s.stamina;
    h.step(CombatInput{});
    EXPECT_EQ(h.s.stamina, before);
}

// The server's martial stage and the client's prediction step the same
// machine: from one recorded input stream both reach the same states.
TEST(CombatPrediction, IdentityWithServerDriver) {
    // The fixed seed makes a failure repeatable, and the standard defines this generator's output
    // exactly. It is not reseeded per weapon, so reordering the weapon list changes the inputs
    // each one gets.
    std::mt19937 rng(7);
    for (WeaponKind w : {kWeaponArmingSword, kWeaponZweihander, kWeaponTourneyLongsword, kWeaponWarSpear,
                         kWeaponMorningStarFlail, kWeaponBoardingAxe}) {
        CombatantState client = sword();
        client.main_weapon = w;
        CombatantState server = client;
        // Each side keeps its own queued attack; sharing one would hide a difference between them.
        uint8_t cq = 0, sq = 0;
        const ReraTuning t = arena();
        for (int i = 0; i < 900; ++i) {
            CombatInput in;
            const uint32_t r = rng();
            // All requests of a tick come from one random number, so they can coincide: a value
            // divisible by both 7 and 23 attacks and parries together. The attack is taken from
            // higher bits to vary independently of the divisibility test.
            if (r % 7 == 0) in.attack_request = static_cast<uint8_t>(1 + (r >> 8) % 5);
            if (r % 23 == 0) in.parry_request = 1;
            if (r % 29 == 0) in.feint_request = 1;
            if (r % 41 == 0) in.kick_request = 1;
            if (r % 53 == 0) in.action_code = 4;
            in.buttons = static_cast<uint16_t>(((r >> 12) % 5 == 0 ? kBtnGuard : 0) | ((r >> 16) % 9 == 0 ? kBtnCrouch : 0));
            predict_combat_phase_step(client, cq, in, kDt, t, nullptr, 0);

            // Server side: its martial stage with the same requests.
            const uint8_t driver = martial::resolve_martial_driver(server, 0, false);
            // Carried weight slows the refill: 1.3 kg gives about 1.163, and from roughly 40.8 kg
            // the factor stays at 0.65.
            const float wf = std::clamp(1.18f - 0.013f * compute_carried_weight_kg(server, nullptr), 0.65f, 1.18f);
            if (driver == martial::kDriverTourneyClassic) {
                // Keeps bit 7 and clears the rest of the ranged and martial state, which the
                // classic driver does not use; martial_flags is compared below, so leftovers would
                // show.
                server.ranged_state_flags &= 0x80;
                server.sling_state = 0;
                server.martial_flags = 0;
                uint8_t pending = in.attack_request;
                martial::step_tourney_classic_phase(server, pending, sq, in.parry_request, (in.buttons & kBtnGuard) != 0,
                                                    in.feint_request, in.kick_request, in.action_code, false, false,
                                                    kDt, t.cftp_enabled);
                // The refill is added by hand in this branch and looks at the phase after the
                // step. The expression has to keep this form, since stamina is compared bit for
                // bit.
                if (server.phase == CombatPhase::Ready) server.stamina = std::min(server.stamina + 16.0f * wf * kDt, 100.0f);
            } else {
                martial::PhaseRequests req;
                req.attack = in.attack_request;
                // The queue goes in through the request and is read back after the step; without
                // the write-back a chained attack would be lost on the next tick.
                req.queued_attack = sq;
                req.parry = in.parry_request;
                req.feint = in.feint_request;
                req.kick = in.kick_request;
                req.action = in.action_code;
                req.buttons = in.buttons;
                martial::PhaseContext ctx = martial::phase_context_from_tuning(t);
                // The weight is set separately because it depends on the fighter and not on the
                // tuning. No refill is added after this step, unlike in the classic branch.
                ctx.carried_kg = compute_carried_weight_kg(server, nullptr);
                martial::step_directional_phase(server, driver, req, ctx, kDt);
                sq = req.queued_attack;
            }
            // Stops at the first difference and prints weapon and tick, because after one mismatch
            // the two runs drift apart and later failures say little.
            ASSERT_EQ(client.phase, server.phase) << int(w) << " tick " << i;
            ASSERT_EQ(client.attack_kind, server.attack_kind);
            // Comparing the bits is stricter than comparing floats: it allows no rounding
            // difference and tells 0.0 from -0.0.
            ASSERT_EQ(std::bit_cast<uint32_t>(client.phase_timer), std::bit_cast<uint32_t>(server.phase_timer));
            ASSERT_EQ(std::bit_cast<uint32_t>(client.phase_duration), std::bit_cast<uint32_t>(server.phase_duration));
            ASSERT_EQ(std::bit_cast<uint32_t>(client.stamina), std::bit_cast<uint32_t>(server.stamina));
            ASSERT_EQ(client.martial_flags, server.martial_flags);
            ASSERT_EQ(cq, sq);
        }
    }
}

}  // namespace
}  // namespace tw
