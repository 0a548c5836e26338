#include <gtest/gtest.h>

#include <enet/enet.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/main/datagram_batch.h"
#include "server/main/snapshot_packets.h"

namespace tw {
namespace {

// A packet only references its pooled bytes, and freeing it (as ENet does
// once the last fragment left, or when the peer goes) hands the buffer back,
// so the pool stops growing at the buffers in flight.
TEST(SnapshotPacketPool, PacketsReferenceTheBufferAndGiveItBackWhenFreed) {
    ASSERT_EQ(enet_initialize(), 0);
    SnapshotPacketPool pool;
    SnapshotPacketPool::Buffer* a = pool.acquire();
    SnapshotPacketPool::Buffer* b = pool.acquire();
    a->bytes.assign(20000, 7);
    b->bytes.assign(100, 9);
    ENetPacket* pa = pool.make_packet(a, 19000, ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    ENetPacket* pb = pool.make_packet(b, 500, ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pa->data, a->bytes.data()) << "no copy";
    EXPECT_EQ(pa->dataLength, 19000u);
    EXPECT_EQ(pb->dataLength, 100u) << "never past the buffer";
    EXPECT_EQ(pool.buffers_free(), 0u);
    enet_packet_destroy(pa);
    EXPECT_EQ(pool.buffers_free(), 1u);
    enet_packet_destroy(pb);
    EXPECT_EQ(pool.buffers_free(), 2u);
    // Warm: the same buffers come back, with their capacity.
    for (int tick = 0; tick < 5; ++tick) {
        SnapshotPacketPool::Buffer* x = pool.acquire();
        SnapshotPacketPool::Buffer* y = pool.acquire();
        EXPECT_TRUE((x == a && y == b) || (x == b && y == a));
        EXPECT_GE(x->bytes.capacity(), 100u);
        enet_packet_destroy(pool.make_packet(x, 10, 0));
        pool.release(y);
    }
    EXPECT_EQ(pool.buffers_total(), 2u);
    EXPECT_EQ(pool.buffers_free(), 2u);
    enet_deinitialize();
}

// Freed while the network thread's batch points at its bytes (ENet frees an
// unreliable packet as its last fragment is written), the buffer comes back
// only after the batch is sent, so the tick thread cannot take it and
// rewrite it first; freed with nothing referenced, it comes back at once.
TEST(SnapshotPacketPool, ABufferStillReferencedComesBackAfterTheSend) {
    ASSERT_EQ(initialize_enet_with_deferred_frees(), 0);
    SnapshotPacketPool pool;
    SnapshotPacketPool::Buffer* b = pool.acquire();
    b->bytes.assign(2000, 7);
    const int out = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(9);  // discard: nothing needs to arrive
    DatagramBatch batch;
    {
        DatagramBatchScope scope(batch);
        enet_packet_destroy(pool.make_packet(b, 100, 0));
        EXPECT_EQ(pool.buffers_free(), 1u) << "nothing referenced: back at once";
        EXPECT_EQ(pool.acquire(), b);
        iovec part{b->bytes.data(), b->bytes.size()};
        batch.add(out, to, &part, 1);
        enet_packet_destroy(pool.make_packet(b, 2000, 0));
        EXPECT_EQ(pool.buffers_free(), 0u);
        EXPECT_NE(pool.acquire(), b);
    }
    EXPECT_EQ(pool.buffers_free(), 1u);
    EXPECT_EQ(pool.acquire(), b);
    close(out);
}

}  // namespace
}  // namespace tw
