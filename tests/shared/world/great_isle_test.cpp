/*
 * Checks the biome islands' terrain height, spring and stream, cavern footprint, trail weight,
 * tarn water and meshed surface. Most cases sample a function at a landmark worked out from the
 * biome's configuration row or its spring course, so they follow changes to those tables. The home
 * biome is checked against the starter island functions, to which the same calls must lead. Where
 * two paths must agree exactly, the floats are compared by their bits instead of with a tolerance.
 */
#include "shared/world/great_isle.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "shared/world/home_island.h"
#include "shared/world/terrain_noise.h"
#include "shared/world/world_test_support.h"
#include "support/same_bits.h"

namespace tw {
namespace {

using ::tw::testing::bits;
using ::tw::world_test::biome;

TEST(IslandHeight, SeedZeroAndHomeBiome) {
    for (int b = 1; b <= 7; ++b) {
        // The default seed is built from the raw biome number, so biome 1 gives 977 + 0x7E860001 =
        // 0x7E8603D2. Passing 0 must match passing this value outright.
        const uint64_t def = static_cast<uint64_t>(b) * 977u + 0x7E860001u;
        for (float x : {-120.0f, -31.7f, 0.0f, 55.5f}) {
            for (float z : {-60.0f, 12.25f, 90.0f}) {
                EXPECT_EQ(bits(sample_island_height(0, biome(b), x, z)), bits(sample_island_height(def, biome(b), x, z)));
                // The offsets of 0.3 and 0.9 move the point off the 2 m lattice, so interpolation
                // between vertices is covered as well.
                EXPECT_EQ(bits(sample_meshed_island_height(0, biome(b), x + 0.3f, z + 0.9f)),
                          bits(sample_meshed_island_height(def, biome(b), x + 0.3f, z + 0.9f)));
            }
        }
    }
    // The home island has one fixed terrain, so three different seeds must give the same heights
    // there.
    for (uint64_t seed : {0ull, 1ull, 0xDEADBEEFull}) {
        for (float x : {-60.0f, 0.0f, 68.0f}) {
            EXPECT_EQ(bits(sample_island_height(seed, biome(0), x, 24.0f)), bits(sample_starter_vertex_height(x, 24.0f)));
        }
    }
    // Other seeds give other islands.
    EXPECT_NE(sample_island_height(1, biome(1), 20.0f, 20.0f), sample_island_height(2, biome(1), 20.0f, 20.0f));
}

TEST(IslandHeight, RawBiomeValueDrivesTheBranches) {
    // Biome 7 reads row 2 (radius 115) but is not Wind: landing height 7.8,
    // no stepped highlands, pool 20.0 and plateau 16.8.
    const SpringCourse c7 = biome_spring_course(biome(7), 2.4f);
    // Both courses use the same radius, and biome 2 sits 3.7 higher at the pool and at the
    // plateau. The drop between the two stays 3.2 in either case.
    const SpringCourse c2 = biome_spring_course(biome(2), 2.4f);
    EXPECT_EQ(c7.pool_y, 20.0f);
    EXPECT_EQ(c7.plateau_y, 16.8f);
    EXPECT_EQ(c2.pool_y, 23.7f);
    EXPECT_EQ(c2.plateau_y, 20.5f);
    EXPECT_EQ(c7.pool_x, c2.pool_x);  // both placed by radius 115
    EXPECT_EQ(c7.pts[3].x, -0.94f * 115.0f + 0.35f);
    const float zs = island_biome_config(biome(2)).trail_start_z;
    // Sampled 1.2 m past the start of row 2's trail, which both biomes share. The gap between
    // 10.44 and 7.75 therefore comes from the biome value and not from the row.
    EXPECT_NEAR(sample_island_height(5, biome(2), 0.0f, zs + 1.2f), 10.44f, 0.1f);
    EXPECT_NEAR(sample_island_height(5, biome(7), 0.0f, zs + 1.2f), 7.75f, 0.1f);
}

TEST(IslandHeight, OpenSeaFloor) {
    for (int b = 1; b <= 4; ++b) {
        for (uint64_t seed : {0ull, 99ull}) {
            for (auto [x, z] : {std::pair{0.0f, 300.0f}, {250.0f, -10.0f}, {40.0f, -260.0f}}) {
                // The noise takes the resolved seed. With the raw 0 the expected floor below would
                // be computed from other noise than the sampler uses.
                const uint64_t e = island_effective_seed(seed, biome(b));
                const float nb = detail::fbm4_det(0.017f * x, 0.017f * z, e);
                const float nf = detail::fbm4_det(0.055f * x, 0.055f * z, e ^ 0xA5A5u);
                const float h = sample_island_height(seed, biome(b), x, z);
                // The floor is rebuilt from broad noise and finer noise, the latter with its seed
                // altered by 0xA5A5 so that the two patterns differ.
                EXPECT_NEAR(h, ((nb - 0.46f) * 3.8f + (nf - 0.45f) * 1.4f) - 17.5f, 1e-5f);
                // With both noise values at 0 the formula gives -1.748 - 0.63 - 17.5 = -19.878,
                // which sets this lower limit.
                EXPECT_GE(h, -19.88f);
                EXPECT_LE(h, -15.0f);
            }
        }
        // Just beyond the coast the floor has started to fall from -4.8.
        const float R = island_biome_config(biome(b)).radius;
        const float shelf = sample_island_height(3, biome(b), 0.0f, 1.3f * R);
        EXPECT_LT(shelf, -4.8f);
        EXPECT_GT(shelf, -19.88f);
    }
    // Non-finite positions read as open sea, never a crash.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN and infinity are tried in either coordinate, because lattice and noise lookups would
    // otherwise have to turn them into cell indices.
    for (int b = 1; b <= 4; ++b) {
        EXPECT_TRUE(std::isfinite(sample_island_height(1, biome(b), nan, 0.0f))) << b;
        EXPECT_TRUE(std::isfinite(sample_island_height(1, biome(b), 0.0f, nan))) << b;
        EXPECT_TRUE(std::isfinite(sample_island_height(1, biome(b), std::numeric_limits<float>::infinity(), nan))) << b;
        EXPECT_TRUE(std::isfinite(sample_meshed_island_height(1, biome(b), -std::numeric_limits<float>::infinity(), 3.0f)));
    }
}

TEST(SpringAndStream, PoolCentreAndRim) {
    for (int b = 1; b <= 4; ++b) {
        const SpringCourse c = biome_spring_course(biome(b), 2.4f);
        float s = 0, d = 0, t = 0;
        Vec3 flow{};
        bool in_pool = false;
        ASSERT_TRUE(evaluate_biome_spring_and_river(0, biome(b), c.pool_x, 26.0f, s, d, flow, t, &in_pool));
        EXPECT_EQ(s, c.pool_y);
        EXPECT_EQ(d, 2.25f);
        EXPECT_NEAR(t, 0.36f, 1e-6f);
        // In plan the flow has length 0.65, and the 0.5 upwards is added to it: the spring wells
        // up while it drifts towards the stream.
        EXPECT_NEAR(flow.x, -0.611f, 1e-3f);
        EXPECT_NEAR(flow.y, 0.5f, 1e-6f);
        EXPECT_NEAR(flow.z, -0.221f, 1e-3f);
        EXPECT_TRUE(in_pool);

        // The farthest x whose distance from the centre still rounds to 5.4.
        float rim_x = c.pool_x + 5.4f;
        while (hypot_f(rim_x - c.pool_x, 0.0f) > 5.4f) rim_x = std::nextafter(rim_x, c.pool_x);
        ASSERT_TRUE(evaluate_biome_spring_and_river(0, biome(b), rim_x, 26.0f, s, d, flow, t, &in_pool));
        EXPECT_NEAR(d, 0.16f, 1e-5f);
        EXPECT_EQ(t, 0.0f);
        // The rim still returns true with a depth of 0.16, but in_pool is already false there.
        // Callers can't treat the two results as the same thing.
        EXPECT_FALSE(in_pool);
    }
    // Biome 0 has no spring; in_pool is still cleared on entry.
    float s = 7, d = 7, t = 7;
    // The outputs start at 7 so that a write on the failing path would show. Surface and depth
    // must keep their value when the function returns false.
    Vec3 flow{7, 7, 7};
    bool in_pool = true;
    EXPECT_FALSE(evaluate_biome_spring_and_river(0, biome(0), 0.0f, 26.0f, s, d, flow, t, &in_pool));
    EXPECT_FALSE(in_pool);
    EXPECT_EQ(s, 7.0f);
    EXPECT_EQ(d, 7.0f);
}

TEST(SpringAndStream, CourseEndBendAndOutputs) {
    const float R = island_biome_config(biome(1)).radius;
    const float K = -0.94f * R;
    float s = 0, d = 0, t = 0;
    Vec3 flow{};
    struct Case { const char* name; uint64_t seed; float x, z; bool want; };
    // Bit 2 of the seed chooses the side of the bend. It is clear in seed 0 and also in biome 1's
    // default, 0x7E8603D2, while seed 4 sets it.
    const SpringCourse plus = biome_spring_course(biome(1), 2.4f);
    const SpringCourse minus = biome_spring_course(biome(1), -2.4f);
    const Case cases[] = {
        {"course end", 0, K, 18.0f, true},
        {"past x = -0.94R - 0.5, within the half width", 0, K - 1.0f, 18.0f, false},
        {"bend +2.4 on Q1 with bit 2 clear", 0, plus.pts[1].x, plus.pts[1].z, true},
        {"bend -2.4 on Q1 with bit 2 set", 4, minus.pts[1].x, minus.pts[1].z, true},
        {"far from the course", 0, 50.0f, -50.0f, false},
    };
    for (const Case& c : cases) {
        // The last argument is optional, so nullptr must work for points inside and outside the
        // water.
        EXPECT_EQ(evaluate_biome_spring_and_river(c.seed, biome(1), c.x, c.z, s, d, flow, t, nullptr), c.want) << c.name;
    }
    // On the course: the surface is the course elevation, the flow runs
    // downstream (-x) in plan, turbulence within its clamp.
    ASSERT_TRUE(evaluate_biome_spring_and_river(0, biome(1), plus.pts[2].x, plus.pts[2].z, s, d, flow, t, nullptr));
    EXPECT_NEAR(s, plus.pts[2].y, 1e-5f);
    EXPECT_LT(flow.x, 0.0f);
    EXPECT_EQ(flow.y, 0.0f);
    EXPECT_GE(t, 0.06f);
    EXPECT_LE(t, 0.88f);
    EXPECT_GT(d, 0.05f);
}

TEST(CavernFootprint, MarginsPerPart) {
    const float R = island_biome_config(biome(1)).radius;
    const float G = -0.6f * R;
    const SpringCourse c = biome_spring_course(biome(1), 2.4f);
    struct Case { const char* name; int b; float x, z, margin; bool want; };
    // The pool has a radius of 5.4, and a margin adds at most 1.5, which makes 6.9. The point at
    // 6.8 is therefore inside. The point at (7, 7.5) from the centre is about 10.3 away and stays
    // outside, although an uncapped margin of 10 would reach it.
    const Case cases[] = {
        {"home island never", 0, G, 18.0f, 10.0f, false},
        {"bay centre", 1, G, 18.0f, 0.0f, true},
        {"channel with margin 10", 1, G + 9.0f, 34.0f, 10.0f, true},
        {"same point with margin 0", 1, G + 9.0f, 34.0f, 0.0f, false},
        {"pool and course take margin 1.5 at most", 1, c.pool_x + 7.0f, 33.5f, 10.0f, false},
        {"pool rim with margin 1.5", 1, c.pool_x + 6.8f, 26.0f, 1.5f, true},
        {"course with bend -2.4", 1, biome_spring_course(biome(1), -2.4f).pts[1].x, 20.088f, 0.0f, true},
        {"far inland", 1, 40.0f, -40.0f, 10.0f, false},
    };
    for (const Case& k : cases) EXPECT_EQ(is_in_waterfall_cavern_footprint(biome(k.b), k.x, k.z, k.margin), k.want) << k.name;
}

TEST(TrailWeight, BandAndClearings) {
    const IslandBiomeConfig& row = island_biome_config(biome(3));
    const float zs = row.trail_start_z;
    const float ze = row.trail_end_z;
    struct Case { const char* name; int b; float x, z; float want; };
    // The landing clearing fades out between 4 and 9.5 m, so at 4.5 m it would still give some
    // weight by itself. The expected 0 shows that the limit of the trail's z band is applied
    // before the clearings.
    const Case cases[] = {
        {"trail centre", 3, detail::trail_center_x(biome(3), 30.0f), 30.0f, 1.0f},
        {"landing clearing", 3, 0.0f, zs, 1.0f},
        {"far clearing", 3, 0.0f, ze - 12.0f, 1.0f},
        {"below the band next to the landing clearing", 3, 0.0f, zs - 4.5f, 0.0f},
        {"band edge", 3, 0.0f, zs - 4.0f, smoothstep(9.5f, 4.0f, 4.0f)},
        {"above the band", 3, 0.0f, ze + 2.5f, 0.0f},
        {"off the trail", 3, 30.0f, 30.0f, 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(island_trail_path_weight(biome(c.b), c.x, c.z), c.want) << c.name;
    for (float x : {4.0f, 16.0f, -56.0f}) {
        EXPECT_EQ(island_trail_path_weight(biome(0), x, 1.5f), starter_island_road_or_plaza_weight(x, 1.5f));
    }
}

TEST(HighlandTarn, WaterFootprintTable) {
    // The edge cases use one point twice: 15 m from the tarn's centre is dry with margin 0 and wet
    // with 2.5. The river is cut out inside the colosseum's ellipse, so a point on its course
    // there must read as dry.
    struct Case { const char* name; float x, z, margin; bool want; };
    const Case cases[] = {
        {"tarn disc", -78.0f, 16.0f, 0.0f, true},
        {"tarn edge widened", -78.0f, 31.0f, 2.5f, true},
        {"tarn edge", -78.0f, 31.0f, 0.0f, false},
        {"outflow", -98.0f, 26.5f, 0.0f, true},
        {"river outside the colosseum", -4.0f, -23.0f, 0.0f, true},
        {"river inside the colosseum ellipse", 68.0f, 10.0f, 0.0f, false},
        {"stream mouth", -130.0f, 34.0f, 0.0f, true},
        {"beyond the mouth", -170.0f, 34.0f, 0.0f, false},
        {"dry hillside", 20.0f, -60.0f, 1.0f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_in_highland_tarn_or_stream(c.x, c.z, c.margin), c.want) << c.name;
}

TEST(MeshedHeight, LatticeVerticesDiagonalsAndFlora) {
    for (int b = 1; b <= 4; ++b) {
        for (auto [x, z] : {std::pair{-40.0f, 12.0f}, {0.0f, 0.0f}, {22.0f, -36.0f}}) {
            EXPECT_EQ(bits(sample_meshed_island_height(9, biome(b), x, z)), bits(sample_island_height(9, biome(b), x, z)));
        }
        const float h00 = sample_island_height(9, biome(b), 20.0f, 30.0f);
        const float h01 = sample_island_height(9, biome(b), 20.0f, 32.0f);
        const float h11 = sample_island_height(9, biome(b), 22.0f, 32.0f);
        // The point lies three quarters into the cell on both axes, on its diagonal. On paper h01
        // cancels and leaves h00 + 0.75 * (h11 - h00). It stays in the expression because the
        // rounding has to match the mesh bit for bit.
        EXPECT_EQ(bits(sample_meshed_island_height(9, biome(b), 21.5f, 31.5f)),
                  bits(h00 + (h01 - h00) * 0.75f + (h11 - h01) * 0.75f));
        EXPECT_EQ(bits(flora_detail::sample_flora_terrain_height(biome(b), 9, 13.3f, -7.1f)),
                  bits(sample_meshed_island_height(9, biome(b), 13.3f, -7.1f)));
        // The flora functions take the biome before the seed, the reverse of the height samplers.
        const Vec3 n = flora_detail::sample_flora_terrain_normal(biome(b), 0, 13.3f, -7.1f);
        EXPECT_NEAR(length(n), 1.0f, 1e-6f);
        EXPECT_GT(n.y, 0.0f);
    }
    EXPECT_EQ(bits(flora_detail::sample_flora_terrain_height(biome(0), 9, 13.3f, -7.1f)),
              bits(sample_starter_island_height(13.3f, -7.1f)));
    EXPECT_EQ(bits(sample_meshed_island_height(9, biome(0), 13.3f, -7.1f)), bits(sample_starter_island_height(13.3f, -7.1f)));
    // The seed is 5 here, but the starter normal takes none, so it must have no effect on the home
    // island.
    const Vec3 n0 = flora_detail::sample_flora_terrain_normal(biome(0), 5, 13.3f, -7.1f);
    const Vec3 s0 = sample_starter_island_normal(13.3f, -7.1f);
    EXPECT_EQ(bits(n0.x), bits(s0.x));
    EXPECT_EQ(bits(n0.y), bits(s0.y));
    EXPECT_EQ(bits(n0.z), bits(s0.z));
}

}  // namespace
}  // namespace tw
