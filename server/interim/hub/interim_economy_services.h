#pragma once
// Hub operations of the economy services (loot rolls, trades, corpse loot,
// ship cargo) that the hub step, moves and leaving call. Interim: each stands
// for the RegionManager member of the same name with the least behaviour the
// hub needs, replaced when those services are built.
#include <cstdint>
#include <vector>

#include "server/hub/region_manager.h"

namespace tw::interim {

void enqueue_loot_roll_sync_for_players(RegionManager& hub, const std::vector<uint64_t>& players);
void resolve_loot_roll(RegionManager& hub, RegionManager::PartyLootRoll& roll);
void step_active_trades(RegionManager& hub);
// Leaves a corpse container for the credited player (no loot slots until corpse loot is built).
void spawn_corpse_loot_container(RegionManager& hub, uint64_t region_id, const Vec3& pos, uint64_t credited);
// Ends the player's open trades; a trade awaiting settlement is left to the settlement.
void cancel_trade_for_player(RegionManager& hub, uint64_t player_id);
// Sells the ship's cargo at the dock: nothing until the cargo trade is built
// (tests watch the calls through the hook).
void cash_in_ship_cargo_at_dock(RegionManager& hub, uint64_t player_id, int dock);
void set_cargo_cash_in_hook_for_test(void (*hook)(uint64_t player_id, int dock));

}  // namespace tw::interim
