// Leaving and input routing: the departing player's holdings are handed on
// (intake banked, held-back sync flushed, waiting deliveries kept for the
// warrior) before the session and every per-player entry are deleted; each
// client input goes to the player's region once its region and move counter
// are current.
#include <algorithm>

#include "server/hub/travel/ocean_docks.h"
#include "server/hub/travel/region_manager.h"
#include "shared/items/item_identity.h"

namespace tw {

namespace {

constexpr uint8_t kStaleCountMax = 250;
constexpr uint8_t kHintTicksPlayerLeave = 15;
constexpr uint8_t kShipActionLiftCrate = 2;
constexpr uint8_t kShipActionCashIn = 3;
constexpr uint8_t kMaxLiftedCrates = 2;
constexpr float kOceanDockRadiusM = 18.0f;
constexpr float kIslandDockRadiusM = 24.0f;
// The hub's two piers, in the x-z plane.
constexpr float kHubPiers[2][2] = {{-0.72f, 78.4f}, {-71.5f, 29.5f}};
// The dock's z coordinate on a biome island (home fjord, earth, wind, fire, aether).
constexpr float kIslandDockZ[5] = {-40.5f, 116.0f, 111.0f, 126.0f, 136.0f};

bool within_xz(const Vec3& p, float x, float z, float radius) {
    return (p.x - x) * (p.x - x) + (p.z - z) * (p.z - z) <= radius * radius;
}

// Arenas whose regions keep players' ships.
bool keeps_player_ships(ArenaId arena) {
    const uint8_t a = static_cast<uint8_t>(arena);
    return a == 2 || a == 9 || a == 11 || a == 13 || a == 14;
}

}  // namespace

void RegionManager::remove_player(uint64_t player_id) {
    // Crypt lift: a leaving leader hands the lift to the first remaining rider.
    crypt_lift_riders.erase(player_id);
    ally_calls_.erase(player_id);
    if (crypt_lift_caller == player_id) {
        crypt_lift_caller = crypt_lift_riders.empty() ? 0 : *crypt_lift_riders.begin();
        if (crypt_lift_riders.empty()) crypt_lift_active = false;
    }

    auto it = sessions.find(player_id);
    if (it != sessions.end()) {
        PlayerSession& s = it->second;
        const bool settling = player_has_pending_trade_settle(player_id) || warrior_has_pending_trade_settle(s.warrior_key);
        note_trade_party_offline(player_id);
        cancel_trade_for_player(player_id, "Partner disconnected");

        ArenaSim* region = region_sim(s.region_id);
        if (region != nullptr) {
            // The vault may change unless a settlement is rewriting it.
            if (!region->is_player_in_recent_combat(player_id, kRecentCombatS) && !settling) {
                flush_intake_into_session_vault(player_id, s, *region, false);
            }
            // What cannot lie on the ground (pets) waits in the delivery queue.
            region->drop_player_intake_items(player_id, &s.delivery_queue);
        }

        flush_departing_build_sync(s, settling);

        const bool backed = s.vesk_backed && !s.warrior_key.empty();
        if (backed && !s.delivery_queue.empty()) {
            // Items still waiting for the intake wait for the warrior's next
            // visit, under the same caps as every other offline delivery.
            for (const InventoryItem& item : s.delivery_queue) {
                if (item.category != kItemCategoryEmpty) queue_offline_delivery(s.warrior_key, item);
            }
            s.delivery_queue.clear();
        }
        if (region != nullptr && vesk_sync_enabled && backed && !s.session_key.empty() &&
            !region->export_player_mercenaries(player_id, true).empty()) {
            // Contracts of a warrior that leaves are paid back under this connection.
            merc_lifecycle_requests.push_back(hub::connection_merc_release(s.warrior_key, s.session_key, ""));
        }
        if (region != nullptr) region->remove_player(player_id);

        for (auto& [rid, sim] : regions) {
            if (keeps_player_ships(sim->arena)) sim->remove_player_ship(player_id);
        }
        coastal_swimmer_positions.erase(player_id);

        sink_departing_plunder(s);
        // An extraction still waiting for the backend ends with its player.
        std::erase_if(pending_extractions, [&](const PendingExtraction& p) { return p.player_id == player_id; });
        sessions.erase(it);
    } else {
        // A player whose warrior is on its way to, or lives on, another pod:
        // that pod hears it left.
        uint16_t told = 0;
        for (auto it = staged_transfers.begin(); it != staged_transfers.end(); ++it) {
            StagedOutgoingTransfer& t = it->second;
            if (!t.is_player || t.session.player_id != player_id) continue;
            // The session travels in the record: what it still holds is settled here.
            PlayerSession& staged = t.session;
            flush_departing_build_sync(staged, player_has_pending_trade_settle(player_id) ||
                                                   warrior_has_pending_trade_settle(staged.warrior_key));
            sink_departing_plunder(staged);
            if (mesh_bus != nullptr && t.target_pod != 0 && t.target_pod != mesh_pod_id) {
                ProxiedPlayerDisconnectMsg m;
                m.source_pod = mesh_pod_id;
                m.target_pod = t.target_pod;
                m.player_id = player_id;
                m.authority_epoch = t.transfer.authority_epoch;
                m.transfer_id = t.transfer_id;
                mesh_bus->send_proxied_player_disconnect(m);
                told = t.target_pod;
            }
            if (mesh_bus != nullptr) {
                mesh_bus->cancel_pending_transfer(t.transfer_id);
                mesh_bus->cancel_pending_commit(t.transfer_id);
            }
            staged_transfers.erase(it);
            if (ArenaSim* mesh_region = region_sim(mesh_region_id)) update_reserved_transfer_slots(*mesh_region);
            break;
        }
        auto route = proxied_routes.find(player_id);
        if (route != proxied_routes.end()) {
            const ProxiedPlayerRoute& r = route->second;
            if (mesh_bus != nullptr && r.owner_pod != 0 && r.owner_pod != mesh_pod_id && r.owner_pod != told) {
                ProxiedPlayerDisconnectMsg m;
                m.source_pod = mesh_pod_id;
                m.target_pod = r.owner_pod;
                m.player_id = player_id;
                m.authority_epoch = r.authority_epoch;
                mesh_bus->send_proxied_player_disconnect(m);
            }
            proxied_routes.erase(route);
        }
    }

    leave_crew(player_id);
    crew_join_rates.erase(player_id);
    crew_resolved_codes.erase(player_id);
    crew_lookups_pending.erase(player_id);
    sanctioned_players.erase(player_id);
    voice_check_at_s.erase(player_id);
    voice_check_backoff_s.erase(player_id);
    std::erase_if(voice_mute_initial, [&](const VoiceMuteRefreshRequest& r) { return r.player_id == player_id; });
    whale_maw_returns.erase(player_id);
    whale_maw_ships.erase(player_id);
    chat_rate.erase(player_id);
    voice_rate.erase(player_id);
    last_report_s.erase(player_id);
    std::erase_if(loot_roll_syncs, [&](const PlayerLootRollSync& v) { return v.player_id == player_id; });
    std::erase_if(trade_syncs, [&](const PlayerTradeSync& v) { return v.player_id == player_id; });
    std::erase_if(crypt_fetch_requests, [&](const CryptFetchRequest& r) { return r.player_id == player_id; });
    std::erase_if(quest_syncs, [&](const PlayerQuestSync& q) { return q.player_id == player_id; });
    std::erase_if(chat_relays, [&](const PlayerChatRelay& c) { return c.player_id == player_id; });
    std::erase_if(private_events, [&](const PlayerPrivateEvent& e) { return e.player_id == player_id; });
    crypt_lift_riders.erase(player_id);
    // The region the player left may be empty and unneeded now.
    reclaim_empty_crypts();
}

// A leaving player's held build sync. With a settlement pending the vault part
// is dropped (the settlement carries the vault), and what is left goes out
// only when it carries quest state.
void RegionManager::flush_departing_build_sync(PlayerSession& s, bool settling) {
    if (!settling) {
        flush_session_build_sync(s);
        return;
    }
    s.pending_build_sync.vault_json.clear();
    if (s.build_sync_pending && !s.pending_build_sync.quest_state_json.empty()) {
        flush_session_build_sync(s);
    } else {
        s.pending_build_sync = VeskSyncEvent{};
        s.build_sync_pending = false;
    }
}

// Siege plunder a leaving player still carries is given up; the backend hears
// of it for a backed warrior.
void RegionManager::sink_departing_plunder(PlayerSession& s) {
    if (s.carried_plunder_crates == 0 && s.plunder_load == 0 && !s.stored_ship_flag) return;
    s.carried_plunder_crates = 0;
    s.plunder_load = 0;
    s.stored_ship_flag = false;
    if (s.vesk_backed && !s.warrior_key.empty()) {
        plunder_sink_requests.push_back(PlunderSinkRequest{next_sync_key("plunder-sink", s.warrior_key), s.warrior_key});
    }
}

void RegionManager::apply_player_input(uint64_t player_id, const ClientInputMsg& input) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr) {
        forward_proxied_input(player_id, input);
        return;
    }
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
        if (before >= 2) s->stale_hint = kHintTicksPlayerLeave;
    }
    if (input.interact != 0) s->interact_latch = true;
    region->apply_player_input(player_id, input);
    if (input.cargo_action != 0 && keeps_player_ships(region->arena)) apply_ship_cargo_action(*s, *region, input);
    track_personal_crypt_build(*s, *region);
}

