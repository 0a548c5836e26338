#pragma once
// Interim: the hub operations the backend bridge needs that the region hub
// does not have yet: the item catalogue, cross-instance chat intake, and the
// deferral and acknowledgement of durable sync events. Everything else is
// the hub's own operation, passed through.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/hub/region_manager.h"
#include "server/main/interim_sync_worker.h"

namespace tw::interim {

struct BridgeHub {
    RegionManager& hub;
    // Events the worker could not take yet, one per idempotency key, oldest first.
    std::vector<VeskSyncEvent> deferred;
    std::vector<SyncWorkerFace::ItemCatalogEntry> item_catalog;

    auto drain_crypt_fetch_requests() { return hub.drain_crypt_fetch_requests(); }
    auto drain_tomb_lookup_requests() { return hub.drain_tomb_lookup_requests(); }
    auto drain_plunder_deliver_requests() { return hub.drain_plunder_deliver_requests(); }
    auto drain_plunder_sink_requests() { return hub.drain_plunder_sink_requests(); }
    void note_crypt_fetch_failed(uint64_t player, const std::string& key) { hub.note_crypt_fetch_failed(player, key); }
    void apply_authoritative_vesk_build(uint64_t player, const std::string& key, LoadoutId loadout,
                                        const SavedBuildConfig* build, const std::vector<InventoryItem>* vault) {
        hub.apply_authoritative_vesk_build(player, key, loadout, build, vault);
    }
    void note_tomb_lookup_failed(uint64_t region) { hub.note_tomb_lookup_failed(region); }
    void apply_sealed_tomb_lookup(uint64_t region, bool ok, bool found, const std::string& id,
                                  const std::string& design, const std::string& element) {
        hub.apply_sealed_tomb_lookup(region, ok, found, id, design, element);
    }

    void set_registered_item_catalog(std::vector<SyncWorkerFace::ItemCatalogEntry> list) {
        item_catalog = std::move(list);
    }
    // No cross-instance chat channel exists in the hub yet: lines from other servers are not shown.
    void ingest_cross_instance_chat(uint8_t, const std::string&, const std::string&, const std::string&,
                                    const std::string&, const std::string&, const std::string&) {}

    std::vector<VeskSyncEvent> drain_sync_events(bool include_deferred) {
        std::vector<VeskSyncEvent> out;
        if (include_deferred) {
            out = std::move(deferred);
            deferred.clear();
        }
        for (VeskSyncEvent& e : hub.drain_sync_events()) out.push_back(std::move(e));
        return out;
    }
    void defer_sync_event(VeskSyncEvent e) {
        for (VeskSyncEvent& d : deferred) {
            if (d.idempotency_key == e.idempotency_key) {
                d = std::move(e);  // the newer state of the same record supersedes the waiting one
                return;
            }
        }
        deferred.push_back(std::move(e));
    }
    void bind_sync_ticket(const std::string&, uint64_t) {}
    void reject_failed_tickets(const std::vector<uint64_t>&) {}
    void confirm_persisted_tickets(const std::vector<uint64_t>&) {}
    void advance_persisted_sync(uint64_t) {}
    uint64_t deferred_sync_count() const { return deferred.size(); }
};

}  // namespace tw::interim
