/*
 * Checks how sync events move from the hub's queue and the bridge's deferred store to the worker.
 * Deferred events wait in the store until a drain asks for them, and then come ahead of the newly
 * queued ones. With an unstarted worker, the pump calls empty the queues without deferring
 * anything.
 */
#include <gtest/gtest.h>

#include "server/main/backend_bridge.h"
#include "server/interim/main/interim_bridge_hub.h"
#include "server/interim/main/interim_bridge_worker.h"

namespace tw {
namespace {

VeskSyncEvent event(const char* key) {
    VeskSyncEvent e;
    e.idempotency_key = key;
    return e;
}

TEST(InterimBridgeHub, DeferralMergesByKeyAndComesBackFirstOnlyWhenAsked) {
    RegionManager hub(0);
    interim::BridgeHub bh{hub, {}};
    bh.defer_sync_event(event("a"));
    bh.defer_sync_event(event("b"));
    VeskSyncEvent newer = event("a");
    newer.retrieve_from_regions.push_back({"m-1", 5});
    bh.defer_sync_event(newer);
    // Three deferrals leave two entries because the second "a" shares its key with the first.
    EXPECT_EQ(bh.deferred_sync_count(), 2u);
    hub.sync_events.push_back(event("c"));
    // Only "c" comes out here, as it was queued on the hub.
    EXPECT_EQ(bh.drain_sync_events(false).size(), 1u);
    EXPECT_EQ(bh.deferred_sync_count(), 2u) << "kept while not asked for";
    hub.sync_events.push_back(event("d"));
    const std::vector<VeskSyncEvent> all = bh.drain_sync_events(true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].idempotency_key, "a");
    // The one retrieve entry came with the later "a", so merging kept its content while "a" held
    // its first place.
    EXPECT_EQ(all[0].retrieve_from_regions.size(), 1u);
    EXPECT_EQ(all[2].idempotency_key, "d");
    EXPECT_EQ(bh.deferred_sync_count(), 0u);
}

// A worker that has not started takes nothing: durable events are dropped
// and the timers stand still.
TEST(InterimBridgeHub, StoppedWorkerDropsDurableEvents) {
    RegionManager hub(0);
    interim::BridgeHub bh{hub, {}};
    VeskSyncWorker stopped;
    interim::BridgeWorker worker{stopped};
    BackendBridge b;
    hub.sync_events.push_back(event("a"));
    hub.plunder_deliver_requests.push_back({"k", "w"});
    pump_backend_before_step(b, bh, worker);
    pump_backend_after_step(bh, worker);
    pump_sync_events(bh, worker);
    EXPECT_TRUE(hub.sync_events.empty());
    EXPECT_TRUE(hub.plunder_deliver_requests.empty());
    EXPECT_EQ(bh.deferred_sync_count(), 0u);
    // The pump before the step left the timer at 60.
    EXPECT_EQ(b.item_catalog_timer_s, 60.0);
}

}  // namespace
}  // namespace tw
