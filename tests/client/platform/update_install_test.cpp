/*
 * Installs archives over real files and reads the disk back to see what happened. Each fixture
 * test gets its own temporary directory with an old client and an old server, builds a tar or zip
 * in memory and describes it by digest and length before handing both to the installer. An
 * accepted archive must replace the programs and leave no stage or backup behind, and a refused
 * one must leave the old programs and nothing else. The digest, member name and path helpers are
 * checked without the fixture. The gzip helper runs the system's gzip command, so the tests need
 * one on the path.
 */
#include "client/platform/update_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "shared/base/sha256.h"
#include "support/ustar_archive.h"
#include "support/zip_archive.h"

namespace platform {
namespace {

std::string ustar(const std::vector<tw::test::UstarMember>& members) { return tw::test::ustar_archive(members); }

// A file that cannot be opened gives an empty string, not an error, so a lost program shows up as
// a content mismatch in the caller's comparison.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_all(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
}

struct InstallFixture : ::testing::Test {
    fs::path root, exe, server;
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/tw_update_test_XXXXXX";
        root = ::mkdtemp(tmpl);
        exe = root / "bin" / "tarnwick_client";
        server = root / "bin" / "tarnwick_server";
        write_all(exe, "old client");
        write_all(server, "old server");
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed removal cannot end the test
        // run from the teardown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Passes the bytes through files under root and deletes both afterwards, because the tests
    // take anything in root other than bin for an installer's leftover.
    std::string gzip(const std::string& bytes) {
        const fs::path raw = root / "gz_input";
        write_all(raw, bytes);
        // With -n the output carries no file name or time, so equal input gives equal bytes.
        // RefusalsKeepTheOldVersion relies on that when it compresses the same tar once for the
        // archive and once more for its digest.
        const std::string cmd = "gzip -nc " + raw.string() + " > " + raw.string() + ".gz";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        const std::string out = read_all(raw.string() + ".gz");
        fs::remove(raw);
        fs::remove(raw.string() + ".gz");
        return out;
    }
    // The descriptor matches the archive exactly; a refusal test then spoils a single field so
    // that only one check can object. Zip cases pass their own url.
    static UpdateAssetDescriptor asset_for(const std::string& archive, const char* url = "/d/tw.tar.gz") {
        UpdateAssetDescriptor a;
        a.url = url;
        a.sha256 = tw::to_hex(tw::sha256(archive));
        a.size = archive.size();
        return a;
    }
    bool install(const std::string& archive, const UpdateAssetDescriptor& a, std::string& error) {
        return stage_and_apply_archive_update(archive, a, exe, {"tarnwick_server"}, error);
    }
    // Nothing of a refused install is left: the old programs, no stage, no backup.
    void expect_untouched(const std::string& what) {
        EXPECT_EQ(read_all(exe), "old client") << what;
        EXPECT_EQ(read_all(server), "old server") << what;
        std::vector<std::string> extra;
        // The walk is recursive, so it finds a stage next to bin as well as a backup inside it.
        // Only names are compared, not places.
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const std::string n = e.path().filename().string();
            if (n != "bin" && n != "tarnwick_client" && n != "tarnwick_server") extra.push_back(n);
        }
        // front() is undefined on an empty vector, and the message is built from it only when
        // something was left.
        EXPECT_TRUE(extra.empty()) << what << ": left " << (extra.empty() ? "" : extra.front());
    }
};

TEST(UpdateDigest, SixtyFourHexDigitsEitherCase) {
    const std::string data = "archive bytes";
    const std::string hex = tw::to_hex(tw::sha256(data));
    std::string upper = hex;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(verify_sha256_hex(data, hex));
    EXPECT_TRUE(verify_sha256_hex(data, upper));
    EXPECT_FALSE(verify_sha256_hex(data, hex.substr(0, 63)));
    EXPECT_FALSE(verify_sha256_hex(data, hex + "0"));
    // This has the full 64 characters, so it is the letter g and not the length that must be
    // refused.
    EXPECT_FALSE(verify_sha256_hex(data, hex.substr(0, 63) + "g"));
    EXPECT_FALSE(verify_sha256_hex("other bytes", hex));
}

