#pragma once
// The backend sync worker: durable player-state changes are journaled in the
// spool before anything else happens to them, then posted to the backend one
// at a time, each warrior's items in journal order, with back-off retries and
// dead letters. The main thread hands items in and takes tickets back; the
// spool thread owns the journal and every queue; the HTTP thread only posts.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/sync/merc_lifecycle.h"
#include "server/sync/backend_http.h"
#include "server/sync/island_state_sync.h"
#include "shared/base/math.h"
#include "server/sync/spool_journal.h"
#include "server/sync/sync_event.h"
#include "server/sync/sync_jobs.h"

namespace tw {

// Delay multipliers of the retry time unit, by attempt (the last repeats).
constexpr int32_t kSyncBackoffMultipliers[8] = {1, 2, 4, 8, 20, 40, 80, 120};
constexpr int32_t kSyncBackoffBase_ms = 250;
constexpr int32_t kSyncPoisonLimit = 16;
constexpr uint64_t kSyncRamCap = 16384;
constexpr uint64_t kSyncDeadLetterCap = 4096;
constexpr uint64_t kSyncCompactAfterAcks = 256;
constexpr int64_t kSyncJournalRetry_ns = 50'000'000;
constexpr int64_t kSyncErrorLogInterval_ns = 30'000'000'000;
constexpr size_t kSyncUnspooledRetryNow = 1024;

// Steady-clock delay before attempt index i (0-based) with a time unit.
int64_t sync_backoff_delay_ns(int32_t index, int32_t base_ms);

class VeskSyncWorker {
public:
    struct InboxItem {
        VeskSyncEvent event;
        uint64_t ticket = 0;
        int32_t journal_attempts = 0;
        std::string idempotency_key;  // raw items only
        std::string warrior_key;
        std::string payload;          // non-empty marks a raw item
    };
    struct PendingItem {
        uint64_t seq = 0;     // 0: held only in RAM
        uint64_t ticket = 0;  // still to be reported; 0 when none is owed
        std::string idempotency_key;
        std::string warrior_key;
        std::string payload;
        int32_t outage_attempts = 0;
        int32_t poison_attempts = 0;
        int64_t next_attempt_ns = 0;
    };
    struct HttpResult : PendingItem {
        int32_t http_status = 0;
        bool ok = false;
    };
    struct PendingDeadLetter : PendingItem {
        int32_t last_status = 0;
    };
    struct SyncAckBatch {
        uint64_t durable_watermark = 0;
        std::vector<uint64_t> persisted_tickets;
        std::vector<uint64_t> rejected_tickets;
    };

    VeskSyncWorker() = default;
    ~VeskSyncWorker();
    VeskSyncWorker(const VeskSyncWorker&) = delete;
    VeskSyncWorker& operator=(const VeskSyncWorker&) = delete;

    bool start(const std::string& url, const std::string& secret, const std::string& spool);
    void stop();
    uint64_t enqueue(VeskSyncEvent event);
    void enqueue_durable_raw(std::string key, std::string warrior_key, std::string body, bool allow_during_stop);
    SyncAckBatch drain_acks();
    // The items the hub owes its warriors, as its own text: the spool thread
    // keeps the newest text whole beside the journal (P.owed), and start reads
    // the kept text back once for the hub to take.
    void record_owed_items(std::string text);
    // Between these two calls the spool thread takes nothing from the inbox,
    // so the owed text and the events of one tick are written together.
    void begin_handover();
    void end_handover();
    std::string take_owed_items_at_start() { return std::exchange(owed_items_at_start, {}); }
    std::vector<uint64_t> drain_persisted_tickets();
    std::vector<uint64_t> drain_rejected_tickets();
    size_t in_mem_count() const { return pending.size() + follower_count; }
    void inject_spool_write_failures_for_test(int32_t n) { injected_spool_failures.store(n < 0 ? 0 : n); }
    void inject_deadletter_write_failures_for_test(int32_t n) { injected_deadletter_failures.store(n < 0 ? 0 : n); }

    static std::string serialize_sync_json(const VeskSyncEvent& e) { return tw::serialize_sync_json(e); }
    static int32_t requeue_dead_letter_file(const std::string& dead_letter_path, const std::string& spool);

