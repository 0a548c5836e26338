// The worker's request/response jobs: the main thread queues questions, the
// fetch thread asks the backend one at a time in a fixed priority and files
// each answer for the main thread's drains. No lock is held during HTTP.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "server/sync/answer_scan.h"
#include "server/sync/job_request.h"
#include "server/sync/vesk_sync_worker.h"

namespace tw {

namespace {

// The text after `"key":"` up to the next quote, as it stands; empty when
// either is missing.
std::string quoted_after(std::string_view s, std::string_view key, size_t from = 0) {
    // The needle holds both the colon and the opening quote, so it matches compact JSON only:
    // "id":"c9" gives c9, while a space after the colon or an unquoted value gives an empty text.
    const std::string needle = "\"" + std::string(key) + "\":\"";
    const size_t at = s.find(needle, from);
    if (at == std::string_view::npos) return {};
    const size_t close = s.find('"', at + needle.size());
    if (close == std::string_view::npos) return {};
    return std::string(s.substr(at + needle.size(), close - at - needle.size()));
}

// A decimal number right after `"key":`; false when the key or a digit is missing.
bool number_after(std::string_view s, std::string_view key, int64_t& out) {
    // No quote follows the colon here, so a number sent as text, such as "5", doesn't count as a
    // digit and gives false.
    const std::string needle = "\"" + std::string(key) + "\":";
    const size_t at = s.find(needle);
    return at != std::string_view::npos && scan::digits_i64(s, at + needle.size(), s.size(), out);
}

// The order is the mapping: run_merc_hire picks the entry by loadout number, so moving an entry
// changes which role a loadout hires.
constexpr const char* kMercRoles[5] = {"skirmisher", "vanguard", "executioner", "battlemage", "bone_mender"};

}  // namespace

// ---- enqueue and drain (main thread) ----

bool VeskSyncWorker::enqueue_crypt_fetch(uint64_t player_id, const std::string& warrior_key) {
    if (!running.load(std::memory_order_acquire) || player_id == 0 || warrior_key.empty()) return false;
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        // The second limit also counts answers not yet drained, so a main thread that stops
        // draining soon stops adding work. This test comes before the duplicate test, so a full
        // queue refuses even a question it already holds.
        if (crypt_jobs.size() >= kCryptFetchQueueCap ||
            crypt_jobs.size() + crypt_results.size() >= kCryptFetchWithResultsCap) {
            return false;
        }
        // Finds only jobs still waiting. Once the fetch thread has taken one, the same question
        // can be queued again. True here means an answer is already on its way, not that a second
        // job was added.
        for (const auto& j : crypt_jobs) {
            if (j.first == player_id && j.second == warrior_key) return true;
        }
        crypt_jobs.emplace_back(player_id, warrior_key);
    }
    // Notified after the lock is released, so the woken thread doesn't run straight into a mutex
    // still held here.
    jobs_cv.notify_one();
    return true;
}

bool VeskSyncWorker::enqueue_tomb_lookup(uint64_t region_id, int32_t island_x, int32_t island_y,
                                         const std::string& dungeon_seed) {
    if (!running.load(std::memory_order_acquire) || region_id == 0 || dungeon_seed.empty()) return false;
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        if (tomb_jobs.size() + tomb_results.size() >= kTombLookupCap) return false;
        // The region alone decides a duplicate: coordinates and seed of a later call for a waiting
        // region are dropped, and the first call's values are the ones asked.
        for (const TombFetchJob& j : tomb_jobs) {
            if (j.region_id == region_id) return true;
        }
        tomb_jobs.push_back(TombFetchJob{region_id, island_x, island_y, dungeon_seed});
    }
    jobs_cv.notify_one();
    return true;
}

bool VeskSyncWorker::enqueue_item_catalog_fetch(const std::string& world_id) {
    if (!running.load(std::memory_order_acquire)) return false;
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        // Repeated requests for a world aren't merged; each takes a place until the limit refuses
        // more.
        if (catalog_jobs.size() >= kItemCatalogQueueCap) return false;
        catalog_jobs.push_back(normalised_world_id(world_id));
    }
    jobs_cv.notify_one();
    return true;
}

