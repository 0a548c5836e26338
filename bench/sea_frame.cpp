// The client's CPU for the sea in one frame at the lowest tier: the open
// ocean (deep plane, seabed, waves and skirt, the seven cached islands, the
// vista, markers and buoys), three ships under sail (cutter, oar skiff and
// galley) and a flotsam crate, the sea giants and reef life near the camera,
// the kraken with its arms on the galley, and the wildlife (gulls, fish
// schools and jellies), against the 4 ms client CPU budget per frame, in the
// calling thread's CPU time. The islands are drawn from a buffer of their
// own, as the client does once they are uploaded: the frame only chooses
// their ranges (BM_OceanIslandsAppend times the copy a frame without that
// buffer makes). Each iteration is one frame 1/60 s after the last.
#include "client/mesh/land/ocean_islands.h"
#include "client/mesh/creatures/wildlife_meshes.h"
#include "client/world/instance_streaming.h"
#include "client/world/static_scene.h"
#include "client/world/world_set_pieces.h"

#include <benchmark/benchmark.h>

#include <time.h>

namespace {

constexpr double kClientCpuBudget_ms = 4.0;
constexpr int kWarmFrames = 3;
constexpr int kFrames = 120;
// On a deck among the ships, 450 m from the home island's centre.
constexpr tw::Vec3 kSeaCamera{305.0f, 6.0f, 330.0f};

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The GPU side as the client's: the islands' buffer takes them, nothing else
// is uploaded at sea.
class IslandBufferSink final : public tw::StaticMeshSink {
public:
    bool upload_static(const std::vector<tw::GpuVertex>&) override { return false; }
    bool upload_buildings(const std::vector<tw::GpuVertex>&) override { return false; }
    bool upload_cave(const std::vector<tw::GpuVertex>&) override { return true; }
    int static_count() const override { return 0; }
    int building_count() const override { return 0; }
    bool has_static_buffer() const override { return false; }
    bool has_building_buffer() const override { return false; }
    bool upload_ocean_islands(const std::vector<tw::GpuVertex>& v) override {
        held_ = static_cast<int>(v.size());
        return true;
    }
    int ocean_island_count() const override { return held_; }

private:
    int held_ = 0;
};

struct SeaScene {
    std::vector<tw::ShipState> ships;
    tw::WorldSnapshotMsg snap;
};

SeaScene sea_scene() {
    SeaScene s;
    const tw::Vec3 at[3] = {{300.0f, 0.0f, 300.0f}, {330.0f, 0.0f, 320.0f}, {280.0f, 0.0f, 340.0f}};
    for (int k = 0; k < 3; ++k) {
        tw::ShipState ship;
        ship.ship_id = static_cast<uint64_t>(100 + k);
        ship.pos = at[k];
        ship.yaw = 0.6f * static_cast<float>(k);
        ship.hull_class = static_cast<uint8_t>(k == 2 ? 2 : k);  // cutter, skiff, galley
        s.ships.push_back(ship);
    }
    tw::FlotsamCrateNet crate;
    crate.id = 7;
    crate.pos = {310.0f, 0.0f, 290.0f};
    s.snap.flotsam.push_back(crate);
    s.snap.optional_blocks = tw::kOptKraken;
    s.snap.kraken.visible = 1;
    s.snap.kraken.position = {295.0f, 0.0f, 360.0f};
    for (tw::KrakenTentacleNet& t : s.snap.kraken.tentacles) {
        t.reach = 0.8f;
        t.target_ship_id = 102;
        t.tip = at[2] + tw::Vec3{0.0f, 3.0f, 0.0f};
    }
    return s;
}

void BM_SeaFrame(benchmark::State& state) {
    const SeaScene scene = sea_scene();
    const tw::Vec3 camera = kSeaCamera;
    tw::SetPieceInputs sp;
    sp.arena = tw::ArenaId::OpenOcean;
    sp.ships = &scene.ships;
    sp.drawn = sp.previous = &scene.snap;
    sp.player = camera;
    sp.player_known = true;
    sp.camera = camera;
    tw::MegafaunaInputs mi;
    mi.arena = tw::ArenaId::OpenOcean;
    mi.camera = camera;
    mi.ships = &scene.ships;
    mi.drawn = &scene.snap;
    mi.tier = tw::GraphicsTier::Low;
    tw::MegafaunaScratch scratch;
    tw::WildlifeScene ws;
    ws.arena = tw::ArenaId::OpenOcean;
    ws.crates = &scene.snap.flotsam;
    ws.ships = &scene.ships;
    ws.camera = camera;
    ws.tier = tw::GraphicsTier::Balanced;  // the lowest tier with coastal life
    std::vector<tw::WildlifeEvalInstance> animals;
    tw::MeshBatch batch;
    batch.record_shadow_ranges = 1;
    IslandBufferSink sink;
    tw::OceanIslandBuffer islands;
    double t = 100.0, cpu_ms = 0.0;
    const auto frame = [&] {
        batch.reset();
        batch.record_shadow_ranges = 1;
        tw::update_ocean_island_buffer(islands, true, batch.kits(), sink);
        sp.ocean_islands_in_buffer = islands.in_use;
        sp.time_s = mi.time_s = static_cast<float>(t);
        ws.tick = static_cast<uint32_t>(t * 60.0);
        tw::add_frame_world_mesh(batch, sp);
        tw::add_marine_megafauna(batch, mi, scratch);
        tw::add_wildlife_instances(batch, ws, scene.snap.crow_murders, scene.snap.bat_roosts, animals);
        benchmark::DoNotOptimize(batch.vertices.data());
        t += 1.0 / 60.0;
    };
    // Warm: the caches built and the batch grown, as after a client's first frames.
    for (int i = 0; i < kWarmFrames; ++i) frame();
    for (auto _ : state) {
        const double start = thread_cpu_ms();
        frame();
        cpu_ms += thread_cpu_ms() - start;
    }
    const size_t vertices = batch.vertices.size();
    const double per_frame_ms = cpu_ms / static_cast<double>(state.iterations());
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["island_buffer_vertices"] = static_cast<double>(islands.draw_count);
    state.counters["cpu_ms_per_frame"] = per_frame_ms;
    state.counters["of_4ms_budget"] = per_frame_ms / kClientCpuBudget_ms;
}

BENCHMARK(BM_SeaFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void BM_OceanIslandsAppend(benchmark::State& state) {
    tw::MeshBatch batch;
    batch.record_shadow_ranges = 1;
    for (int i = 0; i < kWarmFrames; ++i) tw::append_ocean_islands(batch);
    double cpu_ms = 0.0;
    for (auto _ : state) {
        const double start = thread_cpu_ms();
        batch.reset();
        batch.record_shadow_ranges = 1;
        tw::append_ocean_islands(batch);
        benchmark::DoNotOptimize(batch.vertices.data());
        cpu_ms += thread_cpu_ms() - start;
    }
    const double per_frame_ms = cpu_ms / static_cast<double>(state.iterations());
    state.counters["vertices"] = static_cast<double>(batch.vertices.size());
    state.counters["cpu_ms_per_frame"] = per_frame_ms;
    state.counters["of_4ms_budget"] = per_frame_ms / kClientCpuBudget_ms;
}
BENCHMARK(BM_OceanIslandsAppend)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// The reef life alone (clams, octopuses, jellyfish, crabs and shrimps,
// seahorses) round a diver over the harbour reef, at the tier given as the
// argument; the camera itself is the swimmer the animals react to.
void BM_ReefLife(benchmark::State& state) {
    tw::MegafaunaInputs mi;
    mi.arena = tw::ArenaId::OpenOcean;
    mi.camera = {0.0f, -3.0f, 130.0f};
    mi.tier = static_cast<tw::GraphicsTier>(state.range(0));
    tw::IslandBiome biome{};
    uint64_t seed = 0;
    tw::underwater_site(mi.arena, mi.biome, mi.seed, biome, seed);
    tw::MegafaunaScratch scratch;
    tw::MeshBatch batch;
    double t = 100.0, cpu_ms = 0.0;
    int animals = 0;
    const auto frame = [&] {
        batch.reset();
        batch.record_shadow_ranges = 1;
        mi.time_s = static_cast<float>(t);
        animals = tw::add_reef_life(batch, mi, biome, seed, scratch);
        benchmark::DoNotOptimize(batch.vertices.data());
        t += 1.0 / 60.0;
    };
    for (int i = 0; i < kWarmFrames; ++i) frame();
    for (auto _ : state) {
        const double start = thread_cpu_ms();
        frame();
        cpu_ms += thread_cpu_ms() - start;
    }
    const double per_frame_ms = cpu_ms / static_cast<double>(state.iterations());
    state.counters["animals"] = animals;
    state.counters["vertices"] = static_cast<double>(batch.vertices.size());
    state.counters["cpu_ms_per_frame"] = per_frame_ms;
    state.counters["of_4ms_budget"] = per_frame_ms / kClientCpuBudget_ms;
}
BENCHMARK(BM_ReefLife)->Arg(0)->Arg(3)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
