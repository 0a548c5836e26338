// Backend lookups of the hub: the crypt fetch and sealed-tomb request queues,
// their failure back-off and the tomb answers; idempotency keys; the trade
// settlement checks the lookups and the player services share.
#include "server/hub/backend/backend_lookups.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "server/hub/travel/region_manager.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace hub {

// Attempts 0 and 1 both wait 1.5 s, 2 waits 3 s, 3 waits 6 s, and 4 or more wait 15 s. The
// subtraction is done in int, so 0 becomes -1 and is clamped to the first entry instead of
// wrapping.
float crypt_backoff_s(uint8_t attempts) {
    const int index = std::min(std::max(static_cast<int>(attempts) - 1, 0), 3);
    return kCryptBackoffS[index];
}

// Gives 2 s after attempt 1, 4 s after 2 and 8 s from 3 on. The exponent is capped before the
// shift, because a large attempt count would otherwise shift past the width of the integer.
float tomb_retry_s(uint8_t attempts) {
    return std::min(static_cast<float>(1u << std::min<unsigned>(attempts, 3u)), 8.0f);
}

}  // namespace hub

// The exchange leaves the member queue empty, so each request is handed out once and the caller
// then owns it.
std::vector<RegionManager::CryptFetchRequest> RegionManager::drain_crypt_fetch_requests() {
    return std::exchange(crypt_fetch_requests, {});
}
std::vector<RegionManager::TombLookupRequest> RegionManager::drain_tomb_lookup_requests() {
    return std::exchange(tomb_lookup_requests, {});
}
std::vector<RegionManager::PlunderDeliverRequest> RegionManager::drain_plunder_deliver_requests() {
    return std::exchange(plunder_deliver_requests, {});
}
std::vector<RegionManager::PlunderSinkRequest> RegionManager::drain_plunder_sink_requests() {
    return std::exchange(plunder_sink_requests, {});
}

std::vector<RegionManager::MercLifecycleRequest> RegionManager::drain_merc_lifecycle_requests() {
    return std::exchange(merc_lifecycle_requests, {});
}

std::vector<RegionManager::VoiceMuteRefreshRequest> RegionManager::drain_voice_mute_initial_requests() {
    // Handing the first check out counts as checking now, so the refresh
    // drain does not ask again while this one is on its way.
    for (const VoiceMuteRefreshRequest& r : voice_mute_initial) {
        const auto at = voice_check_at_s.find(r.player_id);
        // A player without a recorded check time gets no entry here.
        if (at != voice_check_at_s.end()) at->second = hub_clock;
    }
    return std::exchange(voice_mute_initial, {});
}

bool RegionManager::warrior_has_pending_trade_settle(const std::string& warrior_key) const {
    // Without this an empty key would match a settling trade whose warrior key is empty too.
    if (warrior_key.empty()) return false;
    return std::any_of(trade_sessions.begin(), trade_sessions.end(), [&](const TradeSession& t) {
        return t.settling != 0 && (t.warrior_a == warrior_key || t.warrior_b == warrior_key);
    });
}

bool RegionManager::player_has_pending_trade_settle(uint64_t player_id) const {
    if (player_id == 0) return false;
    return std::any_of(trade_sessions.begin(), trade_sessions.end(), [&](const TradeSession& t) {
        return t.settling != 0 && (t.side_a.player_id == player_id || t.side_b.player_id == player_id);
    });
}

// Clears the in-flight state, then decides whether to schedule another fetch through the
// countdown.
void RegionManager::note_crypt_fetch_failed(uint64_t player_id, const std::string& warrior_key) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr || s->warrior_key != warrior_key) return;  // an answer for an earlier warrior
    s->crypt_fetch_in_flight = false;
    s->crypt_fetch_started = true;
    s->crypt_fetch_wait = 0.0f;
    // The build is already applied or waiting to be applied, so no retry is needed.
    if (s->hydrated && (s->build_applied || s->deferred_build_pending)) return;
    // A hydrated session stops retrying after its fourth attempt, while an unhydrated one goes on
    // every 15 s.
    if (s->hydrated && s->crypt_fetch_attempts > 3) return;
    s->crypt_refetch_countdown = hub::crypt_backoff_s(s->crypt_fetch_attempts);
}

