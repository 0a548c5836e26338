#pragma once
// Interim: the backend sync worker's face as the server program sees it,
// until the worker exists. It never runs: start always fails (so a server
// configured with a backend refuses to start rather than silently dropping
// durable state), and a dead-letter replay reports failure.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "server/hub/interim_player_records.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_doors_stores.h"

namespace tw::interim {

struct VeskSyncWorker {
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

    std::atomic<bool> running{false};
    std::atomic<bool> backpressured{false};
    // Read by the telemetry snapshot.
    std::atomic<bool> enabled{false};
    std::atomic<uint64_t> pending_events{0};
    std::atomic<uint64_t> flushed_total{0};
    std::atomic<uint64_t> dead_lettered_total{0};

    bool start(const std::string&, const std::string&, const std::string&) { return false; }
    void stop() {}
    static int requeue_dead_letter_file(const std::string&, const std::string&) { return -1; }

    // Never running, it takes no request and has no answer.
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
    uint64_t enqueue(const VeskSyncEvent&) { return 0; }
    AckBatch drain_acks() { return {}; }
};

}  // namespace tw::interim
