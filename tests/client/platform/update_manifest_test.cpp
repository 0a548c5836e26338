/*
 * Checks the three steps from a downloaded manifest to a download address: parsing the text,
 * deciding whether it describes another build than the running one, and vetting and splitting the
 * asset's url. Most tests are tables whose first column names the failing case. The comparison
 * tests build their manifests through a helper instead of the parser, so a parser failure does not
 * disturb them. A refused document must also hand back no version, hash or assets.
 */
#include "client/platform/update_manifest.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>

namespace platform {
namespace {

// Builds arrays inside each other with an empty one in the middle: nested(2) gives "[[]]".
std::string nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

TEST(UpdateManifest, ParsesTheDocument) {
    // Blanks before the object and text after its closing brace are accepted, and the unknown
    // members "extra" and "more" are skipped together with their nested values.
    const UpdateManifest m = parse_update_manifest(
        " {\"version\":\"1.4.0\",\"sha\":\"abc1234\",\"publishedAt\":\"2026-01-01\",\"extra\":{\"a\":[1,2,{}]},"
        "\"assets\":{\"linux-x86_64\":{\"url\":\"/d/tw.tar.gz\",\"sha256\":\"ff\",\"size\":18446744073709551615,"
        "\"version\":\"1.4.1\",\"sha\":\"def5678\",\"more\":[true,null]},\"empty-url\":{\"url\":\"\"},"
        "\"\":{\"url\":\"/x\"},\"dup\":{\"url\":\"/first\"},\"dup\":{\"url\":\"/second\"}}} trailing text");
    ASSERT_TRUE(m.valid);
    EXPECT_EQ(m.version, "1.4.0");
    EXPECT_EQ(m.sha, "abc1234");
    EXPECT_EQ(m.published_at, "2026-01-01");
    // Five entries are written. The one with an empty url and the one with an empty key go, and
    // the two called dup merge, which leaves 2.
    ASSERT_EQ(m.assets.size(), 2u) << "an entry without a url or a key is dropped";
    const UpdateAssetDescriptor& a = m.assets.at("linux-x86_64");
    EXPECT_EQ(a.url, "/d/tw.tar.gz");
    EXPECT_EQ(a.size, UINT64_MAX) << "2^64 - 1 is the largest size";
    EXPECT_EQ(a.version, "1.4.1");
    EXPECT_EQ(a.sha, "def5678");
    EXPECT_EQ(m.assets.at("dup").url, "/second") << "a key that appears twice keeps the later";
}

TEST(UpdateManifest, ValidityAndRefusals) {
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    };
    // The depth limit of 16 counts from the members of the document. At the top, 16 brackets pass
    // and 17 do not; inside an asset one level is already used, so 15 pass and 16 do not.
    for (const Case& c : std::initializer_list<Case>{
             {"version alone", R"({"version":"1"})", true},
             {"sha alone", R"({"sha":"abc"})", true},
             {"publishedAt alone", R"({"publishedAt":"t"})", false},
             {"empty object", "{}", false},
             {"not an object", R"(["version"])", false},
             {"number for version", R"({"version":1})", false},
             {"number for sha", R"({"version":"1","sha":7})", false},
             {"number for publishedAt", R"({"version":"1","publishedAt":7})", false},
             {"trailing comma", R"({"version":"1",})", false},
             {"ends inside a string", R"({"version":"1)", false},
             {"no closing brace", R"({"version":"1")", false},
             {"size as a string", R"({"version":"1","assets":{"k":{"url":"/a","size":"5"}}})", false},
             {"size bare", R"({"version":"1","assets":{"k":{"url":"/a","size":5}}})", true},
             {"size past 2^64-1", R"({"version":"1","assets":{"k":{"url":"/a","size":18446744073709551616}}})", false},
             {"negative size", R"({"version":"1","assets":{"k":{"url":"/a","size":-1}}})", false},
             {"fractional size", R"({"version":"1","assets":{"k":{"url":"/a","size":1.5}}})", false},
             {"bad escape", R"({"version":"1\q"})", false},
             {"short unicode escape", "{\"version\":\"\\u12", false},
             {"depth 16 at the top", "{\"version\":\"1\",\"x\":" + nested(16) + "}", true},
             {"depth 17 at the top", "{\"version\":\"1\",\"x\":" + nested(17) + "}", false},
             {"depth 16 in an asset", "{\"version\":\"1\",\"assets\":{\"k\":{\"url\":\"/a\",\"x\":" + nested(15) + "}}}", true},
             {"depth 17 in an asset", "{\"version\":\"1\",\"assets\":{\"k\":{\"url\":\"/a\",\"x\":" + nested(16) + "}}}", false},
             {"empty assets", R"({"version":"1","assets":{}})", true},
         }) {
        const UpdateManifest m = parse_update_manifest(c.text);
        EXPECT_EQ(m.valid, c.valid) << c.what;
        if (!c.valid) {
            // In the case "number for sha" the version was read correctly before the bad member,
            // so a refusal has to clear what was already stored.
            EXPECT_TRUE(m.version.empty() && m.sha.empty() && m.assets.empty()) << c.what << ": nothing kept";
        }
    }
}

TEST(UpdateManifest, StringEscapes) {
    size_t pos = 0;
    std::string out;
    // The leading blank is part of the case: parse_string skips it, and on success leaves pos just
    // behind the closing quote, here the end of the text.
    const std::string text = R"( "a\"b\\c\/d\b\f\n\r\t\u00e9z")";
    ASSERT_TRUE(detail_json::parse_string(text, pos, out));
    EXPECT_EQ(out, "a\"b\\c/d\b\f\n\r\t?z");
    EXPECT_EQ(pos, text.size());
}

