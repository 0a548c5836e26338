// The asset sync worker: the song choice from a listing, the field reader,
// the path and digest checks and one run against the backend stand-in.
#include "client/assets/asset_sync.h"
#include "shared/base/sha256.h"
#include "support/server_child.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tw {
namespace {

namespace fs = std::filesystem;

#ifndef TW_STAND_IN_BIN
#define TW_STAND_IN_BIN ""
#endif

constexpr const char* kSecret = "asset-sync-test-secret";
constexpr const char* kFilePrefix = "/api/asset-files/";  // the stand-in's published files

std::string digest_of(const std::string& s) { return to_hex(sha256(s)); }

// Values go in unescaped, so a quote or backslash in an argument would break the JSON text.
std::string asset(const std::string& key, const std::string& category, const std::string& status,
                  const std::string& sha, const std::string& url) {
    return "{\"assetKey\":\"" + key + "\",\"category\":\"" + category + "\",\"status\":\"" + status +
           "\",\"sha256\":\"" + sha + "\",\"url\":\"" + url + "\"}";
}

std::string listing(std::initializer_list<std::string> assets) {
    std::string s = "{\"assets\":[";
    bool first = true;
    for (const std::string& a : assets) {
        if (!first) s += ",";
        s += a;
        first = false;
    }
    return s + "]}";
}

// The song choice looks only at the length of a digest, so two plain 64-character values do;
// nothing is downloaded for these rows.
const std::string kSha(64, 'a');
const std::string kOther(64, 'b');

TEST(AssetSync, SongChoice) {
    // Rank 3 is a world-main song, 2 an adaptive score, 1 any other song, and 0 with an empty url
    // means nothing was chosen.
    struct Row {
        const char* what;
        std::string body;
        int rank;
        std::string url;
    };
    // Order matters in the first two rows. In the first the later entry wins because 3 beats 2; in
    // the second both rank 2 and the earlier one stays.
    const std::vector<Row> rows = {
        {"world-main wins over an earlier adaptive score",
         listing({asset("score-a", "adaptive_score", "approved", kSha, "/s/a.music.json"),
                  asset("world-main-song", "music", "approved", kOther, "/s/main.music.json")}),
         3, "/s/main.music.json"},
        {"the first of two adaptive scores",
         listing({asset("a", "adaptive_score", "approved", kSha, "/s/1.music.json"),
                  asset("b", "adaptive_score", "approved", kOther, "/s/2.music.json")}),
         2, "/s/1.music.json"},
        {"a voice patch never", listing({asset("world-main", "voice_patch", "approved", kSha, "/v.music.json")}), 0, ""},
        {"63 characters", listing({asset("a", "adaptive_score", "approved", std::string(63, 'a'), "/a.music.json")}), 0, ""},
        {"65 characters", listing({asset("a", "adaptive_score", "approved", std::string(65, 'a'), "/a.music.json")}), 0, ""},
        {"not approved", listing({asset("world-main", "music", "pending", kSha, "/a.music.json")}), 0, ""},
        {"no url", listing({asset("world-main", "music", "approved", kSha, "")}), 0, ""},
        {"any song", listing({asset("x", "music", "approved", kSha, "/x.music.json")}), 1, "/x.music.json"},
        {"no brace before", ".music.json\"}", 0, ""},
    };
    for (const Row& r : rows) {
        const SongChoice c = choose_world_song(r.body);
        EXPECT_EQ(c.rank, r.rank) << r.what;
        EXPECT_EQ(c.url, r.url) << r.what;
    }
    // A backslash is dropped and the character after it kept as it is, so an escaped n comes out
    // as the letter n and not as a line break.
    EXPECT_EQ(read_asset_field("{\"a\": \"x\\\"y\\nz\"}", "a"), "x\"ynz");
    EXPECT_EQ(read_asset_field("{\"a\": 5, \"b\": \"t\"}", "a"), "b");  // not a string: the next string
    // An unclosed string and an absent key give the same empty result.
    EXPECT_EQ(read_asset_field("{\"a\": \"open", "a"), "");
    EXPECT_EQ(read_asset_field("{\"b\": \"x\"}", "a"), "");
}

TEST(AssetSync, PathAndDigestChecks) {
    for (const char* ok : {"/api/asset-files/song.music.json", "/a/b-c_d.music.json"})
        EXPECT_TRUE(song_path_is_safe(ok)) << ok;
    // A leading double slash would name a host instead of a path, and a CR LF would put a further
    // header line into the request.
    for (const char* bad : {"", "/", "//evil.example/x", "http://x/y", "/a/../b", "/a b", "/a?x=1", "a.music.json",
                            "/a\r\nHost: x"})
        EXPECT_FALSE(song_path_is_safe(bad)) << bad;
    const std::string song = "{\"bpm\":90}";
    EXPECT_TRUE(song_matches_digest(song, digest_of(song)));
    // The digest without its first character has 63 characters and must fail on length alone.
    EXPECT_FALSE(song_matches_digest(song, digest_of(song).substr(1)));
    EXPECT_FALSE(song_matches_digest(song, digest_of("{}")));
    // An empty song is refused even though its digest is right.
    EXPECT_FALSE(song_matches_digest("", digest_of("")));
    // One byte over the limit with a correct digest, so only the size rule can refuse it.
    const std::string big(kMaxSongBytes + 1, ' ');
    EXPECT_FALSE(song_matches_digest(big, digest_of(big)));
}

// The backend stand-in program on a port the OS picks; answers are set
// through its control route.
class AssetSyncRun : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and the test body does not run, but TearDown still does.
        if (std::string(TW_STAND_IN_BIN).empty()) GTEST_SKIP() << "no stand-in in this build";
        ::setenv("TW_INTERNAL_SECRET", kSecret, 1);
        // The secret has to be in the environment before this start, so that the server and the
        // sync see the same value that set_answer sends.
        ASSERT_TRUE(server.start(TW_STAND_IN_BIN, {"--port", "0"}));
        // The port is known only from this line of output, so nothing may connect before it has
        // appeared.
        ASSERT_TRUE(wait_started(server, "listening on 127.0.0.1:", "the backend stand-in"));
        const std::string out = server.out();
        // The address with its colon is ten characters long, and atoi stops at the first character
        // after the digits. The wait above has already seen the text, so find succeeds.
        port = std::atoi(out.c_str() + out.find("127.0.0.1:") + 10);
        base = "http://127.0.0.1:" + std::to_string(port);
        // The process id keeps test programs that run side by side out of each other's cache
        // directory.
        cache = fs::temp_directory_path() / ("tw_asset_sync_" + std::to_string(::getpid()));
        fs::remove_all(cache);
    }
    void TearDown() override {
        // After a skip or a failed start there may be no child, and kill with a pid of 0 would
        // signal the whole process group of the test.
        if (server.pid > 0) {
            ::kill(server.pid, SIGTERM);
            server.wait_exit(5000);
        }
        fs::remove_all(cache);
        ::unsetenv("TW_INTERNAL_SECRET");  // later tests start sandbox servers, which refuse it
    }
    // Posts one file whose first line is the status and the route, with the body after it, such as
    // "503 /api/worlds/world-1/assets" and then "{}". Going through a file keeps JSON quotes and
    // very large songs out of the shell command.
    void set_answer(const std::string& route, int status, const std::string& body) {
        const fs::path f = fs::temp_directory_path() / ("tw_asset_answer_" + std::to_string(::getpid()));
        {
            // The inner scope closes the stream, which flushes the file before curl reads it.
            std::ofstream o(f, std::ios::binary);
            o << status << " " << route << "\n" << body;
        }
        // The plain data option of curl would strip the line break between the route and the body;
        // the binary one keeps it. The reply body is thrown away, so the pipe carries only the
        // status code.
        const std::string cmd = "curl -s --max-time 5 -o /dev/null -w '%{http_code}' -X POST -H 'X-TW-Internal-Secret: " +
                                std::string(kSecret) + "' --data-binary @" + f.string() + " " + base + "/stand-in/answer";
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char code[8] = {};
        const size_t n = std::fread(code, 1, sizeof code - 1, p);
        ::pclose(p);
        fs::remove(f);
        // A failed ASSERT leaves only this helper. The calling test is marked as failed but runs
        // on.
        ASSERT_EQ(std::string(code, n), "200") << route;
    }
    AssetSyncOutcome run() {
        // Raised before each run, so that a test which finds it false knows the run itself lowered
        // it.
        busy = true;
        return run_asset_sync(base, "world-1", cache, AssetSyncShared{busy, stop, mu, active},
                              [this](const std::string& body, const std::string&) {
                                  installed = body;
                                  return true;
                              });
    }
    // The sync works on these members directly, and active keeps the digest in force from one run
    // to the next within a test.
    test::Child server;
    int port = 0;
    std::string base;
    fs::path cache;
    std::atomic<bool> busy{false}, stop{false};
    std::mutex mu;
    std::string active, installed;
};

