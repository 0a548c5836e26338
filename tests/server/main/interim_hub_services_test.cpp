/*
 * Builds a real hub for each case, adds player 77, writes capability bits straight into the
 * session and passes an admin message to interim::apply_admin. The effect is then read from the
 * simulation of the player's own region: a flag that differs from its earlier value, or a slot
 * standing at the requested position.
 */
#include "server/main/interim_hub_services.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace tw {
namespace {

AdminTuningMsg action(uint8_t command) {
    AdminTuningMsg m;
    m.command = command;
    return m;
}

// The sender's own region acts; outside the sandbox only a game master's ticket lets it.
TEST(HubAdminRouting, SandboxOrGameMasterCapability) {
    struct Case { const char* name; bool sandbox; uint8_t caps; uint8_t command; bool applied; };
    // Command 7 is refused even in the sandbox; outside it, 8 opens command 3 while 0, 1 and 2 do
    // not.
    for (const Case& c : std::initializer_list<Case>{
             {"sandbox", true, 0, 3, true},
             {"no rights", false, 0, 3, false},
             {"gm:world", false, 8, 3, true},
             {"gm:teleport is not gm:world", false, 2, 3, false},
             {"agent:act", false, 1, 3, false},
             {"travel declines", true, 0, 7, false},
         }) {
        RegionManager hub(0);
        hub.set_local_sandbox_mode(c.sandbox);
        hub.add_player(77, 1, "Tester", false);
        hub.find_session(77)->session_caps = c.caps;
        const uint64_t home = hub.player_region(77);
        ArenaSim* sim = hub.region_sim(home);
        ASSERT_NE(sim, nullptr) << c.name;
        const uint8_t before = sim->bots_aggressive;
        uint64_t region = 0;
        EXPECT_EQ(interim::apply_admin(hub, 77, action(c.command), region), c.applied) << c.name;
        // Compared with the value read before the call, so the check holds whichever way the flag
        // starts.
        EXPECT_EQ(sim->bots_aggressive != before, c.applied && c.command == 3) << c.name;
        if (c.applied) EXPECT_EQ(region, home) << c.name;
    }
}

TEST(HubAdminRouting, TeleportNeedsTheTeleportCapability) {
    for (uint8_t caps : {uint8_t{2}, uint8_t{8}}) {
        RegionManager hub(0);
        hub.add_player(77, 1, "Tester", false);
        hub.find_session(77)->session_caps = caps;
        AdminTuningMsg m = action(5);
        m.teleport_pos = Vec3{3, 4, 5};
        uint64_t region = 0;
        interim::apply_admin(hub, 77, m, region);
        const ArenaSim* sim = hub.region_sim(hub.player_region(77));
        const auto* g = sim->find_player_verlet_grapple(77);
        ASSERT_NE(g, nullptr);
        bool moved = false;
        // No step runs after the call, so the position can be compared exactly; moved stays false
        // when no active slot belongs to player 77.
        for (const auto& s : sim->slots)
            if (s.active == 1 && s.state.player_id == 77) moved = s.state.pos == Vec3(3, 4, 5);
        EXPECT_EQ(moved, caps == 2) << int(caps);
    }
}

}  // namespace
}  // namespace tw
