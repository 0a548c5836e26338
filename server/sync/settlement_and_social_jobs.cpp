// Request/response jobs of trades, guild fortresses, crews and voice
// moderation: queued by the main thread, asked by the fetch thread.
#include <algorithm>
#include <chrono>
#include <utility>

#include "server/sync/answer_scan.h"
#include "server/sync/job_request.h"
#include "server/sync/vesk_sync_worker.h"

namespace tw {

namespace {

// A JSON array the hub wrote: it must be one whole array, so a settlement
// body can never carry keys that were not meant to be in it.
bool whole_json_array(std::string_view v) {
    // Checking both ends is not enough: [],"x":[] starts and ends with brackets, yet its first
    // array ends at index 2 of 9, so the extent test refuses it.
    return v.size() >= 2 && v.front() == '[' && scan::extent_end(v, 0) == v.size() && v.back() == ']';
}

// The text compared and sent for a job with no world is the same as for one that names "world-1".
std::string world_or_default(const std::string& w) { return w.empty() ? "world-1" : w; }

}  // namespace

// Returns true when the trade is queued, not when it is settled; the outcome comes later through
// drain_trade_settles. A trade between a warrior and himself is refused, as is one without an
// idempotency key, since run_trade_settle may send the same request many times.
bool VeskSyncWorker::enqueue_trade_settle(const TradeSettleRequest& q) {
    if (!running.load(std::memory_order_acquire) || q.trade_id == 0 || q.idempotency_key.empty() ||
        q.warrior_a_id.empty() || q.warrior_b_id.empty() || q.warrior_a_id == q.warrior_b_id || q.vault_a.empty() ||
        q.vault_b.empty()) {
        return false;
    }
    // Negative gold would go out as a huge unsigned amount; a key that could
    // break the Idempotency-Key header, or a vault that is not one array,
    // would change the request itself.
    if (q.gold_from_a < 0 || q.gold_from_b < 0 || !header_value_safe(q.idempotency_key) ||
        !whole_json_array(q.vault_a) || !whole_json_array(q.vault_b)) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        // The cap holds back new trades. A retry is put back by run_trade_settle without this
        // test, so a trade once accepted is not dropped because the queue filled up meanwhile.
        if (trade_jobs.size() >= kTradeSettleQueueCap) return false;
        trade_jobs.push_back(PendingTradeSettleJob{q, 0, 0});
    }
    jobs_cv.notify_one();
    return true;
}

// First checks and refreshes wait in separate queues with their own caps, so a crowd of refreshes
// cannot take the places of players who have had no check yet.
bool VeskSyncWorker::enqueue_voice_mute_check(uint64_t player_id, const std::string& warrior_key,
                                              const std::string& world_id, bool initial) {
    if (!running.load(std::memory_order_acquire) || player_id == 0 || warrior_key.empty()) return false;
    // The default world is filled in before the comparison below, so an empty world and "world-1"
    // count as the same check.
    VoiceMuteCheckJob job{player_id, warrior_key, world_or_default(world_id)};
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        std::deque<VoiceMuteCheckJob>& q = initial ? voice_initial_jobs : voice_refresh_jobs;
        if (q.size() >= (initial ? kVoiceInitialQueueCap : kVoiceRefreshQueueCap)) return false;
        for (const VoiceMuteCheckJob& j : q) {
            if (j.player_id == job.player_id && j.warrior_key == job.warrior_key && j.world_id == job.world_id) {
                // An equal check is already waiting and its result will serve both calls, so the
                // caller is told true. The cap is tested earlier, so a full queue refuses even a
                // repeat.
                return true;
            }
        }
        q.push_back(std::move(job));
    }
    jobs_cv.notify_one();
    return true;
}

bool VeskSyncWorker::enqueue_crew_resolve(uint64_t player_id, const std::string& crew_code,
                                          const std::string& world_id) {
    if (!running.load(std::memory_order_acquire) || player_id == 0 || crew_code.empty()) return false;
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        if (crew_jobs.size() >= kCrewResolveQueueCap) return false;
        for (const CrewResolveJob& j : crew_jobs) {
            // One waiting job per player and code is enough; a repeated request reports success
            // without adding a second.
            if (j.player_id == player_id && j.crew_code == crew_code) return true;
        }
        crew_jobs.push_back(CrewResolveJob{player_id, crew_code, world_or_default(world_id)});
    }
    jobs_cv.notify_one();
    return true;
}

bool VeskSyncWorker::enqueue_fortress_lookup(uint64_t player_id, const std::string& guild_id) {
    if (!running.load(std::memory_order_acquire) || player_id == 0 || guild_id.empty()) return false;
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        // Jobs and undrained results share one cap, which bounds both lists even when the caller
        // is slow to drain.
        if (fortress_lookup_jobs.size() + fortress_lookup_results.size() >= kFortressJobCap) return false;
        fortress_lookup_jobs.push_back(FortressLookupJob{player_id, guild_id});
    }
    jobs_cv.notify_one();
    return true;
}

