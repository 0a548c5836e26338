#pragma once
// Interim: the hub's player transfer between regions and the travel that
// rides on it (going to sea, the whale belly), in the least form the lift and
// the sea scenes need. A move admits the player into the target region first
// and only then takes it out of the old one, so a refused move (no session, a
// missing or full target) changes nothing at all: no trade cancelled, no sync
// flushed, no region left behind that was made for it. Replaced by the
// RegionManager members of the same names when the hub's travel is built.
#include <cstdint>
#include <string_view>

#include "server/hub/region_manager.h"

namespace tw::interim {

// Where a player stands on a ship's deck when it boards at sea (deck-local).
inline constexpr Vec3 kShipDeckSpawnPos{0.0f, 0.05f, -2.2f};

// Why a move did not happen; Moved when the player now stands in the target.
enum class TransferOutcome : uint8_t { Moved = 0, NoSession, AlreadyThere, NoTarget, TargetFull };
const char* transfer_outcome_text(TransferOutcome o);

// Moves the player's combatant with its build, backpack, intake, ranged
// inventory, class runtime, menagerie and mercenaries from its region to
// `target_region` (made on demand by the hub's region makers), updates the
// session (region, move counter, entity id, input bookkeeping) and queues the
// RegionTransfer from which the program sends the fresh Welcome. With
// `with_ship` an arrival at sea boards the player's ship (a new one, loaded
// with the cargo kept from the last visit, when it has none there).
TransferOutcome transfer_player(RegionManager& hub, uint64_t player_id, uint64_t target_region, ArenaId arena,
                                std::string_view region_key, bool use_spawn, const Vec3& spawn_pos, float spawn_yaw,
                                bool with_ship);

// To the open ocean, aboard the player's ship. True when the player is now at sea.
bool embark_to_ocean(RegionManager& hub, uint64_t player_id);

// Removes a region that was made for a move that then did not happen, when
// nobody stands in it; the hub and the ocean always stay.
void drop_unused_region(RegionManager& hub, uint64_t region_id);

}  // namespace tw::interim