bool VeskSyncWorker::enqueue_cross_chat_poll(const std::string& world_id, const std::string& exclude_instance_id,
                                             uint64_t after_seq) {
    if (!running.load(std::memory_order_acquire)) return false;
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        // At most one poll waits at a time. A call that finds one returns true, but its own
        // after_seq is not used; the waiting poll keeps the position it was queued with.
        if (!chat_poll_jobs.empty()) return true;
        // The epoch is copied under the lock at queuing time, so the request and the later parsing
        // of its answer compare against the same value even if chat_epoch changes meanwhile.
        chat_poll_jobs.push_back(
            CrossChatPollJob{normalised_world_id(world_id), exclude_instance_id, after_seq, chat_epoch});
    }
    jobs_cv.notify_one();
    return true;
}

bool VeskSyncWorker::enqueue_merc_hire(uint64_t player_id, const std::string& employer, LoadoutId loadout,
                                       const std::string& veteran_name, const std::string& idem,
                                       const std::string& session_key, uint64_t caller_a, uint64_t caller_b) {
    if (!running.load(std::memory_order_acquire) || player_id == 0 || employer.empty()) return false;
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        // Hires have neither a limit nor a duplicate check: two calls are two hires, so the caller
        // must not repeat one it still waits for. caller_a and caller_b come back unchanged in the
        // result, for matching it to the request.
        merc_hire_jobs.push_back(
            MercHireJob{player_id, employer, loadout, veteran_name, idem, session_key, caller_a, caller_b});
    }
    jobs_cv.notify_one();
    return true;
}

std::vector<CryptBuildFetchResult> VeskSyncWorker::drain_crypt_fetches() { return take_locked(jobs_mutex, crypt_results); }
std::vector<TombLookupResult> VeskSyncWorker::drain_tomb_lookups() { return take_locked(jobs_mutex, tomb_results); }
std::vector<MercHireResult> VeskSyncWorker::drain_merc_hires() { return take_locked(jobs_mutex, merc_hire_results); }
std::vector<OutlawSettleResult> VeskSyncWorker::drain_outlaw_settles() {
    return take_locked(jobs_mutex, outlaw_settle_results);
}

std::vector<CatalogItemDefNet> VeskSyncWorker::drain_item_catalog(bool* fresh) {
    std::lock_guard<std::mutex> lk(jobs_mutex);
    // Reported before the flag is cleared. It lets the caller tell a catalog that arrived empty
    // from no new catalog at all, as both return an empty vector.
    if (fresh) *fresh = item_catalog_fresh;
    if (!item_catalog_fresh) return {};
    item_catalog_fresh = false;
    return std::exchange(item_catalog, {});
}

std::vector<CrossChatEvent> VeskSyncWorker::drain_cross_chat_events(uint64_t* cursor) {
    std::lock_guard<std::mutex> lk(jobs_mutex);
    // The cursor is written only when there is one to report, so the caller must keep its old
    // value otherwise. A drain with a null cursor leaves the flag set, and a later drain still
    // gets the position.
    if (cursor && chat_cursor_known) {
        *cursor = chat_cursor;
        chat_cursor_known = false;
    }
    return std::exchange(chat_events, {});
}

// Takes no lock itself: the caller must already hold jobs_mutex. Queues and results are cleared
// together so that no answer from before the reset reaches a later drain.
void VeskSyncWorker::reset_jobs_locked() {
    registrar_jobs.clear();
    registrar_results.clear();
    island_hydrate_jobs.clear();
    island_hydrate_results.clear();
    island_trap_jobs.clear();
    island_trap_results.clear();
    island_arrival_jobs.clear();
    island_arrival_results.clear();
    trade_jobs.clear();
    trade_results.clear();
    voice_initial_jobs.clear();
    voice_refresh_jobs.clear();
    voice_results.clear();
    crew_jobs.clear();
    crew_results.clear();
    fortress_lookup_jobs.clear();
    fortress_lookup_results.clear();
    fortress_repair_jobs.clear();
    fortress_repair_results.clear();
    crypt_jobs.clear();
    crypt_results.clear();
    tomb_jobs.clear();
    tomb_results.clear();
    catalog_jobs.clear();
    item_catalog.clear();
    item_catalog_fresh = false;
    chat_poll_jobs.clear();
    chat_events.clear();
    // Epoch and cursor go together, since a position means something only within its epoch. The
    // next poll queued then sends no epoch.
    chat_epoch.clear();
    chat_cursor = 0;
    chat_cursor_known = false;
    merc_hire_jobs.clear();
    merc_hire_results.clear();
    outlaw_settle_results.clear();
    // With this empty, no employer counts as having items on the way, and the next queued hire is
    // eligible at once.
    merc_outstanding.clear();
}

