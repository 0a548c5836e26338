// The kraken's wound rules and the region's answer to them: joint blows and
// cuts, the maw, grudges, the cut piece, rescues, crates, trophies and events.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "server/sim/region_test_support.h"
#include "server/sim/core/arena_sim.h"
#include "shared/character/weapons.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

using region_test::count_events;
using region_test::make_region;
using region_test::place_player;

// Covers what wounding the kraken does, first on the bare RoamingKrakenSim and then through the
// region. A blow or cut changes the arm, its grip, the grudges and perhaps the retreat at once,
// and returns a KrakenSeverResult. The region tests pass that result to
// handle_kraken_sever_result, which drops the cut piece, charges the maw, spills crates, puts a
// freed warrior back on deck and raises events. The maw's damage can in turn end in the kill. The
// two calls belong together in that order, as the handler works from what the cut reported.
constexpr Vec3 kHome{0.0f, 0.0f, 300.0f};

// Each case starts from its own whole kraken: eight joints on every arm, 68 health in each joint
// and 1200 in the maw. Wounds and grudges from one case therefore cannot leak into the next.
RoamingKrakenSim fresh_kraken() {
    RoamingKrakenSim k;
    k.reset_for_ocean(kHome);
    return k;
}

// Scans the whole list and keeps the latest match, or returns null if there is none. The pointer
// leads into sim.events, so it holds only until that list is next added to or drained.
const CombatEventMsg* last_event(const ArenaSim& sim, uint8_t kind) {
    const CombatEventMsg* e = nullptr;
    for (const CombatEventMsg& m : sim.events)
        if (static_cast<uint8_t>(m.kind) == kind) e = &m;
    return e;
}

TEST(KrakenWounds, BlowsLandOnAJointThatCanBeCut) {
    struct Case { int joint; uint8_t joints; int lands; };
    // The joint is held between 1 and the last one the arm still has. Joints 0 and -4 land on 1,
    // 12 lands on 7, and joint 9 on an arm of five lands on 4. The base joint is not hit, even
    // when aimed at.
    for (const Case& c : {Case{0, 8, 1}, Case{-4, 8, 1}, Case{3, 8, 3}, Case{7, 8, 7}, Case{12, 8, 7}, Case{9, 5, 4}}) {
        RoamingKrakenSim k = fresh_kraken();
        k.tentacles[2].joints = c.joints;
        // A blunt blow of 10 takes exactly 10, so 58 marks the joint that was struck and 68 the
        // seven that were not.
        k.damage_tentacle_joint(2, c.joint, kWeaponCryptMaul, false, nullptr, 1, 2, 10.0f, 0.0f, 3);
        for (int j = 0; j < 8; ++j)
            EXPECT_FLOAT_EQ(k.tentacles[2].joint_hp[j], j == c.lands ? 58.0f : 68.0f) << c.joint << " joint " << j;
    }
}

// An edge multiplies the damage by 1.15, and both axes double it whether or not the edge lands.
// The boarding axe thus takes 20 x 2 x 1.15 = 46, and the dane axe's blunt 10 takes 20.
TEST(KrakenWounds, JointLossByWeapon) {
    struct Case { const char* name; WeaponKind weapon; bool edged; float damage; float loss; };
    for (const Case& c : std::initializer_list<Case>{
             {"blunt", kWeaponCryptMaul, false, 20.0f, 20.0f},
             {"edged", kWeaponArmingSword, true, 20.0f, 23.0f},
             {"boarding axe", kWeaponBoardingAxe, true, 20.0f, 46.0f},
             {"dane axe", kWeaponDaneAxe, true, 10.0f, 23.0f},
             {"an axe's own double without the edge", kWeaponDaneAxe, false, 10.0f, 20.0f},
             {"negative deals nothing", kWeaponArmingSword, true, -5.0f, 0.0f},
             {"NaN deals nothing", kWeaponArmingSword, true, std::nanf(""), 0.0f},
         }) {
        RoamingKrakenSim k = fresh_kraken();
        k.damage_tentacle_joint(0, 4, c.weapon, c.edged, nullptr, 1, 2, c.damage, 0.0f, 0);
        // Joint 4 began at 68, so a loss of 23 leaves 45. For the NaN row the joint must still
        // read 68, since a NaN let through would stay in its health for good.
        EXPECT_NEAR(k.tentacles[0].joint_hp[4], 68.0f - c.loss, 1e-4f) << c.name;
        // Every accepted blow is a grudge, even one that deals nothing.
        EXPECT_EQ(k.player_grudges.size(), 1u) << c.name;
    }
}

