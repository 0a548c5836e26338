/*
 * Runs the updater through check and install against a site held in memory and an executable in a
 * temporary directory, so no network or real install is touched. A test configures the updater,
 * publishes a manifest, starts the asynchronous check and waits for it to settle; installing
 * repeats the start and wait. Results are judged by the snapshot, the executable's bytes and the
 * addresses handed to the browser callback. The wait between steps matters, because a request made
 * while the updater is busy does nothing.
 */
#include "client/platform/auto_updater.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "shared/base/sha256.h"
#include "support/ustar_archive.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The '0' is the ustar type flag of a regular file.
std::string one_file_tar(const std::string& name, const std::string& data) {
    return tw::test::ustar_archive({{name, '0', data}});
}

std::string updated_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// An update site in a map: path -> (status, body); every request is recorded.
struct FakeSite {
    std::map<std::string, std::pair<int, std::string>> files;
    std::vector<std::string> asked;
    std::mutex mu;
    UpdateTransport transport() {
        // The lambda holds a pointer to this site, so the site must outlive the updater's worker.
        // The lock covers the request list and the lookup.
        return [this](const std::string& base, const std::string& path, int32_t, size_t cap) {
            std::lock_guard<std::mutex> lock(mu);
            asked.push_back(base + path);
            UpdateHttpResponse r;
            const auto it = files.find(path);
            // An unknown path is a completed request with status 404, not a transport failure.
            if (it == files.end()) {
                r.ok = true;
                r.status = 404;
                return r;
            }
            // A body of exactly cap bytes passes; one byte more returns the error and no body.
            if (it->second.second.size() > cap) {
                r.error = tw::net::kHttpErrorTooLarge;
                return r;
            }
            r.ok = true;
            r.status = it->second.first;
            r.body = it->second.second;
            return r;
        };
    }
};

struct UpdaterFixture : ::testing::Test {
    fs::path root, exe;
    FakeSite site;
    AutoUpdater u;
    std::vector<std::string> browsed;

    void SetUp() override {
        // mkdtemp writes the unique suffix into this array, so it can't be a pointer to a literal.
        char tmpl[] = "/tmp/tw_updater_test_XXXXXX";
        root = ::mkdtemp(tmpl);
        exe = root / "tarnwick_client";
        std::ofstream(exe) << "old client";
    }
    void TearDown() override {
        // Join first: a running worker could still use the site or the files about to be removed.
        u.join();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void configure(uint64_t max_archive = 268435456) {
        AutoUpdaterConfig c;
        c.current_version = "0.2.0-356ccda";
        c.current_sha = "356ccda0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6";
        c.base_url = "https://updates.example";
        c.executable_path = exe;
        c.max_archive_bytes = max_archive;
        u.configure(c, site.transport());
        // Records the address and reports success. The list has no lock, so read it after
        // settle().
        u.open_browser = [this](const std::string& url) {
            browsed.push_back(url);
            return true;
        };
    }
    AutoUpdaterSnapshot settle() {
        // Waits at most about 2.5 s (500 × 5 ms). After that the snapshot is returned as it
        // stands, and a stuck worker shows up as a failed expectation.
        for (int i = 0; i < 500 && u.busy.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard<std::mutex> lock(u.mutex);
        return u.snapshot;
    }
    void publish(const std::string& manifest) { site.files["/downloads/version.json"] = {200, manifest}; }
    // The asset URL is a path on the site; the updater puts the base URL before it. The size is
    // the archive's true length, even where a test gives a false digest.
    static std::string manifest_with(const std::string& key, const std::string& archive, const std::string& digest) {
        return R"({"version":"0.3.0","sha":"aaaaaaa","assets":{")" + key + R"(":{"url":"/d/tw.tar.gz","sha256":")" +
               digest + R"(","size":)" + std::to_string(archive.size()) + "}}}";
    }
};

TEST_F(UpdaterFixture, ChecksEndInTheirStates) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        uint8_t state;
        const char* message;
    };
    // The third row shows that the hash decides, not the version: 356CCDA matches the first seven
    // digits of current_sha whatever the letter case, so 9.9.9 is still up to date.
    for (const Case& c : std::initializer_list<Case>{
             {"manifest missing (404)", 404, "{}", kUpdaterIdle, kUpdaterUnreachable},
             {"not a manifest", 200, "<html>", kUpdaterIdle, kUpdaterInvalidManifest},
             {"the running build by hash prefix", 200, R"({"version":"9.9.9","sha":"356CCDA"})", kUpdaterUpToDate, ""},
             {"another build", 200, R"({"version":"0.3.0","sha":"bbbbbbb"})", kUpdaterAvailable, ""},
         }) {
        configure();
        site.files["/downloads/version.json"] = {c.status, c.body};
        u.check_for_updates_async(false);
        const AutoUpdaterSnapshot s = settle();
        EXPECT_EQ(s.state, c.state) << c.what;
        EXPECT_EQ(s.message, c.message) << c.what;
    }
    // No check is running here, so this reads what the last row left.
    const AutoUpdaterSnapshot s = settle();
    EXPECT_EQ(s.latest_version, "0.3.0");
    EXPECT_EQ(s.download_url, "https://updates.example") << "no asset for this platform: the site itself";
}