TEST(UpdateManifest, RandomAndTruncatedInputNeverReadsOutOfBounds) {
    const std::string good = R"({"version":"1.4.0","assets":{"k":{"url":"/a","size":12,"x":[1,{"y":"\u0041"}]}}})";
    // The closing brace is the last character, so each shorter prefix, the empty one included, is
    // an incomplete document.
    for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(parse_update_manifest(good.substr(0, n)).valid) << n;
    // A constant seed makes the 20000 strings the same in each run, so a failure can be repeated.
    std::mt19937 rng(11);
    // Mostly JSON punctuation, so that random strings get further into the parser than plain
    // letters would. The index below uses sizeof minus 1 to leave out the terminating zero.
    const char alphabet[] = "{}[]\":,\\u0123 abc";
    for (int i = 0; i < 20000; ++i) {
        std::string s(rng() % 48, ' ');
        for (char& ch : s) ch = alphabet[rng() % (sizeof alphabet - 1)];
        (void)parse_update_manifest(s);
    }
}

// Assets stay empty, so the comparison works on the manifest's own version and hash.
UpdateManifest manifest(const std::string& version, const std::string& sha) {
    UpdateManifest m;
    m.valid = true;
    m.version = version;
    m.sha = sha;
    return m;
}

TEST(UpdateNewer, HashRuleThenVersionRule) {
    const std::string full = "356ccda0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6";
    struct Case {
        const char* what;
        std::string cur_version, cur_sha;
        UpdateManifest m;
        bool newer;
    };
    // Where both hashes are usable they decide alone: "356CCDA" begins the full hash in either
    // case of letters, so even version 9.9.9 is not newer. A hash of 6 digits or with a letter
    // past f falls back to versions. There any different release counts as newer, older ones too,
    // and a running "dev" or empty version never does.
    for (const Case& c : std::initializer_list<Case>{
             {"short hash prefixes the full one", "0.2.0", full, manifest("9.9.9", "356CCDA"), false},
             {"hashes differ", "0.2.0", full, manifest("0.2.0", "356ccdb"), true},
             {"dev still sees the hash rule", "dev", full, manifest("", "1111111"), true},
             {"hash too short: version rule", "1.4.0", "356ccd", manifest("1.4.0", "356ccd"), false},
             {"non-hex hash: version rule", "1.4.0", "356ccdz", manifest("1.4.1", "356ccdz"), true},
             {"hotfix suffix of the same release", "1.4.0", "", manifest("1.4.0-hotfix2", ""), false},
             // No ordering of versions: publishing the older release rolls a bad one back.
             {"older release", "1.4.0", "", manifest("1.3.9", ""), true},
             {"older release under another hash", "1.4.0", full, manifest("1.3.9", "1111111"), true},
             {"stamped build against an older release", "0.2.0-356ccda", full, manifest("0.1.9", ""), true},
             {"older release under the same hash", "1.4.0", full, manifest("1.3.9", "356ccda"), false},
             {"newer release", "1.4.0", "", manifest("1.4.1", ""), true},
             {"release parts are numbers, not text", "1.9.0", "", manifest("1.10.0", ""), true},
             {"a bare commit has no release order", "356ccda", full, manifest("0.1.0", "1111111"), true},
             {"same version", "1.4.0", "", manifest("1.4.0", ""), false},
             {"running version with a dash", "1.4.0-abc", "", manifest("1.4.0", ""), true},
             {"dev never by version", "dev", "", manifest("2.0.0", ""), false},
             {"no running version", "", "", manifest("2.0.0", ""), false},
             {"no remote version", "1.0.0", "", manifest("", "zz"), false},
             {"invalid manifest", "1.0.0", "", UpdateManifest{}, false},
         }) {
        EXPECT_EQ(is_remote_update_newer(c.cur_version, c.cur_sha, c.m, kUpdatePlatformKey), c.newer) << c.what;
    }
    // The platform's asset overrides the manifest's hash and version.
    UpdateManifest m = manifest("1.0.0", "aaaaaaa");
    // The fields are url, digest, size, version and hash in that order. The manifest's own hash
    // equals the running one, so only the asset's values can make this an update.
    m.assets[kUpdatePlatformKey] = UpdateAssetDescriptor{"/a", "", 0, "1.0.1", "bbbbbbb"};
    EXPECT_TRUE(is_remote_update_newer("1.0.0", "aaaaaaa", m, kUpdatePlatformKey));
    EXPECT_FALSE(is_remote_update_newer("1.0.0", "aaaaaaa", m, "macos-arm64")) << "another platform's asset is not read";
    // With an empty key no asset is chosen and the manifest's own matching hash applies again.
    EXPECT_FALSE(is_remote_update_newer("1.0.0", "aaaaaaa", m, ""));
}

