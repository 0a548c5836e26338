/*
 * Turns a backend answer about a player's island into a live region, at most once per region while
 * its hydrated mark stands. The cheap refusals come first, so a rejected answer creates no region
 * and changes nothing. After that the region is ensured, configured for its owner, given its
 * identity and filled with buildings.
 */
#include "server/interim/hub/interim_island_hydrate.h"

#include "server/interim/hub/interim_region_ops.h"
#include "server/hub/region_manager.h"

namespace tw::interim {

bool rebuild_hydrated_personal_island(RegionManager& hub, uint64_t owner_id, const std::string& owner_key,
                                      const std::string& island_id, const std::string& display_name, bool ok,
                                      bool found, uint32_t vault_gold, uint16_t dock_skull_trophies,
                                      const std::vector<IslandBuildingNet>& buildings) {
    if (!ok || !found || owner_key.empty() || owner_id == 0) return false;
    const uint64_t id = hub.personal_island_region_id(owner_id);
    if (id == 0) return false;
    if (hub.region_sim(id) != nullptr && hub.interim_extras[id].hydrated != 0) return false;
    const std::string name = display_name.empty() ? "Homestead" : display_name;
    ArenaSim* sim = hub.ensure_personal_island_region(owner_id, name);
    if (sim == nullptr) return false;
    RegionExtras& x = hub.interim_extras[id];
    sim->configure_personal_island(owner_id, name, vault_gold, dock_skull_trophies);
    x.island_name = name;
    set_personal_island_identity(x, island_id, owner_key);
    // The island holds at most 48; the rest of a longer list is not placed.
    for (const IslandBuildingNet& b : buildings) (void)sim->add_island_building(b);
    // Set last, after the buildings: a second answer for the same live region then stops at the
    // check above instead of adding them again.
    x.hydrated = 1;
    return true;
}

}  // namespace tw::interim
