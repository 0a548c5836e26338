#pragma once
// Interim: the hub operations the backend bridge needs that the region hub
// does not have yet: cross-instance chat intake, the
// deferral and acknowledgement of durable sync events, and the answers of
// the player-service and economy lookups (crews, islands, the registrar,
// traps, outlaws, fortresses, mercenaries, trades), whose services are not
// built: their answers change nothing yet. Everything else is the hub's own
// operation or queue, passed through.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/hub/region_manager.h"
#include "server/hub/bridge_queues.h"
#include "server/interim/hub/interim_island_hydrate.h"
#include "server/interim/main/interim_bridge_worker.h"
#include "server/interim/main/interim_sync_worker.h"

namespace tw::interim {

struct BridgeHub {
    using DeededLandmassEntry = RegionManager::DeededLandmassEntry;
    RegionManager& hub;
    // Events the worker could not take yet, one per idempotency key, oldest first.
    std::vector<VeskSyncEvent> deferred;
    using RegisteredItemDef = RegionManager::RegisteredItemDef;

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

    // The remaining queues.
    hub::BridgeQueues& q() { return hub.bridge_queues; }
    auto drain_voice_mute_initial_requests() { return hub.drain_voice_mute_initial_requests(); }
    auto drain_voice_mute_refresh_requests() { return tw::drain_voice_mute_refresh_requests(hub); }
    auto drain_merc_lifecycle_requests() { return hub.drain_merc_lifecycle_requests(); }
    auto drain_crew_resolve_requests() { return hub::take_queue(q().crew_resolve_requests); }
    auto drain_personal_island_hydrate_requests() { return hub::take_queue(q().personal_island_hydrate_requests); }
    auto drain_landmass_dungeon_unseals() { return hub::take_queue(q().landmass_dungeon_unseals); }
    auto drain_personal_island_arrival_receipt_requests() {
        return hub::take_queue(q().personal_island_arrival_receipt_requests);
    }
    auto drain_sea_registrar_vesk_requests() { return hub::take_queue(q().sea_registrar_vesk_requests); }
    auto drain_personal_island_trap_requests() { return hub::take_queue(q().personal_island_trap_requests); }
    auto drain_fortress_lookup_requests() { return hub::take_queue(q().fortress_lookup_requests); }
    auto drain_fortress_repair_requests() { return hub::take_queue(q().fortress_repair_requests); }
    auto drain_merc_hire_requests() { return hub::take_queue(q().merc_hire_requests); }
    auto drain_trade_settle_requests() { return hub::take_queue(q().trade_settle_requests); }
    auto drain_siege_plunder_requests() { return hub::take_queue(q().siege_plunder_requests); }
    auto drain_personal_island_trap_triggers() { return hub::take_queue(q().personal_island_trap_triggers); }
    auto drain_outlaw_sync_requests() { return hub::take_queue(q().outlaw_sync_requests); }
    auto drain_cross_instance_chats() { return hub::take_queue(q().cross_instance_chats); }
    auto drain_moderation_reports() { return hub::take_queue(q().moderation_reports); }

    void note_voice_mute_enqueue_failed(uint64_t player) { tw::note_voice_mute_enqueue_failed(hub, player); }
    void apply_voice_mute_check(uint64_t player, const std::string& key, bool ok, bool muted) {
        tw::apply_voice_mute_check(hub, player, key, ok, muted);
    }

    // Answers of services not built yet: nothing in the hub waits on them.
    void apply_resolved_crew_invite(uint64_t, const std::string&, bool, bool, const std::string&, uint8_t) {}
    // Only the island's rebuild with its buildings; visitors, workers, traps and the mine wait.
    void apply_vesk_personal_island_hydrate(uint64_t, uint64_t owner, const std::string& owner_key,
                                            const std::string& island_id, const std::string& name, bool ok,
                                            bool found, uint32_t vault_gold, uint16_t trophies, bool,
                                            std::vector<IslandBuildingNet> buildings,
                                            std::vector<std::pair<uint8_t, std::string>>, std::vector<TrapNet>,
                                            std::vector<std::string>, const std::string&, uint64_t, uint16_t, bool,
                                            uint8_t) {
        interim::rebuild_hydrated_personal_island(hub, owner, owner_key, island_id, name, ok, found, vault_gold,
                                                  trophies, buildings);
    }
    void apply_vesk_arrival_receipt(uint64_t, const std::string&, const std::string&, bool) {}
    void apply_vesk_sea_registrar_result(uint64_t, const SeaRegistrarStateMsg&, std::vector<DeededLandmassEntry>,
                                         bool) {}
    void apply_vesk_trap_action(uint64_t, uint64_t, bool, bool, uint8_t, const Vec3&, float, uint16_t,
                                const std::string&) {}
    void apply_vesk_outlaw_settle(const BridgeWorker::OutlawSettleResult&) {}
    void apply_vesk_fortress_lookup(const BridgeWorker::FortressLookupResult&) {}
    void apply_vesk_fortress_repair(uint64_t, bool) {}
    void apply_vesk_merc_hire(const BridgeWorker::MercHireResult&) {}
    void apply_vesk_trade_settle(uint32_t, uint32_t, bool, const std::string&) {}

    void set_registered_item_catalog(std::vector<RegisteredItemDef> defs) {
        hub.set_registered_item_catalog(std::move(defs));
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
