#pragma once
// ENet reads every datagram with a recvmsg of its own: with a full region
// that is some ten thousand system calls a second on the server's network
// thread. While a DatagramReceiveScope is alive on a thread, ENet's reads of
// its socket there come from a ring instead: one recvmmsg reads up to a
// ring's worth of datagrams, and each of ENet's reads takes the next one,
// exactly as ENet's own read would have returned it (the sender's address,
// its length, -1 for a datagram longer than ENet's buffer, 0 when none
// waits). Datagrams still in the ring are handed out first at the next read,
// in order, so nothing is lost or reordered.
//
// A ring built to take coalesced reads holds a sender's segmented write whole
// (the kernel's UDP receive offload, asked for by accept_coalesced_datagrams):
// the server sends a snapshot's fragments to a client as one segmented write,
// and the client's socket then takes them as one read instead of one per
// fragment. The ring hands the segments out one by one, each as the datagram
// it was sent as. On loopback the kernel otherwise splits each such write for
// the receiver and delivers every piece on the sender's time.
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

// A ring of single datagrams, as a server reads its clients' input.
constexpr size_t kReceiveRingSlots = 64;
// One slot holds what ENet's own receive buffer holds (its largest MTU); a
// reader with more room is read directly while the ring is empty.
constexpr size_t kReceiveSlotBytes = 4096;
// A ring of coalesced reads, as a client reads its server's snapshots: each
// slot holds the largest UDP datagram, which bounds a segmented write.
constexpr size_t kCoalescedRingSlots = 16;
constexpr size_t kCoalescedSlotBytes = 65536;

enum class ReceiveCoalescing : uint8_t {
    Off,  // one datagram per slot
    On,   // a slot may hold a segmented write: only for a socket read solely through the ring
};

// Asks the kernel to hand `fd`'s segmented writes whole. Every read of the
// socket must then go through a ring built with ReceiveCoalescing::On (a
// plain read would take the whole write as one datagram). False where the
// kernel cannot; the socket then reads datagrams as they were sent.
bool accept_coalesced_datagrams(int fd);

class DatagramReceiveRing {
public:
    explicit DatagramReceiveRing(ReceiveCoalescing coalescing = ReceiveCoalescing::Off);
    DatagramReceiveRing(const DatagramReceiveRing&) = delete;
    DatagramReceiveRing& operator=(const DatagramReceiveRing&) = delete;

    // The next datagram of `fd` into `buffers` (its length), its sender into
    // *from when given; 0 when none waits; -1 on a socket error or when the
    // datagram did not fit.
    int receive(int fd, sockaddr_in* from, const iovec* buffers, size_t count);
    // Whether datagrams read are not yet all handed out.
    bool pending() const { return next_ < filled_; }

    // Totals since construction: datagrams handed out, receive calls made,
    // reads that held more than one datagram.
    uint64_t datagrams() const { return datagrams_; }
    uint64_t system_calls() const { return system_calls_; }
    uint64_t coalesced_reads() const { return coalesced_reads_; }

private:
    int fill(int fd);  // reads what waits: reads made, 0 none, -1 error
    size_t segment_of(size_t slot) const;  // the write's segment size, 0 for one datagram
    int hand_out(sockaddr_in* from, const iovec* buffers, size_t count);

    const ReceiveCoalescing coalescing_;
    const size_t slot_count_, slot_bytes_;
    std::vector<uint8_t> bytes_;    // slot_count_ slots of slot_bytes_
    std::vector<uint8_t> control_;  // per slot, room for the segment size's message
    std::vector<sockaddr_in> from_;
    std::vector<mmsghdr> headers_;
    std::vector<iovec> iovs_;
    size_t next_ = 0, filled_ = 0;
    size_t offset_ = 0, segment_ = 0;  // within slot next_: bytes handed out, segment size
    uint64_t datagrams_ = 0, system_calls_ = 0, coalesced_reads_ = 0;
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
