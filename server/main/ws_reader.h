#pragma once
// The WebSocket server's readers as pure functions, bytes in and requests or
// frames out, so that they can be tested and fuzzed without sockets: the
// end of an HTTP header block, what a request asks for, and RFC 6455 client
// frames with fragments reassembled.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/main/refusal_tally.h"

namespace tw {

enum WsOpcode : uint8_t {
    kWsOpContinuation = 0,
    kWsOpText = 1,
    kWsOpBinary = 2,
    kWsOpClose = 8,
    kWsOpPing = 9,
    kWsOpPong = 10,
};

enum WsCloseCode : uint16_t {
    kWsCloseNormal = 1000,
    kWsCloseGoingAway = 1001,
    kWsCloseProtocolError = 1002,
    kWsCloseInvalidPayload = 1007,
    kWsClosePolicy = 1008,
    kWsCloseTooBig = 1009,
    kWsCloseTryAgainLater = 1013,
};

constexpr size_t kWsMaxControlPayload = 125;

// ---- HTTP requests ----

enum class HttpHeadScan : uint8_t { NeedMore, Complete, TooLarge };

// Looks for the empty line that ends the headers. Complete: `block_len` is the
// length of the header block through the CR LF of its last line (the request
// takes block_len + 2 bytes). TooLarge: no end within max_bytes.
HttpHeadScan find_http_head(const uint8_t* data, size_t len, size_t max_bytes, size_t& block_len);

struct WsRequest {
    enum class Kind : uint8_t { Upgrade, Plain, Refuse };
    Kind kind = Kind::Plain;
    int refuse_status = 0;           // 400 or 403 when refused
    std::string key;                 // the handshake key of an upgrade
    std::string method = "GET";      // a plain request's method and path
    std::string path = "/";
    std::string authorization;       // when the header occurs exactly once
    bool proxied = false;            // any forwarding header present
};

// What a request block asks for. A request with exactly one non-empty
// Sec-WebSocket-Key is a handshake, checked for the RFC's required shape
// (400) and, with check_origin, for a browser Origin of our own host or an
// allowed one (403); anything else is a plain HTTP request.
WsRequest classify_ws_request(std::string_view headers, bool check_origin,
                              const std::vector<std::string>& allowed_origins);

// ---- frames ----

// One thing a client said: a whole text or binary message, a ping, or a close.
struct WsInbound {
    uint8_t opcode = 0;
    std::vector<uint8_t> payload;
};

// The reader's state between calls: a fragmented message being reassembled.
struct WsFrameReader {
    bool in_message = false;
    uint8_t message_opcode = 0;
    std::vector<uint8_t> message;
};

struct WsReadOutcome {
    size_t consumed = 0;          // bytes of whole frames read
    size_t frames = 0;            // frames read
    uint16_t close_code = 0;      // non-zero: the client broke a rule; close with this code
    Refusal refusal = Refusal::WsProtocol;
};

// Reads whole client frames from data until max_frames were read, only part
// of a frame is left, or a frame breaks the rules (then close_code says how to
// close, and nothing after that frame is read). Every client frame must be
// masked (1002); RSV bits, unknown opcodes, fragmented or long control frames,
// continuations out of place and a 64-bit length with its top bit set are
// 1002; a frame or reassembled message longer than max_message is 1009; a
// whole text message that is not well-formed UTF-8 is 1007. Messages, pings
// and a close go to `out`; pongs are dropped.
WsReadOutcome read_ws_frames(WsFrameReader& reader, const uint8_t* data, size_t len, size_t max_frames,
                             size_t max_message, std::vector<WsInbound>& out);

// The close code to answer a client's close frame with: its own code when it
// is one a peer may send, 1000 for an empty body, 1007 when the reason after
// the code is not well-formed UTF-8, else 1002.
uint16_t ws_close_reply_code(const std::vector<uint8_t>& close_payload);

// Header lines of a request block named `name` (ASCII case-insensitive): the
// count, and the first one's value trimmed of spaces and tabs.
size_t scan_http_header(std::string_view headers, std::string_view name, std::string* first_value);
// Whether the block has at least one header line named `name`.
bool has_http_header(std::string_view headers, std::string_view name);
// True when a comma-separated header value holds the token (case-insensitive).
bool http_header_has_token(std::string_view value, std::string_view token);
// ASCII case-insensitive equality.
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace tw
