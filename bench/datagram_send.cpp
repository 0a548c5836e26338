// The network thread's send of one tick's snapshots on loopback: 96 peers,
// each a 19,425-byte snapshot in ENet's fragments (16 of 1,200 bytes and one
// of 225), to 96 receiving sockets. BM_SnapshotSendOneByOne writes each
// datagram with a sendmsg of its own, as ENet alone does; BM_SnapshotSendBatched
// gathers them in a DatagramBatch (one segmented write per peer, the writes
// through sendmmsg). Both report the tick's send time as a share of the
// 16.67 ms tick ("tick_share") and per datagram. On loopback the kernel
// delivers each datagram into its receiving socket on the sender's time, so
// both include that part of the receivers' work; the receivers are emptied
// between ticks, outside the timing.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "server/main/datagram_batch.h"

namespace {

using namespace tw;

constexpr int kPeers = 96;
constexpr size_t kFragment = 1200;
constexpr size_t kSnapshotBytes = 19425;
constexpr double kTickBudget_us = 1e6 / 60.0;

struct Loopback {
    int sender = -1;
    std::vector<int> receivers;
    std::vector<sockaddr_in> addresses;
    std::vector<uint8_t> snapshot = std::vector<uint8_t>(kSnapshotBytes, 0x5A);

    Loopback() {
        sender = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        const int big = 8 << 20;
        setsockopt(sender, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
        for (int i = 0; i < kPeers; ++i) {
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            socklen_t len = sizeof a;
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
            receivers.push_back(fd);
            addresses.push_back(a);
        }
    }
    ~Loopback() {
        close(sender);
        for (int fd : receivers) close(fd);
    }
    // Every fragment of every peer's snapshot, to `send`.
    template <typename Send>
    void each_datagram(Send&& send) {
        for (int p = 0; p < kPeers; ++p) {
            for (size_t at = 0; at < snapshot.size(); at += kFragment) {
                const size_t n = std::min(kFragment, snapshot.size() - at);
                iovec part{snapshot.data() + at, n};
                send(addresses[static_cast<size_t>(p)], part);
            }
        }
    }
    size_t drain() {
        size_t got = 0;
        uint8_t buf[2048];
        for (int fd : receivers)
            while (recv(fd, buf, sizeof buf, 0) > 0) ++got;
        return got;
    }
};

constexpr size_t kDatagramsPerTick = kPeers * ((kSnapshotBytes + kFragment - 1) / kFragment);

void report(benchmark::State& state, size_t received) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kDatagramsPerTick));
    state.counters["tick_share"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kTickBudget_us * 1e-6,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["received_share"] =
        static_cast<double>(received) / static_cast<double>(state.iterations() * kDatagramsPerTick);
}

void BM_SnapshotSendOneByOne(benchmark::State& state) {
    Loopback net;
    size_t received = 0;
    for (auto _ : state) {
        net.each_datagram([&](const sockaddr_in& to, iovec& part) {
            msghdr m{};
            m.msg_name = const_cast<sockaddr_in*>(&to);
            m.msg_namelen = sizeof to;
            m.msg_iov = &part;
            m.msg_iovlen = 1;
            benchmark::DoNotOptimize(sendmsg(net.sender, &m, MSG_NOSIGNAL));
        });
        state.PauseTiming();
        received += net.drain();
        state.ResumeTiming();
    }
    report(state, received);
}

void BM_SnapshotSendBatched(benchmark::State& state) {
    Loopback net;
    DatagramBatch batch;
    size_t received = 0;
    for (auto _ : state) {
        net.each_datagram([&](const sockaddr_in& to, iovec& part) { batch.add(net.sender, to, &part, 1); });
        batch.send_all();
        state.PauseTiming();
        received += net.drain();
        state.ResumeTiming();
    }
    report(state, received);
    state.counters["system_calls_per_tick"] =
        static_cast<double>(batch.system_calls()) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_SnapshotSendOneByOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapshotSendBatched)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
