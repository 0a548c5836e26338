// The CPU world build of a busy hub frame, per frame: the light list (the
// hub's 86 fixed lights, two galleys, 32 warriors with torches and skull
// flames, 24 projectiles), its culling into point-shadow slots and screen
// tiles with the occluder hash (and the culling alone, over lists built
// once); the particle pools (spawning, stepping, quads) with embers, smoke
// and the ripple packing; grass (the warm patch and the blade expansion of a
// moving camera); the paving stones of a moving camera; and all of them
// together. The ratio is to the 16.67 ms of a 60 Hz frame.
#include "client/render/fx_batch.h"
#include "client/render/grass_tiles.h"
#include "client/render/light_manager.h"
#include "client/render/road_pavers.h"
#include "client/render/water_ripples.h"

#include "shared/collision/procgen_layout.h"
#include "shared/protocol/snapshot_projectiles_fire.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/world/home_island.h"
#include "shared/world/spline.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

constexpr double kFrameBudget_ms = 1000.0 / 60.0;
constexpr int kWarriors = 32;
constexpr int kProjectiles = 24;
// In radians, about 57 degrees; half of it goes through tan() before the culling, giving about
// 0.546.
constexpr float kFovY = 1.0f;
constexpr float kAspect = 16.0f / 9.0f;

// One scene that persists across all iterations of a benchmark. The constructor fixes ships,
// warriors, projectiles and stamps; after that only the frame counter drives change, through the
// camera and the clock. The particle step reads the lights member, so build_lights() has to run
// before build_particles() for it to see a filled list.
struct HubFrame {
    tw::LightManager lights;
    std::vector<tw::ShipState> ships;
    std::vector<tw::CombatantLightInputs> warriors;
    std::vector<tw::ProjectileNet> projectiles;
    std::vector<tw::ShadowOccluderStamp> stamps;
    tw::ParticlePools pools;
    tw::FxBatch fx;
    tw::WaterRippleManager ripples;
    std::vector<tw::WaterSplashDroplet> droplets;
    tw::GrassTileCache grass;
    std::vector<tw::GrassInstance> anchors, blades;
    std::vector<tw::GrassAnchorMeta> meta;
    tw::RoadPaverBatch pavers;
    // The scene's only clock: run() raises it after each step, and it stands for 3 cm of camera
    // travel and 0.016 s of effect time.
    int frame = 0;

    HubFrame() {
        for (int i = 0; i < 2; ++i) {
            tw::ShipState s;
            s.ship_id = 900 + static_cast<uint64_t>(i);
            s.hull_class = 2;
            s.flags = tw::kShipFlagBowLantern;
            s.pos = {-40.0f - 30.0f * static_cast<float>(i), 0.0f, 70.0f};
            ships.push_back(s);
        }
        for (int i = 0; i < kWarriors; ++i) {
            tw::CombatantLightInputs c;
            c.id = 100 + static_cast<uint64_t>(i);
            c.yaw = 0.3f * static_cast<float>(i);
            // The moduli mix the cases: 11 of the 32 warriors get a torch (0, 3, ... 30), 16 get
            // skull oil (the even ones), and the 6 multiples of 6 carry both.
            c.torch_flags = (i % 3 == 0) ? 0x02 : 0;
            c.skull_oil_fuel = (i % 2 == 0) ? 12 : 0;
            c.lineage = static_cast<uint8_t>(i % 4 == 1);
            // Eight per row in four rows, x from -10 to 0.5 and z from 20 to 26; warrior 9 stands
            // at x -8.5, z 22.
            c.chest_point = {-10.0f + 1.5f * static_cast<float>(i % 8), 3.5f, 20.0f + 2.0f * static_cast<float>(i / 8)};
            c.skull_anchor = c.chest_point + tw::Vec3{0.0f, 0.4f, 0.0f};
            warriors.push_back(c);
            // The last value differs for every warrior and is never zero. Stamps are not touched
            // again, so the occluders look the same in each frame.
            stamps.push_back({c.chest_point, 1.0f, 0x5EEDull * static_cast<uint64_t>(i + 1)});
        }
        for (int i = 0; i < kProjectiles; ++i) {
            tw::ProjectileNet p;
            p.id = 500 + static_cast<uint64_t>(i);
            // 24 projectiles over 22 kinds: each kind from 0 to 21 appears once, and the last two
            // repeat kinds 0 and 1.
            p.kind = static_cast<uint8_t>(i % 22);
            p.element = static_cast<uint8_t>(i % 4);
            p.tier = static_cast<uint8_t>(i % 3);
            p.pos = {-5.0f + static_cast<float>(i), 2.0f, 25.0f};
            projectiles.push_back(p);
        }
    }

