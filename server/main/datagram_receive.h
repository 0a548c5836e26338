#pragma once
// ENet reads every datagram with a recvmsg of its own: with a full region
// that is some ten thousand system calls a second on the network thread.
// While a DatagramReceiveScope is alive on a thread, ENet's reads of its
// socket there come from a ring instead: one recvmmsg reads up to
// kReceiveRingSlots datagrams, and each of ENet's reads takes the next one,
// exactly as ENet's own read would have returned it (the sender's address,
// its length, -1 for a datagram longer than ENet's buffer, 0 when none
// waits). Datagrams still in the ring are handed out first at the next read,
// in order, so nothing is lost or reordered.
//
// The hook is ENet's own socket-receive function, defined here for the whole
// program: other sockets and other threads read as ENet reads.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw {

constexpr size_t kReceiveRingSlots = 64;
// One slot holds what ENet's own receive buffer holds (its largest MTU); a
// reader with more room is read directly while the ring is empty.
constexpr size_t kReceiveSlotBytes = 4096;

class DatagramReceiveRing {
public:
    DatagramReceiveRing();
    DatagramReceiveRing(const DatagramReceiveRing&) = delete;
    DatagramReceiveRing& operator=(const DatagramReceiveRing&) = delete;

    // The next datagram of `fd` into `buffers` (its length), its sender into
    // *from when given; 0 when none waits; -1 on a socket error or when the
    // datagram did not fit.
    int receive(int fd, sockaddr_in* from, const iovec* buffers, size_t count);
    // Datagrams read but not yet handed out.
    size_t pending() const { return filled_ - next_; }

    // Totals since construction: datagrams handed out, receive calls made.
    uint64_t datagrams() const { return datagrams_; }
    uint64_t system_calls() const { return system_calls_; }

private:
    struct Slot {
        sockaddr_in from{};
        size_t length = 0;
        bool truncated = false;  // longer than the slot
    };
    int fill(int fd);  // reads what waits: datagrams read, 0 none, -1 error
    int hand_out(sockaddr_in* from, const iovec* buffers, size_t count);

    std::vector<uint8_t> bytes_;  // kReceiveRingSlots slots of kReceiveSlotBytes
    std::vector<Slot> slots_;
    std::vector<mmsghdr> headers_;
    std::vector<iovec> iovs_;
    size_t next_ = 0, filled_ = 0;
    uint64_t datagrams_ = 0, system_calls_ = 0;
};

// While alive, ENet's reads of `fd` on this thread go through `ring`.
class DatagramReceiveScope {
public:
    DatagramReceiveScope(DatagramReceiveRing& ring, int fd);
    ~DatagramReceiveScope();
    DatagramReceiveScope(const DatagramReceiveScope&) = delete;
    DatagramReceiveScope& operator=(const DatagramReceiveScope&) = delete;

private:
    DatagramReceiveRing* previous_ring_;
    int previous_fd_;
};

}  // namespace tw
