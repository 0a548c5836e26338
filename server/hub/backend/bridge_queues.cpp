// Voice moderation checks of backed players: when they are due, and what an
// answer or a refusal does to the player's muted standing.
#include "server/hub/backend/bridge_queues.h"

#include <algorithm>

#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {

double next_voice_backoff_s(double current) {
    for (double b : hub::kVoiceRetryBackoff_s) {
        if (b > current) return b;
    }
    return hub::kVoiceRetryBackoff_s[std::size(hub::kVoiceRetryBackoff_s) - 1];
}

// Fail closed: the player is muted until a check answers, and tried again later.
void voice_check_failed(RegionManager& hub, uint64_t player_id) {
    hub.sanctioned_players.insert(player_id);
    hub.voice_check_at_s[player_id] = hub.hub_clock;
    double& backoff = hub.voice_check_backoff_s[player_id];
    backoff = next_voice_backoff_s(backoff);
}

}  // namespace

std::vector<hub::VoiceMuteRefreshRequest> drain_voice_mute_refresh_requests(RegionManager& hub) {
    std::vector<hub::VoiceMuteRefreshRequest> out;
    if (hub.voice_refresh_clock < hub::kVoiceRefreshPeriod_s) return out;
    hub.voice_refresh_clock = 0.0;
    struct Due {
        double last_s;
        uint64_t player_id;
    };
    std::vector<Due> due;
    for (const auto& [player_id, at_s] : hub.voice_check_at_s) {
        const auto b = hub.voice_check_backoff_s.find(player_id);
        const double wait_s = b != hub.voice_check_backoff_s.end() ? b->second : hub::kVoiceRecheckInterval_s;
        if (hub.hub_clock < at_s + wait_s) continue;
        const RegionManager::PlayerSession* s = hub.find_session(player_id);
        if (s == nullptr || !s->vesk_backed || s->warrior_key.empty()) continue;
        due.push_back({at_s, player_id});
    }
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        return a.last_s != b.last_s ? a.last_s < b.last_s : a.player_id < b.player_id;
    });
    if (due.size() > hub::kVoiceChecksPerPass) due.resize(hub::kVoiceChecksPerPass);
    for (const Due& d : due) {
        hub.voice_check_at_s[d.player_id] = hub.hub_clock;
        out.push_back({d.player_id, hub.find_session(d.player_id)->warrior_key});
    }
    return out;
}

void note_voice_mute_enqueue_failed(RegionManager& hub, uint64_t player_id) {
    if (hub.find_session(player_id) == nullptr) return;
    voice_check_failed(hub, player_id);
}

void apply_voice_mute_check(RegionManager& hub, uint64_t player_id, const std::string& warrior_key, bool ok,
                            bool muted) {
    const RegionManager::PlayerSession* s = hub.find_session(player_id);
    if (s == nullptr || s->warrior_key != warrior_key) return;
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
