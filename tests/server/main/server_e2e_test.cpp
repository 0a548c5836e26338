// End to end: the real tarnwick_server as a child process on free loopback
// ports, driven only through the headless test client, stopped by its pid.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/enet.h>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/hub/travel/region_ids.h"
#include "server/hub/sessions/session_tickets.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/quest_messages.h"
#include "tools/backend_stand_in/stand_in.h"
#include "server/sim/core/region_constants.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/social_messages.h"
#include "shared/protocol/world_snapshot.h"
#include "support/fuzz.h"
#include "support/prometheus_text.h"
#include "support/server_child.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using namespace testclient;

// One server child and the two files that catch its output. pid is positive while there is a child
// to reap: start sets it, wait_exit puts it back to -1, and the destructor kills and reaps
// whatever is left, so a test that leaves early on a failed ASSERT leaves no server behind.
struct ServerProcess {
    pid_t pid = -1;
    std::string out_path, err_path;
    // Stays -1 until wait_exit succeeds, then holds the exit code or, for a child ended by a
    // signal, 128 plus the signal number.
    int status = -1;

    // True means only that the fork worked. A binary that could not be executed shows up later as
    // exit status 127, so callers go on to wait for the banner or for the exit before they rely on
    // the server.
    bool start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        // The process id and the counter together keep the file names apart, both between servers
        // of one test and between test programs running at the same time: the first two servers of
        // process 4242 get names ending in 4242_0 and 4242_1.
        static int counter = 0;
        const std::string base = ::testing::TempDir() + "tw_server_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        out_path = base + ".out";
        err_path = base + ".err";
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Descriptors 1 and 2 survive the exec, so whatever the server prints lands in the two
            // files from its first line on.
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(TW_SERVER_BIN));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            // The child gets this list as its whole environment and inherits nothing. A TW_
            // variable or HOME set in the shell that runs the tests therefore cannot change a
            // result; the refusal for a missing spool path depends on HOME being absent.
            std::vector<std::string> envs = env;
            // Read by the runtime of an AddressSanitizer build, which then checks for leaks at
            // exit; a plain build ignores it.
            envs.push_back("ASAN_OPTIONS=detect_leaks=1");
            std::vector<char*> envp;
            // The pointers are taken after the last push_back on envs, because a growing vector
            // moves its strings and would leave earlier pointers dangling.
            for (std::string& e : envs) envp.push_back(e.data());
            envp.push_back(nullptr);
            execve(TW_SERVER_BIN, argv.data(), envp.data());
            // Reached only when execve failed. _exit skips the exit handlers and the stdio buffers
            // that fork copied from the test program, which would otherwise run or be written a
            // second time.
            _exit(127);
        }
        return true;
    }
    std::string out() const { return test::slurp(out_path); }
    std::string err() const { return test::slurp(err_path); }
    // Polls every 20 ms and searches everything printed since the start, so a line that came out
    // before the call counts too. It proves that the text was printed, not that it was printed
    // just now.
    bool wait_for_output(const std::string& text, int timeout_ms) const {
        const int64_t end = now_ms() + timeout_ms;
        while (now_ms() < end) {
            if (out().find(text) != std::string::npos) return true;
            usleep(20000);
        }
        return false;
    }
    // Waits for the exit; true with the exit status when it came in time.
    bool wait_exit(int timeout_ms) {
        // WNOHANG makes waitpid return 0 while the child still runs, which turns the wait into a
        // poll with a deadline. On a time-out pid stays set, so the call can be repeated, as the
        // test of --exit-when-empty does.
        const int64_t end = now_ms() + timeout_ms;
        while (now_ms() < end) {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                // An exit code is kept as it is. A child killed by signal 11 gives 128 + 11 = 139,
                // so a crash cannot pass for one of the statuses 0 and 1 that the tests expect.
                status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                // Once reaped, the number may be given to another process, so it is dropped at
                // once. Do not pass pid to kill after a true return: kill with -1 addresses every
                // process the caller may signal.
                pid = -1;
                return true;
            }
            usleep(10000);
        }
        return false;
    }
    // SIGKILL cannot be caught or ignored, so the blocking waitpid after it comes back even when
    // the server hangs.
    ~ServerProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The exact start-up line with its newline, so that a match means the line is complete. It takes
// the WebSocket port to be the game port plus one: banner(30000, 2) names UDP 30000, TCP 30001 and
// 2 bots. A server started with another --ws-port needs a different text.
std::string banner(uint16_t port, int bots = 0) {
    return "[server] TarnWick Arena listening on ENet UDP " + std::to_string(port) + " + WebSocket TCP " +
           std::to_string(port + 1) + " (60 Hz, " + std::to_string(bots) + " Deadite bot(s))\n";
}

// Height is left out, so a fall or a climb does not count as walking: from (0,0,0) to (3,5,4) the
// result is 5.
float planar_distance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Joins two ENet clients and one WebSocket client, measures the snapshot rate of each over one
// window while all three walk, then checks the logged name and the stop once the last client has
// gone. The clients join one at a time, each welcomed before the next connects, because the ids 1,
// 2 and 3 are expected in that order.
TEST(ServerEndToEnd, ThreeClientsWelcomedSnapshotsAndWalking) {
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    ServerProcess srv;
    ASSERT_TRUE(srv.start({"--port", std::to_string(port), "--local-sandbox", "--exit-when-empty"}));
    ASSERT_TRUE(srv.wait_for_output(banner(port), 20000)) << srv.out() << srv.err();

    EnetClient a, b;
    WsClient c;
    ASSERT_TRUE(a.connect("127.0.0.1", port, 3000));
    for (int i = 0; i < 200 && a.report.welcomes == 0; ++i) a.service(10);
    ASSERT_TRUE(b.connect("127.0.0.1", port, 3000));
    for (int i = 0; i < 200 && b.report.welcomes == 0; ++i) b.service(10);
    ASSERT_TRUE(c.connect("127.0.0.1", static_cast<uint16_t>(port + 1), 3000));
    for (int i = 0; i < 200 && c.report.welcomes == 0; ++i) c.service(10);
    EXPECT_EQ(a.report.player_id, 1u);
    EXPECT_EQ(b.report.player_id, 2u);
    EXPECT_EQ(c.report.player_id, 3u);
    ASSERT_NE(a.report.skeleton_id, 0u);
    ASSERT_NE(c.report.skeleton_id, 0u);
    a.send(make_hello("Alpha"), true);
    c.send(make_hello("Gamma\nforged"));

    // Count snapshots over a measured window of two seconds while all three walk.
    const uint64_t a0 = a.report.snapshots, b0 = b.report.snapshots, c0 = c.report.snapshots;
    // The flags are cleared here and asserted true after the loop, so the positions compared below
    // come from snapshots of the measured window and not from the time of joining.
    a.report.have_pos = b.report.have_pos = c.report.have_pos = false;
    const int64_t start = now_ms();
    uint32_t seq = 0;
    int64_t next_input = start;
    while (now_ms() - start < 2000) {
        a.service(0);
        b.service(0);
        c.service(0);
        if (now_ms() >= next_input) {
            // The next time is counted from the schedule, not from the clock, so a late round is
            // made up for: 2000 ms in steps of 16 ms come to about 125 inputs per client whatever
            // the usleep below really takes.
            next_input += 16;
            ++seq;
            a.send(make_input(a.report, seq, 1.0f, 0.0f, 0.0f), false);
            b.send(make_input(b.report, seq, 0.0f, 1.0f, 0.0f), false);
            c.send(make_input(c.report, seq, 0.0f, -1.0f, 0.0f));
        }
        usleep(1000);
    }
    // The real length is used, not the nominal two seconds, because the last round may overrun.
    // 123 snapshots in 2.05 s are still 60 a second.
    const double secs = static_cast<double>(now_ms() - start) / 1000.0;
    const double rate_a = static_cast<double>(a.report.snapshots - a0) / secs;
    const double rate_b = static_cast<double>(b.report.snapshots - b0) / secs;
    const double rate_c = static_cast<double>(c.report.snapshots - c0) / secs;
    // The ranges leave room for a busy machine yet keep the transports apart: 52 to 68 a second
    // over ENet, 25 to 35 over the WebSocket, which gets half the ticks.
    EXPECT_NEAR(rate_a, 60.0, 8.0);
    EXPECT_NEAR(rate_b, 60.0, 8.0);
    EXPECT_NEAR(rate_c, 30.0, 5.0);
    // WebSocket snapshots only on even hub ticks.
    EXPECT_EQ(c.report.last_snapshot_tick % 2, 0u);

    // Each warrior moved the way its input pushed it: forward is -z at yaw 0, right is +x.
    ASSERT_TRUE(a.report.have_pos && b.report.have_pos && c.report.have_pos);
    EXPECT_GT(planar_distance(a.report.first_pos, a.report.last_pos), 3.0f);
    EXPECT_LT(a.report.last_pos.z, a.report.first_pos.z - 3.0f);
    EXPECT_GT(b.report.last_pos.x, b.report.first_pos.x + 3.0f);
    EXPECT_LT(c.report.last_pos.x, c.report.first_pos.x - 3.0f);

    // The client's name is logged escaped; the line cannot be forged.
    EXPECT_TRUE(srv.wait_for_output("[server] player 3 identified as 'Gamma\\x0aforged'", 2000)) << srv.out();
    EXPECT_NE(srv.out().find("[server] Web player 3 joined region 1 -> skeleton "), std::string::npos);

    // Everyone leaves: --exit-when-empty stops the server with status 0.
    a.disconnect(1000);
    b.disconnect(1000);
    EXPECT_FALSE(srv.wait_exit(300));  // the WebSocket player is still there
    c.close();
    ASSERT_TRUE(srv.wait_exit(5000));
    EXPECT_EQ(srv.status, 0);
    EXPECT_NE(srv.out().find("[server] shutting down at tick "), std::string::npos);
}

// Here the port is given as a bare first argument instead of through --port, so this form of the
// command line is covered as well.
TEST(ServerEndToEnd, SigtermExitsZeroWithTheShutdownLine) {
    const uint16_t port = test::free_port_pair();
    ServerProcess srv;
    ASSERT_TRUE(srv.start({std::to_string(port), "--local-sandbox", "--bots", "2"}));
    ASSERT_TRUE(srv.wait_for_output(banner(port, 2), 20000)) << srv.out() << srv.err();
    ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.wait_exit(5000));
    EXPECT_EQ(srv.status, 0);
    const std::string out = srv.out();
    // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
    // The sandbox line must come first and the banner must follow it directly.
    EXPECT_EQ(out.rfind("[server] local sandbox mode enabled (loopback-only bind; solo Hub tuning allowed; dungeons "
                        "remain locked)\n" + banner(port, 2), 0), 0u) << out;
    EXPECT_NE(out.find("[server] shutting down at tick "), std::string::npos);
    // Sanitizer reports go to stderr too, so an empty file also rules out a leak reported at exit
    // in such a build.
    EXPECT_EQ(srv.err(), "");
}

// The same two ports serve a sandbox server and then a public one. The inner scopes matter: the
// first server is stopped and reaped before the second one binds.
TEST(ServerEndToEnd, BannerSaysWhereEachListenerIsBound) {
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    const std::string p = std::to_string(port), w = std::to_string(port + 1);
    {
        ServerProcess srv;
        ASSERT_TRUE(srv.start({"--port", p, "--local-sandbox", "--duration", "30"}));
        ASSERT_TRUE(srv.wait_for_output(banner(port) + "[server] bound ENet UDP 127.0.0.1:" + p +
                                            " (loopback only), WebSocket TCP 127.0.0.1:" + w + " (loopback only)\n",
                                        20000))
            << srv.out() << srv.err();
        ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
        ASSERT_TRUE(srv.wait_exit(5000));
    }
    {
        ServerProcess srv;
        // With --ws-port 0 there is no WebSocket listener, so banner(), which names one, does not
        // fit and the line about the bound address serves as the sign of readiness.
        ASSERT_TRUE(srv.start({"--port", p, "--ws-port", "0", "--duration", "30"}));
        ASSERT_TRUE(srv.wait_for_output("[server] bound ENet UDP 0.0.0.0:" + p + " (all interfaces), WebSocket off\n",
                                        20000))
            << srv.out() << srv.err();
        EXPECT_EQ(srv.out().find("sandbox"), std::string::npos) << srv.out();
        ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
        ASSERT_TRUE(srv.wait_exit(5000));
    }
}

