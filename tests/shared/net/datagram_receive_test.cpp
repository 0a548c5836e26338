#include <gtest/gtest.h>

#include <enet/enet.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "shared/net/datagram_receive.h"
#include "shared/net/support/loopback_udp.h"

namespace tw {
namespace {

// Sockets that send and read as the tests need them.
using Socket = LoopbackUdp;

std::vector<uint8_t> tagged(size_t n, uint32_t tag) {
    std::vector<uint8_t> d(n);
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(tag * 29 + i);
    return d;
}

// One read as ENet makes it: into `room` bytes in two buffers.
struct Read {
    int result = 0;
    std::vector<uint8_t> bytes;
    ENetAddress from{};
};
Read read_once(int fd, size_t room) {
    std::vector<uint8_t> buf(room);
    const size_t first = room / 3;
    ENetBuffer parts[2];
    parts[0].data = buf.data();
    parts[0].dataLength = first;
    parts[1].data = buf.data() + first;
    parts[1].dataLength = room - first;
    Read r;
    r.result = enet_socket_receive(fd, &r.from, parts, 2);
    if (r.result > 0) r.bytes.assign(buf.begin(), buf.begin() + r.result);
    return r;
}

// More datagrams than the ring holds, from two senders: each read hands out
// the next in the order they came, with its sender; what a fill left in the
// ring comes before what arrived later; one receive call per ring's worth.
TEST(DatagramReceiveRing, HandsOutInOrderWithTheSenderAndLeftoversFirst) {
    Socket rx, a, b;
    std::vector<std::pair<std::vector<uint8_t>, uint16_t>> sent;
    const size_t first_wave = kReceiveRingSlots + 5;
    for (uint32_t i = 0; i < first_wave; ++i) {
        const Socket& from = i % 3 == 0 ? b : a;
        sent.push_back({tagged(40 + i * 13, i), from.address.port});
        from.send_to(rx, sent.back().first);
    }
    rx.wait_readable();
    DatagramReceiveRing ring;
    std::vector<Read> got;
    {
        DatagramReceiveScope scope(ring, rx.fd);
        for (int i = 0; i < 3; ++i) got.push_back(read_once(rx.fd, kReceiveSlotBytes));
        EXPECT_TRUE(ring.pending());
        EXPECT_EQ(ring.system_calls(), 1u) << "one read took a full ring";
        for (uint32_t i = 0; i < 2; ++i) {  // arrive while the ring still holds some
            sent.push_back({tagged(77, 1000 + i), a.address.port});
            a.send_to(rx, sent.back().first);
        }
        for (;;) {
            Read r = read_once(rx.fd, kReceiveSlotBytes);
            if (r.result == 0) break;
            got.push_back(r);
        }
    }
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].result, static_cast<int>(sent[i].first.size()));
        EXPECT_EQ(got[i].bytes, sent[i].first);
        EXPECT_EQ(got[i].from.port, sent[i].second);
        EXPECT_EQ(got[i].from.host, htonl(INADDR_LOOPBACK));
    }
    EXPECT_EQ(ring.datagrams(), sent.size());
    EXPECT_EQ(ring.system_calls(), 3u) << "a full ring, the rest, and the empty socket";
}