    // ---- request/response jobs (main thread; answers come back through the drains) ----
    using CryptBuildFetchResult = tw::CryptBuildFetchResult;
    using TombFetchJob = tw::TombFetchJob;
    using TombLookupResult = tw::TombLookupResult;
    using CatalogItemDefNet = tw::CatalogItemDefNet;
    using CrossChatEvent = tw::CrossChatEvent;
    using CrossChatPollJob = tw::CrossChatPollJob;
    using MercHireJob = tw::MercHireJob;
    using MercHireResult = tw::MercHireResult;
    using OutlawSettleResult = tw::OutlawSettleResult;
    using TradeSettleRequest = tw::TradeSettleRequest;
    using PendingTradeSettleJob = tw::PendingTradeSettleJob;
    using TradeSettleResult = tw::TradeSettleResult;
    using VoiceMuteCheckJob = tw::VoiceMuteCheckJob;
    using VoiceMuteCheckResult = tw::VoiceMuteCheckResult;
    using CrewResolveJob = tw::CrewResolveJob;
    using CrewResolveResult = tw::CrewResolveResult;
    using FortressLookupJob = tw::FortressLookupJob;
    using FortressLookupResult = tw::FortressLookupResult;
    using FortressRepairJob = tw::FortressRepairJob;
    using FortressRepairResult = tw::FortressRepairResult;
    using SeaRegistrarJob = tw::SeaRegistrarJob;
    using SeaRegistrarVeskResult = tw::SeaRegistrarVeskResult;
    using PersonalIslandHydrateJob = tw::PersonalIslandHydrateJob;
    using PersonalIslandHydrateResult = tw::PersonalIslandHydrateResult;
    using PersonalIslandTrapJob = tw::PersonalIslandTrapJob;
    using PersonalIslandTrapResult = tw::PersonalIslandTrapResult;
    using PersonalIslandArrivalReceiptJob = tw::PersonalIslandArrivalReceiptJob;
    using PersonalIslandArrivalReceiptResult = tw::PersonalIslandArrivalReceiptResult;

    // True when queued or an identical job already waits; false when refused.
    bool enqueue_crypt_fetch(uint64_t player_id, const std::string& warrior_key);
    bool enqueue_tomb_lookup(uint64_t region_id, int32_t island_x, int32_t island_y, const std::string& dungeon_seed);
    bool enqueue_item_catalog_fetch(const std::string& world_id);
    bool enqueue_cross_chat_poll(const std::string& world_id, const std::string& exclude_instance_id,
                                 uint64_t after_seq);
    bool enqueue_merc_hire(uint64_t player_id, const std::string& employer_warrior_key, LoadoutId loadout,
                           const std::string& veteran_name, const std::string& idempotency_key,
                           const std::string& session_key, uint64_t caller_a, uint64_t caller_b);
    bool enqueue_trade_settle(const TradeSettleRequest& request);
    bool enqueue_voice_mute_check(uint64_t player_id, const std::string& warrior_key, const std::string& world_id,
                                  bool initial);
    bool enqueue_crew_resolve(uint64_t player_id, const std::string& crew_code, const std::string& world_id);
    bool enqueue_fortress_lookup(uint64_t player_id, const std::string& guild_id);
    bool enqueue_fortress_repair(uint64_t fortress_region_id, uint64_t player_id, const std::string& warrior_key,
                                 const std::string& guild_id, const std::string& idempotency_key);
    bool enqueue_personal_island_hydrate(uint64_t player_id, uint64_t owner_player_id,
                                         const std::string& owner_warrior_key);
    bool enqueue_personal_island_trap_action(uint64_t island_region_id, uint64_t player_id,
                                             const std::string& warrior_key, bool rearm, uint8_t trap_kind,
                                             const Vec3& pos, float yaw, uint16_t trap_slot,
                                             const std::string& trap_id);
    bool enqueue_personal_island_arrival_receipt(uint64_t player_id, const std::string& warrior_key,
                                                 const std::string& island_id);
    bool enqueue_sea_registrar_action(uint64_t player_id, const std::string& warrior_key,
                                      const SeaRegistrarActionMsg& action);
    std::vector<SeaRegistrarVeskResult> drain_sea_registrar_results();
    std::vector<PersonalIslandHydrateResult> drain_personal_island_hydrates();
    std::vector<PersonalIslandTrapResult> drain_personal_island_trap_actions();
    std::vector<PersonalIslandArrivalReceiptResult> drain_personal_island_arrival_receipts();
    std::vector<TradeSettleResult> drain_trade_settles();
    std::vector<VoiceMuteCheckResult> drain_voice_mute_checks();
    std::vector<CrewResolveResult> drain_crew_resolves();
    std::vector<FortressLookupResult> drain_fortress_lookups();
    std::vector<FortressRepairResult> drain_fortress_repairs();
    std::vector<CryptBuildFetchResult> drain_crypt_fetches();
    std::vector<TombLookupResult> drain_tomb_lookups();
    std::vector<CatalogItemDefNet> drain_item_catalog(bool* fresh = nullptr);
    std::vector<CrossChatEvent> drain_cross_chat_events(uint64_t* cursor = nullptr);
    std::vector<MercHireResult> drain_merc_hires();
    std::vector<OutlawSettleResult> drain_outlaw_settles();

