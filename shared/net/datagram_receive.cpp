#include "shared/net/datagram_receive.h"

#include <enet/enet.h>
#include <errno.h>
#include <netinet/udp.h>

#include <algorithm>
#include <cstring>

namespace tw {

static_assert(kReceiveSlotBytes == ENET_PROTOCOL_MAXIMUM_MTU, "a slot holds what ENet's receive buffer holds");
static_assert(kCoalescedSlotBytes >= 65535, "a coalesced slot holds the largest datagram");

namespace {

thread_local DatagramReceiveRing* t_ring = nullptr;
thread_local int t_ring_fd = -1;

// Room in each slot for the one message a coalesced read carries: its segment size.
constexpr size_t kSegmentControlBytes = CMSG_SPACE(sizeof(int));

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
    if ((m.msg_flags & MSG_TRUNC) != 0) return -1;
    if (from != nullptr) *from = sender;
    return static_cast<int>(n);
}

}  // namespace

bool accept_coalesced_datagrams(int fd) {
    const int on = 1;
    return setsockopt(fd, SOL_UDP, UDP_GRO, &on, sizeof on) == 0;
}

DatagramReceiveRing::DatagramReceiveRing(ReceiveCoalescing coalescing)
    : coalescing_(coalescing),
      slot_count_(coalescing == ReceiveCoalescing::On ? kCoalescedRingSlots : kReceiveRingSlots),
      slot_bytes_(coalescing == ReceiveCoalescing::On ? kCoalescedSlotBytes : kReceiveSlotBytes),
      bytes_(slot_count_ * slot_bytes_),
      control_(coalescing == ReceiveCoalescing::On ? slot_count_ * kSegmentControlBytes : 0),
      from_(slot_count_),
      headers_(slot_count_),
      iovs_(slot_count_) {
    for (size_t i = 0; i < slot_count_; ++i) iovs_[i] = {bytes_.data() + i * slot_bytes_, slot_bytes_};
}

int DatagramReceiveRing::receive(int fd, sockaddr_in* from, const iovec* buffers, size_t count) {
    if (!pending()) {
        // A coalescing socket's read may hold many datagrams: never read it plainly.
        if (coalescing_ == ReceiveCoalescing::Off && room_of(buffers, count) > slot_bytes_) {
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
    for (size_t i = 0; i < slot_count_; ++i) {
        msghdr& m = headers_[i].msg_hdr;
        m = msghdr{};
        m.msg_name = &from_[i];
        m.msg_namelen = sizeof from_[i];
        m.msg_iov = &iovs_[i];
        m.msg_iovlen = 1;
        if (!control_.empty()) {
            m.msg_control = control_.data() + i * kSegmentControlBytes;
            m.msg_controllen = kSegmentControlBytes;
        }
    }
    ++system_calls_;
    // The kernel sets msg_len of each message it fills; the rest are not read.
    const int n = recvmmsg(fd, headers_.data(), static_cast<unsigned>(slot_count_), MSG_WAITFORONE, nullptr);
    if (n < 0) return errno == EWOULDBLOCK ? 0 : -1;
    next_ = 0;
    filled_ = static_cast<size_t>(n);
    offset_ = 0;
    segment_ = segment_of(0);
    return n;
}

// The segment size the kernel gave a coalesced read; 0 when the read is one
// datagram (no size given, or a size that does not split it).
size_t DatagramReceiveRing::segment_of(size_t slot) const {
    if (slot >= filled_ || control_.empty()) return 0;
    msghdr m = headers_[slot].msg_hdr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
        if (c->cmsg_level != SOL_UDP || c->cmsg_type != UDP_GRO || c->cmsg_len < CMSG_LEN(sizeof(int))) continue;
        int size = 0;
        std::memcpy(&size, CMSG_DATA(c), sizeof size);
        const size_t length = headers_[slot].msg_len;
        return size > 0 && static_cast<size_t>(size) < length ? static_cast<size_t>(size) : 0;
    }
    return 0;
}

int DatagramReceiveRing::hand_out(sockaddr_in* from, const iovec* buffers, size_t count) {
    const mmsghdr& h = headers_[next_];
    const bool truncated = (h.msg_hdr.msg_flags & MSG_TRUNC) != 0;
    const size_t read = h.msg_len;
    const size_t length = segment_ == 0 ? read : std::min(segment_, read - offset_);
    const uint8_t* src = bytes_.data() + next_ * slot_bytes_ + offset_;
    const sockaddr_in sender = from_[next_];
    offset_ += length;
    if (offset_ >= read) {  // the read's last datagram: on to the next read
        ++next_;
        offset_ = 0;
        segment_ = segment_of(next_);
    } else if (offset_ == length) {
        ++coalesced_reads_;
    }
    ++datagrams_;
    if (truncated || length > room_of(buffers, count)) return -1;  // as ENet's read of it would
    size_t left = length;
    for (size_t i = 0; i < count && left > 0; ++i) {
        const size_t n = left < buffers[i].iov_len ? left : buffers[i].iov_len;
        std::memcpy(buffers[i].iov_base, src, n);
        src += n;
        left -= n;
    }
    if (from != nullptr) *from = sender;
    return static_cast<int>(length);
}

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
    if (n > 0 && address != nullptr) {
        address->host = static_cast<enet_uint32>(from.sin_addr.s_addr);
        address->port = ENET_NET_TO_HOST_16(from.sin_port);
    }
    return n;
}
