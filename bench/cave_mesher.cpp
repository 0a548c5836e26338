// The sparse-block mesher on a noisy bubble of about the size of one cavern
// chamber at the dungeon's 1.42 m cells, and at the fine 0.5 m cells; the
// budget is a second for the largest cave on one core.
#include "client/mesh/underground/dungeon_cave_mesh.h"
#include "client/mesh/underground/isosurface_mesher.h"

#include <benchmark/benchmark.h>

namespace tw {
namespace {

using namespace cave_mesher;

void BM_MarchNoisyChamber(benchmark::State& state) {
    const float cell = static_cast<float>(state.range(0)) / 100.0f;
    const auto field = [](const Vec3& p) { return length(p) - 14.0f + 4.0f * vnoise3(p * 0.16f, 7); };
    const auto colour = [](const Vec3& p, const Vec3& n) {
        return Vec3{0.3f, 0.26f, 0.21f} * (0.8f + 0.3f * procgen::compute_stone_moss_blend(n, p, 0.4f, 1.0f));
    };
    SparseBlockSet set;
    cover_box(set, {-20, -20, -20}, {20, 20, 20}, 4.0f * cell);
    size_t verts = 0;
    for (auto _ : state) {
        CaveMesh m;
        march_sparse_blocks(set.blocks, cell, 4, field, colour, m);
        verts = m.vertices.size();
        benchmark::DoNotOptimize(m.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(verts);
    state.counters["blocks"] = static_cast<double>(set.blocks.size());
}
BENCHMARK(BM_MarchNoisyChamber)->Arg(142)->Arg(50)->Unit(benchmark::kMillisecond);

// The largest cave: a karst cavern's whole shell at the frame's quality.
void BM_KarstCavernShell(benchmark::State& state) {
    ProcgenLayout karst;
    procgen::KarstCavernMetadata meta;
    procgen::build_karst_mega_cavern_with_meta(ProcgenDesc{2, 1, 1, 0, 0, 0x5EED}, karst, meta);
    size_t verts = 0;
    for (auto _ : state) {
        const CaveMesh m = generate_procgen_cave_mesh(karst, kDungeonCaveFrameQuality, meta);
        verts = m.vertices.size();
        benchmark::DoNotOptimize(m.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(verts);
    state.counters["of_1s_budget"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_KarstCavernShell)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tw

BENCHMARK_MAIN();
