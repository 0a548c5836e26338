#include "server/main/datagram_batch.h"

#include <enet/enet.h>
#include <errno.h>
#include <netinet/udp.h>

#include <algorithm>
#include <cstring>

#ifndef UDP_SEGMENT
#define UDP_SEGMENT 103
#endif

namespace tw {

namespace {

thread_local DatagramBatch* t_batch = nullptr;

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
      iovs_(kDatagramBatchDatagrams),
      fill_(kDatagramBatchWrites),
      controls_(kDatagramBatchWrites * kControlBytes) {
    writes_.reserve(kDatagramBatchWrites);
    datagrams_in_.reserve(kDatagramBatchDatagrams);
}

// The newest write to this address, when the datagram may join it: the
// datagrams to one address stay in order, those to different addresses need
// none between them (ENet writes its peers in turn, a datagram each).
DatagramBatch::Write* DatagramBatch::open_write_for(int fd, const sockaddr_in& to, size_t n) {
    if (!segments_ok_) return nullptr;
    for (size_t k = writes_.size(); k-- > 0;) {
        Write& w = writes_[k];
        if (w.fd != fd || !same_address(w.to, to)) continue;
        const bool fits = !w.closed && n <= w.segment && w.count < kMaxSegmentsPerWrite &&
                          w.length + n <= kMaxSegmentedWriteBytes;
        return fits ? &w : nullptr;
    }
    return nullptr;
}

int DatagramBatch::add(int fd, const sockaddr_in& to, const iovec* parts, size_t count) {
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) n += parts[i].iov_len;
    if (n == 0 || n > kMaxSegmentedWriteBytes) {  // nothing ENet writes: straight out, in order
        send_all();
        return send_now(fd, &to, parts, count);
    }
    Write* joins = open_write_for(fd, to, n);
    if (used_ + n > bytes_.size() || datagrams_in_.size() == kDatagramBatchDatagrams ||
        (joins == nullptr && writes_.size() == kDatagramBatchWrites)) {
        send_all();
        return add(fd, to, parts, count);
    }
    uint8_t* dst = bytes_.data() + used_;
    for (size_t i = 0; i < count; ++i) {
        if (parts[i].iov_len == 0) continue;
        std::memcpy(dst, parts[i].iov_base, parts[i].iov_len);
        dst += parts[i].iov_len;
    }
    if (joins != nullptr) {
        joins->length += n;
        ++joins->count;
        joins->closed = n < joins->segment;
    } else {
        writes_.push_back({fd, to, n, static_cast<uint16_t>(n), 1, false, 0});
        ++writes_total_;
        joins = &writes_.back();
    }
    datagrams_in_.push_back({static_cast<uint32_t>(used_), static_cast<uint32_t>(n),
                             static_cast<uint32_t>(joins - writes_.data())});
    used_ += n;
    ++datagrams_;
    return static_cast<int>(n);
}

void DatagramBatch::send_all() {
    // Each write's datagrams side by side in iovs_, in the order they came.
    uint32_t at = 0;
    for (size_t k = 0; k < writes_.size(); ++k) {
        writes_[k].first = fill_[k] = at;
        at += writes_[k].count;
    }
    for (const Datagram& d : datagrams_in_) iovs_[fill_[d.write]++] = {bytes_.data() + d.offset, d.length};
    size_t begin = 0;
    while (begin < writes_.size()) {
        size_t end = begin + 1;
        while (end < writes_.size() && writes_[end].fd == writes_[begin].fd) ++end;
        send_range(begin, end);
        begin = end;
    }
    writes_.clear();
    datagrams_in_.clear();
    used_ = 0;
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
        m.msg_iovlen = w.count;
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

void DatagramBatch::send_one_by_one(const Write& w) {
    for (uint32_t i = 0; i < w.count; ++i) {
        ++system_calls_;
        if (send_now(w.fd, &w.to, &iovs_[w.first + i], 1) <= 0) ++dropped_;
    }
}

DatagramBatchScope::DatagramBatchScope(DatagramBatch& batch) : previous_(t_batch) { t_batch = &batch; }

DatagramBatchScope::~DatagramBatchScope() {
    DatagramBatch* mine = t_batch;
    t_batch = previous_;
    if (previous_ != mine) mine->send_all();  // the outermost scope of this batch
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
