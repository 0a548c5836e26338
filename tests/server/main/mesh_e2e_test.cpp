// End to end: two real tarnwick_server processes split the hub between them
// as pods 1 and 2 (pod 1 west of x = 0), on loopback ports the OS picks,
// stopped by their pids. A client of pod 1 walks its warrior across the
// border: pod 2 takes the warrior over with its state, the client stays on
// pod 1 and plays on through it, and pod 1's other client sees the warrior as
// a ghost. A killed pod leaves the survivor serving its clients. Between the
// pods a relay of the test can drop, duplicate and reorder the bus's
// datagrams, or cut one direction at a chosen moment of a hand-over.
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
#include "support/lossy_udp_link.h"
#include "support/server_child.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;

constexpr float kMeshE2eFacingEast = -1.5707964f;  // yaw that faces +x
// Mesh packet kinds the relay watches for (the bus's kind byte).
constexpr int kMeshE2eOfferKind = 6;
constexpr int kMeshE2eCommitKind = 17;

// A UDP port of its own for a pod's halo link (a reserved block's first).
uint16_t mesh_e2e_free_udp_port() { return test::free_port_pair(); }

struct MeshPod {
    test::Child child;
    uint16_t port = 0;
    uint16_t halo = 0;
};

// Game and halo ports for pods a and b, all different.
void mesh_e2e_ports(MeshPod& a, MeshPod& b) {
    a.port = test::free_port_pair();
    do b.port = test::free_port_pair(); while (b.port == a.port || b.port == a.port + 1 || b.port + 1 == a.port);
    a.halo = mesh_e2e_free_udp_port();
    do b.halo = mesh_e2e_free_udp_port(); while (b.halo == a.halo);
}

// Starts one sandbox pod that sends its peer's packets to peer_halo (the
// peer's own port, or a relay's).
bool mesh_e2e_launch(MeshPod& self, int pod, int peer_pod, uint16_t peer_halo, const std::string& ctl = "") {
    std::vector<std::string> args{"--port", std::to_string(self.port), "--local-sandbox", "--mesh-pod-id",
                                  std::to_string(pod), "--halo-port", std::to_string(self.halo), "--mesh-peer",
                                  std::to_string(peer_pod) + ":127.0.0.1:" + std::to_string(peer_halo)};
    if (!ctl.empty()) args.insert(args.end(), {"--mesh-ctl-file", ctl});
    return self.child.start(TW_SERVER_BIN, args);
}

// Starts pods 1 and 2, each knowing the other.
bool mesh_e2e_start(MeshPod& a, MeshPod& b) {
    mesh_e2e_ports(a, b);
    return mesh_e2e_launch(a, 1, 2, b.halo) && mesh_e2e_launch(b, 2, 1, a.halo);
}

std::string mesh_e2e_bound(int pod, uint16_t halo, const std::string& ctl = "off") {
    return "[mesh] pod " + std::to_string(pod) + " bound 60m Ghost Halo UDP on 127.0.0.1:" + std::to_string(halo) +
           " (1 registered peers, hmac=on, ctl=" + ctl + ")";
}

std::string mesh_e2e_handoff(uint64_t player, int from, int to) {
    return "[mesh] player " + std::to_string(player) + " authority handoff pod " + std::to_string(from) + " -> " +
           std::to_string(to);
}

size_t mesh_e2e_count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

bool mesh_e2e_join(EnetClient& c, uint16_t port) {
    c.report.keep_world = true;
    if (!c.connect("127.0.0.1", port, 3000)) return false;
    for (int i = 0; i < 300 && (c.report.welcomes == 0 || !c.report.have_pos); ++i) c.service(10);
    return c.report.welcomes != 0 && c.report.have_pos;
}

void mesh_e2e_admin(EnetClient& c, AdminCommand command) {
    AdminTuningMsg m;
    m.command = static_cast<uint8_t>(command);
    c.send(serialize_admin(m), true);
}

void mesh_e2e_teleport(EnetClient& c, const Vec3& to, float yaw = 0.0f) {
    AdminTuningMsg m;
    m.command = static_cast<uint8_t>(AdminCommand::Teleport);
    m.teleport_pos = to;
    m.teleport_yaw = yaw;
    c.send(serialize_admin(m), true);
}

