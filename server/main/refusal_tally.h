#pragma once
// Everything the server turns away at its doors, counted by reason for
// /metrics and logged at most once a second per reason, so that a flood
// leaves a trace in the log without filling it. Both the network thread
// (ENet admission) and the tick thread (WebSocket) note refusals here.
#include <array>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace tw {

enum class Refusal : uint8_t {
    HttpBadRequest,        // 400: a malformed WebSocket handshake
    HttpUnauthorized,      // 401: metrics or telemetry without the token
    HttpForbidden,         // 403: a browser Origin that is not ours
    HeaderDeadline,        // the request was not complete in time
    HeaderTooLarge,        // headers past the byte cap
    WsAddressCap,          // too many sockets from one address
    WsPendingEvicted,      // an unfinished request pushed out by a newer socket
    WsPlayerCap,           // every WebSocket player slot taken (503)
    WsNoHello,             // upgraded but never said hello
    WsIdle,                // nothing received for too long
    WsUnmasked,            // a client frame without a mask (1002)
    WsProtocol,            // any other framing fault (1002)
    WsOversized,           // a frame or message past the size cap (1009)
    WsInvalidText,         // a text message that is not well-formed UTF-8 (1007)
    EnetConnectRate,       // connects per second from one address or socket
    EnetAddressCap,        // peers from one address
    EnetHandshakeTimeout,  // a connect that never completed its handshake
    EnetHalfOpenEvicted,   // an unfinished connect pushed out by a newer one
    EnetPeerTableFull,     // a connect with every peer slot taken and none to push out
    Count
};

constexpr size_t kRefusalReasonCount = static_cast<size_t>(Refusal::Count);
constexpr int64_t kRefusalLogInterval_ms = 1000;

// The metric label of a reason, e.g. "http_400".
const char* refusal_label(Refusal r);

class RefusalTally {
public:
    // Counts one refusal of a peer (IPv4 address in host byte order). The
    // first refusal of a reason in each second prints one line; the others
    // are counted, and the next line says how many it stands for.
    void note(Refusal r, uint32_t peer_ipv4, int64_t now_ms);
    uint64_t count(Refusal r) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return counts_[static_cast<size_t>(r)];
    }
    std::array<uint64_t, kRefusalReasonCount> counts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return counts_;
    }
    // Where the lines go; null keeps quiet (unit tests).
    void set_log(FILE* f) { log_ = f; }

private:
    mutable std::mutex mutex_;
    std::array<uint64_t, kRefusalReasonCount> counts_{};
    std::array<uint64_t, kRefusalReasonCount> unlogged_{};
    std::array<int64_t, kRefusalReasonCount> last_line_ms_{};
    std::array<bool, kRefusalReasonCount> logged_once_{};
    FILE* log_ = stdout;
};

}  // namespace tw
