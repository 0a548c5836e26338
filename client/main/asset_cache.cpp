// The asset cache's index files (see asset_cache.h).
#include "client/main/asset_cache.h"

#include <cctype>
#include <sstream>

namespace tw {

std::vector<std::pair<uint32_t, std::string>> parse_manifest_overrides(const std::string& text) {
    std::vector<std::pair<uint32_t, std::string>> out;
    std::istringstream in(text);
    std::string index_word, digest;
    // Reads whole pairs, so a last index without a digest is ignored.
    while (in >> index_word >> digest) {
        // An unsigned decimal index; anything else ends the reading.
        if (index_word.empty() || index_word.size() > 9 ||
            index_word.find_first_not_of("0123456789") != std::string::npos)
            break;
        // At most nine digits reach this point, so the value is at most 999999999 and fits 32
        // bits.
        const uint32_t index = static_cast<uint32_t>(std::stoul(index_word));
        // An index out of range skips only its own pair. Repeated indices are all kept, in text
        // order.
        if (index > kMaxWorldKitIndex) continue;
        out.emplace_back(index, digest);
    }
    return out;
}

std::string cached_song_digest(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    in >> word;
    // An empty text leaves the word empty and so yields an empty string.
    return word.size() == kSha256HexChars ? word : std::string();
}

}  // namespace tw
