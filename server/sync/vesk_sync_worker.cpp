/*
 * Carries warrior sync events from the main loop to the backend over HTTP and holds them in an
 * on-disk journal, the spool, until they are delivered or dead-lettered. Callers fill the inbox.
 * The spool thread journals those items, keeps each warrior's events in order and passes one item
 * at a time to the HTTP thread through http_slot, and the outcome returns through http_results to
 * be acknowledged, retried or dead-lettered. The spool thread works on the queues and the journal
 * without a lock, so start fills them before the threads exist and stop touches them after the
 * joins. inbox_mutex guards what callers share with it.
 */
#include "server/sync/vesk_sync_worker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace tw {

namespace {

// Retry times are compared against this steady clock, so a change of the wall clock neither
// hastens nor delays them. The values mean nothing after a restart.
int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Outside text in a log line: printable ASCII as it stands, the rest as "?",
// cut at 200 bytes.
std::string log_safe(std::string_view s) {
    std::string out;
    // substr clamps to the text's length, so a shorter string is read whole. 250 bytes give 200
    // characters and "...", exactly 200 give no dots.
    for (const char ch : s.substr(0, 200)) {
        const auto c = static_cast<unsigned char>(ch);
        out += (c >= 0x20 && c < 0x7f) ? ch : '?';
    }
    if (s.size() > 200) out += "...";
    return out;
}

// handle_http_done asks this for a 409 answer: with one of these prefixes the event is refused for
// good, with another key it is retried as a passing conflict.
bool is_plunder_key(std::string_view key) {
    return key.starts_with("siege-plunder:") || key.starts_with("plunder-deliver:") ||
           key.starts_with("plunder-sink:");
}

}  // namespace

// An index outside 0 to 7 takes the nearest end, so a caller may pass a growing attempt count. The
// multiplier is widened before the product: 8 times a base of 500 ms is 4,000,000,000 ns, which 32
// bits would not hold.
int64_t sync_backoff_delay_ns(int32_t index, int32_t base_ms) {
    const int32_t i = std::clamp(index, 0, 7);
    return static_cast<int64_t>(kSyncBackoffMultipliers[i]) * base_ms * 1'000'000;
}

// Destroying a std::thread that is still joinable ends the process, so the threads are joined here
// even when the owner did not call stop.
VeskSyncWorker::~VeskSyncWorker() { stop(); }

// ---- lifecycle ----

// 1. The backend's address and secret, refused with a line when unusable.
bool VeskSyncWorker::start_endpoint(const std::string& url, const std::string& secret, BackendEndpoint& ep) {
    const BackendUrlStatus st = parse_backend_url(url, ep);
    if (st == BackendUrlStatus::NotLoopback) {
        std::fprintf(stderr,
                     "[vesk-sync] refusing plain-http TW_VESK_API_URL '%s': the internal secret would cross the "
                     "network in clear (plain http is for a loopback backend only; use https)\n",
                     log_safe(url).c_str());
        return false;
    }
    if (st != BackendUrlStatus::Ok) {
        std::fprintf(stderr, "[vesk-sync] ignoring invalid TW_VESK_API_URL '%s' (expected http[s]://host[:port])\n",
                     log_safe(url).c_str());
        return false;
    }
    // The secret travels as a request header value, where a line break would end the header early.
    if (!header_value_safe(secret)) {
        std::fprintf(stderr, "[vesk-sync] refusing TW_INTERNAL_SECRET with control characters\n");
        return false;
    }
    // ep is the caller's local copy. start takes it over as the worker's endpoint once the spool
    // is accepted too.
    ep.internal_secret = secret;
    return true;
}

// 2. The spool folder, its lock and its journal; each refusal said once
// over the start-up's retries.
bool VeskSyncWorker::start_spool(const std::string& spool) {
    // Cleared on each attempt, so a non-empty text speaks of the latest start. It is set when the
    // folder and lock were fine but the journal would not open.
    journal_refusal.clear();
    if (!spool.empty()) {
        std::string reason;
        if (!prepare_spool_dir(spool, reason)) {
            // Start-up retries with the same folder and the same fault: said once.
            const std::string said = spool + '\n' + reason;
            if (spool_refusal_logged_for != said) {
                std::fprintf(stderr, "[vesk-sync] spool folder for '%s' refused: %s\n", log_safe(spool).c_str(),
                             reason.c_str());
                spool_refusal_logged_for = said;
            }
            return false;
        }
        // Tells the two failures apart: a lock another process holds is reported once per spool, a
        // lock file that cannot be opened on each attempt.
        bool locked = false;
        lock_fd = take_spool_lock(spool, locked);
        if (lock_fd < 0) {
            if (locked) {
                // Start-up retries while another process holds the lock: said once.
                if (lock_held_logged_for != spool) {
                    std::fprintf(stderr, "[vesk-sync] spool '%s' is locked by another process\n",
                                 log_safe(spool).c_str());
                    lock_held_logged_for = spool;
                }
            } else {
                std::fprintf(stderr, "[vesk-sync] failed opening spool lock '%s'\n",
                             log_safe(spool_lock_path(spool)).c_str());
            }
            return false;
        }
        // Without a journal every durable change would live in RAM only, and a
        // crash would lose changes players were already shown: no start.
        std::string why;
        if (!probe_spool_journal(spool, why)) {
            journal_refusal = "cannot open the spool journal '" + log_safe(spool) + "': " + why;
            // The lock must go back on this path, or the next attempt would find the spool locked
            // by this very process.
            release_spool_lock(lock_fd);
            return false;
        }
    }
    return true;
}

// 3. Every queue, ticket and retry of an earlier run forgotten.
void VeskSyncWorker::start_reset_state() {
    // Runs after stop has joined the threads and before new ones start, so the spool thread's own
    // fields need no lock here. The fields other callers can reach are reset under their mutexes
    // further down.
    overflow_on_disk = rejournal_needed = in_flight = false;
    in_flight_seq = 0;
    in_flight_warrior_key.clear();
    http_slot_full = false;
    http_slot = {};
    acks_since_compaction = 0;
    followers.clear();
    follower_count = 0;
    disk_overflow.clear();
    unspooled.clear();
    dead_letter_retry.clear();
    unspooled_warriors.clear();
    unjournaled_tickets.clear();
    unsynced_tickets.clear();
    next_unspooled_retry_ns = next_dead_letter_retry_ns = last_spool_error_log_ns = 0;
    spool_error_logged = false;
    owed_items_retry.clear();
    owed_items_retry_pending = false;
    owed_held.clear();
    owed_carry_pending = false;
    owed_carry_text.clear();
    owed_journal_live = false;
    owed_journal_content.clear();
    pending.clear();
    // Tickets and the watermark begin again together: next_ticket returns to 1 below. A caller
    // must not compare a ticket from an earlier run with the new watermark.
    max_ticket_seen = 0;
    durable_watermark.store(0);
    intake_paused.store(false);
    queue_depth.store(0);
    {
        std::lock_guard<std::mutex> lk(inbox_mutex);
        inbox.clear();
        http_results.clear();
        owed_items_text.clear();
        owed_items_dirty = false;
        handover_open = false;
        persisted_tickets.clear();
        rejected_tickets.clear();
        next_ticket = 1;
    }
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        reset_jobs_locked();
    }
}

// 4. The journal read back: what it holds is queued again, the owed items
// with it.
void VeskSyncWorker::start_load_spool() {
    if (spool_path.empty()) return;
    // A crash can leave half a line at the end; appending after it would
    // glue the next record onto it.
    truncate_torn_tail(spool_path);
    std::map<uint64_t, SpoolFileRec> journaled;
    uint64_t seq_probe = 1;
    SpoolKeptOwed kept;
    // This first read finds the journaled keys and any owed line. load_and_compact_spool reads the
    // journal again later to fill the queues.
    read_spool_journal(spool_path, journaled, seq_probe, &kept);
    std::string owed_file;
    if (kept.kept) {
        // P.owed could not be written at the last stop: the journal's line
        // is newer than the file and stands in for it.
        owed_file = kept.content;
        owed_journal_content = std::move(kept.content);
        owed_journal_live = true;
        std::printf("[vesk-sync] owed items read from the journal; '%s' is older\n",
                    log_safe(spool_owed_items_path(spool_path)).c_str());
    } else {
        read_owed_items_file(spool_path, owed_file);
    }
    std::vector<SpoolFileRec> carried;
    split_owed_items_file(owed_file, owed_items_at_start, carried);
    // Items written with the owed text that the journal lacks go in again;
    // the first pass writes the text with them and journals them.
    requeue_carried_items_at_start(carried, journaled);
    // next_unspooled_retry_ns was reset to 0, so the pending retry is due at once and the spool
    // thread's first pass commits this text together with the requeued items.
    if (!carried.empty() || owed_journal_live) {
        owed_items_retry = owed_items_at_start;
        owed_items_retry_pending = true;
    }
    load_and_compact_spool(true);
    // Owed items loaded from the journal count before the first pass runs.
    queue_depth.store(pending.size() + follower_count);
}

