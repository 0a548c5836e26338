#include "client/session/net_thread.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "enet_loopback_server.h"
#include "support/server_child.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

uint32_t loopback_host() {
    ENetAddress a{};
    enet_address_set_host(&a, "127.0.0.1");
    return a.host;
}

// A thread over a fresh client host (1 peer, 2 channels).
struct ClientThread {
    SessionNetThread net;
    std::vector<SessionInbound> inbound;
    SessionLink link;
    ClientThread() {
        EXPECT_EQ(enet_initialize(), 0);
        ENetHost* h = enet_host_create(nullptr, 1, kSessionChannels, 0, 0);
        EXPECT_TRUE(net.start(h));
    }
    ~ClientThread() {
        net.shut_down();
        release();
    }
    void take() {
        release();
        net.take_inbound(inbound, link);
    }
    void release() {
        for (SessionInbound& e : inbound)
            if (e.packet != nullptr) enet_packet_destroy(e.packet);
        inbound.clear();
    }
    size_t count(SessionInbound::Kind k) const {
        size_t n = 0;
        for (const SessionInbound& e : inbound) n += e.kind == k ? 1 : 0;
        return n;
    }
};

// The frame thread takes nothing for two seconds while the server keeps
// sending reliable messages and gives up on a peer that acknowledges
// nothing for 0.6 s: the thread sent the Hello at once and kept the peer.
TEST(SessionNetThread, KeepsTheSessionAndSendsTheHelloWhileTheFrameIsAway) {
    test::EnetLoopbackServer srv;
    ClientThread c;
    c.net.connect(loopback_host(), srv.port, 7, serialize_hello(ClientHelloMsg{}), 3);
    ASSERT_TRUE(srv.service_until([&] { return !srv.received.empty(); }, 5000));
    EXPECT_EQ(srv.received.front(), MsgType::ClientHello);
    enet_peer_timeout(srv.client, 0, 300, 600);
    const std::vector<uint8_t> event = serialize_event(CombatEventMsg{});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int sent = 0;
    while (std::chrono::steady_clock::now() < end && srv.client != nullptr) {
        srv.send(event, true);
        ++sent;
        srv.service(20);
    }
    EXPECT_EQ(srv.disconnects, 0);
    srv.service_until([&] { return srv.client == nullptr || enet_list_empty(&srv.client->sentReliableCommands); },
                      2000);
    srv.service(50);
    c.take();
    ASSERT_FALSE(c.inbound.empty());
    EXPECT_EQ(c.inbound.front().kind, SessionInbound::Kind::Connected);
    EXPECT_EQ(c.inbound.front().attempt, 7u);
    EXPECT_EQ(c.inbound.front().hello_serial, 3u);
    EXPECT_EQ(c.count(SessionInbound::Kind::Received), static_cast<size_t>(sent));
    EXPECT_EQ(c.count(SessionInbound::Kind::Ended), 0u);
}

// While the frame is away at most kQueuedSnapshotsMax snapshots wait, the
// newest; every other message waits, in its place.
TEST(SessionNetThread, WaitingSnapshotsAreCappedToTheNewestAndOtherMessagesKept) {
    test::EnetLoopbackServer srv;
    ClientThread c;
    c.net.connect(loopback_host(), srv.port, 1, serialize_hello(ClientHelloMsg{}), 1);
    ASSERT_TRUE(srv.service_until([&] { return srv.client != nullptr && !srv.received.empty(); }, 5000));
    constexpr uint32_t kSnapshots = 60;
    const std::vector<uint8_t> event = serialize_event(CombatEventMsg{});
    for (uint32_t tick = 1; tick <= kSnapshots; ++tick) {
        WorldSnapshotMsg snap;
        snap.region_id = 1;
        snap.tick = tick;
        srv.send(serialize_snapshot(snap), true);
        if (tick == 10 || tick == 30 || tick == kSnapshots) srv.send(event, true);
        srv.service(1);
    }
    srv.service_until([&] { return enet_list_empty(&srv.client->sentReliableCommands); }, 5000);
    srv.service(50);
    c.take();
    std::vector<uint32_t> ticks;
    std::vector<size_t> event_at;  // live entries before each event
    size_t live = 0;
    for (const SessionInbound& e : c.inbound) {
        if (e.kind != SessionInbound::Kind::Received || e.packet == nullptr) continue;
        if (e.snapshot) {
            WorldSnapshotMsg snap;
            ASSERT_TRUE(deserialize_snapshot(e.packet->data, e.packet->dataLength, snap));
            ticks.push_back(snap.tick);
        } else {
            event_at.push_back(live);
        }
        ++live;
    }
    ASSERT_EQ(ticks.size(), kQueuedSnapshotsMax);
    EXPECT_EQ(ticks.front(), kSnapshots - kQueuedSnapshotsMax + 1);
    EXPECT_EQ(ticks.back(), kSnapshots);
    EXPECT_EQ(event_at, (std::vector<size_t>{0, 1, 2 + kQueuedSnapshotsMax}));
    EXPECT_EQ(c.net.snapshots_superseded(), kSnapshots - kQueuedSnapshotsMax);
    // Taking empties the queue and the cap starts over.
    c.take();
    EXPECT_TRUE(c.inbound.empty());
}