TEST_F(AssetSyncRun, TheWorldMainSongIsFetchedCheckedInstalledAndCached) {
    const std::string main_song = "{\"song\":\"main\"}", other = "{\"song\":\"other\"}";
    const std::string prefix = kFilePrefix;
    set_answer("/api/worlds/world-1/assets",
                        200, listing({asset("score", "adaptive_score", "approved", digest_of(other), prefix + "o.music.json"),
                                      asset("world-main", "music", "approved", digest_of(main_song),
                                            prefix + "m.music.json")}));
    set_answer(prefix + "m.music.json", 200, main_song);
    // The losing song is served too, so a wrong choice would show up as the wrong body and not as
    // a failed download.
    set_answer(prefix + "o.music.json", 200, other);
    EXPECT_EQ(run(), AssetSyncOutcome::Installed);
    EXPECT_FALSE(busy.load());
    EXPECT_EQ(installed, main_song);
    EXPECT_EQ(active, digest_of(main_song));
    std::ifstream f(cache / kSongFileName), d(cache / kSongDigestFileName);
    std::stringstream fs_, ds;
    fs_ << f.rdbuf();
    ds << d.rdbuf();
    EXPECT_EQ(fs_.str(), main_song);
    EXPECT_EQ(ds.str(), digest_of(main_song) + "\n");
    // In force already: no second download.
    installed.clear();
    // The first run left its digest in active, and installed was cleared, so a second call of the
    // callback would be noticed.
    EXPECT_EQ(run(), AssetSyncOutcome::AlreadyInForce);
    EXPECT_TRUE(installed.empty());
}

