#pragma once
// Hub operations of the player services, the economy and the social services
// that the hub step, joining and leaving call. Interim: each stands for the
// RegionManager member of the same name with the least behaviour the hub
// needs, replaced when those services are built.
#include <array>
#include <cstdint>
#include <vector>

#include "server/hub/region_manager.h"

namespace tw::interim {

// Sends the build sync event held back by the cool-down.
void flush_session_build_sync(RegionManager& hub, RegionManager::PlayerSession& s);
// Queues a build sync for a backed session with a warrior key (held back while the cool-down runs).
void emit_vault_and_armory_sync(RegionManager& hub, RegionManager::PlayerSession& s);
// Moves the session's delivery queue, and the warrior's offline intake, into free intake places.
void deliver_pending_warrior_intake(RegionManager& hub, RegionManager::PlayerSession& s);
// Banks the intake into the vault while the vault holds fewer than 64 items; the rest stays in the intake.
void flush_intake_into_session_vault(RegionManager& hub, RegionManager::PlayerSession& s, ArenaSim& region);
void enqueue_quest_sync_for_player(RegionManager& hub, uint64_t player_id, bool force);
void emit_quest_state_vesk_sync(RegionManager& hub, const RegionManager::PlayerSession& s);
void enqueue_loot_roll_sync_for_players(RegionManager& hub, const std::vector<uint64_t>& players);
void resolve_loot_roll(RegionManager& hub, RegionManager::PartyLootRoll& roll);
void step_active_trades(RegionManager& hub);
// Leaves a corpse container for the credited player (no loot slots until corpse loot is built).
void spawn_corpse_loot_container(RegionManager& hub, uint64_t region_id, const Vec3& pos, uint64_t credited);
// Ends the player's open trades; a trade awaiting settlement is left to the settlement.
void cancel_trade_for_player(RegionManager& hub, uint64_t player_id);
// Takes the player out of its crew; an empty crew is deleted, a leaving leader hands on.
void leave_crew(RegionManager& hub, uint64_t player_id);
// Sells the ship's cargo at the dock: nothing until the cargo trade is built
// (tests watch the calls through the hook).
void cash_in_ship_cargo_at_dock(RegionManager& hub, uint64_t player_id, int dock);
void set_cargo_cash_in_hook_for_test(void (*hook)(uint64_t player_id, int dock));

// Interim forms of the shared loadout rules (armour slots, default actions and classes).
// The armour-slot rule: the kind on every bone; the slot-to-bone table arrives with the rule.
void apply_armor_slots_to_build(SavedBuildConfig& build, uint8_t armour_kind);
// Nine empty action slots until the default action table arrives.
std::array<ActionSlotSpec, kClassActionCount> build_default_actions_for_weapon(WeaponKind main, WeaponKind sidearm);
// Five in-use classes, one per loadout preset's main weapon.
std::vector<CustomClassConfig> make_default_custom_classes();

}  // namespace tw::interim
