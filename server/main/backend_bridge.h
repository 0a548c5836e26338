#pragma once
// Moves the hub's backend requests to the sync worker and the worker's
// answers back, once per tick, on the main thread. Neither side calls the
// other: the hub queues requests and takes answers through its own
// operations, the worker exposes enqueue and drain operations and two
// atomic flags (running, intake paused). A request the worker refuses is
// answered to the hub at once, so the hub never waits for an answer that
// cannot come; only a refused crypt read is left to the session's own crypt
// time-out.
//
// Written over the two types so that a fake hub and a fake worker pin every
// order and timing rule; the operations used are the ones both sides name.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "server/hub/backend/bridge_queues.h"
#include "shared/protocol/sea_registrar_messages.h"
#include "shared/protocol/snapshot_island.h"
#include "shared/protocol/snapshot_wildlife_traps.h"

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
    uint32_t owed_items_ticks = 0;       // ticks since the owed items were last compared
    std::string owed_items_sent;         // the owed-items text the worker last got
    size_t owed_held_seen = 0;           // the hub's owed-items mark at the last comparison
    uint64_t owed_delivered_seen = 0;
    uint64_t owed_intake_seen = 0;
};

inline constexpr uint32_t kOwedItemsEvery_ticks = 60;

// While the worker runs: the hub's owed items, when they changed, go to the
// worker, which keeps them on disk. They are compared in the tick an owed item
// was added or handed over (the hub's mark moved), once a second besides, and
// at once when asked. Called right after the hub's step, inside the worker's
// hand-over with the rest of the tick's events: the worker writes the owed
// items and those events into one file before it journals the events, so a
// restart neither hands a delivered item over again nor loses one.
template <typename Hub, typename Worker>
void pump_owed_items(BackendBridge& b, const Hub& hub, Worker& worker, bool now) {
    if (!worker.running.load(std::memory_order_acquire)) return;
    const auto mark = hub.owed_items_mark();
    const bool moved = mark.held != b.owed_held_seen || mark.delivered != b.owed_delivered_seen ||
                       mark.intake != b.owed_intake_seen;
    b.owed_held_seen = mark.held;
    b.owed_delivered_seen = mark.delivered;
    b.owed_intake_seen = mark.intake;
    if (!now && !moved && ++b.owed_items_ticks < kOwedItemsEvery_ticks) return;
    b.owed_items_ticks = 0;
    std::string text = hub.export_owed_items();
    if (text == b.owed_items_sent) return;
    b.owed_items_sent = text;
    worker.record_owed_items(std::move(text));
}

template <typename Worker>
bool worker_running(const Worker& w) {
    return w.running.load(std::memory_order_acquire);
}

inline constexpr const char* kTradeSyncUnavailable = "VESK trade sync queue unavailable";
inline constexpr const char* kTradeGoldOutOfRange = "trade gold amount out of range";
inline constexpr uint8_t kCrewResolveUnavailable = 4;  // the failed invite's code when the worker refused
inline constexpr uint16_t kRefusedHydrateStarterIron = 25;
inline constexpr uint8_t kOutlawSyncBrand = 0;
inline constexpr uint8_t kOutlawSyncSettlement = 2;

// What a backend island answer becomes for the hub: the island's buildings,
// workers and traps in the form the island snapshot carries.
struct IslandHydrateLists {
    std::vector<IslandBuildingNet> buildings;
    std::vector<std::pair<uint8_t, std::string>> worker_roles;
    std::vector<TrapNet> traps;
    std::vector<std::string> trap_ids;  // parallel to traps
};

inline constexpr float kHydrateHalfExtents_m[3] = {2.2f, 1.8f, 2.2f};
inline constexpr uint8_t kTrapStateArmed = 0;
inline constexpr uint8_t kTrapStateDisarmed = 3;

inline constexpr uint8_t kBuildingStageUnfinished = 0;
inline constexpr uint8_t kBuildingStageConstructed = 1;