TEST(KrakenWounds, AJointIsCutOnceItsHealthReachesZero) {
    struct Case { float damage; bool cut; };
    // The rows lie around the joint's 68 health: 67.9 leaves a sliver and no cut, exactly 68 cuts,
    // and 90 cuts just the same, with the surplus taking no further joints.
    for (const Case& c : {Case{67.9f, false}, Case{68.0f, true}, Case{90.0f, true}}) {
        RoamingKrakenSim k = fresh_kraken();
        const KrakenSeverResult r = k.damage_tentacle_joint(5, 6, kWeaponCryptMaul, false, nullptr, 1, 2, c.damage, 0.0f, 0);
        EXPECT_EQ(r.severed, c.cut ? 1 : 0) << c.damage;
        // The cut joint's index is also the number of joints left: cutting at 6 keeps joints 0 to
        // 5.
        EXPECT_EQ(k.tentacles[5].joints, c.cut ? 6 : 8) << c.damage;
        EXPECT_EQ(r.tentacle, c.cut ? 5 : -1);
    }
}

// The lowest joint that can be cut is 1, so an arm with a single joint has nothing left to lose.
// An arm index outside 0 to 7 must be refused before it is used to look up an arm.
TEST(KrakenWounds, NothingIsHurtWhereNothingCanBe) {
    struct Case { const char* name; void (*set)(RoamingKrakenSim&); int tentacle; };
    for (const Case& c : std::initializer_list<Case>{
             {"one joint left", [](RoamingKrakenSim& k) { k.tentacles[1].joints = 1; }, 1},
             {"hidden", [](RoamingKrakenSim& k) { k.hidden_s = 30.0f; }, 1},
             {"inactive", [](RoamingKrakenSim& k) { k.state = 0; }, 1},
             {"arm index past the eight", [](RoamingKrakenSim&) {}, 8},
             {"negative arm index", [](RoamingKrakenSim&) {}, -1},
         }) {
        RoamingKrakenSim k = fresh_kraken();
        c.set(k);
        // The copy is taken after the case has been set up, so the comparison shows only what the
        // blow and the cut did.
        const RoamingKrakenSim before = k;
        // A blow of 500 would cut any joint it reached. The direct cut follows on the same kraken,
        // so both ways in are held to the same refusal.
        const KrakenSeverResult r = k.damage_tentacle_joint(c.tentacle, 1, kWeaponCryptMaul, false, nullptr, 1, 2, 500.0f, 0.0f, 3);
        const KrakenSeverResult s = k.sever_tentacle_joint(c.tentacle, 1, 0.0f, nullptr, 1, 2, 3);
        EXPECT_EQ(r.severed, 0) << c.name;
        EXPECT_EQ(r.tentacle, -1) << c.name;
        EXPECT_EQ(s.severed, 0) << c.name;
        for (int t = 0; t < 8; ++t) {
            EXPECT_EQ(k.tentacles[t].joints, before.tentacles[t].joints) << c.name;
            EXPECT_FLOAT_EQ(k.tentacles[t].joint_hp[1], before.tentacles[t].joint_hp[1]) << c.name;
        }
        // A refused blow leaves no grudge either, unlike an accepted blow that deals no damage.
        EXPECT_TRUE(k.player_grudges.empty()) << c.name;
    }
}

