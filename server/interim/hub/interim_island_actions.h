#pragma once
// Interim: the island, RTS and trap operations of a region that the player
// services call, in their least form until the region's island rules are
// built. The gate and the trap list are kept as the region will keep them;
// every rule that spends island stock or moves workers (buildings, roads,
// orders, training, tech, the war room, the gatehouse, the bell, batches, the
// RTS card and the branded-skull turn-in) refuses with false, as a refused
// region operation does, so no caller ever sees a change that did not happen.
// Each stands for the ArenaSim member of the same name.
#include <cstdint>
#include <string>
#include <vector>

#include "server/interim/hub/interim_region_ops.h"
#include "server/sim/core/arena_sim.h"
#include "shared/protocol/island_command_messages.h"

namespace tw::interim {

// The trap state a trap is placed in; a trap in it cannot be re-armed.
inline constexpr uint8_t kTrapStatePlaced = 0;

// Who may command the island or fortress: the island's owner; a player of the
// region's guild with the steward right; with `guild_members_allowed` any
// player of the region's guild. Player 0 and every other region refuse. A
// `guild_id` of 0 takes the guild of the player's own combatant.
bool can_issue_overhead_rts_command(const ArenaSim& sim, uint64_t player_id, uint32_t guild_id, bool steward,
                                    bool guild_members_allowed);

// Appends a trap with the next slot id (largest + 1); false for a kind past the
// trap kinds, a non-finite position or yaw, or a region that is neither an
// island nor a fortress. `reason` (may be null) gets a refusal text.
bool place_trap(ArenaSim& sim, uint8_t kind, const Vec3& pos, float yaw, std::string* reason, uint64_t owner_id,
                uint8_t state, const std::string& backend_id);
// Puts a fired or disarmed trap back into the placed state; false for an
// unknown slot or a trap already in it.
bool rearm_trap(ArenaSim& sim, uint16_t slot_id);
// The backend's id of the trap in the slot; empty when unknown.
std::string trap_vesk_id(const ArenaSim& sim, uint16_t slot_id);
// The trap record of the slot, or null.
const TrapSlotRecord* find_trap(const ArenaSim& sim, uint16_t slot_id);

void seal_underground_bunker(ArenaSim& sim);
// Appends a worker record of the role (ids 1, 2, ...); false past 32 workers or for a role past 5.
bool hire_island_worker(ArenaSim& sim, uint8_t role, const std::string& name);
void set_player_guild_rank(RegionExtras& x, uint64_t player_id, uint8_t rank);
void seed_wild_castaway_island(RegionExtras& x);

// The island rules not built yet: each refuses (false) and changes nothing.
// `value` is the action's 16-bit argument (building, gate or worker id, or the wanted tech stage).
bool apply_island_rule_not_built(ArenaSim& sim, uint64_t player_id, PersonalIslandAction action, uint16_t value);
bool handle_island_rts_command(ArenaSim& sim, uint64_t player_id, const IslandRtsCommandMsg& msg, std::string* reason,
                               uint32_t* wallet);

}  // namespace tw::interim
