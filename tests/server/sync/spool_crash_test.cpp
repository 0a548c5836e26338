// Kill-and-restart test of the durable path: a child process enqueues keyed
// events and logs the key of every event the worker reported persisted; it is
// killed with SIGKILL at random points (start-up load and compaction
// included) and started again. Afterwards every logged event must have been
// applied by the backend stand-in exactly once.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/sync/spool_journal.h"
#include "server/sync/sync_test_util.h"
#include "tools/backend_stand_in/stand_in.h"

extern char** environ;

namespace tw {
namespace {

constexpr const char* kSecretSpoolCrash = "crash-secret";

pid_t spawn_child(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::string secret_env = std::string("TW_INTERNAL_SECRET=") + kSecretSpoolCrash;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        if (std::string_view(*e).starts_with("TW_INTERNAL_SECRET=")) continue;
        envp.push_back(*e);
    }
    envp.push_back(secret_env.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// The Idempotency-Key header of a raw request; empty when it has none.
std::string request_key(const std::string& raw) {
    const std::string head = raw.substr(0, raw.find("\r\n\r\n"));
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find("\r\nidempotency-key:");
    if (at == std::string::npos) return {};
    size_t from = at + std::string_view("\r\nidempotency-key:").size();
    while (from < head.size() && head[from] == ' ') ++from;
    return head.substr(from, head.find("\r\n", from) - from);
}

int rounds_from_env() {
    const char* v = std::getenv("TW_SYNC_CRASH_ROUNDS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? std::min(n, 100000) : 200;
}

TEST(SpoolCrash, EveryPersistedEventAppliedExactlyOnce) {
    test::ScratchDir dir;
    stand_in::StandIn backend;
    ASSERT_TRUE(backend.start(0, kSecretSpoolCrash));
    const std::string spool = dir.file("state/spool.jsonl");
    const std::string log = dir.file("persisted.log");
    const std::string url = "http://127.0.0.1:" + std::to_string(backend.port);
    const int rounds = rounds_from_env();
    std::mt19937 rng(12345);
    int unclean = 0;
    int mid_compaction = 0;
    for (int r = 0; r < rounds; ++r) {
        const pid_t pid = spawn_child({TW_SPOOL_CRASH_CHILD_BIN, "run", spool, url, std::to_string(r), log});
        ASSERT_GT(pid, 0);
        // Mostly short lives (start-up load and its compaction), every tenth a
        // longer one that passes acknowledgement-driven compactions.
        const int live_ms = r % 10 == 9 ? 300 + static_cast<int>(rng() % 500) : static_cast<int>(rng() % 120);
        std::this_thread::sleep_for(std::chrono::milliseconds(live_ms));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) ++unclean;
        // A compaction output left behind means the kill landed mid-compaction.
        if (::access(spool_tmp_path(spool).c_str(), F_OK) == 0) ++mid_compaction;
    }
    EXPECT_EQ(unclean, 0) << "every child ran until it was killed";

    const auto drain_start = std::chrono::steady_clock::now();
    const pid_t drain = spawn_child({TW_SPOOL_CRASH_CHILD_BIN, "drain", spool, url, "drain", log});
    ASSERT_GT(drain, 0);
    int status = 0;
    ::waitpid(drain, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the last run delivers everything owed";

    std::set<std::string> persisted;
    {
        std::istringstream in(test::read_text(log));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty()) persisted.insert(line);
        }
    }
    const auto applied = backend.snapshot();
    // Every post of a key carries the body journaled for it: a restart
    // re-posts the journaled line, never a body made again.
    std::map<std::string, std::set<std::string>> bodies_by_key;
    for (const std::string& raw : backend.take_raw_requests()) {
        bodies_by_key[request_key(raw)].insert(raw.substr(std::min(raw.find("\r\n\r\n") + 4, raw.size())));
    }
    size_t keys_with_two_bodies = 0;
    for (const auto& [key, bodies] : bodies_by_key) keys_with_two_bodies += bodies.size() > 1 ? 1 : 0;
    size_t missing = 0, twice = 0, foreign = 0, reposted = 0, extra_posts = 0;
    for (const std::string& key : persisted) {
        const auto it = applied.find("/api/internal/player-state-sync " + key);
        if (it == applied.end() || it->second.applied == 0) ++missing;
    }
    for (const auto& [id, rec] : applied) {
        if (rec.applied > 1) ++twice;
        if (id.find(" crash:") == std::string::npos) ++foreign;
        if (rec.posts > 1) ++reposted;
        extra_posts += rec.posts > 1 ? rec.posts - 1 : 0;
        // The body is the one made for that key: gold = n % 100 + 1.
        const std::string n = id.substr(id.rfind(':') + 1);
        const std::string want = "\"gold\":" + std::to_string(std::stoull(n) % 100 + 1) + "}";
        EXPECT_TRUE(rec.body.ends_with(want)) << id << " " << rec.body;
    }
    EXPECT_GT(persisted.size(), static_cast<size_t>(rounds / 4)) << "the children made progress";
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(twice, 0u);
    EXPECT_EQ(foreign, 0u);
    EXPECT_EQ(keys_with_two_bodies, 0u) << "a key's body is the same on every post";
    // One item is in flight at a time, and its acknowledgement is written
    // before the next is handed to the poster: a kill can leave at most that
    // one item accepted but not marked done, to be posted again. So re-posts
    // are bounded by the kills (the drain run ends cleanly).
    EXPECT_LE(extra_posts, static_cast<size_t>(rounds)) << "re-posts beyond one per kill";
    EXPECT_LE(reposted, static_cast<size_t>(rounds));
    std::map<uint64_t, SpoolFileRec> live;
    uint64_t next = 1;
    read_spool_journal(spool, live, next);
    EXPECT_TRUE(live.empty()) << "nothing left owed in the journal";
    std::printf("[crash-test] rounds=%d killed-mid-compaction=%d persisted=%zu applied=%zu reposted-after-crash=%zu "
                "extra-posts=%zu keys-with-two-bodies=%zu drain=%lld ms\n",
                rounds, mid_compaction, persisted.size(), applied.size(), reposted, extra_posts, keys_with_two_bodies,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - drain_start)
                                           .count()));
}

}  // namespace
}  // namespace tw