TEST(KrakenWounds, ACutFreesWhatTheArmHeld) {
    RoamingKrakenSim k = fresh_kraken();
    // State 2 is a clamp on a ship and state 3 a hold on a warrior.
    k.tentacles[0].state = 2;
    k.tentacles[0].ship_id = 44;
    k.tentacles[3].state = 3;
    k.tentacles[3].held_id = 55;
    k.tentacles[3].ship_id = 44;
    const KrakenSeverResult clamp = k.sever_tentacle_joint(0, 4, 0.0f, nullptr, 1, 2, 0);
    EXPECT_EQ(clamp.released_ship, 44u);
    EXPECT_EQ(clamp.released_warrior, 0u);
    // Losing a clamp to a cut makes the whole kraken wait 6.5 s before it clamps again. The cut
    // arm has its own, shorter rest of 4.5 s.
    EXPECT_FLOAT_EQ(k.clamp_cooldown, 6.5f);
    // Set back to zero so that the next cut can show that freeing a warrior leaves this wait
    // alone.
    k.clamp_cooldown = 0.0f;
    const KrakenSeverResult hold = k.sever_tentacle_joint(3, 7, 0.0f, nullptr, 1, 2, 0);
    EXPECT_EQ(hold.released_warrior, 55u);
    EXPECT_EQ(hold.released_ship, 0u) << "a hold names only the warrior";
    EXPECT_FLOAT_EQ(k.clamp_cooldown, 0.0f);
    const KrakenTentacle& t = k.tentacles[3];
    EXPECT_EQ(t.joints, 7);
    EXPECT_EQ(t.state, 0);
    EXPECT_EQ(t.ship_id, 0u);
    EXPECT_EQ(t.held_id, 0u);
    EXPECT_FLOAT_EQ(t.cooldown, 4.5f);
    EXPECT_FLOAT_EQ(t.recoil, 1.0f);
}

// An arm loses 8 minus the cut joint, so a cut at 5 removes three joints. Being left with five or
// fewer is what counts as crippled; six is not yet enough.
TEST(KrakenWounds, CutsBelowTheSixthJointCripple) {
    struct Case { int joint; uint8_t removed; uint8_t crippled; };
    for (const Case& c : {Case{7, 1, 0}, Case{6, 2, 0}, Case{5, 3, 1}, Case{1, 7, 1}}) {
        RoamingKrakenSim k = fresh_kraken();
        const KrakenSeverResult r = k.sever_tentacle_joint(4, c.joint, 0.0f, nullptr, 1, 2, 0);
        EXPECT_EQ(r.cut_joint, c.joint);
        EXPECT_EQ(r.removed, c.removed) << c.joint;
        EXPECT_EQ(r.crippled, c.crippled) << c.joint;
    }
}

TEST(KrakenWounds, TheFourthMaimedArmStartsTheRetreatOnceAndNeverWhenStaged) {
    for (bool staged : {false, true}) {
        RoamingKrakenSim k = fresh_kraken();
        k.staged = staged ? 1 : 0;
        int started = 0;
        // The loop goes on past the fourth arm to show that the fifth and sixth cuts do not report
        // a new retreat.
        for (int t = 0; t < 6; ++t) {
            const KrakenSeverResult r = k.sever_tentacle_joint(t, 6, 0.0f, nullptr, 1, 2, 0);
            started += r.retreat_started;
            if (!staged) { EXPECT_EQ(r.retreat_started, t == 3 ? 1 : 0) << t; }
        }
        EXPECT_EQ(started, staged ? 0 : 1);
        EXPECT_EQ(k.retreating, staged ? 0 : 1);
        // The mood changes within the cut itself. No tick has run here, so nothing else could have
        // set it.
        EXPECT_EQ(k.mood, staged ? 0 : kKrakenMoodRetreat);
    }
}

