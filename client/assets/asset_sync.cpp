// The world-asset and music-score sync worker (see asset_sync.h).
#include "client/assets/asset_sync.h"

#include "shared/net/http_request.h"
#include "client/platform/atomic_file.h"
#include "shared/base/sha256.h"

#include <system_error>

namespace tw {

// Takes a world id to an installed song in three steps: fetch the listing, choose one entry by
// scanning its text, then fetch, check and install that entry. run_asset_sync drives the other
// functions, which are text or byte checks without state of their own. What it shares with the
// frame is reached through the references in AssetSyncShared: busy covers just the listing and the
// choice, stop is polled between steps and handed to each request, and active_sha256 is touched
// under the mutex.
bool world_id_is_path_safe(const std::string& id) {
    if (id.empty() || id.size() > 64 || id == "." || id == "..") return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

namespace {

constexpr std::string_view kSongMarker = ".music.json";
constexpr size_t kMaxSongPathBytes = 512;

// The numeric order is the order of preference, since choose_world_song replaces its best entry
// only with one of greater rank.
enum SongRank : int { kNoSong = 0, kAnySong = 1, kAdaptiveScore = 2, kWorldMain = 3 };

bool path_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
           c == '_' || c == '-' || c == '~';
}

bool lower_hex(const std::string& s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

std::string lowercase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string read_asset_field(std::string_view object, std::string_view name) {
    const std::string quoted = "\"" + std::string(name) + "\"";
    const size_t at = object.find(quoted);
    if (at == std::string_view::npos) return {};
    const size_t colon = object.find(':', at + quoted.size());
    if (colon == std::string_view::npos) return {};
    const size_t open = object.find('"', colon + 1);
    if (open == std::string_view::npos) return {};
    std::string v;
    for (size_t i = open + 1; i < object.size(); ++i) {
        const char c = object[i];
        // An escape yields the character after the backslash as it stands: \/ becomes /, and \"
        // adds a quote without ending the value. A backslash as the last character makes the whole
        // field empty.
        if (c == '\\') {
            if (++i >= object.size()) return {};
            v += object[i];
        } else if (c == '"') {
            return v;
        } else {
            v += c;
        }
    }
    return {};
}

SongChoice choose_world_song(std::string_view body) {
    SongChoice best;
    for (size_t at = body.find(kSongMarker); at != std::string_view::npos; at = body.find(kSongMarker, at + 1)) {
        // Widens the marker's position to its entry: back to the nearest opening brace, forward to
        // the next "},", with the brace kept and the comma dropped. The last entry may have no
        // such comma after it, and then the text runs to the end of the listing.
        const size_t open = body.rfind('{', at);
        if (open == std::string_view::npos) continue;
        const size_t close = body.find("},", at);
        const std::string_view obj = body.substr(open, close == std::string_view::npos ? body.size() - open
                                                                                      : close + 1 - open);
        const std::string category = read_asset_field(obj, "category");
        const std::string sha = read_asset_field(obj, "sha256");
        const std::string url = read_asset_field(obj, "url");
        if (read_asset_field(obj, "status") != "approved" || category == "voice_patch" ||
            sha.size() != kSongDigestChars || url.empty())
            continue;
        const int rank = read_asset_field(obj, "assetKey").find("world-main") != std::string::npos ? kWorldMain
                         : category == "adaptive_score"                                           ? kAdaptiveScore
                                                                                                  : kAnySong;
        // Strictly greater, so the earlier of two equal ranks stays: of two adaptive scores the
        // first is kept, and a later world-main entry (3 over 2) still replaces it.
        if (rank > best.rank) best = SongChoice{rank, sha, url};
    }
    return best;
}

bool song_path_is_safe(std::string_view url) {
    // The length test comes first because the two index reads need at least two characters. A
    // second slash is refused since "//name/x" would be read as a host followed by a path.
    if (url.size() < 2 || url.size() > kMaxSongPathBytes || url[0] != '/' || url[1] == '/') return false;
    if (url.find("..") != std::string_view::npos) return false;
    for (char c : url)
        if (!path_char(c)) return false;
    return true;
}

bool song_matches_digest(const std::string& body, const std::string& sha256_hex) {
    if (body.empty() || body.size() > kMaxSongBytes || sha256_hex.size() != kSongDigestChars || !lower_hex(sha256_hex))
        return false;
    return to_hex(sha256(body)) == lowercase(sha256_hex);
}

AssetSyncOutcome run_asset_sync(const std::string& base_url, const std::string& world_id,
                                const std::filesystem::path& cache_dir, AssetSyncShared sh,
                                const SongInstaller& install) {
    const auto stopped = [&] { return sh.stop.load(std::memory_order_acquire); };
    // 1-2. The listing.
    platform::UpdateHttpResponse listing;
    if (world_id_is_path_safe(world_id)) {
        PocketHttpRequest req;
        req.base_url = base_url;
        req.path = "/api/worlds/" + world_id + "/assets";
        req.timeout_ms = kAssetListingTimeout_ms;
        listing = pocket_http_request(req, &sh.stop, kMaxAssetListingBytes);
    }
    // Each way out of the listing step clears busy, here or just after the choice, so the song
    // download runs with busy already false. A stop request is reported as Stopped even when it
    // made the listing fail.
    if (!listing.ok || listing.status != 200 || stopped()) {
        sh.busy.store(false, std::memory_order_release);
        return stopped() ? AssetSyncOutcome::Stopped : AssetSyncOutcome::ListingFailed;
    }
    // 3-5. The choice, unless it is the song in force.
    const SongChoice choice = choose_world_song(listing.body);
    sh.busy.store(false, std::memory_order_release);
    if (stopped()) return AssetSyncOutcome::Stopped;
    if (choice.rank == kNoSong || !song_path_is_safe(choice.url)) return AssetSyncOutcome::NoSong;
    {
        // Held for the comparison alone, so the mutex is free during the download.
        std::lock_guard<std::mutex> lock(sh.mutex);
        if (sh.active_sha256 == choice.sha256) return AssetSyncOutcome::AlreadyInForce;
    }
    // 6. The download, size-limited, checked before anything parses it.
    PocketHttpRequest song_req;
    song_req.base_url = base_url;
    song_req.path = choice.url;
    song_req.timeout_ms = kAssetDownloadTimeout_ms;
    const platform::UpdateHttpResponse song = pocket_http_request(song_req, &sh.stop, kMaxSongBytes);
    if (stopped()) return AssetSyncOutcome::Stopped;
    if (song.error == net::kHttpErrorTooLarge) return AssetSyncOutcome::Refused;
    if (!song.ok || song.status != 200 || song.body.empty()) return AssetSyncOutcome::DownloadFailed;
    // The order matters: install sees the body only once its digest has matched.
    if (!song_matches_digest(song.body, choice.sha256) || !install(song.body, choice.sha256))
        return AssetSyncOutcome::Refused;
    {
        // Recorded only after install accepted the song, so a refused one is not taken for the
        // song in force on the next run.
        std::lock_guard<std::mutex> lock(sh.mutex);
        sh.active_sha256 = choice.sha256;
    }
    // The song is already installed at this point, so a failure to write the cache leaves the
    // outcome at Installed.
    std::error_code ec;
    std::filesystem::create_directories(cache_dir, ec);
    platform_io::write_file_atomic(cache_dir / kSongFileName, song.body.data(), song.body.size(),
                                   platform_io::kPlainFileMode, nullptr);
    const std::string digest_line = choice.sha256 + "\n";
    platform_io::write_file_atomic(cache_dir / kSongDigestFileName, digest_line.data(), digest_line.size(),
                                   platform_io::kPlainFileMode, nullptr);
    return AssetSyncOutcome::Installed;
}

}  // namespace tw