TEST_F(UpdaterFixture, InstallsInPlaceFromAVerifiedArchive) {
    const std::string archive = one_file_tar("tw/tarnwick_client", "new client");
    configure();
    // The digest covers the whole archive, not the executable inside it.
    publish(manifest_with(kUpdatePlatformKey, archive, tw::to_hex(tw::sha256(archive))));
    site.files["/d/tw.tar.gz"] = {200, archive};
    u.check_for_updates_async(false);
    AutoUpdaterSnapshot s = settle();
    ASSERT_EQ(s.state, kUpdaterAvailable);
    EXPECT_TRUE(s.can_install_in_place);
    EXPECT_EQ(s.download_url, "https://updates.example/d/tw.tar.gz");
    u.trigger_install_or_download_async();
    s = settle();
    EXPECT_EQ(s.state, kUpdaterReady) << s.message;
    EXPECT_EQ(s.message, kUpdaterInstalled);
    EXPECT_EQ(updated_text(exe), "new client");
    EXPECT_TRUE(browsed.empty());
}

TEST_F(UpdaterFixture, RefusedInstallsKeepTheOldVersion) {
    const std::string archive = one_file_tar("tw/tarnwick_client", "new client");
    const std::string digest = tw::to_hex(tw::sha256(archive));
    struct Case {
        const char* what;
        std::string manifest;
        uint64_t cap;
        uint8_t state;
        std::string message;
    };
    // A digest of the wrong length sends the user to the browser, while a well-formed one that
    // doesn't match fails the install. All rows share one executable, which works because a
    // refusal leaves it unchanged.
    for (const Case& c : std::initializer_list<Case>{
             {"manifest for another platform", manifest_with("macos-arm64", archive, digest), 268435456, kUpdaterBrowser,
              kUpdaterOpenedBrowser},
             {"63-digit digest", manifest_with(kUpdatePlatformKey, archive, digest.substr(1)), 268435456,
              kUpdaterBrowser, kUpdaterOpenedBrowser},
             {"wrong digest", manifest_with(kUpdatePlatformKey, archive, std::string(64, 'a')), 268435456,
              kUpdaterFailed, "SHA-256 checksum verification failed"},
             {"one byte over the cap", manifest_with(kUpdatePlatformKey, archive, digest), archive.size() - 1,
              kUpdaterFailed, kUpdaterOverCap},
             {"far over the cap: the transport refuses it", manifest_with(kUpdatePlatformKey, archive, digest),
              archive.size() / 2, kUpdaterFailed, kUpdaterOverCap},
         }) {
        configure(c.cap);
        publish(c.manifest);
        site.files["/d/tw.tar.gz"] = {200, archive};
        u.check_for_updates_async(false);
        ASSERT_EQ(settle().state, kUpdaterAvailable) << c.what;
        u.trigger_install_or_download_async();
        const AutoUpdaterSnapshot s = settle();
        EXPECT_EQ(s.state, c.state) << c.what;
        EXPECT_EQ(s.message, c.message) << c.what;
        EXPECT_EQ(updated_text(exe), "old client") << c.what;
    }
    // The first row has no asset for this platform and opens the site itself; the second has one
    // and opens its archive link. The failed rows open nothing.
    EXPECT_EQ(browsed, (std::vector<std::string>{"https://updates.example", "https://updates.example/d/tw.tar.gz"}));
    // An archive of exactly the cap is taken.
    configure(archive.size());
    // This install replaces the executable, so it must follow the rows that expect the old one.
    publish(manifest_with(kUpdatePlatformKey, archive, digest));
    u.check_for_updates_async(false);
    settle();
    u.trigger_install_or_download_async();
    EXPECT_EQ(settle().state, kUpdaterReady);
}

TEST_F(UpdaterFixture, UnconfiguredOrBusyDoesNothing) {
    u.check_for_updates_async(false);
    EXPECT_FALSE(u.busy.load());
    EXPECT_EQ(settle().state, kUpdaterIdle) << "no base URL, no transport";
    configure();
    // Raised by hand with no worker behind it, so the test must lower it again itself.
    u.busy.store(true);  // a worker runs
    u.check_for_updates_async(false);
    u.trigger_install_or_download_async();
    EXPECT_TRUE(site.asked.empty());
    u.busy.store(false);
}

}  // namespace
}  // namespace platform