TEST(KrakenWounds, GrudgesRememberShipsAndPlayersOldestFirst) {
    RoamingKrakenSim k = fresh_kraken();
    // Ships 101 to 130 and players 201 to 230 are more than either list can hold. The oldest drop
    // out, leaving the 16 ships from 115 on and the 24 players from 207 on.
    for (uint64_t i = 1; i <= 30; ++i) k.record_grudge(100 + i, 200 + i, 5, 1.0f);
    // Were the pair added a second time, the lists would move on by one and begin at 116 and 208.
    k.record_grudge(130, 230, 6, 1.0f);  // already held: not added twice
    ASSERT_EQ(k.ship_grudges.size(), kKrakenMaxShipGrudges);
    ASSERT_EQ(k.player_grudges.size(), kKrakenMaxPlayerGrudges);
    EXPECT_EQ(k.ship_grudges.front(), 115u);
    EXPECT_EQ(k.ship_grudges.back(), 130u);
    EXPECT_EQ(k.player_grudges.front(), 207u);
    bool ship_key = false, player_key = false;
    for (const FaunaMemoryEntry& e : k.memory.entries) {
        // A ship's key in the memory has bit 62 set and a player's has bit 63, so a ship and a
        // player with the same id are remembered apart.
        ship_key |= e.subject_id == (130u | (1ull << 62));
        player_key |= e.subject_id == (230u | (1ull << 63));
    }
    EXPECT_TRUE(ship_key);
    EXPECT_TRUE(player_key);
    RoamingKrakenSim z = fresh_kraken();
    // An id of 0 means no ship or no player, and neither the lists nor the memory take it in.
    z.record_grudge(0, 0, 5, 1.0f);
    EXPECT_TRUE(z.ship_grudges.empty());
    EXPECT_TRUE(z.player_grudges.empty());
    EXPECT_FALSE(z.memory.entries[0].used());
}

TEST(KrakenWounds, TheSlainKrakenHidesForItsGraceWithinBounds) {
    struct Case { float grace; float hidden; };
    // The grace is held between 60 s and 604800 s, which is seven days: 10 is raised, 86400 is
    // kept and a billion is cut down.
    for (const Case& c : {Case{10.0f, 60.0f}, Case{86400.0f, 86400.0f}, Case{1e9f, 604800.0f}}) {
        RoamingKrakenSim k = fresh_kraken();
        k.calm_seas_grace_s = c.grace;
        k.tentacles[2].state = 2;
        k.tentacles[2].ship_id = 9;
        KrakenStepEvents ev;
        // Of the maw's 1200, this leaves 1. The next blow of 1 takes it to exactly zero, which
        // already kills.
        EXPECT_FALSE(k.damage_maw_body(1199.0f, 0, 7, &ev));
        EXPECT_EQ(ev.slain, 0);
        EXPECT_TRUE(k.damage_maw_body(1.0f, 0, 7, &ev));
        EXPECT_FLOAT_EQ(k.hidden_s, c.hidden) << c.grace;
        EXPECT_EQ(k.hidden_flag, 1);
        // The kraken sinks at once to 22 m, deeper than the 18 m at which viewers stop seeing it.
        EXPECT_FLOAT_EQ(k.depth, -22.0f);
        EXPECT_EQ(k.tentacles[2].state, 0);
        EXPECT_EQ(k.tentacles[2].ship_id, 0u);
        EXPECT_EQ(ev.slain, 1);
        ASSERT_EQ(ev.drop_count, 3);
        EXPECT_EQ(ev.drops[2].crate_kind, 10);
        EXPECT_FALSE(k.damage_maw_body(100.0f, 0, 7, &ev)) << "a hidden kraken ignores every blow";
    }
}

