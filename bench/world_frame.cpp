// The client's world frame for the hub with 96 warriors in view, at each
// graphics tier, on whatever GL the display offers: Mesa's software renderer
// under xvfb-run in CI (run with LP_NUM_THREADS=0 to rasterise on the one
// calling thread, as on one core). Per frame: the static cache check, the
// world mesh, the warriors, the camera, the lit block, the lights, records
// and particles, the grass, pavers and underwater life, the uploads, the
// light culling and the recorded passes, then the commit and the
// presentation. Counters: the main
// thread's CPU and the whole process's CPU per frame (the rasteriser's
// threads included), the wall time, the ratios to the 4 ms client CPU budget
// and to the 16.67 ms of a 60 Hz frame, the client's own world build (every
// phase but the recorded passes) against the 4 ms, and each phase's share of
// the recorded frame. After a warm-up, each tier draws kFrames frames and
// reports the median and the 90th percentile of the client's own
// main-thread CPU per frame (the CPU world build, the uploads and the light
// culling; the driver's recorded passes apart) and of each phase, since
// single frames on a shared machine are noisy.
// As in the client, the skeleton and world-kit libraries are loaded into the
// frame batch and uploaded at start, and kits and bones go in as instances
// once uploaded; BM_WorldFrameBoneTriangles draws the bones as triangles
// instead, for the difference.
// BM_WholeFrame is the frame a player has: the same hub with every warrior
// armed, armoured and dressed, and the HUD composed over it (labels for the
// 96, reticle, feed, status column, banners, prompts, vitals, action bar)
// and drawn into the same pass; its own CPU adds the HUD's thread CPU, which
// is also given in its steps (composing, the glue's writes, the draw calls
// where the software renderer does its geometry work). BM_HudAlone draws that
// HUD alone into a cleared window, for the HUD's share without the world.
// BM_WholeFrameIsland is the same player's frame on the Earth island: the
// own warrior alone on its north slope looking south across the island
// (terrain chunks, coastal water, the vista ring, the settlement, the
// scatter as kit instances), with the HUD.
// Pin it to a core of its own (taskset -c N) for figures; with
// TW_SKIP_START_BAKES=1 under the software renderer (see init).
#include "client/hud/corner_readouts.h"
#include "client/main/client_app.h"
#include "client/main/frame_ui.h"
#include "client/platform/app.h"
#include "client/platform/imgui_glue.h"
#include "client/platform/gfx.h"
#include "client/platform/png_encode.h"
#include "client/world/cave_build.h"
#include "tests/support/hub_test_scene.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/collision/procgen_layout.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kFrameBudget_ms = 1000.0 / 60.0;
constexpr double kClientCpuBudget_ms = 4.0;  // the lowest tier
constexpr double kTier1CpuBudget_ms = 6.0;
constexpr int kWidth = 640, kHeight = 360;
constexpr int kMaxWarmupFrames = 120;
constexpr int kWarmupFramesMax = 30;  // after the grass patch: caches, pools and the driver's shaders settled
// Timed frames per tier: 200, or TW_BENCH_FRAMES (1-10000) for a quick look.
int frames_per_tier() {
    const char* v = std::getenv("TW_BENCH_FRAMES");
    const long n = v != nullptr ? std::strtol(v, nullptr, 10) : 0;
    return n >= 1 && n <= 10000 ? static_cast<int>(n) : 200;
}
const int kFrames = frames_per_tier();
// A quick look (TW_BENCH_FRAMES) warms up for no more frames than it times.
const int kWarmupFrames = std::min(kWarmupFramesMax, kFrames);
constexpr const char* kSkipStartBakesEnv = "TW_SKIP_START_BAKES";
constexpr const char* kHudShotEnv = "TW_BENCH_HUD_SHOT";
constexpr int kFramesWithout = 50;    // timed frames per left-out layer family
// The island scene: the own warrior on the Earth island's north slope (the
// camera looks towards -z, across the island's middle), alone.
constexpr tw::Vec3 kIslandSpawn{10.0f, 0.0f, 70.0f};
constexpr int kIslandWarriors = 1;
// The first depth of the crypt dungeon under the hub, entered by its lift:
// the own warrior and a party at the level's arrival point.
constexpr uint64_t kDungeonSeed = 0x5EED11F7ull;
constexpr uint8_t kDungeonDepth = 1;
constexpr int kDungeonWarriors = 6;

