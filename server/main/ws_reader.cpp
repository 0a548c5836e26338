/*
 * Parses the bytes a WebSocket client sends: first the HTTP request head, then the frames that
 * follow an upgrade. find_http_head finds where the head ends, and classify_ws_request reads that
 * block through scan_http_header and the small text helpers. After an upgrade, read_ws_frames is
 * called again and again with the unread bytes and the connection's WsFrameReader, which carries a
 * half-received message from one call to the next. The caller must drop the consumed bytes between
 * calls. No function here touches a socket; faults come back as statuses or close codes.
 */
#include "server/main/ws_reader.h"

#include <algorithm>

#include "server/main/ws_crypto.h"
#include "shared/base/utf8_text.h"

namespace tw {

namespace {

constexpr uint8_t kFinBit = 0x80;
constexpr uint8_t kRsvBits = 0x70;
constexpr uint8_t kOpcodeMask = 0x0F;
constexpr uint8_t kMaskBit = 0x80;
constexpr uint8_t kLengthMask = 0x7F;
constexpr uint8_t kLength16 = 126;
constexpr uint8_t kLength64 = 127;
// RFC 6455 5.2: the most significant bit of a 64-bit length must be 0.
constexpr uint64_t kLength64TopBit = uint64_t{1} << 63;
constexpr size_t kMaskKeyBytes = 4;
constexpr size_t kHandshakeKeyBytes = 16;

// Folds ASCII letters only, so the result does not depend on the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Opcodes 8 to 15 have this bit set, which marks control frames in RFC 6455.
bool is_control(uint8_t opcode) { return (opcode & 0x08) != 0; }

// Takes the outcome by value, so the frames and bytes counted before the fault still reach the
// caller.
WsReadOutcome refuse_ws_reader(WsReadOutcome o, uint16_t code, Refusal why) {
    o.close_code = code;
    o.refusal = why;
    return o;
}

}  // namespace

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

size_t scan_http_header(std::string_view headers, std::string_view name, std::string* first_value) {
    // The search starts behind the first line, so a request line that holds a colon is never taken
    // for a header.
    size_t pos = headers.find("\r\n");
    if (pos == std::string_view::npos) return 0;
    pos += 2;
    size_t count = 0;
    while (pos < headers.size()) {
        size_t end = headers.find("\r\n", pos);
        if (end == std::string_view::npos) end = headers.size();
        const std::string_view line = headers.substr(pos, end - pos);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && ascii_iequals(trim(line.substr(0, colon)), name)) {
            // The first value is kept while the count goes on, so that callers can turn down a
            // repeated header. Without a match, first_value is left as it was.
            if (count == 0 && first_value) *first_value = std::string(trim(line.substr(colon + 1)));
            ++count;
        }
        pos = end + 2;
    }
    return count;
}

bool has_http_header(std::string_view headers, std::string_view name) {
    return scan_http_header(headers, name, nullptr) != 0;
}

bool http_header_has_token(std::string_view value, std::string_view token) {
    size_t start = 0;
    // The bound includes the end of the value, so an empty piece after a last comma is compared
    // too. The final piece sets start past the end, which stops the loop. "keep-alive, Upgrade"
    // holds the token "upgrade", but "upgrades" would not match, since whole pieces are compared.
    while (start <= value.size()) {
        size_t end = value.find(',', start);
        if (end == std::string_view::npos) end = value.size();
        if (ascii_iequals(trim(value.substr(start, end - start)), token)) return true;
        start = end + 1;
    }
    return false;
}

HttpHeadScan find_http_head(const uint8_t* data, size_t len, size_t max_bytes, size_t& block_len) {
    static const uint8_t kEnd[4] = {'\r', '\n', '\r', '\n'};
    const uint8_t* end = data + len;
    const uint8_t* it = std::search(data, end, kEnd, kEnd + 4);
    // Without an end, more bytes are awaited until the buffer itself exceeds the limit.
    if (it == end) return len > max_bytes ? HttpHeadScan::TooLarge : HttpHeadScan::NeedMore;
    // For "GET / HTTP/1.1" with no headers the match starts at 14, so block_len is 16 and the
    // request takes 18 bytes.
    block_len = static_cast<size_t>(it - data) + 2;
    return block_len > max_bytes ? HttpHeadScan::TooLarge : HttpHeadScan::Complete;
}

