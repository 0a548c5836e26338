#include "server/main/datagram_batch.h"

#include <enet/enet.h>
#include <errno.h>
#include <netinet/udp.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#ifndef UDP_SEGMENT
#define UDP_SEGMENT 103
#endif

namespace tw {

namespace {

thread_local DatagramBatch* t_batch = nullptr;
std::atomic<bool> g_frees_deferred{false};

// The calling thread's stack, where ENet builds each datagram's protocol
// header (rewritten for every peer): looked up once per thread.
struct StackRange {
    uintptr_t begin = 0, end = 0;
    bool known = false;
};
thread_local StackRange t_stack;

const StackRange& this_thread_stack() {
    if (!t_stack.known) {
        t_stack.known = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* lo = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &lo, &size) == 0) {
                t_stack.begin = reinterpret_cast<uintptr_t>(lo);
                t_stack.end = t_stack.begin + size;
            }
            pthread_attr_destroy(&attr);
        }
    }
    return t_stack;
}

bool overlaps(uintptr_t begin, uintptr_t end, uintptr_t range_begin, uintptr_t range_end) {
    return begin < range_end && range_begin < end;
}

void free_now(void* p) { std::free(p); }

// ENet's free: waits for this thread's batch while it references memory.
void ENET_CALLBACK enet_free_after_send(void* p) {
    if (p != nullptr) release_after_batch_send(&free_now, p);
}

constexpr size_t kControlBytes = CMSG_SPACE(sizeof(uint16_t));

bool same_address(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// Refusals of the segmented form itself (not supported, or not on this route).
bool segments_refused(int e) { return e == EINVAL || e == EIO || e == ENOPROTOOPT || e == EMSGSIZE || e == EOPNOTSUPP; }

// ENet's own send, as it writes without a batch.
int send_now(int fd, const sockaddr_in* to, const iovec* parts, size_t count) {
    msghdr m{};
    if (to != nullptr) {
        m.msg_name = const_cast<sockaddr_in*>(to);
        m.msg_namelen = sizeof *to;
    }
    m.msg_iov = const_cast<iovec*>(parts);
    m.msg_iovlen = count;
    const ssize_t n = sendmsg(fd, &m, MSG_NOSIGNAL);
    if (n < 0) return errno == EWOULDBLOCK ? 0 : -1;
    return static_cast<int>(n);
}

sockaddr_in to_sockaddr(const ENetAddress& a) {
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = ENET_HOST_TO_NET_16(a.port);
    s.sin_addr.s_addr = a.host;
    return s;
}

}  // namespace

DatagramBatch::DatagramBatch()
    : bytes_(kDatagramBatchBytes),
      headers_(kDatagramBatchWrites),
      iovs_(kDatagramBatchPieces),
      fill_(kDatagramBatchWrites),
      controls_(kDatagramBatchWrites * kControlBytes) {
    pieces_.reserve(kDatagramBatchPieces);
    writes_.reserve(kDatagramBatchWrites);
    datagrams_in_.reserve(kDatagramBatchDatagrams);
    releases_.reserve(kDatagramBatchReleases);
}

DatagramBatch::~DatagramBatch() { send_all(); }

bool DatagramBatch::add_scratch(const void* begin, size_t length) {
    if (scratch_count_ == kMaxScratchRanges) return false;
    const auto b = reinterpret_cast<uintptr_t>(begin);
    scratch_[scratch_count_++] = {b, b + length};
    return true;
}

// A part is referenced only where nobody can rewrite it before the send.
bool DatagramBatch::references(const iovec& part) const {
    if (!references_ok_ || part.iov_len < kMinReferencedPartBytes ||
        !g_frees_deferred.load(std::memory_order_relaxed)) {
        return false;
    }
    const auto b = reinterpret_cast<uintptr_t>(part.iov_base);
    const uintptr_t e = b + part.iov_len;
    for (size_t k = 0; k < scratch_count_; ++k) {
        if (overlaps(b, e, scratch_[k].begin, scratch_[k].end)) return false;
    }
    const StackRange& stack = this_thread_stack();
    return !overlaps(b, e, stack.begin, stack.end);
}

