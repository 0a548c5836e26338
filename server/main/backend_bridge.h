#pragma once
// Moves the hub's backend requests to the sync worker and the worker's
// answers back, once per tick, on the main thread. Neither side calls the
// other: the hub queues requests and takes answers through its own
// operations, the worker exposes enqueue and drain operations and two
// atomic flags (running, back-pressured). A request the worker refuses is
// answered to the hub at once, so the hub never waits for an answer that
// cannot come.
//
// Written over the two types so that a fake hub and a fake worker pin every
// order and timing rule; the operations used are the ones both sides name.
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tw {

// The bridge's timers advance by the single-precision tick widened to double,
// so that the catalogue fetch falls on every 3,600th tick and the chat poll
// on every 60th, as the float tick has always made them.
constexpr double kBridgeTick_s = static_cast<double>(1.0f / 60.0f);
constexpr double kItemCatalogInterval_s = 60.0;
constexpr double kCrossChatPollInterval_s = 1.0;

struct BackendBridge {
    std::string world_id = "world-1";
    std::string instance_id;             // tells our own cross-instance chat from other servers'
    uint64_t cross_chat_cursor = 0;      // advanced by the worker's chat answers
    double item_catalog_timer_s = 60.0;  // at 60 the first bridge tick fetches at once
    double cross_chat_timer_s = 0.0;
};

template <typename Worker>
bool worker_running(const Worker& w) {
    return w.running.load(std::memory_order_acquire);
}

// Before the hub's step, only while the worker runs.
template <typename Hub, typename Worker>
void pump_backend_before_step(BackendBridge& b, Hub& hub, Worker& worker) {
    if (!worker_running(worker)) return;

    for (auto& r : hub.drain_crypt_fetch_requests()) {
        if (!worker.enqueue_crypt_fetch(r.player_id, r.warrior_key)) {
            hub.note_crypt_fetch_failed(r.player_id, r.warrior_key);
        }
    }
    for (auto& a : worker.drain_crypt_fetches()) {
        if (a.success == 1) {
            hub.apply_authoritative_vesk_build(a.player_id, a.warrior_key, a.loadout,
                                               a.has_saved_build ? &a.saved_build : nullptr, &a.vault);
        } else {
            hub.note_crypt_fetch_failed(a.player_id, a.warrior_key);
        }
    }

    b.item_catalog_timer_s += kBridgeTick_s;
    if (b.item_catalog_timer_s >= kItemCatalogInterval_s) {
        b.item_catalog_timer_s = 0.0;
        worker.enqueue_item_catalog_fetch(b.world_id);
    }
    bool fresh = false;
    auto catalog = worker.drain_item_catalog(fresh);
    // Only a newly arrived catalogue replaces the hub's; an empty drain is not "no items".
    if (fresh) hub.set_registered_item_catalog(std::move(catalog));

    b.cross_chat_timer_s += kBridgeTick_s;
    if (b.cross_chat_timer_s >= kCrossChatPollInterval_s) {
        b.cross_chat_timer_s = 0.0;
        worker.enqueue_cross_chat_poll(b.world_id, b.instance_id, b.cross_chat_cursor);
    }
    for (const auto& e : worker.drain_cross_chat_events(b.cross_chat_cursor)) {
        hub.ingest_cross_instance_chat(e.channel, e.sender_warrior_id, e.sender_name, e.target_name, e.crew_code,
                                       e.guild_id, e.text);
    }

    for (auto& r : hub.drain_tomb_lookup_requests()) {
        if (!worker.enqueue_tomb_lookup(r.region_id, r.q, r.r, r.seed_text)) hub.note_tomb_lookup_failed(r.region_id);
    }
    for (const auto& a : worker.drain_tomb_lookups()) {
        hub.apply_sealed_tomb_lookup(a.region_id, a.ok, a.found, a.tomb_id, a.design_name, a.built_in_element);
    }
}

// After the hub's step: durable journaling requests, each only while the
// worker runs (checked per request); without a worker they are dropped, as a
// server without a backend keeps no durable history.
template <typename Hub, typename Worker>
void pump_backend_after_step(Hub& hub, Worker& worker) {
    for (auto& r : hub.drain_plunder_deliver_requests()) {
        if (worker_running(worker)) worker.enqueue_plunder_deliver(r.warrior_key, r.idempotency_key);
    }
    for (auto& r : hub.drain_plunder_sink_requests()) {
        if (worker_running(worker)) worker.enqueue_plunder_sink(r.warrior_key, r.idempotency_key);
    }
}

// Durable sync events, with or without a running worker. While the worker's
// pipeline is saturated the hub keeps this tick's events (merged by key) and
// earlier deferred ones are not drained again; once the pressure ends they
// come back first.
template <typename Hub, typename Worker>
void pump_sync_events(Hub& hub, Worker& worker) {
    const bool running = worker_running(worker);
    const bool pressed = worker.backpressured.load(std::memory_order_acquire);
    for (auto& ev : hub.drain_sync_events(!pressed)) {
        // The worker never takes an event that names no warrior: kept, it
        // would be offered again every tick.
        if (ev.warrior_id.empty() && ev.warrior_name.empty()) continue;
        if (running && pressed) {
            hub.defer_sync_event(std::move(ev));
            continue;
        }
        const std::string key = ev.idempotency_key;
        const uint64_t ticket = worker.enqueue(ev);
        if (ticket != 0) hub.bind_sync_ticket(key, ticket);
        else if (running) hub.defer_sync_event(std::move(ev));
        // Not running: dropped.
    }
    auto acks = worker.drain_acks();
    hub.reject_failed_tickets(acks.rejected);
    hub.confirm_persisted_tickets(acks.persisted);
    hub.advance_persisted_sync(acks.watermark);
}

}  // namespace tw