TEST(ServerEndToEnd, FullRegionRefusesWithReasons) {
    // The most bots a region takes leave room for players, who fill the rest;
    // then every newcomer is refused.
    const uint16_t port = test::free_port_pair();
    ServerProcess srv;
    ASSERT_TRUE(srv.start({"--port", std::to_string(port), "--local-sandbox", "--bots", "64"}));
    ASSERT_TRUE(srv.wait_for_output(banner(port, 64), test::kStartUpCeiling_ms)) << srv.out() << srv.err();
    // Holds all clients alive until the end of the test. A player who left would free a place, and
    // the refusals checked further down would no longer be certain.
    std::vector<std::unique_ptr<EnetClient>> players;
    bool refused = false;
    // Two ways out: the first client closed without a welcome ends the loop, and the number of
    // combatant slots caps it if no refusal ever comes, in which case the ASSERT after the loop
    // fails.
    while (!refused && players.size() < static_cast<size_t>(kCombatantSlotCount)) {
        players.push_back(std::make_unique<EnetClient>());
        EnetClient& e = *players.back();
        ASSERT_TRUE(e.connect("127.0.0.1", port, 5000));
        for (int i = 0; i < 300 && !e.report.closed && e.report.welcomes == 0; ++i) {
            // Players already in are serviced during every new join as well. An ENet peer that
            // answers nothing for long enough is timed out by the other side, and its place would
            // open again.
            for (auto& other : players) other->service(0);
            e.service(10);
        }
        refused = e.report.closed && e.report.welcomes == 0;
    }
    ASSERT_TRUE(refused);
    EXPECT_GE(players.size(), 20u) << "at least a fifth of the region stays for players beside 64 bots";
    WsClient w;
    ASSERT_TRUE(w.connect("127.0.0.1", static_cast<uint16_t>(port + 1), 5000));
    for (int i = 0; i < 300 && !w.report.closed; ++i) {
        for (auto& p : players) p->service(0);  // the players stay, so the region stays full
        w.service(10);
    }
    // Not silence: a close frame that says why.
    EXPECT_TRUE(w.report.closed);
    // 1013 is the registered WebSocket close code for "try again later", which lets a client tell
    // a full region from a fault of its own.
    EXPECT_EQ(w.report.close_code, 1013);
    EXPECT_EQ(w.report.close_reason, "region full");
    EXPECT_EQ(w.report.welcomes, 0u);
    const std::string out = srv.out();
    EXPECT_NE(out.find("[server] UDP peer rejected (region full)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[server] Web peer rejected (region full)\n"), std::string::npos) << out;
    ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.wait_exit(10000));
    EXPECT_EQ(srv.status, 0);
}

TEST(ServerEndToEnd, ExitWhenEmptyWithoutAnyClientAfterTenSeconds) {
    const uint16_t port = test::free_port_pair();
    ServerProcess srv;
    ASSERT_TRUE(srv.start({"--port", std::to_string(port), "--local-sandbox", "--exit-when-empty"}));
    ASSERT_TRUE(srv.wait_for_output(banner(port), 20000));
    // The clock starts when the banner is seen, which is after the server itself began to count.
    // The measured span can thus be shorter than the server's own wait, and the lower bound below
    // is 8 s, not 10.
    const int64_t t0 = now_ms();
    ASSERT_TRUE(srv.wait_exit(20000));
    EXPECT_EQ(srv.status, 0);
    EXPECT_GT(now_ms() - t0, 8000);
}