// ---- the fetch thread ----

namespace {

// The steady clock never jumps with changes to the wall time, so retry times compared with it stay
// in order. Its values mean nothing outside this run of the machine and must not be stored.
int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <typename T>
bool pop_front(std::deque<T>& q, T& out) {
    // On an empty queue, out is left as it was. Callers hold jobs_mutex, since the test and the
    // removal must be one step.
    if (q.empty()) return false;
    out = std::move(q.front());
    q.pop_front();
    return true;
}

}  // namespace

// Each round waits under jobs_mutex for work, moves one job into a local, releases the lock and
// runs the job to its end. The run methods take jobs_mutex themselves to file answers, so it must
// be free by then. A stop is noticed between jobs, never in the middle of one.
void VeskSyncWorker::fetch_loop() {
    enum class Kind : uint8_t {
        None, Trade, Crypt, Tomb, FortressLookup, FortressRepair, IslandHydrate, IslandTrap, IslandArrival, Registrar, Crew, Catalog,
        Chat, VoiceInitial, Merc, VoiceRefresh
    };
    for (;;) {
        // Declared inside the loop, so every round starts with fresh job values and nothing
        // carries over from the previous one.
        Kind kind = Kind::None;
        PendingTradeSettleJob trade;
        std::pair<uint64_t, std::string> crypt;
        TombFetchJob tomb;
        FortressLookupJob fortress;
        FortressRepairJob repair;
        PersonalIslandHydrateJob hydrate;
        PersonalIslandTrapJob trap;
        PersonalIslandArrivalReceiptJob arrival;
        SeaRegistrarJob registrar;
        CrewResolveJob crew;
        std::string world;
        CrossChatPollJob poll;
        VoiceMuteCheckJob voice;
        MercHireJob hire;
        {
            std::unique_lock<std::mutex> lk(jobs_mutex);
            // A hire waits while durable items of its employer are on their
            // way, so it never overtakes a dismissal or refund.
            const auto eligible_hire = [&] {
                // Searches the whole queue instead of looking at its front, so one blocked
                // employer doesn't hold up the rest. With hires for w1 and w2 queued and merc:w1
                // outstanding, this returns the hire for w2. Hires of one employer keep their
                // order.
                return std::find_if(merc_hire_jobs.begin(), merc_hire_jobs.end(), [&](const MercHireJob& j) {
                    return merc_outstanding.find("merc:" + j.employer_warrior_key) == merc_outstanding.end();
                });
            };
            const auto due_trade = [&](int64_t now) {
                // Finds the first due trade in queue order, not the one due longest. A
                // next_attempt_ns of 0 marks a trade that may go at once.
                return std::find_if(trade_jobs.begin(), trade_jobs.end(), [&](const PendingTradeSettleJob& j) {
                    return j.next_attempt_ns == 0 || j.next_attempt_ns <= now;
                });
            };
            // Every wake, wanted or spurious, comes back through all the tests, so a wake without
            // work just leads to another wait.
            for (;;) {
                if (stop_network.load(std::memory_order_acquire)) break;
                if (due_trade(steady_now_ns()) != trade_jobs.end()) break;
                // Every queue popped further down must be tested here too. One missing from this
                // list could hold a job while the thread sleeps on.
                if (!crypt_jobs.empty() || !tomb_jobs.empty() || !fortress_lookup_jobs.empty() ||
                    !fortress_repair_jobs.empty() || !island_hydrate_jobs.empty() || !island_trap_jobs.empty() ||
                    !island_arrival_jobs.empty() || !registrar_jobs.empty() || !crew_jobs.empty() || !catalog_jobs.empty() ||
                    !chat_poll_jobs.empty() || !voice_initial_jobs.empty() || !voice_refresh_jobs.empty()) {
                    break;
                }
                // Blocked hires must not end the wait: nothing below would take them and the loop
                // would spin. The sleep may have no time limit, so whoever removes an employer
                // from merc_outstanding has to notify jobs_cv, or the hire stays asleep with the
                // thread.
                if (eligible_hire() != merc_hire_jobs.end()) break;
                if (trade_jobs.empty()) {
                    jobs_cv.wait(lk);
                } else {
                    // Sleeps until the earliest retry or a notification, whichever comes first.
                    // With retries due at 900 and 700 and the clock at 500, the wait is 200 ns.
                    // The clock may pass the retry time between the test and here, so a negative
                    // wait is raised to 0.
                    int64_t earliest = trade_jobs.front().next_attempt_ns;
                    for (const PendingTradeSettleJob& j : trade_jobs) earliest = std::min(earliest, j.next_attempt_ns);
                    jobs_cv.wait_for(lk, std::chrono::nanoseconds(std::max<int64_t>(earliest - steady_now_ns(), 0)));
                }
            }
            // Tested before any job is taken, so a stop wins over whatever is still queued.
            if (stop_network.load(std::memory_order_acquire)) {
                // Settlements are never dropped: they fail as the server
                // stops. Queued hires come back as failed hires; other jobs
                // are dropped.
                for (const PendingTradeSettleJob& j : trade_jobs) {
                    trade_results.push_back(TradeSettleResult{j.request.trade_id, j.request.trade_revision,
                                                              j.request.idempotency_key, false, "Server shutting down"});
                }
                trade_jobs.clear();
                for (const MercHireJob& j : merc_hire_jobs) {
                    // hired is left at its default, and queue_stop_refunds skips results that
                    // aren't hired. These requests never reached the backend, so there is nothing
                    // to refund.
                    MercHireResult r;
                    r.player_id = j.player_id;
                    r.employer_warrior_key = j.employer_warrior_key;
                    r.idempotency_key = j.idempotency_key;
                    r.loadout = j.loadout;
                    r.mercenary_name = j.veteran_name;
                    r.caller_a = j.caller_a;
                    r.caller_b = j.caller_b;
                    merc_hire_results.push_back(std::move(r));
                }
                merc_hire_jobs.clear();
                return;
            }
            // The order of this chain is the priority: a kind is taken only when those before it
            // have nothing ready. The clock is read again, but it never runs backwards, so a trade
            // that ended the wait is still due.
            if (const auto t = due_trade(steady_now_ns()); t != trade_jobs.end()) {
                kind = Kind::Trade;
                // Moved out before the erase, which destroys the element. The iterator stays valid
                // because the lock is held from the search to here.
                trade = std::move(*t);
                trade_jobs.erase(t);
            } else if (pop_front(crypt_jobs, crypt)) {
                kind = Kind::Crypt;
            } else if (pop_front(tomb_jobs, tomb)) {
                kind = Kind::Tomb;
            } else if (pop_front(fortress_lookup_jobs, fortress)) {
                kind = Kind::FortressLookup;
            } else if (pop_front(fortress_repair_jobs, repair)) {
                kind = Kind::FortressRepair;
            } else if (pop_front(island_hydrate_jobs, hydrate)) {
                kind = Kind::IslandHydrate;
            } else if (pop_front(island_trap_jobs, trap)) {
                kind = Kind::IslandTrap;
            } else if (pop_front(island_arrival_jobs, arrival)) {
                kind = Kind::IslandArrival;
            } else if (pop_front(registrar_jobs, registrar)) {
                kind = Kind::Registrar;
            } else if (pop_front(crew_jobs, crew)) {
                kind = Kind::Crew;
            } else if (pop_front(catalog_jobs, world)) {
                kind = Kind::Catalog;
            } else if (pop_front(chat_poll_jobs, poll)) {
                kind = Kind::Chat;
            } else if (pop_front(voice_initial_jobs, voice)) {
                kind = Kind::VoiceInitial;
            } else if (const auto it = eligible_hire(); it != merc_hire_jobs.end()) {
                kind = Kind::Merc;
                hire = std::move(*it);
                merc_hire_jobs.erase(it);
            } else if (pop_front(voice_refresh_jobs, voice)) {
                kind = Kind::VoiceRefresh;
            }
        }
        switch (kind) {
            case Kind::Trade: run_trade_settle(std::move(trade)); break;
            case Kind::Crypt: run_crypt_fetch(crypt); break;
            case Kind::Tomb: run_tomb_lookup(tomb); break;
            case Kind::FortressLookup: run_fortress_lookup(fortress); break;
            case Kind::FortressRepair: run_fortress_repair(repair); break;
            case Kind::IslandHydrate: run_island_hydrate(hydrate); break;
            case Kind::IslandTrap: run_island_trap_action(trap); break;
            case Kind::IslandArrival: run_island_arrival_receipt(arrival); break;
            case Kind::Registrar: run_sea_registrar(registrar); break;
            case Kind::Crew: run_crew_resolve(crew); break;
            case Kind::Catalog: run_item_catalog_fetch(world); break;
            case Kind::Chat: run_cross_chat_poll(poll); break;
            case Kind::VoiceInitial:
            case Kind::VoiceRefresh: run_voice_mute_check(voice); break;
            case Kind::Merc: run_merc_hire(hire); break;
            // No job was taken; the loop goes round and waits again.
            case Kind::None: break;
        }
    }
}