WsRequest classify_ws_request(std::string_view headers, bool check_origin,
                              const std::vector<std::string>& allowed_origins) {
    WsRequest r;
    const std::string_view request_line = headers.substr(0, headers.find("\r\n"));
    std::string key;
    if (scan_http_header(headers, "sec-websocket-key", &key) == 1 && !key.empty()) {
        std::string upgrade, connection, version, host, origin, raw;
        // The conditions run in order and stop at the first failure. The size test must come
        // before the last nine characters are taken, because the subtraction would wrap on a
        // shorter line and substr would throw. This step also fills host, which the origin check
        // below relies on.
        const bool shape_ok =
            request_line.substr(0, 4) == "GET " && request_line.size() >= 9 &&
            request_line.substr(request_line.size() - 9) == " HTTP/1.1" &&
            scan_http_header(headers, "upgrade", &upgrade) == 1 && http_header_has_token(upgrade, "websocket") &&
            scan_http_header(headers, "connection", &connection) >= 1 &&
            http_header_has_token(connection, "upgrade") &&
            scan_http_header(headers, "sec-websocket-version", &version) == 1 && version == "13" &&
            scan_http_header(headers, "host", &host) == 1 && !host.empty() && base64_decode(key, raw) &&
            raw.size() == kHandshakeKeyBytes;
        if (!shape_ok) {
            r.kind = WsRequest::Kind::Refuse;
            r.refuse_status = 400;
            return r;
        }
        const size_t origins = scan_http_header(headers, "origin", &origin);
        if (check_origin && origins > 0) {
            bool allowed = origins == 1 && (origin == "http://" + host || origin == "https://" + host);
            for (const std::string& a : allowed_origins) allowed = allowed || (origins == 1 && origin == a);
            if (!allowed) {
                r.kind = WsRequest::Kind::Refuse;
                r.refuse_status = 403;
                return r;
            }
        }
        r.kind = WsRequest::Kind::Upgrade;
        r.key = std::move(key);
        return r;
    }

    r.kind = WsRequest::Kind::Plain;
    // "GET /health?x=1 HTTP/1.1" gives the method GET and the path /health. Without a space, or
    // with an empty target, the defaults of WsRequest stay.
    const size_t sp = request_line.find(' ');
    if (sp != std::string_view::npos) {
        r.method = std::string(request_line.substr(0, sp));
        size_t t = sp;
        while (t < request_line.size() && request_line[t] == ' ') ++t;
        size_t te = request_line.find(' ', t);
        if (te == std::string_view::npos) te = request_line.size();
        std::string_view target = request_line.substr(t, te - t);
        target = target.substr(0, target.find('?'));
        if (!target.empty()) r.path = std::string(target);
    }
    // The scan stores the first value even when the header is repeated, so it is cleared again
    // unless there was exactly one.
    if (scan_http_header(headers, "authorization", &r.authorization) != 1) r.authorization.clear();
    for (const char* h : {"x-forwarded-for", "forwarded", "x-real-ip", "cf-connecting-ip", "x-client-ip", "via"}) {
        r.proxied = r.proxied || has_http_header(headers, h);
    }
    return r;
}