// The q-quantile (0..1) of `v` by the nearest rank; 0 when empty.
double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::min(std::max(rank, size_t{1}), v.size()) - 1];
}

tw::RenderPipeline g_rp;
tw::render_diag::FrameRenderProfiler g_profiler;
tw::PassErrorLog g_log;
tw::WorldFrameState g_world;
tw::hub_scene::HubScene g_scene;  // the own warrior at the spawn and 95 others in a fan ahead
const tw::ProcgenLayout* g_level = nullptr;  // the generated level the frame stands in, when one
bool g_ran = false;

double cpu_ms(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

uint32_t g_layers = tw::render_diag::kAllRenderLayers;
bool g_bone_instancing = true;
double g_build_thread_ms = 0.0;  // the main thread's CPU in the CPU world build of the last frame
bool g_hud = false;              // compose and draw the HUD over the world
double g_hud_thread_ms = 0.0;    // the main thread's CPU in the HUD of the last frame
// Of it, composing the HUD's draw lists (the client's alone); the rest is
// their submission, where the software renderer shades and bins the UI's
// triangles in the calling thread.
double g_hud_compose_ms = 0.0;
// The submission in two: ending the UI frame and writing its vertices and
// indices (the glue's), then the draw calls (the driver's: under the
// software renderer, its vertex shading and triangle binning).
double g_hud_prepare_ms = 0.0;
double g_hud_draws_ms = 0.0;

// One HUD frame into the current pass, each step's thread CPU kept.
void hud_frame_timed() {
    const double h0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
    tw::imgui_glue::new_frame(tw::app::width(), tw::app::height(), 1.0 / 60.0, 1.0f);
    tw::g_app.world.matrices = g_world.matrices;
    tw::run_frame_ui_pass(tw::g_app);
    const double h1 = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
    tw::imgui_glue::render_prepare();
    const double h2 = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
    tw::imgui_glue::render_draws();
    const double h3 = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
    g_hud_compose_ms = h1 - h0;
    g_hud_prepare_ms = h2 - h1;
    g_hud_draws_ms = h3 - h2;
    g_hud_thread_ms = h3 - h0;
}

// The application as the HUD reads it: a welcomed session whose snapshot is
// the scene's, the own warrior predicted at the spawn.
void stage_app_for_hud() {
    tw::ClientApp& a = tw::g_app;
    a.tome_open = false;
    a.session.welcomed = true;
    a.session.entity_id = tw::hub_scene::kOwnEntity;
    a.session.current.held = true;
    a.session.current.snapshot = g_scene.drawn.snapshot;
    a.session.pred.valid = true;
    a.session.pred.state = g_scene.drawn.snapshot.combatants.front();
    for (const char* line : {"Connected to 127.0.0.1:7777", "Quick-drew belt sidearm!"})
        tw::hud::push_feed_entry(a.feed, line, ImVec4(0.5f, 0.9f, 0.6f, 1.0f));
}

void frame(int tier, double t) {
    tw::hub_scene::place(g_scene, t);
    tw::WorldFrameInputs in = tw::hub_scene::inputs(g_scene, tier, t, tw::app::width(), tw::app::height(),
                                                    g_rp.dynamic_capacity, g_rp.sample_count);
    in.debug.layer_mask = g_layers;
    if (g_level != nullptr) {
        in.in_generated_level = true;
        in.layout = g_level;
    }
    in.kit_instancing = g_rp.world_kits_uploaded;
    in.still_pieces = g_rp.initialized();  // as the client: the warriors' still pieces as instances
    in.bone_instancing = g_bone_instancing && g_rp.skeleton_uploaded;
    tw::PipelineMeshSink sink(g_rp);
    g_profiler.begin_frame_counters();
    const double b0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
    tw::build_world_frame(g_world, in, sink);
    g_build_thread_ms = cpu_ms(CLOCK_THREAD_CPUTIME_ID) - b0;
    tw::upload_world_frame(g_world, g_rp);
    tw::submit_world_frame(g_world, in, g_rp, g_profiler, g_log);
    g_hud_thread_ms = g_hud_compose_ms = g_hud_prepare_ms = g_hud_draws_ms = 0.0;
    if (g_hud) hud_frame_timed();
    tw::gfx::end_pass();
    tw::gfx::commit();
    tw::app::present();
}

void BM_WorldFrame(benchmark::State& state) {
    const int tier = g_layers == tw::render_diag::kAllRenderLayers ? static_cast<int>(state.range(0)) : 0;
    double t = 0.0;
    // Caches, targets and the whole grass patch made before timing.
    frame(tier, t);
    for (int i = 0; i < kMaxWarmupFrames && !g_world.streaming.grass_key.valid; ++i) frame(tier, t += 1.0 / 60.0);
    for (int i = 0; i < kWarmupFrames; ++i) frame(tier, t += 1.0 / 60.0);
    std::array<double, tw::kWorldPhaseCount> phases{};
    std::array<std::vector<double>, tw::kWorldPhaseCount> phase_frames;
    std::vector<double> own_frames, main_frames, hud_frames, hud_compose_frames, own_compose_frames;
    std::vector<double> hud_prepare_frames, hud_draws_frames, own_driver_apart_frames;
    std::vector<double> driver_writes_frames, own_all_driver_apart_frames;
    const size_t expected = static_cast<size_t>(std::max<int64_t>(state.max_iterations, 0));
    own_frames.reserve(expected);
    main_frames.reserve(expected);
    hud_frames.reserve(expected);
    hud_compose_frames.reserve(expected);
    own_compose_frames.reserve(expected);
    hud_prepare_frames.reserve(expected);
    hud_draws_frames.reserve(expected);
    own_driver_apart_frames.reserve(expected);
    driver_writes_frames.reserve(expected);
    own_all_driver_apart_frames.reserve(expected);
    for (std::vector<double>& v : phase_frames) v.reserve(expected);
    double world_ms = 0.0, build_thread_ms = 0.0;
    const double main0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID), proc0 = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
    const auto w0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        t += 1.0 / 60.0;
        const double f0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
        frame(tier, t);
        main_frames.push_back(cpu_ms(CLOCK_THREAD_CPUTIME_ID) - f0);
        // The client's own: the CPU world build's thread CPU, and the
        // submission's uploads and light culling before the recorded passes
        // (wall time; on a core of its own nothing stretches it).
        own_frames.push_back(g_build_thread_ms + g_world.phase_ms[static_cast<size_t>(tw::WorldPhase::Uploads)] +
                             g_world.phase_ms[static_cast<size_t>(tw::WorldPhase::LightCull)] + g_hud_thread_ms);
        hud_frames.push_back(g_hud_thread_ms);
        hud_compose_frames.push_back(g_hud_compose_ms);
        own_compose_frames.push_back(own_frames.back() - g_hud_thread_ms + g_hud_compose_ms);
        hud_prepare_frames.push_back(g_hud_prepare_ms);
        hud_draws_frames.push_back(g_hud_draws_ms);
        own_driver_apart_frames.push_back(own_frames.back() - g_hud_draws_ms);
        driver_writes_frames.push_back(g_world.driver_write_ms);
        own_all_driver_apart_frames.push_back(own_driver_apart_frames.back() - g_world.driver_write_ms);
        for (size_t i = 0; i < phases.size(); ++i) {
            phases[i] += g_world.phase_ms[i];
            phase_frames[i].push_back(g_world.phase_ms[i]);
        }
        build_thread_ms += g_build_thread_ms;
        // The client's own CPU: every phase but the recorded passes (the driver's work).
        for (size_t i = 0; i < phases.size(); ++i)
            if (i != static_cast<size_t>(tw::WorldPhase::Passes)) world_ms += g_world.phase_ms[i];
    }
    const double n = static_cast<double>(state.iterations());
    const double main_ms = (cpu_ms(CLOCK_THREAD_CPUTIME_ID) - main0) / n;
    const double proc_ms = (cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - proc0) / n;
    const double wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count() / n;
    state.counters["main_cpu_ms"] = main_ms;
    state.counters["process_cpu_ms"] = proc_ms;
    state.counters["wall_ms"] = wall_ms;
    state.counters["main_cpu_to_4ms"] = main_ms / kClientCpuBudget_ms;
    state.counters["process_cpu_to_60hz"] = proc_ms / kFrameBudget_ms;
    double recorded = 0.0;
    for (double v : phases) recorded += v;
    for (int i = 0; i < tw::kWorldPhaseCount; ++i)
        state.counters[std::string("share_") + tw::world_phase_name(static_cast<tw::WorldPhase>(i))] =
            recorded > 0.0 ? phases[static_cast<size_t>(i)] / recorded : 0.0;
    state.counters["warriors"] = g_world.warriors_drawn;
    state.counters["world_build_cpu_ms"] = world_ms / n;
    state.counters["world_build_to_4ms"] = world_ms / n / kClientCpuBudget_ms;
    // The CPU world build as the main thread's own CPU time (the phases above
    // are wall time, which a loaded machine stretches by its preemptions).
    state.counters["world_build_thread_cpu_ms"] = build_thread_ms / n;
    state.counters["world_build_thread_cpu_to_4ms"] = build_thread_ms / n / kClientCpuBudget_ms;
    // Per frame, steady figures: the client's own main-thread CPU and the
    // main thread with the driver, median and 90th
    // percentile, and each phase's median (wall) milliseconds.
    const double own_median = quantile(own_frames, 0.5), own_p90 = quantile(own_frames, 0.9);
    state.counters["own_cpu_median_ms"] = own_median;
    state.counters["own_cpu_p90_ms"] = own_p90;
    state.counters["own_cpu_median_to_4ms"] = own_median / kClientCpuBudget_ms;
    state.counters["own_cpu_p90_to_4ms"] = own_p90 / kClientCpuBudget_ms;
    state.counters["hud_cpu_median_ms"] = quantile(hud_frames, 0.5);
    state.counters["hud_compose_cpu_median_ms"] = quantile(hud_compose_frames, 0.5);
    state.counters["hud_prepare_cpu_median_ms"] = quantile(hud_prepare_frames, 0.5);
    state.counters["hud_draws_cpu_median_ms"] = quantile(hud_draws_frames, 0.5);
    // The client's own with only the HUD's draw calls counted as the driver's.
    state.counters["own_cpu_hud_draws_apart_median_ms"] = quantile(own_driver_apart_frames, 0.5);
    // The driver's buffer and image writes in the world's phases, and the
    // client's own with them and the HUD's draw calls counted as the driver's.
    state.counters["driver_writes_median_ms"] = quantile(driver_writes_frames, 0.5);
    const double own_all_apart = quantile(own_all_driver_apart_frames, 0.5);
    state.counters["own_cpu_driver_apart_median_ms"] = own_all_apart;
    state.counters["own_cpu_driver_apart_to_tier_budget"] =
        own_all_apart / (tier == 0 ? kClientCpuBudget_ms : kTier1CpuBudget_ms);
    // The client's own with the HUD's submission counted as the driver's.
    const double own_compose = quantile(own_compose_frames, 0.5);
    state.counters["own_cpu_hud_submit_apart_median_ms"] = own_compose;
    state.counters["own_cpu_hud_submit_apart_to_tier_budget"] =
        own_compose / (tier == 0 ? kClientCpuBudget_ms : kTier1CpuBudget_ms);
    state.counters["own_cpu_median_to_tier_budget"] = own_median / (tier == 0 ? kClientCpuBudget_ms : kTier1CpuBudget_ms);
    state.counters["main_cpu_median_ms"] = quantile(main_frames, 0.5);
    state.counters["main_cpu_p90_ms"] = quantile(main_frames, 0.9);
    for (int i = 0; i < tw::kWorldPhaseCount; ++i)
        state.counters[std::string("median_ms_") + tw::world_phase_name(static_cast<tw::WorldPhase>(i))] =
            quantile(phase_frames[static_cast<size_t>(i)], 0.5);
    state.counters["lights"] = static_cast<double>(g_world.fx.lights.lights().size());
    state.counters["grass_blades"] = g_world.streaming.grass_blade_count;
    state.counters["dynamic_vertices"] = static_cast<double>(g_world.batch.vertices.size());
    state.counters["bone_instances"] = static_cast<double>(g_world.bone_instances.total_instances());
}
BENCHMARK(BM_WorldFrame)->DenseRange(0, 3)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// Tiers 0 and 1 with the bones drawn as triangles.
void BM_WorldFrameBoneTriangles(benchmark::State& state) {
    g_bone_instancing = false;
    BM_WorldFrame(state);
    g_bone_instancing = true;
}
BENCHMARK(BM_WorldFrameBoneTriangles)->DenseRange(0, 1)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// Tier 0 with one layer family left out: what each costs.
void BM_WorldFrameWithout(benchmark::State& state) {
    g_layers = tw::render_diag::kAllRenderLayers & ~static_cast<uint32_t>(state.range(0));
    BM_WorldFrame(state);
    g_layers = tw::render_diag::kAllRenderLayers;
}
BENCHMARK(BM_WorldFrameWithout)
    ->Arg(0)
    ->Arg(tw::render_diag::kLayerStaticWorld)
    ->Arg(tw::render_diag::kLayerDynamic)
    ->Iterations(kFramesWithout)
    ->Unit(benchmark::kMillisecond);

