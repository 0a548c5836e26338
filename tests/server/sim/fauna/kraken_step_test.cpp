// The roaming kraken's tick: mood, hunt, movement, arms and the region's
// application of its report.
#include <gtest/gtest.h>

#include <vector>

#include "server/sim/fauna/kraken_region.h"
#include "server/sim/fauna/roaming_kraken.h"
#include "server/sim/naval/naval_test_support.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/arena_stations.h"

namespace tw {
namespace {

using naval_test::kOpenSea;
// Runs the roaming kraken in ticks of 1/60 s and checks what it decides, what its arms do and what
// it reports. The standalone tests place ships and warriors around it in a KrakenWorld, set arms,
// joints or cooldowns by hand, call step(), then read the kraken's fields and the returned
// KrakenStepEvents. Ships and crew go in by pointer, so a tick's effects show in the references a
// test kept. The mood and snapshot tests call their one function without ticking. The
// KrakenInTheRegion tests put the kraken inside an ArenaSim, where its report turns into health,
// velocity and helm changes.
constexpr float kKrakenTestDt = 1.0f / 60.0f;

// A small sea with one kraken and the ships and warriors handed to it. The pointer lists point
// into the two stores, so a store must not reallocate: reserve(8) leaves room for eight of each,
// and growing past the reserved room would leave earlier pointers and returned references
// dangling. For the same reason a KrakenWorld must not be copied, as the copy's pointers would
// still refer to the first world's stores.
struct KrakenWorld {
    RoamingKrakenSim k;
    std::vector<ShipState> ship_store;
    std::vector<CombatantState> crew_store;
    std::vector<FlotsamCrateNet> flotsam;
    std::vector<ShipState*> ships;
    std::vector<CombatantState*> crew;

