/*
 * Pins the island terrain's biome table, seed choice, smoothstep, four-octave value noise, trail
 * curve and 2 m lattice sampling to exact expected results. Expected values are literals, or are
 * recomputed here: `corner` rebuilds the lattice hash on its own, and two noise tests sum its
 * results with halving amplitudes. Many comparisons are on float bits or exact equality, so the
 * order of float operations in an expected expression is part of what is checked. Tolerances
 * appear just where sin is taken at the float pi. The tests share no mutable state and can run in
 * any order.
 */
#include "shared/world/terrain_noise.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include "shared/world/world_test_support.h"
#include "support/same_bits.h"

namespace tw {
namespace {

using ::tw::testing::bits;
using ::tw::world_test::biome;

TEST(BiomeTable, RowsAndModuloLookup) {
    struct Row { int id; const char* name; float radius, relief, zs, ze; int node_kind; const char* guardian; };
    const Row rows[] = {
        {0, "The Gloaming Barrows", 98, 16.5f, -43, 0, 2, "Barrow Thrall"},
        {1, "Cragwood Elder-Forest", 120, 18, -54, 116, 3, "Cragwood Warden"},
        {2, "Gale-Spire Highlands", 115, 26, -48, 111, 4, "Highland Gale-Wraith"},
        {3, "Cinder-Ash Caldera", 130, 24, -58, 126, 5, "Caldera Cinder-Knight"},
        {4, "The Violet Shroud", 140, 28, -64, 136, 6, "Shroud Acolyte"},
    };
    for (const Row& r : rows) {
        const IslandBiomeConfig& c = island_biome_config(biome(r.id));
        EXPECT_EQ(c.id, r.id);
        EXPECT_STREQ(c.name, r.name);
        EXPECT_STREQ(c.guardian, r.guardian);
        EXPECT_EQ(c.radius, r.radius);
        EXPECT_EQ(c.relief, r.relief);
        EXPECT_EQ(c.trail_start_z, r.zs);
        EXPECT_EQ(c.trail_end_z, r.ze);
        EXPECT_EQ(c.node_kind, r.node_kind);
        // Any biome value finds the row of value mod 5.
        EXPECT_EQ(&island_biome_config(biome(r.id + 5)), &c);
        // 250 is a multiple of 5, so id 4 becomes 254 and still lands on row 4. Comparing
        // addresses proves the lookup returns the same row object, not an equal copy.
        EXPECT_EQ(&island_biome_config(biome(r.id + 250)), &c);
    }
    // 7 mod 5 is 2, hence the radius of row 2.
    EXPECT_EQ(island_biome_config(biome(7)).radius, 115.0f);
    EXPECT_EQ(island_biome_config(biome(5)).id, 0);
    EXPECT_STREQ(island_biome_config(biome(0)).subtitle, "Home Fjord Highland Woods (PvE)");
    EXPECT_EQ(island_biome_config(biome(3)).extra_byte0, 7);
    EXPECT_EQ(island_biome_config(biome(3)).extra_byte1, 3);
    EXPECT_EQ(island_biome_config(biome(4)).extra_factor, 0.78f);
}

TEST(EffectiveSeed, ZeroSelectsBiomeDefault) {
    // 3 * 977 is 2931 (0xB73), so the expected seed is 0x7E860B74.
    EXPECT_EQ(island_effective_seed(0, biome(3)), 3u * 977u + 0x7E860001u);
    EXPECT_EQ(island_effective_seed(0, biome(0)), 0x7E860001u);
    EXPECT_EQ(island_effective_seed(0, biome(7)), 7u * 977u + 0x7E860001u);  // raw biome value
    EXPECT_EQ(island_effective_seed(42, biome(3)), 42u);
    // All 64 bits set must come back unchanged, which a seed narrowed to 32 bits would fail.
    EXPECT_EQ(island_effective_seed(~0ull, biome(1)), ~0ull);
}

// Reversed edges work because the sign cancels in (v - a) / (b - a): for {1, 0, 0.25} that is
// -0.75 / -1 = 0.75, and 0.75² * (3 - 2 * 0.75) = 0.84375.
TEST(Smoothstep, EdgesReversedAndNaN) {
    struct Case { float a, b, v, want; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0, 1, -1, 0}, {0, 1, 2, 1}, {0, 1, 0.5f, 0.5f}, {1, 0, 0, 1}, {1, 0, 1, 0},
        {1, 0, 0.25f, 0.84375f}, {0, 1, nan, 0}, {2, 2, 2, 0},  // zero-width edge: 0/0 is NaN -> 0
    };
    for (const Case& c : cases) EXPECT_EQ(smoothstep(c.a, c.b, c.v), c.want) << c.a << " " << c.b << " " << c.v;
    EXPECT_EQ(clamp01(nan), 0.0f);
    // -0.0f equals 0.0f under ==, so this accepts a zero of either sign.
    EXPECT_EQ(clamp01(-0.0f), 0.0f);
}

// Independent restatement of one corner for the lattice-point checks.
float corner(int32_t i, int32_t j, uint64_t seed) {
    // The cast through uint32_t zero-extends: cell -1 enters the product as 0xFFFFFFFF. Sign
    // extension would give a different hash for negative cells.
    uint64_t h = seed ^ (uint64_t{static_cast<uint32_t>(i)} * 0x9E3779B185EBCA87ull) ^
                 (uint64_t{static_cast<uint32_t>(j)} * 0xC2B2AE3D27D4EB4Full);
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
    // The low 16 bits span 0 to 65535, so both 0 and 1 can be reached exactly.
    return static_cast<float>(h & 0xFFFF) / 65535.0f;
}

TEST(Fbm4Det, OriginIsWeightedCornerSum) {
    for (uint64_t seed : {0ull, 1ull, 0x7E14202ull, 0xFFFFFFFFFFFFFFFFull}) {
        float want = 0.0f;
        float amp = 0.5f;
        for (int n = 0; n < 4; ++n) {
            // At the origin every octave's coordinate is 0, so just the seed tells the octaves
            // apart. The sum is unsigned and wraps: the all-ones seed gives 0x1336 for n = 1.
            want += amp * corner(0, 0, seed + static_cast<uint64_t>(n) * 0x1337u);
            amp *= 0.5f;
        }
        EXPECT_EQ(bits(detail::fbm4_det(0.0f, 0.0f, seed)), bits(want)) << seed;
    }
}

TEST(Fbm4Det, LatticePointOfEveryOctave) {
    // At |x|, |z| >= 2^24 every product with the octave frequency is an
    // integral float, so each octave reads one corner. Negative coordinates
    // check the zero-extended 32-bit pattern of the cell index.
    struct Case { float x, z; };
    const Case cases[] = {{16777216.0f, 33554432.0f}, {-16777216.0f, 16777216.0f}, {-20000000.0f, -30000000.0f}};
    for (const Case& c : cases) {
        const uint64_t seed = 0x86B4AA00D00D0001ull;
        float want = 0.0f;
        float amp = 0.5f;
        float freq = 1.0f;
        for (int n = 0; n < 4; ++n) {
            const float u = freq * c.x;
            const float v = freq * c.z;
            // Guards the premise of one corner per octave: a fractional u would blend neighbouring
            // corners and make the expected sum meaningless.
            ASSERT_EQ(u, std::floor(u));
            // The last frequency is about 8.49, so the largest product here is about 285 million
            // and the int32_t casts stay in range.
            want += amp * corner(static_cast<int32_t>(u), static_cast<int32_t>(v), seed + n * 0x1337ull);
            amp *= 0.5f;
            freq *= 2.04f;
        }
        EXPECT_EQ(bits(detail::fbm4_det(c.x, c.z, seed)), bits(want)) << c.x << "," << c.z;
    }
}

TEST(Fbm4Det, StaysInRangeForAnyInput) {
    // The fixed engine seed makes a failure repeatable. The same engine also supplies the noise
    // seeds below, so adding or removing a draw shifts the later ones.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<float> near(-3000.0f, 3000.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::pair<float, float>> pts = {{inf, 0}, {-inf, 1}, {nan, nan}, {3e9f, -3e9f}, {-2147483648.0f, 0},
                                                {2147483520.0f, 1e38f}, {-1e-40f, 1e-40f}};
    for (int i = 0; i < 20000; ++i) pts.push_back({near(rng), near(rng)});
    for (int i = 0; i < 2000; ++i) {
        uint32_t a = static_cast<uint32_t>(rng()), b = static_cast<uint32_t>(rng());
        pts.push_back({std::bit_cast<float>(a), std::bit_cast<float>(b)});  // any bit pattern
    }
    for (auto [x, z] : pts) {
        const float v = detail::fbm4_det(x, z, rng());
        // NaN fails this comparison too, so the check also proves the result is a number.
        ASSERT_GE(v, 0.0f) << x << "," << z;
        // 0.9375 is 0.5 + 0.25 + 0.125 + 0.0625, the sum reached when all corners are 1.
        ASSERT_LE(v, 0.9375f) << x << "," << z;
    }
}

