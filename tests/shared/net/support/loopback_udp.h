// A non-blocking UDP socket bound on loopback, for the tests of ENet's
// socket hooks: it sends to another, and reads what reached it.
#pragma once

#include <enet/enet.h>
#include <arpa/inet.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tw {

// The constructor does the whole setup, so a built object already holds the address that other
// instances send to. The object owns fd until the destructor closes it.
struct LoopbackUdp {
    int fd = -1;
    ENetAddress address{};
    LoopbackUdp() {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        // sin_port stays zero, so bind picks a free port and tests running side by side don't
        // collide; getsockname then reads back which one it was.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // 4 << 20 is 4194304 bytes, room for a burst sent in full before take() reads it; the
        // kernel may grant less.
        const int big = 4 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        // ENetAddress keeps the host in network byte order and the port in host order, so just the
        // port is converted.
        address.host = a.sin_addr.s_addr;
        address.port = ntohs(a.sin_port);
    }
    ~LoopbackUdp() { close(fd); }
    // A copy would close the same descriptor a second time.
    LoopbackUdp(const LoopbackUdp&) = delete;
    LoopbackUdp& operator=(const LoopbackUdp&) = delete;

    void send_to(const LoopbackUdp& to, const std::vector<uint8_t>& d) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = to.address.host;
        a.sin_port = htons(to.address.port);
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    }
    // One segmented write: the kernel sends `d` as datagrams of `segment`
    // bytes each, the last one shorter.
    void send_segmented_to(const LoopbackUdp& to, const std::vector<uint8_t>& d, uint16_t segment) const {
        // 2500 bytes with a segment of 1000 leave as datagrams of 1000, 1000 and 500.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = to.address.host;
        a.sin_port = htons(to.address.port);
        iovec iov{const_cast<uint8_t*>(d.data()), d.size()};
        // CMSG_FIRSTHDR yields a cmsghdr inside this array, hence the alignment. CMSG_SPACE counts
        // trailing padding, CMSG_LEN below does not.
        alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(uint16_t))] = {};
        msghdr m{};
        m.msg_name = &a;
        m.msg_namelen = sizeof a;
        m.msg_iov = &iov;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_UDP;
        c->cmsg_type = UDP_SEGMENT;
        c->cmsg_len = CMSG_LEN(sizeof segment);
        std::memcpy(CMSG_DATA(c), &segment, sizeof segment);
        sendmsg(fd, &m, 0);
    }
    void wait_readable(int wait_ms = 1000) const {
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, wait_ms);
    }
    // Every datagram waiting (the first awaited up to wait_ms), each whole.
    std::vector<std::vector<uint8_t>> take(int wait_ms = 50) const {
        std::vector<std::vector<uint8_t>> got;
        // Larger than the 65507 bytes an IPv4 UDP datagram can carry, so recv cuts none short.
        std::vector<uint8_t> buf(70000);
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, wait_ms) > 0) {
            const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
            if (n < 0) break;
            got.emplace_back(buf.begin(), buf.begin() + n);
            // Just the first poll waits; later ones take what is already queued and end the loop
            // at once when nothing is.
            wait_ms = 0;
        }
        return got;
    }
};

}  // namespace tw
