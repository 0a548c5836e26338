// Interim asset services (see interim_assets.h).
#include "client/interim/main/interim_assets.h"

#include "client/main/client_app.h"
#include "client/interim/platform/interim_http.h"

#include <cstdio>
#include <cstdlib>

namespace tw {

std::filesystem::path WorldKitAssetLibrary::default_asset_cache_dir() {
    const char* dir = std::getenv("TARNWICK_ASSET_CACHE_DIR");
    if (dir != nullptr && dir[0] != '\0') return dir;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".cache" / "TarnWick" / "assets";
    std::error_code ec;
    return std::filesystem::current_path(ec) / ".tarnwick-asset-cache";
}

size_t WorldKitAssetLibrary::load_cached_world_assets_from_dir(const std::filesystem::path&,
                                                               const std::vector<std::pair<uint32_t, std::string>>&) {
    return 0;
}

bool world_id_is_path_safe(const std::string& id) {
    if (id.empty() || id.size() > 64 || id == "." || id == "..") return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

void run_asset_sync_worker(std::string base_url, std::string world_id, std::string cache_dir) {
    (void)cache_dir;
    ClientApp& a = g_app;
    if (world_id_is_path_safe(world_id)) {
        const interim_http::Reply r =
            interim_http::get(base_url + "/api/worlds/" + world_id + "/assets", kAssetListingTimeout_ms, &a.asset_sync_stop);
        (void)r;  // the listing is read; choosing and fetching the song comes with the sync worker
    }
    a.asset_sync_busy.store(false, std::memory_order_release);
}

}  // namespace tw
