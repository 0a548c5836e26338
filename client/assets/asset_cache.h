// What start-up reads from the world-asset cache folder: the verified kit
// overrides ("manifest_overrides.txt") and the cached song's digest
// ("active_score.sha256").
#pragma once

#include "shared/world/island_props.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tw {

constexpr uint32_t kMaxWorldKitIndex = 53;
constexpr size_t kMaxCacheIndexBytes = 64 * 1024;

// Whitespace-separated pairs of an unsigned decimal kit id and its expected
// digest text. Reading stops at the first pair that cannot be read (an id
// past 32 bits among them); pairs whose id is above 53 are skipped.
std::vector<std::pair<WorldKitId, std::string>> parse_manifest_overrides(const std::string& text);

// The first whitespace-delimited word of the digest file, when it is exactly
// 64 characters; empty otherwise.
std::string cached_song_digest(const std::string& text);

}  // namespace tw
