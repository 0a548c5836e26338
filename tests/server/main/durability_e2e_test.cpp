// End to end over the real server and its backend stand-in: what a player
// holds unbanked in its intake survives the server being killed outright
// (SIGKILL, no shutdown at all). The next server owes it to the warrior again,
// hands it back on arrival, and the backend ends up with it exactly once.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server/hub/sessions/session_tickets.h"
#include "shared/protocol/session_messages.h"
#include "server/main/e2e_clients.h"
#include "support/server_child.h"
#include "tools/backend_stand_in/stand_in.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;

// The vault entries of the player-state syncs the stand-in received; every
// request taken is also kept in `seen`.
std::vector<std::string> de_synced_vaults(stand_in::StandIn& backend, std::string* seen = nullptr) {
    std::vector<std::string> out;
    for (const std::string& raw : backend.take_raw_requests()) {
        if (seen != nullptr) seen->append(raw.substr(0, 600)).append("\n----\n");
        if (raw.find("/api/internal/player-state-sync") == std::string::npos) continue;
        const size_t at = raw.find("\"vault\":[");
        if (at == std::string::npos) continue;
        const size_t end = raw.find(']', at);
        out.push_back(raw.substr(at, end == std::string::npos ? std::string::npos : end - at + 1));
    }
    return out;
}

size_t de_count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(DurabilityEndToEnd, IntakeItemsSurviveASigkillAndArriveOnce) {
    stand_in::StandIn backend;
    const std::string internal = "s3cr3t-value-xyz";
    ASSERT_TRUE(backend.start(0, internal));
    backend.set_answer("/api/internal/player-state-read", 200,
                       R"({"crypt":{"equippedLoadout":1,"vault":[]},"inventory":{"gold":100}})");
    char tmpl[] = "/tmp/tw_e2e_durable_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string spool = dir + "/spool.jsonl";
    const std::string owed = spool + ".owed";
    {
        std::ofstream f(owed);
        f << "772d653265 4 1 0 3 0 0\n";  // three bone dust owed to "w-e2e" (its key in hex)
    }
    const std::string secret = "tkt-0123456789abcdef0123456789abcdef";
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const std::string ticket = sign_tw1_ticket("w-e2e", "Rook", 20001, now - 5, now + 600, secret, 0);
    auto start = [&](test::Child& srv, uint16_t& port) {
        port = test::free_port_pair();
        setenv("TW_VESK_API_URL", ("http://127.0.0.1:" + std::to_string(backend.port)).c_str(), 1);
        setenv("TW_INTERNAL_SECRET", internal.c_str(), 1);
        setenv("TW_TICKET_SECRET", secret.c_str(), 1);
        setenv("TW_VESK_SPOOL_PATH", spool.c_str(), 1);
        const bool started = port != 0 && srv.start(TW_SERVER_BIN, {"--port", std::to_string(port)});
        for (const char* v : {"TW_VESK_API_URL", "TW_INTERNAL_SECRET", "TW_TICKET_SECRET", "TW_VESK_SPOOL_PATH"})
            unsetenv(v);
        return started && test::wait_started(srv, test::banner(port), "the server");
    };
    // Joins with the ticket and waits until the backend's state is applied (its
    // wallet shows) and the owed dust is in the intake.
    auto join = [&](EnetClient& c, uint16_t port) {
        if (!c.connect("127.0.0.1", port, 3000)) return false;
        for (int i = 0; i < 200 && c.report.welcomes == 0; ++i) c.service(10);
        ClientHelloMsg h;
        h.name = "Rook";
        h.client_build = "test-client";
        h.session_ticket = ticket;
        c.send(serialize_hello(h), true);
        const int64_t until = test::now_ms() + 10000;
        auto ready = [&] { return c.report.last_intake_count == 3 && c.report.last_wallet_gold == 100; };
        while (test::now_ms() < until && !ready()) c.service(10);
        return ready();
    };

    // 1. The first server hands the owed dust over; the player holds it unbanked when the server dies.
    {
        test::Child srv;
        uint16_t port = 0;
        ASSERT_TRUE(start(srv, port)) << srv.out();
        EXPECT_NE(srv.out().find("[server] 1 owed items restored for their warriors\n"), std::string::npos) << srv.out();
        EnetClient c;
        ASSERT_TRUE(join(c, port)) << srv.out();
        // The intake's mark reaches the owed file within the tick it moved; give the worker a moment.
        const int64_t until = test::now_ms() + 3000;
        while (test::now_ms() < until && test::slurp(owed).find("772d653265") == std::string::npos) c.service(10);
        test::pump_clients({&c}, 200);
        ASSERT_EQ(kill(srv.pid, SIGKILL), 0);
        ASSERT_TRUE(srv.wait_exit(10000));
        EXPECT_EQ(srv.status, 128 + SIGKILL);
    }
    const std::string after_kill = test::slurp(owed);
    EXPECT_NE(after_kill.find("772d653265"), std::string::npos) << "still owed on disk: " << after_kill;
    for (const std::string& v : de_synced_vaults(backend))
        EXPECT_EQ(v.find(R"({"category":4,"subtype":1,)"), std::string::npos) << "never banked: " << v;

    // 2. The next server owes it again, hands it back, and it is banked when the player leaves.
    {
        test::Child srv;
        uint16_t port = 0;
        ASSERT_TRUE(start(srv, port)) << srv.out();
        EXPECT_NE(srv.out().find("[server] 1 owed items restored for their warriors\n"), std::string::npos) << srv.out();
        EnetClient c;
        ASSERT_TRUE(join(c, port)) << srv.out();
        c.disconnect(1000);
        // Leaving banks the intake and the worker posts the sync.
        std::string banked, seen;
        const int64_t until = test::now_ms() + 8000;
        while (test::now_ms() < until && banked.empty()) {
            for (const std::string& v : de_synced_vaults(backend, &seen))
                if (v.find(R"({"category":4,"subtype":1,)") != std::string::npos) banked = v;
            usleep(20000);
        }
        EXPECT_EQ(de_count(banked, R"({"category":4,"subtype":1,"targetBone":0,"count":3,)"), 1u)
            << "the dust once, three of it: " << banked << "\nrequests:\n" << seen << srv.out();
        EXPECT_EQ(de_count(banked, R"("subtype":1,)"), 1u) << banked;
        ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
        ASSERT_TRUE(srv.wait_exit(10000));
        EXPECT_EQ(srv.status, 0) << srv.out();
    }
    EXPECT_EQ(test::slurp(owed), "") << "delivered and banked, so owed no more";
    backend.stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace tw
