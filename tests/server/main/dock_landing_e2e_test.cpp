// End to end over the real server: a player back at sea aboard its own ship,
// which lies off the home pier, takes the helm, rows away from the pier and
// back in to it, and is landed on the hub's harbour landing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "server/hub/travel/region_ids.h"
#include "server/main/e2e_clients.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/scene/arena_stations.h"
#include "support/server_child.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;

constexpr int kDlWaitMs = 20000;               // generous: the server may run slow on a loaded machine
constexpr uint8_t kDlBellyScene = 2;           // the sandbox's sea scene inside the elder whale
constexpr Vec3 kDlHomePier{0.0f, 0.0f, 78.5f};  // the home pier, in ocean metres
constexpr float kDlLandingReachM = 9.0f;       // a ship this close to a dock lands its players
constexpr Vec3 kDlHarbourLanding{4.4f, 0.8f, 62.0f};  // where the hub puts them ashore
constexpr float kDlDeadlyDropM = 60.0f;        // a fall that shatters a warrior

std::string dl_moved(uint64_t player, uint64_t from, uint64_t to) {
    return "[server] player " + std::to_string(player) + " moved region " + std::to_string(from) + " -> " +
           std::to_string(to) + " (arena=";
}

float dl_wrap(float a) {
    constexpr float kPi = 3.14159265f;
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

float dl_to_pier(const Vec3& p) { return std::hypot(p.x - kDlHomePier.x, p.z - kDlHomePier.z); }

bool dl_alive(const CombatantState* w) {
    return w != nullptr && w->phase != CombatPhase::Shattered && w->phase != CombatPhase::RisingFromGrave;
}

TEST(DockLandingEndToEnd, APlayerRowsItsShipInToTheHomePierAndIsLandedInTheHub) {
    test::Child srv;
    uint16_t port = 0;
    ASSERT_TRUE(test::start_sandbox_server(srv, port)) << srv.out();
    EnetClient c;
    c.report.keep_world = true;
    c.report.keep_snapshot = true;
    ASSERT_TRUE(test::join_server(c, port));
    const uint64_t me = c.report.player_id;
    uint32_t seq = 1u << 20;  // above every idle input the join sent
    auto idle = [](ClientInputMsg&) {};

    // Back to sea the way a delver who dies in the whale's belly goes: aboard
    // its own ship, made beside the home pier.
    test::send_admin(c, AdminCommand::QaWave6Scene, {}, kDlBellyScene);
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, kDlWaitMs, idle,
                                              [&] { return c.report.region_id == kWhaleBellyRegionId; }))
        << srv.out();
    // High above the belly's floor: the fall leaves the warrior downed, and
    // giving up (the jump key) ends a delve in death.
    test::send_admin(c, AdminCommand::Teleport, Vec3{1.65f, kDlDeadlyDropM, 23.2f});
    auto give_up = [&](ClientInputMsg& in) {
        const CombatantState* w = test::own_warrior(c);
        if (w != nullptr && w->phase == CombatPhase::Downed) in.buttons = kButtonJump;
    };
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, kDlWaitMs, give_up, [&] {
        const CombatantState* w = test::own_warrior(c);
        return c.report.region_id == kOceanRegionId && dl_alive(w) && w->parent_ship_id != 0;
    })) << "region " << c.report.region_id << "; " << srv.out();
    const uint64_t ship_id = test::own_warrior(c)->parent_ship_id;
    const ShipState* ship = find_ship(&c.report.last_snapshot.ships, ship_id);
    ASSERT_NE(ship, nullptr);
    ASSERT_EQ(ship->owner_id, me);
    const float first = dl_to_pier(ship->pos);
    EXPECT_GT(first, kDlLandingReachM) << "put to sea just off the pier";
    EXPECT_LT(first, 25.0f);

    // Along the deck to the helm; the interact key takes it.
    ASSERT_TRUE(test::take_helm(c, seq, ship_id, ship_hull_spec(ship->hull_class), kDlWaitMs)) << "the helm taken";

    // Turned on the oars toward the water west of the pier, then rowed in,
    // slowing as it nears.
    const Vec3 berth{-3.0f, 0.0f, 80.0f};
    float nearest = first;
    const bool landed = test::pump_with_shaped_inputs(
        c, seq, 2 * kDlWaitMs,
        [&](ClientInputMsg& in) {
            const ShipState* s = find_ship(&c.report.last_snapshot.ships, ship_id);
            if (s == nullptr) return;
            const float error = dl_wrap(std::atan2(-(berth.x - s->pos.x), -(berth.z - s->pos.z)) - s->yaw);
            in.move_right = -std::clamp(2.0f * error, -1.0f, 1.0f);
            const float left = std::hypot(berth.x - s->pos.x, berth.z - s->pos.z);
            in.move_forward = std::clamp(left / 20.0f, 0.4f, 1.0f);
        },
        [&] {
            if (c.report.region_id != kOceanRegionId) return true;
            if (const ShipState* s = find_ship(&c.report.last_snapshot.ships, ship_id))
                nearest = std::min(nearest, dl_to_pier(s->pos));
            return false;
        });
    ASSERT_TRUE(landed) << "came within " << nearest << " m of the pier; " << srv.out();
    EXPECT_LT(nearest, kDlLandingReachM + 1.0f) << "landed once in reach of the pier";
    EXPECT_EQ(c.report.region_id, kHubRegionId);
    EXPECT_TRUE(srv.wait_for(dl_moved(me, kOceanRegionId, kHubRegionId), 5000)) << srv.out();

    // Ashore on the harbour landing, on its feet and off the ship.
    EXPECT_TRUE(test::pump_with_shaped_inputs(c, seq, kDlWaitMs, idle, [&] {
        const CombatantState* w = test::own_warrior(c);
        return w != nullptr && w->parent_ship_id == 0 &&
               std::hypot(w->pos.x - kDlHarbourLanding.x, w->pos.z - kDlHarbourLanding.z) < 1.5f;
    })) << srv.out();

    EXPECT_TRUE(test::stop_server(srv, {&c})) << srv.out();
}

}  // namespace
}  // namespace tw
