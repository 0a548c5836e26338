#include "client/session/session.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/session/input_ticks.h"
#include "enet_loopback_server.h"
#include "session_fixture.h"
#include "shared/character/weapons.h"
#include "shared/martial/verlet_grapple.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/protocol/wire.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

using test::own_at;
using test::snapshot_with;

struct FeedLog {
    std::vector<std::string> lines;
    void attach(ClientSession& s) {
        s.hooks.push_feed = [this](const std::string& t, const FeedColour&) { lines.push_back(t); };
    }
};

std::vector<uint8_t> welcome_bytes(uint64_t region, uint64_t entity, uint32_t arrival = 1) {
    WelcomeMsg w;
    w.region_id = region;
    w.skeleton_id = entity;
    w.player_id = 1;
    w.arrival_count = arrival;
    w.tuning.arena = ArenaId::TempleCourtyard;
    return serialize_welcome(w);
}

void feed_bytes(ClientSession& s, const std::vector<uint8_t>& b) { handle_server_packet(s, b.data(), b.size()); }

TEST(SessionIntake, WelcomeThenTheSnapshotGate) {
    ClientSession s;
    feed_bytes(s, welcome_bytes(1, test::kOwnEntity));
    ASSERT_TRUE(s.welcomed);
    EXPECT_EQ(s.entity_id, test::kOwnEntity);

    WorldSnapshotMsg a = snapshot_with(own_at(Vec3{1.0f, 0.0f, 1.0f}), 10, 0);
    feed_bytes(s, serialize_snapshot(a));
    EXPECT_EQ(s.jitter.entries.size(), 1u);
    EXPECT_TRUE(s.pred.valid);
    EXPECT_EQ(s.telemetry.wire_bytes.count, 1u);

    // The same tick again, with a crypt descriptor: the layout follows it, but
    // there is no reconciliation and no buffering; only its size is counted.
    WorldSnapshotMsg same = a;
    same.procgen.kind = 1;
    same.procgen.seed = 77;
    same.combatants[0].pos = Vec3{5.0f, 0.0f, 5.0f};
    feed_bytes(s, serialize_snapshot(same));
    EXPECT_TRUE(s.level.layout_present);
    EXPECT_EQ(s.jitter.entries.size(), 1u);
    EXPECT_EQ(s.pred.state.pos.x, 1.0f);
    EXPECT_EQ(s.telemetry.wire_bytes.count, 2u);
    EXPECT_EQ(s.telemetry.snapshots_received, 1u);

    // An older tick never reaches the buffer (its rewind path is the buffer's
    // own), but its level descriptor was applied before the tick check.
    WorldSnapshotMsg older = snapshot_with(own_at(Vec3{}), 9, 0);
    older.procgen.kind = 1;
    older.procgen.seed = 78;
    feed_bytes(s, serialize_snapshot(older));
    EXPECT_EQ(s.jitter.entries.size(), 1u);
    EXPECT_EQ(s.level.desc.seed, 78u);
    older.procgen.seed = 77;
    feed_bytes(s, serialize_snapshot(older));

    // A snapshot of another region is dropped before the layout check.
    WorldSnapshotMsg foreign = snapshot_with(own_at(Vec3{}), 50, 0);
    foreign.region_id = 3;
    feed_bytes(s, serialize_snapshot(foreign));
    EXPECT_EQ(s.level.desc.seed, 77u);
    EXPECT_EQ(s.jitter.entries.size(), 1u);

    // The passage flag follows bit 0 of the region flags.
    WorldSnapshotMsg next = snapshot_with(own_at(Vec3{1.0f, 0.0f, 1.0f}), 11, 0);
    next.procgen = same.procgen;
    next.region_flags = 1;
    feed_bytes(s, serialize_snapshot(next));
    EXPECT_TRUE(s.layout_gates_open);
    EXPECT_EQ(s.jitter.entries.size(), 2u);

    // A Welcome for a new region forgets the old one; a late snapshot of the old region is dropped.
    feed_bytes(s, welcome_bytes(8, 77, 2));
    EXPECT_TRUE(s.jitter.entries.empty());
    EXPECT_FALSE(s.pred.valid);
    EXPECT_EQ(s.region_id, 8u);
    feed_bytes(s, serialize_snapshot(snapshot_with(own_at(Vec3{}), 12, 0)));
    EXPECT_TRUE(s.jitter.entries.empty());
    EXPECT_FALSE(s.current.held);
}

TEST(SessionIntake, TheGatesOpenFromEitherFlagsByte) {
    struct Row {
        uint8_t region_flags, goal_flags;
        bool open;
    };
    const Row rows[] = {
        {0, 0, false},
        {kRegionFlagGatesOpen, 0, true},
        {0, kQuestFlagGeneratedLevel, true},
        {kRegionFlagGatesOpen, kQuestFlagGeneratedLevel, true},
        {2, static_cast<uint8_t>(~kQuestFlagGeneratedLevel), false},  // the ring law and the other goal bits
    };
    ClientSession s;
    feed_bytes(s, welcome_bytes(1, test::kOwnEntity));
    uint32_t tick = 10;
    for (const Row& r : rows) {
        WorldSnapshotMsg m = snapshot_with(own_at(Vec3{}), tick++, 0);
        m.region_flags = r.region_flags;
        m.goal_flags = r.goal_flags;
        EXPECT_EQ(snapshot_gates_open(m), r.open) << int(r.region_flags) << " " << int(r.goal_flags);
        feed_bytes(s, serialize_snapshot(m));
        EXPECT_EQ(s.layout_gates_open, r.open) << int(r.region_flags) << " " << int(r.goal_flags);
    }
    // The name slots fill through the gate as well.
    WorldSnapshotMsg named = snapshot_with(own_at(Vec3{}), tick, 0);
    named.vault_included = 1;
    std::snprintf(named.armory_stands[1].standName, kStandNameCapacity, "%s", "Ossuary Guard");
    feed_bytes(s, serialize_snapshot(named));
    EXPECT_STREQ(s.saved_build_names.slots[1].data(), "Ossuary Guard");
}

