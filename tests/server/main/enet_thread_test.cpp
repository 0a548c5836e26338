/*
 * Runs real ENet clients against EnetThread over loopback and checks what crosses in both
 * directions. A test hands a server host to start and afterwards reaches the server only through
 * calls on the thread object. Replies, snapshots and disconnects are queued and then handed over
 * by publish, while connects, messages and disconnects come back through take_inbound. The clients
 * have no thread of their own, so the waiting loops must keep servicing them or handshakes and
 * deliveries stall. Those loops stop at a deadline, so a lost event fails a check instead of
 * hanging.
 */
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "server/main/enet_thread.h"
#include "server/main/support/thread_hold.h"
#include "server/main/snapshot_packets.h"

namespace tw {
namespace {

constexpr int kWait_ms = 3000;

// One ENet client on loopback, serviced from the test's thread.
struct Client {
    // Owned here; peer lives inside it and dies with it.
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false, disconnected = false;
    std::vector<std::vector<uint8_t>> received;

    // Only starts the connection: the handshake completes during later service() calls, which set
    // connected.
    explicit Client(uint16_t port) {
        host = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetAddress a{};
        enet_address_set_host(&a, "127.0.0.1");
        a.port = port;
        peer = enet_host_connect(host, &a, 2, 0);
    }
    ~Client() { enet_host_destroy(host); }
    void service() {
        ENetEvent ev;
        // Waits up to 1 ms when nothing is pending, which also keeps the callers' loops from
        // spinning.
        while (enet_host_service(host, &ev, 1) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                // The bytes are copied out first, because a received packet belongs to the
                // receiver and is destroyed right after.
                received.emplace_back(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
            }
        }
    }
    void send(const std::vector<uint8_t>& bytes) {
        // ENet copies the bytes into the packet, so the caller's vector may be a temporary. The
        // flush sends at once instead of at the next service().
        enet_peer_send(peer, 1, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }
};

// Services the client and takes what the thread received until `done` holds.
bool pump(Client& c, EnetThread& t, std::vector<EnetInbound>& events, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait_ms);
    std::vector<EnetInbound> batch;
    while (std::chrono::steady_clock::now() < end) {
        c.service();
        t.take_inbound(batch);
        // Appending the whole batch on each pass relies on take_inbound replacing what the batch
        // held before. The check of done follows, so it sees this pass's events.
        events.insert(events.end(), batch.begin(), batch.end());
        if (done()) return true;
    }
    return false;
}

struct EnetThreadTest : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(enet_initialize(), 0);
        ENetAddress a{};
        enet_address_set_host(&a, "127.0.0.1");
        // Port 0 lets the system pick a free port; ENet writes the bound one back into
        // host->address, where the clients' port is read.
        a.port = 0;
        host = enet_host_create(&a, 8, 2, 0, 0);
        ASSERT_NE(host, nullptr);
        port = host->address.port;
        policy.exempt_loopback_address = true;
        tally.set_log(nullptr);
    }
    void TearDown() override {
        // Tests read payloads through these pointers to the end, so the packets are released only
        // here, before ENet itself is shut down.
        for (EnetInbound& e : events) {
            if (e.packet != nullptr) enet_packet_destroy(e.packet);
        }
        enet_deinitialize();
    }
    // Each test either passes this to EnetThread::start or destroys it itself, so TearDown must
    // not touch it.
    ENetHost* host = nullptr;
    uint16_t port = 0;
    EnetAdmissionPolicy policy;
    RefusalTally tally;
    std::vector<EnetInbound> events;
};