bool VeskSyncWorker::start(const std::string& url, const std::string& secret, const std::string& spool) {
    // Starting a running worker restarts it: the old threads end and the old spool lock is
    // released before the same spool can be locked again.
    stop();
    if (url.empty() || secret.empty()) return false;
    BackendEndpoint ep;
    // A refusal returns before endpoint, spool_path or any queue is changed, and leaves the worker
    // stopped.
    if (!start_endpoint(url, secret, ep) || !start_spool(spool)) return false;
    endpoint = ep;
    spool_path = spool;
    start_reset_state();
    start_load_spool();
    // 5. The three threads.
    stop_network.store(false);
    stop_raw_intake.store(false);
    stop_spool.store(false);
    // Set before the threads begin and after the queues are loaded. From here on enqueue hands out
    // tickets.
    running.store(true);
    http_thread = std::thread([this] { http_loop(); });
    spool_thread = std::thread([this] { spool_loop(); });
    fetch_thread = std::thread([this] { fetch_loop(); });
    const std::string spool_note = spool_path.empty() ? "" : " (spool: " + log_safe(spool_path) + ")";
    std::printf("[vesk-sync] background sync pipeline started -> %s://%s:%s%s/api/internal/player-state-sync%s\n",
                endpoint.tls ? "https" : "http", log_safe(endpoint.host).c_str(), log_safe(endpoint.port).c_str(),
                log_safe(endpoint.base_path).c_str(), spool_note.c_str());
    std::fflush(stdout);
    return true;
}

void VeskSyncWorker::stop() {
    // The exchange lets one caller run the full shutdown. The stages matter: network and fetch end
    // first, then raw intake closes and the HTTP thread ends, and the spool thread goes last so
    // that it can still journal what the others leave behind. A handover must be closed by then,
    // as spool_loop does not leave while one is open.
    if (running.exchange(false)) {
        {
            std::lock_guard<std::mutex> lk(inbox_mutex);
            // Set under the mutex its waiter uses. Without it the waiter could test its condition,
            // miss the change, and go to sleep after the notify. The empty lock blocks that follow
            // do the same for the other two condition variables.
            stop_network.store(true);
        }
        { std::lock_guard<std::mutex> lk(jobs_mutex); }
        { std::lock_guard<std::mutex> lk(pending_mutex); }
        jobs_cv.notify_all();
        pending_cv.notify_all();
        inbox_cv.notify_all();
        if (fetch_thread.joinable()) fetch_thread.join();
        // Runs between the fetch thread's end and the closing of raw intake, so
        // enqueue_durable_raw with allow_during_stop still accepts items here although running is
        // already false.
        queue_stop_refunds();
        {
            std::lock_guard<std::mutex> lk(inbox_mutex);
            stop_raw_intake.store(true);
        }
        { std::lock_guard<std::mutex> lk(pending_mutex); }
        pending_cv.notify_all();
        // An item already in http_slot is still posted before this join returns, and its result is
        // in http_results for the spool thread to file.
        if (http_thread.joinable()) http_thread.join();
        {
            std::lock_guard<std::mutex> lk(inbox_mutex);
            stop_spool.store(true);
        }
        inbox_cv.notify_all();
        if (spool_thread.joinable()) spool_thread.join();
        // The spool thread has ended, so its fields belong to this thread now. Events still held
        // were never journaled, because the owed text that goes with them could not be written.
        if (owed_items_retry_pending || !owed_held.empty()) {
            std::vector<InboxItem> held = std::exchange(owed_held, {});
            if (!commit_owed_items_with(std::exchange(owed_items_retry, {}), held)) {
                // The owed file cannot be written: the held events and the text
                // that no longer owes their items go into the journal as one
                // line, so after a restart an item is neither lost nor twice.
                held = std::exchange(owed_held, {});
                if (keep_owed_items_in_journal(owed_items_retry, held)) {
                    std::fprintf(stderr,
                                 "[vesk-sync] owed items not written at stop; kept in the journal with %zu held sync "
                                 "events\n",
                                 held.size());
                    held.clear();
                } else {
                    // Not even the journal takes it: journaling the events may
                    // deliver an item twice, which beats losing what they carry.
                    std::fprintf(stderr,
                                 "[vesk-sync] owed items not written at stop; journaling %zu held sync events\n",
                                 held.size());
                }
            }
            // Reached with events when the owed file was written with them or when neither the
            // file nor the journal took them. Events kept in the owed journal line were cleared
            // above, because journaling them again here would store them twice.
            if (!held.empty()) drain_inbox_to_spool_and_pending(held);
            drop_owed_carry_once_journaled();
        }
        // One last try for refusals that exist only in memory. The first failure ends it, since
        // the rest go to the same file.
        while (!dead_letter_retry.empty()) {
            if (!persist_dead_letter(dead_letter_retry.front(), dead_letter_retry.front().last_status)) break;
            dead_letter_retry.pop_front();
        }
    } else {
        if (fetch_thread.joinable()) fetch_thread.join();
        stop_raw_intake.store(true);
        if (http_thread.joinable()) http_thread.join();
        stop_spool.store(true);
        inbox_cv.notify_all();
        if (spool_thread.joinable()) spool_thread.join();
    }
    // The journal is closed before the lock is released, so another process that takes the lock
    // does not meet this one's open writer.
    close_spool();
    release_lock();
}

// Returns the ticket under which the outcome is reported, or 0 when nothing was queued: the worker
// is not running, the event names no warrior, or intake is paused. On 0 the event stays the
// caller's concern.
uint64_t VeskSyncWorker::enqueue(VeskSyncEvent event) {
    if (!running.load(std::memory_order_acquire)) return 0;
    if (event.warrior_id.empty() && event.warrior_name.empty()) return 0;
    if (intake_paused.load(std::memory_order_acquire)) return 0;
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lk(inbox_mutex);
        // Number and queue position are taken under one lock, so tickets stand in the inbox in
        // rising order. The watermark reading "up to this ticket" depends on that.
        ticket = next_ticket++;
        InboxItem item;
        item.event = std::move(event);
        item.ticket = ticket;
        inbox.push_back(std::move(item));
    }
    inbox_cv.notify_one();
    return ticket;
}

// Counts queued items per "merc:" key. handle_http_done takes one off when an item is delivered or
// dead-lettered, so the entry vanishes when none is outstanding.
void VeskSyncWorker::merc_gate_add(const std::string& warrior_key) {
    if (!warrior_key.starts_with("merc:")) return;
    std::lock_guard<std::mutex> lk(jobs_mutex);
    ++merc_outstanding[warrior_key];
}

// Queues a ready-made JSON body. It gets no ticket, so neither the watermark nor the ticket lists
// report on it, and the intake pause does not hold it back.
void VeskSyncWorker::enqueue_durable_raw(std::string key, std::string warrior_key, std::string body,
                                         bool allow_during_stop) {
    // The shortest JSON object, "{}", has two bytes. An empty payload would also make
    // prepare_journal_fields treat the item as a structured event.
    if (body.size() < 2) return;
    if (allow_during_stop ? stop_raw_intake.load() : !running.load(std::memory_order_acquire)) return;
    // Counted before the item enters the inbox. The other way round, it could be delivered and
    // taken off before it had been added.
    merc_gate_add(warrior_key);
    {
        std::lock_guard<std::mutex> lk(inbox_mutex);
        InboxItem item;
        item.idempotency_key = std::move(key);
        item.warrior_key = std::move(warrior_key);
        item.payload = std::move(body);
        inbox.push_back(std::move(item));
    }
    inbox_cv.notify_one();
}

void VeskSyncWorker::begin_handover() {
    std::lock_guard<std::mutex> lk(inbox_mutex);
    // While this is set, spool_loop leaves both the inbox and the owed text alone, so a batch
    // never holds one without the other. HTTP results are still processed.
    handover_open = true;
}

void VeskSyncWorker::end_handover() {
    {
        std::lock_guard<std::mutex> lk(inbox_mutex);
        handover_open = false;
    }
    // Items pushed during the handover do not satisfy the spool thread's wake condition, so it may
    // need this notify to notice them.
    inbox_cv.notify_one();
}

void VeskSyncWorker::record_owed_items(std::string text) {
    {
        std::lock_guard<std::mutex> lk(inbox_mutex);
        // The text is a full replacement: if two arrive before the spool thread looks, the later
        // one is written and the earlier one dropped.
        owed_items_text = std::move(text);
        owed_items_dirty = true;
    }
    inbox_cv.notify_one();
}

// Watermark and lists are read under the mutex that update_durable_watermark_and_acks holds while
// changing them, so one batch is consistent. The lists are emptied: a ticket is handed out once,
// whether through here or through the single-list drains.
VeskSyncWorker::SyncAckBatch VeskSyncWorker::drain_acks() {
    SyncAckBatch b;
    std::lock_guard<std::mutex> lk(inbox_mutex);
    b.durable_watermark = durable_watermark.load();
    b.persisted_tickets.swap(persisted_tickets);
    b.rejected_tickets.swap(rejected_tickets);
    return b;
}

