#include "server/main/ws_thread.h"
#include "server/main/support/thread_hold.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::http_exchange;
using testclient::tcp_connect_loopback;
using testclient::wait_for_peer_close;

constexpr int kWsWait_ms = 3000;

const std::string kUpgrade =
    "GET /play HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

struct Frame {
    uint8_t opcode = 0;
    std::vector<uint8_t> payload;
};

// A WebSocket client on a blocking loopback socket, reading the server's frames.
struct WsClient {
    int fd = -1;
    std::vector<uint8_t> in;
    bool eof = false;

    explicit WsClient(uint16_t port) {
        fd = tcp_connect_loopback(port, 2000);
        EXPECT_GE(fd, 0);
        const std::string resp = http_exchange(fd, kUpgrade, 2000);
        EXPECT_EQ(resp.rfind("HTTP/1.1 101", 0), 0u) << resp;
    }
    ~WsClient() {
        if (fd >= 0) close(fd);
    }
    void read_some(int wait_ms) {
        pollfd p{fd, POLLIN, 0};
        if (eof || poll(&p, 1, wait_ms) <= 0) return;
        uint8_t buf[65536];
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) in.insert(in.end(), buf, buf + n);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) eof = true;
    }
    // The frames read so far (the server never masks them).
    std::vector<Frame> frames() const {
        std::vector<Frame> out;
        size_t at = 0;
        while (at + 2 <= in.size()) {
            size_t len = in[at + 1] & 0x7F, hdr = 2;
            if (len == 126) {
                if (at + 4 > in.size()) break;
                len = (size_t{in[at + 2]} << 8) | in[at + 3];
                hdr = 4;
            } else if (len == 127) {
                if (at + 10 > in.size()) break;
                len = 0;
                for (int i = 0; i < 8; ++i) len = (len << 8) | in[at + 2 + i];
                hdr = 10;
            }
            if (at + hdr + len > in.size()) break;
            out.push_back({static_cast<uint8_t>(in[at] & 0x0F),
                           std::vector<uint8_t>(in.begin() + static_cast<std::ptrdiff_t>(at + hdr),
                                                in.begin() + static_cast<std::ptrdiff_t>(at + hdr + len))});
            at += hdr + len;
        }
        return out;
    }
};