TEST(AssetUrl, SafetyRule) {
    // Plain http passes only for the local machine and with a port. Blanks, tabs, quotes,
    // semicolons and backticks are refused, while bytes above 127 pass. The longest accepted url
    // has 512 characters: a slash and 511 letters pass, one letter more does not.
    for (const auto& [url, safe] : std::initializer_list<std::pair<std::string, bool>>{
             {"/downloads/tw.tar.gz", true},
             {"//cdn.example/tw.tar.gz", true},
             {"https://cdn.example/tw.tar.gz", true},
             {"http://127.0.0.1:8080/a", true},
             {"http://localhost:8080/a", true},
             {"http://127.0.0.1/a", false},
             {"http://cdn.example/a", false},
             {"/a/../b", false},
             {"/a b", false},
             {"/a\"b", false},
             {"/a'b", false},
             {"/a;b", false},
             {"/a`b", false},
             {"/a\tb", false},
             {"/caf\xc3\xa9", true},
             {"", false},
             {"downloads/x", false},
             {"/" + std::string(511, 'a'), true},
             {"/" + std::string(512, 'a'), false},
         }) {
        EXPECT_EQ(is_safe_relative_or_https_asset_url(url), safe) << url;
    }
}

TEST(AssetUrl, Split) {
    struct Case {
        const char* base;
        const char* asset;
        const char* want_base;
        const char* want_path;
    };
    // An asset with a scheme brings its own base and the given one is dropped. Otherwise the base
    // loses its trailing slashes, the path gains a leading one if it has none, and an empty asset
    // becomes "/".
    for (const Case& c : std::initializer_list<Case>{
             {"https://site", "https://cdn.example:8443/d/tw.tar.gz", "https://cdn.example:8443", "/d/tw.tar.gz"},
             {"https://site", "https://cdn.example", "https://cdn.example", "/"},
             {"http://127.0.0.1:9/", "http://127.0.0.1:9/x?y", "http://127.0.0.1:9", "/x?y"},
             {"https://site/", "d/tw.tar.gz", "https://site", "/d/tw.tar.gz"},
             {"https://site//", "/d", "https://site", "/d"},
             {"https://site", "", "https://site", "/"},
         }) {
        // Both outputs start with a value that no case expects, so a split that leaves one of them
        // unset is noticed.
        std::string base = "old", path = "old";
        split_asset_url(c.base, c.asset, base, path);
        EXPECT_EQ(base, c.want_base) << c.asset;
        EXPECT_EQ(path, c.want_path) << c.asset;
    }
}

}  // namespace
}  // namespace platform
