/*
 * Drives WsServer through real loopback sockets, with the test as client. The server accepts and
 * reads inside poll, so most tests send a little, poll, and read back in turn on one thread;
 * Harness wraps that cycle. In the events, kind 1 is a finished handshake, 2 a message, 3 the end
 * of an upgraded connection and 4 an HTTP request waiting for an answer. Tests about deadlines and
 * arrival windows skip Harness and pass their own time to poll, so seconds go by without waiting.
 */
#include "server/main/ws_server.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server/main/ws_crypto.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::http_exchange;
using testclient::tcp_connect_loopback;
using testclient::tcp_connect_loopback_from;
using testclient::wait_for_peer_close;
using testclient::ws_client_frame;

// `extra` holds whole header lines, each with its own CRLF; the CRLF added after it is the blank
// line that ends the request. The default key is the sample from RFC 6455.
std::string upgrade_request(const std::string& key = "dGhlIHNhbXBsZSBub25jZQ==", const std::string& extra = "") {
    return "GET /chat HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n"
           "Sec-WebSocket-Key: " + key + "\r\nSec-WebSocket-Version: 13\r\n" + extra + "\r\n";
}

// Owns a running server and the events it has reported. Each poll replaces the content of `batch`,
// so pump copies it to `all`, where events stay in order for the whole test.
struct Harness {
    WsServer ws;
    std::vector<WsEvent> all;
    std::vector<WsEvent> batch;

    // Port 0 lets the kernel choose a free port, which only a loopback server may ask for, hence
    // the forced option. The checks are EXPECT because ASSERT returns from its function, which a
    // constructor does not allow.
    explicit Harness(WsServerOptions o = {}) {
        o.loopback_only = true;
        EXPECT_TRUE(ws.start(0, o));
        EXPECT_NE(ws.port(), 0);
    }
    // Each round sleeps 2 ms to let the kernel carry bytes between the two ends, so the default is
    // about 10 ms.
    void pump(int rounds = 5) {
        for (int i = 0; i < rounds; ++i) {
            ws.poll(batch);
            all.insert(all.end(), batch.begin(), batch.end());
            usleep(2000);
        }
    }
    // Sends the request from another socket while the server is polled.
    std::string exchange(int fd, const std::string& req) {
        size_t sent = 0;
        while (sent < req.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error. Without it SIGPIPE
            // would end the whole test program.
            const ssize_t n = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return {};
            sent += static_cast<size_t>(n);
        }
        std::string resp;
        // Gives up after 200 rounds, about 400 ms. Reading one byte at a time stops right behind
        // the blank line, so a body or the first frames stay in the socket for the caller's next
        // read, and the returned text never includes a body.
        for (int i = 0; i < 200 && resp.find("\r\n\r\n") == std::string::npos; ++i) {
            pump(1);
            char c;
            while (resp.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, MSG_DONTWAIT) == 1) resp.push_back(c);
        }
        return resp;
    }
    // Pumps the server while reading what it sends on fd; the code of the
    // first close frame, or 0 when none came in time.
    uint16_t read_close_code(int fd, int rounds = 200) {
        // Local to the call: bytes read here are gone afterwards, so a second call sees only what
        // arrives later.
        std::vector<uint8_t> in;
        for (int i = 0; i < rounds; ++i) {
            pump(1);
            uint8_t buf[4096];
            ssize_t n;
            while ((n = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0) in.insert(in.end(), buf, buf + n);
            // Skip the handshake answer, then walk the server's (unmasked) frames.
            size_t at = 0;
            const std::string text(in.begin(), in.end());
            const size_t head = text.find("\r\n\r\n");
            // The answer is here only if the caller did not already take it with exchange.
            if (text.rfind("HTTP/", 0) == 0) {
                if (head == std::string::npos) continue;
                at = head + 4;
            }
            // The walk starts over each round, as `in` keeps all bytes so far. A frame cut off at
            // the end is simply met again once more has arrived.
            while (at + 2 <= in.size()) {
                size_t len = in[at + 1] & 0x7F, hdr = 2;
                if (len == 126) {
                    if (at + 4 > in.size()) break;
                    len = (in[at + 2] << 8) | in[at + 3];
                    hdr = 4;
                }
                if (at + hdr + len > in.size()) break;
                // Opcode 8 is a close. Its code is the first two payload bytes, high byte first; a
                // close without a code is reported as 1005, the number RFC 6455 sets aside for
                // that.
                if ((in[at] & 0x0F) == 8) return len >= 2 ? static_cast<uint16_t>((in[at + hdr] << 8) | in[at + hdr + 1]) : 1005;
                at += hdr + len;
            }
        }
        return 0;
    }
    size_t count(uint8_t kind) const {
        size_t n = 0;
        for (const WsEvent& e : all) n += e.kind == kind ? 1 : 0;
        return n;
    }
};

TEST(WsServer, StartOnPortZeroNeedsLoopback) {
    WsServer ws;
    WsServerOptions o;
    o.loopback_only = false;
    // A failed start leaves the object usable: the same server starts below once the option is
    // changed.
    EXPECT_FALSE(ws.start(0, o));
    o.loopback_only = true;
    EXPECT_TRUE(ws.start(0, o));
    EXPECT_NE(ws.port(), 0);
    ws.stop();
    // After stop the port reads 0 again, as it does when nothing is listening.
    EXPECT_EQ(ws.port(), 0);
}