// Collects the cases in one table, each with its arguments, environment and exact stderr, starts
// all the servers at once and then checks them one after another. A new refusal needs only a new
// row; one that gets as far as binding must take its ports from own_port.
TEST(ServerEndToEnd, StartupFailuresPrintOneLineAndExitOne) {
    const uint16_t busy = test::free_port_pair();
    // Hold the UDP port the way another server would.
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(busy);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    // And a TCP port the way another program would, for the WebSocket listener.
    const int tcp_holder = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel pick a free port. getsockname reads the choice back into the same
    // structure, and busy_ws is taken from there.
    a.sin_port = 0;
    ASSERT_EQ(bind(tcp_holder, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    // A bound socket alone is not enough: on Linux a second socket may share the address if both
    // set SO_REUSEADDR, but not while one of them is listening.
    ASSERT_EQ(listen(tcp_holder, 1), 0);
    socklen_t alen = sizeof(a);
    ASSERT_EQ(getsockname(tcp_holder, reinterpret_cast<sockaddr*>(&a), &alen), 0);
    const std::string busy_ws = std::to_string(ntohs(a.sin_port));
    // Each case that gets as far as binding its listeners has its own pair of
    // ports, so that the servers can start side by side.
    std::set<uint16_t> taken = {busy, static_cast<uint16_t>(busy + 1)};
    // Hands out a game port whose neighbour is free as well, since the WebSocket listener takes
    // the next one. With 30000 and 30001 taken, 29999 is turned down because 29999 + 1 is in the
    // set. A result of 0 from free_port_pair ends the loop instead of repeating it for ever. The
    // set is needed because nothing is bound yet while the table is built, so the same pair could
    // be offered twice.
    auto own_port = [&taken] {
        uint16_t p = 0;
        do {
            p = test::free_port_pair();
        } while (p != 0 && (taken.count(p) != 0 || taken.count(static_cast<uint16_t>(p + 1)) != 0));
        taken.insert(p);
        taken.insert(static_cast<uint16_t>(p + 1));
        return std::to_string(p);
    };
    // One refused start. err is the whole of stderr, compared for equality, so a second line or a
    // repeated message fails the case.
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string err;
    };
    std::vector<Case> cases;
    // The elements of an initializer_list are const and the list ends with the loop, so the rows
    // are copied into the vector, where the rows built from BadValue join them.
    for (const Case& c : std::initializer_list<Case>{
             {"bad port", {"--port", "0"}, {}, "[server] FATAL: --port must be a port number 1..65535, not '0'\n"},
             {"bad port text", {"--port", "nine"}, {}, "[server] FATAL: --port must be a port number 1..65535, not 'nine'\n"},
             {"unknown option", {"--prot", "29790"}, {}, "[server] FATAL: unknown option '--prot'\n"},
             {"no room for the WebSocket port", {"--port", "65535"}, {},
              "[server] FATAL: game port 65535 leaves no room for the WebSocket port (the next one): use a lower port or "
              "set --ws-port\n"},
             {"negative bots", {"--port", own_port(), "--bots", "-5"}, {},
              "[server] FATAL: --bots must be 0..64 (the rest of the region is for players), not '-5'\n"},
             {"over-capacity bots", {"--port", own_port(), "--bots", "500"}, {},
              "[server] FATAL: --bots must be 0..64 (the rest of the region is for players), not '500'\n"},
             {"sandbox with a backend", {"--port", own_port(), "--local-sandbox"},
              {"TW_VESK_API_URL=http://127.0.0.1:9", "TW_INTERNAL_SECRET=s3cr3t-value-xyz"},
              "[server] FATAL: --local-sandbox cannot run with TW_VESK_API_URL, TW_INTERNAL_SECRET set: unset them for a "
              "loopback-only sandbox, or drop --local-sandbox for a public server\n"},
             {"port in use", {"--port", std::to_string(busy)}, {},
              "[server] failed to bind ENet UDP port " + std::to_string(busy) + "\n"},
             {"missing mesh secret", {"--port", own_port(), "--mesh-pod-id", "2"}, {},
              "[mesh] FATAL: --mesh-pod-id outside --local-sandbox requires TW_MESH_SECRET (>= 16 chars)\n"},
             {"short mesh secret", {"--port", own_port(), "--mesh-pod-id", "2"}, {"TW_MESH_SECRET=short"},
              "[mesh] FATAL: --mesh-pod-id outside --local-sandbox requires TW_MESH_SECRET (>= 16 chars)\n"},
             {"missing internal secret", {"--port", own_port()}, {"TW_VESK_API_URL=http://127.0.0.1:9/"},
              "[server] FATAL: both TW_VESK_API_URL and TW_INTERNAL_SECRET must be set\n"},
             {"missing backend url", {"--port", own_port()}, {"TW_INTERNAL_SECRET=s3cr3t-value-xyz"},
              "[server] FATAL: both TW_VESK_API_URL and TW_INTERNAL_SECRET must be set\n"},
             {"short ticket secret", {"--port", own_port()}, {"TW_TICKET_SECRET=s3cr3t-of-31-bytes-0123456789ab"},
              "[server] FATAL: TW_TICKET_SECRET must be at least 32 bytes\n"},
             {"sandbox with a ticket secret", {"--port", own_port(), "--local-sandbox"},
              {"TW_TICKET_SECRET=s3cr3t-0123456789abcdef0123456789abcdef"},
              "[server] FATAL: --local-sandbox cannot run with TW_TICKET_SECRET set: unset it for a loopback-only "
              "sandbox, or drop --local-sandbox for a public server\n"},
             {"WebSocket port in use", {"--port", own_port(), "--ws-port", busy_ws}, {},
              "[server] FATAL: failed to bind WebSocket TCP port " + busy_ws +
                  " (Address already in use): free it, choose another with --ws-port, or run without WebSocket and "
                  "HTTP with --ws-port 0\n"},
             {"WebSocket port in use in sandbox mode", {"--port", own_port(), "--local-sandbox"}, {"TW_WS_PORT=" + busy_ws},
              "[server] FATAL: failed to bind WebSocket TCP port " + busy_ws +
                  " (Address already in use): free it, choose another with --ws-port, or run without WebSocket and "
                  "HTTP with --ws-port 0\n"},
         }) {
        cases.push_back(c);
    }
    // Every value the program reads, one bad one at a time: each is refused
    // before anything is bound, so these need no ports of their own.
    struct BadValue {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string why;
    };
    for (const BadValue& b : std::initializer_list<BadValue>{
             {{"--halo-port", "70000"}, {}, "--halo-port must be a port number 0..65535 (0: the game port + 3), not '70000'"},
             {{"--duration", "abc"}, {}, "--duration must be a number of seconds, 0 or more (0: no limit), not 'abc'"},
             {{"--duration", "-5"}, {}, "--duration must be a number of seconds, 0 or more (0: no limit), not '-5'"},
             {{"--duration", "nan"}, {}, "--duration must be a number of seconds, 0 or more (0: no limit), not 'nan'"},
             {{"--island-workers", "0"}, {}, "--island-workers must be a whole number 1..16, not '0'"},
             {{"--island-workers", "40"}, {}, "--island-workers must be a whole number 1..16, not '40'"},
             {{"--net-threads", "x"}, {}, "--net-threads must be a whole number 1..4, not 'x'"},
             {{"--net-threads", "5"}, {}, "--net-threads must be a whole number 1..4, not '5'"},
             {{"--mesh-pod-id", "junk"}, {}, "--mesh-pod-id must be a whole number 0..65535 (0: no pod mesh), not 'junk'"},
             {{"--mesh-pod-id", "-4"}, {}, "--mesh-pod-id must be a whole number 0..65535 (0: no pod mesh), not '-4'"},
             {{"--mesh-peer", "2:127.0.0.1:port"}, {},
              "--mesh-peer must be POD:HOST:PORT with a pod 1..65535 and a port 1..65535, not '2:127.0.0.1:port'"},
             {{"--ws-port", "70000"}, {}, "--ws-port must be a port number 0..65535, not '70000'"},
             {{"--rtc-port", "-1"}, {}, "--rtc-port must be a port number 0..65535, not '-1'"},
             {{"--public-ip", "somewhere"}, {}, "--public-ip must be an IPv4 or IPv6 address, not 'somewhere'"},
             {{"--ws-port"}, {}, "option '--ws-port' needs a value"},
             {{}, {"TW_PORT=70000"}, "TW_PORT must be a port number 1..65532, not '70000'"},
             {{}, {"TW_PORT=abc"}, "TW_PORT must be a port number 1..65532, not 'abc'"},
             {{}, {"TW_WS_PORT=-5"}, "TW_WS_PORT must be a port number 0..65535, not '-5'"},
             {{}, {"TW_WS_PORT=http"}, "TW_WS_PORT must be a port number 0..65535, not 'http'"},
             {{}, {"TW_RTC_PORT=65536"}, "TW_RTC_PORT must be a port number 0..65535, not '65536'"},
             {{}, {"TW_BOTS=-3"}, "TW_BOTS must be 0..64 (the rest of the region is for players), not '-3'"},
             {{}, {"TW_BOTS=four"}, "TW_BOTS must be 0..64 (the rest of the region is for players), not 'four'"},
             {{}, {"TW_PUBLIC_IP=my.host"}, "TW_PUBLIC_IP must be an IPv4 or IPv6 address, not 'my.host'"},
             {{}, {"TW_MAX_MERCS_PER_HUMAN=13"}, "TW_MAX_MERCS_PER_HUMAN must be a whole number 1..12, not '13'"},
             {{}, {"TW_SIEGE_WINDOW_MODE=weekly"}, "TW_SIEGE_WINDOW_MODE must be daily, war_declaration_timer or always_open, not 'weekly'"},
             {{}, {"TW_SIEGE_MAX_ATTACKERS=99"}, "TW_SIEGE_MAX_ATTACKERS must be a whole number 1..20, not '99'"},
             {{}, {"TW_SIEGE_MAX_DEFENDERS=0"}, "TW_SIEGE_MAX_DEFENDERS must be a whole number 1..20, not '0'"},
             {{}, {"TW_SIEGE_VAULT_PLUNDER_PCT=75"}, "TW_SIEGE_VAULT_PLUNDER_PCT must be a whole number 5..50, not '75'"},
             {{}, {"TW_SIEGE_WINDOW_START_HOUR=24"}, "TW_SIEGE_WINDOW_START_HOUR must be a whole number 0..23, not '24'"},
             {{}, {"TW_SIEGE_WINDOW_DURATION_MIN=5"}, "TW_SIEGE_WINDOW_DURATION_MIN must be a whole number 15..720, not '5'"},
             {{}, {"TW_SKY_BEACON_INTERVAL_S=nan"}, "TW_SKY_BEACON_INTERVAL_S must be a number of seconds, 0 or more (0: off), not 'nan'"},
             {{}, {"TW_WORLD_CHAT_ENABLED=maybe"}, "TW_WORLD_CHAT_ENABLED must be 1, true, on, yes, 0, false, off or no, not 'maybe'"},
             {{}, {"TW_TICKET_MAX_LIFETIME_S=0"}, "TW_TICKET_MAX_LIFETIME_S must be a whole number 1..31536000, not '0'"},
             {{}, {"TW_WS_ALLOWED_ORIGINS=https://a.example/app"}, "TW_WS_ALLOWED_ORIGINS entries must be http[s]://host[:port], not 'https://a.example/app'"},
             {{}, {"TW_VESK_API_URL=ftp://s3cr3t@api.example", "TW_INTERNAL_SECRET=s3cr3t-value-xyz"},
              "TW_VESK_API_URL must be http[s]://host[:port][/path] with a port 1..65535"},
         }) {
        // Builds the full expected line: the reason "option '--ws-port' needs a value" becomes
        // "[server] FATAL: option '--ws-port' needs a value" and a newline.
        cases.push_back({b.why, b.args, b.env, "[server] FATAL: " + b.why + "\n"});
    }
    // The servers start side by side and are checked in turn.
    std::vector<std::unique_ptr<ServerProcess>> servers;
    for (const Case& c : cases) {
        // Held by pointer because a growing vector would copy the ServerProcess objects and
        // destroy the old ones, and the destructor kills the child it still has a pid for.
        servers.push_back(std::make_unique<ServerProcess>());
        ASSERT_TRUE(servers.back()->start(c.args, c.env)) << c.name;
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ServerProcess& srv = *servers[i];
        // The limit applies to each server, but they all run at the same time, so the loop takes
        // about as long as the slowest of them and not the sum.
        ASSERT_TRUE(srv.wait_exit(20000)) << c.name;
        EXPECT_EQ(srv.status, 1) << c.name;
        EXPECT_EQ(srv.err(), c.err) << c.name;
        EXPECT_EQ(srv.out().find("[server] TarnWick Arena listening"), std::string::npos) << c.name;
        // The secrets in the table share this marker, one of them inside a URL. The check runs for
        // every case, so a message that quotes a refused value must leave such values out.
        EXPECT_EQ(srv.err().find("s3cr3t"), std::string::npos) << c.name;
    }
    // The two holders stay open until all servers have been checked; closed earlier, their ports
    // would be free and the cases about a port in use could start normally.
    close(holder);
    close(tcp_holder);
}

// status 0 stands for no usable answer: curl did not run, nothing came back in time, or the reply
// did not begin with an HTTP/1.1 status line.
struct HttpAnswer {
    int status = 0;
    std::string content_type;
    std::string body;
};

// One request through curl, the way an operator or a scraper would make it.
HttpAnswer curl_get(uint16_t port, const std::string& path, const std::string& header = "") {
    // -i puts the response headers in front of the body in the output, which the parsing below
    // relies on; --max-time keeps an unresponsive server from hanging the test.
    std::string cmd = "curl -s -i --max-time 5 ";
    // popen hands the command to a shell. The header stands in single quotes and so must not
    // contain one, and the path is not quoted at all; callers pass plain text for both.
    if (!header.empty()) cmd += "-H '" + header + "' ";
    cmd += "http://127.0.0.1:" + std::to_string(port) + path;
    HttpAnswer a;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return a;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
    pclose(f);
    const size_t head_end = text.find("\r\n\r\n");
    if (text.rfind("HTTP/1.1 ", 0) != 0 || head_end == std::string::npos) return a;
    // The prefix "HTTP/1.1 " is 9 characters long and atoi stops at the first character that is no
    // digit: "HTTP/1.1 404 Not Found" gives 404.
    a.status = std::atoi(text.c_str() + 9);
    const std::string head = text.substr(0, head_end);
    const size_t ct = head.find("Content-Type: ");
    // 14 is the length of "Content-Type: ". If this is the last header, head holds no line end
    // after it; find then returns npos, the length becomes huge and substr cuts it at the end of
    // head, so the value is still right.
    if (ct != std::string::npos) a.content_type = head.substr(ct + 14, head.find("\r\n", ct) - ct - 14);
    a.body = text.substr(head_end + 4);
    return a;
}

// Reads the HTTP endpoints twice: before anyone has joined, when the client count must be 0, and
// with one ENet client, when health, metrics and telemetry must all count 1.
TEST(ServerEndToEnd, HealthMetricsAndTelemetryOverHttp) {
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    ServerProcess srv;
    ASSERT_TRUE(srv.start({"--port", std::to_string(port), "--local-sandbox"}));
    ASSERT_TRUE(srv.wait_for_output(banner(port), 20000)) << srv.out() << srv.err();
    const uint16_t http = static_cast<uint16_t>(port + 1);
    {
        // No viewer yet: nothing is encoded, but every tick still runs its
        // snapshot phase (the hand-off to the transports), and the phase is
        // what the serialize figures measure.
        std::map<std::string, testing::PromFamily> fams;
        HttpAnswer before;
        for (int i = 0; i < 100; ++i) {
            std::vector<std::string> order;
            std::string why;
            // Everything is parsed afresh in each round. Samples left over from an earlier answer
            // would otherwise stand in front, and at(0) would keep showing an old tick count.
            fams.clear();
            before = curl_get(http, "/metrics");
            ASSERT_TRUE(testing::parse_prometheus(before.body, order, fams, why)) << why << "\n" << before.body;
            // Sixty ticks are one second at 60 Hz, enough for the timing figures to hold real
            // samples. at(0) throws when the family is missing, so a renamed metric fails the test
            // instead of reading as zero.
            if (fams["tarnwick_server_ticks_total"].samples.at(0).second >= 60.0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_GE(fams["tarnwick_server_ticks_total"].samples.at(0).second, 60.0);
        EXPECT_EQ(fams["tarnwick_server_clients"].samples.at(0).second, 0.0);
        EXPECT_GT(fams["tarnwick_server_snapshot_serialize_ms"].samples.at(1).second, 0.0) << before.body;
    }
    EnetClient c;
    ASSERT_TRUE(c.connect("127.0.0.1", port, 3000));
    for (int i = 0; i < 200 && c.report.welcomes == 0; ++i) c.service(10);
    for (int i = 0; i < 30; ++i) c.service(10);

    const HttpAnswer health = curl_get(http, "/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.content_type, "application/json; charset=utf-8");
    EXPECT_EQ(health.body.rfind("{\"ok\":true,\"status\":\"ok\",\"service\":\"tarnwick-server\","
                                "\"protocol_version\":34,\"hub_tick\":", 0), 0u) << health.body;
    EXPECT_NE(health.body.find(",\"clients\":1,\"tick_p95_ms\":"), std::string::npos) << health.body;
    // Only the first 20 characters are compared, because the two requests fall on different ticks
    // and the rest of the body contains hub_tick.
    EXPECT_EQ(curl_get(http, "/").body.substr(0, 20), health.body.substr(0, 20));

    // Sandbox mode: a direct loopback peer may read the metrics without a token.
    const HttpAnswer metrics = curl_get(http, "/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_EQ(metrics.content_type, "text/plain; version=0.0.4; charset=utf-8");
    std::vector<std::string> order;
    std::map<std::string, testing::PromFamily> fams;
    std::string why;
    ASSERT_TRUE(testing::parse_prometheus(metrics.body, order, fams, why)) << why << "\n" << metrics.body;
    // An exact count: adding or removing a metric family means changing this number too. The
    // protocol version in the health and telemetry prefixes is fixed in the same way.
    EXPECT_EQ(order.size(), 30u);
    EXPECT_GT(fams["tarnwick_server_ticks_total"].samples.at(0).second, 0.0);
    EXPECT_EQ(fams["tarnwick_server_clients"].samples.at(0).second, 1.0);
    EXPECT_GT(fams["tarnwick_server_tx_bytes_total"].samples.at(0).second, 0.0) << "welcome and snapshots counted";

    const HttpAnswer tele = curl_get(http, "/api/telemetry");
    EXPECT_EQ(tele.status, 200);
    EXPECT_EQ(tele.body.rfind("{\"ok\":true,\"protocol_version\":34,\"hub_tick\":", 0), 0u) << tele.body;
    EXPECT_NE(tele.body.find("\"clients\":{\"enet_udp\":1,\"webrtc_unreliable\":0,\"ws_tcp_fallback\":0}"),
              std::string::npos) << tele.body;
    EXPECT_EQ(curl_get(http, "/metrics/").status, 404);
    // A proxied request is not a direct loopback peer.
    EXPECT_EQ(curl_get(http, "/metrics", "Via: 1.1 proxy").status, 401);
    c.disconnect(1000);
    ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.wait_exit(5000));
    EXPECT_EQ(srv.status, 0);
}

// The loopback permission is switched on and the requests do come from loopback, yet outside the
// sandbox the metrics and telemetry still answer 401 without the right token. /healthz stays open
// to everyone.
TEST(ServerEndToEnd, PublicServerMetricsNeedTheTokenEvenFromLoopback) {
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    const std::string secret = "tkt-0123456789abcdef0123456789abcdef";
    const std::string token = "mtok-abcdef123456";
    ServerProcess srv;
    ASSERT_TRUE(srv.start({"--port", std::to_string(port)},
                          {"TW_TICKET_SECRET=" + secret, "TW_METRICS_TOKEN=" + token, "TW_METRICS_ALLOW_LOOPBACK=1"}));
    ASSERT_TRUE(srv.wait_for_output(banner(port), 20000)) << srv.out() << srv.err();
    const uint16_t http = static_cast<uint16_t>(port + 1);
    EXPECT_EQ(curl_get(http, "/healthz").status, 200);
    const HttpAnswer refused = curl_get(http, "/metrics");
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.body, "{\"ok\":false,\"error\":\"unauthorized\"}");
    EXPECT_EQ(curl_get(http, "/api/telemetry", "Authorization: Bearer wrong").status, 401);
    EXPECT_EQ(curl_get(http, "/metrics", "Authorization: Bearer " + token).status, 200);
    // A public server asks its WebRTC transport to start on the WebRTC port
    // (the sandbox never does); it declines, and no client is counted on it.
    const HttpAnswer tele = curl_get(http, "/api/telemetry", "Authorization: Bearer " + token);
    EXPECT_EQ(tele.status, 200);
    EXPECT_NE(tele.body.find("\"webrtc_unreliable\":0,"), std::string::npos) << tele.body;
    ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.wait_exit(5000));
    // Read after the exit, so the lines printed during shutdown are searched for the two secrets
    // as well.
    const std::string all = srv.out() + srv.err();
    EXPECT_NE(all.find("[server] offline tw1 ticket verification enabled\n"), std::string::npos) << all;
    EXPECT_EQ(all.find(secret), std::string::npos);
    EXPECT_EQ(all.find(token), std::string::npos);
}

// A hello that carries the ticket text unchanged. The name in it differs from the one inside the
// signed ticket; the log lines checked below show the name from the hello.
std::vector<uint8_t> hello_with_ticket(const std::string& ticket) {
    ClientHelloMsg h;
    h.name = "Bones";
    h.client_build = "test-client";
    h.session_ticket = ticket;
    return serialize_hello(h);
}

// Two clients send the same kind of hello, one with a ticket signed with the server's secret and
// one signed with a different key. The welcome count and the logged caps show which of them was
// accepted.
TEST(ServerEndToEnd, SignedSessionTicketGrantsItsRightsAndAForgedOneNothing) {
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    const std::string secret = "tkt-0123456789abcdef0123456789abcdef";
    ServerProcess srv;
    ASSERT_TRUE(srv.start({"--port", std::to_string(port), "--exit-when-empty"}, {"TW_TICKET_SECRET=" + secret}));
    ASSERT_TRUE(srv.wait_for_output(banner(port), 20000)) << srv.out() << srv.err();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Issued five seconds in the past, so that clocks read in whole seconds cannot make it look
    // like a ticket from the future. The last argument is the rights, and 8 comes back as
    // caps=0x08 in the log.
    const std::string good = sign_tw1_ticket("w-good", "Signed Name", 20001, now - 5, now + 600, secret, 8);
    // Correct in form, signed with another key, and asking for more rights than the good one. It
    // is not a reason to disconnect: the player stays in with caps=0x00.
    const std::string forged = sign_tw1_ticket("w-forged", "Forger", 20002, now - 5, now + 600, secret + "x", 15);

    EnetClient a, b;
    ASSERT_TRUE(a.connect("127.0.0.1", port, 3000));
    for (int i = 0; i < 200 && a.report.welcomes == 0; ++i) a.service(10);
    ASSERT_TRUE(b.connect("127.0.0.1", port, 3000));
    for (int i = 0; i < 200 && b.report.welcomes == 0; ++i) b.service(10);
    a.send(hello_with_ticket(good), true);
    b.send(hello_with_ticket(forged), true);
    // The first welcome came on connecting, before the hello, so the wait is for the second. The
    // other client is serviced in the same loop to send its own hello and stay connected.
    for (int i = 0; i < 200 && a.report.welcomes < 2; ++i) {
        a.service(10);
        b.service(0);
    }
    EXPECT_EQ(a.report.welcomes, 2u) << "the new rights come with a fresh welcome";
    EXPECT_TRUE(srv.wait_for_output("[server] player 1 identified as 'Bones' (reg=0, caps=0x08, ", 3000)) << srv.out();
    EXPECT_TRUE(srv.wait_for_output("[server] player 2 identified as 'Bones' (reg=0, caps=0x00, ", 3000)) << srv.out();
    EXPECT_EQ(b.report.welcomes, 1u);
    a.disconnect(1000);
    b.disconnect(1000);
    ASSERT_TRUE(srv.wait_exit(5000));
    const std::string all = srv.out() + srv.err();
    EXPECT_EQ(all.find(secret), std::string::npos);
    // The part after the last dot is searched, not the whole ticket, so a log line that shows just
    // the end of it is found as well.
    EXPECT_EQ(all.find(good.substr(good.rfind('.') + 1)), std::string::npos) << "no ticket in the log";
}

// Valid messages of many kinds: the seeds the hostile bytes are made from.
std::vector<std::vector<uint8_t>> fuzz_seeds() {
    std::vector<std::vector<uint8_t>> s;
    ClientInputMsg in;
    in.seq = 5;
    in.move_forward = 1.0f;
    s.push_back(serialize_input(in));
    s.push_back(make_hello("Fuzz"));
    // Default values are enough for most seeds: what matters is a valid header and length, so that
    // changed bytes get past the first checks and into the decoders.
    s.push_back(serialize_admin(AdminTuningMsg{}));
    ChatSendMsg chat{};
    s.push_back(serialize_chat_send(chat));
    // A payload of 40 bytes gives this seed a part of variable length, where a changed length
    // field no longer matches the bytes that follow.
    VoiceFrameMsg v;
    v.payload.assign(40, 0x7f);
    s.push_back(serialize_voice_frame(v));
    s.push_back(serialize_crew_action(CrewActionMsg{}));
    s.push_back(serialize_ping_pong(MsgType::Ping, PingPongMsg{}));
    s.push_back(serialize_emote_bark(EmoteBarkMsg{}));
    // This message normally travels from the server to a client. Sent the other way, it checks
    // that the server copes with a known kind it does not expect, and its three combatants make it
    // a long one.
    WorldSnapshotMsg snap;
    snap.combatants.resize(3);
    s.push_back(serialize_snapshot(snap));
    return s;
}

// Sends changed copies of the seed messages over ENet and the WebSocket at once. Afterwards a
// bystander must still receive snapshots, a newcomer must still be welcomed, and the server must
// stop with status 0 and an empty stderr.
TEST(ServerEndToEnd, HostileBytesOverBothTransportsNeitherCrashNorStall) {
    const uint16_t port = test::free_port_pair();
    ServerProcess srv;
    ASSERT_TRUE(srv.start({"--port", std::to_string(port), "--local-sandbox"}));
    ASSERT_TRUE(srv.wait_for_output(banner(port), 20000));
    // Held by pointer because it is replaced by a new connection each time the server cuts it off.
    auto e = std::make_unique<EnetClient>();
    EnetClient calm;
    WsClient w;
    ASSERT_TRUE(e->connect("127.0.0.1", port, 3000));
    ASSERT_TRUE(w.connect("127.0.0.1", static_cast<uint16_t>(port + 1), 3000));
    // A bystander that sends nothing hostile.
    ASSERT_TRUE(calm.connect("127.0.0.1", port, 3000));
    // A client sending mostly garbage is cut off after a few dozen messages;
    // the ENet side comes back each time, so that every hostile buffer meets
    // the dispatcher (the WebSocket side stays cut off, its frames unread).
    size_t sent = 0, enet_cut_offs = 0;
    testing::fuzz_decoder(fuzz_seeds(), [&](const uint8_t* data, size_t len) {
        // Alternate the ENet channels and reliability; every buffer also goes over the WebSocket.
        e->send_raw(data, len, static_cast<uint8_t>(sent & 1), (sent % 7) == 0);
        w.send_frame(2, data, len);
        // Servicing after every 16 buffers keeps the loop fast and still lets the clients send
        // their queues and notice a close; the bystander needs it to stay connected.
        if (++sent % 16 == 0) {
            e->service(1);
            w.service(0);
            calm.service(0);
        }
        // Each reconnect takes a new player id, so the cut-offs are counted for the id check at
        // the end.
        if (e->report.closed) {
            ++enet_cut_offs;
            e = std::make_unique<EnetClient>();
            e->connect("127.0.0.1", port, 3000);
        }
    }, 777, 60, 120);
    // Guards the test itself: with few buffers produced, the checks after it would pass without
    // having shown anything.
    ASSERT_GT(sent, 1000u);
    EXPECT_GE(enet_cut_offs, 2u);
    EXPECT_TRUE(w.report.closed);
    // An oversized ENet message (ENet itself would take up to 32 MiB) is refused.
    std::vector<uint8_t> huge(300000, 0x41);
    e->send_raw(huge.data(), huge.size(), 1, true);
    // Raw garbage instead of a WebSocket handshake, and an unframed stream on an open socket.
    const int raw = tcp_connect_loopback(static_cast<uint16_t>(port + 1), 2000);
    std::vector<uint8_t> junk(9000, 0xEE);
    ::send(raw, junk.data(), junk.size(), MSG_NOSIGNAL);
    w.send_raw(junk.data(), junk.size());
    // The 9000 bytes hold no blank line that would end an HTTP header, so the close has to come
    // without a complete request.
    EXPECT_TRUE(wait_for_peer_close(raw, 3000));
    close(raw);
    // Still serving: the bystander keeps getting snapshots and a newcomer is welcomed.
    // (Thirty more within five seconds: a loaded machine running the
    // sanitizer build may tick slower than real time, but never stalls.)
    const uint64_t before = calm.report.snapshots;
    // Up to 500 rounds for 31 more snapshots. The test asks for progress, not for a rate, so a
    // slow sanitizer build passes and a stalled server does not.
    for (int i = 0; i < 500 && calm.report.snapshots <= before + 30; ++i) calm.service(10);
    EXPECT_GT(calm.report.snapshots, before + 30);
    EXPECT_FALSE(calm.report.closed);
    EnetClient late;
    ASSERT_TRUE(late.connect("127.0.0.1", port, 3000));
    for (int i = 0; i < 200 && late.report.welcomes == 0; ++i) late.service(10);
    EXPECT_EQ(late.report.welcomes, 1u);
    // Ids are given out in order and not used again: the first three clients took 1 to 3, each
    // reconnect took one more, and the newcomer gets the next. After 2 cut-offs that is 4 + 2 = 6.
    EXPECT_EQ(late.report.player_id, 4u + enet_cut_offs);

    ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.wait_exit(10000));
    EXPECT_EQ(srv.status, 0);
    EXPECT_EQ(srv.err(), "");
}

// ---- hostile traffic at the doors ----

int socket_from(int type, const std::string& source) {
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &a.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

sockaddr_in loopback_to(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Sends forged connects from each socket at `per_second` until stopped
// (or, with `fresh` sockets, from that many new sockets on 127.0.0.1 per
// step, each on its own port, until `limit` are sent: a forged source port
// per connect, so that no per-socket limit applies).
struct ConnectFlood {
    std::atomic<bool> stop{false};
    // Counts attempts: the result of sendto is not looked at. The tests wait on this number to
    // know that the flood is under way.
    std::atomic<uint64_t> sent{0};
    std::thread thread;
    // The sockets are borrowed: the thread works on its own copy of the descriptor list, and the
    // caller closes them only after the thread has been joined. per_second counts steps, not
    // packets, and must not be 0, since the step length is divided by it.
    ConnectFlood(std::vector<int> fds, uint16_t port, int per_second, int fresh = 0, uint64_t limit = UINT64_MAX) {
        // Started in the constructor's body, when stop and sent already have their values. The
        // thread holds this, so the object must stay where it is until the join.
        thread = std::thread([this, fds, port, per_second, fresh, limit] {
            const sockaddr_in to = loopback_to(port);
            uint32_t id = 0x1000;
            // One step sends once from each socket in fds plus once from each fresh one. 300 steps
            // a second with 10 fresh sockets make about 3000 connects; 100 steps with 16 sockets
            // make 1600. The sleep comes on top of the sending time, so the real rate is somewhat
            // lower.
            const int64_t step_us = 1'000'000 / per_second;
            auto send_from = [&](int fd) {
                // The id is raised before each use, so no two connects of one flood are the same
                // packet.
                const std::vector<uint8_t> d = forged_enet_connect(++id);
                sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
                ++sent;
            };
            // The limit is looked at between steps, not between packets, so a step can run past it
            // unless the limit is a multiple of the step size: with 10 a step, 3000 is hit
            // exactly.
            while (!stop.load() && sent.load() < limit) {
                for (int fd : fds) send_from(fd);
                for (int i = 0; i < fresh; ++i) {
                    const int fd = socket_from(SOCK_DGRAM, "127.0.0.1");
                    if (fd < 0) continue;
                    send_from(fd);
                    close(fd);
                }
                usleep(static_cast<useconds_t>(step_us));
            }
        });
    }
    // Joins without asking whether the thread can be joined, so whoever joins it earlier has to
    // put another thread in its place.
    ~ConnectFlood() {
        stop.store(true);
        thread.join();
    }
};

// Milliseconds from opening an ENet connection to its welcome; -1 when none came in 5 s.
int64_t enet_join_ms(uint16_t port) {
    // The clock runs from before the open, so every delay that a flood causes in the ENet
    // handshake is part of the result.
    const int64_t t0 = now_ms();
    EnetClient c;
    if (!c.open("127.0.0.1", port)) return -1;
    while (c.report.welcomes == 0 && now_ms() - t0 < 5000) c.service(5);
    return c.report.welcomes > 0 ? now_ms() - t0 : -1;
}

// Reads the refusal counters by reason. No token is sent, so it works against a sandbox server.
// When the answer cannot be parsed the map is empty, and at() in the callers then throws.
std::map<std::string, double> refusal_counts(uint16_t http) {
    std::map<std::string, double> out;
    const HttpAnswer m = curl_get(http, "/metrics");
    std::vector<std::string> order;
    std::map<std::string, testing::PromFamily> fams;
    std::string why;
    if (!testing::parse_prometheus(m.body, order, fams, why)) return out;
    for (const auto& [label, value] : fams["tarnwick_server_refusals_total"].samples) {
        // The label looks like {reason="ws_oversized"}: 9 characters before the name and 2 after
        // it, 11 in all. At 23 characters that leaves 12, the length of ws_oversized.
        out[label.substr(9, label.size() - 11)] = value;  // {reason="..."}
    }
    return out;
}

// Three floods in turn, each with real joins in the middle: one socket sending fast, a new source
// port for every connect, and sixteen source addresses. The refusal counters at the end show that
// the limits were really reached and not just that the joins worked.
TEST(ServerEndToEnd, RealPlayersJoinDuringForgedConnectFloods) {
    const uint16_t port = test::free_port_pair();
    ServerProcess srv;
    ASSERT_TRUE(srv.start({"--port", std::to_string(port), "--local-sandbox"}));
    ASSERT_TRUE(srv.wait_for_output(banner(port), 20000)) << srv.out() << srv.err();
    {
        // One socket on the real client's own address, as fast as it can go
        // (the address a load run uses, so only the per-socket limit applies).
        const int fd = socket_from(SOCK_DGRAM, "127.0.0.1");
        ASSERT_GE(fd, 0);
        ConnectFlood flood({fd}, port, 5000);
        // Past the peer table's 128 slots many times over before the real client comes.
        for (int i = 0; i < 5000 && flood.sent.load() < 640; ++i) usleep(1000);
        ASSERT_GE(flood.sent.load(), 640u);
        const int64_t ms = enet_join_ms(port);
        // The lower bound needs its own check: enet_join_ms gives -1 for a failed join, and -1
        // would pass the upper bound.
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 2000);
        flood.stop.store(true);
        flood.thread.join();
        // The thread has been joined and the destructor joins once more, which throws
        // std::system_error for a thread that is not joinable. An empty thread gives it something
        // to join.
        flood.thread = std::thread([] {});
        // Closed after the join, so the flood thread cannot send on a descriptor that is closed or
        // already used for something else.
        close(fd);
    }
    {
        // 3,000 connects from the player's own address, each from a port of
        // its own (as a forged flood would), about 3,000 a second: a real
        // join in the middle of it is welcomed within a second.
        ConnectFlood flood({}, port, 300, 10, 3000);
        for (int i = 0; i < 5000 && flood.sent.load() < 1000; ++i) usleep(1000);
        ASSERT_GE(flood.sent.load(), 1000u);
        // At least 1000 of the 3000 connects must still be ahead when the join starts; otherwise
        // it would run after the flood and not during it.
        EXPECT_LT(flood.sent.load(), 2000u) << "the flood ran ahead of the join";
        const int64_t ms = enet_join_ms(port);
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 1000);
        // stop is not set here: the thread ends by itself at its limit, and the count of 3000
        // below depends on that.
        flood.thread.join();
        flood.thread = std::thread([] {});
        EXPECT_EQ(flood.sent.load(), 3000u);
    }
    {
        // A slower flood from sixteen addresses.
        std::vector<int> fds;
        for (int i = 0; i < 16; ++i) {
            fds.push_back(socket_from(SOCK_DGRAM, "127.0.0." + std::to_string(2 + i)));
            ASSERT_GE(fds.back(), 0);
        }
        ConnectFlood flood(fds, port, 100);
        for (int i = 0; i < 5000 && flood.sent.load() < 1600; ++i) usleep(1000);  // a second or more of it
        ASSERT_GE(flood.sent.load(), 1600u);
        for (int round = 0; round < 2; ++round) {
            const int64_t ms = enet_join_ms(port);
            EXPECT_GE(ms, 0) << round;
            EXPECT_LT(ms, 2000) << round;
        }
        flood.stop.store(true);
        flood.thread.join();
        flood.thread = std::thread([] {});
        for (int fd : fds) close(fd);
    }
    const std::map<std::string, double> refused = refusal_counts(static_cast<uint16_t>(port + 1));
    EXPECT_GT(refused.at("enet_connect_rate"), 0.0);
    // Which of these three stops a given connect depends on timing, so the sum is tested and not
    // one of them.
    EXPECT_GT(refused.at("enet_address_cap") + refused.at("enet_half_open_evicted") +
                  refused.at("enet_handshake_timeout"), 0.0);
    EXPECT_NE(srv.out().find("[server] refused enet_connect_rate from 127.0.0.1 ("), std::string::npos);
    ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.wait_exit(10000));
    EXPECT_EQ(srv.status, 0);
}