TEST(TrailCenter, ZeroAtAndBeyondTrailEnds) {
    // Starts at 1 because biome 0 follows a curve of its own, checked further down.
    for (int b = 1; b <= 4; ++b) {
        const IslandBiomeConfig& row = island_biome_config(biome(b));
        for (float z : {row.trail_end_z, row.trail_end_z + 0.5f, row.trail_end_z + 100.0f}) {
            EXPECT_EQ(detail::trail_center_x(biome(b), z), 0.0f) << b << " z " << z;
        }
        // The far side reads sin(pi) of the float pi: zero within rounding.
        for (float z : {row.trail_start_z, row.trail_start_z - 1.0f, row.trail_start_z - 500.0f}) {
            EXPECT_NEAR(detail::trail_center_x(biome(b), z), 0.0f, 1e-5f) << b << " z " << z;
        }
        const float mid = 0.5f * (row.trail_start_z + row.trail_end_z);
        // Keeps a curve that is zero everywhere from passing the end checks above.
        EXPECT_GT(std::fabs(detail::trail_center_x(biome(b), mid)), 0.1f);
    }
    // Home variant: its own span from z = -18.2 down to -172.
    EXPECT_EQ(detail::trail_center_x(biome(0), -18.2f), 0.0f);
    EXPECT_EQ(detail::trail_center_x(biome(0), 30.0f), 0.0f);
    EXPECT_NEAR(detail::trail_center_x(biome(0), -172.0f), 0.0f, 1e-5f);
    // 153.8 is the length from -18.2 to -172; z = -60 lies 41.8 along it, about 0.27 of the way.
    const float a = kPi * ((-18.2f - -60.0f) / 153.8f);
    // The factors stand in a different order from the generic curve's below. Regrouping them can
    // change the last bit and break the exact comparison.
    EXPECT_EQ(detail::trail_center_x(biome(0), -60.0f), sin_f(a) * 11.5f * sin_f(1.5f * a));
    // Biome 5 reads row 0 but is not the home value: generic curve over row 0's span.
    EXPECT_EQ(detail::trail_center_x(biome(5), 0.0f), 0.0f);
    const float a5 = kPi * clamp01((0.0f - -20.0f) / (0.0f - -43.0f));
    EXPECT_EQ(detail::trail_center_x(biome(5), -20.0f), sin_f(a5) * sin_f(1.85f * a5) * 12.0f);
}