// A port where nothing listens refuses at once: told once per attempt,
// which goes on (ENet resends its connect after half a second, refused
// again); a new attempt is told again.
TEST(SessionNetThread, ARefusalIsToldOncePerAttemptWhichGoesOn) {
    const uint16_t port = test::free_port_pair();  // reserved: nothing listens there
    ASSERT_NE(port, 0);
    ClientThread c;
    std::vector<SessionInbound> seen;
    const auto gather = [&](int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            c.take();
            seen.insert(seen.end(), c.inbound.begin(), c.inbound.end());
        }
    };
    c.net.connect(loopback_host(), port, 4, serialize_hello(ClientHelloMsg{}), 1);
    gather(1200);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, SessionInbound::Kind::Refused);
    EXPECT_EQ(seen[0].reason, NetEndReason::Refused);
    EXPECT_EQ(seen[0].attempt, 4u);
    c.net.connect(loopback_host(), port, 5, serialize_hello(ClientHelloMsg{}), 1);
    gather(300);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, SessionInbound::Kind::Refused);
    EXPECT_EQ(seen[1].attempt, 5u);
}

// A server that vanishes (killed: no word, no acknowledgement) is gone after
// kServerSilenceLimit_ms of silence, to the tenth of a second.
TEST(SessionNetThread, AServerThatVanishesTimesOutAfterItsSilenceLimit) {
    test::EnetLoopbackServer srv;
    ClientThread c;
    c.net.connect(loopback_host(), srv.port, 6, serialize_hello(ClientHelloMsg{}), 1);
    ASSERT_TRUE(srv.service_until([&] { return srv.client != nullptr && !srv.received.empty(); }, 5000));
    srv.service(300);  // the client's own acknowledgements settle
    srv.vanish();
    const auto gone = std::chrono::steady_clock::now();
    while (c.count(SessionInbound::Kind::Ended) == 0 &&
           std::chrono::steady_clock::now() < gone + std::chrono::milliseconds(2 * kServerSilenceLimit_ms)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.take();
    }
    const double after_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gone).count();
    ASSERT_EQ(c.count(SessionInbound::Kind::Ended), 1u);
    EXPECT_EQ(c.inbound.back().reason, NetEndReason::TimedOut);
    EXPECT_GE(c.inbound.back().silent_ms, kServerSilenceLimit_ms);
    EXPECT_GE(after_ms, kServerSilenceLimit_ms - 600.0);  // its last word may predate the vanishing
    EXPECT_LE(after_ms, kServerSilenceLimit_ms + 500.0);
}

// ENet's clock is milliseconds in 32 bits: the session holds while it reads
// past half its range (where a peer's "no acknowledgement yet" of 0 looks
// newer than any time by wrapping difference) and across its wrap.
TEST(SessionNetThread, TheSessionHoldsWhateverTheNetworkClockReads) {
    for (const uint32_t start : {0x7FFFFE00u, 0x80001000u, 0xFFFFFE00u}) {
        SCOPED_TRACE(start);
        enet_time_set(start);
        test::EnetLoopbackServer srv;
        ClientThread c;
        c.net.connect(loopback_host(), srv.port, 4, serialize_hello(ClientHelloMsg{}), 1);
        ASSERT_TRUE(srv.service_until([&] { return srv.client != nullptr && !srv.received.empty(); }, 5000));
        const std::vector<uint8_t> event = serialize_event(CombatEventMsg{});
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
        while (std::chrono::steady_clock::now() < end) {
            srv.send(event, true);
            srv.service(20);
            c.take();
            ASSERT_EQ(c.count(SessionInbound::Kind::Ended), 0u) << "ended at ENet time " << enet_time_get();
        }
        EXPECT_EQ(srv.disconnects, 0);
    }
}

// The server lets the client go: the end says so.
TEST(SessionNetThread, AServerThatLetsTheClientGoClosedTheConnection) {
    test::EnetLoopbackServer srv;
    ClientThread c;
    c.net.connect(loopback_host(), srv.port, 2, serialize_hello(ClientHelloMsg{}), 1);
    ASSERT_TRUE(srv.service_until([&] { return srv.client != nullptr; }, 5000));
    enet_peer_disconnect(srv.client, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (c.count(SessionInbound::Kind::Ended) == 0 && std::chrono::steady_clock::now() < end) {
        srv.service(10);
        c.take();
    }
    ASSERT_EQ(c.count(SessionInbound::Kind::Ended), 1u);
    EXPECT_EQ(c.inbound.back().reason, NetEndReason::ClosedByServer);
}

TEST(SessionNetThread, EndReasonTexts) {
    struct Case {
        NetEndReason reason;
        uint32_t silent_ms;
        const char* text;
    };
    for (const Case& k : std::initializer_list<Case>{
             {NetEndReason::Refused, 0, "connection refused (nothing is listening on that port)"},
             {NetEndReason::TimedOut, 5240, "connection timed out (no answer for 5.2 s)"},
             {NetEndReason::ClosedByServer, 3, "the server closed the connection"},
             {NetEndReason::NoAnswer, 0, "no answer"},
         })
        EXPECT_EQ(end_reason_text(k.reason, k.silent_ms), k.text);
}

}  // namespace
}  // namespace tw
