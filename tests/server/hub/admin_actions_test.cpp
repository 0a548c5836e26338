/*
 * Checks which admin actions the hub carries out for a player, depending on sandbox mode, the
 * capability bits of the session, where the player stands and which depths are unlocked. Each case
 * builds a fresh RegionManager, adds player 77, who starts in region 1, writes the needed state
 * straight into the session or the combatant, and sends one message through apply_admin. The
 * answer is then compared with what really changed in the session and the region's sim. Order
 * matters: session and combatant can be looked up only after add_player, so they are edited
 * between that call and apply_admin.
 */
#include "server/hub/travel/region_manager.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace {

// Only the command is set here; tests whose action reads param, tuning or teleport_pos fill those
// in on the returned message.
AdminTuningMsg action(uint8_t command) {
    AdminTuningMsg m;
    m.command = command;
    return m;
}

// The sender's own region acts; outside the sandbox only a game master's ticket lets it.
TEST(HubAdminRouting, SandboxOrGameMasterCapability) {
    // The caps values are single bits, named in the rows below: 1 is agent:act, 2 is gm:teleport,
    // 8 is gm:world. A right therefore never implies another one.
    struct Case { const char* name; bool sandbox; uint8_t caps; uint8_t command; bool applied; };
    for (const Case& c : std::initializer_list<Case>{
             {"sandbox", true, 0, 3, true},
             {"no rights", false, 0, 3, false},
             {"gm:world", false, 8, 3, true},
             {"gm:teleport is not gm:world", false, 2, 3, false},
             {"agent:act", false, 1, 3, false},
             {"the lift only chooses a depth in the sandbox", true, 0, 6, true},
         }) {
        RegionManager hub(0);
        hub.set_local_sandbox_mode(c.sandbox);
        hub.add_player(77, 1, "Tester", false);
        hub.find_session(77)->session_caps = c.caps;
        const uint64_t home = hub.player_region(77);
        ArenaSim* sim = hub.region_sim(home);
        ASSERT_NE(sim, nullptr) << c.name;
        // Taken by value before the action, so the check is for a change and does not depend on
        // the flag's starting value.
        const uint8_t before = sim->bots_aggressive;
        uint64_t region = 0;
        EXPECT_EQ(hub.apply_admin(77, action(c.command), region), c.applied) << c.name;
        EXPECT_EQ(sim->bots_aggressive != before, c.applied && c.command == 3) << c.name;
        // The region is checked only for an applied action; a refused one makes no promise about
        // it here.
        if (c.applied) { EXPECT_EQ(region, home) << c.name; }
    }
}

// The blood lever: at the lever anyone, elsewhere only a game master or the sandbox.
TEST(HubAdminRouting, BloodLeverFlipsForThoseWhoMayPullIt) {
    struct Case { const char* name; bool sandbox; uint8_t caps; Vec3 at; bool dead; bool flips; };
    const Vec3 lever{-63.2f, 1.5f, 12.2f};
    const Vec3 away{-20.0f, 60.0f, -70.0f};
    for (const Case& c : std::initializer_list<Case>{
             {"at the lever", false, 0, lever, false, true},
             {"away", false, 0, away, false, false},
             {"gm:world away", false, 8, away, false, true},
             {"gm:teleport away", false, 2, away, false, false},
             {"sandbox away", true, 0, away, false, true},
             {"dead at the lever", false, 0, lever, true, false},
         }) {
        RegionManager hub(0);
        hub.set_local_sandbox_mode(c.sandbox);
        hub.add_player(77, 1, "Tester", false);
        hub.find_session(77)->session_caps = c.caps;
        CombatantState* st = hub.region_sim(1)->find_player_combatant_mut(77);
        ASSERT_NE(st, nullptr);
        st->pos = c.at;
        // The dead row stands at the lever itself, so its refusal can come only from the phase,
        // not from the distance.
        if (c.dead) st->phase = CombatPhase::Shattered;
        uint64_t region = 0;
        EXPECT_EQ(hub.apply_admin(77, action(7), region), c.flips) << c.name;
        EXPECT_EQ(hub.find_session(77)->blood_lever, c.flips ? 1 : 0) << c.name;
        if (c.flips) {
            // The player has not moved and its rights are the same, so the second pull is allowed
            // too and takes the flag from 1 back to 0.
            hub.apply_admin(77, action(7), region);
            EXPECT_EQ(hub.find_session(77)->blood_lever, 0) << "twice is back";
        }
    }
}

