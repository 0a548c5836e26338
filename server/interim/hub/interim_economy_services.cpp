// Interim forms of hub operations of the economy services (see the header).
#include "server/interim/hub/interim_economy_services.h"

#include <algorithm>

namespace tw::interim {

namespace {
constexpr float kRollLingerS = 3.0f;
void (*g_cash_in_hook)(uint64_t, int) = nullptr;
}  // namespace

void enqueue_loot_roll_sync_for_players(RegionManager&, const std::vector<uint64_t>&) {
    // Loot roll views arrive with the loot services.
}

void resolve_loot_roll(RegionManager&, RegionManager::PartyLootRoll& roll) {
    roll.resolved |= 1;
    roll.linger_s = kRollLingerS;
}

void step_active_trades(RegionManager&) {
    // Trade range and combat checks arrive with the trade services.
}

void spawn_corpse_loot_container(RegionManager& hub, uint64_t region_id, const Vec3& pos, uint64_t credited) {
    RegionManager::CorpseLootContainer c{};
    c.id = hub.next_loot_container_id++;
    c.region_id = region_id;
    c.position = pos;
    c.viewers.push_back(credited);
    hub.loot_containers.push_back(std::move(c));
}

void cancel_trade_for_player(RegionManager& hub, uint64_t player_id) {
    std::erase_if(hub.trade_sessions, [&](const RegionManager::TradeSession& t) {
        return t.settlement_pending == 0 && (t.player_a == player_id || t.player_b == player_id);
    });
    if (RegionManager::PlayerSession* s = hub.find_session(player_id)) {
        s->trade_id = 0;
        s->trade_invite_id = 0;
    }
}

void cash_in_ship_cargo_at_dock(RegionManager&, uint64_t player_id, int dock) {
    if (g_cash_in_hook != nullptr) g_cash_in_hook(player_id, dock);
}

void set_cargo_cash_in_hook_for_test(void (*hook)(uint64_t, int)) { g_cash_in_hook = hook; }

}  // namespace tw::interim
