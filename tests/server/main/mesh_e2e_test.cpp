// End to end: two real tarnwick_server processes split the hub between them
// as pods 1 and 2 (pod 1 west of x = 0), on loopback ports the OS picks,
// stopped by their pids. A client of pod 1 walks its warrior across the
// border: pod 2 takes the warrior over with its state, the client stays on
// pod 1 and plays on through it, and pod 1's other client sees the warrior as
// a ghost. A killed pod leaves the survivor serving its clients.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/session_messages.h"
#include "server/main/e2e_clients.h"
#include "support/server_child.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;

uint16_t mesh_e2e_free_udp_port() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

struct MeshPod {
    test::Child child;
    uint16_t port = 0;
    uint16_t halo = 0;
};

// Starts pods 1 and 2, each knowing the other.
bool mesh_e2e_start(MeshPod& a, MeshPod& b) {
    a.port = test::free_port_pair();
    do b.port = test::free_port_pair(); while (b.port == a.port || b.port == a.port + 1 || b.port + 1 == a.port);
    a.halo = mesh_e2e_free_udp_port();
    do b.halo = mesh_e2e_free_udp_port(); while (b.halo == a.halo);
    const std::string bin = TW_SERVER_BIN;
    auto args = [](const MeshPod& self, int pod, const MeshPod& peer, int peer_pod) {
        return std::vector<std::string>{"--port", std::to_string(self.port), "--local-sandbox", "--mesh-pod-id",
                                        std::to_string(pod), "--halo-port", std::to_string(self.halo), "--mesh-peer",
                                        std::to_string(peer_pod) + ":127.0.0.1:" + std::to_string(peer.halo)};
    };
    return a.child.start(bin, args(a, 1, b, 2)) && b.child.start(bin, args(b, 2, a, 1));
}

std::string mesh_e2e_bound(int pod, uint16_t halo) {
    return "[mesh] pod " + std::to_string(pod) + " bound 60m Ghost Halo UDP on 127.0.0.1:" + std::to_string(halo) +
           " (1 registered peers, hmac=on, ctl=off)";
}

bool mesh_e2e_join(EnetClient& c, uint16_t port) {
    c.report.keep_world = true;
    if (!c.connect("127.0.0.1", port, 3000)) return false;
    for (int i = 0; i < 300 && (c.report.welcomes == 0 || !c.report.have_pos); ++i) c.service(10);
    return c.report.welcomes != 0 && c.report.have_pos;
}

void mesh_e2e_teleport(EnetClient& c, const Vec3& to) {
    AdminTuningMsg m;
    m.command = static_cast<uint8_t>(AdminCommand::Teleport);
    m.teleport_pos = to;
    c.send(serialize_admin(m), true);
}

const CombatantState* mesh_e2e_seen(const EnetClient& c, uint64_t id) {
    for (const CombatantState& s : c.report.last_combatants) {
        if (s.entity_id == id) return &s;
    }
    return nullptr;
}

