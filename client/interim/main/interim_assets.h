// Interim: the asset cache folder and the kit library's cache loading, until
// the asset libraries exist.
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

// A world id that may appear in a backend path: 1-64 of [A-Za-z0-9_.-], not
// "." or "..".
bool world_id_is_path_safe(const std::string& id);

}  // namespace tw