    explicit KrakenWorld(const Vec3& home = kOpenSea) {
        k.reset_for_ocean(home);
        // With no cooldown an arm may attack on the very first tick, which lets the tests count
        // attacks tick by tick. A test that wants an arm quiet gives it 100 s instead.
        for (KrakenTentacle& t : k.tentacles) t.cooldown = 0.0f;
        ship_store.reserve(8);
        crew_store.reserve(8);
    }
    ShipState& add_ship(uint64_t id, const Vec3& p) {
        ShipState s;
        s.ship_id = id;
        // Ship 1 belongs to owner 101, so a mix-up of ship id and owner id cannot pass unnoticed.
        s.owner_id = 100 + id;
        s.pos = p;
        s.hull_class = 0;
        ship_store.push_back(s);
        ships.push_back(&ship_store.back());
        return ship_store.back();
    }
    CombatantState& add_warrior(uint64_t entity, uint64_t player, uint64_t ship, const Vec3& local) {
        CombatantState c;
        c.entity_id = entity;
        c.player_id = player;
        c.parent_ship_id = ship;
        // Aboard a ship the position is local to that ship: Vec3{0, 0.2, 2} is 2 m along the
        // ship's own z axis, not a point in the open sea.
        c.pos = local;
        crew_store.push_back(c);
        crew.push_back(&crew_store.back());
        return crew_store.back();
    }
    // Runs one tick. The second argument stays at 0.0f from call to call, so the timers and
    // cooldowns the tests watch move by kKrakenTestDt alone.
    KrakenStepEvents step() { return k.step(kKrakenTestDt, 0.0f, ships, flotsam, crew, kKrakenOceanSeed); }
};

// Checks the order in which the mood rules are tried: zone, then retreat (flagged, or four wounded
// arms), then no target, then vengeance, then distance. The rows sit on both sides of each limit,
// so changing a < to a <= breaks one of them. For a target without the leading grudge, 34.5 m is
// still closing, 34.6 m is stalking, 240 m is still stalking and 240.5 m is roaming.
TEST(KrakenMood, TheFirstRuleThatAppliesWins) {
    FaunaMemoryBank16 bank;
    const uint64_t hated = kraken_ship_key(7);
    // With these inputs the grudge comes out as 0.56 times the fourth argument: 1.0 gives 0.56,
    // 0.5 gives 0.28 and, further down, 0.75 gives 0.42.
    bank.record_interaction(hated, 5, Vec3{}, 1.0f, 10.0f);   // grudge 0.56
    const uint64_t mild = kraken_ship_key(8);
    bank.record_interaction(mild, 5, Vec3{}, 0.5f, 10.0f);    // grudge 0.28
    struct Case {
        const char* name;
        KrakenMoodContext c;
        uint8_t mood;
        float speed;
        float depth;
    };
    // The argument order follows the order of the rules, so a row reads from left to right as
    // zone, wounds, retreat, target, target's key and distance.
    const auto ctx = [](uint8_t zone, int wounded, uint8_t retreat, uint8_t target, uint64_t key, float dist) {
        KrakenMoodContext c;
        c.inside_zone = zone;
        c.wounded_tentacles = wounded;
        c.retreating = retreat;
        c.has_ship_target = target;
        c.target_key = key;
        c.target_distance = dist;
        return c;
    };
    const Case cases[] = {
        {"zone beats retreat", ctx(1, 8, 1, 1, hated, 10.0f), kKrakenMoodRepelled, 13.5f, -3.5f},
        {"retreating", ctx(0, 0, 1, 1, hated, 10.0f), kKrakenMoodRetreat, 12.0f, -14.0f},
        {"four wounded", ctx(0, 4, 0, 1, mild, 10.0f), kKrakenMoodRetreat, 12.0f, -14.0f},
        {"three wounded hunt on", ctx(0, 3, 0, 1, mild, 10.0f), kKrakenMoodClosing, 14.5f, 0.0f},
        {"no target", ctx(0, 0, 0, 0, hated, 10.0f), kKrakenMoodRoaming, 9.2f, 0.0f},
        {"vengeful far", ctx(0, 0, 0, 1, hated, 48.5f), kKrakenMoodVengeful, 16.2f, -1.8f},
        {"vengeful at 48", ctx(0, 0, 0, 1, hated, 48.0f), kKrakenMoodVengeful, 16.2f, 0.0f},
        {"closing at 34.5", ctx(0, 0, 0, 1, mild, 34.5f), kKrakenMoodClosing, 14.5f, 0.0f},
        {"stalking past 34.5", ctx(0, 0, 0, 1, mild, 34.6f), kKrakenMoodStalking, 12.2f, -2.8f},
        {"stalking at 240", ctx(0, 0, 0, 1, 0, 240.0f), kKrakenMoodStalking, 12.2f, -2.8f},
        {"roaming past 240", ctx(0, 0, 0, 1, 0, 240.5f), kKrakenMoodRoaming, 9.2f, 0.0f},
    };
    for (const Case& c : cases) {
        const KrakenMoodDecision d = evaluate_kraken_mood(bank, c.c);
        EXPECT_EQ(d.mood, c.mood) << c.name;
        EXPECT_FLOAT_EQ(d.speed, c.speed) << c.name;
        EXPECT_FLOAT_EQ(d.depth, c.depth) << c.name;
        // The strongest grudge is reported whatever the mood, even when the target is another ship
        // or there is none.
        EXPECT_EQ(d.grudge_key, hated) << c.name;
    }
    // The strongest grudge of at least 0.4 is vengeance even below 0.45.
    FaunaMemoryBank16 weak;
    weak.record_interaction(mild, 5, Vec3{}, 0.75f, 10.0f);   // grudge 0.42
    // At 100 m distance alone would give stalking. The grudge of 0.42 against this very target
    // turns it into vengeance.
    EXPECT_EQ(evaluate_kraken_mood(weak, ctx(0, 0, 0, 1, mild, 100.0f)).mood, kKrakenMoodVengeful);
    // The same bank holds nothing against the other key, so a target with that key is merely
    // stalked. The grudge has to be against the target itself.
    EXPECT_EQ(evaluate_kraken_mood(weak, ctx(0, 0, 0, 1, hated, 100.0f)).mood, kKrakenMoodStalking);
}

TEST(KrakenHunt, ShipsScoreBySpeedCargoAndGrudgeFirstOnTies) {
    // Two equal ships either side: the first in the list draws the kraken.
    KrakenWorld w;
    w.add_ship(1, kOpenSea + Vec3{100.0f, 0.0f, 0.0f});
    w.add_ship(2, kOpenSea - Vec3{100.0f, 0.0f, 0.0f});
    // Half a second of ticks is enough for the velocity to show which ship was chosen, while both
    // ships remain far outside the arms' reach.
    for (int i = 0; i < 30; ++i) w.step();
    EXPECT_GT(w.k.vel.x, 0.5f);
    // At about 100 m and with no grudge the distance rule applies: farther than 34.5 m, not past
    // 240 m.
    EXPECT_EQ(w.k.mood, kKrakenMoodStalking);

    // Cargo on the second outweighs the tie.
    KrakenWorld c;
    c.add_ship(1, kOpenSea + Vec3{100.0f, 0.0f, 0.0f});
    // The ships are otherwise equal, and without the crate the first in the list would win. A
    // single crate must therefore be enough to turn the kraken toward -x.
    c.add_ship(2, kOpenSea - Vec3{100.0f, 0.0f, 0.0f}).cargo_crates = 1;
    for (int i = 0; i < 30; ++i) c.step();
    EXPECT_LT(c.k.vel.x, -0.5f);

    // A ship the kraken bears a grudge against draws it from farther off, in vengeance.
    KrakenWorld g;
    // The rival has everything else in its favour: it is first in the list, lies at 60 m against
    // 200 m, and carries four crates.
    g.add_ship(1, kOpenSea + Vec3{60.0f, 0.0f, 0.0f}).cargo_crates = 4;
    g.add_ship(2, kOpenSea - Vec3{200.0f, 0.0f, 0.0f});
    // Player id 0 stands for nobody, so this grudge is held against ship 2 only.
    g.k.record_grudge(2, 0, 5, 1.0f);
    for (int i = 0; i < 30; ++i) g.step();
    EXPECT_LT(g.k.vel.x, -0.5f);
    EXPECT_EQ(g.k.mood, kKrakenMoodVengeful);
    // A cooldown still at zero shows that arm 0 has not attacked and been put to rest, as neither
    // ship is near enough.
    EXPECT_FLOAT_EQ(g.k.tentacles[0].cooldown, 0.0f);
}

TEST(KrakenHunt, NoisesFadeOverTwentyFourSecondsAndThePatrolLoopTakesOver) {
    KrakenWorld w;
    // With no ship in the world the noise is the only thing to hunt, so a velocity toward +z can
    // only come from it.
    w.k.record_naval_noise(kOpenSea + Vec3{0.0f, 0.0f, 300.0f}, 4.0f);
    w.step();
    EXPECT_GT(w.k.vel.z, 0.0f);
    EXPECT_EQ(w.k.noises.size(), 1u);
    // One more tick adds about 0.0167 s, taking the age from 23.99 to about 24.007 s and so just
    // over the limit.
    w.k.noises[0].age = 23.99f;
    w.step();   // now just past 24 s: dropped
    EXPECT_TRUE(w.k.noises.empty());
    // Nothing to hunt: the wander phase walks the patrol loop.
    const float phase = w.k.wander_phase;
    w.step();
    // The phase was read after the noise had gone, so exactly one tick of patrol is measured:
    // 0.018 / 60 = 0.0003.
    EXPECT_NEAR(w.k.wander_phase, phase + 0.018f * kKrakenTestDt, 1e-6f);
    EXPECT_EQ(w.k.mood, kKrakenMoodRoaming);
}

TEST(KrakenHunt, LighthouseZonesShieldShipsAndLoosenEveryArm) {
    // The ship lies in the home island's zone: never targeted nor attacked.
    // A kraken that finds itself inside a zone lets go at once.
    KrakenWorld w(Vec3{0.0f, 0.0f, -120.0f});
    // The sea limits tests put the home island's soft edge at 156 m from the origin and its hard
    // wall at 118 m. The ship at 100 m is thus well inside, and the kraken at 120 m is inside the
    // zone but not yet through the wall.
    w.add_ship(1, Vec3{0.0f, 0.0f, -100.0f});
    w.k.tentacles[3].state = kKrakenArmClamp;
    w.k.tentacles[3].ship_id = 1;
    const KrakenStepEvents ev = w.step();
    EXPECT_EQ(ev.clamped_ship, 0u);
    EXPECT_EQ(w.k.mood, kKrakenMoodRepelled);
    EXPECT_EQ(w.k.tentacles[3].state, kKrakenArmIdle);
    EXPECT_EQ(w.k.tentacles[3].ship_id, 0u);
    // Letting go also makes the arm flinch. The check is a lower bound, so recoil may fade a
    // little within the tick.
    EXPECT_GE(w.k.tentacles[3].recoil, 0.6f);
}

// Follows the order of attacks at 20 m. On each of the first three ticks the lowest free arm takes
// the next kind: arm 0 clamps, arm 1 sweeps, arm 2 grabs. Arm 3 then finds all three kinds taken
// and stays idle, although its cooldown is zero.
TEST(KrakenAttack, ClampThenSweepThenGrabOnePerTickAndNeverTheHelmsman) {
    KrakenWorld w;
    ShipState& s = w.add_ship(1, kOpenSea + Vec3{20.0f, 0.0f, 0.0f});
    s.helmsman_id = 500;   // the helm names the combatant's entity id
    // The ship starts with its fastest sail and some speed so that the clamp has something to take
    // away. Two ticks later the sail is down to full, the heavy load flag is set and the speed has
    // dropped.
    s.sail_state = shipf::kSailWindWarp;
    s.vel = Vec3{6.0f, 0.0f, 0.0f};
    w.add_warrior(500, 50, 1, Vec3{0.0f, 0.2f, 2.0f});   // at the helm
    w.add_warrior(501, 51, 1, Vec3{0.5f, 0.2f, 3.0f});
    KrakenStepEvents ev = w.step();
    EXPECT_EQ(ev.clamped_ship, 1u);
    EXPECT_EQ(w.k.tentacles[0].state, kKrakenArmClamp);
    EXPECT_EQ(w.k.tentacles[1].state, kKrakenArmIdle);
    EXPECT_TRUE(w.k.is_ship_clamped(1));
    ev = w.step();
    EXPECT_EQ(w.k.tentacles[1].state, kKrakenArmSweep);
    EXPECT_EQ(s.sail_state, shipf::kSailFull);
    EXPECT_NE(s.flags & shipf::kFlagHeavyLoad, 0);
    EXPECT_LT(s.vel.x, 6.0f);
    ev = w.step();
    EXPECT_EQ(w.k.tentacles[2].state, kKrakenArmHold);
    // Warrior 500 comes first in the list but holds the helm, so the grab passes over him and
    // takes 501.
    EXPECT_EQ(ev.grabbed_entity, 501u);
    EXPECT_EQ(w.k.tentacles[2].held_id, 501u);
    w.step();
    EXPECT_EQ(w.k.tentacles[3].state, kKrakenArmIdle);   // one held at a time, one sweep at a time
    // The clamp has no time limit while the ship stays near and the arm whole enough.
    for (int i = 0; i < 60 * 40; ++i) w.step();
    EXPECT_EQ(w.k.tentacles[0].state, kKrakenArmClamp);
}

// The helm is held by an entity, not a player: a helmsman whose player id
// differs from his entity id (as every player's does) is still never grabbed,
// and a deckhand whose player id happens to equal the helm's entity id is.
TEST(KrakenAttack, TheHelmsmanIsKnownByHisEntityIdNotHisPlayerId) {
    struct Case {
        const char* name;
        uint64_t helm_entity;
        uint64_t helm_player;
        uint64_t hand_entity;
        uint64_t hand_player;
        uint64_t want_grabbed;
    };
    const Case cases[] = {
        {"helmsman alone aboard", 700, 9, 0, 0, 0},
        {"helmsman first, deckhand second", 700, 9, 701, 10, 701},
        {"deckhand's player id equals the helm's entity id", 700, 9, 701, 700, 701},
    };
    for (const Case& c : cases) {
        KrakenWorld w;
        ShipState& s = w.add_ship(1, kOpenSea + Vec3{20.0f, 0.0f, 0.0f});
        s.helmsman_id = c.helm_entity;
        w.add_warrior(c.helm_entity, c.helm_player, 1, Vec3{0.0f, 0.2f, 2.0f});
        // An entity id of 0 in a row means there is no deckhand, which leaves the helmsman as the
        // only possible prey.
        if (c.hand_entity != 0) w.add_warrior(c.hand_entity, c.hand_player, 1, Vec3{0.5f, 0.2f, 3.0f});
        uint64_t grabbed = 0;
        // The clamp and the sweep use up the first two ticks and the grab comes on the third, so
        // four ticks leave one to spare.
        for (int i = 0; i < 4; ++i) {
            const KrakenStepEvents ev = w.step();
            // Keeps the id from the tick that reports the grab, since a later tick may report
            // nothing.
            if (ev.grabbed_entity != 0) grabbed = ev.grabbed_entity;
        }
        EXPECT_EQ(grabbed, c.want_grabbed) << c.name;
    }
}

// Each row starts from the same clamp, spoils one thing and runs one tick. The distance limit lies
// between 38.4 and 38.6 m, and an arm needs at least four joints to keep its grip.
TEST(KrakenAttack, ArmsLetGoOfFarSinkingOrLostShipsAndWhenTooShort) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and act only on
        // the world passed in.
        void (*spoil)(KrakenWorld&);
        bool holds;
    };
    const Case cases[] = {
        {"near and whole", [](KrakenWorld&) {}, true},
        {"38.4 m away", [](KrakenWorld& w) { w.ships[0]->pos = w.k.pos + Vec3{38.4f, 0.0f, 0.0f}; }, true},
        {"38.6 m away", [](KrakenWorld& w) { w.ships[0]->pos = w.k.pos + Vec3{38.6f, 0.0f, 0.0f}; }, false},
        {"sinking", [](KrakenWorld& w) { w.ships[0]->flags |= shipf::kFlagSinking; }, false},
        {"gone", [](KrakenWorld& w) { w.ships.clear(); }, false},
        {"four joints", [](KrakenWorld& w) { w.k.tentacles[0].joints = 4; }, true},
        {"three joints", [](KrakenWorld& w) { w.k.tentacles[0].joints = 3; }, false},
    };
    for (const Case& c : cases) {
        KrakenWorld w;
        w.k.staged = 1;   // holds still: the distances stay as set
        w.add_ship(1, kOpenSea + Vec3{20.0f, 0.0f, 0.0f});
        // The clamp is set by hand, so the tick under test has only to decide whether to keep it.
        w.k.tentacles[0].state = kKrakenArmClamp;
        w.k.tentacles[0].ship_id = 1;
        c.spoil(w);
        w.step();
        EXPECT_EQ(w.k.tentacles[0].state == kKrakenArmClamp, c.holds) << c.name;
    }
}

