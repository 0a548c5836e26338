// End to end over the real server: a player at sea swims into the ring of a
// charted island and comes ashore there without a loading step, then walks
// out past the island's edge and is back at sea; every arrival is logged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/hub/travel/region_ids.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/scene/sea_islands.h"
#include "server/main/e2e_clients.h"
#include "support/server_child.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;

constexpr uint64_t kTeFirstIsland = 300001;  // charted island 0

std::string te_moved(uint64_t player, uint64_t from, uint64_t to) {
    return "[server] player " + std::to_string(player) + " moved region " + std::to_string(from) + " -> " +
           std::to_string(to) + " (arena=";
}

TEST(TravelEndToEnd, ASwimmerLandsOnACharteredIslandAndSwimsBackOut) {
    test::Child srv;
    uint16_t port = 0;
    ASSERT_TRUE(test::start_sandbox_server(srv, port)) << srv.out();
    EnetClient c;
    ASSERT_TRUE(test::join_server(c, port));
    const uint64_t me = c.report.player_id;

    // To sea aboard a ship (the sandbox's sea scene).
    test::send_admin(c, AdminCommand::QaWave6Scene, {}, 1);
    ASSERT_TRUE(test::pump_with_inputs(c, 5000, [&] { return c.report.region_id == kOceanRegionId; })) << srv.out();

    // Over the side just outside the island's ring, then inside it: the
    // crossing brings the swimmer ashore.
    const Vec3 isle = charted_sea_islands(kDefaultOceanSeed)[0].pos;
    test::send_admin(c, AdminCommand::Teleport, Vec3{isle.x + 240.0f, 0.0f, isle.z});
    test::pump_with_inputs(c, 150, [] { return false; });
    ASSERT_EQ(c.report.region_id, kOceanRegionId);
    test::send_admin(c, AdminCommand::Teleport, Vec3{isle.x + 200.0f, 0.0f, isle.z});
    ASSERT_TRUE(test::pump_with_inputs(c, 5000, [&] { return c.report.region_id == kTeFirstIsland; })) << srv.out();
    EXPECT_TRUE(srv.wait_for(te_moved(me, kOceanRegionId, kTeFirstIsland), 2000)) << srv.out();

    // Out past the island's edge: back at sea.
    test::send_admin(c, AdminCommand::Teleport, Vec3{0.0f, 0.0f, -280.0f});
    ASSERT_TRUE(test::pump_with_inputs(c, 5000, [&] { return c.report.region_id == kOceanRegionId; })) << srv.out();
    EXPECT_TRUE(srv.wait_for(te_moved(me, kTeFirstIsland, kOceanRegionId), 2000)) << srv.out();

    EXPECT_TRUE(test::stop_server(srv, {&c})) << srv.out();
}

}  // namespace
}  // namespace tw
