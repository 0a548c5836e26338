// The stamped version text follows the commit it was built from: the
// commit's first seven digits, after a release number and a dash when a
// release is tagged; "dev" with no commit at all.
#include "shared/base/build_stamp.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace tw {
namespace {

TEST(BuildStamp, TheVersionTextNamesTheCommit) {
    const std::string version = build_version_text(), sha = build_commit_sha();
    if (sha.empty()) {
        EXPECT_EQ(version, "dev");
        return;
    }
    EXPECT_TRUE(std::regex_match(sha, std::regex("[0-9a-f]{40}"))) << sha;
    const std::string short_sha = sha.substr(0, 7);
    EXPECT_TRUE(version == short_sha || std::regex_match(version, std::regex("[0-9]+(\\.[0-9]+)+-" + short_sha)))
        << version;
}

}  // namespace
}  // namespace tw