// guild_id and idem may be empty here; only the region, the player and the warrior are required.
bool VeskSyncWorker::enqueue_fortress_repair(uint64_t region_id, uint64_t player_id, const std::string& warrior_key,
                                             const std::string& guild_id, const std::string& idem) {
    if (!running.load(std::memory_order_acquire) || region_id == 0 || player_id == 0 || warrior_key.empty()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        if (fortress_repair_jobs.size() + fortress_repair_results.size() >= kFortressJobCap) return false;
        fortress_repair_jobs.push_back(FortressRepairJob{region_id, player_id, warrior_key, guild_id, idem});
    }
    jobs_cv.notify_one();
    return true;
}

// These drains empty their list under the lock and hand it over whole, so a result is delivered
// once and an empty vector means nothing has finished.
std::vector<TradeSettleResult> VeskSyncWorker::drain_trade_settles() { return take_locked(jobs_mutex, trade_results); }
std::vector<VoiceMuteCheckResult> VeskSyncWorker::drain_voice_mute_checks() {
    return take_locked(jobs_mutex, voice_results);
}
std::vector<CrewResolveResult> VeskSyncWorker::drain_crew_resolves() { return take_locked(jobs_mutex, crew_results); }
std::vector<FortressLookupResult> VeskSyncWorker::drain_fortress_lookups() {
    return take_locked(jobs_mutex, fortress_lookup_results);
}
std::vector<FortressRepairResult> VeskSyncWorker::drain_fortress_repairs() {
    return take_locked(jobs_mutex, fortress_repair_results);
}

// Sends one settlement attempt and either publishes a result or puts the job back with a later due
// time. The job is taken by value because it is changed and moved back into the queue on a retry.
void VeskSyncWorker::run_trade_settle(PendingTradeSettleJob job) {
    const TradeSettleRequest& q = job.request;
    JobBody b;
    b.w.str("idempotencyKey", q.idempotency_key);
    b.w.str("warriorAId", q.warrior_a_id);
    b.w.str("warriorBId", q.warrior_b_id);
    // The casts to unsigned hold because enqueue_trade_settle refused negative gold.
    b.w.unum("goldFromA", static_cast<uint64_t>(q.gold_from_a));
    b.w.unum("goldFromB", static_cast<uint64_t>(q.gold_from_b));
    // The vaults are already JSON and are appended as they stand after their key. This is why they
    // had to pass whole_json_array before they were queued.
    b.w.key("vaultA");
    b.out += q.vault_a;
    b.w.key("vaultB");
    b.out += q.vault_b;
    int status = 0;
    std::string answer;
    const std::string path = "/api/internal/trades/settle?worldId=" + path_segment_escape(world_or_default(q.world_id));
    // The same key goes out in the body and as the header argument on every attempt, so a repeat
    // after a lost answer can be recognised as the same trade.
    const bool ok = post_json_http(endpoint, path, b.done(), q.idempotency_key, status, &answer);
    const bool stopping = stop_network.load(std::memory_order_acquire);
    // A 4xx is final except 408 and 429, which speak of timing and not of the trade. So 409 ends
    // the job, while 429, 503 or no status at all leads to a retry.
    const bool final_refusal = status >= 400 && status <= 499 && status != 408 && status != 429;
    // A stop ends the job as well, since no later attempt would follow. A settlement that
    // succeeded during the stop is still reported as ok.
    if (ok || final_refusal || stopping) {
        TradeSettleResult r{q.trade_id, q.trade_revision, q.idempotency_key, ok, ""};
        if (!ok) {
            r.error_message = stopping ? "Server shutting down" : "VESK trade settlement failed";
            const std::string needle = "\"error\":\"";
            const size_t at = stopping ? std::string::npos : answer.find(needle);
            if (at != std::string::npos) {
                const size_t close = answer.find('"', at + needle.size());
                // An empty error text keeps the general message set above; a longer one is cut to
                // kTradeErrorTextCap bytes.
                if (close != std::string::npos && close > at + needle.size()) {
                    r.error_message = answer.substr(at + needle.size(),
                                                    std::min(close - at - needle.size(), kTradeErrorTextCap));
                }
            }
        }
        std::lock_guard<std::mutex> lk(jobs_mutex);
        trade_results.push_back(std::move(r));
        return;
    }
    // No answer, a time-out, 429, 1xx, 3xx or 5xx: asked again later, without limit.
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // From the sixth attempt on, entry 5 of the table is used again and again. The widening comes
    // before the multiplication: 3000 ms is 3,000,000,000 ns, which does not fit in 32 signed
    // bits.
    job.next_attempt_ns = now + static_cast<int64_t>(kTradeSettleRetry_ms[std::min<uint32_t>(job.attempts, 5)]) * 1'000'000;
    // The count stops at 32. The table index needs no more than 5, and a job retried without limit
    // must not wrap it back to the shortest delay.
    if (job.attempts <= 31) ++job.attempts;
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        trade_jobs.push_back(std::move(job));
    }
    jobs_cv.notify_one();
}

