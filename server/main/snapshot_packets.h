#pragma once
// Snapshots handed to ENet without a copy. Each snapshot is encoded into a
// pooled buffer; the ENet packet only references those bytes (no-allocate
// packet) and gives the buffer back to the pool when ENet frees the packet,
// after its last fragment left or when its peer went away. Buffers keep their
// capacity, so once the pool has grown to the buffers in flight (about one
// per client) a tick allocates no snapshot bytes.
//
// Buffers are taken on the tick thread and come back on whichever thread
// frees the packet (the network thread once sent), so the free list is locked.
// A packet freed while that thread's datagram batch still references its
// bytes gives its buffer back only once the batch is sent.
//
// The pool must outlive every packet made from it: destroy the ENet host
// (which frees its queued packets) before the pool.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _ENetPacket ENetPacket;

namespace tw {

class SnapshotPacketPool {
public:
    struct Buffer {
        std::vector<uint8_t> bytes;
        SnapshotPacketPool* pool = nullptr;
    };

    SnapshotPacketPool() = default;
    SnapshotPacketPool(const SnapshotPacketPool&) = delete;
    SnapshotPacketPool& operator=(const SnapshotPacketPool&) = delete;

    // A free buffer (its contents are scratch), or a new one.
    Buffer* acquire();
    // Back to the pool without sending.
    void release(Buffer* b);
    // A packet over the first n bytes of b that returns b to the pool when
    // ENet frees it; null when ENet could not make one (b is then released).
    ENetPacket* make_packet(Buffer* b, size_t n, uint32_t flags);

    size_t buffers_total() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return all_.size();
    }
    size_t buffers_free() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return free_.size();
    }

private:
    static void on_packet_freed(ENetPacket* packet);
    static void release_buffer(void* buffer);
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Buffer>> all_;
    std::vector<Buffer*> free_;
};

}  // namespace tw