TEST(KrakenAttack, ASweepStrikesOneWarriorOnce) {
    KrakenWorld w;
    // The clamp would come before a sweep, so it is barred for longer than the test lasts. Arm 0
    // then has to start with the sweep.
    w.k.clamp_cooldown = 100.0f;
    for (int t = 1; t < 8; ++t) w.k.tentacles[t].cooldown = 100.0f;   // one arm only: the sweep
    w.add_ship(1, kOpenSea + Vec3{20.0f, 0.0f, 0.0f});
    // Both stand where the line passes; only the first in the list is struck.
    CombatantState& ducked = w.add_warrior(602, 62, 1, Vec3{-0.3f, 0.1f, 2.5f});
    w.add_warrior(600, 60, 1, Vec3{0.0f, 0.1f, 2.5f});
    w.add_warrior(601, 61, 1, Vec3{0.3f, 0.1f, 2.5f});
    // Crouching lets the line pass overhead. He is first in the list, so without this rule he
    // would be the one struck instead of 600.
    ducked.flags |= cf::kStatusCrouched;
    int strikes = 0;
    uint64_t struck = 0;
    Vec3 impulse{};
    // Two seconds cover the whole sweep. Counting the strikes over all of them shows that the arm
    // does not hit again on later ticks of the same pass.
    for (int i = 0; i < 120; ++i) {
        const KrakenStepEvents ev = w.step();
        if (ev.swept_entity != 0) {
            ++strikes;
            struck = ev.swept_entity;
            impulse = ev.sweep_impulse;
        }
    }
    EXPECT_EQ(strikes, 1);
    EXPECT_EQ(struck, 600u);
    EXPECT_EQ(impulse, (Vec3{0.0f, 2.8f, 5.5f}));
    EXPECT_EQ(w.k.tentacles[0].state, kKrakenArmIdle);
    // The cooldown is still above 3.6 s when the loop ends, which is why the arm could not begin a
    // second sweep within it.
    EXPECT_GT(w.k.tentacles[0].cooldown, 3.6f);
}

