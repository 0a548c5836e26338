#pragma once
// The WebSocket (RFC 6455) and plain HTTP server on one TCP port. Everything
// is non-blocking and runs on the main thread: the loop calls poll between
// ticks and sends through the send operations. Each binary or text frame
// carries one message of the game protocol.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/main/refusal_tally.h"
#include "server/main/ws_reader.h"

namespace tw {

// A plain HTTP request held for its answer (WsServerOptions::defer_http).
struct WsHttpRequest {
    std::string method;
    std::string path;
    std::string authorization;
    bool direct_loopback = false;
};

// What WsServer::poll reports (WsEvent::kind).
enum WsEventKind : uint8_t {
    kWsEventOpen = 1,         // handshake answered
    kWsEventMessage = 2,      // one text or binary message
    kWsEventClose = 3,        // an upgraded connection went away
    kWsEventHttpRequest = 4,  // a deferred plain HTTP request (WsServerOptions::defer_http)
};

struct WsEvent {
    uint8_t kind = 0;              // WsEventKind
    uint32_t conn_id = 0;
    std::vector<uint8_t> payload;  // unmasked frame payload for kind 2
    WsHttpRequest http{};          // kind 4: answered with WsServer::answer_http
};

struct WsHttpResponse {
    int status = 200;
    const char* reason = "OK";
    std::string content_type = "text/plain; charset=utf-8";
    std::string body = "ok";
};

// (method, path, authorization, direct_loopback) -> response
using WsHttpHandler =
    std::function<WsHttpResponse(std::string_view, std::string_view, std::string_view, bool)>;

// Upgraded sockets (players) and sockets still in their request (health
// checks, scrapers, handshakes under way) have separate budgets, so that
// neither kind can crowd out the other. A new socket past the request budget
// pushes out an unfinished one, first of the address that demands the most
// (WsServer::eviction_victim): addresses churning sockets turn over their own.
constexpr size_t kWsMaxPlayerConnections = 32;
constexpr size_t kWsMaxPendingConnections = 32;
// Open sockets one address may hold at once (127.0.0.1 in sandbox mode is
// exempt, so that a load run from this machine is never refused).
constexpr size_t kWsPerAddressCap = 8;
// Connections the kernel holds for the next accept: a network thread
// starved of the processor for a while under a flood of new connections
// finds every one that came meanwhile still queued (a full queue would drop
// a legitimate client's handshake and leave its request unanswered), and
// admits them in order, the request budget deciding who is pushed out.
constexpr int kWsListenBacklog = 1024;
constexpr size_t kWsRecvChunkBytes = 8192;
constexpr size_t kWsRecvBufMaxBytes = 131072;
constexpr size_t kWsHeaderMaxBytes = 8192;
constexpr size_t kWsMaxFramePayload = 65536;
constexpr size_t kWsSendQueueMaxBytes = 262144;
constexpr int kWsKernelSendBufBytes = 131072;
// Frames read from one connection in one poll: a client cannot make a poll
// (and so a tick) wait on its backlog; the rest waits for the next poll.
constexpr size_t kWsMaxFramesPerPoll = 64;
constexpr int64_t kWsHelloDeadline_ms = 3000;
constexpr int kWsShutdownFlush_ms = 250;
constexpr uint32_t kIpv4Loopback = 0x7F000001u;  // 127.0.0.1, host byte order
// Sockets accepted per address are counted in windows of this length (the
// current one and the one before), for as many addresses as the table holds;
// past that the address seen least recently makes room.
constexpr int64_t kWsArrivalWindow_ms = 1000;
constexpr size_t kWsArrivalAddresses = 256;

// Recent arrivals of one address.
struct WsAddressArrivals {
    uint32_t addr = 0;            // IPv4, host byte order; 0 = free entry
    int64_t window_start_ms = 0;
    uint32_t this_window = 0;     // sockets accepted since window_start_ms
    uint32_t last_window = 0;     // in the window before
};

// Brings the counts to now: the windows roll forward by whole windows, and
// one that ended more than a window ago counts nothing.
void ws_roll_arrivals(WsAddressArrivals& a, int64_t now_ms);

struct WsServerOptions {
    bool loopback_only = false;
    int64_t header_deadline_ms = 5000;   // the request must be complete this long after accept
    int64_t idle_timeout_ms = 60000;     // an open socket that sends nothing this long is closed
    // An upgraded socket that mark_greeted has not named within this time is closed (1008).
    int64_t hello_deadline_ms = kWsHelloDeadline_ms;
    size_t per_address_cap = kWsPerAddressCap;
    bool exempt_loopback_address = false;  // no per-address cap for 127.0.0.1
    RefusalTally* refusals = nullptr;      // counts and logs every refusal when set
    // Outside sandbox mode a browser Origin must be the server's own host or
    // one of allowed_origins; requests without Origin (native clients) pass.
    bool check_origin = true;
    std::vector<std::string> allowed_origins;
    // Plain HTTP requests come out of poll as events (kind 4) and wait for
    // answer_http instead of calling the handler: for a server whose
    // sockets live on a thread other than the one that can answer. The
    // header deadline still runs while a request waits.
    bool defer_http = false;
};

// The bytes of an HTTP answer (no body for HEAD); the connection closes after it.
std::string ws_http_response_text(const WsHttpResponse& resp, bool head);

class WsServer {
public:
    struct ClientConn {
        uint32_t id = 0;
        int fd = -1;
        bool upgraded = false;
        bool close_after_flush = false;
        bool peer_loopback = false;
        bool closed = false;
        bool greeted = false;
        bool awaiting_http = false;      // a deferred HTTP request waits for its answer
        bool request_started = false;    // some bytes have arrived
        uint32_t peer_addr = 0;          // IPv4, host byte order
        int64_t accepted_ms = 0;
        int64_t upgraded_ms = 0;
        int64_t last_rx_ms = 0;
        WsFrameReader reader;
        std::vector<uint8_t> recv_buf;
        std::vector<uint8_t> send_queue;
    };