TEST(WsServer, HandshakeAnswersTheRfcExample) {
    Harness h;
    const int fd = tcp_connect_loopback(h.ws.port(), 2000);
    ASSERT_GE(fd, 0);
    const std::string resp = h.exchange(fd, upgrade_request());
    // Compared whole, since a client checks the accept value against the key it sent and drops the
    // connection if they differ.
    EXPECT_EQ(resp, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
    ASSERT_EQ(h.count(1), 1u);
    // Connection ids start at 1.
    EXPECT_EQ(h.all[0].conn_id, 1u);
    close(fd);
}

TEST(WsServer, RefusesHandshakesMissingRequiredHeaders) {
    struct Case { const char* name; std::string req; const char* status; };
    const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
    // Three outcomes: 400 for a malformed handshake, 403 for an origin that is not allowed, and
    // 200 for a repeated key, which stops the request from counting as a handshake at all. The
    // repeated header differs in letter case, so names must be matched without regard to case.
    for (const Case& c : std::initializer_list<Case>{
             {"no upgrade header", "GET / HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                                       "\r\nSec-WebSocket-Version: 13\r\n\r\n", "HTTP/1.1 400"},
             {"wrong version", "GET / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " +
                                   key + "\r\nSec-WebSocket-Version: 8\r\n\r\n", "HTTP/1.1 400"},
             {"POST", "POST / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                          "\r\nSec-WebSocket-Version: 13\r\n\r\n", "HTTP/1.1 400"},
             {"key not 16 bytes", upgrade_request("c2hvcnQ="), "HTTP/1.1 400"},
             {"no host", "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                             "\r\nSec-WebSocket-Version: 13\r\n\r\n", "HTTP/1.1 400"},
             {"foreign origin", upgrade_request(key, "Origin: https://evil.example\r\n"), "HTTP/1.1 403"},
             {"key twice is plain HTTP", upgrade_request(key, "sec-websocket-KEY: " + key + "\r\n"), "HTTP/1.1 200"},
         }) {
        Harness h;
        const int fd = tcp_connect_loopback(h.ws.port(), 2000);
        ASSERT_GE(fd, 0);
        const std::string resp = h.exchange(fd, c.req);
        EXPECT_EQ(resp.rfind(c.status, 0), 0u) << c.name << ": " << resp;
        // A few more rounds let the server finish the answer and close its side.
        h.pump(3);
        // A refused handshake must not surface as a connection event.
        EXPECT_EQ(h.count(1), 0u) << c.name;
        EXPECT_TRUE(wait_for_peer_close(fd, 1000)) << c.name;
        close(fd);
    }
}

TEST(WsServer, OriginRules) {
    WsServerOptions o;
    o.allowed_origins = {"https://play.example"};
    struct Case { const char* origin; bool check; bool ok; };
    // The loopback origin passes although it is not in the list. With the check off, an origin
    // refused one row earlier is accepted.
    for (const Case& c : {Case{"https://play.example", true, true}, Case{"http://127.0.0.1", true, true},
                          Case{"https://other.example", true, false}, Case{"https://other.example", false, true}}) {
        o.check_origin = c.check;
        Harness h(o);
        const int fd = tcp_connect_loopback(h.ws.port(), 2000);
        const std::string resp = h.exchange(fd, upgrade_request("dGhlIHNhbXBsZSBub25jZQ==", std::string("Origin: ") + c.origin + "\r\n"));
        EXPECT_EQ(resp.rfind("HTTP/1.1 101", 0) == 0, c.ok) << c.origin << " check=" << c.check;
        close(fd);
    }
}

TEST(WsServer, FrameSizeCapAndMasking) {
    struct Case { size_t len; bool masked; bool kept; uint16_t close_code; };
    // 65,535 is the largest length the 16-bit field can hold. 65,536 already needs the 64-bit
    // field but equals the cap and is kept; 65,537 is the first one refused.
    for (const Case& c : {Case{65535, true, true, 0}, Case{65536, true, true, 0}, Case{65537, true, false, 1009},
                          Case{100, false, false, 1002}}) {
        RefusalTally tally;
        tally.set_log(nullptr);
        WsServerOptions o;
        o.refusals = &tally;
        Harness h(o);
        const int fd = tcp_connect_loopback(h.ws.port(), 2000);
        ASSERT_EQ(h.exchange(fd, upgrade_request()).rfind("HTTP/1.1 101", 0), 0u);
        std::vector<uint8_t> payload(c.len, 0x5a);
        const std::vector<uint8_t> f = ws_client_frame(2, payload.data(), payload.size(), c.masked);
        size_t sent = 0;
        // The send must not block: this same thread polls the server, so waiting here for buffer
        // space would wait for a reader that never runs. Each round sends what fits, then lets the
        // server read.
        for (int i = 0; i < 2000 && sent < f.size(); ++i) {
            const ssize_t n = ::send(fd, f.data() + sent, f.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) sent += static_cast<size_t>(n);
            if (n < 0 && errno != EAGAIN) break;  // refused and closed on the header
            h.pump(1);
        }
        // When no close is expected, only waiting can show it, so 10 rounds have to do. When one
        // is expected, the loop returns as soon as it arrives.
        EXPECT_EQ(h.read_close_code(fd, c.kept ? 10 : 200), c.close_code) << c.len;
        size_t got = 0;
        for (const WsEvent& e : h.all) {
            if (e.kind == 2) { got = e.payload.size(); EXPECT_EQ(e.payload, payload); }
        }
        EXPECT_EQ(got, c.kept ? c.len : 0u) << c.len;
        // A refused frame ends the connection with exactly one kind 3 event, and a kept one with
        // none.
        EXPECT_EQ(h.count(3), c.kept ? 0u : 1u) << c.len;
        EXPECT_EQ(tally.count(Refusal::WsOversized), c.close_code == 1009 ? 1u : 0u);
        EXPECT_EQ(tally.count(Refusal::WsUnmasked), c.close_code == 1002 ? 1u : 0u);
        close(fd);
    }
}

// Text messages must be well-formed UTF-8 (1007); a 64-bit length must keep
// its top bit clear (1002, a protocol fault rather than a size).
TEST(WsServer, InvalidTextAndTopBitLengthsCloseWithTheirCodes) {
    // A two-byte and a four-byte character; the bad text below stops after the first byte of the
    // two-byte one.
    const std::string good = "caf\xC3\xA9 \xF0\x9F\x92\x80";
    const std::string bad = "caf\xC3";
    struct Case { const char* name; std::vector<uint8_t> bytes; uint16_t close_code; Refusal why; };
    // In the well-formed row `why` names the counter that must stay at 0.
    for (const Case& c : std::initializer_list<Case>{
             {"well-formed text", ws_client_frame(1, reinterpret_cast<const uint8_t*>(good.data()), good.size(), true), 0,
              Refusal::WsInvalidText},
             {"malformed text", ws_client_frame(1, reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), true), 1007,
              Refusal::WsInvalidText},
             {"64-bit length with its top bit", {0x82, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 4}, 1002, Refusal::WsProtocol},
         }) {
        RefusalTally tally;
        tally.set_log(nullptr);
        WsServerOptions o;
        o.refusals = &tally;
        Harness h(o);
        const int fd = tcp_connect_loopback(h.ws.port(), 2000);
        ASSERT_EQ(h.exchange(fd, upgrade_request()).rfind("HTTP/1.1 101", 0), 0u);
        ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
        // The third row sends a header with no mask or payload, so the close has to follow from
        // the length field alone.
        EXPECT_EQ(h.read_close_code(fd, c.close_code == 0 ? 10 : 200), c.close_code) << c.name;
        EXPECT_EQ(h.count(2), c.close_code == 0 ? 1u : 0u) << c.name;
        EXPECT_EQ(h.count(3), c.close_code == 0 ? 0u : 1u) << c.name;
        EXPECT_EQ(tally.count(c.why), c.close_code == 0 ? 0u : 1u) << c.name;
        close(fd);
    }
}

TEST(WsServer, FragmentsReassembledAndClientCloseAnswered) {
    Harness h;
    const int fd = tcp_connect_loopback(h.ws.port(), 2000);
    ASSERT_EQ(h.exchange(fd, upgrade_request()).rfind("HTTP/1.1 101", 0), 0u);
    const uint8_t a[2] = {7, 8}, b[1] = {9};
    std::vector<uint8_t> bytes = ws_client_frame(2, a, 2, true);
    // FIN off on the first frame, and opcode 0 on the next, make the two one message of 7, 8, 9.
    bytes[0] &= 0x7F;
    const auto tail = ws_client_frame(0, b, 1, true);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    const uint8_t going[2] = {0x03, 0xE9};
    const auto bye = ws_client_frame(8, going, 2, true);
    bytes.insert(bytes.end(), bye.begin(), bye.end());
    // Fragments and close go out in one write, so the message must still be delivered when the
    // close is right behind it.
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(h.read_close_code(fd), 1001) << "the client's own code comes back";
    ASSERT_EQ(h.count(2), 1u);
    for (const WsEvent& e : h.all) {
        if (e.kind == 2) {
            EXPECT_EQ(e.payload, (std::vector<uint8_t>{7, 8, 9}));
        }
    }
    // A close begun by the client is reported like one begun by the server, and only once.
    EXPECT_EQ(h.count(3), 1u);
    close(fd);
}

TEST(WsServer, AtMostSixtyFourFramesPerConnectionPerPoll) {
    Harness h;
    const int fd = tcp_connect_loopback(h.ws.port(), 2000);
    ASSERT_EQ(h.exchange(fd, upgrade_request()).rfind("HTTP/1.1 101", 0), 0u);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 200; ++i) {
        const uint8_t one = static_cast<uint8_t>(i);
        const auto f = ws_client_frame(2, &one, 1, true);
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    // Gives all 1,400 bytes (200 frames of 7) time to reach the server's socket. With fewer there,
    // the poll could stop for lack of data and not because of the cap.
    usleep(20000);
    // A separate list keeps the first 64 events out of `h.all`, so the count below is the
    // remaining 136.
    std::vector<WsEvent> ev;
    h.ws.poll(ev);
    EXPECT_EQ(ev.size(), kWsMaxFramesPerPoll);
    h.pump(5);
    ASSERT_EQ(h.count(2), 200u - kWsMaxFramesPerPoll);
    EXPECT_EQ(h.all.back().payload, std::vector<uint8_t>{199}) << "in order, none lost";
    close(fd);
}

TEST(WsServer, RequestAndPlayerBudgetsAreSeparate) {
    RefusalTally tally;
    tally.set_log(nullptr);
    WsServerOptions o;
    o.refusals = &tally;
    // All sockets here share one address, so without the exemption the per-address cap would stop
    // the test before either budget was full.
    o.exempt_loopback_address = true;
    Harness h(o);
    // Idle sockets fill the request budget; each newer one pushes out the oldest.
    std::vector<int> idle;
    // Four more than the 32 slots. Polling after each connect fixes the order of arrival, so the
    // first four are the ones pushed out.
    for (size_t i = 0; i < kWsMaxPendingConnections + 4; ++i) {
        idle.push_back(tcp_connect_loopback(h.ws.port(), 2000));
        h.pump(1);
    }
    EXPECT_EQ(h.ws.connection_count(), kWsMaxPendingConnections);
    EXPECT_TRUE(wait_for_peer_close(idle[0], 1000));
    // Read before the health check, because that connection needs a request slot too and pushes
    // out one more idle socket.
    EXPECT_EQ(tally.count(Refusal::WsPendingEvicted), 4u);
    // A health check still gets its answer.
    int fd = tcp_connect_loopback(h.ws.port(), 2000);
    EXPECT_EQ(h.exchange(fd, "GET /healthz HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 200", 0), 0u);
    close(fd);
    // Players fill their own slots; the next handshake is told to come back later.
    std::vector<int> players;
    // A connection holds a request slot only until its handshake is done, then moves to the player
    // budget. That is why all of these get through while idle sockets keep the request slots full.
    for (size_t i = 0; i < kWsMaxPlayerConnections; ++i) {
        players.push_back(tcp_connect_loopback(h.ws.port(), 2000));
        ASSERT_EQ(h.exchange(players.back(), upgrade_request()).rfind("HTTP/1.1 101", 0), 0u) << i;
    }
    fd = tcp_connect_loopback(h.ws.port(), 2000);
    // The handshake is well-formed, so the refusal is 503 (no room now) and not 400.
    EXPECT_EQ(h.exchange(fd, upgrade_request()).rfind("HTTP/1.1 503", 0), 0u);
    close(fd);
    EXPECT_EQ(tally.count(Refusal::WsPlayerCap), 1u);
    fd = tcp_connect_loopback(h.ws.port(), 2000);
    EXPECT_EQ(h.exchange(fd, "GET /healthz HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 200", 0), 0u)
        << "health checks never wait on player slots";
    close(fd);
    for (int p : players) close(p);
    for (int i : idle) close(i);
}

constexpr uint32_t kLoopbackPeer(uint32_t last) { return (127u << 24) | last; }

// Sixteen addresses churn silent sockets, each within the per-address cap,
// far past the request slots; in the middle of it a quiet address opens
// three requests that take their time to speak (more slots than any
// churning address holds at once): the churners push out one another's
// sockets, never those three.
TEST(WsServer, ChurningAddressesTurnOverOnlyTheirOwnRequestSlots) {
    RefusalTally tally;
    tally.set_log(nullptr);
    WsServerOptions o;
    o.refusals = &tally;
    Harness h(o);
    constexpr uint32_t kChurnAddresses = 16;  // 128 sockets at once, 32 request slots
    std::vector<std::vector<int>> held(kChurnAddresses);
    std::vector<int> quiet;
    // 480 rounds over 16 addresses are 30 sockets each. By round 160 each address has opened ten,
    // so all are at their cap when the quiet address arrives.
    for (int round = 0; round < 480; ++round) {
        if (round == 160) {
            for (int i = 0; i < 3; ++i) {
                quiet.push_back(tcp_connect_loopback(h.ws.port(), 2000));
                ASSERT_GE(quiet.back(), 0);
            }
        }
        const size_t a = static_cast<size_t>(round) % kChurnAddresses;
        if (held[a].size() == kWsPerAddressCap) {  // stay within the cap: the oldest goes
            close(held[a].front());
            held[a].erase(held[a].begin());
        }
        const int fd = tcp_connect_loopback_from(kLoopbackPeer(2 + static_cast<uint32_t>(a)), h.ws.port(), 2000);
        ASSERT_GE(fd, 0);
        held[a].push_back(fd);
        // Polls directly because pump would add a 2 ms sleep to each of the 480 rounds.
        h.ws.poll(h.batch);
    }
    h.pump(2);
    // 483 arrivals compete for 32 slots, so up to 451 must make way. The bound is lower because a
    // client closing its own socket can free a slot as well.
    EXPECT_GT(tally.count(Refusal::WsPendingEvicted), 300u) << "the slots were full all along";
    // Shows that the turnover came from the shared slots and not from the per-address cap.
    EXPECT_EQ(tally.count(Refusal::WsAddressCap), 0u);
    EXPECT_EQ(h.exchange(quiet[0], "GET /healthz HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(h.exchange(quiet[1], "GET /healthz HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(h.exchange(quiet[2], upgrade_request()).rfind("HTTP/1.1 101", 0), 0u);
    for (const auto& fds : held) {
        for (int fd : fds) close(fd);
    }
    for (int fd : quiet) close(fd);
}

// A non-blocking socket from `source` to 127.0.0.1:port with its connect
// under way; -1 when none could be made.
int connect_started_from(uint32_t source, uint16_t port) {
    // Non-blocking, because the server may not be polled for 100 ms and the opening thread has to
    // keep its pace.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(kIpv4Loopback);
    // Binding with port 0 fixes only the source address; the kernel picks the port. EINPROGRESS is
    // the normal result of a non-blocking connect and counts as success.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// The server's thread is starved: it runs once every 100 ms while sixteen
// addresses open 1,000 silent sockets a second (each within the
// per-address cap). Requests from a quiet address that take 50 ms to
// speak, well within the read time-out, are every one answered: the
// connections that came meanwhile are all accepted and read when the thread
// runs, and those pushed out are the churners'.
TEST(WsServer, ChurnOnAStarvedThreadLeavesEveryLateRequestAnswered) {
    RefusalTally tally;
    tally.set_log(nullptr);
    WsServerOptions o;
    o.refusals = &tally;
    Harness h(o);
    h.ws.set_http_handler([](std::string_view, std::string_view, std::string_view, bool) { return WsHttpResponse{}; });
    // Shared by two threads, hence atomic.
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        constexpr uint32_t kAddresses = 16;
        std::vector<std::vector<int>> held(kAddresses);
        const auto t0 = std::chrono::steady_clock::now();
        for (uint64_t n = 0; !stop.load(); ++n) {
            // Due times count from t0, not from the previous socket, so a late wake-up is made
            // good and the rate stays at 1,000 a second.
            const auto due = t0 + std::chrono::microseconds(n * 1000);  // 1,000 a second
            std::this_thread::sleep_until(due);
            const size_t a = n % kAddresses;
            if (held[a].size() == kWsPerAddressCap) {
                close(held[a].front());
                held[a].erase(held[a].begin());
            }
            const int fd = connect_started_from(kLoopbackPeer(2 + static_cast<uint32_t>(a)), h.ws.port());
            if (fd >= 0) held[a].push_back(fd);
        }
        for (auto& fds : held) {
            for (int fd : fds) close(fd);
        }
    });
    // One quiet request. `gone` means the server closed it or the send fell short; `answered`
    // means a full response head came in. Either one ends the work on it.
    struct Probe {
        int fd = -1;
        int64_t opened_ms = 0;
        bool sent = false, answered = false, gone = false;
        std::string in;
    };
    std::vector<Probe> probes;
    const std::string req = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const int64_t start = testclient::now_ms();
    int64_t next_poll = start;
    // Probes open during the first 1,500 ms; the last second leaves time for their answers.
    while (testclient::now_ms() - start < 2500) {
        const int64_t now = testclient::now_ms();
        // At most one probe per pass, one for each full 50 ms: the first at 50 ms, the last at
        // 1,450 ms, which makes 29.
        if (now - start < 1500 && probes.size() < static_cast<size_t>((now - start) / 50)) {
            probes.push_back({connect_started_from(kIpv4Loopback, h.ws.port()), now});
        }
        for (Probe& p : probes) {
            if (p.fd < 0 || p.answered || p.gone) continue;
            if (!p.sent && now - p.opened_ms >= 50) {
                p.sent = true;
                p.gone = ::send(p.fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size());
            }
            char buf[512];
            ssize_t n;
            while ((n = ::recv(p.fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) p.in.append(buf, static_cast<size_t>(n));
            // 0 is an orderly close by the server; a negative result mostly means that nothing has
            // arrived yet. The answer is looked for after this, because the server sends it and
            // closes at once, and both can show up in the same pass.
            if (n == 0) p.gone = true;
            p.answered = p.in.find("\r\n\r\n") != std::string::npos;
        }
        // About 100 new sockets wait at each poll, three times the request slots. A probe survives
        // only if its bytes are read before newcomers compete for its slot.
        if (now >= next_poll) {
            h.ws.poll(h.batch);
            next_poll = now + 100;
        }
        usleep(500);
    }
    stop.store(true);
    // Has to come before the function ends, since destroying a running std::thread ends the
    // program. For the same reason no ASSERT, which would return early, stands between the
    // thread's start and this line.
    churn.join();
    size_t answered = 0;
    for (const Probe& p : probes) {
        answered += p.answered && p.in.rfind("HTTP/1.1 200", 0) == 0 ? 1 : 0;
        if (p.fd >= 0) close(p.fd);
    }
    EXPECT_EQ(probes.size(), 29u);
    EXPECT_EQ(answered, probes.size());
    EXPECT_GT(tally.count(Refusal::WsPendingEvicted), 300u) << "the request slots were full all along";
}

// Addresses that opened their sockets long ago and hold them (their
// arrivals have aged out) give up slots in the order of how many they hold;
// a quiet address's two older requests stay.
TEST(WsServer, HoldersPushOutTheirOwnOnceTheirArrivalsHaveAgedOut) {
    WsServerOptions o;
    o.loopback_only = true;
    // Used without Harness because the test sets the time: `poll` is given 0 here and a later
    // moment below.
    WsServer ws;
    ASSERT_TRUE(ws.start(0, o));
    std::vector<WsEvent> ev;
    std::vector<int> quiet, holders;
    for (int i = 0; i < 2; ++i) quiet.push_back(tcp_connect_loopback(ws.port(), 2000));
    // Accepted first, so by age alone these two would be the first to go.
    ws.poll(ev, 0);
    // 8 + 8 + 8 + 6 = 30 more: every request slot is taken.
    for (uint32_t a = 0; a < 4; ++a) {
        for (size_t i = 0; i < (a == 3 ? 6u : kWsPerAddressCap); ++i) {
            holders.push_back(tcp_connect_loopback_from(kLoopbackPeer(2 + a), ws.port(), 2000));
        }
    }
    // Lets the kernel finish the connects, so that a single poll finds all of them.
    usleep(20000);
    ws.poll(ev, 0);
    ASSERT_EQ(ws.connection_count(), kWsMaxPendingConnections);
    const int late = tcp_connect_loopback_from(kLoopbackPeer(9), ws.port(), 2000);
    usleep(20000);
    // Three windows later both the current and the previous arrival count of each address are 0,
    // so only the number of sockets held can decide. It is still too early for the request
    // deadline to close any of them.
    ws.poll(ev, 3 * kWsArrivalWindow_ms);
    EXPECT_EQ(ws.connection_count(), kWsMaxPendingConnections);
    // The server has closed its side (or not) by the time poll returns.
    auto closed_by_server = [](int fd) {
        char c;
        // 0 means the peer closed; an open connection without data gives -1.
        return ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    };
    for (int fd : quiet) EXPECT_FALSE(closed_by_server(fd)) << "the quiet address's requests are still open";
    int closed = 0;
    for (size_t i = 0; i < holders.size(); ++i) closed += closed_by_server(holders[i]) ? 1 : 0;
    // One newcomer costs exactly one slot, taken from the addresses holding eight.
    EXPECT_EQ(closed, 1);
    // The first 24 entries belong to the three addresses with eight sockets, and the rest to the
    // one with six.
    for (size_t i = 3 * kWsPerAddressCap; i < holders.size(); ++i) {
        EXPECT_FALSE(closed_by_server(holders[i])) << "not one of the address holding six";
    }
    for (int fd : holders) close(fd);
    for (int fd : quiet) close(fd);
    close(late);
}

TEST(WsServer, ArrivalWindowsRollForward) {
    // `last_window` is not used in the first row: at 1999 the window has not changed, so the 9 it
    // started with must remain.
    struct Case { int64_t at_ms; uint32_t this_window, last_window; int64_t window_start_ms; };
    // Three sockets counted in the window that began at 1000.
    for (const Case& c : {Case{1999, 3, 0, 1000}, Case{2000, 0, 3, 2000}, Case{2999, 0, 3, 2000},
                          Case{3000, 0, 0, 3000}, Case{7500, 0, 0, 7000}}) {
        // At 2000 the 3 moves to the previous window. At 3000 a whole window has passed without
        // arrivals, so both counts are 0. At 7500 the new window starts at 7000, in step with the
        // old ones, and not at the time of the call.
        WsAddressArrivals a{kIpv4Loopback, 1000, 3, 9};
        ws_roll_arrivals(a, c.at_ms);
        EXPECT_EQ(a.this_window, c.this_window) << c.at_ms;
        EXPECT_EQ(a.last_window, c.at_ms < 2000 ? 9u : c.last_window) << c.at_ms;
        EXPECT_EQ(a.window_start_ms, c.window_start_ms) << c.at_ms;
    }
}

// Within one address a request that has started to arrive outlives silent
// ones; a complete request waiting for its answer is never pushed out (a
// newcomer finding only such requests is turned away instead).
TEST(WsServer, StartedAndCompleteRequestsKeepTheirSlots) {
    WsServerOptions o;
    // The sockets share one address, so the cap per address has to be out of the way for the slots
    // to fill.
    o.exempt_loopback_address = true;
    Harness h(o);
    const int started = tcp_connect_loopback(h.ws.port(), 2000);
    // Half a request line: enough to count as started, but not complete.
    ASSERT_EQ(::send(started, "GET /healthz HT", 15, MSG_NOSIGNAL), 15);
    h.pump(2);
    std::vector<int> silent;
    // 40 sockets for 32 slots. The started request is the oldest of all, so keeping it means that
    // age is not the first thing compared.
    for (size_t i = 0; i < kWsMaxPendingConnections + 8; ++i) {
        silent.push_back(tcp_connect_loopback(h.ws.port(), 2000));
        h.pump(1);
    }
    EXPECT_EQ(h.ws.connection_count(), kWsMaxPendingConnections);
    EXPECT_EQ(h.exchange(started, "TP/1.1\r\n\r\n").rfind("HTTP/1.1 200", 0), 0u);
    for (int fd : silent) close(fd);
    close(started);

    WsServerOptions d;
    d.exempt_loopback_address = true;
    // Complete requests now come out as kind 4 events and keep their slots until answer_http is
    // called.
    d.defer_http = true;
    Harness w(d);
    std::vector<int> waiting;
    for (size_t i = 0; i < kWsMaxPendingConnections; ++i) {
        waiting.push_back(tcp_connect_loopback(w.ws.port(), 2000));
        ASSERT_EQ(::send(waiting.back(), "GET / HTTP/1.1\r\n\r\n", 18, MSG_NOSIGNAL), 18);
        // Polling after each send makes the order of events match the order of sockets, so
        // `w.all[0]` belongs to `waiting[0]` below.
        w.pump(1);
    }
    ASSERT_EQ(w.count(4), kWsMaxPendingConnections);
    const int late = tcp_connect_loopback(w.ws.port(), 2000);
    w.pump(3);
    // No slot may be taken from a waiting request, so the newcomer itself is closed.
    EXPECT_TRUE(wait_for_peer_close(late, 1000));
    EXPECT_EQ(w.ws.connection_count(), kWsMaxPendingConnections);
    const std::string answer = ws_http_response_text(WsHttpResponse{}, false);
    w.ws.answer_http(w.all[0].conn_id, 200, reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
    // The request text is empty because this socket sent its request earlier; only the answer is
    // read.
    std::string got = testclient::http_exchange(waiting[0], "", 1000);
    EXPECT_EQ(got.rfind("HTTP/1.1 200", 0), 0u) << "the first request still had its slot";
    for (int fd : waiting) close(fd);
    close(late);
}

TEST(WsServer, PerAddressCapUnlessExempt) {
    for (bool exempt : {false, true}) {
        RefusalTally tally;
        tally.set_log(nullptr);
        WsServerOptions o;
        o.refusals = &tally;
        o.per_address_cap = 2;
        o.exempt_loopback_address = exempt;
        Harness h(o);
        std::vector<int> fds;
        for (int i = 0; i < 3; ++i) {
            fds.push_back(tcp_connect_loopback(h.ws.port(), 2000));
            // Each socket is accepted before the next is opened, so the third is certain to be the
            // one over the cap of 2.
            h.pump(1);
        }
        h.pump(2);
        EXPECT_EQ(h.ws.connection_count(), exempt ? 3u : 2u);
        EXPECT_EQ(tally.count(Refusal::WsAddressCap), exempt ? 0u : 1u);
        if (!exempt) {
            // The newest connection is refused; the two within the cap stay open.
            EXPECT_TRUE(wait_for_peer_close(fds[2], 1000));
        }
        for (int fd : fds) close(fd);
    }
}

TEST(WsServer, UpgradedWithoutHelloIsClosedAtTheDeadline) {
    WsServerOptions o;
    o.loopback_only = true;
    // No Harness here, as the deadline is crossed by passing later times to `poll`.
    WsServer ws;
    ASSERT_TRUE(ws.start(0, o));
    std::vector<WsEvent> ev;
    const int quiet = tcp_connect_loopback(ws.port(), 2000);
    const int greeted = tcp_connect_loopback(ws.port(), 2000);
    const std::string req = upgrade_request();
    ::send(quiet, req.data(), req.size(), MSG_NOSIGNAL);
    ::send(greeted, req.data(), req.size(), MSG_NOSIGNAL);
    usleep(20000);
    // Both handshakes finish at time 100, and the deadline counts from there.
    ws.poll(ev, 100);
    ASSERT_EQ(ev.size(), 2u);
    // The caller reports the greeting; until it does, an upgraded connection is on the clock.
    ws.mark_greeted(ev[1].conn_id);
    ws.poll(ev, 100 + kWsHelloDeadline_ms);
    // Exactly at the deadline the connection is still open; it must be past it to be closed.
    EXPECT_EQ(ws.connection_count(), 2u);
    ws.poll(ev, 200 + kWsHelloDeadline_ms);
    // The next poll replaces `ev`, so it is copied first. Summing two polls finds the closing
    // event in whichever of them it is reported.
    std::vector<WsEvent> all = ev;
    ws.poll(ev, 300 + kWsHelloDeadline_ms);
    all.insert(all.end(), ev.begin(), ev.end());
    EXPECT_EQ(ws.connection_count(), 1u);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].kind, 3);
    std::string text;
    for (int i = 0; i < 100; ++i) {
        char buf[256];
        const ssize_t n = ::recv(quiet, buf, sizeof(buf), MSG_DONTWAIT);
        if (n > 0) text.append(buf, static_cast<size_t>(n));
        if (n == 0) break;
        usleep(1000);
    }
    // Skips the handshake answer. The close frame then has two header bytes, followed by its code,
    // so the code sits at offsets 2 and 3.
    const size_t at = text.find("\r\n\r\n") + 4;
    ASSERT_GE(text.size(), at + 4);
    EXPECT_EQ((static_cast<uint8_t>(text[at + 2]) << 8) | static_cast<uint8_t>(text[at + 3]), 1008);
    close(quiet);
    close(greeted);
}

TEST(WsServer, HeaderDeadlineAndIdleTimeout) {
    WsServerOptions o;
    o.loopback_only = true;
    o.hello_deadline_ms = 0;  // off here; it has its own test
    WsServer ws;
    ASSERT_TRUE(ws.start(0, o));
    std::vector<WsEvent> ev;
    const int slow = tcp_connect_loopback(ws.port(), 2000);
    const int idle = tcp_connect_loopback(ws.port(), 2000);
    // Accepts both sockets at time 0, which starts the clock for the slow request.
    ws.poll(ev, 0);
    ASSERT_EQ(ws.connection_count(), 2u);
    const std::string req = upgrade_request();
    ASSERT_EQ(::send(idle, req.data(), req.size(), MSG_NOSIGNAL), static_cast<ssize_t>(req.size()));
    ::send(slow, "GET / HT", 8, MSG_NOSIGNAL);
    usleep(20000);
    ws.poll(ev, 100);
    ASSERT_EQ(ev.size(), 1u);  // the idle one upgraded
    ws.poll(ev, 4000);
    EXPECT_EQ(ws.connection_count(), 2u);
    // Bytes did arrive at 100, but a trickle does not extend the deadline: it counts from the
    // accept.
    ws.poll(ev, 5200);  // the slow request ran past its deadline
    EXPECT_EQ(ws.connection_count(), 1u);
    // The last bytes came at 100, so this is 59,900 ms of silence, just inside the limit; the next
    // poll makes it 60,100.
    ws.poll(ev, 60'000);
    EXPECT_EQ(ws.connection_count(), 1u);
    ws.poll(ev, 60'200);  // nothing received for over 60 s
    EXPECT_EQ(ws.connection_count(), 0u);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, 3);
    close(slow);
    close(idle);
}

TEST(WsServer, PlainHttpAndHandler) {
    Harness h;
    int fd = tcp_connect_loopback(h.ws.port(), 2000);
    std::string resp = h.exchange(fd, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    // The answer given while no handler is set. The length says 2, but `exchange` stops at the
    // blank line, so the body is not in the text.
    EXPECT_EQ(resp, "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\n"
                    "Content-Length: 2\r\nConnection: close\r\n\r\n");
    close(fd);
    std::string seen_path;
    // Starts as true so that the false checked below can only come from the handler's argument.
    bool seen_loopback = true;
    h.ws.set_http_handler([&](std::string_view, std::string_view path, std::string_view, bool loop) {
        seen_path = std::string(path);
        seen_loopback = loop;
        WsHttpResponse r;
        r.body = "hello";
        return r;
    });
    fd = tcp_connect_loopback(h.ws.port(), 2000);
    resp = h.exchange(fd, "HEAD /metrics?x=1 HTTP/1.1\r\nX-Forwarded-For: 1.2.3.4\r\n\r\n");
    // A HEAD answer names the length of the body it leaves out, here the 5 of "hello".
    EXPECT_NE(resp.find("Content-Length: 5\r\n"), std::string::npos);
    EXPECT_EQ(seen_path, "/metrics");
    EXPECT_FALSE(seen_loopback);
    h.pump(3);
    // A request answered at once leaves no event; only deferred ones do.
    EXPECT_TRUE(h.all.empty());
    close(fd);
}

TEST(WsServer, PingCloseAndCloseWithReason) {
    Harness h;
    const int fd = tcp_connect_loopback(h.ws.port(), 2000);
    ASSERT_EQ(h.exchange(fd, upgrade_request()).rfind("HTTP/1.1 101", 0), 0u);
    const uint8_t ping_body[3] = {1, 2, 3};
    const std::vector<uint8_t> ping = ws_client_frame(9, ping_body, 3, true);
    ::send(fd, ping.data(), ping.size(), MSG_NOSIGNAL);
    h.pump(5);
    uint8_t buf[64];
    ssize_t n = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
    // The pong is 2 header bytes and the 3 bytes of the ping, with no mask, since a server never
    // masks. 0x8A is FIN with opcode 10.
    ASSERT_EQ(n, 5);
    EXPECT_EQ(buf[0], 0x8A);
    EXPECT_EQ(buf[1], 3);
    const uint32_t id = h.all[0].conn_id;
    h.ws.close_with_reason(id, 1013, "region full");
    h.pump(5);
    n = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
    // 2 header bytes, 2 for the code and 11 for the reason.
    ASSERT_EQ(n, 2 + 2 + 11);
    EXPECT_EQ(buf[0], 0x88);
    EXPECT_EQ((buf[2] << 8) | buf[3], 1013);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 4), 11), "region full");
    // The caller is told of the end even though it asked for the close itself.
    EXPECT_EQ(h.count(3), 1u);
    EXPECT_TRUE(wait_for_peer_close(fd, 1000));
    close(fd);
}

TEST(WsServer, UnreliableSendSkipsWhileBackedUp) {
    Harness h;
    const int fd = tcp_connect_loopback(h.ws.port(), 2000);
    ASSERT_EQ(h.exchange(fd, upgrade_request()).rfind("HTTP/1.1 101", 0), 0u);
    const uint32_t id = h.all[0].conn_id;
    // The client never reads: reliable sends fill the socket and then the queue.
    std::vector<uint8_t> big(60000, 7);
    // At most 12,000,000 bytes are offered. The loop ends early, once the server has given up on
    // the connection.
    for (int i = 0; i < 200 && h.ws.connection_count() == 1; ++i) {
        h.ws.send_binary(id, big.data(), big.size());
        h.pump(1);
    }
    // Past the 256 KiB queue cap the connection is closed, not grown.
    EXPECT_EQ(h.ws.connection_count(), 0u);
    // Closing for a full queue is reported like any other close, so the caller can drop the
    // player.
    EXPECT_EQ(h.count(3), 1u);
    close(fd);
}

}  // namespace
}  // namespace tw
