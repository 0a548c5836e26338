#include "server/main/ws_server.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "server/main/ws_crypto.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::http_exchange;
using testclient::tcp_connect_loopback;
using testclient::wait_for_peer_close;
using testclient::ws_client_frame;

std::string upgrade_request(const std::string& key = "dGhlIHNhbXBsZSBub25jZQ==", const std::string& extra = "") {
    return "GET /chat HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n"
           "Sec-WebSocket-Key: " + key + "\r\nSec-WebSocket-Version: 13\r\n" + extra + "\r\n";
}

struct Harness {
    WsServer ws;
    std::vector<WsEvent> all;
    std::vector<WsEvent> batch;

    explicit Harness(WsServerOptions o = {}) {
        o.loopback_only = true;
        EXPECT_TRUE(ws.start(0, o));
        EXPECT_NE(ws.port(), 0);
    }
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
            const ssize_t n = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return {};
            sent += static_cast<size_t>(n);
        }
        std::string resp;
        for (int i = 0; i < 200 && resp.find("\r\n\r\n") == std::string::npos; ++i) {
            pump(1);
            char c;
            while (resp.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, MSG_DONTWAIT) == 1) resp.push_back(c);
        }
        return resp;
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
    EXPECT_FALSE(ws.start(0, o));
    o.loopback_only = true;
    EXPECT_TRUE(ws.start(0, o));
    EXPECT_NE(ws.port(), 0);
    ws.stop();
    EXPECT_EQ(ws.port(), 0);
}

TEST(WsServer, HandshakeAnswersTheRfcExample) {
    Harness h;
    const int fd = tcp_connect_loopback(h.ws.port(), 2000);
    ASSERT_GE(fd, 0);
    const std::string resp = h.exchange(fd, upgrade_request());
    EXPECT_EQ(resp, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
    ASSERT_EQ(h.count(1), 1u);
    EXPECT_EQ(h.all[0].conn_id, 1u);
    close(fd);
}

TEST(WsServer, RefusesHandshakesMissingRequiredHeaders) {
    struct Case { const char* name; std::string req; const char* status; };
    const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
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
        h.pump(3);
        EXPECT_EQ(h.count(1), 0u) << c.name;
        EXPECT_TRUE(wait_for_peer_close(fd, 1000)) << c.name;
        close(fd);
    }
}

TEST(WsServer, OriginRules) {
    WsServerOptions o;
    o.allowed_origins = {"https://play.example"};
    struct Case { const char* origin; bool check; bool ok; };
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

TEST(WsServer, FrameSizeCap) {
    struct Case { size_t len; bool masked; bool kept; };
    for (const Case& c : {Case{65535, true, true}, Case{65536, true, true}, Case{65537, true, false},
                          Case{100, false, true}}) {
        Harness h;
        const int fd = tcp_connect_loopback(h.ws.port(), 2000);
        ASSERT_EQ(h.exchange(fd, upgrade_request()).rfind("HTTP/1.1 101", 0), 0u);
        std::vector<uint8_t> payload(c.len, 0x5a);
        const std::vector<uint8_t> f = ws_client_frame(2, payload.data(), payload.size(), c.masked);
        size_t sent = 0;
        for (int i = 0; i < 2000 && sent < f.size(); ++i) {
            const ssize_t n = ::send(fd, f.data() + sent, f.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) sent += static_cast<size_t>(n);
            h.pump(1);
        }
        h.pump(10);
        size_t got = 0;
        for (const WsEvent& e : h.all) {
            if (e.kind == 2) { got = e.payload.size(); EXPECT_EQ(e.payload, payload); }
        }
        EXPECT_EQ(got, c.kept ? c.len : 0u) << c.len;
        EXPECT_EQ(h.count(3), c.kept ? 0u : 1u) << c.len;
        close(fd);
    }
}

TEST(WsServer, ThirtyThirdSocketIsClosedWithoutAnId) {
    Harness h;
    std::vector<int> fds;
    for (size_t i = 0; i < kWsMaxConnections; ++i) {
        fds.push_back(tcp_connect_loopback(h.ws.port(), 2000));
        h.pump(1);
    }
    EXPECT_EQ(h.ws.connection_count(), kWsMaxConnections);
    const int extra = tcp_connect_loopback(h.ws.port(), 2000);
    h.pump(3);
    EXPECT_TRUE(wait_for_peer_close(extra, 1000));
    EXPECT_EQ(h.ws.connection_count(), kWsMaxConnections);
    close(extra);
    // Free one slot; the next kept connection gets id 33, not 34.
    close(fds.back());
    fds.pop_back();
    h.pump(3);
    const int next = tcp_connect_loopback(h.ws.port(), 2000);
    ASSERT_EQ(h.exchange(next, upgrade_request()).rfind("HTTP/1.1 101", 0), 0u);
    ASSERT_EQ(h.count(1), 1u);
    for (const WsEvent& e : h.all) {
        if (e.kind == 1) EXPECT_EQ(e.conn_id, 33u);
    }
    close(next);
    for (int fd : fds) close(fd);
}

TEST(WsServer, HeaderDeadlineAndIdleTimeout) {
    WsServerOptions o;
    o.loopback_only = true;
    WsServer ws;
    ASSERT_TRUE(ws.start(0, o));
    std::vector<WsEvent> ev;
    const int slow = tcp_connect_loopback(ws.port(), 2000);
    const int idle = tcp_connect_loopback(ws.port(), 2000);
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
    ws.poll(ev, 5200);  // the slow request ran past its deadline
    EXPECT_EQ(ws.connection_count(), 1u);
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
    EXPECT_EQ(resp, "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\n"
                    "Content-Length: 2\r\nConnection: close\r\n\r\n");
    close(fd);
    std::string seen_path;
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
    EXPECT_NE(resp.find("Content-Length: 5\r\n"), std::string::npos);
    EXPECT_EQ(seen_path, "/metrics");
    EXPECT_FALSE(seen_loopback);
    h.pump(3);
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
    ASSERT_EQ(n, 5);
    EXPECT_EQ(buf[0], 0x8A);
    EXPECT_EQ(buf[1], 3);
    const uint32_t id = h.all[0].conn_id;
    h.ws.close_with_reason(id, 1013, "region full");
    h.pump(5);
    n = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
    ASSERT_EQ(n, 2 + 2 + 11);
    EXPECT_EQ(buf[0], 0x88);
    EXPECT_EQ((buf[2] << 8) | buf[3], 1013);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 4), 11), "region full");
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
    for (int i = 0; i < 200 && h.ws.connection_count() == 1; ++i) {
        h.ws.send_binary(id, big.data(), big.size());
        h.pump(1);
    }
    // Past the 256 KiB queue cap the connection is closed, not grown.
    EXPECT_EQ(h.ws.connection_count(), 0u);
    EXPECT_EQ(h.count(3), 1u);
    close(fd);
}

}  // namespace
}  // namespace tw
