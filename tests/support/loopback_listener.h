// A TCP listener on 127.0.0.1 at a port the OS picks, for tests that need a
// peer which accepts (or lets connections queue) and never answers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace tw::test {

struct LoopbackListener {
    int fd = -1;
    uint16_t port = 0;
    explicit LoopbackListener(int extra_flags = 0) {
        fd = ::socket(AF_INET, SOCK_STREAM | extra_flags, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~LoopbackListener() { ::close(fd); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
};

}  // namespace tw::test