std::vector<uint64_t> VeskSyncWorker::drain_persisted_tickets() {
    std::lock_guard<std::mutex> lk(inbox_mutex);
    return std::exchange(persisted_tickets, {});
}

std::vector<uint64_t> VeskSyncWorker::drain_rejected_tickets() {
    std::lock_guard<std::mutex> lk(inbox_mutex);
    return std::exchange(rejected_tickets, {});
}

// ---- journal ----

void VeskSyncWorker::log_spool_error(const char* fmt, const std::string& arg) {
    const int64_t t = now_ns();
    // One timer serves all messages that come through here, so an error of one kind can silence
    // another for the interval. spool_error_logged lets the first one through whatever the clock
    // reads.
    if (spool_error_logged && t - last_spool_error_log_ns < kSyncErrorLogInterval_ns) return;
    spool_error_logged = true;
    last_spool_error_log_ns = t;
    std::fprintf(stderr, fmt, log_safe(arg).c_str());
}

// Returns true when the line was handed to the journal file. It is certain to be on the disk only
// after data_sync, which callers run once for a batch. With no spool configured it returns false.
bool VeskSyncWorker::append_spool_line(const std::string& line) {
    if (line.starts_with("SEQ\t")) {
        // Every SEQ line is written at next_spool_seq. Past the limit a record
        // could not be read back: it stays in memory, as after a failed write.
        if (next_spool_seq >= kSpoolSeqLimit) {
            log_spool_error("[vesk-sync] spool '%s' has no sequence numbers left\n", spool_path);
            return false;
        }
        int32_t n = injected_spool_failures.load();
        // Takes one injected failure without going below zero: with 2 set, two SEQ lines fail and
        // the third goes through. A lost race reloads n, and the loop tests it again.
        while (n > 0 && !injected_spool_failures.compare_exchange_weak(n, n - 1)) {
        }
        if (n > 0) {
            std::fprintf(stderr, "[vesk-sync] injected spool write failure for test\n");
            return false;
        }
    }
    if (spool_path.empty()) return false;
    // An earlier reopen may have failed and left the journal closed, so each write tries to open
    // it again.
    if (!spool_file.is_open() && !spool_file.open(spool_path)) {
        log_spool_error("[vesk-sync] spool reopen failed for '%s'\n", spool_path);
        return false;
    }
    if (!spool_file.append(line)) {
        log_spool_error("[vesk-sync] spool write/flush failed for '%s'\n", spool_path);
        return false;
    }
    return true;
}

// Rewrites the journal with just the records still owed, which drops finished ones. With initial
// set it also fills the queues from it. Returns true when the journal was replaced or there is no
// spool.
bool VeskSyncWorker::load_and_compact_spool(bool initial) {
    if (spool_path.empty()) return true;
    // A handle kept open across the rename would go on appending to the replaced file, and those
    // records would be lost. It is reopened below whether or not the rewrite worked.
    close_spool();
    std::string reason;
    prepare_spool_dir(spool_path, reason);
    std::map<uint64_t, SpoolFileRec> live;
    read_spool_journal(spool_path, live, next_spool_seq);
    std::string errno_text;
    // The live owed line is passed along because it is no numbered record. Left out, compaction
    // would drop the newest owed text while the owed file is still older.
    const int rc = write_compacted_journal(spool_path, live, errno_text,
                                           owed_journal_live ? format_owed_journal_line(owed_journal_content)
                                                             : std::string());
    bool replaced = false;
    if (rc == kCompactionTmpUnopened) {
        // The journal stays as it is; nothing was written, so nothing is said.
    } else if (rc == kCompactionWriteFailed) {
        std::fprintf(stderr, "[vesk-sync] spool compaction write failed — preserving original journal\n");
    } else if (rc == kCompactionRenameFailed) {
        std::fprintf(stderr, "[vesk-sync] spool rename failed (%s) — preserving original journal\n",
                     errno_text.c_str());
    } else {
        acks_since_compaction = 0;
        compactions_total.fetch_add(1);
        replaced = true;
    }
    if (!spool_file.open(spool_path)) {
        std::fprintf(stderr, "[vesk-sync] warning: unable to open spool '%s'\n", log_safe(spool_path).c_str());
    }
    if (initial && pending.empty() && follower_count == 0 && !in_flight) {
        {
            std::lock_guard<std::mutex> lk(jobs_mutex);
            // The outstanding counts are not stored on disk, so they are rebuilt from the records,
            // including those that will not fit into memory.
            for (const auto& [seq, rec] : live) {
                if (rec.warrior_key.starts_with("merc:")) ++merc_outstanding[rec.warrior_key];
            }
        }
        if (!live.empty()) {
            // Claims that records wait on disk, since refill_overflow_from_spool does nothing
            // without this flag. The refill then sets it to what is really left.
            overflow_on_disk = true;
            refill_overflow_from_spool();
        }
    }
    return replaced;
}

// True means the worker may forget the event. Without a spool it is just counted and logged. On
// false the caller must keep it.
bool VeskSyncWorker::persist_dead_letter(const PendingItem& item, int32_t last_status) {
    if (!spool_path.empty()) {
        const std::string dl = spool_dead_letter_path(spool_path);
        const auto fail = [&] {
            std::fprintf(stderr,
                         "[vesk-sync] failed persisting dead-letter file '%s' (seq=%llu key=%s status=%d "
                         "payload=%s)\n",
                         log_safe(dl).c_str(), static_cast<unsigned long long>(item.seq),
                         log_safe(item.idempotency_key).c_str(), last_status, log_safe(item.payload).c_str());
            return false;
        };
        int32_t n = injected_deadletter_failures.load();
        while (n > 0 && !injected_deadletter_failures.compare_exchange_weak(n, n - 1)) {
        }
        if (n > 0) {
            std::fprintf(stderr, "[vesk-sync] injected dead-letter write failure for test\n");
            return fail();
        }
        const std::string line = format_dead_letter_line(item.seq, item.idempotency_key, item.warrior_key,
                                                         last_status, item.poison_attempts, item.outage_attempts,
                                                         item.payload);
        // The dead-letter line goes first and the DEAD marker second. A crash between them leaves
        // the event in both files, the reverse order could leave it in neither.
        if (!append_dead_letter_line(dl, line)) return fail();
        // An item numbered 0 has no journal record, so there is nothing to mark. When the marker
        // fails, the event is retained and a later try appends its dead-letter line again.
        if (item.seq != 0 &&
            !append_spool_line("DEAD\t" + std::to_string(item.seq) + "\t" + std::to_string(last_status))) {
            std::fprintf(stderr, "[vesk-sync] failed writing DEAD marker for seq=%llu — retaining event\n",
                         static_cast<unsigned long long>(item.seq));
            return false;
        }
    }
    dead_lettered_total.fetch_add(1);
    std::fprintf(stderr, "[vesk-sync] dead-lettered event seq=%llu key=%s status=%d poison=%d\n",
                 static_cast<unsigned long long>(item.seq), log_safe(item.idempotency_key).c_str(), last_status,
                 item.poison_attempts);
    return true;
}