TEST(SessionIntake, ReconciliationSeesThePreviousSnapshotBeforeBuffering) {
    // The warrior steps off a ship that moves on: its old deck position must be
    // taken out of the ship as the previous snapshot placed it.
    ClientSession s;
    feed_bytes(s, welcome_bytes(1, test::kOwnEntity));
    ShipState ship;
    ship.ship_id = 5;
    CombatantState aboard = own_at(Vec3{1.0f, 0.0f, 0.0f});
    aboard.parent_ship_id = 5;
    WorldSnapshotMsg a = snapshot_with(aboard, 20, 0);
    a.ships.push_back(ship);
    feed_bytes(s, serialize_snapshot(a));
    ASSERT_TRUE(s.pred.valid);
    WorldSnapshotMsg b = snapshot_with(own_at(Vec3{1.5f, 0.0f, 0.0f}), 21, 0);
    ship.pos = Vec3{10.0f, 0.0f, 0.0f};
    b.ships.push_back(ship);
    feed_bytes(s, serialize_snapshot(b));
    EXPECT_EQ(cf::ship_id(s.pred.state), 0u);
    // 0.5 m from where the old ship held it: smoothed, not snapped.
    EXPECT_NEAR(s.pred.state.pos.x, 1.0f + 0.5f * 0.28f, 1e-5f);
    EXPECT_EQ(s.current.snapshot.tick, 21u);
}

// A connection that drops and comes back to the same server brings the
// same region id again: the first snapshot after it seeds the playout clock
// afresh (the jitter and the delay of the old link are not kept).
TEST(SessionIntake, TheFirstSnapshotAfterAReconnectSeedsTheClockAfresh) {
    ClientSession s;
    feed_bytes(s, welcome_bytes(1, test::kOwnEntity));
    s.clock = 10.0;
    feed_bytes(s, serialize_snapshot(snapshot_with(own_at(Vec3{}), 600, 0)));
    ASSERT_TRUE(s.jitter.seeded);
    // A bad link raised the jitter, and the playout moved its delay after it.
    s.jitter.jitter_s = 0.05;
    s.jitter.delay_s = 0.09;
    // The disconnect, the new attempt's reset and the first Welcome again.
    s.connected = s.welcomed = false;
    reset_region_client_state(s);
    feed_bytes(s, welcome_bytes(1, test::kOwnEntity));
    ASSERT_TRUE(s.welcomed);
    // Two seconds later on the same server's tick clock.
    s.clock = 12.0;
    feed_bytes(s, serialize_snapshot(snapshot_with(own_at(Vec3{}), 720, 0)));
    ASSERT_EQ(s.jitter.entries.size(), 1u);
    EXPECT_EQ(s.jitter.jitter_s, kJitterSeedS);
    EXPECT_EQ(s.jitter.delay_s, kDelayMinS);
    EXPECT_EQ(s.jitter.entries[0].stamp_s, 12.0);
}

TEST(SessionIntake, AnotherProtocolVersionIsNotHandled) {
    ClientSession s;
    uint16_t seen = 0;
    s.hooks.on_protocol_mismatch = [&](uint16_t v) { seen = v; };
    std::vector<uint8_t> w = welcome_bytes(1, test::kOwnEntity);
    w[4] = 32;  // the version's low byte
    feed_bytes(s, w);
    EXPECT_TRUE(s.protocol_mismatch);
    EXPECT_EQ(seen, 32);
    EXPECT_EQ(s.server_version, 32);
    EXPECT_FALSE(s.welcomed);
    // Each packet is judged by its own header.
    feed_bytes(s, welcome_bytes(1, test::kOwnEntity));
    EXPECT_TRUE(s.welcomed);
    EXPECT_TRUE(s.protocol_mismatch);  // until the next attempt
    // Short and foreign packets are dropped; every packet counts as received bytes.
    const uint8_t junk[5] = {1, 2, 3, 4, 5};
    handle_server_packet(s, junk, sizeof(junk));
    CombatEventMsg e;
    int events = 0;
    s.hooks.on_combat_event = [&](const CombatEventMsg&) { ++events; };
    feed_bytes(s, serialize_event(e));
    EXPECT_EQ(events, 1);
}

struct NetSession {
    ClientSession s;
    FeedLog feed;
    NetSession() {
        feed.attach(s);
        EXPECT_TRUE(init_session_host(s));
    }
    ~NetSession() { shutdown_session(s); }
};

