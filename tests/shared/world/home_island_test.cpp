/*
 * Checks the fixed home island: terrain height and its mesh, cobblestone roads, plaza weights,
 * sprint weight and the paving record for a point. The sample points are chosen around shared
 * landmarks such as the colosseum at (68, 24), the mid-hill plaza and the road's control points,
 * so a moved landmark breaks several tables at once. Height checks compare bits where a set piece
 * or lattice vertex must be reproduced exactly. The road tests also tie the quick bounds check to
 * the exact distance query that it lets callers skip.
 */
#include "shared/world/home_island.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "shared/world/terrain_noise.h"
#include "support/same_bits.h"

namespace tw {
namespace {

using ::tw::testing::bits;

TEST(StarterHeight, SetPiecesWinWhereTheyAreFull) {
    struct Case { const char* name; float x, z, want; };
    // The expected heights are exact, so terrain noise must have no influence left at these
    // points. The gate ramp point is 28 m east of the colosseum's centre: 6.08 - 3.8 * (4 / 9.5)
    // gives 4.48.
    const Case cases[] = {
        {"spiral tunnel top mouth", -3.6f, 38.0f, 13.6f},
        {"north pit", 60.0f, 15.0f, -2.05f},
        {"south pit", 75.0f, 30.0f, -2.05f},
        {"west gate inner", 46.0f, 24.0f, 2.12f},
        {"east gate inner", 90.0f, 24.0f, 2.12f},
        {"east gate outer", 100.5f, 24.0f, 6.1f},
        {"west gate outer", 35.5f, 22.0f, 6.1f},
        {"gate ramp", 96.0f, 25.0f, 6.08f - 3.8000002f * ((32.0f - 28.0f) / 9.5f)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bits(sample_starter_vertex_height(c.x, c.z)), bits(c.want)) << c.name;
    }
}

TEST(StarterHeight, RiverCarvesItsBedOutsideTheColosseum) {
    // On the river's own control points (no later set piece reaches them) the
    // bed lies 0.85 m below the course's elevation.
    struct Case { float x, z, el; };
    // The expected beds are 12.8 - 0.85 = 11.95 and 6.8 - 0.85 = 5.95.
    const Case cases[] = {{-4.0f, -23.0f, 12.8f}, {38.0f, -18.0f, 6.8f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(sample_starter_vertex_height(c.x, c.z), c.el - 0.85f, 1e-5f) << c.x << "," << c.z;
    }
}

TEST(StarterHeight, MeshAndNormal) {
    // Vertices of the 2 m lattice read the vertex height exactly.
    for (float x : {-40.0f, 0.0f, 12.0f, 68.0f}) {
        for (float z : {-30.0f, 4.0f, 38.0f}) {
            EXPECT_EQ(bits(sample_starter_island_height(x, z)), bits(sample_starter_vertex_height(x, z)));
        }
    }
    // A point on a cell diagonal reads only the two diagonal corners.
    const float h00 = sample_starter_vertex_height(10.0f, 20.0f);
    // This corner cancels on paper, because both weights are 0.5. It is still sampled, since the
    // expected value must go through the same additions to round to the same bits.
    const float h01 = sample_starter_vertex_height(10.0f, 22.0f);
    const float h11 = sample_starter_vertex_height(12.0f, 22.0f);
    EXPECT_EQ(bits(sample_starter_island_height(11.0f, 21.0f)), bits(h00 + (h01 - h00) * 0.5f + (h11 - h01) * 0.5f));

    for (float x : {-60.0f, 0.0f, 30.0f}) {
        const Vec3 n = sample_starter_island_normal(x, 10.0f);
        EXPECT_NEAR(length(n), 1.0f, 1e-6f);
        EXPECT_GT(n.y, 0.0f);
    }
    // Non-finite positions read as open sea: finite, never a crash.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The pairs put NaN and both infinities in either coordinate and in both together. The mesh
    // and the road weight are covered too, as they take raw positions as well.
    for (auto [x, z] : {std::pair{nan, 0.0f}, {0.0f, nan}, {inf, 0.0f}, {-inf, inf}, {nan, nan}}) {
        EXPECT_TRUE(std::isfinite(sample_starter_vertex_height(x, z))) << x << "," << z;
        EXPECT_TRUE(std::isfinite(sample_starter_island_height(x, z))) << x << "," << z;
        EXPECT_TRUE(std::isfinite(starter_island_road_or_plaza_weight(x, z))) << x << "," << z;
    }
}

TEST(StarterRoad, ProjectionFallbackAndSplines) {
    // Comparing addresses shows that the spline is built once and handed out by reference, so
    // callers may keep the reference.
    EXPECT_EQ(&starter_newbie_road_spline(), &starter_newbie_road_spline());
    EXPECT_EQ(starter_newbie_road_spline().control_points.size(), 10u);
    EXPECT_EQ(starter_forest_cave_spur_spline().control_points.size(), 4u);
    struct Case { const char* name; float x, z; float max_d; float min_d; };
    // The far case asks for a real distance between 14 and 1000 m. A placeholder for "nothing
    // found" would fail it.
    const Case cases[] = {
        {"on the main road", 4.0f, 1.5f, 0.05f, 0.0f},
        {"on the spur end", -4.2f, 38.0f, 0.05f, 0.0f},
        {"far from every road", 120.0f, -120.0f, 1000.0f, 14.0f},
    };
    for (const Case& c : cases) {
        // This start value lies outside the accepted height range, so the test fails if the query
        // leaves y unset, even far from the roads.
        float y = -1000.0f;
        const float d = evaluate_starter_cobblestone_road(c.x, c.z, y);
        EXPECT_LE(d, c.max_d) << c.name;
        EXPECT_GE(d, c.min_d) << c.name;
        EXPECT_LT(d, 1e9f) << c.name;
        EXPECT_GT(y, -1.0f) << c.name;
        EXPECT_LT(y, 35.0f) << c.name;
    }
    float y = 0.0f;
    evaluate_starter_cobblestone_road(4.0f, 1.5f, y);
    EXPECT_NEAR(y, 9.5f, 0.05f);
}

TEST(StarterRoad, BoundsSkipOnlyWhereTheRoadIsFar) {
    // The height and weight blends skip the road query where the bounds say
    // the road is farther than their fade-out distance; that must hold for the
    // exact answer of the query at every point.
    int skipped = 0;
    for (float x = -170.0f; x <= 170.0f; x += 1.7f) {
        for (float z = -190.0f; z <= 190.0f; z += 1.9f) {
            for (float dist : {4.2f, 7.4f}) {
                // The bounds may say "maybe" for a point that turns out to be far away, which
                // merely costs a query. A "no" has to be right, so the exact distance is checked
                // for those points alone.
                if (starter_road_may_be_within(x, z, dist)) continue;
                ++skipped;
                float y = 0.0f;
                ASSERT_GT(evaluate_starter_cobblestone_road(x, z, y), dist) << x << "," << z;
            }
        }
    }
    // Without this count the test would pass even if the bounds never skipped a query.
    EXPECT_GT(skipped, 1000);
}

TEST(RoadOrPlaza, WeightTable) {
    struct Case { const char* name; float x, z, want; };
    const Case cases[] = {
        {"colosseum", 68.0f, 24.0f, 1.0f},
        {"forecourt line", 80.0f, 60.0f, 1.0f},
        {"port town square", -2.0f, 58.0f, 1.0f},
        {"main road centre", 4.0f, 1.5f, 1.0f},
        {"mid-hill terrace", 12.0f, 7.5f, 1.0f},
        {"cave clearing", -56.0f, -8.5f, 1.0f},
        {"tunnel mouth clearing", -3.8f, 38.0f, 1.0f},
        {"open sea", 150.0f, -150.0f, 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(starter_island_road_or_plaza_weight(c.x, c.z), c.want) << c.name;
}

TEST(SprintWeight, ArenasBandsAndHeights) {
    const IslandBiomeConfig& row = island_biome_config(IslandBiome::Earth);
    // Puts the point on the trail's centre line for its z, so a case changes one thing at a time:
    // the z band, the sideways offset or the arena.
    auto on_trail = [&](float z) { return Vec3{detail::trail_center_x(IslandBiome::Earth, z), 5.0f, z}; };
    struct Case { const char* name; ArenaId arena; IslandBiome biome; Vec3 p; float want; };
    // The trail's fade ends at 4.2 m, so 5 m to the side gives 0. On the hub road height counts
    // too: the surface is near 9.5 at this point, so a player at 12.0 is 2.5 m above it and gets
    // nothing.
    const Case cases[] = {
        {"biome island trail", ArenaId::BiomeIsland, IslandBiome::Earth, on_trail(20.0f), 1.0f},
        {"last 8 m of the trail", ArenaId::BiomeIsland, IslandBiome::Earth, on_trail(row.trail_end_z - 4.0f), 0.0f},
        {"before the trail", ArenaId::BiomeIsland, IslandBiome::Earth, on_trail(row.trail_start_z - 1.0f), 0.0f},
        {"off the trail", ArenaId::BiomeIsland, IslandBiome::Earth, on_trail(20.0f) + Vec3{5.0f, 0, 0}, 0.0f},
        {"hub road", ArenaId::GraveyardHub, IslandBiome::HomeFjord, {4.0f, 9.5f, 1.5f}, 1.0f},
        {"hub road, far above", ArenaId::GraveyardHub, IslandBiome::HomeFjord, {4.0f, 12.0f, 1.5f}, 0.0f},
        {"mid-hill plaza", ArenaId::GraveyardHub, IslandBiome::HomeFjord, {16.0f, 9.5f, 4.0f}, 0.0f},
        {"port square", ArenaId::GraveyardHub, IslandBiome::HomeFjord, {-8.0f, 0.8f, 58.0f}, 1.0f},
        {"port square, high", ArenaId::GraveyardHub, IslandBiome::HomeFjord, {-8.0f, 2.5f, 58.0f}, 0.0f},
        {"other arena", ArenaId::OpenOcean, IslandBiome::Earth, on_trail(20.0f), 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(overland_road_sprint_weight(c.arena, c.biome, c.p), c.want) << c.name;
    // The home island on a biome island arena uses the home trail curve.
    const float z = -60.0f;
    // The point uses the trail's x for z = -60 but stands at z = -40. The expected weight
    // therefore depends on how far the curve shifts between the two, and a straight trail formula
    // would not match.
    EXPECT_EQ(overland_road_sprint_weight(ArenaId::BiomeIsland, IslandBiome::HomeFjord,
                                          {detail::trail_center_x(IslandBiome::HomeFjord, z), 0.0f, -40.0f}),
              smoothstep(4.2f, 1.8f, std::fabs(detail::trail_center_x(IslandBiome::HomeFjord, z) -
                                                detail::trail_center_x(IslandBiome::HomeFjord, -40.0f))));
}

TEST(PaverSite, PlazasRoadsLanesAndTies) {
    struct Case { const char* name; float x, z; uint8_t on, plaza; float half_width; };
    // A miss is not an empty record: it still reports the main road's half width of 2.6. Callers
    // have to test on_paving before they use the other fields.
    const Case cases[] = {
        {"port town square", -2.0f, 58.0f, 1, 1, 8.0f},
        {"mid-hill plaza", 16.0f, 0.0f, 1, 1, 13.4f},
        {"rectangle beside the plaza falls through", 16.0f, -7.0f, 0, 0, 2.6f},
        {"main road", -24.0f, -18.0f, 1, 0, 2.6f},
        {"spur", -1.2f, 38.4f, 1, 0, 2.25f},
        {"lane to the forecourt", 38.25f, 37.0f, 1, 0, 2.35f},
        {"clearing lane", -64.0f, -12.25f, 1, 0, 2.35f},
        {"nowhere", 120.0f, -120.0f, 0, 0, 2.6f},
    };
    for (const Case& c : cases) {
        const RoadPaverSite s = evaluate_starter_road_paver_site(c.x, c.z);
        EXPECT_EQ(s.on_paving, c.on) << c.name;
        EXPECT_EQ(s.is_plaza, c.plaza) << c.name;
        EXPECT_EQ(s.half_width, c.half_width) << c.name;
    }
    const RoadPaverSite none = evaluate_starter_road_paver_site(16.0f, -7.0f);
    EXPECT_EQ(none.wear, 0.08f);
    EXPECT_EQ(none.heading, 0.0f);

    const RoadPaverSite plaza = evaluate_starter_road_paver_site(16.0f, 0.0f);
    // The point is 4 m from the plaza's centre at (16, 4), and on a plaza the lateral value is
    // that distance.
    EXPECT_EQ(plaza.lateral, 4.0f);
    // The sign of the zero matters. With a negative second argument, atan2 gives -pi for -0 and
    // +pi for +0.
    EXPECT_EQ(plaza.heading, atan2_f(-0.0f, -4.0f));

    // At the joint of barrow spur records 1 and 2 both segments score 0.95:
    // the earlier segment keeps the answer (its heading).
    const RoadPaverSite joint = evaluate_starter_road_paver_site(5.2f, -13.5f);
    ASSERT_EQ(joint.on_paving, 1);
    // The earlier segment runs by (-1.6, -9.0), about 9.14 m long, so its unit direction is
    // roughly (-0.175, -0.985).
    const float ux = -1.6f / std::sqrt(1.6f * 1.6f + 9.0f * 9.0f);
    const float uz = -9.0f / std::sqrt(1.6f * 1.6f + 9.0f * 9.0f);
    EXPECT_NEAR(joint.heading, atan2_f(ux, uz), 1e-5f);
    EXPECT_NEAR(joint.wear, 0.45f, 1e-6f);
    EXPECT_EQ(joint.half_width, 2.35f);
}

}  // namespace
}  // namespace tw