// arm_chain keeps a solved chain, and each row changes one input after the chain was solved. An
// input left out of the cache check would bring back the old joints, which would then differ from
// a fresh computation.
TEST(KrakenArmChain, ASolvedChainFollowsEveryInput) {
    RoamingKrakenSim k = fresh_kraken();
    ShipState ship;
    ship.ship_id = 5;
    ship.pos = kHome + Vec3{12.0f, 0, 3.0f};
    k.tentacles[2].state = 2;
    k.tentacles[2].ship_id = 5;
    struct Case { const char* name; void (*change)(RoamingKrakenSim&, ShipState&, float&); };
    for (const Case& c : std::initializer_list<Case>{
             {"nothing", [](RoamingKrakenSim&, ShipState&, float&) {}},
             {"time", [](RoamingKrakenSim&, ShipState&, float& t) { t += 0.5f; }},
             {"body moved", [](RoamingKrakenSim& k, ShipState&, float&) { k.pos.x += 1.0f; }},
             {"turned", [](RoamingKrakenSim& k, ShipState&, float&) { k.heading += 0.2f; }},
             {"sank", [](RoamingKrakenSim& k, ShipState&, float&) { k.depth -= 1.0f; }},
             {"cut", [](RoamingKrakenSim& k, ShipState&, float&) { k.tentacles[2].joints = 5; }},
             {"flinched", [](RoamingKrakenSim& k, ShipState&, float&) { k.tentacles[2].recoil = 0.7f; }},
             {"sweep ran on", [](RoamingKrakenSim& k, ShipState&, float&) { k.tentacles[2].state = 1; k.tentacles[2].timer = 1.0f; }},
             {"ship moved", [](RoamingKrakenSim&, ShipState& s, float&) { s.pos.z += 2.0f; }},
             {"ship rolled", [](RoamingKrakenSim&, ShipState& s, float&) { s.roll = 0.1f; }},
             {"ship of another hull", [](RoamingKrakenSim&, ShipState& s, float&) { s.hull_class = 2; }},
         }) {
        // The time starts again at 3.0 for each row, but the kraken and the ship live outside the
        // loop, so their changes add up from row to row. A new row that needs a particular arm
        // state must set it itself.
        float t = 3.0f;
        (void)k.arm_chain(2, &ship, t);
        // The chain solved just before this belongs to the old inputs, and that is the one a
        // faulty check would return.
        c.change(k, ship, t);
        const KrakenArmChain& cached = k.arm_chain(2, &ship, t);
        std::array<Vec3, kKrakenMaxJoints> fresh{};
        int count = 0;
        compute_kraken_tentacle_joints(k.pos, k.heading, k.depth, 2, k.tentacle_net(2), &ship, t, fresh, count);
        EXPECT_EQ(cached.count, count) << c.name;
        // The joints must match exactly, with no tolerance: a cached chain is the same
        // computation, not an estimate.
        for (int i = 0; i < count; ++i) EXPECT_EQ(cached.joints[i], fresh[i]) << c.name << " joint " << i;
        // Asking again with no ship changes one more input while all else stays the same, so a
        // chain solved with the ship must not be returned.
        const KrakenArmChain& unshipped = k.arm_chain(2, nullptr, t);
        compute_kraken_tentacle_joints(k.pos, k.heading, k.depth, 2, k.tentacle_net(2), nullptr, t, fresh, count);
        EXPECT_EQ(unshipped.joints[count - 1], fresh[count - 1]) << c.name << ": without its ship";
    }
}

// The region of the handlers: an ocean with an active kraken at kHome.
struct Ocean {
    std::unique_ptr<ArenaSim> sim = make_region();
    Ocean() {
        sim->arena = ArenaId::OpenOcean;
        sim->kraken.reset_for_ocean(kHome);
        // Emptied so that the crates counted later are only those the test's own cuts have
        // spilled.
        sim->flotsam.clear();
    }
    // Counts the cut arm pieces in the region, which are loose props of kind 37.
    size_t pieces() const {
        size_t n = 0;
        for (const ArenaSim::LooseProp& p : sim->loose_props) n += p.net.kind == 37 ? 1 : 0;
        return n;
    }
    // Counts the floating crates of one kind. The kind is stored in the crate's variant field.
    size_t crates(uint8_t kind) const {
        size_t n = 0;
        for (const ArenaSim::FlotsamSlot& f : sim->flotsam) n += f.net.variant == kind ? 1 : 0;
        return n;
    }
};