TEST(KrakenAttack, TheHeldWarriorDanglesOnTheKrakensSideAndIsHurledAfterFourSeconds) {
    KrakenWorld w;
    w.k.staged = 1;
    ShipState& s = w.add_ship(1, kOpenSea + Vec3{20.0f, 0.0f, 0.0f});
    CombatantState& held = w.add_warrior(700, 70, 1, Vec3{0.0f, 0.1f, 0.0f});
    // Putting the arm straight into the hold skips the clamp and the sweep, so the hold's timer
    // starts from its first tick here.
    w.k.tentacles[5].state = kKrakenArmHold;
    w.k.tentacles[5].ship_id = 1;
    w.k.tentacles[5].held_id = 700;
    w.k.tentacles[5].duration = 4.0f;
    KrakenStepEvents ev = w.step();
    // The kraken lies at the ship's -x: he hangs over that side.
    const ShipHullSpec& hull = ship_hull_spec(s.hull_class);
    EXPECT_FLOAT_EQ(held.pos.x, -(hull.half_width + 0.65f));
    EXPECT_FLOAT_EQ(held.pos.y, hull.deck_height + 2.35f);
    int ticks = 1;
    // The limit of 400 ticks, about 6.7 s, ends the loop if the throw never comes. The expected
    // count is about 240, with two ticks allowed for rounding in the summed time.
    while (ev.thrown_entity == 0 && ticks < 400) {
        ev = w.step();
        ++ticks;
    }
    EXPECT_EQ(ev.thrown_entity, 700u);
    EXPECT_NEAR(ticks * kKrakenTestDt, 4.0f, 2.0f * kKrakenTestDt);
    // The throw goes outboard on the side where he hung, toward the kraken at -x, so he clears the
    // hull and does not cross the deck.
    EXPECT_NEAR(ev.throw_vel.x, -11.5f, 1e-3f);
    EXPECT_FLOAT_EQ(ev.throw_vel.y, 6.2f);
    EXPECT_EQ(w.k.tentacles[5].state, kKrakenArmIdle);
    EXPECT_FLOAT_EQ(w.k.tentacles[5].cooldown, 6.0f);
}