namespace {

// The replay's hold on the spool: its folder and its lock, each refusal said
// for what it is. -1 when refused.
int take_replay_lock(const std::string& spool) {
    std::string reason;
    if (!prepare_spool_dir(spool, reason)) {
        std::fprintf(stderr, "[vesk-sync] cannot replay dead-letter: spool folder for '%s' refused: %s\n",
                     log_safe(spool).c_str(), reason.c_str());
        return -1;
    }
    // This is the lock a running server holds, so a replay and a server never append to one
    // journal with clashing sequence numbers.
    bool locked = false;
    const int fd = take_spool_lock(spool, locked);
    if (fd >= 0) return fd;
    if (locked) {
        std::fprintf(stderr, "[vesk-sync] cannot replay dead-letter while spool '%s' is locked by a running server\n",
                     log_safe(spool).c_str());
    } else {
        std::fprintf(stderr, "[vesk-sync] cannot replay dead-letter: spool lock '%s' cannot be opened (%s)\n",
                     log_safe(spool_lock_path(spool)).c_str(), std::strerror(errno));
    }
    return -1;
}

// One pass over the dead-letter file: each line that reads and whose key is
// not queued yet becomes a SEQ line of the journal. Lines that do not read
// are said with their number and kept for the operator; every other line
// (queued now, or already queued) leaves the file afterwards.
struct DeadLetterPass {
    // ok false means the pass broke off. The caller then leaves the dead-letter file as it was,
    // even if some lines were queued already.
    int32_t queued = 0;
    bool ok = true;
    std::vector<FileLineRange> kept;
};

DeadLetterPass replay_dead_letter_lines(std::FILE* in, SpoolJournal& out, const std::string& spool,
                                        uint64_t& next_seq, std::unordered_set<std::string>& queued_keys) {
    DeadLetterPass pass;
    std::string line;
    uint64_t line_no = 1, offset = 0, length = 0;
    for (int c = std::fgetc(in);; c = std::fgetc(in)) {
        if (c != EOF && c != '\n') {
            // Stores at most one byte beyond the limit while length counts the whole line, so a
            // huge line costs little memory and is still recognised as too long.
            if (line.size() <= kSpoolMaxLineBytes) line += static_cast<char>(c);
            ++length;
            continue;
        }
        // Only the copy loses its carriage return. length still counts it, so a kept range covers
        // the line's original bytes.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string key, payload;
        if (line.empty()) {
            // nothing to keep
        } else if (length > kSpoolMaxLineBytes) {
            std::fprintf(stderr, "[vesk-sync] dead-letter line %llu skipped: longer than %zu bytes\n",
                         static_cast<unsigned long long>(line_no), kSpoolMaxLineBytes);
            pass.kept.push_back({offset, length});
        } else if (!parse_dead_letter_line(line, key, payload)) {
            std::fprintf(stderr, "[vesk-sync] dead-letter line %llu skipped: no braced payload object\n",
                         static_cast<unsigned long long>(line_no));
            // A line without a key cannot be recognised as queued, so it is queued each time it is
            // met.
            pass.kept.push_back({offset, length});
        } else if (!key.empty() && queued_keys.count(key) != 0) {
            std::fprintf(stderr, "[vesk-sync] dead-letter line %llu skipped: key %s is queued already\n",
                         static_cast<unsigned long long>(line_no), log_safe(key).c_str());
        } else if (next_seq >= kSpoolSeqLimit) {
            std::fprintf(stderr, "[vesk-sync] spool '%s' has no sequence numbers left; compact it first\n",
                         log_safe(spool).c_str());
            pass.ok = false;
            return pass;
        } else {
            const std::string wk = extract_warrior_key_from_json(payload);
            if (!out.append(format_seq_line(next_seq, key, wk, payload))) {
                std::fprintf(stderr, "[vesk-sync] cannot write spool '%s'\n", log_safe(spool).c_str());
                pass.ok = false;
                return pass;
            }
            ++next_seq;
            ++pass.queued;
            // Added at once, so a second line with the same key in this file is skipped too.
            if (!key.empty()) queued_keys.insert(key);
        }
        // End of file closes the last line even without a newline. After a final newline this
        // round sees an empty line and queues nothing.
        if (c == EOF) break;
        line.clear();
        // Offsets are bytes in the file, with one added for the newline: after lines of 10 and 20
        // bytes, the third starts at 11 + 21 = 32.
        offset += length + 1;
        length = 0;
        ++line_no;
    }
    return pass;
}

}  // namespace

