// The instance batches' per-frame packing for a hub frame of 96 warriors:
// the still pieces they wear (35 placements a warrior over 300 stored
// pieces), the world-kit instances in view (349 over twelve kits, a third
// with distance levels) and the rigid bones (1,152 over the bone lists), each
// finalized as the frame does it after its lists were filled. The ratio is
// to a 4 ms share of the frame.
#include "client/render/instance_batch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr double kFrameShare_ms = 4.0;
constexpr int kWarriors = 96;
constexpr int kPiecesPerWarrior = 35;
constexpr int kStoredPieces = 300;
constexpr int kKitInstances = 349;
constexpr int kKitsInView = 12;
constexpr int kBonesPerWarrior = 12;

tw::Vec3 warrior_spot(int w) {
    return {-20.0f + 2.5f * static_cast<float>(w % 16), 0.0f, 10.0f + 3.0f * static_cast<float>(w / 16)};
}

tw::Quat turn(float yaw) { return tw::Quat::from_axis_angle({0, 1, 0}, yaw); }

struct HubInstances {
    tw::PieceInstanceBatch pieces;
    tw::InstanceBatch kits;
    tw::BoneInstanceBatch bones;
    tw::Vec3 camera{0.0f, 1.7f, 0.0f};

    HubInstances() {
        std::vector<tw::GpuVertex> tri(3);
        for (int i = 0; i < 3; ++i) tri[static_cast<size_t>(i)].pos[i] = 0.1f;
        for (int p = 0; p < kStoredPieces; ++p) pieces.add_piece(0x1000u + static_cast<uint64_t>(p), tri.data(), tri.size());
    }

    // The lists as the combatant and world-mesh phases leave them.
    void fill(int frame) {
        pieces.clear();
        kits.clear();
        for (auto& b : bones.lists)
            for (auto& l : b) l.clear();
        const float sway = 0.01f * static_cast<float>(frame % 100);
        for (int w = 0; w < kWarriors; ++w) {
            const tw::Vec3 at = warrior_spot(w);
            for (int k = 0; k < kPiecesPerWarrior; ++k) {
                const uint32_t piece = static_cast<uint32_t>((w * 7 + k * 13) % kStoredPieces);
                pieces.add_instance(piece, at + tw::Vec3{0.0f, 0.05f * static_cast<float>(k), 0.0f},
                                    turn(sway + 0.1f * static_cast<float>(k)), 1.0f + 0.01f * static_cast<float>(w % 5),
                                    {1, 1, 1});
            }
            for (int b = 0; b < kBonesPerWarrior; ++b)
                bones.add_bone(static_cast<tw::BoneId>(b), at + tw::Vec3{0.0f, 0.15f * static_cast<float>(b), 0.0f},
                               turn(sway), {1, 1, 1}, {1, 1, 1}, 0.0f, static_cast<uint8_t>(w % 3));
        }
        for (int i = 0; i < kKitInstances; ++i) {
            const float a = 0.37f * static_cast<float>(i);
            const tw::Vec3 at{60.0f * std::cos(a) * static_cast<float>(i % 7 + 1) / 7.0f, 0.0f,
                              60.0f * std::sin(a) * static_cast<float>(i % 5 + 1) / 5.0f};
            kits.add_instance(static_cast<tw::WorldKitId>(i % kKitsInView), at, turn(a), {1, 1, 1}, {1, 1, 1}, 0.5f);
        }
    }

    void finalize() {
        kits.finalize(tw::kDefaultKitInstanceCapacity, camera, true);
        bones.finalize(tw::kBoneInstanceCapacity);
        pieces.finalize();
    }
};

void BM_HubInstanceFinalize(benchmark::State& state) {
    HubInstances h;
    double seconds = 0.0;
    int frame = 0;
    for (auto _ : state) {
        h.fill(frame++);
        const auto t0 = std::chrono::steady_clock::now();
        h.finalize();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(h.pieces.packed.data());
    }
    const double ms = state.iterations() > 0 ? 1e3 * seconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["finalize_ms"] = ms;
    state.counters["ratio_to_4ms"] = ms / kFrameShare_ms;
    state.counters["piece_instances"] = static_cast<double>(h.pieces.packed.size());
    state.counters["kit_instances"] = static_cast<double>(h.kits.packed.size());
    state.counters["bone_instances"] = static_cast<double>(h.bones.packed.size());
}
BENCHMARK(BM_HubInstanceFinalize)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