TEST(UpdateArchive, UnsafeMemberNames) {
    // Two dots count only as a whole path component, so "a..b/c" passes while "a/.." does not. A
    // backslash separates components just as a slash does, and a leading separator or a drive
    // letter is refused.
    for (const auto& [name, unsafe] : std::initializer_list<std::pair<const char*, bool>>{
             {"tw/tarnwick_client", false}, {"a..b/c", false}, {"./x", false},
             {"", true}, {"/etc/passwd", true}, {"\\x", true}, {"c:x", true}, {"..", true},
             {"../x", true}, {"a/../../x", true}, {"a\\..\\x", true}, {"a/..", true}}) {
        EXPECT_EQ(is_unsafe_member_name(name), unsafe) << name;
    }
}

TEST_F(InstallFixture, InstallsTheClientAndItsCompanionBySwap) {
    // The second round hands over an uncompressed tar under a url ending in .tar.gz, so the name
    // alone cannot decide how the archive is unpacked.
    for (const bool compressed : {true, false}) {
        SCOPED_TRACE(compressed ? "tar.gz" : "plain ustar named .tar.gz");
        // The round before has already put the new programs in place; without this reset the
        // second round could pass without installing anything.
        write_all(exe, "old client");
        write_all(server, "old server");
        const std::string tar = ustar({{"tw", '5', ""}, {"tw/README", '0', "hi"},
                                       {"tw/tarnwick_client", '0', "new client"},
                                       {"tw/tarnwick_server", '0', "new server"}});
        const std::string archive = compressed ? gzip(tar) : tar;
        std::string error;
        UpdateAssetDescriptor a = asset_for(archive);
        a.size = compressed ? 0 : a.size;  // a size of 0 skips the length check only
        ASSERT_TRUE(install(archive, a, error)) << error;
        EXPECT_EQ(read_all(exe), "new client");
        EXPECT_EQ(read_all(server), "new server");
        // The mask keeps the nine read, write and execute bits, and the installed client must be
        // executable for everyone.
        EXPECT_EQ(fs::status(exe).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
        EXPECT_FALSE(fs::exists(exe.string() + ".old"));
        // Only bin may remain directly under root, which makes the count 1; a stage directory left
        // behind would make it 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1) << "the stage is gone";
    }
}

TEST_F(InstallFixture, RefusalsKeepTheOldVersion) {
    const std::string good = ustar({{"tw/tarnwick_client", '0', "new client"}});
    const std::string good_gz = gzip(good);
    struct Case {
        const char* what;
        std::string archive;
        UpdateAssetDescriptor asset;
        const char* error;
    };
    UpdateAssetDescriptor wrong_digest = asset_for(good_gz);
    wrong_digest.sha256 = tw::to_hex(tw::sha256(std::string("something else")));
    UpdateAssetDescriptor wrong_size = asset_for(good_gz);
    // The digest still matches here, so the refusal has to come from the length check.
    wrong_size.size += 1;
    UpdateAssetDescriptor short_digest = asset_for(good_gz);
    short_digest.sha256.pop_back();
    // The client member is in order; one escaping name must be enough to refuse the whole archive
    // rather than be skipped.
    const std::string escape = ustar({{"../../escaped", '0', "evil"}, {"tw/tarnwick_client", '0', "new"}});
    const std::string absolute = ustar({{"/tmp/tw_update_absolute", '0', "evil"}});
    // Type '2' is a symbolic link in ustar, and the third field is then its target instead of file
    // contents.
    const std::string link = ustar({{"tw/tarnwick_client", '2', "/etc/passwd"}});
    const std::string zip_escape = tw::test::zip_archive({{"../escaped", "evil"}, {"tw/tarnwick_client", "new"}});
    // The client is again a link, but here an ordinary member is unpacked beside it, so the
    // expected error is the absent client and not a failed extraction as in the tar that holds
    // nothing but the link.
    const std::string zip_link_only =
        tw::test::zip_archive({{"tw/readme", "x"}, {"tw/tarnwick_client", "/etc/passwd", true}});
    // The header announces the 10 bytes of "new client", but the cut at 516 bytes leaves only 4 of
    // them after the 512-byte header.
    const std::string cut = good.substr(0, 512 + 4);  // the header and part of the data
    const std::string cut_gz = good_gz.substr(0, good_gz.size() / 2);
    const std::string no_client = gzip(ustar({{"tw/other", '0', "x"}}));
    // The text begins with the signature of a zip entry, so a look at the first bytes is not
    // enough to tell that it is no archive.
    const std::string not_archive = "PK\x03\x04 this is no tar";
    for (const Case& c : std::initializer_list<Case>{
             {"wrong digest", good_gz, wrong_digest, kInstallDigestFailed},
             {"63-digit digest", good_gz, short_digest, kInstallDigestFailed},
             {"length mismatch", good_gz, wrong_size, kInstallLengthMismatch},
             {"empty archive", "", asset_for(""), kInstallEmptyArchive},
             {"path escape", gzip(escape), asset_for(gzip(escape)), kInstallUnsafeEntry},
             {"path escape, plain", escape, asset_for(escape), kInstallUnsafeEntry},
             {"absolute name", gzip(absolute), asset_for(gzip(absolute)), kInstallUnsafeEntry},
             {"a link named like the client is skipped, not installed", gzip(link), asset_for(gzip(link)),
              kInstallExtractorFailed},
             {"zip path escape", zip_escape, asset_for(zip_escape, "/d/tw.zip"), kInstallUnsafeEntry},
             {"zip link named like the client", zip_link_only, asset_for(zip_link_only, "/d/tw.zip"),
              kInstallExeMissing},
             {"truncated plain archive", cut, asset_for(cut), kInstallExtractorFailed},
             {"truncated gzip", cut_gz, asset_for(cut_gz), kInstallExtractorFailed},
             {"no client inside", no_client, asset_for(no_client), kInstallExeMissing},
             {"not an archive", not_archive, asset_for(not_archive, "/d/tw.zip"), kInstallExtractorFailed},
         }) {
        std::string error;
        EXPECT_FALSE(install(c.archive, c.asset, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        expect_untouched(c.what);
    }
    // This path lies outside root, where expect_untouched does not look.
    EXPECT_FALSE(fs::exists("/tmp/tw_update_absolute"));
    std::string error;
    // Even a good archive is refused when there is no path of a running program to replace, and
    // with an error of its own.
    EXPECT_FALSE(stage_and_apply_archive_update(good_gz, asset_for(good_gz), "", {}, error));
    EXPECT_EQ(error, kInstallNoExecutable);
}

// Zip archives are unpacked by the system's tool; links of either archive
// form are skipped while the rest of the archive installs.
TEST_F(InstallFixture, ZipArchivesAndLinkMembers) {
    struct Case {
        const char* what;
        std::string archive;
        const char* url;
    };
    using tw::test::zip_archive;
    // The name with an asterisk, brackets and a question mark holds characters that a wildcard
    // pattern would interpret; skipping that link must not take the client or the server with it.
    for (const Case& c : std::initializer_list<Case>{
             {"zip", zip_archive({{"tw/", ""}, {"tw/tarnwick_client", "new client"}, {"tw/tarnwick_server", "new server"}}),
              "/d/tw.zip"},
             {"zip with links", zip_archive({{"tw/lib", "/etc", true}, {"tw/tarnwick_client", "new client"},
                                             {"tw/odd*[name]?", "/etc/passwd", true},
                                             {"tw/tarnwick_server", "new server"}}),
              "/d/tw.zip"},
             {"ustar with links", ustar({{"tw/lib", '2', "/etc"}, {"tw/hard", '1', "tw/tarnwick_client"},
                                         {"tw/tarnwick_client", '0', "new client"},
                                         {"tw/tarnwick_server", '0', "new server"}}),
              "/d/tw.tar.gz"},
         }) {
        write_all(exe, "old client");
        write_all(server, "old server");
        std::string error;
        ASSERT_TRUE(install(c.archive, asset_for(c.archive, c.url), error)) << c.what << ": " << error;
        EXPECT_EQ(read_all(exe), "new client") << c.what;
        EXPECT_EQ(read_all(server), "new server") << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1) << c.what;
    }
    // The listing the names are checked on.
    const fs::path z = root / "listed.zip";
    write_all(z, zip_archive({{"a/", ""}, {"a/b", "12345"}, {"a/l", "b", true}}));
    const ZipListing l = list_zip_members(z);
    ASSERT_TRUE(l.is_zip && l.complete);
    // An assertion that stops the test, because the lines below index members 1 and 2.
    ASSERT_EQ(l.members.size(), 3u);
    EXPECT_EQ(l.members[1].name, "a/b");
    EXPECT_EQ(l.members[1].unpacked_bytes, 5u);
    EXPECT_FALSE(l.members[1].link);
    EXPECT_TRUE(l.members[2].link);
    // Starting with the letters PK does not make the file a zip; without the zip structure the
    // listing must say so.
    write_all(z, "PK no zip here");
    EXPECT_FALSE(list_zip_members(z).is_zip);
}

TEST_F(InstallFixture, AFailedSwapPutsTheOldProgramBack) {
    std::string error;
    // The replacement does not exist, so the move into place fails. The old program has to be back
    // under its own name and no backup may stay.
    EXPECT_FALSE(atomic_replace_executable(root / "missing", exe, error));
    EXPECT_EQ(error, kInstallExeMove);
    EXPECT_EQ(read_all(exe), "old client");
    EXPECT_FALSE(fs::exists(exe.string() + ".old"));
    // A stale backup of an earlier update goes at the next start.
    write_all(exe.string() + ".old", "stale");
    cleanup_stale_old_binaries(exe);
    EXPECT_FALSE(fs::exists(exe.string() + ".old"));
}

TEST_F(InstallFixture, ABundleOfAnotherNameIsInstalledUnderTheRunningOne) {
    const fs::path bundle_exe = root / "TarnWick.app" / "Contents" / "MacOS" / "tarnwick_client";
    write_all(bundle_exe, "old bundle");
    // The archive's bundle is called Other.app while the running one is TarnWick.app. The new
    // program must land inside the running bundle's path, so that existing shortcuts to it keep
    // working.
    const std::string tar = gzip(ustar({{"Other.app/Contents/MacOS/tarnwick_client", '0', "new bundle"}}));
    std::string error;
    ASSERT_TRUE(stage_and_apply_archive_update(tar, asset_for(tar), bundle_exe, {}, error)) << error;
    EXPECT_EQ(read_all(bundle_exe), "new bundle");
    EXPECT_FALSE(fs::exists(root / "Other.app"));
}

TEST(UpdatePaths, BundleAndWritableProbe) {
    EXPECT_EQ(enclosing_macos_app_bundle("/Applications/T.app/Contents/MacOS/t"), fs::path("/Applications/T.app"));
    EXPECT_TRUE(enclosing_macos_app_bundle("/opt/tw/bin/t").empty());
    // The folder between Contents and the program has to be MacOS; an .app folder higher up the
    // path does not suffice.
    EXPECT_TRUE(enclosing_macos_app_bundle("/opt/T.app/Contents/Linux/t").empty());
    EXPECT_TRUE(enclosing_macos_app_bundle("T.app/Contents/MacOS/t").empty()) << "the bundle needs a parent";
    EXPECT_FALSE(probe_directory_writable(""));
    EXPECT_FALSE(probe_directory_writable("/nonexistent/folder"));
    EXPECT_TRUE(probe_directory_writable(fs::temp_directory_path()));
    EXPECT_FALSE(current_executable_path().empty());
}

}  // namespace
}  // namespace platform
