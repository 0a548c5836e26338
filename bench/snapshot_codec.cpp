// World snapshot encode and decode rates next to memcpy of the same bytes.
// The snapshot is a busy one: 64 combatants with names and guild tags and
// every list of the first half well filled.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "shared/protocol/world_snapshot.h"

namespace {

using namespace tw;

template <class T>
std::vector<T> random_list(size_t n, std::mt19937& rng) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::vector<T> v(n);
    for (T& t : v) {
        unsigned char* p = reinterpret_cast<unsigned char*>(&t);
        for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<unsigned char>(rng());
    }
    return v;
}

const WorldSnapshotMsg& busy_snapshot() {
    static const WorldSnapshotMsg msg = [] {
        std::mt19937 rng(2024);
        WorldSnapshotMsg raw;
        raw.tick = 123456;
        raw.combatants = random_list<CombatantState>(64, rng);
        for (size_t i = 0; i < raw.combatants.size(); ++i) {
            CombatantState& c = raw.combatants[i];
            std::memset(c.name, 0, sizeof c.name);
            std::memset(c.guild_tag, 0, sizeof c.guild_tag);
            std::snprintf(c.name, sizeof c.name, "Skeleton Warrior %u", static_cast<unsigned>(i % 100));
            std::snprintf(c.guild_tag, sizeof c.guild_tag, "G%u", static_cast<unsigned>(i % 7));
        }
        raw.loose_props = random_list<LoosePropNet>(128, rng);
        raw.ships = random_list<ShipState>(12, rng);
        for (ShipState& s : raw.ships) {
            s.hull_class &= 3;
            std::memset(s.name, 0, sizeof s.name);
            std::strcpy(s.name, "Marrow Queen");
        }
        raw.flotsam = random_list<FlotsamCrateNet>(32, rng);
        raw.resource_nodes = random_list<ResourceNodeNet>(32, rng);
        raw.projectiles = random_list<ProjectileNet>(32, rng);
        for (ProjectileNet& p : raw.projectiles) p.kind %= kProjectileKindCount;
        raw.barriers = random_list<TempBarrierNet>(16, rng);
        raw.fire_cells = random_list<FireCellNet>(128, rng);
        raw.felled_groves = random_list<FelledGroveNet>(64, rng);
        raw.structure_fires = random_list<StructureFireNet>(16, rng);
        raw.crow_murders = random_list<CrowMurderNet>(12, rng);
        raw.bat_roosts = random_list<CaveBatRoostNet>(8, rng);
        raw.traps = random_list<TrapNet>(24, rng);
        raw.outlaw_pings = random_list<OutlawPingNet>(24, rng);
        for (OutlawPingNet& o : raw.outlaw_pings) {
            std::memset(o.name, 0, sizeof o.name);
            std::strcpy(o.name, "Bonny Rattlebones");
        }
        raw.loot_corpses = random_list<LootCorpseSummaryNet>(8, rng);
        // Decode once so the benchmark works on a canonical message.
        const std::vector<uint8_t> b = serialize_snapshot(raw);
        WorldSnapshotMsg msg;
        deserialize_snapshot(b.data(), b.size(), msg);
        return msg;
    }();
    return msg;
}

void BM_SnapshotEncodeReused(benchmark::State& state) {
    const WorldSnapshotMsg& msg = busy_snapshot();
    std::vector<uint8_t> buf;
    size_t n = encode_snapshot(msg, buf);
    for (auto _ : state) {
        n = encode_snapshot(msg, buf);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
    state.counters["msg_bytes"] = static_cast<double>(n);
}
BENCHMARK(BM_SnapshotEncodeReused);

void BM_SnapshotSerializeByValue(benchmark::State& state) {
    const WorldSnapshotMsg& msg = busy_snapshot();
    size_t n = 0;
    for (auto _ : state) {
        std::vector<uint8_t> b = serialize_snapshot(msg);
        n = b.size();
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_SnapshotSerializeByValue);

void BM_SnapshotDecodeInPlace(benchmark::State& state) {
    const std::vector<uint8_t> bytes = serialize_snapshot(busy_snapshot());
    WorldSnapshotMsg out;
    if (!deserialize_snapshot(bytes.data(), bytes.size(), out)) state.SkipWithError("decode failed");
    for (auto _ : state) {
        const bool ok = deserialize_snapshot(bytes.data(), bytes.size(), out);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SnapshotDecodeInPlace);

// The physical limit: copying the same number of bytes.
void BM_MemcpySameBytes(benchmark::State& state) {
    const std::vector<uint8_t> src = serialize_snapshot(busy_snapshot());
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_MemcpySameBytes);

}  // namespace

BENCHMARK_MAIN();