// Files a result whatever happens, with ok false on a failed request or an unreadable answer, so
// the main thread can stop waiting for that player.
void VeskSyncWorker::run_crypt_fetch(const std::pair<uint64_t, std::string>& job) {
    JobBody b;
    b.w.str("warriorId", job.second);
    int status = 0;
    std::string answer;
    CryptBuildFetchResult r;
    r.player_id = job.first;
    r.warrior_key = job.second;
    // This answer is read under its own size limit, unlike the other posts here, which pass none.
    if (post_json_http(endpoint, "/api/internal/player-state-read", b.done(), "", status, &answer,
                       kBackendStateReadCapBytes)) {
        r.ok = tw::parse_crypt_read_json(answer, r);
    } else {
        r.ok = false;
    }
    std::lock_guard<std::mutex> lk(jobs_mutex);
    crypt_results.push_back(std::move(r));
}

void VeskSyncWorker::run_tomb_lookup(const TombFetchJob& job) {
    JobBody b;
    b.w.num("islandX", job.island_x);
    b.w.num("islandY", job.island_y);
    b.w.str("dungeonSeed", job.dungeon_seed);
    int status = 0;
    std::string answer;
    TombLookupResult r;
    r.region_id = job.region_id;
    if (post_json_http(endpoint, "/api/internal/relic-tomb-resolve", b.done(), "", status, &answer)) {
        r.ok = tw::parse_tomb_resolve_json(answer, r.found, r.tomb_id, r.design_name, r.built_in_element);
    }
    // The parser may have set found before it gave up. Clearing it keeps the rule that found
    // implies ok, so a half-read answer can't pass for a tomb.
    if (!r.ok) r.found = false;
    std::lock_guard<std::mutex> lk(jobs_mutex);
    tomb_results.push_back(std::move(r));
}