TEST(SessionConnection, StartAndFeedLines) {
    NetSession n;
    ClientSession& s = n.s;
    int saves = 0;
    s.hooks.save_player_prefs = [&] { ++saves; };
    s.solo = true;
    start_connection_to(s, "127.0.0.1", 19720, true);
    ASSERT_FALSE(n.feed.lines.empty());
    EXPECT_EQ(n.feed.lines.back(), "Connecting to 127.0.0.1:19720 ...");
    EXPECT_TRUE(s.connection_wanted);
    EXPECT_TRUE(s.has_peer);
    EXPECT_TRUE(s.solo);
    start_connection_to(s, "localhost", 19720, false);
    EXPECT_TRUE(s.solo);
    start_connection_to(s, "127.0.0.2", 19721, false);
    EXPECT_FALSE(s.solo);
    EXPECT_EQ(saves, 3);
    start_connection_to(s, "no-such-host.invalid", 4000, false);
    EXPECT_EQ(n.feed.lines.back(), "Could not resolve host: no-such-host.invalid");
    EXPECT_FALSE(s.connection_wanted);
    EXPECT_EQ(s.server_host, "no-such-host.invalid");
    EXPECT_EQ(s.server_port, 4000);
    const size_t lines = n.feed.lines.size();
    poll_network(s, 5.0);  // no retry follows a failed lookup
    EXPECT_EQ(n.feed.lines.size(), lines);
}

// A new connection is no sandbox until its own Welcome says so: the sandbox
// word of the server left behind grants nothing on the next one, also in
// the moments between the connect and the Welcome.
TEST(SessionConnection, ANewConnectionForgetsTheLastServersSandbox) {
    NetSession n;
    ClientSession& s = n.s;
    s.solo = true;
    s.sandbox = true;
    start_connection_to(s, "127.0.0.1", 19720, true);
    EXPECT_FALSE(s.sandbox);
    EXPECT_TRUE(s.solo);
}

TEST(SessionConnection, RegionResetTwiceIsResetOnce) {
    ClientSession s;
    test::welcome_offline(s);
    s.history[5].seq = 5;
    reset_region_client_state(s);
    const bool flag = s.pred.valid;
    reset_region_client_state(s);
    EXPECT_EQ(s.pred.valid, flag);
    EXPECT_EQ(s.history[5].seq, 0u);
    EXPECT_TRUE(s.jitter.entries.empty());
}

// The prediction starts the next region from its starting values: a
// landing there is graded from the heights of that region, not from where
// the warrior last stood in the old one (a hard landing predicted from a
// tower left behind would show a stumble the server never sends), and no
// swing phase of the old region sounds its whoosh on the first tick.
TEST(SessionConnection, RegionResetStartsThePredictionAfresh) {
    ClientSession s;
    test::welcome_offline(s);
    s.pred.memory.fall_peak_y = 30.0f;
    s.pred.memory.mount_sprint_latch = true;
    s.pred.ticked_phase = CombatPhase::Release;
    s.pred.state.pos = Vec3{4.0f, 30.0f, -2.0f};
    s.pred.valid = true;
    reset_region_client_state(s);
    const PredictionState fresh{};
    EXPECT_FALSE(s.pred.valid);
    EXPECT_EQ(s.pred.memory.fall_peak_y, fresh.memory.fall_peak_y);
    EXPECT_EQ(s.pred.memory.mount_sprint_latch, fresh.memory.mount_sprint_latch);
    EXPECT_EQ(s.pred.ticked_phase, fresh.ticked_phase);
    EXPECT_EQ(s.pred.state.pos.y, fresh.state.pos.y);
}

// A fake server program: records each start's arguments in a file and exits
// with the status given.
struct FakeServer {
    std::string dir, program, log;
    explicit FakeServer(const std::string& name, int exit_status = 0, int runs_s = 0) {
        dir = ::testing::TempDir() + "tw_session_" + name + "_" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        program = dir + "/tarnwick_server";
        log = dir + "/starts.txt";
        std::ofstream f(program);
        f << "#!/bin/sh\necho \"$@\" >> '" << log << "'\n";
        if (runs_s > 0) f << "sleep " << runs_s << "\n";
        f << "exit " << exit_status << "\n";
        f.close();
        std::filesystem::permissions(program, std::filesystem::perms(0755));
    }
    ~FakeServer() { std::filesystem::remove_all(dir); }
    std::vector<std::string> starts() const {
        std::vector<std::string> out;
        std::ifstream f(log);
        for (std::string line; std::getline(f, line);) out.push_back(line);
        return out;
    }
};

// Advances the session's retry by dt seconds of frames, waiting real time so
// a spawned child can run.
void frames(ClientSession& s, double seconds, double dt = 0.05) {
    for (double t = 0.0; t < seconds; t += dt) {
        s.clock += dt;
        poll_network(s, dt);
        usleep(2000);
    }
}

TEST(SessionConnection, LoopbackStartsOneLocalServerAtOnceWhenNothingHoldsThePort) {
    FakeServer fake("once");
    NetSession n;
    ClientSession& s = n.s;
    s.server_override = fake.program;
    start_connection_to(s, "localhost", 1, true);  // nothing listens on port 1
    frames(s, 0.05);
    usleep(200000);
    ASSERT_EQ(fake.starts().size(), 1u);
    EXPECT_EQ(fake.starts()[0], "--port 1 --bots 0 --exit-when-empty --local-sandbox");
    EXPECT_FALSE(s.auto_server);  // the reconnect has auto-server off
    EXPECT_EQ(n.feed.lines[n.feed.lines.size() - 2], "Started local Arena Server on UDP 1");
    frames(s, 8.0, 0.1);  // two more attempts at 3.5 s, no further server
    EXPECT_EQ(fake.starts().size(), 1u);
    EXPECT_EQ(n.feed.lines[n.feed.lines.size() - 2], "Connecting to localhost:1 ...");
    EXPECT_EQ(n.feed.lines.back(), "Could not connect to localhost:1: connection refused (nothing is listening on that port)");
}