// Opens 80 TCP connections that send nothing and then checks that a health request and a real
// player still get through. A second WebSocket client that completes the upgrade but sends no
// hello has to be closed with a reason.
TEST(ServerEndToEnd, IdleSocketsNeitherStarveHealthChecksNorPlayers) {
    const uint16_t port = test::free_port_pair();
    const uint16_t http = static_cast<uint16_t>(port + 1);
    ServerProcess srv;
    ASSERT_TRUE(srv.start({"--port", std::to_string(port), "--local-sandbox"}));
    ASSERT_TRUE(srv.wait_for_output(banner(port), 20000)) << srv.out() << srv.err();
    // 64 idle sockets from this address and 16 from another.
    std::vector<int> idle;
    for (int i = 0; i < 80; ++i) {
        const int fd = socket_from(SOCK_STREAM, i < 64 ? "127.0.0.1" : "127.0.0.2");
        ASSERT_GE(fd, 0);
        const sockaddr_in to = loopback_to(http);
        ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)), 0);
        idle.push_back(fd);
    }
    usleep(100000);
    const HttpAnswer health = curl_get(http, "/healthz");
    EXPECT_EQ(health.status, 200);
    WsClient player, silent;
    ASSERT_TRUE(player.connect("127.0.0.1", http, 3000));
    player.send(make_hello("Steady"));
    for (int i = 0; i < 300 && player.report.welcomes == 0; ++i) player.service(10);
    EXPECT_EQ(player.report.welcomes, 1u);
    // Upgraded but never says hello: closed with a reason after a few seconds.
    ASSERT_TRUE(silent.connect("127.0.0.1", http, 3000));
    const int64_t t0 = now_ms();
    // Eight seconds is the limit of the wait; the loop ends as soon as the silent client is
    // closed. The player is serviced alongside, so the later check can tell closing one client
    // from closing both.
    while (!silent.report.closed && now_ms() - t0 < 8000) {
        silent.service(10);
        player.service(0);
        // Sends in the first 10 ms of each half second. Depending on how long a round takes, that
        // is one hello, several or none, and the checks do not depend on the number.
        if ((now_ms() - t0) % 500 < 10) player.send(make_hello("Steady"));
    }
    EXPECT_TRUE(silent.report.closed);
    EXPECT_EQ(silent.report.close_code, 1008);
    EXPECT_EQ(silent.report.close_reason, "no hello");
    EXPECT_FALSE(player.report.closed);
    const std::map<std::string, double> refused = refusal_counts(http);
    EXPECT_GT(refused.at("ws_pending_evicted"), 0.0);
    EXPECT_GE(refused.at("ws_address_cap"), 8.0) << "16 sockets from one address, 8 allowed";
    // Only the silent client counts: the player said hello, and the idle sockets never got as far
    // as the upgrade.
    EXPECT_EQ(refused.at("ws_no_hello"), 1.0);
    for (int fd : idle) close(fd);
    ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.wait_exit(10000));
}