TEST(KrakenRetreat, FourMaimedArmsSendItOffToRegrowOnlyFarOut) {
    // It heads for the ring 1150 m out from the origin, diving, and within
    // 760 m nothing regrows.
    KrakenWorld near(Vec3{300.0f, 0.0f, -400.0f});
    // Six joints of eight count as maimed, and four such arms are the number that starts a
    // retreat.
    for (int t = 0; t < 4; ++t) near.k.tentacles[t].joints = 6;
    near.step();
    EXPECT_EQ(near.k.retreating, 1);
    EXPECT_EQ(near.k.mood, kKrakenMoodRetreat);
    EXPECT_FLOAT_EQ(near.k.depth, -4.5f * kKrakenTestDt);
    // From (300, -400) outward means +x and -z, so these two signs show it leaving the origin
    // behind.
    EXPECT_GT(near.k.vel.x, 0.0f);
    EXPECT_LT(near.k.vel.z, 0.0f);
    // Thirteen seconds is longer than the 12 s needed for a joint. At the retreat speed of 12 m/s
    // the kraken covers at most 156 m, going from 500 m to about 656 m, and so stays within the
    // 760 m where nothing regrows.
    for (int i = 0; i < 60 * 13; ++i) near.step();
    EXPECT_EQ(near.k.tentacles[0].joints, 6);

    // Far out, one joint every 12 s; whole again, the retreat ends.
    KrakenWorld far;
    for (int t = 0; t < 4; ++t) {
        far.k.tentacles[t].joints = 6;
        // Joint 6 is the first one missing when six remain. Its spent health shows later that
        // regrowth gives it a full 68 again, not just a higher joint count.
        far.k.tentacles[t].joint_hp[6] = -5.0f;
    }
    // Twelve seconds of ticks plus two spare, so that rounding in the timer cannot hide the
    // regrown joint.
    for (int i = 0; i < 60 * 12 + 2; ++i) far.step();
    EXPECT_EQ(far.k.tentacles[0].joints, 7);
    EXPECT_FLOAT_EQ(far.k.tentacles[0].joint_hp[6], 68.0f);
    for (int i = 0; i < 60 * 12 + 2; ++i) far.step();
    EXPECT_EQ(far.k.tentacles[0].joints, 8);
    EXPECT_EQ(far.k.retreating, 0);

    KrakenWorld staged;
    staged.k.staged = 1;
    // Five badly maimed arms are more than enough for a retreat, so only the staged flag can be
    // holding it back.
    for (int t = 0; t < 5; ++t) staged.k.tentacles[t].joints = 5;
    staged.step();
    EXPECT_EQ(staged.k.retreating, 0);
}

