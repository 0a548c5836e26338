// The WebSocket readers as pure functions: RFC 6455 client frames with
// fragments, the faults that close a connection and with which code, and
// the end of an HTTP header block.
#include "server/main/ws_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::ws_client_frame;

// Builds one client frame whose payload is a single repeated byte, for the cases where only the
// header and the length matter.
std::vector<uint8_t> frame(uint8_t opcode, size_t len, bool masked = true, bool fin = true, uint8_t fill = 0x41) {
    std::vector<uint8_t> payload(len, fill);
    std::vector<uint8_t> f = ws_client_frame(opcode, payload.data(), payload.size(), masked);
    // The top bit of the first byte is FIN. Clearing it turns 0x82 into 0x02, a binary message
    // with more fragments to come.
    if (!fin) f[0] &= 0x7F;
    return f;
}

// Carries the given bytes under any opcode, so the same malformed text can be sent as text, as a
// continuation or as binary.
std::vector<uint8_t> text_frame(const std::string& text, uint8_t opcode = kWsOpText, bool fin = true) {
    std::vector<uint8_t> f =
        ws_client_frame(opcode, reinterpret_cast<const uint8_t*>(text.data()), text.size(), true);
    if (!fin) f[0] &= 0x7F;
    return f;
}

// Lays frames end to end, the way several of them arrive in one read.
std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(WsReader, FaultsCloseWithTheirCodes) {
    std::vector<uint8_t> rsv = frame(kWsOpBinary, 3);
    // 0x40 is the first reserved bit, which RFC 6455 allows only when an extension gave it a
    // meaning.
    rsv[0] |= 0x40;
    // 0xFF is the mask bit plus length code 127: eight length bytes follow, here 0x100000. The
    // refusal has to come from the header alone, since waiting for the payload would mean
    // buffering up to whatever a client announces.
    std::vector<uint8_t> huge64 = {0x82, 0xFF, 0, 0, 0, 0, 0, 0x10, 0, 0};  // 1 MiB announced, nothing sent
    std::vector<uint8_t> top_bit64 = {0x82, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 1};
    // 2^63 - 1 is a well-formed length, so unlike the row above it counts as too big and not as a
    // protocol fault.
    std::vector<uint8_t> largest64 = {0x82, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // U+202E, a direction override. It is well-formed UTF-8, and the reader judges only the
    // encoding, so the message that holds it is delivered.
    const std::string rlo = "\xE2\x80\xAE";
    // `messages` counts what was delivered before the fault: a good frame ahead of a bad one still
    // comes out. Rows with code 0 expect WsProtocol in `why`, the value an outcome carries when
    // nothing was refused.
    struct Case { const char* name; std::vector<uint8_t> bytes; uint16_t code; Refusal why; size_t messages; };
    // Text is judged over the whole message, not per fragment: E2 ending one fragment and 80 94
    // opening the next form one character. The size cap also covers the sum: 40,000 + 30,000 is
    // over 65,536, though each fragment alone would pass.
    for (const Case& c : std::initializer_list<Case>{
             {"unmasked", frame(kWsOpBinary, 5, false), kWsCloseProtocolError, Refusal::WsUnmasked, 0},
             {"unmasked after a good one", join({frame(kWsOpBinary, 5), frame(kWsOpBinary, 5, false)}),
              kWsCloseProtocolError, Refusal::WsUnmasked, 1},
             {"rsv bit", rsv, kWsCloseProtocolError, Refusal::WsProtocol, 0},
             {"reserved opcode", frame(3, 1), kWsCloseProtocolError, Refusal::WsProtocol, 0},
             {"fragmented ping", frame(kWsOpPing, 1, true, false), kWsCloseProtocolError, Refusal::WsProtocol, 0},
             {"long ping", frame(kWsOpPing, 126), kWsCloseProtocolError, Refusal::WsProtocol, 0},
             {"stray continuation", frame(kWsOpContinuation, 2), kWsCloseProtocolError, Refusal::WsProtocol, 0},
             {"new message inside a fragmented one", join({frame(kWsOpBinary, 2, true, false), frame(kWsOpBinary, 2)}),
              kWsCloseProtocolError, Refusal::WsProtocol, 0},
             {"65537 bytes", frame(kWsOpBinary, 65537), kWsCloseTooBig, Refusal::WsOversized, 0},
             {"length announced, payload not sent", huge64, kWsCloseTooBig, Refusal::WsOversized, 0},
             {"length with the top bit", top_bit64, kWsCloseProtocolError, Refusal::WsProtocol, 0},
             {"largest length without the top bit", largest64, kWsCloseTooBig, Refusal::WsOversized, 0},
             {"text with a stray byte", text_frame("ok\xFF"), kWsCloseInvalidPayload, Refusal::WsInvalidText, 0},
             {"text cut inside a character", text_frame("ok\xE2\x80"), kWsCloseInvalidPayload,
              Refusal::WsInvalidText, 0},
             {"text with a surrogate", text_frame("\xED\xA0\x80"), kWsCloseInvalidPayload, Refusal::WsInvalidText,
              0},
             {"bad text after a good one", join({text_frame("fine"), text_frame("\xC0\xAF")}), kWsCloseInvalidPayload,
              Refusal::WsInvalidText, 1},
             {"fragmented text, bad when whole",
              join({text_frame("ab\xE2", kWsOpText, false), text_frame("\x80", kWsOpContinuation)}),
              kWsCloseInvalidPayload, Refusal::WsInvalidText, 0},
             {"valid text, a character split across fragments",
              join({text_frame("ab\xE2", kWsOpText, false), text_frame("\x80\x94" + rlo, kWsOpContinuation)}), 0,
              Refusal::WsProtocol, 1},
             {"binary is not text", text_frame("\xFF\xC0", kWsOpBinary), 0, Refusal::WsProtocol, 1},
             {"fragments past the cap",
              join({frame(kWsOpBinary, 40000, true, false), frame(kWsOpContinuation, 30000)}), kWsCloseTooBig,
              Refusal::WsOversized, 0},
         }) {
        // The reader remembers an unfinished message between calls, so each row needs a new one.
        WsFrameReader r;
        std::vector<WsInbound> out;
        const WsReadOutcome o = read_ws_frames(r, c.bytes.data(), c.bytes.size(), 64, 65536, out);
        EXPECT_EQ(o.close_code, c.code) << c.name;
        EXPECT_EQ(o.refusal, c.why) << c.name;
        EXPECT_EQ(out.size(), c.messages) << c.name;
    }
}

TEST(WsReader, FragmentsAreReassembledAcrossCallsWithControlFramesBetween) {
    const uint8_t a[3] = {1, 2, 3}, b[2] = {4, 5}, ping[1] = {9};
    std::vector<uint8_t> first = ws_client_frame(kWsOpBinary, a, 3, true);
    first[0] &= 0x7F;  // FIN clear
    std::vector<uint8_t> bytes = join({first, ws_client_frame(kWsOpPing, ping, 1, true),
                                       ws_client_frame(kWsOpContinuation, b, 2, true)});
    WsFrameReader r;
    std::vector<WsInbound> out;
    // Fed byte by byte: nothing is read until a frame is whole.
    size_t at = 0;
    // `end` grows by one byte per call and `at` skips what was consumed. The first frame has 2
    // header, 4 mask and 3 payload bytes, so eight calls consume nothing and the ninth consumes
    // all 9.
    for (size_t end = 1; end <= bytes.size(); ++end) {
        const WsReadOutcome o = read_ws_frames(r, bytes.data() + at, end - at, 64, 65536, out);
        // An incomplete frame is no fault, only a reason to wait.
        ASSERT_EQ(o.close_code, 0);
        at += o.consumed;
    }
    EXPECT_EQ(at, bytes.size());
    ASSERT_EQ(out.size(), 2u);
    // The ping comes out first although it was sent second, because the binary message is complete
    // only with its last fragment.
    EXPECT_EQ(out[0].opcode, kWsOpPing);  // control frames may come between fragments
    // The message carries the opcode of its first fragment, not that of the continuation which
    // completed it.
    EXPECT_EQ(out[1].opcode, kWsOpBinary);
    EXPECT_EQ(out[1].payload, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // Were this still set, the next binary frame would be refused as a new message inside a
    // fragmented one.
    EXPECT_FALSE(r.in_message);
}

TEST(WsReader, FrameCapLeavesTheRestAndPongsAreDropped) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 100; ++i) {
        // Frames 0, 10, 20 and so on are pongs, which makes seven among the first 64.
        const auto f = frame(i % 10 == 0 ? kWsOpPong : kWsOpBinary, 0);
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    WsFrameReader r;
    std::vector<WsInbound> out;
    const WsReadOutcome o = read_ws_frames(r, bytes.data(), bytes.size(), 64, 65536, out);
    // Dropped pongs count towards the cap too, or a stream of them would never reach it.
    EXPECT_EQ(o.frames, 64u);
    // An empty masked frame is 6 bytes: 2 of header and 4 of mask.
    EXPECT_EQ(o.consumed, 64u * 6u);
    EXPECT_EQ(out.size(), 64u - 7u);
    // A close ends the reading: what follows it is left.
    const auto closing = join({frame(kWsOpClose, 2), frame(kWsOpBinary, 1)});
    // The reader appends to `out` and does not clear it, as the byte-by-byte test above relies on.
    out.clear();
    const WsReadOutcome c = read_ws_frames(r, closing.data(), closing.size(), 64, 65536, out);
    EXPECT_EQ(c.frames, 1u);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].opcode, kWsOpClose);
}

