#include "server/main/hub_delivery.h"

#include <gtest/gtest.h>

#include <vector>

#include "shared/base/build_stamp.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/wire.h"

namespace tw {
namespace {

constexpr uint64_t kDeliveredPlayer = 7;
constexpr uint64_t kSecondDeliveredPlayer = 8;

// What the delivery handed over: the kind of each message in turn, and a
// 0 where the backend hand-over ran.
struct DeliveryLog {
    std::vector<int> kinds;
    std::vector<uint64_t> players;
};

DeliveryLog deliver_queues_of(RegionManager& hub) {
    DeliveryLog log;
    deliver_player_queues(
        hub,
        [&](uint64_t player, const std::vector<uint8_t>& bytes) {
            MsgType kind{};
            EXPECT_TRUE(peek_msg_type(bytes.data(), bytes.size(), kind));
            log.kinds.push_back(static_cast<int>(kind));
            log.players.push_back(player);
        },
        [&] { log.kinds.push_back(0); });
    return log;
}

// One message of every per-player queue for the same player: the player
// receives them in the tick's fixed order, with the backend's turn between
// the chat relays and the loot notices.
TEST(HubDelivery, PlayerQueuesGoOutInTheTicksOrder) {
    RegionManager hub(0);
    // Queued in an order of their own, so only the delivery can sort them.
    hub.sea_registrar_states.push_back({kDeliveredPlayer, {}});
    hub.arrival_receipts.push_back({kDeliveredPlayer, {}});
    hub.trade_syncs.push_back({kDeliveredPlayer, {}});
    hub.loot_roll_syncs.push_back({kDeliveredPlayer, {}});
    hub.quest_syncs.push_back({kDeliveredPlayer, {}});
    hub.loot_notices.push_back({kDeliveredPlayer, {}});
    hub.chat_relays.push_back({kDeliveredPlayer, {}});
    hub.private_events.push_back({kDeliveredPlayer, {}});

    const DeliveryLog log = deliver_queues_of(hub);
    const std::vector<int> expected = {
        static_cast<int>(MsgType::CombatEvent),  static_cast<int>(MsgType::ChatRelay),
        0,
        static_cast<int>(MsgType::LootNotice),   static_cast<int>(MsgType::QuestSync),
        static_cast<int>(MsgType::LootRollSync), static_cast<int>(MsgType::TradeSync),
        static_cast<int>(MsgType::PersonalIslandArrivalReceipt),
        static_cast<int>(MsgType::SeaRegistrarState),
    };
    EXPECT_EQ(log.kinds, expected);
    for (uint64_t p : log.players) EXPECT_EQ(p, kDeliveredPlayer);
}

// Within a queue the entries keep the hub's order, each to its own player,
// and a second delivery finds every queue empty.
TEST(HubDelivery, QueueKeepsItsOrderAndIsEmptiedOnce) {
    RegionManager hub(0);
    hub.quest_syncs.push_back({kSecondDeliveredPlayer, {}});
    hub.quest_syncs.push_back({kDeliveredPlayer, {}});
    hub.loot_notices.push_back({kDeliveredPlayer, {}});

    const DeliveryLog first = deliver_queues_of(hub);
    ASSERT_EQ(first.players.size(), 3u);
    EXPECT_EQ(first.kinds, (std::vector<int>{0, static_cast<int>(MsgType::LootNotice),
                                             static_cast<int>(MsgType::QuestSync),
                                             static_cast<int>(MsgType::QuestSync)}));
    EXPECT_EQ(first.players, (std::vector<uint64_t>{kDeliveredPlayer, kSecondDeliveredPlayer, kDeliveredPlayer}));

    const DeliveryLog second = deliver_queues_of(hub);
    EXPECT_EQ(second.kinds, std::vector<int>{0});
}

// A player moved to another region is welcomed there under this server's
// own build, as at admission, with the new region's ids from the transfer
// and the hub's sandbox flag: a client compares that build with its own.
TEST(HubDelivery, TransferWelcomeNamesThisServersOwnBuild) {
    RegionManager hub(0);
    hub.local_sandbox = true;
    RegionTransfer t;
    t.player_id = kDeliveredPlayer;
    t.from_region = 1;
    t.to_region = 3;
    t.move_seq = 2;
    t.entity_id = 4242;
    const std::vector<uint8_t> bytes = serialize_welcome(transfer_welcome(hub, t));
    WelcomeMsg w;
    ASSERT_TRUE(deserialize_welcome(bytes.data(), bytes.size(), w));
    EXPECT_EQ(w.server_build, std::string(build_version_text()));
    EXPECT_EQ(w.player_id, kDeliveredPlayer);
    EXPECT_EQ(w.region_id, 3u);
    EXPECT_EQ(w.arrival_count, 2u);
    EXPECT_EQ(w.skeleton_id, 4242u);
    EXPECT_TRUE(w.sandbox);
}

}  // namespace
}  // namespace tw