TEST(KrakenGrace, TheSlainKrakenHidesThenReturnsWholeWhereItDied) {
    KrakenWorld w;
    w.k.calm_seas_grace_s = 1.0f;   // raised to the 60 s floor
    w.k.tentacles[2].joints = 3;
    ASSERT_TRUE(w.k.damage_maw_body(5000.0f, 0, 0, nullptr));
    const Vec3 died = w.k.pos;
    w.add_ship(1, died + Vec3{10.0f, 0.0f, 0.0f});
    // Stops one tick short of 60 s. The ship lies 10 m away the whole time, so the missing clamp
    // comes from the kraken being hidden and not from a lack of prey.
    for (int i = 0; i < 60 * 60 - 1; ++i) {
        const KrakenStepEvents ev = w.step();
        ASSERT_EQ(ev.clamped_ship, 0u);
    }
    EXPECT_EQ(w.k.hidden_flag, 1);
    EXPECT_FALSE(w.k.accepts_blows());
    // The first of these two ticks completes the 60 s, and the second allows for rounding in the
    // countdown.
    w.step();
    w.step();
    EXPECT_EQ(w.k.hidden_flag, 0);
    EXPECT_FLOAT_EQ(w.k.maw_hp, w.k.maw_hp_max);
    EXPECT_EQ(w.k.tentacles[2].joints, 8);
    EXPECT_LT(length(w.k.pos - died), 1.0f);
}

