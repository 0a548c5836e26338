#include "server/hub/travel/region_manager.h"
#include "server/sync/vesk_sync_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "server/main/backend_bridge.h"
#include "tools/backend_stand_in/stand_in.h"

namespace tw {
namespace {

constexpr const char* kSecretBridgeWorker = "bridge-worker-secret";

template <typename Fn>
bool bridge_worker_eventually(Fn&& done) {
    for (int i = 0; i < 5000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// The bridge pumps the real worker: its answers come back, and durable
// requests reach the backend with the key and the warrior where they belong.
TEST(BridgeWorker, FetchesAndPlunderReachTheBackend) {
    stand_in::StandIn backend;
    ASSERT_TRUE(backend.start(0, kSecretBridgeWorker));
    backend.set_answer("/api/internal/player-state-read", 200,
                       R"({"crypt":{"equippedLoadout":3,"buildConfig":{"mainWeapon":5,"offhand":0,"spellElement":1},)"
                       R"("vault":[{"category":1,"subtype":2}]}})");
    VeskSyncWorker worker;
    ASSERT_TRUE(worker.start("http://127.0.0.1:" + std::to_string(backend.port), kSecretBridgeWorker, ""));

    ASSERT_TRUE(worker.enqueue_crypt_fetch(5, "w5"));
    std::vector<VeskSyncWorker::CryptBuildFetchResult> got;
    ASSERT_TRUE(bridge_worker_eventually([&] {
        for (auto& r : worker.drain_crypt_fetches()) got.push_back(std::move(r));
        return !got.empty();
    }));
    EXPECT_EQ(got[0].player_id, 5u);
    EXPECT_TRUE(got[0].ok);
    EXPECT_EQ(got[0].equipped_loadout, 3);
    EXPECT_NE(got[0].build.has_build, 0);
    EXPECT_EQ(got[0].build.mainWeapon, 5);
    EXPECT_EQ(got[0].vault_items.size(), 1u);

    // Through the bridge: the hub's request names the key first, the warrior second.
    RegionManager hub(0);
    hub.plunder_deliver_requests.push_back({"key8", "warrior8"});
    hub.plunder_sink_requests.push_back({"key9", "warrior9"});
    pump_backend_after_step(hub, worker);
    ASSERT_TRUE(bridge_worker_eventually([&] { return backend.snapshot().size() == 2; }));
    auto applied = backend.snapshot();
    EXPECT_EQ(applied["/api/internal/guilds/plunder-deliver key8"].body, R"({"warriorId":"warrior8","idempotencyKey":"key8"})");
    EXPECT_EQ(applied["/api/internal/guilds/plunder-sink key9"].body, R"({"warriorId":"warrior9","idempotencyKey":"key9"})");
    worker.stop();
}

}  // namespace
}  // namespace tw
