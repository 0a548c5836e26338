// The stone meshes' gradient noise and the stream and mesh rules of their
// toolkit that the generators' goldens lean on: zero on the lattice, a
// period of 256, the shuffle, the stream's 32-bit draw, neighbour order and
// the smooth-normal fallbacks.
#include "client/shapes/rock_noise.h"
#include "client/shapes/rock_toolkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

namespace tw::procgen {
namespace {

TEST(RockNoise, ZeroOnTheLatticeAndPeriodicEvery256) {
    const ProcRockNoise3D noise(7);
    const float lattice[][3] = {{0, 0, 0}, {1, 2, 3}, {-1, -7, 255}, {300, -256, 12}, {-1000, 5, -3}};
    for (const auto& p : lattice) EXPECT_EQ(noise.eval(p[0], p[1], p[2]), 0.0f) << p[0];
    const float at[][3] = {{0.25f, 0.625f, 0.125f}, {-12.25f, 3.375f, 100.75f}, {5.5f, -0.25f, -9.125f}};
    int non_zero = 0;
    for (const auto& p : at) {
        const float v = noise.eval(p[0], p[1], p[2]);
        non_zero += v != 0.0f;
        EXPECT_LE(std::fabs(v), 1.1f);
        EXPECT_EQ(noise.eval(p[0] + 256.0f, p[1], p[2]), v);
        EXPECT_EQ(noise.eval(p[0], p[1] - 256.0f, p[2]), v);
        EXPECT_EQ(noise.eval(p[0], p[1], p[2] + 512.0f), v);
    }
    EXPECT_EQ(non_zero, 3);
}

TEST(RockNoise, TheShuffleIsAPermutationRepeatedOnce) {
    const ProcRockNoise3D a(1234), b(1234), c(1235);
    EXPECT_EQ(a.perm, b.perm);
    EXPECT_NE(a.perm, c.perm);
    std::array<uint8_t, 256> sorted{};
    std::copy(a.perm.begin(), a.perm.begin() + 256, sorted.begin());
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
        EXPECT_EQ(a.perm[static_cast<size_t>(i) + 256], a.perm[static_cast<size_t>(i)]);
    }
    // The first swap puts entry (seed x 1664525 + 1013904223) mod 256 at
    // 255, and no later swap reaches 255 again.
    const uint32_t w = 1234u * 1664525u + 1013904223u;
    EXPECT_EQ(a.perm[255], w % 256);
    // A golden over a small grid pins the hash, the gradients and the fades.
    uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < 64; ++i) {
        const float v = a.eval(0.37f * static_cast<float>(i) - 7.0f, 0.11f * static_cast<float>(i), 3.3f - 0.23f * static_cast<float>(i));
        h = (h ^ std::bit_cast<uint32_t>(v)) * 0x100000001b3ull;
    }
    EXPECT_EQ(h, 0x7d1ac888b2804c9full);
}

TEST(RockToolkit, The32BitDrawIsTheUpperHalfAndTheSignItsLowBit) {
    for (uint64_t seed : {1ull, 0xDEADBEEFull, 0ull}) {
        ProcRockRng a(seed), b(seed), c(seed), d(seed);
        EXPECT_EQ(a.next_u32(), static_cast<uint32_t>(b.next_u64() >> 32)) << seed;
        EXPECT_EQ(c.next_sign(), (d.next_u64() >> 32 & 1u) != 0 ? 1.0f : -1.0f) << seed;
    }
}

TEST(RockToolkit, NeighboursComeInFirstAppearanceOrderAndNormalsFallBack) {
    const proc_rock_detail::NeighborLists nb = proc_rock_detail::build_vertex_neighbors(4, {0, 1, 2, 2, 1, 3});
    EXPECT_EQ(nb[0], (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(nb[1], (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_EQ(nb[2], (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_EQ(nb[3], (std::vector<uint32_t>{2, 1}));
    // A vertex in no triangle takes its position's direction; one at the
    // origin takes +y.
    proc_rock_detail::WeldedRock r;
    r.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 3, 4}, {0, 0, 0}};
    r.indices = {0, 2, 1};
    r.normals.assign(5, Vec3{});
    proc_rock_detail::recompute_smooth_normals(r);
    EXPECT_EQ(r.normals[0], (Vec3{0, 1, 0}));
    EXPECT_NEAR(r.normals[3].y, 0.6f, 1e-6f);
    EXPECT_NEAR(r.normals[3].z, 0.8f, 1e-6f);
    EXPECT_EQ(r.normals[4], (Vec3{0, 1, 0}));
}

}  // namespace
}  // namespace tw::procgen