// Both limits are tried from each side. A forced build ignores the distance, a retreating kraken
// at 14 m down can still be seen, and at exactly 18 m it is already gone.
TEST(KrakenSnapshot, VisibleWithin520MetresAndAboveEighteenDeep) {
    RoamingKrakenSim k;
    k.reset_for_ocean(kOpenSea);
    const std::vector<ShipState> none;
    struct Case {
        const char* name;
        float dx;
        float depth;
        bool forced;
        uint8_t visible;
    };
    const Case cases[] = {
        {"near", 519.0f, 0.0f, false, 1},     {"far", 521.0f, 0.0f, false, 0},
        {"far forced", 2000.0f, 0.0f, true, 1}, {"retreat depth", 0.0f, -14.0f, false, 1},
        {"deep", 0.0f, -18.0f, false, 0},
    };
    for (const Case& c : cases) {
        k.depth = c.depth;
        // The viewer is moved and the kraken stays put, so dx is the distance between them.
        const RoamingKrakenNet n = k.build_net_for_viewer(kOpenSea + Vec3{c.dx, 0.0f, 0.0f}, 0.0f, none, c.forced);
        EXPECT_EQ(n.visible, c.visible) << c.name;
    }
}

TEST(KrakenInTheRegion, AttacksAShipRoarsClampsAndStrikesItsCrew) {
    auto sim = naval_test::ocean();
    ASSERT_EQ(sim->kraken.state, 1);
    sim->kraken.reset_for_ocean(kOpenSea);
    // Two arms free: one clamps, one sweeps; the rest rest.
    for (KrakenTentacle& t : sim->kraken.tentacles) t.cooldown = 100.0f;
    sim->kraken.tentacles[0].cooldown = 0.0f;
    sim->kraken.tentacles[1].cooldown = 0.0f;
    const uint64_t ship = sim->spawn_ship(0, kOpenSea + Vec3{18.0f, 0.0f, 0.0f}, 0.0f, "Bait");
    ASSERT_NE(ship, 0u);
    // The sweep leaves a warrior at least 1 health.
    ArenaSim::CombatantSlot& helm = region_test::place_player(*sim, 0, Vec3{});
    // With false as the last argument he is aboard without the helm. The helm test passes true and
    // then finds his entity id as the ship's helmsman.
    ASSERT_TRUE(sim->set_combatant_ship_attachment(helm.state.entity_id, ship, Vec3{0.0f, 0.05f, 1.0f}, Vec3{}, 0.0f,
                                                   0.0f, false));
    // The sweep reports 18, which would take him from 5 to -13. The floor leaves him 1, while the
    // event still carries the full 18.
    helm.state.hp = 5.0f;
    bool swept = false;
    sim->drain_events();
    bool roar = false;
    bool clamp = false;
    for (int i = 0; i < 200; ++i) {
        sim->step();
        for (const CombatEventMsg& e : sim->drain_events()) {
            // The kind alone does not single out the roar, so the test also asks for detail 0.
            if (e.kind == CombatEventKind::KrakenRetreats && e.detail == 0) roar = true;
            if (e.kind == CombatEventKind::SeaMonsterCue && e.target_id == ship) clamp = true;
            if (e.kind == CombatEventKind::Hit && e.target_id == helm.state.entity_id && e.value == 18.0f) swept = true;
        }
    }
    EXPECT_TRUE(roar);
    EXPECT_TRUE(clamp);
    EXPECT_TRUE(sim->kraken.is_ship_clamped(ship));
    EXPECT_TRUE(swept);
    EXPECT_FLOAT_EQ(helm.state.hp, 1.0f);
    EXPECT_EQ(helm.state.parent_ship_id, ship);
}