// Connect, a message each way, a snapshot from a pooled buffer (which comes
// back once sent), a disconnect from the server; a packet for the gone peer
// is destroyed unsent.
TEST_F(EnetThreadTest, EventsInOrderRepliesSnapshotsAndDisconnect) {
    // Declared before the thread so that it is destroyed after it: packets the thread still holds
    // refer to the pool's buffers.
    SnapshotPacketPool pool;
    EnetThread t;
    ASSERT_TRUE(t.start(host, policy, &tally));
    Client c(port);
    // The two ends learn of the connection separately, so both are awaited.
    ASSERT_TRUE(pump(c, t, events, [&] { return c.connected && !events.empty(); }));
    ASSERT_EQ(events[0].kind, EnetInbound::Kind::Connect);
    const uint32_t conn = events[0].conn;
    EXPECT_NE(conn, 0u);

    c.send({1, 2, 3});
    ASSERT_TRUE(pump(c, t, events, [&] { return events.size() >= 2; }));
    ASSERT_EQ(events[1].kind, EnetInbound::Kind::Receive);
    EXPECT_EQ(events[1].conn, conn);
    ASSERT_NE(events[1].packet, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(events[1].packet->data, events[1].packet->data + events[1].packet->dataLength),
              (std::vector<uint8_t>{1, 2, 3}));

    const uint8_t reply[] = {9, 8};
    t.send_copy(conn, 1, reply, sizeof reply, ENET_PACKET_FLAG_RELIABLE);
    SnapshotPacketPool::Buffer* b = pool.acquire();
    b->bytes.assign(5000, 0x5A);  // several fragments
    t.add_snapshot(conn, 0, pool.make_packet(b, 5000, ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT));
    t.publish();
    // One buffer has been taken so far, so one free buffer means it came back after ENet let go of
    // the packet.
    ASSERT_TRUE(pump(c, t, events, [&] { return c.received.size() >= 2 && pool.buffers_free() == 1; }));
    EXPECT_EQ(c.received[0], (std::vector<uint8_t>{9, 8}));
    EXPECT_EQ(c.received[1], std::vector<uint8_t>(5000, 0x5A));

    t.disconnect(conn);
    t.publish();
    ASSERT_TRUE(pump(c, t, events, [&] { return c.disconnected && events.back().kind == EnetInbound::Kind::Disconnect; }));
    EXPECT_EQ(events.back().conn, conn);

    // The id is stale by now, yet handing the packet over must still lead to its release.
    SnapshotPacketPool::Buffer* late = pool.acquire();
    late->bytes.assign(100, 1);
    t.add_snapshot(conn, 0, pool.make_packet(late, 100, 0));
    t.publish();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait_ms);
    // No client needs servicing here, so polling is enough. Comparing with the total holds whether
    // the pool reused its first buffer or made another.
    while (pool.buffers_free() != pool.buffers_total() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(pool.buffers_free(), pool.buffers_total()) << "the gone peer's packet is freed, not kept";
    t.shut_down(0);
}

// Shutting down tells every connected peer, within the flush time, and the
// second connection gets a new id (ids are never reused).
TEST_F(EnetThreadTest, ShutDownDisconnectsEveryPeer) {
    EnetThread t;
    ASSERT_TRUE(t.start(host, policy, &tally));
    Client a(port), b(port);
    ASSERT_TRUE(pump(a, t, events, [&] {
        // pump services only its own client, so the condition services the other one as a side
        // effect.
        b.service();
        return a.connected && b.connected && events.size() >= 2;
    }));
    EXPECT_NE(events[0].conn, events[1].conn);
    // Runs on its own thread because the clients are serviced on this one: called directly, it
    // would leave them unable to take in the disconnects during the flush time.
    std::thread stopper([&] { t.shut_down(2000); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait_ms);
    while ((!a.disconnected || !b.disconnected) && std::chrono::steady_clock::now() < end) {
        a.service();
        b.service();
    }
    // Joined before running() is read and before the captured thread object goes out of scope.
    stopper.join();
    EXPECT_TRUE(a.disconnected);
    EXPECT_TRUE(b.disconnected);
    EXPECT_FALSE(t.running());
}

// Two hosts sharing one port, each on its thread: every client connects to
// one of them (ids of thread k are k, k + 2, ...), and a port that another
// socket holds is refused rather than shared.
TEST_F(EnetThreadTest, HostsSharingAPortEachTakeTheirClients) {
    enet_host_destroy(host);  // the fixture's; its port is free again
    ENetAddress a{};
    enet_address_set_host(&a, "127.0.0.1");
    a.port = port;
    std::vector<ENetHost*> hosts = create_port_hosts(a, 2, 8, 2);
    ASSERT_EQ(hosts.size(), 2u);
    // Asked while the first two hosts are still open; failure shows as an empty vector.
    EXPECT_TRUE(create_port_hosts(a, 2, 8, 2).empty()) << "the port is taken";
    EnetThread t1, t2;
    ASSERT_TRUE(t1.start(hosts[0], policy, &tally, 1, 2));
    ASSERT_TRUE(t2.start(hosts[1], policy, &tally, 2, 2));
    std::vector<std::unique_ptr<Client>> clients;
    // Which host takes which client is not fixed, so only the totals are checked, never a split
    // such as three and three.
    for (int i = 0; i < 6; ++i) clients.push_back(std::make_unique<Client>(port));
    std::vector<EnetInbound> batch;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait_ms);
    size_t connected = 0;
    while ((connected < clients.size() || events.size() < clients.size()) && std::chrono::steady_clock::now() < end) {
        // Recounted from zero on each pass, since a client's flag stays set once it has connected.
        connected = 0;
        for (auto& c : clients) {
            c->service();
            connected += c->connected ? 1 : 0;
        }
        for (EnetThread* t : {&t1, &t2}) {
            t->take_inbound(batch);
            for (const EnetInbound& e : batch) {
                EXPECT_EQ(e.kind, EnetInbound::Kind::Connect);
                // Ids 1, 3, 5 give 0 and belong to t1; ids 2, 4, 6 give 1 and belong to t2.
                EXPECT_EQ((e.conn - 1) % 2, t == &t1 ? 0u : 1u) << "thread " << (t == &t1 ? 1 : 2) << " id " << e.conn;
            }
            events.insert(events.end(), batch.begin(), batch.end());
        }
    }
    EXPECT_EQ(connected, clients.size());
    // Equality also catches a connection reported twice or by both threads.
    EXPECT_EQ(events.size(), clients.size());
    t1.shut_down(0);
    t2.shut_down(0);
}

