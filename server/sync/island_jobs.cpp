// Request/response jobs of personal islands: the stored island, trap
// placements and rearms, and cargo arrival receipts.
#include <cmath>
#include <cstdio>

#include "server/sync/island_slugs.h"
#include "server/sync/job_request.h"
#include "server/sync/vesk_sync_worker.h"

namespace tw {

namespace {

// A float as the g conversion with six significant digits writes it.
void put_float(JobBody& b, const char* key, float v) {
    // The number is appended straight after its key, so nothing may be written to the body between
    // the two. Six digits turn 1234.567 into 1234.57, and the longest such text fits well inside
    // 32 bytes. Infinity or NaN would print as words, which is why the trap enqueue refuses them.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    b.w.key(key);
    b.out += buf;
}

// The text after `"key":"` up to the next quote; false (out untouched) when
// either is missing.
bool quoted_value(const std::string& s, const char* key, std::string& out) {
    // The match is exact, with no space allowed around the colon. From "placedTrapId":"t7" it
    // takes t7; an empty value still returns true and empties out.
    const std::string needle = "\"" + std::string(key) + "\":\"";
    const size_t at = s.find(needle);
    if (at == std::string::npos) return false;
    const size_t close = s.find('"', at + needle.size());
    if (close == std::string::npos) return false;
    out = s.substr(at + needle.size(), close - at - needle.size());
    return true;
}

}  // namespace

// True means the job was queued, not that the backend answered; the outcome comes later through
// the matching drain. A stopped worker, a zero player id, an empty warrior key or a full queue
// gives false, and nothing is stored.
bool VeskSyncWorker::enqueue_personal_island_hydrate(uint64_t player_id, uint64_t owner_player_id,
                                                     const std::string& owner_warrior_key) {
    if (!running.load(std::memory_order_acquire) || player_id == 0 || owner_warrior_key.empty()) return false;
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        // Waiting jobs and undrained results share one cap, so a caller that stops draining is
        // eventually refused instead of letting the result list grow without bound.
        if (island_hydrate_jobs.size() + island_hydrate_results.size() >= kIslandJobCap) return false;
        island_hydrate_jobs.push_back(PersonalIslandHydrateJob{player_id, owner_player_id, owner_warrior_key});
    }
    // Notified after the lock's scope has ended, so the woken thread does not run straight into a
    // mutex still held here.
    jobs_cv.notify_one();
    return true;
}

// The finite check covers rearms too, although a rearm sends no position. Region, slot, position
// and yaw are copied into the result, which lets the caller match an answer to the trap it asked
// about.
bool VeskSyncWorker::enqueue_personal_island_trap_action(uint64_t region_id, uint64_t player_id,
                                                         const std::string& warrior_key, bool rearm,
                                                         uint8_t trap_kind, const Vec3& pos, float yaw,
                                                         uint16_t trap_slot, const std::string& trap_id) {
    if (!running.load(std::memory_order_acquire) || region_id == 0 || player_id == 0 || warrior_key.empty()) {
        return false;
    }
    // A placement travels as numbers; a position that is not finite has no text the backend could read.
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z) || !std::isfinite(yaw)) return false;
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        if (island_trap_jobs.size() + island_trap_results.size() >= kIslandJobCap) return false;
        island_trap_jobs.push_back(
            PersonalIslandTrapJob{region_id, player_id, warrior_key, rearm, trap_kind, pos, yaw, trap_slot, trap_id});
    }
    jobs_cv.notify_one();
    return true;
}

bool VeskSyncWorker::enqueue_personal_island_arrival_receipt(uint64_t player_id, const std::string& warrior_key,
                                                             const std::string& island_id) {
    if (!running.load(std::memory_order_acquire) || player_id == 0 || warrior_key.empty() || island_id.empty()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lk(jobs_mutex);
        if (island_arrival_jobs.size() + island_arrival_results.size() >= kIslandJobCap) return false;
        island_arrival_jobs.push_back(PersonalIslandArrivalReceiptJob{player_id, warrior_key, island_id});
    }
    jobs_cv.notify_one();
    return true;
}