// A failure files nothing: item_catalog_fresh stays as it was, the main thread sees no new
// catalog, and asking again is up to the caller.
void VeskSyncWorker::run_item_catalog_fetch(const std::string& world_id) {
    int status = 0;
    std::string answer;
    // The world id was normalised at queuing: nothing in it can leave the path segment.
    if (!get_json_http(endpoint, "/api/worlds/" + world_id + "/items", status, &answer)) return;
    std::vector<CatalogItemDefNet> items;
    if (!tw::parse_item_catalog_json(answer, items)) return;
    std::lock_guard<std::mutex> lk(jobs_mutex);
    // Replaces an undrained catalog instead of adding to it, so the main thread gets the latest
    // whole answer. The list carries no world id.
    item_catalog = std::move(items);
    item_catalog_fresh = true;
}

void VeskSyncWorker::run_cross_chat_poll(const CrossChatPollJob& job) {
    std::string path = "/api/internal/worlds/" + job.world_id + "/chat/relay?afterSeq=" + std::to_string(job.after_seq);
    // The instance id and the epoch come from this server and from an earlier
    // answer; encoded so neither can add a parameter.
    if (!job.exclude_instance_id.empty()) path += "&excludeInstanceId=" + path_segment_escape(job.exclude_instance_id);
    // The first poll knows no epoch and leaves the parameter out.
    if (!job.known_epoch.empty()) path += "&epoch=" + path_segment_escape(job.known_epoch);
    int status = 0;
    std::string answer;
    if (!get_json_http(endpoint, path, status, &answer)) return;
    std::vector<CrossChatEvent> events;
    uint64_t next = job.after_seq;
    std::string epoch;
    bool reset = false;
    // Leaving here changes neither epoch nor cursor, so a failed poll loses no place and the next
    // one can ask from the same position.
    if (!parse_cross_chat_poll_json(answer, job.after_seq, job.known_epoch, events, next, epoch, reset)) return;
    std::lock_guard<std::mutex> lk(jobs_mutex);
    const bool had_events = !events.empty();
    // Appended, because events of an earlier poll may still be waiting for their drain.
    for (CrossChatEvent& e : events) chat_events.push_back(std::move(e));
    if (!epoch.empty()) chat_epoch = epoch;
    // Normally the cursor only moves forward: at 90, an answer of 3 is ignored. On a reset the
    // backend's numbering has started over, so 3 is taken even though it is lower; keeping 90
    // would skip the new lines.
    if (reset || next > chat_cursor) {
        chat_cursor = next;
        chat_cursor_known = true;
    } else if (had_events) {
        // Events came but the position didn't move, so the current cursor is offered again and the
        // drain hands it over along with them.
        chat_cursor_known = true;
    }
}

