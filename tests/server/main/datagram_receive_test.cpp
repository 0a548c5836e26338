#include <gtest/gtest.h>

#include <enet/enet.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "server/main/datagram_receive.h"
#include "server/main/support/loopback_udp.h"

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
        EXPECT_EQ(ring.pending(), kReceiveRingSlots - 3);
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

}  // namespace
}  // namespace tw
