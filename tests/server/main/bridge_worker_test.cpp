#include "server/hub/travel/region_manager.h"
#include "server/sync/vesk_sync_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "server/hub/backend/sync_json.h"
#include "server/main/backend_bridge.h"
#include "server/sync/backend_http.h"
#include "server/sync/sync_event.h"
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

// The most the server writes of one warrior's stores, each store at the most
// the read keeps of it, every number at its widest and every name escaped
// twice over: the read answer that carries it back.
std::string largest_player_state_answer(std::string& quest_doc) {
    InventoryItem widest{};
    widest.category = 5;
    widest.subtype = 255;
    widest.targetBone = 255;
    widest.count = 255;
    widest.itemDefId = 65535;
    widest.itemSeed = 65535;
    const std::vector<InventoryItem> vault(kCryptVaultCap, widest);
    std::array<std::vector<InventoryItem>, kUnboundCustodyStoreCount> stores;
    for (size_t k = 0; k < stores.size(); ++k) stores[k].assign(kUnboundCustodyItemCaps[k], widest);
    const std::vector<BoundOssuaryEntry> ossuary(kCryptOssuaryCap, BoundOssuaryEntry{widest, 1, 0, UINT64_MAX});
    SavedBuildConfig build{};
    build.has_build = 1;
    build.mainWeapon = 12;
    build.offhand = 4;
    build.spellElement = 3;
    build.beltSidearm = 12;
    for (uint8_t& b : build.boneArmor) b = 4;
    for (uint16_t& id : build.slotItemDefIds) id = 65535;
    std::memset(build.standName, '"', kStandNameCapacity - 1);  // each one written as two bytes
    build.standName[kStandNameCapacity - 1] = '\0';
    std::array<SavedBuildConfig, kArmoryStandCount> stands;
    stands.fill(build);
    CustomClassConfig cls{};
    cls.enabled = 1;
    cls.crest = 11;
    cls.build = build;
    for (ActionSlotSpec& a : cls.actions) a = ActionSlotSpec{4, 255, 255, 255, 65535};
    const std::vector<CustomClassConfig> classes(kCryptCustomClassCap, cls);
    goals::GoalTracker quests;
    for (size_t i = 0; i < kQuestDocPinnedMax; ++i) quests.pinned.push_back(UINT32_MAX);
    for (size_t i = 0; i < kQuestDocGoalsMax; ++i) {
        goals::ActiveGoalState g;
        g.id = UINT32_MAX;
        g.status = 5;
        g.step = 255;
        g.step_count = static_cast<uint8_t>(g.progress.size());
        g.ink_mask = 255;
        g.progress.fill(65535);
        quests.goals.push_back(g);
    }
    quest_doc = serialize_quest_state_json(quests);
    return "{\"crypt\":{\"equippedLoadout\":4,\"buildConfig\":" + serialize_saved_build_json(build) +
           ",\"armoryStands\":" + serialize_armory_stands_json(stands) +
           ",\"customClasses\":" + serialize_custom_classes_json(classes) +
           ",\"fieldSackSlots\":" + serialize_field_sack_slots_json({15, 15, 15}) +
           ",\"vault\":" + serialize_vault_json(vault) +
           ",\"custody\":" + serialize_custody_json(ossuary, stores, UINT32_MAX) +
           ",\"hearthBind\":4,\"questStateJson\":\"" + json_esc(quest_doc) + "\"}" +
           ",\"inventory\":{\"gold\":4294967295}}";
}

// A warrior with every store full still gets the whole of it back: the read is
// not refused for its size (the warrior would never hydrate, and could never
// bind a chest), nor cut (half the stores would be taken for all of them).
TEST(BridgeWorker, TheLargestStoredStateReadsBackWhole) {
    std::string quest_doc;
    const std::string answer = largest_player_state_answer(quest_doc);
    ASSERT_GT(answer.size(), kBackendPostCapBytes) << "larger than the other answers' cap";
    ASSERT_LE(answer.size(), kBackendStateReadCapBytes) << "the read's own cap holds it";
    stand_in::StandIn backend;
    ASSERT_TRUE(backend.start(0, kSecretBridgeWorker));
    backend.set_answer("/api/internal/player-state-read", 200, answer);
    VeskSyncWorker worker;
    ASSERT_TRUE(worker.start("http://127.0.0.1:" + std::to_string(backend.port), kSecretBridgeWorker, ""));
    ASSERT_TRUE(worker.enqueue_crypt_fetch(7, "w7"));
    std::vector<VeskSyncWorker::CryptBuildFetchResult> got;
    ASSERT_TRUE(bridge_worker_eventually([&] {
        for (auto& r : worker.drain_crypt_fetches()) got.push_back(std::move(r));
        return !got.empty();
    }));
    worker.stop();
    const VeskSyncWorker::CryptBuildFetchResult& r = got[0];
    std::printf("[state] the largest stored state reads back in %zu bytes\n", answer.size());
    ASSERT_TRUE(r.ok) << answer.size() << " bytes";
    EXPECT_EQ(r.vault_items.size(), kCryptVaultCap);
    ASSERT_TRUE(r.has_custody);
    EXPECT_EQ(r.ossuary.size(), kCryptOssuaryCap);
    for (size_t k = 0; k < kUnboundCustodyStoreCount; ++k) EXPECT_EQ(r.custody_stores[k].size(), kUnboundCustodyItemCaps[k]) << k;
    EXPECT_EQ(r.custom_classes.size(), kCryptCustomClassCap);
    EXPECT_EQ(r.quest_state_json, quest_doc) << "the last part of the answer arrived too";
    EXPECT_EQ(r.inventory_gold, UINT32_MAX);
}

}  // namespace
}  // namespace tw
