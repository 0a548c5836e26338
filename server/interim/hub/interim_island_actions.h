#pragma once
// Interim: the trap operations of a region that the player services call, in
// their least form until the island's trap rules are built (the trap list is
// kept as the region will keep it) and the castaway seeding of a wild
// island. Each stands for the ArenaSim member of the same name.
#include <cstdint>
#include <string>
#include <vector>

#include "server/interim/hub/interim_region_ops.h"
#include "server/sim/core/arena_sim.h"

namespace tw::interim {

// The trap state a trap is placed in; a trap in it cannot be re-armed.
inline constexpr uint8_t kTrapStatePlaced = 0;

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

void seed_wild_castaway_island(RegionExtras& x);

}  // namespace tw::interim
