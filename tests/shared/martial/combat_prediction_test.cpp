#include "shared/martial/combat_prediction.h"

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "shared/protocol/combatant_fields.h"
#include "shared/character/locomotion.h"
#include "shared/character/weapons.h"
#include "shared/martial/martial_driver.h"

namespace tw {
namespace {

constexpr float kDt = 1.0f / 60.0f;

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

struct Pred {
    CombatantState s = sword();
    uint8_t queued = 0;
    ReraTuning t = arena();
    void step(const CombatInput& in) { predict_combat_phase_step(s, queued, in, kDt, t, nullptr, 0); }
};

CombatInput attack(uint8_t k) { CombatInput in; in.attack_request = k; return in; }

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
        EXPECT_EQ(r.s.stamina, 50.0f);
    }
}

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
    for (float st : {13.0f, 14.0f}) {
        Pred r;
        r.step(attack(1));
        ASSERT_EQ(r.s.phase, CombatPhase::Windup);
        r.s.stamina = st;
        CombatInput f;
        f.feint_request = 1;
        r.step(f);
        EXPECT_EQ(r.s.phase, st < 14.0f ? CombatPhase::Windup : CombatPhase::Ready);
        if (st == 14.0f) { EXPECT_EQ(r.s.stamina, 0.0f + 16.0f * (1.18f - 0.013f * 1.3f) * kDt); }
    }
    Pred c;
    c.t.cftp_enabled = false;
    c.step(attack(1));
    CombatInput parry;
    parry.parry_request = 1;
    c.step(parry);
    EXPECT_EQ(c.s.phase, CombatPhase::Windup);
}

TEST(CombatPrediction, QueuedSlashChainsOnStamina) {
    for (float st : {8.0f, 8.1f}) {
        Pred r;
        r.step(attack(1));
        r.s.phase = CombatPhase::Release;
        r.s.phase_timer = 0.0f;
        r.s.phase_duration = 0.1f;
        r.s.stamina = st;
        r.step(attack(1));  // queued during Release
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

TEST(CombatPrediction, ShieldKickAndSheath) {
    Pred r;
    r.s.offhand = 1;
    CombatInput guard;
    guard.buttons = kBtnGuard;
    r.step(guard);
    ASSERT_EQ(r.s.phase, CombatPhase::ShieldGuard);
    r.s.phase_timer = 0.01f;
    r.step(CombatInput{});
    EXPECT_EQ(r.s.phase, CombatPhase::Ready);

    CombatInput kick;
    kick.kick_request = 1;
    Pred c;
    c.s.flags |= cf::kStatusCrawling;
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

TEST(CombatPrediction, GrappleWhirlAndHookRegen) {
    Pred r;
    r.step(attack(1));
    ASSERT_EQ(r.s.phase, CombatPhase::Windup);
    CombatInput hold;
    hold.grapple_hold = 1;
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
    std::mt19937 rng(7);
    for (WeaponKind w : {kWeaponArmingSword, kWeaponZweihander, kWeaponTourneyLongsword, kWeaponWarSpear,
                         kWeaponMorningStarFlail, kWeaponBoardingAxe}) {
        CombatantState client = sword();
        client.main_weapon = w;
        CombatantState server = client;
        uint8_t cq = 0, sq = 0;
        const ReraTuning t = arena();
        for (int i = 0; i < 900; ++i) {
            CombatInput in;
            const uint32_t r = rng();
            if (r % 7 == 0) in.attack_request = static_cast<uint8_t>(1 + (r >> 8) % 5);
            if (r % 23 == 0) in.parry_request = 1;
            if (r % 29 == 0) in.feint_request = 1;
            if (r % 41 == 0) in.kick_request = 1;
            if (r % 53 == 0) in.action_code = 4;
            in.buttons = static_cast<uint16_t>(((r >> 12) % 5 == 0 ? kBtnGuard : 0) | ((r >> 16) % 9 == 0 ? kBtnCrouch : 0));
            predict_combat_phase_step(client, cq, in, kDt, t, nullptr, 0);

            // Server side: its martial stage with the same requests.
            const uint8_t driver = martial::resolve_martial_driver(server, 0, false);
            const float wf = std::clamp(1.18f - 0.013f * compute_carried_weight_kg(server, nullptr), 0.65f, 1.18f);
            if (driver == martial::kDriverTourneyClassic) {
                server.ranged_state_flags &= 0x80;
                server.sling_state = 0;
                server.martial_flags = 0;
                uint8_t pending = in.attack_request;
                martial::step_tourney_classic_phase(server, pending, sq, in.parry_request, (in.buttons & kBtnGuard) != 0,
                                                    in.feint_request, in.kick_request, in.action_code, false, false,
                                                    kDt, t.cftp_enabled);
                if (server.phase == CombatPhase::Ready) server.stamina = std::min(server.stamina + 16.0f * wf * kDt, 100.0f);
            } else {
                martial::PhaseRequests req;
                req.attack = in.attack_request;
                req.queued_attack = sq;
                req.parry = in.parry_request;
                req.feint = in.feint_request;
                req.kick = in.kick_request;
                req.action = in.action_code;
                req.buttons = in.buttons;
                martial::PhaseContext ctx = martial::phase_context_from_tuning(t);
                ctx.carried_kg = compute_carried_weight_kg(server, nullptr);
                martial::step_directional_phase(server, driver, req, ctx, kDt);
                sq = req.queued_attack;
            }
            ASSERT_EQ(client.phase, server.phase) << int(w) << " tick " << i;
            ASSERT_EQ(client.attack_kind, server.attack_kind);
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
