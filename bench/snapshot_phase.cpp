// The snapshot phase of a tick: a hub with 96 players (the hub's quest NPCs
// give up their slots), every player's snapshot built and encoded at 64
// combatants. BM_ViewerSnapshot is one viewer's plain build and encode on one
// thread, on its own ("per_viewer_us"); BM_SnapshotPhase96 is all 96 at once
// on the hub region's worker pool with the argument's worker count (1 = on
// the calling thread alone), with its share of the 16.67 ms tick budget and
// the phase's time per viewer (the share gathered once included).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "server/hub/travel/region_manager.h"

namespace {

using namespace tw;

constexpr double kTickBudget_us = 1e6 / 60.0;
constexpr uint64_t kCap = 64;
constexpr uint64_t kPlayers = 96;

struct Crowd {
    std::unique_ptr<RegionManager> hub = std::make_unique<RegionManager>(0);
    std::vector<uint64_t> players;
    Crowd() {
        for (uint64_t id = 1; id <= kPlayers; ++id) {
            const WelcomeMsg w = hub->add_player(id, 1, nullptr, true);
            if (w.skeleton_id == 0) {
                hub->remove_player(id);
                continue;
            }
            players.push_back(id);
        }
        for (int t = 0; t < 30; ++t) hub->step(0);
    }
};

void BM_ViewerSnapshot(benchmark::State& state) {
    Crowd c;
    std::vector<uint8_t> buffer;
    size_t i = 0, bytes = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bytes = c.hub->build_and_encode_snapshot(c.players[i], kCap, buffer);
        benchmark::DoNotOptimize(buffer.data());
        i = (i + 1) % c.players.size();
    }
    const auto t1 = std::chrono::steady_clock::now();
    state.counters["per_viewer_us"] =
        std::chrono::duration<double, std::micro>(t1 - t0).count() / static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["players"] = static_cast<double>(c.players.size());
}
BENCHMARK(BM_ViewerSnapshot)->Unit(benchmark::kMicrosecond);

void BM_SnapshotPhase96(benchmark::State& state) {
    Crowd c;
    c.hub->region_sim(kHubRegionId)->island_pool.set_worker_count(static_cast<size_t>(state.range(0)));
    std::vector<std::vector<uint8_t>> buffers(c.players.size());
    std::vector<RegionManager::SnapshotRequest> requests;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        requests.clear();
        for (size_t i = 0; i < c.players.size(); ++i) requests.push_back({c.players[i], kCap, &buffers[i], 0, {}});
        c.hub->build_and_encode_snapshots(requests);
        benchmark::DoNotOptimize(requests.data());
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double us =
        std::chrono::duration<double, std::micro>(t1 - t0).count() / static_cast<double>(state.iterations());
    state.counters["phase_us"] = us;
    state.counters["per_viewer_us"] = us / static_cast<double>(c.players.size());
    state.counters["tick_share"] = us / kTickBudget_us;
    state.counters["players"] = static_cast<double>(c.players.size());
}
BENCHMARK(BM_SnapshotPhase96)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