// Queues at most one lookup per region at a time; the region must exist and have no tomb yet.
void RegionManager::request_tomb_lookup(uint64_t region_id, int32_t q, int32_t r, const std::string& seed_text) {
    if (seed_text.empty()) return;
    const ArenaSim* region = region_sim(region_id);
    if (region == nullptr || region->has_sealed_tomb()) return;
    // Creates the record on first use, so it comes after the checks that can refuse the request.
    TombLookupState& st = tomb_lookups[region_id];
    if (st.resolved != 0 || st.in_flight != 0 || st.retry_countdown > 0.0f) return;
    st.region_id = region_id;
    st.q = q;
    st.r = r;
    st.seed_text = seed_text;
    st.in_flight = 1;
    st.wait = 0.0f;
    // Counting starts at 1, so the first failure waits 2 s.
    st.attempts = std::max<uint8_t>(st.attempts, 1);
    tomb_lookup_requests.push_back(TombLookupRequest{region_id, q, r, seed_text});
}

void RegionManager::note_tomb_lookup_failed(uint64_t region_id) {
    auto it = tomb_lookups.find(region_id);
    if (it == tomb_lookups.end()) return;
    TombLookupState& st = it->second;
    st.in_flight = 0;
    st.wait = 0.0f;
    // A late failure must not restart lookups for a region that already has its answer.
    if (st.resolved != 0) return;
    const uint8_t c = st.attempts;
    // Starting from 1, seven failures schedule waits of 2, 4, 8, 8, 8, 8 and 8 s and raise the
    // count to 8; the next one sets no countdown.
    if (c < hub::kTombMaxAttempts) {
        st.retry_countdown = hub::tomb_retry_s(c);
        st.attempts = static_cast<uint8_t>(c + 1);
    }
    // At eight failures nothing more is asked until a player lands again.
}

void RegionManager::apply_sealed_tomb_lookup(uint64_t region_id, bool ok, bool found, const std::string& tomb_id,
                                             const std::string& design_name, const std::string& built_in_element) {
    // A failed lookup is retried, whereas a successful one that found no tomb is final and marks
    // the region resolved below.
    if (!ok) {
        note_tomb_lookup_failed(region_id);
        return;
    }
    TombLookupState& st = tomb_lookups[region_id];
    st.region_id = region_id;
    st.in_flight = 0;
    st.resolved = 1;
    st.wait = 0.0f;
    st.retry_countdown = 0.0f;
    if (!found || tomb_id.empty()) return;
    ArenaSim* region = region_sim(region_id);
    // The region may have gone, or gained a tomb, while the lookup was under way; an existing tomb
    // is kept.
    if (region == nullptr || region->has_sealed_tomb()) return;
    region->set_sealed_tomb(tomb_id, design_name, built_in_element);
}

// Installs a known tomb directly, creating the region if needed. An empty tomb id or a zero region
// id is refused before any state changes.
bool RegionManager::register_sealed_tomb_for_island(int32_t q, int32_t r, uint8_t ring, uint8_t tier,
                                                    const std::string& seed_text, const std::string& tomb_id,
                                                    const std::string& design_name,
                                                    const std::string& built_in_element) {
    if (tomb_id.empty()) return false;
    const uint64_t id = island_ruins_region_id(q, r, ring, tier, seed_text);
    if (id == 0) return false;
    coastal_ocean_centers[id] = seachart_island_pos(q, r);
    ArenaSim& region = ensure_island_ruins_region(id, ring, tier, q, r, seed_text);
    region.set_sealed_tomb(tomb_id, design_name, built_in_element);
    TombLookupState& st = tomb_lookups[id];
    st.region_id = id;
    // Marking the region resolved keeps request_tomb_lookup from queueing a lookup for it, and a
    // failure still to arrive sets no retry.
    st.resolved = 1;
    st.in_flight = 0;
    st.retry_countdown = 0.0f;
    return true;
}

}  // namespace tw