// The newest write to this address, when the datagram may join it: the
// datagrams to one address stay in order, those to different addresses need
// none between them (ENet writes its peers in turn, a datagram each).
DatagramBatch::Write* DatagramBatch::open_write_for(int fd, const sockaddr_in& to, size_t n, size_t pieces) {
    if (!segments_ok_) return nullptr;
    for (size_t k = writes_.size(); k-- > 0;) {
        Write& w = writes_[k];
        if (w.fd != fd || !same_address(w.to, to)) continue;
        const bool fits = !w.closed && n <= w.segment && w.count < kMaxSegmentsPerWrite &&
                          w.length + n <= kMaxSegmentedWriteBytes && w.pieces + pieces <= kMaxIovecsPerWrite;
        return fits ? &w : nullptr;
    }
    return nullptr;
}

int DatagramBatch::add(int fd, const sockaddr_in& to, const iovec* parts, size_t count) {
    size_t n = 0, copied = 0, pieces = 0;
    bool last_copied = false;
    for (size_t i = 0; i < count; ++i) {
        if (parts[i].iov_len == 0) continue;
        n += parts[i].iov_len;
        const bool copy = !references(parts[i]);
        if (copy) copied += parts[i].iov_len;
        if (!copy || !last_copied) ++pieces;  // copied neighbours share one piece
        last_copied = copy;
    }
    if (n == 0 || n > kMaxSegmentedWriteBytes || pieces > kMaxIovecsPerWrite) {  // nothing ENet writes
        send_all();
        return send_now(fd, &to, parts, count);
    }
    Write* joins = open_write_for(fd, to, n, pieces);
    if (used_ + copied > bytes_.size() || datagrams_in_.size() == kDatagramBatchDatagrams ||
        pieces_.size() + pieces > kDatagramBatchPieces ||
        (joins == nullptr && writes_.size() == kDatagramBatchWrites)) {
        send_all();
        return add(fd, to, parts, count);
    }
    const auto first = static_cast<uint32_t>(pieces_.size());
    gather(parts, count);
    if (joins != nullptr) {
        joins->length += n;
        ++joins->count;
        joins->pieces += static_cast<uint32_t>(pieces);
        joins->closed = n < joins->segment;
    } else {
        writes_.push_back({fd, to, n, static_cast<uint16_t>(n), 1, static_cast<uint32_t>(pieces), false});  // first: set when sent
        ++writes_total_;
        joins = &writes_.back();
    }
    datagrams_in_.push_back({first, static_cast<uint32_t>(pieces), static_cast<uint32_t>(joins - writes_.data())});
    ++datagrams_;
    return static_cast<int>(n);
}

void DatagramBatch::gather(const iovec* parts, size_t count) {
    bool last_copied = false;
    for (size_t i = 0; i < count; ++i) {
        const iovec& part = parts[i];
        if (part.iov_len == 0) continue;
        if (references(part)) {
            pieces_.push_back(part);
            ++referenced_now_;
            ++referenced_parts_;
            last_copied = false;
            continue;
        }
        uint8_t* dst = bytes_.data() + used_;
        std::memcpy(dst, part.iov_base, part.iov_len);
        used_ += part.iov_len;
        copied_bytes_ += part.iov_len;
        if (last_copied) {
            pieces_.back().iov_len += part.iov_len;
        } else {
            pieces_.push_back({dst, part.iov_len});
        }
        last_copied = true;
    }
}

void DatagramBatch::send_all() {
    // Each write's pieces side by side in iovs_, in the order they came.
    uint32_t at = 0;
    for (size_t k = 0; k < writes_.size(); ++k) {
        writes_[k].first = fill_[k] = at;
        at += writes_[k].pieces;
    }
    for (const Datagram& d : datagrams_in_) {
        std::copy_n(pieces_.data() + d.first, d.pieces, iovs_.data() + fill_[d.write]);
        fill_[d.write] += d.pieces;
    }
    size_t begin = 0;
    while (begin < writes_.size()) {
        size_t end = begin + 1;
        while (end < writes_.size() && writes_[end].fd == writes_[begin].fd) ++end;
        send_range(begin, end);
        begin = end;
    }
    writes_.clear();
    datagrams_in_.clear();
    pieces_.clear();
    used_ = 0;
    referenced_now_ = 0;
    run_releases();
}

// Nothing references memory any more, so a release that frees through ENet
// meanwhile runs at once instead of joining the list.
void DatagramBatch::run_releases() {
    for (size_t i = 0; i < releases_.size(); ++i) releases_[i].run(releases_[i].arg);
    releases_.clear();
}

