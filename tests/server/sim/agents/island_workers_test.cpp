// Island workers under strategy orders: walking, arriving, working, the long
// leash and the guard's hand-over to the combat behaviour.
#include <gtest/gtest.h>

#include <cmath>

#include "server/sim/core/slot_fields.h"
#include "server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;

// The entity id ties a bot to its record, while the worker id below is the key of the runtime map.
// Keeping the two numbers different exposes code that mixes them up.
constexpr uint64_t kWorkerId = 3100;
// That this number is odd matters to the swing test, where it is added to the tick count to choose
// the attack.
constexpr uint16_t kWorker = 11;

// A worker bot in slot 0 of the hub with an order of `state` to `target`.
std::unique_ptr<ArenaSim> region_with_worker(uint8_t state, const Vec3& at, const Vec3& target, uint8_t role = 0) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = sim->slots[0];
    s.active = 1;
    s.state.entity_id = kWorkerId;
    s.state.pos = at;
    s.disposition = 2;
    // A short starting leash that differs from both 110 and 2.4, so a later change of leash is
    // visible in the tests.
    s.leash_radius = 3.0f;
    cf::status_flags(s.state) = static_cast<uint8_t>(cf::kStatusGrounded | cf::kStatusBot);
    RtsWorkerSnapshotNet w;
    w.id = kWorker;
    w.entity_id = kWorkerId;
    w.role = role;
    // The order's code goes into task and its destination into position, so position is where the
    // worker should go, not where it stands.
    w.task = state;
    w.position = target;
    sim->rts_workers.push_back(w);
    RtsWorkerRuntime rt;
    rt.home = Vec3{1.0f, 0.0f, 1.0f};
    // Home is kept in the runtime map and not in the record. It lies away from the origin, so a
    // leash moved home can be told from one that was never set.
    sim->rts_worker_runtime[kWorker] = rt;
    return sim;
}

TEST(IslandWorkers, MoveOrderWalksThenFinishesAndStands) {
    auto sim = region_with_worker(1, Vec3{0, 0, 0}, Vec3{0, 0, -10});
    ClientInputMsg out;
    // True means the order has filled in the input, false that the ordinary combat behaviour
    // should run.
    ASSERT_TRUE(sim->step_rts_worker_bot_override(0, out));
    EXPECT_EQ(out.move_forward, 1.0f);
    EXPECT_NEAR(out.yaw, 0.0f, 1e-6f);   // facing -z
    EXPECT_EQ(out.buttons, 0u);
    // Arrived within 0.85 m: the record's state drops to 0 only after the pass.
    sim->slots[0].state.pos = Vec3{0, 0, -9.3f};
    // At z -9.3 the worker is 0.7 m from its target at -10, inside the arrival distance.
    ASSERT_TRUE(sim->step_rts_worker_bot_override(0, out));
    EXPECT_EQ(sim->rts_workers[0].task, 1);
    EXPECT_EQ(sim->slots[0].leash_radius, 3.0f);
    // One flush brings all the held changes at once: the finished order, the long leash and the
    // new leash centre. Until then the record and the slot read as before.
    sim->island_deferred_writes.apply_in_slot_order();
    EXPECT_EQ(sim->rts_workers[0].task, 0);
    EXPECT_EQ(sim->slots[0].leash_radius, 110.0f);
    // The leash is centred where the worker actually stopped, -9.3, not on the ordered point at
    // -10.
    EXPECT_EQ(sim->slots[0].fixed_respawn_pos.z, -9.3f);
    ASSERT_TRUE(sim->step_rts_worker_bot_override(0, out));   // stands
    EXPECT_EQ(out.move_forward, 0.0f);
}

TEST(IslandWorkers, AtTheWorkSiteTheWorkerDrawsAndSwings) {
    auto sim = region_with_worker(2, Vec3{0, 0, 0}, Vec3{1.0f, 0, 0});
    cf::weapons_sheathed(sim->slots[0].state) = 1;
    sim->tick = 30;   // (30 div 30 + 11) even: kind 3
    // Goes through the full AI step, so this also covers the copying of the order's input into
    // last_input and pending_attack.
    sim->step_ai_bot(0);
    EXPECT_EQ(sim->slots[0].last_input.attack, 3);
    EXPECT_EQ(sim->slots[0].pending_attack, 3);
    // The site lies on the +x side. With yaw 0 along -z, turning there gives atan2(-1, -0), which
    // is -pi/2.
    EXPECT_NEAR(sim->slots[0].last_input.yaw, std::atan2(-1.0f, -0.0f), 1e-6f);
    EXPECT_EQ(sf::sheathed(sim->slots[0].state), 1);   // held back until the pass ends
    sim->island_deferred_writes.apply_in_slot_order();
    EXPECT_EQ(sf::sheathed(sim->slots[0].state), 0);
}

