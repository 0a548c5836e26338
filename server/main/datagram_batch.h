#pragma once
// ENet writes every datagram with a sendmsg of its own: at a full region that
// is some 1,500 system calls a tick, each taking the whole way through the
// kernel's UDP and IP layers. While a DatagramBatchScope is alive on a
// thread, the datagrams ENet writes on that thread are gathered instead and
// leave when the scope ends:
// - consecutive datagrams to one address whose sizes allow it (all of one
//   size, the last possibly shorter: a fragmented snapshot) become one
//   segmented write (UDP_SEGMENT), which the kernel cuts into the very same
//   datagrams;
// - the scope's writes go out together through sendmmsg.
// Every datagram keeps its bytes, and the datagrams to one address keep
// their order; only the number of system calls changes. A write the kernel
// refuses for lack of room is lost as a datagram on the wire would be (ENet
// resends what is reliable); a segmented write the kernel or the route does
// not take goes out datagram by datagram, and segmenting stays off after.
//
// The hook is ENet's own socket-send function, defined here for the whole
// program: outside a scope it writes at once exactly as ENet does.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw {

// Room for the datagrams of one pass; a full batch is sent and begun anew.
constexpr size_t kDatagramBatchBytes = 512 * 1024;
constexpr size_t kDatagramBatchWrites = 256;
constexpr size_t kDatagramBatchDatagrams = 4096;
// The kernel's bounds of one segmented write.
constexpr uint16_t kMaxSegmentsPerWrite = 64;
constexpr size_t kMaxSegmentedWriteBytes = 65000;

class DatagramBatch {
public:
    DatagramBatch();
    DatagramBatch(const DatagramBatch&) = delete;
    DatagramBatch& operator=(const DatagramBatch&) = delete;

    // Takes one datagram (the gathered buffers) to `to` on socket `fd`; its
    // length, or -1 when it can never be sent (larger than the batch).
    int add(int fd, const sockaddr_in& to, const iovec* parts, size_t count);
    // Writes what was gathered and empties the batch.
    void send_all();

    // Turns segmented writes off (as after a refusal): tests and hosts
    // whose route cannot take them.
    void disable_segments() { segments_ok_ = false; }
    bool segments_enabled() const { return segments_ok_; }

    // Totals since construction: datagrams taken, the writes they became
    // (one per datagram or segmented run), system calls made to send them,
    // datagrams the kernel had no room for.
    uint64_t datagrams() const { return datagrams_; }
    uint64_t writes() const { return writes_total_; }
    uint64_t system_calls() const { return system_calls_; }
    uint64_t dropped() const { return dropped_; }

private:
    struct Write {
        int fd = -1;
        sockaddr_in to{};
        size_t length = 0;     // all its datagrams
        uint16_t segment = 0;  // the size of each but the last
        uint16_t count = 0;    // datagrams in it
        bool closed = false;   // its last datagram was short: nothing joins it
        uint32_t first = 0;    // while sending: its datagrams' place in iovs_
    };
    struct Datagram {
        uint32_t offset = 0;  // into bytes_
        uint32_t length = 0;
        uint32_t write = 0;   // index into writes_
    };
    Write* open_write_for(int fd, const sockaddr_in& to, size_t n);
    void send_range(size_t begin, size_t end);  // writes_[begin, end), one socket
    void send_one_by_one(const Write& w);

    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
    std::vector<Write> writes_;
    std::vector<Datagram> datagrams_in_;
    // Scratch of send_all, sized once.
    std::vector<mmsghdr> headers_;
    std::vector<iovec> iovs_;  // the datagrams, write by write
    std::vector<uint32_t> fill_;
    std::vector<uint8_t> controls_;
    bool segments_ok_ = true;
    uint64_t datagrams_ = 0, writes_total_ = 0, system_calls_ = 0, dropped_ = 0;
};

// While alive, ENet's datagrams written on this thread go to `batch`; the
// outermost scope sends them when it ends.
class DatagramBatchScope {
public:
    explicit DatagramBatchScope(DatagramBatch& batch);
    ~DatagramBatchScope();
    DatagramBatchScope(const DatagramBatchScope&) = delete;
    DatagramBatchScope& operator=(const DatagramBatchScope&) = delete;

private:
    DatagramBatch* previous_;
};

}  // namespace tw
