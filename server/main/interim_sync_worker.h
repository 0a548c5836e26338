#pragma once
// Interim: the face of the backend sync worker that the backend bridge pumps.
// Durable events, back-pressure and acknowledgements go to the real worker;
// the fetches (authoritative builds, the item catalogue, cross-instance chat,
// tomb lookups) and the plunder requests wait for the worker's fetch jobs:
// until then every fetch is refused at once, so the hub falls back on its
// retry back-off instead of waiting on an answer that cannot come.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "server/sync/vesk_sync_worker.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_doors_stores.h"

namespace tw::interim {

struct SyncWorkerFace {
    explicit SyncWorkerFace(tw::VeskSyncWorker& worker)
        : w(worker), running(worker.running), backpressured(worker.intake_paused) {}

    // Answer records the backend bridge carries.
    struct CryptFetchResult {
        uint64_t player_id = 0;
        std::string warrior_key;
        uint8_t success = 0;               // 1 when the backend answered with a build
        LoadoutId loadout = 1;
        bool has_saved_build = false;
        SavedBuildConfig saved_build{};
        std::vector<InventoryItem> vault;
    };
    struct ItemCatalogEntry {
        uint16_t item_def_id = 0;
        std::string name, icon, category;
        uint8_t rarity = 0, slot = 0;
    };
    struct CrossChatEvent {
        uint8_t channel = 0;
        std::string sender_warrior_id, sender_name, target_name, crew_code, guild_id, text;
        uint64_t sequence = 0;
    };
    struct TombLookupResult {
        uint64_t region_id = 0;
        bool ok = false, found = false;
        std::string tomb_id, design_name, built_in_element;
    };
    struct AckBatch {
        uint64_t watermark = 0;
        std::vector<uint64_t> persisted, rejected;
    };

    tw::VeskSyncWorker& w;
    std::atomic<bool>& running;
    std::atomic<bool>& backpressured;

    // The fetch jobs: refused until the worker runs them.
    bool enqueue_crypt_fetch(uint64_t, const std::string&) { return false; }
    std::vector<CryptFetchResult> drain_crypt_fetches() { return {}; }
    bool enqueue_item_catalog_fetch(const std::string&) { return false; }
    std::vector<ItemCatalogEntry> drain_item_catalog(bool& fresh) {
        fresh = false;
        return {};
    }
    bool enqueue_cross_chat_poll(const std::string&, const std::string&, uint64_t) { return false; }
    std::vector<CrossChatEvent> drain_cross_chat_events(uint64_t&) { return {}; }
    bool enqueue_tomb_lookup(uint64_t, int32_t, int32_t, const std::string&) { return false; }
    std::vector<TombLookupResult> drain_tomb_lookups() { return {}; }
    void enqueue_plunder_deliver(const std::string&, const std::string&) {}
    void enqueue_plunder_sink(const std::string&, const std::string&) {}
    uint64_t enqueue(const VeskSyncEvent& e) { return w.enqueue(e); }
    AckBatch drain_acks() {
        tw::VeskSyncWorker::SyncAckBatch a = w.drain_acks();
        return AckBatch{a.durable_watermark, std::move(a.persisted_tickets), std::move(a.rejected_tickets)};
    }
};

}  // namespace tw::interim