// A solo session on a port where nothing listens starts the fake server
// at once; it has ended when this returns.
void start_solo_until_the_fake_ended(NetSession& n, const FakeServer& fake) {
    n.s.server_override = fake.program;
    n.s.solo = true;
    start_connection_to(n.s, "127.0.0.1", 1, true);
    frames(n.s, 0.35);
    usleep(300000);
}

TEST(SessionConnection, ASoloSessionRestartsItsLostServerAndAHostWithABlankNever) {
    FakeServer fake("solo");
    {
        NetSession n;
        start_solo_until_the_fake_ended(n, fake);
        frames(n.s, 0.4);
        usleep(200000);
        // Started at once, then again a third of a second after each end:
        // never once a frame.
        EXPECT_GE(fake.starts().size(), 2u);
        EXPECT_LE(fake.starts().size(), 3u);
    }
    FakeServer other("blank");
    NetSession n;
    n.s.server_override = other.program;
    start_connection_to(n.s, "127.0.0.1 ", 1, true);
    frames(n.s, 1.0);
    EXPECT_TRUE(other.starts().empty());
}

// "--solo --no-autoserver": the first attempt may not start a server, and
// neither may any retry after it.
TEST(SessionConnection, ASoloSessionWithoutAutoServerNeverStartsOneOnItsRetries) {
    FakeServer fake("noauto");
    NetSession n;
    n.s.server_override = fake.program;
    n.s.solo = true;
    start_connection_to(n.s, "127.0.0.1", 1, false);  // nothing listens on port 1
    frames(n.s, 8.0, 0.1);                             // two retries at 3.5 s
    usleep(200000);
    EXPECT_TRUE(fake.starts().empty());
    EXPECT_FALSE(n.s.auto_server);
    EXPECT_TRUE(n.s.solo);
    EXPECT_EQ(n.s.local_server_pid, -1);
}

TEST(SessionConnection, AServerThatCannotBeStartedIsReportedOnce) {
    NetSession n;
    n.s.server_override = "/nonexistent/tarnwick_server";
    n.s.solo = true;
    start_connection_to(n.s, "127.0.0.1", 1, true);
    frames(n.s, 4.5, 0.1);
    size_t reports = 0;
    for (const std::string& l : n.feed.lines) reports += l.rfind("Local tarnwick_server binary not bundled", 0) == 0;
    EXPECT_EQ(reports, 1u);
}

// A server that refuses to run (bad options, its port taken: status 1) is
// reported once and never started again; one that ended with status 0 may
// be (the test above).
TEST(SessionConnection, ALocalServerThatRefusesToRunIsReportedOnceAndNotStartedAgain) {
    FakeServer fake("refuses", 1);
    NetSession n;
    start_solo_until_the_fake_ended(n, fake);
    frames(n.s, 8.0, 0.1);
    usleep(200000);
    frames(n.s, 1.0, 0.1);
    EXPECT_EQ(fake.starts().size(), 1u);
    size_t reports = 0;
    for (const std::string& l : n.feed.lines)
        reports += l == "The local server exited with status 1 (see its FATAL line); it is not started again";
    EXPECT_EQ(reports, 1u);
    EXPECT_TRUE(n.s.local_server_failed);
    EXPECT_EQ(n.s.local_server_pid, -1);
}

// A UDP port on loopback: bound and silent (it never answers), or closed
// again (nothing listens: the system refuses what is sent there).
struct LoopbackUdpPort {
    int fd = -1;
    uint16_t port = 0;
    explicit LoopbackUdpPort(bool keep_open) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        if (!keep_open) close_now();
    }
    ~LoopbackUdpPort() { close_now(); }
    void close_now() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

// A solo session's server started ahead of its first connection: told of
// with that connection, before its first attempt, and the only one started
// while it runs, though nothing answers on its port. None is started ahead
// on a port that something holds, nor a second beside a running one.
TEST(SessionConnection, AServerStartedAheadIsTheFirstConnectionsOwn) {
    FakeServer fake("ahead", 0, 3);
    NetSession n;
    n.s.server_override = fake.program;
    n.s.solo = true;
    LoopbackUdpPort held(true);
    EXPECT_FALSE(start_local_server_ahead(n.s, held.port));
    ASSERT_TRUE(start_local_server_ahead(n.s, 1));
    EXPECT_GT(n.s.local_server_pid, 0);
    EXPECT_FALSE(start_local_server_ahead(n.s, 1));
    EXPECT_TRUE(n.feed.lines.empty());
    start_connection_to(n.s, "127.0.0.1", 1, true);
    ASSERT_GE(n.feed.lines.size(), 2u);
    EXPECT_EQ(n.feed.lines[n.feed.lines.size() - 2], "Started local Arena Server on UDP 1");
    EXPECT_EQ(n.feed.lines.back(), "Connecting to 127.0.0.1:1 ...");
    frames(n.s, 1.0);
    EXPECT_EQ(fake.starts().size(), 1u);
    size_t told = 0;
    for (const std::string& l : n.feed.lines) told += l == "Started local Arena Server on UDP 1";
    EXPECT_EQ(told, 1u);
    if (n.s.local_server_pid > 0) kill(n.s.local_server_pid, SIGTERM);
}