// Buildings are numbered 1, 2, 3, ... in the backend's order.
template <typename Answer>
IslandHydrateLists convert_island_hydrate(const Answer& a) {
    IslandHydrateLists out;
    out.buildings.reserve(a.buildings.size());
    uint16_t id = 0;
    for (const auto& b : a.buildings) {
        IslandBuildingNet n{};
        n.destructible_value = 0xFFFFFFFFu;  // every part intact
        n.destructible_byte = 255;
        n.hit_points = 1000;
        n.id = ++id;
        n.kind = b.kind;
        n.material = b.material;
        n.construction_stage = b.constructed ? kBuildingStageConstructed : kBuildingStageUnfinished;
        n.status_flags = static_cast<uint8_t>((b.on_fire ? 1u : 0u) | (b.production_halted ? 2u : 0u));
        n.integrity_pct = b.integrity_pct;
        n.building_byte_7 = b.delivered_materials;
        n.building_level = b.required_materials;
        n.building_word_10 = static_cast<uint16_t>(static_cast<uint64_t>(b.uncollected_batch_gold) & 0xFFFFu);
        n.building_word_12 = static_cast<uint16_t>(std::min<uint64_t>(b.uncollected_batch_units, 65535u));
        n.position = Vec3{b.pos_x, b.pos_y, b.pos_z};
        n.half_extents = Vec3{kHydrateHalfExtents_m[0], kHydrateHalfExtents_m[1], kHydrateHalfExtents_m[2]};
        n.yaw = 0.0f;
        out.buildings.push_back(n);
    }
    out.worker_roles.reserve(a.workers.size());
    for (const auto& w : a.workers) out.worker_roles.emplace_back(w.role, w.name);
    out.traps.reserve(a.traps.size());
    out.trap_ids.reserve(a.traps.size());
    for (const auto& t : a.traps) {
        TrapNet n{};
        n.id = 0;
        n.kind = t.kind;
        n.state = t.armed ? kTrapStateArmed : kTrapStateDisarmed;
        n.pos = Vec3{t.pos_x, t.pos_y, t.pos_z};
        n.yaw = t.yaw;
        out.traps.push_back(n);
        out.trap_ids.push_back(t.id);
    }
    return out;
}

// The hub's deed record of a landmass the backend lists. The region, the
// holder's player id and the guild's number are the hub's to derive (0).
template <typename Entry, typename Landmass>
Entry convert_registrar_landmass(const Landmass& l) {
    Entry e{};
    e.region_id = 0;
    e.landmass_id = l.landmass_id;
    e.owner_warrior_key = l.owner_warrior_id;
    e.extra_text = l.owner_name;
    e.guild_id = l.owner_guild_id;
    e.guild_name = l.guild_tag;
    e.island_name = l.landmass_name;
    e.owner_key = 0;
    e.guild_hash = 0;
    e.fortress = l.guild_owned ? 1 : 0;
    e.q = l.q;
    e.r = l.r;
    e.tier = l.stage;
    e.lighthouse_built = l.has_lighthouse ? 1 : 0;
    e.auction_house_built = l.has_market ? 1 : 0;
    e.dungeon_seed = l.dungeon_seed;
    e.starter_mine_iron_remaining = l.starter_mine_iron_remaining;
    e.dungeon_cleared_stratum = l.dungeon_cleared_stratum;
    // The backend's mine figures count only when it sent them; otherwise a
    // landmass registered again keeps the progress the hub already holds.
    e.progress_known = l.has_mine_data ? 1 : 0;
    return e;
}

// The registrar window's state for the asking player from the backend's answer.
template <typename Answer>
SeaRegistrarStateMsg registrar_state_of(Answer&& a) {
    SeaRegistrarStateMsg m;
    m.ok = a.ok;
    m.has_parcel = a.has_own_parcel;
    m.q = a.own_q;
    m.r = a.own_r;
    m.wallet_gold = a.wallet_gold;
    m.status_text = std::move(a.message);
    m.parcels = std::move(a.occupied_parcels);
    m.archived_deeds = std::move(a.archived_deeds);
    return m;
}

