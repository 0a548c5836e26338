// Interim asset services (see interim_assets.h).
#include "client/interim/main/interim_assets.h"


#include <cstdio>
#include <cstdlib>

namespace tw {

// An environment variable that is set but empty counts as unset, so the choice falls through from
// the override to the home folder and then the working directory. The error_code overload keeps a
// failed lookup from throwing; the result is then a relative path.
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
    // The loop below accepts dots, so the two special directory names need refusing here; "a.b"
    // passes, "a/b" fails on the slash.
    if (id.empty() || id.size() > 64 || id == "." || id == "..") return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace tw
