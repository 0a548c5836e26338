#include <gtest/gtest.h>

#include <enet/enet.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "server/main/datagram_batch.h"

namespace tw {
namespace {

// A UDP socket on loopback that reads what reached it.
struct Receiver {
    int fd = -1;
    ENetAddress address{};
    Receiver() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int big = 4 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        address.host = a.sin_addr.s_addr;
        address.port = ntohs(a.sin_port);
    }
    ~Receiver() { close(fd); }
    // Every datagram waiting, each whole.
    std::vector<std::vector<uint8_t>> take(int wait_ms = 50) {
        std::vector<std::vector<uint8_t>> got;
        std::vector<uint8_t> buf(70000);
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, wait_ms) > 0) {
            const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
            if (n < 0) break;
            got.emplace_back(buf.begin(), buf.begin() + n);
            wait_ms = 0;
        }
        return got;
    }
};

// A datagram of `n` bytes that names itself, written by ENet's send hook in
// two parts (a header and a body), as ENet gathers its datagrams.
std::vector<uint8_t> datagram(size_t n, uint32_t tag) {
    std::vector<uint8_t> d(n);
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(tag * 131 + i * 7);
    return d;
}
int hook_send(int fd, const ENetAddress& to, const std::vector<uint8_t>& d) {
    const size_t head = std::min<size_t>(4, d.size());
    ENetBuffer parts[2];
    parts[0].data = const_cast<uint8_t*>(d.data());
    parts[0].dataLength = head;
    parts[1].data = const_cast<uint8_t*>(d.data() + head);
    parts[1].dataLength = d.size() - head;
    return enet_socket_send(fd, &to, parts, 2);
}

struct Case {
    const char* name;
    std::vector<std::pair<int, size_t>> datagrams;  // receiver 0 or 1, size
    uint64_t writes;  // with segments on
};

TEST(DatagramBatch, EveryDatagramArrivesWholeAndInOrderInFewerWrites) {
    const std::vector<size_t> full(5, 1398);
    std::vector<std::pair<int, size_t>> over_cap;
    for (int i = 0; i < kMaxSegmentsPerWrite + 1; ++i) over_cap.push_back({0, 1000});
    const std::vector<Case> cases = {
        {"a fragmented packet, short last", {{0, 1398}, {0, 1398}, {0, 1398}, {0, 1398}, {0, 700}}, 1},
        {"a short one first starts its own", {{0, 100}, {0, 1398}, {0, 1398}}, 2},
        {"a larger one breaks the run", {{0, 1398}, {0, 1398}, {0, 1400}}, 2},
        {"nothing joins after a short one", {{0, 1398}, {0, 700}, {0, 1398}}, 2},
        {"addresses in turn, a run each", {{0, 1398}, {1, 1398}, {0, 1398}, {1, 1398}, {0, 50}, {1, 1398}}, 2},
        {"a short one closes only its address's run", {{0, 1398}, {1, 700}, {0, 1398}, {1, 1398}, {0, 1398}}, 3},
        {"runs per address in turn", {{0, 1398}, {0, 1398}, {1, 900}, {1, 900}, {1, 20}}, 2},
        {"at most so many segments", over_cap, 2},
        {"a single datagram", {{1, 60}}, 1},
    };
    const int out = socket(AF_INET, SOCK_DGRAM, 0);
    for (const bool segments : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (segments ? "" : " (segments off)"));
            Receiver rx[2];
            DatagramBatch batch;
            if (!segments) batch.disable_segments();
            std::vector<std::vector<uint8_t>> sent[2];
            {
                DatagramBatchScope scope(batch);
                uint32_t tag = 1;
                for (const auto& [to, n] : c.datagrams) {
                    sent[to].push_back(datagram(n, tag++));
                    ASSERT_EQ(hook_send(out, rx[to].address, sent[to].back()), static_cast<int>(n));
                }
                EXPECT_TRUE(rx[0].take(0).empty() && rx[1].take(0).empty()) << "nothing leaves before the scope ends";
            }
            EXPECT_EQ(rx[0].take(), sent[0]);
            EXPECT_EQ(rx[1].take(), sent[1]);
            EXPECT_EQ(batch.datagrams(), c.datagrams.size());
            EXPECT_EQ(batch.writes(), segments ? c.writes : c.datagrams.size());
            EXPECT_EQ(batch.system_calls(), 1u);
            EXPECT_EQ(batch.dropped(), 0u);
        }
    }
    close(out);
}

