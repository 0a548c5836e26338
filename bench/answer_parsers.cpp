// The backend answer parsers against hostile answers: many small objects
// that lack the keys each parser looks for. Every lookup must stop at the end
// of its object, so the time per byte stays the same from 32 to 128 KiB (a
// lookup that searched on to the end of the answer made the time grow with
// the square of the size). Items processed = bytes parsed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "server/sync/sync_jobs.h"

namespace {

// {"<list>":[<object>,<object>,...]} of about `bytes` bytes.
std::string hostile_answer(const char* list, const std::string& object, size_t bytes) {
    std::string s = std::string("{\"") + list + "\":[";
    while (s.size() + object.size() + 2 < bytes) {
        s += object;
        s += ',';
    }
    s += object;
    s += "]}";
    return s;
}

// A chat poll of small objects with none of the event keys: 16 k of them in 128 KiB.
void BM_CrossChatPollHostile(benchmark::State& state) {
    const std::string s = hostile_answer("messages", "{\"x\":1}", static_cast<size_t>(state.range(0)) * 1024);
    std::vector<tw::CrossChatEvent> out;
    uint64_t cursor = 0;
    std::string epoch;
    bool reset = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tw::parse_cross_chat_poll_json(s, 0, "", out, cursor, epoch, reset));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
    state.counters["objects"] = static_cast<double>(s.size() / 8);
}
BENCHMARK(BM_CrossChatPollHostile)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

// An item catalogue whose entries carry only an id: every other key is missing.
void BM_ItemCatalogHostile(benchmark::State& state) {
    const std::string s = hostile_answer("items", "{\"itemDefId\":7}", static_cast<size_t>(state.range(0)) * 1024);
    std::vector<tw::CatalogItemDefNet> out;
    for (auto _ : state) benchmark::DoNotOptimize(tw::parse_item_catalog_json(s, out));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
    state.counters["items"] = static_cast<double>(out.size());
}
BENCHMARK(BM_ItemCatalogHostile)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
