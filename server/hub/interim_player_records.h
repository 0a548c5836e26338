#pragma once
// Records of the player services, the backend sync worker and the goal system
// that a player session holds by value. Only the shape the session needs.
#include <cstdint>
#include <string>
#include <vector>

#include "server/sim/interim_islands.h"  // BoundOssuaryEntry

namespace tw {

// Interim: the worn cosmetics, until the loadout services define them.
struct VanityLoadout {
    uint8_t crown_id = 0;
    uint8_t mantle_id = 0;
    uint32_t bling_mask = 0;
    uint8_t hide_helm_when_safe = 0;
};

// Interim: the durable backend sync event, until the sync worker defines it.
struct VeskSyncEvent {
    // A regional relic pickup: the market and when it was last picked up.
    struct RegionalRelicPickup {
        std::string market_id;
        int64_t last_pickup_at = 0;  // unix seconds
    };
    std::string idempotency_key;
    std::vector<RegionalRelicPickup> regional_relic_pickups;
};

namespace goals {

// Interim: the player's goal list and pinned goal ids, until the goal system defines them.
struct GoalTracker {
    std::vector<uint32_t> goal_ids;
    std::vector<uint32_t> pinned_goal_ids;  // at most 5
};

}  // namespace goals
}  // namespace tw