TEST(KrakenSeverResultHandling, ACutDropsItsPieceHurtsTheMawAndSaysWhere) {
    struct Case { int joint; float maw_loss; size_t crates; };
    // Each joint removed costs the maw 55: a cut at 6 removes two and costs 110, a cut at 5 costs
    // 165. Only the cut at 5 cripples the arm, and so only that one spills a crate.
    for (const Case& c : {Case{6, 110.0f, 0}, Case{5, 165.0f, 1}, Case{7, 55.0f, 0}}) {
        Ocean o;
        const KrakenSeverResult r = o.sim->kraken.sever_tentacle_joint(3, c.joint, 0.0f, nullptr, 11, 22, 0);
        o.sim->handle_kraken_sever_result(r, 11, nullptr, 22, 0);
        EXPECT_FLOAT_EQ(o.sim->kraken.maw_hp, 1200.0f - c.maw_loss) << c.joint;
        EXPECT_EQ(o.pieces(), 1u);
        EXPECT_EQ(o.crates(12), c.crates) << "an odd arm spills kind 12";
        const CombatEventMsg* e = last_event(*o.sim, 95);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->actor_id, 11u);
        EXPECT_EQ(e->detail, c.joint);
        // The event carries the cut joint as its detail and the number of joints lost as its
        // value, so for joint 6 they are 6 and 2.
        EXPECT_FLOAT_EQ(e->value, float(8 - c.joint));
        EXPECT_EQ(e->pos, r.position);
        EXPECT_EQ(count_events(*o.sim, 2), 1) << "the maw's share is a hit";
        EXPECT_EQ(count_events(*o.sim, 98), 0);
    }
    Ocean o;  // an uncut result does nothing
    // A default result has severed at 0. The handler has to stop there, before it drops a piece or
    // charges the maw.
    o.sim->handle_kraken_sever_result(KrakenSeverResult{}, 11, nullptr, 22, 0);
    EXPECT_TRUE(o.sim->events.empty());
    EXPECT_EQ(o.pieces(), 0u);
}

TEST(KrakenSeverResultHandling, TheRetreatIsAnnouncedOnceWithItsTwoCrates) {
    Ocean o;
    // Five cuts at joint 6 cost the maw 5 x 110 = 550 of its 1200, so it lives and no kill adds an
    // event or crates of its own. Such cuts spill nothing by themselves, which leaves both crates
    // to the retreat.
    for (int t = 0; t < 5; ++t) {
        const KrakenSeverResult r = o.sim->kraken.sever_tentacle_joint(t, 6, 0.0f, nullptr, 11, 22, 0);
        o.sim->handle_kraken_sever_result(r, 11, nullptr, 22, 0);
    }
    EXPECT_EQ(count_events(*o.sim, 98), 1);
    const CombatEventMsg* e = last_event(*o.sim, 98);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text, "KRAKEN RETREATS");
    EXPECT_EQ(e->detail, 2);
    EXPECT_EQ(o.crates(11), 1u);
    EXPECT_EQ(o.crates(12), 1u);
    EXPECT_EQ(count_events(*o.sim, 95), 5);
}

TEST(KrakenSeverResultHandling, CuttingAHoldingArmPutsTheWarriorBackOnDeck) {
    Ocean o;
    const uint64_t galley = o.sim->spawn_ship_of_class(0, kHome + Vec3{0, 0, 14.0f}, 0.0f, ShipHullClass::ArgonautGalley, "G");
    ASSERT_NE(galley, 0u);
    ArenaSim::CombatantSlot& held = place_player(*o.sim, 3, Vec3{2.0f, 9.0f, 314.0f});
    held.state.vel = Vec3{1, 6, 1};
    // The bit is cleared first, so finding it set afterwards proves that the rescue put it back.
    cf::status_flags(held.state) &= static_cast<uint8_t>(~cf::kStatusGrounded);  // dangling off the side
    KrakenTentacle& t = o.sim->kraken.tentacles[4];
    t.state = 3;
    t.ship_id = galley;
    t.held_id = held.state.entity_id;
    const ShipState& ship = o.sim->find_ship(galley)->net;
    // The ship is passed to the cut as well as to the handler, because the arm's shape, and with
    // it the place of the cut, depends on the ship it reaches for.
    const KrakenSeverResult r = o.sim->kraken.sever_tentacle_joint(4, 6, 0.0f, &ship, 11, 22, 0);
    o.sim->handle_kraken_sever_result(r, 11, &ship, 22, 0);
    EXPECT_EQ(held.state.parent_ship_id, galley);
    // His position was in world space while he dangled and is local to the galley once he is back.
    // He ends at its middle, 0.08 above the deck, with his old speed gone.
    EXPECT_FLOAT_EQ(held.state.pos.x, 0.0f);
    EXPECT_NEAR(held.state.pos.y, 4.08f, 1e-5f);
    EXPECT_FLOAT_EQ(held.state.pos.z, 0.0f);
    EXPECT_EQ(held.state.vel, Vec3{});
    EXPECT_NE(cf::status_flags(held.state) & cf::kStatusGrounded, 0) << "he stands attached to the deck again";
    const CombatEventMsg* e = last_event(*o.sim, 97);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text, "RESCUED");
    EXPECT_EQ(e->target_id, held.state.entity_id);
    // The piece lies on the galley's deck, inside its hull.
    ASSERT_EQ(o.pieces(), 1u);
    // Taken back into the ship's own frame, so the check holds wherever the galley lies and
    // however it is turned.
    const Vec3 local = ship_world_transform(ship).inverse().transform_point(o.sim->loose_props.back().net.pos);
    EXPECT_NEAR(local.y, 4.28f, 1e-3f);
    EXPECT_LE(std::fabs(local.x), 0.34f * 8.4f + 1e-3f);
    EXPECT_LE(std::fabs(local.z), 0.32f * 34.0f + 1e-3f);
}