// The lift chooses a depth from afar in the sandbox, within the unlocked
// depths; at the lift, or for a game master anywhere, it also descends.
TEST(HubAdminRouting, LiftChoosesTheDepthAndDescendsFromTheLift) {
    // The unlocked limit binds only the plain player at the lift: choice 9 with 8 unlocked is
    // refused and the depth stays 1. The sandbox takes choice 9, and gm:teleport takes choice 3,
    // with just 1 unlocked.
    struct Case { const char* name; bool sandbox; uint8_t caps; bool at_lift; uint8_t choice; uint8_t unlocked;
                  bool ok; uint8_t depth; bool descends; };
    for (const Case& c : std::initializer_list<Case>{
             {"sandbox choice 4 is depth 1", true, 0, false, 4, 1, true, 1, false},
             {"sandbox choice 9 is depth 9", true, 0, false, 9, 1, true, 9, false},
             {"sandbox choice 0 is depth 1", true, 0, false, 0, 1, true, 1, false},
             {"sandbox choice 6 is depth 6", true, 0, false, 6, 1, true, 6, false},
             {"away without rights", false, 0, false, 3, 9, false, 1, false},
             {"at the lift descends", false, 0, true, 3, 9, true, 3, true},
             {"at the lift, depth locked", false, 0, true, 9, 8, false, 1, false},
             {"gm:teleport descends from afar", false, 2, false, 3, 1, true, 3, true},
         }) {
        RegionManager hub(0);
        hub.set_local_sandbox_mode(c.sandbox);
        hub.add_player(77, 1, "Tester", false);
        hub.find_session(77)->session_caps = c.caps;
        hub.find_session(77)->megadungeon_max_depth = c.unlocked;
        CombatantState* st = hub.region_sim(1)->find_player_combatant_mut(77);
        ASSERT_NE(st, nullptr);
        st->pos = c.at_lift ? Vec3{-52.2f, 1.5f, 12.2f} : Vec3{-20.0f, 60.0f, -70.0f};
        AdminTuningMsg m = action(6);
        m.param = c.choice;
        uint64_t region = 0;
        EXPECT_EQ(hub.apply_admin(77, m, region), c.ok) << c.name;
        EXPECT_EQ(hub.find_session(77)->megadungeon_depth, c.depth) << c.name;
        // Leaving region 1 is the sign of a descent. A sandbox choice from afar changes the depth
        // but must neither move the player nor start a run, hence the satchel check below.
        EXPECT_EQ(hub.player_region(77) != 1u, c.descends) << c.name;
        EXPECT_EQ(hub.find_session(77)->satchel.active, c.descends ? 1 : 0) << c.name;
    }
}

// Outside the sandbox gm:world reaches only the bot, reset and law actions;
// the answer (which triggers the tuning broadcast) is true only for 0, 3, 5 and 9-12.
TEST(HubAdminRouting, PermissionAndAnswerPerAction) {
    // A false answer is not always a refusal: in the sandbox, actions such as 1 or 2 also answer
    // false, because they call for no tuning broadcast.
    struct Case { bool sandbox; uint8_t caps; uint8_t command; bool answer; };
    for (const Case& c : std::initializer_list<Case>{
             {false, 8, 0, false}, {false, 8, 1, false}, {false, 8, 3, true}, {false, 8, 9, false},
             {false, 8, 14, false}, {false, 2, 5, true}, {true, 0, 0, true}, {true, 0, 1, false},
             {true, 0, 2, false}, {true, 0, 4, false}, {true, 0, 8, false}, {true, 0, 10, true},
             {true, 0, 13, false}, {true, 0, 14, false},
         }) {
        RegionManager hub(0);
        hub.set_local_sandbox_mode(c.sandbox);
        hub.add_player(77, 1, "Tester", false);
        hub.find_session(77)->session_caps = c.caps;
        AdminTuningMsg m = action(c.command);
        // Action 0 applies the tuning it carries, so the region's own values and arena are sent
        // back to it instead of a default-built tuning.
        m.tuning = hub.region_sim(1)->tuning;
        m.tuning.arena = hub.region_sim(1)->arena;
        uint64_t region = 0;
        EXPECT_EQ(hub.apply_admin(77, m, region), c.answer)
            << int(c.command) << " caps " << int(c.caps) << " sandbox " << c.sandbox;
    }
}

