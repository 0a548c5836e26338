// Durable events per second through the sync worker's journal: events are
// handed in as the main loop does and counted once the worker reports them
// persisted (written and data-synced). One data sync covers each batch the
// spool thread takes from its inbox; the one-by-one case pays a sync per event.
// The backend is a closed loopback port, so delivery only retries in the
// background and the journal is what is measured.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "server/sync/vesk_sync_worker.h"

namespace {

void run_journal(benchmark::State& state, int batch) {
    char tmpl[] = "/tmp/tw_bench_sync_XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    tw::VeskSyncWorker w;
    if (!w.start("http://127.0.0.1:9", "bench-secret", dir + "/spool.jsonl")) {
        state.SkipWithError("worker did not start");
        return;
    }
    uint64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            tw::VeskSyncEvent e;
            e.idempotency_key = "bench:" + std::to_string(sent);
            e.warrior_id = "w" + std::to_string(sent % 64);
            e.gold = 5;
            e.vault_json = "[{\"c\":1,\"k\":3,\"s\":0,\"n\":1}]";
            sent += w.enqueue(std::move(e)) != 0 ? 1 : 0;
        }
        while (w.durable_watermark.load() < sent) std::this_thread::yield();
        w.drain_acks();
    }
    state.SetItemsProcessed(static_cast<int64_t>(sent));
    w.stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void BM_JournalBatched(benchmark::State& state) { run_journal(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_JournalBatched)->Arg(64)->Arg(1024)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_JournalOneByOne(benchmark::State& state) { run_journal(state, 1); }
BENCHMARK(BM_JournalOneByOne)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