// The hub's item definition from a catalogue entry, field by field.
template <typename Def, typename Entry>
Def convert_catalog_entry(Entry&& e) {
    Def d{};
    d.item_def_id = e.item_def_id;
    d.slug = std::move(e.slug);
    d.name = std::move(e.name);
    d.slot_kind = std::move(e.slot_kind);
    d.sub_id_and_rarity = hub::pack_sub_id_and_rarity(e.sub_id, e.rarity_tier);
    return d;
}

// The answers the hub gets for a request the worker would not take.
template <typename Hub, typename Request>
void refuse_island_hydrate(Hub& hub, const Request& r) {
    hub.apply_vesk_personal_island_hydrate(r.player_id, r.owner_player_id, std::string(), std::string(), std::string(),
                                           false, false, 0, 0, false, {}, {}, {}, {}, std::string(), 0,
                                           kRefusedHydrateStarterIron, false, 0);
}
template <typename Hub, typename Request>
void refuse_trap_action(Hub& hub, const Request& r) {
    hub.apply_vesk_trap_action(r.region_id, r.player_id, false, r.rearm, r.trap_kind, r.position, r.yaw, r.trap_slot,
                               std::string());
}
template <typename Worker, typename Hub, typename Request>
void refuse_fortress_lookup(Hub& hub, const Request& r) {
    typename Worker::FortressLookupResult refused{};
    refused.player_id = r.player_id;
    refused.guild_id = r.fortress_key;
    refused.gate_hp = 0;  // every value but the asker's is zero in a refusal
    refused.max_gate_hp = 0;
    hub.apply_vesk_fortress_lookup(refused);
}
template <typename Hub, typename Request>
void refuse_trade_settle(Hub& hub, const Request& r) {
    hub.apply_vesk_trade_settle(hub::low_half(r.trade_ids), hub::high_half(r.trade_ids), false, kTradeSyncUnavailable);
}
template <typename Worker, typename Hub, typename Request>
void refuse_merc_hire(Hub& hub, const Request& r) {
    typename Worker::MercHireResult refused{};
    refused.player_id = r.player_id;
    refused.employer_warrior_key = r.employer_warrior_key;
    refused.idempotency_key = r.idempotency_key;
    refused.hired = false;
    refused.loadout = r.loadout;
    refused.mercenary_name = r.veteran_name;
    refused.wipes_survived = 0;
    refused.relic_tier = 0;
    refused.caller_a = r.caller_a;
    refused.caller_b = r.caller_b;
    hub.apply_vesk_merc_hire(refused);
}

