// The remembered lattice vertices must be the vertex functions' own bits at
// every argument: on the lattice inside the windows, at their edges, off the
// lattice, at -0, NaN and infinities, from several threads at once, and for
// great isles asked in turn (more pairs than a thread keeps).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"
#include "shared/world/lattice_vertex_cache.h"
#include "support/same_bits.h"

namespace tw {
namespace {

using ::tw::testing::bits;

// Coordinates worth asking along one axis: vertices near and at the window
// edges (home +-320, cavern -160/0 and -32/96, isles +-224), odd and
// fractional values, signed zeros and non-finite values.
std::vector<float> probe_coords() {
    std::vector<float> out = {-0.0f, 0.0f, 1.0f, -1.0f, 0.5f, -2.0f, 2.0f, 2.0000002f, -1.9999999f,
                              1e-30f, -1e-30f, std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY,
                              1e9f, -1e9f};
    for (float edge : {-320.0f, 320.0f, -224.0f, 224.0f, -160.0f, -32.0f, 96.0f}) {
        for (float d : {-4.0f, -2.0f, 0.0f, 2.0f, 4.0f}) out.push_back(edge + d);
    }
    return out;
}

TEST(LatticeVertexCache, MatchesTheVertexFunctionsAtEdgesAndOddArguments) {
    const std::vector<float> c = probe_coords();
    for (float x : c) {
        for (float z : c) {
            EXPECT_EQ(bits(starter_vertex_height_cached(x, z)), bits(sample_starter_vertex_height(x, z)))
                << x << " " << z;
            EXPECT_EQ(bits(sub_graveyard_cavern_vertex_y_cached(x, z)),
                      bits(sample_sub_graveyard_cavern_vertex_y(x, z)))
                << x << " " << z;
            EXPECT_EQ(bits(island_vertex_height_cached(7, IslandBiome::Fire, x, z)),
                      bits(sample_island_height(7, IslandBiome::Fire, x, z)))
                << x << " " << z;
        }
    }
}

// A sweep of lattice vertices (every tile of the windows is touched) from
// four threads at once; each thread compares against the direct call.
TEST(LatticeVertexCache, ConcurrentSweepsAgree) {
    auto sweep = [](int phase, int* mismatches) {
        for (int iz = -170 + phase; iz < 170; iz += 7) {
            for (int ix = -170; ix < 170; ix += 5) {
                const float x = static_cast<float>(2 * ix);
                const float z = static_cast<float>(2 * iz);
                if (bits(starter_vertex_height_cached(x, z)) != bits(sample_starter_vertex_height(x, z))) {
                    ++*mismatches;
                }
                if (bits(sub_graveyard_cavern_vertex_y_cached(x * 0.25f - 80.0f, z * 0.25f + 32.0f)) !=
                    bits(sample_sub_graveyard_cavern_vertex_y(x * 0.25f - 80.0f, z * 0.25f + 32.0f))) {
                    ++*mismatches;
                }
            }
        }
    };
    int mismatches[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(sweep, t, &mismatches[t]);
    for (std::thread& t : threads) t.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

// Three (seed, biome) pairs asked in turn evict each other from a thread's
// two tables; every answer must still be the direct one.
TEST(LatticeVertexCache, GreatIslePairsTakenInTurn) {
    struct Pair { uint64_t seed; IslandBiome biome; };
    const Pair pairs[] = {{0, IslandBiome::Earth}, {0x5EED, IslandBiome::Earth}, {0x5EED, IslandBiome::Aether}};
    for (int round = 0; round < 3; ++round) {
        for (const Pair& p : pairs) {
            for (int k = 0; k < 40; ++k) {
                const float x = static_cast<float>(2 * (k * 11 % 230 - 115));
                const float z = static_cast<float>(2 * (k * 17 % 230 - 115));
                ASSERT_EQ(bits(island_vertex_height_cached(p.seed, p.biome, x, z)),
                          bits(sample_island_height(p.seed, p.biome, x, z)))
                    << round << " " << x << " " << z;
            }
        }
    }
    // The home biome shares the home island's table whatever the seed.
    EXPECT_EQ(bits(island_vertex_height_cached(99, IslandBiome::HomeFjord, 10.0f, -40.0f)),
              bits(sample_starter_vertex_height(10.0f, -40.0f)));
}

}  // namespace
}  // namespace tw