    tw::Vec3 camera() const {
        // Walking the home road, 3 cm a frame, from its start to its end and round again.
        const tw::procgen::CatmullRomSpline3D& road = tw::starter_newbie_road_spline();
        // fmod wraps the walk to the road's start: on a 25 m road, frame 1000 is 30 m along and
        // lands at 5 m. The floor of 1 keeps a zero length from producing NaN.
        const float s = std::fmod(0.03f * static_cast<float>(frame), std::max(road.length, 1.0f));
        const tw::Vec3 p = road.sample_at_s(s).pos;
        // Only x and z come from the spline; the height is the terrain's plus 1.7 m of eye level.
        return {p.x, tw::sample_starter_island_height(p.x, p.z) + 1.7f, p.z};
    }

    void build_lights() {
        const tw::Vec3 eye = camera();
        // A point on the camera's ground level, 3 m towards -z, so the view looks down by about 30
        // degrees.
        const tw::Vec3 focus = eye - tw::Vec3{0.0f, 1.7f, 3.0f};
        // The manager is reused between frames, so its lists are emptied before the world, warrior
        // and projectile lights go in. Culling follows once all are added, and the dirty flags are
        // evaluated on the slots it assigned.
        lights.clear();
        lights.add_world_lights(tw::ArenaId::GraveyardHub, nullptr, tw::ProcgenDesc{}, ships, {}, true);
        for (size_t i = 0; i < warriors.size(); ++i) lights.add_combatant_lights(warriors[i], i == 0);
        for (const tw::ProjectileNet& p : projectiles) lights.add_projectile_light(p);
        const tw::Mat4 view = tw::Mat4::look_at(eye, focus, {0, 1, 0});
        lights.finalize_and_cull(focus, eye, view, std::tan(0.5f * kFovY), kAspect, 0.016f * static_cast<float>(frame),
                                 true, false);
        lights.evaluate_slot_dirty_flags(tw::ArenaId::GraveyardHub, stamps, false);
        benchmark::DoNotOptimize(tw::select_focus_torch(tw::ArenaId::GraveyardHub, focus, nullptr));
    }

    // The culling alone over lists already built: slots, rows and tiles
    // for the camera of this frame.
    void cull_lights() {
        const tw::Vec3 eye = camera();
        const tw::Vec3 focus = eye - tw::Vec3{0.0f, 1.7f, 3.0f};
        const tw::Mat4 view = tw::Mat4::look_at(eye, focus, {0, 1, 0});
        lights.finalize_and_cull(focus, eye, view, std::tan(0.5f * kFovY), kAspect, 0.016f * static_cast<float>(frame),
                                 true, false);
        benchmark::DoNotOptimize(lights.texels());
    }

