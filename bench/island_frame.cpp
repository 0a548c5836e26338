// The client's CPU per frame on a biome island at the lowest graphics tier,
// on one core: the world frame's build (snapshot playout, static caches,
// the per-frame batch, lights, particles) and the pass inputs from it, with
// one warrior on the Earth island's shore. The caches are warm after the
// first frame, so an iteration is the steady cost; the ratio is to the 4 ms
// the frame may take. Argument 1: the world kits loaded and drawn as
// instances, as the client runs (the scatter adds no vertex); 0: without
// them (every tree and rock as triangles each frame). No driver here: the
// uploads and the recorded passes are the whole-frame bench's.
#include "client/render/render_pipeline.h"
#include "bench/null_mesh_sink.h"
#include "client/world/world_frame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr double kFrameBudget_s = 0.004;
constexpr int kLowestTier = 0;

void BM_BiomeIslandFrameLowestTier(benchmark::State& state) {
    tw::TimedSnapshot ts;
    tw::CombatantState me;
    me.entity_id = 1;
    me.player_id = 1;
    me.pos = {34.0f, 1.0f, -95.0f};
    ts.snapshot.combatants.push_back(me);
    tw::PlayoutFrame pf;
    pf.previous = pf.drawn = &ts;
    tw::WorldFrameInputs in;
    in.playout = &pf;
    in.local_entity = 1;
    in.local_player = 1;
    in.arena = tw::ArenaId::BiomeIsland;
    in.biome = tw::IslandBiome::Earth;
    in.region_desc.palette = static_cast<uint8_t>(tw::IslandBiome::Earth);
    in.tier = kLowestTier;
    in.high_and_above = false;
    in.embers = false;
    in.dt = 1.0f / 60.0f;
    in.window_w = 1280;
    in.window_h = 720;
    in.dynamic_capacity = 2'000'000;
    tw::WorldFrameState st;
    const bool kits = state.range(0) != 0;
    if (kits && (!st.batch.own_kit_library.load() || !st.batch.own_skeleton_library.load())) {
        state.SkipWithError("world kits did not load");
        return;
    }
    in.kit_instancing = kits;
    in.bone_instancing = kits;
    in.still_pieces = kits;
    tw_bench::NullMeshSink sink;
    const tw::RenderPipeline rp;
    tw::build_world_frame(st, in, sink);  // the caches
    size_t vertices = 0;
    std::array<double, tw::kWorldPhaseCount> phases{};
    for (auto _ : state) {
        in.clock_s += in.dt;
        tw::build_world_frame(st, in, sink);
        const tw::FrameInputs passes = tw::world_pass_inputs(st, in, rp);
        benchmark::DoNotOptimize(&passes);
        vertices = st.batch.vertices.size();
        for (size_t i = 0; i < phases.size(); ++i) phases[i] += st.phase_ms[i];
    }
    // Each phase's mean milliseconds (wall; on a core of its own, its CPU).
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    for (int i = 0; i < tw::kWorldPhaseCount; ++i)
        if (phases[static_cast<size_t>(i)] > 0.0)
            state.counters[std::string("ms_") + tw::world_phase_name(static_cast<tw::WorldPhase>(i))] =
                phases[static_cast<size_t>(i)] / n;
    state.counters["dynamic_vertices"] = static_cast<double>(vertices);
    state.counters["static_vertices"] = static_cast<double>(sink.static_n);
    size_t placed = 0;
    for (const auto& list : st.kit_instances.per_kit) placed += list.size();
    state.counters["kit_instances"] = static_cast<double>(placed);
    state.counters["budget_ratio"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrameBudget_s,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BiomeIslandFrameLowestTier)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
