/*
 * Answers ENet's socket reads from a ring of datagrams filled by one recvmmsg, or by a plain
 * recvmsg where no ring applies. A scope object puts a ring and its socket in two thread-local
 * variables, and enet_socket_receive looks there on each call. The ring refills only once it is
 * empty, then copies out one slot per read. Both paths give ENet the same results: a length, 0 or
 * -1.
 */
#include "server/main/datagram_receive.h"

#include <enet/enet.h>
#include <errno.h>

#include <cstring>

namespace tw {

// Were ENet's buffer larger than a slot, receive() would read directly each time and the ring
// would never fill.
static_assert(kReceiveSlotBytes == ENET_PROTOCOL_MAXIMUM_MTU, "a slot holds what ENet's receive buffer holds");

namespace {

// Set and restored as a pair by DatagramReceiveScope; being per thread, they need no lock.
thread_local DatagramReceiveRing* t_ring = nullptr;
thread_local int t_ring_fd = -1;

size_t room_of(const iovec* buffers, size_t count) {
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) n += buffers[i].iov_len;
    return n;
}

// ENet's own receive, as it reads without a ring.
int receive_now(int fd, sockaddr_in* from, const iovec* buffers, size_t count) {
    msghdr m{};
    sockaddr_in sender{};
    m.msg_name = &sender;
    m.msg_namelen = sizeof sender;
    m.msg_iov = const_cast<iovec*>(buffers);
    m.msg_iovlen = count;
    const ssize_t n = recvmsg(fd, &m, MSG_NOSIGNAL);
    if (n < 0) return errno == EWOULDBLOCK ? 0 : -1;
    // The kernel has already dropped the rest of the datagram, so it is consumed, not left for a
    // retry.
    if ((m.msg_flags & MSG_TRUNC) != 0) return -1;
    if (from != nullptr) *from = sender;
    return static_cast<int>(n);
}

}  // namespace

DatagramReceiveRing::DatagramReceiveRing()
    : bytes_(kReceiveRingSlots * kReceiveSlotBytes),
      slots_(kReceiveRingSlots),
      headers_(kReceiveRingSlots),
      iovs_(kReceiveRingSlots) {
    // These pointers stay valid because bytes_ is never resized after construction.
    for (size_t i = 0; i < kReceiveRingSlots; ++i) iovs_[i] = {bytes_.data() + i * kReceiveSlotBytes, kReceiveSlotBytes};
}

int DatagramReceiveRing::receive(int fd, sockaddr_in* from, const iovec* buffers, size_t count) {
    if (pending() == 0) {
        // Checked only with nothing pending: a direct read earlier would overtake datagrams still
        // in the ring.
        if (room_of(buffers, count) > kReceiveSlotBytes) {
            ++system_calls_;
            const int n = receive_now(fd, from, buffers, count);
            if (n > 0) ++datagrams_;
            return n;
        }
        const int got = fill(fd);
        if (got <= 0) return got;
    }
    return hand_out(from, buffers, count);
}

// MSG_WAITFORONE: never waits past the first datagram, even on a blocking socket.
int DatagramReceiveRing::fill(int fd) {
    for (size_t i = 0; i < kReceiveRingSlots; ++i) {
        msghdr& m = headers_[i].msg_hdr;
        // Rebuilt for each call, since recvmmsg overwrites the name length and the flags.
        m = msghdr{};
        m.msg_name = &slots_[i].from;
        m.msg_namelen = sizeof slots_[i].from;
        m.msg_iov = &iovs_[i];
        m.msg_iovlen = 1;
        headers_[i].msg_len = 0;
    }
    ++system_calls_;
    const int n = recvmmsg(fd, headers_.data(), static_cast<unsigned>(kReceiveRingSlots), MSG_WAITFORONE, nullptr);
    if (n < 0) return errno == EWOULDBLOCK ? 0 : -1;
    for (int i = 0; i < n; ++i) {
        slots_[i].length = headers_[i].msg_len;
        slots_[i].truncated = (headers_[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
    }
    next_ = 0;
    filled_ = static_cast<size_t>(n);
    return n;
}

int DatagramReceiveRing::hand_out(sockaddr_in* from, const iovec* buffers, size_t count) {
    const Slot& s = slots_[next_];
    const uint8_t* src = bytes_.data() + next_ * kReceiveSlotBytes;
    // Advances before the size check, so a datagram that does not fit is used up instead of
    // failing again at every read.
    ++next_;
    ++datagrams_;
    if (s.truncated || s.length > room_of(buffers, count)) return -1;  // as ENet's read of it would
    size_t left = s.length;
    for (size_t i = 0; i < count && left > 0; ++i) {
        // Spreads the datagram over the buffers: 1,400 bytes into buffers of 1,000 and 600 copy
        // 1,000, then 400.
        const size_t n = left < buffers[i].iov_len ? left : buffers[i].iov_len;
        std::memcpy(buffers[i].iov_base, src, n);
        src += n;
        left -= n;
    }
    if (from != nullptr) *from = s.from;
    return static_cast<int>(s.length);
}

// Keeping the previous pair lets scopes nest, provided they end in reverse order.
DatagramReceiveScope::DatagramReceiveScope(DatagramReceiveRing& ring, int fd)
    : previous_ring_(t_ring), previous_fd_(t_ring_fd) {
    t_ring = &ring;
    t_ring_fd = fd;
}

DatagramReceiveScope::~DatagramReceiveScope() {
    t_ring = previous_ring_;
    t_ring_fd = previous_fd_;
}

}  // namespace tw

// ENet's socket receive, replaced for the whole program: the socket of this
// thread's receive scope reads through its ring, every other as ENet reads.
extern "C" int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
    static_assert(sizeof(ENetBuffer) == sizeof(iovec), "ENet's buffers are iovecs on this platform");
    const auto* parts = reinterpret_cast<const iovec*>(buffers);
    sockaddr_in from{};
    const int n = tw::t_ring != nullptr && tw::t_ring_fd == socket
                      ? tw::t_ring->receive(socket, &from, parts, bufferCount)
                      : tw::receive_now(socket, &from, parts, bufferCount);
    // On 0 or -1 the caller's address stays untouched. The host remains in network order while the
    // port is turned to host order, as ENet stores them.
    if (n > 0 && address != nullptr) {
        address->host = static_cast<enet_uint32>(from.sin_addr.s_addr);
        address->port = ENET_NET_TO_HOST_16(from.sin_port);
    }
    return n;
}
