#pragma once
// The seam for a WebRTC data-channel transport. This build has none: the
// transport never starts, reports no event and refuses every send, so the
// main loop always takes the ENet or WebSocket path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/protocol/social_messages.h"

namespace tw {

struct RtcEvent {
    uint8_t kind = 0;
    uint32_t conn_id = 0;
    uint64_t peer_token = 0;
    uint8_t flag = 0;
    RtcSignalMsg signal{};
    std::vector<uint8_t> payload;
};

class RtcServer {
public:
    struct Impl;
    RtcServer() = default;
    ~RtcServer();
    RtcServer(const RtcServer&) = delete;
    RtcServer& operator=(const RtcServer&) = delete;

    bool start(uint16_t udp_port, const std::string& public_ip);
    void stop() {}
    bool is_available() const { return false; }
    void handle_signal(uint32_t, const RtcSignalMsg&) {}
    bool remove_peer(uint32_t, uint64_t) { return false; }
    void poll(std::vector<RtcEvent>& events) { events.clear(); }
    std::vector<uint32_t> expire_stale_peers(uint64_t) { return {}; }
    bool is_unreliable_open(uint32_t) const { return false; }
    bool is_unreliable_verified(uint32_t) const { return false; }
    bool send_unreliable(uint32_t, const uint8_t*, size_t) { return false; }
    bool send_reliable(uint32_t, const uint8_t*, size_t) { return false; }

private:
    Impl* impl_ = nullptr;  // owned; always empty in this build
};

}  // namespace tw