// A port that something holds but never answers on: the local server
// starts after a third of a second, once.
TEST(SessionConnection, AHeldSilentLoopbackPortStartsTheServerAfterAThirdOfASecond) {
    FakeServer fake("held");
    NetSession n;
    LoopbackUdpPort held(true);
    n.s.server_override = fake.program;
    start_connection_to(n.s, "127.0.0.1", held.port, true);
    frames(n.s, 0.25);
    usleep(100000);
    EXPECT_TRUE(fake.starts().empty());
    frames(n.s, 0.1);
    usleep(200000);
    ASSERT_EQ(fake.starts().size(), 1u);
    EXPECT_EQ(fake.starts()[0], "--port " + std::to_string(held.port) + " --bots 0 --exit-when-empty --local-sandbox");
}

// Frames of dt seconds (and real milliseconds) until `done` holds; false after `limit` of them.
template <typename Done>
bool frames_until(ClientSession& s, Done done, int limit, double dt = 1.0 / 60.0) {
    for (int i = 0; i < limit && !done(); ++i) {
        s.clock += dt;
        poll_network(s, dt);
        usleep(2000);
    }
    return done();
}

// Every end of an attempt or a connection is told with its reason.
TEST(SessionConnection, EndsAreReportedWithTheirReason) {
    {  // A port that refuses: at once, once, and again after each retry.
        NetSession n;
        LoopbackUdpPort closed(false);
        const std::string where = "127.0.0.1:" + std::to_string(closed.port);
        start_connection_to(n.s, "127.0.0.1", closed.port, false);
        ASSERT_TRUE(frames_until(n.s, [&] { return n.s.attempt_reported; }, 1000));
        EXPECT_EQ(n.feed.lines.back(), "Could not connect to " + where +
                                           ": connection refused (nothing is listening on that port)");
        EXPECT_TRUE(n.s.has_peer);  // the attempt goes on until the retry
        EXPECT_TRUE(n.s.connection_wanted);
        EXPECT_EQ(n.s.last_failure, "connection refused (nothing is listening on that port)");
        const size_t lines = n.feed.lines.size();
        frames(n.s, 3.6, 0.1);  // the retry: a new attempt, no "no answer" line for the refused one
        ASSERT_TRUE(frames_until(n.s, [&] { return n.s.attempt_reported; }, 1000));
        ASSERT_EQ(n.feed.lines.size(), lines + 2);
        EXPECT_EQ(n.feed.lines[lines], "Connecting to " + where + " ...");
        EXPECT_EQ(n.feed.lines[lines + 1].rfind("Could not connect to " + where + ": connection refused", 0), 0u);
    }
    {  // A server that answers nothing: told when the retry replaces the attempt.
        NetSession n;
        LoopbackUdpPort silent(true);
        const std::string where = "127.0.0.1:" + std::to_string(silent.port);
        start_connection_to(n.s, "127.0.0.1", silent.port, false);
        frames(n.s, 3.4, 0.1);
        EXPECT_EQ(n.feed.lines.back(), "Connecting to " + where + " ...");
        frames(n.s, 0.2, 0.1);
        ASSERT_GE(n.feed.lines.size(), 3u);
        EXPECT_EQ(n.feed.lines[n.feed.lines.size() - 2], "Could not connect to " + where + ": no answer after 3.5 s");
        EXPECT_EQ(n.feed.lines.back(), "Connecting to " + where + " ...");
    }
    {  // A server that lets the client go.
        test::EnetLoopbackServer srv;
        NetSession n;
        start_connection_to(n.s, "127.0.0.1", srv.port, false);
        const auto pump = [&] {
            srv.service(2);
            return n.s.connected;
        };
        ASSERT_TRUE(frames_until(n.s, pump, 2000));
        EXPECT_EQ(n.s.last_failure, "");
        n.s.welcomed = true;
        enet_peer_disconnect(srv.client, 0);
        ASSERT_TRUE(frames_until(n.s, [&] { return !pump(); }, 2000));
        EXPECT_FALSE(n.s.welcomed);
        // The feed says only that the session ended; the reason stays for the tome.
        EXPECT_EQ(n.feed.lines.back(), "Disconnected from server");
        EXPECT_EQ(n.s.last_failure, "the server closed the connection");
    }
}

struct InputSession : NetSession {
    InputSession() {
        start_connection_to(s, "127.0.0.1", 1, false);  // a peer that never connects: sends are dropped
        test::welcome_offline(s);
    }
};

TEST(InputTicks, AHitchSendsThreeInputsNotTwelve) {
    InputSession n;
    HeldControls held;
    EXPECT_EQ(run_input_ticks(n.s, held, 0.2), 3);
    EXPECT_EQ(n.s.input_accumulator_s, 0.0);
    // 0.2 s is 12 ticks: the step is cut to 0.1 s (6 ticks), 3 are sent and
    // the other 9 counted lost.
    EXPECT_EQ(n.s.input_ticks_lost, 9u);
    EXPECT_EQ(n.s.next_input_seq, 4u);
    EXPECT_EQ(run_input_ticks(n.s, held, 1.0 / 60.0), 0);  // the double 1/60 is short of the float tick
    EXPECT_EQ(run_input_ticks(n.s, held, 1.0 / 60.0), 1);
}

