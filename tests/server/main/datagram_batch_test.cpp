#include <gtest/gtest.h>

#include <enet/enet.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "server/main/datagram_batch.h"
#include "server/main/snapshot_packets.h"
#include "shared/net/support/loopback_udp.h"

namespace tw {
namespace {

using Receiver = LoopbackUdp;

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

    // More than the batch holds: it is sent when full and goes on (its
    // copies fill it, whether or not another test installed deferred frees).
    batch.disable_references();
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

// Which parts a batch sends from where they lie once deferred frees are
// installed, and that every datagram still leaves with the bytes it was
// given although the copied parts' memory is rewritten before the send.
// Scratch is registered exactly: a part touching it by one byte is copied,
// one ending or beginning at its edge is referenced.
TEST(DatagramBatch, PartsLyingStillAreReferencedAndTheRestCopiedBytesUnchanged) {
    ASSERT_EQ(initialize_enet_with_deferred_frees(), 0);
    const std::vector<uint8_t> scratch_given = datagram(3000, 1), lying_given = datagram(2000, 2);
    std::vector<uint8_t> scratch = scratch_given, lying = lying_given;
    uint8_t on_stack[400];
    std::memcpy(on_stack, lying.data(), sizeof on_stack);
    uint8_t* const s = scratch.data();
    struct PartCase {
        const char* name;
        uint8_t* at;
        size_t length;
        bool referenced;  // with referencing on
    };
    const std::vector<PartCase> cases = {
        {"apart from the scratch", lying.data(), 1000, true},
        {"ending where the scratch begins", s + 600, 400, true},
        {"beginning where the scratch ends", s + 2000, 400, true},
        {"its last byte in the scratch", s + 601, 400, false},
        {"its first byte in the scratch", s + 1999, 400, false},
        {"inside the scratch", s + 1200, 400, false},
        {"on this thread's stack", on_stack, sizeof on_stack, false},
        {"too short to be worth an iovec", lying.data(), kMinReferencedPartBytes - 1, false},
        {"just long enough", lying.data(), kMinReferencedPartBytes, true},
    };
    const int out = socket(AF_INET, SOCK_DGRAM, 0);
    for (const bool referencing : {true, false}) {
        for (const PartCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (referencing ? "" : " (references off)"));
            Receiver rx;
            DatagramBatch batch;
            ASSERT_TRUE(batch.add_scratch(s + 1000, 1000));
            if (!referencing) batch.disable_references();
            uint8_t head[4] = {1, 2, 3, 4};
            const std::vector<uint8_t> given = [&] {
                std::vector<uint8_t> d(head, head + sizeof head);
                d.insert(d.end(), c.at, c.at + c.length);
                return d;
            }();
            {
                DatagramBatchScope scope(batch);
                ENetBuffer parts[2];
                parts[0].data = head;
                parts[0].dataLength = sizeof head;
                parts[1].data = c.at;
                parts[1].dataLength = c.length;
                ASSERT_EQ(enet_socket_send(out, &rx.address, parts, 2), static_cast<int>(given.size()));
                const bool expect_ref = referencing && c.referenced;
                EXPECT_EQ(batch.referenced_parts(), expect_ref ? 1u : 0u);
                EXPECT_EQ(batch.copied_bytes(), expect_ref ? sizeof head : given.size());
                // What was copied may change now; what is referenced lies still.
                head[0] = 0xEE;
                if (!expect_ref) std::memset(c.at, 0xEE, c.length);
            }
            EXPECT_EQ(rx.take(), std::vector<std::vector<uint8_t>>{given});
            std::memcpy(scratch.data(), scratch_given.data(), scratch.size());
            std::memcpy(lying.data(), lying_given.data(), lying.size());
            std::memcpy(on_stack, lying.data(), sizeof on_stack);
        }
    }
    close(out);
}

// A release handed over while the batch holds references waits for the
// send: this one rewrites the bytes the batch points at, so had it run
// first the datagram would leave rewritten. The list is bounded: the
// release past its end sends what is gathered first, then all run.
TEST(DatagramBatch, ReleasesWaitForTheSendAndAFullListSendsEarly) {
    ASSERT_EQ(initialize_enet_with_deferred_frees(), 0);
    struct Released {
        std::vector<uint8_t>* bytes = nullptr;
        size_t runs = 0;
    };
    const auto rewrite = [](void* arg) {
        auto* r = static_cast<Released*>(arg);
        std::fill(r->bytes->begin(), r->bytes->end(), uint8_t{0xEE});
        ++r->runs;
    };
    const int out = socket(AF_INET, SOCK_DGRAM, 0);
    Receiver rx;
    std::vector<uint8_t> payload = datagram(1200, 7);
    const std::vector<uint8_t> given = payload;
    Released released{&payload, 0};

    release_after_batch_send(rewrite, &released);
    EXPECT_EQ(released.runs, 1u) << "outside a scope a release runs at once";
    payload = given;

    DatagramBatch batch;
    {
        DatagramBatchScope scope(batch);
        batch.release_after_send(rewrite, &released);
        EXPECT_EQ(released.runs, 2u) << "nothing referenced yet: at once";
        payload = given;
        ENetBuffer part;
        part.data = payload.data();
        part.dataLength = payload.size();
        ASSERT_EQ(enet_socket_send(out, &rx.address, &part, 1), static_cast<int>(payload.size()));
        ASSERT_TRUE(batch.holds_references());
        for (size_t i = 0; i < kDatagramBatchReleases; ++i) release_after_batch_send(rewrite, &released);
        EXPECT_EQ(released.runs, 2u);
        EXPECT_EQ(batch.releases_deferred(), kDatagramBatchReleases);
        EXPECT_TRUE(rx.take(0).empty());
        release_after_batch_send(rewrite, &released);  // the list is full
        EXPECT_EQ(batch.early_sends(), 1u);
        EXPECT_EQ(released.runs, 2u + kDatagramBatchReleases + 1);
        EXPECT_EQ(rx.take(), std::vector<std::vector<uint8_t>>{given}) << "sent before any release ran";
        EXPECT_FALSE(batch.holds_references());
    }
    EXPECT_EQ(batch.system_calls(), 1u);
    close(out);
}

// Without the install nothing is referenced: a program that never makes
// ENet's frees wait keeps copying. Run in a fresh process of its own (the
// install is for the whole program, and other tests make it).
TEST(DatagramBatch, WithoutDeferredFreesEveryPartIsCopied) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int out = socket(AF_INET, SOCK_DGRAM, 0);
            Receiver rx;
            std::vector<uint8_t> payload = datagram(1200, 3);
            const std::vector<uint8_t> given = payload;
            DatagramBatch batch;
            {
                DatagramBatchScope scope(batch);
                hook_send(out, rx.address, payload);
                std::fill(payload.begin(), payload.end(), uint8_t{0xEE});
            }
            const bool ok = batch.referenced_parts() == 0 &&
                            batch.copied_bytes() == given.size() &&
                            rx.take() == std::vector<std::vector<uint8_t>>{given};
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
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

// A server host and `n` clients connected to it on loopback.
struct EnetPeers {
    ENetHost* server = nullptr;
    std::vector<ENetHost*> clients;
    std::vector<ENetPeer*> to_client;  // the server's peer of each client, in order
    bool connect(size_t n, bool compress) {
        ENetAddress a{};
        enet_address_set_host(&a, "127.0.0.1");
        server = enet_host_create(&a, n + 1, 2, 0, 0);
        if (server == nullptr) return false;
        if (compress) enet_host_compress_with_range_coder(server);
        a.port = server->address.port;
        ENetEvent ev;
        for (size_t k = 0; k < n; ++k) {
            clients.push_back(enet_host_create(nullptr, 1, 2, 0, 0));
            if (compress) enet_host_compress_with_range_coder(clients.back());
            enet_host_connect(clients.back(), &a, 2, 0);
            bool connected = false;
            ENetPeer* peer = nullptr;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while ((peer == nullptr || !connected) && std::chrono::steady_clock::now() < end) {
                if (enet_host_service(server, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) peer = ev.peer;
                if (enet_host_service(clients.back(), &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) {
                    connected = true;
                }
            }
            if (peer == nullptr || !connected) return false;
            to_client.push_back(peer);
        }
        return true;
    }
    // The next packet client k receives (empty when none comes in 3 s).
    std::vector<uint8_t> receive(size_t k) {
        ENetEvent ev;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            if (enet_host_service(clients[k], &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) {
                std::vector<uint8_t> got(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
                return got;
            }
        }
        return {};
    }
    ~EnetPeers() {
        for (ENetHost* c : clients) enet_host_destroy(c);
        if (server != nullptr) enet_host_destroy(server);
    }
};

// Bytes of little variety (so that they compress), different per tag.
std::vector<uint8_t> low_entropy(size_t n, uint32_t tag) {
    std::mt19937 rng(tag);
    std::vector<uint8_t> d(n);
    for (uint8_t& b : d) b = static_cast<uint8_t>(tag + (rng() & 1u));
    return d;
}

// ENet frees each unreliable packet once its last fragment is written,
// inside the pass, while the batch still points at its bytes. Those frees
// wait for the send: the heap block ENet freed is not handed out again (the
// blocks of its size that come next are rewritten at once), nor does the
// snapshot pool take its buffer back before the send. Every client gets its
// packets whole.
TEST(DatagramBatch, EnetFreesAndPoolReleasesWaitForTheSendAndPacketsArriveWhole) {
    ASSERT_EQ(initialize_enet_with_deferred_frees(), 0);
    EnetPeers net;
    ASSERT_TRUE(net.connect(2, false));
    SnapshotPacketPool pool;
    const std::vector<uint8_t> copied = datagram(20000, 5);
    const std::vector<uint8_t> pooled = datagram(19000, 6);
    SnapshotPacketPool::Buffer* b = pool.acquire();
    b->bytes = pooled;
    DatagramBatch batch;
    ASSERT_TRUE(batch.add_scratch(net.server, sizeof *net.server));
    std::vector<void*> blocks;
    {
        DatagramBatchScope scope(batch);
        enet_peer_send(net.to_client[0], 0,
                       enet_packet_create(copied.data(), copied.size(), ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT));
        enet_peer_send(net.to_client[1], 0,
                       pool.make_packet(b, pooled.size(), ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT));
        enet_host_flush(net.server);
        EXPECT_GT(batch.referenced_parts(), 2 * pooled.size() / net.to_client[0]->mtu);
        EXPECT_GT(batch.releases_deferred(), 0u);
        EXPECT_EQ(pool.buffers_free(), 0u) << "the pool's buffer waits for the send";
        SnapshotPacketPool::Buffer* next = pool.acquire();
        EXPECT_NE(next, b);
        next->bytes.assign(pooled.size(), 0xEE);
        pool.release(next);
        for (int i = 0; i < 8; ++i) {
            blocks.push_back(std::malloc(copied.size()));
            std::memset(blocks.back(), 0xEE, copied.size());
        }
    }
    for (void* p : blocks) std::free(p);
    EXPECT_EQ(pool.buffers_free(), 2u) << "back after the send";
    EXPECT_EQ(net.receive(0), copied);
    EXPECT_EQ(net.receive(1), pooled);
}

// With compression ENet writes each datagram's body into the host's scratch
// and rewrites it for the next datagram: the batch copies what lies in the
// registered host, so every peer's packet arrives whole.
TEST(DatagramBatch, WhatLiesInTheHostIsCopiedSoCompressedDatagramsArriveWhole) {
    ASSERT_EQ(initialize_enet_with_deferred_frees(), 0);
    EnetPeers net;
    ASSERT_TRUE(net.connect(2, true));
    const std::vector<uint8_t> sent[2] = {low_entropy(20000, 1), low_entropy(20000, 2)};
    DatagramBatch batch;
    ASSERT_TRUE(batch.add_scratch(net.server, sizeof *net.server));
    {
        DatagramBatchScope scope(batch);
        for (size_t k = 0; k < 2; ++k) {
            enet_peer_send(net.to_client[k], 0,
                           enet_packet_create(sent[k].data(), sent[k].size(), ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT));
        }
        enet_host_flush(net.server);
    }
    EXPECT_GE(batch.datagrams(), 2 * (sent[0].size() / net.to_client[0]->mtu));
    EXPECT_LT(batch.copied_bytes(), sent[0].size() + sent[1].size()) << "the datagrams were compressed";
    EXPECT_EQ(batch.referenced_parts(), 0u);
    EXPECT_EQ(net.receive(0), sent[0]);
    EXPECT_EQ(net.receive(1), sent[1]);
}

}  // namespace
}  // namespace tw