TEST(WsReader, CloseReplyCodes) {
    struct Case { std::vector<uint8_t> body; uint16_t reply; };
    // The code is the first two bytes, high byte first: 03 E9 is 1001 and is echoed. An empty body
    // is answered 1000, and a single byte, too short for a code, 1002. 03 ED (1005) and 03 F7
    // (1015) may not appear in a frame, so they get 1002 as well.
    for (const Case& c : {Case{{}, 1000}, Case{{0x03}, 1002}, Case{{0x03, 0xE9}, 1001}, Case{{0x03, 0xED}, 1002},
                          Case{{0x0F, 0xA0, 'x'}, 4000}, Case{{0x03, 0xF7}, 1002},
                          // A reason that is not UTF-8 is answered 1007, whatever its code.
                          Case{{0x03, 0xE8, 'o', 'k'}, 1000}, Case{{0x03, 0xE8, 0xFF}, 1007},
                          Case{{0x0F, 0xA0, 'a', 0xC3}, 1007}, Case{{0x03, 0xE8, 0xED, 0xA0, 0x80}, 1007}}) {
        EXPECT_EQ(ws_close_reply_code(c.body), c.reply);
    }
}

TEST(WsReader, HttpHeadEndAndRequestKinds) {
    size_t block = 0;
    const std::string req = "GET /healthz?x HTTP/1.1\r\nAuthorization: Bearer t\r\nVia: p\r\n\r\nrest";
    EXPECT_EQ(find_http_head(reinterpret_cast<const uint8_t*>(req.data()), req.size(), 8192, block),
              HttpHeadScan::Complete);
    // The block keeps the line end of its last header but not the blank line, so each header in it
    // ends in CRLF.
    EXPECT_EQ(block, req.find("\r\n\r\n") + 2);
    EXPECT_EQ(find_http_head(reinterpret_cast<const uint8_t*>(req.data()), 20, 8192, block), HttpHeadScan::NeedMore);
    const std::string big(9000, 'a');
    // No blank line within the 8,192 byte limit: the scan gives up instead of asking for more.
    EXPECT_EQ(find_http_head(reinterpret_cast<const uint8_t*>(big.data()), big.size(), 8192, block),
              HttpHeadScan::TooLarge);
    const WsRequest plain = classify_ws_request(req.substr(0, req.find("\r\n\r\n") + 2), true, {});
    EXPECT_EQ(plain.kind, WsRequest::Kind::Plain);
    // The query is cut off, so handlers can compare the path as it stands.
    EXPECT_EQ(plain.path, "/healthz");
    EXPECT_EQ(plain.authorization, "Bearer t");
    // The Via header alone is enough.
    EXPECT_TRUE(plain.proxied);
    const WsRequest up = classify_ws_request(
        "GET / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n", true, {});
    EXPECT_EQ(up.kind, WsRequest::Kind::Upgrade);
    EXPECT_EQ(up.key, "dGhlIHNhbXBsZSBub25jZQ==");
}