    void build_particles() {
        const float t = 0.016f * static_cast<float>(frame);
        const tw::Vec3 eye = camera();
        tw::FootworkDustContext ctx;
        ctx.arena = tw::ArenaId::GraveyardHub;
        ctx.lights = &lights;
        for (size_t i = 0; i < warriors.size(); i += 2)
            pools.spawn_surface_footwork_dust(warriors[i].chest_point - tw::Vec3{0, 1.2f, 0}, {1, 0, 0}, 1.0f, 0.0f, ctx);
        if (frame % 4 == 0) pools.spawn_sparks({0, 3, 20}, {3, 1.5f, 0.4f}, 12, 2.5f, 0.02f);
        pools.spawn_sea_spray({-60, 0, 60}, {0.5f, 0, 0}, 4, 1.0f);
        // Emptied once, then passed to both ripple updates, so the streak loop below handles only
        // this frame's droplets.
        droplets.clear();
        for (size_t i = 0; i < warriors.size(); ++i)
            ripples.update_combatant_wading(warriors[i].id, warriors[i].chest_point - tw::Vec3{0, 1.2f, 0}, {}, false,
                                            tw::ArenaId::GraveyardHub, t, 0.016f, droplets, nullptr, nullptr,
                                            tw::IslandBiome::HomeFjord, 0, 0);
        ripples.update_projectiles(projectiles, tw::ArenaId::GraveyardHub, t, droplets, tw::IslandBiome::HomeFjord, 0, 0);
        for (const tw::WaterSplashDroplet& d : droplets)
            pools.add_droplet_streak(d.position, d.velocity, d.size, d.alpha, d.life);
        std::array<float, 128> a{}, b{};
        lights.write_ripple_texels(a, b);
        benchmark::DoNotOptimize(ripples.pack_gpu_arrays(t, a, b));
        // The pools are never cleared, unlike fx: particles carry over from earlier frames, so the
        // cost of a frame depends on how many are still alive. Stepping comes before emit_quads,
        // so the quads show the advanced state.
        pools.step(0.016f, nullptr, nullptr);
        fx.clear();
        const tw::Vec3 right{1, 0, 0}, up{0, 1, 0};
        pools.emit_quads(fx, eye, right, up);
        for (int i = 0; i < 12; ++i) fx.add_embers({-60.0f + 2.0f * static_cast<float>(i), 3, 12}, right, up, t, i, 6,
                                                   {1, 0.5f, 0.15f}, 0.3f, 1.2f);
        fx.add_smoke_column({-72, 30, -9.5f}, right, up, t, {0.7f, 0, -0.7f}, 3, 8.0f, 8);
        benchmark::DoNotOptimize(fx.verts.data());
    }

    void build_grass(tw::GraphicsTier tier) {
        const tw::Vec3 eye = camera();
        // The result is ignored here, while the benchmarks' setup loops until it is true; blades
        // are expanded from whatever anchors the patch holds at this moment.
        grass.update_patch(tw::ArenaId::GraveyardHub, 0, tw::IslandBiome::HomeFjord, eye, tier, false, anchors, 12, &meta);
        tw::expand_frustum_grass_blades(tw::ArenaId::GraveyardHub, anchors, meta, eye, {0.6f, -0.2f, -0.77f}, 0.2f,
                                        eye - tw::Vec3{0, 1.7f, 0}, tier, false, 1.0f, blades, nullptr, 0, -1);
    }

    void build_pavers(tw::GraphicsTier tier) {
        pavers.build_around_camera(tw::ArenaId::GraveyardHub, 0, tw::IslandBiome::HomeFjord, camera(),
                                   {0.6f, -0.2f, -0.77f}, 0.2f, tier, false, -1.0f);
    }
};

// Turns the total seconds that run() left in counter "s" into milliseconds per iteration, then
// erases "s" so that it is not printed. For example, 0.5 s over 100 iterations is 5 ms, a ratio of
// 0.3. Zero iterations give 0 instead of a division by zero.
void report(benchmark::State& state) {
    const double ms = state.iterations() > 0 ? 1e3 * state.counters["s"].value / static_cast<double>(state.iterations()) : 0;
    state.counters.erase("s");
    state.counters["budget_ratio"] = ms / kFrameBudget_ms;
}