TEST(InputTicks, SteadyFrameRates) {
    struct Case {
        double fps;
        int frames;
        int min_per_frame, max_per_frame;
        int total_lo, total_hi;
    };
    for (const Case& c : std::initializer_list<Case>{{30.0, 60, 2, 2, 117, 119},
                                                      {60.0, 120, 0, 2, 118, 120},
                                                      {144.0, 288, 0, 1, 119, 120}}) {
        InputSession n;
        HeldControls held;
        int total = 0, lo = 99, hi = 0;
        for (int f = 0; f < c.frames; ++f) {
            const int k = run_input_ticks(n.s, held, 1.0 / c.fps);
            total += k;
            if (f > 0) {
                lo = std::min(lo, k);
                hi = std::max(hi, k);
            }
        }
        EXPECT_GE(lo, c.min_per_frame) << c.fps;
        EXPECT_LE(hi, c.max_per_frame) << c.fps;
        EXPECT_GE(total, c.total_lo) << c.fps;
        EXPECT_LE(total, c.total_hi) << c.fps;
    }
}

TEST(InputTicks, NoWelcomeConsumesTicksWithoutInputs) {
    InputSession n;
    n.s.welcomed = false;
    HeldControls held;
    held.attack_request = 3;
    EXPECT_EQ(run_input_ticks(n.s, held, 0.05), 0);
    EXPECT_LT(n.s.input_accumulator_s, kTickS);
    EXPECT_EQ(n.s.next_input_seq, 1u);
    EXPECT_EQ(held.attack_request, 3);  // still waiting for a message
    n.s.welcomed = true;
    EXPECT_EQ(run_input_ticks(n.s, held, 0.05), 3);
    EXPECT_EQ(held.attack_request, 0);
    EXPECT_EQ(n.s.history[1].input.attack, 3);
    EXPECT_EQ(n.s.history[2].input.attack, 0);
    EXPECT_EQ(n.s.history[3].seq, 3u);
}

TEST(InputTicks, MessageFromHeldControlsAndTheRecordedAim) {
    InputSession n;
    n.s.pred.aim_yaw = 0.6f;
    n.s.pred.aim_pitch = -0.1f;
    HeldControls held;
    held.forward = true;
    held.left = true;
    held.jump = true;
    held.sprint = true;
    held.stick_x = 0.5f;
    held.typing = true;
    run_one_input_tick(n.s, held);
    const ClientInputMsg& m = n.s.history[1].input;
    EXPECT_EQ(m.seq, 1u);
    EXPECT_EQ(m.move_forward, 1.0f);
    EXPECT_EQ(m.move_right, -0.5f);
    EXPECT_EQ(m.buttons, kButtonSprint | kButtonJump | kButtonTyping);
    EXPECT_EQ(m.yaw, 0.6f);
    EXPECT_EQ(m.pitch, -0.1f);
    EXPECT_EQ(n.s.history[1].raw_yaw, 0.6f);
    held.input_blocked = true;
    run_one_input_tick(n.s, held);
    EXPECT_EQ(n.s.history[2].input.move_forward, 0.0f);
    EXPECT_EQ(n.s.history[2].input.buttons, kButtonTyping);
}