// Asks for one hire, reads the answer strictly, queues a refund when the outcome is in doubt, and
// files a result in every case. Only an answer that passes all checks sets hired.
void VeskSyncWorker::run_merc_hire(const MercHireJob& job) {
    JobBody b;
    b.w.str("employerWarriorId", job.employer_warrior_key);
    b.w.str("mercenaryClass", "veteran");
    // The remainder keeps the index inside the five roles: loadout 7 gives 2, the executioner.
    b.w.str("role", kMercRoles[job.loadout % 5]);
    b.w.str_if("veteranName", job.veteran_name);
    b.w.str_if("idempotencyKey", job.idempotency_key);
    b.w.str_if("sessionKey", job.session_key);
    int status = 0;
    std::string answer;
    const bool ok = post_json_http(endpoint, "/api/internal/mercenaries/hire", b.done(), "", status, &answer);

    MercHireResult r;
    r.player_id = job.player_id;
    r.employer_warrior_key = job.employer_warrior_key;
    r.idempotency_key = job.idempotency_key;
    r.loadout = job.loadout;
    // Starts as the requested name, so a failed hire can still be reported by it; a name in the
    // answer replaces it.
    r.mercenary_name = job.veteran_name;
    r.caller_a = job.caller_a;
    r.caller_b = job.caller_b;
    std::string contract_status;
    if (ok) {
        const std::string_view s = answer;
        // id and status are searched from this point on, so fields of the same name earlier in the
        // answer aren't mistaken for the contract's.
        const size_t contract = s.find("\"contract\":");
        if (contract != std::string_view::npos) {
            r.contract_id = quoted_after(s, "id", contract);
            contract_status = quoted_after(s, "status", contract);
        }
        // Trailing blanks are cut so that the brace test sees the last real character. An answer
        // broken off at {"contract":{"id":"c1" ends in a quote and isn't whole. The size test
        // comes first, as front and back need a non-empty view.
        std::string_view trimmed = s;
        while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t' || trimmed.back() == '\r' ||
                                    trimmed.back() == '\n')) {
            trimmed.remove_suffix(1);
        }
        const bool whole = trimmed.size() >= 2 && trimmed.front() == '{' && trimmed.back() == '}';
        bool named = false;
        const std::string name_needle = "\"mercenaryName\":\"";
        if (const size_t at = s.find(name_needle); at != std::string_view::npos) {
            const size_t close = s.find('"', at + name_needle.size());
            if (close != std::string_view::npos) {
                r.mercenary_name = std::string(s.substr(at + name_needle.size(), close - at - name_needle.size()));
                // An empty name from the backend replaces the requested one but doesn't count as
                // named, so the hire isn't accepted.
                named = !r.mercenary_name.empty();
            }
        }
        int64_t v = 0;
        // Clamped while still 64 bits wide; narrowing first could turn a large count into a
        // negative one.
        if (number_after(s, "wipesSurvived", v)) r.wipes_survived = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        if (number_after(s, "relicTier", v)) {
            // The tier is a byte: a larger answer is the highest tier, never a wrapped one.
            r.relic_tier = v < 2 ? 1 : static_cast<uint8_t>(std::min<int64_t>(v, UINT8_MAX));
        }
        r.hired = whole && !r.contract_id.empty() && named && contract_status == "active";
    }
    // A hire the backend may have charged without confirming is refunded;
    // a plain refusal (4xx) charged nothing.
    const bool doubtful = ok || status == 0 || status >= 500;
    // A 409 refusal queues nothing. No reply at all (status 0), a 503, or a success whose body
    // fails the checks does queue a refund, unless the contract already reads refunded. Without an
    // idempotency key none is queued here, since this refund is keyed by it.
    if (!r.hired && contract_status != "refunded" && !job.idempotency_key.empty() && doubtful) {
        JobBody rb;
        rb.w.str("employerWarriorId", job.employer_warrior_key);
        rb.w.str_if("contractId", r.contract_id);
        rb.w.str("idempotencyKey", job.idempotency_key);
        // Queued before the failed result is filed, so by the time the main thread sees the
        // failure and may try again, the refund is already in line. jobs_mutex isn't held during
        // this call.
        enqueue_durable_raw("merc-refund:" + job.idempotency_key, "merc:" + job.employer_warrior_key, rb.done(), true);
    }
    std::lock_guard<std::mutex> lk(jobs_mutex);
    merc_hire_results.push_back(std::move(r));
}