// Takes the same mutex the run method uses to push. Results left in the list count against the
// hydrate cap.
std::vector<PersonalIslandHydrateResult> VeskSyncWorker::drain_personal_island_hydrates() {
    return take_locked(jobs_mutex, island_hydrate_results);
}
std::vector<PersonalIslandTrapResult> VeskSyncWorker::drain_personal_island_trap_actions() {
    return take_locked(jobs_mutex, island_trap_results);
}
std::vector<PersonalIslandArrivalReceiptResult> VeskSyncWorker::drain_personal_island_arrival_receipts() {
    return take_locked(jobs_mutex, island_arrival_results);
}

// The mutex is held for the final push alone, not during the HTTP request, so enqueues and drains
// are not blocked by a slow backend. A failed request still pushes a result, and the caller can
// see that its job has ended.
void VeskSyncWorker::run_island_hydrate(const PersonalIslandHydrateJob& job) {
    JobBody b;
    b.w.str("ownerWarriorId", job.owner_warrior_key);
    PersonalIslandHydrateResult r;
    r.player_id = job.player_id;
    r.owner_player_id = job.owner_player_id;
    // Filled before parsing, because the parser overwrites it only with a non-empty owner from the
    // answer.
    r.owner_warrior_id = job.owner_warrior_key;
    int status = 0;
    std::string answer;
    if (post_json_http(endpoint, "/api/internal/personal-islands/hydrate", b.done(), "", status, &answer)) {
        // ok can be true with found false: the backend answered, and there is no stored island.
        r.ok = parse_personal_island_hydrate_json(answer, r);
    }
    std::lock_guard<std::mutex> lk(jobs_mutex);
    island_hydrate_results.push_back(std::move(r));
}

void VeskSyncWorker::run_island_trap_action(const PersonalIslandTrapJob& job) {
    JobBody b;
    b.w.str("ownerWarriorId", job.warrior_key);
    b.w.str("trapKind", trap_kind_slug(job.trap_kind));
    // A rearm names an existing trap by its id; a placement has no id yet and sends position and
    // yaw instead.
    if (job.rearm) {
        b.w.str_if("trapId", job.trap_id);
    } else {
        put_float(b, "posX", job.pos.x);
        put_float(b, "posY", job.pos.y);
        put_float(b, "posZ", job.pos.z);
        put_float(b, "yaw", job.yaw);
    }
    const char* path = job.rearm ? "/api/internal/personal-islands/traps/rearm"
                                 : "/api/internal/personal-islands/traps/place";
    int status = 0;
    std::string answer;
    // Initialised by position, so the order here must follow the struct's fields. The literal
    // false is ok, replaced once the request returns.
    PersonalIslandTrapResult r{job.island_region_id, job.player_id, false, job.rearm, job.trap_kind,
                               job.pos, job.yaw, job.trap_slot, job.trap_id};
    r.ok = post_json_http(endpoint, path, b.done(), "", status, &answer);
    // A placement learns its id from the answer. If the key is missing, trap_id keeps the job's
    // value and ok stays true.
    if (r.ok && !job.rearm) quoted_value(answer, "placedTrapId", r.trap_id);
    std::lock_guard<std::mutex> lk(jobs_mutex);
    island_trap_results.push_back(std::move(r));
}

void VeskSyncWorker::run_island_arrival_receipt(const PersonalIslandArrivalReceiptJob& job) {
    JobBody b;
    b.w.str("warriorId", job.warrior_key);
    b.w.str("islandId", job.island_id);
    int status = 0;
    std::string answer;
    PersonalIslandArrivalReceiptResult r{job.player_id, job.island_id, "", false};
    if (post_json_http(endpoint, "/api/internal/personal-islands/arrival-receipt", b.done(), "", status, &answer)) {
        quoted_value(answer, "cargoArrivalToken", r.cargo_arrival_token);
        // Success needs the token itself: an answered request whose token is missing or empty
        // counts as failed.
        r.ok = !r.cargo_arrival_token.empty();
    }
    // Pushed on failure as well, with ok false and the island id still set for matching.
    std::lock_guard<std::mutex> lk(jobs_mutex);
    island_arrival_results.push_back(std::move(r));
}

}  // namespace tw