// Past the hand-off cap the peer with the largest backlog is disconnected
// (its waiting packets freed, not sent), counted once per peer; the other
// peer's messages still arrive, in order.
TEST_F(EnetThreadTest, FullHandOffQueueDisconnectsTheLargestBacklog) {
    EnetThread t;
    // The byte limit of 1 MiB is far above what this test queues, so the limit of 16 commands is
    // the one that bites.
    t.set_handoff_cap(HandoffCap{16, 1u << 20});
    t.set_log(nullptr);
    ASSERT_TRUE(t.start(host, policy, &tally));
    Client a(port), b(port);
    ASSERT_TRUE(pump(a, t, events, [&] {
        b.service();
        return a.connected && b.connected && events.size() >= 2;
    }));
    // Which client got which id is the server's choice: ask each by a message.
    a.send({1});
    b.send({2});
    ASSERT_TRUE(pump(a, t, events, [&] {
        b.service();
        return events.size() >= 4;
    }));
    uint32_t conn_a = 0, conn_b = 0;
    // The first payload byte tells the clients apart: a sent 1, b sent 2. Connect events are
    // skipped, as they carry no message to read.
    for (const EnetInbound& e : events) {
        if (e.kind != EnetInbound::Kind::Receive) continue;
        (e.packet->data[0] == 1 ? conn_a : conn_b) = e.conn;
    }
    ASSERT_NE(conn_a, 0u);
    ASSERT_NE(conn_b, 0u);

    hold_for_test(t, true);  // the thread stalls: what the ticks queue piles up
    const uint8_t small[] = {7};
    const std::vector<uint8_t> big(200, 9);
    for (uint8_t i = 0; i < 3; ++i) {
        const uint8_t m[] = {i};
        t.send_copy(conn_b, 1, m, 1, ENET_PACKET_FLAG_RELIABLE);
    }
    t.publish();
    // With b's 3 commands this makes 17, one over the cap. Peer a has 14 * 200 = 2800 bytes
    // waiting against b's 3, so a is cut.
    for (int i = 0; i < 14; ++i) t.send_copy(conn_a, 1, big.data(), big.size(), ENET_PACKET_FLAG_RELIABLE);
    t.publish();
    EXPECT_EQ(t.peers_cut_off(), 1u) << "a's backlog is the largest";
    t.send_copy(conn_b, 1, small, 1, ENET_PACKET_FLAG_RELIABLE);
    t.publish();
    EXPECT_EQ(t.peers_cut_off(), 1u) << "back within the cap";
    // Must come before the wait below, since the stalled thread would deliver nothing.
    hold_for_test(t, false);
    ASSERT_TRUE(pump(a, t, events, [&] {
        b.service();
        return a.disconnected && b.received.size() >= 4;
    }));
    EXPECT_TRUE(a.received.empty()) << "the cut peer's waiting packets are freed, not sent";
    EXPECT_EQ(b.received, (std::vector<std::vector<uint8_t>>{{0}, {1}, {2}, {7}}));
    EXPECT_FALSE(b.disconnected);
    t.shut_down(0);
}

}  // namespace
}  // namespace tw