// The player's frame: dressed warriors and the HUD, at tiers 0 and 1.
void BM_WholeFrame(benchmark::State& state) {
    g_scene.dressed = true;
    g_hud = true;
    tw::hub_scene::place(g_scene, 0.0);
    stage_app_for_hud();
    BM_WorldFrame(state);
    g_scene.dressed = false;
    g_hud = false;
}
BENCHMARK(BM_WholeFrame)->DenseRange(0, 1)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// The HUD alone over the player's frame: the dressed hub's world drawn once
// (its view-projection places the labels), then per frame a cleared window
// pass with only the HUD composed and drawn into it, at tier 0. Counters: the
// HUD's thread CPU (median, 90th percentile) and its three steps (composing,
// the glue's frame end and writes, the driver's draw calls), the HUD's own
// (all but the draw calls), and per frame the graphics layer's draws,
// pipelines and bindings and the UI's lists, vertices and indices. With
// TW_BENCH_HUD_SHOT set it writes one more HUD frame as a PNG.
void BM_HudAlone(benchmark::State& state) {
    g_scene.dressed = true;
    tw::hub_scene::place(g_scene, 0.0);
    stage_app_for_hud();
    double t = 0.0;
    frame(0, t);
    for (int i = 0; i < kMaxWarmupFrames && !g_world.streaming.grass_key.valid; ++i) frame(0, t += 1.0 / 60.0);
    const auto hud_frame = [] {
        tw::gfx::begin_default_pass(tw::gfx::PassAction{}, tw::app::width(), tw::app::height());
        hud_frame_timed();
        const tw::gfx::FrameStats stats = tw::gfx::frame_stats();
        tw::gfx::end_pass();
        tw::gfx::commit();
        tw::app::present();
        return stats;
    };
    for (int i = 0; i < kWarmupFrames; ++i) hud_frame();
    const size_t expected = static_cast<size_t>(std::max<int64_t>(state.max_iterations, 0));
    std::vector<double> hud_frames, compose_frames, prepare_frames, draws_frames;
    for (std::vector<double>* v : {&hud_frames, &compose_frames, &prepare_frames, &draws_frames}) v->reserve(expected);
    tw::gfx::FrameStats stats;
    for (auto _ : state) {
        stats = hud_frame();
        hud_frames.push_back(g_hud_thread_ms);
        compose_frames.push_back(g_hud_compose_ms);
        prepare_frames.push_back(g_hud_prepare_ms);
        draws_frames.push_back(g_hud_draws_ms);
    }
    // TW_BENCH_HUD_SHOT=FILE.png: one more HUD frame written out, to set what
    // two builds draw side by side.
    if (const char* shot = std::getenv(kHudShotEnv); shot != nullptr && *shot != '\0') {
        const int w = tw::app::width(), h = tw::app::height();
        tw::gfx::begin_default_pass(tw::gfx::PassAction{}, w, h);
        hud_frame_timed();
        std::vector<uint8_t> pixels, png;
        if (tw::gfx::read_pixels_rgba8(w, h, pixels) && tw::qa::encode_rgba8_png_bytes(pixels.data(), w, h, png)) {
            if (std::FILE* f = std::fopen(shot, "wb")) {
                std::fwrite(png.data(), 1, png.size(), f);
                std::fclose(f);
            }
        }
        tw::gfx::end_pass();
        tw::gfx::commit();
        tw::app::present();
    }
    state.counters["hud_cpu_median_ms"] = quantile(hud_frames, 0.5);
    state.counters["hud_cpu_p90_ms"] = quantile(hud_frames, 0.9);
    state.counters["hud_compose_cpu_median_ms"] = quantile(compose_frames, 0.5);
    state.counters["hud_prepare_cpu_median_ms"] = quantile(prepare_frames, 0.5);
    state.counters["hud_draws_cpu_median_ms"] = quantile(draws_frames, 0.5);
    state.counters["hud_own_cpu_median_ms"] = quantile(hud_frames, 0.5) - quantile(draws_frames, 0.5);
    state.counters["hud_draws"] = stats.draws;
    state.counters["hud_pipelines"] = stats.pipelines;
    state.counters["hud_bindings"] = stats.bindings;
    if (const ImDrawData* dd = ImGui::GetDrawData(); dd != nullptr) {
        state.counters["hud_vertices"] = dd->TotalVtxCount;
        state.counters["hud_indices"] = dd->TotalIdxCount;
        state.counters["hud_lists"] = dd->CmdListsCount;
    }
    g_scene.dressed = false;
}
BENCHMARK(BM_HudAlone)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// The player's frame on a biome island, at tiers 0 and 1: the hub's
// buildings and crowd left behind, the island's static caches built in the
// warm-up as on arrival.
void BM_WholeFrameIsland(benchmark::State& state) {
    const tw::hub_scene::HubScene hub = g_scene;
    g_scene.arena = tw::ArenaId::BiomeIsland;
    g_scene.biome = tw::IslandBiome::Earth;
    g_scene.spawn = kIslandSpawn;
    g_scene.warriors = kIslandWarriors;
    g_scene.previous.snapshot.destructible_buildings.clear();
    g_scene.drawn.snapshot.destructible_buildings.clear();
    BM_WholeFrame(state);
    state.counters["spawn_floor_m"] = tw::hub_scene::floor_at(g_scene, kIslandSpawn.x, kIslandSpawn.z);
    g_scene = hub;
}
BENCHMARK(BM_WholeFrameIsland)->DenseRange(0, 1)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// The player's frame in the first depth of the crypt dungeon, at tiers 0 and
// 1: a party at the level's arrival point, the level's static caches built
// in the warm-up as on arrival.
void BM_WholeFrameDungeon(benchmark::State& state) {
    static const tw::ProcgenLayout level = [] {
        tw::ProcgenDesc desc =
            tw::default_procgen_for_arena(tw::ArenaId::DungeonEarth, kDungeonSeed, tw::ProcgenKind::CryptDungeon);
        desc.depth = kDungeonDepth;
        return tw::generate_procgen_layout(desc);
    }();
    const tw::hub_scene::HubScene hub = g_scene;
    g_scene.arena = tw::ArenaId::DungeonEarth;
    g_scene.spawn = level.spawn_pos;
    g_scene.warriors = kDungeonWarriors;
    g_scene.previous.snapshot.destructible_buildings.clear();
    g_scene.drawn.snapshot.destructible_buildings.clear();
    g_level = &level;
    BM_WholeFrame(state);
    state.counters["level_volumes"] = static_cast<double>(level.volumes.size());
    g_level = nullptr;
    g_scene = hub;
}
BENCHMARK(BM_WholeFrameDungeon)->DenseRange(0, 1)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void init() {
    if (!tw::gfx::setup(tw::gfx::Desc{})) return;
    tw::imgui_glue::setup(nullptr);
    // The client's own switch for runs without the start-up bakes: Mesa's
    // software renderer samples the baked layers so slowly that a frame takes
    // minutes, while the client's own CPU per frame does not depend on them.
    if (const char* skip = std::getenv(kSkipStartBakesEnv); skip != nullptr && std::strcmp(skip, "1") == 0)
        g_rp.start_up_bakes = false;
    g_rp.init(tw::kDynamicVertexRequest, tw::kEffectVertexCapacity);
    g_world.batch.own_skeleton_library.load();
    g_world.batch.own_kit_library.load();
    g_rp.upload_world_kits(g_world.batch.own_kit_library);
    g_rp.upload_skeleton_meshes(g_world.batch.own_skeleton_library);
}

void run_once() {
    if (g_ran) return;
    g_ran = true;
    if (tw::gfx::is_valid()) benchmark::RunSpecifiedBenchmarks();
    tw::app::request_quit();
}

void cleanup() {
    tw::wait_for_cave_builds();
    tw::imgui_glue::shutdown();
    g_rp.shutdown();
    tw::gfx::shutdown();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tw::app::Desc d;
    d.init_cb = init;
    d.frame_cb = run_once;
    d.cleanup_cb = cleanup;
    d.width = kWidth;
    d.height = kHeight;
    d.swap_interval = 0;
    d.window_title = "world frame bench";
    return tw::app::run(d);
}
