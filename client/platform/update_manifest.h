// The update manifest the self-updater fetches from the update site, its
// small JSON scanner, the rule that says whether it names a build other than
// the running one, and the rules on asset URLs. All pure: no files, no
// network, no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

// The platform key this build reads from a manifest's "assets".
inline constexpr const char* kUpdatePlatformKey = "linux-x86_64";
// Unknown values are skipped down to this nesting depth.
inline constexpr int kManifestMaxDepth = 16;
inline constexpr size_t kMaxAssetUrlChars = 512;
// A hash is usable for the hash rule at this many hexadecimal digits.
inline constexpr size_t kMinBuildHashChars = 7;
inline constexpr size_t kMaxBuildHashChars = 64;

// One downloadable archive.
struct UpdateAssetDescriptor {
    std::string url;      // site-relative ("/...") or absolute
    std::string sha256;   // hexadecimal digest of the archive; needed for an in-place install
    uint64_t size = 0;    // archive length in bytes; 0 means not given
    std::string version;  // this platform's release version; overrides the manifest's
    std::string sha;      // this platform's commit hash; overrides the manifest's
};

struct UpdateManifest {
    bool valid = false;  // parsed, and names a version or a sha
    std::string version;
    std::string sha;
    std::string published_at;  // kept as text, not interpreted
    std::unordered_map<std::string, UpdateAssetDescriptor> assets;  // by platform key
};

UpdateManifest parse_update_manifest(std::string_view text);
// True when an update is offered: the hash rule, then the version rule.
// Any build other than the running one is offered, an older release too.
bool is_remote_update_newer(std::string_view current_version, std::string_view current_sha,
                            const UpdateManifest& manifest, std::string_view platform_key);
// An asset URL that may be fetched at all: 1 to 512 characters, no "..", no
// space, control byte, quote, semicolon or backtick, and site-relative,
// https, or plain http to the loopback host with an explicit port.
bool is_safe_relative_or_https_asset_url(std::string_view url);
// Splits an asset URL into the base URL and the path the request service takes.
void split_asset_url(std::string_view base_url, std::string_view asset_url, std::string& out_base,
                     std::string& out_path);

namespace detail_json {
// Each takes the whole text and a position it advances past what it read.
bool parse_string(std::string_view text, size_t& pos, std::string& out);
bool parse_asset_object(std::string_view text, size_t& pos, UpdateAssetDescriptor& out);
bool skip_value(std::string_view text, size_t& pos, int depth);
}  // namespace detail_json

}  // namespace platform