TEST(Lattice2m, VertexDiagonalAndTriangles) {
    std::vector<std::pair<float, float>> calls;
    // Records the sample positions in call order, so the test sees which corners were read as well
    // as the height.
    auto H = [&](float x, float z) {
        calls.push_back({x, z});
        return 0.37f * x * x - 1.3f * z + 0.01f * x * z;
    };
    struct Case { const char* name; float x, z; bool second_corner_is_x0z2; };
    const Case cases[] = {
        {"vertex", 4.0f, -6.0f, true},            // fx = fz = 0: diagonal branch
        {"diagonal", 3.0f, -5.0f, true},          // fx = fz = 0.5
        {"lower triangle", 3.5f, -5.5f, false},   // fx 0.75 > fz 0.25
        {"upper triangle", 2.5f, -4.5f, true},    // fx 0.25 < fz 0.75
    };
    for (const Case& c : cases) {
        calls.clear();
        const float h = sample_lattice_2m(H, c.x, c.z);
        // Must be an ASSERT, since the checks below index calls[2].
        ASSERT_EQ(calls.size(), 3u) << c.name;
        // Floor, not truncation, finds the cell for negative coordinates: z = -5.5 gives -2.75,
        // then -3, so gz is -6; truncating would give -4.
        const float gx = 2.0f * std::floor(c.x * 0.5f);
        const float gz = 2.0f * std::floor(c.z * 0.5f);
        // The third sample is the corner that depends on the triangle. For (3.5, -5.5) the cell
        // starts at (2, -6) and the corner is (4, -6); for (2.5, -4.5) it is (2, -4).
        EXPECT_EQ(calls[2].first, c.second_corner_is_x0z2 ? gx : gx + 2.0f) << c.name;
        EXPECT_EQ(calls[2].second, c.second_corner_is_x0z2 ? gz + 2.0f : gz) << c.name;
        if (std::string(c.name) == "vertex") {
            calls.clear();
            // On a vertex the other two corners must add nothing, so the result matches the direct
            // height bit for bit.
            EXPECT_EQ(bits(h), bits(H(c.x, c.z)));
        }
    }
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(Fbm4Det, CornerValueMultiplyEqualsDivisionForEveryK) {
    // Runs through all 65536 inputs because rounding could differ for a single k. The counter is
    // wider than 16 bits so that it can pass 0xFFFF and end the loop.
    for (uint32_t k = 0; k <= 0xFFFF; ++k) {
        ASSERT_EQ(std::bit_cast<uint32_t>(detail::corner_value_from_bits(k)),
                  std::bit_cast<uint32_t>(static_cast<float>(k) / 65535.0f)) << k;
    }
    // Only the low 16 bits of the hash are read.
    EXPECT_EQ(detail::corner_value_from_bits(0xABCD0000FFFFull), 1.0f);
}

}  // namespace
}  // namespace tw
