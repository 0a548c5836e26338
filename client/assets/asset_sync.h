// The world-asset and music-score sync worker: reads the world's asset
// listing from the backend, picks the best approved song (a "world-main" key
// first, then an adaptive score, then any song; the first of equal rank),
// downloads it when it is not the song in force, checks its size and its
// SHA-256 against the listed digest before anything parses it, hands it to
// the sound engine and keeps it in the asset cache. A bad file is refused
// and the client goes on with the song it has.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace tw {

constexpr int kAssetListingTimeout_ms = 2000;
constexpr int kAssetDownloadTimeout_ms = 2500;
constexpr size_t kMaxSongBytes = 65536;
constexpr size_t kMaxAssetListingBytes = 1u << 20;
constexpr size_t kSongDigestChars = 64;
constexpr const char* kSongFileName = "active_score.music.json";
constexpr const char* kSongDigestFileName = "active_score.sha256";

// A world id that may appear in a backend path: 1-64 of [A-Za-z0-9_.-], not
// "." or "..".
bool world_id_is_path_safe(const std::string& id);

// One string field of an asset object (see the listing rules): the first
// quoted name, the first quote after the colon after it, up to the next
// unescaped quote; empty when any of these is missing.
std::string read_asset_field(std::string_view object, std::string_view name);

struct SongChoice {
    int rank = 0;  // 0 none, 1 a song, 2 an adaptive score, 3 the world-main song
    std::string sha256, url;
};
SongChoice choose_world_song(std::string_view listing);

// A song's path on the backend: "/..." of URL-safe characters, no "..",
// no scheme, no host of its own.
bool song_path_is_safe(std::string_view url);
// 1..65536 bytes whose SHA-256 is the 64-character (hex) digest.
bool song_matches_digest(const std::string& body, const std::string& sha256_hex);

// The frame's hand-off members, shared with the worker.
struct AssetSyncShared {
    std::atomic<bool>& busy;
    std::atomic<bool>& stop;
    std::mutex& mutex;
    std::string& active_sha256;  // under mutex
};

// What the worker ends with, for tests and diagnostics.
enum class AssetSyncOutcome : uint8_t {
    ListingFailed,
    NoSong,
    AlreadyInForce,
    DownloadFailed,
    Refused,     // too large, wrong digest, or the sound engine would not take it
    Installed,
    Stopped,
};

using SongInstaller = std::function<bool(const std::string& body, const std::string& sha256_hex)>;

// One run of the worker (on its own thread; see the header comment).
AssetSyncOutcome run_asset_sync(const std::string& base_url, const std::string& world_id,
                                const std::filesystem::path& cache_dir, AssetSyncShared shared,
                                const SongInstaller& install);

}  // namespace tw
