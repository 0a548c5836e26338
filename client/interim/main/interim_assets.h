// Interim: the asset cache folder and the world-asset sync worker's body,
// until the asset libraries and the sync worker exist. The worker reads the
// world's asset listing from the backend within its time-out and applies
// nothing yet; it ends early when asked to stop.
#pragma once

#include <filesystem>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tw {

struct WorldKitAssetLibrary {
    // TARNWICK_ASSET_CACHE_DIR when set and not empty; else
    // $HOME/.cache/TarnWick/assets; else ".tarnwick-asset-cache" in the
    // working folder.
    static std::filesystem::path default_asset_cache_dir();
    // Interim: no kit library yet, so nothing is replaced (returns 0).
    static size_t load_cached_world_assets_from_dir(const std::filesystem::path& folder,
                                                    const std::vector<std::pair<uint32_t, std::string>>& pairs);
};

constexpr int kAssetListingTimeout_ms = 2000;

// The sync thread's body: takes copies of its three texts, reads the
// listing, clears the busy flag of g_app when the listing phase ends.
void run_asset_sync_worker(std::string base_url, std::string world_id, std::string cache_dir);

// A world id that may appear in a backend path: 1-64 of [A-Za-z0-9_.-], not
// "." or "..".
bool world_id_is_path_safe(const std::string& id);

}  // namespace tw