// Voice checks, crew resolves, island hydrates, dungeon unseals, arrival
// receipts, registrar actions and trap actions (after the chat poll).
template <typename Hub, typename Worker>
void pump_island_and_social_rows(const BackendBridge& b, Hub& hub, Worker& worker) {
    for (auto& r : hub.drain_voice_mute_initial_requests()) {
        if (!worker.enqueue_voice_mute_check(r.player_id, r.warrior_key, b.world_id, true)) {
            hub.note_voice_mute_enqueue_failed(r.player_id);
            std::fprintf(stderr,
                         "[voice] failed to enqueue initial moderation check for player %llu (staying fail-closed "
                         "muted)\n",
                         static_cast<unsigned long long>(r.player_id));
        }
    }
    for (auto& r : hub.drain_voice_mute_refresh_requests()) {
        if (!worker.enqueue_voice_mute_check(r.player_id, r.warrior_key, b.world_id, false)) {
            hub.note_voice_mute_enqueue_failed(r.player_id);
        }
    }
    for (const auto& a : worker.drain_voice_mute_checks()) {
        hub.apply_voice_mute_check(a.player_id, a.warrior_key, a.ok, a.muted);
    }

    for (auto& r : hub.drain_crew_resolve_requests()) {
        if (!worker.enqueue_crew_resolve(r.player_id, r.crew_code, b.world_id)) {
            hub.apply_resolved_crew_invite(r.player_id, r.crew_code, false, false, std::string(),
                                           kCrewResolveUnavailable);
        }
    }
    for (const auto& a : worker.drain_crew_resolves()) {
        hub.apply_resolved_crew_invite(a.player_id, a.crew_code, a.answered, a.active, a.leader_warrior_id,
                                       a.max_members);
    }

    for (auto& r : hub.drain_personal_island_hydrate_requests()) {
        if (!worker.enqueue_personal_island_hydrate(r.player_id, r.owner_player_id, r.owner_warrior_key)) {
            refuse_island_hydrate(hub, r);
        }
    }
    for (const auto& a : worker.drain_personal_island_hydrates()) {
        IslandHydrateLists l = convert_island_hydrate(a);
        hub.apply_vesk_personal_island_hydrate(a.player_id, a.owner_player_id, a.owner_warrior_id, a.island_id,
                                               a.display_name, a.ok, a.found, a.vault_gold, a.dock_skull_trophies,
                                               a.bunker_sealed, std::move(l.buildings), std::move(l.worker_roles),
                                               std::move(l.traps), std::move(l.trap_ids), a.landmass_id,
                                               a.dungeon_seed, a.starter_mine_iron_remaining, a.starter_mine_known,
                                               a.dungeon_cleared_stratum, a.stores_known, a.timber, a.cut_stone,
                                               a.iron);
    }

    for (auto& r : hub.drain_landmass_dungeon_unseals()) {
        worker.enqueue_landmass_dungeon_unseal(r.idempotency_key, r.landmass_id, r.island_id, r.owner_warrior_id,
                                               r.actor_warrior_id, r.cleared_stratum);
    }

    for (auto& r : hub.drain_personal_island_arrival_receipt_requests()) {
        worker.enqueue_personal_island_arrival_receipt(r.player_id, r.warrior_key, r.island_id);
    }
    for (const auto& a : worker.drain_personal_island_arrival_receipts()) {
        hub.apply_vesk_arrival_receipt(a.player_id, a.island_id, a.cargo_arrival_token, a.ok);
    }

    for (auto& r : hub.drain_sea_registrar_vesk_requests()) {
        worker.enqueue_sea_registrar_action(r.player_id, r.warrior_key, r.action);
    }
    for (auto& a : worker.drain_sea_registrar_results()) {
        using Entry = typename Hub::DeededLandmassEntry;
        std::vector<Entry> deeds;
        deeds.reserve(a.landmasses.size());
        for (const auto& l : a.landmasses) deeds.push_back(convert_registrar_landmass<Entry>(l));
        const uint64_t player = a.player_id;
        const bool has_wallet = a.has_wallet;
        hub.apply_vesk_sea_registrar_result(player, registrar_state_of(a), std::move(deeds), has_wallet);
    }

    for (auto& r : hub.drain_personal_island_trap_requests()) {
        if (!worker.enqueue_personal_island_trap_action(r.region_id, r.player_id, r.warrior_key, r.rearm, r.trap_kind,
                                                        r.position, r.yaw, r.trap_slot, r.trap_id)) {
            refuse_trap_action(hub, r);
        }
    }
    for (const auto& a : worker.drain_personal_island_trap_actions()) {
        hub.apply_vesk_trap_action(a.island_region_id, a.player_id, a.ok, a.rearm, a.trap_kind, a.pos, a.yaw,
                                   a.trap_slot, a.trap_id);
    }
}

