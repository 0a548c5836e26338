// The asset cache's index files (see asset_cache.h).
#include "client/assets/asset_cache.h"

#include "shared/base/sha256.h"

#include <cctype>
#include <charconv>
#include <sstream>

namespace tw {

std::vector<std::pair<WorldKitId, std::string>> parse_manifest_overrides(const std::string& text) {
    std::vector<std::pair<WorldKitId, std::string>> out;
    std::istringstream in(text);
    std::string index_word, digest;
    while (in >> index_word >> digest) {
        // An unsigned decimal id that fits 32 bits; anything else ends the reading.
        uint32_t index = 0;
        const char* end = index_word.data() + index_word.size();
        const auto r = std::from_chars(index_word.data(), end, index);
        if (r.ec != std::errc() || r.ptr != end) break;
        if (index > kMaxWorldKitIndex) continue;
        out.emplace_back(static_cast<WorldKitId>(index), digest);
    }
    return out;
}

std::string cached_song_digest(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    in >> word;
    return word.size() == kSha256HexChars ? word : std::string();
}

}  // namespace tw