// Reads for the clients and takes the thread's events until `done` holds.
bool pump_ws(WsThread& t, std::vector<WsClient*> clients, std::vector<WsEvent>& events,
          const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWsWait_ms);
    std::vector<WsEvent> batch;
    while (std::chrono::steady_clock::now() < end) {
        for (WsClient* c : clients) c->read_some(1);
        t.take_inbound(batch);
        for (WsEvent& e : batch) events.push_back(std::move(e));
        if (done()) return true;
        if (clients.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

struct WsThreadTest : ::testing::Test {
    void SetUp() override {
        tally.set_log(nullptr);
        options.loopback_only = true;
        options.refusals = &tally;
        t.set_log(nullptr);
    }
    // Starts the thread and connects n clients; their connection ids in `conns`.
    void start_with(size_t n, const HandoffCap& cap = kWsHandoffCap) {
        t.set_handoff_cap(cap);
        ASSERT_TRUE(t.start(0, options));
        for (size_t i = 0; i < n; ++i) {
            clients.push_back(std::make_unique<WsClient>(t.port()));
            ASSERT_TRUE(pump_ws(t, {}, events, [&] { return events.size() == i + 1; }));
            ASSERT_EQ(events.back().kind, 1);
            conns.push_back(events.back().conn_id);
        }
        events.clear();
    }
    RefusalTally tally;
    WsServerOptions options;
    WsThread t;
    std::vector<std::unique_ptr<WsClient>> clients;
    std::vector<uint32_t> conns;
    std::vector<WsEvent> events;
};

// With no connection open the thread waits on the listening socket instead
// of waking every period; a connection that arrives is taken at once, and
// while it is open the thread reads on its period again.
TEST_F(WsThreadTest, IdleThreadSleepsUntilAConnectionArrives) {
    start_with(0);
    const auto idle_passes = [&](int ms) {
        const uint64_t before = t.passes();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return t.passes() - before;
    };
    // 300 ms idle: at most a few passes (the idle wait is 250 ms), where the
    // period alone would give about 300.
    EXPECT_LE(idle_passes(300), 4u);

    const auto t0 = std::chrono::steady_clock::now();
    clients.push_back(std::make_unique<WsClient>(t.port()));
    ASSERT_TRUE(pump_ws(t, {}, events, [&] { return !events.empty(); }));
    EXPECT_EQ(events[0].kind, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(kWsIdleWait_ms / 2));
    EXPECT_GE(idle_passes(100), 20u);

    clients.clear();
    ASSERT_TRUE(pump_ws(t, {}, events, [&] { return events.size() >= 2; }));
    EXPECT_EQ(events[1].kind, 3);
    EXPECT_LE(idle_passes(300), 4u);
    t.shut_down(kWsCloseGoingAway, "", 0);
}

// Commands leave in the order the tick queued them, before the tick's
// snapshot batch; messages come back in order; plain HTTP waits for the
// tick's answer.
TEST_F(WsThreadTest, CommandsInOrderThenTheBatchAndHttpAnsweredByTheTick) {
    start_with(1);
    WsClient& c = *clients[0];
    const uint8_t hello[] = {1, 2, 3};
    const std::vector<uint8_t> frame = testclient::ws_client_frame(2, hello, sizeof hello, true);
    ASSERT_EQ(send(c.fd, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
    ASSERT_TRUE(pump_ws(t, {&c}, events, [&] { return !events.empty(); }));
    EXPECT_EQ(events[0].kind, 2);
    EXPECT_EQ(events[0].payload, (std::vector<uint8_t>{1, 2, 3}));

    const std::vector<uint8_t> snap(3000, 0x5A), a = bytes_of("first"), b = bytes_of("second");
    t.add_snapshot(conns[0], snap.data(), snap.size());
    t.send(conns[0], a.data(), a.size());
    t.send_unreliable(conns[0], b.data(), b.size());
    t.publish();
    ASSERT_TRUE(pump_ws(t, {&c}, events, [&] { return c.frames().size() >= 3; }));
    const std::vector<Frame> got = c.frames();
    EXPECT_EQ(got[0].payload, a);
    EXPECT_EQ(got[1].payload, b);
    EXPECT_EQ(got[2].payload, snap);

    const int h = tcp_connect_loopback(t.port(), 2000);
    const std::string req = "HEAD /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(send(h, req.data(), req.size(), MSG_NOSIGNAL), static_cast<ssize_t>(req.size()));
    events.clear();
    ASSERT_TRUE(pump_ws(t, {}, events, [&] { return !events.empty(); }));
    ASSERT_EQ(events[0].kind, 4);
    EXPECT_EQ(events[0].http.method, "HEAD");
    EXPECT_EQ(events[0].http.path, "/healthz");
    EXPECT_TRUE(events[0].http.direct_loopback);
    WsHttpResponse r;
    r.body = "fine";
    t.answer_http(events[0].conn_id, r, true);
    t.publish();
    std::string resp;
    char buf[512];
    ssize_t n;
    while ((n = recv(h, buf, sizeof buf, 0)) > 0) resp.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(resp, ws_http_response_text(r, true));
    EXPECT_NE(resp.find("Content-Length: 4\r\n"), std::string::npos);
    close(h);
    t.shut_down(kWsCloseGoingAway, "", 0);
}

// A batch the thread has not started on is replaced by the next one, and
// counted; commands are not dropped.
TEST_F(WsThreadTest, StaleBatchIsDroppedAndCounted) {
    start_with(1);
    WsClient& c = *clients[0];
    const std::vector<uint8_t> s1 = bytes_of("batch one"), s2 = bytes_of("batch two"), m = bytes_of("kept");
    hold_for_test(t, true);
    t.add_snapshot(conns[0], s1.data(), s1.size());
    t.publish();
    t.send(conns[0], m.data(), m.size());
    t.add_snapshot(conns[0], s2.data(), s2.size());
    t.publish();
    EXPECT_EQ(t.batches_dropped(), 1u);
    hold_for_test(t, false);
    ASSERT_TRUE(pump_ws(t, {&c}, events, [&] { return c.frames().size() >= 2; }));
    const std::vector<Frame> got = c.frames();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].payload, m);
    EXPECT_EQ(got[1].payload, s2);
    t.shut_down(kWsCloseGoingAway, "", 0);
}

// Past the hand-off cap the connection with the largest backlog is cut off
// (its close event follows); the other keeps its messages, in order.
TEST_F(WsThreadTest, FullHandOffQueueCutsTheLargestBacklog) {
    start_with(2, HandoffCap{16, 1u << 20});
    const std::vector<uint8_t> big(500, 9), small = {7};
    hold_for_test(t, true);
    for (uint8_t i = 0; i < 3; ++i) {
        const uint8_t m[] = {i};
        t.send(conns[1], m, 1);
    }
    t.publish();
    for (int i = 0; i < 14; ++i) t.send(conns[0], big.data(), big.size());
    t.publish();
    EXPECT_EQ(t.peers_cut_off(), 1u);
    t.send(conns[1], small.data(), small.size());
    t.publish();
    EXPECT_EQ(t.peers_cut_off(), 1u) << "back within the cap";
    hold_for_test(t, false);
    WsClient& a = *clients[0];
    WsClient& b = *clients[1];
    ASSERT_TRUE(pump_ws(t, {&a, &b}, events, [&] { return a.eof && b.frames().size() >= 4 && !events.empty(); }));
    EXPECT_TRUE(a.frames().empty()) << "the cut connection's backlog is not sent";
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 3);
    EXPECT_EQ(events[0].conn_id, conns[0]);
    const std::vector<Frame> got = b.frames();
    ASSERT_EQ(got.size(), 4u);
    for (uint8_t i = 0; i < 3; ++i) EXPECT_EQ(got[i].payload, std::vector<uint8_t>{i});
    EXPECT_EQ(got[3].payload, small);
    t.shut_down(kWsCloseGoingAway, "", 0);
}

// Shutting down sends what is queued, then a close frame with the code to
// every player, and closes the sockets; a second call does nothing.
TEST_F(WsThreadTest, ShutDownSendsTheQueueThenClosesEveryone) {
    start_with(2);
    const std::vector<uint8_t> last = bytes_of("last words");
    for (uint32_t conn : conns) t.send(conn, last.data(), last.size());
    std::thread stopper([&] { t.shut_down(kWsCloseGoingAway, "server shutting down", 1000); });
    for (auto& c : clients) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWsWait_ms);
        while (!c->eof && std::chrono::steady_clock::now() < end) c->read_some(5);
        const std::vector<Frame> got = c->frames();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].payload, last);
        EXPECT_EQ(got[1].opcode, kWsOpClose);
        ASSERT_GE(got[1].payload.size(), 2u);
        EXPECT_EQ((got[1].payload[0] << 8) | got[1].payload[1], static_cast<int>(kWsCloseGoingAway));
        EXPECT_TRUE(c->eof);
    }
    stopper.join();
    EXPECT_FALSE(t.running());
    t.shut_down(kWsCloseGoingAway, "", 0);
    EXPECT_FALSE(t.running());
}

}  // namespace
}  // namespace tw