// Outlaw settlements and fortress lookups and repairs (before the tomb lookups).
template <typename Hub, typename Worker>
void pump_outlaw_and_fortress_rows(Hub& hub, Worker& worker) {
    for (const auto& a : worker.drain_outlaw_settles()) hub.apply_vesk_outlaw_settle(a);

    for (auto& r : hub.drain_fortress_lookup_requests()) {
        if (!worker.enqueue_fortress_lookup(r.player_id, r.fortress_key)) refuse_fortress_lookup<Worker>(hub, r);
    }
    for (const auto& a : worker.drain_fortress_lookups()) hub.apply_vesk_fortress_lookup(a);

    for (auto& r : hub.drain_fortress_repair_requests()) {
        // The request's value is the fortress region.
        if (!worker.enqueue_fortress_repair(r.value, r.player_id, r.warrior_key, r.guild_id, r.idempotency_key)) {
            hub.apply_vesk_fortress_repair(r.value, false);  // the request's value is the fortress region
        }
    }
    for (const auto& a : worker.drain_fortress_repairs()) hub.apply_vesk_fortress_repair(a.fortress_region_id, a.ok);
}

// Mercenary hires and lifecycle events, trade settlements (after the tomb lookups).
template <typename Hub, typename Worker>
void pump_merc_and_trade_rows(const BackendBridge& b, Hub& hub, Worker& worker) {
    for (const auto& a : worker.drain_merc_hires()) hub.apply_vesk_merc_hire(a);

    for (auto& r : hub.drain_merc_lifecycle_requests()) {
        worker.enqueue_merc_lifecycle(r.kind, r.employer_warrior_key, r.contract_id, r.idempotency_key, r.session_key,
                                      r.excluded_session_key, r.delve_completed, r.boss_wiped, r.boss_name,
                                      r.adaptation_note, r.outcome_key);
    }

    for (const auto& a : worker.drain_trade_settles()) {
        hub.apply_vesk_trade_settle(a.trade_id, a.trade_revision, a.ok, a.error_message);
    }
    for (auto& r : hub.drain_trade_settle_requests()) {
        // The backend reads signed 32-bit amounts: a larger one is refused, never wrapped negative.
        const uint32_t gold_a = hub::low_half(r.gold), gold_b = hub::high_half(r.gold);
        if (gold_a > static_cast<uint32_t>(INT32_MAX) || gold_b > static_cast<uint32_t>(INT32_MAX)) {
            hub.apply_vesk_trade_settle(hub::low_half(r.trade_ids), hub::high_half(r.trade_ids), false,
                                        kTradeGoldOutOfRange);
            continue;
        }
        typename Worker::TradeSettleRequest q{};
        q.trade_id = hub::low_half(r.trade_ids);
        q.trade_revision = hub::high_half(r.trade_ids);
        q.idempotency_key = r.idempotency_key;
        q.world_id = b.world_id;
        q.warrior_a_id = r.warrior_a_id;
        q.warrior_b_id = r.warrior_b_id;
        q.gold_from_a = static_cast<int32_t>(gold_a);
        q.gold_from_b = static_cast<int32_t>(gold_b);
        q.vault_a = r.vault_a;
        q.vault_b = r.vault_b;
        if (!worker.enqueue_trade_settle(q)) refuse_trade_settle(hub, r);
    }

    for (auto& r : hub.drain_merc_hire_requests()) {
        if (!worker.enqueue_merc_hire(r.player_id, r.employer_warrior_key, r.loadout, r.veteran_name,
                                      r.idempotency_key, r.session_key, r.caller_a, r.caller_b)) {
            refuse_merc_hire<Worker>(hub, r);
        }
    }
}