// Any of the six forwarding headers, in any letter case, marks a request as
// come through a proxy (so a loopback peer is not taken for a direct one);
// another header does not, and neither does a forwarding name in a value.
TEST(WsReader, ForwardingHeadersMarkAProxiedRequest) {
    struct Case {
        const char* header;
        bool proxied;
    };
    // Blanks before the name and a tab before the colon do not hide a header. A longer name with
    // the same start, such as X-Forwarded-Host, is a different header.
    for (const Case& c : std::initializer_list<Case>{
             {"X-Forwarded-For: 10.0.0.9", true},
             {"forwarded: for=10.0.0.9", true},
             {"X-REAL-IP: 10.0.0.9", true},
             {"CF-Connecting-IP: 10.0.0.9", true},
             {"x-client-ip: 10.0.0.9", true},
             {"Via: 1.1 proxy", true},
             {"  X-Forwarded-For\t: 10.0.0.9", true},
             {"X-Forwarded-Host: example.org", false},
             {"User-Agent: x-forwarded-for", false},
         }) {
        const std::string block = std::string("GET /metrics HTTP/1.1\r\nHost: h\r\n") + c.header + "\r\n";
        EXPECT_EQ(classify_ws_request(block, true, {}).proxied, c.proxied) << c.header;
        EXPECT_EQ(has_http_header(block, "host"), true);
        EXPECT_EQ(has_http_header(block, "get /metrics http/1.1"), false) << "the request line is no header";
    }
}

}  // namespace
}  // namespace tw
