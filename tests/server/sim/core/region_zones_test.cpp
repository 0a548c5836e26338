/*
 * Pins the terrain height, island normal, hub zone and sub-graveyard tunnel queries to their
 * limits and, in places, to their exact rounding. Tables of named rows feed one query at a time,
 * with rows set just inside and just outside a limit, so a failing name tells which edge moved.
 * Bit patterns are compared where the formula itself is fixed, tolerances where only the shape is.
 * Many tunnel points are made from the spline by tunnel_point and then projected back, so the
 * spline serves as both source and reference. No test passes state to another, so their order is
 * free.
 */
#include "server/sim/core/region_zones.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/world/spline.h"
#include "support/same_bits.h"
#include "support/test_values.h"

namespace tw {
namespace {

using ::tw::testing::kNaN;
using ::tw::testing::kInf;

using ::tw::testing::bits;

// ---- home island height ---------------------------------------------------

TEST(TerrainHeightAt, IsTheStarterIslandHeightUnderASecondName) {
    // Bit patterns are compared because the NaN row could not pass otherwise: NaN is unequal to
    // itself as a float.
    for (const auto& v : std::initializer_list<std::pair<float, float>>{
             {0.3f, -7.9f}, {-72.5f, -24.25f}, {16.1f, 4.7f}, {-58.9f, 30.1f}, {kNaN, 1.0f}, {kInf, -kInf}}) {
        EXPECT_EQ(bits(terrain_height_at(v.first, v.second)), bits(sample_starter_island_height(v.first, v.second)))
            << v.first << "," << v.second;
    }
}

// Cells are 2 m wide, so even coordinates such as (-58, 30) are cell corners. There the
// interpolation must return the corner's height without any rounding of its own.
TEST(TerrainHeightAt, GridVerticesGiveTheVertexHeightExactly) {
    for (const auto& v : std::initializer_list<std::pair<float, float>>{
             {0.0f, 0.0f}, {-72.0f, -24.0f}, {16.0f, 4.0f}, {-58.0f, 30.0f}, {100.0f, -60.0f}, {-300.0f, 250.0f}}) {
        EXPECT_EQ(bits(terrain_height_at(v.first, v.second)), bits(sample_starter_vertex_height(v.first, v.second)))
            << v.first << "," << v.second;
    }
}

// Inside a cell the surface is the two triangles split along the diagonal
// from (x0, z0) to (x0 + 2, z0 + 2).
TEST(TerrainHeightAt, TrianglesOfACell) {
    // The cell runs from x -16 to -14 and z 22 to 24.
    const float x0 = -16.0f, z0 = 22.0f;  // a sloping cell of the hillside
    const float h00 = sample_starter_vertex_height(x0, z0);
    const float h10 = sample_starter_vertex_height(x0 + 2.0f, z0);
    const float h01 = sample_starter_vertex_height(x0, z0 + 2.0f);
    const float h11 = sample_starter_vertex_height(x0 + 2.0f, z0 + 2.0f);
    // With h10 + h01 equal to h00 + h11 the four corners lie in one plane, and either diagonal
    // would give the same surface. The rows below could then not tell which way the cell is split.
    ASSERT_GT(std::fabs((h10 + h01) - (h00 + h11)), 0.01f) << "pick a cell that is not planar";
    struct Case { const char* name; float fx, fz, want; };
    // Below the diagonal the far corner h01 has no weight: fx 0.75, fz 0.25 comes to 0.25 h00 +
    // 0.5 h10 + 0.25 h11. Above it h10 drops out instead, and on the diagonal itself only h00 and
    // h11 count, half each.
    for (const Case& c : std::initializer_list<Case>{
             {"below the diagonal", 0.75f, 0.25f, h00 + (h10 - h00) * 0.75f + (h11 - h10) * 0.25f},
             {"above the diagonal", 0.25f, 0.75f, h00 + (h01 - h00) * 0.75f + (h11 - h01) * 0.25f},
             {"on the diagonal", 0.5f, 0.5f, h00 + (h01 - h00) * 0.5f + (h11 - h01) * 0.5f},
         }) {
        EXPECT_NEAR(terrain_height_at(x0 + 2.0f * c.fx, z0 + 2.0f * c.fz), c.want, 1e-5f) << c.name;
    }
}

TEST(TerrainHeightAt, ContinuousAcrossTheDiagonalAndCellBorders) {
    // Each pair straddles its seam by 1 mm a side, so the points are 2 to 3 mm apart. The 0.02 m
    // tolerance leaves room for a steep slope over that gap, yet a step in the surface larger than
    // that fails.
    const float e = 1e-3f;
    struct Case { const char* name; float ax, az, bx, bz; };
    for (const Case& c : std::initializer_list<Case>{
             {"diagonal", -15.0f + e, 23.0f - e, -15.0f - e, 23.0f + e},
             {"border in x", -14.0f - e, 23.3f, -14.0f + e, 23.3f},
             {"border in z", -15.4f, 24.0f - e, -15.4f, 24.0f + e},
             {"corner", -14.0f - e, 24.0f - e, -14.0f + e, 24.0f + e},
         }) {
        EXPECT_NEAR(terrain_height_at(c.ax, c.az), terrain_height_at(c.bx, c.bz), 0.02f) << c.name;
    }
}

// ---- island normal --------------------------------------------------------

TEST(IslandNormal, CentralDifferencesOfTheIslandHeight) {
    const uint64_t seed = 0x1234ABCDull;
    struct Case { IslandBiome biome; float x, z; };
    for (const Case& c : std::initializer_list<Case>{{IslandBiome::Earth, 10.0f, 40.0f},
                                                     {IslandBiome::Wind, -25.0f, 70.0f},
                                                     {IslandBiome::Fire, 3.3f, 5.7f},
                                                     {IslandBiome::HomeFjord, -16.0f, 22.0f}}) {
        // Seed and biome are held fixed here, so the four samples around a point differ in
        // position alone.
        auto h = [&](float x, float z) { return sample_island_height(seed, c.biome, x, z); };
        // The lower side comes first, so ground rising towards +x gives a negative dx and the
        // normal leans downhill.
        const float dx = h(c.x - 0.85f, c.z) - h(c.x + 0.85f, c.z);
        const float dz = h(c.x, c.z - 0.85f) - h(c.x, c.z + 0.85f);
        // 1.7 is the distance between the paired samples, twice 0.85, which makes (dx, 1.7, dz) an
        // unscaled surface normal. Level ground gives dx = dz = 0, a length of 1.7 and the normal
        // (0, 1, 0).
        const float len = std::sqrt(dx * dx + 1.7f * 1.7f + dz * dz);
        const Vec3 n = sample_island_normal(seed, c.biome, c.x, c.z);
        // Exact bits also pin the order of the operations: summing the squares in another order
        // may round differently and fail here.
        EXPECT_EQ(bits(n.x), bits(dx / len)) << static_cast<int>(c.biome);
        EXPECT_EQ(bits(n.y), bits(1.7f / len)) << static_cast<int>(c.biome);
        EXPECT_EQ(bits(n.z), bits(dz / len)) << static_cast<int>(c.biome);
        EXPECT_NEAR(length(n), 1.0f, 1e-6f);
    }
    // A slope gives a tilted normal: the hillside cell above is not level.
    const Vec3 slope = sample_island_normal(0, IslandBiome::HomeFjord, -15.0f, 23.0f);
    // A y of 0.999 is a tilt of about 2.6 degrees. The bound catches a normal that points straight
    // up whatever the ground does.
    EXPECT_LT(slope.y, 0.999f);
}

TEST(IslandNormal, NonFinitePositionGivesAFiniteAnswer) {
    for (const auto& v : std::initializer_list<std::pair<float, float>>{{kNaN, 0.0f}, {0.0f, kNaN}, {kInf, 3.0f}}) {
        const Vec3 n = sample_island_normal(7, IslandBiome::Earth, v.first, v.second);
        // Just finiteness is required; which vector comes back for such a position is left open.
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
    }
}

// ---- hub zones ------------------------------------------------------------

TEST(CoveTorchRing, EdgesOfTheRing) {
    // The zone is an upright cylinder of radius 7.5 m round (-59, 31.5), reaching 3.2 m above and
    // below y 0.8. The diagonal rows prove it round: an offset of 5.31 m on both axes would still
    // fit a square of that half width.
    struct Case { const char* name; Vec3 p; bool in; };
    for (const Case& c : std::initializer_list<Case>{
             {"centre", {-59.0f, 0.8f, 31.5f}, true},
             {"rim inside", {-59.0f + 7.49f, 0.8f, 31.5f}, true},
             {"rim outside", {-59.0f + 7.51f, 0.8f, 31.5f}, false},
             {"rim diagonal inside", {-59.0f + 5.3f, 0.8f, 31.5f + 5.3f}, true},   // 7.495
             {"rim diagonal outside", {-59.0f - 5.31f, 0.8f, 31.5f - 5.31f}, false},  // 7.509
             {"top inside", {-59.0f, 0.8f + 3.19f, 31.5f}, true},
             {"top outside", {-59.0f, 0.8f + 3.21f, 31.5f}, false},
             {"bottom inside", {-59.0f, 0.8f - 3.19f, 31.5f}, true},
             {"bottom outside", {-59.0f, 0.8f - 3.21f, 31.5f}, false},
             {"dueling ring is not the cove", {16.0f, 9.5f, 4.0f}, false},
             {"NaN", {kNaN, 0.8f, 31.5f}, false},
             {"infinite height", {-59.0f, kInf, 31.5f}, false},
         }) {
        EXPECT_EQ(is_in_pirates_cove_torch_ring(c.p), c.in) << c.name;
    }
}

TEST(WakeSanctuary, EdgesArenaAndMargin) {
    const ArenaId hub = ArenaId::GraveyardHub;
    // The margin is added to the 24 m radius: 1 gives 25, so 24.9 is in and 25.1 out; -1.5 gives
    // 22.5, so 22.4 is in and 23 out. An infinite margin must be refused explicitly, since a plain
    // distance comparison would let every finite point in.
    struct Case { const char* name; ArenaId arena; Vec3 p; float margin; bool in; };
    for (const Case& c : std::initializer_list<Case>{
             {"centre", hub, {-72.0f, 34.0f, -24.0f}, 0.0f, true},
             {"rim inside", hub, {-72.0f + 23.99f, 34.0f, -24.0f}, 0.0f, true},
             {"rim outside", hub, {-72.0f + 24.01f, 34.0f, -24.0f}, 0.0f, false},
             {"margin grows it", hub, {-72.0f, 34.0f, -24.0f - 24.9f}, 1.0f, true},
             {"beyond the margin", hub, {-72.0f, 34.0f, -24.0f - 25.1f}, 1.0f, false},
             {"negative margin shrinks it", hub, {-72.0f + 23.0f, 34.0f, -24.0f}, -1.5f, false},
             {"inside the shrunk zone", hub, {-72.0f + 22.4f, 34.0f, -24.0f}, -1.5f, true},
             {"top inside", hub, {-72.0f, 34.0f + 6.49f, -24.0f}, 0.0f, true},
             {"top outside", hub, {-72.0f, 34.0f + 6.51f, -24.0f}, 0.0f, false},
             {"bottom inside", hub, {-72.0f, 34.0f - 6.49f, -24.0f}, 0.0f, true},
             {"bottom outside", hub, {-72.0f, 34.0f - 6.51f, -24.0f}, 0.0f, false},
             {"NaN margin", hub, {-72.0f, 34.0f, -24.0f}, kNaN, false},
             {"infinite margin", hub, {500.0f, 34.0f, 500.0f}, kInf, false},
             {"NaN point", hub, {kNaN, 34.0f, -24.0f}, 0.0f, false},
         }) {
        EXPECT_EQ(is_in_graveyard_wake_sanctuary(c.arena, c.p, c.margin), c.in) << c.name;
    }
    // Only the hub has it, whatever the margin.
    for (int a = 0; a <= 15; ++a) {
        // 2 is the hub's value. If ArenaId is renumbered this skip must follow, or the loop tests
        // the hub at its own centre and fails.
        if (a == 2) continue;
        for (float margin : {0.0f, 10.0f, 1000.0f}) {
            EXPECT_FALSE(is_in_graveyard_wake_sanctuary(static_cast<ArenaId>(a), {-72.0f, 34.0f, -24.0f}, margin))
                << a << " " << margin;
        }
    }
}

// ---- the tunnel under the graveyard ---------------------------------------

using procgen::forest_spiral_tunnel_spline;
using procgen::project_onto_sub_graveyard_tunnel;
using procgen::SplineFrame3D;

// A point beside the tunnel: `side` metres along the frame's right at arc
// length s, `up` metres above the floor.
Vec3 tunnel_point(float s, float side, float up) {
    // The height is added along world y, not square to the floor, so on a slope a raised point may
    // project back to a slightly different arc length.
    const SplineFrame3D f = forest_spiral_tunnel_spline().sample_at_s(s);
    return f.pos + f.right * side + Vec3{0.0f, up, 0.0f};
}

// A point above (or below) the tunnel at arc length s whose height over the
// floor the query itself reports is `rel`: a raised point projects a little
// up the slope, so settle the height against the reported floor.
Vec3 tunnel_point_over_reported_floor(float s, float rel) {
    Vec3 p = tunnel_point(s, 0.0f, rel);
    // Each pass projects the point, then sets its height to rel above the floor just reported; x
    // and z stay put. Moving the point can shift the projection again, hence the repeats.
    // FloorAndRoof checks that the result has settled.
    for (int i = 0; i < 8; ++i) {
        float arc = 0.0f, lateral = 0.0f, floor_y = 0.0f;
        procgen::project_onto_sub_graveyard_tunnel(p, arc, lateral, floor_y);
        p.y = floor_y + rel;
    }
    return p;
}

// Height is left out, so a point above the alcove counts as near it.
float plan_distance_for_test(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(SubGraveyardTunnel, WidthHeightAndWidenedStretch) {
    const Vec3 alcove = procgen::spiral_boulder_alcove_world_pos(nullptr);
    // Negative side is the inner side, the one that widens: near 68 m it reaches past 4.9 m, while
    // the outer side keeps its usual limit. The 66 m row at -3.5 shows that the widening has not
    // begun there.
    struct Case { const char* name; float s, side, up; bool in; };
    for (const Case& c : std::initializer_list<Case>{
             {"on the floor", 30.0f, 0.0f, 0.0f, true},
             {"walking height", 30.0f, 0.0f, 1.0f, true},
             {"side inside", 30.0f, 2.75f, 1.0f, true},
             {"side outside", 30.0f, 2.9f, 1.0f, false},
             {"other side inside", 30.0f, -2.75f, 1.0f, true},
             {"other side outside", 30.0f, -2.9f, 1.0f, false},
             {"widened inner side", 68.2f, -4.9f, 1.0f, true},
             {"beyond the widened side", 68.2f, -5.3f, 1.0f, false},
             {"widened stretch, outer side held to 2.8", 70.5f, 3.0f, 1.0f, false},
             {"widened stretch, outer side inside", 70.5f, 2.7f, 1.0f, true},
             {"past the widened stretch", 66.0f, -3.5f, 1.0f, false},
             {"start of the tunnel", 0.0f, 0.0f, 1.0f, true},
         }) {
        const Vec3 p = tunnel_point(c.s, c.side, c.up);
        // The start value -1 lies outside the tolerance of the rows checked below, even those
        // expecting 0, so an output left unwritten is noticed.
        float s = -1.0f, lateral = -1.0f, floor_y = -1.0f;
        EXPECT_EQ(project_onto_sub_graveyard_tunnel(p, s, lateral, floor_y), c.in) << c.name;
        // These points project back where they were made (away from the alcove).
        if (plan_distance_for_test(p, alcove) > 2.7f) {
            // The arc tolerance is wider than the lateral one because a point raised 1 m slides
            // along the slope when projected, not sideways.
            EXPECT_NEAR(s, c.s, 0.6f) << c.name;
            EXPECT_NEAR(lateral, c.side, 0.15f) << c.name;
        }
    }
}

// From 1.25 m below the floor to 4.35 + 1.85 m above it.
TEST(SubGraveyardTunnel, FloorAndRoof) {
    // The limits are -1.25 and 6.20 m over the floor, and the rows stand 1 cm to either side. Such
    // a narrow gap needs heights measured from the reported floor, not from the floor at the s the
    // point was made from.
    struct Case { const char* name; float s, rel; bool in; };
    for (const Case& c : std::initializer_list<Case>{
             {"just below the floor", 30.0f, -1.24f, true},
             {"too far below", 30.0f, -1.26f, false},
             {"under the roof", 30.0f, 6.19f, true},
             {"above the roof", 30.0f, 6.21f, false},
             {"under the roof, lower down", 90.0f, 6.19f, true},
             {"above the roof, lower down", 90.0f, 6.21f, false},
         }) {
        const Vec3 p = tunnel_point_over_reported_floor(c.s, c.rel);
        float s = 0.0f, lateral = 0.0f, floor_y = 0.0f;
        EXPECT_EQ(project_onto_sub_graveyard_tunnel(p, s, lateral, floor_y), c.in) << c.name;
        // Confirms that the settling converged: 1e-4 m is a hundredth of the 1 cm the rows rely
        // on.
        EXPECT_NEAR(p.y - floor_y, c.rel, 1e-4f) << c.name;
        // Looser than in the width test, since a point 6 m up slides further along the slope.
        EXPECT_NEAR(s, c.s, 1.5f) << c.name;
    }
}

TEST(SubGraveyardTunnel, BoulderAlcoveCountsAsTunnel) {
    Vec3 side{};
    // The call also fills side, and subtracting it moves deeper into the alcove. Heights in the
    // rows are offsets from the alcove's position, not from the tunnel floor.
    const Vec3 a = procgen::spiral_boulder_alcove_world_pos(&side);
    struct Case { const char* name; Vec3 p; bool in; };
    for (const Case& c : std::initializer_list<Case>{
             // 2.5 m deeper into the alcove than its centre: past the widened
             // 5.1 m half width, inside only as the alcove.
             {"deep in the alcove", a - side * 2.5f + Vec3{0.0f, 1.0f, 0.0f}, true},
             {"beyond the alcove", a - side * 2.8f + Vec3{0.0f, 1.0f, 0.0f}, false},
             {"alcove floor", a - side * 2.5f + Vec3{0.0f, -0.95f, 0.0f}, true},
             {"below the alcove", a - side * 2.5f + Vec3{0.0f, -1.05f, 0.0f}, false},
             {"alcove roof", a - side * 2.5f + Vec3{0.0f, 3.75f, 0.0f}, true},
             {"above the alcove", a - side * 2.5f + Vec3{0.0f, 3.85f, 0.0f}, false},
         }) {
        float s = 0.0f, lateral = 0.0f, floor_y = 0.0f;
        EXPECT_EQ(project_onto_sub_graveyard_tunnel(c.p, s, lateral, floor_y), c.in) << c.name;
        if (c.in) {
            // Past 5.1 m the ordinary width rule refuses the point. Without this check a wider
            // tunnel could admit the rows and the alcove rule would go untested.
            EXPECT_LT(lateral, -5.1f) << c.name << ": only the alcove rule admits it";
        }
    }
}

TEST(SubGraveyardTunnel, OutputsAreWrittenWhenOutside) {
    const Vec3 p = tunnel_point(40.0f, 0.0f, 30.0f);  // high above the tunnel
    float s = -1.0f, lateral = -1.0f, floor_y = -1.0f;
    EXPECT_FALSE(project_onto_sub_graveyard_tunnel(p, s, lateral, floor_y));
    // The second argument must equal the one the query passes, or the bit comparisons below can
    // differ.
    const procgen::SplineProjection3D pr = forest_spiral_tunnel_spline().project_point_3d(p, 1.8f);
    EXPECT_EQ(bits(s), bits(pr.frame.s));
    EXPECT_EQ(bits(lateral), bits(pr.lateral));
    EXPECT_EQ(bits(floor_y), bits(pr.frame.pos.y));
}

TEST(SubGraveyardTunnel, NonFinitePointIsOutside) {
    // One bad coordinate per row, so each axis has to be checked on its own.
    for (const Vec3& p : {Vec3{kNaN, 5.0f, 30.0f}, Vec3{-20.0f, kNaN, 30.0f}, Vec3{-20.0f, 5.0f, kInf}}) {
        float s = 0.0f, lateral = 0.0f, floor_y = 0.0f;
        EXPECT_FALSE(project_onto_sub_graveyard_tunnel(p, s, lateral, floor_y));
    }
}

TEST(TripStone, OnTheTunnelAt58FacingAlongIt) {
    const SplineFrame3D f = forest_spiral_tunnel_spline().sample_at_s(58.0f);
    float heading = 99.0f;
    const Vec3 p = procgen::sub_graveyard_trip_stone_world_pos(&heading);
    EXPECT_EQ(p, f.pos);
    // Together with the line above, this ties the shared constant to the spline: moving either one
    // alone fails.
    EXPECT_EQ(p, kForestBoulderLatchPos);
    // A yaw faces along (-sin, -cos): the stone faces down the tunnel.
    EXPECT_NEAR(-std::sin(heading), f.flat_forward.x, 1e-5f);
    // A heading of 0, for example, faces (0, -1), along -z.
    EXPECT_NEAR(-std::cos(heading), f.flat_forward.z, 1e-5f);
    EXPECT_EQ(procgen::sub_graveyard_trip_stone_world_pos(nullptr), p);
    float s = 0.0f, lateral = 0.0f, floor_y = 0.0f;
    // The stone lies on the floor line, so the query is made 1 m above it, at walking height.
    EXPECT_TRUE(project_onto_sub_graveyard_tunnel(p + Vec3{0.0f, 1.0f, 0.0f}, s, lateral, floor_y));
}

// The two cheap tests a caller may put before the projection: wherever the
// arc-length test says no, or the floor span leaves out the floor, the
// projection's arc length lies outside the interval. Points: beside, above
// and below every stretch of the tunnel and a grid around it; intervals: the
// trip stone's, short windows along the tunnel and both ends.
TEST(SubGraveyardTunnel, ArcAndFloorBoundsHoldEveryProjection) {
    const float length = forest_spiral_tunnel_spline().length;
    std::vector<Vec3> qs;
    for (float s = -1.0f; s <= length + 1.0f; s += 0.37f)
        for (float side : {-3.0f, -1.2f, 0.0f, 0.9f, 2.6f})
            for (float up : {-2.0f, 0.0f, 1.1f, 2.4f, 4.5f}) qs.push_back(tunnel_point(s, side, up));
    // About 4800 grid points, many of them far from the tunnel, where the projection has to choose
    // among distant stretches.
    for (float x = -45.0f; x <= 0.0f; x += 2.3f)
        for (float z = 5.0f; z <= 45.0f; z += 2.1f)
            for (float y = -3.0f; y <= 18.0f; y += 1.9f) qs.push_back({x, y, z});
    // The first is 58 m, the stone's place, give or take 1.3 m. The empty-width intervals sit
    // exactly on the two ends, and the last begins before the tunnel does.
    std::vector<std::pair<float, float>> spans{{56.7f, 59.3f}, {0.0f, 0.0f}, {length, length}, {-5.0f, 1.0f}};
    for (float lo = 0.0f; lo < length; lo += 6.1f) spans.emplace_back(lo, lo + 2.6f);
    // Both counters guard against a hollow pass, in which neither bound was ever put to use.
    int arc_ruled_out = 0;
    int floor_checked = 0;
    for (const auto& [lo, hi] : spans) {
        const procgen::TunnelFloorSpan floor_span = procgen::sub_graveyard_tunnel_floor_span(lo, hi);
        for (const Vec3& p : qs) {
            // Whether the point is inside does not matter here: the arc length and floor are
            // written either way, as OutputsAreWrittenWhenOutside shows.
            float arc = 0.0f, lateral = 0.0f, floor_y = 0.0f;
            (void)project_onto_sub_graveyard_tunnel(p, arc, lateral, floor_y);
            const bool in = arc >= lo && arc <= hi;
            // The promise runs one way. A "no" must be right, while a "yes" may still turn out to
            // lie outside the interval, so callers need the projection after it.
            if (!procgen::sub_graveyard_tunnel_arc_may_fall_in(p, lo, hi)) {
                ++arc_ruled_out;
                ASSERT_FALSE(in) << "arc " << arc << " in [" << lo << ", " << hi << "]";
            }
            if (in) {
                ++floor_checked;
                ASSERT_GE(floor_y, floor_span.lo) << "arc " << arc << " in [" << lo << ", " << hi << "]";
                ASSERT_LE(floor_y, floor_span.hi) << "arc " << arc << " in [" << lo << ", " << hi << "]";
            }
        }
        // The span is the floor's own, not the whole tunnel's.
        if (hi - lo < 3.0f && lo > 0.0f && hi < length) {
            // A span covering the whole tunnel would satisfy both assertions above and yet rule
            // out nothing, so a short window clear of the ends must stay under 1 m.
            EXPECT_LT(floor_span.hi - floor_span.lo, 1.0f) << lo;
        }
    }
    // A test that always answered "may fall in" would never be wrong; it has to exclude more than
    // half of all point and interval pairs to be worth calling.
    EXPECT_GT(arc_ruled_out, static_cast<int>(qs.size() * spans.size() / 2));
    EXPECT_GT(floor_checked, 1000);
    // A reversed interval holds no arc length. Both limits must then be infinite; their signs are
    // not checked here.
    const procgen::TunnelFloorSpan none = procgen::sub_graveyard_tunnel_floor_span(3.0f, 2.0f);
    EXPECT_TRUE(std::isinf(none.lo) && std::isinf(none.hi));
}

}  // namespace
}  // namespace tw