WsReadOutcome read_ws_frames(WsFrameReader& reader, const uint8_t* data, size_t len, size_t max_frames,
                             size_t max_message, std::vector<WsInbound>& out) {
    WsReadOutcome o;
    while (o.frames < max_frames) {
        const uint8_t* b = data + o.consumed;
        const size_t avail = len - o.consumed;
        // A partial frame is left unconsumed, and its header is parsed afresh once more bytes have
        // arrived.
        if (avail < 2) return o;
        const uint8_t b0 = b[0], b1 = b[1];
        const uint8_t opcode = b0 & kOpcodeMask;
        const bool fin = (b0 & kFinBit) != 0;
        // The header alone decides most faults: refuse before waiting for a payload.
        if ((b1 & kMaskBit) == 0) return refuse_ws_reader(o, kWsCloseProtocolError, Refusal::WsUnmasked);
        if ((b0 & kRsvBits) != 0) return refuse_ws_reader(o, kWsCloseProtocolError, Refusal::WsProtocol);
        const bool known = opcode == kWsOpContinuation || opcode == kWsOpText || opcode == kWsOpBinary ||
                           opcode == kWsOpClose || opcode == kWsOpPing || opcode == kWsOpPong;
        if (!known) return refuse_ws_reader(o, kWsCloseProtocolError, Refusal::WsProtocol);
        uint64_t payload_len = b1 & kLengthMask;
        size_t header = 2;
        if (payload_len == kLength16) {
            if (avail < 4) return o;
            payload_len = (uint64_t{b[2]} << 8) | b[3];
            header = 4;
        } else if (payload_len == kLength64) {
            if (avail < 10) return o;
            payload_len = 0;
            for (int i = 0; i < 8; ++i) payload_len = (payload_len << 8) | b[2 + i];
            header = 10;
            if ((payload_len & kLength64TopBit) != 0) {
                return refuse_ws_reader(o, kWsCloseProtocolError, Refusal::WsProtocol);
            }
        }
        // Control frames must be whole and short because they may arrive between the fragments of
        // a message.
        if (is_control(opcode) && (!fin || payload_len > kWsMaxControlPayload)) {
            return refuse_ws_reader(o, kWsCloseProtocolError, Refusal::WsProtocol);
        }
        // Tested before the payload has arrived, so an oversized frame is refused without being
        // buffered. It also bounds the sum and the narrowing to size_t below.
        if (payload_len > max_message) return refuse_ws_reader(o, kWsCloseTooBig, Refusal::WsOversized);
        if (opcode == kWsOpContinuation && !reader.in_message) {
            return refuse_ws_reader(o, kWsCloseProtocolError, Refusal::WsProtocol);
        }
        if ((opcode == kWsOpText || opcode == kWsOpBinary) && reader.in_message) {
            return refuse_ws_reader(o, kWsCloseProtocolError, Refusal::WsProtocol);
        }
        if (opcode == kWsOpContinuation && reader.message.size() + payload_len > max_message) {
            return refuse_ws_reader(o, kWsCloseTooBig, Refusal::WsOversized);
        }
        const size_t total = header + kMaskKeyBytes + static_cast<size_t>(payload_len);
        if (avail < total) return o;
        const uint8_t* key = b + header;
        const uint8_t* p = key + kMaskKeyBytes;
        const size_t n = static_cast<size_t>(payload_len);
        // A pong is dropped but still counts towards max_frames, so a run of pongs cannot keep one
        // call busy without limit.
        if (opcode == kWsOpPong) {
            o.consumed += total;
            ++o.frames;
            continue;
        }
        // Fragments gather in the reader. A text frame "Hel" without FIN and a continuation "lo"
        // with FIN come out as one text message "Hello".
        if (opcode == kWsOpContinuation || (!fin && !is_control(opcode))) {
            if (opcode != kWsOpContinuation) {
                reader.in_message = true;
                reader.message_opcode = opcode;
                reader.message.clear();
            }
            const size_t at = reader.message.size();
            reader.message.resize(at + n);
            // The mask starts over with each frame, so the key is indexed by the position in this
            // frame, not in the message.
            for (size_t i = 0; i < n; ++i) reader.message[at + i] = p[i] ^ key[i & 3];
            o.consumed += total;
            ++o.frames;
            if (!fin) continue;
            // Checked only on the whole message, since a fragment may end in the middle of a UTF-8
            // character.
            if (reader.message_opcode == kWsOpText && !utf8_valid(reader.message.data(), reader.message.size())) {
                return refuse_ws_reader(o, kWsCloseInvalidPayload, Refusal::WsInvalidText);
            }
            out.push_back(WsInbound{reader.message_opcode, std::move(reader.message)});
            // A moved-from vector has no promised content, so it is set to empty before the next
            // message.
            reader.message = {};
            reader.in_message = false;
            continue;
        }
        // A whole message or a control frame goes out by itself. The reader is not touched, so a
        // ping between two fragments leaves the half-built message intact.
        WsInbound in;
        in.opcode = opcode;
        in.payload.resize(n);
        for (size_t i = 0; i < n; ++i) in.payload[i] = p[i] ^ key[i & 3];
        o.consumed += total;
        ++o.frames;
        if (opcode == kWsOpText && !utf8_valid(in.payload.data(), in.payload.size())) {
            return refuse_ws_reader(o, kWsCloseInvalidPayload, Refusal::WsInvalidText);
        }
        out.push_back(std::move(in));
        if (opcode == kWsOpClose) return o;  // nothing after a close is read
    }
    return o;
}

uint16_t ws_close_reply_code(const std::vector<uint8_t>& close_payload) {
    if (close_payload.empty()) return kWsCloseNormal;
    if (close_payload.size() < 2) return kWsCloseProtocolError;
    // The code travels big-endian: the bytes 0x03 0xE8 are 1000.
    const uint16_t code = static_cast<uint16_t>((close_payload[0] << 8) | close_payload[1]);
    // Codes a peer may put on the wire (RFC 6455 section 7.4); 1004-1006 and 1015 are reserved.
    const bool sendable = (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
                          (code >= 3000 && code <= 4999);
    if (!sendable) return kWsCloseProtocolError;
    // The reason after the code must be UTF-8, like any text message.
    if (!utf8_valid(close_payload.data() + 2, close_payload.size() - 2)) return kWsCloseInvalidPayload;
    return code;
}

}  // namespace tw