// The sandbox tuning that loads the temple courtyard into the pod's shared
// region (a flat floor across the border on which warriors may fight), then
// clears the region's bots; true once the pod has answered with the new arena.
bool mesh_e2e_load_courtyard(EnetClient& c) {
    c.report.keep_other = true;
    AdminTuningMsg m;
    m.command = static_cast<uint8_t>(AdminCommand::ApplyTuning);
    m.tuning.arena = ArenaId::TempleCourtyard;
    c.send(serialize_admin(m), true);
    mesh_e2e_admin(c, AdminCommand::ClearBots);
    const int64_t until = testclient::now_ms() + 5000;
    while (testclient::now_ms() < until) {
        c.service(10);
        for (const AdminTuningMsg& r : test::received<AdminTuningMsg, deserialize_admin>(c, MsgType::AdminTuning)) {
            if (r.command == 0 && r.tuning.arena == ArenaId::TempleCourtyard) return true;
        }
    }
    return false;
}

const CombatantState* mesh_e2e_seen(const EnetClient& c, uint64_t id) {
    for (const CombatantState& s : c.report.last_combatants) {
        if (s.entity_id == id) return &s;
    }
    return nullptr;
}

// Sends c's input (moving right at yaw 0, or idle) every 16 ms while
// servicing every client, until done() or the deadline; done()'s last answer.
uint32_t mesh_e2e_seq = 0;  // input sequence numbers, rising for every client

template <typename Done>
bool mesh_e2e_drive(EnetClient& c, float right, const std::vector<EnetClient*>& all, int ms, Done done) {
    const int64_t until = testclient::now_ms() + ms;
    while (testclient::now_ms() < until) {
        if (done()) return true;
        c.send(make_input(c.report, ++mesh_e2e_seq, 0.0f, right, 0.0f), false);
        test::pump_clients(all, 16);
    }
    return done();
}