// Before the hub's step, only while the worker runs.
template <typename Hub, typename Worker>
void pump_backend_before_step(BackendBridge& b, Hub& hub, Worker& worker) {
    if (!worker_running(worker)) return;

    // A crypt read the worker will not take gets no answer here: the session
    // counts it as in flight, and its crypt time-out reports it as failed.
    for (auto& r : hub.drain_crypt_fetch_requests()) worker.enqueue_crypt_fetch(r.player_id, r.warrior_key);
    for (auto& a : worker.drain_crypt_fetches()) {
        // Every part the answer carries is applied; a part it lacks leaves the session's own.
        if (a.ok) hub.apply_authoritative_vesk_build(a);
        else hub.note_crypt_fetch_failed(a.player_id, a.warrior_key);
    }

    b.item_catalog_timer_s += kBridgeTick_s;
    if (b.item_catalog_timer_s >= kItemCatalogInterval_s) {
        b.item_catalog_timer_s = 0.0;
        worker.enqueue_item_catalog_fetch(b.world_id);
    }
    bool fresh = false;
    auto catalog = worker.drain_item_catalog(&fresh);
    // Only a newly arrived catalogue replaces the hub's; an empty drain is not "no items".
    if (fresh) {
        std::vector<typename Hub::RegisteredItemDef> defs;
        defs.reserve(catalog.size());
        for (auto& e : catalog) defs.push_back(convert_catalog_entry<typename Hub::RegisteredItemDef>(std::move(e)));
        hub.set_registered_item_catalog(std::move(defs));
    }

    b.cross_chat_timer_s += kBridgeTick_s;
    if (b.cross_chat_timer_s >= kCrossChatPollInterval_s) {
        b.cross_chat_timer_s = 0.0;
        worker.enqueue_cross_chat_poll(b.world_id, b.instance_id, b.cross_chat_cursor);
    }
    for (const auto& e : worker.drain_cross_chat_events(&b.cross_chat_cursor)) {
        hub.ingest_cross_instance_chat(e.channel, e.sender_warrior_id, e.sender_name, e.target_name, e.crew_code,
                                       e.guild_id, e.text);
    }

    pump_island_and_social_rows(b, hub, worker);
    pump_outlaw_and_fortress_rows(hub, worker);

    for (auto& r : hub.drain_tomb_lookup_requests()) {
        if (!worker.enqueue_tomb_lookup(r.region_id, r.q, r.r, r.seed_text)) hub.note_tomb_lookup_failed(r.region_id);
    }
    for (const auto& a : worker.drain_tomb_lookups()) {
        hub.apply_sealed_tomb_lookup(a.region_id, a.ok, a.found, a.tomb_id, a.design_name, a.built_in_element);
    }

    pump_merc_and_trade_rows(b, hub, worker);
}

// After the hub's step: durable journaling requests, each only while the
// worker runs (checked per request); without a worker they are dropped, as a
// server without a backend keeps no durable history.
template <typename Hub, typename Worker>
void pump_backend_after_step(Hub& hub, Worker& worker) {
    for (auto& r : hub.drain_siege_plunder_requests()) {
        if (worker_running(worker)) {
            worker.enqueue_siege_plunder(r.idempotency_key, r.defender_guild_id, r.attacker_guild_id,
                                         r.attacker_warrior_key);
        }
    }
    for (auto& r : hub.drain_plunder_deliver_requests()) {
        if (worker_running(worker)) worker.enqueue_plunder_deliver(r.idempotency_key, r.warrior_key);
    }
    for (auto& r : hub.drain_plunder_sink_requests()) {
        if (worker_running(worker)) worker.enqueue_plunder_sink(r.idempotency_key, r.warrior_key);
    }
    for (auto& r : hub.drain_personal_island_trap_triggers()) {
        if (worker_running(worker)) {
            worker.enqueue_personal_island_trap_trigger(r.idempotency_key, r.island_id, r.trap_id, r.trap_kind,
                                                        r.position);
        }
    }
    for (auto& r : hub.drain_personal_island_state_saves()) {
        if (worker_running(worker)) worker.enqueue_personal_island_state(r.idempotency_key, r.save);
    }
    for (auto& r : hub.drain_outlaw_sync_requests()) {
        if (!worker_running(worker)) continue;
        if (r.kind == kOutlawSyncBrand) {
            worker.enqueue_outlaw_brand(r.idempotency_key, r.warrior_id, r.brand_reason, r.fine_gold, r.x, r.z);
        } else if (r.kind == kOutlawSyncSettlement &&
                   !(r.hunter_warrior_id.empty() && r.island_owner_warrior_id.empty())) {
            // A settlement that names neither a hunter nor an island owner pays nobody: not sent.
            worker.enqueue_outlaw_settle(r.idempotency_key, r.warrior_id, r.hunter_warrior_id, r.collection_mode,
                                         r.destroyed_gear_value_gold, r.island_owner_warrior_id);
        }
    }
}