TEST(MeshEndToEnd, TwoPodsSplitTheHubAndAWarriorWalksAcross) {
    setenv("TW_MESH_SECRET", "e2e-mesh-key-0123456789abcdef", 1);
    MeshPod a, b;
    ASSERT_TRUE(mesh_e2e_start(a, b));
    ASSERT_TRUE(a.child.wait_for(mesh_e2e_bound(1, a.halo), 30000)) << a.child.out();
    ASSERT_TRUE(b.child.wait_for(mesh_e2e_bound(2, b.halo), 30000)) << b.child.out();
    EXPECT_EQ(a.child.out().find("e2e-mesh-key"), std::string::npos) << "the key is never logged";

    EnetClient walker, watcher;
    ASSERT_TRUE(mesh_e2e_join(walker, a.port));
    ASSERT_TRUE(mesh_e2e_join(watcher, a.port));
    EXPECT_EQ(walker.report.player_id, 1000001u) << "pod 1's player ids";
    const uint64_t wid = walker.report.skeleton_id;
    const float y = walker.report.last_pos.y;
    mesh_e2e_teleport(walker, Vec3{-3.0f, y, -24.0f});
    mesh_e2e_teleport(watcher, Vec3{-12.0f, y, -24.0f});
    test::pump_clients({&walker, &watcher}, 500);
    const CombatantState* before = mesh_e2e_seen(walker, wid);
    ASSERT_NE(before, nullptr);
    const float hp_before = before->hp;

    // Walk east (right at yaw 0) until pod 1 logs the hand-off to pod 2.
    const std::string handoff = "[mesh] player 1000001 authority handoff pod 1 -> 2";
    uint32_t seq = 0;
    const int64_t until = testclient::now_ms() + 15000;
    while (testclient::now_ms() < until && a.child.out().find(handoff) == std::string::npos) {
        walker.send(make_input(walker.report, ++seq, 0.0f, 1.0f, 0.0f), false);
        test::pump_clients({&walker, &watcher}, 16);
    }
    ASSERT_NE(a.child.out().find(handoff), std::string::npos)
        << "walker at x=" << walker.report.last_pos.x << "\n" << a.child.out() << b.child.out();
    ASSERT_TRUE(b.child.wait_for(handoff, 5000)) << b.child.out();

    // The client stays on pod 1 and keeps playing through it: snapshots keep
    // coming and show its warrior past the border with its health.
    for (int i = 0; i < 60; ++i) {
        walker.send(make_input(walker.report, ++seq, 0.0f, 0.0f, 0.0f), false);
        test::pump_clients({&walker, &watcher}, 16);
    }
    const uint64_t snaps = walker.report.snapshots;
    test::pump_clients({&walker, &watcher}, 500);
    EXPECT_GT(walker.report.snapshots, snaps + 10);
    const CombatantState* after = mesh_e2e_seen(walker, wid);
    ASSERT_NE(after, nullptr) << "its warrior, as pod 2 simulates it";
    EXPECT_GT(after->pos.x, 0.0f);
    EXPECT_NEAR(after->hp, hp_before, 1.0f);
    // Pod 1's other client sees the warrior as a ghost near the border.
    const CombatantState* ghost = mesh_e2e_seen(watcher, wid);
    ASSERT_NE(ghost, nullptr);
    EXPECT_GT(ghost->pos.x, 0.0f);

    // The client leaves pod 1: pod 2 lets the warrior go too.
    walker.disconnect(1000);
    test::pump_clients({&watcher}, 1000);
    EXPECT_EQ(mesh_e2e_seen(watcher, wid), nullptr) << "no warrior left behind on either pod";

    // Pod 2 dies: pod 1 keeps serving its client.
    kill(b.child.pid, SIGKILL);
    ASSERT_TRUE(b.child.wait_exit(5000));
    const uint64_t before_kill = watcher.report.snapshots;
    test::pump_clients({&watcher}, 1000);
    EXPECT_GT(watcher.report.snapshots, before_kill + 30);
    kill(a.child.pid, SIGTERM);
    ASSERT_TRUE(a.child.wait_exit(10000));
    EXPECT_EQ(a.child.status, 0);
    unsetenv("TW_MESH_SECRET");
}

TEST(MeshEndToEnd, SandboxPodBindsAtGamePortPlusThreeAndReadsTheControlFile) {
    unsetenv("TW_MESH_SECRET");
    uint16_t port = 0;
    for (int i = 0; i < 20 && port == 0; ++i) {
        port = test::free_port_pair();
        if (port != 0 && (port > 65000 || !test::port_free(SOCK_DGRAM, static_cast<uint16_t>(port + 3)))) port = 0;
    }
    ASSERT_NE(port, 0);
    const std::string dir = ::testing::TempDir() + "tw_mesh_ctl_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string ctl = dir + "/ctl";
    test::Child c;
    ASSERT_TRUE(c.start(TW_SERVER_BIN, {"--port", std::to_string(port), "--local-sandbox", "--mesh-pod-id", "1",
                                        "--mesh-peer", "2-127.0.0.1-9", "--mesh-ctl-file", ctl}));
    ASSERT_TRUE(c.wait_for("[mesh] pod 1 bound 60m Ghost Halo UDP on 127.0.0.1:" + std::to_string(port + 3) +
                               " (0 registered peers, hmac=sandbox, ctl=" + ctl + ")",
                           30000))
        << c.out();
    {
        const std::string tmp = dir + "/ctl.tmp";
        const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::string lines = "# operator note\nfence 2\npeer 3 127.0.0.1 4567\npeer 0 127.0.0.1 4567\n";
        ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        close(fd);
        ASSERT_EQ(std::rename(tmp.c_str(), ctl.c_str()), 0);
    }
    ASSERT_TRUE(c.wait_for("[mesh-ctl] pod 1 re-pinned peer 3 endpoint to 127.0.0.1:4567", 5000)) << c.out();
    EXPECT_NE(c.out().find("[mesh-ctl] pod 1 fenced terminated peer 2 (0 staged transfer(s) restored)"),
              std::string::npos);
    EXPECT_EQ(c.out().find("peer 0"), std::string::npos);
    EXPECT_NE(access(ctl.c_str(), F_OK), 0) << "consumed";
    EXPECT_NE(access((ctl + ".processing").c_str(), F_OK), 0);
    kill(c.pid, SIGTERM);
    ASSERT_TRUE(c.wait_exit(10000));
    EXPECT_EQ(c.status, 0);
    rmdir(dir.c_str());
}

}  // namespace
}  // namespace tw
