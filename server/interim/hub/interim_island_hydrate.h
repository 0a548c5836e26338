#pragma once
// Interim form of the hub's answer to a backend island hydrate (replaced when
// the hub's island visits, waiting lists and hydration marks are built): only
// the rebuild of the owner's island region from the backend's record.
#include <cstdint>
#include <string>
#include <vector>

#include "shared/protocol/snapshot_island.h"

namespace tw {
class RegionManager;
}

namespace tw::interim {

// When the answer is ok and found for an owner with a warrior key, and that
// owner's island region is not hydrated yet: ensures the region, gives it to
// the owner (name, vault, trophies), sets its identity and adds every
// building. True when the island was rebuilt; an already hydrated island is
// left as it is.
bool rebuild_hydrated_personal_island(RegionManager& hub, uint64_t owner_id, const std::string& owner_key,
                                      const std::string& island_id, const std::string& display_name, bool ok,
                                      bool found, uint32_t vault_gold, uint16_t dock_skull_trophies,
                                      const std::vector<IslandBuildingNet>& buildings);

}  // namespace tw::interim