void DatagramBatch::release_after_send(void (*release)(void*), void* arg) {
    if (holds_references() && releases_.size() == kDatagramBatchReleases) {
        ++early_sends_;
        send_all();
    }
    if (!holds_references()) {
        release(arg);
        return;
    }
    releases_.push_back({release, arg});
    ++releases_deferred_;
}

void DatagramBatch::send_range(size_t begin, size_t end) {
    const size_t n = end - begin;
    for (size_t k = 0; k < n; ++k) {
        Write& w = writes_[begin + k];
        msghdr& m = headers_[k].msg_hdr;
        m = msghdr{};
        m.msg_name = &w.to;
        m.msg_namelen = sizeof w.to;
        m.msg_iov = &iovs_[w.first];
        m.msg_iovlen = w.pieces;
        if (w.count > 1) {
            uint8_t* control = controls_.data() + k * kControlBytes;
            std::memset(control, 0, kControlBytes);
            m.msg_control = control;
            m.msg_controllen = kControlBytes;
            cmsghdr* c = CMSG_FIRSTHDR(&m);
            c->cmsg_level = SOL_UDP;
            c->cmsg_type = UDP_SEGMENT;
            c->cmsg_len = CMSG_LEN(sizeof(uint16_t));
            std::memcpy(CMSG_DATA(c), &w.segment, sizeof w.segment);
        }
    }
    const int fd = writes_[begin].fd;
    size_t k = 0;
    while (k < n) {
        const int sent = sendmmsg(fd, &headers_[k], static_cast<unsigned>(n - k), MSG_NOSIGNAL);
        ++system_calls_;
        if (sent > 0) {
            k += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        // The write at k failed (sendmmsg reports an error only for its first).
        const Write& w = writes_[begin + k];
        if (sent < 0 && w.count > 1 && segments_refused(errno)) {
            segments_ok_ = false;
            send_one_by_one(w);
        } else {
            dropped_ += w.count;
        }
        ++k;
    }
}

// A write's datagrams are its pieces cut at every `segment` bytes (a
// datagram's pieces never straddle two datagrams).
void DatagramBatch::send_one_by_one(const Write& w) {
    uint32_t at = w.first;
    const uint32_t end = w.first + w.pieces;
    while (at < end) {
        const uint32_t from = at;
        size_t n = 0;
        while (at < end && n < w.segment) n += iovs_[at++].iov_len;
        ++system_calls_;
        if (send_now(w.fd, &w.to, &iovs_[from], at - from) <= 0) ++dropped_;
    }
}

DatagramBatchScope::DatagramBatchScope(DatagramBatch& batch) : previous_(t_batch) { t_batch = &batch; }

DatagramBatchScope::~DatagramBatchScope() {
    DatagramBatch* mine = t_batch;
    t_batch = previous_;
    if (previous_ != mine) mine->send_all();  // the outermost scope of this batch
}

int initialize_enet_with_deferred_frees() {
    ENetCallbacks callbacks{};
    callbacks.malloc = &std::malloc;
    callbacks.free = &enet_free_after_send;
    const int r = enet_initialize_with_callbacks(ENET_VERSION, &callbacks);
    if (r == 0) g_frees_deferred.store(true, std::memory_order_relaxed);
    return r;
}

void release_after_batch_send(void (*release)(void*), void* arg) {
    if (t_batch != nullptr) {
        t_batch->release_after_send(release, arg);
    } else {
        release(arg);
    }
}

}  // namespace tw

// ENet's socket send, replaced for the whole program: on a thread inside a
// DatagramBatchScope the datagram joins the batch, elsewhere it is written
// at once as ENet writes it.
extern "C" int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers,
                                size_t bufferCount) {
    static_assert(sizeof(ENetBuffer) == sizeof(iovec), "ENet's buffers are iovecs on this platform");
    const auto* parts = reinterpret_cast<const iovec*>(buffers);
    if (address == nullptr) return tw::send_now(socket, nullptr, parts, bufferCount);
    const sockaddr_in to = tw::to_sockaddr(*address);
    if (tw::t_batch != nullptr) return tw::t_batch->add(socket, to, parts, bufferCount);
    return tw::send_now(socket, &to, parts, bufferCount);
}
