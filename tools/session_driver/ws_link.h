#pragma once
// The session driver's WebSocket link to the server's TCP port: the RFC 6455
// handshake, binary frames out (masked, as a client sends them) and whole
// binary messages in. Enough for the driver to play a session over the
// WebSocket transport with the same session code as over ENet.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tw::driver {

class WsLink {
public:
    WsLink() = default;
    ~WsLink();
    WsLink(const WsLink&) = delete;
    WsLink& operator=(const WsLink&) = delete;

    // Connects to a numeric IPv4 host and completes the handshake within timeout_ms.
    bool connect(const std::string& host, uint16_t port, int timeout_ms);
    // One binary message; false when the socket is gone.
    bool send(const std::vector<uint8_t>& payload);
    // Reads what arrived and hands each complete binary message on, in order.
    // False once the server closed the connection.
    bool poll(const std::function<void(const uint8_t*, size_t)>& on_message);

private:
    int fd_ = -1;
    std::vector<uint8_t> in_;
};

}  // namespace tw::driver
