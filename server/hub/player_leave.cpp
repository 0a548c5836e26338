// Leaving and input routing: the departing player's holdings are handed on
// (intake banked, held-back sync flushed, waiting deliveries kept for the
// warrior) before the session and every per-player entry are deleted; each
// client input goes to the player's region once its region and move counter
// are current.
#include <algorithm>

#include "server/hub/interim_player_services.h"
#include "server/hub/interim_region_services.h"
#include "server/hub/region_manager.h"

namespace tw {

namespace {

constexpr float kRecentCombatS = 6.0f;
constexpr uint8_t kStaleCountMax = 250;
constexpr uint8_t kHintTicks = 15;

// Arenas whose regions keep players' ships.
bool keeps_player_ships(ArenaId arena) {
    const uint8_t a = static_cast<uint8_t>(arena);
    return a == 2 || a == 9 || a == 11 || a == 13 || a == 14;
}

}  // namespace

void RegionManager::remove_player(uint64_t player_id) {
    // Crypt lift: a leaving leader hands the lift to the first remaining rider.
    crypt_lift_riders.erase(player_id);
    if (crypt_lift_caller == player_id) {
        crypt_lift_caller = crypt_lift_riders.empty() ? 0 : *crypt_lift_riders.begin();
        if (crypt_lift_riders.empty()) crypt_lift_active = false;
    }

    auto it = sessions.find(player_id);
    if (it != sessions.end()) {
        PlayerSession& s = it->second;
        const bool settling = player_has_pending_trade_settle(player_id) || warrior_has_pending_trade_settle(s.warrior_key);
        interim::cancel_trade_for_player(*this, player_id);

        ArenaSim* region = region_sim(s.region_id);
        if (region != nullptr) {
            // The vault may change unless a settlement is rewriting it.
            if (!interim::is_player_in_recent_combat(*region, player_id, kRecentCombatS) && !settling) {
                interim::flush_intake_into_session_vault(*this, s, *region);
            }
            // What cannot lie on the ground (pets) waits in the delivery queue.
            region->drop_player_intake_items(player_id, &s.delivery_queue);
        }

        if (settling) {
            // The settlement carries the vault, so the held-back sync (vault only
            // until quest state joins it) is dropped rather than sent.
            s.pending_build_sync = VeskSyncEvent{};
            s.build_sync_pending = false;
        } else {
            interim::flush_session_build_sync(*this, s);
        }

        const bool backed = s.vesk_backed && !s.warrior_key.empty();
        if (backed && !s.delivery_queue.empty()) {
            // Items still waiting for the intake wait for the warrior's next visit.
            auto& waiting = offline_warrior_intake[s.warrior_key];
            waiting.insert(waiting.end(), s.delivery_queue.begin(), s.delivery_queue.end());
            s.delivery_queue.clear();
        }
        if (region != nullptr) region->remove_player(player_id);

        for (auto& [rid, sim] : regions) {
            if (keeps_player_ships(sim->arena)) sim->remove_player_ship(player_id);
        }
        coastal_swimmer_positions.erase(player_id);

        if (s.carried_plunder_crates != 0 || s.plunder_delivered != 0) {
            s.carried_plunder_crates = 0;
            s.plunder_delivered = 0;
            if (backed) {
                plunder_sink_requests.push_back(
                    PlunderSinkRequest{next_sync_key("plunder-sink", s.warrior_key), s.warrior_key});
            }
        }
        sessions.erase(it);
    }

    interim::leave_crew(*this, player_id);
    whale_maw_returns.erase(player_id);
    whale_maw_ships.erase(player_id);
    for (CorpseLootContainer& c : loot_containers) std::erase(c.viewers, player_id);
    std::erase_if(crypt_fetch_requests, [&](const CryptFetchRequest& r) { return r.player_id == player_id; });
    std::erase_if(quest_syncs, [&](const PlayerQuestSync& q) { return q.player_id == player_id; });
    std::erase_if(chat_relays, [&](const PlayerChatRelay& c) { return c.player_id == player_id; });
    std::erase_if(private_events, [&](const PlayerPrivateEvent& e) { return e.player_id == player_id; });
}

void RegionManager::apply_player_input(uint64_t player_id, const ClientInputMsg& input) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr) return;  // no pod mesh: a player without a session has nowhere to go
    if ((input.region_id != 0 && input.region_id != s->region_id) ||
        (input.arrival_count != 0 && input.arrival_count != s->move_seq)) {
        ++stale_inputs;
        return;
    }
    ArenaSim* region = region_sim(s->region_id);
    if (region == nullptr) return;
    if (input.seq == 0 || input.seq > s->last_input_seq) {
        if (input.seq != 0) s->last_input_seq = input.seq;
        ++s->inputs_this_tick;
        ++accepted_inputs;
    } else {
        ++stale_inputs;
        const uint8_t before = s->stale_count;
        if (s->stale_count < kStaleCountMax) ++s->stale_count;
        if (before >= 2) s->stale_hint = kHintTicks;
    }
    if (input.interact != 0) s->interact_latch = true;
    region->apply_player_input(player_id, input);
}

void RegionManager::set_player_ping(uint64_t player_id, uint16_t ping_ms) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr) return;
    s->ping_ms = ping_ms;
    if (ArenaSim* region = region_sim(s->region_id)) region->set_player_ping(player_id, ping_ms);
}

}  // namespace tw
