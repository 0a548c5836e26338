#include "client/session/local_effects.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "client/session/input_ticks.h"
#include "client/session/reconcile.h"
#include "session_fixture.h"
#include "shared/character/weapons.h"
#include "shared/protocol/ship_fields.h"

namespace tw {
namespace {

using test::own_at;
using test::snapshot_with;

ClientPredictedProjectile shot(uint64_t id, float coupling) {
    ClientPredictedProjectile p;
    p.id = id;
    p.vel = Vec3{0.0f, 0.0f, -30.0f};
    p.wind_coupling = coupling;
    return p;
}

TEST(PredictedProjectiles, FlyFallDriftAndExpireAfterTheirLifetime) {
    std::vector<ClientPredictedProjectile> list{shot(1, 0.055f), shot(2, 0.0f)};
    const Vec3 wind{10.0f, 0.0f, 0.0f};
    step_predicted_projectiles(list, true, wind);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FLOAT_EQ(list[0].vel.y, -kShotGravityStep);
    EXPECT_FLOAT_EQ(list[0].vel.x, 0.055f * 10.0f / 60.0f);  // pulled toward the wind
    EXPECT_FLOAT_EQ(list[0].vel.z, -30.0f + 0.055f * 30.0f / 60.0f);
    EXPECT_EQ(list[1].vel.x, 0.0f);                          // no coupling, no drift
    EXPECT_FLOAT_EQ(list[0].pos.z, list[0].vel.z / 60.0f);
    EXPECT_FLOAT_EQ(list[0].age_s, 1.0f / 60.0f);
    // Without wind in the arena the coupled shot keeps its line.
    std::vector<ClientPredictedProjectile> calm{shot(3, 0.055f)};
    step_predicted_projectiles(calm, false, wind);
    EXPECT_EQ(calm[0].vel.x, 0.0f);
    // 0.65 s is 39 ticks: gone by then, whether or not the server's arrived.
    int ticks = 1;
    while (!list.empty() && ticks < 100) {
        step_predicted_projectiles(list, true, wind);
        ++ticks;
    }
    EXPECT_GE(ticks, 38);
    EXPECT_LE(ticks, 40);
}

TEST(PredictedProjectiles, ListsAreCappedOldestFirst) {
    std::vector<ClientPredictedProjectile> list;
    for (uint64_t i = 1; i <= 18; ++i) add_predicted_projectile(list, shot(i, 0.0f));
    ASSERT_EQ(list.size(), kMaxPredictedProjectiles);
    EXPECT_EQ(list.front().id, 3u);
    EXPECT_EQ(list.back().id, 18u);
    std::vector<uint64_t> ids;
    for (uint64_t i = 1; i <= 70; ++i) remember_own_projectile(ids, i);
    remember_own_projectile(ids, 70);  // already known: no second entry
    ASSERT_EQ(ids.size(), kMaxKnownOwnProjectiles);
    EXPECT_EQ(ids.front(), 7u);
    EXPECT_EQ(ids.back(), 70u);
}

TEST(PredictedProjectiles, AServerArrowTakesOverItsPredictionOnce) {
    auto shot = [](uint64_t id, uint8_t kind, Vec3 pos, Vec3 vel, float age) {
        ClientPredictedProjectile p;
        p.id = kPredictedProjectileIdBase | id;
        p.element = kind;
        p.pos = pos;
        p.vel = vel;
        p.age_s = age;
        return p;
    };
    ProjectileNet srv;
    srv.id = 900;
    srv.owner_id = 7;
    srv.kind = 12;
    srv.pos = {0.0f, 1.0f, -20.0f};
    srv.vel = {0.0f, 0.0f, -30.0f};
    struct Case { const char* name; ClientPredictedProjectile p; uint64_t local; uint8_t server_kind; bool match; };
    const Case cases[] = {
        {"within 6 m", shot(1, 12, {0.0f, 1.0f, -14.1f}, {30.0f, 0.0f, 0.0f}, 2.0f), 7, 12, true},
        {"far, young and aligned", shot(1, 12, {0.0f, 1.0f, -2.0f}, {0.0f, 3.0f, -30.0f}, 0.55f), 7, 12, true},
        {"far, aligned but old", shot(1, 12, {0.0f, 1.0f, -2.0f}, {0.0f, 0.0f, -30.0f}, 0.56f), 7, 12, false},
        {"far, young, turned away", shot(1, 12, {0.0f, 1.0f, -2.0f}, {30.0f, 0.0f, -20.0f}, 0.1f), 7, 12, false},
        {"another kind", shot(1, 13, {0.0f, 1.0f, -20.0f}, {0.0f, 0.0f, -30.0f}, 0.1f), 7, 12, false},
        {"another owner", shot(1, 12, {0.0f, 1.0f, -20.0f}, {0.0f, 0.0f, -30.0f}, 0.1f), 8, 12, false},
        {"not an arrow", shot(1, 0, {0.0f, 1.0f, -20.0f}, {0.0f, 0.0f, -30.0f}, 0.1f), 7, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ClientPredictedProjectile> list{shot(0, 13, {}, {}, 0.0f), c.p, c.p};
        std::vector<uint64_t> known;
        ProjectileNet s = srv;
        s.kind = c.server_kind;
        EXPECT_EQ(reconcile_predicted_projectile(list, known, s, c.local), c.match);
        EXPECT_EQ(list.size(), c.match ? 2u : 3u) << "only the first match goes";
        if (!c.match) continue;
        EXPECT_EQ(list[0].element, 13) << "order kept";
        EXPECT_EQ(known, std::vector<uint64_t>{900});
        EXPECT_FALSE(reconcile_predicted_projectile(list, known, s, c.local)) << "a known id is not matched again";
        EXPECT_EQ(list.size(), 2u);
    }
    // The 65th remembered id pushes out the oldest.
    std::vector<ClientPredictedProjectile> list{shot(1, 12, srv.pos, srv.vel, 0.0f)};
    std::vector<uint64_t> known;
    for (uint64_t i = 0; i < kMaxKnownOwnProjectiles; ++i) known.push_back(i + 1);
    ASSERT_TRUE(reconcile_predicted_projectile(list, known, srv, 7));
    EXPECT_EQ(known.size(), kMaxKnownOwnProjectiles);
    EXPECT_EQ(known.front(), 2u);
    EXPECT_EQ(known.back(), 900u);
}

TEST(PredictedProjectiles, TheDrawnRecordMovesOnByTheLeftoverTime) {
    ClientPredictedProjectile p;
    p.id = kPredictedProjectileIdBase | 5;
    p.owner = 7;
    p.element = 14;
    p.kind = kProjectileKindFireArrow;
    p.pos = {1.0f, 2.0f, 3.0f};
    p.vel = {0.0f, 0.0f, -60.0f};
    for (float left : {0.0f, 0.01f, 0.5f, -1.0f}) {
        const ProjectileNet r = predicted_projectile_record(p, left);
        EXPECT_EQ(r.id, p.id);
        EXPECT_EQ(r.owner_id, 7u);
        EXPECT_EQ(r.kind, 14);
        EXPECT_EQ(r.element, kProjectileKindFireArrow);
        EXPECT_FLOAT_EQ(r.pos.z, 3.0f - 60.0f * std::clamp(left, 0.0f, 1.0f / 60.0f)) << left;
    }
}

TEST(PredictedProjectiles, LaunchLineFromTheSightFrameOrTheHands) {
    ShotDischarge d;
    d.fired = true;
    Vec3 start{}, dir{};
    shot_launch_line(d, Vec3{1.0f, 0.0f, 2.0f}, 0.0f, 0.0f, 1.0f, false, start, dir);
    EXPECT_NEAR(length(dir), 1.0f, 1e-5f);
    EXPECT_LT(dir.z, -0.9f);  // yaw 0 looks along -z
    EXPECT_GT(start.y, 1.0f);  // from the bow at chest height, not the feet
    d.explicit_launch = true;
    d.launch_dir = Vec3{0.0f, 0.0f, 4.0f};
    d.launch_point = Vec3{5.0f, 1.5f, 5.0f};
    shot_launch_line(d, Vec3{}, 0.0f, 0.0f, 1.0f, false, start, dir);
    EXPECT_EQ(dir, (Vec3{0.0f, 0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(start.z, 5.0f + kHandShotStartM);
    // Which discharge counts: the bow's, else the sling's, else none.
    martial::RangedStepResult r;
    EXPECT_FALSE(shot_from_ranged_step(r).fired);
    r.sling_ran = 1;
    r.sling.fired = 1;
    EXPECT_EQ(shot_from_ranged_step(r).element, 15);
    r.bow_ran = 1;
    r.bow.fired = 1;
    r.bow.arrow_flags = kShotFlagLit;
    EXPECT_EQ(shot_from_ranged_step(r).element, 12);
    EXPECT_EQ(shot_from_ranged_step(r).flags, kShotFlagLit);
}

int count_kind(const SoundCueQueue& q, SoundCueKind k) {
    int n = 0;
    for (size_t i = 0; i < q.count; ++i) n += q.cues[i].kind == k;
    return n;
}

TEST(LocalSounds, WhirlCreakAndHissOnTheirTimers) {
    struct Case {
        const char* name;
        bool predicting, spinning;
        GrappleLineFigures line;
        int whirls, creaks, hisses;  // over one second of ticks
    };
    for (const Case& c : std::initializer_list<Case>{
             {"sling spinning", true, true, {}, 3, 0, 0},                       // every 2.5/7 s
             {"spinning, no prediction", false, true, {}, 0, 0, 0},
             {"slow line", true, false, {true, 3, 1.7f, 0.0f}, 0, 0, 0},        // below 1.8 m/s
             {"fast line", true, false, {true, 3, 18.5f, 0.0f}, 0, 6, 0},       // every 0.15 s (10 ticks)
             {"line at 1.8 m/s", true, false, {true, 3, 1.8f, 0.0f}, 0, 3, 0},  // every 0.44 s
             {"rubbing line", false, false, {true, 3, 0.0f, 0.5f}, 0, 0, 9},    // every 0.11 s (7 ticks)
             {"barely rubbing", true, false, {true, 3, 0.0f, 0.05f}, 0, 0, 0},
         }) {
        LocalCueTimers t;
        SoundCueQueue q;
        for (int i = 0; i < 60; ++i) step_local_sounds(t, q, c.predicting, c.spinning, c.line);
        EXPECT_EQ(count_kind(q, SoundCueKind::SlingWhirl), c.whirls) << c.name;
        EXPECT_EQ(count_kind(q, SoundCueKind::GrappleCreak), c.creaks) << c.name;
        EXPECT_EQ(count_kind(q, SoundCueKind::RopeFrictionHiss), c.hisses) << c.name;
    }
    // The fullest creak is louder and higher than the faintest.
    LocalCueTimers t;
    SoundCueQueue q;
    step_local_sounds(t, q, true, false, GrappleLineFigures{true, 3, 18.5f, 0.0f});
    ASSERT_EQ(q.count, 1u);
    EXPECT_FLOAT_EQ(q.cues[0].volume, 0.64f);
    EXPECT_FLOAT_EQ(q.cues[0].pitch, 1.44f);
    // A full queue drops and counts; draining empties it.
    SoundCueQueue full;
    for (size_t i = 0; i < kSoundCueQueue + 3; ++i) full.push(SoundCue{});
    EXPECT_EQ(full.dropped, 3u);
    SoundCue out[4];
    EXPECT_EQ(drain_sound_cues(full, out, 4), 4u);
    EXPECT_EQ(full.count, 0u);
}

TEST(Haptics, PulsesAreSpacedCappedAndOffWhenDisabled) {
    HapticTelemetryRecorder h;
    EXPECT_TRUE(h.trigger(kHapticRiposte, 1.0, false));
    EXPECT_FALSE(h.trigger(kHapticRiposte, 1.03, false));  // under the profile's 0.04 s
    EXPECT_TRUE(h.trigger(kHapticRiposte, 1.05, false));
    for (int i = 0; i < 40; ++i) h.trigger(kHapticRiposte, 2.0 + i, false);
    EXPECT_EQ(h.count, kHapticRing);
    EXPECT_EQ(h.total, 42u);
    EXPECT_EQ(h.fire_counts[kHapticRiposte], 42u);
    const HapticEntry& last = h.ring[(h.write_index + kHapticRing - 1) % kHapticRing];
    EXPECT_EQ(last.time_s, 41.0);
    EXPECT_EQ(last.profile, kHapticRiposte);
    EXPECT_FLOAT_EQ(last.intensity, 0.78f);
    EXPECT_FLOAT_EQ(last.sharpness, 0.95f);
    EXPECT_EQ(last.duration, 22u);
    HapticTelemetryRecorder off;
    off.enabled = false;
    EXPECT_FALSE(off.trigger(kHapticRiposte, 1.0, true));
    EXPECT_EQ(off.count, 0u);
}

// A new recorder starts with every last fire time at zero seconds of the
// client clock: a pulse inside the profile's interval from that start is
// refused like any other too-early pulse.
TEST(Haptics, ANewRecorderCountsIntervalsFromClockZero) {
    HapticTelemetryRecorder h;
    EXPECT_FALSE(h.trigger(kHapticParry, 0.03, false));  // under the parry's 0.045 s
    EXPECT_EQ(h.total, 0u);
    EXPECT_EQ(h.fire_counts[kHapticParry], 0u);
    EXPECT_TRUE(h.trigger(kHapticParry, 0.05, false));
    EXPECT_EQ(h.total, 1u);
}

TEST(AgentReproRingBuffer, KeepsTheNewest900Ticks) {
    qa::AgentReproRingBuffer r;
    ClientInputMsg m;
    for (uint32_t i = 1; i <= 901; ++i) {
        m.seq = i;
        m.parry = i == 901 ? 1 : 0;
        m.*kInputHearth = i == 901 ? 1 : 0;
        r.record(m, 1000 + i);
    }
    EXPECT_EQ(r.filled, kQaInputRingSize);
    EXPECT_EQ(r.oldest(0).seq, 2u);  // the 901st overwrote the first
    EXPECT_EQ(r.oldest(899).seq, 901u);
    EXPECT_EQ(r.oldest(899).tick, 1901u);
    EXPECT_EQ(r.oldest(899).edges, kQaFlagParry | kQaFlagHearth);
    qa::AgentReproRingBuffer few;
    few.record(m, 0);
    EXPECT_EQ(few.filled, 1u);
    EXPECT_EQ(few.oldest(0).seq, 901u);
}

// A welcomed session without a network whose prediction stands at the origin.
struct PredictingSession {
    ClientSession s;
    explicit PredictingSession(uint8_t loadout) {
        test::welcome_offline(s);
        CombatantState own = own_at(Vec3{0.0f, 0.0f, 0.0f});
        own.loadout = loadout;
        WorldSnapshotMsg snap = snapshot_with(own, 100, 0);
        reconcile_prediction(s, snap);
        s.current.snapshot = snap;
        s.current.held = true;
    }
};

TEST(InputTickEffects, AHotbarWeaponIsTakenUpBeforeTheServerConfirms) {
    PredictingSession p(1);
    p.s.current.snapshot.hotbar[2] = InventoryItem{kItemCategoryWeapon, kWeaponHeavyYewWarbow + 24, 0, 1, 0, 0};
    p.s.current.snapshot.hotbar[3] = InventoryItem{4, 0, 0, 1, 0, 0};  // a consumable: no weapon change
    cf::weapons_sheathed(p.s.pred.state) = 1;
    HeldControls held;
    held.hotbar_slot = 3;
    run_one_input_tick(p.s, held);
    EXPECT_EQ(p.s.pred.state.custom_class, 0);
    EXPECT_EQ(held.hotbar_slot, kNoHotbarSlot);  // a one-shot
    held.hotbar_slot = 2;
    run_one_input_tick(p.s, held);
    EXPECT_EQ(p.s.history[2].input.hotbar_slot, 2);
    EXPECT_EQ(p.s.pred.state.custom_class, 1);
    EXPECT_EQ(p.s.pred.state.main_weapon, kWeaponHeavyYewWarbow);  // kind mod 24
    EXPECT_EQ(cf::weapons_sheathed(p.s.pred.state), 0);
    EXPECT_EQ(p.s.pred.state.hotbar_slot, 2);
}

TEST(InputTickEffects, AnAttackWhileSheathedShowsTheHint) {
    PredictingSession p(1);
    cf::weapons_sheathed(p.s.pred.state) = 1;
    HeldControls held;
    run_one_input_tick(p.s, held);
    EXPECT_EQ(p.s.cue_timers.sheathed_hint_s, 0.0f);
    held.attack_request = 1;
    run_one_input_tick(p.s, held);
    EXPECT_EQ(p.s.cue_timers.sheathed_hint_s, kSheathedHintS);
    held.attack_request = 1;
    held.sheathe_toggle = 1;  // drawing steel with the attack: no hint needed
    p.s.cue_timers.sheathed_hint_s = 0.0f;
    run_one_input_tick(p.s, held);
    EXPECT_EQ(p.s.cue_timers.sheathed_hint_s, 0.0f);
}

// A snapshot that carries the warrior from its windup into the release
// between two ticks (the server ran the swing on while a slow frame held its
// inputs back) still sounds the whoosh, once, on the next tick.
TEST(InputTickEffects, AReleaseTheSnapshotBroughtSoundsOnTheNextTick) {
    PredictingSession p(1);
    HeldControls held;
    held.attack_request = 1;
    auto whooshes_now = [&p] {
        SoundCue cues[kSoundCueQueue];
        const size_t n = drain_sound_cues(p.s.sound_cues, cues, kSoundCueQueue);
        int w = 0;
        for (size_t k = 0; k < n; ++k) w += cues[k].kind == SoundCueKind::ReleaseWhoosh;
        return w;
    };
    run_one_input_tick(p.s, held);
    ASSERT_EQ(p.s.pred.state.phase, CombatPhase::Windup);
    EXPECT_EQ(whooshes_now(), 0);
    held.attack_request = 0;
    p.s.pred.state.phase = CombatPhase::Release;  // as the reconciliation adopts it
    p.s.pred.state.phase_timer = 0.0f;
    run_one_input_tick(p.s, held);
    EXPECT_EQ(whooshes_now(), 1);
    for (int i = 0; i < 60; ++i) run_one_input_tick(p.s, held);
    EXPECT_EQ(whooshes_now(), 0);
}

// The own riposte becoming armed (a blade clash ending) fires haptic profile
// 6 through the recorder: counted, in the ring and played on the platform
// (its duration 22, intensity 0.78, sharpness 0.95), and on a pad's rumble.
TEST(InputTickEffects, TheRiposteBecomingArmedPulsesItsProfile) {
    PredictingSession p(1);
    struct Played {
        int calls = 0;
        HapticProfile profile = 0;
        uint32_t duration = 0;
        float intensity = 0.0f, sharpness = 0.0f;
    };
    static Played played;
    played = {};
    p.s.haptics.platform_pulse = [](HapticProfile pr, uint32_t d, float i, float sh) {
        played = {played.calls + 1, pr, d, i, sh};
    };
    int rumbles = 0;
    p.s.hooks.trigger_haptic = [&rumbles](int, int, float, float) { ++rumbles; };
    p.s.clock = 3.0;
    cf::enter_phase(p.s.pred.state, combat_phase::kBladeClash, 0.001f);
    HeldControls held;
    run_one_input_tick(p.s, held);
    ASSERT_NE(cf::status_flags(p.s.pred.state) & cf::kStatusClashCombo, 0) << "the clash armed the riposte";
    EXPECT_EQ(p.s.haptics.fire_counts[kHapticRiposte], 1u);
    EXPECT_EQ(p.s.haptics.total, 1u);
    EXPECT_EQ(played.calls, 1);
    EXPECT_EQ(played.profile, kHapticRiposte);
    EXPECT_EQ(played.duration, 22u);
    EXPECT_FLOAT_EQ(played.intensity, 0.78f);
    EXPECT_FLOAT_EQ(played.sharpness, 0.95f);
    EXPECT_EQ(rumbles, 1);
    run_one_input_tick(p.s, held);  // still armed: no new pulse
    EXPECT_EQ(p.s.haptics.total, 1u);
}

TEST(InputTickEffects, ASlashSoundsItsReleaseOnce) {
    PredictingSession p(1);
    HeldControls held;
    held.attack_request = 1;
    int whooshes = 0;
    bool released = false;
    for (int i = 0; i < 90; ++i) {
        run_one_input_tick(p.s, held);
        released = released || p.s.pred.state.phase == CombatPhase::Release;
        SoundCue cues[kSoundCueQueue];
        const size_t n = drain_sound_cues(p.s.sound_cues, cues, kSoundCueQueue);
        for (size_t k = 0; k < n; ++k) whooshes += cues[k].kind == SoundCueKind::ReleaseWhoosh;
    }
    ASSERT_TRUE(released);
    EXPECT_EQ(whooshes, 1);
    EXPECT_EQ(p.s.repro_ring.filled, 90u);
    EXPECT_EQ(p.s.repro_ring.oldest(0).attack, 1);
    EXPECT_EQ(p.s.repro_ring.oldest(0).tick, 100u);
}

TEST(InputTickEffects, TheOwnGrappleLineHissesAndPulsesAHeadset) {
    PredictingSession p(1);
    martial::VerletGrappleNet other, own;
    other.owner_id = 99;
    other.grapple_values[kGrappleLineBrakeValue] = 0.9f;
    own.owner_id = test::kOwnEntity;
    own.phase = 4;
    own.grapple_values[kGrappleLineBrakeValue] = 0.5f;
    p.s.current.snapshot.grapples = {other, own};
    int pulses = 0;
    float strength = 0.0f;
    p.s.hooks.trigger_headset_haptic = [&](int hand, int event, float f) {
        EXPECT_EQ(hand, kHeadsetBothHands);
        EXPECT_EQ(event, kHapticGrappleFriction);
        strength = f;
        ++pulses;
    };
    HeldControls held;
    for (int i = 0; i < 8; ++i) run_one_input_tick(p.s, held);
    EXPECT_EQ(pulses, 2);  // ticks 1 and 8: every 0.11 s
    EXPECT_EQ(strength, 0.5f);
    EXPECT_EQ(count_kind(p.s.sound_cues, SoundCueKind::RopeFrictionHiss), 2);
}

// Draws the shortbow for a second and lets go; the ticks until the shot left.
int loose_one_arrow(PredictingSession& p) {
    p.s.pred.state.custom_class = 1;
    p.s.pred.state.main_weapon = kWeaponSkirmishShortbow;
    p.s.pred.state.ranged_quiver_count = 8;
    HeldControls held;
    held.attack_held = true;
    held.attack_request = 1;
    int tick = 0;
    for (; tick < 120 && p.s.predicted_projectiles.empty(); ++tick) {
        if (tick == 60) held.attack_held = false;
        run_one_input_tick(p.s, held);
    }
    return tick;
}

TEST(InputTickEffects, ABowShotFliesAtOnceAndIsGoneAfterItsLifetime) {
    PredictingSession p(1);
    const int ticks = loose_one_arrow(p);
    ASSERT_EQ(p.s.predicted_projectiles.size(), 1u) << "no shot after " << ticks << " ticks";
    const ClientPredictedProjectile& a = p.s.predicted_projectiles[0];
    EXPECT_EQ(a.id, kPredictedProjectileIdBase | (p.s.next_input_seq - 1));
    EXPECT_EQ(a.owner, test::kOwnEntity);
    EXPECT_GT(length(a.vel), 20.0f);
    EXPECT_GT(a.pos.y, 0.5f);
    HeldControls idle;
    for (int i = 0; i < 40; ++i) run_one_input_tick(p.s, idle);
    EXPECT_TRUE(p.s.predicted_projectiles.empty());
}

TEST(InputTickEffects, AShotFromAMovingShipStartsWithItsVelocity) {
    PredictingSession p(1);
    ShipState ship;
    ship.ship_id = 5;
    ship.pos = Vec3{100.0f, 0.0f, 50.0f};
    ship.vel = Vec3{6.0f, 0.0f, 0.0f};
    p.s.current.snapshot.ships.push_back(ship);
    p.s.pred.state.parent_ship_id = 5;  // standing at the deck's origin
    loose_one_arrow(p);
    ASSERT_EQ(p.s.predicted_projectiles.size(), 1u);
    const ClientPredictedProjectile& a = p.s.predicted_projectiles[0];
    EXPECT_NEAR(a.pos.x, 100.0f, 2.0f);  // at the bow, carried into the world by the ship
    EXPECT_NEAR(a.pos.z, 50.0f, 2.0f);
    // The arrow flies along -z; across it, it keeps the ship's 6 m/s (less the
    // wind's pull of one tick).
    EXPECT_NEAR(a.vel.x, 6.0f, 0.1f);
}

// A turning ship hands the shot the deck's velocity at the bow: standing 4 m
// aft of a ship that turns in place at 1 rad/s, the arrow (flying along -z)
// starts with about w x (bow z - ship z) across its flight.
TEST(InputTickEffects, AShotFromATurningShipTakesTheTurnsVelocity) {
    PredictingSession p(1);
    ShipState ship;
    ship.ship_id = 5;
    ship.pos = Vec3{100.0f, 0.0f, 50.0f};
    shipf::yaw_rate(ship) = 1.0f;
    p.s.current.snapshot.ships.push_back(ship);
    p.s.pred.state.parent_ship_id = 5;
    p.s.pred.state.pos = Vec3{0.0f, 0.0f, 4.0f};
    loose_one_arrow(p);
    ASSERT_EQ(p.s.predicted_projectiles.size(), 1u);
    const ClientPredictedProjectile& a = p.s.predicted_projectiles[0];
    const float bow_z = a.pos.z - a.vel.z * a.age_s;
    EXPECT_NEAR(a.vel.x, bow_z - ship.pos.z, 0.15f);
    EXPECT_GT(a.vel.x, 2.5f);
}

}  // namespace
}  // namespace tw