// Each fault gets its own connection and must come back with its own close code; a hello split
// correctly into two fragments must pass. The counters at the end tie the closes to the reasons
// the server recorded.
TEST(ServerEndToEnd, FramingFaultsCloseWithTheirCodes) {
    const uint16_t port = test::free_port_pair();
    const uint16_t http = static_cast<uint16_t>(port + 1);
    ServerProcess srv;
    ASSERT_TRUE(srv.start({"--port", std::to_string(port), "--local-sandbox"}));
    ASSERT_TRUE(srv.wait_for_output(banner(port), 20000)) << srv.out() << srv.err();
    // Sends the raw bytes on a new connection and gives back the close code the client saw. A
    // failed connect returns 0, which none of the expected codes equals.
    auto closed_with = [&](const std::vector<uint8_t>& bytes, bool hello_first) -> uint16_t {
        WsClient c;
        if (!c.connect("127.0.0.1", http, 3000)) return 0;
        if (hello_first) c.send(make_hello("Frag"));
        c.send_raw(bytes.data(), bytes.size());
        for (int i = 0; i < 300 && !c.report.closed; ++i) c.service(10);
        return c.report.close_code;
    };
    const std::vector<uint8_t> hello = make_hello("Frag");
    // The last argument leaves out the mask. The WebSocket standard requires it on every frame
    // from a client, and 1002 is its code for a protocol error.
    EXPECT_EQ(closed_with(ws_client_frame(2, hello.data(), hello.size(), false), false), 1002) << "unmasked";
    const std::vector<uint8_t> huge_len = {0x82, 0xFF, 0, 0, 0, 0, 0, 0x10, 0, 0, 1, 2, 3, 4};
    // Only a frame header goes out, with no payload behind it, so the server has to close on the
    // announced length alone and not after collecting the bytes.
    EXPECT_EQ(closed_with(huge_len, false), 1009) << "1 MiB announced";
    // A fragmented message past the cap.
    std::vector<uint8_t> big(40000, 0x11);
    std::vector<uint8_t> frags = ws_client_frame(2, big.data(), big.size(), true);
    // Clears the top bit, which marks the last frame of a message. The second frame, with opcode
    // 0, continues it. Each part has 40000 bytes and would pass alone; together they are 80000,
    // above the cap of 65536.
    frags[0] &= 0x7F;
    const std::vector<uint8_t> more = ws_client_frame(0, big.data(), big.size(), true);
    frags.insert(frags.end(), more.begin(), more.end());
    EXPECT_EQ(closed_with(frags, true), 1009) << "fragments past 64 KiB";
    // A close payload is a two-byte code followed by the reason text. The byte 0xFF cannot occur
    // in UTF-8, and 1007 is the code for text that is not valid.
    const std::vector<uint8_t> bad_reason = {0x03, 0xE8, 'b', 'y', 0xFF};
    EXPECT_EQ(closed_with(ws_client_frame(8, bad_reason.data(), bad_reason.size(), true), true), 1007)
        << "a close reason that is not UTF-8";
    // A hello in two fragments is one message.
    WsClient f;
    ASSERT_TRUE(f.connect("127.0.0.1", http, 3000));
    const size_t half = hello.size() / 2;
    std::vector<uint8_t> two = ws_client_frame(2, hello.data(), half, true);
    // The same step as for the oversized message, but with a whole hello inside. Each half is
    // framed on its own, so the server has to unmask each part before it joins them.
    two[0] &= 0x7F;
    const std::vector<uint8_t> rest = ws_client_frame(0, hello.data() + half, hello.size() - half, true);
    two.insert(two.end(), rest.begin(), rest.end());
    f.send_raw(two.data(), two.size());
    EXPECT_TRUE(srv.wait_for_output("identified as 'Frag' (reg=0, caps=0x00, client vtest-client)\n", 3000))
        << srv.out();
    for (int i = 0; i < 20; ++i) f.service(10);
    EXPECT_FALSE(f.report.closed);
    const std::map<std::string, double> refused = refusal_counts(http);
    // Exact counts for this server's lifetime: one unmasked frame and two oversized messages, the
    // announced length and the joined fragments. Another such case in this test changes these
    // numbers.
    EXPECT_EQ(refused.at("ws_unmasked_frame"), 1.0);
    EXPECT_EQ(refused.at("ws_oversized"), 2.0);
    ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.wait_exit(10000));
}

