// Blade tracer cost in a crowded melee: 32 pairs of duelists in the hub's
// colosseum bowl (a ring where players may fight each other, so every swing
// lands and is resolved), one of each pair in its release, swept every tick
// against the bone bodies of all 64. Reports the cost per swinging combatant
// per tick and its share of the 32 us per-player tick budget ("budget_share").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "server/sim/core/arena_sim.h"
#include "shared/protocol/combatant_fields.h"

namespace {

constexpr double kPlayerTickBudget_us = 32.0;
constexpr int kPairs = 32;

std::unique_ptr<tw::ArenaSim> crowded_melee() {
    auto sim = std::make_unique<tw::ArenaSim>();
    // Eight columns of four pairs inside the bowl's ellipse around (68, 24).
    for (int p = 0; p < kPairs; ++p) {
        const float x = 54.0f + 4.0f * static_cast<float>(p % 8);
        const float z = 19.5f + 3.0f * static_cast<float>(p / 8);
        const float y = sim->eval_support_floor_y(x, 20.0f, z);
        const float yd = sim->eval_support_floor_y(x, 20.0f, z - 1.2f);
        sim->add_player_at(static_cast<uint64_t>(2 * p + 1), 0, "A", tw::Vec3{x, y, z}, 0.0f, false);
        sim->add_player_at(static_cast<uint64_t>(2 * p + 2), 0, "D", tw::Vec3{x, yd, z - 1.2f}, 3.14159265f, false);
    }
    for (int i = 0; i < 2 * kPairs; ++i) {
        auto& s = sim->slots[static_cast<size_t>(i)];
        s.state.hp = 1e9f;
        s.max_hp = 1e9f;
        sim->poses[static_cast<size_t>(i)] = tw::evaluate_skeleton_pose(s.state, sim->tuning);
        sim->sync_bone_bodies(i, sim->poses[static_cast<size_t>(i)]);
    }
    return sim;
}

void BM_BladeTracersCrowdedMelee(benchmark::State& state) {
    auto sim = crowded_melee();
    int swingers = 0;
    int hits = 0;
    double total_us = 0.0;
    // Each swinger's blade lies from its hand to past its foe's chest and
    // sweeps 0.8 m sideways through the foe each tick.
    std::vector<tw::SkeletonPose> blades(static_cast<size_t>(kPairs));
    for (int p = 0; p < kPairs; ++p) {
        tw::SkeletonPose& b = blades[static_cast<size_t>(p)];
        b = sim->poses[static_cast<size_t>(2 * p)];
        const tw::Vec3 chest = sim->poses[static_cast<size_t>(2 * p + 1)].chest_point;
        b.weapon_attached = true;
        for (int k = 0; k < tw::kBladePointCount; ++k)
            b.blade_points[k] = tw::Vec3{chest.x + 0.4f, chest.y, chest.z + 0.9f - 0.2f * static_cast<float>(k)};
    }
    uint32_t t = 0;
    for (auto _ : state) {
        for (int i = 0; i < 2 * kPairs; i += 2) {
            auto& s = sim->slots[static_cast<size_t>(i)];
            // Each tick a fresh release: the blade swept 12 cm sideways.
            tw::cf::enter_phase(s.state, 2, 0.3f);
            tw::cf::set_attack(s.state, 1);
            s.state.phase_timer = 0.15f;  // past the early part of the release that glances side cuts
            s.swing_hit_mask.clear();
            const tw::SkeletonPose& pose = blades[static_cast<size_t>(i / 2)];
            for (int k = 0; k < tw::kBladePointCount; ++k)
                s.prev_blade[static_cast<size_t>(k)] = pose.blade_points[k] + tw::Vec3{-0.8f, 0.0f, 0.0f};
            s.weapon_row_value = 0.0f;
            s.prev_blade_valid = 1;
            auto& v = sim->slots[static_cast<size_t>(i + 1)].state;
            tw::cf::clear_to_ready(v);
            v.vel = tw::Vec3{};
        }
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 2 * kPairs; i += 2) sim->step_blade_tracers(i, blades[static_cast<size_t>(i / 2)]);
        const auto t1 = std::chrono::steady_clock::now();
        total_us += std::chrono::duration<double, std::micro>(t1 - t0).count();
        swingers += kPairs;
        for (const auto& e : sim->events) hits += e.kind == tw::CombatEventKind::Hit ? 1 : 0;
        sim->events.clear();
        ++t;
    }
    const double per_us = total_us / static_cast<double>(swingers);
    state.counters["us_per_swinger_tick"] = per_us;
    state.counters["budget_share"] = per_us / kPlayerTickBudget_us;
    state.counters["hits_per_swing"] = static_cast<double>(hits) / static_cast<double>(swingers);
}
BENCHMARK(BM_BladeTracersCrowdedMelee)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