TEST(DatagramBatch, OutsideAScopeADatagramLeavesAtOnceAndAFullBatchIsSentEarly) {
    const int out = socket(AF_INET, SOCK_DGRAM, 0);
    Receiver rx;
    DatagramBatch batch;
    const std::vector<uint8_t> d = datagram(300, 9);
    EXPECT_EQ(hook_send(out, rx.address, d), 300);
    EXPECT_EQ(rx.take(), std::vector<std::vector<uint8_t>>{d});
    EXPECT_EQ(batch.datagrams(), 0u);

    // More than the batch holds: it is sent when full and goes on.
    const size_t n = kDatagramBatchBytes / 1000 + 10;
    std::vector<std::vector<uint8_t>> sent;
    {
        DatagramBatchScope scope(batch);
        for (size_t i = 0; i < n; ++i) {
            sent.push_back(datagram(1000, static_cast<uint32_t>(i)));
            hook_send(out, rx.address, sent.back());
        }
    }
    EXPECT_EQ(rx.take(), sent);
    EXPECT_EQ(batch.system_calls(), 2u);
    close(out);
}

// A write the kernel refuses in the middle of a batch (a broadcast address
// on a socket not allowed to broadcast) is dropped alone: the writes before
// it, which left in the same call, are not counted lost, and those after it
// still leave.
TEST(DatagramBatch, ARefusedWriteIsDroppedAloneAndTheRestLeave) {
    const int out = socket(AF_INET, SOCK_DGRAM, 0);
    Receiver rx[2];
    ENetAddress broadcast{};
    broadcast.host = htonl(INADDR_BROADCAST);
    broadcast.port = rx[0].address.port;
    DatagramBatch batch;
    const std::vector<uint8_t> a = datagram(500, 1), b = datagram(600, 2), c = datagram(700, 3);
    {
        DatagramBatchScope scope(batch);
        hook_send(out, rx[0].address, a);
        hook_send(out, broadcast, b);
        hook_send(out, rx[1].address, c);
    }
    EXPECT_EQ(rx[0].take(), std::vector<std::vector<uint8_t>>{a});
    EXPECT_EQ(rx[1].take(), std::vector<std::vector<uint8_t>>{c});
    EXPECT_EQ(batch.datagrams(), 3u);
    EXPECT_EQ(batch.dropped(), 1u);
    EXPECT_EQ(batch.system_calls(), 3u);  // a (stops at b), b refused, c
    close(out);
}

// ENet's own writes go through the hook: a fragmented unreliable packet
// leaves a host inside a scope in segmented writes and arrives whole.
TEST(DatagramBatch, EnetFragmentsLeaveInSegmentedWritesAndArriveWhole) {
    ASSERT_EQ(enet_initialize(), 0);
    ENetAddress a{};
    enet_address_set_host(&a, "127.0.0.1");
    a.port = 0;
    ENetHost* server = enet_host_create(&a, 4, 2, 0, 0);
    ASSERT_NE(server, nullptr);
    ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
    a.port = server->address.port;
    enet_host_connect(client, &a, 2, 0);
    ENetPeer* to_client = nullptr;
    bool connected = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    ENetEvent ev;
    while ((to_client == nullptr || !connected) && std::chrono::steady_clock::now() < end) {
        if (enet_host_service(server, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) to_client = ev.peer;
        if (enet_host_service(client, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
    }
    ASSERT_TRUE(to_client != nullptr && connected);

    const std::vector<uint8_t> snapshot = datagram(20000, 5);
    DatagramBatch batch;
    {
        DatagramBatchScope scope(batch);
        enet_peer_send(to_client, 0,
                       enet_packet_create(snapshot.data(), snapshot.size(), ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT));
        enet_host_flush(server);
    }
    EXPECT_GE(batch.datagrams(), snapshot.size() / to_client->mtu + 1);
    EXPECT_LE(batch.writes(), 2u);
    EXPECT_EQ(batch.system_calls(), 1u);
    std::vector<uint8_t> got;
    while (got.empty() && std::chrono::steady_clock::now() < end + std::chrono::seconds(3)) {
        if (enet_host_service(client, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) {
            got.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
            enet_packet_destroy(ev.packet);
        }
    }
    EXPECT_EQ(got, snapshot);
    enet_host_destroy(client);
    enet_host_destroy(server);
    enet_deinitialize();
}

}  // namespace
}  // namespace tw