// One client on each transport, both welcomed before the signal, must be told about the stop: the
// ENet peer by a disconnect, the WebSocket peer by a close frame with a reason.
TEST(ServerEndToEnd, SigtermTellsEveryClient) {
    const uint16_t port = test::free_port_pair();
    ServerProcess srv;
    ASSERT_TRUE(srv.start({"--port", std::to_string(port), "--local-sandbox"}));
    ASSERT_TRUE(srv.wait_for_output(banner(port), 20000)) << srv.out() << srv.err();
    EnetClient e;
    WsClient w;
    ASSERT_TRUE(e.connect("127.0.0.1", port, 3000));
    ASSERT_TRUE(w.connect("127.0.0.1", static_cast<uint16_t>(port + 1), 3000));
    w.send(make_hello("Leaving"));
    for (int i = 0; i < 300 && (e.report.welcomes == 0 || w.report.welcomes == 0); ++i) {
        e.service(5);
        w.service(5);
    }
    ASSERT_EQ(e.report.welcomes, 1u);
    ASSERT_EQ(w.report.welcomes, 1u);
    ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
    // Both clients go on being serviced after the signal, since a close is seen only when the
    // client reads it.
    for (int i = 0; i < 400 && !(e.report.closed && w.report.closed); ++i) {
        e.service(5);
        w.service(5);
    }
    EXPECT_TRUE(e.report.closed) << "an ENet disconnect, not a time-out";
    EXPECT_TRUE(w.report.closed);
    // 1001 is the standard code for an endpoint that is going away.
    EXPECT_EQ(w.report.close_code, 1001);
    EXPECT_EQ(w.report.close_reason, "server shutting down");
    ASSERT_TRUE(srv.wait_exit(10000));
    EXPECT_EQ(srv.status, 0);
}

}  // namespace

// The backend worker: a dead-letter replay into the spool, a start against a
// loopback backend, and refusals that never print the secret.
// The JSON value after "key": (an object, array, string or plain value), as it stands; empty when absent.
std::string json_value(const std::string& body, const std::string& key) {
    // A text scan, not a JSON parser: it takes the first place where the quoted key and a colon
    // stand together, at whatever depth, so a key that also occurs earlier in the body gives the
    // earlier value. The result keeps its bytes as sent, which is what the comparisons between two
    // syncs need.
    const size_t at = body.find("\"" + key + "\":");
    if (at == std::string::npos) return std::string();
    // Three characters more than the key: its two quotes and the colon.
    size_t i = at + key.size() + 3;
    const size_t start = i;
    int depth = 0;
    bool in_string = false;
    for (; i < body.size(); ++i) {
        const char c = body[i];
        if (in_string) {
            // Skips the character after a backslash, so an escaped quote does not end the string.
            // questStateJson, a JSON text inside a string, is full of them.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            // A string that is itself the value ends at its closing quote, and both quotes are
            // part of the result. Strings inside an object or array just go on.
            if (depth == 0 && !in_string) return body.substr(start, i + 1 - start);
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') {
            // At depth 0 this bracket closes the object around the value, so a plain value ends in
            // front of it: for gold in {"gold":900} the result is 900.
            if (depth == 0) return body.substr(start, i - start);
            // Closes the bracket that opened the value, which is included: for b in
            // {"a":1,"b":[2,3]} the result is [2,3].
            if (--depth == 0) return body.substr(start, i + 1 - start);
        } else if (c == ',' && depth == 0) {
            return body.substr(start, i - start);
        }
    }
    return body.substr(start);
}

// The bodies of the player-state syncs the stand-in received, oldest first.
bool is_state_sync(const std::string& raw) { return raw.find("/api/internal/player-state-sync") != std::string::npos; }

// The bodies of the state syncs among the requests the backend took (emptied).
std::vector<std::string> sync_bodies(std::vector<std::string>& raws) {
    std::vector<std::string> out;
    for (const std::string& raw : raws) {
        // Other requests to the backend, such as the reads of the stored state, are dropped here.
        // The order of the rest is kept, so back() of the result is the newest sync.
        if (!is_state_sync(raw)) continue;
        const size_t head = raw.find("\r\n\r\n");
        if (head != std::string::npos) out.push_back(raw.substr(head + 4));
    }
    // Emptied so that the next session starts with its own requests and cannot be judged by syncs
    // of the one before.
    raws.clear();
    return out;
}

// The stored state has been applied to the session (a quest sync carries the
// stored goal, quest 1, which a fresh warrior does not have) and the warrior
// has risen (ready in the last snapshot), so it can act on its stores.
bool stored_state_live(const testclient::ClientReport& r) {
    // Looks up the player's own warrior in the last snapshot by its skeleton id. Until it is there
    // and Ready the answer is no, even if the quest sync has already come.
    const auto own = std::find_if(r.last_combatants.begin(), r.last_combatants.end(),
                                  [&](const CombatantState& c) { return c.entity_id == r.skeleton_id; });
    if (r.skeleton_id == 0 || own == r.last_combatants.end() || own->phase != CombatPhase::Ready) return false;
    for (const std::vector<uint8_t>& m : r.kept) {
        MsgType kind{};
        uint16_t version = 0;
        QuestSyncMsg q;
        // The header is read first, so the quest decoder sees nothing but quest syncs; other kinds
        // and messages that do not decode are passed over.
        if (!peek_msg_header(m.data(), m.size(), kind, version) || kind != MsgType::QuestSync ||
            !deserialize_quest_sync(m.data(), m.size(), q)) {
            continue;
        }
        for (const QuestGoalNet& g : q.goals) {
            if (g.id == 1) return true;
        }
        // A finished quest no longer stands among the goals, so the completed list counts as a
        // sign of the stored state as well.
        if (std::find(q.completed.begin(), q.completed.end(), 1u) != q.completed.end()) return true;
    }
    return false;
}

// Fills the four fields most equipment actions need and leaves the rest at their defaults. An
// action that also needs source_slot is built by hand, as the move between stores is further down.
std::vector<uint8_t> equip_msg(EquipActionKind k, uint16_t index, uint8_t choice, const std::string& name) {
    EquipActionMsg m{};
    m.action = static_cast<uint8_t>(k);
    m.index = index;
    m.choice = choice;
    m.name = name;
    return serialize_equip_action(m);
}

TEST(ServerEndToEnd, APlayersProgressIsSyncedAndRestoredAcrossARestart) {
    stand_in::StandIn backend;
    const std::string internal = "s3cr3t-value-xyz";
    ASSERT_TRUE(backend.start(0, internal));
    const std::string vault = R"([{"category":1,"subtype":0,"targetBone":0,"count":1,"itemDefId":61441,"itemSeed":0},)"
                              R"({"category":4,"subtype":3,"targetBone":0,"count":12,"itemDefId":61488,"itemSeed":5}])";
    // A bound mythic with one cleanse left, and a stack in the island storehouse.
    const std::string custody =
        R"({"cleanseCounter":1,"ossuary":[{"category":1,"subtype":5,"targetBone":0,"count":1,"itemDefId":0,"itemSeed":0,"mythic":1,"auxValue":0}],)"
        R"("stores":[[],[],[{"category":4,"subtype":3,"targetBone":0,"count":12,"itemDefId":61488,"itemSeed":5}],[],[]]})";
    backend.set_answer("/api/internal/player-state-read", 200,
                       R"({"crypt":{"equippedLoadout":2,"vault":)" + vault + R"(,"custody":)" + custody +
                           R"(,"questStateJson":"{\"v\":1,\"pinned\":[],\"goals\":[{\"id\":1,\"status\":2,\"step\":0,\"stepCount\":1,\"inkMask\":1,\"progress\":[0]}]}"},)"
                           R"("inventory":{"gold":900}})");
    char tmpl[] = "/tmp/tw_e2e_progress_XXXXXX";
    // mkdtemp writes the final name into the array, which therefore has to be writable and not a
    // literal. The folder it makes is private to the user; the server refuses a spool in a folder
    // that others may write to.
    const std::string dir = mkdtemp(tmpl);
    const std::string secret = "tkt-0123456789abcdef0123456789abcdef";
    const std::vector<std::string> env = {"TW_VESK_API_URL=http://127.0.0.1:" + std::to_string(backend.port),
                                          "TW_INTERNAL_SECRET=" + internal, "TW_TICKET_SECRET=" + secret,
                                          "TW_VESK_SPOOL_PATH=" + dir + "/spool.jsonl"};
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // One ticket serves all three sessions, so its 600 seconds have to cover the whole test. It
    // grants no extra rights.
    const std::string ticket = sign_tw1_ticket("w-e2e", "Rook", 20001, now - 5, now + 600, secret, 0);
    QuestActionMsg pin{};
    pin.action = static_cast<uint8_t>(QuestAction::Pin);
    pin.quest_id = 1;

    // A session on a server: join with the ticket, wait for the stored state, act, leave.
    uint32_t wallet_seen = 0;        // the wallet the player's last snapshot showed
    std::string server_out;          // what the last server printed
    // play appends to this list and sync_bodies empties it, so after each session it holds that
    // session's requests.
    std::vector<std::string> taken;  // the requests the backend took
    // `done` tells the state the leaving warrior's sync carries once all of the
    // session's changes have reached it.
    const std::vector<const char*> store_keys = {"vault",    "custody",   "armoryStands",   "customClasses",
                                                 "fieldSackSlots", "hearthBind", "questStateJson", "equippedLoadout"};
    // True when a sync carries every one of the eight stores, each with some value. The second
    // session changes nothing that could be recognised, so this is its sign of a complete sync.
    auto whole_stores = [&](const std::string& body) {
        return std::all_of(store_keys.begin(), store_keys.end(),
                           [&](const char* key) { return !json_value(body, key).empty(); });
    };
    // Runs one session from server start to server exit. It returns an empty string on success and
    // otherwise a text saying how far it came, which ASSERT_EQ against "" then prints. The early
    // returns need no cleanup, since the ServerProcess destructor stops the child.
    auto play = [&](const std::vector<std::vector<uint8_t>>& acts,
                    const std::function<bool(const std::string&)>& done) {
        const uint16_t port = test::free_port_pair();
        ServerProcess srv;
        if (!srv.start({"--port", std::to_string(port)}, env)) return std::string("no start");
        if (!srv.wait_for_output(banner(port), 20000)) return srv.out() + srv.err();
        EnetClient c;
        // stored_state_live searches the messages and combatants that the report retains, so both
        // switches are set before the connection is opened and the first message can arrive.
        c.report.keep_other = true;
        c.report.keep_world = true;
        if (!c.connect("127.0.0.1", port, 3000)) return std::string("no connect");
        for (int i = 0; i < 200 && c.report.welcomes == 0; ++i) c.service(10);
        c.send(hello_with_ticket(ticket), true);
        // The stored state arrives and is applied; then the warrior acts.
        const int64_t until = now_ms() + 20000;
        while (now_ms() < until && !stored_state_live(c.report)) c.service(10);
        if (!stored_state_live(c.report)) return std::string("the stored state was never applied");
        // Sent in order and reliably, and only after the stored state is live: an action on the
        // vault before that would meet the stores of a fresh warrior.
        for (const auto& a : acts) c.send(a, true);
        // Half a second for the server to carry out the actions and send snapshots; the wallet is
        // read from the last of them before the client leaves.
        const int64_t settle = now_ms() + 500;
        while (now_ms() < settle) c.service(10);
        wallet_seen = c.report.last_wallet_gold;
        c.disconnect(1000);
        // Leaving flushes the warrior's state; the worker posts it.
        const int64_t drain = now_ms() + 20000;
        bool synced = false;
        while (!synced && now_ms() < drain) {
            for (std::string& raw : backend.take_raw_requests()) {
                const size_t head = raw.find("\r\n\r\n");
                // Once true it stays true, so the remaining requests of a batch are still moved
                // into taken but cannot undo the result. The body is cut out before the request is
                // moved away.
                synced = synced || (is_state_sync(raw) && head != std::string::npos && done(raw.substr(head + 4)));
                taken.push_back(std::move(raw));
            }
            if (!synced) usleep(20000);
        }
        kill(srv.pid, SIGTERM);
        srv.wait_exit(10000);
        server_out = srv.out();
        // Takes what came in during the shutdown. A sync that arrived late is then the last in
        // taken, and the tests compare the newest one.
        for (std::string& raw : backend.take_raw_requests()) taken.push_back(std::move(raw));
        return synced ? std::string() : std::string("no state sync after leaving");
    };

    // The stored weapon (vault entry 0) goes into the main hand; the loadout's weapon takes its place.
    // The mythic is cleansed into the unbound backpack; the stack moves from the storehouse to the guild warehouse.
    EquipActionMsg move{};
    move.action = static_cast<uint8_t>(EquipActionKind::MoveUnboundItem);
    move.choice = 2;
    move.source_slot = 4;
    // Six actions in one session, each touching a different store, so that one sync has to carry
    // them all. The checks after it go through the stores one by one.
    ASSERT_EQ(play({equip_msg(EquipActionKind::SwapVaultIntoPlace, 0, 0, ""),
                    equip_msg(EquipActionKind::RenameBuild, 1, 0, "E2E Stand"),
                    equip_msg(EquipActionKind::SetCustomClassCrest, 0, 7, ""), serialize_quest_action(pin),
                    equip_msg(EquipActionKind::CleanseBoundMythic, 0, 0, ""), serialize_equip_action(move)},
                   [](const std::string& body) {
                       // Several syncs may be sent while the session runs, and an early one may
                       // hold part of the changes. Asking for both the new stand name and the
                       // spent cleanse passes over those.
                       return body.find("E2E Stand") != std::string::npos &&
                              body.find("\"cleanseCounter\":0") != std::string::npos;
                   }),
              "");
    EXPECT_EQ(wallet_seen, 900u) << "the backend's wallet";
    const std::vector<std::string> first = sync_bodies(taken);
    ASSERT_FALSE(first.empty()) << "the leaving player's state reached the backend";
    const std::string last = first.back();
    EXPECT_NE(last.find("\"warriorId\":\"w-e2e\""), std::string::npos) << last;
    const std::string synced_vault = json_value(last, "vault");
    const std::string stack = R"({"category":4,"subtype":3,"targetBone":0,"count":12,"itemDefId":61488,"itemSeed":5})";
    // The stored weapon had subtype 1/0 and left entry 0; the piece with subtype 2 now at the
    // front came out of the warrior's hand. A swap that only removed the weapon would fail here.
    EXPECT_EQ(synced_vault.rfind(R"([{"category":1,"subtype":2,)", 0), 0u) << "the weapon that came off: " << synced_vault;
    EXPECT_NE(synced_vault.find("}," + stack + "]"), std::string::npos) << "the stack, byte for byte: " << synced_vault;
    EXPECT_NE(json_value(last, "buildConfig").find("\"mainWeapon\":0,"), std::string::npos) << last;
    EXPECT_NE(json_value(last, "armoryStands").find("\"standName\":\"E2E Stand\""), std::string::npos) << last;
    EXPECT_EQ(json_value(last, "customClasses").rfind("[{\"crest\":7,", 0), 0u) << last;
    // The quest state is JSON inside a JSON string, so its quotes arrive escaped and the text
    // searched for has to contain the backslashes.
    EXPECT_NE(json_value(last, "questStateJson").find("\\\"pinned\\\":[1]"), std::string::npos) << last;
    const std::string synced_custody = json_value(last, "custody");
    EXPECT_EQ(synced_custody.rfind(R"({"cleanseCounter":0,"ossuary":[],"stores":[[{"category":1,"subtype":5,)", 0), 0u)
        << "the cleanse spent, the mythic in the unbound backpack: " << synced_custody;
    // The stack started in the third of the five lists and must now be in the fifth, with the ones
    // between empty, so it was moved and not copied.
    EXPECT_NE(synced_custody.find("],[],[],[" + stack + "]]}"), std::string::npos) << "the stack in the warehouse";

    // The backend now holds what was synced; a restarted server gives it back.
    backend.set_answer("/api/internal/player-state-read", 200,
                       "{\"crypt\":" + last + ",\"inventory\":{\"gold\":900}}");
    // Renaming a stand to its own name changes nothing and sends the whole stores back.
    ASSERT_EQ(play({serialize_quest_action(pin), equip_msg(EquipActionKind::RenameBuild, 1, 0, "E2E Stand")}, whole_stores),
              "");
    EXPECT_EQ(wallet_seen, 900u) << "the same wallet after the restart";
    const std::vector<std::string> second = sync_bodies(taken);
    ASSERT_FALSE(second.empty()) << "the returning player's state was synced";
    const std::string again = second.back();
    for (const char* key : store_keys) {
        // Tested before the comparison, because two missing values would also be equal.
        EXPECT_FALSE(json_value(again, key).empty()) << key << ": " << again;
        EXPECT_EQ(json_value(again, key), json_value(last, key)) << key;
    }

    // Three bone-dust owed to the warrior when a server stopped wait for it on the next one,
    // reach its intake on arrival, are banked when it leaves, and are owed no more.
    const std::string owed = dir + "/spool.jsonl.owed";
    {
        // The inner scope closes the stream, so the line is in the file before play starts the
        // server that reads it.
        std::ofstream f(owed);
        f << "772d653265 4 1 0 3 0 0\n";  // "w-e2e" in hex, then the item
    }
    backend.set_answer("/api/internal/player-state-read", 200,
                       "{\"crypt\":" + again + ",\"inventory\":{\"gold\":900}}");
    // The same item as in the owed line, field by field: category 4, subtype 1, bone 0, count 3.
    // The text stops after the count, so the fields behind it are left open.
    const std::string dust = R"({"category":4,"subtype":1,"targetBone":0,"count":3,)";
    // No actions this time: arriving and leaving alone must bring the item into the vault, and the
    // session counts as synced when it is there.
    ASSERT_EQ(play({}, [&](const std::string& body) { return json_value(body, "vault").find(dust) != std::string::npos; }),
              "");
    EXPECT_NE(server_out.find("[server] 1 owed items restored for their warriors\n"), std::string::npos) << server_out;
    const std::vector<std::string> third = sync_bodies(taken);
    ASSERT_FALSE(third.empty());
    EXPECT_NE(json_value(third.back(), "vault").find(dust), std::string::npos)
        << third.back();
    // An emptied list matters as much as the delivery: a line left in place would hand out the
    // same item again on the next start.
    EXPECT_EQ(test::slurp(owed), "") << "delivered, so owed no more";
    backend.stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// The parts run one after another in the same temporary folder and build on each other: the replay