// In the personal crypt a backed warrior changes loadout by what it picks up
// there: once its build differs from what the last sync named, the new
// loadout is synced (merchant test gear is never reported).
void RegionManager::track_personal_crypt_build(PlayerSession& s, const ArenaSim& region) {
    if (!s.vesk_backed || s.warrior_key.empty() || region.arena != ArenaId::PersonalCrypt) return;
    if (region.player_has_merchant_test_gear(s.player_id)) return;
    const CombatantState* state = player_build_state(region, s.player_id);
    if (state == nullptr) return;
    if (!s.build_applied && !region.player_has_modified_build(s.player_id)) return;
    const bool explicit_build = state->custom_class != 0;
    if (state->loadout == s.synced_loadout && explicit_build == s.custom_build) return;
    s.loadout = state->loadout;
    emit_personal_crypt_build_sync(s, state, !explicit_build);
}

// Cash in the ship's cargo at the dock it lies at, or lift a crate out of the
// hold by hand (never the crates the siege plunder weighs in).
void RegionManager::apply_ship_cargo_action(PlayerSession& s, ArenaSim& region, const ClientInputMsg& input) {
    ArenaSim::ShipSlot* ship = region.find_player_ship(s.player_id);
    if (ship == nullptr) return;
    const Vec3 p = ship->net.pos;
    if (input.cargo_action == kShipActionCashIn) {
        int dock = -1;
        if (s.region_id == kOceanRegionId) {
            dock = nearest_ocean_dock(p, kOceanDockRadiusM, 0);
        } else if (s.region_id == kHubRegionId) {
            for (const auto& pier : kHubPiers) {
                if (within_xz(p, pier[0], pier[1], kIslandDockRadiusM)) dock = 0;
            }
        } else if (region.arena == ArenaId::BiomeIsland) {
            const uint8_t biome = static_cast<uint8_t>(region.active_island_biome());
            if (biome < 5 && within_xz(p, 0.0f, kIslandDockZ[biome], kIslandDockRadiusM)) dock = biome;
        }
        if (dock >= 0) cash_in_ship_cargo_at_dock(s.player_id, dock);
    } else if (input.cargo_action == kShipActionLiftCrate) {
        if (ship->net.cargo_crates > s.plunder_load && ship->lifted_crates < kMaxLiftedCrates) {
            --ship->net.cargo_crates;
            ++ship->lifted_crates;
            if (ship->net.cargo_crates == 0) ship->net.flags &= static_cast<uint8_t>(~kShipFlagCargoWarpLock);
        }
    }
}

// An input of a player whose warrior lives on another pod goes to that pod
// when it names the route's warrior and epoch (or any); otherwise it is dropped.
void RegionManager::forward_proxied_input(uint64_t player_id, const ClientInputMsg& input) {
    auto route = proxied_routes.find(player_id);
    if (route == proxied_routes.end() || mesh_bus == nullptr) return;
    const ProxiedPlayerRoute& r = route->second;
    if (r.owner_pod == 0 || r.owner_pod == mesh_pod_id) return;
    if ((input.region_id != 0 && input.region_id != r.region_id) ||
        (input.arrival_count != 0 && input.arrival_count != r.region_generation)) {
        ++stale_inputs;
        return;
    }
    ProxiedClientInputMsg m;
    m.source_pod = mesh_pod_id;
    m.target_pod = r.owner_pod;
    m.player_id = player_id;
    m.authority_epoch = r.authority_epoch;
    m.input = input;
    mesh_bus->send_proxied_client_input(m);
}

void RegionManager::set_player_ping(uint64_t player_id, uint16_t ping_ms) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr) return;
    s->ping_ms = ping_ms;
    if (ArenaSim* region = region_sim(s->region_id)) region->set_player_ping(player_id, ping_ms);
}

}  // namespace tw
