#pragma once
// A player's item stores outside the warrior: the bound ossuary (gear bound
// for good) and the five unbound custody stores. Both programs name them: the
// server keeps them in the player's session, the client lists them.
#include <cstddef>
#include <cstdint>

#include "shared/protocol/records.h"

namespace tw {

// One item bound to its warrior. Only a one-of-one mythic may be cleansed
// back out into the unbound backpack.
struct BoundOssuaryEntry {
    InventoryItem item{};
    uint8_t mythic = 0;       // 1: a one-of-one mythic piece
    uint8_t spare_flag = 0;   // always written 0
    uint64_t aux_value = 0;
    bool operator==(const BoundOssuaryEntry&) const = default;
};

// The most entries a warrior's bound ossuary holds (the tome says it has no
// 256 cap, as the vault has). Its stored form is read back no further, so the
// server binds nothing past it: a piece bound beyond would be gone at the
// warrior's next hydration.
constexpr size_t kBoundOssuaryCap = 1024;

// The unbound custody stores. A kind byte from a client selects the store
// kind modulo kUnboundCustodyStoreCount.
enum class UnboundCustodyKind : uint8_t {
    Backpack = 0,         // "Unbound Backpack"
    ShipCargoHold = 1,    // "Ship Cargo Hold": each item is one cargo crate aboard the warrior's ship
    IslandStorehouse = 2, // "Island Storehouse"
    IslandBank = 3,       // "Island Bank"
    GuildWarehouse = 4,   // "Guild Warehouse"
};
inline constexpr uint8_t kUnboundCustodyStoreCount = 5;
// The most items each store holds, by kind.
inline constexpr size_t kUnboundCustodyItemCaps[kUnboundCustodyStoreCount] = {24, 64, 96, 128, 256};

}  // namespace tw
