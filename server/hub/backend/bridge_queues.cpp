// Voice moderation checks of backed players: when they are due, and what an
// answer or a refusal does to the player's muted standing.
#include "server/hub/backend/bridge_queues.h"

#include <algorithm>

#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {

// A backed player never checked counts as checked this long ago on the hub
// clock, so the first refresh pass finds it due.
constexpr double kVoiceNeverChecked_s = -1000.0;

// Fail closed: the player is muted until a check answers, and tried again
// after the back-off. The stored check time is set back so that the ordinary
// recheck interval, counted from it, ends when the back-off does; the refresh
// pass then also ranks the waiting player by that time.
void voice_check_failed(RegionManager& hub, uint64_t player_id) {
    hub.sanctioned_players.insert(player_id);
    const auto held = hub.voice_check_backoff_s.find(player_id);
    const double b = held == hub.voice_check_backoff_s.end()
                         ? hub::kVoiceRetryFirst_s
                         : std::min(held->second * 2.0, hub::kVoiceRetryLongest_s);
    hub.voice_check_backoff_s[player_id] = b;
    hub.voice_check_at_s[player_id] = hub.hub_clock - hub::kVoiceRecheckInterval_s + b;
}

}  // namespace

std::vector<hub::VoiceMuteRefreshRequest> drain_voice_mute_refresh_requests(RegionManager& hub) {
    std::vector<hub::VoiceMuteRefreshRequest> out;
    // Without the backend, and in the sandbox where the hub decides itself,
    // nobody is screened.
    if (!hub.vesk_sync_enabled || hub.local_sandbox) return out;
    if (hub.voice_refresh_clock < hub::kVoiceRefreshPeriod_s) return out;
    hub.voice_refresh_clock = 0.0;
    struct Due {
        double last_s;
        uint64_t player_id;
        const std::string* warrior_key;
    };
    std::vector<Due> due;
    for (const auto& [player_id, s] : hub.sessions) {
        if (!s.vesk_backed || s.warrior_key.empty()) continue;
        const auto at = hub.voice_check_at_s.find(player_id);
        const double last_s = at != hub.voice_check_at_s.end() ? at->second : kVoiceNeverChecked_s;
        if (hub.hub_clock - last_s >= hub::kVoiceRecheckInterval_s) due.push_back({last_s, player_id, &s.warrior_key});
    }
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        return a.last_s != b.last_s ? a.last_s < b.last_s : a.player_id < b.player_id;
    });
    if (due.size() > hub::kVoiceChecksPerPass) due.resize(hub::kVoiceChecksPerPass);
    for (const Due& d : due) {
        hub.voice_check_at_s[d.player_id] = hub.hub_clock;
        out.push_back({d.player_id, *d.warrior_key});
    }
    return out;
}

void note_voice_mute_enqueue_failed(RegionManager& hub, uint64_t player_id) {
    if (hub.find_session(player_id) == nullptr) return;
    voice_check_failed(hub, player_id);
}

void apply_voice_mute_check(RegionManager& hub, uint64_t player_id, const std::string& warrior_key, bool ok,
                            bool muted) {
    // An answer for a warrior the session no longer carries, or for a session
    // no longer backed, cannot free anyone.
    const RegionManager::PlayerSession* s = hub.find_session(player_id);
    if (s == nullptr || !s->vesk_backed || s->warrior_key != warrior_key) return;
    if (!ok) {
        voice_check_failed(hub, player_id);
        return;
    }
    hub.voice_check_at_s[player_id] = hub.hub_clock;
    hub.voice_check_backoff_s.erase(player_id);
    hub.set_player_voice_muted(player_id, muted);
}

bool RegionManager::is_player_voice_muted(uint64_t player_id) const { return sanctioned_players.count(player_id) != 0; }

void RegionManager::set_player_voice_muted(uint64_t player_id, bool muted) {
    if (muted) sanctioned_players.insert(player_id);
    else sanctioned_players.erase(player_id);
}

// A new catalogue replaces the old one whole; id 0 names no item, and a
// later definition of an id replaces an earlier one.
void RegionManager::set_registered_item_catalog(std::vector<RegisteredItemDef> defs) {
    item_catalog.clear();
    for (RegisteredItemDef& d : defs) {
        if (d.item_def_id == 0) continue;
        const uint16_t id = d.item_def_id;
        item_catalog.insert_or_assign(id, std::move(d));
    }
}

const RegionManager::RegisteredItemDef* RegionManager::find_registered_item_def(uint16_t id) const {
    const auto it = item_catalog.find(id);
    return it == item_catalog.end() ? nullptr : &it->second;
}

}  // namespace tw