// creates the spool that the normal start then uses, and its folder serves as a wrong spool path
// at the end.
TEST(ServerEndToEnd, BackendWorkerReplayStartAndRefusals) {
    char tmpl[] = "/tmp/tw_e2e_sync_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    // The folder state is not created here, so the first replay also shows that the server makes a
    // missing spool folder itself.
    const std::string spool = dir + "/state/spool.jsonl";
    const std::string dl = dir + "/dead.jsonl";
    {
        std::ofstream f(dl);
        f << "{\"seq\":3,\"idempotencyKey\":\"k1\",\"warriorKey\":\"w\",\"lastStatus\":400,"
             "\"poisonAttempts\":0,\"outageAttempts\":0,\"payload\":{\"warriorId\":\"w\"}}\n";
    }
    {
        ServerProcess srv;
        ASSERT_TRUE(srv.start({"--replay-deadletter", dl}, {"TW_VESK_SPOOL_PATH=" + spool}));
        ASSERT_TRUE(srv.wait_exit(20000));
        EXPECT_EQ(srv.status, 0);
        EXPECT_EQ(srv.out(), "[vesk-sync] re-queued 1 dead-letter event(s) into '" + spool + "'\n");
        // The spool has its own numbering: the event was number 3 in the dead-letter file and
        // becomes 1 here, with key, warrior and payload carried over. A tab separates the fields.
        EXPECT_EQ(test::slurp(spool), "SEQ\t1\tk1\tw\t{\"warriorId\":\"w\"}\n");
    }
    {
        ServerProcess again;  // the replayed line left the file: nothing is queued twice
        ASSERT_TRUE(again.start({"--replay-deadletter", dl}, {"TW_VESK_SPOOL_PATH=" + spool}));
        ASSERT_TRUE(again.wait_exit(20000));
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.out(), "[vesk-sync] re-queued 0 dead-letter event(s) into '" + spool + "'\n");
        EXPECT_EQ(test::slurp(spool), "SEQ\t1\tk1\tw\t{\"warriorId\":\"w\"}\n");
    }
    const uint16_t port = test::free_port_pair();
    {
        ServerProcess srv;
        // The server ends by itself after a second, and status 0 shows that a backend that does
        // not answer keeps it neither from starting nor from stopping.
        ASSERT_TRUE(srv.start({"--port", std::to_string(port), "--duration", "1"},
                              {"TW_VESK_API_URL=http://127.0.0.1:9", "TW_INTERNAL_SECRET=s3cr3t-value-xyz",
                               "TW_VESK_SPOOL_PATH=" + spool}));
        ASSERT_TRUE(srv.wait_exit(30000));
        EXPECT_EQ(srv.status, 0);
        EXPECT_NE(srv.out().find("[vesk-sync] background sync pipeline started -> "
                                 "http://127.0.0.1:9/api/internal/player-state-sync (spool: " + spool + ")\n"),
                  std::string::npos);
        EXPECT_EQ((srv.out() + srv.err()).find("s3cr3t"), std::string::npos);
    }
    {
        ServerProcess srv;
        ASSERT_TRUE(srv.start({"--port", std::to_string(port)},
                              {"TW_VESK_API_URL=http://backend.example.com:8080", "TW_INTERNAL_SECRET=s3cr3t-value-xyz",
                               "TW_VESK_SPOOL_PATH=" + spool}));
        ASSERT_TRUE(srv.wait_exit(30000));
        EXPECT_EQ(srv.status, 1) << "plain http to a remote backend would carry the secret in clear";
        EXPECT_EQ(srv.err(), "[server] FATAL: TW_VESK_API_URL is plain http to another machine: the internal secret "
                             "would cross the network in clear (plain http is for a backend on this machine; use "
                             "https)\n")
            << "refused at once, not after 20 attempts to start the worker";
        EXPECT_EQ(srv.err().find("s3cr3t"), std::string::npos);
    }
    {
        ServerProcess srv;
        // Neither the spool path nor HOME is passed on, and since start hands over just this list,
        // the server has no place to derive a spool path from.
        ASSERT_TRUE(srv.start({"--port", std::to_string(port)},
                              {"TW_VESK_API_URL=http://127.0.0.1:9", "TW_INTERNAL_SECRET=s3cr3t-value-xyz"}));
        ASSERT_TRUE(srv.wait_exit(20000));
        EXPECT_EQ(srv.status, 1);
        EXPECT_EQ(srv.err(), "[server] FATAL: no spool path: set TW_VESK_SPOOL_PATH or HOME\n")
            << "no fixed spool name in a shared folder";
    }
    // A spool the server cannot journal in: it does not serve players without
    // crash safety. Each refusal is said once, whatever the 20 start attempts.
    const std::string folder_spool = dir + "/state";  // the folder itself, not a file in it
    const std::string open_dir = dir + "/open";
    ASSERT_EQ(::mkdir(open_dir.c_str(), 0700), 0);
    // The mode given to mkdir is reduced by the umask, so the open permissions have to be set with
    // chmod to be certain.
    ASSERT_EQ(::chmod(open_dir.c_str(), 0777), 0);
    const std::string shared_spool = open_dir + "/spool.jsonl";
    struct SpoolCase {
        const char* name;
        std::string spool, err;
    };
    // The first case names the folder that the replay above created, so it has to run after that
    // part. Both cases must end in a refusal before the banner.
    for (const SpoolCase& c : std::initializer_list<SpoolCase>{
             {"spool names a folder", folder_spool,
              "[server] FATAL: cannot open the spool journal '" + folder_spool + "': Is a directory\n"},
             {"spool folder others may write", shared_spool,
              "[vesk-sync] spool folder for '" + shared_spool + "' refused: folder writable by others\n"
              "[server] FATAL: could not start VeskSyncWorker (bad URL or spool lock held at '" + shared_spool + "')\n"},
         }) {
        ServerProcess srv;
        ASSERT_TRUE(srv.start({"--port", std::to_string(port)},
                              {"TW_VESK_API_URL=http://127.0.0.1:9", "TW_INTERNAL_SECRET=s3cr3t-value-xyz",
                               "TW_VESK_SPOOL_PATH=" + c.spool}))
            << c.name;
        ASSERT_TRUE(srv.wait_exit(30000)) << c.name;
        EXPECT_EQ(srv.status, 1) << c.name;
        // Compared as a whole, so a message repeated for each start attempt would fail.
        EXPECT_EQ(srv.err(), c.err) << c.name;
        EXPECT_EQ(srv.out().find("[server] TarnWick Arena listening"), std::string::npos) << c.name;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace tw


namespace tw {
namespace {

using namespace testclient;

// ---- travel, dungeon life and reclaim over the real server ----

constexpr const char* kTravelMetricsToken = "mtok-travel-0123456789";

// The number of regions the server holds, read from its telemetry. The hub counts as one, so 0
// means there was no usable answer. The token is sent to sandbox servers too, which also let a
// direct loopback request in without one.
uint64_t telemetry_regions(uint16_t http) {
    const std::string body =
        curl_get(http, "/api/telemetry", std::string("Authorization: Bearer ") + kTravelMetricsToken).body;
    const std::string key = "\"active_regions\":";
    const size_t at = body.find(key);
    // stoull stops at the first character that is no digit, so the rest of the JSON after the
    // number does no harm.
    return at == std::string::npos ? 0 : std::stoull(body.substr(at + key.size()));
}

long resident_kib(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line)) {
        // Linux writes the line as VmRSS:, blanks, the number and kB. stol skips the blanks and
        // stops after the number. When the process is gone there is no such line and the result is
        // -1.
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// One sender for all the admin commands; the command decides which field counts. As used below, 6
// goes down to the depth in param, 5 teleports to pos, 2 clears the level and 11 puts to sea. The
// sender needs the rights for it: a signed ticket, or the sandbox.
void send_admin(EnetClient& c, uint8_t command, const Vec3& pos = {}, uint8_t param = 1) {
    AdminTuningMsg m;
    m.command = command;
    m.teleport_pos = pos;
    m.param = param;
    c.send(serialize_admin(m), true);
}

// The exit portal of the client's current dungeon level, from its welcome.
Vec3 exit_portal_of(const ClientReport& r) {
    // The layout is computed again from the procgen data in the welcome, so the test finds the
    // portal without being told its place. The report must already be that of the current level.
    // Kinds 0 and 3 use the fixed position below.
    if (r.procgen.kind != 0 && r.procgen.kind != 3) return generate_procgen_layout(r.procgen).exit_portal_pos;
    return Vec3{0.0f, 0.0f, -8.35f};
}

// Keeps a group of clients alive together, because a client left unserviced while another one acts
// could drop out. The clients are borrowed and must outlive it. Their order counts: give_up
// applies to the first and hearth to the last.
struct Party {
    std::vector<EnetClient*> clients;
    // Shared by all clients and carried on from one pump to the next, so the sequence numbers a
    // server sees from one client never go back.
    uint32_t seq = 0;
    int64_t next_input = 0;
    bool hearth = false;     // the last client channels its sack-hearth
    bool give_up = false;    // the first client holds jump: downed, it gives up at once
    // Services everyone and keeps their inputs flowing, for at most ms or until done().
    template <typename Done>
    bool pump(int ms, Done done) {
        const int64_t end = now_ms() + ms;
        while (now_ms() < end) {
            // Everyone is serviced before done is asked, so the condition is judged on the newest
            // messages.
            for (EnetClient* c : clients) c->service(0);
            if (done()) return true;
            if (now_ms() >= next_input) {
                next_input = now_ms() + 16;
                ++seq;
                for (size_t i = 0; i < clients.size(); ++i) {
                    ClientInputMsg in;
                    // Region and arrival count are copied from the latest welcome, so each input
                    // names the stay it belongs to; after a move the next input already carries
                    // the new values.
                    in.region_id = clients[i]->report.region_id;
                    in.arrival_count = clients[i]->report.arrival_count;
                    in.seq = seq;
                    // kInputHearth is a pointer to a member, so this sets whichever input field it
                    // names.
                    in.*kInputHearth = hearth && i + 1 == clients.size() ? 1 : 0;
                    in.buttons = give_up && i == 0 ? kButtonJump : 0;
                    clients[i]->send(serialize_input(in), false);
                }
            }
            usleep(1000);
        }
        // Asked once more after the deadline, so a condition met in the last round still counts.
        // With a condition that is always false, pump is a timed wait that keeps everyone
        // connected.
        return done();
    }
};

// The start of the log line for a move. The bracket after the target id keeps ids apart: a move to
// region 2 does not match one to region 20.
std::string moved(uint64_t player, uint64_t from, uint64_t to) {
    return "[server] player " + std::to_string(player) + " moved region " + std::to_string(from) + " -> " +
           std::to_string(to) + " (arena=";
}

// Starts the server and connects the clients, each welcomed into the hub.
void start_and_join(ServerProcess& srv, uint16_t port, const std::vector<std::string>& args,
                    const std::vector<std::string>& env, Party& party) {
    // The helper returns void because the ASSERT macros leave a function with a plain return. The
    // clients are welcomed one after another, so their player ids follow their order in the party.
    std::vector<std::string> all{"--port", std::to_string(port)};
    all.insert(all.end(), args.begin(), args.end());
    ASSERT_TRUE(srv.start(all, env));
    ASSERT_TRUE(srv.wait_for_output(banner(port), 20000)) << srv.out() << srv.err();
    for (EnetClient* cl : party.clients) {
        ASSERT_TRUE(cl->connect("127.0.0.1", port, 3000));
        for (int i = 0; i < 200 && cl->report.welcomes == 0; ++i) cl->service(10);
        ASSERT_EQ(cl->report.region_id, 1u);
    }
}

// Everyone leaves; the region count falls to `expected` and the server stops cleanly.
void leave_and_stop(ServerProcess& srv, uint16_t http, Party& party, uint64_t expected, long rss_start) {
    for (EnetClient* cl : party.clients) cl->disconnect(1000);
    const int64_t until = now_ms() + 3000;
    while (now_ms() < until && telemetry_regions(http) != expected) usleep(50000);
    // Regions are given back some time after the last player has gone, so the count is polled for
    // up to 3 s first and tested once here.
    EXPECT_EQ(telemetry_regions(http), expected);
    // Read while the server still runs, since /proc has no entry for it after the exit.
    const long rss_end = resident_kib(srv.pid);
    // Both figures are in KiB, so growth of up to 256 MiB is accepted: from 300000 at the start
    // the end must stay below 562144. The bound is there for regions that are kept, not for small
    // changes.
    EXPECT_LT(rss_end - rss_start, 256 * 1024) << "resident memory after the regions went, KiB";
    ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.wait_exit(10000));
    EXPECT_EQ(srv.status, 0) << srv.err();
}

// One player descends into the megadungeon and dies there; another clears
// depth after depth and extracts. Every arrival is logged; once they leave,
// the server holds the hub alone again.
TEST(ServerEndToEnd, DungeonDeathAndExtractionThenEveryDepthIsReclaimed) {
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    const std::string secret = "tkt-0123456789abcdef0123456789abcdef";
    ServerProcess srv;
    EnetClient a, b;
    // a is first and so the one that gives up when downed; b comes along in the same pump
    // throughout.
    Party party{{&a, &b}};
    start_and_join(srv, port, {},
                   {"TW_TICKET_SECRET=" + secret, std::string("TW_METRICS_TOKEN=") + kTravelMetricsToken}, party);
    const uint16_t http = static_cast<uint16_t>(port + 1);
    ASSERT_EQ(telemetry_regions(http), 1u) << "the hub alone";
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Game-master rights (teleport and world) for both runners.
    a.send(hello_with_ticket(sign_tw1_ticket("w-a", "A", 20001, now - 5, now + 600, secret, 15)), true);
    b.send(hello_with_ticket(sign_tw1_ticket("w-b", "B", 20002, now - 5, now + 600, secret, 15)), true);
    // The second welcome shows that the ticket has been accepted. The admin commands wait for it,
    // since without the rights they would have no effect.
    ASSERT_TRUE(party.pump(5000, [&] { return a.report.welcomes >= 2 && b.report.welcomes >= 2; }));
    const long rss_start = resident_kib(srv.pid);

    // A: down the lift to depth 1, then into the void, downed, gives up: back at the foot of the lift.
    send_admin(a, 6, {}, 1);
    ASSERT_TRUE(party.pump(5000, [&] { return a.report.region_id != 1; })) << srv.out();
    const uint64_t a_depth = a.report.region_id;
    // Far below the floor, so the warrior falls into the void. Together with give_up this leads to
    // the hub without any enemy being needed.
    send_admin(a, 5, Vec3{0.0f, -250.0f, 0.0f});
    party.give_up = true;
    ASSERT_TRUE(party.pump(5000, [&] { return a.report.region_id == 1; })) << srv.out();
    party.give_up = false;
    EXPECT_TRUE(srv.wait_for_output(moved(a.report.player_id, 1, a_depth), 2000)) << srv.out();
    EXPECT_TRUE(srv.wait_for_output(moved(a.report.player_id, a_depth, 1), 2000)) << srv.out();

    // B: depth 6 and on; each depth cleared and its portal taken, until the run's band ends and B extracts.
    send_admin(b, 6, {}, 6);
    ASSERT_TRUE(party.pump(5000, [&] { return b.report.region_id != 1; })) << srv.out();
    std::vector<uint64_t> b_regions{b.report.region_id};
    // Traced: the list starts with depth 6, three rounds add 7, 8 and region 1, and the loop ends
    // with four entries. The bound of four rounds keeps it finite if the way home never comes.
    for (int depth = 0; depth < 4 && b.report.region_id != 1; ++depth) {
        // Taken before the commands are sent, so the arrival on the next level shows as a higher
        // count even if it comes in the first round of pump.
        const uint32_t welcomes = b.report.welcomes;
        send_admin(b, 2);
        // The order matters: the level is cleared first and the teleport to its portal follows.
        // The position comes from the welcome of this level, as the next one has not been sent
        // yet.
        send_admin(b, 5, exit_portal_of(b.report));
        ASSERT_TRUE(party.pump(5000, [&] { return b.report.welcomes > welcomes; })) << srv.out();
        b_regions.push_back(b.report.region_id);
    }
    ASSERT_EQ(b.report.region_id, 1u) << "extracted home";
    EXPECT_EQ(b_regions.size(), 4u) << "depths 6, 7 and 8, then home";
    // The entry before the last is the deepest level, so the logged move must lead from there
    // straight to the hub.
    EXPECT_TRUE(srv.wait_for_output(moved(b.report.player_id, b_regions[b_regions.size() - 2], 1), 2000)) << srv.out();
    // A pause in which the last depth can be given back, with both players still connected; the
    // count that follows must show the hub alone.
    party.pump(300, [] { return false; });
    EXPECT_EQ(telemetry_regions(http), 1u) << "every depth reclaimed once its player left";
    leave_and_stop(srv, http, party, 1, rss_start);
}

// In the sandbox one player goes to sea aboard a ship; another goes down the
// lift and channels its sack-hearth to its personal crypt. Once they leave,
// the crypt goes too; the ocean stays by rule.
TEST(ServerEndToEnd, SeaAndHearthRecallThenTheCryptIsReclaimed) {
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    ServerProcess srv;
    EnetClient c, d;
    // d is last in the party and so the one that channels the hearth, while c is kept connected at
    // sea.
    Party party{{&c, &d}};
    start_and_join(srv, port, {"--local-sandbox"}, {}, party);
    const uint16_t http = static_cast<uint16_t>(port + 1);
    c.send(make_hello("Sailor"), true);
    d.send(make_hello("Hearth"), true);
    party.pump(300, [] { return false; });
    const long rss_start = resident_kib(srv.pid);

    // C: to sea aboard a ship.
    send_admin(c, 11, {}, 1);
    ASSERT_TRUE(party.pump(5000, [&] { return c.report.region_id == kOceanRegionId; })) << srv.out();
    EXPECT_TRUE(srv.wait_for_output(moved(c.report.player_id, 1, kOceanRegionId), 2000)) << srv.out();

    // D: to the lift, down to depth 1, then the sack-hearth to the personal crypt.
    send_admin(d, 5, Vec3{-52.2f, 2.0f, 12.2f});
    party.pump(300, [] { return false; });
    send_admin(d, 6, {}, 1);
    ASSERT_TRUE(party.pump(5000, [&] { return d.report.region_id != 1; })) << srv.out();
    const uint64_t d_depth = d.report.region_id;
    party.pump(500, [] { return false; });
    // Held down across the whole pump: the hearth is channelled, so the inputs must keep asking
    // for it until the region changes. It is cleared again afterwards so that no second recall
    // begins in the crypt.
    party.hearth = true;
    ASSERT_TRUE(party.pump(10000, [&] { return d.report.region_id != d_depth; })) << srv.out();
    party.hearth = false;
    // Crypt ids lie from 10000 to 99999. The exact id is not fixed here, so the range is what
    // tells the crypt from the hub, the depth and the ocean.
    EXPECT_GE(d.report.region_id, 10000u) << "a personal crypt";
    EXPECT_LT(d.report.region_id, 100000u);
    EXPECT_TRUE(srv.wait_for_output(moved(d.report.player_id, d_depth, d.report.region_id), 2000)) << srv.out();
    party.pump(300, [] { return false; });
    EXPECT_EQ(telemetry_regions(http), 3u) << "the hub, the ocean and the crypt; the depth is gone";
    // Two regions are expected to remain, the hub and the ocean, so of the three counted above the
    // crypt is the one that has to go.
    leave_and_stop(srv, http, party, 2, rss_start);
}

}  // namespace
}  // namespace tw
