#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "server/hub/travel/region_manager.h"
#include "server/main/backend_bridge.h"
#include "server/sync/vesk_sync_worker.h"
#include "server/sync/vesk_sync_worker.h"
#include "support/backed_player.h"

namespace tw {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The real hub and the real worker (journaling to its spool, its backend
// unreachable) joined by the bridge the server runs.
TEST(BridgeJournal, AWarriorSwitchGivesBackBothConnectionsMercenariesThroughTheSpool) {
    char tmpl[] = "/tmp/tw_bridge_journal_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string spool = dir + "/spool.jsonl";
    VeskSyncWorker worker;
    ASSERT_TRUE(worker.start("http://127.0.0.1:9", "s3cr3t-value-xyz", spool));

    RegionManager hub(0);
    hub.ticket_secret = "s";
    hub.vesk_sync_enabled = true;
    testing::admit_backed_player(hub, 1, "w-1");
    const std::string first_session = hub.sessions.at(1).session_key;
    hub.drain_merc_lifecycle_requests();  // the first warrior's own release, not looked at here
    testing::admit_backed_player(hub, 1, "w-2");
    const std::string second_session = hub.sessions.at(1).session_key;

    BackendBridge bridge;
    ::testing::internal::CaptureStderr();
    pump_backend_before_step(bridge, hub, worker);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("[voice] failed to enqueue"), std::string::npos) << "the running worker takes the first check";
    EXPECT_EQ(hub.sanctioned_players.count(1), 1u) << "muted until the check answers";
    EXPECT_TRUE(hub.drain_merc_lifecycle_requests().empty());

    const std::string old_release = "\"employerWarriorId\":\"w-1\",\"sessionKey\":\"" + first_session + "\"";
    const std::string new_release = "\"employerWarriorId\":\"w-2\",\"excludeSessionKey\":\"" + second_session + "\"";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string journal;
    while (std::chrono::steady_clock::now() < end) {
        journal = slurp(spool);
        if (journal.find(new_release) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.stop();
    journal = slurp(spool);
    EXPECT_NE(journal.find("merc-dismiss:" + first_session), std::string::npos) << journal;
    EXPECT_NE(journal.find("merc-dismiss:except:" + second_session), std::string::npos)
        << "a release of every other connection has a key of its own: " << journal;
    EXPECT_NE(journal.find(old_release), std::string::npos) << journal;
    EXPECT_NE(journal.find(new_release), std::string::npos) << journal;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace tw