// Hires the main thread never took: the backend may have charged them, so
// each becomes a refund that is journaled before the spool thread ends.
void VeskSyncWorker::queue_stop_refunds() {
    std::vector<MercHireResult> left;
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        // The results are swapped out under the lock and handled after it is released. A hire
        // filed after this swap isn't seen, so the fetch thread must have finished before this
        // runs.
        left = std::exchange(merc_hire_results, {});
    }
    for (const MercHireResult& r : left) {
        // Results that aren't hired are passed over: run_merc_hire has already dealt with the
        // doubtful ones, and the hires failed by the stop were never sent. A refund also needs the
        // employer and at least one of the two ids.
        if (!r.hired || r.employer_warrior_key.empty() || (r.contract_id.empty() && r.idempotency_key.empty())) continue;
        JobBody b;
        b.w.str("employerWarriorId", r.employer_warrior_key);
        b.w.str_if("contractId", r.contract_id);
        b.w.str_if("idempotencyKey", r.idempotency_key);
        // Same preference as the Refund case of enqueue_merc_lifecycle, so a refund raised there
        // for this hire has the same key. Both sides are existing strings, so the reference binds
        // to one without a copy and is valid while left lives.
        const std::string& suffix = r.idempotency_key.empty() ? r.contract_id : r.idempotency_key;
        enqueue_durable_raw("merc-refund:" + suffix, "merc:" + r.employer_warrior_key, b.done(), true);
    }
}

}  // namespace tw
