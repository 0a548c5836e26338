#include <gtest/gtest.h>

#include <enet/enet.h>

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

}  // namespace
}  // namespace tw