// In the sandbox the hub region may load arenas 0, 1, 2, 10 and 14 only; a
// dungeon refuses the bot spawn but not the teleport.
TEST(HubAdminRouting, ArenaKeptAndDungeonGuard) {
    for (uint8_t wanted : {uint8_t{14}, uint8_t{12}}) {
        RegionManager hub(0);
        hub.set_local_sandbox_mode(true);
        hub.add_player(77, 1, "Tester", false);
        ArenaSim* sim = hub.region_sim(1);
        AdminTuningMsg m = action(0);
        m.tuning = sim->tuning;
        m.tuning.arena = static_cast<ArenaId>(wanted);
        uint64_t region = 0;
        // The answer is true for both arenas, so only the sim's arena tells them apart: 14 is
        // loaded, while a request for 12 leaves 2.
        EXPECT_TRUE(hub.apply_admin(77, m, region));
        EXPECT_EQ(static_cast<uint8_t>(sim->arena), wanted == 14 ? 14 : 2) << int(wanted);
    }
    RegionManager hub(0);
    hub.set_local_sandbox_mode(true);
    hub.add_player(77, 1, "Tester", false);
    ArenaSim* sim = hub.region_sim(1);
    // The arena is overwritten in place, so the player is still in region 1 while the guard sees a
    // dungeon.
    sim->arena = ArenaId::DungeonEarth;
    int bots = 0;
    for (const auto& s : sim->slots) bots += s.active == 1 && (cf::status_flags(s.state) & cf::kStatusBot) != 0;
    uint64_t region = 0;
    // The answer is ignored because action 1 gives false even where it is allowed; only the bot
    // count can show a refusal.
    hub.apply_admin(77, action(1), region);
    int after = 0;
    for (const auto& s : sim->slots) after += s.active == 1 && (cf::status_flags(s.state) & cf::kStatusBot) != 0;
    EXPECT_EQ(after, bots) << "no bot spawned in a dungeon";
    AdminTuningMsg m = action(5);
    m.teleport_pos = Vec3{3, 4, 5};
    EXPECT_TRUE(hub.apply_admin(77, m, region));
    EXPECT_EQ(sim->find_player_combatant(77)->pos, (Vec3{3, 4, 5}));
}

// The session holds gm:world in both runs, so the sandbox alone decides whether the gifts arrive.
TEST(HubAdminRouting, MenagerieSceneGiftsTheVaultInTheSandbox) {
    for (bool sandbox : {false, true}) {
        RegionManager hub(0);
        hub.set_local_sandbox_mode(sandbox);
        hub.add_player(77, 1, "Tester", false);
        hub.find_session(77)->session_caps = 8;
        const size_t before = hub.find_session(77)->vault.size();
        AdminTuningMsg m = action(12);
        m.param = 2;
        uint64_t region = 0;
        hub.apply_admin(77, m, region);
        const auto& vault = hub.find_session(77)->vault;
        // Must stop the test on failure: the lines below index the vault at the old size and read
        // its last item.
        ASSERT_EQ(vault.size(), before + (sandbox ? 8u : 0u)) << sandbox;
        if (sandbox) {
            // Gifts are appended, so the first lies at the old size and the eighth is the last
            // item.
            EXPECT_EQ(vault[before], (InventoryItem{5, 0, 0, 1, 0xF051, 0}));
            EXPECT_EQ(vault.back(), (InventoryItem{4, 15, 0, 6, 0xF03C, 0}));
        }
    }
}

// Sandbox mode is never switched on here, since there the teleport works without any capability
// and the gm:world run would move too.
TEST(HubAdminRouting, TeleportNeedsTheTeleportCapability) {
    for (uint8_t caps : {uint8_t{2}, uint8_t{8}}) {
        RegionManager hub(0);
        hub.add_player(77, 1, "Tester", false);
        hub.find_session(77)->session_caps = caps;
        AdminTuningMsg m = action(5);
        m.teleport_pos = Vec3{3, 4, 5};
        uint64_t region = 0;
        hub.apply_admin(77, m, region);
        const ArenaSim* sim = hub.region_sim(hub.player_region(77));
        const auto* g = sim->find_player_verlet_grapple(77);
        ASSERT_NE(g, nullptr);
        // Stays false if no active slot holds the player, so a player lost from the region fails
        // the gm:teleport run.
        bool moved = false;
        for (const auto& s : sim->slots)
            if (s.active == 1 && s.state.player_id == 77) moved = s.state.pos == Vec3(3, 4, 5);
        EXPECT_EQ(moved, caps == 2) << int(caps);
    }
}

}  // namespace
}  // namespace tw