TEST_F(AssetSyncRun, WrongDigestOversizeAndFailuresChangeNothing) {
    const std::string song = "{\"song\":1}";
    const std::string prefix = kFilePrefix;
    // A body that does not match its digest.
    set_answer("/api/worlds/world-1/assets", 200,
                        listing({asset("world-main", "music", "approved", digest_of("{}"), prefix + "s.music.json")}));
    set_answer(prefix + "s.music.json", 200, song);
    EXPECT_EQ(run(), AssetSyncOutcome::Refused);
    // A song over the limit is refused while it downloads, however large.
    for (const size_t size : {kMaxSongBytes + 10, 4 * kMaxSongBytes}) {
        const std::string big = "{\"x\":\"" + std::string(size, 'x') + "\"}";
        set_answer("/api/worlds/world-1/assets", 200,
                   listing({asset("world-main", "music", "approved", digest_of(big), prefix + "b.music.json")}));
        set_answer(prefix + "b.music.json", 200, big);
        EXPECT_EQ(run(), AssetSyncOutcome::Refused) << size;
    }
    // A listing that fails.
    set_answer("/api/worlds/world-1/assets", 503, "{}");
    EXPECT_EQ(run(), AssetSyncOutcome::ListingFailed);
    // The flag has to come down after a failed run as well.
    EXPECT_FALSE(busy.load());
    EXPECT_TRUE(installed.empty());
    EXPECT_TRUE(active.empty());
    EXPECT_FALSE(fs::exists(cache / kSongFileName));
    // A stop before the run: nothing is fetched.
    stop = true;
    // The listing still answers 503, so Stopped instead of ListingFailed shows that the stop is
    // looked at first. It stays set, so any later run in this test would stop too.
    EXPECT_EQ(run(), AssetSyncOutcome::Stopped);
}

}  // namespace
}  // namespace tw
