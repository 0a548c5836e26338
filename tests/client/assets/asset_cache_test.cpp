/*
 * Pins how override text is split into id and value pairs, and how a digest line is cut down to
 * its first word.
 */
#include "client/assets/asset_cache.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(AssetCache, ManifestOverridesReadPairsSkipHighIndicesAndStopAtABrokenPair) {
    // 60 is above 53, so its pair is dropped, and 7 has no value after it, so reading ends with
    // one pair.
    const auto pairs = parse_manifest_overrides("3 abc\n60 def 7");
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, static_cast<WorldKitId>(3));
    EXPECT_EQ(pairs[0].second, "abc");
    EXPECT_TRUE(parse_manifest_overrides("x abc 4 def").empty());
    // 53 is still kept: 53 and 0 make the two pairs.
    EXPECT_EQ(parse_manifest_overrides("53 a 54 b 0 c").size(), 2u);
    EXPECT_TRUE(parse_manifest_overrides("99999999999 a").empty());
    // An id above 53 that still fits 32 bits is skipped, not the end.
    EXPECT_EQ(parse_manifest_overrides("4294967295 a 5 b").size(), 1u);
    EXPECT_TRUE(parse_manifest_overrides("+5 a").empty());
}

TEST(AssetCache, SongDigestMustBeSixtyFourCharacters) {
    const std::string d64(64, 'a');
    EXPECT_EQ(cached_song_digest("  " + d64 + "  active_score.music.json\n"), d64);
    EXPECT_EQ(cached_song_digest(std::string(63, 'a')), "");
    EXPECT_EQ(cached_song_digest(""), "");
}

}  // namespace
}  // namespace tw