// The direct cut: the arm's own ship (when still in the region) carries the
// piece, and the cut is handled like a blade's; what cannot be cut is refused.
TEST(KrakenDirectCut, CutsAtTheJointAndHandlesItLikeABlade) {
    struct Case { const char* name; int tentacle; int joint; bool grip_ship; bool ship_here; bool cut; uint8_t left; };
    for (const Case& c : std::initializer_list<Case>{
             {"joint 6 of a free arm", 3, 6, false, false, true, 6},
             {"joint 0 lands on joint 1", 2, 0, false, false, true, 1},
             {"an arm clamping a ship", 5, 6, true, true, true, 6},
             {"its ship has left the region", 5, 6, true, false, true, 6},
             {"arm 8 is no arm", 8, 6, false, false, false, 8},
             {"arm -1 is no arm", -1, 6, false, false, false, 8},
         }) {
        SCOPED_TRACE(c.name);
        Ocean o;
        const uint64_t galley =
            c.ship_here ? o.sim->spawn_ship_of_class(0, kHome + Vec3{0, 0, 14.0f}, 0.0f, ShipHullClass::ArgonautGalley, "G")
                        : 0;
        if (c.grip_ship) {
            KrakenTentacle& t = o.sim->kraken.tentacles[c.tentacle];
            t.state = kKrakenArmClamp;
            // No ship in the region has the id 4242, so the arm is left gripping one that cannot
            // be found.
            t.ship_id = c.ship_here ? galley : 4242;
        }
        EXPECT_EQ(o.sim->sever_kraken_tentacle_at_joint(c.tentacle, c.joint, 11, 22, 33), c.cut);
        if (!c.cut) {
            EXPECT_TRUE(o.sim->events.empty());
            EXPECT_EQ(o.pieces(), 0u);
            // Besides ending the case, this keeps the checks below from using 8 or -1 as an arm
            // index.
            continue;
        }
        EXPECT_EQ(o.sim->kraken.tentacles[c.tentacle].joints, c.left);
        // Joint 0 is moved to 1, so that row loses seven joints and the maw drops by 385 to 815.
        EXPECT_FLOAT_EQ(o.sim->kraken.maw_hp, 1200.0f - 55.0f * float(8 - c.left));
        ASSERT_EQ(o.pieces(), 1u);
        const CombatEventMsg* e = last_event(*o.sim, 95);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->actor_id, 11u);
        EXPECT_EQ(e->detail, c.left);
        // The event names the ship the arm was gripping even if it is no longer in the region. The
        // id comes from the arm, not from a lookup.
        EXPECT_EQ(e->target_id, c.grip_ship ? (c.ship_here ? galley : 4242u) : 0u) << "the freed ship";
        // The last argument of the cut is the ship the cut came from, and the grudge is held
        // against that ship, not the one set free.
        EXPECT_EQ(o.sim->kraken.ship_grudges.back(), 33u);
        if (c.ship_here) {
            const ShipState& ship = o.sim->find_ship(galley)->net;
            const Vec3 local = ship_world_transform(ship).inverse().transform_point(o.sim->loose_props.back().net.pos);
            EXPECT_NEAR(local.y, ship_hull_spec(ship.hull_class).deck_height + 0.28f, 1e-3f) << "on its deck";
        }
    }
    Ocean hidden;
    hidden.sim->kraken.hidden_s = 30.0f;
    // The remaining time and the flag are set together, as a kill leaves them.
    hidden.sim->kraken.hidden_flag = 1;
    EXPECT_FALSE(hidden.sim->sever_kraken_tentacle_at_joint(0, 6, 11, 22, 0)) << "a hidden kraken is not cut";
    EXPECT_EQ(hidden.pieces(), 0u);
}

