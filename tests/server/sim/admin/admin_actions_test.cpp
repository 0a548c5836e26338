/*
 * Sends admin commands to a region through apply_admin and checks what they change: bots, the ring
 * law, tuning and a player's position. Each test makes a fresh region, sets local_sandbox, builds
 * a message for one action number and passes it with a sender id and a privileged flag. Refused
 * commands are checked as closely as accepted ones, since they must leave the region as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <set>

#include "server/sim/region_test_support.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/admin/admin_actions.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;
using region_test::admin_msg;

// Gathers every active AI slot, the scratch slot included, so that the ids before and after a
// command can be compared.
std::set<uint64_t> bot_ids(const ArenaSim& sim) {
    std::set<uint64_t> out;
    for (const auto& s : sim.slots)
        if (s.active == 1 && sf::is_ai(s.state)) out.insert(s.state.entity_id);
    return out;
}

// The region acts only for a vouched sender or in its own sandbox.
TEST(AdminActions, GateOfTheRegionItself) {
    // A fresh region starts with bots_aggressive at 1, so 1 afterwards means the command was
    // refused and 0 that it was carried out.
    struct Case { const char* name; uint8_t sandbox; bool privileged; uint8_t aggressive_after; };
    for (const Case& c : std::initializer_list<Case>{{"stranger", 0, false, 1},
                                                      {"game master", 0, true, 0},
                                                      {"sandbox", 1, false, 0}}) {
        auto sim = make_region();
        sim->local_sandbox = c.sandbox;
        sim->apply_admin(admin_msg(3), 0, c.privileged);
        EXPECT_EQ(sim->bots_aggressive, c.aggressive_after) << c.name;
    }
}

TEST(AdminActions, SpawnBotCyclesLoadoutsCountingEveryBot) {
    auto sim = make_region();
    sim->local_sandbox = 1;
    std::set<uint64_t> seen;
    // The loadout is the number of bots already there modulo 5, so the sixth bot, with five before
    // it, starts again at 0.
    for (uint8_t want : {0, 1, 2, 3, 4, 0}) {
        sim->apply_admin(admin_msg(1), 0, false);
        const std::set<uint64_t> now = bot_ids(*sim);
        // Each command must add exactly one id, or the search below for an id not yet in seen
        // would not single out the new bot.
        ASSERT_EQ(now.size(), seen.size() + 1);
        for (const auto& s : sim->slots) {
            if (s.active != 1 || !sf::is_ai(s.state) || seen.count(s.state.entity_id) != 0) continue;
            EXPECT_EQ(s.state.loadout, want);
        }
        seen = now;
    }
    // A bot in the scratch slot counts too: six bots plus it makes seven, loadout 2.
    ArenaSim::CombatantSlot& scratch = sim->slots[96];
    scratch.active = 1;
    scratch.state.entity_id = 999999;
    // This flag is what makes bot_ids count the slot. Its id goes into seen so that the next loop
    // looks only at the newly spawned bot.
    cf::status_flags(scratch.state) = cf::kStatusBot;
    seen.insert(999999);
    sim->apply_admin(admin_msg(1), 0, false);
    for (const auto& s : sim->slots) {
        if (s.active != 1 || !sf::is_ai(s.state) || seen.count(s.state.entity_id) != 0) continue;
        EXPECT_EQ(s.state.loadout, 2);
    }
    sim->apply_admin(admin_msg(2), 0, false);
    EXPECT_EQ(bot_ids(*sim), std::set<uint64_t>{999999}) << "the scratch slot is not a bot of the region";
}

TEST(AdminActions, SpawnCommandsStopAtTheRegionBotCap) {
    auto sim = make_region();
    sim->local_sandbox = 1;
    for (int i = 0; i < 300; ++i) sim->apply_admin(admin_msg(1), 0, false);
    EXPECT_EQ(bot_ids(*sim).size(), static_cast<size_t>(kRegionBotCap));
    int free_slots = 0;
    for (int i = 0; i < kCombatantSlotCount; ++i) free_slots += sim->slots[static_cast<size_t>(i)].active != 1;
    EXPECT_EQ(free_slots, kCombatantSlotCount - kRegionBotCap) << "the rest of the region stays for players";
    sim->apply_admin(admin_msg(2), 0, false);
    // The cap counts the bots now present, not those ever spawned, so a clear opens the way again.
    sim->apply_admin(admin_msg(1), 0, false);
    EXPECT_EQ(bot_ids(*sim).size(), 1u) << "clearing the bots makes room again";
}

TEST(AdminActions, TourneyLawTwiceGivesOppositeEventsAndOnlyInSandbox) {
    auto sim = make_region();
    sim->local_sandbox = 0;
    sim->apply_admin(admin_msg(8), 0, true);
    // Being privileged is enough for other commands, yet this one needs the sandbox itself; a
    // refusal must leave no event behind.
    EXPECT_EQ(sim->pure_tourney_law, 0) << "a game master outside the sandbox";
    EXPECT_TRUE(sim->events.empty());
    sim->local_sandbox = 1;
    sim->apply_admin(admin_msg(8), 0, false);
    sim->apply_admin(admin_msg(8 + 15), 0, false);  // the action byte is read modulo 15
    // Two toggles bring the law back to 0, which alone would look like no toggle at all; the two
    // events show that both took effect. Each carries the state after its toggle in detail: 1,
    // then 0.
    EXPECT_EQ(sim->pure_tourney_law, 0);
    ASSERT_EQ(sim->events.size(), 2u);
    EXPECT_EQ(sim->events[0].kind, CombatEventKind::RingLawToggled);
    EXPECT_EQ(sim->events[0].detail, 1);
    EXPECT_EQ(sim->events[0].text, "Pure Tourney Rera (Melee Only)");
    EXPECT_EQ(sim->events[1].detail, 0);
    EXPECT_EQ(sim->events[1].text, "Open Crossroads (All Martial Arts)");
    EXPECT_EQ(sim->events[1].pos, (Vec3{24.6f, 9.5f, 5.8f}));
}

TEST(AdminActions, TuningCopiesOrRefusesWhole) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* name; uint8_t arena; float parry_s; float fall; bool applied; };
    for (const Case& c : std::initializer_list<Case>{
             {"same arena retunes", 2, 0.3f, 0.5f, true},
             {"arena 16 refused", 16, 0.3f, 0.5f, false},
             {"arena 255 refused", 255, 0.3f, 0.5f, false},
             {"NaN tuning refused", 2, nan, 0.5f, false},
             {"infinite anatomy refused", 2, 0.3f, std::numeric_limits<float>::infinity(), false},
         }) {
        auto sim = make_region();
        sim->local_sandbox = 1;
        AdminTuningMsg m = admin_msg(0);
        // The cast lets the test send arena numbers outside the enum. 2 is the arena the region
        // already has, so that row changes values only.
        m.tuning.arena = static_cast<ArenaId>(c.arena);
        m.tuning.parry_window_s = c.parry_s;
        m.anatomy.fall_break_fraction = c.fall;
        // A valid change sent beside the bad value: if fields were accepted one by one, this one
        // would slip through and leave the region half updated.
        m.bots_aggressive = false;
        sim->apply_admin(m, 0, false);
        // 0.45 and 0.42 are the values a fresh region starts with, so a refusal shows as no
        // change. NaN compares false with both ends of a range, so a clamp made of comparisons
        // could hand it back; hence the refusal.
        EXPECT_EQ(sim->tuning.parry_window_s, c.applied ? 0.3f : 0.45f) << c.name;
        EXPECT_EQ(sim->anatomy.fall_break_fraction, c.applied ? 0.5f : 0.42f) << c.name;
        EXPECT_EQ(sim->bots_aggressive, c.applied ? 0 : 1) << c.name;
        EXPECT_EQ(sim->arena, ArenaId::GraveyardHub) << c.name;
    }
}

TEST(AdminActions, TuningToAnotherArenaRebuildsInPlace) {
    auto sim = make_region();
    sim->local_sandbox = 1;
    // p is read again after the command, so the rebuild must keep the region's slots where they
    // are; replacing them would leave this reference dangling.
    ArenaSim::CombatantSlot& p = place_player(*sim, 0, Vec3{100, 50, 100});
    AdminTuningMsg m = admin_msg(0);
    m.tuning.arena = ArenaId::TempleCourtyard;
    sim->apply_admin(m, 0, false);
    EXPECT_EQ(sim->arena, ArenaId::TempleCourtyard);
    EXPECT_NE(p.state.pos, (Vec3{100, 50, 100})) << "everyone respawned";
}

TEST(AdminActions, TeleportGateRefusalsAndClamp) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { const char* name; uint8_t sandbox; bool privileged; Vec3 to; float yaw; bool moved; Vec3 want; };
    for (const Case& c : std::initializer_list<Case>{
             {"sandbox", 1, false, {5, 6, 7}, 0.5f, true, {5, 6, 7}},
             {"game master", 0, true, {5, 6, 7}, 0.5f, true, {5, 6, 7}},
             {"non-finite point", 1, false, {5, inf, 7}, 0.5f, false, {}},
             {"non-finite yaw", 1, false, {5, 6, 7}, std::nanf(""), false, {}},
             {"clamped to the bounds", 1, false, {1e9f, -1e9f, -1e9f}, 0.5f, true, {8192.0f, -256.0f, -8192.0f}},
         }) {
        auto sim = make_region();
        sim->local_sandbox = c.sandbox;
        ArenaSim::CombatantSlot& s = place_player(*sim, 4, Vec3{1, 2, 3});
        // Gives the slot leftovers that a teleport has to clear: speed, a missing grounded flag, a
        // grapple in progress, a rope and an unfinished rise. Had they started at their rest
        // values, the checks below would prove nothing.
        s.state.vel = Vec3{1, 1, 1};
        cf::status_flags(s.state) = 0;
        s.verlet_grapple.phase = 7;
        s.state.attached_rope_id = 9004;
        s.state.phase = CombatPhase::RisingFromGrave;
        cf::rise_flags(s.state) = 0x80;
        AdminTuningMsg m = admin_msg(5);
        m.teleport_pos = c.to;
        m.teleport_yaw = c.yaw;
        sim->apply_admin(m, s.state.player_id, c.privileged);
        if (!c.moved) {
            EXPECT_EQ(s.state.pos, (Vec3{1, 2, 3})) << c.name;
            EXPECT_EQ(s.verlet_grapple.phase, 7) << c.name;
            continue;
        }
        EXPECT_EQ(s.state.pos, c.want) << c.name;
        EXPECT_EQ(s.state.vel, Vec3{}) << c.name;
        EXPECT_FLOAT_EQ(s.state.yaw, 0.5f) << c.name;
        EXPECT_EQ(s.verlet_grapple.phase, 0) << c.name;
        EXPECT_EQ(s.state.attached_rope_id, 0) << c.name;
        EXPECT_NE(cf::status_flags(s.state) & cf::kStatusGrounded, 0) << c.name;
        EXPECT_EQ(s.was_grounded, 1) << c.name;
        // The fall peak must move with the player. Left at the old height of 2, it would stand 258
        // units above a landing point of -256, as if the player had fallen that far.
        EXPECT_EQ(s.fall_peak_y, c.want.y) << c.name;
        EXPECT_EQ(s.state.phase, CombatPhase::Ready) << c.name;
        EXPECT_EQ(cf::rise_flags(s.state), 0) << c.name;
    }
}

TEST(AdminActions, TeleportWithoutSenderOrPlayerDoesNothing) {
    auto sim = make_region();
    sim->local_sandbox = 1;
    ArenaSim::CombatantSlot& s = place_player(*sim, 1, Vec3{1, 2, 3});
    AdminTuningMsg m = admin_msg(5);
    m.teleport_pos = Vec3{5, 6, 7};
    // An unknown id must not fall back to the first player; only 0 does that.
    sim->apply_admin(m, 424242, false);  // no such player
    EXPECT_EQ(s.state.pos, (Vec3{1, 2, 3}));
    // The same message now works, so the sender alone made the difference. The first player need
    // not sit in slot 0: this one is in slot 1.
    sim->apply_admin(m, 0, false);  // 0: the first player
    EXPECT_EQ(s.state.pos, (Vec3{5, 6, 7}));
}

// Finite but absurd values are brought into the ranges the game plays with
// before the region keeps (and broadcasts) them; values in range stay exact.
TEST(AdminActions, TuningValuesAreClampedToTheGamesRanges) {
    // Plain function pointers are enough because the lambdas capture nothing; each row edits the
    // message through set and reads the region through check.
    struct Case {
        const char* name;
        void (*set)(AdminTuningMsg&);
        bool (*check)(const ArenaSim&);
    };
    // All inputs are finite, so they pass the refusal of NaN and infinity and reach the clamp. A
    // value past one end comes back as that end: -1.5e20 gives 90, and 3e38, still below the
    // largest float, gives 320.
    for (const Case& c : std::initializer_list<Case>{
             {"turn cap far below", [](AdminTuningMsg& m) { m.tuning.turn_cap_deg_s = -1.5e20f; },
              [](const ArenaSim& s) { return s.tuning.turn_cap_deg_s == 90.0f; }},
             {"turn cap far above", [](AdminTuningMsg& m) { m.tuning.turn_cap_deg_s = 3e38f; },
              [](const ArenaSim& s) { return s.tuning.turn_cap_deg_s == 320.0f; }},
             {"cadence", [](AdminTuningMsg& m) { m.tuning.cadence_fps = 1e6f; },
              [](const ArenaSim& s) { return s.tuning.cadence_fps == 30.0f; }},
             {"spine pitch", [](AdminTuningMsg& m) { m.tuning.spine_pitch = -4.0f; },
              [](const ArenaSim& s) { return s.tuning.spine_pitch == 0.3f; }},
             {"parry window", [](AdminTuningMsg& m) { m.tuning.parry_window_s = 99.0f; },
              [](const ArenaSim& s) { return s.tuning.parry_window_s == 0.65f; }},
             {"cone is a cosine", [](AdminTuningMsg& m) { m.tuning.defence_cone_cos = 7.0f; },
              [](const ArenaSim& s) { return s.tuning.defence_cone_cos == 1.0f; }},
             {"stamina costs", [](AdminTuningMsg& m) { m.tuning.feint_stamina_cost = -3.0f; m.tuning.jump_stamina_cost = 1e9f; },
              [](const ArenaSim& s) { return s.tuning.feint_stamina_cost == 0.0f && s.tuning.jump_stamina_cost == 100.0f; }},
             {"regeneration", [](AdminTuningMsg& m) { m.tuning.stamina_regen_per_s = 1e30f; },
              [](const ArenaSim& s) { return s.tuning.stamina_regen_per_s == 100.0f; }},
             {"default health", [](AdminTuningMsg& m) { m.anatomy.anatomy_scalar_a = 0.0f; },
              [](const ArenaSim& s) { return s.anatomy.anatomy_scalar_a == 1.0f; }},
             {"fall fraction", [](AdminTuningMsg& m) { m.anatomy.fall_break_fraction = 3.0f; },
              [](const ArenaSim& s) { return s.anatomy.fall_break_fraction == 1.0f; }},
             {"in range stays exact", [](AdminTuningMsg& m) { m.tuning.turn_cap_deg_s = 250.5f; m.tuning.cadence_fps = 12.0f; },
              [](const ArenaSim& s) {
                  // Fields the row did not set must come through unchanged too, so two of them are
                  // compared with freshly built defaults; this relies on admin_msg sending those
                  // defaults.
                  return s.tuning.turn_cap_deg_s == 250.5f && s.tuning.cadence_fps == 12.0f &&
                         s.tuning.spine_pitch == ReraTuning{}.spine_pitch &&
                         s.anatomy.anatomy_scalar_d == AnatomyProfile{}.anatomy_scalar_d;
              }},
         }) {
        auto sim = make_region();
        sim->local_sandbox = 1;
        AdminTuningMsg m = admin_msg(0);
        c.set(m);
        sim->apply_admin(m, 0, false);
        EXPECT_TRUE(c.check(*sim)) << c.name;
    }
}

}  // namespace
}  // namespace tw