// Sums the time of step() alone; the frame advance falls outside that sum, though still inside the
// library's own timing. Counters set after run() returns describe the state the last step left
// behind.
template <typename Step>
void run(benchmark::State& state, HubFrame& h, Step step) {
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        step();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++h.frame;
    }
    state.counters["s"] = seconds;
    report(state);
}

void BM_HubLightLists(benchmark::State& state) {
    HubFrame h;
    run(state, h, [&] { h.build_lights(); });
    state.counters["lights"] = static_cast<double>(h.lights.lights().size());
    state.counters["slots"] = h.lights.active_slot_count();
}
BENCHMARK(BM_HubLightLists)->Unit(benchmark::kMicrosecond);

void BM_HubLightCull(benchmark::State& state) {
    HubFrame h;
    // Fills the lists once, outside the timing; cull_lights() adds none, so each iteration culls
    // the same lights from a moving camera.
    h.build_lights();
    run(state, h, [&] { h.cull_lights(); });
    state.counters["lights"] = static_cast<double>(h.lights.lights().size());
    state.counters["tile_overflows"] = h.lights.tile_overflow_count();
}
BENCHMARK(BM_HubLightCull)->Unit(benchmark::kMicrosecond);

void BM_HubParticles(benchmark::State& state) {
    HubFrame h;
    // Needed because the particle step hands these lights to the dust and the ripple texels. They
    // stay as built for frame 0.
    h.build_lights();
    run(state, h, [&] { h.build_particles(); });
    state.counters["quads"] = static_cast<double>(h.fx.quad_count());
}
BENCHMARK(BM_HubParticles)->Unit(benchmark::kMicrosecond);

void BM_HubGrass(benchmark::State& state) {
    HubFrame h;
    const auto tier = static_cast<tw::GraphicsTier>(state.range(0));
    // Completes the patch before timing, so the loop measures upkeep and not the first fill. The
    // frame stays 0 here, which holds the camera still until the patch is done.
    while (!h.grass.update_patch(tw::ArenaId::GraveyardHub, 0, tw::IslandBiome::HomeFjord, h.camera(), tier, false,
                                 h.anchors, 0, &h.meta)) {
    }
    run(state, h, [&] { h.build_grass(tier); });
    state.counters["anchors"] = static_cast<double>(h.anchors.size());
    state.counters["blades"] = static_cast<double>(h.blades.size());
}
BENCHMARK(BM_HubGrass)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_HubPavers(benchmark::State& state) {
    HubFrame h;
    const auto tier = static_cast<tw::GraphicsTier>(state.range(0));
    run(state, h, [&] {
        // run() adds one more frame after the step, so successive builds are 13 frames, or 39 cm,
        // apart.
        h.frame += 12;  // 36 cm a frame: every call rebuilds
        h.build_pavers(tier);
    });
    state.counters["stones"] = static_cast<double>(h.pavers.packed().size());
    // An average over the whole run; the floor of 1 avoids dividing by zero when nothing was
    // rebuilt.
    state.counters["cells_per_build"] =
        static_cast<double>(h.pavers.cell_evaluations()) / static_cast<double>(std::max<uint64_t>(h.pavers.rebuilds(), 1));
}
BENCHMARK(BM_HubPavers)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_HubWorldBuildFrame(benchmark::State& state) {
    HubFrame h;
    const auto tier = static_cast<tw::GraphicsTier>(state.range(0));
    while (!h.grass.update_patch(tw::ArenaId::GraveyardHub, 0, tw::IslandBiome::HomeFjord, h.camera(), tier, false,
                                 h.anchors, 0, &h.meta)) {
    }
    // Lights go first because the particles read them. The camera moves only 3 cm per iteration
    // here, so the paver cost is not comparable with BM_HubPavers, which strides further to force
    // rebuilds.
    run(state, h, [&] {
        h.build_lights();
        h.build_particles();
        h.build_grass(tier);
        h.build_pavers(tier);
    });
}
BENCHMARK(BM_HubWorldBuildFrame)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