// Late in the tick, only while the worker runs: our own world-chat lines for
// the other servers, and players' moderation reports. Drained either way.
template <typename Hub, typename Worker>
void pump_backend_late(const BackendBridge& b, Hub& hub, Worker& worker) {
    const bool running = worker_running(worker);
    for (auto& c : hub.drain_cross_instance_chats()) {
        if (!running) continue;
        typename Worker::CrossChatEvent e{};
        e.channel = c.channel;
        e.sender_warrior_id = c.sender_warrior_id;
        e.sender_name = c.sender_name;
        e.target_name = c.target_name;
        e.crew_code = c.crew_code;
        e.guild_id = c.guild_id;
        e.text = c.text;
        e.sequence = 0;
        worker.enqueue_cross_chat_publish(b.world_id, b.instance_id, e);
    }
    for (auto& r : hub.drain_moderation_reports()) {
        if (!running) continue;
        worker.enqueue_moderation_report(r.idempotency_key, b.world_id, r.reporter_warrior_id, r.reporter_name,
                                         r.target_warrior_id, r.target_name, r.reason, r.verified_chat_log);
    }
}

// Without a running worker the pre-step requests are answered as refused at
// once (no log lines), so the hub never waits and no queue grows; durable
// requests are dropped, as a server without a backend keeps no history.
template <typename Worker, typename Hub>
void refuse_backend_requests(Hub& hub) {
    for (auto& r : hub.drain_crypt_fetch_requests()) hub.note_crypt_fetch_failed(r.player_id, r.warrior_key);
    for (auto& r : hub.drain_voice_mute_initial_requests()) hub.note_voice_mute_enqueue_failed(r.player_id);
    for (auto& r : hub.drain_voice_mute_refresh_requests()) hub.note_voice_mute_enqueue_failed(r.player_id);
    for (auto& r : hub.drain_crew_resolve_requests()) {
        hub.apply_resolved_crew_invite(r.player_id, r.crew_code, false, false, std::string(), kCrewResolveUnavailable);
    }
    for (auto& r : hub.drain_personal_island_hydrate_requests()) refuse_island_hydrate(hub, r);
    hub.drain_landmass_dungeon_unseals();
    hub.drain_personal_island_arrival_receipt_requests();
    hub.drain_sea_registrar_vesk_requests();
    for (auto& r : hub.drain_personal_island_trap_requests()) refuse_trap_action(hub, r);
    for (auto& r : hub.drain_fortress_lookup_requests()) refuse_fortress_lookup<Worker>(hub, r);
    for (auto& r : hub.drain_fortress_repair_requests()) hub.apply_vesk_fortress_repair(r.value, false);
    for (auto& r : hub.drain_tomb_lookup_requests()) hub.note_tomb_lookup_failed(r.region_id);
    hub.drain_merc_lifecycle_requests();
    for (auto& r : hub.drain_trade_settle_requests()) refuse_trade_settle(hub, r);
    for (auto& r : hub.drain_merc_hire_requests()) refuse_merc_hire<Worker>(hub, r);
}

// Durable sync events, with or without a running worker. While the worker's
// pipeline is saturated the hub keeps this tick's events (merged by key) and
// earlier deferred ones are not drained again; once the pressure ends they
// come back first.
template <typename Hub, typename Worker>
void pump_sync_events(Hub& hub, Worker& worker) {
    const bool running = worker_running(worker);
    const bool pressed = worker.intake_paused.load(std::memory_order_acquire);
    for (auto& ev : hub.drain_sync_events(!pressed)) {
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
    hub.reject_failed_tickets(acks.rejected_tickets);
    hub.confirm_persisted_tickets(acks.persisted_tickets);
    hub.advance_persisted_sync(acks.durable_watermark);
}

}  // namespace tw