    static bool parse_crypt_read_json(std::string_view body, CryptBuildFetchResult& out) {
        return tw::parse_crypt_read_json(body, out);
    }
    static bool parse_tomb_resolve_json(std::string_view body, bool& found, std::string& tomb_id,
                                        std::string& design_name, std::string& element) {
        return tw::parse_tomb_resolve_json(body, found, tomb_id, design_name, element);
    }
    static bool parse_item_catalog_json(std::string_view body, std::vector<CatalogItemDefNet>& out) {
        return tw::parse_item_catalog_json(body, out);
    }
    static OutlawSettleResult parse_outlaw_settle_json(std::string_view body, uint64_t now_ms) {
        return tw::parse_outlaw_settle_json(body, now_ms);
    }

    // Durable event builders: each forms a body, a key and a warrior key and
    // journals them like any durable item; a missing required argument drops it.
    using MercLifecycleKind = tw::MercLifecycleKind;
    void enqueue_merc_lifecycle(MercLifecycleKind kind, const std::string& employer_warrior_id,
                                const std::string& contract_id, const std::string& idempotency_key,
                                const std::string& session_key, const std::string& exclude_session_key,
                                bool delve_completed, bool boss_wiped, const std::string& boss_name,
                                const std::string& adaptation_note, const std::string& outcome_key);
    void enqueue_siege_plunder(const std::string& idempotency_key, const std::string& defender_guild_id,
                               const std::string& attacker_guild_id, const std::string& attacker_warrior_id);
    void enqueue_plunder_deliver(const std::string& idempotency_key, const std::string& warrior_id);
    void enqueue_plunder_sink(const std::string& idempotency_key, const std::string& warrior_id);
    void enqueue_outlaw_brand(const std::string& idempotency_key, const std::string& warrior_id,
                              const std::string& reason, uint32_t fine_gold, float pos_x, float pos_z);
    void enqueue_outlaw_settle(const std::string& idempotency_key, const std::string& outlaw_warrior_id,
                               const std::string& hunter_warrior_id, const std::string& collection_mode,
                               uint32_t destroyed_gear_value_gold, const std::string& island_owner_warrior_id);
    void enqueue_personal_island_fire(const std::string& idempotency_key, const std::string& island_id,
                                      uint8_t building_kind, bool on_fire, uint8_t integrity_pct);
    void enqueue_personal_island_trap_trigger(const std::string& idempotency_key, const std::string& island_id,
                                              const std::string& trap_id, uint8_t trap_kind, const Vec3& pos);
    // The island's saved record (and a purse deduction it carries), ordered with the island's events.
    void enqueue_personal_island_state(const std::string& idempotency_key, const PersonalIslandStateSave& save);
    void enqueue_landmass_dungeon_unseal(const std::string& idempotency_key, const std::string& landmass_id,
                                         const std::string& island_id, const std::string& owner_warrior_id,
                                         const std::string& actor_warrior_id, uint8_t cleared_stratum);
    void enqueue_moderation_report(const std::string& idempotency_key, const std::string& world_id,
                                   const std::string& reporter_warrior_id, const std::string& reporter_name,
                                   const std::string& target_warrior_id, const std::string& target_name,
                                   const std::string& reason, const std::vector<std::string>& verified_chat_log);
    void enqueue_cross_chat_publish(const std::string& world_id, const std::string& instance_id,
                                    const CrossChatEvent& line);

    // ---- connection settings, written by start before the threads run ----
    BackendEndpoint endpoint;
    std::string spool_path;
    std::string lock_held_logged_for;  // the spool whose held lock start has reported
    std::string spool_refusal_logged_for;  // the spool and folder fault start has reported
    // Why the last start refused a spool whose journal cannot be opened; empty
    // when it did not. The server's refusal to run names it.
    std::string journal_refusal;

    // ---- flags and counters ----
    std::atomic<bool> running{false};
    std::atomic<bool> stop_network{false};
    std::atomic<bool> stop_raw_intake{true};
    std::atomic<bool> stop_spool{true};
    std::atomic<bool> intake_paused{false};
    std::atomic<uint64_t> durable_watermark{0};
    std::atomic<uint64_t> flushed_total{0};
    std::atomic<uint64_t> dead_lettered_total{0};
    std::atomic<uint64_t> queue_depth{0};
    std::atomic<uint64_t> compactions_total{0};
    std::atomic<int32_t> injected_spool_failures{0};
    std::atomic<int32_t> injected_deadletter_failures{0};

