// End to end over the real server: a player takes the Weaver's Crag chart from
// Cartographer Morrow, swims ashore on the quest island, which stands fitted
// out with its basecamp and sealed barrow, and lights the basecamp there.
#include <gtest/gtest.h>

#include "server/hub/travel/region_ids.h"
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

TEST(QuestIslandEndToEnd, TheChartLeadsToAFittedOutIslandWhoseBasecampLights) {
    test::Child srv;
    uint16_t port = 0;
    ASSERT_TRUE(test::start_sandbox_server(srv, port)) << srv.out();
    EnetClient c;
    ASSERT_TRUE(test::join_server(c, port));

    // Morrow hands over the chart: the quest island joins the coast.
    test::send_admin(c, AdminCommand::Teleport, kQuestNpcMorrowPos);
    test::pump_with_inputs(c, 300, [] { return false; });
    test::press_interact(c);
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
    test::press_interact(c);
    EXPECT_TRUE(test::pump_with_inputs(c, 3000, [&] { return (c.report.last_goal_flags & kQuestFlagBasecampLit) != 0; }))
        << int(c.report.last_goal_flags) << " at " << c.report.last_pos.x << "," << c.report.last_pos.y << ","
        << c.report.last_pos.z;

    EXPECT_TRUE(test::stop_server(srv, {&c})) << srv.out();
}

}  // namespace
}  // namespace tw