TEST(IslandWorkers, UrgentRepairSprints) {
    // The site is 20 m off, so the worker is still travelling: the lowest button bit is set and no
    // attack is made yet.
    auto sim = region_with_worker(7, Vec3{0, 0, 0}, Vec3{0, 0, 20});
    ClientInputMsg out;
    ASSERT_TRUE(sim->step_rts_worker_bot_override(0, out));
    EXPECT_EQ(out.buttons & 1u, 1u);
    EXPECT_EQ(out.attack, 0);
}

TEST(IslandWorkers, IdleGuardFightsAnEngageableCombatantWithin8_5m) {
    struct Case { float dist; uint8_t state; bool handled; };
    // The first two cases straddle the 8.5 m limit. The third repeats the near distance with a
    // move order, which keeps the guard on its errand despite the foe.
    for (const Case& c : {Case{8.0f, 0, false}, Case{9.0f, 0, true}, Case{8.0f, 1, true}}) {
        auto sim = region_with_worker(c.state, Vec3{0, 0, 0}, Vec3{0, 0, -30}, 4);
        sim->arena = ArenaId::GuildFortress;
        // A hostile bot of another team: one the guard may engage.
        ArenaSim::CombatantSlot& foe = region_test::place_player(*sim, 5, Vec3{c.dist, 0, 0});
        // place_player makes a human, so these lines turn it into a bot. The flag is added with |=
        // to keep the status bits it already has.
        foe.state.player_id = 0;
        foe.disposition = 2;
        foe.state.team = 9;
        cf::status_flags(foe.state) |= cf::kStatusBot;
        // Confirms the setup first. Without it, a foe that could not be engaged would make the two
        // handled cases pass for the wrong reason.
        ASSERT_TRUE(sim->can_combatants_engage(sim->slots[0].state, foe.state));
        ClientInputMsg out;
        EXPECT_EQ(sim->step_rts_worker_bot_override(0, out), c.handled) << c.dist << " " << int(c.state);
    }
}

TEST(IslandWorkers, AttackOrderHandsOverWithin7_5m) {
    for (float d : {7.0f, 9.0f}) {
        // The order's own target is the worker's position, so walking forward in the 9 m case must
        // come from the enemy's position.
        auto sim = region_with_worker(9, Vec3{0, 0, 0}, Vec3{0, 0, 0});
        region_test::place_player(*sim, 5, Vec3{0, 0, d});
        // The target is named by the low 16 bits of its entity id, so ids that differ by a
        // multiple of 65536 look the same here.
        sim->rts_workers[0].worker_word = static_cast<uint16_t>(sim->slots[5].state.entity_id);
        ClientInputMsg out;
        const bool handled = sim->step_rts_worker_bot_override(0, out);
        EXPECT_EQ(handled, d > 7.5f) << d;
        if (handled) {
            EXPECT_EQ(out.move_forward, 1.0f);
        }
    }
}

TEST(IslandWorkers, ReclaimedIdleWorkerGetsAShortLeashAtHome) {
    auto sim = region_with_worker(0, Vec3{5, 0, 5}, Vec3{});
    sim->slots[0].reclaim_any = 1;
    ClientInputMsg out;
    // The order steps aside, yet still queues the leash change. Both the 2.4 m radius and the home
    // position arrive with the flush.
    EXPECT_FALSE(sim->step_rts_worker_bot_override(0, out));
    sim->island_deferred_writes.apply_in_slot_order();
    EXPECT_EQ(sim->slots[0].leash_radius, 2.4f);
    EXPECT_EQ(sim->slots[0].fixed_respawn_pos.x, 1.0f);
}

TEST(IslandWorkers, OtherArenasAndStrangersAreLeftToTheOrdinaryAi) {
    auto sim = region_with_worker(1, Vec3{}, Vec3{0, 0, -5});
    ClientInputMsg out;
    sim->arena = ArenaId::TempleCourtyard;
    EXPECT_FALSE(sim->step_rts_worker_bot_override(0, out));
    // Back in the hub, so the second refusal can be due just to the record no longer naming this
    // bot.
    sim->arena = ArenaId::GraveyardHub;
    sim->rts_workers[0].entity_id = 1;
    EXPECT_FALSE(sim->step_rts_worker_bot_override(0, out));
}

}  // namespace
}  // namespace tw