TEST(MeshEndToEnd, TwoPodsSplitTheHubAndAWarriorWalksAcross) {
    setenv("TW_MESH_SECRET", "e2e-mesh-key-0123456789abcdef", 1);
    MeshPod a, b;
    ASSERT_TRUE(mesh_e2e_start(a, b));
    ASSERT_TRUE(a.child.wait_for(mesh_e2e_bound(1, a.halo), test::kStartUpCeiling_ms)) << a.child.out();
    ASSERT_TRUE(b.child.wait_for(mesh_e2e_bound(2, b.halo), test::kStartUpCeiling_ms)) << b.child.out();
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

// Over a relay that drops 15 % of the bus's datagrams, sends 30 % twice and
// shuffles what it holds, a warrior crosses to pod 2 and back to pod 1, each
// hand-over logged once on each pod, never left behind as a stale copy. Then,
// with the relay still duplicating, pod 1's warrior strikes the warrior pod 2
// runs on the other side of the border: the blow lands once.
TEST(MeshEndToEnd, OverALossyBusAWarriorCrossesBothWaysAndABladeHitLandsOnce) {
    setenv("TW_MESH_SECRET", "e2e-mesh-key-0123456789abcdef", 1);
    MeshPod a, b;
    mesh_e2e_ports(a, b);
    test::LossyLink link;
    link.drop = 0.15;
    link.dup = 0.3;
    link.a_port = a.halo;
    link.b_port = b.halo;
    test::LinkPump relay(link);
    ASSERT_TRUE(mesh_e2e_launch(a, 1, 2, link.to_b.port) && mesh_e2e_launch(b, 2, 1, link.to_a.port));
    ASSERT_TRUE(a.child.wait_for(mesh_e2e_bound(1, a.halo), test::kStartUpCeiling_ms)) << a.child.out();
    ASSERT_TRUE(b.child.wait_for(mesh_e2e_bound(2, b.halo), test::kStartUpCeiling_ms)) << b.child.out();

    // Both pods load the courtyard; a client of pod 2 asks its pod, then leaves.
    {
        EnetClient c;
        ASSERT_TRUE(mesh_e2e_join(c, b.port));
        ASSERT_TRUE(mesh_e2e_load_courtyard(c)) << b.child.out();
        c.disconnect(500);
    }
    EnetClient attacker, walker;
    ASSERT_TRUE(mesh_e2e_join(attacker, a.port));
    ASSERT_TRUE(mesh_e2e_join(walker, a.port));
    ASSERT_TRUE(mesh_e2e_load_courtyard(attacker)) << a.child.out();
    const std::vector<EnetClient*> both{&attacker, &walker};
    const uint64_t wid = walker.report.skeleton_id;
    const uint64_t aid = attacker.report.skeleton_id;
    mesh_e2e_teleport(walker, Vec3{4.0f, 0.1f, 8.0f});
    mesh_e2e_teleport(attacker, Vec3{-4.0f, 0.1f, 8.0f});
    auto own = [&]() { return mesh_e2e_seen(walker, wid); };
    ASSERT_TRUE(mesh_e2e_drive(walker, 0.0f, both, 3000, [&] { return own() && std::fabs(own()->pos.x - 4.0f) < 0.5f; }));

    // East across the border (handed over 8 m past it) and on to x = 12.
    const std::string there = mesh_e2e_handoff(walker.report.player_id, 1, 2);
    ASSERT_TRUE(mesh_e2e_drive(walker, 1.0f, both, 15000, [&] {
        return a.child.out().find(there) != std::string::npos && own() && own()->pos.x > 12.0f;
    })) << "walker at x=" << walker.report.last_pos.x << "\n" << a.child.out() << b.child.out();
    ASSERT_TRUE(mesh_e2e_drive(walker, 0.0f, both, 3000, [&] {
        const CombatantState* g = mesh_e2e_seen(attacker, wid);
        return b.child.out().find(there) != std::string::npos && g && g->pos.x > 11.5f;
    })) << "pod 1 shows the warrior where pod 2 runs it, not a copy left at the border\n" << b.child.out();

    // Back west to the border: pod 2 keeps it within 8 m of its cells.
    ASSERT_TRUE(mesh_e2e_drive(walker, -1.0f, both, 15000, [&] { return own() && own()->pos.x < 1.2f; }));
    mesh_e2e_drive(walker, 0.0f, both, 1000, [] { return false; });
    ASSERT_NE(own(), nullptr);
    EXPECT_GT(own()->pos.x, -2.0f);
    EXPECT_EQ(a.child.out().find(mesh_e2e_handoff(walker.report.player_id, 2, 1)), std::string::npos);

    // The blow: no loss now, duplicates and shuffling still.
    link.drop = 0.0;
    const Vec3 at = own()->pos;
    mesh_e2e_teleport(attacker, Vec3{at.x - 1.3f, at.y + 0.05f, at.z}, kMeshE2eFacingEast);
    ASSERT_TRUE(mesh_e2e_drive(walker, 0.0f, both, 3000, [&] {
        const CombatantState* me = mesh_e2e_seen(attacker, aid);
        return me && std::fabs(me->pos.x - (at.x - 1.3f)) < 0.2f;
    }));
    const float hp_before = own()->hp;
    auto hits = [&] {
        int n = 0;
        float damage = 0.0f;
        for (const CombatEventMsg& e : test::received<CombatEventMsg, deserialize_event>(attacker, MsgType::CombatEvent)) {
            if (e.kind == CombatEventKind::Hit && e.actor_id == aid && e.target_id == wid) {
                ++n;
                damage = e.value;
            }
        }
        return std::pair<int, float>{n, damage};
    };
    for (int swing = 0; swing < 10 && hits().first == 0; ++swing) {
        ClientInputMsg in;
        in.region_id = attacker.report.region_id;
        in.arrival_count = attacker.report.arrival_count;
        in.seq = ++mesh_e2e_seq;
        in.yaw = kMeshE2eFacingEast;
        in.attack = static_cast<uint8_t>(1 + swing % 2);
        attacker.send(serialize_input(in), true);
        mesh_e2e_drive(walker, 0.0f, both, 1500, [&] { return hits().first != 0; });
    }
    mesh_e2e_drive(walker, 0.0f, both, 1000, [] { return false; });
    const auto [count, damage] = hits();
    ASSERT_EQ(count, 1) << "one blow, one hit, however often its datagrams came";
    EXPECT_GT(damage, 0.0f);
    ASSERT_NE(own(), nullptr);
    EXPECT_NEAR(own()->hp, hp_before - damage, 0.5f) << "pod 2 took the damage off once";
    const CombatantState* ghost = mesh_e2e_seen(attacker, wid);
    ASSERT_NE(ghost, nullptr);
    EXPECT_NEAR(ghost->hp, own()->hp, 0.5f);
    EXPECT_GT(link.dropped, 0u);

    // West across the border again, over the lossy bus: pod 1 runs it once more.
    link.drop = 0.15;
    mesh_e2e_teleport(attacker, Vec3{-4.0f, 0.1f, 2.0f});
    const std::string back = mesh_e2e_handoff(walker.report.player_id, 2, 1);
    ASSERT_TRUE(mesh_e2e_drive(walker, -1.0f, both, 15000, [&] {
        const CombatantState* seen = mesh_e2e_seen(attacker, wid);
        return b.child.out().find(back) != std::string::npos && own() && own()->pos.x < -9.5f && seen &&
               seen->pos.x < -9.5f;
    })) << "walker at x=" << walker.report.last_pos.x << "\n" << a.child.out() << b.child.out();
    ASSERT_TRUE(a.child.wait_for(back, 5000)) << a.child.out();

    // Each hand-over was logged once on each pod.
    for (const std::string& line : {there, back}) {
        EXPECT_EQ(mesh_e2e_count(a.child.out(), line), 1u) << line;
        EXPECT_EQ(mesh_e2e_count(b.child.out(), line), 1u) << line;
    }
    for (MeshPod* p : {&a, &b}) {
        kill(p->child.pid, SIGTERM);
        ASSERT_TRUE(p->child.wait_exit(10000));
        EXPECT_EQ(p->child.status, 0);
    }
    unsetenv("TW_MESH_SECRET");
}

// Pod 2 is killed (SIGKILL) in the middle of taking over pod 1's warrior:
// once it has the offer, or once it has the commit and runs the warrior but
// its answer never came back. Pod 1 serves its clients throughout and gets
// the warrior back with its health: by itself when the offer goes
// unanswered; after the operator's "fence 2" when the commit does.
constexpr uint32_t kMeshE2eThrallsHandedOver = 2;  // the hub's barrow thralls stand east of the border

TEST(MeshEndToEnd, APodKilledMidTransferLeavesTheWarriorWithTheSurvivor) {
    setenv("TW_MESH_SECRET", "e2e-mesh-key-0123456789abcdef", 1);
    struct Case {
        int killed_after;  // the mesh kind whose passage to pod 2 cuts pod 2's answers, then kills it
        bool needs_fence;
    };
    for (const Case& k : {Case{kMeshE2eOfferKind, false}, Case{kMeshE2eCommitKind, true}}) {
        SCOPED_TRACE(k.killed_after);
        MeshPod a, b;
        mesh_e2e_ports(a, b);
        test::LossyLink link;
        link.a_port = a.halo;
        link.b_port = b.halo;
        test::LinkPump relay(link);
        const std::string dir = ::testing::TempDir() + "tw_mesh_kill_" + std::to_string(getpid());
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        const std::string ctl = dir + "/ctl";
        ASSERT_TRUE(mesh_e2e_launch(a, 1, 2, link.to_b.port, ctl) && mesh_e2e_launch(b, 2, 1, link.to_a.port));
        ASSERT_TRUE(a.child.wait_for(mesh_e2e_bound(1, a.halo, ctl), test::kStartUpCeiling_ms)) << a.child.out();
        ASSERT_TRUE(b.child.wait_for(mesh_e2e_bound(2, b.halo), test::kStartUpCeiling_ms)) << b.child.out();

        EnetClient walker, watcher;
        ASSERT_TRUE(mesh_e2e_join(walker, a.port));
        ASSERT_TRUE(mesh_e2e_join(watcher, a.port));
        const std::vector<EnetClient*> both{&walker, &watcher};
        const uint64_t wid = walker.report.skeleton_id;
        const float y = walker.report.last_pos.y;
        // Pod 1 keeps a warrior until it is 8 m past the border.
        mesh_e2e_teleport(walker, Vec3{6.0f, y, -24.0f});
        mesh_e2e_teleport(watcher, Vec3{-6.0f, y, -24.0f});
        auto own = [&]() { return mesh_e2e_seen(walker, wid); };
        ASSERT_TRUE(mesh_e2e_drive(walker, 0.0f, both, 3000, [&] { return own() && std::fabs(own()->pos.x - 6.0f) < 0.5f; }));
        const float hp_before = own()->hp;

        // Armed only once the hub's two barrow thralls, which pod 1 spawned on
        // pod 2's side of the border, have been handed over: the cut is for
        // the walker's transfer.
        ASSERT_TRUE(mesh_e2e_drive(walker, 0.0f, both, 10000, [&] {
            return link.kinds_to_b[kMeshE2eCommitKind] >= kMeshE2eThrallsHandedOver;
        })) << a.child.out();
        mesh_e2e_drive(walker, 0.0f, both, 300, [] { return false; });
        const uint32_t earlier = link.kinds_to_b[k.killed_after];
        link.cut_to_a_after = k.killed_after;
        ASSERT_TRUE(mesh_e2e_drive(walker, 1.0f, both, 15000, [&] { return link.kinds_to_b[k.killed_after] > earlier; }))
            << "walker at x=" << walker.report.last_pos.x << "\n" << a.child.out();
        kill(b.child.pid, SIGKILL);
        ASSERT_TRUE(b.child.wait_exit(5000));
        const float x_at_kill = walker.report.last_pos.x;
        const uint64_t served = watcher.report.snapshots;

        if (k.needs_fence) {
            // The commit is given up and the revoke goes unanswered: the warning names the fix.
            ASSERT_TRUE(mesh_e2e_drive(walker, 0.0f, both, 15000, [&] {
                return a.child.out().find("awaiting AuthorityRevokeAck for >=180 ticks; write 'fence 2'") !=
                       std::string::npos;
            })) << a.child.out();
            EXPECT_FALSE(mesh_e2e_drive(walker, -1.0f, both, 500, [&] { return own() && own()->pos.x < x_at_kill - 1.0f; }))
                << "in flight, nobody runs the warrior";
            const int fd = open((dir + "/ctl.tmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, "fence 2\n", 8), 8);
            close(fd);
            ASSERT_EQ(std::rename((dir + "/ctl.tmp").c_str(), ctl.c_str()), 0);
            ASSERT_TRUE(mesh_e2e_drive(walker, 0.0f, both, 5000, [&] {
                return a.child.out().find("[mesh-ctl] pod 1 fenced terminated peer 2 (1 staged transfer(s) restored)") !=
                       std::string::npos;
            })) << a.child.out();
        }
        // Back on pod 1: it answers its client's input again, with its health.
        ASSERT_TRUE(mesh_e2e_drive(walker, -1.0f, both, 10000, [&] {
            const CombatantState* seen = mesh_e2e_seen(watcher, wid);
            return own() && own()->pos.x < x_at_kill - 2.0f && seen && seen->pos.x < x_at_kill - 2.0f;
        })) << "walker at x=" << walker.report.last_pos.x << " (killed at " << x_at_kill << ")\n" << a.child.out();
        EXPECT_NEAR(own()->hp, hp_before, 1.0f);
        EXPECT_GT(watcher.report.snapshots, served + 60) << "pod 1 served its clients throughout";
        EXPECT_EQ(a.child.out().find(mesh_e2e_handoff(walker.report.player_id, 1, 2)), std::string::npos);
        kill(a.child.pid, SIGTERM);
        ASSERT_TRUE(a.child.wait_exit(10000));
        EXPECT_EQ(a.child.status, 0);
        rmdir(dir.c_str());
    }
    unsetenv("TW_MESH_SECRET");
}

}  // namespace
}  // namespace tw
