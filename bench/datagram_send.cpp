// The network thread's send of one tick's snapshots on loopback: 96 peers,
// each a 19,425-byte snapshot in ENet's fragments (16 of 1,200 bytes and one
// of 225), to 96 receiving sockets. Each datagram is gathered as ENet gathers
// it: its 28 bytes of protocol header and fragment command, then the
// fragment's bytes in the packet. BM_SnapshotSendOneByOne writes each
// datagram with a sendmsg of its own, as ENet alone does;
// BM_SnapshotSendBatched gathers them in a DatagramBatch that copies every
// part (one segmented write per peer, the writes through sendmmsg);
// BM_SnapshotSendZeroCopy does the same but sends the fragments' bytes from
// the packet where they lie (deferred frees installed), copying only the
// headers. All report the tick's send time as a share of the 16.67 ms tick
// ("tick_share") and per datagram. On loopback the kernel delivers each
// datagram into its receiving socket on the sender's time, so all include
// that part of the receivers' work; between ticks, outside the timing, the
// receivers are emptied and every peer's snapshot is written anew.
// BM_SnapshotSendZeroCopyToCoalescingReceivers sends as BM_SnapshotSendZeroCopy
// to receivers that take each segmented write whole, as the game client's
// socket does: the kernel then neither splits the write for its receiver nor
// delivers every piece on the sender's time. Those receivers are read through
// the client's receive ring, which hands the datagrams out one by one.
#include <benchmark/benchmark.h>

#include <enet/enet.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "server/main/datagram_batch.h"
#include "shared/net/datagram_receive.h"

namespace {

using namespace tw;

constexpr int kPeers = 96;
constexpr size_t kFragment = 1200;
constexpr size_t kSnapshotBytes = 19425;
constexpr size_t kEnetHeaderBytes = 28;  // protocol header and fragment command
constexpr double kTickBudget_us = 1e6 / 60.0;

struct Loopback {
    int sender = -1;
    std::vector<int> receivers;
    std::vector<sockaddr_in> addresses;
    // Each peer's own snapshot, rewritten every tick as the tick thread
    // encodes it anew (so the bytes are not all hot in this core's cache).
    std::vector<std::vector<uint8_t>> snapshots =
        std::vector<std::vector<uint8_t>>(kPeers, std::vector<uint8_t>(kSnapshotBytes, 0x5A));
    uint8_t header[kEnetHeaderBytes] = {};
    uint8_t tick = 0;

    bool coalescing = false;
    DatagramReceiveRing ring{ReceiveCoalescing::On};

    explicit Loopback(bool coalescing_receivers = false) : coalescing(coalescing_receivers) {
        sender = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        const int big = 8 << 20;
        setsockopt(sender, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
        for (int i = 0; i < kPeers; ++i) {
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
            if (coalescing) accept_coalesced_datagrams(fd);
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
    // Every fragment of every peer's snapshot, to `send` (two parts each).
    template <typename Send>
    void each_datagram(Send&& send) {
        for (int p = 0; p < kPeers; ++p) {
            std::vector<uint8_t>& snapshot = snapshots[static_cast<size_t>(p)];
            for (size_t at = 0; at < snapshot.size(); at += kFragment) {
                const size_t n = std::min(kFragment, snapshot.size() - at);
                iovec parts[2] = {{header, sizeof header}, {snapshot.data() + at, n}};
                send(addresses[static_cast<size_t>(p)], parts);
            }
        }
    }
    // Between ticks: the receivers emptied, the snapshots encoded anew.
    size_t next_tick() {
        for (std::vector<uint8_t>& snapshot : snapshots) std::fill(snapshot.begin(), snapshot.end(), ++tick);
        size_t got = 0;
        uint8_t buf[ENET_PROTOCOL_MAXIMUM_MTU];
        for (int fd : receivers) {
            if (!coalescing) {
                while (recv(fd, buf, sizeof buf, 0) > 0) ++got;
                continue;
            }
            DatagramReceiveScope reads(ring, fd);
            ENetBuffer room{buf, sizeof buf};
            while (enet_socket_receive(fd, nullptr, &room, 1) > 0) ++got;
        }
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
        net.each_datagram([&](const sockaddr_in& to, iovec* parts) {
            msghdr m{};
            m.msg_name = const_cast<sockaddr_in*>(&to);
            m.msg_namelen = sizeof to;
            m.msg_iov = parts;
            m.msg_iovlen = 2;
            benchmark::DoNotOptimize(sendmsg(net.sender, &m, MSG_NOSIGNAL));
        });
        state.PauseTiming();
        received += net.next_tick();
        state.ResumeTiming();
    }
    report(state, received);
}

// One tick through a batch, copying every part or sending the fragments
// from where they lie.
void send_batched(benchmark::State& state, bool referencing, bool coalescing_receivers = false) {
    Loopback net(coalescing_receivers);
    DatagramBatch batch;
    if (!referencing) batch.disable_references();
    size_t received = 0;
    for (auto _ : state) {
        net.each_datagram([&](const sockaddr_in& to, iovec* parts) { batch.add(net.sender, to, parts, 2); });
        batch.send_all();
        state.PauseTiming();
        received += net.next_tick();
        state.ResumeTiming();
    }
    report(state, received);
    const auto per_tick = [&](uint64_t n) { return static_cast<double>(n) / static_cast<double>(state.iterations()); };
    state.counters["system_calls_per_tick"] = per_tick(batch.system_calls());
    state.counters["bytes_copied_per_tick"] = per_tick(batch.copied_bytes());
}

void BM_SnapshotSendBatched(benchmark::State& state) { send_batched(state, false); }

void BM_SnapshotSendZeroCopy(benchmark::State& state) {
    if (initialize_enet_with_deferred_frees() != 0) {
        state.SkipWithError("ENet did not initialise");
        return;
    }
    send_batched(state, true);
}

void BM_SnapshotSendZeroCopyToCoalescingReceivers(benchmark::State& state) {
    if (initialize_enet_with_deferred_frees() != 0) {
        state.SkipWithError("ENet did not initialise");
        return;
    }
    send_batched(state, true, true);
}

}  // namespace

BENCHMARK(BM_SnapshotSendOneByOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapshotSendBatched)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapshotSendZeroCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapshotSendZeroCopyToCoalescingReceivers)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