// Each one-shot request is carried in its own wire byte by one message and
// then cleared; the sea-chart target travels with every message.
TEST(InputTicks, OneShotsReachTheirWireBytesOnce) {
    struct Case {
        const char* name;
        uint8_t HeldControls::*held;
        ClientInputByte field;
    };
    const Case cases[] = {
        {"C/K flag", &HeldControls::war_cry, kInputWarCry},
        {"U flag", &HeldControls::tool_action, kInputToolAction},
        {"hearth", &HeldControls::hearth, kInputHearth},
        {"grapple", &HeldControls::grapple, kInputGrappleToggle},
        {"hotbar use", &HeldControls::hotbar_use, kInputHotbarUse},
        {"sheathe", &HeldControls::sheathe_toggle, kInputSheatheToggle},
        {"summon mount", &HeldControls::summon_mount, kInputSummonMount},
        {"anchor", &HeldControls::anchor_toggle, &ClientInputMsg::anchor},
        {"rune", &HeldControls::rune_stroke, &ClientInputMsg::rune_stroke},
        {"special", &HeldControls::weapon_special, &ClientInputMsg::weapon_action},
        {"sail step", &HeldControls::sail_step, &ClientInputMsg::sail_step},
    };
    const ClientInputByte all[] = {kInputWarCry,        kInputToolAction,   kInputHearth,
                                   kInputGrappleToggle, kInputHotbarUse,    kInputSheatheToggle,
                                   kInputSummonMount,   kInputOffhandGuard, &ClientInputMsg::anchor,
                                   &ClientInputMsg::rune_stroke, &ClientInputMsg::weapon_action,
                                   &ClientInputMsg::sail_step};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputSession n;
        HeldControls held;
        held.chart_target = 6;
        held.*c.held = 4;
        run_one_input_tick(n.s, held);
        run_one_input_tick(n.s, held);
        const ClientInputMsg& first = n.s.history[1].input;
        const ClientInputMsg& second = n.s.history[2].input;
        const uint8_t want = c.field == kInputHotbarUse ? 1 : 4;
        for (ClientInputByte f : all) EXPECT_EQ(first.*f, f == c.field ? want : 0);
        for (ClientInputByte f : all) EXPECT_EQ(second.*f, 0);
        EXPECT_EQ(first.*kInputChartTarget, 6);
        EXPECT_EQ(second.*kInputChartTarget, 6);
        EXPECT_EQ(first.hotbar_slot, kNoHotbarSlot);
    }
    // A hotbar slot is a hotbar use; a callout carries its target once.
    InputSession n;
    HeldControls held;
    held.hotbar_slot = 4;
    held.callout = 2;
    held.callout_target = 77;
    held.loadout_request = 3;
    run_one_input_tick(n.s, held);
    run_one_input_tick(n.s, held);
    const ClientInputMsg& m = n.s.history[1].input;
    EXPECT_EQ(m.hotbar_slot, 4);
    EXPECT_EQ(m.*kInputHotbarUse, 1);
    EXPECT_EQ(m.callout_kind, 2);
    EXPECT_EQ(m.callout_target, 77u);
    EXPECT_EQ(m.loadout_switch, 3);
    const ClientInputMsg& m2 = n.s.history[2].input;
    EXPECT_EQ(m2.hotbar_slot, kNoHotbarSlot);
    EXPECT_EQ(m2.*kInputHotbarUse, 0);
    EXPECT_EQ(m2.callout_kind, 0);
    EXPECT_EQ(m2.callout_target, 0u);
    EXPECT_EQ(m2.loadout_switch, kNoLoadoutRequest);
}

// The own grapple line creaks while it runs: a line paid out 0.2 m a
// snapshot (12 m/s) creaks from its second snapshot on, one held at its
// length is silent, and a line first seen gives no speed.
TEST(InputTicks, ARunningGrappleLineCreaksAndAStillOneDoesNot) {
    for (const float per_tick : {0.2f, 0.0f}) {
        SCOPED_TRACE(per_tick);
        InputSession n;
        n.s.pred.valid = true;
        n.s.entity_id = 41;
        n.s.current.held = true;
        martial::VerletGrappleNet line;
        line.owner_id = 41;
        line.phase = static_cast<uint8_t>(martial::VerletGrapplePhase::Thrown);
        HeldControls held;
        int creaks = 0;
        for (uint32_t tick = 100; tick < 130; ++tick) {
            line.grapple_values[kGrappleRopeLengthValue] = 2.0f + per_tick * static_cast<float>(tick - 100);
            n.s.current.snapshot.tick = tick;
            n.s.current.snapshot.grapples = {line};
            run_one_input_tick(n.s, held);
            if (tick == 100) EXPECT_EQ(n.s.cue_timers.grapple_line.speed_mps, 0.0f) << "first sight";
            for (size_t i = 0; i < n.s.sound_cues.count; ++i)
                creaks += n.s.sound_cues.cues[i].kind == SoundCueKind::GrappleCreak;
            n.s.sound_cues.count = 0;
        }
        EXPECT_NEAR(n.s.cue_timers.grapple_line.speed_mps, per_tick * 60.0f, 1e-3f);
        if (per_tick > 0.0f) EXPECT_GE(creaks, 2);
        else EXPECT_EQ(creaks, 0);
    }
}

// A window over the game blocks the held controls, not the requests: a
// hotbar slot clicked on the action bar, a hearth recall and the chart's
// destination still go out with the next message (and only with it), while
// the walk and the held guard do not.
TEST(InputTicks, RequestsMadeUnderAWindowStillGoOut) {
    InputSession n;
    HeldControls held;
    held.input_blocked = true;
    held.forward = true;
    held.parry = true;
    held.hotbar_slot = 2;
    held.hearth = 1;
    held.chart_target = 5;
    run_one_input_tick(n.s, held);
    run_one_input_tick(n.s, held);
    const ClientInputMsg& m = n.s.history[1].input;
    EXPECT_EQ(m.hotbar_slot, 2);
    EXPECT_EQ(m.*kInputHotbarUse, 1);
    EXPECT_EQ(m.*kInputHearth, 1);
    EXPECT_EQ(m.*kInputChartTarget, 5);
    EXPECT_EQ(m.move_forward, 0.0f);
    EXPECT_EQ(m.buttons & kButtonGuard, 0);
    EXPECT_EQ(m.*kInputOffhandGuard, 0);
    const ClientInputMsg& m2 = n.s.history[2].input;
    EXPECT_EQ(m2.hotbar_slot, kNoHotbarSlot);
    EXPECT_EQ(m2.*kInputHearth, 0);
    EXPECT_EQ(m2.*kInputChartTarget, 5);
}

