// End to end over the real server: the graveyard hub's wandering packs sleep
// while the player stands in the town, and wake, take slots and close in once
// the player climbs up to their beat in the southern highlands.
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "server/main/e2e_clients.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/scene/arena_floor.h"
#include "support/server_child.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;

constexpr const char* kAlifeE2eHound = "Barrow Hound";

std::vector<Vec3> hounds_seen(const EnetClient& c) {
    std::vector<Vec3> out;
    for (const CombatantState& s : c.report.last_combatants)
        if (std::strncmp(s.name, kAlifeE2eHound, sizeof(s.name)) == 0) out.push_back(s.pos);
    return out;
}

TEST(AlifeEndToEnd, HubPacksSleepFarAwayAndWakeAsThePlayerClimbsToThem) {
    test::Child srv;
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(srv.start(TW_SERVER_BIN, {"--port", std::to_string(port), "--local-sandbox"}));
    ASSERT_TRUE(srv.wait_for(test::banner(port), 30000)) << srv.out();

    EnetClient c;
    c.report.keep_world = true;
    ASSERT_TRUE(c.connect("127.0.0.1", port, 3000));
    for (int k = 0; k < 200 && c.report.welcomes == 0; ++k) c.service(10);
    ASSERT_EQ(c.report.region_id, 1u);
    c.send(testclient::make_hello("Climber"), true);

    // In the town: snapshots flow, and no hound holds a slot anywhere.
    ASSERT_TRUE(test::pump_with_inputs(c, 10000, [&] { return c.report.snapshots > 120 && c.report.have_pos; }));
    EXPECT_TRUE(hounds_seen(c).empty()) << "asleep at tier 3 or walking unseen at tier 2";

    // Up to the hounds' beat on the western plateau.
    const float x = -65.0f, z = -130.0f;
    AdminTuningMsg tp{};
    tp.command = static_cast<uint8_t>(AdminCommand::Teleport);
    tp.teleport_pos = Vec3{x, arena_floor_height(ArenaId::GraveyardHub, x, z) + 0.3f, z};
    c.send(serialize_admin(tp), true);
    ASSERT_TRUE(test::pump_with_inputs(c, 10000, [&] { return hounds_seen(c).size() == 4; }))
        << "the pack wakes within a second of the player's arrival; seen " << hounds_seen(c).size();
    const std::vector<Vec3> woke = hounds_seen(c);
    for (const Vec3& p : woke) EXPECT_LT(std::hypot(p.x - x, p.z - z), 65.0f);

    // Awake, they move: at least one hound has closed in on the player.
    const auto nearest = [&](const std::vector<Vec3>& ps) {
        float best = 1e9f;
        for (const Vec3& p : ps) best = std::min(best, std::hypot(p.x - c.report.last_pos.x, p.z - c.report.last_pos.z));
        return best;
    };
    const float start = nearest(woke);
    EXPECT_TRUE(test::pump_with_inputs(c, 8000, [&] {
        const std::vector<Vec3> now = hounds_seen(c);
        return !now.empty() && nearest(now) < start - 2.0f;
    })) << "nearest hound stayed at " << start << " m";

    c.disconnect(1000);
    ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.wait_exit(10000));
    EXPECT_EQ(srv.status, 0) << srv.out();
}

}  // namespace
}  // namespace tw
