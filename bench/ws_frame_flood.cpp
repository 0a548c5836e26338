// One WebSocket client floods the server with masked empty frames, about
// 128 KiB each poll (21,845 frames of 6 bytes), while the server polls as the
// main loop does between ticks. The figure that matters is the worst single
// poll against the 16.7 ms tick budget: "worst_poll_cpu_ms" is the work of
// the poll itself (thread CPU time), "worst_poll_ms" the wall time, which on a
// busy machine also holds time the thread was not running. The mean time per
// poll is the benchmark's own time.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "server/main/ws_server.h"

namespace {

using namespace tw;

constexpr size_t kFloodBytes = 128 * 1024;
constexpr double kTickBudget_ms = 16.667;

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

int connect_loopback(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void BM_PollUnderEmptyFrameFlood(benchmark::State& state) {
    WsServer ws;
    WsServerOptions o;
    o.loopback_only = true;
    o.hello_deadline_ms = 0;
    if (!ws.start(0, o)) {
        state.SkipWithError("no loopback port");
        return;
    }
    const int fd = connect_loopback(ws.port());
    const int big = 4 * 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof(big));
    const std::string req = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    std::vector<WsEvent> events;
    (void)!::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    for (int i = 0; i < 100 && ws.player_connection_count() == 0; ++i) {
        ws.poll(events);
        usleep(1000);
    }
    // An empty binary frame, masked as a client must: 2 header bytes and the key.
    const std::vector<uint8_t> one = {0x82, 0x80, 0x37, 0xfa, 0x21, 0x3d};
    std::vector<uint8_t> block;
    while (block.size() + one.size() <= kFloodBytes) block.insert(block.end(), one.begin(), one.end());
    double worst_ms = 0.0, worst_cpu_ms = 0.0;
    uint64_t messages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Whatever the socket takes of another 128 KiB (the kernel holds the rest back).
        (void)!::send(fd, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        state.ResumeTiming();
        const double c0 = thread_cpu_ms();
        const auto t0 = std::chrono::steady_clock::now();
        ws.poll(events);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst_cpu_ms = std::max(worst_cpu_ms, thread_cpu_ms() - c0);
        worst_ms = std::max(worst_ms, ms);
        messages += events.size();
    }
    state.counters["worst_poll_ms"] = worst_ms;
    state.counters["worst_poll_cpu_ms"] = worst_cpu_ms;
    state.counters["cpu_budget_ratio"] = worst_cpu_ms / kTickBudget_ms;
    state.counters["messages_per_poll"] =
        benchmark::Counter(static_cast<double>(messages) / static_cast<double>(state.iterations()));
    state.counters["still_open"] = static_cast<double>(ws.player_connection_count());
    ::close(fd);
}
BENCHMARK(BM_PollUnderEmptyFrameFlood)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
