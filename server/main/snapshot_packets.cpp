#include "server/main/snapshot_packets.h"

#include <enet/enet.h>

#include "server/main/datagram_batch.h"

namespace tw {

SnapshotPacketPool::Buffer* SnapshotPacketPool::acquire() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!free_.empty()) {
        Buffer* b = free_.back();
        free_.pop_back();
        return b;
    }
    all_.push_back(std::make_unique<Buffer>());
    all_.back()->pool = this;
    // Room for every buffer to come back without the free list growing then.
    free_.reserve(all_.size());
    return all_.back().get();
}

void SnapshotPacketPool::release(Buffer* b) {
    if (b == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(b);
}

ENetPacket* SnapshotPacketPool::make_packet(Buffer* b, size_t n, uint32_t flags) {
    if (n > b->bytes.size()) n = b->bytes.size();
    ENetPacket* p = enet_packet_create(b->bytes.data(), n, flags | ENET_PACKET_FLAG_NO_ALLOCATE);
    if (p == nullptr) {
        release(b);
        return nullptr;
    }
    p->userData = b;
    p->freeCallback = &SnapshotPacketPool::on_packet_freed;
    return p;
}

// ENet frees a sent packet while the network thread's batch may still point
// at its bytes: the buffer goes back only after that batch is sent, so the
// tick thread never rewrites bytes waiting to leave.
void SnapshotPacketPool::on_packet_freed(ENetPacket* packet) {
    auto* b = static_cast<Buffer*>(packet->userData);
    packet->userData = nullptr;
    if (b != nullptr) release_after_batch_send(&SnapshotPacketPool::release_buffer, b);
}

void SnapshotPacketPool::release_buffer(void* buffer) {
    auto* b = static_cast<Buffer*>(buffer);
    b->pool->release(b);
}

}  // namespace tw
