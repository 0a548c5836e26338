// Loading and unloading a ship's crates, and the heavy-load rule that locks
// the wind warp while the hold is laden.
#include <algorithm>

#include "server/sim/core/arena_sim.h"

namespace tw {

namespace {

constexpr uint8_t kShipFlagHeavyLoad = 0x02;
constexpr uint8_t kShipFlagCarriedCargo = 0x20;
constexpr uint16_t kMaxSpecialCrates = 2;
constexpr uint8_t kFireLockLevel = 25;
constexpr uint8_t kSailWindWarp = 4;
constexpr uint8_t kSailFull = 3;
constexpr uint8_t kSailLevelFull = 2;

// Sets the heavy-load bit and takes the ship out of wind warp if it is in it: sail state 4 becomes
// 3 with sail level 2. Any other sail state is left alone, so repeated calls change nothing more.
void lock_warp(ArenaSim::ShipSlot& ship) {
    ship.net.flags = static_cast<uint8_t>(ship.net.flags | kShipFlagHeavyLoad);
    if (ship.net.sail_state == kSailWindWarp) {
        ship.net.sail_state = kSailFull;
        shipf::sail_level(ship.net) = kSailLevelFull;
    }
}

bool locked_without_crates(const ArenaSim::ShipSlot& ship) {
    return shipf::outlaw_crew(ship.net) != 0 || shipf::fire_level(ship.net) >= kFireLockLevel;
}

}  // namespace

// The carried-cargo bit is itself a reason to lock, so while it is set the lock holds even with
// zero crates. unload_cargo_crates drops that bit when the last crate leaves.
void ArenaSim::sync_ship_cargo_warp_lock(ShipSlot& ship) {
    if (ship.net.cargo_crates > 0 || (ship.net.flags & kShipFlagCarriedCargo) != 0 || locked_without_crates(ship)) {
        lock_warp(ship);
    } else {
        ship.net.flags = static_cast<uint8_t>(ship.net.flags & ~(kShipFlagHeavyLoad | kShipFlagCarriedCargo));
    }
}

bool ArenaSim::load_cargo_crates(uint64_t ship_id, uint16_t crates, uint16_t special) {
    ShipSlot* ship = find_ship(ship_id);
    if (ship == nullptr) return false;
    // The sum is taken in 32 bits so that it saturates: 65530 crates plus 10 gives 65535, where 16
    // bits would wrap to 4.
    ship->net.cargo_crates = static_cast<uint16_t>(std::min<uint32_t>(ship->net.cargo_crates + uint32_t{crates}, 0xFFFF));
    ship->net.aux_count =
        static_cast<uint16_t>(std::min<uint32_t>(ship->net.aux_count + uint32_t{special}, kMaxSpecialCrates));
    sync_ship_cargo_warp_lock(*ship);
    update_ship_mass(*ship);
    return true;
}

bool ArenaSim::unload_cargo_crates(uint64_t ship_id, uint16_t crates) {
    ShipSlot* ship = find_ship(ship_id);
    if (ship == nullptr) return false;
    // Taking off more than is aboard empties the hold instead of wrapping: 4 crates less 10 leaves
    // 0.
    ship->net.cargo_crates = static_cast<uint16_t>(ship->net.cargo_crates - std::min(ship->net.cargo_crates, crates));
    if (ship->net.cargo_crates > 0) {
        lock_warp(*ship);
    } else {
        // The hold is empty, so cargo no longer counts; an outlaw crew or a fire level of 25 or
        // more still keeps the lock. Lifting it clears the bit only, and the sail stays as
        // lock_warp left it.
        ship->net.flags = static_cast<uint8_t>(ship->net.flags & ~kShipFlagCarriedCargo);
        if (locked_without_crates(*ship)) lock_warp(*ship);
        else ship->net.flags = static_cast<uint8_t>(ship->net.flags & ~kShipFlagHeavyLoad);
    }
    update_ship_mass(*ship);
    return true;
}

}  // namespace tw