    WsServer() = default;
    ~WsServer();
    WsServer(const WsServer&) = delete;
    WsServer& operator=(const WsServer&) = delete;

    // Opens the listening socket; port 0 with loopback_only picks a free loopback port.
    bool start(uint16_t port, const WsServerOptions& options);
    void stop();
    // Clears events and fills them with what happened in this call.
    void poll(std::vector<WsEvent>& events);
    void poll(std::vector<WsEvent>& events, int64_t now_ms);
    void send_binary(uint32_t conn_id, const uint8_t* data, size_t len);
    void send_unreliable_binary(uint32_t conn_id, const uint8_t* data, size_t len);
    void broadcast_binary(const uint8_t* data, size_t len);
    // Sends a close frame with a status code and a short reason, then ends the
    // connection once the frame has left; its close event follows.
    void close_with_reason(uint32_t conn_id, uint16_t code, std::string_view reason);
    void set_http_handler(WsHttpHandler handler) { http_handler_ = std::move(handler); }
    // The connection has said hello: the hello deadline no longer applies.
    void mark_greeted(uint32_t conn_id);
    // The answer (ws_http_response_text, of that status) to a deferred HTTP
    // request; nothing when the connection is gone or has no request waiting.
    void answer_http(uint32_t conn_id, int status, const uint8_t* text, size_t len);
    // Closes an upgraded connection at once, without a close frame (its
    // close event follows): for a connection whose backlog had to be cut.
    void cut_off(uint32_t conn_id);
    // Shut-down: every upgraded connection gets a close frame with this code,
    // the queues are flushed for at most wait_ms, then everything is closed.
    void close_all(uint16_t code, std::string_view reason, int wait_ms);

    bool listening() const { return listen_fd_ >= 0; }
    // The listening socket (-1 when not listening), for a caller that waits
    // on it while no connection is open.
    int listen_fd() const { return listen_fd_; }
    // No connection is open: nothing waits on a deadline, a flush or a read.
    bool idle() const { return clients_.empty(); }
    uint16_t port() const { return port_; }
    size_t connection_count() const { return clients_.size(); }
    size_t player_connection_count() const;

private:
    void accept_new(int64_t now_ms);
    bool admit_socket(int fd, uint32_t peer_addr, int64_t now_ms);
    // The unfinished request that makes room when every request slot is
    // taken: one of the address that demands the most (its request slots
    // plus the sockets it opened in this and the last arrival window), among
    // those one that has sent nothing, then the oldest; null when every one
    // is a complete request awaiting its answer.
    ClientConn* eviction_victim(int64_t now_ms);
    // Counts an accepted socket of this address.
    void note_arrival(uint32_t peer_addr, int64_t now_ms);
    // Sockets of this address accepted in this and the last arrival window.
    uint32_t recent_arrivals(uint32_t peer_addr, int64_t now_ms) const;
    void receive(ClientConn& c);
    // True when the connection was answered as plain HTTP.
    bool request_step(ClientConn& c, std::vector<WsEvent>& events, int64_t now_ms);
    void frame_step(ClientConn& c, std::vector<WsEvent>& events, int64_t now_ms);
    void check_deadlines(ClientConn& c, int64_t now_ms);
    void note(Refusal r, const ClientConn& c, int64_t now_ms);
    // Sends a close frame, reads no more frames and closes once it has left.
    void refuse_ws(ClientConn& c, uint16_t code, std::string_view reason);
    void flush(ClientConn& c);
    void queue_reliable(ClientConn& c, const std::vector<uint8_t>& frame);
    size_t send_now(ClientConn& c, const std::vector<uint8_t>& frame);
    ClientConn* find_open(uint32_t conn_id);
    void answer_refusal(ClientConn& c, int status);

    int listen_fd_ = -1;
    uint16_t port_ = 0;
    uint32_t next_conn_id_ = 1;
    std::vector<ClientConn> clients_;
    WsHttpHandler http_handler_;
    WsServerOptions options_{};
    std::vector<WsInbound> inbound_;  // reused between polls
    std::array<WsAddressArrivals, kWsArrivalAddresses> arrivals_{};
};

// Frame bytes as the server sends them: FIN set, never masked.
std::vector<uint8_t> build_ws_frame(uint8_t opcode, const uint8_t* data, size_t len);

}  // namespace tw