// A helmsman hurled overboard leaves the helm: the ship's helmsman (an
// entity id) is cleared along with his place aboard.
TEST(KrakenInTheRegion, AThrownHelmsmanLeavesTheHelm) {
    auto sim = naval_test::ocean();
    sim->kraken.reset_for_ocean(kOpenSea);
    for (KrakenTentacle& t : sim->kraken.tentacles) t.cooldown = 100.0f;
    const uint64_t ship = sim->spawn_ship(0, kOpenSea + Vec3{18.0f, 0.0f, 0.0f}, 0.0f, "Bait");
    ASSERT_NE(ship, 0u);
    ArenaSim::CombatantSlot& helm = region_test::place_player(*sim, 0, Vec3{});
    // If the two ids were equal, clearing the helm by the wrong one would still pass.
    ASSERT_NE(helm.state.player_id, helm.state.entity_id);
    ASSERT_TRUE(sim->set_combatant_ship_attachment(helm.state.entity_id, ship, Vec3{0.0f, 0.05f, 1.0f}, Vec3{}, 0.0f,
                                                   0.0f, true));
    ASSERT_EQ(sim->find_ship(ship)->net.helmsman_id, helm.state.entity_id);
    // One arm already holds him, a breath before the throw.
    KrakenTentacle& arm = sim->kraken.tentacles[0];
    arm.state = kKrakenArmHold;
    arm.ship_id = ship;
    arm.held_id = helm.state.entity_id;
    arm.duration = 4.0f;
    // The timer stands half a tick before its end, so the next tick passes 4 s and throws him.
    arm.timer = 4.0f - 0.5f / 60.0f;
    sim->drain_events();
    bool thrown = false;
    for (int i = 0; i < 3 && !thrown; ++i) {
        sim->step();
        for (const CombatEventMsg& e : sim->drain_events())
            if (e.kind == CombatEventKind::WaterSplash && e.target_id == helm.state.entity_id) thrown = true;
    }
    ASSERT_TRUE(thrown);
    EXPECT_EQ(helm.state.parent_ship_id, 0u);
    // Both sides of the bond must go: his own ship id and the ship's record of who steers it.
    EXPECT_EQ(sim->find_ship(ship)->net.helmsman_id, 0u) << "nobody steers from the sea";
}

// The throw itself lets go of the deck: besides his ship id the warrior loses
// bit 0 of his flags (the bit a boarder gets), so the mover that runs next
// in the same tick treats him as airborne: gravity takes him and he cannot
// jump off the air.
TEST(KrakenInTheRegion, AThrownWarriorIsNoLongerAttachedToTheDeck) {
    auto sim = naval_test::ocean();
    sim->kraken.reset_for_ocean(kOpenSea);
    for (KrakenTentacle& t : sim->kraken.tentacles) t.cooldown = 100.0f;
    const uint64_t ship = sim->spawn_ship(0, kOpenSea + Vec3{18.0f, 0.0f, 0.0f}, 0.0f, "Bait");
    ASSERT_NE(ship, 0u);
    ArenaSim::CombatantSlot& crew = region_test::place_player(*sim, 0, Vec3{});
    // Boarding takes his player id, while the arm below holds him by his entity id.
    ASSERT_TRUE(sim->board_ship(crew.state.player_id, ship));
    ASSERT_NE(cf::status_flags(crew.state) & cf::kStatusGrounded, 0) << "boarding sets bit 0";
    KrakenTentacle& arm = sim->kraken.tentacles[0];
    arm.state = kKrakenArmHold;
    arm.ship_id = ship;
    arm.held_id = crew.state.entity_id;
    arm.duration = 4.0f;
    arm.timer = 4.0f - 0.5f / 60.0f;
    sim->drain_events();
    // Only the sea monsters' part of the tick runs. The mover therefore cannot touch his flags or
    // his fall before they are checked.
    sim->step_ocean_megafauna();
    bool thrown = false;
    for (const CombatEventMsg& e : sim->drain_events())
        if (e.kind == CombatEventKind::WaterSplash && e.target_id == crew.state.entity_id) thrown = true;
    ASSERT_TRUE(thrown);
    EXPECT_EQ(crew.state.parent_ship_id, 0u);
    EXPECT_EQ(cf::status_flags(crew.state) & cf::kStatusGrounded, 0) << "hurled, not standing";
    // The throw sends him up at 6.2, so this velocity is the kraken's and not one left over from
    // boarding.
    EXPECT_GT(crew.state.vel.y, 6.0f);
}

}  // namespace
}  // namespace tw