void VeskSyncWorker::run_voice_mute_check(const VoiceMuteCheckJob& job) {
    JobBody b;
    b.w.str("warriorId", job.warrior_key);
    int status = 0;
    std::string answer;
    // The result starts as not ok and muted, so a check without an answer does not report the
    // player as free to speak.
    VoiceMuteCheckResult r{job.player_id, job.warrior_key, false, true};
    if (post_json_http(endpoint, "/api/worlds/" + normalised_world_id(job.world_id) + "/moderation/check", b.done(),
                       "", status, &answer)) {
        r.ok = true;
        r.muted = answer.find("\"muted\":true") != std::string::npos ||
                  answer.find("\"muted\": true") != std::string::npos;
    }
    std::lock_guard<std::mutex> lk(jobs_mutex);
    voice_results.push_back(std::move(r));
}

void VeskSyncWorker::run_crew_resolve(const CrewResolveJob& job) {
    JobBody b;
    b.w.str("code", job.crew_code);
    int status = 0;
    std::string answer;
    // answered separates a definite reply from a failed call: it stays unset on a time-out or a
    // 5xx, so the caller can tell "no such crew" from "not known".
    CrewResolveResult r;
    r.player_id = job.player_id;
    r.crew_code = job.crew_code;
    const bool ok = post_json_http(endpoint, "/api/internal/crews/resolve?worldId=" + normalised_world_id(job.world_id),
                                   b.done(), "", status, &answer);
    if (ok) {
        r.answered = true;
        r.active = answer.find("\"status\":\"active\"") != std::string::npos ||
                   answer.find("\"status\": \"active\"") != std::string::npos;
        const std::string lead = "\"leaderWarriorId\":\"";
        if (const size_t at = answer.find(lead); at != std::string::npos) {
            const size_t close = answer.find('"', at + lead.size());
            if (close != std::string::npos) r.leader_warrior_id = answer.substr(at + lead.size(), close - at - lead.size());
        }
        const size_t v = scan::value_at(answer, "maxMembers", 0, answer.size());
        if (v != scan::npos && answer[v] >= '0' && answer[v] <= '9') {
            uint32_t m = 0;
            for (size_t i = v; i < answer.size() && answer[i] >= '0' && answer[i] <= '9'; ++i) {
                // Holding the value at 16 inside the loop keeps a long number from overflowing,
                // and once there it stays. "250" goes 2, 16, 16 and is then cut to 4; "3" stays 3;
                // "0" becomes 1. Without a number the result keeps its own default.
                m = std::min<uint32_t>(m * 10 + static_cast<uint32_t>(answer[i] - '0'), 16);
            }
            m = std::min<uint32_t>(m, 4);
            r.max_members = static_cast<uint8_t>(m < 2 ? 1 : m);
        }
    } else if (status == 404 || status == 409) {
        r.answered = true;  // the crew does not exist or is closed: a definite answer
    }
    std::lock_guard<std::mutex> lk(jobs_mutex);
    crew_results.push_back(std::move(r));
}

void VeskSyncWorker::run_fortress_lookup(const FortressLookupJob& job) {
    JobBody b;
    b.w.str("guildId", job.guild_id);
    int status = 0;
    std::string answer;
    FortressLookupResult r;
    r.player_id = job.player_id;
    r.guild_id = job.guild_id;
    if (post_json_http(endpoint, "/api/internal/guilds/fortress-read", b.done(), "", status, &answer)) {
        // An answer that arrives but cannot be parsed leaves ok false, just like a failed call.
        r.ok = tw::parse_fortress_read_json(answer, r);
    }
    std::lock_guard<std::mutex> lk(jobs_mutex);
    fortress_lookup_results.push_back(std::move(r));
}

void VeskSyncWorker::run_fortress_repair(const FortressRepairJob& job) {
    JobBody b;
    b.w.str("warriorId", job.warrior_key);
    b.w.str_if("guildId", job.guild_id);
    b.w.str_if("idempotencyKey", job.idempotency_key);
    int status = 0;
    FortressRepairResult r{job.fortress_region_id, job.player_id, false};
    // Just the success of the call is kept; the answer's body is not asked for. The region and
    // player ids in the result let the caller match it to its fortress.
    r.ok = post_json_http(endpoint, "/api/internal/guilds/fortress-repair", b.done(), "", status, nullptr);
    std::lock_guard<std::mutex> lk(jobs_mutex);
    fortress_repair_results.push_back(r);
}

}  // namespace tw
