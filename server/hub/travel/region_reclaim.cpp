// Reclaiming empty regions: a region that nobody stands in and nothing still
// needs is destroyed together with the hub's bookkeeping of it, so the next
// visit builds it afresh and made regions do not pile up.
#include <vector>

#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {

template <typename Map>
void erase_by_value(Map& map, uint64_t id) {
    for (auto it = map.begin(); it != map.end();) {
        if (it->second == id) it = map.erase(it);
        else ++it;
    }
}

}  // namespace

void RegionManager::reclaim_empty_crypts() {
    std::vector<uint64_t> gone;
    for (const auto& [id, sim] : regions) {
        if (sim->player_count() > 0) continue;
        if (id == kHubRegionId || id == kOceanRegionId) continue;
        if (sky_beacon.active != 0 && sky_beacon.region_id == id) continue;
        bool needed = false;
        // The region a player comes back to after a run stays while the run lasts.
        for (const auto& [player, s] : sessions) {
            if (s.satchel.active != 0 && s.satchel.return_region == id) needed = true;
        }
        // So does the return region of an extraction still waiting for the backend.
        for (const PendingExtraction& p : pending_extractions) {
            if (!p.moved_out && p.return_region_id == id) needed = true;
        }
        if (!needed) gone.push_back(id);
    }
    for (uint64_t id : gone) {
        coastal_ocean_centers.erase(id);
        personal_crypt_owners.erase(id);
        return_lifts.erase(id);
        island_encounters.erase(id);
        tomb_lookups.erase(id);
        raid_sanctums.erase(id);
        guild_fortresses.erase(id);
        descent_regions.erase(id);
        erase_by_value(descent_regions, id);
        erase_by_value(depth_regions, id);
        for (auto it = island_dungeons.begin(); it != island_dungeons.end();) {
            if (it->second == id || (it->first >> 8) == id) it = island_dungeons.erase(it);
            else ++it;
        }
        // A personal island going away keeps what changed since its last save.
        if (const ArenaSim* island = region_sim(id)) save_personal_island(id, *island, std::string(), 0);
        island_last_saves.erase(id);
        release_place_region_id(id);
        regions.erase(id);
    }
}

}  // namespace tw