    // ---- inbox group (inbox_mutex) ----
    std::mutex inbox_mutex;
    std::condition_variable inbox_cv;
    std::vector<InboxItem> inbox;
    std::vector<HttpResult> http_results;
    std::vector<uint64_t> persisted_tickets;
    std::vector<uint64_t> rejected_tickets;
    uint64_t next_ticket = 1;
    int32_t backoff_base_ms = kSyncBackoffBase_ms;
    int32_t poison_limit = kSyncPoisonLimit;
    uint64_t ram_cap = kSyncRamCap;
    uint64_t dead_letter_cap = kSyncDeadLetterCap;
    std::string owed_items_text;      // newest owed-items text not yet written
    bool owed_items_dirty = false;
    bool handover_open = false;       // begin_handover .. end_handover

    // ---- HTTP slot (pending_mutex) ----
    std::mutex pending_mutex;
    std::condition_variable pending_cv;
    bool http_slot_full = false;
    PendingItem http_slot;

    std::string owed_items_at_start;  // main thread: read by start, taken once

    // ---- spool-thread state ----
    std::string owed_items_retry;     // a write that failed, tried again on the next pass
    bool owed_items_retry_pending = false;
    std::vector<InboxItem> owed_held;  // events that wait for the owed file to be written
    std::string owed_carry_text;       // the owed file still carries events: its text alone
    bool owed_carry_pending = false;
    // The journal holds an OWED line that P.owed does not yet hold: until it
    // is retired no other owed content may be written (a crash would let the
    // older journal line override it).
    std::string owed_journal_content;
    bool owed_journal_live = false;
    std::deque<PendingItem> pending;  // heads, ascending seq
    std::map<std::string, std::deque<PendingItem>> followers;
    size_t follower_count = 0;
    std::map<std::string, uint64_t> disk_overflow;
    std::deque<InboxItem> unspooled;
    std::deque<PendingDeadLetter> dead_letter_retry;
    std::set<std::string> unspooled_warriors;
    std::set<uint64_t> unjournaled_tickets;
    std::vector<uint64_t> unsynced_tickets;  // journaled, waiting for a data sync to be reported
    int64_t next_unspooled_retry_ns = 0;
    int64_t next_dead_letter_retry_ns = 0;
    int64_t last_spool_error_log_ns = 0;
    bool spool_error_logged = false;
    uint64_t max_ticket_seen = 0;
    SpoolJournal spool_file;
    uint64_t next_spool_seq = 1;
    uint64_t acks_since_compaction = 0;
    bool overflow_on_disk = false;
    bool rejournal_needed = false;
    bool in_flight = false;
    uint64_t in_flight_seq = 0;
    std::string in_flight_warrior_key;
    int lock_fd = -1;
    std::thread spool_thread;
    std::thread http_thread;

    // ---- jobs group (jobs_mutex): queues, results, the mercenary gate ----
    std::mutex jobs_mutex;
    std::condition_variable jobs_cv;
    std::deque<PendingTradeSettleJob> trade_jobs;
    std::vector<TradeSettleResult> trade_results;
    std::deque<VoiceMuteCheckJob> voice_initial_jobs, voice_refresh_jobs;
    std::vector<VoiceMuteCheckResult> voice_results;
    std::deque<CrewResolveJob> crew_jobs;
    std::vector<CrewResolveResult> crew_results;
    std::deque<FortressLookupJob> fortress_lookup_jobs;
    std::vector<FortressLookupResult> fortress_lookup_results;
    std::deque<FortressRepairJob> fortress_repair_jobs;
    std::vector<FortressRepairResult> fortress_repair_results;
    std::deque<SeaRegistrarJob> registrar_jobs;
    std::vector<SeaRegistrarVeskResult> registrar_results;
    std::deque<PersonalIslandHydrateJob> island_hydrate_jobs;
    std::vector<PersonalIslandHydrateResult> island_hydrate_results;
    std::deque<PersonalIslandTrapJob> island_trap_jobs;
    std::vector<PersonalIslandTrapResult> island_trap_results;
    std::deque<PersonalIslandArrivalReceiptJob> island_arrival_jobs;
    std::vector<PersonalIslandArrivalReceiptResult> island_arrival_results;
    std::deque<std::pair<uint64_t, std::string>> crypt_jobs;
    std::vector<CryptBuildFetchResult> crypt_results;
    std::deque<TombFetchJob> tomb_jobs;
    std::vector<TombLookupResult> tomb_results;
    std::deque<std::string> catalog_jobs;
    std::vector<CatalogItemDefNet> item_catalog;
    bool item_catalog_fresh = false;
    std::deque<CrossChatPollJob> chat_poll_jobs;
    std::vector<CrossChatEvent> chat_events;
    std::string chat_epoch;
    uint64_t chat_cursor = 0;
    bool chat_cursor_known = false;
    std::deque<MercHireJob> merc_hire_jobs;
    std::vector<MercHireResult> merc_hire_results;
    std::vector<OutlawSettleResult> outlaw_settle_results;
    std::map<std::string, int32_t> merc_outstanding;
    std::thread fetch_thread;