// Puts dead-lettered events back into a journal that no server is using. Returns the number
// queued, which may be 0, or -1 when the replay was refused or broke off.
int32_t VeskSyncWorker::requeue_dead_letter_file(const std::string& dead_letter_path, const std::string& spool) {
    if (spool.empty()) return -1;
    // 1. The spool's folder and lock.
    int lock = take_replay_lock(spool);
    if (lock < 0) return -1;
    // Releases the lock on every return below. The file guard is declared later and so destroyed
    // earlier: the dead-letter file closes while the lock is still held.
    struct LockGuard {
        int& fd;
        ~LockGuard() { release_spool_lock(fd); }
    } guard{lock};
    // 2. The dead-letter file: a regular file (a folder would open, read as
    // empty and then fail the rewrite).
    const int in_fd = ::open(dead_letter_path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in_fd >= 0 && (::fstat(in_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(in_fd);
        std::fprintf(stderr, "[vesk-sync] cannot read dead-letter file '%s' (not a regular file)\n",
                     log_safe(dead_letter_path).c_str());
        return -1;
    }
    std::FILE* in = in_fd < 0 ? nullptr : ::fdopen(in_fd, "rb");
    if (!in) {
        std::fprintf(stderr, "[vesk-sync] cannot read dead-letter file '%s' (%s)\n",
                     log_safe(dead_letter_path).c_str(), std::strerror(errno));
        // fdopen can fail with the descriptor open, and no guard owns it yet.
        if (in_fd >= 0) ::close(in_fd);
        return -1;
    }
    struct FileGuard {
        std::FILE* f;
        ~FileGuard() { std::fclose(f); }
    } in_guard{in};
    // 3. The journal: the next number, and the keys it still owes, which a
    // replay never queues twice (also when a run died before step 5).
    truncate_torn_tail(spool);
    std::map<uint64_t, SpoolFileRec> live;
    uint64_t next_seq = 1;
    read_spool_journal(spool, live, next_seq);
    std::unordered_set<std::string> queued_keys;
    for (const auto& [seq, rec] : live) {
        if (!rec.idempotency_key.empty()) queued_keys.insert(rec.idempotency_key);
    }
    SpoolJournal out;
    if (!out.open(spool)) {
        std::fprintf(stderr, "[vesk-sync] cannot write spool '%s' (%s)\n", log_safe(spool).c_str(),
                     std::strerror(errno));
        return -1;
    }
    // 4. The lines, then the journal onto the disk.
    const DeadLetterPass pass = replay_dead_letter_lines(in, out, spool, next_seq, queued_keys);
    const bool synced = out.data_sync();
    out.close();
    // Lines not known to be on the disk must not leave the dead-letter file, so it stays
    // untouched. A later replay skips the keyed lines that did reach the journal.
    if (!pass.ok || !synced) return -1;
    // 5. What is queued leaves the dead-letter file, so a second replay
    // queues nothing twice; lines that did not read stay for the operator.
    std::string errno_text;
    if (!rewrite_file_keeping_lines(dead_letter_path, in_fd, pass.kept, errno_text)) {
        std::fprintf(stderr,
                     "[vesk-sync] queued %d dead-letter event(s) but cannot rewrite '%s' (%s); a second replay "
                     "skips only the keys still queued\n",
                     pass.queued, log_safe(dead_letter_path).c_str(), errno_text.c_str());
    }
    return pass.queued;
}

// ---- queue ----

void VeskSyncWorker::update_durable_watermark_and_acks(const std::vector<uint64_t>& tickets) {
    // The watermark stands just below the oldest ticket still owed. With 9 the highest seen and 6
    // and 8 not journaled, it is 5. Ticket 7 is reported through persisted_tickets instead.
    const uint64_t candidate = unjournaled_tickets.empty() ? max_ticket_seen : *unjournaled_tickets.begin() - 1;
    std::lock_guard<std::mutex> lk(inbox_mutex);
    // The watermark only rises within a run, as callers may already have acted on the higher
    // value.
    if (candidate > durable_watermark.load()) durable_watermark.store(candidate);
    persisted_tickets.insert(persisted_tickets.end(), tickets.begin(), tickets.end());
}

// Tickets of items just journaled are reported only once the journal has
// reached the disk: one data sync per batch, and a failed sync keeps them owed.
void VeskSyncWorker::publish_journaled_tickets(std::vector<uint64_t>& tickets) {
    unsynced_tickets.insert(unsynced_tickets.end(), tickets.begin(), tickets.end());
    // The caller's tickets move into unsynced_tickets before the sync, so after a failure they
    // wait there. spool_loop later calls this with an empty list to try again.
    tickets.clear();
    if (unsynced_tickets.empty()) return;
    if (!spool_file.data_sync()) {
        log_spool_error("[vesk-sync] spool data sync failed for '%s'\n", spool_path);
        next_unspooled_retry_ns = now_ns() + kSyncJournalRetry_ns;
        return;
    }
    for (const uint64_t t : unsynced_tickets) unjournaled_tickets.erase(t);
    update_durable_watermark_and_acks(unsynced_tickets);
    unsynced_tickets.clear();
}

// A warrior's head is the item in pending or in flight. Later events of that warrior wait as
// followers or on disk, so its events go out one after another. Items without a warrior key have
// no head and are not ordered among themselves.
bool VeskSyncWorker::has_warrior_head(const std::string& wk) const {
    if (wk.empty()) return false;
    if (in_flight && in_flight_warrior_key == wk) return true;
    return std::any_of(pending.begin(), pending.end(), [&](const PendingItem& p) { return p.warrior_key == wk; });
}

// Keeps, for each warrior, the lowest number left on disk: 12, then 9, then 15 leaves 9.
// admit_item_to_ram_or_overflow and promote_follower_for compare against it to avoid sending a
// newer event first.
void VeskSyncWorker::record_disk_overflow(const std::string& wk, uint64_t seq) {
    if (wk.empty()) return;
    auto [it, fresh] = disk_overflow.emplace(wk, seq);
    if (!fresh && seq < it->second) it->second = seq;
}

// Keeps pending in sequence order, with a retried item back in its old place. Number 0 means not
// journaled: it goes to the front and asks for rejournal_fallback_ram_items.
void VeskSyncWorker::insert_pending_sorted(PendingItem item) {
    if (item.seq == 0 && !spool_path.empty()) rejournal_needed = true;
    auto it = pending.end();
    while (it != pending.begin() && std::prev(it)->seq > item.seq) --it;
    pending.insert(it, std::move(item));
}

// Frees one place by forgetting the newest item of the longest follower list. Its journal record
// stays, so nothing is lost. Heads are not evicted, nor is a list whose last item has number 0, as
// that item exists only in memory.
bool VeskSyncWorker::evict_one_follower_to_disk(uint64_t* evicted_seq) {
    if (spool_path.empty() || follower_count == 0) return false;
    auto best = followers.end();
    for (auto it = followers.begin(); it != followers.end(); ++it) {
        if (it->second.empty() || it->second.back().seq == 0) continue;
        if (best == followers.end() || it->second.size() > best->second.size()) best = it;
    }
    if (best == followers.end()) return false;
    const uint64_t seq = best->second.back().seq;
    best->second.pop_back();
    --follower_count;
    // best->first is the map's own key, so it must be used before the emptied list is erased
    // below.
    record_disk_overflow(best->first, seq);
    if (best->second.empty()) followers.erase(best);
    overflow_on_disk = true;
    if (evicted_seq) *evicted_seq = seq;
    return true;
}

// Decides where a new item waits: in pending, behind its warrior's head, or on disk alone. Disk is
// a choice just for journaled items. One that is not journaled stays in memory even above cap.
void VeskSyncWorker::admit_item_to_ram_or_overflow(uint64_t seq, uint64_t ticket, std::string key,
                                                   std::string wk, std::string payload, bool journaled,
                                                   uint64_t cap) {
    PendingItem item;
    item.seq = seq;
    item.ticket = ticket;
    item.idempotency_key = std::move(key);
    item.warrior_key = std::move(wk);
    item.payload = std::move(payload);
    item.next_attempt_ns = now_ns();
    // w refers into item, so it is valid until the item is moved. The lookups below use it before
    // the move happens.
    const std::string& w = item.warrior_key;
    const auto od = w.empty() ? disk_overflow.end() : disk_overflow.find(w);
    // An unjournaled item, number 0, counts as newer than anything on disk. With 11 on disk, item
    // 14 must wait, while item 9 need not.
    const bool older_on_disk = od != disk_overflow.end() && (seq == 0 || od->second < seq);
    const bool head = has_warrior_head(w);
    const auto room = [&] { return pending.size() + follower_count < cap; };
    if (seq == 0 && !journaled && !spool_path.empty()) rejournal_needed = true;
    const auto leave_on_disk = [&] {
        record_disk_overflow(w, seq);
        overflow_on_disk = true;
    };
    if (journaled) {
        if (older_on_disk) return leave_on_disk();
        if (!head) {
            // A warrior with nothing waiting deserves a place more than another warrior's late
            // follower, so a follower is evicted for it when memory is full.
            if (!room() && !evict_one_follower_to_disk(nullptr)) return leave_on_disk();
            pending.push_back(std::move(item));
            return;
        }
        if (room()) {
            followers[w].push_back(std::move(item));
            ++follower_count;
            return;
        }
        return leave_on_disk();
    }
    // No room check here: the item has no record on disk to fall back on.
    if (older_on_disk || head) {
        followers[w].push_back(std::move(item));
        ++follower_count;
        return;
    }
    // Without a spool nothing can move to disk, so at the cap the oldest pending item is dropped
    // for the new one. With a spool the list may exceed the cap instead.
    if (!room() && !evict_one_follower_to_disk(nullptr) && spool_path.empty() && !pending.empty()) {
        pending.pop_front();
    }
    pending.push_back(std::move(item));
}

// Called when a warrior's head is finished, to bring up its next event. The caller must have
// cleared the in-flight state first, or the finished item would still count as the head.
void VeskSyncWorker::promote_follower_for(const std::string& wk) {
    if (wk.empty() || has_warrior_head(wk)) return;
    const auto try_follower = [&]() -> bool {
        const auto f = followers.find(wk);
        const auto od = disk_overflow.find(wk);
        if (f == followers.end() || f->second.empty()) return false;
        const uint64_t fseq = f->second.front().seq;
        // The waiting follower may go only if it is older than anything left on disk. Follower 14
        // with 11 on disk stays back, and so does an unjournaled one while the disk holds any
        // record of this warrior.
        if (od != disk_overflow.end() && !(fseq != 0 && fseq < od->second)) return false;
        PendingItem p = std::move(f->second.front());
        f->second.pop_front();
        --follower_count;
        if (f->second.empty()) followers.erase(f);
        p.next_attempt_ns = now_ns();
        insert_pending_sorted(std::move(p));
        return true;
    };
    if (try_follower()) return;
    const bool has_follower = followers.count(wk) != 0;
    const bool has_entry = disk_overflow.count(wk) != 0;
    if (!has_follower && !has_entry) return;
    uint64_t cap = 0;
    {
        std::lock_guard<std::mutex> lk(inbox_mutex);
        cap = ram_cap;
    }
    // With memory full the warrior waits. handle_http_done refills once the queues have drained
    // far enough.
    if (!overflow_on_disk || pending.size() + follower_count >= cap) return;
    refill_overflow_from_spool();
    // The refill may show that nothing is left on disk for this warrior, which frees the follower
    // that was held back above.
    if (!has_warrior_head(wk) && disk_overflow.count(wk) == 0) try_follower();
}

// Rereads the journal and brings records back into memory up to the cap. The first pass gives each
// warrior without a head its oldest event, the second adds followers, so many warriors get a turn
// before one gets a long list.
void VeskSyncWorker::refill_overflow_from_spool() {
    if (spool_path.empty() || !overflow_on_disk) return;
    uint64_t cap = 0;
    {
        std::lock_guard<std::mutex> lk(inbox_mutex);
        cap = ram_cap;
    }
    // held carries the numbers already in memory, including the one in flight. Their records are
    // still live in the journal and would otherwise be queued twice.
    std::set<uint64_t> held;
    std::set<std::string> heads;
    if (in_flight) {
        held.insert(in_flight_seq);
        if (!in_flight_warrior_key.empty()) heads.insert(in_flight_warrior_key);
    }
    for (const PendingItem& p : pending) {
        held.insert(p.seq);
        if (!p.warrior_key.empty()) heads.insert(p.warrior_key);
    }
    for (const auto& [w, list] : followers) {
        for (const PendingItem& p : list) held.insert(p.seq);
    }
    std::map<uint64_t, SpoolFileRec> live;
    read_spool_journal(spool_path, live, next_spool_seq);
    // Built anew below from what really stays on disk. Old entries could name records that are
    // loaded or finished by now.
    disk_overflow.clear();
    if (live.empty()) {
        overflow_on_disk = false;
        return;
    }
    bool remain = false;
    const auto ram = [&] { return pending.size() + follower_count; };
    // Holds pointers into live, which must therefore stay unchanged until the second pass is done.
    std::vector<std::pair<uint64_t, const SpoolFileRec*>> kept;
    for (const auto& [seq, rec] : live) {
        if (held.count(seq) != 0) continue;
        const std::string& w = rec.warrior_key;
        if (!w.empty() && heads.count(w) == 0) {
            const auto f = followers.find(w);
            // A follower in memory that is older than this record becomes the head first. With
            // follower 6 and record 9, 6 is promoted and 9 waits in kept.
            if (f != followers.end() && !f->second.empty() && f->second.front().seq != 0 &&
                f->second.front().seq < seq) {
                PendingItem p = std::move(f->second.front());
                f->second.pop_front();
                --follower_count;
                if (f->second.empty()) followers.erase(f);
                p.next_attempt_ns = now_ns();
                insert_pending_sorted(std::move(p));
                heads.insert(w);
                kept.emplace_back(seq, &rec);
                continue;
            }
        }
        if (!w.empty() && heads.count(w) != 0) {
            kept.emplace_back(seq, &rec);
            continue;
        }
        if (ram() >= cap) {
            uint64_t evicted = 0;
            if (!evict_one_follower_to_disk(&evicted)) {
                record_disk_overflow(w, seq);
                remain = true;
                continue;
            }
            // The evicted record is on disk alone again. If its number is still ahead in this
            // loop, it is treated like any other record.
            held.erase(evicted);
            remain = true;
        }
        PendingItem p;
        p.seq = seq;
        p.idempotency_key = rec.idempotency_key;
        p.warrior_key = rec.warrior_key;
        p.payload = rec.payload;
        p.next_attempt_ns = now_ns();
        insert_pending_sorted(std::move(p));
        held.insert(seq);
        if (!w.empty()) heads.insert(w);
    }
    // Every disk-overflow entry was recorded by this refill (an eviction or a
    // record left on disk above): a warrior that has one keeps its later
    // records on disk too, so it never holds a newer item in RAM than one
    // still waiting in the journal.
    for (const auto& [seq, rec] : kept) {
        const std::string& w = rec->warrior_key;
        if (ram() >= cap || disk_overflow.count(w) != 0) {
            record_disk_overflow(w, seq);
            remain = true;
            continue;
        }
        PendingItem p;
        p.seq = seq;
        p.idempotency_key = rec->idempotency_key;
        p.warrior_key = w;
        p.payload = rec->payload;
        p.next_attempt_ns = now_ns();
        std::deque<PendingItem>& list = followers[w];
        // Finds the place behind the last journaled item with a lower or equal number, passing
        // over unjournaled ones, which are newer. Record 7 put into 5, 0, 9 gives 5, 7, 0, 9.
        auto it = list.end();
        while (it != list.begin() && !(std::prev(it)->seq >= 1 && std::prev(it)->seq <= seq)) --it;
        list.insert(it, std::move(p));
        ++follower_count;
    }
    overflow_on_disk = remain;
}

// Turns either kind of inbox item into key, warrior key and one-line payload. Running it twice
// does no harm, which matters because commit_owed_items_with prepares items that
// drain_inbox_to_spool_and_pending prepares again: the second time the payload is set and is taken
// as raw.
void VeskSyncWorker::prepare_journal_fields(InboxItem& item) {
    const bool raw = !item.payload.empty();
    std::string key = sanitize_journal_field(raw ? item.idempotency_key : item.event.idempotency_key);
    std::string wk = sanitize_journal_field(raw ? item.warrior_key : sync_event_warrior_key(item.event));
    std::string payload = raw ? std::move(item.payload) : serialize_sync_json(item.event);
    // A raw JSON field with a line break would split the journal line and
    // the record would be unreadable after a restart. Outside strings a
    // line break is only white space (and inside one it is not JSON), so
    // it becomes a space in what is journaled and posted alike.
    for (char& c : payload) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    item.idempotency_key = std::move(key);
    item.warrior_key = std::move(wk);
    item.payload = std::move(payload);
    item.event = VeskSyncEvent{};
}

namespace {
std::vector<SpoolFileRec> carried_records(const std::deque<VeskSyncWorker::InboxItem>& unspooled,
                                          const std::vector<VeskSyncWorker::InboxItem>& batch) {
    std::vector<SpoolFileRec> carried;
    // Items whose journaling failed are still only in memory: they ride along too.
    for (const auto& item : unspooled) carried.push_back({item.idempotency_key, item.warrior_key, item.payload});
    for (const auto& item : batch) carried.push_back({item.idempotency_key, item.warrior_key, item.payload});
    return carried;
}
}  // namespace

// Writes the owed text and the events that go with it as one file, before the events reach the
// journal. On true the batch is still the caller's to journal. On false it has been moved into
// owed_held and is empty.
bool VeskSyncWorker::commit_owed_items_with(std::string text, std::vector<InboxItem>& batch) {
    if (spool_path.empty()) return true;
    for (InboxItem& item : batch) prepare_journal_fields(item);
    const auto hold = [&] {
        // Journaled without the owed text, a delivered item would be both in
        // its store's sync and still owed after a crash: the events wait.
        owed_items_retry = std::move(text);
        owed_items_retry_pending = true;
        next_unspooled_retry_ns = now_ns() + kSyncJournalRetry_ns;
        owed_held.insert(owed_held.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        batch.clear();
        return false;
    };
    // At start an owed line in the journal wins over the file, so it must be retired before newer
    // text is written there. Otherwise a restart would bring the old text back.
    if (owed_journal_live && !retire_owed_journal_line()) return hold();
    std::vector<SpoolFileRec> carried = carried_records(unspooled, batch);
    std::string content = format_owed_items_file(text, carried);
    if (content.size() > kSpoolOwedMaxBytes) {
        // Too much to carry in one file: the text goes alone, ahead of the items.
        log_spool_error("[vesk-sync] owed items for '%s' written without the items handed over with them\n",
                        spool_owed_items_path(spool_path));
        content = text;
        carried.clear();
    }
    if (!write_owed_items_file(spool_path, content)) {
        log_spool_error("[vesk-sync] failed writing owed items '%s'; holding the sync events and trying again\n",
                        spool_owed_items_path(spool_path));
        return hold();
    }
    owed_items_retry_pending = false;
    owed_items_retry.clear();
    // From here the file holds copies of the events until drop_owed_carry_once_journaled rewrites
    // it with the text alone.
    owed_carry_pending = !carried.empty();
    owed_carry_text = owed_carry_pending ? std::move(text) : std::string();
    return true;
}

void VeskSyncWorker::drop_owed_carry_once_journaled() {
    // Once every carried item is in the journal and on the disk, the file
    // keeps only the text; failing that it is tried again on the next pass.
    if (!owed_carry_pending || !unspooled.empty() || !unsynced_tickets.empty()) return;
    if (!write_owed_items_file(spool_path, owed_carry_text)) return;
    owed_carry_pending = false;
    owed_carry_text.clear();
}

bool VeskSyncWorker::retire_owed_journal_line() {
    // The file first: a crash before OWED-DONE leaves the line and the file
    // with the same content. Only then may newer content reach the file.
    if (!write_owed_items_file(spool_path, owed_journal_content)) {
        log_spool_error("[vesk-sync] owed items kept in the journal; '%s' still cannot be written\n",
                        spool_owed_items_path(spool_path));
        return false;
    }
    // The line counts as retired when OWED-DONE is on the disk. If either step fails, the whole
    // sequence runs again later and writes the same content to the file.
    if (!append_spool_line(std::string(kSpoolOwedDoneLine)) || !spool_file.data_sync()) return false;
    owed_journal_live = false;
    owed_journal_content.clear();
    return true;
}

bool VeskSyncWorker::keep_owed_items_in_journal(const std::string& text, const std::vector<InboxItem>& held) {
    // Text and events share one journal line, so a crash leaves both or neither. Events whose own
    // journaling failed are included as well.
    std::string content = format_owed_items_file(text, carried_records(unspooled, held));
    if (content.size() > kSpoolOwedMaxBytes) return false;
    if (!append_spool_line(format_owed_journal_line(content)) || !spool_file.data_sync()) return false;
    owed_journal_content = std::move(content);
    owed_journal_live = true;
    return true;
}

// Queues the carried events whose keys the journal does not hold. Events without a key are
// skipped, as nothing could show whether they are journaled already.
void VeskSyncWorker::requeue_carried_items_at_start(const std::vector<SpoolFileRec>& carried,
                                                    const std::map<uint64_t, SpoolFileRec>& live) {
    if (carried.empty()) return;
    std::set<std::string> journaled;
    for (const auto& [seq, rec] : live) journaled.insert(rec.idempotency_key);
    size_t requeued = 0;
    for (const SpoolFileRec& rec : carried) {
        if (rec.idempotency_key.empty() || journaled.count(rec.idempotency_key) != 0) continue;
        InboxItem item;
        item.idempotency_key = rec.idempotency_key;
        item.warrior_key = rec.warrior_key;
        item.payload = rec.payload;
        merc_gate_add(item.warrior_key);
        std::lock_guard<std::mutex> lk(inbox_mutex);
        inbox.push_back(std::move(item));
        ++requeued;
    }
    if (requeued != 0) {
        std::printf("[vesk-sync] %zu sync events kept with the owed items journaled again\n", requeued);
    }
}

// Journals a batch, then admits each item to memory or leaves it on disk. Tickets are reported
// once at the end, after a single data sync for the whole batch.
void VeskSyncWorker::drain_inbox_to_spool_and_pending(std::vector<InboxItem>& batch) {
    uint64_t cap = 0;
    {
        std::lock_guard<std::mutex> lk(inbox_mutex);
        cap = ram_cap;
    }
    std::vector<uint64_t> journaled;
    for (InboxItem& item : batch) {
        max_ticket_seen = std::max(max_ticket_seen, item.ticket);
        prepare_journal_fields(item);
        std::string key = std::move(item.idempotency_key);
        std::string wk = std::move(item.warrior_key);
        std::string payload = std::move(item.payload);
        if (spool_path.empty()) {
            // The number orders items in memory here. The ticket is not passed on, so a run
            // without a spool never reports one as durable.
            admit_item_to_ram_or_overflow(next_spool_seq++, 0, std::move(key), std::move(wk), std::move(payload),
                                          false, cap);
            continue;
        }
        // Entered before the write is tried, so the watermark cannot pass a ticket whose item is
        // not on the disk yet.
        if (item.ticket != 0) unjournaled_tickets.insert(item.ticket);
        // An earlier event of this warrior still waits to be journaled. Writing this one now would
        // give it the lower number and reverse the two after a restart.
        if (!wk.empty() && unspooled_warriors.count(wk) != 0) {
            item.journal_attempts = 1;
            item.idempotency_key = std::move(key);
            item.warrior_key = std::move(wk);
            item.payload = std::move(payload);
            unspooled.push_back(std::move(item));
            continue;
        }
        if (append_spool_line(format_seq_line(next_spool_seq, key, wk, payload))) {
            // The number is used up only after the write succeeded. A failed line leaves
            // next_spool_seq for the next attempt.
            const uint64_t seq = next_spool_seq++;
            if (item.ticket != 0) journaled.push_back(item.ticket);
            // Ticket 0 is passed because the journaled list reports it from now on. Keeping it on
            // the item as well would report it twice.
            admit_item_to_ram_or_overflow(seq, 0, std::move(key), std::move(wk), std::move(payload), true, cap);
        } else {
            next_unspooled_retry_ns = now_ns() + kSyncJournalRetry_ns;
            item.journal_attempts = 1;
            if (!wk.empty()) unspooled_warriors.insert(wk);
            item.idempotency_key = std::move(key);
            item.warrior_key = std::move(wk);
            item.payload = std::move(payload);
            unspooled.push_back(std::move(item));
        }
    }
    if (!spool_path.empty()) {
        if (journaled.empty() && unsynced_tickets.empty()) {
            // With nothing journaled, the watermark can still rise to just below the oldest ticket
            // that is owed.
            update_durable_watermark_and_acks({});
        } else {
            publish_journaled_tickets(journaled);
        }
    }
}

// Second chance for items whose journal write failed. After the first new failure the rest are not
// tried on disk but go to memory with number 0, so that they can be delivered while the disk is
// unavailable.
void VeskSyncWorker::retry_unspooled_items() {
    if (unspooled.empty() || spool_path.empty()) return;
    // A backlog above kSyncUnspooledRetryNow does not wait for the retry time, so it is moved on
    // in this pass.
    if (unspooled.size() <= kSyncUnspooledRetryNow && now_ns() < next_unspooled_retry_ns) return;
    uint64_t dcap = 0, cap = 0;
    {
        std::lock_guard<std::mutex> lk(inbox_mutex);
        dcap = dead_letter_cap;
        cap = ram_cap;
    }
    std::vector<uint64_t> journaled;
    bool failed = false;
    while (!unspooled.empty()) {
        InboxItem& item = unspooled.front();
        if (!failed) {
            if (append_spool_line(format_seq_line(next_spool_seq, item.idempotency_key, item.warrior_key,
                                                  item.payload))) {
                const uint64_t seq = next_spool_seq++;
                if (item.ticket != 0) journaled.push_back(item.ticket);
                admit_item_to_ram_or_overflow(seq, 0, std::move(item.idempotency_key), std::move(item.warrior_key),
                                              std::move(item.payload), true, cap);
                unspooled.pop_front();
                continue;
            }
            failed = true;
        }
        ++item.journal_attempts;
        // Without a journal record a refused item would need a place in dead_letter_retry. When
        // that list is full, the remaining items stay here.
        if (dead_letter_retry.size() >= dcap) break;
        admit_item_to_ram_or_overflow(0, item.ticket, std::move(item.idempotency_key), std::move(item.warrior_key),
                                      std::move(item.payload), false, cap);
        unspooled.pop_front();
    }
    // Rebuilt from what remains, so a warrior whose items all left may be journaled directly
    // again.
    unspooled_warriors.clear();
    for (const InboxItem& i : unspooled) {
        if (!i.warrior_key.empty()) unspooled_warriors.insert(i.warrior_key);
    }
    if (failed) next_unspooled_retry_ns = now_ns() + kSyncJournalRetry_ns;
    if (!journaled.empty()) publish_journaled_tickets(journaled);
}

// Gives items held only in memory a journal record once the disk works again. An item in flight is
// not visited. If it comes back, insert_pending_sorted raises the flag again.
void VeskSyncWorker::rejournal_fallback_ram_items() {
    if (!rejournal_needed || spool_path.empty() || now_ns() < next_unspooled_retry_ns) return;
    std::vector<uint64_t> journaled;
    bool failed = false;
    const auto visit = [&](PendingItem& p) {
        if (failed || p.seq != 0) return;
        if (!append_spool_line(format_seq_line(next_spool_seq, p.idempotency_key, p.warrior_key, p.payload))) {
            next_unspooled_retry_ns = now_ns() + kSyncJournalRetry_ns;
            failed = true;
            return;
        }
        p.seq = next_spool_seq++;
        if (p.ticket != 0) {
            journaled.push_back(p.ticket);
            p.ticket = 0;
        }
    };
    // Heads before followers, so a warrior's next event gets a lower number than the ones behind
    // it and a restart keeps their order.
    for (PendingItem& p : pending) visit(p);
    for (auto& [w, list] : followers) {
        for (PendingItem& p : list) visit(p);
    }
    if (!failed) rejournal_needed = false;
    if (!journaled.empty()) publish_journaled_tickets(journaled);
}

void VeskSyncWorker::retry_dead_letters() {
    if (dead_letter_retry.empty() || spool_path.empty() || now_ns() < next_dead_letter_retry_ns) return;
    uint64_t dcap = 0;
    {
        std::lock_guard<std::mutex> lk(inbox_mutex);
        dcap = dead_letter_cap;
    }
    while (!dead_letter_retry.empty()) {
        // Written from the front, oldest first. A failure ends the pass and sets the next try.
        if (!persist_dead_letter(dead_letter_retry.front(), dead_letter_retry.front().last_status)) {
            next_dead_letter_retry_ns = now_ns() + kSyncJournalRetry_ns;
            // Some entries may have been written before this failure, so intake opens again as
            // soon as the list is below its cap.
            if (dead_letter_retry.size() < dcap) intake_paused.store(false);
            return;
        }
        dead_letter_retry.pop_front();
    }
    intake_paused.store(false);
}

// ---- delivery ----

void VeskSyncWorker::handle_http_done(std::vector<HttpResult>& results) {
    int32_t base_ms = 0, poison = 0;
    uint64_t cap = 0, dcap = 0;
    {
        std::lock_guard<std::mutex> lk(inbox_mutex);
        base_ms = backoff_base_ms;
        poison = poison_limit;
        cap = ram_cap;
        dcap = dead_letter_cap;
    }
    std::vector<std::string> merc_keys;
    for (HttpResult& r : results) {
        // There is one item in flight at a time, so a result frees the slot. This comes before any
        // promotion, which would otherwise still see the finished item as its warrior's head.
        in_flight = false;
        in_flight_seq = 0;
        in_flight_warrior_key.clear();
        PendingItem item = static_cast<PendingItem&>(r);
        if (r.ok) {
            if (!spool_path.empty() && item.seq != 0) {
                // If the ACK cannot be written, the record stays live and is posted again after a
                // restart with the same idempotency key.
                append_spool_line("ACK\t" + std::to_string(item.seq));
                ++acks_since_compaction;
            }
            if (item.ticket != 0) {
                // A ticket still on the item means it was delivered without ever being journaled.
                // The backend has it, so it counts as persisted.
                unjournaled_tickets.erase(item.ticket);
                update_durable_watermark_and_acks({item.ticket});
            }
            if (item.warrior_key.starts_with("merc:")) merc_keys.push_back(item.warrior_key);
            flushed_total.fetch_add(1);
            promote_follower_for(item.warrior_key);
            continue;
        }
        const int32_t st = r.http_status;
        enum { Outage, ServerError, Permanent } cls = Permanent;
        // Outage answers are retried without a limit, server errors until the poison limit, and
        // the rest, such as 400 or 404, are dead-lettered at once. Status 0 means that no HTTP
        // status was obtained.
        if (st == 0 || st == 408 || st == 429 || st == 502 || st == 503 || st == 504 ||
            (st == 409 && !is_plunder_key(item.idempotency_key))) {
            cls = Outage;
        } else if (st == 500 || st == 501 || st >= 505) {
            cls = ServerError;
        }
        const auto reschedule = [&](const char* reason) {
            const int32_t total = item.outage_attempts + item.poison_attempts;
            // Logs the 3rd failure, then the 5th, 10th, 15th and so on, so that a long outage does
            // not flood the log.
            if (total == 3 || (total >= 4 && total % 5 == 0)) {
                std::fprintf(stderr,
                             "[vesk-sync] %s failure (status=%d outage=%d poison=%d/%d) key=%s — scheduling retry\n",
                             reason, st, item.outage_attempts, item.poison_attempts, poison,
                             log_safe(item.idempotency_key).c_str());
            }
            // The first failure uses index 0, the second 1, the third 2. Both kinds of failure
            // count, and sync_backoff_delay_ns caps the index at 7.
            item.next_attempt_ns = now_ns() + sync_backoff_delay_ns(total < 2 ? 0 : total - 1, base_ms);
            insert_pending_sorted(std::move(item));
        };
        if (cls == Outage) {
            ++item.outage_attempts;
            reschedule("outage/transient");
            continue;
        }
        if (cls == ServerError) {
            ++item.poison_attempts;
            if (item.poison_attempts < poison) {
                reschedule("5xx");
                continue;
            }
        }
        const bool written = persist_dead_letter(item, st);
        // The event still has its journal record, so it can simply be tried again. Its poison
        // count stays at the limit, so another server error leads straight back to the dead-letter
        // write.
        if (!written && item.seq != 0) {
            if (cls == ServerError) {
                reschedule("5xx");
            } else {
                const int32_t index = std::min(item.outage_attempts, 7);
                ++item.outage_attempts;
                item.next_attempt_ns = now_ns() + sync_backoff_delay_ns(index, base_ms);
                insert_pending_sorted(std::move(item));
            }
            continue;
        }
        // Copied because the item may be moved away before its warrior's next event is promoted.
        const std::string wk = item.warrior_key;
        if (item.ticket != 0) {
            unjournaled_tickets.erase(item.ticket);
            std::lock_guard<std::mutex> lk(inbox_mutex);
            // Removing the ticket lets the watermark pass it, so a ticket below the watermark may
            // have been refused. Callers learn that from this list.
            rejected_tickets.push_back(item.ticket);
        }
        // This item has no journal record and its dead letter failed, so memory holds the last
        // copy. When such items reach the cap, enqueue is paused until retry_dead_letters gets the
        // list down.
        if (!written) {
            PendingDeadLetter d;
            static_cast<PendingItem&>(d) = std::move(item);
            d.last_status = st;
            dead_letter_retry.push_back(std::move(d));
            if (dead_letter_retry.size() >= dcap) {
                if (!intake_paused.exchange(true)) {
                    std::fprintf(stderr,
                                 "[vesk-sync] dead-letter retry saturated (%zu >= %zu) — engaging admission "
                                 "backpressure\n",
                                 dead_letter_retry.size(), static_cast<size_t>(dcap));
                }
            }
            next_dead_letter_retry_ns = now_ns() + kSyncJournalRetry_ns;
        }
        if (wk.starts_with("merc:")) merc_keys.push_back(wk);
        promote_follower_for(wk);
    }
    if (!merc_keys.empty()) {
        {
            std::lock_guard<std::mutex> lk(jobs_mutex);
            // Keys were collected so that jobs_mutex is taken once per batch. The entry goes when
            // its last item is finished.
            for (const std::string& k : merc_keys) {
                const auto it = merc_outstanding.find(k);
                if (it == merc_outstanding.end()) continue;
                if (it->second <= 1) merc_outstanding.erase(it);
                else --it->second;
            }
        }
        jobs_cv.notify_all();
    }
    // Waits until memory is at most half full, so the journal is not reread after each delivery:
    // with a cap of 1000, at 500 or fewer. An empty pending list refills at once, as nothing could
    // be sent otherwise.
    if (overflow_on_disk && (pending.empty() || pending.size() + follower_count <= cap / 2)) {
        refill_overflow_from_spool();
    }
    // A rewrite copies all live records, so a long queue asks for at least as many ACKs as it has
    // items before the next one.
    const uint64_t threshold = std::max<uint64_t>(kSyncCompactAfterAcks, pending.size() + follower_count);
    if (!spool_path.empty() && acks_since_compaction >= threshold && !in_flight) load_and_compact_spool(false);
}

// The one loop that journals, schedules and files results. Older work goes before new: owed text
// first, then unjournaled leftovers, then the new batch. That order keeps a warrior's later event
// from getting a lower number than an earlier one.
void VeskSyncWorker::spool_loop() {
    for (;;) {
        std::vector<InboxItem> batch;
        std::vector<HttpResult> results;
        std::string owed;
        bool owed_dirty = false;
        {
            std::lock_guard<std::mutex> lk(inbox_mutex);
            // While the main thread hands over one tick's owed text and
            // events, neither is taken: they are written as one.
            if (!handover_open) {
                batch.swap(inbox);
                owed_dirty = std::exchange(owed_items_dirty, false);
                if (owed_dirty) owed.swap(owed_items_text);
            }
            results.swap(http_results);
        }
        if (owed_dirty || (owed_items_retry_pending && now_ns() >= next_unspooled_retry_ns)) {
            // Events held while the owed file could not be written go first.
            if (!owed_held.empty()) {
                owed_held.insert(owed_held.end(), std::make_move_iterator(batch.begin()),
                                 std::make_move_iterator(batch.end()));
                batch = std::exchange(owed_held, {});
            }
            // Newer owed text replaces the text waiting for a retry. If the write fails, batch
            // comes back empty and the journaling step below is skipped.
            commit_owed_items_with(owed_dirty ? std::move(owed) : std::exchange(owed_items_retry, {}), batch);
        } else if (owed_items_retry_pending) {
            // The retry is not due yet. New events queue behind the held ones, as journaling them
            // now would let them overtake.
            owed_held.insert(owed_held.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
            batch.clear();
        }
        if (!unspooled.empty()) retry_unspooled_items();
        if (rejournal_needed) rejournal_fallback_ram_items();
        if (!dead_letter_retry.empty()) retry_dead_letters();
        // A failed data sync leaves tickets owed even when no new item arrives, so the sync is
        // repeated here with an empty list.
        if (!unsynced_tickets.empty() && now_ns() >= next_unspooled_retry_ns) {
            std::vector<uint64_t> none;
            publish_journaled_tickets(none);
        }
        if (!batch.empty()) drain_inbox_to_spool_and_pending(batch);
        if (!results.empty()) handle_http_done(results);
        drop_owed_carry_once_journaled();
        queue_depth.store(pending.size() + follower_count + unspooled.size() + dead_letter_retry.size() +
                          owed_held.size() + (in_flight ? 1 : 0));
        const bool all_stop = stop_network.load() && stop_raw_intake.load() && stop_spool.load();
        if (all_stop) {
            std::lock_guard<std::mutex> lk(inbox_mutex);
            // Tested under the lock, so nothing slips in between the test and the exit. Events in
            // owed_held do not keep the loop alive, as stop deals with them after the join.
            if (inbox.empty() && http_results.empty() && !owed_items_dirty && !handover_open) break;
            continue;
        }
        const bool retry_work =
            !unspooled.empty() || rejournal_needed || !unsynced_tickets.empty() || owed_items_retry_pending;
        // -1 stands for no deadline. Otherwise it becomes the earliest moment at which a retry or
        // a pending item is due.
        int64_t deadline = -1;
        if (retry_work) {
            deadline = next_unspooled_retry_ns;
            if (!dead_letter_retry.empty()) deadline = std::min(deadline, next_dead_letter_retry_ns);
        } else if (!dead_letter_retry.empty()) {
            deadline = next_dead_letter_retry_ns;
        }
        if (!in_flight && !pending.empty() && !stop_network.load()) {
            const int64_t t = now_ns();
            auto due = pending.end();
            // Takes the first due item in list order. One that is backing off does not block other
            // warriors behind it, and its own later events are not in pending.
            for (auto it = pending.begin(); it != pending.end(); ++it) {
                if (it->next_attempt_ns <= t) {
                    due = it;
                    break;
                }
                deadline = deadline < 0 ? it->next_attempt_ns : std::min(deadline, it->next_attempt_ns);
            }
            if (due != pending.end()) {
                PendingItem item = std::move(*due);
                pending.erase(due);
                // Set before the item reaches the HTTP thread. It stays set until handle_http_done
                // sees the result, which limits sending to one request at a time.
                in_flight = true;
                in_flight_seq = item.seq;
                in_flight_warrior_key = item.warrior_key;
                {
                    std::lock_guard<std::mutex> lk(pending_mutex);
                    http_slot = std::move(item);
                    http_slot_full = true;
                }
                pending_cv.notify_one();
                // Goes round again, so work that arrived meanwhile is taken and the deadline is
                // worked out without the item just sent.
                continue;
            }
        }
        std::unique_lock<std::mutex> lk(inbox_mutex);
        const auto wake = [&] {
            return (!handover_open && (!inbox.empty() || owed_items_dirty)) || !http_results.empty() ||
                   (stop_network.load() && stop_raw_intake.load() && stop_spool.load());
        };
        // Something may have arrived since the swap at the top, while the lock was free.
        if (wake()) continue;
        const bool waiting_retry = retry_work || !dead_letter_retry.empty();
        // While a request is out, no pending item can be sent, so just its result or a disk retry
        // is worth waking for.
        if (deadline >= 0 && (!in_flight || waiting_retry)) {
            // The deadline may have passed during the work above. A negative wait becomes 0, which
            // still checks the wake condition.
            const int64_t wait = std::max<int64_t>(deadline - now_ns(), 0);
            inbox_cv.wait_for(lk, std::chrono::nanoseconds(wait), wake);
        } else {
            inbox_cv.wait(lk, wake);
        }
    }
}

void VeskSyncWorker::http_loop() {
    for (;;) {
        PendingItem item;
        {
            std::unique_lock<std::mutex> lk(pending_mutex);
            pending_cv.wait(lk, [&] { return http_slot_full || stop_network.load(); });
            // A filled slot is posted even after the stop flag is set, so the item gets a real
            // outcome. The thread ends when it finds the slot empty.
            if (!http_slot_full) return;
            item = std::move(http_slot);
            http_slot_full = false;
        }
        HttpResult r;
        // The result carries the whole item back, payload and attempt counts included, so that a
        // failed one can be queued again without reading the journal.
        static_cast<PendingItem&>(r) = std::move(item);
        int status = 0;
        std::string answer;
        r.ok = post_sync_http(endpoint, r.payload, r.idempotency_key, status, &answer);
        r.http_status = status;
        // A settled outlaw brand tells the region what the settlement moved.
        if (r.ok && !answer.empty()) {
            // Any answer with text is tried here, and one that names no warrior is ignored.
            // Passing 0 makes the parser read the wall clock.
            OutlawSettleResult settled = tw::parse_outlaw_settle_json(answer, 0);
            if (!settled.warrior_id.empty()) {
                std::lock_guard<std::mutex> lk(jobs_mutex);
                outlaw_settle_results.push_back(std::move(settled));
            }
        }
        {
            std::lock_guard<std::mutex> lk(inbox_mutex);
            http_results.push_back(std::move(r));
        }
        inbox_cv.notify_one();
    }
}

}  // namespace tw
