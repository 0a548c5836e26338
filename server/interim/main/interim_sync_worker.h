#pragma once
// Interim: the face of the backend sync worker that the backend bridge pumps,
// until the bridge names the worker's own operations and records. Every
// call goes to the real worker; the face only fills the region's default
// class actions into answers read from the backend.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "server/interim/hub/interim_loadout_rules.h"
#include "server/sync/vesk_sync_worker.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_doors_stores.h"

namespace tw::interim {

struct SyncWorkerFace {
    explicit SyncWorkerFace(tw::VeskSyncWorker& worker)
        : w(worker), running(worker.running), backpressured(worker.intake_paused) {
        if (!w.class_action_defaults) w.class_action_defaults = &interim::build_default_actions_for_weapon;
    }

    // Answer records the backend bridge carries.
    using CryptFetchResult = tw::CryptBuildFetchResult;
    using ItemCatalogEntry = tw::CatalogItemDefNet;
    using CrossChatEvent = tw::CrossChatEvent;
    using TombLookupResult = tw::TombLookupResult;
    struct AckBatch {
        uint64_t watermark = 0;
        std::vector<uint64_t> persisted, rejected;
    };

    tw::VeskSyncWorker& w;
    std::atomic<bool>& running;
    std::atomic<bool>& backpressured;

    bool enqueue_crypt_fetch(uint64_t player, const std::string& key) { return w.enqueue_crypt_fetch(player, key); }
    std::vector<CryptFetchResult> drain_crypt_fetches() { return w.drain_crypt_fetches(); }
    bool enqueue_item_catalog_fetch(const std::string& world) { return w.enqueue_item_catalog_fetch(world); }
    std::vector<ItemCatalogEntry> drain_item_catalog(bool& fresh) { return w.drain_item_catalog(&fresh); }
    bool enqueue_cross_chat_poll(const std::string& world, const std::string& instance, uint64_t after) {
        return w.enqueue_cross_chat_poll(world, instance, after);
    }
    std::vector<CrossChatEvent> drain_cross_chat_events(uint64_t& cursor) { return w.drain_cross_chat_events(&cursor); }
    bool enqueue_tomb_lookup(uint64_t region, int32_t x, int32_t y, const std::string& seed) {
        return w.enqueue_tomb_lookup(region, x, y, seed);
    }
    std::vector<TombLookupResult> drain_tomb_lookups() { return w.drain_tomb_lookups(); }
    // The bridge names the warrior first; the worker's builders take the key first.
    void enqueue_plunder_deliver(const std::string& warrior, const std::string& key) {
        w.enqueue_plunder_deliver(key, warrior);
    }
    void enqueue_plunder_sink(const std::string& warrior, const std::string& key) { w.enqueue_plunder_sink(key, warrior); }
    uint64_t enqueue(const VeskSyncEvent& e) { return w.enqueue(e); }
    AckBatch drain_acks() {
        tw::VeskSyncWorker::SyncAckBatch a = w.drain_acks();
        return AckBatch{a.durable_watermark, std::move(a.persisted_tickets), std::move(a.rejected_tickets)};
    }
};

}  // namespace tw::interim
