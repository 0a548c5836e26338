// Fuzz target: the self-updater's reader of the update manifest and the
// rules applied to what it read (the newer-build rule, the asset URL rule).
// fuzz-links: tw_client_platform
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/platform/update_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const platform::UpdateManifest m = platform::parse_update_manifest(text);
    if (!m.valid) return 0;
    (void)platform::is_remote_update_newer("1.0.0", "0123456789abcdef", m, platform::kUpdatePlatformKey);
    for (const auto& [key, asset] : m.assets) {
        if (!platform::is_safe_relative_or_https_asset_url(asset.url)) continue;
        if (asset.url.size() > platform::kMaxAssetUrlChars) __builtin_trap();
        std::string base, path;
        platform::split_asset_url("https://updates.example", asset.url, base, path);
    }
    return 0;
}
