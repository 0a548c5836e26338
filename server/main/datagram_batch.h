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
//
// Parts that lie still until the batch is sent are referenced, not copied:
// a snapshot's fragments point into its packet's bytes. What ENet rewrites
// for its next peer is copied: its per-host scratch (the host's registered
// range: commands, the compression buffer) and its protocol header on the
// calling thread's stack; so are parts too short to be worth an iovec.
// Referencing is on only once initialize_enet_with_deferred_frees() made it
// true that referenced bytes lie still: ENet's frees, and every release
// handed to release_after_batch_send (the snapshot pool's), wait while this
// thread's batch holds references and run right after its next send. A
// program or test that never installs it gets copies, as before.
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
// The iovecs of the gathered datagrams (copied runs and references).
constexpr size_t kDatagramBatchPieces = 8192;
// Releases waiting for the send; a full list sends what is gathered first.
constexpr size_t kDatagramBatchReleases = 4096;
// A part shorter than this is copied: cheaper than the kernel's walk over one
// more iovec (ENet's headers and commands are a few dozen bytes).
constexpr size_t kMinReferencedPartBytes = 128;
// The kernel's bound on the iovecs of one write (UIO_MAXIOV).
constexpr size_t kMaxIovecsPerWrite = 1024;
// Host scratch ranges one batch knows (one per ENet host on its thread).
constexpr size_t kMaxScratchRanges = 4;
// The kernel's bounds of one segmented write.
constexpr uint16_t kMaxSegmentsPerWrite = 64;
constexpr size_t kMaxSegmentedWriteBytes = 65000;

class DatagramBatch {
public:
    DatagramBatch();
    ~DatagramBatch();  // sends what is gathered, so waiting releases run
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
    // Copies every part even with deferred frees installed (the copying
    // form beside the referencing one, for comparisons).
    void disable_references() { references_ok_ = false; }

    // Memory that its owner rewrites before the batch is sent (an ENet
    // host's scratch): parts inside it are always copied. False when the
    // batch already knows kMaxScratchRanges ranges.
    bool add_scratch(const void* begin, size_t length);
    // Runs release(arg) right after the next send while the batch holds
    // references, at once otherwise; a full list sends first.
    void release_after_send(void (*release)(void*), void* arg);
    bool holds_references() const { return referenced_now_ != 0; }

    // Totals since construction: datagrams taken, the writes they became
    // (one per datagram or segmented run), system calls made to send them,
    // datagrams the kernel had no room for.
    uint64_t datagrams() const { return datagrams_; }
    uint64_t writes() const { return writes_total_; }
    uint64_t system_calls() const { return system_calls_; }
    uint64_t dropped() const { return dropped_; }
    // Parts referenced and bytes copied since construction; releases that
    // waited for a send, and sends made early because their list was full.
    uint64_t referenced_parts() const { return referenced_parts_; }
    uint64_t copied_bytes() const { return copied_bytes_; }
    uint64_t releases_deferred() const { return releases_deferred_; }
    uint64_t early_sends() const { return early_sends_; }

private:
    struct Write {
        int fd = -1;
        sockaddr_in to{};
        size_t length = 0;     // all its datagrams
        uint16_t segment = 0;  // the size of each but the last
        uint16_t count = 0;    // datagrams in it
        uint32_t pieces = 0;   // their iovecs
        bool closed = false;   // its last datagram was short: nothing joins it
        uint32_t first = 0;    // while sending: its pieces' place in iovs_
    };
    struct Datagram {
        uint32_t first = 0;   // into pieces_
        uint32_t pieces = 0;
        uint32_t write = 0;   // index into writes_
    };
    struct Release {
        void (*run)(void*) = nullptr;
        void* arg = nullptr;
    };
    struct Range {
        uintptr_t begin = 0, end = 0;
    };
    bool references(const iovec& part) const;
    Write* open_write_for(int fd, const sockaddr_in& to, size_t n, size_t pieces);
    void gather(const iovec* parts, size_t count);  // into bytes_ and pieces_
    void run_releases();
    void send_range(size_t begin, size_t end);  // writes_[begin, end), one socket
    void send_one_by_one(const Write& w);

    std::vector<uint8_t> bytes_;  // copied parts; never reallocated, so pieces_ may point in
    size_t used_ = 0;
    std::vector<iovec> pieces_;   // the datagrams' iovecs in the order they came
    std::vector<Write> writes_;
    std::vector<Datagram> datagrams_in_;
    std::vector<Release> releases_;
    Range scratch_[kMaxScratchRanges];
    size_t scratch_count_ = 0;
    size_t referenced_now_ = 0;  // references in the gathered datagrams
    // Scratch of send_all, sized once.
    std::vector<mmsghdr> headers_;
    std::vector<iovec> iovs_;  // the pieces, write by write
    std::vector<uint32_t> fill_;
    std::vector<uint8_t> controls_;
    bool segments_ok_ = true;
    bool references_ok_ = true;
    uint64_t datagrams_ = 0, writes_total_ = 0, system_calls_ = 0, dropped_ = 0;
    uint64_t referenced_parts_ = 0, copied_bytes_ = 0, releases_deferred_ = 0, early_sends_ = 0;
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

// ENet initialised with frees that wait for this thread's batch while it
// holds references (and referencing turned on for every batch); ENet's own
// result. Once per program, before any host is made.
int initialize_enet_with_deferred_frees();
// Runs release(arg) after the send of this thread's batch when that batch
// holds references, at once otherwise (outside a scope, or copies only).
void release_after_batch_send(void (*release)(void*), void* arg);

}  // namespace tw