TEST(KrakenMawHandling, TheKillingCutRunsTheWholeKill) {
    Ocean o;
    ArenaSim::CombatantSlot& near = place_player(*o.sim, 0, kHome + Vec3{100.0f, 0, 0});
    ArenaSim::CombatantSlot& far = place_player(*o.sim, 1, kHome + Vec3{0, 0, 141.0f});
    ArenaSim::CombatantSlot& dead = place_player(*o.sim, 2, kHome);
    // He lies right where the kraken is, so only his lack of health can keep the trophies from
    // him.
    dead.state.hp = 0.0f;
    // The cut at joint 6 costs the maw 110, just over the 100 left, so an ordinary arm cut becomes
    // the killing blow.
    o.sim->kraken.maw_hp = 100.0f;
    const KrakenSeverResult r = o.sim->kraken.sever_tentacle_joint(0, 6, 0.0f, nullptr, near.state.entity_id,
                                                                   near.state.player_id, 0);
    o.sim->handle_kraken_sever_result(r, near.state.entity_id, nullptr, near.state.player_id, 0);
    EXPECT_GT(o.sim->kraken.hidden_s, 0.0f);
    const CombatEventMsg* e = last_event(*o.sim, 98);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text, "CALM SEAS");
    EXPECT_EQ(e->detail, 3);
    EXPECT_EQ(count_events(*o.sim, 2), 0) << "the killing blow is not a plain hit";
    EXPECT_EQ(o.crates(11), 1u);
    EXPECT_EQ(o.crates(10), 1u);
    // The killer is also the living player within 140 m. The trophies fill his intake in order:
    // one of subtype 10, then two of subtype 9.
    EXPECT_EQ(near.intake[0].category, 4);
    EXPECT_EQ(near.intake[0].subtype, 10);
    EXPECT_EQ(near.intake[1].subtype, 9);
    EXPECT_EQ(near.intake[1].count, 2);
    // An empty intake entry has category 0. This player stands at 141 m, one metre too far.
    EXPECT_EQ(far.intake[0].category, 0) << "beyond 140 m";
    EXPECT_EQ(dead.intake[0].category, 0) << "only the living";
    // Hidden now: further blows and cuts do nothing.
    const size_t events = o.sim->events.size();
    // The maw's handler has to ask whether the kraken still takes blows, or one kill could be
    // announced and rewarded twice.
    o.sim->handle_kraken_maw_damage(50.0f, 1, 2, 3);
    EXPECT_EQ(o.sim->events.size(), events);
}

TEST(KrakenMawHandling, ABlowThatDoesNotKillIsAHitAboveTheMaw) {
    Ocean o;
    o.sim->handle_kraken_maw_damage(45.0f, 7, 8, 9);
    EXPECT_FLOAT_EQ(o.sim->kraken.maw_hp, 1155.0f);
    const CombatEventMsg* e = last_event(*o.sim, 2);
    ASSERT_NE(e, nullptr);
    // The hit is shown 1.8 m above the kraken's position, where the maw is, and not at the water
    // line.
    EXPECT_EQ(e->pos, (kHome + Vec3{0, 1.8f, 0}));
    EXPECT_FLOAT_EQ(e->value, 45.0f);
    // NaN fails every ordered comparison, so a check for damage <= 0 alone would let it through
    // and leave the maw's health as NaN.
    for (float bad : {0.0f, -3.0f, std::nanf("")}) o.sim->handle_kraken_maw_damage(bad, 7, 8, 9);
    EXPECT_FLOAT_EQ(o.sim->kraken.maw_hp, 1155.0f);
    // The fourth argument is the attacker's ship, and a blow to the maw earns it a grudge just as
    // a blow to an arm does.
    EXPECT_EQ(o.sim->kraken.ship_grudges.front(), 9u);
}

}  // namespace
}  // namespace tw