// A headset's tracked hands are the input's hand block, placed at the
// predicted warrior, with their velocity and grip; a headset frame with
// neither hand tracked sends none, and the made-up hook hands give way.
TEST(InputTicks, HeadsetHandsGoOutAtThePredictedWarrior) {
    for (const bool tracked : {true, false}) {
        SCOPED_TRACE(tracked);
        InputSession n;
        n.s.pred.valid = true;
        n.s.pred.state.pos = Vec3{10.0f, 2.0f, -4.0f};
        n.s.pred.state.custom_class = 1;
        n.s.pred.state.main_weapon = kWeaponGrapplingHook;
        HeldControls held;
        held.headset_hands_valid = true;
        held.headset_hands[1] = HeldControls::TrackedHand{tracked, Vec3{0.3f, 1.2f, -0.4f}, Vec3{0.0f, 0.0f, -2.5f}, 0.7f};
        const Vec3 at = n.s.pred.state.pos;
        run_one_input_tick(n.s, held);
        const ClientInputMsg& m = n.s.history[1].input;
        if (!tracked) {
            // Not tracked: the drawn hook's made-up hands, not the headset's.
            EXPECT_NE(m.hand2_grip, 0.7f);
            continue;
        }
        EXPECT_EQ(m.hands_present, 1);
        EXPECT_NEAR(m.hand2_pos.x, at.x + 0.3f, 1e-5f);
        EXPECT_NEAR(m.hand2_pos.y, at.y + 1.2f, 1e-5f);
        EXPECT_NEAR(m.hand2_pos.z, at.z - 0.4f, 1e-5f);
        EXPECT_EQ(m.hand2_dir.z, -2.5f);
        EXPECT_EQ(m.hand2_grip, 0.7f);
        EXPECT_EQ(m.hand1_grip, 0.0f);
        EXPECT_EQ(m.hand_aux, kNoHandValue);
    }
    InputSession n;
    n.s.pred.valid = true;
    HeldControls held;
    held.headset_hands_valid = true;  // a headset frame, no hand tracked, a sword drawn
    run_one_input_tick(n.s, held);
    EXPECT_EQ(n.s.history[1].input.hands_present, 0);
}

// The grappling hook, drawn, sends hands made up from the grips; sheathed or
// another weapon sends none. Guard held while clinging to a boss is the climb grip.
TEST(InputTicks, TheDrawnGrapplingHookSendsHandsAndClingingSendsTheGrip) {
    struct Case {
        const char* name;
        uint8_t weapon;
        bool sheathed, guard, primary;
        float pad_right;
        uint64_t link;
        uint8_t hands, climb;
        float left_grip, right_grip;
    };
    const Case cases[] = {
        {"hook, guard", kWeaponGrapplingHook, false, true, false, 0.0f, 0, 1, 0, 1.0f, 0.0f},
        {"hook, primary", kWeaponGrapplingHook, false, false, true, 0.0f, 0, 1, 0, 0.0f, 1.0f},
        {"hook, pad trigger", kWeaponGrapplingHook, false, false, false, 0.6f, 0, 1, 0, 0.0f, 0.6f},
        {"hook sheathed", kWeaponGrapplingHook, true, true, false, 0.0f, 0, 0, 0, 0.0f, 0.0f},
        {"a sword", 0, false, true, false, 0.0f, 0, 0, 0, 0.0f, 0.0f},
        {"clinging, guard", 0, false, true, false, 0.0f, 42, 0, 1, 0.0f, 0.0f},
        {"clinging, free hands", 0, false, false, false, 0.0f, 42, 0, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputSession n;
        n.s.pred.valid = true;
        CombatantState& st = n.s.pred.state;
        st.custom_class = 1;
        st.main_weapon = c.weapon;
        cf::weapons_sheathed(st) = c.sheathed ? 1 : 0;
        st.link_id = c.link;
        HeldControls held;
        held.parry = c.guard;
        held.attack_held = c.primary;
        held.pad_right_trigger = c.pad_right;
        const float y0 = st.pos.y;  // the hands are placed before the tick's prediction moves it
        run_one_input_tick(n.s, held);
        const ClientInputMsg& m = n.s.history[1].input;
        EXPECT_EQ(m.hands_present, c.hands);
        EXPECT_EQ(m.climb_grip, c.climb);
        if (c.hands != 0) {
            EXPECT_EQ(m.hand1_grip, c.left_grip);
            EXPECT_EQ(m.hand2_grip, c.right_grip);
            EXPECT_EQ(m.hand_aux, -1.0f) << "no reel: the grips decide";
            EXPECT_NEAR(m.hand1_pos.y - y0, 1.16f, 1e-4f) << "beside the warrior";
        }
        // What the server reads back is what was built.
        const std::vector<uint8_t> bytes = serialize_input(m);
        ClientInputMsg back;
        ASSERT_TRUE(deserialize_input(bytes.data(), bytes.size(), back));
        EXPECT_EQ(back.hands_present, c.hands);
        EXPECT_EQ(back.climb_grip, c.climb);
    }
}

TEST(InputTicks, TheRuneFlickCooldownRunsDownWithTheTicks) {
    InputSession n;
    HeldControls held;
    held.rune_flick_cooldown_s = 0.16f;
    for (int i = 0; i < 9; ++i) run_one_input_tick(n.s, held);
    EXPECT_GT(held.rune_flick_cooldown_s, 0.0f);  // 9 ticks are 0.15 s
    run_one_input_tick(n.s, held);
    EXPECT_EQ(held.rune_flick_cooldown_s, 0.0f);  // floored at 0
    run_one_input_tick(n.s, held);
    EXPECT_EQ(held.rune_flick_cooldown_s, 0.0f);
}

}  // namespace
}  // namespace tw