// Each sequence read through the ring gives exactly what ENet's own reads of
// the socket give: a datagram longer than the reader's room, or than any
// buffer of ENet's, is refused alone (-1) and the next is read as usual; a
// reader with more room than a slot reads straight from the socket.
TEST(DatagramReceiveRing, ReadsGiveWhatEnetsOwnReadsGiveTruncationIncluded) {
    struct Case {
        const char* name;
        std::vector<size_t> sizes;
        size_t room;
    };
    const std::vector<Case> cases = {
        {"longer than the reader's room", {50, 300, 60}, 100},
        {"exactly the room", {100, 101, 1}, 100},
        {"longer than a slot", {1200, kReceiveSlotBytes + 1, 30}, kReceiveSlotBytes},
        {"a reader with more room than a slot", {kReceiveSlotBytes + 1, 20}, kReceiveSlotBytes + 2},
        {"nothing waiting", {}, kReceiveSlotBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Read> plain, ringed;
        for (const bool through_ring : {false, true}) {
            Socket rx, tx;
            for (size_t k = 0; k < c.sizes.size(); ++k) tx.send_to(rx, tagged(c.sizes[k], static_cast<uint32_t>(k)));
            if (!c.sizes.empty()) rx.wait_readable();
            DatagramReceiveRing ring;
            std::vector<Read>& out = through_ring ? ringed : plain;
            if (through_ring) {
                DatagramReceiveScope scope(ring, rx.fd);
                for (size_t k = 0; k <= c.sizes.size(); ++k) out.push_back(read_once(rx.fd, c.room));
                EXPECT_EQ(ring.datagrams(), c.sizes.size());
            } else {
                for (size_t k = 0; k <= c.sizes.size(); ++k) out.push_back(read_once(rx.fd, c.room));
            }
            for (const Read& r : out) {
                if (r.result > 0) EXPECT_EQ(r.from.port, tx.address.port);
            }
        }
        ASSERT_EQ(plain.size(), ringed.size());
        for (size_t k = 0; k < plain.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(ringed[k].result, plain[k].result);
            EXPECT_EQ(ringed[k].bytes, plain[k].bytes);
        }
        EXPECT_EQ(plain.back().result, 0) << "all read";
    }
}

// Only the scope's socket reads through the ring: another socket on the same
// thread, and the scope's socket on another thread, read as ENet reads.
TEST(DatagramReceiveRing, OtherSocketsAndThreadsReadDirectly) {
    Socket rx, other, tx;
    tx.send_to(other, tagged(64, 1));
    tx.send_to(other, tagged(65, 2));
    other.wait_readable();
    DatagramReceiveRing ring;
    DatagramReceiveScope scope(ring, rx.fd);
    EXPECT_EQ(read_once(other.fd, kReceiveSlotBytes).bytes, tagged(64, 1));
    EXPECT_EQ(read_once(other.fd, kReceiveSlotBytes).bytes, tagged(65, 2));
    tx.send_to(rx, tagged(66, 3));
    rx.wait_readable();
    Read elsewhere;
    std::thread t([&] { elsewhere = read_once(rx.fd, kReceiveSlotBytes); });
    t.join();
    EXPECT_EQ(elsewhere.bytes, tagged(66, 3));
    EXPECT_EQ(ring.system_calls(), 0u);
    EXPECT_EQ(ring.datagrams(), 0u);
}


// A segmented write to a socket that takes coalesced reads arrives as one
// read, and ENet's reads get each segment as the datagram it was sent as, in
// order, with the sender: the same sequence a socket that does not coalesce
// reads one datagram at a time. A segment longer than the reader's room is
// refused alone; a datagram that came after the write follows it.
TEST(DatagramReceiveRing, CoalescedReadsHandOutEachSegmentAsSent) {
    struct Case {
        const char* name;
        size_t total;
        uint16_t segment;
        size_t room;
        uint64_t coalesced;  // reads that held more than one datagram
    };
    const std::vector<Case> cases = {
        {"a short last segment", 5 * 1400 + 300, 1400, kReceiveSlotBytes, 1},
        {"whole segments", 3 * 1000, 1000, kReceiveSlotBytes, 1},
        {"two segments", 1001, 1000, kReceiveSlotBytes, 1},
        {"one segment only", 900, 1000, kReceiveSlotBytes, 0},
        {"segments longer than the reader's room", 3 * 1200 + 10, 1200, 1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> write = tagged(c.total, 7);
        const std::vector<uint8_t> after = tagged(333, 8);
        std::vector<Read> plain, ringed;
        for (const bool coalescing : {false, true}) {
            Socket rx, tx;
            if (coalescing) ASSERT_TRUE(accept_coalesced_datagrams(rx.fd));
            tx.send_segmented_to(rx, write, c.segment);
            tx.send_to(rx, after);
            rx.wait_readable();
            DatagramReceiveRing ring(coalescing ? ReceiveCoalescing::On : ReceiveCoalescing::Off);
            std::vector<Read>& out = coalescing ? ringed : plain;
            {
                DatagramReceiveScope scope(ring, rx.fd);
                for (;;) {
                    out.push_back(read_once(rx.fd, c.room));
                    if (out.back().result == 0) break;
                    ASSERT_LT(out.size(), 64u);
                }
            }
            for (const Read& r : out) {
                if (r.result > 0) EXPECT_EQ(r.from.port, tx.address.port);
            }
            if (coalescing) {
                EXPECT_EQ(ring.coalesced_reads(), c.coalesced);
                EXPECT_EQ(ring.datagrams(), out.size() - 1);
                if (c.coalesced > 0) EXPECT_LE(ring.system_calls(), 2u) << "the write and the datagram after it";
            }
        }
        const size_t segments = (c.total + c.segment - 1) / c.segment;
        ASSERT_EQ(plain.size(), segments + 2) << "each segment, the datagram after, the empty socket";
        ASSERT_EQ(ringed.size(), plain.size());
        for (size_t k = 0; k < plain.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(ringed[k].result, plain[k].result);
            EXPECT_EQ(ringed[k].bytes, plain[k].bytes);
        }
        if (c.room >= c.segment) {
            std::vector<uint8_t> joined;
            for (size_t k = 0; k < segments; ++k) joined.insert(joined.end(), ringed[k].bytes.begin(), ringed[k].bytes.end());
            EXPECT_EQ(joined, write);
        }
        EXPECT_EQ(ringed[segments].bytes, after);
    }
}

// Writes that fill a coalescing ring and more: every slot's write is handed
// out whole, the rest on the next read.
TEST(DatagramReceiveRing, CoalescedWritesBeyondTheRingFollowInOrder) {
    Socket rx, tx;
    ASSERT_TRUE(accept_coalesced_datagrams(rx.fd));
    const size_t writes = kCoalescedRingSlots + 3;
    for (uint32_t i = 0; i < writes; ++i) tx.send_segmented_to(rx, tagged(2500, i), 1000);
    rx.wait_readable();
    DatagramReceiveRing ring(ReceiveCoalescing::On);
    DatagramReceiveScope scope(ring, rx.fd);
    for (uint32_t i = 0; i < writes; ++i) {
        SCOPED_TRACE(i);
        std::vector<uint8_t> joined;
        for (int k = 0; k < 3; ++k) {
            const Read r = read_once(rx.fd, kReceiveSlotBytes);
            ASSERT_EQ(r.result, k < 2 ? 1000 : 500);
            joined.insert(joined.end(), r.bytes.begin(), r.bytes.end());
        }
        EXPECT_EQ(joined, tagged(2500, i));
    }
    EXPECT_EQ(read_once(rx.fd, kReceiveSlotBytes).result, 0);
    EXPECT_EQ(ring.system_calls(), 3u) << "a full ring, the rest, and the empty socket";
    EXPECT_EQ(ring.coalesced_reads(), writes);
}

}  // namespace
}  // namespace tw