    // ---- fetch-thread operations ----
    void fetch_loop();
    void reset_jobs_locked();
    void run_crypt_fetch(const std::pair<uint64_t, std::string>& job);
    void run_tomb_lookup(const TombFetchJob& job);
    void run_item_catalog_fetch(const std::string& world_id);
    void run_cross_chat_poll(const CrossChatPollJob& job);
    void run_merc_hire(const MercHireJob& job);
    void run_trade_settle(PendingTradeSettleJob job);
    void run_voice_mute_check(const VoiceMuteCheckJob& job);
    void run_crew_resolve(const CrewResolveJob& job);
    void run_fortress_lookup(const FortressLookupJob& job);
    void run_fortress_repair(const FortressRepairJob& job);
    void run_sea_registrar(const SeaRegistrarJob& job);
    void run_island_hydrate(const PersonalIslandHydrateJob& job);
    void run_island_trap_action(const PersonalIslandTrapJob& job);
    void run_island_arrival_receipt(const PersonalIslandArrivalReceiptJob& job);
    void queue_stop_refunds();
    // The steps of start().
    bool start_endpoint(const std::string& url, const std::string& secret, BackendEndpoint& ep);
    bool start_spool(const std::string& spool);
    void start_reset_state();
    void start_load_spool();

    // ---- spool-thread operations (public so tests can drive one pass) ----
    bool append_spool_line(const std::string& line);
    bool load_and_compact_spool(bool initial);
    bool persist_dead_letter(const PendingItem& item, int32_t last_status);
    void close_spool() { spool_file.close(); }
    void release_lock() { release_spool_lock(lock_fd); }
    void drain_inbox_to_spool_and_pending(std::vector<InboxItem>& batch);
    void admit_item_to_ram_or_overflow(uint64_t seq, uint64_t ticket, std::string key, std::string warrior_key,
                                       std::string payload, bool journaled, uint64_t cap);
    void insert_pending_sorted(PendingItem item);
    bool has_warrior_head(const std::string& warrior_key) const;
    bool evict_one_follower_to_disk(uint64_t* evicted_seq);
    void record_disk_overflow(const std::string& warrior_key, uint64_t seq);
    void promote_follower_for(const std::string& warrior_key);
    void refill_overflow_from_spool();
    void retry_unspooled_items();
    void rejournal_fallback_ram_items();
    void retry_dead_letters();
    void update_durable_watermark_and_acks(const std::vector<uint64_t>& tickets);
    void publish_journaled_tickets(std::vector<uint64_t>& tickets);
    void handle_http_done(std::vector<HttpResult>& results);
    void spool_loop();
    void http_loop();
    void log_spool_error(const char* fmt, const std::string& arg);
    // Turns an inbox item into its journal key, warrior key and payload.
    void prepare_journal_fields(InboxItem& item);
    // Writes P.owed with the text and every event handed over with it, before
    // those events are journaled. On failure the events move to owed_held and
    // the text is tried again after kSyncJournalRetry_ns (false).
    bool commit_owed_items_with(std::string text, std::vector<InboxItem>& batch);
    void drop_owed_carry_once_journaled();
    // Writes the journal's kept owed content to P.owed, then retires the
    // journal line with OWED-DONE; false (still live) when either fails.
    bool retire_owed_journal_line();
    // At stop, when P.owed cannot be written: the text and the held events
    // (with any never journaled) go into the journal as one OWED line.
    bool keep_owed_items_in_journal(const std::string& text, const std::vector<InboxItem>& held);
    void requeue_carried_items_at_start(const std::vector<SpoolFileRec>& carried,
                                        const std::map<uint64_t, SpoolFileRec>& journaled);
    void merc_gate_add(const std::string& warrior_key);
};

}  // namespace tw
