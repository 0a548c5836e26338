/*
 * Runs the bridge's pump functions against two in-memory doubles, one standing for the hub and one
 * for the sync worker, and compares the text lines they write down. Requests start in the hub
 * double's queues, a pump hands them to the worker double, which records them in `asked`, and
 * answers loaded beforehand into the worker double come back as lines in the hub double's `log`.
 * Both lists are compared as whole sequences in many tests, so the order in which the bridge works
 * through its rows is part of what is checked. The pumps have their own places in a tick: before
 * the step, after it, late, and separate ones for sync events and owed items. Three worker
 * conditions recur and give different results: stopped, refusing, and paused intake.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "server/hub/backend/bridge_queues.h"
#include "shared/quests/quest_package.h"
#include "server/hub/islands/deeded_landmass.h"
#include "server/main/backend_bridge.h"
#include "server/sync/vesk_sync_worker.h"

namespace tw {
namespace {

// Built positionally, as in `{"a", 1}`, so the field order matters. The default warrior makes such
// a short event name someone; a test that wants an event without a warrior has to pass the empty
// strings itself.
struct Event {
    std::string idempotency_key;
    int payload = 0;
    std::string warrior_id = "w-1";
    std::string warrior_name{};
};

// The hub side: queues of requests and a log of what reached it.
struct FakeHub {
    struct CryptReq { uint64_t player_id; std::string warrior_key; };
    struct TombReq { uint64_t region_id; int32_t q, r; std::string seed_text; };
    struct Plunder { std::string idempotency_key, warrior_key; };
    std::vector<CryptReq> crypt;
    std::vector<TombReq> tombs;
    std::vector<Plunder> delivers, sinks;
    std::vector<Event> fresh_events;      // this tick's
    std::vector<Event> deferred;          // kept for later, one per key
    std::vector<std::string> log;
    // One entry for each drain of sync events, holding the flag the bridge passed. It shows
    // whether the bridge asked for the kept events back, which the events themselves would not
    // reveal.
    std::vector<bool> drained_with_deferred;

    // Returning the moved member by value move-constructs the result and leaves the member empty,
    // so a second drain in a later tick yields nothing. The tests also read the emptied queue as
    // proof that the bridge took the requests.
    std::vector<CryptReq> drain_crypt_fetch_requests() { return std::move(crypt); }
    std::vector<TombReq> drain_tomb_lookup_requests() { return std::move(tombs); }
    std::vector<Plunder> drain_plunder_deliver_requests() { return std::move(delivers); }
    std::vector<Plunder> drain_plunder_sink_requests() { return std::move(sinks); }
    void note_crypt_fetch_failed(uint64_t p, const std::string& k) { log.push_back("crypt-failed " + std::to_string(p) + " " + k); }
    // A template, so it accepts the worker double's answer type although that is declared further
    // down. The line keeps absent and empty apart: a missing build reads `none`, a missing vault
    // `no-vault`, and a vault that was named but holds nothing reads `0`.
    template <typename Answer>
    void apply_authoritative_vesk_build(const Answer& a) {
        log.push_back("build " + std::to_string(a.player_id) + " " + a.warrior_key + " " + std::to_string(a.loadout) +
                      " " + (a.has_saved_build ? std::to_string(a.saved_build) : "none") + " " +
                      (a.has_vault ? std::to_string(a.vault.size()) : "no-vault"));
    }
    using RegisteredItemDef = hub::RegisteredItemDef;
    // Kept whole because the log line holds just the number of entries; the conversion test reads
    // the individual fields from here.
    std::vector<RegisteredItemDef> catalog;
    // The size is logged before the list is moved into `catalog`. With the two steps swapped the
    // line would report the emptied parameter, that is `catalog 0`.
    void set_registered_item_catalog(std::vector<RegisteredItemDef> list) {
        log.push_back("catalog " + std::to_string(list.size()));
        catalog = std::move(list);
    }
    // The six texts are joined in call order with bars, so two swapped strings of the same type
    // change the line. An empty target shows as two bars in a row, as in `Ann||CR3W`.
    void ingest_cross_instance_chat(uint8_t ch, const std::string& a, const std::string& b, const std::string& c,
                                    const std::string& d, const std::string& e, const std::string& f) {
        log.push_back("chat " + std::to_string(ch) + " " + a + "|" + b + "|" + c + "|" + d + "|" + e + "|" + f);
    }
    void note_tomb_lookup_failed(uint64_t region) { log.push_back("tomb-failed " + std::to_string(region)); }
    // The two flags are written as neighbouring digits: `11` is a lookup that worked and found a
    // tomb, `10` one that worked and found none. The last two texts are unnamed and leave no trace
    // in the log.
    void apply_sealed_tomb_lookup(uint64_t region, bool ok, bool found, const std::string& id, const std::string&,
                                  const std::string&) {
        log.push_back("tomb " + std::to_string(region) + " " + std::to_string(ok) + std::to_string(found) + " " + id);
    }
    // Kept events come out ahead of this tick's, which preserves the order in which they were
    // first raised. Without the flag the kept list is left untouched. The `clear()` after the move
    // puts the list into a known empty state before new events are deferred into it.
    std::vector<Event> drain_sync_events(bool include_deferred) {
        drained_with_deferred.push_back(include_deferred);
        std::vector<Event> out;
        if (include_deferred) {
            out = std::move(deferred);
            deferred.clear();
        }
        for (Event& e : fresh_events) out.push_back(std::move(e));
        fresh_events.clear();
        return out;
    }
    // A second event with a known key overwrites the first in its place instead of joining the
    // end. With `a` and `b` kept, deferring a newer `a` leaves the order `a`, `b` and the newer
    // payload in slot 0.
    void defer_sync_event(Event e) {
        for (Event& d : deferred) {
            if (d.idempotency_key == e.idempotency_key) {
                d = std::move(e);
                return;
            }
        }
        deferred.push_back(std::move(e));
    }
    void bind_sync_ticket(const std::string& key, uint64_t t) { log.push_back("bind " + key + " " + std::to_string(t)); }
    // The ticket calls log just the size of their list, and they log it for an empty list too. A
    // line such as `reject 0` therefore proves that the bridge made the call with nothing to
    // report.
    void reject_failed_tickets(const std::vector<uint64_t>& t) { log.push_back("reject " + std::to_string(t.size())); }
    void confirm_persisted_tickets(const std::vector<uint64_t>& t) { log.push_back("confirm " + std::to_string(t.size())); }
    void advance_persisted_sync(uint64_t w) { log.push_back("advance " + std::to_string(w)); }

    // The player-service and economy rows.
    using DeededLandmassEntry = hub::DeededLandmassEntry;
    using Worker = VeskSyncWorker;
    // The real queue struct, so the requests the tests push have the hub's own types and the
    // bridge reads their real fields.
    hub::BridgeQueues q;
    // First checks and repeats sit in separate queues, because the bridge passes the worker a flag
    // telling them apart and reports a refusal on stderr for the first kind but not for the
    // second.
    std::vector<hub::VoiceMuteRefreshRequest> voice_initial, voice_refresh;
    std::vector<hub::MercLifecycleRequest> merc_lifecycle;
    // The lists of the latest hydrate answer, kept in full. The log line holds their sizes, and
    // the hydrate test compares the contents with a direct conversion of the same answer.
    std::vector<IslandBuildingNet> hydrated_buildings;
    std::vector<TrapNet> hydrated_traps;
    std::vector<std::string> hydrated_trap_ids;
    std::vector<DeededLandmassEntry> deeds;

    // The deduced return type is a plain value, not a reference, so the member is really moved out
    // and ends up empty. Declaring the return type as `auto&&` would leave the queue filled.
    auto drain_voice_mute_initial_requests() { return std::move(voice_initial); }
    auto drain_voice_mute_refresh_requests() { return std::move(voice_refresh); }
    auto drain_merc_lifecycle_requests() { return std::move(merc_lifecycle); }
    auto drain_crew_resolve_requests() { return hub::take_queue(q.crew_resolve_requests); }
    auto drain_personal_island_hydrate_requests() { return hub::take_queue(q.personal_island_hydrate_requests); }
    auto drain_landmass_dungeon_unseals() { return hub::take_queue(q.landmass_dungeon_unseals); }
    auto drain_personal_island_arrival_receipt_requests() {
        return hub::take_queue(q.personal_island_arrival_receipt_requests);
    }
    auto drain_sea_registrar_vesk_requests() { return hub::take_queue(q.sea_registrar_vesk_requests); }
    auto drain_personal_island_trap_requests() { return hub::take_queue(q.personal_island_trap_requests); }
    auto drain_fortress_lookup_requests() { return hub::take_queue(q.fortress_lookup_requests); }
    auto drain_fortress_repair_requests() { return hub::take_queue(q.fortress_repair_requests); }
    auto drain_merc_hire_requests() { return hub::take_queue(q.merc_hire_requests); }
    auto drain_trade_settle_requests() { return hub::take_queue(q.trade_settle_requests); }
    auto drain_siege_plunder_requests() { return hub::take_queue(q.siege_plunder_requests); }
    auto drain_personal_island_trap_triggers() { return hub::take_queue(q.personal_island_trap_triggers); }
    auto drain_personal_island_state_saves() { return hub::take_queue(q.personal_island_state_saves); }
    auto drain_outlaw_sync_requests() { return hub::take_queue(q.outlaw_sync_requests); }
    auto drain_cross_instance_chats() { return hub::take_queue(q.cross_instance_chats); }
    auto drain_moderation_reports() { return hub::take_queue(q.moderation_reports); }

    void note_voice_mute_enqueue_failed(uint64_t p) { log.push_back("voice-failed " + std::to_string(p)); }
    void apply_voice_mute_check(uint64_t p, const std::string& k, bool ok, bool muted) {
        log.push_back("voice " + std::to_string(p) + " " + k + " " + std::to_string(ok) + std::to_string(muted));
    }
    // The brackets around the text make an empty one visible: a refused resolve reads `crew 5 CR3W
    // 00 [] 4`, with both flags false and the code 4 at the end.
    void apply_resolved_crew_invite(uint64_t p, const std::string& code, bool a, bool b, const std::string& text,
                                    uint8_t c) {
        log.push_back("crew " + std::to_string(p) + " " + code + " " + std::to_string(a) + std::to_string(b) + " [" +
                      text + "] " + std::to_string(c));
    }
    // The last four parameters are unnamed and have defaults, so the call compiles with or without
    // them and their values are not checked here.
    void apply_vesk_personal_island_hydrate(uint64_t p, uint64_t island, const std::string& owner,
                                            const std::string& id, const std::string& name, bool ok, bool created,
                                            uint64_t gold, uint32_t trophies, bool bunker,
                                            std::vector<IslandBuildingNet> buildings,
                                            std::vector<std::pair<uint8_t, std::string>> roles,
                                            std::vector<TrapNet> traps, std::vector<std::string> trap_ids,
                                            const std::string& landmass, uint64_t seed, uint16_t iron, bool iron_given,
                                            uint8_t stratum, bool = false, uint32_t = 0, uint32_t = 0, uint32_t = 0) {
        // In `hydrate 3 33 || 11 0 0 0 3/1/2  0 12 1 0` the player is 3 and the island number 33,
        // the three texts are empty and both flags are set. Gold, trophies and bunker are 0,
        // followed by 3 buildings, 1 role and 2 traps. The double space is an empty landmass id;
        // then come seed 0, iron 12, the flag that iron was given, and stratum 0.
        log.push_back("hydrate " + std::to_string(p) + " " + std::to_string(island) + " " + owner + "|" + id + "|" +
                      name + " " + std::to_string(ok) + std::to_string(created) + " " + std::to_string(gold) + " " +
                      std::to_string(trophies) + " " + std::to_string(bunker) + " " +
                      std::to_string(buildings.size()) + "/" + std::to_string(roles.size()) + "/" +
                      std::to_string(traps.size()) + " " + landmass + " " + std::to_string(seed) + " " +
                      std::to_string(iron) + " " + std::to_string(iron_given) + " " + std::to_string(stratum));
        // The moves come after the log line, which still needs the sizes of these lists.
        hydrated_buildings = std::move(buildings);
        hydrated_traps = std::move(traps);
        hydrated_trap_ids = std::move(trap_ids);
    }
    void apply_vesk_arrival_receipt(uint64_t p, const std::string& a, const std::string& b, uint8_t r) {
        log.push_back("receipt " + std::to_string(p) + " " + a + " " + b + " " + std::to_string(r));
    }
    // The state message is unnamed and not logged; its conversion has a test of its own. The deeds
    // are counted before they are moved into the member.
    void apply_vesk_sea_registrar_result(uint64_t p, const SeaRegistrarStateMsg&, std::vector<DeededLandmassEntry> d,
                                         uint8_t code) {
        log.push_back("registrar " + std::to_string(p) + " " + std::to_string(d.size()) + " " + std::to_string(code));
        deeds = std::move(d);
    }
    // Position and the float are unnamed, so a wrong value there would pass unnoticed. Accepted
    // and remove are the two neighbouring digits: `01` is a refused removal.
    void apply_vesk_trap_action(uint64_t p, uint64_t island, bool accepted, bool remove, uint8_t kind, const Vec3&,
                                float, uint16_t value, const std::string& text) {
        log.push_back("trap " + std::to_string(p) + " " + std::to_string(island) + " " + std::to_string(accepted) +
                      std::to_string(remove) + " " + std::to_string(kind) + " " + std::to_string(value) + " [" + text +
                      "]");
    }
    void apply_vesk_outlaw_settle(const Worker::OutlawSettleResult& a) {
        log.push_back("outlaw " + a.warrior_id + " " + a.hunter_warrior_id + " " + std::to_string(a.total_hunter_payout));
    }
    void apply_vesk_fortress_lookup(const Worker::FortressLookupResult& a) {
        log.push_back("fortress " + std::to_string(a.player_id) + " " + a.guild_id + " " + std::to_string(a.ok) +
                      std::to_string(a.found) + " " + std::to_string(a.gate_hp) + " " + std::to_string(a.max_gate_hp));
    }
    void apply_vesk_fortress_repair(uint64_t p, bool ok) {
        log.push_back("repair " + std::to_string(p) + " " + std::to_string(ok));
    }
    void apply_vesk_merc_hire(const Worker::MercHireResult& a) {
        log.push_back("merc " + std::to_string(a.player_id) + " " + a.employer_warrior_key + " " +
                      std::to_string(a.hired) + " " + a.contract_id + "|" + a.idempotency_key + " " +
                      std::to_string(a.loadout) + " " + a.mercenary_name + " " + std::to_string(a.wipes_survived) +
                      " " + std::to_string(a.relic_tier) + " " + std::to_string(a.caller_a) + " " +
                      std::to_string(a.caller_b));
    }
    // Takes both halves of the packed trade ids as separate numbers, so `trade 7 9 0` is trade 7,
    // second number 9, not settled, followed by the reason.
    void apply_vesk_trade_settle(uint32_t trade, uint32_t second, bool ok, const std::string& reason) {
        log.push_back("trade " + std::to_string(trade) + " " + std::to_string(second) + " " + std::to_string(ok) + " " +
                      reason);
    }
};

// The worker side: what it was asked, whether it takes requests, what it answers.
struct FakeWorker {
    // Holds plain ints for the loadout, the build and the vault items, so the bridge has to pass
    // them on without relying on the real item types. The `has_` flags carry the difference
    // between not named and named with a default or empty value.
    struct CryptAnswer {
        uint64_t player_id = 0;
        std::string warrior_key;
        bool ok = false;
        int loadout = 0;
        bool has_saved_build = false;
        int saved_build = 0;
        bool has_vault = false;
        std::vector<int> vault;
    };
    struct ChatEvent { uint8_t channel; std::string sender_warrior_id, sender_name, target_name, crew_code, guild_id, text; };
    struct TombAnswer { uint64_t region_id; bool ok, found; std::string tomb_id, design_name, built_in_element; };
    struct Acks { uint64_t durable_watermark = 0; std::vector<uint64_t> persisted_tickets, rejected_tickets; };

    // Cleared to model a server whose worker is not running. The pumps then behave differently by
    // stage: before the step the crypt request stays in its queue and the timers stand still,
    // while after the step and late in the tick the requests are drained and dropped.
    std::atomic<bool> running{true};
    // Back-pressure from a worker that is still running: sync events are deferred by the bridge
    // without being offered, so `enqueued` stays empty.
    std::atomic<bool> intake_paused{false};
    // The answer to an enqueue while the worker runs. False models a full queue: the request is
    // offered, recorded in `asked`, and turned down.
    bool takes = true;
    // Starts well away from 0 because `enqueue` returns 0 for a refusal. The first accepted event
    // gets ticket 100, the next 101.
    uint64_t next_ticket = 100;
    std::vector<std::string> asked;
    std::vector<CryptAnswer> crypt_answers;
    std::vector<CatalogItemDefNet> catalog;
    bool catalog_fresh = false;
    std::vector<ChatEvent> chat;
    uint64_t chat_cursor_after = 0;
    std::vector<TombAnswer> tomb_answers;
    std::vector<Event> enqueued;
    Acks acks;

    // The request is recorded before the answer is given, so a refused one still appears in
    // `asked`. That lets a test tell offered and refused from not offered at all.
    bool enqueue_crypt_fetch(uint64_t p, const std::string& k) { asked.push_back("crypt " + std::to_string(p) + " " + k); return takes; }
    std::vector<CryptAnswer> drain_crypt_fetches() { return std::move(crypt_answers); }
    bool enqueue_item_catalog_fetch(const std::string& world) { asked.push_back("catalog " + world); return takes; }
    // The fresh flag works once: reading it clears it, so the next drain returns an empty list
    // marked as not fresh. A bridge that ignored the flag would replace the hub's catalogue with
    // that empty list.
    std::vector<CatalogItemDefNet> drain_item_catalog(bool* fresh) {
        *fresh = catalog_fresh;
        catalog_fresh = false;
        return std::move(catalog);
    }
    bool enqueue_cross_chat_poll(const std::string& world, const std::string& inst, uint64_t cursor) {
        asked.push_back("chat-poll " + world + " " + inst + " " + std::to_string(cursor));
        return takes;
    }
    // The cursor is written just when there are events. An empty drain leaves the bridge's value
    // alone, which is why the cursor still reads 41 many ticks after the chat line was taken.
    std::vector<ChatEvent> drain_cross_chat_events(uint64_t* cursor) {
        if (!chat.empty()) *cursor = chat_cursor_after;
        return std::move(chat);
    }
    bool enqueue_tomb_lookup(uint64_t region, int32_t q, int32_t r, const std::string& seed) {
        asked.push_back("tomb " + std::to_string(region) + " " + std::to_string(q) + "," + std::to_string(r) + " " + seed);
        return takes;
    }
    std::vector<TombAnswer> drain_tomb_lookups() { return std::move(tomb_answers); }
    void enqueue_plunder_deliver(const std::string& k, const std::string& w) { asked.push_back("deliver " + w + " " + k); }
    void enqueue_plunder_sink(const std::string& k, const std::string& w) { asked.push_back("sink " + w + " " + k); }
    // Returns 0 for a refusal and a ticket otherwise. The event is taken by const reference and
    // copied, so the caller still holds it intact and can defer it when it is refused. Unlike the
    // lookups, a refused event leaves no record here.
    uint64_t enqueue(const Event& e) {
        if (!running.load() || !takes) return 0;
        enqueued.push_back(e);
        return next_ticket++;
    }
    // Moving the struct empties the two ticket lists but merely copies the watermark. A later
    // drain therefore reports the same watermark again with no tickets.
    Acks drain_acks() { return std::move(acks); }

    // The player-service and economy rows: the worker's own records.
    using W = VeskSyncWorker;
    using FortressLookupResult = W::FortressLookupResult;
    using MercHireResult = W::MercHireResult;
    using TradeSettleRequest = W::TradeSettleRequest;
    using CrossChatEvent = W::CrossChatEvent;
    // These answers are the worker's own result records, so the bridge's field accesses and
    // conversions are compiled against the real types.
    std::vector<W::VoiceMuteCheckResult> voice_answers;
    std::vector<W::CrewResolveResult> crew_answers;
    std::vector<W::PersonalIslandHydrateResult> hydrate_answers;
    std::vector<W::PersonalIslandArrivalReceiptResult> receipt_answers;
    std::vector<W::SeaRegistrarVeskResult> registrar_answers;
    std::vector<W::PersonalIslandTrapResult> trap_answers;
    std::vector<W::OutlawSettleResult> outlaw_answers;
    std::vector<W::FortressLookupResult> fortress_answers;
    std::vector<W::FortressRepairResult> repair_answers;
    std::vector<W::MercHireResult> merc_answers;
    std::vector<W::TradeSettleResult> trade_answers;

    // Shared path of the player-service and economy rows: note the line, then answer with `takes`.
    // The enqueue functions that return nothing go through it as well and drop the answer, since
    // those calls have no way to report a refusal.
    bool take(std::string what) {
        asked.push_back(std::move(what));
        return takes;
    }
    // The final digit tells the first check (1) from a refresh (0).
    bool enqueue_voice_mute_check(uint64_t p, const std::string& k, const std::string& world, bool first) {
        return take("voice " + std::to_string(p) + " " + k + " " + world + " " + std::to_string(first));
    }
    auto drain_voice_mute_checks() { return std::move(voice_answers); }
    bool enqueue_crew_resolve(uint64_t p, const std::string& code, const std::string& world) {
        return take("crew " + std::to_string(p) + " " + code + " " + world);
    }
    auto drain_crew_resolves() { return std::move(crew_answers); }
    bool enqueue_personal_island_hydrate(uint64_t p, uint64_t island, const std::string& owner) {
        return take("hydrate " + std::to_string(p) + " " + std::to_string(island) + " " + owner);
    }
    auto drain_personal_island_hydrates() { return std::move(hydrate_answers); }
    void enqueue_landmass_dungeon_unseal(const std::string& k, const std::string& l, const std::string& i,
                                         const std::string& o, const std::string& a, uint8_t s) {
        take("unseal " + k + "|" + l + "|" + i + "|" + o + "|" + a + " " + std::to_string(s));
    }
    bool enqueue_personal_island_arrival_receipt(uint64_t p, const std::string& a, const std::string& b) {
        return take("receipt " + std::to_string(p) + " " + a + " " + b);
    }
    auto drain_personal_island_arrival_receipts() { return std::move(receipt_answers); }
    bool enqueue_sea_registrar_action(uint64_t p, const std::string& k, const SeaRegistrarActionMsg&) {
        return take("registrar " + std::to_string(p) + " " + k);
    }
    auto drain_sea_registrar_results() { return std::move(registrar_answers); }
    // Position and the float are unnamed and do not reach the line. The order is player, island
    // number, id text, remove flag, kind, value and trap id, so the queued removal reads `trap 8
    // 88 isl 1 2 9 t-1`.
    bool enqueue_personal_island_trap_action(uint64_t p, uint64_t island, const std::string& id, bool remove,
                                             uint8_t kind, const Vec3&, float, uint16_t value,
                                             const std::string& trap) {
        return take("trap " + std::to_string(p) + " " + std::to_string(island) + " " + id + " " +
                    std::to_string(remove) + " " + std::to_string(kind) + " " + std::to_string(value) + " " + trap);
    }
    auto drain_personal_island_trap_actions() { return std::move(trap_answers); }
    auto drain_outlaw_settles() { return std::move(outlaw_answers); }
    bool enqueue_fortress_lookup(uint64_t p, const std::string& key) {
        return take("fortress " + std::to_string(p) + " " + key);
    }
    auto drain_fortress_lookups() { return std::move(fortress_answers); }
    // The fortress region first, the warrior before the guild.
    bool enqueue_fortress_repair(uint64_t v, uint64_t p, const std::string& b, const std::string& a,
                                 const std::string& c) {
        return take("repair " + std::to_string(p) + " " + std::to_string(v) + " " + a + "|" + b + "|" + c);
    }
    auto drain_fortress_repairs() { return std::move(repair_answers); }
    auto drain_merc_hires() { return std::move(merc_answers); }
    // The kind is written as its number, so `Refund` appears as 1 and renumbering the enum changes
    // the expected line. Empty texts leave bare bars, as in `emp|||sess|`.
    void enqueue_merc_lifecycle(hub::MercLifecycleKind kind, const std::string& employer, const std::string& contract,
                                const std::string& key, const std::string& session, const std::string& excluded,
                                bool delve, bool wiped, const std::string& boss, const std::string& note,
                                const std::string& outcome) {
        take("merc-life " + std::to_string(static_cast<int>(kind)) + " " + employer + "|" + contract + "|" + key +
             "|" + session + "|" + excluded + " " + std::to_string(delve) + std::to_string(wiped) + " " + boss + "|" +
             note + "|" + outcome);
    }
    auto drain_trade_settles() { return std::move(trade_answers); }
    // Shows the packed halves after the bridge has split them: ids `7/9` and gold `30/40`. The
    // world id comes from the bridge's own field, not from the hub's request.
    bool enqueue_trade_settle(const TradeSettleRequest& r) {
        return take("trade " + std::to_string(r.trade_id) + "/" + std::to_string(r.trade_revision) + " " +
                    r.idempotency_key + "|" + r.world_id + "|" + r.warrior_a_id + "|" + r.warrior_b_id + " " +
                    std::to_string(r.gold_from_a) + "/" + std::to_string(r.gold_from_b) + " " + r.vault_a + "|" +
                    r.vault_b);
    }
    bool enqueue_merc_hire(uint64_t p, const std::string& k, LoadoutId l, const std::string& a, const std::string& b,
                           const std::string& c, uint64_t x, uint64_t y) {
        return take("merc " + std::to_string(p) + " " + k + " " + std::to_string(l) + " " + a + "|" + b + "|" + c +
                    " " + std::to_string(x) + " " + std::to_string(y));
    }
    void enqueue_siege_plunder(const std::string& k, const std::string& d, const std::string& a,
                               const std::string& w) {
        take("siege " + k + "|" + d + "|" + a + "|" + w);
    }
    void enqueue_personal_island_trap_trigger(const std::string& k, const std::string& i, const std::string& t,
                                              uint8_t kind, const Vec3&) {
        take("trap-trig " + k + "|" + i + "|" + t + " " + std::to_string(kind));
    }
    // Records the key, the island id and the gold spent; the rest of the save is not looked at.
    void enqueue_personal_island_state(const std::string& k, const PersonalIslandStateSave& s) {
        take("island-state " + k + "|" + s.island_id + " " + std::to_string(s.purse_gold_spent));
    }
    void enqueue_outlaw_brand(const std::string& k, const std::string& w, const std::string& reason, uint32_t fine,
                              float, float) {
        take("brand " + k + "|" + w + "|" + reason + " " + std::to_string(fine));
    }
    void enqueue_outlaw_settle(const std::string& k, const std::string& o, const std::string& h, const std::string& m,
                               uint32_t v, const std::string& owner) {
        take("settle " + k + "|" + o + "|" + h + "|" + m + "|" + owner + " " + std::to_string(v));
    }
    void enqueue_cross_chat_publish(const std::string& world, const std::string& inst, const CrossChatEvent& e) {
        take("publish " + world + " " + inst + " " + std::to_string(e.channel) + " " + e.sender_warrior_id + "|" +
             e.sender_name + "|" + e.target_name + "|" + e.crew_code + "|" + e.guild_id + "|" + e.text + " " +
             std::to_string(e.sequence));
    }
    // The log lines are reduced to their number, so two attached lines end the record with 2.
    void enqueue_moderation_report(const std::string& k, const std::string& world, const std::string& a,
                                   const std::string& b, const std::string& c, const std::string& d,
                                   const std::string& reason, const std::vector<std::string>& log) {
        take("report " + k + " " + world + " " + a + "|" + b + "|" + c + "|" + d + "|" + reason + " " +
             std::to_string(log.size()));
    }

    // Counts the recorded requests that start with the prefix; `rfind(prefix, 0)` can match at
    // position 0 alone, and the comparison adds 1 or 0. A trailing space in the prefix, as in
    // `catalog `, keeps a longer word with the same start from being counted.
    size_t count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& a : asked) n += a.rfind(prefix, 0) == 0;
        return n;
    }
};

// The catalogue timer starts at 60.0 seconds, already due, so the first tick fetches. After that
// 3600 ticks make up 60 seconds, which gives ticks 1, 3601, 7201 and 10801.
TEST(BackendBridge, CatalogueOnTheFirstTickThenEvery3600) {
    BackendBridge b;
    b.world_id = "world-7";
    FakeHub hub;
    FakeWorker w;
    std::vector<int> fetch_ticks;
    // Runs to tick 10805, just past the fourth fetch, so a fetch that came a tick or two late
    // would show up in the list and not be cut off.
    for (int tick = 1; tick <= 3 * 3600 + 5; ++tick) {
        const size_t before = w.count("catalog ");
        pump_backend_before_step(b, hub, w);
        if (w.count("catalog ") != before) fetch_ticks.push_back(tick);
    }
    EXPECT_EQ(fetch_ticks, (std::vector<int>{1, 3601, 7201, 10801}));
    EXPECT_EQ(w.asked.front(), "catalog world-7");
}

// The chat timer starts at 0, unlike the catalogue's, so the first poll waits a full 60 ticks.
TEST(BackendBridge, ChatPollOnTick60ThenEvery60WithTheNewestCursor) {
    BackendBridge b;
    b.instance_id = "inst";
    FakeHub hub;
    FakeWorker w;
    std::vector<int> poll_ticks;
    for (int tick = 1; tick <= 185; ++tick) {
        // The chat line arrives between the polls of ticks 60 and 120. The answer must be drained
        // on tick 70 itself, although no poll is due then, and the cursor 41 it brings must be
        // kept for the later polls.
        if (tick == 70) {
            w.chat.push_back({2, "w-9", "Ann", "", "CR3W", "g-1", "hello"});
            w.chat_cursor_after = 41;
        }
        const size_t before = w.count("chat-poll");
        pump_backend_before_step(b, hub, w);
        if (w.count("chat-poll") != before) poll_ticks.push_back(tick);
    }
    EXPECT_EQ(poll_ticks, (std::vector<int>{60, 120, 180}));
    // `world-1` is the bridge's default world, since this test sets just the instance. The last
    // request is the poll of tick 180; ticks 181 to 185 ask for nothing.
    EXPECT_EQ(w.asked[w.asked.size() - 1], "chat-poll world-1 inst 41") << "the poll carries the advanced cursor";
    EXPECT_EQ(b.cross_chat_cursor, 41u);
    // One line after 185 ticks means the chat event was applied a single time.
    ASSERT_EQ(hub.log.size(), 1u);
    EXPECT_EQ(hub.log[0], "chat 2 w-9|Ann||CR3W|g-1|hello");
}

// A stopped worker is treated differently before and after the step: the crypt request waits in
// its queue, while the plunder request is taken and thrown away.
TEST(BackendBridge, StoppedWorkerFreezesTheTimersAndTakesNothing) {
    BackendBridge b;
    FakeHub hub;
    FakeWorker w;
    w.running = false;
    hub.crypt.push_back({1, "w-1"});
    // With a running worker, 100 ticks would have brought a catalogue fetch on the first and a
    // chat poll on the 60th, so an empty `asked` is meaningful. The timers keep their starting
    // values and the wait does not count towards the next fetch.
    for (int i = 0; i < 100; ++i) pump_backend_before_step(b, hub, w);
    EXPECT_TRUE(w.asked.empty());
    EXPECT_EQ(b.item_catalog_timer_s, 60.0);
    EXPECT_EQ(b.cross_chat_timer_s, 0.0);
    EXPECT_EQ(hub.crypt.size(), 1u) << "requests stay with the hub";
    hub.delivers.push_back({"k-1", "w-1"});
    pump_backend_after_step(hub, w);
    EXPECT_TRUE(hub.delivers.empty()) << "durable requests without a worker are dropped";
    EXPECT_TRUE(w.asked.empty());
}

// Refusing new requests must not hold back answers that are already there. Crypt, catalogue and
// tomb answers are applied in the same tick in which the bridge's own requests are turned down.
TEST(BackendBridge, RefusedRequestsAreAnsweredAtOnceAndAnswersApplied) {
    BackendBridge b;
    FakeHub hub;
    FakeWorker w;
    w.takes = false;
    hub.crypt.push_back({1, "w-1"});
    hub.tombs.push_back({42, 3, -4, "seed"});
    FakeWorker::CryptAnswer ok;
    ok.player_id = 2;
    ok.warrior_key = "w-2";
    ok.ok = true;
    ok.loadout = 3;
    ok.has_vault = true;
    ok.vault = {1, 2};
    // Leaves `ok` at false, which turns this answer into `crypt-failed 3 w-3` and not into a build
    // with default values.
    FakeWorker::CryptAnswer failed;
    failed.player_id = 3;
    failed.warrior_key = "w-3";
    w.crypt_answers = {ok, failed};
    w.catalog = {{1, "a", "A", "weapon", 0, 0}, {2, "b", "B", "weapon", 0, 0}, {3, "c", "C", "shield", 0, 0}};
    w.catalog_fresh = true;
    w.tomb_answers.push_back({43, true, true, "t-1", "d", "e"});
    pump_backend_before_step(b, hub, w);
    // The refused crypt fetch (player 1) gets no answer here: the hub's own
    // time-out reports it; the tomb lookup's refusal is answered at once.
    EXPECT_EQ(hub.log, (std::vector<std::string>{"build 2 w-2 3 none 2", "crypt-failed 3 w-3", "catalog 3",
                                                 "tomb-failed 42", "tomb 43 11 t-1"}));
    EXPECT_EQ(w.count("tomb 42 3,-4 seed"), 1u);
    hub.log.clear();
    // The first pump consumed the answers and the fresh flag. If the bridge handed on an unfresh
    // drain, the log would now hold `catalog 0`.
    pump_backend_before_step(b, hub, w);
    EXPECT_TRUE(hub.log.empty()) << "a stale catalogue drain does not replace the hub's list";
}

// A crypt read the running worker will not take is not answered as failed by
// the bridge: the session's crypt time-out (10 s) reports it, and the fetch
// is asked again after its back-off from there.
TEST(BackendBridge, ARefusedCryptFetchIsLeftToTheHubsTimeOut) {
    BackendBridge b;
    FakeHub hub;
    FakeWorker w;
    w.takes = false;
    hub.crypt.push_back({1, "w-1"});
    pump_backend_before_step(b, hub, w);
    EXPECT_EQ(w.count("crypt 1 w-1"), 1u) << "the request went to the worker";
    EXPECT_TRUE(hub.crypt.empty()) << "and left the hub's queue";
    // Counts exact matches in the whole log, so the check does not depend on what other lines the
    // tick may have written.
    EXPECT_EQ(std::count(hub.log.begin(), hub.log.end(), std::string("crypt-failed 1 w-1")), 0);
}

// A stored-build answer that names no vault must not empty the player's.
TEST(BackendBridge, TheVaultIsHandedOnOnlyWhenTheAnswerNamedOne) {
    BackendBridge b;
    FakeHub hub;
    FakeWorker w;
    FakeWorker::CryptAnswer without;
    without.player_id = 4;
    without.warrior_key = "w-4";
    without.ok = true;
    without.loadout = 1;
    // A copy of the first answer that differs, apart from the player and key, in the flag alone.
    // The vault is empty in both, so `no-vault` against `0` can come from nothing but `has_vault`.
    FakeWorker::CryptAnswer empty_vault = without;
    empty_vault.player_id = 5;
    empty_vault.warrior_key = "w-5";
    empty_vault.has_vault = true;
    w.crypt_answers = {without, empty_vault};
    pump_backend_before_step(b, hub, w);
    ASSERT_GE(hub.log.size(), 2u);
    EXPECT_EQ(hub.log[0], "build 4 w-4 1 none no-vault");
    EXPECT_EQ(hub.log[1], "build 5 w-5 1 none 0") << "a vault named empty is still a vault";
}

TEST(BackendBridge, CatalogueEntriesBecomeTheHubsItemDefinitions) {
    BackendBridge b;
    FakeHub hub;
    FakeWorker w;
    // The id 513 is larger than a byte, so narrowing it to 8 bits would show as 1. Sub id 7 and
    // rarity 3 pack to 7 + 3 * 256 = 775.
    w.catalog = {{513, "iron-axe", "Iron Axe", "main_hand", 7, 3}};
    w.catalog_fresh = true;
    pump_backend_before_step(b, hub, w);
    ASSERT_EQ(hub.catalog.size(), 1u);
    const hub::RegisteredItemDef& d = hub.catalog[0];
    EXPECT_EQ(d.item_def_id, 513);
    EXPECT_EQ(d.slug, "iron-axe");
    EXPECT_EQ(d.name, "Iron Axe");
    EXPECT_EQ(d.slot_kind, "main_hand");
    EXPECT_EQ(d.sub_id_and_rarity, 7 | (3 << 8)) << "sub id low byte, rarity tier high byte";
}

// Delivers go out ahead of sinks. Both calls take the key first and the warrior second, while the
// recorded line puts the warrior in front.
TEST(BackendBridge, PlunderRequestsGoOutAfterTheStep) {
    FakeHub hub;
    FakeWorker w;
    hub.delivers.push_back({"k-1", "w-1"});
    hub.sinks.push_back({"k-2", "w-2"});
    pump_backend_after_step(hub, w);
    EXPECT_EQ(w.asked, (std::vector<std::string>{"deliver w-1 k-1", "sink w-2 k-2"}));
}

// Follows events through three pumps: two with the intake paused and one after it opens. It checks
// that nothing is lost, that the newest version of a key wins, and that the original order
// survives.
TEST(BackendBridge, BackPressureDefersAndDeferredEventsComeBackFirst) {
    FakeHub hub;
    FakeWorker w;
    w.intake_paused = true;
    hub.fresh_events = {{"a", 1}, {"b", 1}};
    pump_sync_events(hub, w);
    EXPECT_TRUE(w.enqueued.empty());
    EXPECT_EQ(hub.deferred.size(), 2u);
    // `a` replaces the kept one in slot 0 and `c` joins the end, so the kept list becomes `a`,
    // `b`, `c` with payload 2 for `a`.
    hub.fresh_events = {{"a", 2}, {"c", 1}};
    pump_sync_events(hub, w);
    EXPECT_EQ(hub.drained_with_deferred, (std::vector<bool>{false, false})) << "deferred events are not drained again";
    ASSERT_EQ(hub.deferred.size(), 3u) << "merged by key";
    EXPECT_EQ(hub.deferred[0].payload, 2);

    w.intake_paused = false;
    hub.fresh_events = {{"d", 1}};
    w.acks.durable_watermark = 7;
    // Ticket 100 is the one `a` receives in this very pump. The expected log has the binds ahead
    // of the confirmation, so the hub already knows which key a ticket belongs to when it is
    // confirmed.
    w.acks.persisted_tickets = {100};
    pump_sync_events(hub, w);
    ASSERT_EQ(w.enqueued.size(), 4u);
    EXPECT_EQ(w.enqueued[0].idempotency_key, "a");
    EXPECT_EQ(w.enqueued[0].payload, 2);
    EXPECT_EQ(w.enqueued[3].idempotency_key, "d") << "this tick's events after the deferred ones";
    // The acknowledgement calls run in each of the three pumps, also in the paused ones, where
    // nothing was enqueued. Within a pump the order is binds, rejected, confirmed, then the
    // watermark.
    EXPECT_EQ(hub.log, (std::vector<std::string>{"reject 0", "confirm 0", "advance 0", "reject 0", "confirm 0",
                                                 "advance 0", "bind a 100", "bind b 101", "bind c 102", "bind d 103",
                                                 "reject 0", "confirm 1", "advance 7"}));
}

// An event the worker turns down is kept as long as the worker runs, because it may be taken
// later. Once the worker is stopped there is nobody to take it, and the kept events are given up
// together with the new ones.
TEST(BackendBridge, RefusedSyncEventsAreDeferredWhileRunningAndDroppedWithoutAWorker) {
    FakeHub hub;
    FakeWorker w;
    w.takes = false;
    hub.fresh_events = {{"a", 1}};
    pump_sync_events(hub, w);
    EXPECT_EQ(hub.deferred.size(), 1u);
    // The empty strings override the default warrior. The event goes the same way as a named one
    // and is deferred after the refusal.
    Event nameless{"n", 1, "", ""};
    hub.fresh_events = {nameless};
    pump_sync_events(hub, w);
    EXPECT_EQ(hub.deferred.size(), 2u) << "the hub's ledger, not the bridge, decides about an event naming no warrior";
    w.running = false;
    hub.fresh_events = {{"b", 1}};
    // The kept `a` and `n` and the new `b` must all be gone after this one pump, so the bridge
    // also has to drain the deferred list when the worker is stopped.
    pump_sync_events(hub, w);
    EXPECT_TRUE(hub.deferred.empty()) << "a server without a backend keeps no durable history";
    EXPECT_TRUE(w.enqueued.empty());
}

// A hub holding one request of every lookup row, for the refusal table.
void queue_one_of_each_lookup(FakeHub& hub) {
    hub.voice_initial.push_back({11, "w-11"});
    hub.voice_refresh.push_back({12, "w-12"});
    hub.q.crew_resolve_requests.push_back({5, "CR3W"});
    hub.q.personal_island_hydrate_requests.push_back({6, 66, "w-6"});
    // A removal of trap `t-1`: player 8, island 88, kind 2 and value 9, with the flag after the
    // island id set to true.
    hub.q.personal_island_trap_requests.push_back({8, 88, "isl", true, 2, {1, 2, 3}, 0.5f, 9, "t-1"});
    hub.q.fortress_lookup_requests.push_back({9, "g-9"});
    hub.q.fortress_repair_requests.push_back({10, 500, "g-10", "w-10", "k-10"});
    hub::TradeSettleSyncRequest trade;
    // Two 32-bit numbers travel in one 64-bit field. The bridge has to split them again, and
    // unequal halves such as 7 and 9 or 30 and 40 reveal a swap.
    trade.trade_ids = hub::pack_halves(7, 9);
    trade.idempotency_key = "tk";
    trade.warrior_a_id = "a";
    trade.warrior_b_id = "b";
    trade.gold = hub::pack_halves(30, 40);
    trade.vault_a = "[1]";
    trade.vault_b = "[]";
    hub.q.trade_settle_requests.push_back(trade);
    hub::MercHireRequest hire;
    hire.player_id = 13;
    hire.employer_warrior_key = "w-13";
    hire.loadout = 2;
    hire.veteran_name = "Old Tam";
    hire.idempotency_key = "k";
    hire.session_key = "s";
    // The two caller numbers differ and must come back unchanged in a refusal, which ends in `300
    // 4000`. They are echoed from the request, since no worker answer exists to supply them.
    hire.caller_a = 300;
    hire.caller_b = 4000;
    hub.q.merc_hire_requests.push_back(hire);
}

// What the hub hears, in row order, when the worker takes none of them.
const std::vector<std::string> kRefusalAnswers = {
    "voice-failed 11",
    "voice-failed 12",
    "crew 5 CR3W 00 [] 4",
    "hydrate 6 66 || 00 0 0 0 0/0/0  0 25 0 0",
    "trap 8 88 01 2 9 []",
    "fortress 9 g-9 00 0 0",
    "repair 500 0",  // a refused repair frees its fortress region
    "trade 7 9 0 VESK trade sync queue unavailable",
    "merc 13 w-13 0 |k 2 Old Tam 0 0 300 4000",
};

// Each side's gold must fit a signed 32-bit number, at most 2147483647. An amount above that is
// answered with a reason of its own and does not reach the worker, even though the worker is
// taking requests.
TEST(BackendBridge, TradeGoldAboveTheSignedRangeIsRefusedNotWrapped) {
    BackendBridge b;
    FakeHub hub;
    FakeWorker w;
    // The first amount is 2147483648 on one side, one above the limit; the second puts 4294967295
    // on the other side, so both halves are tested. The third has exactly the limit on both sides
    // and must pass.
    for (const uint64_t gold : {hub::pack_halves(0x80000000u, 0), hub::pack_halves(0, 0xFFFFFFFFu),
                                hub::pack_halves(0x7FFFFFFFu, 0x7FFFFFFFu)}) {
        hub::TradeSettleSyncRequest trade;
        trade.trade_ids = hub::pack_halves(7, 9);
        trade.gold = gold;
        hub.q.trade_settle_requests.push_back(trade);
    }
    pump_backend_before_step(b, hub, w);
    EXPECT_EQ(hub.log, (std::vector<std::string>{"trade 7 9 0 trade gold amount out of range",
                                                 "trade 7 9 0 trade gold amount out of range"}));
    std::vector<std::string> trades;
    // Filters by prefix because the same first tick also asks for the catalogue.
    for (const std::string& a : w.asked) {
        if (a.rfind("trade ", 0) == 0) trades.push_back(a);
    }
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_NE(trades[0].find(" 2147483647/2147483647 "), std::string::npos) << trades[0];
}

// A refused lookup must still be answered, so that whoever waits for it in the hub gets a result
// in the same tick. The whole log is compared, so an extra or a missing answer fails the test as
// well.
TEST(BackendBridge, RefusedLookupsAreAnsweredAsFailuresInTheSameTick) {
    BackendBridge b;
    FakeHub hub;
    FakeWorker w;
    w.takes = false;
    // Queued before the capture starts, so the captured text comes from the pump alone. Each
    // stderr capture has to be ended by the matching read before another may begin.
    queue_one_of_each_lookup(hub);
    ::testing::internal::CaptureStderr();
    pump_backend_before_step(b, hub, w);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(hub.log, kRefusalAnswers);
    EXPECT_EQ(err,
              "[voice] failed to enqueue initial moderation check for player 11 (staying fail-closed muted)\n")
        << "only the first check's refusal is reported";
}

// Covers the path for a server that has no worker at all. The crypt request is answered as failed
// straight away here, while a running worker's refusal leaves it to the hub's time-out.
TEST(BackendBridge, WithoutAWorkerEveryLookupIsRefusedQuietlyAndDurableRequestsDropped) {
    FakeHub hub;
    queue_one_of_each_lookup(hub);
    hub.crypt.push_back({1, "w-1"});
    hub.tombs.push_back({42, 0, 0, "s"});
    hub.merc_lifecycle.push_back({});
    hub.q.landmass_dungeon_unseals.push_back({});
    hub.q.personal_island_arrival_receipt_requests.push_back({});
    hub.q.sea_registrar_vesk_requests.push_back({});
    ::testing::internal::CaptureStderr();
    // The worker type is named explicitly because there is no worker argument from which it could
    // be deduced.
    refuse_backend_requests<FakeWorker>(hub);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    std::vector<std::string> expected = {"crypt-failed 1 w-1"};
    // The last two refusals, trade and hire, are held back because the tomb row comes between the
    // fortress repair and them. The result is crypt, the seven lookups up to the repair, the tomb,
    // then trade and hire.
    expected.insert(expected.end(), kRefusalAnswers.begin(), kRefusalAnswers.end() - 2);
    expected.push_back("tomb-failed 42");
    expected.insert(expected.end(), kRefusalAnswers.end() - 2, kRefusalAnswers.end());
    EXPECT_EQ(hub.log, expected);
    // These four kinds of request are taken off their queues without any line in the log: nobody
    // is told, and nothing piles up from tick to tick.
    EXPECT_TRUE(hub.merc_lifecycle.empty());
    EXPECT_TRUE(hub.q.landmass_dungeon_unseals.empty());
    EXPECT_TRUE(hub.q.personal_island_arrival_receipt_requests.empty());
    EXPECT_TRUE(hub.q.sea_registrar_vesk_requests.empty());
}

// One full tick with a request in nearly every row and answers waiting for most of them. It pins
// two orders separately: what the worker is asked and what the hub hears.
TEST(BackendBridge, LookupRowsGoOutAndTheirAnswersComeBackInRowOrder) {
    BackendBridge b;
    b.world_id = "w1";
    b.item_catalog_timer_s = 0.0;  // keep the catalogue and chat rows quiet
    FakeHub hub;
    FakeWorker w;
    queue_one_of_each_lookup(hub);
    hub.merc_lifecycle.push_back({hub::MercLifecycleKind::Refund, "emp", "", "", "sess", "", false, false, "", "", ""});
    hub.q.landmass_dungeon_unseals.push_back({"k", "lm", "isl", "own", "act", 3});
    hub.q.personal_island_arrival_receipt_requests.push_back({14, "w-14", "isl-14"});
    hub.q.sea_registrar_vesk_requests.push_back({15, "w-15", {}});
    hub.tombs.push_back({42, 1, 2, "s"});
    // Worked and not muted, which the hub logs as `10`. The answer belongs to player 11, whose new
    // check goes out in the same tick.
    w.voice_answers.push_back({11, "w-11", true, false});
    w.crew_answers.push_back({5, "CR3W", true, true, "w-lead", 3});
    w.receipt_answers.push_back({14, "isl-14", "tok-14", true});
    FakeWorker::W::SeaRegistrarVeskResult registrar;
    registrar.player_id = 15;
    registrar.has_wallet = true;
    // Two default landmasses are enough here, as the log line holds just their number; the
    // field-by-field conversion is checked elsewhere.
    registrar.landmasses.resize(2);
    w.registrar_answers.push_back(registrar);
    w.trap_answers.push_back({8, 88, true, false, 1, {}, 0.0f, 3, "ok"});
    FakeWorker::W::OutlawSettleResult settled;
    settled.warrior_id = "o";
    settled.hunter_warrior_id = "h";
    settled.total_hunter_payout = 50;
    w.outlaw_answers.push_back(settled);
    // Gate hit points 700 of 1000 are the two numbers at the end of the logged line; the fields
    // after them do not show in it.
    w.fortress_answers.push_back({9, "g-9", true, true, 1, 2, 700, 1000, false, "", 0, 0, false});
    FakeWorker::W::FortressRepairResult repaired;
    repaired.fortress_region_id = 500;
    repaired.player_id = 10;
    repaired.ok = true;
    w.repair_answers.push_back(repaired);
    w.tomb_answers.push_back({42, true, false, "", "", ""});
    FakeWorker::W::MercHireResult hired;
    // Player 16, whereas the queued hire is of player 13, so the answer and the request cannot be
    // mistaken for each other. The unset fields print as blanks and zeros, apart from the 2, which
    // is the relic tier and is not set by this test.
    hired.player_id = 16;
    hired.hired = true;
    w.merc_answers.push_back(hired);
    w.trade_answers.push_back({3, 4, "tk", true, ""});
    pump_backend_before_step(b, hub, w);
    // Requests leave with trade ahead of hire, while the answers below come back with hire ahead
    // of trade, so the two lists do not follow the same row order at the end.
    EXPECT_EQ(w.asked, (std::vector<std::string>{
                           "voice 11 w-11 w1 1", "voice 12 w-12 w1 0", "crew 5 CR3W w1", "hydrate 6 66 w-6",
                           "unseal k|lm|isl|own|act 3", "receipt 14 w-14 isl-14", "registrar 15 w-15",
                           "trap 8 88 isl 1 2 9 t-1", "fortress 9 g-9", "repair 10 500 g-10|w-10|k-10",
                           "tomb 42 1,2 s", "merc-life 1 emp|||sess| 00 ||",
                           "trade 7/9 tk|w1|a|b 30/40 [1]|[]", "merc 13 w-13 2 Old Tam|k|s 300 4000"}));
    EXPECT_EQ(hub.log, (std::vector<std::string>{
                           "voice 11 w-11 10", "crew 5 CR3W 11 [w-lead] 3", "receipt 14 isl-14 tok-14 1",
                           "registrar 15 2 1", "trap 8 88 10 1 3 [ok]", "outlaw o h 50",
                           "fortress 9 g-9 11 700 1000", "repair 500 1", "tomb 42 10 ", "merc 16  1 | 0  0 2 0 0",
                           "trade 3 4 1 "}))
        << "mercenary and trade answers are of earlier ticks: applied before this tick's requests go out";
}

// The first half calls the conversion directly and checks the fields one by one; the second sends
// the same answer through a pump and expects the same lists to arrive at the hub.
TEST(BackendBridge, HydrateAnswerBecomesNumberedBuildingsAndTraps) {
    FakeWorker::W::PersonalIslandHydrateResult a;
    // Gives the buildings kinds 4, 5 and 6 and x positions 0, 1 and 2, so a building that lands in
    // the wrong slot is noticed.
    for (uint8_t k = 0; k < 3; ++k) {
        IslandBuildingRecord bld;
        bld.kind = static_cast<uint8_t>(k + 4);
        bld.constructed = true;
        bld.pos_x = static_cast<float>(k);
        bld.pos_z = 1.0f;
        a.buildings.push_back(bld);
    }
    // Each building departs from the plain case in its own way, so construction stage, fire and
    // halted production can be checked without influencing one another.
    a.buildings[0].constructed = false;
    a.buildings[1].on_fire = true;
    a.buildings[2].production_halted = true;
    // 70000 does not fit 16 bits and must be capped at 65535. The gold on the next line is too
    // large as well but is cut, not capped: 0x12345 becomes 0x2345.
    a.buildings[2].uncollected_batch_units = 70000;
    a.buildings[2].uncollected_batch_gold = 0x12345;
    a.buildings[2].delivered_materials = 7;
    a.buildings[2].required_materials = 9;
    // Positional: id, kind, x, y, z, yaw, armed. The two traps differ in each of these but y, so a
    // mix-up of fields or rows shows.
    a.traps.push_back({"t-armed", 2, 5, 0, 5, 1.5f, true});
    a.traps.push_back({"t-idle", 3, 6, 0, 6, 0.5f, false});
    a.workers.push_back({1, "Mira"});
    const IslandHydrateLists l = convert_island_hydrate(a);
    ASSERT_EQ(l.buildings.size(), 3u);
    for (uint16_t i = 0; i < 3; ++i) {
        const IslandBuildingNet& n = l.buildings[i];
        // Buildings are numbered from 1 by their place in the list, so the order of the answer
        // decides the ids.
        EXPECT_EQ(n.id, i + 1);
        EXPECT_EQ(n.kind, i + 4);
        EXPECT_EQ(n.half_extents.x, 2.2f);
        EXPECT_EQ(n.half_extents.y, 1.8f);
        EXPECT_EQ(n.half_extents.z, 2.2f);
        EXPECT_EQ(n.yaw, 0.0f);
        EXPECT_EQ(n.destructible_value, 0xFFFFFFFFu);
        EXPECT_EQ(n.destructible_byte, 255);
        EXPECT_EQ(n.hit_points, 1000);
        EXPECT_EQ(n.position.x, static_cast<float>(i));
        EXPECT_EQ(n.position.z, 1.0f);
    }
    EXPECT_EQ(l.buildings[0].construction_stage, 0) << "not yet built";
    EXPECT_EQ(l.buildings[1].construction_stage, 1) << "constructed";
    EXPECT_EQ(l.buildings[0].status_flags, 0);
    EXPECT_EQ(l.buildings[1].status_flags, 1) << "on fire";
    EXPECT_EQ(l.buildings[2].status_flags, 2) << "production halted";
    EXPECT_EQ(l.buildings[2].building_word_12, 65535) << "units saturate";
    EXPECT_EQ(l.buildings[2].building_word_10, 0x2345) << "gold keeps its low 16 bits";
    // The delivered and required material counts arrive in `building_byte_7` and `building_level`.
    // The field names do not say so, which makes these two checks the place to look it up.
    EXPECT_EQ(l.buildings[2].building_byte_7, 7);
    EXPECT_EQ(l.buildings[2].building_level, 9);
    ASSERT_EQ(l.traps.size(), 2u);
    EXPECT_EQ(l.traps[0].state, 0);
    EXPECT_EQ(l.traps[1].state, 3) << "an unarmed trap arrives in state 3";
    EXPECT_EQ(l.traps[1].kind, 3);
    EXPECT_EQ(l.traps[1].yaw, 0.5f);
    EXPECT_EQ(l.traps[1].pos.x, 6.0f);
    // The numeric id stays 0 after the conversion. The text ids travel in a list of their own in
    // the same order as the traps, so index i in one belongs to index i in the other; reordering
    // one alone would break the link.
    EXPECT_EQ(l.traps[0].id, 0);
    EXPECT_EQ(l.trap_ids, (std::vector<std::string>{"t-armed", "t-idle"}));
    EXPECT_EQ(l.worker_roles, (std::vector<std::pair<uint8_t, std::string>>{{1, "Mira"}}));

    BackendBridge b;
    FakeHub hub;
    FakeWorker w;
    // The answer is reused after the conversion, which therefore must not have consumed or altered
    // its lists.
    a.player_id = 3;
    a.owner_player_id = 33;
    a.ok = true;
    a.found = true;
    a.starter_mine_iron_remaining = 12;
    a.starter_mine_known = true;
    w.hydrate_answers.push_back(a);
    pump_backend_before_step(b, hub, w);
    ASSERT_EQ(hub.hydrated_buildings.size(), 3u);
    // Compares the buildings as whole values with the directly converted list, so the pump may
    // neither skip the conversion nor change its result.
    EXPECT_EQ(hub.hydrated_buildings, l.buildings);
    EXPECT_EQ(hub.hydrated_trap_ids, l.trap_ids);
    EXPECT_EQ(hub.log.back(), "hydrate 3 33 || 11 0 0 0 3/1/2  0 12 1 0");
}

// Checks two conversions of the same answer: the landmasses into the hub's deeds, and the rest
// into the state message for the registrar's window.
TEST(BackendBridge, RegistrarLandmassesBecomeDeedsAndTheAnswerTheWindowsState) {
    // The source fields get distinct values because several targets are named differently: the
    // owner's name goes to `extra_text`, the guild tag to `guild_name`, the stage to `tier` and
    // guild ownership to `fortress`.
    FakeWorker::W::SeaRegistrarVeskResult::SyncedLandmass l;
    l.landmass_id = "lm";
    l.owner_warrior_id = "own";
    l.owner_name = "Bones";
    l.owner_guild_id = "g";
    l.guild_tag = "GLD";
    l.landmass_name = "Isle";
    l.guild_owned = true;
    l.q = -3;
    l.r = 4;
    l.stage = 2;
    l.dungeon_seed = 99;
    l.starter_mine_iron_remaining = 17;
    l.dungeon_cleared_stratum = 5;
    l.has_lighthouse = true;
    l.has_mine_data = true;
    const hub::DeededLandmassEntry e = convert_registrar_landmass<hub::DeededLandmassEntry>(l);
    EXPECT_EQ(e.landmass_id, "lm");
    EXPECT_EQ(e.owner_warrior_key, "own");
    EXPECT_EQ(e.extra_text, "Bones");
    EXPECT_EQ(e.guild_id, "g");
    EXPECT_EQ(e.guild_name, "GLD");
    EXPECT_EQ(e.island_name, "Isle");
    EXPECT_EQ(e.region_id, 0u) << "the hub derives the region";
    EXPECT_EQ(e.owner_key, 0u);
    EXPECT_EQ(e.guild_hash, 0u);
    EXPECT_EQ(e.fortress, 1);
    EXPECT_EQ(e.q, -3);
    EXPECT_EQ(e.r, 4);
    EXPECT_EQ(e.tier, 2);
    EXPECT_EQ(e.dungeon_seed, 99u);
    EXPECT_EQ(e.starter_mine_iron_remaining, 17);
    EXPECT_EQ(e.dungeon_cleared_stratum, 5);
    // The building flags and whether the mine figures came with the answer.
    EXPECT_EQ(e.lighthouse_built, 1);
    EXPECT_EQ(e.auction_house_built, 0);
    EXPECT_EQ(e.progress_known, 1);
    // Turns the three flags round and converts again. Lighthouse and market are thereby seen both
    // set and unset, which rules out a fixed value or one flag feeding both targets.
    l.has_lighthouse = false;
    l.has_market = true;
    l.has_mine_data = false;
    const hub::DeededLandmassEntry f = convert_registrar_landmass<hub::DeededLandmassEntry>(l);
    EXPECT_EQ(f.lighthouse_built, 0);
    EXPECT_EQ(f.auction_house_built, 1);
    EXPECT_EQ(f.progress_known, 0);

    FakeWorker::W::SeaRegistrarVeskResult a;
    // A failed action still carries the parcel, the wallet and both lists, and they must come
    // through next to the false flag. The window can then show the current state together with the
    // message.
    a.ok = false;
    a.has_own_parcel = true;
    a.own_q = 2;
    // Parcel coordinates may be negative and must keep their sign through the conversion.
    a.own_r = -1;
    a.wallet_gold = 450;
    a.message = "Parcel taken";
    a.occupied_parcels.resize(3);
    a.archived_deeds.resize(1);
    const SeaRegistrarStateMsg m = registrar_state_of(a);
    EXPECT_FALSE(m.ok);
    EXPECT_TRUE(m.has_parcel);
    EXPECT_EQ(m.q, 2);
    EXPECT_EQ(m.r, -1);
    EXPECT_EQ(m.wallet_gold, 450u);
    EXPECT_EQ(m.status_text, "Parcel taken");
    EXPECT_EQ(m.parcels.size(), 3u);
    EXPECT_EQ(m.archived_deeds.size(), 1u);
}

// Kind 0 sends a brand with the fine, kind 2 a settlement with the value of the destroyed gear. A
// settlement needs a hunter or an island owner to be sent; other cases produce no call.
TEST(BackendBridge, OutlawRequestsBySortAndWhoTheyName) {
    struct Case {
        const char* name;
        uint8_t kind;
        const char* hunter;
        const char* owner;
        const char* sent;  // empty: nothing goes out
    };
    const Case cases[] = {
        {"brand", 0, "", "", "brand k|o|theft 200"},
        {"settlement with a hunter", 2, "h", "", "settle k|o|h|mode| 40"},
        {"settlement with an island owner", 2, "", "isl", "settle k|o||mode|isl 40"},
        {"settlement naming neither", 2, "", "", ""},
        {"unknown kind", 1, "h", "isl", ""},
    };
    // The request is filled with the fields of both sorts whatever its kind, so the bridge has to
    // choose by kind: 200 belongs to the brand and 40 to the settlement.
    for (const Case& c : cases) {
        FakeHub hub;
        FakeWorker w;
        hub::OutlawSyncRequest r;
        r.kind = c.kind;
        r.idempotency_key = "k";
        r.warrior_id = "o";
        r.hunter_warrior_id = c.hunter;
        r.island_owner_warrior_id = c.owner;
        r.collection_mode = "mode";
        r.brand_reason = "theft";
        r.fine_gold = 200;
        r.destroyed_gear_value_gold = 40;
        hub.q.outlaw_sync_requests.push_back(r);
        pump_backend_after_step(hub, w);
        const std::vector<std::string> expected =
            c.sent[0] == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.sent};
        EXPECT_EQ(w.asked, expected) << c.name;
        // The queue is emptied even when the request is not sent, so a request that names neither
        // party is not tried again in the next tick.
        EXPECT_TRUE(hub.q.outlaw_sync_requests.empty()) << c.name;
    }
}

// The expected order is siege plunder, deliver, sink, trap trigger, outlaw. The requests are
// pushed into different queues, so this order comes from the bridge and not from the pushes.
TEST(BackendBridge, PostStepRequestsInOrderAndDroppedWithoutAWorker) {
    for (const bool running : {true, false}) {
        FakeHub hub;
        FakeWorker w;
        w.running = running;
        hub.q.siege_plunder_requests.push_back({"sk", "def", "att", "war"});
        hub.delivers.push_back({"k-1", "w-1"});
        hub.sinks.push_back({"k-2", "w-2"});
        hub.q.personal_island_trap_triggers.push_back({"tk", "isl", "t-1", 4, {}});
        // Kind, reason and fine keep their defaults. The request still goes out as a brand, with
        // an empty reason and a fine of 0: `brand ok|o| 0`.
        hub::OutlawSyncRequest brand;
        brand.idempotency_key = "ok";
        brand.warrior_id = "o";
        hub.q.outlaw_sync_requests.push_back(brand);
        pump_backend_after_step(hub, w);
        const std::vector<std::string> expected =
            running ? std::vector<std::string>{"siege sk|def|att|war", "deliver w-1 k-1", "sink w-2 k-2",
                                               "trap-trig tk|isl|t-1 4", "brand ok|o| 0"}
                    : std::vector<std::string>{};
        EXPECT_EQ(w.asked, expected);
        // Checked on both passes: with a stopped worker the requests are dropped and do not wait
        // for a later start.
        EXPECT_TRUE(hub.q.siege_plunder_requests.empty());
        EXPECT_TRUE(hub.q.personal_island_trap_triggers.empty());
        EXPECT_TRUE(hub.q.outlaw_sync_requests.empty());
    }
}

// World and instance are supplied by the bridge, since the hub's chat line carries neither. The
// report gets the world alone.
TEST(BackendBridge, OwnChatLinesAndReportsGoOutLateInTheTick) {
    for (const bool running : {true, false}) {
        BackendBridge b;
        b.world_id = "w1";
        b.instance_id = "inst";
        FakeHub hub;
        FakeWorker w;
        w.running = running;
        // The 0 that ends the expected line is the event's sequence, for which this request gives
        // no value.
        hub.q.cross_instance_chats.push_back({3, "sw", "Sam", "tgt", "CR", "g", "hi"});
        hub.q.moderation_reports.push_back({"rk", "rw", "Rita", "tw", "Tom", "abuse", {"l1", "l2"}});
        pump_backend_late(b, hub, w);
        const std::vector<std::string> expected =
            running ? std::vector<std::string>{"publish w1 inst 3 sw|Sam|tgt|CR|g|hi 0",
                                               "report rk w1 rw|Rita|tw|Tom|abuse 2"}
                    : std::vector<std::string>{};
        EXPECT_EQ(w.asked, expected);
        EXPECT_TRUE(hub.q.cross_instance_chats.empty());
        EXPECT_TRUE(hub.q.moderation_reports.empty());
    }
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The owed items reach the worker in the tick an item is added or handed over,
// not a second later; an unchanged text is not written again.
TEST(BackendBridge, OwedItemsGoToTheWorkerInTheTickTheyMove) {
    struct Mark {
        size_t held = 0;
        uint64_t delivered = 0;
        uint64_t intake = 0;
    };
    // The pump accepts these small local types because it is a template; they provide just the few
    // members it uses, so the large doubles are not needed here.
    struct Hub {
        Mark mark;
        std::string text;
        Mark owed_items_mark() const { return mark; }
        std::string export_owed_items() const { return text; }
    } hub;
    struct Worker {
        std::atomic<bool> running{true};
        std::vector<std::string> written;
        void record_owed_items(std::string t) { written.push_back(std::move(t)); }
    } worker;
    BackendBridge b;
    // A fresh bridge and a hub with a zero mark already agree, so the first pump writes nothing,
    // not even an empty text.
    pump_owed_items(b, hub, worker, false);
    EXPECT_TRUE(worker.written.empty()) << "nothing owed, nothing moved";
    hub.mark.held = 1;
    hub.text = "w-1 a\n";
    pump_owed_items(b, hub, worker, false);
    ASSERT_EQ(worker.written.size(), 1u);
    // The number held stays at 1 while the content changes. Comparing that number alone would miss
    // the move; the delivered count going from 0 to 1 gives it away.
    hub.mark = Mark{1, 1};  // one handed over, another owed in the same tick
    hub.text = "w-1 b\n";
    pump_owed_items(b, hub, worker, false);
    ASSERT_EQ(worker.written.size(), 2u);
    EXPECT_EQ(worker.written.back(), "w-1 b\n");
    // Held and delivered stay at 1 and 1, so the third write can be caused by nothing in the mark
    // but the intake value.
    hub.mark.intake = 7;  // an item picked up into a backed player's intake
    hub.text = "w-1 b\nw-1 c\n";
    pump_owed_items(b, hub, worker, false);
    ASSERT_EQ(worker.written.size(), 3u) << "in the same tick";
    // Mark and text stay the same for 59 more pumps and the number of writes must stay at 3, so a
    // write depends on a change and not on the pump being called.
    for (int i = 0; i < 59; ++i) pump_owed_items(b, hub, worker, false);
    EXPECT_EQ(worker.written.size(), 3u) << "an unchanged text is not written again";
}

}  // namespace
}  // namespace tw
