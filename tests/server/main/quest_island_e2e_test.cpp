// End to end over the real server: a player takes the Weaver's Crag chart from
// Cartographer Morrow, swims ashore on the quest island, which stands fitted
// out with its basecamp and sealed barrow, and lights the basecamp there.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>

#include "server/hub/region_ids.h"
#include "server/main/e2e_clients.h"
#include "server/sim/quests/quest_site.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/quests/quest_package.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"
#include "support/server_child.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;

// Presses the interact key once (a sequence above the idle inputs' own).
void qe_interact(EnetClient& c, uint32_t seq) {
    ClientInputMsg in;
    in.region_id = c.report.region_id;
    in.arrival_count = c.report.arrival_count;
    in.seq = seq;
    in.interact = 1;
    c.send(serialize_input(in), true);
}

TEST(QuestIslandEndToEnd, TheChartLeadsToAFittedOutIslandWhoseBasecampLights) {
    test::Child srv;
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(srv.start(TW_SERVER_BIN, {"--port", std::to_string(port), "--local-sandbox"}));
    ASSERT_TRUE(srv.wait_for(test::banner(port), 30000)) << srv.out();
    EnetClient c;
    ASSERT_TRUE(c.connect("127.0.0.1", port, 3000));
    ASSERT_TRUE(test::pump_with_inputs(c, 5000, [&] { return c.report.welcomes > 0; }));

    // Morrow hands over the chart: the quest island joins the coast.
    test::send_admin(c, AdminCommand::Teleport, kQuestNpcMorrowPos);
    test::pump_with_inputs(c, 300, [] { return false; });
    qe_interact(c, 1u << 20);
    test::pump_with_inputs(c, 300, [] { return false; });

    // To sea, then across the island's ring: ashore on the quest island.
    test::send_admin(c, AdminCommand::QaWave6Scene, {}, 1);
    ASSERT_TRUE(test::pump_with_inputs(c, 5000, [&] { return c.report.region_id == kOceanRegionId; })) << srv.out();
    const QuestIslandSpec& spec = weavers_crag_quest_package().island;
    const Vec3 isle = seachart_island_pos(spec.chart_q, spec.chart_r);
    test::send_admin(c, AdminCommand::Teleport, Vec3{isle.x + 240.0f, 0.0f, isle.z});
    test::pump_with_inputs(c, 150, [] { return false; });
    test::send_admin(c, AdminCommand::Teleport, Vec3{isle.x + 200.0f, 0.0f, isle.z});
    const uint64_t quest_island = quest_island_region_id(1);
    ASSERT_TRUE(test::pump_with_inputs(c, 5000, [&] { return c.report.region_id == quest_island; })) << srv.out();
    ASSERT_TRUE(test::pump_with_inputs(c, 2000, [&] {
        return (c.report.last_goal_flags & 0x0F) == (kQuestFlagBasecamp | kQuestFlagContraption);
    })) << int(c.report.last_goal_flags);

    // At the basecamp the interact key lights it.
    const float camp_z = island_biome_config(spec.biome).trail_end_z + spec.basecamp_z;
    const float ground = sample_island_height(spec.island_seed, spec.biome, spec.basecamp_x, camp_z);
    test::send_admin(c, AdminCommand::Teleport, Vec3{spec.basecamp_x, ground + 0.1f, camp_z});
    test::pump_with_inputs(c, 400, [] { return false; });
    qe_interact(c, 1u << 21);
    EXPECT_TRUE(test::pump_with_inputs(c, 3000, [&] { return (c.report.last_goal_flags & kQuestFlagBasecampLit) != 0; }))
        << int(c.report.last_goal_flags) << " at " << c.report.last_pos.x << "," << c.report.last_pos.y << ","
        << c.report.last_pos.z;

    c.disconnect(1000);
    ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.wait_exit(10000));
    EXPECT_EQ(srv.status, 0) << srv.out();
}

}  // namespace
}  // namespace tw
